#pragma once
// Reading a whole file that came from outside (a settings file, a description, a disc) so that no
// name can hang or exhaust the reader: the file is opened without blocking, so a FIFO planted at
// the name never stalls the open, must be a regular file (a device such as /dev/zero is refused
// before a byte is read), and is read up to a size cap, also when it grows meanwhile.
//
// Blocks on the disk only; may be called from any thread; nothing throws except std::bad_alloc.

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>

namespace platform {

// Reads all of `file` into `content`. Errors (errno values in the generic category): those of
// open(2) and read(2) (ENOENT, EACCES, ...), EISDIR for a folder, EINVAL for anything else that is
// not a regular file (FIFO, socket, device), EFBIG for a file larger than `maxSize` bytes. On error
// `content` holds nothing useful.
std::error_code readOutsideFile(const std::filesystem::path& file, std::size_t maxSize, std::string& content);

// Why readOutsideFile refused, in words for a "FILE: reason" message: "not a regular file",
// "larger than N bytes", or the system's text for the error.
std::string outsideFileError(std::error_code error, std::size_t maxSize);

} // namespace platform
