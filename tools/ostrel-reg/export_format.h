#pragma once
// The export listing: one "[HKLM\path]" section per key, its values as
//   "name"="text"           REG_SZ that is plain text (\ and " escaped)
//   "name"=dword:0000002a   REG_DWORD of 4 bytes
//   "name"=hex:0a,ff        REG_BINARY
//   "name"=hex(N):..        anything else, with its type number (so nothing is shown wrongly)
// the unnamed value as @=..., and a blank line after each section. Subkeys follow their parent
// in name order.

#include <ostream>
#include <string>

#include "platform/registry.h"

namespace ostrelreg {

// The export line of one value, without the line end.
std::string exportLine(const platform::RegValue& value);

// Writes `key` and everything below it. A key with an empty path is a whole hive: its own
// (empty) section is left out. False when a subkey could not be read.
bool exportTree(std::ostream& out, platform::Registry& registry, const platform::RegKey& key);

} // namespace ostrelreg
