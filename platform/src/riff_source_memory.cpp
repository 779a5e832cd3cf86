// The RIFF reader's bytes from memory the caller keeps alive: no file, no system call.
#include <algorithm>
#include <cstring>

#include "riff_source.h"

namespace platform::riff {
namespace {

// Reads from a borrowed span through a single offset, which seekTo sets unchecked and read tests
// and advances.
class MemorySource final : public Source {
public:
    explicit MemorySource(std::span<const std::byte> bytes) : bytes_(bytes) {}

    bool seekTo(std::uint64_t offset) override
    {
        at_ = offset;
        return true;
    }

    std::uint64_t position() const override { return at_; }

    std::size_t read(std::span<std::byte> into) override
    {
        // Must precede the subtraction below, which would wrap around for a position past the end.
        if (at_ >= bytes_.size())
            return 0;
        // With 10 bytes and at_ at 8, a request for 4 copies 2; the next read returns 0.
        const std::size_t got = std::min<std::size_t>(into.size(), bytes_.size() - std::size_t(at_));
        if (got > 0)
            std::memcpy(into.data(), bytes_.data() + at_, got);
        at_ += got;
        return got;
    }

    std::uint64_t size() const override { return bytes_.size(); }

private:
    std::span<const std::byte> bytes_;
    std::uint64_t at_ = 0;
};

} // namespace

std::unique_ptr<Source> memorySource(std::span<const std::byte> bytes)
{
    return std::make_unique<MemorySource>(bytes);
}

} // namespace platform::riff
