#pragma once
// A private virtual X server (Xvfb) for the benches that time what a user meets on a desktop: the
// programs under test talk to a real display server rather than Qt's offscreen stand-in. It picks
// a free display number itself and is stopped with the object.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace bench {

class VirtualDisplay {
public:
    VirtualDisplay()
    {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::fcntl(out[1], F_SETFD, 0); // the one descriptor the server keeps: it writes its number
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDERR_FILENO);
            const std::string fd = std::to_string(out[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
                     "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        std::string text;
        for (char c = 0; pid_ > 0 && c != '\n';) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, kStartTimeoutMs) != 1 || ::read(out[0], &c, 1) != 1)
                break;
            text += c;
        }
        ::close(out[0]);
        if (!text.empty() && text.back() == '\n')
            number_ = std::atoi(text.c_str());
    }
    ~VirtualDisplay()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Whether the server started (is Xvfb installed? scripts/setup installs it).
    bool running() const { return number_ >= 0; }
    // The value of DISPLAY for its clients, ":N".
    std::string name() const { return ":" + std::to_string(number_); }
    pid_t pid() const { return pid_; }

private:
    // A slow start on a loaded machine still gets there; a server that takes longer has failed.
    static constexpr int kStartTimeoutMs = 30000;
    pid_t pid_ = -1;
    int number_ = -1;
};

// Runs `measure` twice, as the start benches report it: first with Qt pointed at a fresh virtual X
// server (the headline, as a user meets the program), then on the offscreen platform (beside it).
// Both through this process's environment, which the programs measured inherit. Nothing when
// the server does not start.
template <typename Measure>
auto onDisplayThenOffscreen(Measure measure)
    -> std::optional<std::pair<decltype(measure()), decltype(measure())>>
{
    std::optional<decltype(measure())> onDisplay;
    {
        const VirtualDisplay display;
        if (!display.running())
            return std::nullopt;
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::setenv("DISPLAY", display.name().c_str(), 1);
        onDisplay = measure();
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::unsetenv("DISPLAY");
    return std::pair(std::move(*onDisplay), measure());
}

} // namespace bench
