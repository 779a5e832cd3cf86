// The EAX 2.0 listener of the simulated driver: the presets as published, environment-size
// rescaling, and the values the driver refuses.

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "model_support.h"

namespace {

using namespace modeltest;
using platform::kStatusInvalidDeviceRequest;
using platform::kStatusInvalidParameter;
using platform::kStatusSuccess;
using sim::kSetEaxListener;

// Id 1 addresses the whole 56-byte record. The other ids address single 4-byte fields, and field
// id n sits at byte 4 * (n - 2): decay time 5 at 12, environment 11 at 36, size 12 at 40, flags 15
// at 52. The literal offsets in the tests below follow from this.
constexpr std::uint32_t kAllParameters = 1, kDecayTime = 5, kReflections = 7, kEnvironment = 11, kSize = 12,
                        kFlags = 15;

// One CSV row, read independently of the build's generated table.
struct CsvRow {
    // Kept as text and converted by the test. Cell 1 labels the trace, and cells 2 to 15 line up
    // with the fourteen record fields in record order.
    std::vector<std::string> cells;
};

// A file that cannot be opened gives no rows instead of an error here, so a caller has to check
// the row count before indexing.
std::vector<CsvRow> presetCsv()
{
    std::ifstream in(std::filesystem::path(OSTREL_SOURCE_DIR) / "sim/data/eax2-presets.csv");
    std::vector<CsvRow> rows;
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        CsvRow row;
        std::stringstream cells(line);
        std::string cell;
        // An empty cell after a trailing comma is not produced by getline, so such a row comes out
        // one cell short and fails the caller's check for 16 cells.
        while (std::getline(cells, cell, ','))
            row.cells.push_back(cell);
        rows.push_back(row);
    }
    return rows;
}

// The record as the driver hands it out, field by field.
struct Listener {
    // The order of the members must match the record: readListener fills them by position, so
    // swapping two members of the same type would compile and silently exchange their values.
    std::int32_t room, roomHF;
    float rolloff, decayTime, decayHFRatio;
    std::int32_t reflections;
    float reflectionsDelay;
    std::int32_t reverb;
    float reverbDelay;
    std::uint32_t environment;
    float size, diffusion, airAbsorption;
    std::uint32_t flags;
};

// Decodes the fields at fixed offsets instead of copying the bytes over the struct, so the result
// depends on neither the struct's padding nor the host's byte order.
Listener readListener(sim::DriverModel& model)
{
    auto b = read(model, kSetEaxListener, kAllParameters, 56);
    return {i32At(b, 0),  i32At(b, 4),  f32At(b, 8),  f32At(b, 12), f32At(b, 16), i32At(b, 20), f32At(b, 24),
            i32At(b, 28), f32At(b, 32), u32At(b, 36), f32At(b, 40), f32At(b, 44), f32At(b, 48), u32At(b, 52)};
}

// One model is used for all 26 presets, so a field that a load failed to replace would still show
// the value of the preset before it.
TEST(Listener, FlagsThenEnvironmentLoadsEveryPresetRowAsPublished)
{
    auto rows = presetCsv();
    // Fatal on purpose, because the loop indexes rows 0 to 25 without a bounds check.
    ASSERT_EQ(rows.size(), 26u);
    sim::DriverModel model(shippedMachine("default"));
    for (std::uint32_t index = 0; index < 26; ++index) {
        SCOPED_TRACE(rows[index].cells.at(1));
        // The flags have to go in before the environment. Written afterwards they would overwrite
        // the ones the preset brought, and the last check of the round would see 0x1F.
        write32(model, kSetEaxListener, kFlags, le32(0x1F));
        write32(model, kSetEaxListener, kEnvironment, le32(index));
        auto l = readListener(model);
        const auto& c = rows[index].cells;
        // Two leading cells plus fourteen fields. It stops the test before c[2] to c[15] are read
        // from a short row.
        ASSERT_EQ(c.size(), 16u);
        EXPECT_EQ(l.room, std::stoi(c[2]));
        EXPECT_EQ(l.roomHF, std::stoi(c[3]));
        EXPECT_FLOAT_EQ(l.rolloff, std::stof(c[4]));
        EXPECT_FLOAT_EQ(l.decayTime, std::stof(c[5]));
        EXPECT_FLOAT_EQ(l.decayHFRatio, std::stof(c[6]));
        EXPECT_EQ(l.reflections, std::stoi(c[7]));
        EXPECT_FLOAT_EQ(l.reflectionsDelay, std::stof(c[8]));
        EXPECT_EQ(l.reverb, std::stoi(c[9]));
        EXPECT_FLOAT_EQ(l.reverbDelay, std::stof(c[10]));
        EXPECT_EQ(l.environment, index);
        EXPECT_FLOAT_EQ(l.size, std::stof(c[12]));
        EXPECT_FLOAT_EQ(l.diffusion, std::stof(c[13]));
        EXPECT_FLOAT_EQ(l.airAbsorption, std::stof(c[14]));
        // The preset's own flags replace the 0x1F written just before (0x3F for most rows).
        EXPECT_EQ(l.flags, std::stoul(c[15], nullptr, 16));
    }
}

// Ties the two ways of reading together: a single-field read must give the same four bytes as the
// matching part of the whole record.
TEST(Listener, SingleFieldsReadTheRecordAtTheirOffsets)
{
    sim::DriverModel model(shippedMachine("default"));
    write32(model, kSetEaxListener, kEnvironment, le32(7)); // Concert Hall
    auto record = read(model, kSetEaxListener, kAllParameters, 56);
    for (std::uint32_t id = 2; id <= 15; ++id) {
        auto field = read(model, kSetEaxListener, id, 4);
        // Compares raw bits, so integer and float fields can share one loop. Id 2 maps to byte 0
        // and id 15 to byte 52, the last field.
        EXPECT_EQ(u32At(field, 0), u32At(record, 4 * (id - 2))) << "id " << id;
    }
    write32(model, kSetEaxListener, kDecayTime, f32(3.5f));
    EXPECT_FLOAT_EQ(readListener(model).decayTime, 3.5f);
    EXPECT_EQ(readListener(model).environment, 7u) << "a field write keeps the environment";
}

// Starts from a record the model itself handed out, so the values not patched below are known to
// be ones it holds.
TEST(Listener, AWholeRecordWriteIsStoredAsWritten)
{
    sim::DriverModel model(shippedMachine("default"));
    write32(model, kSetEaxListener, kEnvironment, le32(3));
    auto record = read(model, kSetEaxListener, kAllParameters, 56);
    auto flags = le32(0x05);
    std::copy(flags.begin(), flags.end(), record.begin() + 52);
    auto env = le32(20); // a record naming another environment does not load that preset
    std::copy(env.begin(), env.end(), record.begin() + 36);
    // The size in the record is still that of environment 3, so this covers the storing of a
    // record and not the rescaling that follows a new size.
    ASSERT_EQ(request(model, kSetEaxListener, kAllParameters, sim::kPropertyWrite, record).status,
              kStatusSuccess);
    // Comparing all 56 bytes is what shows that no preset was loaded: the fields of environment 20
    // would have replaced those of environment 3 around the patched number.
    EXPECT_EQ(read(model, kSetEaxListener, kAllParameters, 56), record);
}

struct RefusedWrite {
    const char* what;
    std::uint32_t id;
    std::vector<std::uint8_t> value;
};

TEST(Listener, ValuesTheDriverCannotHoldAreRefusedAndChangeNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Presets run from 0 to 25, so 26 is the first number past the end, and 0xFFFFFFFF is -1 when
    // taken as signed.
    const RefusedWrite cases[] = {
        {"environment past the presets", kEnvironment, le32(26)},
        {"environment -1", kEnvironment, le32(0xFFFFFFFF)},
        {"size zero", kSize, f32(0.0f)},
        {"negative size", kSize, f32(-7.5f)},
        {"NaN size", kSize, f32(nan)},
        {"NaN decay time", kDecayTime, f32(nan)},
        {"infinite decay time", kDecayTime, f32(inf)},
    };
    sim::DriverModel model(shippedMachine("default"));
    write32(model, kSetEaxListener, kEnvironment, le32(5));
    // Clears the mark left by the environment write above, so the check at the end of the test
    // reports only on the refused writes.
    model.takeDirty();
    auto before = read(model, kSetEaxListener, kAllParameters, 56);
    for (const auto& c : cases) {
        auto a = request(model, kSetEaxListener, c.id, sim::kPropertyWrite, c.value);
        EXPECT_EQ(a.status, kStatusInvalidParameter) << c.what;
        // request() starts the count at 0xDEAD, so a zero here was set by the model and is not
        // left over from initialisation.
        EXPECT_EQ(a.returned, 0u) << c.what;
        EXPECT_EQ(read(model, kSetEaxListener, kAllParameters, 56), before) << c.what;
    }
    // One bad field must refuse the whole record. The other thirteen fields hold what the model
    // already has, which leaves the NaN at byte 44 as the only reason for a refusal.
    auto record = before;
    auto bad = f32(nan);
    std::copy(bad.begin(), bad.end(), record.begin() + 44); // diffusion
    EXPECT_EQ(request(model, kSetEaxListener, kAllParameters, sim::kPropertyWrite, record).status,
              kStatusInvalidParameter);
    EXPECT_EQ(read(model, kSetEaxListener, kAllParameters, 56), before);
    // Covers the seven single-field refusals and the refused record together.
    EXPECT_FALSE(model.takeDirty());
}

TEST(Listener, ReadsFailOnAMachineWhoseListenerReadsFailButWritesStillWork)
{
    sim::DriverModel model(shippedMachine("listener-fails"));
    // The whole record, its first field and its last field.
    for (std::uint32_t id : {1u, 2u, 15u}) {
        // The buffer is filled with 0xAA so that a byte written by the failing read would show.
        // Its size is right for the id, which rules out a size error.
        auto a = request(model, kSetEaxListener, id, sim::kPropertyRead,
                         std::vector<std::uint8_t>(id == 1 ? 56 : 4, 0xAA));
        EXPECT_EQ(a.status, kStatusInvalidDeviceRequest);
        EXPECT_EQ(a.returned, 0u);
        EXPECT_EQ(a.value[0], 0xAA) << "a failed read hands out nothing";
    }
    EXPECT_EQ(request(model, kSetEaxListener, kEnvironment, sim::kPropertyWrite, le32(2)).status,
              kStatusSuccess);
}

// Environment-size rescaling, checked against values worked out by hand from the preset rows.
struct RescaleCase {
    // Also becomes the test's name, so it must be unique and use only letters, digits and
    // underscores.
    const char* what;
    std::uint32_t environment;
    std::optional<std::uint32_t> flags; // written after the environment, when given
    float newSize;
    float decayTime;
    std::int32_t reflections;
    float reflectionsDelay;
    // Levels are whole mB, cut towards zero after the shift: Generic at a fifth of its size gives
    // 200 + 1397.94 = 1597.94, expected as 1597 and not 1598.
    std::int32_t reverb;
    float reverbDelay;
};

class Rescale : public testing::TestWithParam<RescaleCase> {};

TEST_P(Rescale, FollowsTheFlagsAndClampsEachField)
{
    const auto& c = GetParam();
    sim::DriverModel model(shippedMachine("default"));
    write32(model, kSetEaxListener, kEnvironment, le32(c.environment));
    // Must follow the environment write, which loads the preset's own flags and would undo this
    // one.
    if (c.flags)
        write32(model, kSetEaxListener, kFlags, le32(*c.flags));
    // The size goes last, since this write triggers the rescaling and uses the flags and field
    // values stored at that moment. The factor is new size over stored size, 15 / 7.5 = 2 for the
    // first case.
    write32(model, kSetEaxListener, kSize, f32(c.newSize));
    auto l = readListener(model);
    EXPECT_FLOAT_EQ(l.size, c.newSize) << "the size is stored as written";
    // Times are scaled in floating point and get a tolerance, while the levels below are truncated
    // integers and must match exactly.
    EXPECT_NEAR(l.decayTime, c.decayTime, 1e-5);
    EXPECT_EQ(l.reflections, c.reflections);
    EXPECT_NEAR(l.reflectionsDelay, c.reflectionsDelay, 1e-6);
    EXPECT_EQ(l.reverb, c.reverb);
    EXPECT_NEAR(l.reverbDelay, c.reverbDelay, 1e-6);
    EXPECT_EQ(l.environment, c.environment);
}

// log10(2) = 0.30103: levels move by 602.06 mB (reverb by 903.09 without flag bit 0).
INSTANTIATE_TEST_SUITE_P(
    HandComputed, Rescale,
    testing::Values(
        // Generic 7.5 m -> 15 m: everything scales; -3204.06 truncates towards zero.
        RescaleCase{"Generic_doubled", 0, std::nullopt, 15.0f, 2.98f, -3204, 0.014f, -402, 0.022f},
        // Generic 7.5 m -> 1.5 m: log10(0.2) = -0.69897, levels rise by 1397.94 mB.
        RescaleCase{"Generic_fifth", 0, std::nullopt, 1.5f, 0.298f, -1204, 0.0014f, 1597, 0.0022f},
        // Dizzy 1.8 -> 3.6 m: decay 34.46 s clamps to 20 s.
        RescaleCase{"Dizzy_decay_clamped", 24, std::nullopt, 3.6f, 20.0f, -2315, 0.04f, -1215, 0.06f},
        // Forest 38 -> 76 m: both delays clamp (0.324 -> 0.3 s, 0.176 -> 0.1 s).
        RescaleCase{"Forest_delays_clamped", 15, std::nullopt, 76.0f, 2.98f, -3162, 0.3f, -831, 0.1f},
        // Sewer Pipe 1.7 -> 0.17 m: levels rise by 2000 mB and clamp at 1000 and 2000 mB.
        RescaleCase{"SewerPipe_levels_clamped", 21, std::nullopt, 0.17f, 0.281f, 1000, 0.0014f, 2000,
                    0.0021f},
        // Padded Cell 1.4 -> 0.7 m: decay 0.085 s clamps to 0.1 s.
        RescaleCase{"PaddedCell_decay_floor", 1, std::nullopt, 0.7f, 0.1f, -601, 0.0005f, 809, 0.001f},
        // Only the reverb flag: reverb moves by 3000 x log10(scale), nothing else changes.
        RescaleCase{"Generic_reverb_only", 0, 0x08u, 15.0f, 1.49f, -2602, 0.007f, -703, 0.011f},
        // Reflections level needs bits 1 and 2 together; bit 1 alone changes nothing.
        RescaleCase{"Generic_reflections_bit_alone", 0, 0x02u, 15.0f, 1.49f, -2602, 0.007f, 200, 0.011f},
        // Bit 2 alone scales the delay but not the level.
        RescaleCase{"Generic_reflections_delay_only", 0, 0x04u, 15.0f, 1.49f, -2602, 0.014f, 200, 0.011f},
        // The same size again changes nothing.
        RescaleCase{"Generic_same_size", 0, std::nullopt, 7.5f, 1.49f, -2602, 0.007f, 200, 0.011f}),
    [](const testing::TestParamInfo<RescaleCase>& info) { return std::string(info.param.what); });

// The second write scales by 7.5 / 15 = 0.5 from the values the first one left, not from the
// preset, so rounding losses add up.
TEST(Listener, RescalingTwiceInOppositeDirectionsStartsFromTheStoredValues)
{
    sim::DriverModel model(shippedMachine("default"));
    write32(model, kSetEaxListener, kEnvironment, le32(0));
    write32(model, kSetEaxListener, kSize, f32(15.0f));
    write32(model, kSetEaxListener, kSize, f32(7.5f));
    auto l = readListener(model);
    EXPECT_NEAR(l.decayTime, 1.49f, 1e-5);
    EXPECT_EQ(l.reflections, -2601) << "-3204 + 602.06 truncates to -2601: each step truncates";
    // Goes 200 - 602.06 to -402, then -402 + 602.06 = 200.06 back to 200, so here the two
    // truncations happen to leave no trace.
    EXPECT_EQ(l.reverb, 200);
}

} // namespace
