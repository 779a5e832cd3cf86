#pragma once
// File version information: the fixed version record of a PE file's version resource, the
// record a driver or program file carries to say which build it is.
//
// The reader walks the image itself (DOS header, PE header, section table, resource directory,
// the version resource, its VS_VERSION_INFO block) and checks every offset and size against the
// bytes it has: a truncated, damaged or hostile file is simply "no version", never a crash or a
// read outside the buffer. Pure functions, no global state; safe from any thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace platform {

// The file version of the fixed record as its two 32-bit halves, most significant first:
// 5.10.0.3600 is ms = 0x0005000A, ls = 0x00000E10.
struct FileVersion {
    std::uint32_t ms = 0;
    std::uint32_t ls = 0;

    friend bool operator==(const FileVersion&, const FileVersion&) = default;
};

// The version of the image in `bytes`, or nullopt when it has no well-formed version resource
// with a fixed record (signature 0xFEEF04BD).
std::optional<FileVersion> parseFileVersion(std::span<const std::byte> bytes);

// Reads `file` (regular files up to kMaxVersionedFileSize) and parses it. nullopt when the file
// is missing, unreadable, too large or has no version record. Blocks on the file read.
inline constexpr std::uintmax_t kMaxVersionedFileSize = 64u * 1024u * 1024u;
std::optional<FileVersion> readFileVersion(const std::filesystem::path& file);

// "%d.%d.%d.%d" of the high and low 16 bits of ms, then of ls: "5.10.0.3600".
std::string formatFileVersion(const FileVersion& version);

// Parses the "A.B.C.D" form (each part 0..65535, decimal). nullopt for anything else.
std::optional<FileVersion> parseVersionText(std::string_view text);

} // namespace platform
