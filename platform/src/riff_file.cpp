// The multimedia file reader over a source of bytes (riff_source.h). See riff.h for the rules on
// sizes.
#include <algorithm>
#include <array>
#include <limits>

#include "platform/riff.h"
#include "riff_source.h"

namespace platform::riff {
namespace {

constexpr std::uint64_t kHeaderBytes = 8;
constexpr std::uint64_t kFormBytes = 4;

std::uint32_t littleEndian32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

bool hasForm(FourCC id)
{
    return id == kRiff || id == kList;
}

bool matches(const ChunkInfo& header, const ChunkInfo& wanted, Find how)
{
    switch (how) {
    case Find::Next:
        return true;
    case Find::Chunk:
        return header.id == wanted.id;
    case Find::Riff:
        return header.id == kRiff && header.formType == wanted.formType;
    case Find::List:
        return header.id == kList && header.formType == wanted.formType;
    }
    return false;
}

} // namespace

std::unique_ptr<File> File::open(const std::filesystem::path& path, OpenMode mode)
{
    if (mode != OpenMode::Read)
        return nullptr;
    auto source = openFileSource(path);
    if (!source)
        return nullptr;
    return std::unique_ptr<File>(new File(std::move(source)));
}

std::unique_ptr<File> File::fromMemory(std::span<const std::byte> bytes)
{
    return std::unique_ptr<File>(new File(memorySource(bytes)));
}

File::File(std::unique_ptr<Source> source) : source_(std::move(source)), fileSize_(source_->size()) {}

File::~File() = default;

bool File::seek(std::int64_t offset, SeekOrigin origin)
{
    std::int64_t base = 0;
    if (origin == SeekOrigin::Current)
        base = std::int64_t(position());
    else if (origin == SeekOrigin::End)
        base = std::int64_t(fileSize_);
    if ((offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset) || base + offset < 0)
        return false;
    return source_->seekTo(std::uint64_t(base + offset));
}

std::uint64_t File::position() const
{
    return source_->position();
}

std::size_t File::read(std::span<std::byte> into)
{
    if (into.empty())
        return 0;
    return source_->read(into);
}

// Reads the header at `at`; the header (and the form type when the id calls for one) must lie
// wholly before `limit`.
bool File::readHeader(std::uint64_t at, std::uint64_t limit, ChunkInfo& out, bool withForm)
{
    const std::uint64_t need = kHeaderBytes + (withForm ? kFormBytes : 0);
    if (at > limit || limit - at < need)
        return false;
    if (!seek(std::int64_t(at)))
        return false;
    std::array<std::uint8_t, kHeaderBytes + kFormBytes> raw{};
    if (read(std::as_writable_bytes(std::span(raw)).first(need)) != need)
        return false;
    out.id = littleEndian32(raw.data());
    out.size = littleEndian32(raw.data() + 4);
    out.formType = withForm ? littleEndian32(raw.data() + 8) : 0;
    out.dataOffset = at + kHeaderBytes;
    out.flags = 0;
    return true;
}

bool File::descend(ChunkInfo& found, const ChunkInfo& wanted, Find how, const ChunkInfo* parent)
{
    // Nothing outside the parent or the file is ever taken for a header.
    const std::uint64_t limit = parent ? std::min(parent->dataEnd(), fileSize_) : fileSize_;
    std::uint64_t at = position();
    if (parent && at < parent->dataOffset)
        at = parent->dataOffset;

    while (at <= limit && limit - at >= kHeaderBytes) {
        ChunkInfo header;
        if (!readHeader(at, limit, header, false))
            return false;
        if (hasForm(header.id)) {
            // A RIFF or LIST chunk too small for its form type is malformed; stop at it.
            if (header.size < kFormBytes || !readHeader(at, limit, header, true))
                return false;
        }
        if (matches(header, wanted, how)) {
            found = header;
            return seek(std::int64_t(header.dataOffset + (hasForm(header.id) ? kFormBytes : 0)));
        }
        // Step over the chunk and its pad byte; one that runs past the parent or the file
        // cannot be stepped over, so the search ends there.
        const std::uint64_t next = header.dataOffset + header.size + (header.size & 1u);
        if (next > limit)
            return false;
        at = next;
    }
    return false;
}

bool File::ascend(const ChunkInfo& chunk)
{
    return seek(std::int64_t(chunk.dataOffset + chunk.size + (chunk.size & 1u)));
}

} // namespace platform::riff
