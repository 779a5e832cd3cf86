#include "state_file.h"

#include <sys/stat.h>

#include "platform/outside_file.h"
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
    // Opened without blocking and refused unless regular: a FIFO at the name would hold the
    // driver's start for good, a device would never end.
    std::string content;
    const std::error_code failure = platform::readRegularFile(file, maxSize, content);
    if (!failure)
        return content;
    if (failure == std::errc::file_too_large)
        error = file.string() + " is larger than " + std::to_string(maxSize) + " bytes";
    else if (failure != std::errc::no_such_file_or_directory)
        error = "cannot read " + file.string() + ": " + platform::outsideFileError(failure, maxSize);
    return std::nullopt;
}

} // namespace sim
