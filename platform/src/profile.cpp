// Profile files on disk: bounded reads that never block on odd files, and writes that read, edit
// and atomically replace the whole file.
#include "platform/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>

namespace platform::profile {
namespace {

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now, reporting what close reports (a delayed write error shows up here).
    std::error_code close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? std::error_code{} : lastError();
    }

private:
    int fd_;
};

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

std::string temporaryName(const std::filesystem::path& target)
{
    static constexpr std::string_view letters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::string name = "." + target.filename().string() + ".";
    for (int i = 0; i < 6; ++i)
        name += letters[random() % letters.size()];
    return name;
}

std::error_code writeAll(int fd, std::string_view content)
{
    while (!content.empty()) {
        const ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return lastError();
        content.remove_prefix(std::size_t(n));
    }
    return {};
}

// Makes `target` hold exactly `content`: an exclusive temporary beside it (never a link), written
// and flushed, renamed over the target (a link at the target's name is replaced, not followed),
// then the folder flushed so the rename survives a crash. On failure the target is untouched and
// the temporary gone. Kept to this one function so that the platform's shared file-replacement
// service can take its place without touching the rest.
std::error_code replaceWhole(const std::filesystem::path& target, std::string_view content)
{
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    std::filesystem::path temporary;
    int raw = -1;
    for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        temporary = folder / temporaryName(target);
        raw = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (raw < 0 && errno != EEXIST)
            return lastError();
    }
    if (raw < 0)
        return std::make_error_code(std::errc::file_exists);
    Descriptor fd(raw);
    std::error_code error = writeAll(fd.get(), content);
    if (!error && ::fsync(fd.get()) != 0)
        error = lastError();
    if (const std::error_code closed = fd.close(); !error)
        error = closed;
    if (!error && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = lastError();
    if (error) {
        ::unlink(temporary.c_str());
        return error;
    }
    // The new content is in place; a folder that cannot be flushed only weakens crash safety.
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
    return {};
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
    return replaceWhole(file, *updated);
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
