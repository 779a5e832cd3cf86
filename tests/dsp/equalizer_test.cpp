// The ten-band equalizer: each band's centre gain, flatness at 0 dB and off, the enable mask.
#include <gtest/gtest.h>

#include "signals.h"

namespace {

using namespace dsptest;

std::size_t gainSlot(int band)
{
    return band == 0 ? 1 : 3 * static_cast<std::size_t>(band);
}
int frequencyOf(const dsp::CardState& s, int band)
{
    return s.equalizer.values[gainSlot(band) + 1];
}

// The gain the engine applies to a tone, in dB, measured after the change has settled. The
// engine is kept from one measurement to the next, as a state change would reach it.
double measuredGainDb(dsp::Engine& engine, const dsp::CardState& state, double frequency)
{
    const unsigned rate = engine.format().sampleRate;
    engine.setState(state);
    const Signal in = sine(frequency, {0.05, 0.05}, 0.8, rate);
    const Signal out = run(engine, in, 2);
    const auto o = out.channel(0, 0.2), i = in.channel(0, 0.2);
    return db(toneAmplitude(o, frequency, rate) / toneAmplitude(i, frequency, rate));
}

double measuredGainDb(const dsp::CardState& state, double frequency, unsigned rate)
{
    dsp::Engine engine;
    EXPECT_TRUE(engine.prepare({rate, 2, 2}));
    return measuredGainDb(engine, state, frequency);
}

TEST(Equalizer, EachBandCentreGetsItsGain)
{
    for (unsigned rate : {48000u, 96000u}) {
        dsp::Engine engine;
        ASSERT_TRUE(engine.prepare({rate, 2, 2}));
        for (int band = 0; band < 10; ++band)
            for (int gain : {1200, -1200, 500}) {
                dsp::CardState state = plainState();
                state.equalizer.values[0] = 0x3FF;
                state.equalizer.values[gainSlot(band)] = gain;
                const double f = frequencyOf(state, band);
                EXPECT_NEAR(measuredGainDb(engine, state, f), gain / 100.0, 0.5)
                    << "band " << band << " at " << f << " Hz, " << rate << " Hz";
            }
    }
}

TEST(Equalizer, FlatWhenGainsAreZeroOrItIsOff)
{
    dsp::CardState zero = plainState();
    zero.equalizer.values[0] = 0x3FF;
    dsp::CardState off = plainState();
    for (int band = 0; band < 10; ++band)
        off.equalizer.values[gainSlot(band)] = band % 2 ? 1200 : -1200;
    dsp::Engine engine;
    ASSERT_TRUE(engine.prepare({48000, 2, 2}));
    for (const dsp::CardState* state : {&zero, &off})
        for (double f : {31.0, 45.0, 125.0, 700.0, 1000.0, 3000.0, 11000.0, 16000.0})
            EXPECT_NEAR(measuredGainDb(engine, *state, f), 0.0, 0.2)
                << f << " Hz, equalizer " << (state == &zero ? "at 0 dB" : "off");
}

TEST(Equalizer, OnlyEnabledBandsAct)
{
    dsp::CardState state = plainState();
    state.equalizer.values[0] = 1 << 3; // 250 Hz only
    for (int band = 0; band < 10; ++band)
        state.equalizer.values[gainSlot(band)] = 1200;
    EXPECT_NEAR(measuredGainDb(state, 250, 48000), 12.0, 0.5);
    for (int band : {7, 8, 9}) // far from 250 Hz: their own +12 dB is masked off
        EXPECT_NEAR(measuredGainDb(state, frequencyOf(state, band), 48000), 0.0, 0.2) << "band " << band;
}

TEST(Equalizer, BandsAboveTheRateStayFlat)
{
    // At 8 kHz the 4, 8 and 16 kHz bands cannot exist; the playable range is untouched by them.
    dsp::CardState state = plainState();
    state.equalizer.values[0] = 0x3FF;
    for (int band : {7, 8, 9})
        state.equalizer.values[gainSlot(band)] = 1200;
    EXPECT_NEAR(measuredGainDb(state, 1000, 8000), 0.0, 0.2);
    EXPECT_NEAR(measuredGainDb(state, 3000, 8000), 0.0, 0.2);
}

} // namespace
