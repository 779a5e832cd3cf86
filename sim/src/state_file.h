#pragma once
// Reading and writing the driver's own files (state, device nodes). Writes go through the
// platform's safe replacement (platform/safe_file.h): never torn, never through a link.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

// Replaces `file` with `content` (permission bits `mode`), creating missing parent folders with
// mode 0700. On failure returns false with `error` saying why; the previous content of `file` is
// then untouched.
bool replaceFileAtomically(const std::filesystem::path& file, std::string_view content, mode_t mode,
                           std::string& error);

// The whole content of `file`; nullopt when it does not exist or cannot be read (`error` set in
// the second case). Files over `maxSize` bytes are refused as unreadable.
std::optional<std::string> readWholeFile(const std::filesystem::path& file, std::size_t maxSize,
                                         std::string& error);

} // namespace sim
