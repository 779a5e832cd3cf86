#include "playlist_file.h"

#include "platform/outside_file.h"
#include "platform/safe_file.h"

namespace tumbel::pla {

std::vector<std::string> parse(std::string_view bytes)
{
    std::vector<std::string> paths;
    std::size_t start = 0;
    for (std::size_t end = bytes.find('\0'); end != std::string_view::npos; end = bytes.find('\0', start)) {
        // An empty path names no file; leaving it out here keeps a file full of 0 bytes from
        // becoming millions of empty entries.
        if (end > start && end - start <= kMaxPathBytes)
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
    std::string bytes;
    if (const std::error_code error =
            platform::readRegularFile(file, kMaxFileBytes, bytes, platform::LinkAtName::Refuse))
        return error;
    paths = parse(bytes);
    return {};
}

std::error_code writeFile(const std::filesystem::path& file, const std::vector<std::string>& paths)
{
    return platform::replaceFile(file, format(paths), platform::kSharedFileMode);
}

} // namespace tumbel::pla
