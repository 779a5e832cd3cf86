/*
 * Turns the tags read from a media file into a playlist entry's tags, and finds cover pictures. An
 * embedded picture is written to the cover folder under a name made from its content, and the
 * entry keeps only the path. coverBeside is a separate route that looks for a picture next to the
 * media file and writes nothing.
 */
#include "entry_tags.h"

#include <cstdint>
#include <cstdio>
#include <system_error>

#include "platform/media.h"
#include "platform/safe_file.h"
#include "platform/system.h"

namespace tumbel {
namespace {

std::string extensionFor(const std::string& type)
{
    if (type == "image/png")
        return ".png";
    if (type == "image/gif")
        return ".gif";
    return ".jpg"; // what nearly every embedded cover is
}

// The picture's own name: 64-bit FNV-1a of its bytes, so one album's tracks write one file.
std::string contentName(const platform::MediaTags& tags)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::byte b : tags.image) {
        hash ^= static_cast<std::uint8_t>(b);
        hash *= 1099511628211ull;
    }
    // Sixteen hex digits and the terminator take 17 of the 24 bytes.
    char name[24];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    return name + extensionFor(tags.imageType);
}

std::string writtenCover(const platform::MediaTags& tags)
{
    const std::filesystem::path folder = coverFolder();
    if (!platform::ensurePrivateDir(folder))
        return {};
    const std::filesystem::path file = folder / contentName(tags);
    std::error_code error;
    // An existing file of this name is reused without rewriting. A symbolic link there does not
    // count as one, because symlink_status looks at the link itself.
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error)))
        return file.string();
    // A true result means failure here, and the empty path then stands for "no cover".
    if (platform::replaceFile(file, tags.image, platform::kPrivateFileMode))
        return {};
    return file.string();
}

} // namespace

std::string coverBeside(const std::string& path)
{
    if (platform::isStreamLocation(path))
        return {};
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // The order is the preference: cover.jpg wins when both exist.
    for (const char* name : {"cover.jpg", "cover.png"}) {
        std::error_code error;
        const std::filesystem::path file = folder / name;
        if (std::filesystem::is_regular_file(std::filesystem::status(file, error)))
            return file.string();
    }
    return {};
}

std::filesystem::path coverFolder()
{
    return platform::runtimeDir() / "tumbel-covers";
}

EntryTags entryTagsFrom(const platform::MediaTags& tags)
{
    EntryTags e;
    e.title = tags.title;
    e.artists = tags.artists;
    e.album = tags.album;
    e.trackNumber = tags.trackNumber;
    e.cover = tags.image.empty() ? std::string() : writtenCover(tags);
    return e;
}

} // namespace tumbel
