// bench-cplhost-start: cold start of the control panel, offscreen. Times
// `cplhost --close-when-painted zelmora.cpl` from the fork to the end of the first complete paint
// of the sheet (load the applet, start-up against the simulated driver, sheet shown and its first
// page painted), as the host reports it on the monotonic clock, against a bare Qt dialog program
// timed the same way in the same run. Closing and unloading afterwards are not counted. Also
// reports the peak resident size of the process with the sheet open.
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
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    fs::create_directories(base / "root");
    // Qt wants a private runtime directory of its own; without one it warns on every start.
    fs::create_directories(base / "xdg");
    fs::permissions(base / "xdg", fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", (base / "xdg").c_str(), 1);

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
    // One of each first, so both find the libraries in the page cache.
    bench::runToPaint(host);
    bench::runToPaint(bare);
    std::vector<double> hostMs, bareMs;
    long hostPeak = 0, barePeak = 0;
    int failures = 0;
    for (int i = 0; i < runs; ++i) {
        const bench::PaintedRun h = bench::runToPaint(host);
        const bench::PaintedRun b = bench::runToPaint(bare);
        failures += (h.status != 0 || !h.painted) + (b.status != 0 || !b.painted);
        hostMs.push_back(h.ms);
        bareMs.push_back(b.ms);
        hostPeak = std::max(hostPeak, h.peakKib);
        barePeak = std::max(barePeak, b.peakKib);
    }

    std::ifstream pidFile(base / "run" / "nubrexd.pid");
    if (pid_t pid = 0; pidFile >> pid && pid > 0)
        ::kill(pid, SIGTERM);
    std::error_code ignored;
    fs::remove_all(base, ignored);
    if (failures) {
        std::fprintf(stderr, "bench-cplhost-start: %d runs failed\n", failures);
        return 1;
    }

    const double h = bench::median(hostMs), b = bench::median(bareMs);
    std::printf("runs %d (median of each)\n", runs);
    std::printf("figure cplhost-start %.1f ms\n", h);
    std::printf("figure bare-dialog-start %.1f ms\n", b);
    std::printf("figure cplhost-start-ratio %.2f ratio\n", b > 0 ? h / b : 0.0);
    std::printf("figure cplhost-sheet-peak-rss %ld KiB\n", hostPeak);
    std::printf("figure bare-dialog-peak-rss %ld KiB\n", barePeak);
    return 0;
}
