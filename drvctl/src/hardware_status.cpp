/*
 * Translates between the driver's raw status words and channel counts, sample rates and copy
 * flags. The functions are pure and keep no state. The speaker mapping is not symmetric: two masks
 * read as four channels, but speakerMaskFor returns only kSpeakerMask4 for 4.
 */
#include "drvctl/hardware_status.h"

namespace drvctl {
namespace {

constexpr std::uint32_t kSpdifLockedBit = 1u << 30;
constexpr std::uint32_t kSpdifNoCopyBit = 1u << 1;
constexpr int kSpdifRateShift = 24;
constexpr std::uint32_t kSpdifRateMask = 0xF;

// Front pair, centre and back centre: four speakers too, though never written by this library.
constexpr std::uint32_t kSpeakerMask4BackCentre = 0x107;

} // namespace

int speakerChannels(std::uint32_t mask)
{
    if (mask == kSpeakerMask4 || mask == kSpeakerMask4BackCentre)
        return 4;
    if (mask == kSpeakerMask6)
        return 6;
    // Any mask not matched above, zero included, counts as stereo.
    return 2;
}

std::optional<std::uint32_t> speakerMaskFor(int channels)
{
    switch (channels) {
    case 2:
        return kSpeakerMask2;
    case 4:
        return kSpeakerMask4;
    case 6:
        return kSpeakerMask6;
    default:
        return std::nullopt;
    }
}

bool spdifLocked(std::uint32_t status)
{
    return (status & kSpdifLockedBit) != 0;
}

SpdifRate spdifRate(std::uint32_t status)
{
    // The rate field is ignored without lock, since its value 0 would otherwise read as 44100 Hz.
    if (!spdifLocked(status))
        return SpdifRate::Unlocked;
    // For example, 0x42000000 has the lock bit set and a rate field of 2, giving 48000 Hz.
    switch ((status >> kSpdifRateShift) & kSpdifRateMask) {
    case 0:
        return SpdifRate::Rate44100;
    case 2:
        return SpdifRate::Rate48000;
    case 3:
        return SpdifRate::Rate32000;
    default:
        return SpdifRate::Unknown;
    }
}

bool spdifNoCopy(std::uint32_t status)
{
    return (status & kSpdifNoCopyBit) != 0;
}

std::optional<unsigned> spdifRateHz(SpdifRate rate)
{
    switch (rate) {
    case SpdifRate::Rate44100:
        return 44100;
    case SpdifRate::Rate48000:
        return 48000;
    case SpdifRate::Rate32000:
        return 32000;
    default:
        return std::nullopt;
    }
}

} // namespace drvctl
