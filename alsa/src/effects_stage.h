#pragma once
// The card's effects as the plugin runs them: the engine, fed with the driver's state as the
// state block has it at each block of sound.
//
// Threads: prepare() and reset() run where ALSA sets the PCM up (they may allocate); process()
// runs on the audio thread and does no system call, lock or allocation.

#include <cstddef>
#include <filesystem>

#include "dsp/engine.h"
#include "state_follower.h"

namespace nubrex {

class EffectsStage {
public:
    // Follows the card state block in `runtimeDir`.
    explicit EffectsStage(const std::filesystem::path& runtimeDir);

    // Sets the format up: interleaved float frames of `channels` channels, in and out, at `rate`
    // frames a second. False for a format the engine does not take (dsp::Engine::supports).
    bool prepare(unsigned rate, unsigned channels);
    // Forgets what still rings from earlier sound (a stop, a restart).
    void reset();
    // Runs the effects on `count` interleaved frames in place, with the driver's state as it is
    // now; without a driver the frames pass through unchanged.
    void process(float* frames, std::size_t count);

    // Frames the effects hold back now (a key shift's look-ahead); 0 without one.
    int latencyFrames() const { return engine_.latencyFrames(); }
    const std::filesystem::path& blockFile() const { return blockFile_; }

private:
    std::filesystem::path blockFile_;
    StateFollower follower_;
    dsp::Engine engine_;
};

} // namespace nubrex
