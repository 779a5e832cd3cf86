#include "media_events.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace platform::media_detail {

MediaEvents::MediaEvents() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

void MediaEvents::stateChanged(int oldState, int newState)
{
    {
        std::lock_guard lock(mutex_);
        if (waiting_.state)
            waiting_.state->second = newState;
        else
            waiting_.state.emplace(oldState, newState);
        // Playing, then paused, then playing again before anyone looked is no change at all.
        if (waiting_.state->first == waiting_.state->second)
            waiting_.state.reset();
    }
    wake();
}

void MediaEvents::endOfStream(std::int32_t code)
{
    {
        std::lock_guard lock(mutex_);
        waiting_.endOfStream = code;
    }
    wake();
}

void MediaEvents::wake()
{
    const std::uint64_t one = 1;
    // Fails only when the counter is about to overflow, which still leaves it readable.
    [[maybe_unused]] ssize_t written = ::write(fd_.get(), &one, sizeof one);
}

void MediaEvents::drainDescriptor()
{
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t got = ::read(fd_.get(), &count, sizeof count);
}

MediaEvents::Taken MediaEvents::take()
{
    // Drain first: whatever is posted after this point signals again, so nothing is left
    // waiting behind an unreadable descriptor.
    drainDescriptor();
    std::lock_guard lock(mutex_);
    return std::exchange(waiting_, Taken{});
}

void MediaEvents::forgetEndOfStream()
{
    std::lock_guard lock(mutex_);
    waiting_.endOfStream.reset();
}

} // namespace platform::media_detail
