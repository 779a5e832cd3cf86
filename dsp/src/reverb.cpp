#include "reverb.h"

#include "hot_path.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dsp::detail {
namespace {

constexpr int kLines = ReverbParams::kLines;
constexpr int kTaps = ReverbParams::kTaps;
// Layout of the ramped vector.
constexpr int kTapLeft = 0, kTapRight = kTaps, kLineGain = 2 * kTaps, kLineDamp = 2 * kTaps + kLines;
constexpr int kInputDamp = 2 * kTaps + 2 * kLines, kAllPass = kInputDamp + 1, kLateGain = kInputDamp + 2;

constexpr float kNorm = 0.35355339059327373f; // 1 / sqrt(kLines)
// Floats cleared per block after switch-off: the largest buffers clear within a few dozen blocks.
constexpr std::size_t kClearPerBlock = 16384;

std::size_t powerOfTwoAtLeast(std::size_t n)
{
    std::size_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

} // namespace

void Reverb::Line::allocate(std::size_t minimum)
{
    data.assign(powerOfTwoAtLeast(minimum + 1), 0.0f);
    mask = data.size() - 1;
    write = 0;
}

void Reverb::MovingTap::jump(int d)
{
    delay = next = d;
    fade = 0;
    pending = -1;
}

void Reverb::MovingTap::set(int d)
{
    if (moving()) { // a crossfade is running: this one follows it
        pending = d;
        return;
    }
    if (d != delay) {
        next = d;
        fade = 0;
    }
}

template <class At> float Reverb::MovingTap::read(const At& at, float fadeStep)
{
    const float from = at(delay);
    if (!moving())
        return from;
    const float to = at(next);
    fade += fadeStep;
    if (fade >= 1.0f) {
        delay = next;
        fade = 0;
        if (pending >= 0 && pending != delay)
            next = pending;
        pending = -1;
        return to;
    }
    return from + fade * (to - from);
}

void Reverb::prepare(double sampleRate)
{
    sampleRate_ = sampleRate;
    ramp_ = rampSamples(sampleRate);
    // The whole block is written before it is read: room for the longest delay plus a block.
    preDelay_.allocate(static_cast<std::size_t>(ReverbParams::kMaxPreDelaySeconds * sampleRate) +
                       kBlockFrames);
    for (std::size_t i = 0; i < allPass_.size(); ++i) {
        allPassDelay_[i] =
            std::max(1, static_cast<int>(std::lround(ReverbParams::kAllPassSeconds[i] * sampleRate)));
        allPass_[i].allocate(static_cast<std::size_t>(allPassDelay_[i]) + 1);
    }
    const std::size_t lineFrames =
        powerOfTwoAtLeast(static_cast<std::size_t>(ReverbParams::kMaxLineSeconds * sampleRate) + 3);
    lines_.assign(lineFrames * kLines, 0.0f);
    lineMask_ = lineFrames - 1;
    lineWrite_ = 0;
    haveParams_ = false;
    enabled_ = false;
    wet_.reset(0);
    reset();
}

void Reverb::reset()
{
    for (Line* line : {&preDelay_, &allPass_[0], &allPass_[1]})
        std::fill(line->data.begin(), line->data.end(), 0.0f);
    std::fill(lines_.begin(), lines_.end(), 0.0f);
    inputState_ = 0;
    dampState_.fill(0);
    dirty_ = false;
    wet_.reset(enabled_ ? 1.0 : 0.0);
    input_.reset(1);
    if (haveParams_) {
        value_ = target_;
        rampLeft_ = 0;
        applyDelays(params_, true);
    }
}

Reverb::Values Reverb::rampedValues(const ReverbParams& p)
{
    Values v{};
    for (int k = 0; k < kTaps; ++k) {
        v[kTapLeft + k] = p.tapLeft[k];
        v[kTapRight + k] = p.tapRight[k];
    }
    for (int i = 0; i < kLines; ++i) {
        v[kLineGain + i] = p.lineGain[i];
        v[kLineDamp + i] = p.lineDamp[i];
    }
    v[kInputDamp] = p.inputDamp;
    v[kAllPass] = p.allPass;
    v[kLateGain] = p.lateGain;
    return v;
}

// early[n] += gain x source[n - begin] for n in [begin, end), both sides.
DSP_HOT_PATH void Reverb::addScaled(const float* source, float left, float right, int begin, int end)
{
    float* l = early_[0].data() + begin;
    float* r = early_[1].data() + begin;
    for (int n = 0; n < end - begin; ++n) {
        l[n] += left * source[n];
        r[n] += right * source[n];
    }
}

void Reverb::applyDelays(const ReverbParams& p, bool jump)
{
    auto place = [jump](MovingTap& tap, int delay) { jump ? tap.jump(delay) : tap.set(delay); };
    for (int k = 0; k < kTaps; ++k)
        place(taps_[k], std::max(1, p.tapDelay[k]));
    place(lateTap_, std::max(1, p.lateDelay));
    for (int i = 0; i < kLines; ++i)
        place(lineTaps_[i], p.lineLength[i]);
}

void Reverb::setListener(const drvctl::EaxListenerProperties& listener)
{
    params_ = reverbParams(listener, sampleRate_);
    target_ = rampedValues(params_);
    // Silent and clean: take the new room at once.
    const bool jump = !haveParams_ || (idle() && !dirty_);
    haveParams_ = true;
    if (jump) {
        value_ = target_;
        rampLeft_ = 0;
    } else {
        for (int i = 0; i < kRamped; ++i)
            step_[i] = (target_[i] - value_[i]) / ramp_;
        rampLeft_ = ramp_;
    }
    applyDelays(params_, jump);
}

void Reverb::setEnabled(bool on)
{
    if (on && !enabled_ && dirty_)
        clearSlice(static_cast<std::size_t>(-1)); // the rest of the old tail, before anything plays
    if (on && idle()) {
        input_.reset(0);
        input_.setTarget(1, ramp_);
    }
    enabled_ = on;
    wet_.setTarget(on ? 1.0 : 0.0, ramp_);
}

void Reverb::clearSlice(std::size_t floats)
{
    const std::array<std::vector<float>*, 4> buffers{&preDelay_.data, &allPass_[0].data, &allPass_[1].data,
                                                     &lines_};
    while (dirty_ && floats > 0) {
        std::vector<float>& data = *buffers[clearBuffer_];
        const std::size_t n = std::min(floats, data.size() - clearOffset_);
        std::memset(data.data() + clearOffset_, 0, n * sizeof(float));
        clearOffset_ += n;
        floats -= n;
        if (clearOffset_ == data.size()) {
            clearOffset_ = 0;
            if (++clearBuffer_ == buffers.size())
                dirty_ = false;
        }
    }
}

using Float4 = float __attribute__((vector_size(16)));

// The network's coefficients and damping state for one run, the eight lines as two vectors of four.
struct Reverb::Network {
    float allPass = 0;
    Float4 gain[2], damp[2], through[2], state[2]; // through = 1 - damp

    // One frame: the lines' outputs `o` in, what goes back into the lines `w` out; returns
    // y summed over the two halves, from which both sides are taken (see sides()).
    Float4 step(const Float4 (&o)[2], float x, Float4 (&w)[2])
    {
        const Float4 inSign = {1, -1, 1, -1};
        Float4 y[2];
        for (int h = 0; h < 2; ++h) {
            // o + damp (state - o), written so that only one multiply-add waits on the state.
            state[h] = through[h] * o[h] + damp[h] * state[h];
            y[h] = gain[h] * state[h];
        }
        const Float4 s = y[0] + y[1];
        // Householder reflection: y - (2/N) sum(y), lossless.
        const float reflect = (s[0] + s[1] + s[2] + s[3]) * (2.0f / kLines);
        for (int h = 0; h < 2; ++h)
            w[h] = y[h] - reflect + inSign * x;
        return s;
    }
    // Output patterns of the two sides, the same for both halves: orthogonal, so the sides are
    // decorrelated.
    static float leftOf(Float4 s) { return (s[0] - s[1] + s[2] - s[3]) * kNorm; }
    static float rightOf(Float4 s) { return (s[0] + s[1] - s[2] - s[3]) * kNorm; }
};

namespace {

// `count` values of a ring (power-of-two size `mask` + 1, `Stride` floats apart) from `from`
// on, to `out` (`OutStride` apart); in at most two contiguous runs. The strides are constants so
// that the copy unrolls.
template <std::size_t Stride, std::size_t OutStride>
void readRing(const float* ring, std::size_t mask, std::size_t from, int count, float* out)
{
    from &= mask;
    const auto total = static_cast<std::size_t>(count);
    const std::size_t first = std::min(total, mask + 1 - from);
    const float* p = ring + from * Stride;
#pragma GCC unroll 8
    for (std::size_t n = 0; n < first; ++n)
        out[n * OutStride] = p[n * Stride];
    for (std::size_t n = first; n < total; ++n)
        out[n * OutStride] = ring[(n - first) * Stride];
}

// `count` frames of `frameFloats` floats each into a ring of such frames at `at`.
void writeRing(float* ring, std::size_t mask, std::size_t frameFloats, std::size_t at, int count,
               const float* in)
{
    at &= mask;
    const std::size_t first = std::min<std::size_t>(static_cast<std::size_t>(count), mask + 1 - at);
    std::memcpy(ring + at * frameFloats, in, first * frameFloats * sizeof(float));
    std::memcpy(ring, in + first * frameFloats,
                (static_cast<std::size_t>(count) - first) * frameFloats * sizeof(float));
}

} // namespace

// Diffusers and the feedback delay network, with the network's coefficients held for
// kCoefficientInterval samples at a time.
void Reverb::lateNetwork(const float* input, float* left, float* right, int frames, const Values& v)
{
    Network net;
    net.allPass = static_cast<float>(v[kAllPass]);
    for (int i = 0; i < kLines; ++i) {
        net.gain[i / 4][i % 4] = static_cast<float>(v[kLineGain + i]);
        net.damp[i / 4][i % 4] = static_cast<float>(v[kLineDamp + i]);
        net.through[i / 4][i % 4] = static_cast<float>(1 - v[kLineDamp + i]);
    }
    std::memcpy(net.state, dampState_.data(), sizeof net.state);
    int shortest = std::min(allPassDelay_[0], allPassDelay_[1]);
    bool moving = false;
    for (const MovingTap& tap : lineTaps_) {
        moving = moving || tap.moving();
        shortest = std::min(shortest, tap.delay);
    }
    if (moving || shortest < frames)
        networkBySample(net, input, left, right, frames);
    else
        networkByBlock(net, input, left, right, frames);
    std::memcpy(dampState_.data(), net.state, sizeof net.state);
    for (float& d : dampState_)
        d = static_cast<float>(flushTiny(d));
}

DSP_HOT_PATH void Reverb::networkBySample(Network& net, const float* input, float* left, float* right,
                                          int frames)
{
    const float fadeStep = 1.0f / static_cast<float>(ramp_);
    for (int n = 0; n < frames; ++n) {
        float x = input[n];
        for (std::size_t a = 0; a < allPass_.size(); ++a) {
            Line& ap = allPass_[a];
            const float delayed = ap.at(ap.write - static_cast<std::size_t>(allPassDelay_[a]));
            const float w = x + net.allPass * delayed;
            x = delayed - net.allPass * w;
            ap.data[ap.write] = w;
            ap.write = (ap.write + 1) & ap.mask;
        }
        const std::size_t now = lineWrite_;
        Float4 o[2];
        for (int i = 0; i < kLines; ++i) {
            auto at = [&](int delay) {
                return lines_[((now - static_cast<std::size_t>(delay)) & lineMask_) * kLines +
                              static_cast<std::size_t>(i)];
            };
            o[i / 4][i % 4] = lineTaps_[i].read(at, fadeStep);
        }
        Float4 w[2];
        const Float4 s = net.step(o, x, w);
        std::memcpy(lines_.data() + now * kLines, w, sizeof w);
        lineWrite_ = (now + 1) & lineMask_;
        left[n] = Network::leftOf(s);
        right[n] = Network::rightOf(s);
    }
}

DSP_HOT_PATH void Reverb::networkByBlock(Network& net, const float* input, float* left, float* right,
                                         int frames)
{
    // The diffusers: every delayed sample the run reads was written before it.
    alignas(16) float x[kCoefficientInterval], delayed[kCoefficientInterval], written[kCoefficientInterval];
    std::copy_n(input, frames, x);
    for (std::size_t a = 0; a < allPass_.size(); ++a) {
        Line& ap = allPass_[a];
        readRing<1, 1>(ap.data.data(), ap.mask, ap.write - static_cast<std::size_t>(allPassDelay_[a]), frames,
                       delayed);
        for (int n = 0; n < frames; ++n) {
            written[n] = x[n] + net.allPass * delayed[n];
            x[n] = delayed[n] - net.allPass * written[n];
        }
        writeRing(ap.data.data(), ap.mask, 1, ap.write, frames, written);
        ap.write = (ap.write + static_cast<std::size_t>(frames)) & ap.mask;
    }
    // The lines' outputs for the whole run, frame by frame, then the network on them.
    alignas(16) Float4 out[kCoefficientInterval][2], back[kCoefficientInterval][2];
    for (int i = 0; i < kLines; ++i)
        readRing<kLines, kLines>(lines_.data() + i, lineMask_,
                                 lineWrite_ - static_cast<std::size_t>(lineTaps_[i].delay), frames,
                                 reinterpret_cast<float*>(out) + i);
    for (int n = 0; n < frames; ++n) {
        const Float4 s = net.step(out[n], x[n], back[n]);
        left[n] = Network::leftOf(s);
        right[n] = Network::rightOf(s);
    }
    writeRing(lines_.data(), lineMask_, kLines, lineWrite_, frames, reinterpret_cast<const float*>(back));
    lineWrite_ = (lineWrite_ + static_cast<std::size_t>(frames)) & lineMask_;
}

DSP_HOT_PATH void Reverb::process(float* left, float* right, int frames)
{
    if (!haveParams_ || idle()) {
        clearSlice(kClearPerBlock);
        return;
    }
    // Levels at the block's start and its end (linear in between); the rest held per interval.
    const Values start = value_;
    const int stepped = std::min(rampLeft_, frames);
    if (rampLeft_ > 0) {
        rampLeft_ -= stepped;
        if (rampLeft_ == 0)
            value_ = target_;
        else
            for (int i = 0; i < kRamped; ++i)
                value_[i] += step_[i] * stepped;
    }
    const bool ramping = stepped > 0;

    // Input: mid, HF loss, into the pre-delay line for the whole block.
    const std::size_t blockStart = preDelay_.write;
    // state' = x + damp (state - x) = (1 - damp) x + damp state: one multiply-add on the chain.
    const double damp = value_[kInputDamp];
    const double through = 0.5 * (1 - damp);
    double state = inputState_;
    for (int n = 0; n < frames; ++n) {
        const double x = through * (double(left[n]) + double(right[n])) * input_.next();
        state = x + damp * state;
        preDelay_.data[(blockStart + static_cast<std::size_t>(n)) & preDelay_.mask] =
            static_cast<float>(state);
    }
    inputState_ = state;
    preDelay_.write = (blockStart + static_cast<std::size_t>(frames)) & preDelay_.mask;

    // Early reflections.
    const float fadeStep = 1.0f / static_cast<float>(ramp_);
    std::fill_n(early_[0].data(), frames, 0.0f);
    std::fill_n(early_[1].data(), frames, 0.0f);
    for (int k = 0; k < kTaps; ++k) {
        MovingTap& tap = taps_[k];
        const float l0 = static_cast<float>(start[kTapLeft + k]),
                    r0 = static_cast<float>(start[kTapRight + k]);
        const float dl =
            ramping ? static_cast<float>(value_[kTapLeft + k] - start[kTapLeft + k]) / frames : 0.0f;
        const float dr =
            ramping ? static_cast<float>(value_[kTapRight + k] - start[kTapRight + k]) / frames : 0.0f;
        if (!tap.moving() && !ramping) {
            // In at most two runs of contiguous samples (the ring may wrap inside the block).
            const std::size_t from = (blockStart - static_cast<std::size_t>(tap.delay)) & preDelay_.mask;
            const int first = static_cast<int>(std::min<std::size_t>(frames, preDelay_.data.size() - from));
            addScaled(preDelay_.data.data() + from, l0, r0, 0, first);
            addScaled(preDelay_.data.data(), l0, r0, first, frames);
            continue;
        }
        for (int n = 0; n < frames; ++n) {
            const std::size_t now = blockStart + static_cast<std::size_t>(n);
            const float e =
                tap.read([&](int d) { return preDelay_.at(now - static_cast<std::size_t>(d)); }, fadeStep);
            early_[0][n] += (l0 + dl * n) * e;
            early_[1][n] += (r0 + dr * n) * e;
        }
    }

    // Late reverberation, from the onset tap through the network.
    const float late0 = static_cast<float>(start[kLateGain] * kNorm);
    const float lateStep = static_cast<float>((value_[kLateGain] - start[kLateGain]) * kNorm) / frames;
    if (lateTap_.moving()) {
        for (int n = 0; n < frames; ++n) {
            const std::size_t now = blockStart + static_cast<std::size_t>(n);
            late_[n] = lateTap_.read([&](int d) { return preDelay_.at(now - static_cast<std::size_t>(d)); },
                                     fadeStep);
        }
    } else {
        readRing<1, 1>(preDelay_.data.data(), preDelay_.mask,
                       blockStart - static_cast<std::size_t>(lateTap_.delay), frames, late_.data());
    }
    for (int n = 0; n < frames; ++n)
        late_[n] *= late0 + lateStep * static_cast<float>(n);
    for (int at = 0; at < frames; at += kCoefficientInterval) {
        const int n = std::min(kCoefficientInterval, frames - at);
        Values mid = start;
        for (int i = 0; i < kRamped; ++i)
            mid[i] += (value_[i] - start[i]) * (at + n) / frames;
        lateNetwork(late_.data() + at, wetLeft_.data() + at, wetRight_.data() + at, n, mid);
    }

    if (wet_.moving()) {
        for (int n = 0; n < frames; ++n) {
            const float wet = static_cast<float>(wet_.next());
            left[n] += wet * (early_[0][n] + wetLeft_[n]);
            right[n] += wet * (early_[1][n] + wetRight_[n]);
        }
    } else {
        const float wet = static_cast<float>(wet_.value());
        for (int n = 0; n < frames; ++n) {
            left[n] += wet * (early_[0][n] + wetLeft_[n]);
            right[n] += wet * (early_[1][n] + wetRight_[n]);
        }
    }
    inputState_ = flushTiny(inputState_);
    if (idle()) { // just faded out: the tail goes, a slice per block from now on
        dirty_ = true;
        clearBuffer_ = clearOffset_ = 0;
        inputState_ = 0;
        dampState_.fill(0);
    }
}

double Reverb::stateMagnitude() const
{
    double m = std::fabs(inputState_);
    for (float d : dampState_)
        m = std::max(m, double(std::fabs(d)));
    for (const Line* line : {&preDelay_, &allPass_[0], &allPass_[1]})
        for (float x : line->data)
            m = std::max(m, double(std::fabs(x)));
    for (float x : lines_)
        m = std::max(m, double(std::fabs(x)));
    return m;
}

} // namespace dsp::detail
