#pragma once
// The value conversions between the rack's effect and volume settings and the mixer's controls:
// key shift <-> key fader, rack volume -> CD line volume, selector item name -> environment mode.
// Pure functions; the mixer calls live in rack_mixer.h.

#include <cstdint>
#include <string_view>

namespace tumbel {

// Environment modes of the effect line. Off is the line muted.
inline constexpr int kEnvironmentOff = 0;
inline constexpr int kEnvironmentHall = 1;
inline constexpr int kEnvironmentPub = 2;
inline constexpr int kEnvironmentStadium = 3;

inline constexpr int kMinKeyShift = -4;
inline constexpr int kMaxKeyShift = 4;

// The rack's volume: the media player's unit, -3000 (quietest) to 0 (loudest).
inline constexpr int kMinRackVolume = -3000;

// The key fader value for a key shift; a key beyond -4 .. +4 counts as the nearest end.
std::uint32_t keyFaderValue(int keyShift);
// The key shift a key fader value stands for (every written value reads back as its key).
int keyShiftFromFader(std::uint32_t value);

// The CD line's volume for rack volume `volume` on a control whose upper bound is `maximum`:
// the whole range at 0, else linear in steps of maximum / 3000. A volume beyond -3000 .. 0 counts
// as the nearest end.
std::uint32_t cdLineVolume(std::uint32_t maximum, int volume);

// The environment mode a selector item stands for by its list text ("hall", "pub", "stadium",
// any case); `fallback` for any other text.
int itemModeFromName(std::string_view name, int fallback);

} // namespace tumbel
