// The mixer service as programs see it, with the simulated driver in a process of its own:
//  - one control read through a mixer handle (request to nubrexd, lookup, reply), best of many
//    rounds;
//  - change to arrival: this program sets a control, nubrexd passes the change on, and a watcher
//    process (forked from this one, holding its own mixer handle with a sink, polling its
//    notification descriptor and dispatching, as an event loop would) stamps the moment its sink
//    is called. Both stamps come from CLOCK_MONOTONIC, which all processes share. One change is in
//    flight at a time; median, 99th percentile and worst over a few hundred changes. Then the
//    same again while busy loops keep every processor loaded: the tail there is how long a
//    woken nubrexd and watcher wait for a processor.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "daemon_process.h"
#include "platform/mixer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kReadRounds = 30;
constexpr int kReadsPerRound = 500;
constexpr int kWarmUpChanges = 20;
constexpr int kChanges = 500;
// Under load the tail is what matters, so enough changes for a 99.9th percentile.
constexpr int kLoadedChanges = 2000;
// A change that has not arrived by then is lost, not late.
constexpr int kArrivalTimeoutMs = 5000;

std::int64_t monotonicNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// What the watcher tells this program for each notification; small enough for one atomic pipe
// write.
struct Arrival {
    std::uint32_t controlId = 0;
    std::int64_t ns = 0;
};

bool readFully(int fd, void* data, std::size_t size, int timeoutMs)
{
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1)
            return false;
        const ssize_t n = ::read(fd, bytes, size);
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The watcher process: opens the mixer with a sink, says it is ready (a zero record), then
// reports every notification with the time its sink saw it. Ends when this program kills it.
[[noreturn]] void watch(const fs::path& runtime, int out)
{
    struct Stamper final : platform::MixerNotificationSink {
        explicit Stamper(int fd) : fd(fd) {}
        void mixerControlChanged(const platform::MixerControlChange& change) override
        {
            const Arrival arrival{change.controlId, monotonicNs()};
            [[maybe_unused]] auto n = ::write(fd, &arrival, sizeof arrival);
        }
        int fd;
    } stamper(out);
    auto mixers = platform::makeRuntimeDirMixers(runtime);
    auto opened = mixers->open(0, &stamper);
    if (!opened)
        ::_exit(1);
    const Arrival ready{};
    if (::write(out, &ready, sizeof ready) != sizeof ready)
        ::_exit(1);
    for (;;) {
        pollfd p{opened.value->notificationFd(), POLLIN, 0};
        if (::poll(&p, 1, -1) == 1)
            opened.value->dispatchNotifications();
    }
}

struct Watcher {
    pid_t pid = -1;
    int in = -1; // its reports

    ~Watcher()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        if (in >= 0)
            ::close(in);
    }
};

bool startWatcher(Watcher& watcher, const fs::path& runtime)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    watcher.pid = ::fork();
    if (watcher.pid < 0)
        return false;
    if (watcher.pid == 0) {
        ::close(fds[0]);
        watch(runtime, fds[1]);
    }
    ::close(fds[1]);
    watcher.in = fds[0];
    Arrival ready;
    return readFully(watcher.in, &ready, sizeof ready, 30000) && ready.controlId == 0;
}

std::uint32_t surroundSwitch(platform::MixerHandle& handle)
{
    auto speakers = handle.lineByComponentType(platform::component::kDstSpeakers);
    for (std::uint32_t s = 0; speakers && s < speakers.value.connections; ++s) {
        auto line = handle.lineBySource(speakers.value.destination, s);
        if (line && line.value.shortName == "Surround")
            return handle.controlByType(line.value.lineId, platform::control_type::kOnOff).value.controlId;
    }
    return 0;
}

double microsecondsPerRead(platform::MixerHandle& handle, std::uint32_t control)
{
    double best = 1e30;
    for (int round = 0; round < kReadRounds; ++round) {
        const auto start = Clock::now();
        for (int i = 0; i < kReadsPerRound; ++i)
            if (!handle.values(control, 1, 0)) {
                std::fprintf(stderr, "bench-mixer: a read failed\n");
                std::exit(1);
            }
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        best = std::min(best, us / kReadsPerRound);
    }
    return best;
}

// Microseconds from the set to the watcher's sink, one per change; empty when a change was lost
// or reported for another control.
std::vector<double> changeToArrival(platform::MixerHandle& setter, std::uint32_t control, Watcher& watcher,
                                    int changes, std::uint32_t& flips)
{
    std::vector<double> latencies;
    for (int i = 0; i < changes; ++i) {
        const std::uint32_t value[] = {++flips % 2};
        const std::int64_t start = monotonicNs();
        if (setter.setValues(control, 1, 0, value) != platform::MixerResult::Success) {
            std::fprintf(stderr, "bench-mixer: a change failed\n");
            return {};
        }
        Arrival arrival;
        if (!readFully(watcher.in, &arrival, sizeof arrival, kArrivalTimeoutMs) ||
            arrival.controlId != control) {
            std::fprintf(stderr, "bench-mixer: change %d did not arrive\n", i);
            return {};
        }
        latencies.push_back(static_cast<double>(arrival.ns - start) / 1000.0);
    }
    return latencies;
}

// Busy loops in processes of their own, one per processor, at the priority of everything else:
// the machine is loaded while they run. Killed when the object goes.
class CpuHogs {
public:
    CpuHogs()
    {
        const long processors = std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
        for (long n = 0; n < processors; ++n) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                volatile std::uint64_t spin = 0;
                for (;;)
                    spin = spin + 1;
            }
            if (pid > 0)
                pids_.push_back(pid);
        }
    }
    ~CpuHogs()
    {
        for (pid_t pid : pids_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    std::size_t count() const { return pids_.size(); }

private:
    std::vector<pid_t> pids_;
};

// The value below which `fraction` of the sorted samples lie (nearest rank).
double percentile(const std::vector<double>& sorted, double fraction)
{
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

int run(const fs::path& scratch)
{
    // Both children are forked before anything here starts a thread.
    bench::DaemonProcess driver;
    if (!driver.start(fs::path(OSTREL_SOURCE_DIR) / "sim/machines/default.json", scratch))
        return 1;
    Watcher watcher;
    if (!startWatcher(watcher, driver.runtimeDir())) {
        std::fprintf(stderr, "bench-mixer: the watcher did not start\n");
        return 1;
    }
    auto mixers = platform::makeRuntimeDirMixers(driver.runtimeDir());
    auto setter = mixers->open(0, nullptr);
    const std::uint32_t control = setter ? surroundSwitch(*setter.value) : 0;
    if (!control) {
        std::fprintf(stderr, "bench-mixer: the default machine's mixer is not there\n");
        return 1;
    }
    const double read = microsecondsPerRead(*setter.value, control);
    std::uint32_t flips = 0;
    if (changeToArrival(*setter.value, control, watcher, kWarmUpChanges, flips).empty())
        return 1;
    auto latencies = changeToArrival(*setter.value, control, watcher, kChanges, flips);
    if (latencies.empty())
        return 1;
    std::sort(latencies.begin(), latencies.end());
    std::vector<double> loaded;
    std::size_t hogs = 0;
    {
        CpuHogs load;
        hogs = load.count();
        loaded = changeToArrival(*setter.value, control, watcher, kLoadedChanges, flips);
    }
    if (loaded.empty())
        return 1;
    std::sort(loaded.begin(), loaded.end());

    // The tail is the scheduler's: each change wakes nubrexd, then the watcher, and on a machine
    // with more runnable work than cores either may wait its turn. Say how busy it was.
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        char load[64] = {};
        if (std::fgets(load, sizeof load, f))
            std::printf("load average: %s", load);
        std::fclose(f);
    }
    std::printf("control read round trip to nubrexd (best of %d x %d): %.2f us\n", kReadRounds,
                kReadsPerRound, read);
    std::printf("change here -> nubrexd -> watcher process, %d changes: best %.1f us\n", kChanges,
                latencies.front());
    std::printf("figure mixer-read-roundtrip %.2f us\n", read);
    std::printf("figure mixer-notify-median %.1f us\n", percentile(latencies, 0.5));
    std::printf("figure mixer-notify-p99 %.1f us\n", percentile(latencies, 0.99));
    std::printf("figure mixer-notify-worst %.1f us\n", latencies.back());
    std::printf("with %zu busy loops beside it, %d changes: median %.1f us, worst %.1f us\n", hogs,
                kLoadedChanges, percentile(loaded, 0.5), loaded.back());
    std::printf("figure mixer-notify-p99-loaded %.1f us\n", percentile(loaded, 0.99));
    std::printf("figure mixer-notify-p999-loaded %.1f us\n", percentile(loaded, 0.999));
    return 0;
}

} // namespace

int main()
{
    char pattern[] = "/tmp/bench-mixer-XXXXXX";
    if (!::mkdtemp(pattern)) {
        std::perror("bench-mixer: mkdtemp");
        return 1;
    }
    const fs::path scratch = pattern;
    const int status = run(scratch);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return status;
}
