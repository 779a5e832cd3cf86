#pragma once
// The simulated driver as a real process: nubrexd started as a daemon on the sandbox's runtime
// directory, for tests that need a driver whose process ends (killed, as a crash would end it)
// and a new one that starts in its place. Start returns once the new driver serves; kill returns
// once the process is gone.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sandbox.h"

extern char** environ;

namespace testsupport {

class SpawnedDaemon {
public:
    // `machine`: a machine description; `stateFile`: where the driver keeps its values (a new
    // file is fresh hardware).
    SpawnedDaemon(std::filesystem::path machine, std::filesystem::path stateFile)
        : machine_(std::move(machine)), stateFile_(std::move(stateFile))
    {
    }
    ~SpawnedDaemon()
    {
        if (pid_ > 0)
            kill(SIGTERM);
    }
    SpawnedDaemon(const SpawnedDaemon&) = delete;
    SpawnedDaemon& operator=(const SpawnedDaemon&) = delete;

    static std::filesystem::path program() { return std::filesystem::path(OSTREL_BIN_DIR) / "nubrexd"; }

    void setStateFile(std::filesystem::path stateFile) { stateFile_ = std::move(stateFile); }

    // Runs `nubrexd --daemon`, which returns once the devices are published. False (with what
    // it printed in output()) when it did not start.
    bool start()
    {
        std::vector<std::string> args{
            program().string(),         "--machine", machine_.string(),   "--runtime-dir",
            sandbox().runtime.string(), "--state",   stateFile_.string(), "--daemon"};
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // A file, not a pipe: the daemon keeps its output open for as long as it runs.
        const std::string log = outputFile().string();
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t starter = -1;
        const int rc = posix_spawn(&starter, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (rc != 0 || ::waitpid(starter, &status, 0) != starter || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            return false;
        std::ifstream in(sandbox().runtime / "nubrexd.pid");
        in >> pid_;
        return pid_ > 0;
    }

    // Sends `signal` and waits (bounded, for a daemon that does not die) until the process is gone.
    bool kill(int signal = SIGKILL)
    {
        const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
        const pid_t pid = pid_;
        pid_ = -1;
        if (pidfd < 0)
            return false;
        bool gone = false;
        if (::kill(pid, signal) == 0) {
            pollfd fd{pidfd, POLLIN, 0};
            gone = ::poll(&fd, 1, 10000) == 1;
        }
        ::close(pidfd);
        return gone;
    }

    std::string output() const
    {
        std::ifstream in(outputFile());
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    static std::filesystem::path outputFile() { return sandbox().base / "nubrexd.out"; }

    std::filesystem::path machine_;
    std::filesystem::path stateFile_;
    pid_t pid_ = -1;
};

} // namespace testsupport
