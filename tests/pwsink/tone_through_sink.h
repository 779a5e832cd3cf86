#pragma once
// A 1 kHz tone played to the card's sink (paplay) and what reaches the test server's null sink
// recorded from its monitor (parec), both streaming in real time for as long as the object lives.
// What is recorded is measured in blocks of 100 ms (100 whole periods of the tone, so a block's
// level does not depend on where it starts), relative to the level of the tone as played.

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <numbers>
#include <string>
#include <vector>

#include "background_program.h"
#include "sound_server.h"

namespace pwsinktest {

class ToneThroughSink {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr unsigned kRate = 48000, kChannels = 2, kBlockFrames = 4800, kPeriodFrames = 48;
    static constexpr float kAmplitude = 0.25f;
    static constexpr std::size_t kSteadyBlocks = 5; // half a second in a row counts as settled

    // Plays to the sink `sinkName`, records from `monitor`; the programs' messages go to files in `logDir`.
    ToneThroughSink(const std::string& sinkName, const std::string& monitor,
                    const std::filesystem::path& logDir)
        : player_({wavetest::SoundServer::findProgram("paplay"), "--raw", "--format=float32le",
                   "--rate=48000", "--channels=2", "--latency-msec=100", "--device=" + sinkName},
                  logDir / "paplay.log", testsupport::BackgroundProgram::kInput),
          recorder_({wavetest::SoundServer::findProgram("parec"), "--raw", "--format=float32le",
                     "--rate=48000", "--channels=2", "--latency-msec=100", "--device=" + monitor},
                    logDir / "parec.log", testsupport::BackgroundProgram::kOutput)
    {
    }

    bool started() const { return player_.started() && recorder_.started(); }

    // Plays and records until the levels of the last kSteadyBlocks blocks (in dB relative to the
    // tone) all satisfy `near`; false when they do not within `timeout`, or the player or the
    // recorder ended.
    template <typename Near> bool settles(Near near, std::chrono::seconds timeout = std::chrono::seconds(20))
    {
        const auto deadline = Clock::now() + timeout;
        auto steady = [&] {
            if (levels_.size() < kSteadyBlocks)
                return false;
            for (std::size_t i = levels_.size() - kSteadyBlocks; i < levels_.size(); ++i)
                if (!near(levels_[i]))
                    return false;
            return true;
        };
        levels_.clear(); // only what is heard from now on counts
        while (!steady()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            pollfd fds[2] = {{player_.input(), POLLOUT, 0}, {recorder_.output(), POLLIN, 0}};
            if (::poll(fds, 2, int(left.count())) < 0)
                return false;
            if ((fds[0].revents & (POLLERR | POLLHUP)) ||
                ((fds[1].revents & POLLHUP) && !(fds[1].revents & POLLIN)))
                return false;
            if ((fds[0].revents & POLLOUT) && !play())
                return false;
            if ((fds[1].revents & POLLIN) && !record())
                return false;
        }
        return true;
    }

    // The levels of the latest blocks, for a failure's message.
    std::string recentLevels() const
    {
        std::string text;
        const std::size_t first = levels_.size() > 20 ? levels_.size() - 20 : 0;
        for (std::size_t i = first; i < levels_.size(); ++i) {
            char level[16];
            std::snprintf(level, sizeof level, "%.1f ", levels_[i]);
            text += level;
        }
        return text.empty() ? "nothing recorded" : text + "dB";
    }

    std::string logs() const { return "\n--- paplay\n" + player_.log() + "\n--- parec\n" + recorder_.log(); }

private:
    bool play()
    {
        if (unwritten_ == 0) {
            for (std::size_t i = 0; i < kChunkFrames; ++i, ++frame_) {
                const double phase = 2 * std::numbers::pi * double(frame_ % kPeriodFrames) / kPeriodFrames;
                chunk_[i * kChannels] = chunk_[i * kChannels + 1] = kAmplitude * float(std::sin(phase));
            }
            unwritten_ = sizeof chunk_;
        }
        const char* from = reinterpret_cast<const char*>(chunk_.data()) + (sizeof chunk_ - unwritten_);
        const ssize_t n = ::write(player_.input(), from, unwritten_);
        if (n < 0)
            return errno == EAGAIN;
        unwritten_ -= std::size_t(n);
        return true;
    }

    bool record()
    {
        char buffer[16384];
        const ssize_t n = ::read(recorder_.output(), buffer, sizeof buffer);
        if (n <= 0)
            return false;
        recorded_.insert(recorded_.end(), buffer, buffer + n);
        constexpr std::size_t kBlockBytes = kBlockFrames * kChannels * sizeof(float);
        while (recorded_.size() >= kBlockBytes) {
            std::vector<float> block(kBlockFrames * kChannels);
            std::memcpy(block.data(), recorded_.data(), kBlockBytes);
            recorded_.erase(recorded_.begin(), recorded_.begin() + kBlockBytes);
            double sum = 0;
            for (std::size_t i = 0; i < kBlockFrames; ++i)
                sum += double(block[i * kChannels]) * block[i * kChannels];
            const double rms = std::sqrt(sum / kBlockFrames);
            const double tone = kAmplitude / std::numbers::sqrt2;
            levels_.push_back(rms > 0 ? 20 * std::log10(rms / tone) : -200.0);
        }
        return true;
    }

    testsupport::BackgroundProgram player_;
    testsupport::BackgroundProgram recorder_;
    static constexpr std::size_t kChunkFrames = 1024;
    std::array<float, kChunkFrames * kChannels> chunk_{};
    std::size_t unwritten_ = 0; // bytes at the end of chunk_ not written yet
    std::uint64_t frame_ = 0;
    std::vector<char> recorded_;
    std::vector<double> levels_;
};

} // namespace pwsinktest
