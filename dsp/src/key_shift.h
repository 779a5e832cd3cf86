#pragma once
// Key shift: the stereo pair shifted by whole semitones without changing its tempo, through
// SoundTouch. Step 0 is no processing at all (no latency).
//
// SoundTouch allocates when its pitch changes (it designs a new anti-alias filter), so every step
// from -kMaxSteps to +kMaxSteps has its own instance, configured and run once at its extreme in
// prepare(); on the audio thread instances are only fed, drained and cleared, which reuses their
// buffers. A change of step feeds the new instance until it has produced its latency's worth of
// output, then crossfades to it over the ramp time; the shifted path lags the dry one by that
// latency (latencyFrames()).

#include <array>
#include <memory>
#include <vector>

#include "block.h"
#include "ramp.h"

namespace soundtouch {
class SoundTouch;
}

namespace dsp::detail {

class KeyShift {
public:
    static constexpr int kMaxSteps = 4; // the card's range; larger values are held to it

    KeyShift();
    ~KeyShift();
    void prepare(double sampleRate); // allocates; not on the audio thread
    void reset();
    void setSteps(int steps);
    bool idle() const { return current_ == kDry && next_ == kDry; }
    void process(float* left, float* right, int frames);
    int latencyFrames() const;

private:
    static constexpr int kDry = -1; // the path index for no shift

    struct Path {
        std::unique_ptr<soundtouch::SoundTouch> shifter;
        std::vector<float> fifo; // interleaved stereo ring of shifted output
        std::size_t head = 0, size = 0;
        bool primed = false;
        void clear();
        void feed(const float* interleaved, int frames, std::vector<float>& scratch);
        void pop(float* left, float* right, int frames);
    };
    int pathFor(int steps) const { return steps == 0 ? kDry : steps + kMaxSteps; }
    void output(int path, float* left, float* right, int frames);
    void startNext(int path);

    double sampleRate_ = 48000;
    int primeFrames_ = 0;
    std::array<Path, 2 * kMaxSteps + 1> paths_; // index steps + kMaxSteps; the middle one is unused
    int current_ = kDry, next_ = kDry, pending_ = kDry;
    bool havePending_ = false;
    LinearRamp fade_; // 0 = current, 1 = next
    std::vector<float> interleaved_, scratch_;
    std::array<float, kBlockFrames> nextLeft_{}, nextRight_{};
};

} // namespace dsp::detail
