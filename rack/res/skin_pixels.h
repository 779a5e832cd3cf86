#pragma once
// The base skin image of one resource pack, as pixels (300 x 520, the layout the panel cuts its
// pieces from; 0xAARRGGBB, row by row from the top). Each pack links its own definition: the program's
// English skin, or a language pack's skin with its worded labels in that language.

#include <cstdint>
#include <span>

namespace tumbel::res {

std::span<const std::uint32_t> baseSkinPixels();

} // namespace tumbel::res
