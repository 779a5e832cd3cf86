#pragma once
// What a language pack hands over: the resources of the rack player that carry words. The
// program has one pack of its own (English); a loadable module tumbel<langid>.so exports another
// through tumbel_resource_pack(). Only plain tables cross the module boundary, and the module
// stays loaded while anything of it is in use.

#include <cstdint>
#include <span>

#include "ui/dialog_template.h"
#include "ui/menu_template.h"

namespace tumbel::res {

// Bumped whenever the layout of ResourcePack changes; a module of another version is not used.
inline constexpr std::uint32_t kResourcePackVersion = 2;

struct ResourcePack {
    std::uint32_t version = kResourcePackVersion;
    std::uint16_t languageId = 0;                          // e.g. 0x0407 for German
    std::span<const std::uint32_t> skinPixels;             // bitmap 132: the base skin, 300 x 520,
                                                           // 0xAARRGGBB row by row from the top
    std::span<const ui::StringEntry> strings;              // at least the tip texts 61204..61233
    std::span<const ui::MenuItemTemplate> environmentMenu; // menu 108
    std::span<const ui::MenuItemTemplate> skinMenu;        // menu 145
    const ui::DialogTemplate* attributeDialog = nullptr;   // dialog 140
};

} // namespace tumbel::res

// The entry point every language pack exports.
extern "C" const tumbel::res::ResourcePack* tumbel_resource_pack();
inline constexpr const char* kTumbelResourcePackSymbol = "tumbel_resource_pack";
