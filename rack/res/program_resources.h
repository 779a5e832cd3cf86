#pragma once
// The program's own resources in English: what the player uses when no language pack loads.

#include <span>

#include "resource_pack.h"

namespace tumbel::res {

std::span<const ui::StringEntry> programStrings();
std::span<const ui::MenuItemTemplate> programEnvironmentMenu();
std::span<const ui::MenuItemTemplate> programSkinMenu();
extern const ui::DialogTemplate kProgramAttributeTemplate;

// All of the above with the base skin, as a pack.
const ResourcePack& programPack();

} // namespace tumbel::res
