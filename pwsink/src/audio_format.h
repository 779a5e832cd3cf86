#pragma once
// The formats of the card's sink: interleaved 32-bit float at 48 kHz, the rate an AC'97 codec
// runs at (the server converts whatever plays at another rate). In: stereo. Out: the card's
// channel mode, in the order the engine's speaker spread writes (FL FR RL RR FC LFE).

#include <spa/pod/builder.h>

#include <cstdint>

namespace pwsink {

inline constexpr std::uint32_t kRate = 48000;
inline constexpr std::uint32_t kInChannels = 2;

// True for the channel counts the card plays in: 2, 4 and 6.
bool isCardChannelCount(int channels);

// The EnumFormat parameter for `channels` channels, built in `builder`'s memory.
const spa_pod* buildFormat(spa_pod_builder& builder, std::uint32_t channels);

} // namespace pwsink
