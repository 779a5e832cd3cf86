#pragma once
// The applet's icon (IDI_APPLET) as PNG bytes: the card's icon at 32 x 32, drawn and encoded at
// build time by mkappleticon (res/art/mkappleticon.cpp). Drawing and encoding it at run time
// would make the host paint and load Qt's image-format plugins before the sheet can show.

#include <cstdint>
#include <span>

namespace zelmora::res {

std::span<const std::uint8_t> appletIconPng();

} // namespace zelmora::res
