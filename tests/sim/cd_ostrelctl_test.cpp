// `ostrelctl cd ...` against the simulated driver: the door and the disc change as told, a
// program with the drive open sees it, and a bad disc file is refused with the line to fix while
// the disc in the drive stays.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "platform/cdaudio.h"
#include "platform/virtual_clock.h"
#include "transport_support.h"

extern char** environ;

namespace {

using namespace transporttest;

fs::path ostrelctl()
{
    return fs::path(OSTREL_BIN_DIR) / "ostrelctl";
}

fs::path disc(const std::string& name)
{
    return fs::path(OSTREL_SOURCE_DIR) / "sim" / "discs" / (name + ".json");
}

struct Result {
    int code = -1;
    std::string output; // standard output and error together
};

// Runs `ostrelctl cd ARGS...`; code -2 when it has not ended within a bound far beyond any
// honest run, so a command that hangs fails the test instead of stopping it.
Result run(std::vector<std::string> args)
{
    args.insert(args.begin(), {ostrelctl().string(), "cd"});
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const fs::path out = testsupport::sandbox().base / "ostrelctl.out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    Result result;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        pollfd fd{ended, POLLIN, 0};
        if (ended >= 0 && ::poll(&fd, 1, 20000) != 1)
            ::kill(pid, SIGKILL);
        int status = 0;
        if (::waitpid(pid, &status, 0) == pid)
            result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        if (ended >= 0)
            ::close(ended);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(out);
    result.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return result;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class CdCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(ostrelctl()))
            GTEST_SKIP() << "ostrelctl is not built";
    }

    RunningServer running; // the default machine: a closed, empty drive
};

TEST_F(CdCommands, DoorAndDiscRoundTrip)
{
    Result r = run({"status"});
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output, "door closed\nno disc\n");

    r = run({"insert", disc("twelve-tracks").string()});
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(contains(r.output, "door closed\ndisc \"Twelve Tracks\": 12 tracks, ")) << r.output;
    EXPECT_TRUE(contains(r.output, "  track  1  03:10:00\n")) << r.output;
    EXPECT_TRUE(contains(r.output, "  track 11  02:59:74\n")) << r.output;
    EXPECT_EQ(run({"status"}).output, r.output);

    // A program holding the drive open sees each change on its next look.
    platform::VirtualClock clock;
    auto audio = platform::makeSimulatedCdAudio(testsupport::sandbox().runtime, clock);
    auto device = audio->open();
    ASSERT_TRUE(device);
    const struct {
        const char* command;
        const char* door;
        platform::CdMode mode;
    } steps[] = {
        {"eject", "door open\n", platform::CdMode::Open},
        {"close", "door closed\n", platform::CdMode::Stopped},
        {"remove", "door open\nno disc\n", platform::CdMode::Open},
        {"close", "door closed\nno disc\n", platform::CdMode::NotReady},
    };
    for (const auto& step : steps) {
        r = run({step.command});
        EXPECT_EQ(r.code, 0) << step.command << ": " << r.output;
        EXPECT_TRUE(r.output.starts_with(step.door)) << step.command << ": " << r.output;
        EXPECT_EQ(device->mode(), step.mode) << step.command;
    }
}

TEST_F(CdCommands, ABadDiscFileIsRefusedAndTheDiscStays)
{
    ASSERT_EQ(run({"insert", disc("short-tracks").string()}).code, 0);
    const fs::path bad = testsupport::fixture("sim/cd-disc-sixty-seconds.json");
    Result r = run({"insert", bad.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.output, "ostrelctl: " + bad.string() + ":4: tracks[1]: a length \"MM:SS:FF\" (minutes, " +
                            "seconds 0-59, frames 0-74) expected\n");

    // Files that cannot be a disc are refused by name, before the drive is touched; none may
    // hang the command or take the driver down.
    const fs::path folder = testsupport::sandbox().base;
    const fs::path large = folder / "large.json";
    std::ofstream(large) << std::string(9000, ' ') << R"({"tracks": ["03:10:00"]})";
    const fs::path fifo = folder / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path latin1 = folder / "latin1.json";
    std::ofstream(latin1) << "{\"title\": \"Caf\xE9\", \"tracks\": [\"03:10:00\"]}";
    const fs::path accent = folder / "accent.json"; // UTF-8, but no JSON: the driver refuses it
    std::ofstream(accent) << "\xC3\xA9";
    const struct {
        std::vector<std::string> args;
        std::string says; // the start of the one line printed
    } refused[] = {
        {{"insert", large.string()}, large.string() + ": larger than 8192 bytes"},
        {{"insert", (folder / "missing.json").string()},
         (folder / "missing.json").string() + ": No such file"},
        {{"insert", fifo.string()}, fifo.string() + ": not a regular file"},
        {{"insert", "/dev/zero"}, "/dev/zero: not a regular file"},
        {{"insert", folder.string()}, folder.string() + ": Is a directory"},
        {{"insert", latin1.string()}, latin1.string() + ": not UTF-8 text"},
        {{"insert", accent.string()}, accent.string() + ":1: syntax error"},
        {{"insert"}, "cd: expected status, eject"},
        {{"spin"}, "cd: expected status, eject"},
        {{"status", "now"}, "cd: expected status, eject"},
    };
    for (const auto& c : refused) {
        r = run(c.args);
        EXPECT_EQ(r.code, 1) << c.args.back();
        EXPECT_TRUE(r.output.starts_with("ostrelctl: " + c.says)) << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    }
    EXPECT_TRUE(contains(run({"status"}).output, "disc \"Three short tracks\": 3 tracks")) << "unchanged";
}

TEST_F(CdCommands, WithoutADriveOrADriver)
{
    running.server.stop();
    Result r = run({"status"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.output, "ostrelctl: driver not found\nThe Ostrel AC97 driver is not running. Start it with: "
                        "systemctl --user start nubrexd\n");

    RunningServer withoutDrive("mixer-none");
    r = run({"eject"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.output, "ostrelctl: this machine has no CD drive\n");
}

} // namespace
