#include "equalizer.h"

#include "hot_path.h"

#include <algorithm>
#include <utility>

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
        band.filter.reset();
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
    band.coeffs = StereoBiquadCoeffs(band.frequency > 0
                                         ? peakingCoeffs(sampleRate_, band.frequency, kQ, band.gainDb.value())
                                         : BiquadCoeffs{});
}

// Sample by sample through every running band, so the bands of neighbouring samples overlap in
// the processor instead of each band waiting for the whole block of the one before. The running
// bands are copied side by side for the block, so the loop walks one array.
template <std::size_t Count>
void Equalizer::throughBands(Stage* stages, float* left, float* right, int begin, int end)
{
    for (int i = begin; i < end; ++i) {
        Double2 x{left[i], right[i]};
#pragma GCC unroll 10
        for (std::size_t b = 0; b < Count; ++b)
            x = stages[b].filter.process(stages[b].coeffs, x);
        left[i] = static_cast<float>(x[0]);
        right[i] = static_cast<float>(x[1]);
    }
}

DSP_HOT_PATH void Equalizer::process(float* left, float* right, int frames)
{
    std::array<Stage, drvctl::kEqualizerBands> running;
    int count = 0;
    bool moving = false;
    for (Band& band : bands_) {
        const bool active = band.gainDb.value() != 0.0 || band.gainDb.moving();
        if (!active && band.filter.magnitude() < kSettled) {
            band.filter.reset(); // at 0 dB and settled: the identity, skipped
            continue;
        }
        running[static_cast<std::size_t>(count++)] = {band.coeffs, band.filter, &band};
        moving = moving || band.gainDb.moving();
    }
    if (count == 0)
        return;
    for (int start = 0; start < frames; start += kCoeffInterval) {
        if (moving)
            for (int b = 0; b < count; ++b) {
                Stage& stage = running[static_cast<std::size_t>(b)];
                if (stage.band->gainDb.moving()) {
                    stage.band->gainDb.advance(kCoeffInterval);
                    updateCoeffs(*stage.band);
                    stage.coeffs = stage.band->coeffs;
                }
            }
        const int end = std::min(frames, start + kCoeffInterval);
        // The band count as a constant, so the walk through the bands unrolls.
        [&]<std::size_t... counts>(std::index_sequence<counts...>)
        {
            ((count == int(counts) + 1 ? throughBands<counts + 1>(running.data(), left, right, start, end)
                                       : void()),
             ...);
        }
        (std::make_index_sequence<drvctl::kEqualizerBands>{});
    }
    for (int b = 0; b < count; ++b) {
        Stage& stage = running[static_cast<std::size_t>(b)];
        stage.filter.flush();
        stage.band->filter = stage.filter;
    }
}

double Equalizer::stateMagnitude() const
{
    double m = 0;
    for (const Band& band : bands_)
        m = std::max(m, band.filter.magnitude());
    return m;
}

} // namespace dsp::detail
