// bench-rack-start-list: the rack player's start, empty and with a long remembered list. Times
// `tumbel --close-when-painted` from the fork to the end of the panel's first paint, as the
// player reports it on the monotonic clock, with a remembered list of 10,000 entries (each a
// tiny wave file of its own) against the same start with no list; and the empty start against
// a bare frameless Qt window of the player's size timed the same way (bench-bare-window
// --close-when-painted). Runs of the three alternate. On the GStreamer backend (into a
// fake sink), without a session bus.
//
// The headline runs on a display server, as a user meets the player: a private virtual X server.
// Beside it the same on Qt's offscreen platform, which leaves out what talking to a display costs
// every program alike.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "painted_run.h"
#include "virtual_display.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEntries = 10000;

// Runs `program --close-when-painted` with `root` as the system root.
bench::PaintedRun runOnce(const fs::path& program, const fs::path& root)
{
    ::setenv("OSTREL_ROOT", root.c_str(), 1);
    return bench::runToPaint({program.string(), "--close-when-painted"});
}

void put16(std::string& s, std::uint16_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
void put32(std::string& s, std::uint32_t v)
{
    put16(s, static_cast<std::uint16_t>(v & 0xFFFF));
    put16(s, static_cast<std::uint16_t>(v >> 16));
}

// A tenth of a second of 8 kHz mono 16-bit silence.
std::string tinyWave()
{
    const std::uint32_t data = 800 * 2;
    std::string w = "RIFF";
    put32(w, 36 + data);
    w += "WAVEfmt ";
    put32(w, 16);
    put16(w, 1);
    put16(w, 1);
    put32(w, 8000);
    put32(w, 16000);
    put16(w, 2);
    put16(w, 16);
    w += "data";
    put32(w, data);
    w.append(data, '\0');
    return w;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
    const fs::path tumbel = bin / "tumbel";
    const fs::path bare = bin / "bench-bare-window";

    char pattern[] = "/tmp/bench-rack-start-list.XXXXXX";
    const fs::path base = ::mkdtemp(pattern);
    const fs::path emptyRoot = base / "empty";
    const fs::path listRoot = base / "list";
    fs::create_directories(emptyRoot);
    fs::create_directories(listRoot);
    fs::create_directories(base / "media");
    fs::create_directories(base / "run");
    fs::create_directories(base / "xdg");
    fs::permissions(base / "xdg", fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("OSTREL_RUNTIME_DIR", (base / "run").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (base / "xdg").c_str(), 1);
    ::setenv("OSTREL_MEDIA", "gstreamer", 1);
    ::setenv("OSTREL_AUDIO_SINK", "fakesink", 1);
    // No session bus: no desktop control, no second player to hand anything to.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);

    // The remembered list: 0-byte-ended paths, the player's own playlist file format.
    const std::string wave = tinyWave();
    std::string list;
    for (int i = 0; i < kEntries; ++i) {
        const fs::path file = base / "media" / ("track" + std::to_string(i) + ".wav");
        std::ofstream(file, std::ios::binary) << wave;
        list += file.string();
        list += '\0';
    }
    std::ofstream(listRoot / "tumbel-list.pla", std::ios::binary) << list;

    struct Figures {
        double emptyMs = 0, listMs = 0, bareMs = 0;
        int failures = 0;
    };
    const auto measure = [&] {
        // One of each first, so all find the libraries and the files in the page cache.
        runOnce(tumbel, emptyRoot);
        runOnce(tumbel, listRoot);
        runOnce(bare, emptyRoot);
        std::vector<double> emptyMs, listMs, bareMs;
        Figures f;
        for (int i = 0; i < runs; ++i) {
            const bench::PaintedRun e = runOnce(tumbel, emptyRoot);
            const bench::PaintedRun l = runOnce(tumbel, listRoot);
            const bench::PaintedRun b = runOnce(bare, emptyRoot);
            f.failures +=
                (e.status != 0 || !e.painted) + (l.status != 0 || !l.painted) + (b.status != 0 || !b.painted);
            emptyMs.push_back(e.ms);
            listMs.push_back(l.ms);
            bareMs.push_back(b.ms);
        }
        f.emptyMs = bench::median(emptyMs);
        f.listMs = bench::median(listMs);
        f.bareMs = bench::median(bareMs);
        return f;
    };

    const auto figures = bench::onDisplayThenOffscreen(measure);

    std::error_code ignored;
    fs::remove_all(base, ignored);
    if (!figures) {
        std::fprintf(stderr, "bench-rack-start-list: Xvfb did not start (is it installed? scripts/setup)\n");
        return 1;
    }
    const auto& [onDisplay, offscreen] = *figures;
    if (const int failures = onDisplay.failures + offscreen.failures) {
        std::fprintf(stderr, "bench-rack-start-list: %d runs failed\n", failures);
        return 1;
    }
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("runs %d of each on each platform (median of each), %d entries\n", runs, kEntries);
    std::printf("offscreen: bare window %.1f ms, empty %.1f ms, list %.1f ms\n", offscreen.bareMs,
                offscreen.emptyMs, offscreen.listMs);
    std::printf("figure rack-start-bare-window %.1f ms\n", onDisplay.bareMs);
    std::printf("figure rack-start-empty %.1f ms\n", onDisplay.emptyMs);
    std::printf("figure rack-start-ratio %.2f ratio\n", ratio(onDisplay.emptyMs, onDisplay.bareMs));
    std::printf("figure rack-start-list %.1f ms\n", onDisplay.listMs);
    std::printf("figure rack-start-list-ratio %.2f ratio\n", ratio(onDisplay.listMs, onDisplay.emptyMs));
    std::printf("figure rack-start-offscreen-ratio %.2f ratio\n", ratio(offscreen.emptyMs, offscreen.bareMs));
    std::printf("figure rack-start-list-offscreen-ratio %.2f ratio\n",
                ratio(offscreen.listMs, offscreen.emptyMs));
    return 0;
}
