// The simulated wave recording device: no sound card, time from a virtual clock. It captures a
// signal anyone can compute (see makeSimulatedWaveRecorder), so tests can check recorded and
// saved sound sample by sample, and an hour of recording costs an hour of clock, not of waiting.
//
// Nothing runs on its own: whenever the device is asked something it catches up with the clock,
// appending the frames that have "arrived" since it last looked, in bounded chunks.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>

#include "../waverec_device.h"
#include "platform/virtual_clock.h"

namespace platform {
namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

// Frames of `rate` that have begun by `time` since the clock's zero.
std::uint64_t framesAt(VirtualClock::Duration time, std::uint32_t rate)
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(time).count();
    if (ns <= 0)
        return 0;
    // Whole seconds apart from the rest, so that hours of nanoseconds times the rate cannot overflow.
    constexpr std::uint64_t kPerSecond = 1'000'000'000;
    const auto t = std::uint64_t(ns);
    return t / kPerSecond * rate + t % kPerSecond * rate / kPerSecond;
}

class SimulatedRecorder final : public waverec::Device {
public:
    explicit SimulatedRecorder(const VirtualClock& clock) : clock_(clock) {}
    ~SimulatedRecorder() override { close(); }

protected:
    WaveRecError checkDevice() override { return WaveRecError::Ok; }

    WaveRecError startCapture(waverec::Spool& spool, const WaveRecFormat& format) override
    {
        format_ = format;
        capture_ = &spool;
        nextFrame_ = framesAt(clock_.now(), format.samplesPerSec);
        running_ = true;
        return WaveRecError::Ok;
    }

    WaveRecError startPlayback(const waverec::Spool& spool, const WaveRecFormat& format,
                               std::uint64_t from) override
    {
        format_ = format;
        playback_ = &spool;
        playStart_ = clock_.now();
        playFrom_ = from;
        playedTo_ = from;
        running_ = true;
        return WaveRecError::Ok;
    }

    void halt() override
    {
        catchUp();
        running_ = false;
        capture_ = nullptr;
        playback_ = nullptr;
    }

    Progress progress() override
    {
        catchUp();
        return {running_, playedTo_};
    }

    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds) override
    {
        // Time only moves when the clock's owner moves it; waiting here would change nothing.
        return done();
    }

private:
    void catchUp()
    {
        if (!running_)
            return;
        if (capture_)
            captureUpTo(framesAt(clock_.now(), format_.samplesPerSec));
        else if (playback_)
            playUpTo(framesAt(clock_.now() - playStart_, format_.samplesPerSec));
    }

    void captureUpTo(std::uint64_t dueFrame)
    {
        const std::size_t frameBytes = format_.blockAlign;
        const std::size_t sampleBytes = format_.bitsPerSample / 8u;
        const std::uint64_t roomFrames = (kMaxRecordingBytes - capture_->size()) / frameBytes;
        const std::uint64_t lastFrame = std::min(dueFrame, nextFrame_ + roomFrames);
        while (nextFrame_ < lastFrame) {
            const std::size_t frames =
                std::size_t(std::min<std::uint64_t>(lastFrame - nextFrame_, kChunkBytes / frameBytes));
            std::size_t at = 0;
            for (std::size_t f = 0; f < frames; ++f) {
                for (std::uint64_t c = 0; c < format_.channels; ++c) {
                    const std::uint64_t value = nextFrame_ + f + 1000 * c;
                    for (std::size_t b = 0; b < sampleBytes; ++b)
                        chunk_[at++] = std::byte((value >> (8 * b)) & 0xFF);
                }
            }
            if (capture_->append(std::span(chunk_).first(at))) {
                running_ = false; // the disk is full: recording ends with what it holds
                return;
            }
            nextFrame_ += frames;
        }
        if (nextFrame_ < dueFrame)
            running_ = false; // the recording is as long as a wave file can be
    }

    void playUpTo(std::uint64_t framesElapsed)
    {
        const std::uint64_t end = playback_->size();
        const std::uint64_t left = end - playFrom_;
        playedTo_ = playFrom_ + std::min<std::uint64_t>(framesElapsed * format_.blockAlign, left);
        if (playedTo_ >= end)
            running_ = false;
    }

    const VirtualClock& clock_;
    WaveRecFormat format_;
    bool running_ = false;

    waverec::Spool* capture_ = nullptr;
    std::uint64_t nextFrame_ = 0; // the input frame that arrives next
    std::array<std::byte, kChunkBytes> chunk_{};

    const waverec::Spool* playback_ = nullptr;
    VirtualClock::Duration playStart_{};
    std::uint64_t playFrom_ = 0;
    std::uint64_t playedTo_ = 0;
};

} // namespace

std::unique_ptr<WaveRecorder> makeSimulatedWaveRecorder(const VirtualClock& clock)
{
    return std::make_unique<SimulatedRecorder>(clock);
}

} // namespace platform
