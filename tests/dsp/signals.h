#pragma once
// Generated signals and measurements for the engine tests.

#include <cstddef>
#include <span>
#include <vector>

#include "dsp/card_state.h"
#include "dsp/engine.h"

namespace dsptest {

struct Signal {
    unsigned rate = 48000;
    int channels = 2;
    std::vector<float> samples; // interleaved
    std::size_t frames() const { return samples.size() / static_cast<std::size_t>(channels); }
    std::vector<float> channel(int c, double fromSeconds = 0, double toSeconds = 1e9) const;
};

// A sine of `frequency` Hz with a peak amplitude per channel.
Signal sine(double frequency, std::vector<double> amplitudes, double seconds, unsigned rate = 48000);
Signal silence(int channels, double seconds, unsigned rate = 48000);
// Uniform white noise of the given RMS on every channel (independent per channel).
Signal noise(int channels, double rms, double seconds, unsigned rate = 48000, unsigned seed = 1);
void append(Signal& to, const Signal& more);

// Runs `in` through the engine in uneven chunks, as audio callbacks would deliver it.
Signal run(dsp::Engine& engine, const Signal& in, int outChannels);

double rms(std::span<const float> x);
double db(double linear);
// Peak amplitude of the `frequency` component (Hann-windowed single-bin DFT).
double toneAmplitude(std::span<const float> x, double frequency, unsigned rate);
// The frequency of a steady tone from its rising zero crossings.
double toneFrequency(std::span<const float> x, unsigned rate);
double largestStep(std::span<const float> x);

// Everything off, 2-channel mode, the default machine's equalizer frequencies.
dsp::CardState plainState();
// The listener record of a published preset (0..25).
drvctl::EaxListenerProperties preset(int index);
const char* presetName(int index);
inline constexpr int kPresetCount = 26;

} // namespace dsptest
