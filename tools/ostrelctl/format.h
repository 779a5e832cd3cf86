#pragma once
// How driver values read on the status screen.

#include <cstdint>
#include <string>

namespace ostrelctl {

std::string onOff(std::int32_t value);
// "+2", "0", "-3".
std::string formatKeyShift(std::int32_t steps);
// A gain in 1/100 dB: "+6 dB", "0 dB", "-3.5 dB", "+0.25 dB".
std::string formatGain(std::int32_t centiDecibels);
// "31 Hz", "1 kHz", "1.5 kHz".
std::string formatFrequency(std::int32_t hertz);
// "Lock, 48 kHz, copy allowed", "Lock, unknown rate, no copy", "Unlock".
std::string formatSpdif(std::uint32_t status);
// "6 channels (mask 0x3F)".
std::string formatSpeakers(std::uint32_t mask);

} // namespace ostrelctl
