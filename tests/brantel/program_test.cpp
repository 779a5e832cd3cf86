// brantel as a program: its options, the refusal when another companion runs, and a clean end on
// SIGTERM and SIGINT that gives the port back, started without any display.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "ostrel/version.h"
#include "platform/messages.h"

namespace msg = platform::messages;

namespace {

struct Child {
    pid_t pid = -1;
    int out = -1;
    int err = -1;

    static std::string readAll(int fd)
    {
        std::string text;
        char buffer[256];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }
    int wait()
    {
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(out);
        ::close(err);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

// Starts build/bin/brantel as if no display were there: neither X11, Wayland nor a chosen
// platform plugin.
Child spawnBrantel(std::vector<std::string> args)
{
    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
        return {};
    args.insert(args.begin(), std::string(OSTREL_BIN_DIR) + "/brantel");
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::unsetenv("QT_QPA_PLATFORM");
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    return {pid, outPipe[0], errPipe[0]};
}

// Waits, for a generous while, until the companion's port answers.
bool waitForPort()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!msg::findWindow("BrantelClass")) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        ::poll(nullptr, 0, 20);
    }
    return true;
}

TEST(BrantelProgram, VersionHelpAndBadArguments)
{
    Child version = spawnBrantel({"--version"});
    EXPECT_EQ(Child::readAll(version.out), "brantel " + std::string(ostrel::kSuiteVersion) + "\n");
    EXPECT_EQ(version.wait(), 0);

    Child help = spawnBrantel({"--help"});
    EXPECT_NE(Child::readAll(help.out).find("Usage: brantel"), std::string::npos);
    EXPECT_EQ(help.wait(), 0);

    Child bad = spawnBrantel({"--bogus"});
    EXPECT_NE(Child::readAll(bad.err).find("unknown argument --bogus"), std::string::npos);
    EXPECT_EQ(bad.wait(), 2);
    EXPECT_FALSE(msg::findWindow("BrantelClass")) << "options never register the port";
}

TEST(BrantelProgram, RefusesWhenAnotherCompanionRuns)
{
    msg::MessagePort holder("BrantelClass");
    ASSERT_TRUE(holder.isOpen()) << holder.error();
    Child second = spawnBrantel({});
    EXPECT_NE(Child::readAll(second.err).find("another brantel running"), std::string::npos);
    EXPECT_EQ(second.wait(), 1);
    EXPECT_TRUE(msg::findWindow("BrantelClass")) << "the first one keeps its port";
}

TEST(BrantelProgram, StopSignalsEndItCleanlyAndFreeThePort)
{
    for (int signal : {SIGTERM, SIGINT}) {
        Child companion = spawnBrantel({});
        ASSERT_TRUE(waitForPort()) << Child::readAll(companion.err);
        // It serves messages while it runs headless.
        auto window = msg::findWindow("BrantelClass");
        ASSERT_TRUE(window);
        EXPECT_TRUE(msg::post(*window, 0x405, 0, 0));
        ::kill(companion.pid, signal);
        EXPECT_EQ(companion.wait(), 0) << signal;
        EXPECT_FALSE(msg::findWindow("BrantelClass")) << signal;
        EXPECT_FALSE(std::filesystem::exists(msg::portPath("BrantelClass"))) << signal;
    }
}

} // namespace
