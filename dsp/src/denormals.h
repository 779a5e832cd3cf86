#pragma once
// Keeps decaying filters and reverb tails from slowing down into subnormal numbers: while a
// ScopedFlushToZero lives, the FPU flushes subnormal results and inputs to zero. The caller's
// floating-point mode is restored when it ends. Setting the mode is a register write, not a
// system call.

#include <cmath>
#include <cstdint>

#if defined(__SSE2__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace dsp::detail {

class ScopedFlushToZero {
public:
#if defined(__SSE2__) || defined(__x86_64__)
    ScopedFlushToZero() : saved_(_mm_getcsr())
    {
        _mm_setcsr(saved_ | 0x8040u);
    } // FTZ | DAZ
    ~ScopedFlushToZero()
    {
        _mm_setcsr(saved_);
    }

private:
    unsigned saved_;
#elif defined(__aarch64__)
    ScopedFlushToZero()
    {
        asm volatile("mrs %0, fpcr" : "=r"(saved_));
        std::uint64_t flushing = saved_ | (std::uint64_t{1} << 24); // FZ
        asm volatile("msr fpcr, %0" : : "r"(flushing));
    }
    ~ScopedFlushToZero()
    {
        asm volatile("msr fpcr, %0" : : "r"(saved_));
    }

private:
    std::uint64_t saved_;
#else
    ScopedFlushToZero() = default; // flushTiny() below keeps the filter states clean instead
#endif
    ScopedFlushToZero(const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator=(const ScopedFlushToZero&) = delete;
};

// Filter states below this are inaudible by hundreds of decibels; setting them to exactly zero
// once per block lets a silent input reach a silent, zero state on any FPU.
inline constexpr double kTinyState = 1e-24;
inline double flushTiny(double x)
{
    return std::fabs(x) < kTinyState ? 0.0 : x;
}

} // namespace dsp::detail
