// The plugin's sample conversion between ALSA's channel areas and the engine's float frames:
// 16-bit sound survives the round trip bit for bit, planar buffers read like interleaved ones,
// and what the engine hands back beyond full scale (or as NaN) is clamped, never wrapped.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "sample_io.h"

namespace {

// Channel areas over one interleaved buffer of `channels` samples of `bits` bits per frame.
std::vector<snd_pcm_channel_area_t> interleavedAreas(void* data, unsigned channels, unsigned bits)
{
    // An area is an address, the bit offset of the first sample and the step in bits between
    // frames: with 2 channels of 16 bits, channel 1 starts at bit 16 and steps by 32.
    std::vector<snd_pcm_channel_area_t> areas(channels);
    for (unsigned c = 0; c < channels; ++c)
        areas[c] = {data, c * bits, channels * bits};
    return areas;
}

TEST(SampleIo, SixteenBitSoundSurvivesTheRoundTripBitForBit)
{
    std::vector<std::int16_t> in;
    // The counter is an int because a 16-bit one could never pass 32767 to end the loop. All 65536
    // values make 32768 stereo frames.
    for (int v = -32768; v <= 32767; ++v)
        in.push_back(std::int16_t(v));
    const unsigned channels = 2;
    const std::size_t frames = in.size() / channels;
    std::vector<std::int16_t> out(in.size());
    std::vector<float> floats(in.size());
    const auto src = interleavedAreas(in.data(), channels, 16);
    const auto dst = interleavedAreas(out.data(), channels, 16);

    nubrex::readFrames(src.data(), 0, SND_PCM_FORMAT_S16_LE, channels, frames, floats.data());
    nubrex::writeFrames(floats.data(), SND_PCM_FORMAT_S16_LE, channels, frames, dst.data(), 0);
    EXPECT_EQ(out, in);
    // Pins the scale, which the round trip alone would not, since both directions could share a
    // wrong one: -32768 / 32768 is -1.
    EXPECT_EQ(floats.front(), -1.0f);
}

TEST(SampleIo, PlanarAreasReadAsInterleavedOnesFromAnOffset)
{
    const unsigned channels = 3;
    const std::size_t frames = 8, offset = 2;
    // Each channel has its own run of 10 samples, 2 skipped and 8 read. All values differ, so a
    // sample from a wrong channel or frame shows.
    std::vector<float> planar(channels * (frames + offset));
    for (std::size_t i = 0; i < planar.size(); ++i)
        planar[i] = float(i) / 100.0f;
    std::vector<snd_pcm_channel_area_t> areas(channels);
    for (unsigned c = 0; c < channels; ++c)
        areas[c] = {planar.data() + c * (frames + offset), 0, 32};

    std::vector<float> got(frames * channels);
    nubrex::readFrames(areas.data(), offset, SND_PCM_FORMAT_FLOAT_LE, channels, frames, got.data());
    // Frame 0 of channel 1, for example, is expected from planar[1 * 10 + 2 + 0], the value 0.12.
    for (std::size_t i = 0; i < frames; ++i)
        for (unsigned c = 0; c < channels; ++c)
            EXPECT_EQ(got[i * channels + c], planar[c * (frames + offset) + offset + i]) << i << "," << c;
}

TEST(SampleIo, OutOfRangeSamplesAreClampedAndNaNBecomesSilence)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float in;
        std::int16_t s16;
        std::int32_t s32;
    };
    // In range the factor is 32768 or 2^31, so 0.5 gives 16384 and 1073741824. Full scale 1.0
    // would give 32768, one more than 16 bits hold, and so already clamps to 32767.
    const Case cases[] = {
        {0.5f, 16384, 1073741824},  {1.5f, 32767, INT32_MAX},
        {-1.5f, -32768, INT32_MIN}, {1.0f, 32767, INT32_MAX},
        {-1.0f, -32768, INT32_MIN}, {inf, 32767, INT32_MAX},
        {-inf, -32768, INT32_MIN},  {nan, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        // Both start at 1, a result no case expects, so a call that stores nothing fails even for
        // NaN, where 0 is due.
        std::int16_t s16 = 1;
        std::int32_t s32 = 1;
        const auto a16 = interleavedAreas(&s16, 1, 16);
        const auto a32 = interleavedAreas(&s32, 1, 32);
        nubrex::writeFrames(&c.in, SND_PCM_FORMAT_S16_LE, 1, 1, a16.data(), 0);
        nubrex::writeFrames(&c.in, SND_PCM_FORMAT_S32_LE, 1, 1, a32.data(), 0);
        EXPECT_EQ(s16, c.s16);
        EXPECT_EQ(s32, c.s32);
    }
}

} // namespace
