// A mixer change made by one program reaches another program's notification: nubrexd, a watcher
// process and the test (the setter) are three processes. How fast it arrives is bench-mixer's
// figure; here only that every change arrives, for the right control.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "platform/mixer.h"
#include "transport_support.h"

namespace {

using namespace transporttest;
using Clock = std::chrono::steady_clock;

// Reads one line from `fd`, waiting at most until `deadline`; nullopt on timeout or end.
std::optional<std::string> readLine(int fd, Clock::time_point deadline)
{
    std::string line;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) != 1)
            return std::nullopt;
        char c;
        if (::read(fd, &c, 1) != 1)
            return std::nullopt;
        if (c == '\n')
            return line;
        line.push_back(c);
    }
}

struct Child {
    pid_t pid = -1;
    int out = -1; // what the child writes

    ~Child()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        if (out >= 0)
            ::close(out);
    }
};

// Runs `body` in a child process whose standard output is the returned pipe.
template <typename Body> void spawn(Child& child, Body body)
{
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    child.pid = ::fork();
    ASSERT_GE(child.pid, 0);
    if (child.pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        body();
        ::_exit(127);
    }
    ::close(fds[1]);
    child.out = fds[0];
}

// The watcher: opens the driver's mixer with a sink, says "ready", then prints the control id
// of every change it is told of.
[[noreturn]] void watch()
{
    struct Printer final : platform::MixerNotificationSink {
        void mixerControlChanged(const platform::MixerControlChange& change) override
        {
            std::string line = std::to_string(change.controlId) + "\n";
            [[maybe_unused]] auto n = ::write(STDOUT_FILENO, line.data(), line.size());
        }
    } printer;
    auto mixers = platform::makeRuntimeDirMixers(testsupport::sandbox().runtime);
    auto opened = mixers->open(0, &printer);
    if (!opened)
        ::_exit(1);
    [[maybe_unused]] auto n = ::write(STDOUT_FILENO, "ready\n", 6);
    for (;;) {
        pollfd p{opened.value->notificationFd(), POLLIN, 0};
        if (::poll(&p, 1, -1) == 1)
            opened.value->dispatchNotifications();
    }
}

TEST(MixerProcesses, EveryChangeReachesAnotherProcess)
{
    Child driver;
    spawn(driver, [] {
        std::string program = std::string(OSTREL_BIN_DIR) + "/nubrexd";
        std::string machine = (modeltest::machinesDir() / "default.json").string();
        std::string runtime = testsupport::sandbox().runtime.string();
        std::string state = stateFile().string();
        ::execl(program.c_str(), program.c_str(), "--machine", machine.c_str(), "--runtime-dir",
                runtime.c_str(), "--state", state.c_str(), static_cast<char*>(nullptr));
    });
    ASSERT_TRUE(readLine(driver.out, Clock::now() + std::chrono::seconds(10))) << "nubrexd did not start";

    Child watcher;
    spawn(watcher, [] { watch(); });
    ASSERT_EQ(readLine(watcher.out, Clock::now() + std::chrono::seconds(10)), "ready");

    auto mixers = platform::makeRuntimeDirMixers(testsupport::sandbox().runtime);
    auto setter = mixers->open(0, nullptr);
    ASSERT_TRUE(setter);
    auto speakers = setter.value->lineByComponentType(platform::component::kDstSpeakers);
    ASSERT_TRUE(speakers);
    std::uint32_t surround = 0;
    for (std::uint32_t s = 0; s < speakers.value.connections; ++s) {
        auto line = setter.value->lineBySource(speakers.value.destination, s);
        if (line && line.value.shortName == "Surround")
            surround = setter.value->controlByType(line.value.lineId, platform::control_type::kOnOff)
                           .value.controlId;
    }
    ASSERT_NE(surround, 0u);

    // Several changes in a row, each waited for before the next, so a lost or misaddressed event
    // shows as the round it belongs to.
    for (std::uint32_t round = 0; round < 5; ++round) {
        const std::uint32_t value[] = {(round + 1) % 2};
        ASSERT_EQ(setter.value->setValues(surround, 1, 0, value), platform::MixerResult::Success);
        ASSERT_EQ(readLine(watcher.out, Clock::now() + std::chrono::seconds(10)), std::to_string(surround))
            << "round " << round;
    }
}

} // namespace
