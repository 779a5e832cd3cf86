#pragma once
// The words a skin image carries as pictures, one table per language. Everything else in the
// image is the same in every language.

#include <array>
#include <string_view>

namespace tumbel::art {

// The environment presets, in the order of the environment menu.
inline constexpr int kPresetCount = 26;

struct SkinWords {
    std::string_view language;                   // "en", "de", "fr"
    std::array<std::string_view, 3> repeatModes; // repeat one, repeat all, shuffle
    std::string_view mute;
    std::string_view voiceOn, voiceOff;
    std::array<std::string_view, 4> mixerModes; // Normal, Hall, Pub, Stadium
    std::array<std::string_view, kPresetCount> presets;
    std::string_view noPreset;
};

// The table for `language`; nullptr when there is none.
const SkinWords* skinWords(std::string_view language);

} // namespace tumbel::art
