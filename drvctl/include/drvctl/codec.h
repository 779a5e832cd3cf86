#pragma once
// Codec identity: the vendor id record the driver reports, the codec type decoded from it and
// the type's display name.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace drvctl {

enum class CodecType : std::uint16_t {
    CODEC_UNKNOWN = 0,
    CODEC_ZQ1P = 1,
    CODEC_ZQ2 = 2,
    CODEC_ZQ3 = 3,
    CODEC_ZQ4 = 4,
    CODEC_ZQ4A = 5,
    CODEC_ZQ5 = 6,
    CODEC_ZQ5A = 7,
    CODEC_ZQ5A_LOWREV = 8,
    CODEC_ZQ6 = 9,
    CODEC_ZQ7 = 10,
};

// Three little-endian 16-bit words: the AC'97 vendor id registers 0x7C and 0x7E and a revision.
struct CodecVendorId {
    static constexpr std::size_t kSize = 6;
    using Bytes = std::array<std::uint8_t, kSize>;

    std::array<std::uint16_t, 3> words{};

    static CodecVendorId decode(std::span<const std::uint8_t, kSize> bytes);
    Bytes encode() const;
};

CodecType identifyCodec(const CodecVendorId& id);

// "ZQ-1/P" to "ZQ-7" for types 1 to 10; nullopt for the unknown type and anything above 10.
std::optional<std::string_view> codecDisplayName(CodecType type);

// Only the 6-channel codec has the speaker configuration and speaker test pages.
inline bool hasSpeakerPages(CodecType type)
{
    return type == CodecType::CODEC_ZQ7;
}

} // namespace drvctl
