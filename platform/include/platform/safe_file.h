#pragma once
// Writing files so that a crash, a full disk or a symbolic link planted by someone else never
// costs data: whole files are replaced atomically, and appends never follow a link.
//
// Replacing `target` goes through a temporary created exclusively in the same folder under a
// random name `.<target name>.XXXXXX` (six letters or digits), never through a link at any name:
// the content is written fully and flushed, the temporary is renamed over the target (a link at
// the target's name is itself replaced, its destination is never touched), and the folder is
// flushed so the rename survives a crash. A reader sees the old file or the new one, never a
// torn one.
//
// Every function blocks on the disk, may be called from any thread (they share no state), and
// reports failure through the returned std::error_code (an errno value in the generic category);
// nothing throws except std::bad_alloc. Folders are never created here: callers decide where and
// with which mode.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// Permission bits for new files (the process umask may only remove bits).
inline constexpr mode_t kPrivateFileMode = 0600; // settings and state of one user
inline constexpr mode_t kSharedFileMode = 0644;  // files other programs read, e.g. the driver file

// Makes `target` hold exactly `content`, with permission bits `mode`. On failure the target is
// untouched, the temporary is gone, and the error says why (ENOENT: the folder is missing,
// EISDIR: a folder is in the way, ENOSPC, EACCES, ...).
std::error_code replaceFile(const std::filesystem::path& target, std::span<const std::byte> content,
                            mode_t mode);
std::error_code replaceFile(const std::filesystem::path& target, std::string_view content, mode_t mode);

// Writes the content of the temporary: called once with the temporary's descriptor (an empty
// regular file opened for writing, at offset 0), it writes everything (writeAll, or straight
// from another descriptor) and returns the first error. It must not close the descriptor.
using ContentWriter = std::function<std::error_code(int fd)>;

// replaceFile for content too large to build in memory (a long recording): `write` streams it
// into the temporary, which is then flushed and renamed exactly as above. When `write` returns an
// error, or flushing fails, the target is untouched and the temporary is gone.
std::error_code replaceFileStreaming(const std::filesystem::path& target, mode_t mode,
                                     const ContentWriter& write);

// Writes all of `bytes` to `fd`, resuming after short writes and interruptions.
std::error_code writeAll(int fd, std::span<const std::byte> bytes);

// Scratch space beside `target`: creates a file named like replaceFile's temporaries for it
// (exclusively, no link followed, mode 0600), opened for reading and writing, and removes the
// name at once. The data lives only as long as the descriptor, so neither close nor a crash can
// leave it behind. Returns the descriptor (close-on-exec) or -1 with `error` set.
int openScratchFile(const std::filesystem::path& target, std::error_code& error);

// True when `name` (a bare file name) is one of replaceFile's temporaries for `target`.
bool isTemporaryName(const std::filesystem::path& target, std::string_view name);

// Removes the temporaries of `target` that a process killed while writing left behind: regular
// files whose name matches the pattern above. Links and anything else at such a name stay. Safe
// while other processes write: every writer holds a shared flock on the folder for as long as its
// temporary exists, and the sweep runs only when it gets the exclusive lock at once (otherwise it
// removes nothing; a later sweep will). Returns how many were removed; a folder that cannot be
// read or locked counts as none.
std::size_t removeStaleTemporaries(const std::filesystem::path& target);

// Opens `file` for appending, creating it with `mode` when missing; a symbolic link at its name
// is refused (ELOOP) instead of followed. Returns the descriptor (close-on-exec) or -1 with
// `error` set.
int openForAppend(const std::filesystem::path& file, mode_t mode, std::error_code& error);

// Renames `file` to `file` + `suffix` without following a link at either name (a link is
// renamed or replaced as itself). Used to set a damaged file aside before it is rewritten.
std::error_code setAside(const std::filesystem::path& file, std::string_view suffix);

namespace detail {
// replaceFile with the temporaries' names (without the folder) taken from `nextName` instead of
// the random source, so tests can plant a link exactly where the next attempt will look.
std::error_code replaceFileNaming(const std::filesystem::path& target, std::span<const std::byte> content,
                                  mode_t mode, const std::function<std::string()>& nextName);
std::error_code replaceFileStreamingNaming(const std::filesystem::path& target, mode_t mode,
                                           const ContentWriter& write,
                                           const std::function<std::string()>& nextName);
} // namespace detail

} // namespace platform
