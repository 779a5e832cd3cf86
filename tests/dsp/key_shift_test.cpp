// Key shift: the pitch moves by semitones, the duration stays.
#include <gtest/gtest.h>

#include <cmath>

#include "signals.h"

namespace {

using namespace dsptest;

// The first and last sample whose smoothed level passes half the tone's level.
std::pair<double, double> soundingSpan(const std::vector<float>& x, unsigned rate, double amplitude)
{
    // The envelope jumps up with a louder sample and falls with a 2 ms time constant, which
    // bridges zero crossings: peaks of a 440 Hz tone are 1.14 ms apart, over which it falls only
    // to 0.57. After the tone it takes about 1.4 ms to reach half, lengthening the span by that
    // much. If nothing passes half, both results stay -1.
    double envelope = 0, first = -1, last = -1;
    const double keep = std::exp(-1.0 / (0.002 * rate));
    for (std::size_t i = 0; i < x.size(); ++i) {
        envelope = std::max(double(std::fabs(x[i])), envelope * keep);
        if (envelope > 0.5 * amplitude) {
            if (first < 0)
                first = double(i) / rate;
            last = double(i) / rate;
        }
    }
    return {first, last};
}

TEST(KeyShift, TwoStepsUpMoves440To494AndKeepsTheDuration)
{
    constexpr unsigned kRate = 48000;
    constexpr double kTone = 2.0;
    dsp::CardState state = plainState();
    state.keyShift = 2;
    dsp::Engine engine;
    ASSERT_TRUE(engine.prepare({kRate, 2, 2}));
    engine.setState(state);
    // Silence first, so the shifted path is running when the tone starts.
    Signal in = silence(2, 0.5, kRate);
    append(in, sine(440, {0.5, 0.5}, kTone, kRate));
    append(in, silence(2, 1.0, kRate));
    const Signal out = run(engine, in, 2);
    ASSERT_GT(engine.latencyFrames(), 0);

    const double latency = double(engine.latencyFrames()) / kRate;
    // The tone comes out late by the latency; cutting a further 0.2 s off each end keeps its onset
    // and end out of the frequency estimate, expected at about 493.9 Hz.
    const auto steady = out.channel(0, 0.5 + latency + 0.2, 0.5 + latency + kTone - 0.2);
    EXPECT_NEAR(toneFrequency(steady, kRate), 440.0 * std::pow(2.0, 2.0 / 12), 1.0);

    const auto [first, last] = soundingSpan(out.channel(0), kRate, 0.5);
    EXPECT_NEAR(last - first, kTone, 0.01 * kTone);
}

TEST(KeyShift, ZeroIsNoProcessingAndNoLatency)
{
    dsp::Engine engine;
    ASSERT_TRUE(engine.prepare({44100, 2, 2}));
    dsp::CardState state = plainState();
    state.keyShift = 3;
    engine.setState(state);
    run(engine, silence(2, 0.5, 44100), 2);
    state.keyShift = 0;
    engine.setState(state);
    // The shift has really been running at +3, so the way back to zero needs this stretch to
    // finish before the latency is read and the output compared.
    run(engine, silence(2, 0.1, 44100), 2);
    EXPECT_EQ(engine.latencyFrames(), 0);
    const Signal in = noise(2, 0.1, 0.2, 44100);
    const Signal out = run(engine, in, 2);
    EXPECT_EQ(out.samples, in.samples); // bit for bit: nothing in the chain acts
}

TEST(KeyShift, StepsBeyondTheCardsRangeAreHeldToIt)
{
    constexpr unsigned kRate = 48000;
    dsp::CardState state = plainState();
    state.keyShift = -40;
    dsp::Engine engine;
    ASSERT_TRUE(engine.prepare({kRate, 2, 2}));
    engine.setState(state);
    Signal in = silence(2, 0.5, kRate);
    append(in, sine(440, {0.5, 0.5}, 1.5, kRate));
    const Signal out = run(engine, in, 2);
    const double latency = double(engine.latencyFrames()) / kRate;
    // Held to -4 steps the tone lands at about 349.2 Hz; -40 taken literally would give about 43.7
    // Hz.
    EXPECT_NEAR(toneFrequency(out.channel(0, 0.7 + latency, 1.8), kRate), 440.0 * std::pow(2.0, -4.0 / 12),
                1.0);
}

} // namespace
