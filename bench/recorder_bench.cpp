// What recording costs.
//   - recorder-hour-rss-growth: peak resident memory gained while the simulated device records
//     an hour of 44.1 kHz stereo on its virtual clock (polled every second, as the display
//     does). The sound goes to the spool on disk; the target is at most 5 MB.
//   - recorder-alsa-hour-rss-growth: the same through the real capture path, the ALSA recorder
//     reading the "null" PCM on its capture thread (which delivers frames as fast as they are
//     read, so the hour takes seconds), polled every second of sound. The peak is the kernel's
//     high-water mark, reset to the present size just before, so nothing earlier in this program
//     hides it.
//   - recorder-alsa-cpu: CPU milliseconds per second of sound in that hour: the recorder's own
//     work (ALSA read, spool append), not the sound's length. recorder-sim-cpu is the same for
//     the simulated device (mostly generating its signal).
//   - recorder-save-throughput: MB/s saving a 10-minute recording as a wave file;
//     recorder-save-ratio is its time over that of `cp` of a file of the same size followed by
//     an fsync of the copy (a save is flushed to disk, so the reference is too), same run; both
//     write a new file.
// Everything happens in a scratch system root under $TMPDIR, removed at the end.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/virtual_clock.h"
#include "platform/waverec.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::WaveRecError;
using platform::WaveRecFormat;

double processCpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

long peakRssKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "bench-recorder: %s\n", what);
    std::exit(1);
}

void hourOnTheVirtualClock()
{
    platform::VirtualClock clock;
    auto rec = platform::makeSimulatedWaveRecorder(clock);
    if (rec->open() != WaveRecError::Ok ||
        rec->setFormat(WaveRecFormat::pcm(44100, 16, 2)) != WaveRecError::Ok)
        fail("cannot open the simulated recorder");
    const long before = peakRssKiB();
    const double cpu0 = processCpuSeconds();
    if (rec->record() != WaveRecError::Ok)
        fail("the simulated recorder does not record");
    for (int second = 0; second < 3600; ++second) {
        clock.advance(1s);
        rec->positionMs();
    }
    rec->stop();
    const double cpu = processCpuSeconds() - cpu0;
    const long growth = peakRssKiB() - before;
    if (rec->lengthMs() != 3600u * 1000u)
        fail("the hour was not recorded");
    std::printf("figure recorder-hour-rss-growth %.2f MB\n", double(growth) / 1024.0);
    std::printf("figure recorder-sim-cpu %.3f ms/s\n", cpu * 1000.0 / 3600.0);
}

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when it cannot be read.
long statusKiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0)
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    return -1;
}

// Sets the kernel's high-water mark of resident memory (VmHWM) to the present size.
bool resetPeakRss()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return bool(clear);
}

void hourFromAlsaNull(const fs::path& base)
{
    const fs::path config = base / "alsa.conf";
    std::ofstream(config) << "pcm.bench_null { type null }\n";
    ::setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    {
        auto rec = platform::makeAlsaWaveRecorder("bench_null", "bench_null");
        if (rec->open() != WaveRecError::Ok ||
            rec->setFormat(WaveRecFormat::pcm(44100, 16, 2)) != WaveRecError::Ok) {
            std::printf("# ALSA null capture unavailable; recorder-alsa-* not measured\n");
            ::unsetenv("ALSA_CONFIG_PATH");
            return;
        }
        if (!resetPeakRss())
            fail("cannot reset the peak resident size (/proc/self/clear_refs)");
        const long before = statusKiB("VmRSS");
        const double cpu0 = processCpuSeconds();
        if (rec->record() != WaveRecError::Ok)
            fail("the ALSA recorder does not record from the null device");
        // As the display polls: once a second, here a second of sound.
        for (std::uint64_t second = 1; second <= 3600; ++second) {
            if (!rec->waitForPositionMs(second * 1000, 60s))
                fail("ALSA null capture stopped before the hour");
            rec->positionMs();
        }
        rec->stop();
        const double cpu = processCpuSeconds() - cpu0;
        const long peak = statusKiB("VmHWM");
        if (before < 0 || peak < 0)
            fail("cannot read the resident size");
        if (rec->lengthMs() < 3600u * 1000u)
            fail("the hour was not recorded");
        const double seconds = double(rec->lengthMs()) / 1000.0;
        std::printf("figure recorder-alsa-hour-rss-growth %.2f MB\n", double(peak - before) / 1024.0);
        std::printf("figure recorder-alsa-cpu %.3f ms/s\n", cpu * 1000.0 / seconds);
    }
    ::unsetenv("ALSA_CONFIG_PATH");
}

double copyWithCp(const fs::path& from, const fs::path& to)
{
    const double t0 = wallSeconds();
    pid_t pid = 0;
    std::string a = "cp", b = from.string(), c = to.string();
    char* argv[] = {a.data(), b.data(), c.data(), nullptr};
    if (::posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ) != 0)
        fail("cannot start cp");
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("cp failed");
    const int fd = ::open(to.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        fail("cannot flush the copy");
    ::close(fd);
    return wallSeconds() - t0;
}

void saveTenMinutes(const fs::path& base)
{
    platform::VirtualClock clock;
    auto rec = platform::makeSimulatedWaveRecorder(clock);
    if (rec->open() != WaveRecError::Ok ||
        rec->setFormat(WaveRecFormat::pcm(44100, 16, 2)) != WaveRecError::Ok)
        fail("cannot open the simulated recorder");
    rec->record();
    clock.advance(600s);
    rec->stop();
    const fs::path saved = base / "ten.wav";
    std::error_code why;
    double best = 1e9, bestCp = 1e9;
    // Best of three each, alternating, so that neither side alone meets a busy disk.
    for (int round = 0; round < 3; ++round) {
        // Both write a new file: replacing one would add freeing the old one's blocks to a side.
        fs::remove(saved);
        const double t0 = wallSeconds();
        if (rec->save(saved, why) != WaveRecError::Ok)
            fail("save failed");
        best = std::min(best, wallSeconds() - t0);
        bestCp = std::min(bestCp, copyWithCp(saved, base / "copy.wav"));
        fs::remove(base / "copy.wav");
    }
    const double mb = double(fs::file_size(saved)) / 1e6;
    std::printf("figure recorder-save-throughput %.1f MB/s\n", mb / best);
    std::printf("figure recorder-cp-throughput %.1f MB/s\n", mb / bestCp);
    std::printf("figure recorder-save-ratio %.2f ratio\n", best / bestCp);
}

} // namespace

int main()
{
    std::string pattern = (fs::temp_directory_path() / "bench-recorder-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        fail("cannot make a scratch folder");
    const fs::path base = pattern;
    ::setenv("OSTREL_ROOT", (base / "root").c_str(), 1);
    // First, while the peak resident size is still the program's own.
    hourOnTheVirtualClock();
    hourFromAlsaNull(base);
    saveTenMinutes(base);
    std::error_code ignored;
    fs::remove_all(base, ignored);
    return 0;
}
