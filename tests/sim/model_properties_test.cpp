// Which requests the simulated driver accepts: sets, ids, directions and exact value sizes.

#include <gtest/gtest.h>

#include "model_support.h"

namespace {

using namespace modeltest;
using namespace platform;
using sim::kPropertyRead;
using sim::kPropertyWrite;

// One request and the answer expected for it. The model is built anew for each case, so the cases
// cannot influence one another.
struct RuleCase {
    const char* what;
    platform::Guid set;
    std::uint32_t id;
    std::uint32_t flags;
    // Length of the buffer passed in, which for a successful read is also the number of bytes that
    // must be reported back.
    std::size_t size;
    std::uint32_t status;
    std::vector<std::uint8_t> value = {}; // written value when not all zeros
};

// Well formed, so it parses, but it names none of the sets the model answers for. That separates
// an unknown set (not found) from an unknown id in a known set (invalid parameter).
const platform::Guid kUnknownSet = platform::Guid::fromString("{9B339462-620E-11D4-9565-6D3C0B7A1E92}");

class PropertyRule : public testing::TestWithParam<RuleCase> {};

TEST_P(PropertyRule, IsAnsweredWithTheDriversStatus)
{
    const auto& c = GetParam();
    sim::DriverModel model(shippedMachine("default"));
    // Zeros of the requested length. The write cases expected to succeed therefore rely on zero
    // being a value the setting can hold.
    std::vector<std::uint8_t> value = c.value.empty() ? std::vector<std::uint8_t>(c.size) : c.value;
    auto a = request(model, c.set, c.id, c.flags, value);
    EXPECT_EQ(a.status, c.status) << std::hex << a.status;
    // Only a successful read reports a length. An accepted write and any refusal must report 0:
    // reading the codec vendor gives 6, writing the listener's room gives 0.
    const bool readOk = c.status == kStatusSuccess && c.flags == kPropertyRead;
    EXPECT_EQ(a.returned, readOk ? c.size : 0u) << "bytes returned";
}

using sim::kSetAgc;
using sim::kSetCodec;
using sim::kSetEaxListener;
using sim::kSetEaxOption;
using sim::kSetEqualizer;
using sim::kSetKaraoke;

// The rows probe the edges of each rule. A buffer that is too short gets its own status while one
// that is too long counts as an invalid parameter, as with 55 and 57 bytes around the 56-byte
// record. Exactly one direction must be set, so 0 and 3 are refused. Some codec ids go one way
// only: 0 and 3 can be read but not written, 2 can be written but not read. Equalizer id 39 is the
// 120-byte record, 38 is still a 4-byte value and 40 is past the end.
INSTANTIATE_TEST_SUITE_P(
    Table, PropertyRule,
    testing::Values(
        RuleCase{"listener_none_read", kSetEaxListener, 0, kPropertyRead, 4, kStatusInvalidParameter},
        RuleCase{"listener_all_read", kSetEaxListener, 1, kPropertyRead, 56, kStatusSuccess},
        RuleCase{"listener_all_short", kSetEaxListener, 1, kPropertyRead, 55, kStatusBufferTooSmall},
        RuleCase{"listener_all_long", kSetEaxListener, 1, kPropertyRead, 57, kStatusInvalidParameter},
        RuleCase{"listener_all_as_field", kSetEaxListener, 1, kPropertyRead, 4, kStatusBufferTooSmall},
        RuleCase{"listener_room_read", kSetEaxListener, 2, kPropertyRead, 4, kStatusSuccess},
        RuleCase{"listener_room_write", kSetEaxListener, 2, kPropertyWrite, 4, kStatusSuccess},
        RuleCase{"listener_room_as_record", kSetEaxListener, 2, kPropertyRead, 56, kStatusInvalidParameter},
        RuleCase{"listener_flags_write", kSetEaxListener, 15, kPropertyWrite, 4, kStatusSuccess},
        RuleCase{"listener_max", kSetEaxListener, 16, kPropertyRead, 4, kStatusInvalidParameter},
        RuleCase{"listener_huge_id", kSetEaxListener, 0xFFFFFFFF, kPropertyRead, 4, kStatusInvalidParameter},
        RuleCase{"listener_no_direction", kSetEaxListener, 2, 0, 4, kStatusInvalidParameter},
        RuleCase{"listener_both_directions", kSetEaxListener, 2, 3, 4, kStatusInvalidParameter},
        RuleCase{"karaoke_voice", kSetKaraoke, 0, kPropertyRead, 4, kStatusSuccess},
        RuleCase{"karaoke_pitch_write", kSetKaraoke, 1, kPropertyWrite, 4, kStatusSuccess},
        RuleCase{"karaoke_max", kSetKaraoke, 2, kPropertyRead, 4, kStatusInvalidParameter},
        RuleCase{"karaoke_short", kSetKaraoke, 0, kPropertyWrite, 2, kStatusBufferTooSmall},
        RuleCase{"eax_enable", kSetEaxOption, 0, kPropertyWrite, 4, kStatusSuccess},
        RuleCase{"eax_option_1", kSetEaxOption, 1, kPropertyRead, 4, kStatusInvalidParameter},
        RuleCase{"agc_enable", kSetAgc, 0, kPropertyRead, 4, kStatusSuccess},
        RuleCase{"agc_1", kSetAgc, 1, kPropertyRead, 4, kStatusInvalidParameter},
        RuleCase{"codec_vendor_read", kSetCodec, 0, kPropertyRead, 6, kStatusSuccess},
        RuleCase{"codec_vendor_as_word", kSetCodec, 0, kPropertyRead, 4, kStatusBufferTooSmall},
        RuleCase{"codec_vendor_long", kSetCodec, 0, kPropertyRead, 8, kStatusInvalidParameter},
        RuleCase{"codec_vendor_write", kSetCodec, 0, kPropertyWrite, 6, kStatusInvalidParameter},
        RuleCase{"codec_speakers_read", kSetCodec, 1, kPropertyRead, 4, kStatusSuccess},
        RuleCase{"codec_speakers_write", kSetCodec, 1, kPropertyWrite, 4, kStatusSuccess},
        RuleCase{"codec_relock_write", kSetCodec, 2, kPropertyWrite, 4, kStatusSuccess},
        RuleCase{"codec_relock_read", kSetCodec, 2, kPropertyRead, 4, kStatusInvalidParameter},
        RuleCase{"codec_status_read", kSetCodec, 3, kPropertyRead, 4, kStatusSuccess},
        RuleCase{"codec_status_write", kSetCodec, 3, kPropertyWrite, 4, kStatusInvalidParameter},
        RuleCase{"codec_4", kSetCodec, 4, kPropertyRead, 4, kStatusInvalidParameter},
        RuleCase{"eq_record", kSetEqualizer, 39, kPropertyRead, 120, kStatusSuccess},
        RuleCase{"eq_record_write", kSetEqualizer, 39, kPropertyWrite, 120, kStatusSuccess},
        RuleCase{"eq_record_as_word", kSetEqualizer, 39, kPropertyRead, 4, kStatusBufferTooSmall},
        RuleCase{"eq_38", kSetEqualizer, 38, kPropertyRead, 4, kStatusSuccess},
        RuleCase{"eq_0_write", kSetEqualizer, 0, kPropertyWrite, 4, kStatusSuccess},
        RuleCase{"eq_40", kSetEqualizer, 40, kPropertyRead, 4, kStatusInvalidParameter},
        RuleCase{"unknown_set", kUnknownSet, 0, kPropertyRead, 4, kStatusNotFound}),
    [](const testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.what); });

TEST(PropertyRules, TheEqualizerSetIsUnknownWhenTheDriverHasNone)
{
    sim::DriverModel model(shippedMachine("no-equalizer"));
    // The same id, direction and length succeed on the default machine in the table above, so the
    // machine without an equalizer is the only thing that can change the answer.
    EXPECT_EQ(request(model, sim::kSetEqualizer, 39, kPropertyRead, std::vector<std::uint8_t>(120)).status,
              kStatusNotFound);
    // Writes must get the same answer as reads. The set is looked up first, so the value written
    // plays no part in the status.
    EXPECT_EQ(request(model, sim::kSetEqualizer, 1, kPropertyWrite, le32(100)).status, kStatusNotFound);
}

TEST(PropertyRules, ARequestForADeviceTheMachineDoesNotHaveFails)
{
    sim::DriverModel model(shippedMachine("default"));
    // The last argument is the device index. The default machine answers this very request for
    // device 0, so index 1 is what makes it fail.
    EXPECT_EQ(request(model, sim::kSetAgc, 0, kPropertyRead, std::vector<std::uint8_t>(4), 1).status,
              kStatusInvalidDeviceRequest);
    // With no devices at all even index 0 is out of range. The status is the one for a bad device
    // request, not the "not found" of an unknown set.
    sim::DriverModel empty(shippedMachine("no-devices"));
    EXPECT_EQ(request(empty, sim::kSetAgc, 0, kPropertyRead, std::vector<std::uint8_t>(4), 0).status,
              kStatusInvalidDeviceRequest);
}

// Writes go to device 0 only, and device 1 is read before and after each of them. A setting stored
// once for the whole model would show up as a change on device 1.
TEST(PropertyRules, PlainValuesAreKeptPerDevice)
{
    struct Value {
        platform::Guid set;
        std::uint32_t id;
        std::uint32_t written;
    };
    // Negative values travel as two's complement, so -4 is sent and read back as 0xFFFFFFFC.
    const Value values[] = {{sim::kSetKaraoke, 0, 1},
                            {sim::kSetKaraoke, 1, static_cast<std::uint32_t>(-4)},
                            {sim::kSetEaxOption, 0, 1},
                            {sim::kSetAgc, 0, 1},
                            {sim::kSetCodec, 1, 0x33}};
    // Shared by all the values, which is why the state of the other device is read afresh in each
    // round.
    sim::DriverModel model(shippedMachine("two-devices-first-no-wave"));
    for (const auto& v : values) {
        auto before = read(model, v.set, v.id, 4, 1);
        // Fatal, because the comparison with the written value means nothing after a refused
        // write.
        ASSERT_EQ(request(model, v.set, v.id, kPropertyWrite, le32(v.written), 0).status, kStatusSuccess);
        EXPECT_EQ(u32At(read(model, v.set, v.id, 4, 0), 0), v.written);
        EXPECT_EQ(read(model, v.set, v.id, 4, 1), before) << "the other device keeps its value";
    }
}

// A value the driver cannot hold is refused and the setting keeps what it had; the edges of each
// range are accepted.
TEST(PropertyRules, PlainValuesOutsideTheirRangeAreRefused)
{
    struct Value {
        platform::Guid set;
        std::uint32_t id;
        // Signed so that the table can show negative values as such; the cast to unsigned happens
        // when the request is made.
        std::int32_t written;
        bool accepted;
    };
    // The pitch at karaoke id 1 runs from -4 to 4, so both ends are accepted and 5 and -5 are
    // refused. The others are switches that hold 0 or 1. 0x100 has a zero low byte, so a check
    // that looked at one byte only would wrongly accept it as 0.
    const Value values[] = {
        {sim::kSetKaraoke, 1, 4, true},   {sim::kSetKaraoke, 1, -4, true},   {sim::kSetKaraoke, 1, 5, false},
        {sim::kSetKaraoke, 1, -5, false}, {sim::kSetKaraoke, 1, 99, false},  {sim::kSetKaraoke, 0, 2, false},
        {sim::kSetKaraoke, 0, -1, false}, {sim::kSetEaxOption, 0, 2, false}, {sim::kSetAgc, 0, 1, true},
        {sim::kSetAgc, 0, 0x100, false},
    };
    for (const auto& v : values) {
        SCOPED_TRACE(std::to_string(v.id) + " := " + std::to_string(v.written));
        // A new model for each value, so that neither the dirty mark nor a value accepted earlier
        // carries over into the next case.
        sim::DriverModel model(shippedMachine("default"));
        const auto before = read(model, v.set, v.id, 4);
        const auto status =
            request(model, v.set, v.id, kPropertyWrite, le32(static_cast<std::uint32_t>(v.written))).status;
        // Sizes, ids and directions are all valid here, so the value itself decides the status.
        EXPECT_EQ(status, v.accepted ? kStatusSuccess : kStatusInvalidParameter);
        // A refusal has to leave both the value and the dirty mark alone, otherwise a rejected
        // request could still cause a save.
        if (!v.accepted) {
            EXPECT_EQ(read(model, v.set, v.id, 4), before);
            EXPECT_FALSE(model.takeDirty());
        }
    }
}

} // namespace
