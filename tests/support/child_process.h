#pragma once
// A program of the build started with its standard output and error on pipes, for tests that
// check what a program prints and how it ends.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace testsupport {

struct ChildProcess {
    pid_t pid = -1;
    int out = -1; // the child's standard output
    int err = -1; // the child's standard error

    // One line of standard output without its newline; empty at the end of the output.
    std::string readLine() const
    {
        std::string line;
        char c = 0;
        while (::read(out, &c, 1) == 1 && c != '\n')
            line.push_back(c);
        return line;
    }

    // Everything left on `fd` (out or err) until the child closes it.
    static std::string readAll(int fd)
    {
        std::string text;
        char buffer[256];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }

    // The exit status, or 128 + the signal that ended it; closes both pipes.
    int wait()
    {
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(out);
        ::close(err);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

// Starts `program` with `args`; the variables named in `unset` are removed from its environment
// (for example to start it as if no display were there). pid -1 when the pipes cannot be made.
inline ChildProcess spawnProgram(const std::string& program, std::vector<std::string> args,
                                 const std::vector<std::string>& unset = {})
{
    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
        return {};
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (const std::string& name : unset)
            ::unsetenv(name.c_str());
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    return {pid, outPipe[0], errPipe[0]};
}

} // namespace testsupport
