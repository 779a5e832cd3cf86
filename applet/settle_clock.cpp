/*
 * Waits by polling a clock against its first reading, with the system's steady clock as the real
 * source of time.
 */
#include "settle_clock.h"

#include <chrono>
#include <thread>

namespace zelmora {

std::int64_t SystemSettleClock::now()
{
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    // Ticks are 100 ns, so 1 ms is 10,000; the epoch is arbitrary and only differences between
    // readings mean anything.
    return std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SystemSettleClock::pause()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void waitMoreThan(SettleClock& clock, std::int64_t units)
{
    const std::int64_t start = clock.now();
    // Equality keeps waiting, so even 0 units needs a tick to pass. A substitute clock must
    // advance in now() or pause(), or the loop does not end.
    while (clock.now() - start <= units)
        clock.pause();
}

} // namespace zelmora
