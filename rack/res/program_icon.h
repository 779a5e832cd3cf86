#pragma once
// Icon 128, the program's window icon, as PNG bytes (64 x 64), generated at build time.

#include <cstdint>
#include <span>

namespace tumbel::res {

std::span<const std::uint8_t> programIconPng();

} // namespace tumbel::res
