#pragma once
// Pure decoders for the words the codec set reports: the speaker channel mask and the S/PDIF
// input status.

#include <cstdint>
#include <optional>

namespace drvctl {

// Speaker channel masks written for 2, 4 and 6 channels.
inline constexpr std::uint32_t kSpeakerMask2 = 0x3;
inline constexpr std::uint32_t kSpeakerMask4 = 0x33;
inline constexpr std::uint32_t kSpeakerMask6 = 0x3F;

// The channel count a mask read from the driver is shown as: 0x33 and 0x107 are 4 channels,
// 0x3F is 6, anything else 2.
int speakerChannels(std::uint32_t mask);

// The mask written for a channel count; nullopt for counts other than 2, 4 and 6.
std::optional<std::uint32_t> speakerMaskFor(int channels);

enum class SpdifRate { Unlocked, Rate44100, Rate48000, Rate32000, Unknown };

// Bit 30: the input is locked to a signal.
bool spdifLocked(std::uint32_t status);
// Bits 24 to 27, meaningful only when locked: Unlocked when bit 30 is clear.
SpdifRate spdifRate(std::uint32_t status);
// Bit 1: the signal carries the no-copy flag.
bool spdifNoCopy(std::uint32_t status);
// 44100, 48000, 32000; nullopt for Unlocked and Unknown.
std::optional<unsigned> spdifRateHz(SpdifRate rate);

} // namespace drvctl
