#include "dynamics.h"

#include <algorithm>
#include <cmath>

#include "denormals.h"

namespace dsp::detail {
namespace {

// The gain is recomputed every this many samples and interpolated in between.
constexpr int kGainInterval = 16;

double smoothing(double seconds, double samples, double sampleRate)
{
    return 1.0 - std::exp(-samples / (seconds * sampleRate));
}

} // namespace

void AutoGain::prepare(double sampleRate)
{
    sampleRate_ = sampleRate;
    detect_ = smoothing(kDetectSeconds, 1, sampleRate);
    average_ = smoothing(kAverageSeconds, 1, sampleRate);
    attack_ = smoothing(kAttackSeconds, kGainInterval, sampleRate);
    release_ = smoothing(kReleaseSeconds, kGainInterval, sampleRate);
    amount_.reset(0);
    reset();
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

void AutoGain::process(float* left, float* right, int frames)
{
    if (idle()) {
        if (level_ != 0 || slowLevel_ != 0 || gainDb_ != 0)
            reset(); // switched on again, it starts from unity
        return;
    }
    for (int start = 0; start < frames; start += kGainInterval) {
        const int end = std::min(frames, start + kGainInterval);
        for (int i = start; i < end; ++i) {
            const double power = 0.5 * (double(left[i]) * left[i] + double(right[i]) * right[i]);
            level_ += detect_ * (power - level_);
            slowLevel_ += average_ * (power - slowLevel_);
        }
        const double fastDb = 10 * std::log10(level_ + 1e-30);
        const double slowDb = 10 * std::log10(slowLevel_ + 1e-30);
        const double down = std::clamp(kTargetDb - fastDb, -kRangeDb, kRangeDb);
        const double up = std::clamp(kTargetDb - slowDb, -kRangeDb, kRangeDb);
        if (down < gainDb_)
            gainDb_ += attack_ * (down - gainDb_);
        else if (up > gainDb_ && fastDb > kGateDb && fastDb > slowDb - kFreezeDb)
            gainDb_ += release_ * (up - gainDb_);
        const double from = gain_;
        gain_ = std::pow(10.0, gainDb_ / 20);
        const double step = (gain_ - from) / (end - start);
        double g = from;
        for (int i = start; i < end; ++i) {
            g += step;
            const double applied = 1.0 + amount_.next() * (g - 1.0);
            left[i] = static_cast<float>(left[i] * applied);
            right[i] = static_cast<float>(right[i] * applied);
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

void Limiter::process(float* const* channels, int channelCount, int frames)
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
