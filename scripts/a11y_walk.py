"""Walks the control panel sheet's accessible tree over AT-SPI, one page at a time, printing
role and name of every control, and fails when a control has no name or a slider or spin button
exposes no value. Used by scripts/a11y-check."""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

CONTROL_ROLES = {
    Atspi.Role.PUSH_BUTTON, Atspi.Role.TOGGLE_BUTTON, Atspi.Role.CHECK_BOX, Atspi.Role.RADIO_BUTTON,
    Atspi.Role.COMBO_BOX, Atspi.Role.SLIDER, Atspi.Role.SPIN_BUTTON, Atspi.Role.LABEL,
    Atspi.Role.STATIC, Atspi.Role.PAGE_TAB, Atspi.Role.TEXT,
}
VALUE_ROLES = {Atspi.Role.SLIDER, Atspi.Role.SPIN_BUTTON}


def find_sheet(timeout=20.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is None or app.get_name() != "cplhost":
                continue
            for j in range(app.get_child_count()):
                window = app.get_child_at_index(j)
                if window is not None and window.get_name() == "Ostrel AC97 Audio Configuration":
                    return window
        time.sleep(0.2)
    return None


def walk(node, depth, problems):
    role = node.get_role()
    name = node.get_name() or ""
    states = node.get_state_set()
    showing = states.contains(Atspi.StateType.SHOWING)
    if showing and role in CONTROL_ROLES:
        line = f"{'  ' * depth}{node.get_role_name()}: {name!r}"
        if role in VALUE_ROLES:
            value = node.get_value_iface()
            line += f" value={value.get_current_value() if value else None}"
            if value is None:
                problems.append(f"{node.get_role_name()} {name!r} has no value")
        print(line)
        if not name.strip():
            problems.append(f"{node.get_role_name()} without a name")
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            walk(child, depth + 1, problems)


def tabs_of(node):
    if node.get_role() == Atspi.Role.PAGE_TAB_LIST:
        return node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        found = tabs_of(child) if child is not None else None
        if found is not None:
            return found
    return None


def main():
    sheet = find_sheet()
    if sheet is None:
        print("a11y-check: the sheet did not appear on the accessibility bus", file=sys.stderr)
        return 1
    problems = []
    tabs = tabs_of(sheet)
    pages = []
    if tabs is not None:
        pages = [tabs.get_child_at_index(i) for i in range(tabs.get_child_count())]
        # The tab bar's scroll buttons sit among the tabs.
        pages = [t for t in pages if t is not None and t.get_role() == Atspi.Role.PAGE_TAB]
    count = len(pages)
    for tab in pages or [None]:
        if tab is not None:
            print(f"== page {tab.get_name()!r}")
            # Press the tab as a screen reader user would; the page is made when first shown.
            tab.do_action(0)
            time.sleep(0.5)
        walk(sheet, 0, problems)
    for p in problems:
        print("PROBLEM:", p, file=sys.stderr)
    print(f"a11y-check: {count} pages, {len(problems)} problems")
    return 1 if problems or count == 0 else 0


sys.exit(main())
