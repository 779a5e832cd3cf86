#include "sim/effect_views.h"

#include <algorithm>

#include "eax_listener.h"
#include "platform/effect_lines.h"
#include "sim/property_sets.h"

namespace sim {
namespace {

namespace lines = platform::effect_lines;

constexpr std::uint32_t kListenerEnvironment = 11;
constexpr std::uint32_t kEaxEnable = 0;
constexpr std::uint32_t kVoiceCancel = 0;
constexpr std::uint32_t kPitchShift = 1;

// The three modes are three kinds of space. A preset counts as the kind whose size it models:
// rooms of a few metres as a pub, enclosed spaces up to concert size as a hall, anything larger
// or open as a stadium. Choosing a mode loads the preset most typical of its kind.
constexpr float kPubBelowMetres = 3.0f;
constexpr float kHallUpToMetres = 30.0f;

struct ModePreset {
    int mode;
    std::uint32_t preset;
};
constexpr ModePreset kModePresets[] = {
    {lines::kEnvironmentHall, 7},    // Concert Hall
    {lines::kEnvironmentPub, 2},     // Room
    {lines::kEnvironmentStadium, 9}, // Arena
};

// The mode of the last selected item of the first channel that stands for one; nullopt when none does.
std::optional<int> selectedMode(std::span<const std::uint32_t> values, std::span<const int> itemModes)
{
    std::optional<int> mode;
    const std::size_t items = std::min(values.size(), itemModes.size());
    for (std::size_t i = 0; i < items; ++i)
        if (values[i] != 0 && itemModes[i] >= lines::kEnvironmentHall)
            mode = itemModes[i];
    return mode;
}

} // namespace

int environmentModeOf(std::uint32_t preset)
{
    const float size = presetRecord(preset).value_or(ListenerRecord{}).environmentSize;
    if (size < kPubBelowMetres)
        return lines::kEnvironmentPub;
    return size <= kHallUpToMetres ? lines::kEnvironmentHall : lines::kEnvironmentStadium;
}

std::uint32_t presetForEnvironmentMode(int mode)
{
    for (const ModePreset& m : kModePresets)
        if (m.mode == mode)
            return m.preset;
    return 0;
}

std::vector<std::uint32_t> viewValues(EffectView view, const EffectState& state, std::size_t count,
                                      std::span<const int> itemModes)
{
    switch (view) {
    case EffectView::EnvironmentSelector: {
        // Every channel shows the first item standing for the preset's mode; none when no item does.
        std::vector<std::uint32_t> values(count, 0);
        const int mode = environmentModeOf(state.environment);
        auto item = std::find(itemModes.begin(), itemModes.end(), mode);
        if (item != itemModes.end())
            for (std::size_t at = static_cast<std::size_t>(item - itemModes.begin()); at < count;
                 at += itemModes.size())
                values[at] = 1;
        return values;
    }
    case EffectView::EnvironmentMute:
        return std::vector<std::uint32_t>(count, state.environmentOn ? 0 : 1);
    case EffectView::VoiceSwitch:
        return std::vector<std::uint32_t>(count, state.voiceCancel ? 1 : 0);
    case EffectView::KeyFader:
        return std::vector<std::uint32_t>(count, lines::keyFaderValue(state.keyShift));
    case EffectView::None:
        break;
    }
    return {};
}

std::optional<PropertyWrite> viewWrite(EffectView view, const EffectState& state,
                                       std::span<const std::uint32_t> values, std::span<const int> itemModes)
{
    if (values.empty())
        return std::nullopt;
    switch (view) {
    case EffectView::EnvironmentSelector: {
        // Choosing the kind of space the preset already models keeps the preset, edits and all.
        auto mode = selectedMode(values, itemModes);
        if (!mode || *mode == environmentModeOf(state.environment))
            return std::nullopt;
        return PropertyWrite{kSetEaxListener, kListenerEnvironment,
                             static_cast<std::int32_t>(presetForEnvironmentMode(*mode))};
    }
    case EffectView::EnvironmentMute: {
        const bool on = values[0] == 0;
        if (on == state.environmentOn)
            return std::nullopt;
        return PropertyWrite{kSetEaxOption, kEaxEnable, on ? 1 : 0};
    }
    case EffectView::VoiceSwitch: {
        const bool on = values[0] != 0;
        if (on == state.voiceCancel)
            return std::nullopt;
        return PropertyWrite{kSetKaraoke, kVoiceCancel, on ? 1 : 0};
    }
    case EffectView::KeyFader: {
        const int key = lines::keyShiftFromFader(values[0]);
        if (key == state.keyShift)
            return std::nullopt;
        return PropertyWrite{kSetKaraoke, kPitchShift, key};
    }
    case EffectView::None:
        break;
    }
    return std::nullopt;
}

} // namespace sim
