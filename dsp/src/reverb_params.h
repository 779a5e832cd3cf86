#pragma once
// From the EAX 2.0 listener record to the numbers the reverb runs on. Pure arithmetic, so the
// mapping is tested on its own.
//
// The model (the published I3DL2/EAX environment model):
//   input   = (L+R)/2 through a one-pole low-pass whose gain at the HF reference (5 kHz, or 0.4 x
//             the rate below 12.5 kHz) is room HF plus the air absorption over the environment
//             size (air absorption HF mB/m x size m);
//   early   = kTaps taps of one delay line, the first at the reflections delay, the others spread
//             over the reverb delay after it, alternating between the sides; their energy sums to
//             room x reflections;
//   late    = from the reflections delay + reverb delay, two all-pass diffusers (coefficient
//             0.7 x diffusion) feed a feedback delay network of kLines lines whose lengths follow
//             the environment size (mean free path 2/3 x size / 343 m/s, held to 2..100 ms);
//             each line loses exactly 60 dB per decay time at low frequencies and 60 dB per
//             decay time x decay HF ratio at the HF reference (a one-pole shelf per line); the
//             lines mix through a Householder reflection (lossless, every line feeds every
//             other); its energy is normalised so that the whole late tail carries room x reverb;
//   flags   = bit 5 (decay HF limit) holds the HF decay time to what the air absorption allows
//             (60 dB at 343 m/s x air absorption). The size scaling of bits 0..4 is the driver's:
//             it has already rescaled the fields it holds when the size was written.
// Room roll-off factor concerns sources at a distance; a listener-only mix has none, so it is
// not used.

#include <array>

#include "drvctl/listener.h"

namespace dsp::detail {

struct ReverbParams {
    static constexpr int kTaps = 8;
    static constexpr int kLines = 8;
    static constexpr double kMaxPreDelaySeconds = 0.3 + 0.1 + 0.01;
    static constexpr double kMaxLineSeconds = 0.145;
    static constexpr double kAllPassSeconds[2] = {0.0017, 0.0043};

    double inputDamp = 0; // one-pole coefficient of the input's HF loss
    std::array<int, kTaps> tapDelay{};
    std::array<double, kTaps> tapLeft{}, tapRight{};
    int lateDelay = 0;
    double allPass = 0; // all-pass coefficient
    std::array<int, kLines> lineLength{};
    std::array<double, kLines> lineGain{}, lineDamp{};
    double lateGain = 0; // gain into the network, energy-normalised
};

ReverbParams reverbParams(const drvctl::EaxListenerProperties& listener, double sampleRate);

// The reference frequency of the HF values at a sample rate.
double hfReference(double sampleRate);

// The one-pole y = (1-b) x + b y' whose gain at `frequency` is `ratio` times its DC gain; held
// so that the gain stays below `ceiling` / dcGain at every frequency when it rises.
double onePoleForRatio(double ratio, double frequency, double sampleRate, double dcGain = 1.0,
                       double ceiling = 0.9999);

} // namespace dsp::detail
