// Where the programs find their files: in the build folder, under an install prefix, or (neither)
// beside the program. Each case lays out a small tree of folders and files in the sandbox.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/install_layout.h"
#include "sandbox.h"

namespace {

namespace fs = std::filesystem;
using platform::LayoutKind;

// Paths in a case are relative to the case's folder; "@" at the start of an install dir stands
// for that folder, to make it absolute. An empty expected path means "unknown".
struct Expected {
    const char* applet;
    const char* packs;
    const char* skins;
    const char* sound;
    const char* machines;
    const char* discs;
};

// One row of the table: the tree to lay out, the program folder and install dirs to ask about, and
// the answer expected. The entries of folders are always created as directories, even one with a
// file's name such as build/CMakeCache.txt.
struct Case {
    const char* what;
    std::vector<const char*> folders;
    const char* cache; // the text of build/CMakeCache.txt when not null ("@" is the case's folder)
    const char* program;
    platform::InstallDirs dirs;
    LayoutKind kind;
    Expected expected;
};

const platform::InstallDirs kDefaultDirs{"bin", "lib", "share"};

// The expected folders need not exist. The multiarch case creates only the library folder and
// still expects usr/share/ostrel/skins, and the case after it creates only the data folder, so one
// of the two is enough to count as installed. Bare usr/lib and usr/share without ostrel in them
// are not. With the bindir "tools/bin", both parts come off opt/suite/tools/bin, which makes the
// prefix opt/suite and not opt/suite/tools.
const Case kCases[] = {
    {"build tree",
     {"build/bin", "build/lib", "src/sim/machines"},
     "# a cache\nCMAKE_HOME_DIRECTORY:INTERNAL=@/src\nOTHER:STRING=x\n",
     "build/bin",
     kDefaultDirs,
     LayoutKind::BuildTree,
     {"build/lib", "build/bin", "build/bin", "build/lib", "src/sim/machines", "src/sim/discs"}},
    {"build tree whose cache names no source folder",
     {"build/bin"},
     "CMAKE_BUILD_TYPE:STRING=Debug\n",
     "build/bin",
     kDefaultDirs,
     LayoutKind::BuildTree,
     {"build/lib", "build/bin", "build/bin", "build/lib", "", ""}},
    {"installed under a prefix",
     {"usr/bin", "usr/lib/ostrel", "usr/share/ostrel"},
     nullptr,
     "usr/bin",
     kDefaultDirs,
     LayoutKind::Installed,
     {"usr/lib/ostrel", "usr/lib/ostrel", "usr/share/ostrel/skins", "usr/share/ostrel/sounds",
      "usr/share/ostrel/machines", "usr/share/ostrel/discs"}},
    {"installed with a multiarch libdir, only the libraries present",
     {"usr/bin", "usr/lib/x86_64-linux-gnu/ostrel"},
     nullptr,
     "usr/bin",
     {"bin", "lib/x86_64-linux-gnu", "share"},
     LayoutKind::Installed,
     {"usr/lib/x86_64-linux-gnu/ostrel", "usr/lib/x86_64-linux-gnu/ostrel", "usr/share/ostrel/skins",
      "usr/share/ostrel/sounds", "usr/share/ostrel/machines", "usr/share/ostrel/discs"}},
    {"installed with a two-level bindir",
     {"opt/suite/tools/bin", "opt/suite/share/ostrel"},
     nullptr,
     "opt/suite/tools/bin",
     {"tools/bin", "lib", "share"},
     LayoutKind::Installed,
     {"opt/suite/lib/ostrel", "opt/suite/lib/ostrel", "opt/suite/share/ostrel/skins",
      "opt/suite/share/ostrel/sounds", "opt/suite/share/ostrel/machines", "opt/suite/share/ostrel/discs"}},
    {"installed with absolute install dirs",
     {"sys/programs", "sys/libraries/ostrel", "sys/data/ostrel"},
     nullptr,
     "sys/programs",
     {"@/sys/programs", "@/sys/libraries", "@/sys/data"},
     LayoutKind::Installed,
     {"sys/libraries/ostrel", "sys/libraries/ostrel", "sys/data/ostrel/skins", "sys/data/ostrel/sounds",
      "sys/data/ostrel/machines", "sys/data/ostrel/discs"}},
    {"a bin folder with none of the suite's folders beside it",
     {"usr/bin", "usr/lib", "usr/share"},
     nullptr,
     "usr/bin",
     kDefaultDirs,
     LayoutKind::Loose,
     {"usr/bin", "usr/bin", "usr/bin", "usr/bin", "", ""}},
    {"the suite's folders beside a folder that is not the bindir",
     {"usr/tools", "usr/lib/ostrel", "usr/share/ostrel"},
     nullptr,
     "usr/tools",
     kDefaultDirs,
     LayoutKind::Loose,
     {"usr/tools", "usr/tools", "usr/tools", "usr/tools", "", ""}},
    {"a program on its own",
     {"somewhere"},
     nullptr,
     "somewhere",
     kDefaultDirs,
     LayoutKind::Loose,
     {"somewhere", "somewhere", "somewhere", "somewhere", "", ""}},
    {"a folder named CMakeCache.txt is no build tree",
     {"build/bin", "build/CMakeCache.txt"},
     nullptr,
     "build/bin",
     kDefaultDirs,
     LayoutKind::Loose,
     {"build/bin", "build/bin", "build/bin", "build/bin", "", ""}},
};

// Puts the case's folder in for "@": with the folder /tmp/case, "@/src" becomes "/tmp/case/src".
// Text without "@", such as "lib", stays relative.
std::string withBase(const char* text, const fs::path& base)
{
    std::string out = text;
    for (std::size_t at = out.find('@'); at != std::string::npos; at = out.find('@', at + 1))
        out.replace(at, 1, base.string());
    return out;
}

fs::path expectedPath(const char* relative, const fs::path& base)
{
    // Joining an empty name to the base would give the base with a trailing separator, not the
    // empty path that means unknown.
    return *relative ? base / relative : fs::path();
}

TEST(InstallLayout, TellsBuildTreeInstalledAndLooseApart)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const fs::path base = testsupport::sandbox().base / "case";
        // The cases share one folder, so the previous tree must go first: a leftover
        // usr/lib/ostrel would make the loose case with usr/bin look installed.
        fs::remove_all(base);
        for (const char* folder : c.folders)
            fs::create_directories(base / folder);
        // Written after the folders, because opening a file does not create build. The stream is a
        // temporary, closed at the end of this statement, so the text is in the file before the
        // layout is worked out.
        if (c.cache)
            std::ofstream(base / "build" / "CMakeCache.txt") << withBase(c.cache, base);
        const platform::InstallDirs dirs{withBase(c.dirs.bindir.c_str(), base),
                                         withBase(c.dirs.libdir.c_str(), base),
                                         withBase(c.dirs.datadir.c_str(), base)};

        const platform::InstallLayout layout = platform::installLayoutFor(base / c.program, dirs);
        EXPECT_EQ(layout.kind, c.kind);
        EXPECT_EQ(layout.programDir, base / c.program);
        EXPECT_EQ(layout.appletDir, expectedPath(c.expected.applet, base));
        EXPECT_EQ(layout.packDir, expectedPath(c.expected.packs, base));
        EXPECT_EQ(layout.skinDir, expectedPath(c.expected.skins, base));
        EXPECT_EQ(layout.soundDir, expectedPath(c.expected.sound, base));
        EXPECT_EQ(layout.machineDir, expectedPath(c.expected.machines, base));
        EXPECT_EQ(layout.discDir, expectedPath(c.expected.discs, base));
    }
}

// The test program itself runs from the build folder, found through its own path.
TEST(InstallLayout, TheRunningTestIsInTheBuildTree)
{
    const platform::InstallLayout layout = platform::installLayout();
    EXPECT_EQ(layout.kind, LayoutKind::BuildTree);
    // Compares the folders themselves, not their spelling, since a path through a link can name
    // the same folder in other words.
    EXPECT_TRUE(fs::equivalent(layout.programDir, fs::path(OSTREL_BIN_DIR)));
    EXPECT_TRUE(fs::equivalent(layout.machineDir, fs::path(OSTREL_SOURCE_DIR) / "sim" / "machines"));
}

} // namespace

namespace {

// A program that cannot read its own path (no /proc) knows no folder of its own; the current
// folder is anybody's, so nothing, language packs included, is looked for there.
TEST(InstallLayout, WithoutItsOwnPathTheProgramKnowsNoFolder)
{
    const fs::path here = testsupport::sandbox().base / "current";
    // The current folder is made to look like a build tree, with bin, a cache that names a source
    // folder and a shared library. A fallback to it would show up as BuildTree or as a folder that
    // is not empty.
    fs::create_directories(here / "bin");
    std::ofstream(here / "CMakeCache.txt") << "CMAKE_HOME_DIRECTORY:INTERNAL=" << here.string() << "\n";
    std::ofstream(here / "tumbel0409.so") << "not for loading";
    // The link can be read, but its target is relative, and resolving that against the current
    // folder would be a guess.
    fs::create_symlink("bin/tumbel", here / "relative-link");
    const fs::path before = fs::current_path();
    fs::current_path(here);
    // The first path does not exist, so it cannot be read as a link at all; both must give the
    // same answer.
    for (const fs::path& self : {here / "no-such-link", here / "relative-link"}) {
        SCOPED_TRACE(self);
        const platform::InstallLayout layout = platform::installLayoutOf(self, kDefaultDirs);
        EXPECT_EQ(layout.kind, LayoutKind::Loose);
        for (const fs::path& folder : {layout.programDir, layout.appletDir, layout.packDir, layout.skinDir,
                                       layout.soundDir, layout.machineDir, layout.discDir})
            EXPECT_TRUE(folder.empty()) << folder;
    }
    // The current folder belongs to the whole process, so later tests need it back. The checks
    // above are expectations, which let the test run on to this line after a failure.
    fs::current_path(before);
}

} // namespace
