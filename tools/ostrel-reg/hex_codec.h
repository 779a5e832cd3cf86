#pragma once
// Hexadecimal text for binary registry data.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrelreg {

// Reads bytes written as pairs of hex digits, either run together ("0aff00") or separated by
// spaces, tabs or commas ("0a ff 00", "0a,ff,00"). Every group must hold whole bytes; anything
// else (odd digit count, a non-hex character) gives nullopt. Empty text is zero bytes.
std::optional<std::vector<std::uint8_t>> parseHex(std::string_view text);

// Lower-case byte pairs joined by `separator`: formatHex({0x0a, 0xff}, " ") == "0a ff".
std::string formatHex(std::span<const std::uint8_t> bytes, std::string_view separator);

// A 32-bit number in decimal ("42") or 0x-prefixed hex ("0x2A"); nothing else, no sign.
std::optional<std::uint32_t> parseDword(std::string_view text);

} // namespace ostrelreg
