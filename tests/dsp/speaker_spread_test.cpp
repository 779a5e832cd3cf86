// Speaker spread: the stereo pair over 2, 4 and 6 speakers and outputs of other widths.
#include <gtest/gtest.h>

#include <cmath>

#include "signals.h"

namespace {

using namespace dsptest;

constexpr unsigned kRate = 48000;

// Level of each output channel for a tone of `frequency` with left/right amplitudes.
std::vector<double> levels(std::uint32_t mask, int outChannels, double frequency, double left, double right)
{
    dsp::CardState state = plainState();
    state.speakerMask = mask;
    dsp::Engine engine;
    // EXPECT is used because ASSERT needs a function that returns void.
    EXPECT_TRUE(engine.prepare({kRate, 2, outChannels}));
    engine.setState(state);
    const Signal out = run(engine, sine(frequency, {left, right}, 0.6, kRate), outChannels);
    std::vector<double> result;
    // Measuring starts at 0.2 s so that the engine's start-up does not count. The 0.4 s left hold
    // whole cycles of both test tones, 16 at 40 Hz and 400 at 1 kHz.
    for (int c = 0; c < outChannels; ++c)
        result.push_back(toneAmplitude(out.channel(c, 0.2), frequency, kRate));
    return result;
}

struct Case {
    const char* what;
    std::uint32_t mask;
    int outChannels;
    double frequency, left, right;
    // Needs at least outChannels entries, because the test indexes it by output channel.
    std::vector<double> expected; // per output channel, ALSA order
};

TEST(SpeakerSpread, FeedsTheChannelsOfEachMode)
{
    // The 0.3 entries are the mean (0.4 + 0.2) / 2, for the centre, the LFE and the mono output
    // alike. The LFE has 0.3 at 40 Hz but 0 at 1 kHz, so the pair of 0x3F cases on six outputs
    // checks its low-pass from both sides.
    const Case cases[] = {
        {"2 channels", 0x3, 6, 1000, 0.4, 0.2, {0.4, 0.2, 0, 0, 0, 0}},
        {"4 channels: rear copies front", 0x33, 6, 1000, 0.4, 0.2, {0.4, 0.2, 0.4, 0.2, 0, 0}},
        {"0x107 reads as 4 channels", 0x107, 4, 1000, 0.4, 0.2, {0.4, 0.2, 0.4, 0.2}},
        {"6 channels: centre is the mean", 0x3F, 6, 1000, 0.4, 0.2, {0.4, 0.2, 0.4, 0.2, 0.3, 0}},
        {"6 channels: bass reaches the LFE", 0x3F, 6, 40, 0.4, 0.2, {0.4, 0.2, 0.4, 0.2, 0.3, 0.3}},
        {"6-channel mode on a stereo output", 0x3F, 2, 1000, 0.4, 0.2, {0.4, 0.2}},
        {"mono output", 0x3, 1, 1000, 0.4, 0.2, {0.3}},
        {"7.1 output: sides silent", 0x3F, 8, 1000, 0.4, 0.2, {0.4, 0.2, 0.4, 0.2, 0.3, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const std::vector<double> got = levels(c.mask, c.outChannels, c.frequency, c.left, c.right);
        for (std::size_t ch = 0; ch < got.size(); ++ch) {
            // A decibel comparison is no use for a silent channel, since db(0) is the -600 dB
            // floor, so silence gets an absolute limit instead.
            if (c.expected[ch] == 0)
                EXPECT_LT(got[ch], 0.004) << c.what << ", channel " << ch; // -40 dB below the tone
            else
                EXPECT_NEAR(db(got[ch]), db(c.expected[ch]), 0.5) << c.what << ", channel " << ch;
        }
    }
}

} // namespace
