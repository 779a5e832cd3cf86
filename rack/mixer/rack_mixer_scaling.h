#pragma once
// The value conversions between the rack's effect and volume settings and the mixer's controls:
// key shift <-> key fader and selector item name -> environment mode (the driver's own table,
// platform/effect_lines.h, so the rack reads the lines as the driver shows them), and rack volume
// -> CD line volume. Pure functions; the mixer calls live in rack_mixer.h.

#include <cstdint>

#include "platform/effect_lines.h"

namespace tumbel {

using platform::effect_lines::kEnvironmentHall;
using platform::effect_lines::kEnvironmentOff;
using platform::effect_lines::kEnvironmentPub;
using platform::effect_lines::kEnvironmentStadium;
using platform::effect_lines::kMaxKeyShift;
using platform::effect_lines::kMinKeyShift;

using platform::effect_lines::itemModeFromName;
using platform::effect_lines::keyFaderValue;
using platform::effect_lines::keyShiftFromFader;

// The rack's volume: the media player's unit, -3000 (quietest) to 0 (loudest).
inline constexpr int kMinRackVolume = -3000;

// The CD line's volume for rack volume `volume` on a control whose upper bound is `maximum`:
// the whole range at 0, else linear in steps of maximum / 3000. A volume beyond -3000 .. 0 counts
// as the nearest end.
std::uint32_t cdLineVolume(std::uint32_t maximum, int volume);

} // namespace tumbel
