// bench-playlist-load: loading a playlist of wave files in the rack player, each entry's length
// probed the way the Load command does, against gst-discoverer-1.0 learning the same files'
// durations, in the same run.
//
//  - Whole process (the headline): `tumbel --close-when-painted LIST` on Qt's offscreen platform
//    without a driver: the player starts, loads the list as Load loads it and paints it; timed
//    from the fork to the end of that paint as the player reports it ("painted at N ns"),
//    against `gst-discoverer-1.0 FOLDER` over the same 1,000 files from the fork to its end. The
//    two alternate, and each figure is the median of its runs: wall time, and CPU time (user and
//    system, every thread, to the end of each process).
//  - In process: the panel's Load command (scripted file dialog) and the tick that paints the
//    list, with the real GStreamer probe, on a new panel each time; against the same discoverer
//    time.
//  - Growth: the in-process Load for 1,000, 10,000 and 100,000 entries (the 1,000 files over and
//    over), as time per entry; the ratio of the largest list's to the smallest's is 1 when the
//    load is linear.
//
//   bench-playlist-load [--runs N]

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "daemon_process.h"
#include "painted_run.h"
#include "platform/devices.h"
#include "platform/media.h"
#include "platform/mixer.h"
#include "platform/virtual_clock.h"
#include "playlist_file.h"
#include "rack_panel_fixture.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFiles = 1000;
constexpr int kLoadCommand = 1017;
constexpr int kSizes[] = {1'000, 10'000, 100'000};

void put32(std::ofstream& out, std::uint32_t v)
{
    out.write(reinterpret_cast<const char*>(&v), 4);
}
void put16(std::ofstream& out, std::uint16_t v)
{
    out.write(reinterpret_cast<const char*>(&v), 2);
}

// A mono 16-bit wave of `samples` silent samples at 8 kHz.
void writeWave(const fs::path& file, std::uint32_t samples)
{
    std::ofstream out(file, std::ios::binary);
    const std::uint32_t data = samples * 2;
    out.write("RIFF", 4);
    put32(out, 36 + data);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    put32(out, 8000);
    put32(out, 16000);
    put16(out, 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, data);
    const std::vector<char> zeros(data, 0);
    out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The panel's Load command on `list` and the tick that paints it, on a new panel; the time in ms,
// or a negative value when not every entry arrived.
double loadInPanel(const fs::path& base, const fs::path& list, std::size_t entries)
{
    const auto player = platform::createGstreamerMediaPlayer(platform::MediaRole::Player, "fakesink");
    const auto probe = platform::createGstreamerMediaPlayer(platform::MediaRole::Probe, "");
    auto devices = platform::makeRuntimeDirDevices(base / "run");
    auto mixers = platform::makeRuntimeDirMixers(base / "run");
    platform::VirtualClock clock;
    std::error_code ignored;
    fs::remove(base / "root" / "tumbel-list.pla", ignored); // no list remembered from the panel before
    bench::RackPanel rack(*devices, *mixers, *player, *probe, clock, base / "no-cd");
    tumbel::CVorlaneView& view = rack.view();
    view.OnTick();
    QCoreApplication::processEvents();
    rack.scripted().files.answers.push_back(QString::fromStdString(list.string()));
    const Clock::time_point start = Clock::now();
    view.OnCommand(kLoadCommand);
    view.OnTick();
    QCoreApplication::processEvents();
    const double took = millisecondsSince(start);
    const bool complete = view.playback().entries().size() == entries;
    rack.close();
    return complete ? took : -1;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: bench-playlist-load [--runs N]\n");
            return 2;
        }
    }
    const fs::path base = bench::makeScratch("bench-playlist-load", {"root", "run", "xdg", "waves"});
    if (base.empty())
        return 1;
    std::vector<std::string> paths;
    for (int i = 0; i < kFiles; ++i) {
        const fs::path file = base / "waves" / ("tone" + std::to_string(i) + ".wav");
        writeWave(file, 800 + static_cast<std::uint32_t>(i));
        paths.push_back(file.string());
    }
    std::vector<fs::path> lists;
    for (int size : kSizes) {
        std::vector<std::string> entries;
        entries.reserve(static_cast<std::size_t>(size));
        for (int i = 0; i < size; ++i)
            entries.push_back(paths[static_cast<std::size_t>(i % kFiles)]);
        lists.push_back(base / ("list-" + std::to_string(size) + ".pla"));
        if (tumbel::pla::writeFile(lists.back(), entries)) {
            std::fprintf(stderr, "bench-playlist-load: cannot write %s\n", lists.back().c_str());
            return 1;
        }
    }
    bench::useScratch(base);

    // Whole processes first, before this process has GStreamer or a window of its own.
    const std::string player = (bench::programDir() / "tumbel").string();
    std::vector<double> ours, theirs, oursCpu, theirsCpu;
    for (int run = 0; run < runs; ++run) {
        const bench::PaintedRun tumbel =
            bench::runToPaint({player, "--close-when-painted", "--", lists.front().string()});
        const bench::PaintedRun discoverer =
            bench::runToPaint({"gst-discoverer-1.0", (base / "waves").string()});
        if (tumbel.status != 0 || !tumbel.painted || discoverer.status != 0) {
            std::fprintf(stderr, "bench-playlist-load: %s failed\n",
                         discoverer.status != 0 ? "gst-discoverer-1.0" : "tumbel");
            return 1;
        }
        ours.push_back(tumbel.ms);
        theirs.push_back(discoverer.ms);
        oursCpu.push_back(tumbel.cpuMs);
        theirsCpu.push_back(discoverer.cpuMs);
    }
    const double wholeOurs = bench::median(ours), reference = bench::median(theirs);
    const double cpuOurs = bench::median(oursCpu), cpuReference = bench::median(theirsCpu);

    QApplication app(argc, argv);
    std::vector<double> perEntryUs;
    double inProcess = 0;
    for (std::size_t k = 0; k < lists.size(); ++k) {
        const auto size = static_cast<std::size_t>(kSizes[k]);
        std::vector<double> times;
        for (int run = 0; run < (k == 0 ? runs : 1); ++run) {
            const double took = loadInPanel(base, lists[k], size);
            if (took < 0) {
                std::fprintf(stderr, "bench-playlist-load: the list of %zu did not load whole\n", size);
                return 1;
            }
            times.push_back(took);
        }
        if (k == 0)
            inProcess = bench::median(times);
        perEntryUs.push_back(bench::median(times) * 1000 / static_cast<double>(size));
        std::printf("in process, %zu entries: %.1f ms, %.2f us an entry\n", size, bench::median(times),
                    perEntryUs.back());
    }
    std::error_code ignored;
    fs::remove_all(base, ignored);

    std::printf(
        "whole process, %d runs each: tumbel %.1f ms (CPU %.1f ms), gst-discoverer-1.0 %.1f ms (CPU %.1f "
        "ms)\n",
        runs, wholeOurs, cpuOurs, reference, cpuReference);
    std::printf("figure playlist-load-1000-wav %.1f ms\n", inProcess);
    std::printf("figure playlist-load-inprocess-ratio %.3f x\n", inProcess / reference);
    std::printf("figure playlist-load-process-1000-wav %.1f ms\n", wholeOurs);
    std::printf("figure gst-discoverer-1000-wav %.1f ms\n", reference);
    std::printf("figure playlist-load-ratio %.3f x\n", wholeOurs / reference);
    std::printf("figure playlist-load-cpu-ratio %.3f x\n", cpuOurs / cpuReference);
    std::printf("figure playlist-load-100k-per-entry %.2f us\n", perEntryUs.back());
    std::printf("figure playlist-load-growth-ratio %.2f ratio\n", perEntryUs.back() / perEntryUs.front());
    return 0;
}
