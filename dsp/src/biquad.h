#pragma once
// Second-order sections (transposed direct form II, double precision so that low centre
// frequencies at high sample rates stay exact) and the coefficient formulas of the RBJ audio
// EQ cookbook.

#include "denormals.h"

namespace dsp::detail {

struct BiquadCoeffs {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0; // normalised by a0
};

// Peaking equaliser at `frequency` Hz, bandwidth given as Q, `gainDb` at the centre.
BiquadCoeffs peakingCoeffs(double sampleRate, double frequency, double q, double gainDb);
BiquadCoeffs lowPassCoeffs(double sampleRate, double frequency, double q);
BiquadCoeffs highPassCoeffs(double sampleRate, double frequency, double q);

// Butterworth Q: two of these in a row make a Linkwitz-Riley fourth-order slope.
inline constexpr double kButterworthQ = 0.70710678118654752;

struct Biquad {
    double z1 = 0, z2 = 0;

    double process(const BiquadCoeffs& c, double x)
    {
        const double y = c.b0 * x + z1;
        z1 = (c.b1 * x + z2) - c.a1 * y; // y last: the shortest chain from one sample to the next
        z2 = c.b2 * x - c.a2 * y;
        return y;
    }
    void reset() { z1 = z2 = 0; }
    void flush()
    {
        z1 = flushTiny(z1);
        z2 = flushTiny(z2);
    }
    double magnitude() const { return (z1 < 0 ? -z1 : z1) + (z2 < 0 ? -z2 : z2); }
};

} // namespace dsp::detail
