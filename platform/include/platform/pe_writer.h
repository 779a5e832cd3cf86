#pragma once
// Writes minimal PE32 images whose only content is a version resource: what the simulated driver
// installs as its driver file, and what tests and tools/mkversionpe generate. The image is
// well-formed (headers, one ".rsrc" section, checksum) so that any reader of version resources
// accepts it, not only ours. Pure functions except installVersionImage; never throw on bad
// input (they may throw std::bad_alloc like any allocation).

#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/fileversion.h"

namespace platform {

struct VersionImage {
    FileVersion version;
    // The StringFileInfo entries (key, value), in this order, in the table for US English,
    // Unicode. FileVersion and ProductVersion are usually among them.
    std::vector<std::pair<std::string, std::string>> strings;
};

// The simulated driver's file as nubrexd installs it: version `version`, described as the Ostrel
// AC'97 audio driver.
VersionImage driverVersionImage(const FileVersion& version);

// The whole file. Strings are UTF-8 and stored as UTF-16.
std::vector<std::byte> buildVersionImage(const VersionImage& image);

enum class InstallResult { Unchanged, Written, Failed };

// Makes `file` hold exactly `bytes` (mode 0644): writes nothing when it already does; otherwise
// creates the parent folders and replaces the file atomically (platform/safe_file.h), so a reader
// sees the old or the new file and never a torn one, and no link is written through. Blocks on
// the disk.
InstallResult installFile(const std::filesystem::path& file, const std::vector<std::byte>& bytes);

} // namespace platform
