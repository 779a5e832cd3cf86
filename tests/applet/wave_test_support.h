#pragma once
// Shared pieces of the test-sound player tests: a notify target that counts WM_TESTSOUND_DONE
// and lets a test wait for it, an ALSA configuration whose PCM records what is played, and
// helpers to make sounds and to read a six-channel stream back.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "platform/waveout.h"
#include "sandbox.h"
#include "wave_player.h"

namespace wavetest {

// Stands in for the page window: the player calls it on the wave output's thread.
class DoneCounter {
public:
    CWavePlayer::NotifyWindow target()
    {
        return [this](CWavePlayer* player) {
            std::lock_guard lock(mutex_);
            ++count_;
            last_ = player;
            posted_.notify_all();
        };
    }
    // Waits, with a generous deadline, for the count to reach `n`.
    bool waitFor(int n)
    {
        std::unique_lock lock(mutex_);
        return posted_.wait_for(lock, std::chrono::seconds(20), [&] { return count_ >= n; });
    }
    int count() const
    {
        std::lock_guard lock(mutex_);
        return count_;
    }
    CWavePlayer* lastPlayer() const
    {
        std::lock_guard lock(mutex_);
        return last_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    int count_ = 0;
    CWavePlayer* last_ = nullptr;
};

// An ALSA configuration in the sandbox with one PCM, "ostrel_capture": a "file" plugin that
// writes every frame played, raw, to a file in the sandbox, over a "null" slave that plays it
// nowhere (and at once, so tests do not wait for real time).
class AlsaCapture {
public:
    static constexpr const char* kDevice = "ostrel_capture";

    AlsaCapture()
        : config_(testsupport::sandbox().base / "alsa.conf"),
          output_(testsupport::sandbox().base / "played.raw")
    {
        std::ofstream(config_) << "pcm." << kDevice << " {\n  type file\n  slave.pcm { type null }\n  file \""
                               << output_.string() << "\"\n  format \"raw\"\n}\n";
        ::setenv("ALSA_CONFIG_PATH", config_.c_str(), 1);
    }
    ~AlsaCapture() { ::unsetenv("ALSA_CONFIG_PATH"); }

    std::vector<std::int16_t> played() const
    {
        std::ifstream in(output_, std::ios::binary);
        std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::vector<std::int16_t> samples(bytes.size() / 2);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = std::int16_t(std::uint16_t(std::uint8_t(bytes[2 * i])) |
                                      std::uint16_t(std::uint8_t(bytes[2 * i + 1])) << 8);
        return samples;
    }
    std::uintmax_t playedBytes() const
    {
        std::error_code error;
        const auto size = std::filesystem::file_size(output_, error);
        return error ? 0 : size;
    }

private:
    std::filesystem::path config_;
    std::filesystem::path output_;
};

// A recognisable sound: no sample is 0, so silence cannot pass for it.
inline std::vector<std::int16_t> rampSound(std::size_t count)
{
    std::vector<std::int16_t> s(count);
    for (std::size_t i = 0; i < count; ++i)
        s[i] = std::int16_t((int(i * 37 % 60000) - 30000) | 1);
    return s;
}

// Checks a stream of frames of `channels` samples: `sound` in `slot`, silence elsewhere, and
// nothing after the sound.
inline void expectSoundInSlot(const std::vector<std::int16_t>& stream, const std::vector<std::int16_t>& sound,
                              int channels, int slot)
{
    ASSERT_EQ(stream.size(), sound.size() * std::size_t(channels)) << "the whole sound and nothing more";
    for (std::size_t frame = 0; frame < sound.size(); ++frame) {
        for (int c = 0; c < channels; ++c) {
            const std::int16_t want = c == slot ? sound[frame] : 0;
            const std::int16_t got = stream[frame * std::size_t(channels) + std::size_t(c)];
            if (got != want) {
                ADD_FAILURE() << "frame " << frame << " channel " << c << ": " << got << " instead of "
                              << want;
                return;
            }
        }
    }
}

inline std::vector<std::int16_t> asSamples(const std::vector<std::byte>& bytes)
{
    std::vector<std::int16_t> out(bytes.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = std::int16_t(std::uint16_t(bytes[2 * i]) | std::uint16_t(bytes[2 * i + 1]) << 8);
    return out;
}

} // namespace wavetest
