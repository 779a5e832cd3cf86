// The CPU ostrel-sink takes while a tone plays through it with every effect on, against PipeWire's
// own filter-chain module running its builtin biquad equalizer on the same tone, in the same run:
//
//   figure pwsink-cpu-ratio <x> ratio       ostrel-sink's CPU time over the filter chain's, over the
//                                           same five seconds of the same tone
//   figure pwsink-cpu <percent> percent     ostrel-sink's CPU time over those five seconds of wall
//                                           time (100 = one core)
//   figure pwsink-cpu-keyshift <percent> percent   the same with the key shifted by +2 as well
// Each figure is the median of kRounds such windows.
//
// Both run on a private PipeWire server (with WirePlumber and its PulseAudio service, a null sink
// as the output; tests/support/sound_server.h): nubrexd with the environment "Concert Hall", voice
// cancellation, automatic gain control and all ten equalizer bands on, key shift off (then on for
// the last figure), in stereo; ostrel-sink following it; and `pipewire -c` on a configuration
// that loads libpipewire-module-filter-chain with ten bq_peaking nodes per channel at the card's
// band frequencies, as a sink of its own. paplay plays the same 1 kHz tone to each sink at once.
// CPU time is what the kernel counts for every thread of each process (schedstat).

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "background_program.h"
#include "daemon_process.h"
#include "sound_server.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr unsigned kRate = 48000, kChannels = 2;
constexpr int kToneSeconds = 45;
constexpr auto kWarmUp = std::chrono::seconds(2);
constexpr auto kWindow = std::chrono::seconds(5);
constexpr int kRounds = 3;
constexpr int kBands[10] = {31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
constexpr int kBandGains[10] = {6, 4, 2, 0, -2, -4, -2, 0, 2, 4}; // dB, the same on both sides
constexpr const char* kFilterChainSink = "bench_eq";

bool ostrelctl(std::vector<std::string> args)
{
    args.insert(args.begin(), (bench::programDir() / "ostrelctl").string());
    testsupport::BackgroundProgram program(args, "/dev/null");
    return program.started() && program.wait() == 0;
}

// CPU time of every thread of `pid` so far, in seconds.
double cpuSeconds(pid_t pid)
{
    const fs::path tasks = fs::path("/proc") / std::to_string(pid) / "task";
    double total = 0;
    std::error_code error;
    for (const auto& task : fs::directory_iterator(tasks, error)) {
        std::ifstream in(task.path() / "schedstat");
        unsigned long long ns = 0;
        if (in >> ns)
            total += double(ns) * 1e-9;
    }
    return total;
}

void writeTone(const fs::path& file)
{
    std::ofstream out(file, std::ios::binary);
    std::vector<float> second(kRate * kChannels);
    for (unsigned i = 0; i < kRate; ++i)
        second[i * kChannels] = second[i * kChannels + 1] =
            0.25f * float(std::sin(2 * std::numbers::pi * 1000.0 * i / kRate));
    for (int s = 0; s < kToneSeconds; ++s)
        out.write(reinterpret_cast<const char*>(second.data()),
                  std::streamsize(second.size() * sizeof(float)));
}

// A client configuration for `pipewire -c`: the filter chain as a stereo sink, ten peaking bands
// in a row on each channel, its output to the default output like ostrel-sink's.
void writeFilterChain(const fs::path& file)
{
    std::ofstream out(file);
    out << "context.properties = { log.level = 2 }\n"
           "context.spa-libs = {\n"
           "  audio.convert.* = audioconvert/libspa-audioconvert\n"
           "  support.*       = support/libspa-support\n"
           "}\n"
           "context.modules = [\n"
           "  { name = libpipewire-module-rt flags = [ ifexists nofail ] }\n"
           "  { name = libpipewire-module-protocol-native }\n"
           "  { name = libpipewire-module-client-node }\n"
           "  { name = libpipewire-module-adapter }\n"
           "  { name = libpipewire-module-filter-chain\n"
           "    args = {\n"
           "      node.description = \"Bench equalizer\"\n"
           "      media.name = \"Bench equalizer\"\n"
           "      filter.graph = {\n"
           "        nodes = [\n";
    for (int b = 0; b < 10; ++b)
        out << "          { type = builtin name = band" << b
            << " label = bq_peaking control = { \"Freq\" = " << kBands[b]
            << " \"Q\" = 1.4 \"Gain\" = " << kBandGains[b] << " } }\n";
    out << "        ]\n"
           "        links = [\n";
    for (int b = 0; b + 1 < 10; ++b)
        out << "          { output = \"band" << b << ":Out\" input = \"band" << b + 1 << ":In\" }\n";
    out << "        ]\n"
           "      }\n"
           "      audio.channels = 2\n"
           "      audio.position = [ FL FR ]\n"
           "      capture.props = { node.name = \""
        << kFilterChainSink
        << "\" media.class = Audio/Sink }\n"
           "      playback.props = { node.name = \""
        << kFilterChainSink
        << ".output\" node.passive = true }\n"
           "    }\n"
           "  }\n"
           "]\n";
}

// The sink `name` is there, and in `state` (RUNNING, IDLE, SUSPENDED) unless that is empty. The
// lines of `pactl list short sinks` are index, name, driver, format, state.
bool sinkIs(wavetest::SoundServer& server, const std::string& name, const std::string& state)
{
    const std::string sinks = server.command({"pactl", "list", "short", "sinks"}).text;
    const std::size_t at = sinks.find("\t" + name + "\t");
    if (at == std::string::npos)
        return false;
    const std::size_t end = sinks.find('\n', at);
    const std::string line = sinks.substr(at, end == std::string::npos ? std::string::npos : end - at);
    return state.empty() || line.find(state) != std::string::npos;
}

bool fail(const std::string& what, const std::string& detail = {})
{
    std::fprintf(stderr, "bench-pwsink: %s\n%s\n", what.c_str(), detail.c_str());
    return false;
}

struct Cpu {
    double sink = 0;
    double filterChain = 0;
    double wall = 0;
};

Cpu window(pid_t sink, pid_t filterChain)
{
    const double sink0 = cpuSeconds(sink), chain0 = cpuSeconds(filterChain);
    const auto start = Clock::now();
    std::this_thread::sleep_for(kWindow);
    Cpu cpu;
    cpu.wall = std::chrono::duration<double>(Clock::now() - start).count();
    cpu.sink = cpuSeconds(sink) - sink0;
    cpu.filterChain = cpuSeconds(filterChain) - chain0;
    return cpu;
}

// The median of kRounds windows: ostrel-sink's share of a core and its time over the filter chain's.
struct Figures {
    double percent = 0;
    double ratio = 0;
};

Figures measure(pid_t sink, pid_t filterChain)
{
    std::vector<double> percents, ratios;
    for (int r = 0; r < kRounds; ++r) {
        const Cpu cpu = window(sink, filterChain);
        std::printf("ostrel-sink %.3f s, filter chain %.3f s of CPU in %.1f s\n", cpu.sink, cpu.filterChain,
                    cpu.wall);
        percents.push_back(100 * cpu.sink / cpu.wall);
        ratios.push_back(cpu.filterChain > 0 ? cpu.sink / cpu.filterChain : 0);
    }
    std::sort(percents.begin(), percents.end());
    std::sort(ratios.begin(), ratios.end());
    return {percents[kRounds / 2], ratios[kRounds / 2]};
}

bool run(const fs::path& scratch)
{
    bench::DaemonProcess driver;
    if (!driver.start(fs::path(OSTREL_SOURCE_DIR) / "sim/machines/default.json", scratch))
        return false;
    ::setenv("OSTREL_RUNTIME_DIR", driver.runtimeDir().c_str(), 1);
    ::setenv("OSTREL_ROOT", (scratch / "root").c_str(), 1);
    for (const auto& command : std::vector<std::vector<std::string>>{{"speakers", "2"},
                                                                     {"env", "Concert Hall"},
                                                                     {"voice", "on"},
                                                                     {"agc", "on"},
                                                                     {"key", "0"},
                                                                     {"eq", "on"}})
        if (!ostrelctl(command))
            return fail("ostrelctl " + command[0] + " failed");
    for (int b = 0; b < 10; ++b)
        if (!ostrelctl({"eq", std::to_string(b), std::to_string(kBandGains[b])}))
            return fail("ostrelctl eq " + std::to_string(b) + " failed");

    if (const auto missing = wavetest::SoundServer::missingPrograms(); !missing.empty())
        return fail("no " + missing.front() + " here (scripts/setup installs it)");
    wavetest::SoundServer server(scratch / "sound");
    if (!server.ready())
        return fail("the sound server did not start", server.error());

    testsupport::BackgroundProgram sink({(bench::programDir() / "ostrel-sink").string()},
                                        scratch / "ostrel-sink.log");
    writeFilterChain(scratch / "filter-chain.conf");
    testsupport::BackgroundProgram chain(
        {wavetest::SoundServer::findProgram("pipewire"), "-c", (scratch / "filter-chain.conf").string()},
        scratch / "filter-chain.log");
    if (!server.waitUntil(
            [&] { return sinkIs(server, "ostrel_ac97", "") && sinkIs(server, kFilterChainSink, ""); }) ||
        !sink.started() || !chain.started())
        return fail("the sinks did not appear", sink.log() + chain.log() + server.logs());

    writeTone(scratch / "tone.raw");
    auto play = [&](const std::string& target) {
        return std::make_unique<testsupport::BackgroundProgram>(
            std::vector<std::string>{wavetest::SoundServer::findProgram("paplay"), "--raw",
                                     "--format=float32le", "--rate=48000", "--channels=2",
                                     "--device=" + target, (scratch / "tone.raw").string()},
            scratch / ("paplay-" + target + ".log"));
    };
    auto toSink = play("ostrel_ac97");
    auto toChain = play(kFilterChainSink);
    if (!server.waitUntil([&] {
            return sinkIs(server, "ostrel_ac97", "RUNNING") && sinkIs(server, kFilterChainSink, "RUNNING");
        }))
        return fail("the tone did not play through both sinks",
                    server.command({"pactl", "list", "short", "sinks"}).text + toSink->log() +
                        toChain->log() + sink.log() + chain.log() + server.logs());
    std::this_thread::sleep_for(kWarmUp); // past the start of the streams and the effects' fades

    const Figures plain = measure(sink.pid(), chain.pid());
    if (!ostrelctl({"key", "2"}))
        return fail("ostrelctl key 2 failed");
    std::this_thread::sleep_for(kWarmUp);
    const Figures shifted = measure(sink.pid(), chain.pid());
    if (plain.ratio <= 0)
        return fail("the filter chain took no CPU time", chain.log());

    std::printf("figure pwsink-cpu-ratio %.2f ratio\n", plain.ratio);
    std::printf("figure pwsink-cpu %.2f percent\n", plain.percent);
    std::printf("figure pwsink-cpu-keyshift %.2f percent\n", shifted.percent);
    return true;
}

} // namespace

int main()
{
    const fs::path scratch = fs::temp_directory_path() / ("bench-pwsink-" + std::to_string(::getpid()));
    fs::create_directories(scratch / "root");
    const bool ok = run(scratch);
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return ok ? 0 : 1;
}
