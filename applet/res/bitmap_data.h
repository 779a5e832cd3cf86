#pragma once
// The applet's bitmaps as PNG bytes, embedded by the source that mkjackart generates at build
// time (res/art/mkjackart.cpp).

#include <cstdint>
#include <span>

namespace zelmora::res {

// Bitmap ids.
inline constexpr int IDB_JACKS = 130;      // 150 x 50: the green, blue and pink sockets
inline constexpr int IDB_JACK_GREEN = 132; // 30 x 30 each
inline constexpr int IDB_JACK_BLUE = 133;
inline constexpr int IDB_JACK_PINK = 134;

// The PNG bytes of bitmap `id`; empty for an id the applet has no bitmap for.
std::span<const std::uint8_t> bitmapPng(int id);

} // namespace zelmora::res
