"""Walks the control panel sheet's accessible tree over AT-SPI, one page at a time, printing
role and name of every control, and fails when a control has no name, a slider or spin button
exposes no value, or a label announces other words than it shows. Used by scripts/a11y-check."""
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
LABEL_ROLES = {Atspi.Role.LABEL, Atspi.Role.STATIC}


def drawn_text(node):
    """The text a label shows, through its AT-SPI text interface; None without one."""
    if "Text" not in node.get_interfaces():
        return None
    return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))


def words(text):
    return " ".join(text.split())


def label_words(node):
    """The words of the labels that label `node`, without their closing colon."""
    found = []
    for relation in node.get_relation_set() or []:
        if relation.get_relation_type() != Atspi.RelationType.LABELLED_BY:
            continue
        for i in range(relation.get_n_targets()):
            target = relation.get_target(i)
            if target is not None:
                found.append(words(target.get_name() or "").removesuffix(":").strip())
    return found


def announces_drawn_text(node, name, drawn):
    """A label announces what it shows; a field that shows a value may have the words of the
    label that labels it in front ("Status Lock", "Copyright Protect" while it shows nothing)."""
    shown = words(drawn)
    said = words(name)
    if said == shown:
        return True
    return any(said == words(f"{label} {shown}") for label in label_words(node))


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
        drawn = drawn_text(node) if role in LABEL_ROLES else None
        if drawn is not None and not announces_drawn_text(node, name, drawn):
            line += f" shows {drawn!r}"
            problems.append(f"{node.get_role_name()} announced as {name!r} shows {drawn!r}")
        print(line)
        # A label that shows nothing has nothing to announce.
        if not name.strip() and not (role in LABEL_ROLES and drawn is not None and not drawn.strip()):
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
