/*
 * Opens and reads files by name but accepts only regular ones, so a directory, device or pipe ends
 * in an error instead of a read. openRegularFile() does the checking, once by name and once on the
 * open descriptor; readRegularFile() adds a size limit on top. Failures travel as std::error_code,
 * with a category of their own for the one case errno has no fitting code for, and
 * outsideFileError() words them for a message.
 */
#include "platform/outside_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {
namespace {

std::error_code lastError()
{
    // Call it straight after the failing call, since another one, even a close, may overwrite
    // errno.
    return {errno, std::generic_category()};
}

class FileErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "file"; }
    std::string message(int code) const override
    {
        switch (static_cast<FileError>(code)) {
        case FileError::NotRegular:
            return "Not a regular file";
        }
        return "Unknown file error";
    }
};

// What the mode of a name or descriptor allows; an empty code for a regular file.
std::error_code kindError(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return std::make_error_code(std::errc::is_a_directory);
    return make_error_code(FileError::NotRegular);
}

} // namespace

const std::error_category& fileErrorCategory()
{
    // Categories are compared by address, so there must be a single object for equal codes to
    // compare equal.
    static const FileErrorCategory category;
    return category;
}

std::error_code make_error_code(FileError error)
{
    return {static_cast<int>(error), fileErrorCategory()};
}

UniqueFd openRegularFile(const std::filesystem::path& file, std::error_code& error, LinkAtName links)
{
    // c_str() ends at the first NUL: the name "a\0b" would otherwise open "a".
    if (file.native().find('\0') != std::string::npos) {
        error = std::make_error_code(std::errc::invalid_argument);
        return UniqueFd();
    }
    // A look first, so that a device is not even opened; the descriptor is checked again below,
    // since the name may have been swapped in between.
    struct stat info {};
    const int looked =
        links == LinkAtName::Follow ? ::stat(file.c_str(), &info) : ::lstat(file.c_str(), &info);
    if (looked != 0) {
        error = lastError();
        return UniqueFd();
    }
    // Only lstat can report a link, so this applies to LinkAtName::Refuse alone. The code matches
    // the ELOOP that open() gives with O_NOFOLLOW.
    if (S_ISLNK(info.st_mode)) {
        error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
        return UniqueFd();
    }
    if ((error = kindError(info.st_mode)))
        return UniqueFd();
    // O_NONBLOCK keeps open() from waiting for a writer should a pipe now stand at the name, and
    // O_NOCTTY keeps a terminal from becoming the controlling one.
    const int flags =
        O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (links == LinkAtName::Refuse ? O_NOFOLLOW : 0);
    UniqueFd fd(::open(file.c_str(), flags));
    if (!fd || ::fstat(fd.get(), &info) != 0) {
        error = lastError();
        return UniqueFd();
    }
    if ((error = kindError(info.st_mode)))
        return UniqueFd();
    error.clear();
    return fd;
}

bool opensAsRegularFile(const std::filesystem::path& file)
{
    std::error_code error;
    return static_cast<bool>(openRegularFile(file, error));
}

std::error_code readRegularFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& out,
                                LinkAtName links)
{
    // Cleared first and filled only at the very end, so after a failure `out` is empty and never
    // holds part of a file.
    out.clear();
    std::error_code error;
    const UniqueFd fd = openRegularFile(file, error, links);
    if (!fd)
        return error;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return lastError();
    if (info.st_size < 0 || std::uintmax_t(info.st_size) > maxBytes)
        return std::make_error_code(std::errc::file_too_large);

    // The buffer grows past the size fstat gave when the file grew meanwhile, up to one byte more
    // than allowed, which tells a file too large.
    std::string bytes(std::min(std::size_t(info.st_size), maxBytes) + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        // With a limit of 10, a 4-byte file gets 5 bytes, and the spare one lets read() report the
        // end without growing. A growing file takes the buffer to 10, then 11; filling all 11 is
        // the error.
        if (got == bytes.size()) {
            if (got > maxBytes)
                return std::make_error_code(std::errc::file_too_large);
            bytes.resize(std::min(2 * bytes.size(), maxBytes + 1));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return lastError();
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    bytes.resize(got);
    out = std::move(bytes);
    return {};
}

std::string outsideFileError(std::error_code error, std::size_t maxBytes)
{
    if (error == FileError::NotRegular)
        return "not a regular file";
    // The error code carries no limit, so the caller passes the same `maxBytes` it read with.
    if (error == std::errc::file_too_large)
        return "larger than " + std::to_string(maxBytes) + " bytes";
    return error.message();
}

} // namespace platform
