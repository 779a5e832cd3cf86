#include "reverb_params.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp::detail {
namespace {

constexpr double kSpeedOfSound = 343.0; // m/s
constexpr std::uint32_t kDecayHFLimit = 1u << 5;

// Line lengths relative to the mean free path: spread over a ratio of about 2.4 with no simple
// ratios between them, so the modes of the lines do not pile up.
constexpr std::array<double, ReverbParams::kLines> kLineSpread = {0.59,  0.67,  0.76,  0.853,
                                                                  0.971, 1.093, 1.229, 1.4};
// Where the early taps sit inside the reflections cluster, and how strong each is.
constexpr std::array<double, ReverbParams::kTaps> kTapSpread = {0.0, 0.11, 0.23, 0.37, 0.5, 0.64, 0.81, 1.0};
constexpr double kTapFalloff = 0.85;  // each tap this much weaker than the one before
constexpr double kTapOtherSide = 0.6; // a tap's level on the side it does not favour

double millibel(double mB)
{
    return std::pow(10.0, mB / 2000.0);
}

double finiteOr(float value, double fallback)
{
    return std::isfinite(value) ? double(value) : fallback;
}

// Per-pass gain of a loop of `samples` that loses 60 dB in `seconds`.
double decayGain(double samples, double seconds, double sampleRate)
{
    return std::pow(10.0, -3.0 * samples / (seconds * sampleRate));
}

} // namespace

double hfReference(double sampleRate)
{
    return std::min(5000.0, 0.4 * sampleRate);
}

double onePoleForRatio(double ratio, double frequency, double sampleRate, double dcGain, double ceiling)
{
    const double w = 2 * std::numbers::pi * frequency / sampleRate;
    const double cosW = std::cos(w);
    // A one-pole cannot rise by more than 1/cos(w/2) at w, nor fall to nothing.
    const double q = std::clamp(ratio, 1e-4, 0.999 / std::cos(w / 2));
    const double a = 1 - q * q;
    if (std::fabs(a) < 1e-9)
        return 0.0;
    const double b = 1 - q * q * cosW;
    const double root = std::sqrt(std::max(0.0, b * b - a * a));
    double pole = (b - root) / a;
    if (std::fabs(pole) >= 1)
        pole = (b + root) / a;
    pole = std::clamp(pole, -0.9999, 0.9999);
    if (pole < 0) // rising towards Nyquist: the loop gain there must stay below the ceiling
        pole = std::max(pole, (dcGain - ceiling) / (dcGain + ceiling));
    return pole;
}

ReverbParams reverbParams(const drvctl::EaxListenerProperties& r, double rate)
{
    ReverbParams p;
    const double size = std::clamp(finiteOr(r.environmentSize, 7.5), 1.0, 100.0);
    const double decay = std::clamp(finiteOr(r.decayTime, 1.49), 0.1, 20.0);
    const double diffusion = std::clamp(finiteOr(r.environmentDiffusion, 1.0), 0.0, 1.0);
    const double air = std::clamp(finiteOr(r.airAbsorptionHF, -5.0), -100.0, 0.0);
    const double reflectionsDelay = std::clamp(finiteOr(r.reflectionsDelay, 0.007), 0.0, 0.3);
    const double reverbDelay = std::clamp(finiteOr(r.reverbDelay, 0.011), 0.0, 0.1);
    const double hf = hfReference(rate);

    double decayHF = decay * std::clamp(finiteOr(r.decayHFRatio, 0.83), 0.1, 2.0);
    if ((r.flags & kDecayHFLimit) && air < 0)
        decayHF = std::min(decayHF, 60.0 / (-air / 100.0 * kSpeedOfSound));

    const double room = millibel(std::clamp(r.room, -10000, 0));
    const double inputHF = millibel(std::clamp(r.roomHF, -10000, 0) + air * size);
    p.inputDamp = std::max(0.0, onePoleForRatio(inputHF, hf, rate));

    const double reflections = room * millibel(std::clamp(r.reflections, -10000, 1000));
    const double span = std::max(reverbDelay, 0.002);
    double energyLeft = 0, energyRight = 0;
    for (int k = 0; k < ReverbParams::kTaps; ++k) {
        const double level = std::pow(kTapFalloff, k);
        p.tapDelay[k] = static_cast<int>(std::lround((reflectionsDelay + kTapSpread[k] * span) * rate));
        p.tapLeft[k] = level * (k % 2 == 0 ? 1.0 : kTapOtherSide);
        p.tapRight[k] = level * (k % 2 == 0 ? kTapOtherSide : 1.0);
        energyLeft += p.tapLeft[k] * p.tapLeft[k];
        energyRight += p.tapRight[k] * p.tapRight[k];
    }
    for (int k = 0; k < ReverbParams::kTaps; ++k) {
        p.tapLeft[k] *= reflections / std::sqrt(energyLeft);
        p.tapRight[k] *= reflections / std::sqrt(energyRight);
    }

    p.lateDelay = static_cast<int>(std::lround((reflectionsDelay + reverbDelay) * rate));
    p.allPass = 0.7 * diffusion;

    const double meanFreePath = std::clamp(2.0 / 3.0 * size / kSpeedOfSound, 0.002, 0.100);
    double meanGain = 0;
    for (int i = 0; i < ReverbParams::kLines; ++i) {
        const double samples = std::max(2.0, std::round(kLineSpread[i] * meanFreePath * rate));
        p.lineLength[i] = static_cast<int>(samples);
        p.lineGain[i] = decayGain(samples, decay, rate);
        const double ratioHF = decayGain(samples, decayHF, rate) / p.lineGain[i];
        p.lineDamp[i] = onePoleForRatio(ratioHF, hf, rate, p.lineGain[i]);
        meanGain += p.lineGain[i] / ReverbParams::kLines;
    }
    // A unit impulse into the network comes out with energy 1 / (1 - g^2) over the whole tail;
    // scaling by the square root of its inverse makes the tail's energy the record's level.
    const double late = room * millibel(std::clamp(r.reverb, -10000, 2000));
    p.lateGain = late * std::sqrt(1 - meanGain * meanGain);
    return p;
}

} // namespace dsp::detail
