#pragma once
// The multimedia file reader: a file of RIFF chunks opened by name (or bytes already in memory),
// with descend into a chunk, ascend out of it, seek and read.
//
// A chunk is an 8-byte header (four-character id, 32-bit little-endian size) followed by `size`
// data bytes and one pad byte when the size is odd. "RIFF" and "LIST" chunks begin their data
// with a four-character form type and hold further chunks after it.
//
// Sizes come from the file and are not trusted: every offset is computed in 64 bits, so sizes
// near 4 GiB cannot wrap; a search never looks at a header that lies outside the parent chunk
// or the file, and never steps over a chunk that runs past them. A chunk that is *found* keeps
// its stated size even when that runs past its parent or the end of the file: the caller sees
// what the file claims, and reads simply stop at the end of the file.
//
// All operations block the calling thread for the file-system calls and report failure through
// their results; nothing throws. One object is used by one thread at a time (it may move between
// threads with the appropriate synchronisation, as the test-sound player does).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace platform::riff {

using FourCC = std::uint32_t;

// The four characters in file order packed little-endian, so that the value equals the 32-bit
// word read from the file: fourcc("RIFF") == 0x46464952.
constexpr FourCC fourcc(const char (&text)[5])
{
    return FourCC(std::uint8_t(text[0])) | FourCC(std::uint8_t(text[1])) << 8 |
           FourCC(std::uint8_t(text[2])) << 16 | FourCC(std::uint8_t(text[3])) << 24;
}

inline constexpr FourCC kRiff = fourcc("RIFF");
inline constexpr FourCC kList = fourcc("LIST");

// What descend found, and what ascend needs.
struct ChunkInfo {
    FourCC id = 0;
    std::uint32_t size = 0;       // stated size of the data, including the form type of RIFF/LIST
    FourCC formType = 0;          // RIFF and LIST chunks only
    std::uint64_t dataOffset = 0; // file offset of the data (of the form type for RIFF/LIST)
    std::uint32_t flags = 0;      // reserved; kept for the caller's own bookkeeping

    // One past the last data byte as stated, without the pad byte.
    std::uint64_t dataEnd() const { return dataOffset + size; }
};

// How descend chooses the chunk.
enum class Find {
    Next,  // the chunk at the current position, whatever its id
    Chunk, // the first chunk whose id equals `wanted.id`
    Riff,  // the first "RIFF" chunk whose form type equals `wanted.formType`
    List,  // the first "LIST" chunk whose form type equals `wanted.formType`
};

enum class OpenMode { Read = 0 };

enum class SeekOrigin { Begin, Current, End };

class Source; // where the bytes come from (file or memory); private to the reader

class File {
public:
    // Opens an existing file for reading. Null when it cannot be opened or is not a regular file.
    static std::unique_ptr<File> open(const std::filesystem::path& path, OpenMode mode = OpenMode::Read);
    // Reads the same way from bytes in memory, which must outlive the object; "the file" below
    // is then these bytes. Never null.
    static std::unique_ptr<File> fromMemory(std::span<const std::byte> bytes);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Searches from the current position for a chunk, inside `parent` when one is given (from
    // the start of the file to its end otherwise). `wanted` names the id or form type to look
    // for (ignored with Find::Next). On success `found` describes the chunk and the position is
    // at its data (after the form type for RIFF/LIST). On failure `found` is unchanged and the
    // position is unspecified.
    bool descend(ChunkInfo& found, const ChunkInfo& wanted, Find how, const ChunkInfo* parent = nullptr);

    // Moves to the first byte after `chunk` and its pad byte. Fails only when the file cannot
    // seek; the position may then lie past the end of the file, where reads deliver nothing.
    bool ascend(const ChunkInfo& chunk);

    // Moves to an absolute or relative position; returns false (position unchanged) for a
    // negative target or a failing file.
    bool seek(std::int64_t offset, SeekOrigin origin = SeekOrigin::Begin);
    std::uint64_t position() const;

    // Reads up to `into.size()` bytes at the current position; returns how many were delivered
    // (0 at the end of the file or on an error). Reads are buffered: many small reads are cheap.
    std::size_t read(std::span<std::byte> into);

    // Size of the file when it was opened.
    std::uint64_t fileSize() const { return fileSize_; }

private:
    explicit File(std::unique_ptr<Source> source);
    bool readHeader(std::uint64_t at, std::uint64_t limit, ChunkInfo& out, bool withForm);

    std::unique_ptr<Source> source_;
    std::uint64_t fileSize_;
};

} // namespace platform::riff
