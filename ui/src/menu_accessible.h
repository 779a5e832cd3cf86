#pragma once
// What screen readers meet in a menu whose items are laid out in columns (menu_columns.h).
//
// Qt presents a menu to them action by action, and a column menu holds one action: the widget
// with the columns, which has no words. Installed once, this makes such a menu present its items
// instead, in table order, as menu items named by their text with their radio mark, whose press
// action chooses the item as a click does. Plain menus keep Qt's own presentation. UI thread.

class QObject;

namespace ui {

void installColumnMenuAccessibility();

// Qt asks for a widget's interface while the widget is still being made (its parent, words and
// state are announced as they are set) and keeps the answer. A column menu and its items are
// only recognisable once made and in place; this drops an answer given before, so that the next
// question gets theirs. For the menu and for each item widget once it is among the cells.
void renewAccessibleInterface(QObject& object);

} // namespace ui
