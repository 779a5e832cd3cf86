#pragma once
// The environment reverb (model and mapping in reverb_params.h): adds early reflections and a
// late tail to the stereo pair, the direct sound passing at 0 dB.
//
// Work per block: the input is written into the pre-delay line for the whole block, then the
// early taps and the late onset are read from it block-wise; only the diffusers and the
// feedback network run sample by sample.
//
// Click-free changes: levels move linearly over the ramp time; the network's decay and damping
// follow in steps every kCoefficientInterval samples (a fraction of a percent each); a changed
// delay (a tap, the late onset, a line length) crossfades from the old read position to the new
// one over the ramp time. Switching off fades the reflected sound out over the ramp time; the
// delay lines are then cleared a slice per block, so switching on again starts without an old
// tail. Buffers are allocated in prepare() for the longest delays the record allows.

#include <array>
#include <vector>

#include "block.h"
#include "denormals.h"
#include "drvctl/listener.h"
#include "ramp.h"
#include "reverb_params.h"

namespace dsp::detail {

class Reverb {
public:
    static constexpr int kCoefficientInterval = 32;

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
        float at(std::size_t position) const { return data[position & mask]; }
    };
    // A read position that crossfades to a new delay instead of jumping.
    struct MovingTap {
        int delay = 0, next = 0, pending = -1;
        float fade = 0;
        bool moving() const { return next != delay; }
        void jump(int d);
        void set(int d);
        // The value `delay` samples before now, from `at(delay)`; crossfading when moving.
        template <class At> float read(const At& at, float fadeStep);
    };
    // The parameters that ramp, as one vector.
    static constexpr int kTaps = ReverbParams::kTaps, kLines = ReverbParams::kLines;
    static constexpr int kRamped = 2 * kTaps + 2 * kLines + 3;
    using Values = std::array<double, kRamped>;
    static Values rampedValues(const ReverbParams& p);
    void applyDelays(const ReverbParams& p, bool jump);
    void clearSlice(std::size_t floats);
    void addScaled(const float* source, float left, float right, int begin, int end);
    void lateNetwork(const float* input, float* left, float* right, int frames, const Values& v);
    // The network's two ways through a run of samples: sample by sample, following moving line
    // lengths; and a run no longer than the shortest delay, which reads the lines and the
    // diffusers block-wise because nothing it reads is written inside it.
    struct Network;
    void networkBySample(Network& net, const float* input, float* left, float* right, int frames);
    void networkByBlock(Network& net, const float* input, float* left, float* right, int frames);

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
    alignas(16) std::array<float, kLines> dampState_{};
    Line preDelay_;
    std::array<Line, 2> allPass_;
    std::array<int, 2> allPassDelay_{};
    // The network's lines interleaved, frame by frame (kLines floats per frame, lineMask_ + 1
    // frames): they share the write position, so a frame is written at once, and each line
    // reads its own delay back.
    std::vector<float> lines_;
    std::size_t lineMask_ = 0, lineWrite_ = 0;
    std::array<MovingTap, kTaps> taps_;
    MovingTap lateTap_;
    std::array<MovingTap, kLines> lineTaps_;
    std::array<float, kBlockFrames> early_[2]{}, late_{}, wetLeft_{}, wetRight_{};
    // Clearing after switch-off: which buffer and where, or done.
    std::size_t clearBuffer_ = 0, clearOffset_ = 0;
    bool dirty_ = false;
};

} // namespace dsp::detail
