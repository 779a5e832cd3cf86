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

#include "child_process.h"
#include "ostrel/version.h"
#include "platform/messages.h"

namespace msg = platform::messages;

namespace {

using testsupport::ChildProcess;

// Starts build/bin/brantel as if no display were there: neither X11, Wayland nor a chosen
// platform plugin.
ChildProcess spawnBrantel(std::vector<std::string> args)
{
    return testsupport::spawnProgram(std::string(OSTREL_BIN_DIR) + "/brantel", std::move(args),
                                     {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"});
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
    ChildProcess version = spawnBrantel({"--version"});
    EXPECT_EQ(ChildProcess::readAll(version.out), "brantel " + std::string(ostrel::kSuiteVersion) + "\n");
    EXPECT_EQ(version.wait(), 0);

    ChildProcess help = spawnBrantel({"--help"});
    EXPECT_NE(ChildProcess::readAll(help.out).find("Usage: brantel"), std::string::npos);
    EXPECT_EQ(help.wait(), 0);

    ChildProcess bad = spawnBrantel({"--bogus"});
    EXPECT_NE(ChildProcess::readAll(bad.err).find("unknown argument --bogus"), std::string::npos);
    EXPECT_EQ(bad.wait(), 2);
    EXPECT_FALSE(msg::findWindow("BrantelClass")) << "options never register the port";
}

TEST(BrantelProgram, RefusesWhenAnotherCompanionRuns)
{
    msg::MessagePort holder("BrantelClass");
    ASSERT_TRUE(holder.isOpen()) << holder.error();
    ChildProcess second = spawnBrantel({});
    EXPECT_NE(ChildProcess::readAll(second.err).find("another brantel running"), std::string::npos);
    EXPECT_EQ(second.wait(), 1);
    EXPECT_TRUE(msg::findWindow("BrantelClass")) << "the first one keeps its port";
}

TEST(BrantelProgram, StopSignalsEndItCleanlyAndFreeThePort)
{
    for (int signal : {SIGTERM, SIGINT}) {
        ChildProcess companion = spawnBrantel({});
        ASSERT_TRUE(waitForPort()) << ChildProcess::readAll(companion.err);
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
