#pragma once
// Backends that only the configuration chooses; tests use the factories in platform/media.h.

#include <memory>

#include "platform/media.h"

namespace platform::media_detail {

// The simulated player on its own clock, which follows real time: the clock catches up whenever
// the player is asked for its position or dispatches events, and the event descriptor also
// becomes readable ten times a second so that the end of a file is noticed on time.
std::unique_ptr<MediaPlayer> createRealTimeSimMediaPlayer();

} // namespace platform::media_detail
