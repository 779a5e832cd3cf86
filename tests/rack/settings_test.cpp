// The settings file: defaults, what a run writes back, and what it never touches.

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/profile.h"
#include "rack_fixture.h"

using namespace racktest;

namespace {

// The tests write this path before a start and read it after a close; both sides must mean the
// same file.
std::filesystem::path iniFile()
{
    return testsupport::sandbox().root / "tumbel.ini";
}

// Reads in binary so that line ends are compared as they are on disk. A file that cannot be opened
// gives an empty string, which then fails the searches for expected text.
std::string readAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeIni(const std::string& text)
{
    std::filesystem::create_directories(iniFile().parent_path());
    // The stream is a temporary, so it is flushed and closed when this statement ends, and a rack
    // started afterwards sees the whole text.
    std::ofstream(iniFile(), std::ios::binary) << text;
}

} // namespace

TEST(RackSettings, NoFileGivesTheDefaults)
{
    RackOnMachine rack;
    // Level and mute start away from their defaults. Finding 0 and false afterwards shows that the
    // start sets them, not that they were never touched.
    rack.player.level = -500;
    rack.player.muted = true;
    tumbel::CVorlaneView& view = rack.start();
    EXPECT_EQ(view.playback().repeatMode(), 0);
    EXPECT_FALSE(rack.player.muted);
    EXPECT_EQ(rack.player.level, 0);
    EXPECT_EQ(view.placement(), QPoint(150, 150));
    EXPECT_FALSE(view.playback().discScan());
    EXPECT_TRUE(view.skin().skinFile().isEmpty());
}

TEST(RackSettings, ARunWritesWhatTheNextRunReads)
{
    // The skin has to be a real image on disk, because a path to a missing file comes back empty
    // at the next start.
    const auto skinFile = testsupport::sandbox().base / "Night.bmp";
    QImage(300, 520, QImage::Format_RGB32).save(QString::fromStdString(skinFile.string()), "BMP");
    {
        RackOnMachine rack;
        tumbel::CVorlaneView& view = rack.start();
        // Two commands take the repeat mode from its default 0 to the 2 that the second run reads.
        // One command could not be told from a setting stored as a plain on or off.
        view.OnCommand(1005);
        view.OnCommand(1005);
        rack.player.level = -1200;
        rack.player.muted = true;
        view.skin().setSkinFile(QString::fromStdString(skinFile.string()));
        rack.frame().move(400, 300);
        // The first rack is closed and then destroyed at the end of the block, before the second
        // is built, so the values cannot be passed on through its members.
        rack.close();
    }
    RackOnMachine rack;
    tumbel::CVorlaneView& view = rack.start();
    EXPECT_EQ(view.playback().repeatMode(), 2);
    EXPECT_EQ(rack.player.level, -1200);
    EXPECT_TRUE(rack.player.muted);
    EXPECT_EQ(rack.frame().pos(), QPoint(400, 300));
    EXPECT_EQ(view.skin().skinFile().toStdString(), skinFile.string());
}

TEST(RackSettings, AMissingSkinIsWrittenBackEmptyAndTheCdScanKeyStays)
{
    // Mixes a comment and a key that must survive with two values the program cannot use: a skin
    // that does not exist and a repeat mode out of range.
    writeIni("; written by hand\n[Settings]\nCheck_Audio_CD=1\nSkin_File=/nowhere/Gone.bmp\nRepeat=9\n");
    {
        RackOnMachine rack;
        tumbel::CVorlaneView& view = rack.start();
        EXPECT_TRUE(view.playback().discScan());
        EXPECT_TRUE(view.skin().skinFile().isEmpty());
        EXPECT_EQ(view.playback().repeatMode(), 0); // no such mode: repeat off
        rack.close();
    }
    const std::string text = readAll(iniFile());
    EXPECT_NE(text.find("; written by hand\n"), std::string::npos);
    EXPECT_NE(text.find("Check_Audio_CD=1\n"), std::string::npos);
    EXPECT_NE(text.find("Skin_File=\n"), std::string::npos);
    // The default of -1 separates a Repeat that was written back as 0 from one that is missing.
    EXPECT_EQ(platform::profile::readInt(iniFile(), "Settings", "Repeat", -1), 0);
}

TEST(RackSettings, ASkinPathThatCannotBeLookedUpIsNoSkinFile)
{
    const auto base = testsupport::sandbox().base;
    // Creating a link does not require its target, so the two can point at each other. Following
    // either one never reaches a file, and the lookup ends in an error instead of a plain "not
    // found".
    std::filesystem::create_symlink("loop-b.bmp", base / "loop-a.bmp");
    std::filesystem::create_symlink("loop-a.bmp", base / "loop-b.bmp");
    std::filesystem::create_directories(base / "locked");
    QImage(300, 520, QImage::Format_RGB32)
        .save(QString::fromStdString((base / "locked/Skin.bmp").string()), "BMP");
    // Must follow the save, which needs access to the folder. The image inside is a good skin, so
    // the permissions are the one reason it cannot be used.
    std::filesystem::permissions(base / "locked", std::filesystem::perms::none);
    struct Case {
        const char* what;
        std::string path;
        bool asRoot; // whether the case holds for a user the kernel checks no permissions for
    };
    // The long name is 300 characters and ".bmp", 304 bytes in all. It makes the lookup fail
    // before the question of existence comes up.
    const Case cases[] = {
        {"a symbolic-link loop", (base / "loop-a.bmp").string(), true},
        {"a name part over 255 bytes", (base / (std::string(300, 's') + ".bmp")).string(), true},
        {"in a folder the user may not search", (base / "locked/Skin.bmp").string(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Root may search the locked folder and would find the good skin in it, so the expectation
        // does not hold there.
        if (!c.asRoot && ::geteuid() == 0)
            continue;
        writeIni("[Settings]\nSkin_File=" + c.path + "\n");
        {
            RackOnMachine rack;
            tumbel::CVorlaneView& view = rack.start();
            EXPECT_TRUE(view.skin().skinFile().isEmpty());
            rack.close();
        }
        EXPECT_NE(readAll(iniFile()).find("Skin_File=\n"), std::string::npos);
    }
    // Gives access back so that the sandbox's contents can be removed. The loop uses no ASSERT,
    // which would return before this line.
    std::filesystem::permissions(base / "locked", std::filesystem::perms::owner_all);
}

TEST(RackSettings, TemporariesOfAKilledSaveAreRemovedAtStart)
{
    writeIni("[Settings]\nRepeat=2\n");
    const auto folder = iniFile().parent_path();
    // The names have the form of a temporary: a dot, the file's name, another dot and six letters
    // or digits. Among the kept files, "lnk123" fits but is a link, "longer7" has seven
    // characters, and the third belongs to another file.
    const std::filesystem::path left[] = {folder / ".tumbel.ini.a1B2c3", folder / ".tumbel.ini.ZZZZZZ"};
    for (const auto& file : left)
        std::ofstream(file) << "[Settings]\nRepe";
    // Only the player's own temporaries go: not a link of the name, nor other files.
    const std::filesystem::path kept[] = {folder / ".tumbel.ini.lnk123", folder / ".tumbel.ini.longer7",
                                          folder / ".other.ini.abcdef"};
    std::filesystem::create_symlink("tumbel.ini", kept[0]);
    std::ofstream(kept[1]) << "x";
    std::ofstream(kept[2]) << "x";

    RackOnMachine rack;
    // The start does the clearing, so it must come before the checks. Mode 2 shows that the real
    // file was read and not one of the cut-off ones.
    EXPECT_EQ(rack.start().playback().repeatMode(), 2);
    for (const auto& file : left)
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
    // Looks at the link itself instead of following it to tumbel.ini.
    for (const auto& file : kept)
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(file))) << file;
}

TEST(RackSettings, AWriteKilledHalfwayLeavesAWholeFile)
{
    // A writer killed at a random moment while it replaces the file over and over: every file
    // left behind is one of the two versions it writes, never a mix or a truncated one.
    const std::string big(256 * 1024, 'x');
    // Both versions are 262145 characters long and differ in the last one, so a value cut short
    // matches neither. The size also makes a write long enough to be hit in the middle.
    const std::string versions[2] = {big + "1", big + "2"};
    // The file must exist before the first round, because last_write_time throws for a missing
    // file.
    platform::profile::writeString(iniFile(), "Settings", "Skin_File", versions[0]);
    for (int round = 0; round < 5; ++round) {
        const pid_t child = fork();
        // Fatal for a reason: with -1 as the process id, the kill below would signal every process
        // this user may signal.
        ASSERT_GE(child, 0);
        // The child never leaves its loop, so it cannot run the rest of the test; the signal is
        // what ends it.
        if (child == 0) {
            for (int i = 1;; ++i)
                platform::profile::writeString(iniFile(), "Settings", "Skin_File", versions[i % 2]);
        }
        // Let it run until it has replaced the file a few times, then kill it mid-write.
        const auto first = std::filesystem::last_write_time(iniFile());
        // Also depends on the file being there at every look, so a replacement that removed the
        // old file first could make this throw.
        while (std::filesystem::last_write_time(iniFile()) == first) {
        }
        // The wait grows from 1 to 5 milliseconds over the rounds, so that the kill falls at
        // different points of a write.
        usleep(static_cast<useconds_t>(1000 * (round + 1)));
        kill(child, SIGKILL);
        // Waits until the child is really gone; otherwise it might still be writing during the
        // read below.
        waitpid(child, nullptr, 0);
        // The limit of 524288 is well above a good value's length, so an overlong value is not
        // trimmed into one that looks right.
        const std::string value =
            platform::profile::readString(iniFile(), "Settings", "Skin_File", "", 2 * big.size());
        EXPECT_TRUE(value == versions[0] || value == versions[1])
            << "round " << round << ", " << value.size() << " bytes";
    }
}
