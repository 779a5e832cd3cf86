#include "platform/virtual_clock.h"

#include <algorithm>
#include <utility>

namespace platform {

VirtualClock::Subscription::Subscription(Subscription&& other) noexcept
    : clock_(std::exchange(other.clock_, nullptr)), id_(other.id_)
{
}

VirtualClock::Subscription& VirtualClock::Subscription::operator=(Subscription&& other) noexcept
{
    if (this != &other) {
        reset();
        clock_ = std::exchange(other.clock_, nullptr);
        id_ = other.id_;
    }
    return *this;
}

void VirtualClock::Subscription::reset()
{
    if (clock_)
        std::exchange(clock_, nullptr)->remove(id_);
}

VirtualClock::Subscription VirtualClock::listen(Listener listener)
{
    const std::uint64_t id = nextId_++;
    listeners_.push_back({id, std::move(listener)});
    return Subscription(this, id);
}

void VirtualClock::remove(std::uint64_t id)
{
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
}

void VirtualClock::advance(Duration step)
{
    const Duration before = now_;
    now_ += std::max(step, Duration{0});
    // Walk by id rather than by index: a listener may remove itself or others, or add new ones,
    // while we are notifying.
    std::vector<std::uint64_t> ids;
    ids.reserve(listeners_.size());
    for (const Entry& e : listeners_)
        ids.push_back(e.id);
    for (std::uint64_t id : ids) {
        auto it =
            std::find_if(listeners_.begin(), listeners_.end(), [id](const Entry& e) { return e.id == id; });
        if (it == listeners_.end())
            continue;
        Listener copy = it->listener; // the entry may go away while it runs
        copy(before, now_);
    }
}

} // namespace platform
