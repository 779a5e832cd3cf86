#pragma once
// A clock that moves only when told to. The simulated engines (media player, CD drive, recorder)
// read it instead of the system clock, so a test decides exactly how much time passes and no
// test ever sleeps.
//
// Threads: one thread owns the clock; advance() calls the listeners on that thread, in the order
// they were added, after the time has moved. A listener may add or remove listeners (its own
// subscription too); those added during a notification are first called on the next advance.

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

class VirtualClock {
public:
    using Duration = std::chrono::milliseconds;
    // Called with the time before and after the step.
    using Listener = std::function<void(Duration before, Duration after)>;

    // Keeps a listener registered while it lives; destroying it (or reset()) removes it.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept;
        Subscription& operator=(Subscription&& other) noexcept;
        ~Subscription() { reset(); }
        void reset();

    private:
        friend class VirtualClock;
        Subscription(VirtualClock* clock, std::uint64_t id) : clock_(clock), id_(id) {}
        VirtualClock* clock_ = nullptr;
        std::uint64_t id_ = 0;
    };

    VirtualClock() = default;
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    // Time since the clock was made; starts at 0.
    Duration now() const { return now_; }
    // Moves the time forward by `step` (a negative step counts as 0) and tells the listeners.
    void advance(Duration step);

    // The clock must outlive the subscription.
    [[nodiscard]] Subscription listen(Listener listener);

private:
    struct Entry {
        std::uint64_t id;
        Listener listener;
    };
    void remove(std::uint64_t id);

    Duration now_{0};
    std::uint64_t nextId_ = 1;
    std::vector<Entry> listeners_;
};

} // namespace platform
