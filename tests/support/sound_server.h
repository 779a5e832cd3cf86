#pragma once
// A real sound server of the test's own: PipeWire with its session manager (WirePlumber) and its
// PulseAudio service, on a private session bus, in a private runtime folder (inside the sandbox
// unless told otherwise), with one null sink as the default output. The constructor starts
// everything and waits (bounded) until the session manager has made the null sink the default, so
// that a stream opened then is linked and plays; the destructor stops the processes. While it
// lives, the process's environment points ALSA's "pulse" and "pipewire" devices, PipeWire clients
// and PulseAudio clients (pactl, paplay, parec) at it, and so does every program started then.
//
// Every wait is for a condition with a deadline: the server's socket appearing, the server
// answering, the server announcing a change. Should the test process die, the kernel ends the
// servers with it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sandbox.h"
#include "scoped_env.h"

namespace wavetest {

class SoundServer {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr const char* kSinkName = "ostrel_test_sink";
    static constexpr auto kStartDeadline = std::chrono::seconds(30);
    static constexpr auto kCommandDeadline = std::chrono::seconds(20);

    struct Output {
        int status = -1; // exit status, -1 when it did not end in time
        std::string text;
    };

    // The programs it runs; those not found on PATH (empty when all are there).
    static std::vector<std::string> missingPrograms()
    {
        std::vector<std::string> missing;
        for (const char* name : kPrograms)
            if (findProgram(name).empty())
                missing.emplace_back(name);
        return missing;
    }

    // The full path of `name` on PATH; empty when it is not there.
    static std::string findProgram(const std::string& name)
    {
        const char* path = std::getenv("PATH");
        std::string dirs = path ? path : "/usr/bin:/bin";
        std::size_t start = 0;
        while (start <= dirs.size()) {
            const std::size_t end = std::min(dirs.find(':', start), dirs.size());
            const std::filesystem::path candidate =
                std::filesystem::path(dirs.substr(start, end - start)) / name;
            if (::access(candidate.c_str(), X_OK) == 0)
                return candidate.string();
            start = end + 1;
        }
        return {};
    }

    // `home`: a folder for the server's runtime folder, configuration, state and logs.
    explicit SoundServer(std::filesystem::path home = testsupport::sandbox().base / "sound")
        : home_(std::move(home)),
          run_(home_ / "run"), env_{{"XDG_RUNTIME_DIR", run_},
                                    {"PIPEWIRE_RUNTIME_DIR", run_},
                                    {"PULSE_RUNTIME_PATH", run_ / "pulse"},
                                    {"PULSE_SERVER", "unix:" + (run_ / "pulse" / "native").string()},
                                    {"XDG_CONFIG_HOME", home_ / "config"},
                                    {"XDG_STATE_HOME", home_ / "state"},
                                    {"XDG_DATA_HOME", home_ / "data"},
                                    {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (run_ / "bus").string()},
                                    {"DISPLAY", {}},
                                    {"WAYLAND_DISPLAY", {}}}
    {
        const auto deadline = Clock::now() + kStartDeadline;
        error_ = startBus(deadline);
        if (error_.empty())
            error_ = startServers(deadline);
    }

    ~SoundServer()
    {
        // Clients first, the bus last.
        stopServers();
        if (bus_)
            stop(*bus_);
    }

    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // Empty once the server plays into the null sink; otherwise what went wrong and the servers' logs.
    const std::string& error() const { return error_; }
    bool ready() const { return error_.empty(); }
    const std::filesystem::path& home() const { return home_; }

    // Ends PipeWire, its session manager and its PulseAudio service, as a crash or an update of
    // the server does, and starts them again (the bus stays), waiting until the null sink is the
    // default again. False, with error() set, when they do not come back.
    bool restart()
    {
        stopServers();
        error_ = startServers(Clock::now() + kStartDeadline);
        return ready();
    }

    // Runs a short command against the server (pactl, pw-cli, ...) and waits for it, bounded.
    Output command(std::vector<std::string> args)
    {
        return run(std::move(args), Clock::now() + kCommandDeadline);
    }

    // Waits until `holds()` is true, asking again at every change the server announces (a sink, a
    // stream, the default); false when it does not hold within `timeout`.
    template <typename Condition>
    bool waitUntil(Condition holds, std::chrono::milliseconds timeout = kCommandDeadline)
    {
        return waitForChange(holds, Clock::now() + timeout);
    }

    // What the servers wrote, for a failure's message.
    std::string logs() const
    {
        std::string text;
        for (const char* name :
             {"dbus.log", "pipewire.log", "wireplumber.log", "pipewire-pulse.log", "commands.log"}) {
            std::ifstream in(home_ / name);
            text += std::string("\n--- ") + name + "\n" +
                    std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        }
        return text;
    }

private:
    static constexpr const char* kPrograms[] = {"dbus-daemon", "pipewire", "wireplumber", "pipewire-pulse",
                                                "pactl"};

    struct Variable {
        Variable(const char* name, const std::filesystem::path& value)
            : set(name, value.empty() ? nullptr : value.c_str())
        {
        }
        testsupport::ScopedEnv set;
    };

    struct Child {
        pid_t pid;
        int out; // a pipe from its standard output, or -1
        int status = -1;
    };

    static int msLeft(Clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        return int(std::max<std::int64_t>(left.count(), 0));
    }

    // Starts `args` with standard input from /dev/null, standard error to `log` and standard
    // output to `log` too, or to a pipe whose reading end is returned in `outPipe`.
    pid_t spawn(std::vector<std::string> args, const std::filesystem::path& log, int* outPipe = nullptr)
    {
        args[0] = findProgram(args[0]);
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        int pipeFds[2] = {-1, -1};
        if (outPipe && ::pipe2(pipeFds, O_CLOEXEC) != 0)
            return -1;
        const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        const int nullFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Only async-signal-safe calls from here on.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(127);
            ::dup2(nullFd, STDIN_FILENO);
            ::dup2(outPipe ? pipeFds[1] : logFd, STDOUT_FILENO);
            ::dup2(logFd, STDERR_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(logFd);
        ::close(nullFd);
        if (outPipe) {
            ::close(pipeFds[1]);
            *outPipe = pipeFds[0];
        }
        return pid;
    }

    // Reads what `fd` delivers until it closes or `stopAt` returns true for the text so far, or
    // the deadline passes.
    template <typename StopAt> static std::string readUntil(int fd, Clock::time_point deadline, StopAt stopAt)
    {
        std::string text;
        for (;;) {
            if (stopAt(text))
                return text;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, msLeft(deadline)) != 1)
                return text;
            char buffer[512];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                return text;
            text.append(buffer, std::size_t(n));
        }
    }

    // Runs a short command and waits for it, bounded by the deadline.
    Output run(std::vector<std::string> args, Clock::time_point deadline)
    {
        int out = -1;
        const pid_t pid = spawn(std::move(args), home_ / "commands.log", &out);
        if (pid < 0)
            return {};
        Output result;
        result.text = readUntil(out, deadline, [](const std::string&) { return false; });
        ::close(out);
        Child child{pid, -1};
        if (!waitGone(child, msLeft(deadline))) {
            ::kill(pid, SIGKILL);
            waitGone(child, 10000);
            return result;
        }
        result.status = child.status;
        return result;
    }

    static bool waitGone(Child& child, int timeoutMs)
    {
        const int pidfd = int(::syscall(SYS_pidfd_open, child.pid, 0));
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            const bool ended = ::poll(&p, 1, timeoutMs) == 1;
            ::close(pidfd);
            if (!ended)
                return false;
        }
        int status = 0;
        if (::waitpid(child.pid, &status, 0) != child.pid)
            return false;
        child.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }

    static void stop(Child& child)
    {
        if (child.out >= 0)
            ::close(child.out);
        ::kill(child.pid, SIGTERM);
        if (!waitGone(child, 10000)) {
            ::kill(child.pid, SIGKILL);
            waitGone(child, 10000);
        }
    }

    void stopServers()
    {
        for (auto it = servers_.rbegin(); it != servers_.rend(); ++it)
            stop(*it);
        servers_.clear();
        events_ = -1;
        pendingEvents_.clear();
    }

    // Waits until `file` exists, watching its folder.
    static bool waitForFile(const std::filesystem::path& file, Clock::time_point deadline)
    {
        const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (watch < 0)
            return false;
        ::inotify_add_watch(watch, file.parent_path().c_str(), IN_CREATE | IN_MOVED_TO);
        std::error_code error;
        bool there = std::filesystem::exists(file, error);
        while (!there && msLeft(deadline) > 0) {
            pollfd p{watch, POLLIN, 0};
            if (::poll(&p, 1, msLeft(deadline)) == 1) {
                char events[4096];
                while (::read(watch, events, sizeof events) > 0) {
                }
            }
            there = std::filesystem::exists(file, error);
        }
        ::close(watch);
        return there;
    }

    // Asks `holds()` at first and again after each announced change that is not a client coming
    // or going (every command run to ask is such a client).
    template <typename Condition> bool waitForChange(Condition& holds, Clock::time_point deadline)
    {
        for (;;) {
            if (holds())
                return true;
            if (events_ < 0)
                return false;
            bool changed = false;
            while (!changed) {
                const std::size_t end = pendingEvents_.find('\n');
                if (end == std::string::npos) {
                    const std::string more = readUntil(events_, deadline, [](const std::string& t) {
                        return t.find('\n') != std::string::npos;
                    });
                    if (more.empty())
                        return holds();
                    pendingEvents_ += more;
                    continue;
                }
                changed = end > 0 && pendingEvents_.substr(0, end).find(" on client ") == std::string::npos;
                pendingEvents_.erase(0, end + 1);
            }
        }
    }

    std::string startBus(Clock::time_point deadline)
    {
        for (const auto& dir : {run_, run_ / "pulse", home_ / "config", home_ / "state", home_ / "data"}) {
            std::filesystem::create_directories(dir);
            std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace);
        }
        // WirePlumber needs a session bus; the bus says its address once it listens.
        Child bus{-1, -1};
        bus.pid = spawn({"dbus-daemon", "--session", "--nofork", "--print-address",
                         "--address=unix:path=" + (run_ / "bus").string()},
                        home_ / "dbus.log", &bus.out);
        if (bus.pid < 0)
            return "dbus-daemon did not start";
        bus_ = bus;
        if (readUntil(bus.out, deadline, [](const std::string& t) {
                return t.find('\n') != std::string::npos;
            }).empty())
            return "the session bus did not come up" + logs();
        return {};
    }

    std::string startServers(Clock::time_point deadline)
    {
        // A server that ended leaves its sockets behind; the new one makes its own.
        std::error_code ignored;
        for (const auto& socket : {run_ / "pipewire-0", run_ / "pipewire-0.lock", run_ / "pipewire-0-manager",
                                   run_ / "pipewire-0-manager.lock", run_ / "pulse" / "native"})
            std::filesystem::remove(socket, ignored);

        // The session manager and the PulseAudio service are clients of PipeWire: it listens first.
        for (const char* program : {"pipewire", "wireplumber", "pipewire-pulse"}) {
            const pid_t pid = spawn({program}, home_ / (std::string(program) + ".log"));
            if (pid < 0)
                return std::string(program) + " did not start";
            servers_.push_back({pid, -1});
            if (servers_.size() == 1 && !waitForFile(run_ / "pipewire-0", deadline))
                return "the PipeWire socket did not appear" + logs();
        }
        if (!waitForFile(run_ / "pulse" / "native", deadline))
            return "the PulseAudio socket did not appear" + logs();
        if (run({"pactl", "info"}, deadline).status != 0)
            return "the server does not answer" + logs();

        // The server announces every change of its state: the default sink is checked again at
        // each announcement until the session manager has chosen the null sink.
        Child events{-1, -1};
        events.pid = spawn({"pactl", "subscribe"}, home_ / "commands.log", &events.out);
        if (events.pid < 0)
            return "pactl subscribe did not start";
        servers_.push_back(events);
        events_ = events.out;
        const std::string sink = kSinkName;
        if (run({"pactl", "load-module", "module-null-sink", "sink_name=" + sink}, deadline).status != 0)
            return "the null sink could not be made" + logs();
        // Choosing the default is refused until the session manager has published its settings
        // (which the server announces): asked again at each change until it holds.
        auto isDefault = [&] {
            auto current = [&] {
                return run({"pactl", "get-default-sink"}, deadline).text.rfind(sink, 0) == 0;
            };
            if (current())
                return true;
            run({"pactl", "set-default-sink", sink}, deadline);
            return current();
        };
        if (!waitForChange(isDefault, deadline))
            return "the null sink never became the default output" + logs();
        return {};
    }

    std::filesystem::path home_;
    std::filesystem::path run_;
    Variable env_[10];
    std::optional<Child> bus_;
    std::vector<Child> servers_; // PipeWire, its session manager and PulseAudio service, the subscriber
    int events_ = -1;            // the subscriber's output: one line per change
    std::string pendingEvents_;  // read from it but not looked at yet
    std::string error_;
};

} // namespace wavetest
