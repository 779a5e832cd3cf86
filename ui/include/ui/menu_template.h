#pragma once
// Popup menus as data, like dialog templates: a menu is a flat table of items in the order they
// appear. A Popup item opens a submenu that holds every item up to its matching EndPopup; a
// ColumnBreak item starts a new column before the item that carries it (menus that list many
// choices side by side).

#include <cstdint>
#include <string_view>

namespace ui {

namespace menu_flag {
inline constexpr std::uint32_t Separator = 1u << 0;   // a line; id and text unused
inline constexpr std::uint32_t Popup = 1u << 1;       // opens a submenu titled `text`
inline constexpr std::uint32_t EndPopup = 1u << 2;    // closes the innermost open submenu
inline constexpr std::uint32_t ColumnBreak = 1u << 3; // this item starts a new column
} // namespace menu_flag

struct MenuItemTemplate {
    int id; // the command the item sends; 0 for separators and submenus
    std::string_view text;
    std::uint32_t flags = 0;
};

} // namespace ui
