#pragma once
// Icon 128, the program's window icon, as pixels (64 x 64, 0xAARRGGBB, row by row from the top),
// generated at build time.

#include <cstdint>
#include <span>

namespace tumbel::res {

inline constexpr int kProgramIconSize = 64;
std::span<const std::uint32_t> programIconPixels();

} // namespace tumbel::res
