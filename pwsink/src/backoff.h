#pragma once
// How long to wait before the next attempt to reach the sound server: short at first, so a
// server that restarts is joined again within a fraction of a second, then longer, so a server
// that stays away costs next to nothing. Pure arithmetic.

#include <algorithm>
#include <chrono>

namespace pwsink {

class Backoff {
public:
    static constexpr std::chrono::milliseconds kFirst{100};
    static constexpr std::chrono::milliseconds kLongest{5000};

    // The wait before the next attempt; each call doubles the one after it, up to kLongest.
    std::chrono::milliseconds next()
    {
        const auto wait = wait_;
        wait_ = std::min(wait_ * 2, kLongest);
        return wait;
    }
    // The server took us: the next loss starts again from kFirst.
    void reset() { wait_ = kFirst; }

private:
    std::chrono::milliseconds wait_ = kFirst;
};

} // namespace pwsink
