/*
 * Turns raw driver numbers into the short texts of the status screen. Each function takes one
 * value, keeps nothing between calls and returns a new string. The S/PDIF and speaker texts leave
 * the decoding of the bits to drvctl and only choose the wording.
 */
#include "format.h"

#include <cstdio>
#include <cstdlib>

#include "drvctl/hardware_status.h"

namespace ostrelctl {

std::string onOff(std::int32_t value)
{
    return value != 0 ? "on" : "off";
}

std::string formatKeyShift(std::int32_t steps)
{
    return steps > 0 ? "+" + std::to_string(steps) : std::to_string(steps);
}

std::string formatGain(std::int32_t centiDecibels)
{
    // Widened to 64 bits first, because the magnitude of the lowest 32-bit value does not fit in
    // 32 bits.
    const long long magnitude = std::llabs(static_cast<long long>(centiDecibels));
    std::string text = centiDecibels > 0 ? "+" : centiDecibels < 0 ? "-" : "";
    text += std::to_string(magnitude / 100);
    if (const long long hundredths = magnitude % 100; hundredths != 0) {
        char fraction[4];
        std::snprintf(fraction, sizeof fraction, "%02lld", hundredths);
        text += '.';
        // A trailing zero is dropped: -350 leaves hundredths 50 and reads "-3.5 dB", while 25
        // keeps both digits as "+0.25 dB".
        text += fraction[1] == '0' ? std::string(1, fraction[0]) : std::string(fraction);
    }
    return text + " dB";
}

std::string formatFrequency(std::int32_t hertz)
{
    if (hertz < 1000)
        return std::to_string(hertz) + " Hz";
    if (hertz % 1000 == 0)
        return std::to_string(hertz / 1000) + " kHz";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f kHz", hertz / 1000.0);
    return text;
}

std::string formatSpdif(std::uint32_t status)
{
    if (!drvctl::spdifLocked(status))
        return "Unlock";
    const auto hz = drvctl::spdifRateHz(drvctl::spdifRate(status));
    std::string rate = "unknown rate";
    // 44100 is spelled out because the integer division would cut it to 44.
    if (hz)
        rate = *hz == 44100 ? "44.1 kHz" : std::to_string(*hz / 1000) + " kHz";
    return "Lock, " + rate + (drvctl::spdifNoCopy(status) ? ", no copy" : ", copy allowed");
}

std::string formatSpeakers(std::uint32_t mask)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d channels (mask 0x%X)", drvctl::speakerChannels(mask), mask);
    return text;
}

} // namespace ostrelctl
