#pragma once
// Whole-file replacement that a crash or a full disk never leaves torn: the new content goes to a
// temporary file in the same folder, is flushed to the disk, and then renamed over the old one.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

// Creates the parent folder when missing. On failure returns false with `error` saying why; the
// previous content of `file` is then untouched.
bool replaceFileAtomically(const std::filesystem::path& file, std::string_view content, std::string& error);

// The whole content of `file`; nullopt when it does not exist or cannot be read (`error` set in
// the second case). Files over `maxSize` bytes are refused as unreadable.
std::optional<std::string> readWholeFile(const std::filesystem::path& file, std::size_t maxSize,
                                         std::string& error);

} // namespace sim
