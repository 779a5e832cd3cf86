// Profile files on disk: bounded reads that never block on odd files, and writes that read, edit
// and atomically replace the whole file.
#include "platform/profile.h"
#include "platform/outside_file.h"
#include "platform/safe_file.h"

namespace platform::profile {
namespace {

// Looks up and edits single keys in sectioned text, keeping nothing in memory between calls. The
// read functions go through loadForReading and findValue, and a failed read gives the caller's
// fallback. The write functions and removeKey share edit, which reports failure as an error code.
std::optional<std::string> loadForReading(const std::filesystem::path& file)
{
    std::string text;
    if (readOutsideFile(file, kMaxFileSize, text))
        return std::nullopt;
    return text;
}

std::error_code edit(const std::filesystem::path& file, std::string_view section, std::string_view key,
                     std::optional<std::string_view> value)
{
    std::string old;
    if (std::error_code error = readOutsideFile(file, kMaxFileSize, old)) {
        // A missing file counts as empty text, so a first write creates it. Any other error stops
        // here, before contents that could not be read are replaced.
        if (error != std::errc::no_such_file_or_directory)
            return error;
        old.clear();
    }
    const std::optional<std::string> updated = withValue(old, section, key, value);
    if (!updated)
        return std::make_error_code(std::errc::invalid_argument);
    // Also covers removing an absent key: no folder or file is created for it.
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
    // The fallback is for a missing key only: "12abc" gives 12 and "abc" gives 0.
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
    // One place is kept for a terminator: size 4 returns at most 3 characters. Size 0 is handled
    // apart because 0 - 1 would wrap and return everything.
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
