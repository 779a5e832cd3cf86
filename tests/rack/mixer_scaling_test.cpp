// The conversions between the rack's settings and the mixer's control values.

#include <gtest/gtest.h>

#include "mixer/rack_mixer_scaling.h"
#include "platform/media.h"

namespace {

TEST(RackMixerScaling, EveryKeyReadsBackAndEachThresholdIsTheLowestValueOfItsKey)
{
    // The driver's own table: every key from the top down, once.
    const auto& steps = platform::effect_lines::kKeySteps;
    ASSERT_EQ(std::size(steps), std::size_t(tumbel::kMaxKeyShift - tumbel::kMinKeyShift + 1));
    int expectedKey = tumbel::kMaxKeyShift;
    for (const auto& k : steps) {
        SCOPED_TRACE(k.key);
        EXPECT_EQ(k.key, expectedKey--);
        EXPECT_EQ(tumbel::keyFaderValue(k.key), k.written);
        EXPECT_EQ(tumbel::keyShiftFromFader(k.written), k.key);
        EXPECT_EQ(tumbel::keyShiftFromFader(k.threshold), k.key);
        EXPECT_LE(k.threshold, k.written);
        if (k.threshold > 0) {
            EXPECT_EQ(tumbel::keyShiftFromFader(k.threshold - 1), k.key - 1);
        }
    }
    // The ends: the whole fader, and no sound of the key line at all.
    EXPECT_EQ(tumbel::keyFaderValue(tumbel::kMaxKeyShift), 0xFFFFu);
    EXPECT_EQ(tumbel::keyFaderValue(tumbel::kMinKeyShift), 0u);
    EXPECT_EQ(tumbel::keyShiftFromFader(0xFFFFFFFF), 4);
    EXPECT_EQ(tumbel::keyFaderValue(5), 65535u);
    EXPECT_EQ(tumbel::keyFaderValue(-100), 0u);
}

TEST(RackMixerScaling, CdVolumeStepIsTruncatedBeforeScaling)
{
    const struct {
        std::uint32_t maximum;
        int volume;
        std::uint32_t expected;
    } cases[] = {
        {65535, 0, 65535},
        {65535, -1500, 31500},
        {65535, platform::kMediaVolumeMin, 0},
        {65535, -1, 62979},
        {2999, -1, 0}, // a step of 0: only the loudest setting gives sound
        {2999, 0, 2999},
        {0xFFFFFFFF, -1500, 1431655 * 1500u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tumbel::cdLineVolume(c.maximum, c.volume), c.expected) << c.maximum << " " << c.volume;
}

TEST(RackMixerScaling, ItemNamesIgnoreCaseButNotExtraCharacters)
{
    const struct {
        const char* name;
        int mode;
    } cases[] = {
        {"hall", 1},  {"HALL", 1},  {"Pub", 2}, {"sTaDiUm", 3},
        {"hall ", 9}, {"halls", 9}, {"", 9},    {"Concert Hall", 9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tumbel::itemModeFromName(c.name, 9), c.mode) << '"' << c.name << '"';
}

} // namespace
