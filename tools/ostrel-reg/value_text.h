#pragma once
// Registry values as the command line writes and shows them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace ostrelreg {

// "REG_SZ", "REG_DWORD", "REG_BINARY" or the short "sz", "dword", "binary", in any case.
std::optional<platform::RegType> parseTypeName(std::string_view text);
// "REG_SZ", "REG_DWORD", "REG_BINARY"; a type this tool does not know shows its number.
std::string typeName(platform::RegType type);

// The bytes to store for DATA given on the command line: REG_SZ text with its terminating zero,
// REG_DWORD decimal or 0x-hex as 4 little-endian bytes, REG_BINARY hex. nullopt when malformed.
std::optional<std::vector<std::uint8_t>> encodeData(platform::RegType type, std::string_view data);

// True when `data` is text followed by at most one terminating zero and holds no other zero: such
// REG_SZ data shows as text without losing anything.
bool isPlainString(const std::vector<std::uint8_t>& data);

// One listing line: "    NAME    TYPE    DATA", the unnamed value as "(Default)", DWORD as 0x-hex,
// binary (and REG_SZ that is not plain text) as spaced hex pairs that `set` accepts back.
std::string queryLine(const platform::RegValue& value);

} // namespace ostrelreg
