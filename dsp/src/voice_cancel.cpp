#include "voice_cancel.h"

#include <algorithm>
#include <cmath>

namespace dsp::detail {

void VoiceCancel::prepare(double sampleRate)
{
    sampleRate_ = sampleRate;
    low_ = lowPassCoeffs(sampleRate, kLowEdgeHz, kButterworthQ);
    // At 8 kHz the top edge would sit above Nyquist: the band then reaches up to 0.45 x rate.
    high_ = highPassCoeffs(sampleRate, std::min(kHighEdgeHz, 0.45 * sampleRate), kButterworthQ);
    energyCoeff_ = std::exp(-1.0 / (kEnergySeconds * sampleRate));
    amount_.reset(0);
    reset();
}

void VoiceCancel::reset()
{
    low1_.reset();
    low2_.reset();
    high1_.reset();
    high2_.reset();
    energy_ = Double2{0, 0};
}

void VoiceCancel::setEnabled(bool on)
{
    amount_.setTarget(on ? 1.0 : 0.0, rampSamples(sampleRate_));
}

Double2 VoiceCancel::bandOf(Double2 x)
{
    const Double2 low = low2_.process(low_, low1_.process(low_, x));
    const Double2 high = high2_.process(high_, high1_.process(high_, x));
    return x - low - high;
}

void VoiceCancel::process(float* left, float* right, int frames)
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
        const double common = energy_[0] > 0 ? std::clamp(1.0 - energy_[1] / energy_[0], 0.0, 1.0) : 0.0;
        const double removed = amount_.next() * common * band[0];
        left[i] = static_cast<float>(left[i] - removed);
        right[i] = static_cast<float>(right[i] - removed);
    }
    for (StereoBiquad* f : {&low1_, &low2_, &high1_, &high2_})
        f->flush();
    energy_[0] = flushTiny(energy_[0]);
    energy_[1] = flushTiny(energy_[1]);
}

double VoiceCancel::stateMagnitude() const
{
    return std::max({low1_.magnitude(), low2_.magnitude(), high1_.magnitude(), high2_.magnitude(), energy_[0],
                     energy_[1]});
}

} // namespace dsp::detail
