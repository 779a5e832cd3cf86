#pragma once
// The card's effect state as the engine follows it: one fixed-layout, trivially copyable record
// that the driver publishes and every audio thread reads. The listener and equalizer records are
// the driver's own types, byte for byte as they travel in property requests, so the publisher
// copies what it holds without converting anything.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "drvctl/equalizer.h"
#include "drvctl/listener.h"

namespace dsp {

struct CardState {
    std::int32_t eaxEnable = 0;             // environment processing: 0 off, 1 on
    drvctl::EaxListenerProperties listener; // the whole EAX 2.0 listener record (units in its header)
    std::int32_t voiceCancel = 0;           // 0 off, 1 on
    std::int32_t keyShift = 0;              // semitones; 0 = no shift (the driver keeps -4..+4)
    std::int32_t agcEnable = 0;             // 0 off, 1 on
    std::uint32_t speakerMask = 0x3;        // speaker channel mask, see speakerChannelsForMask
    drvctl::EqualizerRecord equalizer;      // enable mask, gains (1/100 dB), centre frequencies (Hz)

    friend bool operator==(const CardState&, const CardState&) = default;
};

// The layout is shared memory between processes: it never changes without a new block version.
static_assert(std::is_trivially_copyable_v<CardState>);
static_assert(std::is_standard_layout_v<CardState>);
static_assert(offsetof(CardState, listener) == 4);
static_assert(offsetof(CardState, voiceCancel) == 60);
static_assert(offsetof(CardState, speakerMask) == 72);
static_assert(offsetof(CardState, equalizer) == 76);
static_assert(sizeof(CardState) == 196);

// The channel mode a speaker mask stands for, classed as the driver's readers class it: 0x33 and
// 0x107 are 4 channels, 0x3F is 6, anything else is 2.
constexpr int speakerChannelsForMask(std::uint32_t mask)
{
    if (mask == 0x33 || mask == 0x107)
        return 4;
    if (mask == 0x3F)
        return 6;
    return 2;
}

} // namespace dsp
