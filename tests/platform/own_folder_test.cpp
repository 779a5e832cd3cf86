// Folders that hold one user's files: a folder that someone else made, or may write into, is
// refused with a reason instead of used.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system.h"
#include "sandbox.h"

namespace {

namespace fs = std::filesystem;

// Giving a file to another user normally needs privileges. Without them chown fails, the case's
// prepare returns false and the loop skips the case.
constexpr uid_t kNobody = 65534;

struct Case {
    const char* what;
    // Prepares `dir`; false when this process cannot set the case up (e.g. no right to chown).
    bool (*prepare)(const fs::path& dir, const fs::path& base);
    bool accepted;
    const char* reason; // part of the error when refused
};

bool makeDir(const fs::path& dir, mode_t mode)
{
    fs::create_directories(dir);
    // Set explicitly because the umask reduces the mode of a newly made folder: with umask 022 a
    // wanted 0775 would come out as 0755 and test nothing.
    return ::chmod(dir.c_str(), mode) == 0;
}

// What matters are the write bits of group and others, 022: mode 0775 has 020 set, 0707 has 002,
// and 0755 has neither.
const Case kCases[] = {
    {"missing: created private", [](const fs::path&, const fs::path&) { return true; }, true, ""},
    {"ours, 0755", [](const fs::path& d, const fs::path&) { return makeDir(d, 0755); }, true, ""},
    {"group may write", [](const fs::path& d, const fs::path&) { return makeDir(d, 0775); }, false,
     "may be written by other users (mode 775)"},
    {"others may write", [](const fs::path& d, const fs::path&) { return makeDir(d, 0707); }, false,
     "may be written by other users (mode 707)"},
    {"another user's",
     [](const fs::path& d, const fs::path&) {
         return makeDir(d, 0700) && ::chown(d.c_str(), kNobody, kNobody) == 0;
     },
     false, "belongs to another user"},
    {"a file",
     [](const fs::path& d, const fs::path&) {
         fs::create_directories(d.parent_path());
         // A failed creat gives -1, close then fails too, and the case is skipped.
         return ::close(::creat(d.c_str(), 0600)) == 0;
     },
     false, "is not a folder"},
    {"our link to our folder",
     [](const fs::path& d, const fs::path& base) {
         fs::create_directories(d.parent_path());
         // The link may be made before its target exists; makeDir creates the target right after.
         fs::create_symlink(base / "real", d);
         return makeDir(base / "real", 0700);
     },
     true, ""},
    {"our link to a folder others may write",
     [](const fs::path& d, const fs::path& base) {
         fs::create_directories(d.parent_path());
         fs::create_symlink(base / "real", d);
         return makeDir(base / "real", 0777);
     },
     false, "is a symbolic link to a folder that may be written by other users"},
    {"another user's link",
     [](const fs::path& d, const fs::path& base) {
         fs::create_directories(d.parent_path());
         fs::create_symlink(base / "real", d);
         // lchown changes the owner of the link itself, where chown would follow it and change the
         // folder instead.
         return makeDir(base / "real", 0700) && ::lchown(d.c_str(), kNobody, kNobody) == 0;
     },
     false, "is a symbolic link made by another user"},
};

TEST(OwnFolder, RefusesFoldersOthersMadeOrMayWriteInto)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const fs::path base = testsupport::sandbox().base / "case";
        const fs::path dir = base / "shared" / "ostrel-root";
        // Every case starts from nothing, because the one before may have left a file, a link or a
        // folder at the same path. Links are removed without touching what they point to.
        fs::remove_all(base);
        if (!c.prepare(dir, base))
            continue; // this process cannot make the case (it cannot act as another user)
        std::string error;
        EXPECT_EQ(platform::ensureOwnFolder(dir, error), c.accepted) << error;
        if (c.accepted) {
            // is_directory follows links, so this also holds for the accepted link.
            EXPECT_TRUE(fs::is_directory(dir));
        } else {
            // The message must name the path that was asked for, even when the fault lies in the
            // folder behind a link.
            EXPECT_NE(error.find(dir.string()), std::string::npos) << error;
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
}

TEST(OwnFolder, AMissingFolderIsCreatedPrivate)
{
    // Neither "new" nor "root" exists yet, so the parent has to be created as well. Only the mode
    // of the last folder is checked.
    const fs::path dir = testsupport::sandbox().base / "new" / "root";
    std::string error;
    ASSERT_TRUE(platform::ensureOwnFolder(dir, error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

} // namespace
