#pragma once
// The card's channel mode as the sink's output should follow it: 4 or 6 while the driver runs in
// that speaker mode, else 2 (also without a driver: the sound then passes through in stereo).
// Reads the card state block with a reader of its own, on the main loop's thread, so the audio
// side is never touched.

#include <filesystem>

#include "dsp/card_state_block.h"

namespace pwsink {

class ChannelMode {
public:
    explicit ChannelMode(const std::filesystem::path& runtimeDir);

    // The mode now: looks at the block again (a few system calls). A write in progress keeps the
    // mode last seen.
    int current();

private:
    dsp::CardStateReader reader_;
    int channels_ = 2;
};

} // namespace pwsink
