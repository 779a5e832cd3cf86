#include "platform/safe_file.h"
#include "platform/unique_fd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>

namespace platform {
namespace {

constexpr std::string_view kNameLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomLength = 6;
// With 62^6 names a clash is rare; one that repeats this often means someone is guessing.
constexpr int kCreateAttempts = 64;

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

using Fd = platform::UniqueFd;

std::string temporaryPrefix(const std::filesystem::path& target)
{
    return "." + target.filename().string() + ".";
}

std::string randomSuffix()
{
    unsigned char bytes[kRandomLength];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    // Without the random source (very old kernels) fall back on the clock; the exclusive
    // create keeps this safe, the name is only easier to guess.
    auto fallback = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (std::size_t i = got; i < sizeof bytes; ++i)
        bytes[i] = static_cast<unsigned char>(fallback >> (8 * i));
    std::string suffix;
    for (unsigned char b : bytes)
        suffix.push_back(kNameLetters[b % kNameLetters.size()]);
    return suffix;
}

std::filesystem::path folderOf(const std::filesystem::path& target)
{
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

// A writer takes a shared lock on the folder for as long as its temporary exists; the lock goes
// with the descriptor, so a writer that dies lets go of it at once. A file system without locks
// leaves the writer unlocked, and the sweep, which needs the exclusive lock, then never removes
// anything there.
void holdShared(int folder)
{
    while (::flock(folder, LOCK_SH) != 0 && errno == EINTR) {
    }
}

} // namespace

std::error_code writeAll(int fd, std::span<const std::byte> bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return lastError();
        if (n == 0)
            return std::make_error_code(std::errc::io_error);
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

std::error_code detail::replaceFileNaming(const std::filesystem::path& target,
                                          std::span<const std::byte> content, mode_t mode,
                                          const std::function<std::string()>& nextName)
{
    return replaceFileStreamingNaming(
        target, mode, [&](int fd) { return writeAll(fd, content); }, nextName);
}

std::error_code detail::replaceFileStreamingNaming(const std::filesystem::path& target, mode_t mode,
                                                   const ContentWriter& write,
                                                   const std::function<std::string()>& nextName)
{
    const std::string name = target.filename().string();
    if (name.empty() || name == "." || name == "..")
        return std::make_error_code(std::errc::invalid_argument);
    // Everything below happens relative to one open folder, so the folder cannot be swapped
    // for another one between the steps.
    Fd folder(::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return lastError();
    // Our temporary is alive while we hold this: a sweep for a dead writer's leaves it alone.
    holdShared(folder.get());

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < kCreateAttempts && fd < 0; ++attempt) {
        temporary = nextName();
        fd = ::openat(folder.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      mode);
        if (fd < 0 && errno != EEXIST)
            return lastError();
    }
    if (fd < 0)
        return lastError();
    Fd file(fd);

    std::error_code error = write(file.get());
    if (!error && ::fsync(file.get()) != 0)
        error = lastError();
    if (const std::error_code closed = file.close(); closed && !error)
        error = closed;
    if (!error && ::renameat(folder.get(), temporary.c_str(), folder.get(), name.c_str()) != 0)
        error = lastError();
    if (error) {
        ::unlinkat(folder.get(), temporary.c_str(), 0);
        return error;
    }
    // The rename must reach the disk too, or a crash could bring back the old file. The new
    // content is in place either way, so a folder that cannot be flushed is not a failure.
    ::fsync(folder.get());
    return {};
}

std::error_code replaceFile(const std::filesystem::path& target, std::span<const std::byte> content,
                            mode_t mode)
{
    const std::string prefix = temporaryPrefix(target);
    return detail::replaceFileNaming(target, content, mode, [&] { return prefix + randomSuffix(); });
}

std::error_code replaceFile(const std::filesystem::path& target, std::string_view content, mode_t mode)
{
    return replaceFile(target, std::as_bytes(std::span(content.data(), content.size())), mode);
}

std::error_code replaceFileStreaming(const std::filesystem::path& target, mode_t mode,
                                     const ContentWriter& write)
{
    const std::string prefix = temporaryPrefix(target);
    return detail::replaceFileStreamingNaming(target, mode, write, [&] { return prefix + randomSuffix(); });
}

int openScratchFile(const std::filesystem::path& target, std::error_code& error)
{
    const std::string name = target.filename().string();
    if (name.empty() || name == "." || name == "..") {
        error = std::make_error_code(std::errc::invalid_argument);
        return -1;
    }
    Fd folder(::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) {
        error = lastError();
        return -1;
    }
    const std::string prefix = temporaryPrefix(target);
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        const std::string scratch = prefix + randomSuffix();
        const int fd = ::openat(folder.get(), scratch.c_str(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateFileMode);
        if (fd >= 0) {
            // Someone removing it first (a stale-temporary sweep) does no harm: the descriptor
            // keeps the data either way.
            ::unlinkat(folder.get(), scratch.c_str(), 0);
            error.clear();
            return fd;
        }
        if (errno != EEXIST)
            break;
    }
    error = lastError();
    return -1;
}

bool isTemporaryName(const std::filesystem::path& target, std::string_view name)
{
    const std::string prefix = temporaryPrefix(target);
    if (name.size() != prefix.size() + kRandomLength || !name.starts_with(prefix))
        return false;
    return name.substr(prefix.size()).find_first_not_of(kNameLetters) == std::string_view::npos;
}

std::size_t removeStaleTemporaries(const std::filesystem::path& target)
{
    Fd folder(::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return 0;
    // While any writer holds its share, one of the temporaries may be its own: leave them all
    // for a later sweep rather than wait for it.
    if (::flock(folder.get(), LOCK_EX | LOCK_NB) != 0)
        return 0;
    const int listFd = ::dup(folder.get());
    DIR* list = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!list) {
        if (listFd >= 0)
            ::close(listFd);
        return 0;
    }
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(list)) {
        if (!isTemporaryName(target, entry->d_name))
            continue;
        struct stat st {};
        if (::fstatat(folder.get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (::unlinkat(folder.get(), entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(list);
    return removed;
}

int openForAppend(const std::filesystem::path& file, mode_t mode, std::error_code& error)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, mode);
    error = fd < 0 ? lastError() : std::error_code();
    return fd;
}

std::error_code setAside(const std::filesystem::path& file, std::string_view suffix)
{
    std::filesystem::path aside = file;
    aside += std::string(suffix);
    if (::rename(file.c_str(), aside.c_str()) != 0)
        return lastError();
    return {};
}

} // namespace platform
