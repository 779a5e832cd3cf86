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

namespace fs = std::filesystem;

namespace {

struct Sample {
    double ms = 0; // to the reported paint
    bool painted = false;
    long peakKib = 0;
    int status = -1;
};

// The child's "painted at N ns" line, N on the steady (monotonic) clock this program reads too.
std::optional<std::chrono::steady_clock::time_point> paintedAt(const std::string& output)
{
    const char* line = std::strstr(output.c_str(), "painted at ");
    long long ns = 0;
    if (!line || std::sscanf(line, "painted at %lld ns", &ns) != 1)
        return std::nullopt;
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ns));
}

// Runs the program to its end; the time is from just before the fork to the paint it reports.
Sample runOnce(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return {};
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string output;
    char buffer[256];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    Sample sample{0, false, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
    if (auto painted = paintedAt(output)) {
        sample.ms = std::chrono::duration<double, std::milli>(*painted - start).count();
        sample.painted = true;
    }
    return sample;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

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

    const Sample driver =
        runOnce({(bin / "nubrexd").string(), "--machine",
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
    runOnce(host);
    runOnce(bare);
    std::vector<double> hostMs, bareMs;
    long hostPeak = 0, barePeak = 0;
    int failures = 0;
    for (int i = 0; i < runs; ++i) {
        const Sample h = runOnce(host);
        const Sample b = runOnce(bare);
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

    const double h = median(hostMs), b = median(bareMs);
    std::printf("runs %d (median of each)\n", runs);
    std::printf("figure cplhost-start %.1f ms\n", h);
    std::printf("figure bare-dialog-start %.1f ms\n", b);
    std::printf("figure cplhost-start-ratio %.2f ratio\n", b > 0 ? h / b : 0.0);
    std::printf("figure cplhost-sheet-peak-rss %ld KiB\n", hostPeak);
    std::printf("figure bare-dialog-peak-rss %ld KiB\n", barePeak);
    return 0;
}
