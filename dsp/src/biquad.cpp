/*
 * Computes the five coefficients that Biquad::process runs on. Each formula takes cosW and alpha
 * from angle(), builds its raw numerator and denominator from them, and has normalised() divide
 * both by a0.
 */
#include "biquad.h"

#include <cmath>
#include <numbers>

namespace dsp::detail {
namespace {

struct Angle {
    double cosW, alpha;
};

Angle angle(double sampleRate, double frequency, double q)
{
    const double w = 2 * std::numbers::pi * frequency / sampleRate;
    // A frequency between 0 and half the sample rate keeps alpha positive, and the filters need
    // that to be stable.
    return {std::cos(w), std::sin(w) / (2 * q)};
}

BiquadCoeffs normalised(double b0, double b1, double b2, double a0, double a1, double a2)
{
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

} // namespace

BiquadCoeffs peakingCoeffs(double sampleRate, double frequency, double q, double gainDb)
{
    // Over 40, not 20, because the gain at the centre is a * a: +12 dB gives a = 1.995 and a peak
    // of 3.98.
    const double a = std::pow(10.0, gainDb / 40.0);
    const auto [cosW, alpha] = angle(sampleRate, frequency, q);
    return normalised(1 + alpha * a, -2 * cosW, 1 - alpha * a, 1 + alpha / a, -2 * cosW, 1 - alpha / a);
}

BiquadCoeffs lowPassCoeffs(double sampleRate, double frequency, double q)
{
    const auto [cosW, alpha] = angle(sampleRate, frequency, q);
    return normalised((1 - cosW) / 2, 1 - cosW, (1 - cosW) / 2, 1 + alpha, -2 * cosW, 1 - alpha);
}

BiquadCoeffs highPassCoeffs(double sampleRate, double frequency, double q)
{
    const auto [cosW, alpha] = angle(sampleRate, frequency, q);
    return normalised((1 + cosW) / 2, -(1 + cosW), (1 + cosW) / 2, 1 + alpha, -2 * cosW, 1 - alpha);
}

} // namespace dsp::detail
