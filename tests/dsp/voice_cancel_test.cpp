// Voice cancellation: what both channels share in the voice band goes, the rest stays.
#include <gtest/gtest.h>

#include "signals.h"

namespace {

using namespace dsptest;

struct Case {
    const char* what;
    double frequency;
    double left, right;      // input amplitudes
    // A maximum of 1e9 means no upper limit. Even complete silence passes, as db floors it at -600
    // dB and the drop from 0.5 is then about 594 dB.
    double minDrop, maxDrop; // accepted change of each sounding channel, in dB below the input
};

TEST(VoiceCancel, RemovesOnlyWhatBothChannelsShareInTheVoiceBand)
{
    const Case cases[] = {
        {"centred 1 kHz", 1000, 0.5, 0.5, 30, 1e9},  {"centred 500 Hz", 500, 0.5, 0.5, 30, 1e9},
        {"centred 2 kHz", 2000, 0.5, 0.5, 30, 1e9},  {"centred 250 Hz, near the edge", 250, 0.5, 0.5, 6, 1e9},
        {"hard-left 1 kHz", 1000, 0.5, 0.0, -1, 1},  {"hard-right 2 kHz", 2000, 0.0, 0.5, -1, 1},
        {"centred 60 Hz bass", 60, 0.5, 0.5, -1, 1}, {"centred 12 kHz top", 12000, 0.5, 0.5, -1, 1},
    };
    for (const Case& c : cases) {
        // State and engine are new for each case, so no filter memory carries over from the
        // previous tone.
        dsp::CardState state = plainState();
        state.voiceCancel = 1;
        dsp::Engine engine;
        ASSERT_TRUE(engine.prepare({48000, 2, 2}));
        engine.setState(state);
        const Signal in = sine(c.frequency, {c.left, c.right}, 1.0, 48000);
        const Signal out = run(engine, in, 2);
        for (int ch = 0; ch < 2; ++ch) {
            const double amplitude = ch == 0 ? c.left : c.right;
            const double level = toneAmplitude(out.channel(ch, 0.3), c.frequency, 48000);
            // The drop has no meaning for a channel without input. The check here is that a
            // hard-panned tone does not leak into the other side.
            if (amplitude == 0) {
                EXPECT_LT(level, 1e-4) << c.what << ", silent channel " << ch;
                continue;
            }
            // Positive means quieter: a drop of 30 dB takes 0.5 down to about 0.016.
            const double drop = db(amplitude) - db(level);
            EXPECT_GE(drop, c.minDrop) << c.what << ", channel " << ch;
            EXPECT_LE(drop, c.maxDrop) << c.what << ", channel " << ch;
        }
    }
}

// Uses the same centred 1 kHz tone that must fall by 30 dB when voiceCancel is 1, so the loss
// there can be put down to the setting.
TEST(VoiceCancel, OffLeavesTheCentreAlone)
{
    dsp::Engine engine;
    ASSERT_TRUE(engine.prepare({48000, 2, 2}));
    engine.setState(plainState());
    const Signal in = sine(1000, {0.5, 0.5}, 0.5, 48000);
    const Signal out = run(engine, in, 2);
    // 0.01 dB allows a deviation of roughly 0.1 percent.
    EXPECT_NEAR(db(toneAmplitude(out.channel(0, 0.1), 1000, 48000)), db(0.5), 0.01);
}

} // namespace
