// The CD line follows the rack's volume and mute: scaled from the volume control's upper bound,
// both channels alike, found by component type among the line's first two controls.

#include "mixer_support.h"

namespace {

using racktest::OtherClient;
using racktest::RackOnMachine;
using Values = std::vector<std::uint32_t>;

TEST(RackMixerCdLine, VolumeScaledOntoBothChannels)
{
    const struct {
        const char* machine;
        int volume;
        std::uint32_t expected;
    } cases[] = {
        {"default", 0, 65535},
        {"default", -1500, 31500}, // 65535 / 3000 = 21 per step
        {"default", -3000, 0},
        {"default", -1, 62979},
        {"default", 200, 65535}, // beyond the range: the nearest end
        {"default", -5000, 0},
        {"rack-items-reordered", 0, 30000},     // its volume control is bounded at 30000
        {"rack-items-reordered", -1500, 15000}, // and is the second control, after the mute
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.machine) + " volume " + std::to_string(c.volume));
        RackOnMachine m(c.machine, false);
        ASSERT_TRUE(m.init());
        OtherClient other;
        other.set("Volume/CD", "Volume", {12345});
        m.rack.SyncCdLineVolume(c.volume);
        EXPECT_EQ(other.get("Volume/CD", "Volume", 2), (Values{c.expected, c.expected}));
    }
}

TEST(RackMixerCdLine, MuteFollowsTheRack)
{
    RackOnMachine m("default", false);
    ASSERT_TRUE(m.init());
    OtherClient other;
    m.rack.SyncCdLineMute(true);
    EXPECT_EQ(other.get("Volume/CD", "Mute"), Values{1});
    m.rack.SyncCdLineMute(false);
    EXPECT_EQ(other.get("Volume/CD", "Mute"), Values{0});
}

TEST(RackMixerCdLine, OnlyTheFirstTwoControlsCount)
{
    // The CD line's third control, a second volume, is not the one the rack sets.
    RackOnMachine m("rack-items-reordered", false);
    ASSERT_TRUE(m.init());
    m.rack.SyncCdLineVolume(0);
    m.rack.SyncCdLineMute(true);
    OtherClient other;
    EXPECT_EQ(other.get("Volume/CD", "Boost", 2), (Values{0, 0}));
    EXPECT_EQ(other.get("Volume/CD", "Mute"), Values{1});
}

TEST(RackMixerCdLine, WithoutACdLineNothingIsAdjustedAndTheEffectsStillWork)
{
    // The source short-named "CD" there is an analog line: the CD line is found by its type.
    RackOnMachine m("rack-no-cd-line", false);
    ASSERT_TRUE(m.init());
    EXPECT_EQ(m.rack.cdLineId(), tumbel::kNoLine);
    m.rack.SyncCdLineVolume(-3000);
    m.rack.SyncCdLineMute(true);
    OtherClient other;
    EXPECT_EQ(other.get("Recording/CD", "Volume", 2), (Values{32768, 32768}));

    m.rack.WriteEnvironmentMode(3);
    EXPECT_EQ(other.get("Effect", "Environment"), (Values{0, 0, 1}));
}

} // namespace
