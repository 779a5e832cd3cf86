// bench-rack-start-list: the rack player's start, empty and with a long remembered list. Times
// `tumbel --close-when-painted` from the fork to the end of the panel's first paint, as the
// player reports it on the monotonic clock, with a remembered list of 10,000 entries (each a
// tiny wave file of its own) against the same start with no list; and the empty start against
// a bare frameless Qt window of the player's size timed the same way (bench-bare-window
// --close-when-painted). Runs of the three alternate. Offscreen, on the GStreamer backend (into a
// fake sink), without a session bus.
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
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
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

    // One of each first, so both find the libraries and the files in the page cache.
    runOnce(tumbel, emptyRoot);
    runOnce(tumbel, listRoot);
    runOnce(bare, emptyRoot);
    std::vector<double> emptyMs, listMs, bareMs;
    int failures = 0;
    for (int i = 0; i < runs; ++i) {
        const bench::PaintedRun e = runOnce(tumbel, emptyRoot);
        const bench::PaintedRun l = runOnce(tumbel, listRoot);
        const bench::PaintedRun b = runOnce(bare, emptyRoot);
        failures +=
            (e.status != 0 || !e.painted) + (l.status != 0 || !l.painted) + (b.status != 0 || !b.painted);
        emptyMs.push_back(e.ms);
        listMs.push_back(l.ms);
        bareMs.push_back(b.ms);
    }
    std::error_code ignored;
    fs::remove_all(base, ignored);
    if (failures) {
        std::fprintf(stderr, "bench-rack-start-list: %d runs failed\n", failures);
        return 1;
    }
    const double l = bench::median(listMs), e = bench::median(emptyMs), b = bench::median(bareMs);
    std::printf("runs %d (median of each), %d entries\n", runs, kEntries);
    std::printf("figure rack-start-bare-window %.1f ms\n", b);
    std::printf("figure rack-start-empty %.1f ms\n", e);
    std::printf("figure rack-start-ratio %.2f ratio\n", b > 0 ? e / b : 0.0);
    std::printf("figure rack-start-list %.1f ms\n", l);
    std::printf("figure rack-start-list-ratio %.2f ratio\n", e > 0 ? l / e : 0.0);
    return 0;
}
