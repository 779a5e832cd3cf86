// The pure decoders and records: codec identification, speaker masks, S/PDIF status, the
// listener and equalizer layouts, preset names.
#include <gtest/gtest.h>

#include <cstring>

#include "drvctl/codec.h"
#include "drvctl/equalizer.h"
#include "drvctl/hardware_status.h"
#include "drvctl/listener.h"
#include "drvctl/presets.h"
#include "test_helpers.h"

using namespace drvctl;

namespace {

// Checks decoders and records that need no running driver: fixed inputs go in, and the results are
// compared with literal values. The table-driven tests walk rows of raw words and print the
// failing input in hex. The listener and equalizer tests check individual bytes as well as a round
// trip, because encode and decode sharing the same wrong layout would still agree with each other.
// No state passes between tests, so they can run in any order.
struct CodecCase {
    std::uint16_t w0, w1, w2;
    CodecType type;
};

TEST(IdentifyCodecTest, DecodesFamilyAndRevision)
{
    using enum CodecType;
    // The low digit of the second word does not affect the family: 0x4714 here and 0x4713 in the
    // next test both give ZQ4A at revision 0x0013. The third word splits 0x4710 and 0x4740
    // further. For 0x4740, revisions 0 and 7 are LOWREV, 9 and 0xB are ZQ5A, and the other listed
    // values from 8 up are ZQ5.
    const CodecCase cases[] = {
        {0x5A51, 0x4320, 0x0000, CODEC_ZQ1P},        {0x5A51, 0x4714, 0x0013, CODEC_ZQ4A},
        {0x5A51, 0x4710, 0x000F, CODEC_ZQ3},         {0x5A51, 0x4710, 0x0010, CODEC_ZQ4},
        {0x5A51, 0x4710, 0x0012, CODEC_ZQ4},         {0x5A51, 0x4710, 0x0014, CODEC_ZQ4},
        {0x5A51, 0x472F, 0x1234, CODEC_ZQ7},         {0x5A51, 0x4730, 0x0000, CODEC_ZQ2},
        {0x5A51, 0x4740, 0x0000, CODEC_ZQ5A_LOWREV}, {0x5A51, 0x4740, 0x0007, CODEC_ZQ5A_LOWREV},
        {0x5A51, 0x4740, 0x0008, CODEC_ZQ5},         {0x5A51, 0x4740, 0x0009, CODEC_ZQ5A},
        {0x5A51, 0x4740, 0x000A, CODEC_ZQ5},         {0x5A51, 0x4740, 0x000B, CODEC_ZQ5A},
        {0x5A51, 0x4740, 0x000C, CODEC_ZQ5},         {0x5A51, 0x4740, 0xFFFF, CODEC_ZQ5},
        {0x5A51, 0x4750, 0x0000, CODEC_ZQ6},         {0x5A51, 0x4760, 0x0000, CODEC_UNKNOWN},
        {0x5A50, 0x4720, 0x0000, CODEC_UNKNOWN},     {0x0000, 0x0000, 0x0000, CODEC_UNKNOWN},
    };
    for (const CodecCase& c : cases) {
        EXPECT_EQ(identifyCodec({{c.w0, c.w1, c.w2}}), c.type)
            << std::hex << c.w0 << " " << c.w1 << " " << c.w2;
    }
}

TEST(IdentifyCodecTest, ReadsTheRecordAsLittleEndianWords)
{
    const std::uint8_t bytes[6] = {0x51, 0x5A, 0x13, 0x47, 0x13, 0x00};
    // The fixed-extent span needs a count equal to its extent, so both must stay 6, the size of
    // three 16-bit words.
    const auto id = CodecVendorId::decode(std::span<const std::uint8_t, 6>(bytes, 6));
    EXPECT_EQ(id.words, (std::array<std::uint16_t, 3>{0x5A51, 0x4713, 0x0013}));
    EXPECT_EQ(identifyCodec(id), CodecType::CODEC_ZQ4A);
}

TEST(CodecDisplayNameTest, NamesTypesOneToTenOnly)
{
    EXPECT_FALSE(codecDisplayName(CodecType::CODEC_UNKNOWN));
    EXPECT_EQ(codecDisplayName(CodecType::CODEC_ZQ1P), "ZQ-1/P");
    EXPECT_EQ(codecDisplayName(CodecType::CODEC_ZQ5A), "ZQ-5A");
    // Two enum values share one display name, so the name cannot be turned back into a type.
    EXPECT_EQ(codecDisplayName(CodecType::CODEC_ZQ5A_LOWREV), "ZQ-5A");
    EXPECT_EQ(codecDisplayName(CodecType::CODEC_ZQ7), "ZQ-7");
    // 11 is one past the last named type; the cast checks that an out-of-range value yields no
    // name.
    EXPECT_FALSE(codecDisplayName(static_cast<CodecType>(11)));
    EXPECT_TRUE(hasSpeakerPages(CodecType::CODEC_ZQ7));
    EXPECT_FALSE(hasSpeakerPages(CodecType::CODEC_ZQ6));
}

TEST(SpeakerMaskTest, ClassesMasksReadAndNeverWrites0x107)
{
    // Masks are compared whole, not bit by bit: 0x37 contains all of 0x33 yet counts as 2
    // channels, the fallback for unlisted masks.
    const std::pair<std::uint32_t, int> cases[] = {
        {0x3, 2}, {0x33, 4}, {0x107, 4}, {0x3F, 6}, {0x0, 2}, {0x7, 2}, {0x37, 2}, {0xFFFFFFFF, 2},
    };
    for (const auto& [mask, channels] : cases)
        EXPECT_EQ(speakerChannels(mask), channels) << std::hex << mask;
    EXPECT_EQ(speakerMaskFor(2), 0x3u);
    // 0x107 also reads as 4 channels, but writing 4 gives 0x33, so a read followed by a write may
    // change the mask.
    EXPECT_EQ(speakerMaskFor(4), 0x33u);
    EXPECT_EQ(speakerMaskFor(6), 0x3Fu);
    EXPECT_FALSE(speakerMaskFor(5));
}

TEST(SpdifStatusTest, DecodesLockRateAndCopyBits)
{
    struct Case {
        std::uint32_t status;
        bool locked;
        SpdifRate rate;
        bool noCopy;
    };
    // Bit 30 is the lock and bits 24 to 27 hold the rate code: 0x42000000 is locked with code 2,
    // 48000 Hz. Without lock the code is ignored, as in 0x02000000, but the copy bit 0x2 still
    // decodes. 0xB0000000 sets the bits around bit 30 and must stay unlocked.
    const Case cases[] = {
        {0x40000000, true, SpdifRate::Rate44100, false}, {0x42000000, true, SpdifRate::Rate48000, false},
        {0x43000002, true, SpdifRate::Rate32000, true},  {0x41000000, true, SpdifRate::Unknown, false},
        {0x4F000000, true, SpdifRate::Unknown, false},   {0x02000000, false, SpdifRate::Unlocked, false},
        {0x03000002, false, SpdifRate::Unlocked, true},  {0xB0000000, false, SpdifRate::Unlocked, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(spdifLocked(c.status), c.locked) << std::hex << c.status;
        EXPECT_EQ(spdifRate(c.status), c.rate) << std::hex << c.status;
        EXPECT_EQ(spdifNoCopy(c.status), c.noCopy) << std::hex << c.status;
    }
    EXPECT_EQ(spdifRateHz(SpdifRate::Rate48000), 48000u);
    EXPECT_FALSE(spdifRateHz(SpdifRate::Unknown));
}

TEST(ListenerRecordTest, EncodesFieldsLittleEndianAtTheirOffsets)
{
    const auto record = drvctltest::sampleListener();
    const auto bytes = record.encode();
    const std::uint8_t room[4] = {0x18, 0xFC, 0xFF, 0xFF}; // -1000
    EXPECT_EQ(std::memcmp(bytes.data(), room, 4), 0);
    // Environment is the tenth 4-byte field, hence offset 36; flags, the fourteenth, start at 52.
    EXPECT_EQ(bytes[36], 7);
    EXPECT_EQ(bytes[52], 0x3F);
    const std::uint8_t size[4] = {0x00, 0x00, 0xF0, 0x40}; // 7.5f
    EXPECT_EQ(std::memcmp(bytes.data() + 40, size, 4), 0);
    EXPECT_EQ(EaxListenerProperties::decode(bytes), record);
}

TEST(EqualizerRecordTest, BandsSitAtTheirValueIndices)
{
    EqualizerRecord record;
    // Each slot holds its own index, so an accessor's result names the slot it reads.
    for (std::size_t i = 0; i < record.values.size(); ++i)
        record.values[i] = static_cast<std::int32_t>(i);
    EXPECT_EQ(record.gain(0), 1);
    EXPECT_EQ(record.frequency(0), 2);
    EXPECT_EQ(record.gain(1), 3);
    EXPECT_EQ(record.frequency(1), 4);
    // The spacing is not uniform from band 0: its gain is at 1, while bands 1 and 9 sit at three
    // times their number, 3 and 27.
    EXPECT_EQ(record.gain(9), 27);
    EXPECT_EQ(record.frequency(9), 28);
    EXPECT_EQ(equalizerGainId(0), 1u);
    // Gain ids are not value indices: band 1 has id 4 but index 3.
    EXPECT_EQ(equalizerGainId(1), 4u);
    EXPECT_EQ(equalizerGainId(9), 36u);

    record.setGain(9, -1200);
    record.setEnabled(true);
    const auto bytes = record.encode();
    // Enabling stores 0x3FF in the low half of value 0, ten set bits rather than a plain 1.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0x03);
    EXPECT_EQ(bytes[27 * 4], 0x50); // -1200 = 0xFFFFFB50
    EXPECT_EQ(bytes[27 * 4 + 1], 0xFB);
    EXPECT_EQ(EqualizerRecord::decode(bytes), record);
}

TEST(PresetTest, NamesAndCaseInsensitiveLookup)
{
    EXPECT_EQ(presetNames().size(), 26u);
    EXPECT_EQ(presetName(0), "Generic");
    EXPECT_EQ(presetName(25), "Psychotic");
    // Valid indices run from 0 to 25, so 26 is the first without a name.
    EXPECT_FALSE(presetName(26));
    EXPECT_EQ(presetIndex("Concert Hall"), 7u);
    EXPECT_EQ(presetIndex("concert HALL"), 7u);
    EXPECT_EQ(presetIndex("Under Water"), 22u);
    // Lookup ignores case but needs the whole name; a prefix of "Concert Hall" finds nothing.
    EXPECT_FALSE(presetIndex("Concert"));
    EXPECT_FALSE(presetIndex(""));
}

} // namespace
