#pragma once
// Builds RIFF files byte by byte for tests: well-formed wave files and every kind of damage
// (wrong sizes, missing chunks, odd lengths). Sizes are written exactly as given, so a test can
// state a size that does not match the bytes that follow.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

class RiffBuilder {
public:
    // Bytes as written; a four-character code is four of them.
    RiffBuilder& tag(std::string_view text)
    {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    RiffBuilder& u16(std::uint16_t v)
    {
        bytes_.push_back(char(v & 0xFF));
        bytes_.push_back(char(v >> 8));
        return *this;
    }
    RiffBuilder& u32(std::uint32_t v)
    {
        u16(std::uint16_t(v & 0xFFFF));
        return u16(std::uint16_t(v >> 16));
    }
    RiffBuilder& raw(const std::vector<char>& data)
    {
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        return *this;
    }
    RiffBuilder& fill(std::size_t count, char value = 0)
    {
        bytes_.insert(bytes_.end(), count, value);
        return *this;
    }
    // A chunk header with a stated size and (optionally) its body and pad byte.
    RiffBuilder& chunk(std::string_view id, const std::vector<char>& body)
    {
        tag(id).u32(std::uint32_t(body.size())).raw(body);
        if (body.size() % 2)
            bytes_.push_back(0);
        return *this;
    }
    // The plain 16-byte format record (18 with the extra-size field when extra >= 0).
    RiffBuilder& fmt(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, int extra = -1,
                     std::uint16_t tagValue = 1)
    {
        const std::uint16_t align = std::uint16_t(channels * bits / 8);
        tag("fmt ").u32(extra >= 0 ? 18 + std::uint32_t(extra) : 16);
        u16(tagValue).u16(channels).u32(rate).u32(rate * align).u16(align).u16(bits);
        if (extra >= 0)
            u16(std::uint16_t(extra)).fill(std::size_t(extra));
        return *this;
    }
    // Overwrites the RIFF size at offset 4 with what follows it (call last).
    RiffBuilder& fixRiffSize()
    {
        const std::uint32_t size = std::uint32_t(bytes_.size() - 8);
        for (int i = 0; i < 4; ++i)
            bytes_[4 + i] = char((size >> (8 * i)) & 0xFF);
        return *this;
    }

    const std::vector<char>& bytes() const { return bytes_; }

    void write(const std::filesystem::path& path) const
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes_.data(), std::streamsize(bytes_.size()));
    }

private:
    std::vector<char> bytes_;
};

// Mono 16-bit samples as little-endian bytes.
inline std::vector<char> samplesAsBytes(const std::vector<std::int16_t>& samples)
{
    std::vector<char> out;
    out.reserve(samples.size() * 2);
    for (std::int16_t s : samples) {
        out.push_back(char(std::uint16_t(s) & 0xFF));
        out.push_back(char(std::uint16_t(s) >> 8));
    }
    return out;
}

// A mono 16-bit wave file with these samples.
inline RiffBuilder monoWave(std::uint32_t rate, const std::vector<std::int16_t>& samples)
{
    RiffBuilder b;
    b.tag("RIFF").u32(0).tag("WAVE").fmt(1, rate, 16).chunk("data", samplesAsBytes(samples)).fixRiffSize();
    return b;
}

} // namespace testsupport
