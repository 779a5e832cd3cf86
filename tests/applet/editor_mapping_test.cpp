// The editor's numbers: slider positions to property values and back (with the single-precision
// step that makes the middle of "Room" -4999), the value column's formats, and when two records
// count as different.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "listener_property_table.h"

using zelmora::ListenerPropertyTable;

namespace {

double toValue(int row, int position)
{
    const auto& r = ListenerPropertyTable[static_cast<std::size_t>(row)];
    return zelmora::propertyValue(r.propertyId, zelmora::positionToValue(r, position));
}

struct PositionCase {
    int row;
    int position;
    double value;
};

class PositionToValue : public ::testing::TestWithParam<PositionCase> {};

TEST_P(PositionToValue, FollowsTheSinglePrecisionStep)
{
    const PositionCase& c = GetParam();
    EXPECT_EQ(toValue(c.row, c.position), c.value) << "row " << c.row << " position " << c.position;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PositionToValue,
    ::testing::Values(PositionCase{2, 15000, -4999}, // Room: not -5000
                      PositionCase{2, 0, -10000},    // Room minimum
                      PositionCase{2, 30000, 0},     // Room maximum within truncation
                      PositionCase{2, 1, -9999},     // 0.33333... mB truncated toward zero
                      PositionCase{3, 15000, -4999}, // Room HF
                      PositionCase{6, 15000, -4499}, // Reflections -10000..1000
                      PositionCase{8, 30000, 2000},  // Reverb maximum
                      PositionCase{0, 0, 1.0},       // Environment Size minimum
                      PositionCase{0, 30000, 100.0}, // Environment Size maximum, single precision
                      PositionCase{1, 15000, 0.5},   // Diffusion, rounded to single precision
                      PositionCase{10, 0, 0.1f}));   // Decay Time minimum

struct ValueCase {
    int row;
    double value;
    int position;
};

class ValueToPosition : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueToPosition, TruncatesTowardZero)
{
    const ValueCase& c = GetParam();
    EXPECT_EQ(zelmora::valueToPosition(ListenerPropertyTable[static_cast<std::size_t>(c.row)], c.value),
              c.position);
}

INSTANTIATE_TEST_SUITE_P(Cases, ValueToPosition,
                         ::testing::Values(ValueCase{2, -4999, 15003}, ValueCase{2, -1000, 27000},
                                           ValueCase{2, -10000, 0}, ValueCase{2, 0, 30000},
                                           ValueCase{0, 7.5f, 1969}, ValueCase{5, -5.0f, 28500},
                                           // Below the minimum truncates toward zero, not down;
                                           // the slider keeps it at its end.
                                           ValueCase{2, -10000.5, -1}, ValueCase{2, -10000.3, 0},
                                           // A value the driver made up must not overflow.
                                           ValueCase{0, std::numeric_limits<double>::quiet_NaN(), 0},
                                           ValueCase{0, 1e30, 0}));

struct FormatCase {
    int row;
    double value;
    const char* text;
};

class ValueColumnFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ValueColumnFormat, UsesTheRowsFormat)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(zelmora::formatPropertyValue(ListenerPropertyTable[static_cast<std::size_t>(c.row)], c.value),
              c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, ValueColumnFormat,
                         ::testing::Values(FormatCase{0, 7.5f, "7.50 m"}, FormatCase{1, 1.0f, "1.000"},
                                           FormatCase{2, -1000, "-1000 mB"}, FormatCase{3, -100, "-100"},
                                           FormatCase{4, 0.0f, "0.000"}, FormatCase{5, -5.0f, "-5.000 mB/m"},
                                           FormatCase{7, 0.007f, "0.007 s"}, FormatCase{8, 200, "200 mB"},
                                           FormatCase{10, 1.49f, "1.490 s"}, FormatCase{11, 0.83f, "0.830"},
                                           FormatCase{0, 3e38f,
                                                      "300000000549775575777803994281145270272.00 m"}));

TEST(RecordsDiffer, ComparesEveryFieldByValue)
{
    drvctl::EaxListenerProperties a;
    a.environmentSize = 7.5f;
    drvctl::EaxListenerProperties b = a;
    EXPECT_FALSE(zelmora::recordsDiffer(a, b));

    b.airAbsorptionHF = -0.0f; // equal to 0.0 although its bytes differ
    EXPECT_FALSE(zelmora::recordsDiffer(a, b));
    b = a;
    b.flags = 0x3F;
    EXPECT_TRUE(zelmora::recordsDiffer(a, b));
    b = a;
    b.environment = 1;
    EXPECT_TRUE(zelmora::recordsDiffer(a, b));
    b = a;
    b.decayTime = std::numeric_limits<float>::quiet_NaN();
    a.decayTime = b.decayTime;
    EXPECT_TRUE(zelmora::recordsDiffer(a, b)); // a NaN equals nothing, itself included
}

} // namespace
