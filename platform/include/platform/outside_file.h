#pragma once
// Reading files that come from outside the program: named by the user, by a playlist, by another
// program over the bus. Whatever sits at such a name must neither stall nor flood the reader. An
// ordinary open of a FIFO waits for a writer that may never come, and a device may never end. So
// the name is looked at before it is opened (opening a device can have effects of its own),
// opened without blocking and without becoming the controlling terminal, and refused unless the
// descriptor is a regular file; whole reads stop at a cap the caller chooses.
//
// Qt-free. Nothing throws except std::bad_alloc. Errors are errno values in the generic category
// (ENOENT, EACCES, ELOOP, ENAMETOOLONG, EISDIR for a folder, EFBIG past the cap, ...), or
// FileError::NotRegular for a FIFO, device or socket.

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>
#include <type_traits>

#include "platform/unique_fd.h"

namespace platform {

enum class FileError {
    NotRegular = 1, // neither a regular file nor a folder: a FIFO, a device, a socket
};

const std::error_category& fileErrorCategory();
std::error_code make_error_code(FileError error);

// Whether a symbolic link at the name itself is followed (links in the folders above always are).
enum class LinkAtName { Follow, Refuse };

// Opens `file` for reading when it is a regular file. Returns the descriptor (close-on-exec,
// non-blocking, which changes nothing for a regular file), or an empty one with `error` set. A
// name with a 0 byte inside is refused (EINVAL): it would open some other, shorter name. With
// LinkAtName::Refuse a link at the name gives ELOOP.
UniqueFd openRegularFile(const std::filesystem::path& file, std::error_code& error,
                         LinkAtName links = LinkAtName::Follow);

// True when openRegularFile would open `file`.
bool opensAsRegularFile(const std::filesystem::path& file);

// Reads all of regular file `file` into `out` (emptied first): EFBIG when it holds more than
// `maxBytes`, also when it grows past them while being read. On an error `out` is left empty.
std::error_code readRegularFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& out,
                                LinkAtName links = LinkAtName::Follow);

// Why a read of at most `maxBytes` was refused, in words for a "FILE: reason" message: "not a
// regular file", "larger than N bytes", or the system's text for the error.
std::string outsideFileError(std::error_code error, std::size_t maxBytes);

} // namespace platform

template <> struct std::is_error_code_enum<platform::FileError> : std::true_type {
};
