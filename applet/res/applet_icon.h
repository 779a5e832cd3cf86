#pragma once
// The applet's icon (IDI_APPLET) as PNG bytes: the card's icon at 32 x 32, drawn and encoded at
// build time by mkappleticon (res/art/mkappleticon.cpp). Drawing and encoding it at run time
// cost every start a raster paint and a PNG encode before the sheet could show.

#include <cstdint>
#include <span>

namespace zelmora::res {

std::span<const std::uint8_t> appletIconPng();

} // namespace zelmora::res
