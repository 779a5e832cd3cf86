#include "drvctl/codec.h"

#include <array>

#include "byte_order.h"

namespace drvctl {
namespace {

constexpr std::uint16_t kVendorWord = 0x5A51;

// One row per family and revision range, first match wins; a family's last row catches the
// revisions its earlier rows leave.
struct CodecRule {
    std::uint16_t family; // vendor word 2 with its low nibble cleared
    std::uint16_t revisionMin;
    std::uint16_t revisionMax;
    CodecType type;
};

constexpr std::uint16_t kAnyMax = 0xFFFF;

constexpr CodecRule kCodecRules[] = {
    {0x4320, 0, kAnyMax, CodecType::CODEC_ZQ1P},  {0x4710, 0, 0x0F, CodecType::CODEC_ZQ3},
    {0x4710, 0x13, 0x13, CodecType::CODEC_ZQ4A},  {0x4710, 0, kAnyMax, CodecType::CODEC_ZQ4},
    {0x4720, 0, kAnyMax, CodecType::CODEC_ZQ7},   {0x4730, 0, kAnyMax, CodecType::CODEC_ZQ2},
    {0x4740, 0, 7, CodecType::CODEC_ZQ5A_LOWREV}, {0x4740, 9, 9, CodecType::CODEC_ZQ5A},
    {0x4740, 11, 11, CodecType::CODEC_ZQ5A},      {0x4740, 0, kAnyMax, CodecType::CODEC_ZQ5},
    {0x4750, 0, kAnyMax, CodecType::CODEC_ZQ6},
};

// Types 7 and 8 are two revision ranges of one model and share its name.
constexpr std::array<std::string_view, 11> kDisplayNames{
    "", "ZQ-1/P", "ZQ-2", "ZQ-3", "ZQ-4", "ZQ-4A", "ZQ-5", "ZQ-5A", "ZQ-5A", "ZQ-6", "ZQ-7",
};

} // namespace

CodecVendorId CodecVendorId::decode(std::span<const std::uint8_t, kSize> bytes)
{
    CodecVendorId id;
    for (std::size_t i = 0; i < id.words.size(); ++i)
        id.words[i] = le::get16(bytes.data() + 2 * i);
    return id;
}

CodecVendorId::Bytes CodecVendorId::encode() const
{
    Bytes b{};
    for (std::size_t i = 0; i < words.size(); ++i)
        le::put16(b.data() + 2 * i, words[i]);
    return b;
}

CodecType identifyCodec(const CodecVendorId& id)
{
    if (id.words[0] != kVendorWord)
        return CodecType::CODEC_UNKNOWN;
    const std::uint16_t family = id.words[1] & 0xFFF0;
    const std::uint16_t revision = id.words[2];
    for (const CodecRule& rule : kCodecRules) {
        if (rule.family == family && revision >= rule.revisionMin && revision <= rule.revisionMax)
            return rule.type;
    }
    return CodecType::CODEC_UNKNOWN;
}

std::optional<std::string_view> codecDisplayName(CodecType type)
{
    const auto index = static_cast<std::size_t>(type);
    if (index == 0 || index >= kDisplayNames.size())
        return std::nullopt;
    return kDisplayNames[index];
}

} // namespace drvctl
