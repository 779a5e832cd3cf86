// The card's effects as a sound device, timed the way a listener meets them: nubrexd runs as its
// own process, the equalizer is changed while a program plays a tone through the ALSA device
// "ostrel" at the pace of a sound card, and what reached the device is examined.
//
//   figure dsp-write-to-sound <ms> ms        from a client's equalizer write (the request ostrelctl
//                                            makes, sent from here) to the tone at its new level
//                                            (within 1 dB), the worst of several changes; goal 50
//   figure dsp-ostrelctl-to-sound <ms> ms    the same from starting the ostrelctl program, whose
//                                            own start-up is part of it
//   figure dsp-plugin-latency <frames> frames  how much later a click leaves the plugin than it
//                                            went in, without key shift; goal 0 (nothing beyond
//                                            the period the program writes)
//
// The device is the build tree's (build/share/alsa/alsa.conf.d/50-ostrel.conf) with a "default"
// that records to a file over the "null" device; the pace comes from this program's own clock.

#include <alsa/asoundlib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "daemon_process.h"
#include "drvctl/driver_link.h"
#include "drvctl/equalizer.h"
#include "platform/devices.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr unsigned kRate = 48000, kChannels = 2, kBlock = 240; // 5 ms blocks
constexpr double kToneHz = 1000;                               // the centre of band 5
constexpr float kAmplitude = 0.25f;
constexpr int kChanges = 6;
constexpr unsigned kBlocksPerChange = 100; // half a second between changes

pid_t startOstrelctl(std::vector<std::string> args)
{
    const std::string program = (bench::programDir() / "ostrelctl").string();
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

bool ostrelctl(std::vector<std::string> args)
{
    const pid_t pid = startOstrelctl(std::move(args));
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class Device {
public:
    explicit Device(const char* name)
    {
        if (snd_pcm_open(&pcm_, name, SND_PCM_STREAM_PLAYBACK, 0) < 0 ||
            snd_pcm_set_params(pcm_, SND_PCM_FORMAT_FLOAT_LE, SND_PCM_ACCESS_RW_INTERLEAVED, kChannels, kRate,
                               0, 100000) < 0) {
            std::fprintf(stderr, "cannot open the ALSA device %s\n", name);
            std::exit(1);
        }
    }
    ~Device()
    {
        snd_pcm_drain(pcm_);
        snd_pcm_close(pcm_);
    }
    void write(const std::vector<float>& frames)
    {
        if (snd_pcm_writei(pcm_, frames.data(), frames.size() / kChannels) < 0) {
            std::fprintf(stderr, "writing to the ALSA device failed\n");
            std::exit(1);
        }
    }

private:
    snd_pcm_t* pcm_ = nullptr;
};

std::vector<float> recorded(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

double blockLevelDb(const std::vector<float>& samples, std::size_t block)
{
    double sum = 0;
    for (std::size_t i = block * kBlock; i < (block + 1) * kBlock; ++i)
        sum += double(samples[i * kChannels]) * samples[i * kChannels];
    return 10 * std::log10(sum / kBlock + 1e-30);
}

void sleepUntil(Clock::time_point when)
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
    timespec t{time_t(ns / 1000000000), long(ns % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

std::array<std::uint8_t, 4> word(std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

// How a change reaches the driver: a request from this process, or the ostrelctl program.
enum class Writer { Request, Ostrelctl };

// Plays the tone in 5 ms blocks at the pace of a sound card and toggles band 5 between -12 and
// 0 dB every half second; the worst time from the start of a change to the tone at its new
// level, in ms.
double writeToSound(const fs::path& recording, Writer how, drvctl::DriverLink& link)
{
    std::vector<Clock::time_point> written;
    std::vector<Clock::time_point> changeStarted;
    const unsigned blocks = kBlocksPerChange * (kChanges + 1);
    pid_t pending = -1;
    {
        Device device("ostrel");
        const Clock::time_point start = Clock::now();
        for (unsigned b = 0; b < blocks; ++b) {
            if (b > 0 && b % kBlocksPerChange == 0) {
                if (pending > 0)
                    ::waitpid(pending, nullptr, 0);
                const int gain = (b / kBlocksPerChange) % 2 == 1 ? -12 : 0;
                changeStarted.push_back(Clock::now());
                if (how == Writer::Ostrelctl)
                    pending = startOstrelctl({"eq", "5", std::to_string(gain)});
                else if (!link.SetEqualizer(drvctl::equalizerGainId(5), word(gain * 100)))
                    std::fprintf(stderr, "the equalizer write failed\n");
            }
            std::vector<float> frames(kBlock * kChannels);
            for (unsigned i = 0; i < kBlock; ++i) {
                const double t = double(b * kBlock + i) / kRate;
                frames[i * kChannels] = frames[i * kChannels + 1] =
                    kAmplitude * float(std::sin(2 * std::numbers::pi * kToneHz * t));
            }
            sleepUntil(start + std::chrono::microseconds(std::int64_t(b) * kBlock * 1000000 / kRate));
            device.write(frames);
            written.push_back(Clock::now());
        }
    }
    if (pending > 0)
        ::waitpid(pending, nullptr, 0);

    const auto samples = recorded(recording);
    if (samples.size() < std::size_t(blocks) * kBlock * kChannels) {
        std::fprintf(stderr, "the recording is short: %zu samples\n", samples.size());
        std::exit(1);
    }
    const double full = blockLevelDb(samples, kBlocksPerChange - 1);
    double worst = 0;
    for (int c = 0; c < kChanges; ++c) {
        const unsigned first = kBlocksPerChange * unsigned(c + 1);
        const double target = full - ((c % 2 == 0) ? 12.0 : 0.0);
        unsigned reached = first + kBlocksPerChange - 1; // not within the half second: all of it
        for (unsigned b = first; b < first + kBlocksPerChange; ++b) {
            if (std::abs(blockLevelDb(samples, b) - target) <= 1.0) {
                reached = b;
                break;
            }
        }
        worst = std::max(
            worst, std::chrono::duration<double, std::milli>(written[reached] - changeStarted[std::size_t(c)])
                       .count());
    }
    return worst;
}

// A click in silence through the plugin: where it comes out, relative to where it went in.
long pluginLatency(const fs::path& recording)
{
    constexpr std::size_t kFrames = kRate / 2, kClickAt = kRate / 10;
    std::vector<float> frames(kFrames * kChannels, 0.0f);
    frames[kClickAt * kChannels] = frames[kClickAt * kChannels + 1] = 0.5f;
    {
        Device device("ostrel");
        device.write(frames);
    }
    const auto samples = recorded(recording);
    std::size_t loudest = 0;
    for (std::size_t i = 0; i < samples.size() / kChannels; ++i)
        if (std::abs(samples[i * kChannels]) > std::abs(samples[loudest * kChannels]))
            loudest = i;
    return long(loudest) - long(kClickAt);
}

} // namespace

int main()
{
    const fs::path scratch = fs::temp_directory_path() / ("bench-dsp-plugin-" + std::to_string(::getpid()));
    fs::create_directories(scratch / "root");
    bench::DaemonProcess driver;
    if (!driver.start(fs::path(OSTREL_SOURCE_DIR) / "sim/machines/default.json", scratch))
        return 1;
    ::setenv("OSTREL_RUNTIME_DIR", driver.runtimeDir().c_str(), 1);
    ::setenv("OSTREL_ROOT", (scratch / "root").c_str(), 1);

    const fs::path recording = scratch / "recorded.raw";
    const fs::path config = scratch / "alsa.conf";
    std::ofstream(config)
        << "<" << (bench::programDir().parent_path() / "share/alsa/alsa.conf.d/50-ostrel.conf").string()
        << ">\npcm.default {\n  type file\n  slave.pcm { type null }\n  file \"" << recording.string()
        << "\"\n  format \"raw\"\n}\n";
    ::setenv("ALSA_CONFIG_PATH", config.c_str(), 1);

    if (!ostrelctl({"eq", "on"})) {
        std::fprintf(stderr, "ostrelctl could not switch the equalizer on\n");
        return 1;
    }
    auto devices = platform::makeRuntimeDirDevices(driver.runtimeDir());
    drvctl::DriverLink link(*devices);
    if (!link.InitAudioDevice()) {
        std::fprintf(stderr, "the driver's wave device was not found\n");
        return 1;
    }
    const double request = writeToSound(recording, Writer::Request, link);
    const double program = writeToSound(recording, Writer::Ostrelctl, link);
    const long latency = pluginLatency(recording);
    std::error_code ec;
    fs::remove_all(scratch, ec);

    std::printf("figure dsp-write-to-sound %.1f ms\n", request);
    std::printf("figure dsp-ostrelctl-to-sound %.1f ms\n", program);
    std::printf("figure dsp-plugin-latency %ld frames\n", latency);
    return 0;
}
