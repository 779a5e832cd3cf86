#pragma once
// The card's effects as an output runs them: the engine, fed with the driver's state as the state
// block has it at each block of sound. The ALSA plugin and the PipeWire sink both play through one.
//
// Threads: prepare() and reset() run where the output is set up (they may allocate) and never
// while process() may run; process() runs on the audio thread and does no system call, lock or
// allocation.

#include <cstddef>
#include <filesystem>

#include "dsp/engine.h"
#include "dsp/state_follower.h"

namespace dsp {

class EffectsStage {
public:
    // Follows the card state block in `runtimeDir`.
    explicit EffectsStage(const std::filesystem::path& runtimeDir);

    // Sets the format up: interleaved float frames, `inChannels` a frame in and `outChannels` out,
    // at `rate` frames a second. False for a format the engine does not take (Engine::supports).
    bool prepare(unsigned rate, unsigned inChannels, unsigned outChannels);
    bool prepare(unsigned rate, unsigned channels) { return prepare(rate, channels, channels); }
    // Forgets what still rings from earlier sound (a stop, a restart).
    void reset();
    // Runs the effects on `count` frames from `in` to `out`, with the driver's state as it is now;
    // without a driver the frames pass through unchanged (Engine::setNoDriver).
    void process(const float* in, float* out, std::size_t count);
    // In place: only for as many channels out as in.
    void process(float* frames, std::size_t count) { process(frames, frames, count); }

    // Frames the effects hold back now (a key shift's look-ahead); 0 without one.
    int latencyFrames() const { return engine_.latencyFrames(); }
    const std::filesystem::path& blockFile() const { return blockFile_; }

private:
    std::filesystem::path blockFile_;
    StateFollower follower_;
    Engine engine_;
};

} // namespace dsp
