#include "reverb.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dsp::detail {
namespace {

constexpr int kLines = ReverbParams::kLines;
constexpr int kTaps = ReverbParams::kTaps;
// Layout of the ramped vector.
constexpr int kTapLeft = 0, kTapRight = kTaps, kLineGain = 2 * kTaps, kLineDamp = 2 * kTaps + kLines;
constexpr int kInputDamp = 2 * kTaps + 2 * kLines, kAllPass = kInputDamp + 1, kMixCos = kInputDamp + 2,
              kMixSin = kInputDamp + 3, kLateGain = kInputDamp + 4;

const double kNorm = 1.0 / std::sqrt(double(kLines));
// Output patterns of the two sides: orthogonal, so the sides are decorrelated.
constexpr double kOutLeft[kLines] = {1, -1, 1, -1, 1, -1, 1, -1};
constexpr double kOutRight[kLines] = {1, 1, -1, -1, 1, 1, -1, -1};
// Floats cleared per block after switch-off: the largest buffers clear within a few dozen blocks.
constexpr std::size_t kClearPerBlock = 16384;

std::size_t powerOfTwoAtLeast(std::size_t n)
{
    std::size_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

inline void rotate(double& a, double& b, double c, double s)
{
    const double x = a;
    a = c * x - s * b;
    b = s * x + c * b;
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
    if (next != delay) { // a crossfade is running: this one follows it
        pending = d;
        return;
    }
    if (d != delay) {
        next = d;
        fade = 0;
    }
}

float Reverb::MovingTap::read(const Line& line, double fadeStep)
{
    if (next == delay)
        return line.at(delay);
    const float from = line.at(delay);
    const float to = line.at(next);
    fade += fadeStep;
    if (fade >= 1.0) {
        delay = next;
        fade = 0;
        if (pending >= 0 && pending != delay)
            next = pending;
        pending = -1;
        return to;
    }
    return static_cast<float>(from + fade * (to - from));
}

void Reverb::prepare(double sampleRate)
{
    sampleRate_ = sampleRate;
    ramp_ = rampSamples(sampleRate);
    preDelay_.allocate(static_cast<std::size_t>(ReverbParams::kMaxPreDelaySeconds * sampleRate) + 2);
    for (std::size_t i = 0; i < allPass_.size(); ++i) {
        allPassDelay_[i] =
            std::max(1, static_cast<int>(std::lround(ReverbParams::kAllPassSeconds[i] * sampleRate)));
        allPass_[i].allocate(static_cast<std::size_t>(allPassDelay_[i]) + 1);
    }
    for (Line& line : lines_)
        line.allocate(static_cast<std::size_t>(ReverbParams::kMaxLineSeconds * sampleRate) + 2);
    haveParams_ = false;
    enabled_ = false;
    wet_.reset(0);
    reset();
}

void Reverb::reset()
{
    for (Line* line : {&preDelay_, &allPass_[0], &allPass_[1]})
        std::fill(line->data.begin(), line->data.end(), 0.0f);
    for (Line& line : lines_)
        std::fill(line.data.begin(), line.data.end(), 0.0f);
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
    v[kMixCos] = p.mixCos;
    v[kMixSin] = p.mixSin;
    v[kLateGain] = p.lateGain;
    return v;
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
    std::array<Line*, 3 + kLines> buffers{&preDelay_, &allPass_[0], &allPass_[1]};
    for (int i = 0; i < kLines; ++i)
        buffers[3 + i] = &lines_[i];
    while (dirty_ && floats > 0) {
        std::vector<float>& data = buffers[clearBuffer_]->data;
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

void Reverb::process(float* left, float* right, int frames)
{
    if (!haveParams_ || idle()) {
        clearSlice(kClearPerBlock);
        return;
    }
    const double fadeStep = 1.0 / ramp_;
    Values& v = value_;
    for (int n = 0; n < frames; ++n) {
        if (rampLeft_ > 0) {
            if (--rampLeft_ == 0)
                v = target_;
            else
                for (int i = 0; i < kRamped; ++i)
                    v[i] += step_[i];
        }
        const double x = 0.5 * (double(left[n]) + double(right[n])) * input_.next();
        inputState_ = x + v[kInputDamp] * (inputState_ - x);

        double earlyLeft = 0, earlyRight = 0;
        for (int k = 0; k < kTaps; ++k) {
            const double tap = taps_[k].read(preDelay_, fadeStep);
            earlyLeft += tap * v[kTapLeft + k];
            earlyRight += tap * v[kTapRight + k];
        }
        double late = lateTap_.read(preDelay_, fadeStep);
        preDelay_.push(static_cast<float>(inputState_));
        for (std::size_t a = 0; a < allPass_.size(); ++a) {
            const double delayed = allPass_[a].at(allPassDelay_[a]);
            const double w = late + v[kAllPass] * delayed;
            late = delayed - v[kAllPass] * w;
            allPass_[a].push(static_cast<float>(w));
        }

        double y[kLines];
        double outLeft = 0, outRight = 0;
        for (int i = 0; i < kLines; ++i) {
            const double o = lineTaps_[i].read(lines_[i], fadeStep);
            dampState_[i] = o + v[kLineDamp + i] * (dampState_[i] - o);
            y[i] = v[kLineGain + i] * dampState_[i];
            outLeft += kOutLeft[i] * y[i];
            outRight += kOutRight[i] * y[i];
        }
        const double c = v[kMixCos], s = v[kMixSin];
        for (int span = 1; span < kLines; span <<= 1)
            for (int i = 0; i < kLines; ++i)
                if ((i & span) == 0)
                    rotate(y[i], y[i + span], c, s);
        const double feed = late * v[kLateGain] * kNorm;
        for (int i = 0; i < kLines; ++i)
            lines_[i].push(static_cast<float>(y[i] + ((i & 1) ? -feed : feed)));

        const double wet = wet_.next();
        left[n] = static_cast<float>(left[n] + wet * (earlyLeft + outLeft * kNorm));
        right[n] = static_cast<float>(right[n] + wet * (earlyRight + outRight * kNorm));
    }
    inputState_ = flushTiny(inputState_);
    for (double& d : dampState_)
        d = flushTiny(d);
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
    for (double d : dampState_)
        m = std::max(m, std::fabs(d));
    for (const Line* line : {&preDelay_, &allPass_[0], &allPass_[1]})
        for (float x : line->data)
            m = std::max(m, double(std::fabs(x)));
    for (const Line& line : lines_)
        for (float x : line.data)
            m = std::max(m, double(std::fabs(x)));
    return m;
}

} // namespace dsp::detail
