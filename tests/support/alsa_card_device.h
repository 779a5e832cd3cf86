#pragma once
// The card's ALSA device in the tests: the build tree's copy of the configuration snippet (which
// loads the plugin from the build tree) in an ALSA configuration of the test's own, whose
// "default" records what reaches it, raw, over the "null" device (which takes every frame at
// once, so nothing waits for real time). Plus a playback writer and the measurements the tests
// make on what was recorded.

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "sandbox.h"
#include "scoped_env.h"

namespace cardtest {

namespace fs = std::filesystem;

class CardDevice {
public:
    // `extra`: more configuration after the snippet and "default" (further test devices).
    explicit CardDevice(const std::string& extra = {})
        : config_(testsupport::sandbox().base / ("alsa-" + std::to_string(++count_) + ".conf")),
          recording_(testsupport::sandbox().base / "recorded.raw")
    {
        std::ofstream(config_) << "<" OSTREL_ALSA_SNIPPET ">\n"
                               << "pcm.default {\n  type file\n  slave.pcm { type null }\n  file \""
                               << recording_.string() << "\"\n  format \"raw\"\n}\n"
                               << extra;
        env_.emplace("ALSA_CONFIG_PATH", config_.c_str());
    }

    const fs::path& recording() const { return recording_; }

    template <typename Sample> std::vector<Sample> recorded() const
    {
        std::ifstream in(recording_, std::ios::binary);
        std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::vector<Sample> samples(bytes.size() / sizeof(Sample));
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(Sample));
        return samples;
    }

private:
    // A new file each time: ALSA reloads its configuration when the file list changes, but not
    // for a file rewritten within the same second.
    static inline int count_ = 0;
    fs::path config_;
    fs::path recording_;
    std::optional<testsupport::ScopedEnv> env_;
};

// A playback PCM in interleaved frames, written block by block; closed (after draining) when
// destroyed.
class Writer {
public:
    Writer(const char* device, snd_pcm_format_t format, unsigned channels, unsigned rate)
        : channels_(channels), frameBytes_(unsigned(snd_pcm_format_physical_width(format)) / 8 * channels)
    {
        error_ = snd_pcm_open(&pcm_, device, SND_PCM_STREAM_PLAYBACK, 0);
        if (error_ == 0)
            error_ =
                snd_pcm_set_params(pcm_, format, SND_PCM_ACCESS_RW_INTERLEAVED, channels, rate, 0, 100000);
    }
    ~Writer() { close(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    int error() const { return error_; }

    // Writes `frames` frames from `data`; false when ALSA refused.
    bool write(const void* data, std::size_t frames)
    {
        const auto* bytes = static_cast<const char*>(data);
        while (frames > 0) {
            const snd_pcm_sframes_t n = snd_pcm_writei(pcm_, bytes, frames);
            if (n < 0 && snd_pcm_recover(pcm_, int(n), 1) < 0)
                return false;
            if (n > 0) {
                frames -= std::size_t(n);
                bytes += std::size_t(n) * frameBytes_;
            }
        }
        return true;
    }
    template <typename Sample> bool write(const std::vector<Sample>& interleaved)
    {
        return write(interleaved.data(), interleaved.size() / channels_);
    }

    void close()
    {
        if (!pcm_)
            return;
        if (error_ == 0)
            snd_pcm_drain(pcm_);
        snd_pcm_close(pcm_);
        pcm_ = nullptr;
    }

private:
    snd_pcm_t* pcm_ = nullptr;
    int error_ = 0;
    unsigned channels_;
    unsigned frameBytes_;
};

// `frames` frames of a sine of `hertz` at `amplitude` in every one of `channels` channels,
// continuing from frame `start`.
inline std::vector<float> tone(double hertz, float amplitude, unsigned rate, unsigned channels,
                               std::size_t frames, std::size_t start = 0)
{
    std::vector<float> out(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        const float v =
            amplitude * float(std::sin(2 * std::numbers::pi * hertz * double(start + i) / double(rate)));
        for (unsigned c = 0; c < channels; ++c)
            out[i * channels + c] = v;
    }
    return out;
}

// RMS level in dB (full scale 1.0) of one channel over frames [first, first + count).
inline double levelDb(const std::vector<float>& interleaved, unsigned channels, unsigned channel,
                      std::size_t first, std::size_t count)
{
    double sum = 0;
    for (std::size_t i = first; i < first + count; ++i) {
        const double v = interleaved[i * channels + channel];
        sum += v * v;
    }
    return 10 * std::log10(sum / double(count) + 1e-30);
}

} // namespace cardtest
