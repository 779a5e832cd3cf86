#include "dynamics.h"

#include "hot_path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "denormals.h"

namespace dsp::detail {
namespace {

double smoothing(double seconds, double samples, double sampleRate)
{
    return 1.0 - std::exp(-samples / (seconds * sampleRate));
}

} // namespace

void AutoGain::prepare(double sampleRate)
{
    sampleRate_ = sampleRate;
    fast_.prepare(smoothing(kDetectSeconds, 1, sampleRate));
    slow_.prepare(smoothing(kAverageSeconds, 1, sampleRate));
    attack_ = smoothing(kAttackSeconds, kGainInterval, sampleRate);
    release_ = smoothing(kReleaseSeconds, kGainInterval, sampleRate);
    amount_.reset(0);
    reset();
}

// level' = (1 - a) level + a p, m times: (1 - a)^m level + sum over k of a (1 - a)^(m-1-k) p[k].
void AutoGain::Smoother::prepare(double perSample)
{
    decay[0] = 1;
    for (std::size_t m = 1; m < decay.size(); ++m)
        decay[m] = decay[m - 1] * (1 - perSample);
    for (std::size_t k = 0; k < weight.size(); ++k)
        weight[k] = perSample * decay[weight.size() - 1 - k];
}

void AutoGain::reset()
{
    level_ = slowLevel_ = 0;
    gainDb_ = 0;
    gain_ = 1;
}

void AutoGain::setEnabled(bool on)
{
    amount_.setTarget(on ? 1.0 : 0.0, rampSamples(sampleRate_));
}

DSP_HOT_PATH void AutoGain::process(float* left, float* right, int frames)
{
    if (idle()) {
        if (level_ != 0 || slowLevel_ != 0 || gainDb_ != 0)
            reset(); // switched on again, it starts from unity
        return;
    }
    for (int start = 0; start < frames; start += kGainInterval) {
        const int count = std::min(frames - start, kGainInterval);
        // A short interval takes the last `count` weights: those of its most recent samples.
        const double* fastWeight = fast_.weight.data() + (kGainInterval - count);
        const double* slowWeight = slow_.weight.data() + (kGainInterval - count);
        // Two sums each, over even and odd samples, so consecutive samples do not wait on each other.
        double fastEven = 0, fastOdd = 0, slowEven = 0, slowOdd = 0;
        const auto power = [&](int k) {
            const int i = start + k;
            return 0.5 * (double(left[i]) * left[i] + double(right[i]) * right[i]);
        };
        int k = 0;
        for (; k + 1 < count; k += 2) {
            const double even = power(k), odd = power(k + 1);
            fastEven += fastWeight[k] * even;
            fastOdd += fastWeight[k + 1] * odd;
            slowEven += slowWeight[k] * even;
            slowOdd += slowWeight[k + 1] * odd;
        }
        if (k < count) {
            fastEven += fastWeight[k] * power(k);
            slowEven += slowWeight[k] * power(k);
        }
        level_ = fast_.decay[static_cast<std::size_t>(count)] * level_ + fastEven + fastOdd;
        slowLevel_ = slow_.decay[static_cast<std::size_t>(count)] * slowLevel_ + slowEven + slowOdd;
        const double fastDb = 10 * std::log10(level_ + 1e-30);
        const double slowDb = 10 * std::log10(slowLevel_ + 1e-30);
        const double down = std::clamp(kTargetDb - fastDb, -kRangeDb, kRangeDb);
        const double up = std::clamp(kTargetDb - slowDb, -kRangeDb, kRangeDb);
        if (down < gainDb_)
            gainDb_ += attack_ * (down - gainDb_);
        else if (up > gainDb_ && fastDb > kGateDb && fastDb > slowDb - kFreezeDb)
            gainDb_ += release_ * (up - gainDb_);
        const double from = gain_;
        gain_ = std::exp(gainDb_ * (std::numbers::ln10 / 20));
        const double step = (gain_ - from) / count;
        if (amount_.moving()) {
            double g = from;
            for (int i = start; i < start + count; ++i) {
                g += step;
                const double applied = 1.0 + amount_.next() * (g - 1.0);
                left[i] = static_cast<float>(left[i] * applied);
                right[i] = static_cast<float>(right[i] * applied);
            }
            continue;
        }
        // Settled on or off: no state carried from sample to sample, so the loop vectorises.
        const double amount = amount_.value();
        for (int k = 0; k < count; ++k) {
            const double applied = 1.0 + amount * (from + step * (k + 1) - 1.0);
            left[start + k] = static_cast<float>(left[start + k] * applied);
            right[start + k] = static_cast<float>(right[start + k] * applied);
        }
    }
    level_ = flushTiny(level_);
    slowLevel_ = flushTiny(slowLevel_);
}

void Limiter::prepare(double sampleRate)
{
    release_ = std::exp(-1.0 / (kReleaseSeconds * sampleRate));
    reset();
}

DSP_HOT_PATH void Limiter::process(float* const* channels, int channelCount, int frames)
{
    // Below the ceiling the envelope's value cannot matter (the gain acts only above it), so a
    // block that stays below it, after one that did, is left alone.
    float peak = 0;
    for (int c = 0; c < channelCount; ++c)
        for (int i = 0; i < frames; ++i)
            peak = std::max(peak, std::fabs(channels[c][i]));
    if (envelope_ <= kCeiling && peak <= kCeiling) {
        envelope_ = peak;
        return;
    }
    for (int i = 0; i < frames; ++i) {
        double peak = 0;
        for (int c = 0; c < channelCount; ++c)
            peak = std::max(peak, double(std::fabs(channels[c][i])));
        envelope_ = std::max(peak, envelope_ * release_);
        if (envelope_ <= kCeiling)
            continue;
        // Rounding of the product to float may land a hair above the ceiling: clamp that hair.
        const double gain = kCeiling / envelope_;
        for (int c = 0; c < channelCount; ++c)
            channels[c][i] = std::clamp(static_cast<float>(channels[c][i] * gain), -kCeiling, kCeiling);
    }
    envelope_ = flushTiny(envelope_);
}

} // namespace dsp::detail
