#pragma once
// Turns a menu table (menu_template.h) into Qt menus. Every command item is a QAction whose
// objectName is its command id, so callers find items by id (menuCommand()). The command items
// of one submenu are checkable and exclude each other: the caller puts the radio mark on the
// current choice (checkRadioItem()) before showing the menu.
//
// A submenu whose table has column breaks shows its items side by side in columns, as menus
// listing many choices do; Qt menus only wrap into columns when they outgrow the screen, so such
// a submenu holds one widget that lays the items out. Its items stay QActions, children of the
// submenu, reached through menuItems(). Arrow keys move between the items and the columns, Enter
// or Space chooses, Escape closes. Screen readers meet the items of every menu as the menu's
// own items, named by their text, with their radio mark; their press action chooses the item and
// closes the menus, as a click does. Runs on the UI thread.

#include <QList>
#include <QMenu>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>
#include <span>

#include "ui/menu_template.h"

namespace ui {

// The menu `items` describes: a QMenu holding the top-level items. Programs keep their menus as
// one Popup whose submenu is what they show (see firstPopup()). An EndPopup without its Popup is
// ignored; a Popup left open ends with the table.
std::unique_ptr<QMenu> buildMenu(std::span<const MenuItemTemplate> items, QWidget* parent = nullptr);

// The submenu of the first Popup item of `menu`; nullptr when there is none.
QMenu* firstPopup(const QMenu& menu);

// The items of `popup` in table order, separators and submenus included, so that a position
// counts as it does in the table; also when the items are laid out in columns.
QList<QAction*> menuItems(const QMenu& popup);

// The command item with `id` anywhere inside `menu`; nullptr when there is none.
QAction* menuCommand(const QMenu& menu, int id);

// Appends a command item after the items of `popup` (into its last column when it has columns).
// It takes part in the popup's radio choice like the items from the table.
QAction* appendMenuItem(QMenu& popup, int id, const QString& text);

// Puts the radio mark on the item at `position` among all items of `popup` (menuItems()) and
// takes it from every other item; a position out of range or on a separator leaves no mark.
void checkRadioItem(QMenu& popup, int position);

// Shows `popup`, one of the menus inside `loaded`, at `globalPos` and returns at once. The
// command id of an item chosen in it goes to `onCommand`, while `receiver` lives. `loaded` goes
// once the popup has closed; a choice made in it has been delivered by then.
void popupMenu(std::unique_ptr<QMenu> loaded, QMenu& popup, const QPoint& globalPos, const QObject* receiver,
               std::function<void(int)> onCommand);

// Shows `popup` at `globalPos` until the user chooses an item or dismisses it. Returns the
// chosen item's command id, 0 when nothing was chosen.
int execMenu(QMenu& popup, const QPoint& globalPos);

} // namespace ui
