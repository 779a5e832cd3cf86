#include "playlist_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/safe_file.h"
#include "platform/unique_fd.h"

namespace tumbel::pla {

std::vector<std::string> parse(std::string_view bytes)
{
    std::vector<std::string> paths;
    std::size_t start = 0;
    for (std::size_t end = bytes.find('\0'); end != std::string_view::npos; end = bytes.find('\0', start)) {
        if (end - start <= kMaxPathBytes)
            paths.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

std::string format(const std::vector<std::string>& paths)
{
    std::string bytes;
    for (const std::string& path : paths) {
        bytes += path;
        bytes += '\0';
    }
    return bytes;
}

std::error_code readFile(const std::filesystem::path& file, std::vector<std::string>& paths)
{
    paths.clear();
    // A playlist is read as it stands; a symbolic link is not followed into some other file.
    platform::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd)
        return {errno, std::generic_category()};
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return {errno, std::generic_category()};
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    paths = parse(bytes);
    return {};
}

std::error_code writeFile(const std::filesystem::path& file, const std::vector<std::string>& paths)
{
    return platform::replaceFile(file, format(paths), platform::kSharedFileMode);
}

} // namespace tumbel::pla
