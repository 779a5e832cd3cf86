#include "dsp/engine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "block.h"
#include "denormals.h"
#include "dynamics.h"
#include "equalizer.h"
#include "key_shift.h"
#include "reverb.h"
#include "speaker_spread.h"
#include "voice_cancel.h"

namespace dsp {
namespace {

using namespace detail;

constexpr int kMaxChannels = 8;
constexpr double kMinus3dB = 0.70710678118654752;

// How each input channel (ALSA order for the count) reaches the stereo pair: {left, right}.
struct Fold {
    double left, right;
};
constexpr Fold kFront{1, 0}, kFrontR{0, 1}, kRear{kMinus3dB, 0}, kRearR{0, kMinus3dB},
    kCentre{kMinus3dB, kMinus3dB}, kDropped{0, 0}, kRearCentre{0.5, 0.5};
constexpr Fold kFolds[kMaxChannels + 1][kMaxChannels] = {
    {},
    {{1, 1}},
    {kFront, kFrontR},
    {kFront, kFrontR, kDropped},
    {kFront, kFrontR, kRear, kRearR},
    {kFront, kFrontR, kRear, kRearR, kCentre},
    {kFront, kFrontR, kRear, kRearR, kCentre, kDropped},
    {kFront, kFrontR, kRear, kRearR, kCentre, kDropped, kRearCentre},
    {kFront, kFrontR, kRear, kRearR, kCentre, kDropped, kRear, kRearR},
};

inline float finite(float x)
{
    return std::isfinite(x) ? x : 0.0f;
}

// The stereo stages, one set per speaker pair: a stereo source uses the first set, a source
// that already addresses the speakers one set per pair of its channels.
struct PairChain {
    VoiceCancel voice;
    KeyShift key;
    Reverb reverb;
    Equalizer equalizer;
    AutoGain agc;

    void prepare(double rate)
    {
        voice.prepare(rate);
        key.prepare(rate);
        reverb.prepare(rate);
        equalizer.prepare(rate);
        agc.prepare(rate);
    }
    void process(float* left, float* right, int frames)
    {
        voice.process(left, right, frames);
        key.process(left, right, frames);
        reverb.process(left, right, frames);
        equalizer.process(left, right, frames);
        agc.process(left, right, frames);
    }
};

constexpr int kMaxPairs = kMaxChannels / 2;

} // namespace

struct Engine::Impl {
    Format format;
    bool prepared = false;
    bool haveState = false;
    CardState state;

    // True when the input has more than two channels and the output room for all of them: the
    // source has placed its sound on the speakers already (a speaker test does), so each channel
    // stays on its own speaker and the spread is not used.
    bool discrete = false;
    int pairCount = 1;
    std::array<PairChain, kMaxPairs> pairs;
    SpeakerSpread spread;
    Limiter limiter;
    LinearRamp processed; // 0 = pass-through, 1 = the chain

    alignas(64) std::array<float, kBlockFrames> left{}, right{}, unpaired{};
    std::array<std::array<float, kBlockFrames>, kMaxChannels> outPlanar{}, passPlanar{};
    std::array<float*, kMaxChannels> outPointers{};

    template <class F> void forEachPair(F&& f)
    {
        for (int p = 0; p < pairCount; ++p)
            f(pairs[static_cast<std::size_t>(p)]);
    }

    void apply(const CardState& s, bool everything);
    void resetExceptReverb();
    void passThrough(const float* in, int frames, bool planar, float* out);
    void chain(const float* in, float* out, int frames);
    void stereoChain(const float* in, int frames);
    void discreteChain(const float* in, int frames);
};

void Engine::Impl::apply(const CardState& s, bool everything)
{
    forEachPair([&](PairChain& p) {
        if (everything || s.listener != state.listener)
            p.reverb.setListener(s.listener);
        if (everything || s.eaxEnable != state.eaxEnable)
            p.reverb.setEnabled(s.eaxEnable != 0);
        if (everything || s.voiceCancel != state.voiceCancel)
            p.voice.setEnabled(s.voiceCancel != 0);
        if (everything || s.keyShift != state.keyShift)
            p.key.setSteps(s.keyShift);
        if (everything || s.agcEnable != state.agcEnable)
            p.agc.setEnabled(s.agcEnable != 0);
        if (everything || s.equalizer != state.equalizer)
            p.equalizer.setRecord(s.equalizer);
    });
    if (everything || s.speakerMask != state.speakerMask)
        spread.setMode(speakerChannelsForMask(s.speakerMask));
    state = s;
}

// Channel for channel; a mono input feeds the first two outputs. Either interleaved into `out`
// or, when `planar`, into passPlanar for a crossfade.
void Engine::Impl::passThrough(const float* in, int frames, bool planar, float* out)
{
    const int inCh = format.inChannels, outCh = format.outChannels;
    for (int c = 0; c < outCh; ++c) {
        const int from = c < inCh ? c : (inCh == 1 && c == 1 ? 0 : -1);
        float* dest = planar ? passPlanar[static_cast<std::size_t>(c)].data() : nullptr;
        for (int i = 0; i < frames; ++i) {
            const float v = from >= 0 ? finite(in[i * inCh + from]) : 0.0f;
            if (planar)
                dest[i] = v;
            else
                out[i * outCh + c] = v;
        }
    }
}

// Folds the input to the stereo pair, runs the stereo stages and spreads the pair over the
// output by the card's channel mode, into outPlanar.
void Engine::Impl::stereoChain(const float* in, int frames)
{
    const int inCh = format.inChannels;
    const Fold* folds = kFolds[inCh];
    if (inCh == 2) {
        for (int i = 0; i < frames; ++i) {
            left[static_cast<std::size_t>(i)] = finite(in[2 * i]);
            right[static_cast<std::size_t>(i)] = finite(in[2 * i + 1]);
        }
    }
    for (int i = 0; i < frames && inCh != 2; ++i) {
        double l = 0, r = 0;
        for (int c = 0; c < inCh; ++c) {
            const double v = finite(in[i * inCh + c]);
            l += folds[c].left * v;
            r += folds[c].right * v;
        }
        left[static_cast<std::size_t>(i)] = static_cast<float>(l);
        right[static_cast<std::size_t>(i)] = static_cast<float>(r);
    }
    pairs[0].process(left.data(), right.data(), frames);
    spread.process(left.data(), right.data(), outPointers.data(), frames);
}

// Each input channel to its own output channel, through the stereo stages pair by pair (an odd
// last channel is paired with silence that is thrown away); output channels beyond the input's
// stay silent.
void Engine::Impl::discreteChain(const float* in, int frames)
{
    const int inCh = format.inChannels, outCh = format.outChannels;
    for (int c = 0; c < outCh; ++c) {
        float* dest = outPointers[static_cast<std::size_t>(c)];
        for (int i = 0; i < frames; ++i)
            dest[i] = c < inCh ? finite(in[i * inCh + c]) : 0.0f;
    }
    for (int p = 0; p < pairCount; ++p) {
        float* first = outPointers[static_cast<std::size_t>(2 * p)];
        float* second = 2 * p + 1 < inCh ? outPointers[static_cast<std::size_t>(2 * p + 1)] : unpaired.data();
        if (second == unpaired.data())
            std::fill_n(unpaired.begin(), frames, 0.0f);
        pairs[static_cast<std::size_t>(p)].process(first, second, frames);
    }
}

void Engine::Impl::chain(const float* in, float* out, int frames)
{
    const int outCh = format.outChannels;
    const bool blending = processed.moving();
    if (blending)
        passThrough(in, frames, true, nullptr); // before `out` (maybe `in`) is written
    if (discrete)
        discreteChain(in, frames);
    else
        stereoChain(in, frames);
    limiter.process(outPointers.data(), outCh, frames);
    if (!blending) {
        for (int c = 0; c < outCh; ++c) {
            const float* wet = outPointers[static_cast<std::size_t>(c)];
            for (int i = 0; i < frames; ++i)
                out[i * outCh + c] = wet[i];
        }
        return;
    }
    for (int i = 0; i < frames; ++i) {
        const float mix = static_cast<float>(processed.next());
        for (int c = 0; c < outCh; ++c) {
            const float wet = outPointers[static_cast<std::size_t>(c)][i];
            out[i * outCh + c] =
                passPlanar[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] * (1 - mix) + wet * mix;
        }
    }
}

Engine::Engine() : impl_(std::make_unique<Impl>()) {}
Engine::~Engine() = default;

bool Engine::supports(const Format& f)
{
    return f.sampleRate >= 8000 && f.sampleRate <= 192000 && f.inChannels >= 1 &&
           f.inChannels <= kMaxChannels && f.outChannels >= 1 && f.outChannels <= kMaxChannels;
}

bool Engine::prepare(const Format& format)
{
    if (!supports(format))
        return false;
    Impl& d = *impl_;
    const double rate = format.sampleRate;
    d.format = format;
    d.discrete = format.inChannels > 2 && format.outChannels >= format.inChannels;
    d.pairCount = d.discrete ? (format.inChannels + 1) / 2 : 1;
    d.forEachPair([rate](PairChain& p) { p.prepare(rate); });
    d.spread.prepare(rate, format.outChannels);
    d.limiter.prepare(rate);
    for (std::size_t c = 0; c < kMaxChannels; ++c)
        d.outPointers[c] = d.outPlanar[c].data();
    d.processed.reset(0);
    d.haveState = false;
    d.prepared = true;
    return true;
}

const Format& Engine::format() const
{
    return impl_->format;
}

void Engine::setState(const CardState& state)
{
    Impl& d = *impl_;
    if (!d.prepared || (d.haveState && state == d.state))
        return;
    d.apply(state, !d.haveState);
    d.haveState = true;
    d.processed.setTarget(1, rampSamples(d.format.sampleRate));
}

void Engine::setNoDriver()
{
    Impl& d = *impl_;
    if (!d.prepared || !d.haveState)
        return;
    d.haveState = false;
    d.forEachPair([](PairChain& p) { p.reverb.setEnabled(false); });
    d.processed.setTarget(0, rampSamples(d.format.sampleRate));
}

void Engine::process(const float* in, float* out, std::size_t frames)
{
    Impl& d = *impl_;
    if (!d.prepared)
        return;
    ScopedFlushToZero flushToZero;
    const int inCh = d.format.inChannels, outCh = d.format.outChannels;
    while (frames > 0) {
        const int n = static_cast<int>(std::min<std::size_t>(frames, kBlockFrames));
        if (d.processed.value() == 0 && !d.processed.moving()) {
            d.passThrough(in, n, false, out);
        } else {
            d.chain(in, out, n);
            // Faded out to pass-through: the next driver starts clean. The reverb, switched off
            // by setNoDriver, clears its own lines a slice per block.
            if (d.processed.value() == 0 && !d.processed.moving())
                d.resetExceptReverb();
        }
        in += static_cast<std::size_t>(n * inCh);
        out += static_cast<std::size_t>(n * outCh);
        frames -= static_cast<std::size_t>(n);
    }
}

void Engine::Impl::resetExceptReverb()
{
    forEachPair([this](PairChain& p) {
        p.voice.reset();
        p.key.reset();
        if (haveState)
            p.key.setSteps(state.keyShift);
        p.equalizer.reset();
        p.agc.reset();
    });
    spread.reset();
    limiter.reset();
}

void Engine::reset()
{
    Impl& d = *impl_;
    if (!d.prepared)
        return;
    d.resetExceptReverb();
    d.forEachPair([](PairChain& p) { p.reverb.reset(); });
}

int Engine::latencyFrames() const
{
    // Every pair shifts by the same steps, so every pair has the first one's latency.
    return impl_->processed.value() > 0 ? impl_->pairs[0].key.latencyFrames() : 0;
}

double Engine::stateMagnitude() const
{
    Impl& d = *impl_;
    double largest = std::max(d.spread.stateMagnitude(), d.limiter.stateMagnitude());
    d.forEachPair([&largest](const PairChain& p) {
        largest = std::max({largest, p.voice.stateMagnitude(), p.reverb.stateMagnitude(),
                            p.equalizer.stateMagnitude(), p.agc.stateMagnitude()});
    });
    return largest;
}

} // namespace dsp
