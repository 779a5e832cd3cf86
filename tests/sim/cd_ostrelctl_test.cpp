// `ostrelctl cd ...` against the simulated driver: the door and the disc change as told, a
// program with the drive open sees it, and a bad disc file is refused with the line to fix while
// the disc in the drive stays.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
    int status = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
        ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.code = WEXITSTATUS(status);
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

    const fs::path large = testsupport::sandbox().base / "large.json";
    std::ofstream(large) << std::string(9000, ' ') << R"({"tracks": ["03:10:00"]})";
    const struct {
        std::vector<std::string> args;
        const char* says;
    } refused[] = {
        {{"insert", large.string()}, "larger than 8192 bytes"},
        {{"insert", (testsupport::sandbox().base / "missing.json").string()}, "cannot read"},
        {{"insert"}, "expected status, eject"},
        {{"spin"}, "expected status, eject"},
        {{"status", "now"}, "expected status, eject"},
    };
    for (const auto& c : refused) {
        r = run(c.args);
        EXPECT_EQ(r.code, 1) << c.args[0];
        EXPECT_TRUE(contains(r.output, c.says)) << r.output;
    }
    EXPECT_TRUE(contains(run({"status"}).output, "disc \"Three short tracks\": 3 tracks")) << "unchanged";
}

TEST_F(CdCommands, WithoutADriveOrADriver)
{
    running.server.stop();
    Result r = run({"status"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.output, "ostrelctl: driver not found\n");

    RunningServer withoutDrive("mixer-none");
    r = run({"eject"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.output, "ostrelctl: this machine has no CD drive\n");
}

} // namespace
