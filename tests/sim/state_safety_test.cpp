// The driver's state file against what goes wrong on a real disk: temporaries left by a killed
// server, a file that is damaged or holds values the driver refuses, and saves that fail.

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "transport_support.h"

namespace {

using namespace transporttest;

constexpr std::uint32_t kPitchShift = 1;

std::string contentOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path corruptFile()
{
    fs::path file = stateFile();
    file += ".corrupt";
    return file;
}

// A state the default machine saved, with a key shift of 2.
std::string savedState()
{
    {
        RunningServer running;
        Client client;
        EXPECT_EQ(client.write32(sim::kSetKaraoke, kPitchShift, 2), platform::kStatusSuccess);
    }
    return contentOf(stateFile());
}

TEST(StateSafety, TemporariesLeftByAKilledServerAreRemovedAtTheNextStart)
{
    fs::create_directories(stateFile().parent_path());
    const fs::path victim = testsupport::sandbox().base / "victim";
    std::ofstream(victim) << "precious";
    const fs::path folder = stateFile().parent_path();
    std::ofstream(folder / ".nubrex-state.json.Ab12Cd") << "{\"half\":";
    std::ofstream(folder / ".nubrex-state.json.zZ9yY8") << "";
    fs::create_symlink(victim, folder / ".nubrex-state.json.Qw3rTy");
    std::ofstream(folder / ".other.json.Ab12Cd") << "not ours";

    RunningServer running;
    EXPECT_FALSE(fs::exists(folder / ".nubrex-state.json.Ab12Cd"));
    EXPECT_FALSE(fs::exists(folder / ".nubrex-state.json.zZ9yY8"));
    EXPECT_TRUE(fs::is_symlink(folder / ".nubrex-state.json.Qw3rTy")) << "a link is not a temporary of ours";
    EXPECT_EQ(contentOf(victim), "precious");
    EXPECT_TRUE(fs::exists(folder / ".other.json.Ab12Cd"));
}

// Each way a state file can be unusable: it is reported, kept under ".corrupt" with its bytes,
// the machine's defaults are used, and the next save writes a new file beside it.
TEST(StateSafety, ARefusedStateFileIsSetAsideBeforeTheNextSave)
{
    const std::string good = savedState();
    std::string keyShift99 = good;
    const auto at = keyShift99.find("\"pitchShift\": 2");
    ASSERT_NE(at, std::string::npos) << good;
    keyShift99.replace(at, 15, "\"pitchShift\": 99");
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"not JSON", contentOf(testsupport::fixture("sim/transport-state-not-json.json"))},
        {"another machine", contentOf(testsupport::fixture("sim/transport-state-wrong-machine.json"))},
        {"key shift 99", keyShift99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(corruptFile());
        std::ofstream(stateFile(), std::ios::binary | std::ios::trunc) << c.content;
        RunningServer running;
        ASSERT_EQ(running.warnings.size(), 1u);
        EXPECT_NE(running.warnings[0].find(corruptFile().string()), std::string::npos) << running.warnings[0];
        EXPECT_EQ(contentOf(corruptFile()), c.content);
        Client client;
        EXPECT_EQ(client.read32(sim::kSetKaraoke, kPitchShift), 0) << "the machine's default";
        EXPECT_EQ(client.write32(sim::kSetKaraoke, kPitchShift, -1), platform::kStatusSuccess);
        running.server.control({{"op", "save-status"}});
        EXPECT_NE(contentOf(stateFile()).find("\"pitchShift\": -1"), std::string::npos);
        EXPECT_EQ(contentOf(corruptFile()), c.content) << "the save does not touch the set-aside file";
    }
}

// Something that is no file at the state file's name (a FIFO would hold an ordinary open for
// good) is reported and left where it is, and the driver starts on the machine's defaults.
TEST(StateSafety, AStateFileThatIsNoFileDoesNotHoldTheStart)
{
    fs::create_directories(stateFile().parent_path());
    ASSERT_EQ(::mkfifo(stateFile().c_str(), 0600), 0);
    RunningServer running;
    ASSERT_EQ(running.warnings.size(), 1u);
    EXPECT_NE(running.warnings[0].find("not a regular file"), std::string::npos) << running.warnings[0];
    EXPECT_NE(running.warnings[0].find("left in place"), std::string::npos) << running.warnings[0];
    Client client;
    EXPECT_EQ(client.read32(sim::kSetKaraoke, kPitchShift), 0) << "the machine's default";
}

TEST(StateSafety, AGoodStateFileIsNeitherSetAsideNorReported)
{
    savedState();
    RunningServer restarted;
    EXPECT_TRUE(restarted.warnings.empty());
    EXPECT_FALSE(fs::exists(corruptFile()));
    Client client;
    EXPECT_EQ(client.read32(sim::kSetKaraoke, kPitchShift), 2);
}

// A save that fails is reported, and the control channel says so until a later save succeeds.
TEST(StateSafety, AFailedSaveIsReportedAndAnsweredOnTheControlChannel)
{
    const fs::path folder = stateFile().parent_path();
    fs::create_directories(folder);
    enum class Block { ReadOnlyFolder, FolderInTheWay };
    for (Block block : {Block::ReadOnlyFolder, Block::FolderInTheWay}) {
        fs::remove_all(stateFile());
        if (block == Block::ReadOnlyFolder) {
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
            if (::access(folder.c_str(), W_OK) == 0) { // privileged: modes do not stop us
                fs::permissions(folder, fs::perms::owner_all);
                continue;
            }
        } else {
            fs::create_directories(stateFile() / "inside");
        }
        RunningServer running;
        EXPECT_EQ(running.server.control({{"op", "save-status"}})["saved"], true) << "nothing failed yet";
        Client client;
        ASSERT_EQ(client.write32(sim::kSetKaraoke, kPitchShift, 3), platform::kStatusSuccess);
        auto status = running.server.control({{"op", "save-status"}});
        EXPECT_EQ(status["ok"], true);
        EXPECT_EQ(status["saved"], false);
        ASSERT_TRUE(status["error"].is_string()) << status.dump();
        EXPECT_NE(status["error"].get<std::string>().find(stateFile().string()), std::string::npos);
        ASSERT_FALSE(running.warnings.empty());
        EXPECT_NE(running.warnings.back().find(stateFile().string()), std::string::npos);

        // Once the disk takes it again, the next save clears the failure.
        fs::permissions(folder, fs::perms::owner_all);
        fs::remove_all(stateFile());
        ASSERT_EQ(client.write32(sim::kSetKaraoke, kPitchShift, 4), platform::kStatusSuccess);
        EXPECT_EQ(running.server.control({{"op", "save-status"}})["saved"], true);
        EXPECT_NE(contentOf(stateFile()).find("\"pitchShift\": 4"), std::string::npos);
    }
}

TEST(StateSafety, TheStateFileIsPrivate)
{
    savedState();
    struct stat st {};
    ASSERT_EQ(::stat(stateFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

} // namespace
