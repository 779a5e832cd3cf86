#pragma once
// The playlist file: every entry's path in list order, each ended by one 0 byte. Nothing else is
// stored (no header, no count, no lengths: the lengths are probed again when a list is loaded).
// Paths are bytes as the file system has them.
//
// Qt-free, so the reader can be fuzzed on its own.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tumbel::pla {

// The longest path a file can hold and still name something on this system; a longer one is
// dropped when reading, as no file could be found under it anyway.
inline constexpr std::size_t kMaxPathBytes = 4096;

// The largest playlist file read: room for well over 100,000 entries of ordinary length. Every
// entry is probed when a list is loaded, so a longer list would take hours to load anyway; the
// cap keeps a device or a huge file at the name from filling the memory.
inline constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;

// The paths of a file's bytes. Every 0 byte ends a path; an empty one names no file and is left
// out. Bytes after the last 0 byte are an unfinished path and are ignored.
std::vector<std::string> parse(std::string_view bytes);

// The bytes of a file holding `paths`.
std::string format(const std::vector<std::string>& paths);

// Reads the paths of file `file`; on failure the error says why and `paths` is left empty. Only
// a regular file of at most kMaxFileBytes is read (platform/outside_file.h), never through a
// symbolic link at its name.
std::error_code readFile(const std::filesystem::path& file, std::vector<std::string>& paths);

// Writes `paths` to `file` through a temporary file renamed over it, so a failed write leaves
// the previous file as it was.
std::error_code writeFile(const std::filesystem::path& file, const std::vector<std::string>& paths);

} // namespace tumbel::pla
