#pragma once
// How the mixer's effect lines (platform/effect_lines.h) show the driver's effect state, and which
// property write a value set on them stands for. The lines keep no values of their own: the
// selector shows the kind of space the listener's preset models, the effect mute the EAX switch
// (off = muted), the switch voice cancellation and the fader the key shift.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/guid.h"
#include "sim/driver_model.h"

namespace sim {

enum class EffectView : std::uint8_t {
    None, // an ordinary control with a value of its own
    EnvironmentSelector,
    EnvironmentMute,
    VoiceSwitch,
    KeyFader,
};

// The environment mode (hall, pub or stadium) that preset `preset` counts as.
int environmentModeOf(std::uint32_t preset);
// The preset that choosing `mode` (hall, pub or stadium) on the mixer loads.
std::uint32_t presetForEnvironmentMode(int mode);

// The `count` values a view control shows: one per channel, or for the selector one per item
// (`itemModes` holds the mode of each item) channel by channel, every channel alike.
std::vector<std::uint32_t> viewValues(EffectView view, const EffectState& state, std::size_t count,
                                      std::span<const int> itemModes);

// One 32-bit property write.
struct PropertyWrite {
    const platform::Guid& set;
    std::uint32_t id;
    std::int32_t value;
};

// The write that setting a view to `values` stands for, judged by the first channel's values; nullopt
// when it changes nothing: the value shown already, or a selector with no mode selected (the rack's
// reading rule: the last selected item wins, none selected leaves the mode as it is).
std::optional<PropertyWrite> viewWrite(EffectView view, const EffectState& state,
                                       std::span<const std::uint32_t> values, std::span<const int> itemModes);

} // namespace sim
