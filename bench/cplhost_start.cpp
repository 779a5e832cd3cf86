// bench-cplhost-start: cold start of the control panel. Times
// `cplhost --close-when-painted zelmora.cpl` from the fork to the end of the first complete paint
// of the sheet (load the applet, start-up against the simulated driver, sheet shown and its first
// page painted), as the host reports it on the monotonic clock, against a bare Qt dialog program
// timed the same way in the same run, the two alternating. Closing and unloading afterwards are
// not counted.
//
// The headline runs both on a display server, as a user meets them: a private virtual X server.
// Beside it the same on Qt's offscreen platform, which leaves out what talking to a display costs
// both programs alike and so shows the sheet's own share more sharply. Also reports the peak
// resident size of the process with the sheet open.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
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

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
    const fs::path applet = bin.parent_path() / "lib" / "zelmora.cpl";

    char pattern[] = "/tmp/bench-cplhost.XXXXXX";
    const fs::path base = ::mkdtemp(pattern);
    ::setenv("OSTREL_ROOT", (base / "root").c_str(), 1);
    ::setenv("OSTREL_RUNTIME_DIR", (base / "run").c_str(), 1);
    fs::create_directories(base / "root");
    // Qt wants a private runtime directory of its own; without one it warns on every start.
    fs::create_directories(base / "xdg");
    fs::permissions(base / "xdg", fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", (base / "xdg").c_str(), 1);
    // No session bus, as for the player's start bench: without this Qt's accessibility bridge
    // tries to launch one on every start of either program, a cost no desktop session has.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);

    const bench::PaintedRun driver =
        bench::runToPaint({(bin / "nubrexd").string(), "--machine",
                           std::string(OSTREL_SOURCE_DIR) + "/sim/machines/default.json", "--daemon"});
    if (driver.status != 0) {
        std::fprintf(stderr, "bench-cplhost-start: nubrexd did not start\n");
        std::error_code ignored;
        fs::remove_all(base, ignored);
        return 1;
    }

    const std::vector<std::string> host = {(bin / "cplhost").string(), "--close-when-painted",
                                           applet.string()};
    const std::vector<std::string> bare = {(bin / "bench-bare-dialog").string()};
    struct Figures {
        double hostMs = 0, bareMs = 0;
        long hostPeak = 0, barePeak = 0;
        int failures = 0;
    };
    const auto measure = [&] {
        // One of each first, so both find the libraries in the page cache.
        bench::runToPaint(host);
        bench::runToPaint(bare);
        std::vector<double> hostMs, bareMs;
        Figures f;
        for (int i = 0; i < runs; ++i) {
            const bench::PaintedRun h = bench::runToPaint(host);
            const bench::PaintedRun b = bench::runToPaint(bare);
            f.failures += (h.status != 0 || !h.painted) + (b.status != 0 || !b.painted);
            hostMs.push_back(h.ms);
            bareMs.push_back(b.ms);
            f.hostPeak = std::max(f.hostPeak, h.peakKib);
            f.barePeak = std::max(f.barePeak, b.peakKib);
        }
        f.hostMs = bench::median(hostMs);
        f.bareMs = bench::median(bareMs);
        return f;
    };

    const auto figures = bench::onDisplayThenOffscreen(measure);

    std::ifstream pidFile(base / "run" / "nubrexd.pid");
    if (pid_t pid = 0; pidFile >> pid && pid > 0)
        ::kill(pid, SIGTERM);
    std::error_code ignored;
    fs::remove_all(base, ignored);
    if (!figures) {
        std::fprintf(stderr, "bench-cplhost-start: Xvfb did not start (is it installed? scripts/setup)\n");
        return 1;
    }
    const auto& [onDisplay, offscreen] = *figures;
    if (const int failures = onDisplay.failures + offscreen.failures) {
        std::fprintf(stderr, "bench-cplhost-start: %d runs failed\n", failures);
        return 1;
    }

    const auto ratio = [](const Figures& f) { return f.bareMs > 0 ? f.hostMs / f.bareMs : 0.0; };
    std::printf("runs %d of each on each platform (median of each)\n", runs);
    std::printf("offscreen: cplhost %.1f ms, bare dialog %.1f ms\n", offscreen.hostMs, offscreen.bareMs);
    std::printf("figure cplhost-start %.1f ms\n", onDisplay.hostMs);
    std::printf("figure bare-dialog-start %.1f ms\n", onDisplay.bareMs);
    std::printf("figure cplhost-start-ratio %.2f ratio\n", ratio(onDisplay));
    std::printf("figure cplhost-start-offscreen-ratio %.2f ratio\n", ratio(offscreen));
    std::printf("figure cplhost-sheet-peak-rss %ld KiB\n", onDisplay.hostPeak);
    std::printf("figure bare-dialog-peak-rss %ld KiB\n", onDisplay.barePeak);
    return 0;
}
