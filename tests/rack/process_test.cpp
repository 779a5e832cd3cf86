// tumbel as a process: a stop request from the system runs the normal shutdown, a kill keeps the
// previous settings, and --screenshot saves the shaped window.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "planted_fifo.h"
#include "platform/profile.h"
#include "riff_builder.h"
#include "sandbox.h"

extern char** environ;

namespace {

std::filesystem::path iniFile()
{
    return testsupport::sandbox().root / "tumbel.ini";
}

// Starts build/bin/tumbel with `args` on the offscreen platform, its output into `output`, in
// folder `folder` when one is given.
pid_t startTumbel(const std::vector<std::string>& args, const std::filesystem::path& output,
                  const std::filesystem::path& folder = {})
{
    std::vector<std::string> all{(std::filesystem::path(OSTREL_BIN_DIR) / "tumbel").string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(rc, 0);
    return rc == 0 ? pid : -1;
}

// Whether the process catches SIGTERM yet: once it does, its start-up has reached the event loop's
// set-up and a stop request takes the normal way out.
bool catchesStop(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
    return false;
}

int waitExit(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void waitUntilCatching(pid_t pid)
{
    for (int i = 0; i < 200000 && !catchesStop(pid); ++i)
        usleep(100); // polling for a state, not waiting for time to pass
    ASSERT_TRUE(catchesStop(pid));
}

} // namespace

TEST(TumbelProcess, AStopRequestSavesTheSettings)
{
    std::filesystem::create_directories(iniFile().parent_path());
    std::ofstream(iniFile()) << "[Settings]\nRepeat=3\nPosition_X=321\n";
    for (int signal : {SIGTERM, SIGINT}) {
        const pid_t pid = startTumbel({}, testsupport::sandbox().base / "out.txt");
        waitUntilCatching(pid);
        kill(pid, signal);
        EXPECT_EQ(waitExit(pid), 0) << "signal " << signal;
        EXPECT_EQ(platform::profile::readInt(iniFile(), "Settings", "Repeat", -1), 3);
        EXPECT_EQ(platform::profile::readInt(iniFile(), "Settings", "Volume", -1), 0); // written
        EXPECT_EQ(platform::profile::readInt(iniFile(), "Settings", "Position_X", -1), 321);
    }
}

TEST(TumbelProcess, AtScaleTwoAPositionOnTheScreenInPixelsIsKept)
{
    // The offscreen screen is 800 x 800 pixels, 400 x 400 window units at scale 2. (500, 700) is
    // on it in the settings' pixels, and comes back unchanged.
    std::filesystem::create_directories(iniFile().parent_path());
    std::ofstream(iniFile()) << "[Settings]\nPosition_X=500\nPosition_Y=700\n";
    setenv("QT_SCALE_FACTOR", "2", 1);
    const pid_t pid = startTumbel({}, testsupport::sandbox().base / "out.txt");
    unsetenv("QT_SCALE_FACTOR");
    waitUntilCatching(pid);
    kill(pid, SIGTERM);
    EXPECT_EQ(waitExit(pid), 0);
    EXPECT_EQ(platform::profile::readInt(iniFile(), "Settings", "Position_X", -1), 500);
    EXPECT_EQ(platform::profile::readInt(iniFile(), "Settings", "Position_Y", -1), 700);
}

TEST(TumbelProcess, AKillKeepsThePreviousFile)
{
    std::filesystem::create_directories(iniFile().parent_path());
    const std::string before = "[Settings]\nRepeat=2\n";
    std::ofstream(iniFile()) << before;
    const pid_t pid = startTumbel({}, testsupport::sandbox().base / "out.txt");
    waitUntilCatching(pid);
    kill(pid, SIGKILL);
    waitExit(pid);
    std::ifstream in(iniFile());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), before);
}

TEST(TumbelProcess, ScreenshotShowsTheShapedWindowAndCloses)
{
    const auto shot = testsupport::sandbox().base / "panel.png";
    const auto out = testsupport::sandbox().base / "out.txt";
    const pid_t pid = startTumbel({"--screenshot", shot.string()}, out);
    ASSERT_EQ(waitExit(pid), 0);
    const QImage image(QString::fromStdString(shot.string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(320, 285));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);     // rounded corner
    EXPECT_EQ(qAlpha(image.pixel(310, 100)), 0); // beyond the panel
    EXPECT_EQ(qAlpha(image.pixel(150, 125)), 255);
    EXPECT_TRUE(std::filesystem::exists(iniFile())); // closed through the shutdown
    std::ifstream printed(out);
    std::string text((std::istreambuf_iterator<char>(printed)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(shot.string()), std::string::npos);
}

TEST(TumbelProcess, RefusesUnknownArguments)
{
    const pid_t pid = startTumbel({"--frobnicate"}, testsupport::sandbox().base / "out.txt");
    EXPECT_EQ(waitExit(pid), 2);
}

TEST(TumbelProcess, AfterTwoDashesEveryArgumentIsAFileAndNothingWaitsOnAFifo)
{
    // A wave file whose name starts with '-', a FIFO, and an option's name: all files after "--".
    const auto folder = testsupport::sandbox().base / "media";
    std::filesystem::create_directories(folder);
    testsupport::monoWave(8000, std::vector<std::int16_t>(800)).write((folder / "-x.wav").string());
    testsupport::PlantedFifo fifo(folder / "fifo.wav");
    const auto shot = testsupport::sandbox().base / "panel.png";
    const auto out = testsupport::sandbox().base / "out.txt";
    int exit = -1;
    EXPECT_TRUE(fifo.endsWithoutAWriter(
        [&] {
            exit = waitExit(startTumbel({"--screenshot", shot.string(), "--", "-x.wav", "fifo.wav", "--help"},
                                        out, folder));
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(exit, 0);
    std::ifstream printed(out);
    const std::string text((std::istreambuf_iterator<char>(printed)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("Usage"), std::string::npos) << text;
    EXPECT_EQ(text.find("-x.wav"), std::string::npos) << "it joined the list: " << text;
    EXPECT_NE(text.find("tumbel: fifo.wav: cannot be played\n"), std::string::npos) << text;
    EXPECT_NE(text.find("tumbel: --help: No such file or directory\n"), std::string::npos) << text;
    EXPECT_TRUE(std::filesystem::exists(shot));
}
