#pragma once
// The clock the SPDIF-In page waits on after asking the S/PDIF receiver to lock again: the
// receiver needs a moment before its status means anything. The wait blocks the UI thread, as
// the page's work does; a test passes a clock of its own so that nothing really sleeps.

#include <cstdint>

namespace zelmora {

class SettleClock {
public:
    virtual ~SettleClock() = default;
    // Time in units of 100 ns from an arbitrary start; never goes backwards.
    virtual std::int64_t now() = 0;
    // Lets a little time pass; blocks the calling thread for about a millisecond.
    virtual void pause() = 0;
};

// The monotonic clock of the system: a wall clock set back while waiting cannot stretch the wait.
class SystemSettleClock final : public SettleClock {
public:
    std::int64_t now() override;
    void pause() override;
};

// Returns once more than `units` (100 ns each) have passed on `clock` since the call.
void waitMoreThan(SettleClock& clock, std::int64_t units);

} // namespace zelmora
