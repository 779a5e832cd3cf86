// The status screen: one line per setting, then the equalizer bands.
#include <iomanip>
#include <ostream>

#include "commands.h"
#include "drvctl/codec.h"
#include "drvctl/equalizer.h"
#include "drvctl/presets.h"
#include "drvctl/property_sets.h"
#include "format.h"

namespace ostrelctl {
namespace {

constexpr std::string_view kUnavailable = "unavailable";

void line(std::ostream& out, std::string_view label, std::string_view value)
{
    // setw pads only the next item written, so label and colon are joined first. "S/PDIF input:"
    // has 13 characters and gets 3 spaces, which puts its value in column 17.
    out << std::left << std::setw(16) << (std::string(label) + ":") << value << '\n';
}

} // namespace

void printStatus(Session& s)
{
    drvctl::DriverLink& link = s.link;
    std::ostream& out = s.out;

    line(out, "Controller", link.GetControllerName().value_or(kUnavailable));
    // Both results are ignored here; the name printed comes from codecType(), read after these two
    // calls.
    link.GetCodecVendorId();
    link.IdentifyCodec();
    line(out, "Codec", drvctl::codecDisplayName(link.codecType()).value_or("unknown"));

    line(out, "Environment", onOff(link.GetEaxEnable()));
    const std::uint32_t preset = link.listenerSnapshot().environment;
    line(out, "Preset", drvctl::presetName(preset).value_or("unknown (" + std::to_string(preset) + ")"));
    line(out, "Voice cancel", onOff(link.GetVoiceCancel()));
    line(out, "Key shift", formatKeyShift(link.GetPitchShift()));
    line(out, "AGC", onOff(link.GetAgcEnable()));

    std::uint32_t mask = 0;
    // The call fills mask before formatSpeakers reads it, since the condition is evaluated first.
    // The temporary string outlives the call to line(), which only views it.
    line(out, "Speakers", link.GetSpeakerConfig(mask) ? formatSpeakers(mask) : std::string(kUnavailable));
    std::uint32_t spdif = 0;
    line(out, "S/PDIF input", link.GetSpdifInStatus(spdif) ? formatSpdif(spdif) : std::string(kUnavailable));

    drvctl::EqualizerRecord::Bytes bytes{};
    // Without this return, the band rows would be decoded from the zeroed buffer.
    if (!link.GetEqualizer(drvctl::PROPERTY_Ostrel_EqAllParameters, bytes)) {
        line(out, "Equalizer", kUnavailable);
        return;
    }
    const auto record = drvctl::EqualizerRecord::decode(bytes);
    line(out, "Equalizer", onOff(record.enabled() ? 1 : 0));
    for (int band = 0; band < drvctl::kEqualizerBands; ++band) {
        // std::left from line() stays in force on the stream, so right alignment is set again for
        // each band.
        out << "  " << std::right << std::setw(8) << formatFrequency(record.frequency(band)) << "  "
            << formatGain(record.gain(band)) << '\n';
    }
}

} // namespace ostrelctl
