#include "equalizer.h"

#include <algorithm>

namespace dsp::detail {
namespace {

// Coefficients follow a moving gain every this many samples; the steps are a fraction of a
// decibel, far below anything audible.
constexpr int kCoeffInterval = 16;
constexpr double kSettled = 1e-9;

} // namespace

void Equalizer::prepare(double sampleRate)
{
    sampleRate_ = sampleRate;
    for (Band& band : bands_) {
        band.frequency = 0;
        band.gainDb.reset(0);
    }
    reset();
}

void Equalizer::reset()
{
    for (Band& band : bands_) {
        band.gainDb.reset(band.gainDb.target());
        band.left.reset();
        band.right.reset();
        updateCoeffs(band);
    }
}

void Equalizer::setRecord(const drvctl::EqualizerRecord& record)
{
    const int ramp = rampSamples(sampleRate_);
    const std::int32_t mask = record.values[0];
    for (int k = 0; k < drvctl::kEqualizerBands; ++k) {
        Band& band = bands_[static_cast<std::size_t>(k)];
        const double frequency = record.frequency(k);
        const bool usable = frequency >= 10.0 && frequency <= 0.45 * sampleRate_;
        const bool on = usable && (mask & (1 << k)) != 0;
        const double gain = on ? std::clamp(record.gain(k) / 100.0, -kMaxGainDb, kMaxGainDb) : 0.0;
        if (usable && frequency != band.frequency) {
            band.frequency = frequency;
            updateCoeffs(band);
        }
        band.gainDb.setTarget(gain, ramp);
    }
}

void Equalizer::updateCoeffs(Band& band)
{
    band.coeffs = band.frequency > 0 ? peakingCoeffs(sampleRate_, band.frequency, kQ, band.gainDb.value())
                                     : BiquadCoeffs{};
}

void Equalizer::process(float* left, float* right, int frames)
{
    for (Band& band : bands_) {
        const bool active = band.gainDb.value() != 0.0 || band.gainDb.moving();
        if (!active && band.left.magnitude() + band.right.magnitude() < kSettled) {
            band.left.reset();
            band.right.reset();
            continue;
        }
        for (int start = 0; start < frames; start += kCoeffInterval) {
            if (band.gainDb.moving()) {
                band.gainDb.advance(kCoeffInterval);
                updateCoeffs(band);
            }
            const int end = std::min(frames, start + kCoeffInterval);
            for (int i = start; i < end; ++i) {
                left[i] = static_cast<float>(band.left.process(band.coeffs, left[i]));
                right[i] = static_cast<float>(band.right.process(band.coeffs, right[i]));
            }
        }
        band.left.flush();
        band.right.flush();
    }
}

double Equalizer::stateMagnitude() const
{
    double m = 0;
    for (const Band& band : bands_)
        m = std::max({m, band.left.magnitude(), band.right.magnitude()});
    return m;
}

} // namespace dsp::detail
