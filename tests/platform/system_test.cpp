/*
 * Checks how the OS version and the base directories follow environment variables, and when a
 * private directory is refused. The version and directory functions are called again after each
 * change of a variable within one test, so they must read the environment afresh and not keep an
 * earlier answer. The sandbox's own directories are compared first, before the overrides that lead
 * to them are unset. The private directory tests work on real folders under the sandbox and check
 * modes as well as results.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "platform/system.h"
#include "sandbox.h"

using platform::OsFamily;
using platform::OsVersion;

TEST(OsVersionTest, ParsesOverrides)
{
    struct Case {
        const char* text;
        bool ok;
        unsigned major, minor, build;
        OsFamily family;
    };
    // The accepted form is three numbers joined by dots, a space, and 9x or nt. The refused rows
    // each break it once: "5.1 nt" lacks the build, and "5.1.2600x nt" has a letter after it.
    // Their zeros and family are fillers that are not compared.
    const Case cases[] = {
        {"4.0.950 9x", true, 4, 0, 950, OsFamily::Win9x},
        {"4.10.2222 9x", true, 4, 10, 2222, OsFamily::Win9x},
        {"5.1.2600 nt", true, 5, 1, 2600, OsFamily::Nt},
        {"5.1 nt", false, 0, 0, 0, OsFamily::Nt},
        {"5.1.2600 os2", false, 0, 0, 0, OsFamily::Nt},
        {"5.1.2600x nt", false, 0, 0, 0, OsFamily::Nt},
        {"5.1.2600 nt extra", false, 0, 0, 0, OsFamily::Nt},
        {"", false, 0, 0, 0, OsFamily::Nt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        OsVersion v;
        ASSERT_EQ(platform::parseOsVersion(c.text, v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v.major, c.major);
            EXPECT_EQ(v.minor, c.minor);
            EXPECT_EQ(v.build, c.build);
            EXPECT_EQ(v.family, c.family);
        }
    }
}

TEST(OsVersionTest, LinuxIsNtUnlessOverridden)
{
    EXPECT_EQ(platform::osVersion().family, OsFamily::Nt);
    ::setenv("OSTREL_OS_VERSION", "4.0.950 9x", 1);
    EXPECT_TRUE(platform::osVersion().isWindows95());
    ::setenv("OSTREL_OS_VERSION", "garbage", 1);
    EXPECT_EQ(platform::osVersion().family, OsFamily::Nt);
}

TEST(DirectoriesTest, FollowTheEnvironment)
{
    EXPECT_EQ(platform::systemRoot(), testsupport::sandbox().root);
    EXPECT_EQ(platform::runtimeDir(), testsupport::sandbox().runtime);
    ::unsetenv("OSTREL_ROOT");
    ::setenv("XDG_CONFIG_HOME", "/somewhere", 1);
    EXPECT_EQ(platform::systemRoot(), std::filesystem::path("/somewhere/ostrel"));
    ::unsetenv("OSTREL_RUNTIME_DIR");
    ::setenv("XDG_RUNTIME_DIR", "/run/user/7", 1);
    EXPECT_EQ(platform::runtimeDir(), std::filesystem::path("/run/user/7/ostrel"));
}

TEST(DirectoriesTest, PrivateDirRefusesALinkAndTightensMode)
{
    auto base = testsupport::sandbox().base;
    auto dir = base / "a" / "b";
    ASSERT_TRUE(platform::ensurePrivateDir(dir));
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    std::filesystem::create_directory(base / "target");
    // The link leads to a real directory, so a check that followed links would accept it.
    std::filesystem::create_directory_symlink(base / "target", base / "link");
    EXPECT_FALSE(platform::ensurePrivateDir(base / "link"));
}

TEST(DirectoriesTest, PrivateDirRefusesAFolderOthersMayWriteInto)
{
    const std::filesystem::path dir = testsupport::sandbox().base / "run";
    std::filesystem::create_directories(dir);
    // The mode is set with chmod because the process mask could strip write bits from a newly
    // created folder.
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    EXPECT_FALSE(platform::ensurePrivateDir(dir));
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0777u) << "refused, not quietly taken over";
}
