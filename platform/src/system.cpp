/*
 * Chooses per-user folders from environment variables, creates and checks them, and reads an OS
 * version out of a text setting. The paths are worked out afresh on each call, and choosing one
 * does not create it; the two ensure functions do that. checkSystemRoot joins the steps by passing
 * the chosen root to ensureOwnFolder, which explains a refusal in its error text. ensurePrivateDir
 * answers with a bare bool and also narrows the folder's mode, which ensureOwnFolder leaves as it
 * finds it.
 */
#include "platform/system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace platform {
namespace {

// An unset variable and an empty one both come back as an empty string, so callers fall through to
// their next choice either way.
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
    // The uid keeps users apart in the shared /tmp, and the longer prefix keeps this folder apart
    // from runtimeDir()'s: uid 1000 gets /tmp/ostrel-root-1000 here and /tmp/ostrel-1000 there.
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
    // Checked and changed through one descriptor opened without following a link: a link planted
    // in a shared /tmp must not redirect our sockets, nor can the folder be swapped in between.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // Write permission for others is refused rather than repaired, since narrowing the mode would
    // not remove what they had already put there. So 0755 passes and becomes 0700 below, while
    // 0775 fails.
    bool ok = ::fstat(fd, &st) == 0 && st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    if (ok && (st.st_mode & 0777) != 0700)
        ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok;
}

namespace {

// What is wrong with `st` as a folder for this user's files; empty when nothing.
std::string folderProblem(const struct stat& st)
{
    // Each phrase has to read on from both "it" and "a folder that", because ensureOwnFolder
    // builds its messages either way.
    if (!S_ISDIR(st.st_mode))
        return "is not a folder";
    if (st.st_uid != ::getuid())
        return "belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return "may be written by other users (mode " + std::to_string((st.st_mode >> 6) & 7) +
               std::to_string((st.st_mode >> 3) & 7) + std::to_string(st.st_mode & 7) + ")";
    return {};
}

} // namespace

bool ensureOwnFolder(const std::filesystem::path& dir, std::string& error)
{
    struct stat st {};
    // lstat sees a dangling link as present, so nothing is created in its place; the link branch
    // below reports it instead.
    if (::lstat(dir.c_str(), &st) != 0 && errno == ENOENT) {
        std::error_code ec;
        if (dir.has_parent_path())
            std::filesystem::create_directories(dir.parent_path(), ec);
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot create the folder " + dir.string() + ": " + std::strerror(errno);
            return false;
        }
    }
    if (::lstat(dir.c_str(), &st) != 0) {
        error = "cannot use the folder " + dir.string() + ": " + std::strerror(errno);
        return false;
    }
    std::string problem;
    // The link's own owner is checked before stat overwrites st with the target, which must then
    // pass the same test as a plain folder.
    if (S_ISLNK(st.st_mode)) {
        if (st.st_uid != ::getuid())
            problem = "is a symbolic link made by another user (uid " + std::to_string(st.st_uid) + ")";
        else if (::stat(dir.c_str(), &st) != 0)
            problem = std::string("is a symbolic link that leads nowhere usable: ") + std::strerror(errno);
        else if (auto target = folderProblem(st); !target.empty())
            problem = "is a symbolic link to a folder that " + target;
    } else {
        problem = folderProblem(st);
    }
    if (!problem.empty()) {
        error = "refusing to use " + dir.string() + ": it " + problem;
        return false;
    }
    return true;
}

bool checkSystemRoot(std::string& error)
{
    return ensureOwnFolder(systemRoot(), error);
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
    // Reaching the end of the text proves that nothing follows the build number: "5.1.2600"
    // passes, "5.1.2600x" does not.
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
    // The parser writes to v only on success, so a malformed setting leaves the default version in
    // place.
    if (auto text = env("OSTREL_OS_VERSION"); !text.empty())
        parseOsVersion(text, v);
    return v;
}

} // namespace platform
