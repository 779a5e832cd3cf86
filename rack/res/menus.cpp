// Menus 108 and 145. The environment menu lists the 26 reverb presets in their index order
// (command 40002 + index) and "None", in three columns; the skin menu starts with the base skin,
// and the player appends the skin files it finds after the separator.
#include "program_resources.h"

namespace tumbel::res {
namespace {

using ui::menu_flag::ColumnBreak;
using ui::menu_flag::EndPopup;
using ui::menu_flag::Popup;
using ui::menu_flag::Separator;

constexpr ui::MenuItemTemplate kEnvironmentMenu[] = {
    {0, "Env", Popup},
    {40002, "Generic"},
    {40003, "Padded Cell"},
    {40004, "Room"},
    {40005, "Bathroom"},
    {40006, "Livingroom"},
    {40007, "Stone Room"},
    {40008, "Auditorium"},
    {40009, "Concert Hall"},
    {40010, "Cave"},
    {40011, "Arena"},
    {40012, "Hangar"},
    {40013, "Carpeted Hallway"},
    {40014, "Hallway"},
    {40015, "Stone Corridor", ColumnBreak},
    {40016, "Alley"},
    {40017, "Forest"},
    {40018, "City"},
    {40019, "Mountains"},
    {40020, "Quarry"},
    {40021, "Plain"},
    {40022, "Parking Lot"},
    {40023, "Sewer Pipe"},
    {40024, "Under Water"},
    {40025, "Drugged"},
    {40026, "Dizzy"},
    {40027, "Psychotic"},
    {40028, "None", ColumnBreak},
    {0, "", EndPopup},
};

constexpr ui::MenuItemTemplate kSkinMenu[] = {
    {0, "Skin", Popup},
    {32771, "Base Skin"},
    {0, "", Separator},
    {0, "", EndPopup},
};

} // namespace

std::span<const ui::MenuItemTemplate> programEnvironmentMenu()
{
    return kEnvironmentMenu;
}

std::span<const ui::MenuItemTemplate> programSkinMenu()
{
    return kSkinMenu;
}

} // namespace tumbel::res
