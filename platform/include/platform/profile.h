#pragma once
// Private-profile (INI) files: "[Section]" lines followed by "key=value" lines, read and written
// key by key as the classic profile calls do.
//
// The format as read here:
// - Lines end at "\r\n", "\n" or a bare "\r", alike and mixed in one file. Lines are bytes:
//   nothing is converted between encodings.
// - A line whose first non-blank byte is '[' starts a section. Its name runs to the first ']', or
//   to the end of the line when there is none; blanks around the name are ignored.
// - A line whose first non-blank byte is ';' is a comment. Any other line holding '=' is an entry:
//   the key is the text before the first '=', the value the text after it, both without
//   surrounding blanks (space, tab, CR, VT, FF). The value ends at a zero byte, and one pair of
//   matching quotes ("..." or '...') around it is removed.
// - Sections and keys match without regard to ASCII case. The first matching section is the only
//   one searched, and in it the first matching key wins. Entries before the first section belong
//   to none and never match.
// Every other line (comments, blank lines, lines without '=') is kept as it is by every write.
//
// Nothing throws except std::bad_alloc.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace platform::profile {

// Files larger than this are not read (their keys give the defaults) and never rewritten, so a
// file we could not read in full is never replaced by a part of it.
inline constexpr std::size_t kMaxFileSize = 1024 * 1024;

// ---- Text level: a whole file's bytes in memory; no I/O, safe from any thread. -----------------

// The value of `key` in `section`, cleaned as described above; nullopt when the key is missing.
// A key that is present with nothing after '=' gives an empty value.
std::optional<std::string_view> findValue(std::string_view text, std::string_view section,
                                          std::string_view key);

// The classic integer conversion: leading blanks, an optional sign, then decimal digits up to the
// first other byte. No digits give 0; values beyond the range of int are clamped to INT_MIN or
// INT_MAX.
int toInt(std::string_view value);

// Whether a name or value can be written so that the line it makes reads back under that name: a
// section is not empty, has no ']', no line break, no zero byte and no surrounding blanks; a key is
// the same without '=' (']' is allowed) and must not start with ';' or '['; a value has no line
// break and no zero byte. A value with surrounding blanks or quotes is written as it is, but reads
// back without them.
bool isWritableSection(std::string_view section);
bool isWritableKey(std::string_view key);
bool isWritableValue(std::string_view value);

// `text` with `key` in `section` set to `value`, or removed when `value` is nullopt.
// - An existing entry keeps its line: the text before the value (the key as spelt in the file,
//   the '=' and the blanks after it) and the line ending stay; the old value and anything after it
//   on that line are replaced.
// - A new key goes after the last entry of the section (or after its header when it has none), so
//   comments and blank lines that follow the section stay where they are.
// - A missing section is added at the end of the text.
// - Removing a missing key leaves the text unchanged.
// New lines end like most lines of `text` (on a tie, the ending that got there first; "\r\n" for a
// text without a line break).
// Names and a value that fail the isWritable checks give nullopt.
std::optional<std::string> withValue(std::string_view text, std::string_view section, std::string_view key,
                                     std::optional<std::string_view> value);

// ---- File level: each call reads the whole file; writes replace it atomically. ------------------
//
// Every call blocks on the disk and may be called from any thread; calls share no state. A read
// that cannot read the file (missing, unreadable, not a regular file, larger than kMaxFileSize)
// gives the default. A symbolic link at `file` is followed for reading; a write replaces the link
// itself with a regular file holding the updated text and never writes through it.
//
// Writes read the file, edit the text with withValue and replace the file (mode 0644, less the
// process umask) through a temporary in the same folder, so a crash or a full disk leaves the old
// file or the new one, never a torn one. A missing file and missing folders are created; a write
// that changes nothing leaves the file alone. Two processes editing the same file at once can lose
// one of their edits (the later replace wins); each file is whole either way.
//
// Writes report failure through the returned error code (an errno value in the generic category),
// leaving the file as it was: EINVAL for a name or value that fails the isWritable checks, EFBIG
// when the file (before or after the edit) exceeds kMaxFileSize, otherwise the error of reading
// the old file (anything but its absence), creating the folder or replacing the file.

// The integer under `key`, converted with toInt; `fallback` when the key (or file) is missing.
int readInt(const std::filesystem::path& file, std::string_view section, std::string_view key, int fallback);

// The text under `key`, or `fallback` when the key (or file) is missing, cut to `bufferSize` - 1
// bytes as the classic call does with a buffer of that size (a byte count: a multi-byte character
// may be cut). A buffer size of 0 gives an empty text.
std::string readString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                       std::string_view fallback, std::size_t bufferSize);

// Sets `key` to `value`, written unchanged.
std::error_code writeString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                            std::string_view value);

// Sets `key` to `value` in decimal, as "%d" writes it.
std::error_code writeInt(const std::filesystem::path& file, std::string_view section, std::string_view key,
                         int value);

// Removes the first matching entry of `key` in `section`; a missing key (or file) is no error.
std::error_code removeKey(const std::filesystem::path& file, std::string_view section, std::string_view key);

} // namespace platform::profile
