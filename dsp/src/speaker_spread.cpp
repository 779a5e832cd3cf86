/*
 * Builds one to eight output channels from a stereo pair with a weight table: how much of left,
 * right, their half-sum and its low-passed copy each output carries. prepare() must come first,
 * since the weights are zero before it, and it goes straight back to the 2-channel mode. setMode()
 * only works out a step per weight; process() then moves the weights sample by sample until the
 * ramp runs out, and otherwise holds them constant over the block.
 */
#include "speaker_spread.h"

#include "hot_path.h"

#include <algorithm>

#include "block.h"

namespace dsp::detail {
namespace {

// FL is zero, so the unfilled ends of the shorter kRoles rows read as FL; loops over a row must
// stop at channels_.
enum Role { FL, FR, RL, RR, FC, LFE, Silent, Mono };

// ALSA's channel order for each output channel count.
constexpr Role kRoles[SpeakerSpread::kMaxChannels + 1][SpeakerSpread::kMaxChannels] = {
    {},
    {Mono},
    {FL, FR},
    {FL, FR, LFE},
    {FL, FR, RL, RR},
    {FL, FR, RL, RR, FC},
    {FL, FR, RL, RR, FC, LFE},
    {FL, FR, RL, RR, FC, LFE, Silent},
    {FL, FR, RL, RR, FC, LFE, Silent, Silent},
};

} // namespace

void SpeakerSpread::prepare(double sampleRate, int outChannels)
{
    sampleRate_ = sampleRate;
    channels_ = std::clamp(outChannels, 1, kMaxChannels);
    lfe_ = lowPassCoeffs(sampleRate, kLfeHz, kButterworthQ);
    mode_ = 2;
    weights_ = weightsFor(mode_);
    rampLeft_ = 0;
    reset();
}

void SpeakerSpread::reset()
{
    lfe1_.reset();
    lfe2_.reset();
}

SpeakerSpread::Weights SpeakerSpread::weightsFor(int mode) const
{
    Weights w{};
    for (int c = 0; c < channels_; ++c) {
        auto& row = w[static_cast<std::size_t>(c)];
        switch (kRoles[channels_][c]) {
        case Mono:
            row[kLeft] = row[kRight] = 0.5;
            break;
        case FL:
            row[kLeft] = 1;
            break;
        case FR:
            row[kRight] = 1;
            break;
        case RL:
            row[kLeft] = mode >= 4 ? 1 : 0;
            break;
        case RR:
            row[kRight] = mode >= 4 ? 1 : 0;
            break;
        case FC:
            row[kCentre] = mode >= 6 ? 1 : 0;
            break;
        case LFE:
            row[kLfe] = mode >= 6 ? 1 : 0;
            break;
        case Silent:
            break;
        }
    }
    return w;
}

void SpeakerSpread::setMode(int speakerChannels)
{
    // Other counts round down: 5 acts as 4, 8 as 6, and 3 or less as 2.
    const int mode = speakerChannels >= 6 ? 6 : speakerChannels >= 4 ? 4 : 2;
    if (mode == mode_)
        return;
    mode_ = mode;
    const Weights target = weightsFor(mode);
    const int ramp = rampSamples(sampleRate_);
    // Stepping from the current weights lets a change in mid-fade carry on without a jump: a rear
    // weight at 0.5 going back to 0 over 960 samples steps by -0.5/960.
    for (std::size_t c = 0; c < kMaxChannels; ++c)
        for (std::size_t s = 0; s < kSources; ++s)
            step_[c][s] = (target[c][s] - weights_[c][s]) / ramp;
    rampLeft_ = ramp;
}

DSP_HOT_PATH void SpeakerSpread::process(const float* left, const float* right, float* const* out, int frames)
{
    // When a fade into 6 channels begins, the LFE weight is still 0, so the ramp itself must keep
    // the filter running.
    bool lfeUsed = rampLeft_ > 0;
    for (int c = 0; c < channels_; ++c)
        lfeUsed = lfeUsed || weights_[static_cast<std::size_t>(c)][kLfe] != 0;
    // These hold one block, so frames must not exceed kBlockFrames.
    std::array<float, kBlockFrames> centre, lfe;
    for (int i = 0; i < frames; ++i)
        centre[static_cast<std::size_t>(i)] = 0.5f * (left[i] + right[i]);
    if (lfeUsed) {
        for (int i = 0; i < frames; ++i)
            lfe[static_cast<std::size_t>(i)] = static_cast<float>(
                lfe2_.process(lfe_, lfe1_.process(lfe_, centre[static_cast<std::size_t>(i)])));
        lfe1_.flush();
        lfe2_.flush();
    } else {
        // Clearing the filters while the LFE is unfed keeps old bass out of the next fade-in.
        reset();
        std::fill_n(lfe.begin(), frames, 0.0f);
    }

    if (rampLeft_ == 0) {
        // Steady: one weighted sum per channel over the block.
        for (int c = 0; c < channels_; ++c) {
            const auto& w = weights_[static_cast<std::size_t>(c)];
            const float wl = static_cast<float>(w[kLeft]), wr = static_cast<float>(w[kRight]);
            const float wc = static_cast<float>(w[kCentre]), wf = static_cast<float>(w[kLfe]);
            float* o = out[c];
            for (int i = 0; i < frames; ++i)
                o[i] = wl * left[i] + wr * right[i] + wc * centre[static_cast<std::size_t>(i)] +
                       wf * lfe[static_cast<std::size_t>(i)];
        }
        return;
    }
    for (int i = 0; i < frames; ++i) {
        if (rampLeft_ > 0) {
            // The last step loads the exact table, so no rounding from the additions remains and a
            // faded-out LFE weight is exactly 0 for the test above.
            if (--rampLeft_ == 0)
                weights_ = weightsFor(mode_);
            else
                for (std::size_t c = 0; c < kMaxChannels; ++c)
                    for (std::size_t s = 0; s < kSources; ++s)
                        weights_[c][s] += step_[c][s];
        }
        for (int c = 0; c < channels_; ++c) {
            const auto& w = weights_[static_cast<std::size_t>(c)];
            out[c][i] = static_cast<float>(w[kLeft] * left[i] + w[kRight] * right[i] +
                                           w[kCentre] * centre[static_cast<std::size_t>(i)] +
                                           w[kLfe] * lfe[static_cast<std::size_t>(i)]);
        }
    }
}

} // namespace dsp::detail
