#include "platform/install_layout.h"

#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

// The suite's own folder under libdir and datadir.
constexpr const char* kSuiteFolder = "ostrel";
constexpr std::string_view kSourceDirEntry = "CMAKE_HOME_DIRECTORY:INTERNAL=";

bool isDirectory(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

bool isRegularFile(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// The source folder a CMake cache was configured from; empty when the cache does not say.
fs::path sourceDirOf(const fs::path& cache)
{
    std::ifstream in(cache);
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with(kSourceDirEntry))
            return fs::path(line.substr(kSourceDirEntry.size()));
    return {};
}

// The prefix `programDir` is installed under when it ends in `bindir`: /usr for /usr/bin and
// "bin". An absolute bindir must be the folder itself, and then the other dirs, absolute too, do
// not need a prefix.
std::optional<fs::path> prefixOf(const fs::path& programDir, const fs::path& bindir)
{
    const fs::path dir = programDir.lexically_normal();
    if (bindir.is_absolute())
        return dir == bindir.lexically_normal() ? std::optional<fs::path>(fs::path("/")) : std::nullopt;
    fs::path prefix = dir;
    std::vector<fs::path> tail;
    for (const fs::path& part : bindir.lexically_normal())
        if (!part.empty())
            tail.push_back(part);
    for (auto it = tail.rbegin(); it != tail.rend(); ++it) {
        if (prefix.filename().empty())
            prefix = prefix.parent_path(); // a trailing separator
        if (prefix.filename() != *it)
            return std::nullopt;
        prefix = prefix.parent_path();
    }
    return prefix;
}

InstallLayout loose(const fs::path& programDir)
{
    return {.kind = LayoutKind::Loose,
            .programDir = programDir,
            .appletDir = programDir,
            .packDir = programDir,
            .skinDir = programDir,
            .soundDir = programDir,
            .machineDir = {},
            .discDir = {}};
}

} // namespace

InstallDirs configuredInstallDirs()
{
    return {
        .bindir = OSTREL_INSTALL_BINDIR, .libdir = OSTREL_INSTALL_LIBDIR, .datadir = OSTREL_INSTALL_DATADIR};
}

InstallLayout installLayoutFor(const fs::path& programDir, const InstallDirs& dirs)
{
    const fs::path buildDir = programDir.parent_path();
    if (const fs::path cache = buildDir / "CMakeCache.txt"; isRegularFile(cache)) {
        const fs::path source = sourceDirOf(cache);
        return {.kind = LayoutKind::BuildTree,
                .programDir = programDir,
                .appletDir = buildDir / "lib",
                .packDir = programDir,
                .skinDir = programDir,
                .soundDir = buildDir / "lib",
                .machineDir = source.empty() ? fs::path() : source / "sim" / "machines",
                .discDir = source.empty() ? fs::path() : source / "sim" / "discs"};
    }
    if (const std::optional<fs::path> prefix = prefixOf(programDir, dirs.bindir)) {
        const fs::path lib = *prefix / dirs.libdir / kSuiteFolder;
        const fs::path data = *prefix / dirs.datadir / kSuiteFolder;
        if (isDirectory(lib) || isDirectory(data))
            return {.kind = LayoutKind::Installed,
                    .programDir = programDir,
                    .appletDir = lib,
                    .packDir = lib,
                    .skinDir = data / "skins",
                    .soundDir = data / "sounds",
                    .machineDir = data / "machines",
                    .discDir = data / "discs"};
    }
    return loose(programDir);
}

InstallLayout installLayoutOf(const fs::path& selfLink, const InstallDirs& dirs)
{
    std::error_code error;
    const fs::path self = fs::read_symlink(selfLink, error);
    // The folder that happens to be current is anybody's: nothing is looked for there.
    if (error || !self.is_absolute())
        return loose(fs::path());
    return installLayoutFor(self.parent_path(), dirs);
}

InstallLayout installLayout()
{
    return installLayoutOf("/proc/self/exe", configuredInstallDirs());
}

} // namespace platform
