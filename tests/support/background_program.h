#pragma once
// A program run in the background beside a sound server (ostrel-sink, a player, a recorder):
// standard input and output on pipes when asked for, standard error into a log file. The kernel
// ends it with the process that started it; the destructor kills what still runs.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport {

class BackgroundProgram {
public:
    enum Pipes { kNoPipes = 0, kInput = 1, kOutput = 2 };

    // Starts `args` (args[0] a full path); `log` receives its standard error.
    BackgroundProgram(std::vector<std::string> args, std::filesystem::path log, int pipes = kNoPipes)
        : log_(std::move(log))
    {
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        int in[2] = {-1, -1}, out[2] = {-1, -1};
        if (((pipes & kInput) && ::pipe2(in, O_CLOEXEC) != 0) ||
            ((pipes & kOutput) && ::pipe2(out, O_CLOEXEC) != 0))
            return;
        const int logFd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        const int nullFd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(127);
            ::dup2(in[0] >= 0 ? in[0] : nullFd, STDIN_FILENO);
            ::dup2(out[1] >= 0 ? out[1] : logFd, STDOUT_FILENO);
            ::dup2(logFd, STDERR_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(logFd);
        ::close(nullFd);
        for (int unused : {in[0], out[1]})
            if (unused >= 0)
                ::close(unused);
        in_ = in[1];
        out_ = out[0];
        if (in_ >= 0)
            ::fcntl(in_, F_SETFL, O_NONBLOCK);
    }
    ~BackgroundProgram()
    {
        if (pid_ > 0)
            stop(SIGKILL);
        closePipes();
    }
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    int input() const { return in_; }   // non-blocking
    int output() const { return out_; } // blocking

    // Sends `signal` and waits up to 10 s for the end; see wait().
    int stop(int signal = SIGTERM)
    {
        if (pid_ > 0)
            ::kill(pid_, signal);
        return wait(std::chrono::seconds(10));
    }

    // Waits up to `timeout` for the program to end: its exit status, 128 + the signal that ended
    // it, or -1 when it did not end (it is killed then).
    int wait(std::chrono::milliseconds timeout = std::chrono::seconds(60))
    {
        if (pid_ <= 0)
            return -1;
        closePipes();
        const pid_t pid = pid_;
        pid_ = -1;
        const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        pollfd p{pidfd, POLLIN, 0};
        const bool ended = pidfd >= 0 && ::poll(&p, 1, int(timeout.count())) == 1;
        if (pidfd >= 0)
            ::close(pidfd);
        if (!ended)
            ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!ended)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string log() const
    {
        std::ifstream in(log_);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    void closePipes()
    {
        for (int* fd : {&in_, &out_})
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
    }

    std::filesystem::path log_;
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
};

} // namespace testsupport
