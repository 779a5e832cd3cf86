#pragma once
// Automatic gain control and the limiter that ends the chain.

#include <array>

#include "ramp.h"

namespace dsp::detail {

// Brings programme toward kTargetDb (RMS, dBFS) with one gain for both channels, within
// +-kRangeDb. Two mean-square levels: a fast one (kDetectSeconds) and a slow one
// (kAverageSeconds). The gain, in decibels, falls toward target - fast level with
// kAttackSeconds (a loud passage is tamed at once) and rises toward target - slow level with
// kReleaseSeconds. It holds instead of rising while the fast level is below kGateDb or more
// than kFreezeDb under the slow one: silence and the end of a track do not pump the gain up.
class AutoGain {
public:
    static constexpr double kTargetDb = -16.0;
    static constexpr double kDetectSeconds = 0.100;
    static constexpr double kAttackSeconds = 0.050;
    static constexpr double kReleaseSeconds = 1.5;
    static constexpr double kRangeDb = 24.0;
    static constexpr double kAverageSeconds = 1.0;
    static constexpr double kGateDb = -60.0;
    static constexpr double kFreezeDb = 10.0;

    void prepare(double sampleRate);
    void reset();
    void setEnabled(bool on);
    bool idle() const { return amount_.value() == 0.0 && !amount_.moving(); }
    void process(float* left, float* right, int frames);
    double gainDb() const { return gainDb_; }
    double stateMagnitude() const { return level_ > slowLevel_ ? level_ : slowLevel_; }

    // The gain is recomputed every this many samples and interpolated in between.
    static constexpr int kGainInterval = 16;

private:
    // A mean-square level read once per interval: the interval's samples are folded in as one
    // weighted sum instead of a recursion per sample, so the sum is not a serial chain.
    struct Smoother {
        std::array<double, kGainInterval + 1> decay{}; // decay[m]: what m samples leave of the level
        std::array<double, kGainInterval> weight{};    // weight[k]: share of the k-th of the last samples
        void prepare(double perSample);
    };
    double sampleRate_ = 48000;
    double attack_ = 0, release_ = 0; // smoothing factors per interval
    Smoother fast_, slow_;
    double level_ = 0, slowLevel_ = 0, gainDb_ = 0, gain_ = 1;
    LinearRamp amount_;
};

// Peak limiter without look-ahead (so without latency): the gain drops at once to keep every
// sample at or below kCeiling and recovers with kReleaseSeconds; one gain for all channels, so
// the image does not move. Below the ceiling it is exactly transparent.
class Limiter {
public:
    static constexpr float kCeiling = 0.98855f; // -0.1 dBFS
    static constexpr double kReleaseSeconds = 0.050;

    void prepare(double sampleRate);
    void reset() { envelope_ = 0; }
    // `channels` planar buffers of `frames` samples each.
    void process(float* const* channels, int channelCount, int frames);
    double stateMagnitude() const { return envelope_; }

private:
    double release_ = 0;
    double envelope_ = 0;
};

} // namespace dsp::detail
