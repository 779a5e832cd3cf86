#pragma once
// Ten peaking filters in series on the stereo pair, at the centre frequencies the driver
// reports, each at its band gain when its enable bit is set and at 0 dB otherwise. A band at
// 0 dB whose filter has settled is skipped; a peaking filter at 0 dB is the identity, so the
// skip changes nothing. Minimum phase, no latency.

#include <array>
#include <cstdint>

#include "drvctl/equalizer.h"
#include "ramp.h"
#include "stereo_biquad.h"

namespace dsp::detail {

class Equalizer {
public:
    // Bandwidth of every band: Q 1.4, about one octave, so neighbours at octave spacing overlap
    // little and each band's centre gain is its own.
    static constexpr double kQ = 1.4;
    // Gains are held to this range whatever the record says (the applet offers +-12 dB).
    static constexpr double kMaxGainDb = 24.0;

    void prepare(double sampleRate);
    void reset();
    // Follows the record: gains in 1/100 dB, frequencies in Hz. A band whose frequency is not
    // between 10 Hz and 0.45 x the sample rate stays at 0 dB.
    void setRecord(const drvctl::EqualizerRecord& record);
    void process(float* left, float* right, int frames);
    double stateMagnitude() const;

private:
    struct Band {
        double frequency = 0;
        LinearRamp gainDb;
        StereoBiquadCoeffs coeffs;
        StereoBiquad filter;
    };
    // A running band's filter and coefficients, copied side by side for a block.
    struct Stage {
        StereoBiquadCoeffs coeffs;
        StereoBiquad filter;
        Band* band;
    };
    void updateCoeffs(Band& band);
    template <std::size_t Count>
    static void throughBands(Stage* stages, float* left, float* right, int begin, int end);

    double sampleRate_ = 48000;
    std::array<Band, drvctl::kEqualizerBands> bands_{};
};

} // namespace dsp::detail
