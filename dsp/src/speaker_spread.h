#pragma once
// Spreads the stereo pair over the output channels as the card's channel mode says:
//   2 channels: front left and right as they are;
//   4 channels: the front pair copied to the rear pair;
//   6 channels: also centre = (L+R)/2 and LFE = the centre below kLfeHz (fourth-order low-pass).
// Output channels follow ALSA's order for their count (1: mono; 2: FL FR; 3: FL FR LFE;
// 4: FL FR RL RR; 5: + FC; 6: FL FR RL RR FC LFE; 7: + RC; 8: FL FR RL RR FC LFE SL SR).
// A channel the mode does not feed stays silent (a 4-channel mode on a 6-channel output leaves
// centre and LFE silent; side and rear-centre channels are never fed); a mode wider than the
// output keeps what the output has (6 on 2 channels is plain stereo). A mono output gets
// (L+R)/2. A change of mode fades the channels' feeds over the ramp time.

#include <array>

#include "biquad.h"
#include "ramp.h"

namespace dsp::detail {

class SpeakerSpread {
public:
    static constexpr double kLfeHz = 120.0;
    static constexpr int kMaxChannels = 8;

    void prepare(double sampleRate, int outChannels);
    void reset();
    void setMode(int speakerChannels); // 2, 4 or 6
    void process(const float* left, const float* right, float* const* out, int frames);
    double stateMagnitude() const { return std::max(lfe1_.magnitude(), lfe2_.magnitude()); }

private:
    enum Source { kLeft, kRight, kCentre, kLfe, kSources };
    using Weights = std::array<std::array<double, kSources>, kMaxChannels>;
    Weights weightsFor(int mode) const;

    double sampleRate_ = 48000;
    int channels_ = 2;
    int mode_ = 2;
    Weights weights_{};
    Weights step_{};
    int rampLeft_ = 0;
    BiquadCoeffs lfe_;
    Biquad lfe1_, lfe2_;
};

} // namespace dsp::detail
