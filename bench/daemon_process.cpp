/*
 * Launches nubrexd as a child process and holds the caller until it is ready. The start call
 * forks, then reads the child's standard output through a pipe until the first newline. Stopping,
 * which the destructor also does, sends SIGTERM and reaps the child.
 */
#include "daemon_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

namespace fs = std::filesystem;

namespace {

// nubrexd prints one line once its devices are published; a busy machine gets a generous while.
constexpr int kStartTimeoutMs = 30000;

bool waitForLine(int fd)
{
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // The timeout covers one byte, so it starts afresh after each.
        if (::poll(&p, 1, kStartTimeoutMs) != 1)
            return false;
        char c;
        // Zero is end of file: a child that exits before its newline, or whose exec fails, ends
        // the wait early.
        if (::read(fd, &c, 1) != 1)
            return false;
        if (c == '\n')
            return true;
    }
}

} // namespace

fs::path programDir()
{
    return fs::canonical("/proc/self/exe").parent_path();
}

bool DaemonProcess::start(const fs::path& machine, const fs::path& scratch,
                          const std::vector<std::string>& extraArguments)
{
    runtimeDir_ = scratch / "run";
    const std::string program = (programDir() / "nubrexd").string();
    const std::string runtime = runtimeDir_.string();
    const std::string state = (scratch / "nubrex-state.json").string();
    const std::string root = (scratch / "root").string();
    // Built before the fork: the child only execs.
    std::vector<const char*> argv = {program.c_str(), "--machine", machine.c_str(), "--runtime-dir",
                                     runtime.c_str(), "--state",   state.c_str()};
    for (const std::string& argument : extraArguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    int out[2];
    // Close-on-exec drops both ends in the new program; the dup2 copy on standard output lacks the
    // flag and stays open.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        std::perror("pipe");
        return false;
    }
    pid_ = ::fork();
    if (pid_ < 0) {
        std::perror("fork");
        return false;
    }
    if (pid_ == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::setenv("OSTREL_ROOT", root.c_str(), 1);
        ::execv(program.c_str(), const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    ::close(out[1]);
    const bool serving = waitForLine(out[0]);
    ::close(out[0]);
    // pid_ stays set, so the destructor still ends a child that never reported.
    if (!serving)
        std::fprintf(stderr, "%s did not start\n", program.c_str());
    return serving;
}

DaemonProcess::~DaemonProcess()
{
    stop();
}

void DaemonProcess::stop()
{
    // Passing -1 to kill would signal every process this user may signal.
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

} // namespace bench
