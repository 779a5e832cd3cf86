// bench-rack-idle: the rack player as a whole process left alone on a desktop. A virtual X server
// runs tumbel (with nubrexd on the default machine, so every 300 ms tick talks to the driver)
// and, at the same time and on the same server, the reference: a bare frameless Qt window of the
// same size. After a settle period both are sampled over a window of N seconds:
//  - idle CPU: utime + stime from /proc/PID/stat, as a share of one core over the window. The
//    ratio uses the per-thread run times of /proc/PID/task/*/schedstat (nanoseconds), because the
//    reference often uses less than one clock tick in the whole window;
//  - peak RSS: VmHWM from /proc/PID/status at the end of the window;
//  - CPU per 300 ms tick of the whole player: every thread of tumbel and of the driver serving
//    it, from the run times, over the ticks in the window; and with the X server's time added.
// The driver's request log over the window counts tumbel's ticks, to show it was running; tumbel
// must then end normally on SIGTERM (saving its settings).
//
//   bench-rack-idle [--seconds N] [--settle N]

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "daemon_process.h"
#include "virtual_display.h"

namespace {

namespace fs = std::filesystem;

// A slow start on a loaded machine still gets there; a program that takes longer has failed.
constexpr int kStartTimeoutMs = 30000;
constexpr int kExitTimeoutMs = 15000;
constexpr double kTickSeconds = 0.3;

double monotonicSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void sleepSeconds(double s)
{
    timespec t{static_cast<time_t>(s),
               static_cast<long>((s - static_cast<double>(static_cast<time_t>(s))) * 1e9)};
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

// CPU clock ticks used so far (utime + stime); the fields after the command name, which may hold
// spaces and parentheses, so counting starts after its last ')'.
std::optional<long long> cpuTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return std::nullopt;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    // Field 3 (state) is the first here; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::atoll(field.c_str());
        if (i == 15)
            stime = std::atoll(field.c_str());
    }
    return utime + stime;
}

// Run time of each live thread in nanoseconds, by thread id, with the thread's name.
struct ThreadTime {
    std::string name;
    long long ns = 0;
};
std::map<std::string, ThreadTime> threadTimes(pid_t pid)
{
    std::map<std::string, ThreadTime> times;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream stat(task.path() / "schedstat");
        std::ifstream comm(task.path() / "comm");
        ThreadTime t;
        if (stat >> t.ns) {
            std::getline(comm, t.name);
            times[task.path().filename().string()] = t;
        }
    }
    return times;
}

long long runNs(const std::map<std::string, ThreadTime>& threads)
{
    long long total = 0;
    for (const auto& [id, t] : threads)
        total += t.ns;
    return total;
}

// Which threads of the process used the time between two samples.
void printThreads(const std::map<std::string, ThreadTime>& before,
                  const std::map<std::string, ThreadTime>& after, double wall)
{
    for (const auto& [id, t] : after) {
        const auto old = before.find(id);
        const long long ns = t.ns - (old == before.end() ? 0 : old->second.ns);
        if (ns > 0)
            std::printf("  thread %-8s %-16s %.3f %%\n", id.c_str(), t.name.c_str(),
                        static_cast<double>(ns) / 1e9 / wall * 100);
    }
}

long vmHwmKib(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// Still running; looks without reaping, so the exit can still be collected afterwards.
bool alive(pid_t pid)
{
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

// Waits up to `timeoutMs` for the child to end; its exit code, or nullopt when it did not end.
std::optional<int> waitExit(pid_t pid, int timeoutMs)
{
    for (int waited = 0; waited <= timeoutMs; waited += 50) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        sleepSeconds(0.05);
    }
    return std::nullopt;
}

void stop(pid_t pid)
{
    ::kill(pid, SIGTERM);
    if (!waitExit(pid, kExitTimeoutMs)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (const auto& [name, value] : env)
            ::setenv(name.c_str(), value.c_str(), 1);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDOUT_FILENO);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    return pid;
}

// One command on the driver's control socket; the reply line, or empty.
std::string control(const fs::path& socketPath, const std::string& command)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string line = command + "\n";
        if (::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
            char buffer[4096];
            while (reply.empty() || reply.back() != '\n') {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, kStartTimeoutMs) != 1)
                    break;
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                reply.append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    ::close(fd);
    return reply;
}

std::size_t countOf(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

struct Sample {
    long long ticks = 0;
    long long ns = 0;
    std::map<std::string, ThreadTime> threads;
};

Sample sample(pid_t pid)
{
    Sample s{cpuTicks(pid).value_or(0), 0, threadTimes(pid)};
    s.ns = runNs(s.threads);
    return s;
}

int usage()
{
    std::fprintf(stderr, "usage: bench-rack-idle [--seconds N] [--settle N]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 30;
    double settle = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::max(1.0, std::atof(argv[++i]));
        else if (std::strcmp(argv[i], "--settle") == 0 && i + 1 < argc)
            settle = std::max(0.0, std::atof(argv[++i]));
        else
            return usage();
    }

    std::string pattern = (fs::temp_directory_path() / "bench-rack-idle-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path base(pattern);
    for (const char* dir : {"root", "xdg"}) {
        fs::create_directories(base / dir);
        fs::permissions(base / dir, fs::perms::owner_all, fs::perm_options::replace);
    }
    int result = 1;
    {
        bench::DaemonProcess daemon;
        std::optional<bench::VirtualDisplay> display;
        if (!daemon.start(fs::path(OSTREL_SOURCE_DIR) / "sim" / "machines" / "default.json", base)) {
            std::fprintf(stderr, "bench-rack-idle: nubrexd did not start\n");
        } else if (display.emplace(); !display->running()) {
            std::fprintf(stderr, "bench-rack-idle: Xvfb did not start (is it installed? scripts/setup)\n");
        } else {
            const fs::path bin = bench::programDir();
            const std::vector<std::pair<std::string, std::string>> env = {
                {"DISPLAY", display->name()},
                {"QT_QPA_PLATFORM", "xcb"},
                {"OSTREL_ROOT", (base / "root").string()},
                {"OSTREL_RUNTIME_DIR", daemon.runtimeDir().string()},
                {"XDG_RUNTIME_DIR", (base / "xdg").string()},
            };
            const pid_t tumbel = spawn({(bin / "tumbel").string()}, env);
            const pid_t bare = spawn({(bin / "bench-bare-window").string()}, env);
            sleepSeconds(settle);
            const fs::path controlSocket = daemon.runtimeDir() / "control.sock";
            control(controlSocket, R"({"op":"clear-log"})");

            const double w0 = monotonicSeconds();
            const Sample t0 = sample(tumbel), b0 = sample(bare), d0 = sample(daemon.pid()),
                         x0 = sample(display->pid());
            sleepSeconds(seconds);
            const Sample t1 = sample(tumbel), b1 = sample(bare), d1 = sample(daemon.pid()),
                         x1 = sample(display->pid());
            const double wall = monotonicSeconds() - w0;
            const long tumbelHwm = vmHwmKib(tumbel), bareHwm = vmHwmKib(bare);
            const std::size_t requests = countOf(control(controlSocket, R"({"op":"log"})"), "\"dir\"");
            const bool bothRan = alive(tumbel) && alive(bare);

            ::kill(tumbel, SIGTERM);
            const std::optional<int> tumbelExit = waitExit(tumbel, kExitTimeoutMs);
            if (!tumbelExit) {
                ::kill(tumbel, SIGKILL);
                ::waitpid(tumbel, nullptr, 0);
            }
            stop(bare);
            const bool settingsSaved = fs::exists(base / "root" / "tumbel.ini");

            const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
            const auto percent = [&](const Sample& a, const Sample& b) {
                return static_cast<double>(b.ticks - a.ticks) / tick / wall * 100;
            };
            const auto precise = [&](const Sample& a, const Sample& b) {
                return static_cast<double>(b.ns - a.ns) / 1e9 / wall * 100;
            };
            std::printf("window %.1f s after %.1f s settling, display %s\n", wall, settle,
                        display->name().c_str());
            std::printf("tumbel:      %lld clock ticks (%.3f %%), run time %.3f %%, VmHWM %ld KiB\n",
                        t1.ticks - t0.ticks, percent(t0, t1), precise(t0, t1), tumbelHwm);
            printThreads(t0.threads, t1.threads, wall);
            std::printf("bare window: %lld clock ticks (%.3f %%), run time %.3f %%, VmHWM %ld KiB\n",
                        b1.ticks - b0.ticks, percent(b0, b1), precise(b0, b1), bareHwm);
            std::printf("nubrexd serving tumbel: %lld clock ticks (%.3f %%), run time %.3f %%\n",
                        d1.ticks - d0.ticks, percent(d0, d1), precise(d0, d1));
            std::printf("driver requests in the window: %zu (about %.0f ticks of 300 ms)\n", requests,
                        wall / kTickSeconds);
            std::printf("tumbel on SIGTERM: %s, settings %s\n",
                        tumbelExit ? (*tumbelExit == 0 ? "exit 0" : "exit non-zero") : "did not end",
                        settingsSaved ? "saved" : "NOT saved");

            // An idle bare window often uses no measurable time at all; the ratio is then taken
            // against one clock tick, the resolution of the CPU figure, and is a lower bound.
            const double tickNs = 1e9 / tick;
            const double bareNs = std::max(static_cast<double>(b1.ns - b0.ns), tickNs);
            if (static_cast<double>(b1.ns - b0.ns) < tickNs)
                std::printf("the bare window used less than one clock tick: the ratio is against one tick, a "
                            "lower bound\n");
            // What one tick costs as the whole process: every thread of the player and the driver
            // answering it; the X server's share (painting what the player sent, and the bare
            // window's nothing) beside it.
            const double ticks = wall / kTickSeconds;
            const double perTickMs = static_cast<double>((t1.ns - t0.ns) + (d1.ns - d0.ns)) / 1e6 / ticks;
            const double serverPerTickMs = static_cast<double>(x1.ns - x0.ns) / 1e6 / ticks;
            std::printf("per tick: player and driver %.3f ms, X server %.3f ms\n", perTickMs,
                        serverPerTickMs);
            std::printf("figure idle-cpu %.3f %%\n", percent(t0, t1));
            std::printf("figure idle-cpu-ratio %.1f ratio\n", static_cast<double>(t1.ns - t0.ns) / bareNs);
            std::printf("figure peak-rss %.1f MB\n", tumbelHwm / 1024.0);
            std::printf("figure peak-rss-ratio %.2f ratio\n",
                        bareHwm > 0 ? static_cast<double>(tumbelHwm) / static_cast<double>(bareHwm) : 0.0);
            std::printf("figure tick-cpu-whole-process %.3f ms\n", perTickMs);
            std::printf("figure tick-cpu-whole-process-with-x %.3f ms\n", perTickMs + serverPerTickMs);
            if (!bothRan || requests == 0 || tumbelExit != 0 || !settingsSaved)
                std::fprintf(stderr,
                             "bench-rack-idle: a process did not run or end as intended (see above)\n");
            else
                result = 0;
        }
    }
    std::error_code ignored;
    fs::remove_all(base, ignored);
    return result;
}
