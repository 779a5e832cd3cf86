// The conversions between the rack's settings and the mixer's control values.

#include <gtest/gtest.h>

#include "mixer/rack_mixer_scaling.h"

namespace {

TEST(RackMixerScaling, EveryKeyReadsBackAndEachThresholdIsTheLowestValueOfItsKey)
{
    const struct {
        int key;
        std::uint32_t written;
        std::uint32_t lowest; // the smallest fader value read as this key
    } keys[] = {
        {4, 65535, 61938},  {3, 57825, 53457},  {2, 49344, 44719}, {1, 40863, 36238}, {0, 32896, 29042},
        {-1, 25186, 20561}, {-2, 16705, 12080}, {-3, 7967, 3599},  {-4, 0, 0},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        EXPECT_EQ(tumbel::keyFaderValue(k.key), k.written);
        EXPECT_EQ(tumbel::keyShiftFromFader(k.written), k.key);
        EXPECT_EQ(tumbel::keyShiftFromFader(k.lowest), k.key);
        if (k.lowest > 0) {
            EXPECT_EQ(tumbel::keyShiftFromFader(k.lowest - 1), k.key - 1);
        }
    }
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
        {65535, 0, 65535}, {65535, -1500, 31500},
        {65535, -3000, 0}, {65535, -1, 62979},
        {2999, -1, 0}, // a step of 0: only the loudest setting gives sound
        {2999, 0, 2999},   {0xFFFFFFFF, -1500, 1431655 * 1500u},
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
