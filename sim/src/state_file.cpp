#include "state_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/safe_file.h"

namespace sim {

bool replaceFileAtomically(const std::filesystem::path& file, std::string_view content, mode_t mode,
                           std::string& error)
{
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec)) {
        // Only what is missing is created, and private: the folders hold one user's settings.
        std::filesystem::create_directories(folder, ec);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
    }
    if (auto failure = platform::replaceFile(file, content, mode)) {
        error = "cannot write " + file.string() + ": " + failure.message();
        return false;
    }
    return true;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& file, std::size_t maxSize,
                                         std::string& error)
{
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            error = "cannot read " + file.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::string content;
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = "cannot read " + file.string() + ": " + std::strerror(errno);
            break;
        }
        if (n == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(n));
        if (content.size() > maxSize) {
            error = file.string() + " is larger than " + std::to_string(maxSize) + " bytes";
            break;
        }
    }
    ::close(fd);
    if (!error.empty())
        return std::nullopt;
    return content;
}

} // namespace sim
