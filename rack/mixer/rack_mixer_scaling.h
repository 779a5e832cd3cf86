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

// The CD line's volume for rack volume `volume` (the media player's unit, platform/media.h:
// kMediaVolumeMin, the quietest, to kMediaVolumeMax) on a control whose upper bound is `maximum`:
// the whole range at the top, else linear in steps of maximum / the range's width. A volume
// beyond the range counts as its nearest end.
std::uint32_t cdLineVolume(std::uint32_t maximum, int volume);

} // namespace tumbel
