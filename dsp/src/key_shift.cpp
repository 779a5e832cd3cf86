/*
 * Interleaves each block, feeds it to the active pitch shifters and replaces the input with what
 * their rings hold. At rest current_ and next_ are equal and at most one shifter runs; during a
 * change both sides run until the fade hands over. prepare() must come first, and a block must not
 * exceed kBlockFrames, the size of the working buffers.
 */
#include "key_shift.h"

#include <SoundTouch.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace dsp::detail {
namespace {

// Fixed sequence and seek windows: SoundTouch would otherwise pick them from the tempo, and a new
// choice may grow its buffers on the audio thread.
constexpr int kSequenceMs = 40;
constexpr int kSeekWindowMs = 12;
constexpr int kAntiAliasTaps = 32; // plenty for whole-tone steps, half the default's cost
constexpr int kOverlapMs = 8;
constexpr double kWarmUpSeconds = 0.25;
constexpr int kHeadroomFrames = 16384;

} // namespace

// Defined here, where SoundTouch is a complete type: unique_ptr cannot delete it from the header's
// forward declaration.
KeyShift::KeyShift() = default;
KeyShift::~KeyShift() = default;

void KeyShift::Path::clear()
{
    shifter->clear();
    head = size = 0;
    primed = false;
}

// The shifter's output goes straight into the ring's free space, a contiguous run at a time.
void KeyShift::Path::feed(const float* interleaved, int frames, std::vector<float>& scratch)
{
    shifter->putSamples(interleaved, static_cast<unsigned>(frames));
    const std::size_t capacity = fifo.size() / 2;
    const auto chunk = static_cast<unsigned>(scratch.size() / 2);
    for (;;) {
        const unsigned available = shifter->numSamples();
        if (available == 0)
            break;
        // With the ring full, room below would be 0 and the loop would never drain the shifter, so
        // space is made first.
        if (size == capacity) { // cannot happen with a steady input; drop the oldest frames
            const std::size_t dropped = std::min<std::size_t>(available, chunk);
            head = (head + dropped) % capacity;
            size -= dropped;
        }
        const std::size_t tail = (head + size) % capacity;
        // Free space up to the physical end of the ring; the next turn continues at index 0. With
        // capacity 100, head 90 and size 4, tail is 94 and room 6, then tail is 0 and room 90.
        const std::size_t room = std::min(capacity - size, capacity - tail);
        size += shifter->receiveSamples(fifo.data() + 2 * tail,
                                        static_cast<unsigned>(std::min<std::size_t>(room, chunk)));
    }
}

void KeyShift::Path::pop(float* left, float* right, int frames)
{
    const std::size_t capacity = fifo.size() / 2;
    const std::size_t taken = std::min(static_cast<std::size_t>(frames), size);
    // Frames before the wrap; the second loop takes the rest from the start of the ring.
    const std::size_t first = std::min(taken, capacity - head);
    const float* run = fifo.data() + 2 * head;
    for (std::size_t i = 0; i < first; ++i) {
        left[i] = run[2 * i];
        right[i] = run[2 * i + 1];
    }
    for (std::size_t i = first; i < taken; ++i) {
        left[i] = fifo[2 * (i - first)];
        right[i] = fifo[2 * (i - first) + 1];
    }
    // An underrun plays silence rather than stale sound.
    std::fill(left + taken, left + frames, 0.0f);
    std::fill(right + taken, right + frames, 0.0f);
    head = (head + taken) % capacity;
    size -= taken;
}

void KeyShift::prepare(double sampleRate)
{
    sampleRate_ = sampleRate;
    interleaved_.assign(2 * kBlockFrames, 0.0f);
    scratch_.assign(2 * 4096, 0.0f);
    std::minstd_rand noise(7);
    std::uniform_real_distribution<float> sample(-0.5f, 0.5f);
    std::vector<float> warm(2 * kBlockFrames);
    int prime = 0;
    for (int steps = -kMaxSteps; steps <= kMaxSteps; ++steps) {
        if (steps == 0)
            continue;
        Path& path = paths_[static_cast<std::size_t>(pathFor(steps))];
        path.shifter = std::make_unique<soundtouch::SoundTouch>();
        soundtouch::SoundTouch& st = *path.shifter;
        st.setChannels(2);
        st.setSampleRate(static_cast<unsigned>(sampleRate));
        st.setSetting(SETTING_USE_QUICKSEEK, 1);
        st.setSetting(SETTING_SEQUENCE_MS, kSequenceMs);
        st.setSetting(SETTING_SEEKWINDOW_MS, kSeekWindowMs);
        st.setSetting(SETTING_OVERLAP_MS, kOverlapMs);
        st.setSetting(SETTING_AA_FILTER_LENGTH, kAntiAliasTaps);
        st.setPitchSemiTones(steps);
        // A maximum over all steps, so that one priming length serves every path and the reported
        // latency does not depend on the step.
        prime = std::max(prime, st.getSetting(SETTING_INITIAL_LATENCY) +
                                    st.getSetting(SETTING_NOMINAL_OUTPUT_SEQUENCE) + kBlockFrames);
        path.fifo.assign(2 * static_cast<std::size_t>(4 * prime + 4 * kBlockFrames + 8192), 0.0f);
        // One run grows every internal buffer to what a stream needs, and one chunk far larger
        // than a block grows them beyond anything a stream of blocks reaches.
        for (int done = 0; done < kWarmUpSeconds * sampleRate; done += kBlockFrames) {
            for (float& s : warm)
                s = sample(noise);
            path.feed(warm.data(), kBlockFrames, scratch_);
            // Drops the output but keeps the shifter's state, so its buffers grow as in an
            // unbroken stream.
            path.head = path.size = 0;
        }
        std::vector<float> large(2 * kHeadroomFrames);
        for (float& s : large)
            s = sample(noise);
        path.feed(large.data(), kHeadroomFrames, scratch_);
        path.clear();
    }
    primeFrames_ = prime;
    reset();
}

// Returns to dry without a fade. The chosen step is forgotten, after prepare() too, and has to be
// set again.
void KeyShift::reset()
{
    for (Path& path : paths_)
        if (path.shifter)
            path.clear();
    current_ = next_ = kDry;
    havePending_ = false;
    fade_.reset(0);
}

void KeyShift::setSteps(int steps)
{
    const int path = pathFor(std::clamp(steps, -kMaxSteps, kMaxSteps));
    if (next_ != current_) {
        // A later request overwrites this one. If it equals next_, startNext() will find it
        // already current and do nothing.
        pending_ = path; // the change under way finishes first
        havePending_ = true;
        return;
    }
    startNext(path);
}

void KeyShift::startNext(int path)
{
    if (path == current_)
        return;
    next_ = path;
    // Priming must count only output made from here on.
    if (path != kDry)
        paths_[static_cast<std::size_t>(path)].clear();
    fade_.reset(0);
}

void KeyShift::output(int path, float* left, float* right, int frames)
{
    if (path != kDry)
        paths_[static_cast<std::size_t>(path)].pop(left, right, frames);
}

void KeyShift::process(float* left, float* right, int frames)
{
    if (idle())
        return;
    for (int i = 0; i < frames; ++i) {
        interleaved_[2 * i] = left[i];
        interleaved_[2 * i + 1] = right[i];
    }
    // When settled, kDry takes the second place so that the same shifter is not fed the block
    // twice.
    for (int path : {current_, next_ != current_ ? next_ : kDry})
        if (path != kDry) {
            Path& p = paths_[static_cast<std::size_t>(path)];
            p.feed(interleaved_.data(), frames, scratch_);
            // Stays set once reached, because popping during the fade can take size back below
            // primeFrames_.
            p.primed = p.primed || p.size >= static_cast<std::size_t>(primeFrames_);
        }

    if (next_ == current_) {
        output(current_, left, right, frames);
        return;
    }
    // Dry needs no run-up, so a fade to it starts in this block. A shifter is fed but not popped
    // until primed, while the current path plays on.
    const bool nextReady = next_ == kDry || paths_[static_cast<std::size_t>(next_)].primed;
    if (nextReady && !fade_.moving() && fade_.value() == 0)
        fade_.setTarget(1, rampSamples(sampleRate_));
    if (nextReady) {
        // Copied before the current path overwrites left and right: when next_ is dry, this copy
        // of the input is the new signal.
        std::copy_n(left, frames, nextLeft_.data());
        std::copy_n(right, frames, nextRight_.data());
        output(next_, nextLeft_.data(), nextRight_.data(), frames);
    }
    output(current_, left, right, frames);
    if (!nextReady)
        return;
    for (int i = 0; i < frames; ++i) {
        const float toNext = static_cast<float>(fade_.next());
        left[i] += toNext * (nextLeft_[i] - left[i]);
        right[i] += toNext * (nextRight_[i] - right[i]);
    }
    // A fade that ends inside a block holds at 1, so the remaining frames are already the new
    // path. At 48 kHz the ramp is 960 samples; in 256-frame blocks it ends 192 frames into the
    // fourth.
    if (!fade_.moving()) {
        const int finished = current_;
        current_ = next_;
        if (finished != kDry)
            paths_[static_cast<std::size_t>(finished)].clear();
        fade_.reset(0);
        // Comes after current_ is updated, since startNext() compares the request with it.
        if (havePending_) {
            havePending_ = false;
            startNext(pending_);
        }
    }
}

int KeyShift::latencyFrames() const
{
    // During a change this is still the outgoing path's figure; it switches when the fade
    // completes.
    return current_ == kDry ? 0 : primeFrames_;
}

} // namespace dsp::detail
