// Whole-file replacement and appends: nothing is ever written through a link someone planted,
// and a write that fails leaves the old file as it was.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/safe_file.h"
#include "platform/unique_fd.h"
#include "sandbox.h"

namespace {

namespace fs = std::filesystem;

// A file that is missing or can't be opened reads as an empty string, so a match with non-empty
// text also shows that the file is there.
std::string contentOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes it, so
// the text can be read back as soon as this returns. Links are followed.
void writeText(const fs::path& file, std::string_view text)
{
    std::ofstream(file, std::ios::binary) << text;
}

// lstat makes a link report on itself, not on the file it points at. The mask drops the file type
// but keeps the set-id and sticky bits, so a stray special bit fails a comparison too. A path that
// can't be examined gives 0.
mode_t modeOf(const fs::path& file)
{
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Every entry of `folder` but the ones named.
std::vector<std::string> othersIn(const fs::path& folder, std::initializer_list<std::string> known)
{
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end())
            others.push_back(name);
    }
    return others;
}

// `dir` must stay declared before `target`, which is built from it. `victim` lies outside `dir`,
// so it is absent from the folder's listing and survives the folder's removal; each construction
// writes its content anew. The target itself is not created here.
struct Folder {
    fs::path dir = testsupport::sandbox().base / "files";
    fs::path target = dir / "state.json";
    fs::path victim = testsupport::sandbox().base / "victim"; // what planted links point at
    Folder()
    {
        fs::create_directories(dir);
        writeText(victim, "precious");
    }
};

TEST(SafeFile, ReplacesTheContentWithTheModeAskedFor)
{
    const struct {
        mode_t mode;
        bool existing;
    } cases[] = {{platform::kPrivateFileMode, false}, {platform::kSharedFileMode, true}};
    // The mask belongs to the whole process, so it is pinned for the mode checks and put back at
    // the end. Under 022 a file created with 0666 comes out as 0644.
    const mode_t oldMask = ::umask(022);
    for (const auto& c : cases) {
        Folder f;
        if (c.existing) {
            // Overwriting in place without truncation would leave the tail of this longer text
            // behind the three new bytes. The 0777 mode set next would likewise give away a
            // replacement that kept the old permissions.
            writeText(f.target, "old, longer content than the new one");
            fs::permissions(f.target, fs::perms::all);
        }
        ASSERT_FALSE(platform::replaceFile(f.target, "new", c.mode));
        EXPECT_EQ(contentOf(f.target), "new");
        EXPECT_EQ(modeOf(f.target), c.mode);
        EXPECT_TRUE(othersIn(f.dir, {"state.json"}).empty()) << "no temporary is left";
        fs::remove_all(f.dir);
    }
    ::umask(oldMask);
}

// A link at a temporary's name, dangling or not, is never written through: the attempt moves
// on to another name and the file the link points at keeps its content.
TEST(SafeFile, ALinkAtTheTemporaryNameIsLeftAloneAndAnotherNameIsUsed)
{
    const struct {
        const char* what;
        bool dangling;
    } cases[] = {{"link to an existing file", false}, {"dangling link", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        writeText(f.target, "old");
        const fs::path pointee = c.dangling ? f.dir.parent_path() / "not-yet" : f.victim;
        fs::create_symlink(pointee, f.dir / ".state.json.AAAAAA");
        std::vector<std::string> names{".state.json.AAAAAA", ".state.json.BBBBBB"};
        std::size_t next = 0;
        // The generator hands out the planted name first and a free one second, so `next` ends at
        // 2; a third request would make `at` throw and fail the test. The length of 3 leaves out
        // the literal's terminating null.
        auto error = platform::detail::replaceFileNaming(f.target, std::as_bytes(std::span("new", 3)), 0600,
                                                         [&] { return names.at(next++); });
        ASSERT_FALSE(error) << error.message();
        EXPECT_EQ(next, 2u) << "the name holding a link was given up";
        EXPECT_EQ(contentOf(f.target), "new");
        EXPECT_TRUE(fs::is_symlink(f.dir / ".state.json.AAAAAA"));
        if (c.dangling)
            EXPECT_FALSE(fs::exists(pointee)) << "nothing was created through the link";
        else
            EXPECT_EQ(contentOf(f.victim), "precious");
        EXPECT_FALSE(fs::exists(f.dir / ".state.json.BBBBBB"));
        fs::remove_all(f.dir);
        // With the existing pointee this removes the victim, which the next Folder writes again.
        // With the dangling one there is nothing to remove, and fs::remove just returns false.
        fs::remove(pointee);
    }
}

// Links planted at the names a predictable writer would use, and at the target itself.
TEST(SafeFile, LinksAtPredictableNamesAndAtTheTargetAreNeverFollowed)
{
    Folder f;
    const std::string planted[] = {"state.json.tmp", "state.json.tmp-" + std::to_string(::getpid()),
                                   ".state.json.tmp", "state.json.new"};
    for (const auto& name : planted)
        fs::create_symlink(f.victim, f.dir / name);
    fs::create_symlink(f.victim, f.target);

    ASSERT_FALSE(platform::replaceFile(f.target, "new", platform::kPrivateFileMode));
    EXPECT_FALSE(fs::is_symlink(f.target)) << "the link at the target's name is replaced, not followed";
    EXPECT_EQ(contentOf(f.target), "new");
    EXPECT_EQ(contentOf(f.victim), "precious");
    for (const auto& name : planted)
        EXPECT_TRUE(fs::is_symlink(f.dir / name)) << name;
}

TEST(SafeFile, AFailedReplaceLeavesTheOldTargetAndNoTemporary)
{
    Folder f;
    // A folder with content where the file should go: the rename fails after the write.
    fs::create_directories(f.dir / "busy.json" / "inside");
    auto error = platform::replaceFile(f.dir / "busy.json", "new", platform::kPrivateFileMode);
    EXPECT_TRUE(error);
    EXPECT_TRUE(fs::is_directory(f.dir / "busy.json" / "inside"));

    // No folder to write into.
    error = platform::replaceFile(f.dir / "missing" / "x.json", "new", platform::kPrivateFileMode);
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);

    // A folder we may not write into (only meaningful without the privilege to ignore modes).
    writeText(f.target, "old");
    // Without the write bit no temporary can be created in the folder, while listing and searching
    // it still work, so the old content can be read for the check.
    fs::permissions(f.dir, fs::perms::owner_read | fs::perms::owner_exec);
    if (::access(f.dir.c_str(), W_OK) != 0) {
        error = platform::replaceFile(f.target, "new", platform::kPrivateFileMode);
        EXPECT_EQ(error, std::errc::permission_denied);
        EXPECT_EQ(contentOf(f.target), "old");
    }
    fs::permissions(f.dir, fs::perms::owner_all);
    // One listing covers the failures above: a temporary left in this folder by either kind of
    // attempt would appear in it.
    EXPECT_EQ(othersIn(f.dir, {"state.json", "busy.json"}), std::vector<std::string>{});
}

// A sweep takes only regular files named with a dot, the target's file name, another dot and
// exactly six letters or digits. Each entry after the first two breaks one of these conditions, so
// a loosened rule shows up under that entry's name.
TEST(SafeFile, StaleTemporariesAreRemovedButNothingElse)
{
    Folder f;
    writeText(f.target, "state");
    enum class Kind { File, Link, Dir };
    const struct {
        std::string name;
        Kind kind;
        bool removed;
    } entries[] = {
        {".state.json.Ab12Cd", Kind::File, true},   {".state.json.zzzzzz", Kind::File, true},
        {".state.json.Qw3rTy", Kind::Link, false},  {".state.json.Fo1der", Kind::Dir, false},
        {".state.json.Ab12C", Kind::File, false},   // too short
        {".state.json.Ab12Cde", Kind::File, false}, // too long
        {".state.json.Ab-2Cd", Kind::File, false},  // not a letter or digit
        {".other.json.Ab12Cd", Kind::File, false},  // another file's
        {"state.json.Ab12Cd", Kind::File, false},   // not hidden
    };
    for (const auto& e : entries) {
        const fs::path path = f.dir / e.name;
        switch (e.kind) {
        case Kind::File:
            writeText(path, "partial");
            break;
        case Kind::Link:
            fs::create_symlink(f.victim, path);
            break;
        case Kind::Dir:
            fs::create_directory(path);
            break;
        }
    }
    EXPECT_EQ(platform::removeStaleTemporaries(f.target), 2u);
    // symlink_status looks at the entry itself; a plain exists would follow the link and report on
    // the victim instead.
    for (const auto& e : entries)
        EXPECT_EQ(fs::exists(fs::symlink_status(f.dir / e.name)), !e.removed) << e.name;
    EXPECT_EQ(contentOf(f.target), "state");
    EXPECT_EQ(contentOf(f.victim), "precious");
    EXPECT_EQ(platform::removeStaleTemporaries(f.dir / "missing" / "x"), 0u);
}

TEST(SafeFile, ASweepWhileAnotherWriterIsAtWorkLeavesItsTemporary)
{
    // Another program starting up sweeps while this one is halfway through its write: the live
    // temporary must survive for the rename, and a dead writer's waits for a later sweep.
    Folder f;
    writeText(f.target, "old");
    writeText(f.dir / ".state.json.dead00", "left by a killed writer");
    // Starting at 99 shows that the sweep really ran, since a callback that was never reached
    // would leave this value and not 0.
    std::size_t sweptMeanwhile = 99;
    const auto halfwaySweep = [&](int fd) {
        if (auto error = platform::writeAll(fd, std::as_bytes(std::span("new", 3))))
            return error;
        // The temporary now holds its full text but is not yet renamed. The expected 0 covers both
        // files: the live one is spared, and so is .state.json.dead00, although its name fits the
        // pattern.
        sweptMeanwhile = platform::removeStaleTemporaries(f.target);
        return std::error_code();
    };
    EXPECT_FALSE(platform::replaceFileStreaming(f.target, platform::kPrivateFileMode, halfwaySweep));
    EXPECT_EQ(sweptMeanwhile, 0u);
    EXPECT_EQ(contentOf(f.target), "new");
    EXPECT_TRUE(fs::exists(f.dir / ".state.json.dead00"));
    // With no writer left, the next sweep takes the dead one's.
    EXPECT_EQ(platform::removeStaleTemporaries(f.target), 1u);
    EXPECT_EQ(othersIn(f.dir, {"state.json"}), std::vector<std::string>{});
}

TEST(SafeFile, AppendsCreateAndExtendButRefuseALink)
{
    Folder f;
    const fs::path log = f.dir / "debug.log";
    // The first pass creates the file and the second opens the existing one, so finding both texts
    // in order rules out truncation. Each text is four bytes without its null.
    for (const char* text : {"one\n", "two\n"}) {
        std::error_code error;
        const int fd = platform::openForAppend(log, platform::kPrivateFileMode, error);
        ASSERT_GE(fd, 0) << error.message();
        ASSERT_EQ(::write(fd, text, 4), 4);
        ::close(fd);
    }
    EXPECT_EQ(contentOf(log), "one\ntwo\n");
    EXPECT_EQ(modeOf(log), platform::kPrivateFileMode);

    fs::create_symlink(f.victim, f.dir / "linked.log");
    std::error_code error;
    EXPECT_LT(platform::openForAppend(f.dir / "linked.log", platform::kPrivateFileMode, error), 0);
    // ELOOP is what open reports for a link refused under O_NOFOLLOW; checking it tells this
    // refusal from an unrelated failure.
    EXPECT_EQ(error.value(), ELOOP);
    EXPECT_EQ(contentOf(f.victim), "precious");
}

TEST(SafeFile, SetAsideRenamesLinksAsThemselves)
{
    Folder f;
    writeText(f.target, "damaged");
    // The destination name is already taken by a link. Setting aside must replace that link, since
    // writing through it would overwrite the victim.
    fs::create_symlink(f.victim, f.dir / "state.json.corrupt");
    ASSERT_FALSE(platform::setAside(f.target, ".corrupt"));
    EXPECT_FALSE(fs::exists(f.target));
    EXPECT_FALSE(fs::is_symlink(f.dir / "state.json.corrupt"));
    EXPECT_EQ(contentOf(f.dir / "state.json.corrupt"), "damaged");
    EXPECT_EQ(contentOf(f.victim), "precious");

    // Now the target is the link, and the destination holds the regular file from the first call.
    // The link takes that file's place, so only the latest one set aside is kept.
    fs::create_symlink(f.victim, f.target);
    ASSERT_FALSE(platform::setAside(f.target, ".corrupt"));
    EXPECT_TRUE(fs::is_symlink(f.dir / "state.json.corrupt"));
    EXPECT_EQ(contentOf(f.victim), "precious");
    EXPECT_EQ(platform::setAside(f.dir / "missing", ".corrupt"), std::errc::no_such_file_or_directory);
}

TEST(SafeFile, AStreamedReplaceThatFailsHalfwayLeavesTheOldTarget)
{
    Folder f;
    writeText(f.target, "old");
    // Writes 23 bytes before reporting the failure, so there is partial content to discard. The
    // code returned here must come back from replaceFileStreaming.
    const auto half = [](int fd) {
        platform::writeAll(fd, std::as_bytes(std::span("new content that never ", 23)));
        return std::make_error_code(std::errc::no_space_on_device);
    };
    EXPECT_EQ(platform::replaceFileStreaming(f.target, platform::kPrivateFileMode, half),
              std::errc::no_space_on_device);
    EXPECT_EQ(contentOf(f.target), "old");
    EXPECT_EQ(othersIn(f.dir, {"state.json"}), std::vector<std::string>{});

    const auto whole = [](int fd) {
        for (int i = 0; i < 3; ++i) {
            if (auto error = platform::writeAll(fd, std::as_bytes(std::span("part ", 5))))
                return error;
        }
        return std::error_code();
    };
    ASSERT_FALSE(platform::replaceFileStreaming(f.target, platform::kSharedFileMode, whole));
    EXPECT_EQ(contentOf(f.target), "part part part ");
    EXPECT_EQ(modeOf(f.target), platform::kSharedFileMode);
}

TEST(SafeFile, ScratchFilesLeaveNoNameBehind)
{
    Folder f;
    std::error_code error;
    // UniqueFd closes the descriptor at the end of the test; as the file has no name left, that
    // also frees its storage.
    platform::UniqueFd fd(platform::openScratchFile(f.dir / "spool", error));
    ASSERT_TRUE(fd) << error.message();
    EXPECT_EQ(othersIn(f.dir, {}), std::vector<std::string>{});
    ASSERT_EQ(::pwrite(fd.get(), "data", 4, 0), 4);
    char back[4] = {};
    ASSERT_EQ(::pread(fd.get(), back, 4, 0), 4);
    EXPECT_EQ(std::string(back, 4), "data");

    EXPECT_LT(platform::openScratchFile(f.dir / "missing" / "spool", error), 0);
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

} // namespace
