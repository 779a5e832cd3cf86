/*
 * Subtracts one common signal from left and right, which leaves their difference unchanged. For
 * each sample process() forms mid and side, bandOf() takes the voice band of both, and their
 * smoothed energies decide how much of the mid band goes. prepare() comes first and leaves the
 * effect off; after setEnabled(false) the filters keep running until the ramp has reached zero.
 */
#include "voice_cancel.h"

#include "hot_path.h"

#include <algorithm>
#include <cmath>

namespace dsp::detail {

void VoiceCancel::prepare(double sampleRate)
{
    sampleRate_ = sampleRate;
    const BiquadCoeffs low = lowPassCoeffs(sampleRate, kLowEdgeHz, kButterworthQ);
    // At 8 kHz the top edge would sit above Nyquist: the band then reaches up to 0.45 x rate.
    const BiquadCoeffs high =
        highPassCoeffs(sampleRate, std::min(kHighEdgeHz, 0.45 * sampleRate), kButterworthQ);
    for (int lane = 0; lane < 4; ++lane)
        edges_.setLane(lane, lane < 2 ? low : high);
    // At 48 kHz this is exp(-1/480), about 0.9979.
    energyCoeff_ = std::exp(-1.0 / (kEnergySeconds * sampleRate));
    amount_.reset(0);
    reset();
}

void VoiceCancel::reset()
{
    edge1_.reset();
    edge2_.reset();
    energy_ = Double2{0, 0};
}

void VoiceCancel::setEnabled(bool on)
{
    amount_.setTarget(on ? 1.0 : 0.0, rampSamples(sampleRate_));
}

inline Double2 VoiceCancel::bandOf(Double2 x)
{
    const float mid = static_cast<float>(x[0]), side = static_cast<float>(x[1]);
    const Float4 edges = edge2_.process(edges_, edge1_.process(edges_, Float4{mid, side, mid, side}));
    return x - Double2{double(edges[0]) + edges[2], double(edges[1]) + edges[3]};
}

DSP_HOT_PATH void VoiceCancel::process(float* left, float* right, int frames)
{
    if (idle()) {
        if (energy_[0] != 0 || energy_[1] != 0)
            reset(); // start clean the next time it is switched on
        return;
    }
    const double keep = energyCoeff_;
    for (int i = 0; i < frames; ++i) {
        const Double2 midSide{0.5 * (double(left[i]) + double(right[i])),
                              0.5 * (double(left[i]) - double(right[i]))};
        const Double2 band = bandOf(midSide);
        energy_ = keep * energy_ + (1 - keep) * band * band;
        // In-band levels of 1 left and 0.5 right give mid 0.75 and side 0.25, so the share is 1 -
        // 0.0625/0.5625, about 0.89. A side stronger than the mid would make it negative and is
        // held at 0.
        const double common = energy_[0] > 0 ? std::clamp(1.0 - energy_[1] / energy_[0], 0.0, 1.0) : 0.0;
        const double removed = amount_.next() * common * band[0];
        left[i] = static_cast<float>(left[i] - removed);
        right[i] = static_cast<float>(right[i] - removed);
    }
    edge1_.flush();
    edge2_.flush();
    energy_[0] = flushTiny(energy_[0]);
    energy_[1] = flushTiny(energy_[1]);
}

double VoiceCancel::stateMagnitude() const
{
    return std::max({edge1_.magnitude(), edge2_.magnitude(), energy_[0], energy_[1]});
}

} // namespace dsp::detail
