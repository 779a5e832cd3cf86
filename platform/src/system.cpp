#include "platform/system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace platform {
namespace {

std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

} // namespace

std::filesystem::path systemRoot()
{
    if (auto root = env("OSTREL_ROOT"); !root.empty())
        return root;
    if (auto config = env("XDG_CONFIG_HOME"); !config.empty())
        return std::filesystem::path(config) / "ostrel";
    if (auto home = env("HOME"); !home.empty())
        return std::filesystem::path(home) / ".config" / "ostrel";
    return std::filesystem::path("/tmp") / ("ostrel-root-" + std::to_string(getuid()));
}

std::filesystem::path runtimeDir()
{
    if (auto dir = env("OSTREL_RUNTIME_DIR"); !dir.empty())
        return dir;
    if (auto xdg = env("XDG_RUNTIME_DIR"); !xdg.empty())
        return std::filesystem::path(xdg) / "ostrel";
    return std::filesystem::path("/tmp") / ("ostrel-" + std::to_string(getuid()));
}

bool ensurePrivateDir(const std::filesystem::path& dir)
{
    std::error_code ec;
    if (dir.has_parent_path())
        std::filesystem::create_directories(dir.parent_path(), ec);
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    // lstat: a symbolic link planted in a shared /tmp must not redirect our sockets.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 0777) != 0700 && ::chmod(dir.c_str(), 0700) != 0)
        return false;
    return true;
}

bool parseOsVersion(std::string_view text, OsVersion& out)
{
    std::istringstream in{std::string(text)};
    std::string numbers, family, extra;
    if (!(in >> numbers >> family) || (in >> extra))
        return false;
    OsVersion v;
    char dot1 = 0, dot2 = 0;
    std::istringstream nums(numbers);
    if (!(nums >> v.major >> dot1 >> v.minor >> dot2 >> v.build) || dot1 != '.' || dot2 != '.' || !nums.eof())
        return false;
    if (family == "nt" || family == "NT")
        v.family = OsFamily::Nt;
    else if (family == "9x" || family == "9X")
        v.family = OsFamily::Win9x;
    else
        return false;
    out = v;
    return true;
}

OsVersion osVersion()
{
    OsVersion v;
    if (auto text = env("OSTREL_OS_VERSION"); !text.empty())
        parseOsVersion(text, v);
    return v;
}

} // namespace platform
