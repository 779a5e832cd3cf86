"""Walks the control panel sheet's accessible tree over AT-SPI, one page at a time, printing
role and name of every control, and fails when a control has no name, a slider or spin button
exposes no value, or a label announces other words than it shows. Used by scripts/a11y-check.

With --player [FILE...] it walks the rack player instead: after adding the files through its Add
file button and file dialog, every skin button must be named, the three sliders must have values
and the playlist a row per file."""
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


def find_window(app_name, timeout=20.0):
    """The first window of the application named `app_name` on the accessibility bus."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == app_name and app.get_child_count() > 0:
                window = app.get_child_at_index(0)
                if window is not None:
                    return window
        time.sleep(0.2)
    return None


def nodes(node):
    """`node` and everything under it, depth first."""
    yield node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from nodes(child)


def actions(node):
    return Atspi.Action.get_n_actions(node) if "Action" in node.get_interfaces() else 0


def press(node):
    for i in range(actions(node)):
        if Atspi.Action.get_action_name(node, i) == "Press":
            return Atspi.Action.do_action(node, i)
    return False


def add_files(window, button, files):
    """Adds `files` to the playlist the way a screen reader user would: presses the Add file
    button, types the names into the file dialog and presses its Open button."""
    if not press(button):
        return "the Add file button has no Press action"
    deadline = time.monotonic() + 10
    dialog = None
    while dialog is None and time.monotonic() < deadline:
        time.sleep(0.3)
        app = window.get_application()
        for i in range(app.get_child_count()):
            child = app.get_child_at_index(i)
            if child is not None and child.get_role() in (Atspi.Role.DIALOG, Atspi.Role.FILE_CHOOSER):
                dialog = child
    if dialog is None:
        return "no file dialog opened"
    edits = [n for n in nodes(dialog) if n.get_role() == Atspi.Role.TEXT
             and n.get_state_set().contains(Atspi.StateType.EDITABLE)]
    name_edit = next((e for e in edits if "name" in (e.get_name() or "").lower()), edits[-1] if edits else None)
    if name_edit is None:
        return "the file dialog has no file name field"
    Atspi.EditableText.set_text_contents(name_edit, " ".join(f'"{f}"' for f in files))
    open_button = next((n for n in nodes(dialog) if n.get_role() == Atspi.Role.PUSH_BUTTON
                        and (n.get_name() or "").replace("&", "") == "Open"), None)
    if open_button is None or not press(open_button):
        return "the file dialog has no Open button"
    time.sleep(1.0)
    return None


def walk_player(files):
    """The rack player: every skin button named, the sliders with values, the playlist with a row
    per added file."""
    window = find_window("tumbel")
    if window is None:
        print("a11y-check: the player did not appear on the accessibility bus", file=sys.stderr)
        return 1
    problems = []

    def controls():
        return [n for n in nodes(window) if n.get_role() in (
            Atspi.Role.PUSH_BUTTON, Atspi.Role.CHECK_BOX, Atspi.Role.SLIDER, Atspi.Role.SCROLL_BAR, Atspi.Role.LIST)]

    if files:
        add = next((n for n in controls() if n.get_name() == "Add file to playlist"), None)
        problem = add_files(window, add, files) if add is not None else "no Add file to playlist button"
        if problem:
            problems.append(problem)
    buttons = sliders = 0
    rows = []
    for node in controls():
        role = node.get_role()
        name = node.get_name() or ""
        line = f"{node.get_role_name()}: {name!r}"
        if role in (Atspi.Role.PUSH_BUTTON, Atspi.Role.CHECK_BOX):
            buttons += 1
            key = Atspi.Action.get_key_binding(node, 0) if actions(node) else ""
            if key:
                line += f" key={key}"
        if role in (Atspi.Role.SLIDER, Atspi.Role.SCROLL_BAR):
            if "Value" not in node.get_interfaces():
                problems.append(f"{node.get_role_name()} {name!r} has no value")
            else:
                line += (f" value={Atspi.Value.get_current_value(node)} range={Atspi.Value.get_minimum_value(node)}"
                         f"..{Atspi.Value.get_maximum_value(node)}")
            sliders += role == Atspi.Role.SLIDER
        if role == Atspi.Role.LIST:
            rows = [node.get_child_at_index(i) for i in range(node.get_child_count())]
            rows = [r.get_name() or "" for r in rows if r is not None]
            line += f" rows={len(rows)}"
        print(line)
        if not name.strip() and role != Atspi.Role.LIST:
            problems.append(f"{node.get_role_name()} without a name")
        for row in rows if role == Atspi.Role.LIST else []:
            print(f"  list item: {row!r}")
    # A value set moves the volume slider as a drag does (to the notch, -15 dB here).
    volume = next((n for n in controls() if n.get_role() == Atspi.Role.SLIDER
                   and "Value" in n.get_interfaces()), None)
    if volume is not None:
        Atspi.Value.set_current_value(volume, -1500.0)
        moved = Atspi.Value.get_current_value(volume)
        print(f"set {volume.get_name()!r} to -1500: now {moved}")
        if moved != -1500.0:
            problems.append(f"setting {volume.get_name()!r} to -1500 left it at {moved}")
    if buttons != 26:
        problems.append(f"{buttons} buttons, not 26")
    if sliders != 3:
        problems.append(f"{sliders} sliders, not 3")
    for f in files:
        base = f.rsplit("/", 1)[-1]
        if not any(r.startswith(base + " ") for r in rows):
            problems.append(f"no list row for {base}")
    for p in problems:
        print("PROBLEM:", p, file=sys.stderr)
    print(f"a11y-check: player with {buttons} buttons, {sliders} sliders, {len(rows)} list rows, "
          f"{len(problems)} problems")
    return 1 if problems else 0


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--player":
        return walk_player(sys.argv[2:])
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
