#pragma once
// The property sets the simulated driver answers, by their GUIDs on the wire.

#include "platform/guid.h"

namespace sim {

inline const platform::Guid kSetEaxListener =
    platform::Guid::fromString("{0306A6A8-B224-11D2-99E5-0000E8D8C722}");
inline const platform::Guid kSetKaraoke =
    platform::Guid::fromString("{9B339460-620E-11D4-9565-6D3C0B7A1E92}");
inline const platform::Guid kSetEaxOption =
    platform::Guid::fromString("{9B339461-620E-11D4-9565-6D3C0B7A1E92}");
inline const platform::Guid kSetAgc = platform::Guid::fromString("{37C155E2-0126-11D5-A1F2-444553540000}");
inline const platform::Guid kSetCodec = platform::Guid::fromString("{16EA0340-EE5A-11D5-8EC8-6D3C0B7A1E92}");
inline const platform::Guid kSetEqualizer =
    platform::Guid::fromString("{99B866DA-DEB4-40ED-92EE-87E8CC9C32C7}");

// Request flags.
inline constexpr std::uint32_t kPropertyRead = 1;
inline constexpr std::uint32_t kPropertyWrite = 2;

} // namespace sim
