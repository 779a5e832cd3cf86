#pragma once
// The environment reverb (model and mapping in reverb_params.h): adds early reflections and a
// late tail to the stereo pair, the direct sound passing at 0 dB.
//
// Click-free changes: levels, decay and damping move linearly over the ramp time; a changed
// delay (a tap, the late onset, a line length) crossfades from the old read position to the new
// one over the same time. Switching off fades the reflected sound out over the ramp time; the
// delay lines are then cleared a slice per block, so switching on again starts without an old
// tail. Buffers are allocated in prepare() for the longest delays the record allows.

#include <array>
#include <vector>

#include "denormals.h"
#include "drvctl/listener.h"
#include "ramp.h"
#include "reverb_params.h"

namespace dsp::detail {

class Reverb {
public:
    void prepare(double sampleRate); // allocates
    void reset();
    void setEnabled(bool on);
    void setListener(const drvctl::EaxListenerProperties& listener);
    bool idle() const { return !enabled_ && !wet_.moving() && wet_.value() == 0.0; }
    void process(float* left, float* right, int frames);
    double stateMagnitude() const;

private:
    struct Line {
        std::vector<float> data;
        std::size_t mask = 0, write = 0;
        void allocate(std::size_t minimum);
        float at(int delay) const { return data[(write - static_cast<std::size_t>(delay)) & mask]; }
        void push(float x)
        {
            data[write] = x;
            write = (write + 1) & mask;
        }
    };
    // A read position that crossfades to a new delay instead of jumping.
    struct MovingTap {
        int delay = 0, next = 0, pending = -1;
        double fade = 0;
        void jump(int d);
        void set(int d);
        float read(const Line& line, double fadeStep);
    };
    // The parameters that ramp, as one vector.
    static constexpr int kRamped = 2 * ReverbParams::kTaps + 2 * ReverbParams::kLines + 5;
    using Values = std::array<double, kRamped>;
    static Values rampedValues(const ReverbParams& p);
    void applyDelays(const ReverbParams& p, bool jump);
    void clearSlice(std::size_t floats);

    double sampleRate_ = 48000;
    int ramp_ = 960;
    bool enabled_ = false;
    bool haveParams_ = false;
    ReverbParams params_;
    Values value_{}, target_{}, step_{};
    int rampLeft_ = 0;
    LinearRamp wet_;
    LinearRamp input_; // fades the input in when switched on from silence, so no tap starts with a step
    double inputState_ = 0;
    std::array<double, ReverbParams::kLines> dampState_{};
    Line preDelay_;
    std::array<Line, 2> allPass_;
    std::array<int, 2> allPassDelay_{};
    std::array<Line, ReverbParams::kLines> lines_;
    std::array<MovingTap, ReverbParams::kTaps> taps_;
    MovingTap lateTap_;
    std::array<MovingTap, ReverbParams::kLines> lineTaps_;
    // Clearing after switch-off: which buffer and where, or done.
    std::size_t clearBuffer_ = 0, clearOffset_ = 0;
    bool dirty_ = false;
};

} // namespace dsp::detail
