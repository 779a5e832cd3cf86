// The effect and karaoke lines on the mixer road: selector item modes from their names, the
// environment written and read back, voice cancellation, the key fader, and changes made by
// another program showing in the next reads.

#include "mixer_support.h"

namespace {

using racktest::OtherClient;
using racktest::RackOnMachine;
using Values = std::vector<std::uint32_t>;

TEST(RackMixerEffects, ItemModesFollowTheItemNames)
{
    const struct {
        const char* machine;
        std::array<int, 3> modes;
        int environment; // read at start-up
    } cases[] = {
        {"default", {1, 2, 3}, 0},                 // muted
        {"rack-items-capitalised", {1, 2, 3}, 3},  // Hall, Pub, Stadium; Stadium selected
        {"rack-items-reordered", {3, 1, 2}, 3},    // STADIUM, hall, Pub; STADIUM selected
        {"rack-items-other-names", {3, 2, 1}, 3},  // Room, Club, Arena keep their places' modes
        {"rack-items-partly-named", {3, 1, 1}, 3}, // Arena, Hall, Concert
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        RackOnMachine m(c.machine, false);
        ASSERT_TRUE(m.init());
        EXPECT_EQ(m.rack.itemModes(), c.modes);
        EXPECT_EQ(m.effects.environment, c.environment);
    }
}

TEST(RackMixerEffects, EnvironmentWrittenAsSelectorAndMute)
{
    const struct {
        const char* machine;
        int mode;
        Values selector; // item values of the selector afterwards
        std::uint32_t mute;
        int readBack;
    } cases[] = {
        {"rack-items-capitalised", 3, {0, 0, 1}, 0, 3},
        {"rack-items-capitalised", 1, {1, 0, 0}, 0, 1},
        {"rack-items-capitalised", 2, {0, 1, 0}, 0, 2},
        {"rack-items-capitalised", 0, {0, 1, 0}, 1, 0}, // off: muted, the pub item selected
        {"rack-items-reordered", 0, {0, 0, 1}, 1, 0},   // pub is item 2 there
        {"rack-items-reordered", 1, {0, 1, 0}, 0, 1},
        {"rack-items-reordered", 3, {1, 0, 0}, 0, 3},
        {"rack-items-other-names", 3, {1, 0, 0}, 0, 3},
        {"rack-items-other-names", 0, {0, 1, 0}, 1, 0},
        // No item stands for pub: item 0 is selected, and it reads back as its own mode.
        {"rack-items-partly-named", 2, {1, 0, 0}, 0, 3},
        {"rack-items-partly-named", 0, {1, 0, 0}, 1, 0},
        {"rack-items-partly-named", 1, {0, 1, 0}, 0, 1}, // the first of two hall items
        // Not a mode: unmuted with nothing selected, which leaves the card's environment (the
        // hall written before) as it was, and so the selector too.
        {"default", 7, {1, 0, 0}, 0, 1},
        {"default", -1, {1, 0, 0}, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.machine) + " mode " + std::to_string(c.mode));
        RackOnMachine m(c.machine, false);
        ASSERT_TRUE(m.init());
        m.rack.WriteEnvironmentMode(1);
        m.rack.WriteEnvironmentMode(c.mode);
        OtherClient other;
        EXPECT_EQ(other.get("Effect", "Environment"), c.selector);
        EXPECT_EQ(other.get("Effect", "Mute"), Values{c.mute});
        int environment = -2;
        m.rack.ReadEnvironmentMode(environment);
        EXPECT_EQ(environment, c.readBack);
    }
}

TEST(RackMixerEffects, EnvironmentOnAStereoEffectLineUsesTheFirstChannel)
{
    RackOnMachine m("rack-items-capitalised", false);
    ASSERT_TRUE(m.init());
    m.rack.WriteEnvironmentMode(2);
    OtherClient other;
    EXPECT_EQ(other.get("Effect", "Environment", 2), (Values{0, 1, 0, 0, 1, 0}));
    int environment = 0;
    m.rack.ReadEnvironmentMode(environment);
    EXPECT_EQ(environment, 2);
}

TEST(RackMixerEffects, VoiceCancelAndKeyFader)
{
    RackOnMachine m("default", false);
    ASSERT_TRUE(m.init());
    EXPECT_FALSE(m.effects.voiceCancel);
    EXPECT_EQ(m.effects.keyShift, 0);
    OtherClient other;

    m.rack.WriteVoiceCancelSwitch(true);
    EXPECT_EQ(other.get("Karaoke", "Voice Cancel"), Values{1});
    bool voice = false;
    m.rack.ReadVoiceCancelSwitch(voice);
    EXPECT_TRUE(voice);
    m.rack.WriteVoiceCancelSwitch(false);
    EXPECT_EQ(other.get("Karaoke", "Voice Cancel"), Values{0});

    m.rack.WriteKeyFader(2);
    EXPECT_EQ(other.get("Karaoke/Key", "Key"), Values{49344});
    int key = 0;
    m.rack.ReadKeyFader(key);
    EXPECT_EQ(key, 2);
    m.rack.WriteKeyFader(-9); // beyond the range: the lowest key
    EXPECT_EQ(other.get("Karaoke/Key", "Key"), Values{0});

    m.rack.WriteKaraokeLineEnable(true);
    EXPECT_EQ(other.get("Karaoke", "Mute"), Values{0});
}

TEST(RackMixerEffects, ChangesByAnotherProgramShowInTheNextReads)
{
    RackOnMachine m("default", false);
    ASSERT_TRUE(m.init());
    OtherClient other;
    auto& e = m.effects;
    auto tick = [&] {
        m.rack.ReadEnvironmentMode(e.environment);
        m.rack.ReadVoiceCancelSwitch(e.voiceCancel);
        m.rack.ReadKeyFader(e.keyShift);
    };

    other.set("Effect", "Environment", {0, 0, 1});
    other.set("Effect", "Mute", {0});
    other.set("Karaoke", "Voice Cancel", {1});
    other.set("Karaoke/Key", "Key", {30000});
    tick();
    EXPECT_EQ(e.environment, 3);
    EXPECT_TRUE(e.voiceCancel);
    EXPECT_EQ(e.keyShift, 0);

    other.set("Karaoke/Key", "Key", {29041});
    other.set("Effect", "Environment", {1, 0, 0});
    tick();
    EXPECT_EQ(e.keyShift, -1);
    EXPECT_EQ(e.environment, 1);

    // Nothing selected and unmuted: the mode stays; muted: off.
    other.set("Effect", "Environment", {0, 0, 0});
    tick();
    EXPECT_EQ(e.environment, 1);
    other.set("Effect", "Mute", {1});
    other.set("Karaoke", "Voice Cancel", {0});
    tick();
    EXPECT_EQ(e.environment, 0);
    EXPECT_FALSE(e.voiceCancel);
}

TEST(RackMixerEffects, ReadsWithoutAMixerLeaveTheMembersAlone)
{
    RackOnMachine m("default", false);
    ASSERT_TRUE(m.init());
    m.rack.CloseRackMixer();
    int environment = 2, key = -3;
    bool voice = true;
    m.rack.ReadEnvironmentMode(environment);
    m.rack.ReadVoiceCancelSwitch(voice);
    m.rack.ReadKeyFader(key);
    EXPECT_EQ(environment, 2);
    EXPECT_TRUE(voice);
    EXPECT_EQ(key, -3);
    m.rack.WriteEnvironmentMode(3); // and writes do nothing
    m.rack.WriteKeyFader(4);
    OtherClient other;
    EXPECT_EQ(other.get("Effect", "Mute"), Values{1});
    EXPECT_EQ(other.get("Karaoke/Key", "Key"), Values{32896});
}

TEST(RackMixerEffects, ReadsWhileTheDriverIsGoneLeaveTheMembersAlone)
{
    RackOnMachine m("rack-mixer-road", false);
    ASSERT_TRUE(m.init());
    m.driver.server.stop();
    auto e = m.effects;
    m.rack.ReadEnvironmentMode(e.environment);
    m.rack.ReadVoiceCancelSwitch(e.voiceCancel);
    m.rack.ReadKeyFader(e.keyShift);
    m.rack.WriteEnvironmentMode(0);
    m.rack.SyncCdLineVolume(0);
    EXPECT_EQ(e.environment, 3);
    EXPECT_TRUE(e.voiceCancel);
    EXPECT_EQ(e.keyShift, 3);
    EXPECT_TRUE(m.rack.isInitialised());
}

} // namespace
