#pragma once
// A value that moves linearly to its target over a fixed number of samples: every parameter the
// listener can hear changing goes through one, so a change never steps the signal.

namespace dsp::detail {

// Every change is spread over this time (the click-free bound the engine documents).
inline constexpr double kRampSeconds = 0.02;

class LinearRamp {
public:
    void reset(double value)
    {
        value_ = target_ = value;
        step_ = 0;
        remaining_ = 0;
    }
    // Starts moving from the current value to `target` over `samples` samples (at least one).
    void setTarget(double target, int samples)
    {
        if (target == target_ && remaining_ == 0)
            return;
        target_ = target;
        remaining_ = samples > 0 ? samples : 1;
        step_ = (target_ - value_) / remaining_;
    }
    double next()
    {
        if (remaining_ > 0) {
            value_ = --remaining_ == 0 ? target_ : value_ + step_;
        }
        return value_;
    }
    // Moves `samples` steps at once (for parameters updated once per sub-block).
    double advance(int samples)
    {
        if (remaining_ > 0) {
            if (samples >= remaining_) {
                remaining_ = 0;
                value_ = target_;
            } else {
                remaining_ -= samples;
                value_ += step_ * samples;
            }
        }
        return value_;
    }
    double value() const { return value_; }
    double target() const { return target_; }
    bool moving() const { return remaining_ > 0; }

private:
    double value_ = 0;
    double target_ = 0;
    double step_ = 0;
    int remaining_ = 0;
};

inline int rampSamples(double sampleRate)
{
    return static_cast<int>(sampleRate * kRampSeconds);
}

} // namespace dsp::detail
