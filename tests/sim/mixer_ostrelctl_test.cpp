// ostrelctl's mixer commands against the simulated driver: the jack and S/PDIF switches land on
// the driver's controls, `mixer set` takes short names and item names, `watch` prints changes
// made by another process until interrupted, and rides out a restart of the driver's process.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "spawned_daemon.h"
#include "transport_support.h"

namespace {

using namespace transporttest;
using Clock = std::chrono::steady_clock;

fs::path ostrelctl()
{
    return fs::path(OSTREL_BIN_DIR) / "ostrelctl";
}

// Owns a child process and the read end of the pipe that carries its output. A pid or descriptor
// of -1 means there is nothing to clean up.
struct Process {
    pid_t pid = -1;
    int out = -1;

    Process() = default;
    // The source is reset to -1, otherwise its destructor would kill the child and close the pipe
    // that now belong to the new object.
    Process(Process&& other) noexcept : pid(std::exchange(other.pid, -1)), out(std::exchange(other.out, -1))
    {
    }
    Process& operator=(Process&&) = delete;

    // A failed ASSERT leaves the test early with the watcher still running. Killing and then
    // reaping it here leaves neither a stray process nor a zombie.
    ~Process()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (out >= 0)
            ::close(out);
    }

    // Blocks until the child ends and gives its exit code, or -1 if a signal ended it. The pid is
    // cleared because the system may reuse it once reaped, and the destructor would then kill a
    // stranger.
    int wait()
    {
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The next line of output, waiting at most until `deadline`.
    std::optional<std::string> line(Clock::time_point deadline)
    {
        std::string text;
        for (;;) {
            // Worked out again for every byte, so slow output cannot stretch the wait past the
            // deadline.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd p{out, POLLIN, 0};
            char c;
            // The time left is tested first because poll takes a negative timeout as no limit. A
            // timeout, the end of output and an error all give nullopt, and a partly read line is
            // dropped. Reading single bytes leaves whatever follows the newline in the pipe for
            // the next call.
            if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) != 1 || ::read(out, &c, 1) != 1)
                return std::nullopt;
            if (c == '\n')
                return text;
            text.push_back(c);
        }
    }

    // Reads until the last write end of the pipe is closed, which normally means until the child
    // exits. On a running watcher it would block.
    std::string rest()
    {
        std::string text;
        char buffer[256];
        ssize_t n;
        while ((n = ::read(out, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }
};

Process start(std::vector<std::string> args)
{
    int fds[2];
    // With O_CLOEXEC both pipe ends close when the child executes the program. The copies that
    // dup2 makes on stdout and stderr do not inherit the flag and stay open.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {};
    std::string program = ostrelctl().string();
    // Holds pointers into program and args, so neither may change until execv. The array is ready
    // before the fork, leaving the child just dup2, execv and _exit to call; 127 then reports a
    // program that could not be executed.
    std::vector<char*> argv{program.data()};
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    Process p;
    p.pid = ::fork();
    if (p.pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::dup2(fds[1], STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // The parent has closed its write end by now. If it kept it, rest() would wait for ever for
    // the end of output.
    p.out = fds[0];
    return p;
}

std::pair<int, std::string> run(std::vector<std::string> args)
{
    Process p = start(std::move(args));
    // Output is drained before waiting. The other way round, a child that filled the pipe would
    // block on writing while the test blocked on its exit.
    std::string output = p.rest();
    return {p.wait(), output};
}

class MixerCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(ostrelctl()))
            GTEST_SKIP() << "ostrelctl is not built";
    }

    // Asks the simulated driver directly instead of through ostrelctl, so a command is not checked
    // by the program that carried it out. Returns the first value, which is enough for the
    // one-channel switches.
    std::uint32_t value(std::uint32_t control)
    {
        return running.server.control({{"op", "mixer-get"}, {"control", control}})["values"][0]
            .get<std::uint32_t>();
    }

    // gtest builds a new fixture object for each test, so every test here has its own server.
    RunningServer running;
};

// Control ids of the default machine's mixer (see sim/machines/default.json).
constexpr std::uint32_t kSurround = 11;
constexpr std::uint32_t kCenter = 12;
constexpr std::uint32_t kSpdif = 22;
constexpr std::uint32_t kEffectSelector = 23;

TEST_F(MixerCommands, SwitchesLandOnTheDriversControls)
{
    // The cases share one server and run in order: line-in is set to output first so that setting
    // it to input has something to undo, and the same goes for the S/PDIF monitor.
    const struct {
        std::vector<std::string> args;
        std::uint32_t control;
        std::uint32_t expected;
    } cases[] = {
        {{"jack", "line-in", "output"}, kSurround, 1}, {{"jack", "mic", "output"}, kCenter, 1},
        {{"jack", "line-in", "input"}, kSurround, 0},  {{"spdif-monitor", "on"}, kSpdif, 1},
        {{"spdif-monitor", "off"}, kSpdif, 0},
    };
    for (const auto& c : cases) {
        auto [code, output] = run(c.args);
        EXPECT_EQ(code, 0) << output;
        EXPECT_EQ(value(c.control), c.expected) << c.args[0] << " " << c.args.back();
    }
    // An unknown direction ends with 1 and leaves the switch at the 0 set by the third case.
    EXPECT_EQ(run({"jack", "line-in", "sideways"}).first, 1);
    EXPECT_EQ(value(kSurround), 0u);
}

TEST_F(MixerCommands, SetByNamesAndList)
{
    // Names are matched without regard to case: "environment" finds the control listed as
    // Environment, and "Stadium" the item listed as stadium. It is the third item, hence the flags
    // 0, 0, 1.
    auto [code, output] = run({"mixer", "set", "effect", "environment", "Stadium"});
    EXPECT_EQ(code, 0) << output;
    EXPECT_EQ(running.server.control({{"op", "mixer-get"}, {"control", kEffectSelector}})["values"],
              nlohmann::json::array({0, 0, 1}));
    std::tie(code, output) = run({"mixer", "set", "Volume/Surround", "onoff", "1"});
    EXPECT_EQ(code, 0) << output;
    EXPECT_EQ(value(kSurround), 1u);
    // The switch accepts 0 and 1. A value out of range and an unknown line both end with 1.
    EXPECT_EQ(run({"mixer", "set", "Volume/Surround", "onoff", "2"}).first, 1) << "out of range";
    EXPECT_EQ(run({"mixer", "set", "Volume/Nowhere", "onoff", "1"}).first, 1);

    std::tie(code, output) = run({"mixer"});
    EXPECT_EQ(code, 0);
    EXPECT_NE(output.find("mixer 0: OSTREL AC97 Audio"), std::string::npos) << output;
    EXPECT_NE(output.find("Environment [mux, id 23] = stadium"), std::string::npos) << output;
    EXPECT_NE(output.find("Volume/Surround"), std::string::npos) << output;
}

TEST_F(MixerCommands, StatusAndMixerShowTheOneCardState)
{
    // The driver's effect properties show on the mixer's effect lines ...
    for (std::vector<std::string> args :
         {std::vector<std::string>{"voice", "on"}, {"key", "2"}, {"env", "Concert Hall"}})
        EXPECT_EQ(run(args).first, 0) << args[0];
    // The two sides use different words and scales: "Concert Hall" shows as the item hall, and key
    // 2 as fader position 49344.
    auto [code, mixer] = run({"mixer"});
    EXPECT_EQ(code, 0);
    for (const char* line : {"Environment [mux, id 23] = hall", "Mute [mute, id 24] = 0",
                             "Voice Cancel [onoff, id 28] = 1", "Key [fader, id 29] = 49344"})
        EXPECT_NE(mixer.find(line), std::string::npos) << line << " in\n" << mixer;

    // ... and what is set on the lines is the driver's state.
    for (std::vector<std::string> args : {std::vector<std::string>{"mixer", "set", "Karaoke", "onoff", "0"},
                                          {"mixer", "set", "Karaoke/Key", "fader", "25186"},
                                          {"mixer", "set", "Effect", "Environment", "stadium"}})
        EXPECT_EQ(run(args).first, 0) << args[2];
    // The same translation backwards: stadium reads as the preset Arena, and fader position 25186
    // as a key shift of -1.
    auto [statusCode, status] = run({"status"});
    EXPECT_EQ(statusCode, 0);
    for (const char* line :
         {"Environment:    on", "Preset:         Arena", "Voice cancel:   off", "Key shift:      -1"})
        EXPECT_NE(status.find(line), std::string::npos) << line << " in\n" << status;
}

TEST_F(MixerCommands, WatchPrintsChangesUntilInterrupted)
{
    Process watcher = start({"watch"});
    // A single deadline for the whole test, so the reads below share ten seconds between them.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    auto first = watcher.line(deadline);
    // Waiting for this line matters for more than its text: a change made before the watcher is
    // ready might not be printed, and the test would fail by chance.
    ASSERT_TRUE(first && first->starts_with("watching ")) << first.value_or("(nothing)");
    // Each change reads as `mixer set` takes it: line, control, type and id, then the value.
    const struct {
        std::vector<std::string> change;
        std::string printed;
    } cases[] = {
        {{"spdif-monitor", "on"}, "Recording/SPDIF Monitor [onoff, id 22] = 1"},
        {{"mixer", "set", "effect", "environment", "Stadium"}, "Effect Environment [mux, id 23] = stadium"},
        {{"mixer", "set", "Volume", "Volume", "1000"}, "Volume Volume [volume, id 1] = 1000 1000"},
    };
    // Each change must produce the next line, so an extra or repeated line fails the case after
    // it. Setting Volume to one value prints 1000 twice, because it applies to both channels.
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.change).first, 0);
        EXPECT_EQ(watcher.line(deadline), c.printed);
    }
    ::kill(watcher.pid, SIGINT);
    // An interrupt is the normal way to end watch, so the exit code is 0 and not the -1 that
    // wait() gives for death by signal.
    EXPECT_EQ(watcher.wait(), 0);
}

TEST_F(MixerCommands, WithoutTheDriversMixer)
{
    // With the server stopped the exit code is 2, which keeps a missing driver apart from the 1 of
    // a refused command.
    running.server.stop();
    EXPECT_EQ(run({"spdif-monitor", "on"}).first, 2);
    EXPECT_EQ(run({"watch"}).first, 2);
}

// `watch` against a driver process that is killed and started again: it says the driver went
// away, says when it is back, and then prints changes made on the new driver.
TEST(MixerWatch, RidesOutARestartOfTheDriver)
{
    if (!fs::exists(ostrelctl()) || !fs::exists(testsupport::SpawnedDaemon::program()))
        GTEST_SKIP() << "ostrelctl or nubrexd is not built";
    // Runs the driver as a separate process, so that it can be killed without taking the test with
    // it.
    testsupport::SpawnedDaemon driver(modeltest::machinesDir() / "default.json", stateFile());
    ASSERT_TRUE(driver.start()) << driver.output();
    Process watcher = start({"watch"});
    // Twenty seconds cover the whole test and are fewer than the 60 the watcher would wait, so a
    // driver that does not return fails here first.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    auto first = watcher.line(deadline);
    ASSERT_TRUE(first && first->starts_with("watching ")) << first.value_or("(nothing)");
    ASSERT_EQ(run({"spdif-monitor", "on"}).first, 0);
    EXPECT_EQ(watcher.line(deadline), "Recording/SPDIF Monitor [onoff, id 22] = 1");

    ASSERT_TRUE(driver.kill(SIGKILL));
    EXPECT_EQ(watcher.line(deadline),
              "ostrelctl: the driver went away; waiting up to 60 s for it to come back");
    // The killed driver may not have saved its last change: the new one starts on fresh hardware.
    driver.setStateFile(testsupport::sandbox().root / "fresh-state.json");
    ASSERT_TRUE(driver.start()) << driver.output();
    EXPECT_EQ(watcher.line(deadline),
              "ostrelctl: the driver is back; watching again (changes made meanwhile are not shown)");

    // The same command as before the kill. It prints again because the new driver starts from a
    // fresh state with the switch off; with the old state kept, turning it on might be no change
    // at all.
    ASSERT_EQ(run({"spdif-monitor", "on"}).first, 0);
    EXPECT_EQ(watcher.line(deadline), "Recording/SPDIF Monitor [onoff, id 22] = 1");
    ASSERT_EQ(run({"jack", "mic", "output"}).first, 0);
    EXPECT_EQ(watcher.line(deadline), "Volume/Center Output [onoff, id 12] = 1");
    ::kill(watcher.pid, SIGINT);
    EXPECT_EQ(watcher.wait(), 0);
}

TEST(MixerWatch, EndsWithNoDriverWhenTheDriverStaysAwayLongerThanTheWait)
{
    if (!fs::exists(ostrelctl()) || !fs::exists(testsupport::SpawnedDaemon::program()))
        GTEST_SKIP() << "ostrelctl or nubrexd is not built";
    testsupport::SpawnedDaemon driver(modeltest::machinesDir() / "default.json", stateFile());
    ASSERT_TRUE(driver.start()) << driver.output();
    // With a wait of 0 the watcher gives up at once, so the test sees both messages without a long
    // pause.
    Process watcher = start({"watch", "--wait", "0"});
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    auto first = watcher.line(deadline);
    ASSERT_TRUE(first && first->starts_with("watching ")) << first.value_or("(nothing)");

    ASSERT_TRUE(driver.kill(SIGTERM));
    EXPECT_EQ(watcher.line(deadline),
              "ostrelctl: the driver went away; waiting up to 0 s for it to come back");
    EXPECT_EQ(watcher.line(deadline), "ostrelctl: the driver did not come back within 0 s");
    // Ends with 2, the same code as when there was no driver to begin with.
    EXPECT_EQ(watcher.wait(), 2);

    // A missing, non-numeric or negative wait and a stray argument are refused. The driver is
    // already gone, so a command line that was accepted would end with 2; getting 1 shows that the
    // arguments themselves were turned down.
    for (const std::vector<std::string>& refused : {std::vector<std::string>{"watch", "--wait"},
                                                    {"watch", "--wait", "soon"},
                                                    {"watch", "--wait", "-1"},
                                                    {"watch", "10"}})
        EXPECT_EQ(run(refused).first, 1) << refused.back();
}

} // namespace
