#include "platform/outside_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/unique_fd.h"

namespace platform {

std::error_code readOutsideFile(const std::filesystem::path& file, std::size_t maxSize, std::string& content)
{
    const auto lastError = [] { return std::error_code(errno, std::generic_category()); };
    content.clear();
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd)
        return lastError();
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return lastError();
    if (S_ISDIR(info.st_mode))
        return std::make_error_code(std::errc::is_a_directory);
    if (!S_ISREG(info.st_mode))
        return std::make_error_code(std::errc::invalid_argument);
    if (info.st_size < 0 || std::uintmax_t(info.st_size) > maxSize)
        return std::make_error_code(std::errc::file_too_large);

    // The buffer grows past the size fstat gave when the file grew meanwhile, up to one byte more
    // than allowed, which tells a file too large.
    content.resize(std::size_t(info.st_size) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == content.size()) {
            if (got > maxSize)
                return std::make_error_code(std::errc::file_too_large);
            content.resize(std::min(2 * content.size(), maxSize + 1));
        }
        const ssize_t n = ::read(fd.get(), content.data() + got, content.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return lastError();
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    content.resize(got);
    return {};
}

std::string outsideFileError(std::error_code error, std::size_t maxSize)
{
    if (error == std::errc::invalid_argument)
        return "not a regular file";
    if (error == std::errc::file_too_large)
        return "larger than " + std::to_string(maxSize) + " bytes";
    return error.message();
}

} // namespace platform
