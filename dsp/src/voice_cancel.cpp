#include "voice_cancel.h"

#include <algorithm>
#include <cmath>

namespace dsp::detail {

void VoiceCancel::Splitter::reset()
{
    low1.reset();
    low2.reset();
    high1.reset();
    high2.reset();
}

void VoiceCancel::Splitter::flush()
{
    low1.flush();
    low2.flush();
    high1.flush();
    high2.flush();
}

double VoiceCancel::Splitter::magnitude() const
{
    return std::max({low1.magnitude(), low2.magnitude(), high1.magnitude(), high2.magnitude()});
}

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
    mid_.reset();
    side_.reset();
    midEnergy_ = sideEnergy_ = 0;
}

void VoiceCancel::setEnabled(bool on)
{
    amount_.setTarget(on ? 1.0 : 0.0, rampSamples(sampleRate_));
}

double VoiceCancel::bandOf(Splitter& s, double x) const
{
    const double low = s.low2.process(low_, s.low1.process(low_, x));
    const double high = s.high2.process(high_, s.high1.process(high_, x));
    return x - low - high;
}

void VoiceCancel::process(float* left, float* right, int frames)
{
    if (idle()) {
        if (midEnergy_ != 0 || sideEnergy_ != 0)
            reset(); // start clean the next time it is switched on
        return;
    }
    const double keep = energyCoeff_;
    for (int i = 0; i < frames; ++i) {
        const double mid = 0.5 * (double(left[i]) + double(right[i]));
        const double side = 0.5 * (double(left[i]) - double(right[i]));
        const double midBand = bandOf(mid_, mid);
        const double sideBand = bandOf(side_, side);
        midEnergy_ = keep * midEnergy_ + (1 - keep) * midBand * midBand;
        sideEnergy_ = keep * sideEnergy_ + (1 - keep) * sideBand * sideBand;
        const double common = midEnergy_ > 0 ? std::clamp(1.0 - sideEnergy_ / midEnergy_, 0.0, 1.0) : 0.0;
        const double removed = amount_.next() * common * midBand;
        left[i] = static_cast<float>(left[i] - removed);
        right[i] = static_cast<float>(right[i] - removed);
    }
    mid_.flush();
    side_.flush();
    midEnergy_ = flushTiny(midEnergy_);
    sideEnergy_ = flushTiny(sideEnergy_);
}

double VoiceCancel::stateMagnitude() const
{
    return std::max({mid_.magnitude(), side_.magnitude(), midEnergy_, sideEnergy_});
}

} // namespace dsp::detail
