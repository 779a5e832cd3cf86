#pragma once
// Where the RIFF reader's bytes come from: a file opened by name, or bytes already in memory.
// The reader does all the chunk logic; a source only moves and copies.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace platform::riff {

class Source {
public:
    virtual ~Source() = default;

    // Moves to an absolute position, which may lie past the end (reads there deliver nothing).
    // False when the position cannot be taken; the old one is then kept.
    virtual bool seekTo(std::uint64_t offset) = 0;
    virtual std::uint64_t position() const = 0;
    // Copies up to `into.size()` bytes from the position and moves past them; 0 at the end or on
    // an error, after which a seek makes reading possible again.
    virtual std::size_t read(std::span<std::byte> into) = 0;
    // Size of the bytes when the source was made.
    virtual std::uint64_t size() const = 0;
};

// A regular file, read through a buffered standard stream. Null when it cannot be opened or is
// not a regular file.
std::unique_ptr<Source> openFileSource(const std::filesystem::path& path);

// Bytes owned by the caller, which must outlive the source.
std::unique_ptr<Source> memorySource(std::span<const std::byte> bytes);

} // namespace platform::riff
