// Automatic gain control and the limiter at the end of the chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "dynamics.h"
#include "signals.h"

namespace {

using namespace dsptest;
using dsp::detail::AutoGain;
using dsp::detail::Limiter;

// Programme: a chord of three tones with the given RMS on both channels.
Signal programme(double rmsDb, double seconds, unsigned rate)
{
    Signal s = sine(220, {1, 1}, seconds, rate);
    const Signal b = sine(554, {1, 1}, seconds, rate), c = sine(1320, {1, 1}, seconds, rate);
    for (std::size_t i = 0; i < s.samples.size(); ++i)
        s.samples[i] += b.samples[i] + c.samples[i];
    // Rescaling the measured sum makes the RMS exact and lets the peaks fall where they may: at -1
    // dB the scale is about 0.891 / 1.225 = 0.73, so the three tones together can reach nearly
    // 2.2, far over full scale.
    const double scale = std::pow(10.0, rmsDb / 20) / rms(s.samples);
    for (float& x : s.samples)
        x = static_cast<float>(x * scale);
    return s;
}

double peak(const Signal& s)
{
    double p = 0;
    for (float x : s.samples)
        p = std::max(p, double(std::fabs(x)));
    return p;
}

TEST(AutoGain, QuietAndLoudProgrammeEndNearTheTarget)
{
    for (double level : {-30.0, -6.0}) {
        dsp::CardState state = plainState();
        state.agcEnable = 1;
        dsp::Engine engine;
        ASSERT_TRUE(engine.prepare({48000, 2, 2}));
        engine.setState(state);
        const Signal out = run(engine, programme(level, 8.0, 48000), 2);
        // Only the last of the eight seconds is measured, once the gain has had time to settle;
        // the peak check covers the whole run.
        const auto ending = out.channel(0, 7.0);
        EXPECT_NEAR(db(rms(ending)), AutoGain::kTargetDb, 3.0) << "programme at " << level << " dBFS";
        EXPECT_LE(peak(out), 1.0) << "programme at " << level << " dBFS";
    }
}

TEST(AutoGain, NothingExceedsFullScaleWhenLoudFollowsQuiet)
{
    // After quiet programme the gain is high; a sudden loud passage meets it before the attack.
    dsp::CardState state = plainState();
    state.agcEnable = 1;
    state.equalizer.values[0] = 0x3FF;
    // Slot 0 is the enable mask, band 0 has its gain in slot 1 and band n in slot 3n. The 1200
    // (+12 dB) in every band pushes the loud passage further over full scale.
    for (int band = 0; band < 10; ++band)
        state.equalizer.values[band == 0 ? 1 : 3 * static_cast<std::size_t>(band)] = 1200;
    dsp::Engine engine;
    ASSERT_TRUE(engine.prepare({48000, 2, 2}));
    engine.setState(state);
    Signal in = programme(-40, 4.0, 48000);
    append(in, programme(-1, 1.0, 48000));
    EXPECT_LE(peak(run(engine, in, 2)), 1.0);
}

TEST(AutoGain, HoldsItsGainThroughSilence)
{
    AutoGain agc;
    agc.prepare(48000);
    agc.setEnabled(true);
    std::vector<float> l(256), r(256);
    auto feed = [&](float amplitude, double seconds) {
        // Rounds up to whole blocks: half a second is 93.75 blocks, so 94 are fed. The sample
        // index runs on across blocks, keeping the sine continuous within one call.
        for (int block = 0; block < seconds * 48000 / 256; ++block) {
            for (int i = 0; i < 256; ++i)
                l[i] = r[i] = static_cast<float>(amplitude * std::sin(0.05 * (block * 256 + i)));
            agc.process(l.data(), r.data(), 256);
        }
    };
    feed(0.1414f, 8.0); // -20 dBFS RMS: wants +4 dB
    const double before = agc.gainDb();
    EXPECT_NEAR(before, AutoGain::kTargetDb + 20, 0.5);
    feed(0.0f, 0.5); // the level falls below the gate within this
    // The gain may drift by up to 0.5 dB while the level is still falling to the gate; from here
    // on it must not move at all, hence the exact comparison.
    const double held = agc.gainDb();
    feed(0.0f, 10.0);
    EXPECT_NEAR(held, before, 0.5);
    EXPECT_EQ(agc.gainDb(), held); // no climb into the noise floor
}

TEST(Limiter, KeepsEverySampleAtTheCeilingAndIsTransparentBelow)
{
    Limiter limiter;
    limiter.prepare(48000);
    std::vector<float> a(512), b(512);
    // Both sines pass a positive and a negative peak within 512 samples, and the check starts at
    // sample 0, so the limiter gets no time to settle.
    for (int i = 0; i < 512; ++i) {
        a[i] = static_cast<float>(3.0 * std::sin(0.01 * i));
        b[i] = static_cast<float>(-2.0 * std::sin(0.013 * i));
    }
    float* channels[] = {a.data(), b.data()};
    limiter.process(channels, 2, 512);
    for (int i = 0; i < 512; ++i) {
        EXPECT_LE(std::fabs(a[i]), Limiter::kCeiling);
        EXPECT_LE(std::fabs(b[i]), Limiter::kCeiling);
    }

    Limiter quiet;
    quiet.prepare(48000);
    std::vector<float> c(512);
    for (int i = 0; i < 512; ++i)
        c[i] = static_cast<float>(0.9 * std::sin(0.01 * i));
    // Processing is in place, so the input is copied first. Exact equality also rules out a delay.
    const std::vector<float> original = c;
    float* one[] = {c.data()};
    quiet.process(one, 1, 512);
    EXPECT_EQ(c, original);
}

} // namespace
