// The environment reverb: decay time from the impulse response, no tail while switched off, one
// sound per preset.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "biquad.h"
#include "reverb_params.h"
#include "signals.h"

namespace {

using namespace dsptest;

constexpr unsigned kRate = 48000;
constexpr float kImpulse = 0.5f;

// The reflected sound alone: the response to an impulse minus the impulse itself.
std::vector<float> reverbResponse(const dsp::CardState& state, double seconds)
{
    dsp::Engine engine;
    EXPECT_TRUE(engine.prepare({kRate, 2, 2}));
    engine.setState(state);
    Signal in = silence(2, seconds, kRate);
    // The engine crossfades from pass-through to its chain when the state first arrives.
    const std::size_t at = kRate / 10;
    in.samples[2 * at] = in.samples[2 * at + 1] = kImpulse;
    Signal out = run(engine, in, 2);
    std::vector<float> left = out.channel(0, double(at) / kRate);
    left[0] -= kImpulse;
    return left;
}

// RT60 in the band below 1 kHz (the decay time a record gives is the low-frequency one), from
// the Schroeder integral between -5 and -35 dB.
double rt60(std::vector<float> response)
{
    using namespace dsp::detail;
    const BiquadCoeffs low = lowPassCoeffs(kRate, 1000, kButterworthQ);
    Biquad a, b;
    for (float& x : response)
        x = static_cast<float>(b.process(low, a.process(low, x)));
    std::vector<double> energy(response.size() + 1, 0.0);
    for (std::size_t i = response.size(); i-- > 0;)
        energy[i] = energy[i + 1] + double(response[i]) * response[i];
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int n = 0;
    for (std::size_t i = 0; i < response.size(); ++i) {
        const double level = 10 * std::log10(energy[i] / energy[0] + 1e-300);
        if (level > -5 || level < -35)
            continue;
        const double t = double(i) / kRate;
        sx += t, sy += level, sxx += t * t, sxy += t * level, ++n;
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx); // dB per second
    return -60.0 / slope;
}

TEST(Reverb, DecayTimeMatchesTheRecord)
{
    // Three rooms of very different sizes: Room (1.9 m), Concert Hall (19.6 m), Arena (36.2 m).
    for (int index : {2, 7, 9}) {
        dsp::CardState state = plainState();
        state.eaxEnable = 1;
        state.listener = preset(index);
        const double decay = state.listener.decayTime;
        const double measured = rt60(reverbResponse(state, 2.2 * decay + 0.5));
        EXPECT_NEAR(measured, decay, 0.1 * decay) << presetName(index);
    }
}

TEST(Reverb, NoTailWhileSwitchedOff)
{
    dsp::CardState state = plainState();
    state.eaxEnable = 0;
    state.listener = preset(10); // Hangar, ten seconds of decay when on
    const std::vector<float> response = reverbResponse(state, 1.0);
    for (std::size_t i = 0; i < response.size(); ++i)
        ASSERT_EQ(response[i], 0.0f) << "sample " << i;
}

TEST(Reverb, EveryPresetSoundsDifferent)
{
    std::vector<std::vector<float>> responses;
    for (int index = 0; index < kPresetCount; ++index) {
        dsp::CardState state = plainState();
        state.eaxEnable = 1;
        state.listener = preset(index);
        responses.push_back(reverbResponse(state, 1.0));
    }
    // The difference between two responses carries a good part of their energy.
    for (int a = 0; a < kPresetCount; ++a)
        for (int b = a + 1; b < kPresetCount; ++b) {
            double difference = 0, total = 0;
            for (std::size_t i = 0; i < responses[a].size(); ++i) {
                const double d = double(responses[a][i]) - responses[b][i];
                difference += d * d;
                total +=
                    double(responses[a][i]) * responses[a][i] + double(responses[b][i]) * responses[b][i];
            }
            EXPECT_GT(difference / total, 0.1) << presetName(a) << " and " << presetName(b);
        }
}

TEST(Reverb, LevelsFollowTheRecord)
{
    // Reverb level and room level scale the tail's energy by the record's millibels.
    auto tailEnergy = [](int room, int reverb) {
        dsp::CardState state = plainState();
        state.eaxEnable = 1;
        state.listener = preset(0);
        state.listener.reflections = -10000;
        state.listener.room = room;
        state.listener.reverb = reverb;
        double e = 0;
        for (float x : reverbResponse(state, 2.0))
            e += double(x) * x;
        return 10 * std::log10(e);
    };
    const double reference = tailEnergy(-1000, 0);
    EXPECT_NEAR(tailEnergy(-1000, -1000) - reference, -10.0, 0.5);
    EXPECT_NEAR(tailEnergy(-2000, 0) - reference, -10.0, 0.5);
}

TEST(ReverbParams, LineDampingHitsTheHighFrequencyDecay)
{
    // Each line's loop loses 60 dB per decay time at DC and per decay time x HF ratio at 5 kHz.
    using namespace dsp::detail;
    drvctl::EaxListenerProperties record = preset(7); // Concert Hall: 3.92 s, HF ratio 0.7
    const ReverbParams p = reverbParams(record, kRate);
    const double w = 2 * std::numbers::pi * 5000.0 / kRate;
    for (int i = 0; i < ReverbParams::kLines; ++i) {
        const double b = p.lineDamp[i];
        const double hfGain = p.lineGain[i] * (1 - b) / std::abs(1.0 - b * std::polar(1.0, -w));
        const double seconds = double(p.lineLength[i]) / kRate;
        EXPECT_NEAR(20 * std::log10(p.lineGain[i]) / seconds, -60.0 / 3.92, 1e-6);
        EXPECT_NEAR(20 * std::log10(hfGain) / seconds, -60.0 / (3.92 * 0.7), 1e-3);
    }
}

TEST(ReverbParams, DecayHfLimitFollowsAirAbsorption)
{
    // With bit 5 set the HF decay may not outlast what the air allows: 60 dB at 343 m/s x 5 mB/m
    // is 3.5 s. Without it the record's ratio holds.
    using namespace dsp::detail;
    drvctl::EaxListenerProperties record = preset(10); // Hangar
    record.decayTime = 10.0f;
    record.decayHFRatio = 1.0f;
    const double w = 2 * std::numbers::pi * 5000.0 / kRate;
    auto hfDecay = [&](std::uint32_t flags) {
        record.flags = flags;
        const ReverbParams p = reverbParams(record, kRate);
        const double b = p.lineDamp[0];
        const double hfGain = p.lineGain[0] * (1 - b) / std::abs(1.0 - b * std::polar(1.0, -w));
        return -60.0 / (20 * std::log10(hfGain) / (double(p.lineLength[0]) / kRate));
    };
    EXPECT_NEAR(hfDecay(0x3F), 60.0 / (0.05 * 343.0), 0.05);
    EXPECT_NEAR(hfDecay(0x1F), 10.0, 0.05);
}

} // namespace
