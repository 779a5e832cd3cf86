#pragma once
// The waiting room of a media player's events: what the player (or its streaming threads) posts
// waits here until the owner's dispatchEvents() takes it, and the descriptor is readable while
// anything waits. Bounded by construction: play-state changes coalesce into one (first old
// state, last new state) and only one end of stream is kept, so a player whose owner never
// dispatches (the duration probe) does not pile up events.
//
// Thread-safe: posting may happen on any thread.

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/unique_fd.h"

namespace platform::media_detail {

class MediaEvents {
public:
    MediaEvents();

    int descriptor() const { return fd_.get(); }

    void stateChanged(int oldState, int newState);
    void endOfStream(std::int32_t code);
    // Makes the descriptor readable for something the backend keeps itself (a picture, a bus
    // message to look at).
    void wake();

    struct Taken {
        std::optional<std::pair<int, int>> state;
        std::optional<std::int32_t> endOfStream;
    };
    // Empties the room and the descriptor.
    Taken take();
    // Drops a waiting end of stream: it belonged to the file that was just replaced. A waiting
    // play-state change stays, so the handler still sees one unbroken chain of states.
    void forgetEndOfStream();

private:
    void drainDescriptor();

    UniqueFd fd_;
    std::mutex mutex_;
    Taken waiting_;
};

} // namespace platform::media_detail
