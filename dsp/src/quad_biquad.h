#pragma once
// Four single-precision second-order sections side by side, each lane with its own
// coefficients: four independent filters for the cost of one. Single precision is enough where
// the result only steers a decision or is subtracted from its input (the voice band split), not
// where it is the sound itself at low frequencies and high rates (the equalizer).

#include <cmath>

#include "biquad.h"

namespace dsp::detail {

using Float4 = float __attribute__((vector_size(16)));

struct QuadBiquadCoeffs {
    Float4 b0{1, 1, 1, 1}, b1{}, b2{}, a1{}, a2{};
    void setLane(int lane, const BiquadCoeffs& c)
    {
        b0[lane] = static_cast<float>(c.b0);
        b1[lane] = static_cast<float>(c.b1);
        b2[lane] = static_cast<float>(c.b2);
        a1[lane] = static_cast<float>(c.a1);
        a2[lane] = static_cast<float>(c.a2);
    }
};

struct QuadBiquad {
    Float4 z1{}, z2{};

    Float4 process(const QuadBiquadCoeffs& c, Float4 x)
    {
        const Float4 y = c.b0 * x + z1;
        z1 = (c.b1 * x + z2) - c.a1 * y; // y last: the shortest chain from one sample to the next
        z2 = c.b2 * x - c.a2 * y;
        return y;
    }
    void reset() { z1 = z2 = Float4{}; }
    void flush()
    {
        for (int i = 0; i < 4; ++i) {
            z1[i] = static_cast<float>(flushTiny(z1[i]));
            z2[i] = static_cast<float>(flushTiny(z2[i]));
        }
    }
    double magnitude() const
    {
        double m = 0;
        for (int i = 0; i < 4; ++i)
            m = std::fmax(m, double(std::fabs(z1[i])) + double(std::fabs(z2[i])));
        return m;
    }
};

} // namespace dsp::detail
