#pragma once
// The start benches' measurement: a program run to its end as its own process, timed from just
// before the fork to the first paint it reports on its output ("painted at N ns" on the monotonic
// clock, which --close-when-painted prints), with its CPU time and peak memory. Shared by the
// benches that time a whole start against a bare reference program timed the same way.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace bench {

struct PaintedRun {
    double ms = 0;        // to the reported paint; to the end of the output when none was reported
    bool painted = false; // a paint was reported
    double cpuMs = 0;     // user and system time of every thread, to the program's end
    long peakKib = 0;     // the largest resident size it reached
    int status = -1;      // its exit status; -1 when it did not run or end normally
};

// Runs `argv` (found along PATH when it names no folder) with its errors discarded.
inline PaintedRun runToPaint(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return {};
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(quiet, STDERR_FILENO);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    auto end = std::chrono::steady_clock::now();
    PaintedRun run;
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakKib = usage.ru_maxrss;
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    run.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    long long ns = 0;
    if (const char* line = std::strstr(output.c_str(), "painted at ");
        line && std::sscanf(line, "painted at %lld ns", &ns) == 1) {
        end = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ns));
        run.painted = true;
    }
    run.ms = std::chrono::duration<double, std::milli>(end - start).count();
    return run;
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace bench
