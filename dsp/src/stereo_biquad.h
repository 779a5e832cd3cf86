#pragma once
// Two channels through the same second-order section at once: the pair travels in one vector
// register, so a stereo filter costs what a mono one does.

#include <cmath>

#include "biquad.h"

namespace dsp::detail {

using Double2 = double __attribute__((vector_size(16)));

// The coefficients held once for both lanes, so a sample costs no broadcasts.
struct StereoBiquadCoeffs {
    Double2 b0{1, 1}, b1{0, 0}, b2{0, 0}, a1{0, 0}, a2{0, 0};

    StereoBiquadCoeffs() = default;
    explicit StereoBiquadCoeffs(const BiquadCoeffs& c)
        : b0{c.b0, c.b0}, b1{c.b1, c.b1}, b2{c.b2, c.b2}, a1{c.a1, c.a1}, a2{c.a2, c.a2}
    {
    }
};

struct StereoBiquad {
    Double2 z1{0, 0}, z2{0, 0};

    template <class Coeffs> Double2 process(const Coeffs& c, Double2 x)
    {
        const Double2 y = c.b0 * x + z1;
        z1 = (c.b1 * x + z2) - c.a1 * y; // y last: the shortest chain from one sample to the next
        z2 = c.b2 * x - c.a2 * y;
        return y;
    }
    void reset() { z1 = z2 = Double2{0, 0}; }
    void flush()
    {
        for (int i = 0; i < 2; ++i) {
            z1[i] = flushTiny(z1[i]);
            z2[i] = flushTiny(z2[i]);
        }
    }
    double magnitude() const
    {
        return std::fmax(std::fabs(z1[0]) + std::fabs(z2[0]), std::fabs(z1[1]) + std::fabs(z2[1]));
    }
};

} // namespace dsp::detail
