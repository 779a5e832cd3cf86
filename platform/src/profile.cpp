// Profile files on disk: bounded reads that never block on odd files, and writes that read, edit
// and atomically replace the whole file.
#include "platform/profile.h"
#include "platform/safe_file.h"
#include "platform/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform::profile {
namespace {

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

using Descriptor = platform::UniqueFd;

// Reads the whole file into `out`. O_NONBLOCK keeps a FIFO planted at the name from blocking the
// open; anything but a regular file is refused before a byte is read.
std::error_code readWhole(const std::filesystem::path& file, std::string& out)
{
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0)
        return lastError();
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return lastError();
    if (S_ISDIR(info.st_mode))
        return std::make_error_code(std::errc::is_a_directory);
    if (!S_ISREG(info.st_mode))
        return std::make_error_code(std::errc::invalid_argument);
    if (info.st_size < 0 || std::uintmax_t(info.st_size) > kMaxFileSize)
        return std::make_error_code(std::errc::file_too_large);

    // The buffer grows past the size fstat gave when the file grew meanwhile, up to one byte more
    // than allowed, which tells a file too large.
    out.resize(std::size_t(info.st_size) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == out.size()) {
            if (got > kMaxFileSize)
                return std::make_error_code(std::errc::file_too_large);
            out.resize(std::min(2 * out.size(), kMaxFileSize + 1));
        }
        const ssize_t n = ::read(fd.get(), out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return lastError();
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    out.resize(got);
    return {};
}

std::optional<std::string> loadForReading(const std::filesystem::path& file)
{
    std::string text;
    if (readWhole(file, text))
        return std::nullopt;
    return text;
}

std::error_code edit(const std::filesystem::path& file, std::string_view section, std::string_view key,
                     std::optional<std::string_view> value)
{
    std::string old;
    if (std::error_code error = readWhole(file, old)) {
        if (error != std::errc::no_such_file_or_directory)
            return error;
        old.clear();
    }
    const std::optional<std::string> updated = withValue(old, section, key, value);
    if (!updated)
        return std::make_error_code(std::errc::invalid_argument);
    if (*updated == old)
        return {};
    if (updated->size() > kMaxFileSize)
        return std::make_error_code(std::errc::file_too_large);
    if (file.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(file.parent_path(), error);
        if (error)
            return error;
    }
    return replaceFile(file, *updated, kSharedFileMode);
}

} // namespace

int readInt(const std::filesystem::path& file, std::string_view section, std::string_view key, int fallback)
{
    const std::optional<std::string> text = loadForReading(file);
    if (!text)
        return fallback;
    const std::optional<std::string_view> value = findValue(*text, section, key);
    return value ? toInt(*value) : fallback;
}

std::string readString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                       std::string_view fallback, std::size_t bufferSize)
{
    const std::optional<std::string> text = loadForReading(file);
    std::optional<std::string_view> value;
    if (text)
        value = findValue(*text, section, key);
    const std::string_view chosen = value ? *value : fallback;
    return std::string(chosen.substr(0, bufferSize == 0 ? 0 : bufferSize - 1));
}

std::error_code writeString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                            std::string_view value)
{
    return edit(file, section, key, value);
}

std::error_code writeInt(const std::filesystem::path& file, std::string_view section, std::string_view key,
                         int value)
{
    return edit(file, section, key, std::to_string(value));
}

std::error_code removeKey(const std::filesystem::path& file, std::string_view section, std::string_view key)
{
    return edit(file, section, key, std::nullopt);
}

} // namespace platform::profile
