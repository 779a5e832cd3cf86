// bench-korrin-scan: korrin's removal over 10,000 INF files of about 20 KiB (a few of them the
// driver's, 1,000 in INF/OTHER), against `grep -r -l -i -F OSTREL` over the same files in the same
// run. The files are written once and stay in the page cache; each round restores the deleted
// driver files first. Reported are medians over the rounds:
//   korrin-scan            wall time of removeDriverInfs in this process
//   korrin-scan-ratio      its throughput against grep's: grep's wall time / korrin's (above 1: faster)
//   korrin-scan-cpu        CPU time (user + system) of removeDriverInfs
//   korrin-scan-cpu-ratio  grep's CPU time / korrin's
//   korrin-silent-cpu      CPU time of the whole program `korrin -s` (start-up included; its
//                          one-second closing wait costs no CPU and is not counted)
//   korrin-silent-cpu-ratio  grep's CPU time / that of `korrin -s`
// The machine may be busy, so CPU times are the steadier comparison.

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scanner.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFiles = 10000;
constexpr int kOtherFiles = 1000; // in INF/OTHER
constexpr int kDriverFiles = 10;  // one in every thousand
constexpr std::size_t kFileBytes = 20 * 1024;
constexpr int kRounds = 5;

class NoProgress final : public korrin::ProgressSink {
public:
    void setProgress(int) override {}
};

std::string infText(int n, bool driver)
{
    std::string text =
        "; INF " + std::to_string(n) + "\r\n[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=MEDIA\r\n";
    text += driver ? "Provider=\"Ostrel Labs, Inc.\"\r\n" : "Provider=\"Generic Audio Works\"\r\n";
    int line = 0;
    while (text.size() < kFileBytes) {
        if (line % 50 == 7)
            text += "%Desc%=Install,PCI\\VEN_" + std::string(driver ? "8086&DEV_2415" : "1274&DEV_1371") +
                    "&SUBSYS_0000000" + std::to_string(line % 10) + "\r\n";
        else
            text += "HKR,Drivers\\wave\\Unit" + std::to_string(line) +
                    ",Description,,\"Wave output device for the audio codec, unit " + std::to_string(line) +
                    "\"\r\n";
        ++line;
    }
    return text;
}

fs::path fileFor(const fs::path& root, int n)
{
    const fs::path folder = n < kFiles - kOtherFiles ? root / "INF" : root / "INF" / "OTHER";
    return folder / ("OEM" + std::to_string(n) + ".INF");
}

bool isDriver(int n)
{
    return n % (kFiles / kDriverFiles) == 500;
}

void writeFiles(const fs::path& root, bool driversOnly)
{
    for (int n = 0; n < kFiles; ++n) {
        if (driversOnly && !isDriver(n))
            continue;
        std::ofstream(fileFor(root, n), std::ios::binary) << infText(n, isDriver(n));
    }
}

int filesLeft(const fs::path& root)
{
    int left = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        left += entry.is_regular_file();
    return left;
}

struct Times {
    double wallMs = 0;
    double cpuMs = 0;
};

double millis(const timeval& t)
{
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

double processCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Runs `argv` (a program on PATH) with its output dropped; its wall and CPU time, or nothing
// when it could not run or failed.
bool runProgram(const std::vector<std::string>& argv, Times& times)
{
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int failed = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return false;
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    times.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    times.cpuMs = millis(usage.ru_utime) + millis(usage.ru_stime);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Times scanInProcess(const fs::path& root)
{
    NoProgress progress;
    const double cpu = processCpuMs();
    const auto start = Clock::now();
    korrin::removeDriverInfs(root, progress);
    return {std::chrono::duration<double, std::milli>(Clock::now() - start).count(), processCpuMs() - cpu};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main()
{
    std::string pattern = (fs::temp_directory_path() / "bench-korrin-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    const fs::path root = pattern;
    fs::create_directories(root / "INF" / "OTHER");
    writeFiles(root, false);

    const std::vector<std::string> grep{"grep", "-r", "-l", "-i", "-F", "OSTREL", (root / "INF").string()};
    const std::string korrin = (fs::canonical("/proc/self/exe").parent_path() / "korrin").string();
    ::setenv("OSTREL_ROOT", root.c_str(), 1);
    Times warm; // also brings the files into the page cache
    bool ok = runProgram(grep, warm);

    std::vector<double> grepWall, grepCpu, scanWall, scanCpu, silentCpu;
    int leftAfterScan = 0, leftAfterSilent = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Alternate which goes first, so neither always finds the other's traces in the caches.
        Times grepTimes, scanTimes, silentTimes;
        for (int turn = 0; turn < 2; ++turn) {
            writeFiles(root, true);
            if ((turn + round) % 2 == 0)
                ok = runProgram(grep, grepTimes) && ok;
            else
                scanTimes = scanInProcess(root);
        }
        leftAfterScan = filesLeft(root);

        writeFiles(root, true);
        ok = runProgram({korrin, "-s"}, silentTimes) && ok;
        leftAfterSilent = filesLeft(root);

        grepWall.push_back(grepTimes.wallMs);
        grepCpu.push_back(grepTimes.cpuMs);
        scanWall.push_back(scanTimes.wallMs);
        scanCpu.push_back(scanTimes.cpuMs);
        silentCpu.push_back(silentTimes.cpuMs);
    }
    fs::remove_all(root);

    const double gw = median(grepWall), gc = median(grepCpu), sw = median(scanWall), sc = median(scanCpu),
                 kc = median(silentCpu);
    std::printf("files %d (%zu KiB each), driver files %d, left after the scan %d, after korrin -s %d\n",
                kFiles, kFileBytes / 1024, kDriverFiles, leftAfterScan, leftAfterSilent);
    std::printf("grep -l: %.1f ms (CPU %.1f ms), korrin scan: %.1f ms (CPU %.1f ms), korrin -s CPU %.1f ms\n",
                gw, gc, sw, sc, kc);
    std::printf("figure korrin-scan %.1f ms\n", sw);
    std::printf("figure korrin-scan-ratio %.2f ratio\n", gw / sw);
    std::printf("figure korrin-scan-cpu %.1f ms\n", sc);
    std::printf("figure korrin-scan-cpu-ratio %.2f ratio\n", gc / sc);
    std::printf("figure korrin-silent-cpu %.1f ms\n", kc);
    std::printf("figure korrin-silent-cpu-ratio %.2f ratio\n", gc / kc);
    const int expected = kFiles - kDriverFiles;
    return ok && leftAfterScan == expected && leftAfterSilent == expected ? 0 : 1;
}
