// The mixer service against the simulated driver running in-process (its own thread):
//  - one control read through a mixer handle (request, driver lookup, reply), best of many rounds;
//  - control changes made as fast as one client can make them, each delivered to four watchers
//    (each on its own thread, polling its notification descriptor and dispatching), counted
//    from the first change until every watcher has seen the last one.

#include <poll.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/mixer.h"
#include "sim/driver_server.h"
#include "sim/machine.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kReadRounds = 30;
constexpr int kReadsPerRound = 500;
constexpr int kWatchers = 4;
constexpr std::uint32_t kChanges = 20000;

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

struct Counter final : platform::MixerNotificationSink {
    void mixerControlChanged(const platform::MixerControlChange&) override { seen.fetch_add(1); }
    std::atomic<std::uint32_t> seen{0};
};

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

double notificationsPerSecond(platform::Mixers& mixers, platform::MixerHandle& setter, std::uint32_t control)
{
    std::vector<Counter> counters(kWatchers);
    std::vector<std::unique_ptr<platform::MixerHandle>> watchers;
    for (auto& counter : counters) {
        auto opened = mixers.open(0, &counter);
        if (!opened) {
            std::fprintf(stderr, "bench-mixer: cannot open a watcher\n");
            std::exit(1);
        }
        watchers.push_back(std::move(opened.value));
    }
    std::vector<std::thread> threads;
    for (int w = 0; w < kWatchers; ++w) {
        threads.emplace_back([&, w] {
            auto& handle = *watchers[w];
            while (counters[w].seen.load() < kChanges) {
                pollfd p{handle.notificationFd(), POLLIN, 0};
                if (::poll(&p, 1, 5000) != 1)
                    return; // lost: the figure will show it
                handle.dispatchNotifications();
            }
        });
    }
    const auto start = Clock::now();
    for (std::uint32_t i = 0; i < kChanges; ++i) {
        const std::uint32_t value[] = {(i + 1) % 2};
        setter.setValues(control, 1, 0, value);
    }
    for (auto& t : threads)
        t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::uint32_t delivered = 0;
    for (auto& counter : counters)
        delivered += counter.seen.load();
    if (delivered != kChanges * kWatchers)
        std::fprintf(stderr, "bench-mixer: %u of %u notifications arrived\n", delivered,
                     kChanges * kWatchers);
    return delivered / seconds;
}

} // namespace

int main()
{
    char pattern[] = "/tmp/bench-mixer-XXXXXX";
    if (!::mkdtemp(pattern)) {
        std::perror("bench-mixer: mkdtemp");
        return 1;
    }
    const fs::path runtime = pattern;
    sim::LoadError error;
    auto machine = sim::loadMachine(fs::path(OSTREL_SOURCE_DIR) / "sim/machines/default.json", error);
    if (!machine) {
        std::fprintf(stderr, "%s\n", error.message().c_str());
        return 1;
    }
    int status = 0;
    {
        sim::DriverServer server(std::move(*machine), runtime);
        if (!server.start()) {
            std::fprintf(stderr, "bench-mixer: %s\n", server.error().c_str());
            return 1;
        }
        auto mixers = platform::makeRuntimeDirMixers(runtime);
        auto setter = mixers->open(0, nullptr);
        const std::uint32_t control = setter ? surroundSwitch(*setter.value) : 0;
        if (!control) {
            std::fprintf(stderr, "bench-mixer: the default machine's mixer is not there\n");
            status = 1;
        } else {
            const double read = microsecondsPerRead(*setter.value, control);
            const double rate = notificationsPerSecond(*mixers, *setter.value, control);
            std::printf("control read round trip (best of %d x %d): %.2f us\n", kReadRounds, kReadsPerRound,
                        read);
            std::printf("%u changes to %d watchers: %.0f notifications/s delivered\n", kChanges, kWatchers,
                        rate);
            std::printf("figure mixer-read-roundtrip %.2f us\n", read);
            std::printf("figure mixer-notifications-4-watchers %.0f events/s\n", rate);
        }
    }
    fs::remove_all(runtime);
    return status;
}
