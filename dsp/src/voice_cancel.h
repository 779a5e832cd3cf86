#pragma once
// Voice cancellation: removes what is identical in both channels inside the voice band, 200 Hz
// to 5 kHz, and keeps the bass below and the top above it.
//
// The pair is split into mid M = (L+R)/2 and side S = (L-R)/2, and each into its voice band by
// subtracting fourth-order (Linkwitz-Riley) low and high parts: band(x) = x - LP200(x) - HP5k(x).
// A sound identical in both channels has S = 0; a sound in one channel only has |M| = |S|. So
// the share of band(M) to remove is 1 - E(band S) / E(band M), from short-term energies (10 ms),
// and both channels lose that share of band(M):
//   centred voice  -> removed entirely (what stays is LP200 + HP5k of it);
//   one-sided sound -> untouched, whatever its frequency;
//   wide stereo    -> the common part goes in proportion.
// Depth for a centred tone: what stays is LP200 + HP5k of it, so at least 30 dB from 500 Hz to
// 2 kHz, about 15 dB an octave inside either edge, nothing at the edges' octave outside.
// No latency; switching on and off ramps the removal over the engine's ramp time.

#include "quad_biquad.h"
#include "ramp.h"
#include "stereo_biquad.h"

namespace dsp::detail {

class VoiceCancel {
public:
    static constexpr double kLowEdgeHz = 200.0;
    static constexpr double kHighEdgeHz = 5000.0;
    static constexpr double kEnergySeconds = 0.010;

    void prepare(double sampleRate);
    void reset();
    void setEnabled(bool on);
    bool idle() const { return amount_.value() == 0.0 && !amount_.moving(); }
    void process(float* left, float* right, int frames);
    double stateMagnitude() const;

private:
    // band(x) of mid and side at once: the low and high parts of both run as the four lanes
    // {low mid, low side, high mid, high side} of two cascaded sections.
    Double2 bandOf(Double2 midSide);

    double sampleRate_ = 48000;
    QuadBiquadCoeffs edges_;
    QuadBiquad edge1_, edge2_;
    Double2 energy_{0, 0}; // of band(mid), band(side)
    double energyCoeff_ = 0;
    LinearRamp amount_;
};

} // namespace dsp::detail
