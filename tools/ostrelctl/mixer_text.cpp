/*
 * Writes mixer controls as text, both for listings and for change notices. Values are read through
 * the open handle at the time of the call, while ControlNames remembers where each control id
 * belongs. Its read() has to run before describe() can give a path, and again whenever the mixer
 * may list other controls.
 */
#include "mixer_text.h"

#include <charconv>
#include <string_view>

namespace ostrelctl {
namespace {

namespace ct = platform::control_type;

struct TypeName {
    std::string_view name;
    std::uint32_t value;
};

// These names are input as well as output: `mixer set` compares its control argument with them, so
// renaming one changes what users can type.
const TypeName kControlTypeNames[] = {
    {"boolean", ct::kBoolean},   {"onoff", ct::kOnOff},
    {"mute", ct::kMute},         {"mono", ct::kMono},
    {"loudness", ct::kLoudness}, {"fader", ct::kFader},
    {"volume", ct::kVolume},     {"bass", ct::kBass},
    {"treble", ct::kTreble},     {"singleselect", ct::kSingleSelect},
    {"mux", ct::kMux},           {"multipleselect", ct::kMultipleSelect},
    {"mixer", ct::kMixer},
};

} // namespace

std::string typeName(std::uint32_t type)
{
    for (const TypeName& n : kControlTypeNames)
        if (n.value == type)
            return std::string(n.name);
    // Eight hex digits are the most a 32-bit type needs, so the buffer cannot run out. to_chars
    // writes no terminator, hence the string built from a range.
    char hex[16];
    auto end = std::to_chars(hex, hex + sizeof hex, type, 16).ptr;
    return "0x" + std::string(hex, end);
}

std::string valuesText(platform::MixerHandle& handle, const platform::MixerLine& line,
                       const platform::MixerControl& control)
{
    // A uniform control is read as one value for all channels; otherwise a two-channel line gives
    // "v1 v2".
    const std::uint32_t channels = (control.flags & platform::kControlUniform) ? 1 : line.channels;
    auto values = handle.values(control.controlId, channels, control.items);
    if (!values)
        return "unavailable";
    std::string text;
    if (control.items > 0) {
        auto texts = handle.listTexts(control.controlId, 1, control.items);
        // Values are flags by item position: 0 1 1 prints the second and third names, joined by a
        // comma. Both sizes are checked because either list may be shorter than items.
        for (std::uint32_t i = 0; i < control.items && i < values.value.size(); ++i)
            if (values.value[i] && texts && i < texts.value.size())
                text += (text.empty() ? "" : ",") + texts.value[i].name;
        return text.empty() ? "none" : text;
    }
    for (std::uint32_t v : values.value)
        text += (text.empty() ? "" : " ") + std::to_string(v);
    return text;
}

void ControlNames::read(platform::MixerHandle& handle)
{
    // Cleared first, so ids from before a reconnect do not linger.
    controls_.clear();
    for (std::uint32_t d = 0;; ++d) {
        auto destination = handle.lineByDestination(d);
        if (!destination)
            return;
        add(handle, destination.value, destination.value.shortName);
        for (std::uint32_t s = 0; s < destination.value.connections; ++s)
            if (auto source = handle.lineBySource(d, s))
                add(handle, source.value, destination.value.shortName + "/" + source.value.shortName);
    }
}

void ControlNames::add(platform::MixerHandle& handle, const platform::MixerLine& line,
                       const std::string& path)
{
    auto controls = handle.lineControls(line.lineId);
    if (!controls)
        return;
    // try_emplace keeps the first entry if an id turns up twice.
    for (const auto& control : controls.value)
        controls_.try_emplace(control.controlId, Named{path, line, control});
}

std::string ControlNames::describe(platform::MixerHandle& handle, std::uint32_t controlId) const
{
    const auto found = controls_.find(controlId);
    if (found == controls_.end()) {
        std::string text = "control " + std::to_string(controlId);
        // With no known line or item count, one plain value is asked for; if the read fails, only
        // the id is shown.
        auto values = handle.values(controlId, 1, 0);
        if (values && values.value.size() == 1)
            text += " = " + std::to_string(values.value[0]);
        return text;
    }
    const Named& named = found->second;
    return named.path + " " + named.control.shortName + " [" + typeName(named.control.type) + ", id " +
           std::to_string(controlId) + "] = " + valuesText(handle, named.line, named.control);
}

} // namespace ostrelctl
