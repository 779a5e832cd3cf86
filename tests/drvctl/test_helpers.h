#pragma once
// Shared pieces of the driver control library's tests.

#include <string>
#include <vector>

#include "drvctl/listener.h"

namespace drvctltest {

inline const std::string kIch0 = "PCI\\VEN_8086&DEV_2415&SUBSYS_00000000&REV_01\\3&13C0B0C5&0&FD";
inline const std::string kIch1 = "PCI\\VEN_8086&DEV_2425&SUBSYS_00000000&REV_02\\3&13C0B0C5&0&FD";
inline const std::string kIch4 = "PCI\\VEN_8086&DEV_24C5&SUBSYS_00000000&REV_01\\3&13C0B0C5&0&FB";
inline const std::string kAli = "PCI\\VEN_10B9&DEV_5451&SUBSYS_00000000&REV_01\\3&267A616A&0&20";

// A listener record that is not all zeros, so reading it into the snapshot shows.
inline drvctl::EaxListenerProperties sampleListener()
{
    drvctl::EaxListenerProperties r;
    r.room = -1000;
    r.roomHF = -100;
    r.decayTime = 1.49f;
    r.decayHFRatio = 0.83f;
    r.reflections = -2602;
    r.reflectionsDelay = 0.007f;
    r.reverb = 200;
    r.reverbDelay = 0.011f;
    r.environment = 7;
    r.environmentSize = 7.5f;
    r.environmentDiffusion = 1.0f;
    r.airAbsorptionHF = -5.0f;
    r.flags = 0x3F;
    return r;
}

inline std::vector<std::uint8_t> bytesOf(const drvctl::EaxListenerProperties& r)
{
    const auto b = r.encode();
    return {b.begin(), b.end()};
}

} // namespace drvctltest
