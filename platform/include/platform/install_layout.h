#pragma once
// Where the suite's own files are, worked out from where the running program is, so the same
// binaries work from the build folder and once installed under any prefix, with no folder of the
// build machine compiled in. Three layouts are told apart:
//
//   build tree  <build>/bin/PROGRAM with <build>/CMakeCache.txt: the programs, skins and language
//               packs in <build>/bin, the applet and the test sound in <build>/lib, the machine
//               descriptions and discs in the source tree the cache names (CMAKE_HOME_DIRECTORY).
//   installed   <prefix>/<bindir>/PROGRAM with <prefix>/<libdir>/ostrel or <prefix>/<datadir>/ostrel
//               present: the applet and language packs in <libdir>/ostrel, skins, sounds, machines
//               and discs in <datadir>/ostrel/{skins,sounds,machines,discs}.
//   loose       anything else (a program copied somewhere on its own): every file is looked for in
//               the program's folder, the way the programs always did.
//
// bindir, libdir and datadir are the install folders the suite was configured with, relative to
// the prefix (an absolute one is used as it is). Qt-free; never throws.

#include <filesystem>

namespace platform {

struct InstallDirs {
    std::filesystem::path bindir;  // "bin"
    std::filesystem::path libdir;  // "lib", or "lib/x86_64-linux-gnu" on a multiarch system
    std::filesystem::path datadir; // "share"
};

// The folders the suite was configured to install into.
InstallDirs configuredInstallDirs();

enum class LayoutKind { BuildTree, Installed, Loose };

struct InstallLayout {
    LayoutKind kind = LayoutKind::Loose;
    std::filesystem::path programDir; // the running program's folder
    std::filesystem::path appletDir;  // zelmora.cpl
    std::filesystem::path packDir;    // the rack player's language packs (tumbel<langid>.so)
    std::filesystem::path skinDir;    // the rack player's extra skins (*.bmp)
    std::filesystem::path soundDir;   // the test sound zelmora.wav
    std::filesystem::path machineDir; // machine descriptions for nubrexd; empty when unknown
    std::filesystem::path discDir;    // sample CD discs for ostrelctl cd insert; empty when unknown
};

// The layout of a program in `programDir` (an absolute folder), given the configured dirs.
InstallLayout installLayoutFor(const std::filesystem::path& programDir, const InstallDirs& dirs);

// The layout of the program that the symbolic link `selfLink` names (/proc/self/exe for the
// running one). When the link cannot be read (no /proc), the program's folder is unknown: a loose
// layout with every folder empty, so nothing is looked for in whatever folder is current, and the
// language packs come only through the system's library search.
InstallLayout installLayoutOf(const std::filesystem::path& selfLink, const InstallDirs& dirs);

// installLayoutOf("/proc/self/exe", configuredInstallDirs()).
InstallLayout installLayout();

} // namespace platform
