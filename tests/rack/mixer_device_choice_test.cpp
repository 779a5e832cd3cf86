// Which mixer the rack keeps: at least 4 destinations, both special lines found by their shapes,
// the mixer road closing what it does not use, the driver road holding the last one examined for
// its CD line.

#include "drvctl/driver_link.h"
#include "mixer_support.h"

namespace {

using racktest::OtherClient;
using racktest::RackOnMachine;
using Log = std::vector<std::string>;

TEST(RackMixerChoice, OpensAndKeepsTheFirstMixerWithBothLines)
{
    const struct {
        const char* machine;
        bool driverPresent;
        bool result;
        bool initialised;
        std::optional<std::uint32_t> held;
        Log log; // opens and closes during InitRackMixer
    } cases[] = {
        {"default", false, true, true, 0, {"open 0"}},
        // The second mixer has both lines; the first, with only the effect line, is examined and
        // closed on the mixer road, and held until the second takes its place with the driver.
        {"rack-second-mixer", false, true, true, 1, {"open 0", "close 0", "open 1"}},
        {"rack-second-mixer", true, true, true, 1, {"open 0", "open 1", "close 0"}},
        // Mixer 1 has both lines but only 3 destinations: never opened. Mixer 0 has no special
        // lines: closed again without the driver, held for its CD line with it.
        {"rack-three-destinations", false, false, false, std::nullopt, {"open 0", "close 0"}},
        {"rack-three-destinations", true, true, false, 0, {"open 0"}},
        // Mixers of 1 and 2 destinations, or none at all: nothing is opened.
        {"mixer-two-ostrel", false, false, false, std::nullopt, {}},
        {"mixer-two-ostrel", true, true, false, std::nullopt, {}},
        {"mixer-none", false, false, false, std::nullopt, {}},
        {"mixer-none", true, false, false, std::nullopt, {}}, // no mixer device at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.machine) + (c.driverPresent ? " with the driver" : " without the driver"));
        RackOnMachine m(c.machine, c.driverPresent);
        EXPECT_EQ(m.init(), c.result);
        EXPECT_EQ(m.rack.isInitialised(), c.initialised);
        EXPECT_EQ(m.rack.deviceId(), c.held);
        EXPECT_EQ(m.mixers.log, c.log);
        EXPECT_EQ(m.rack.effectLineId() != tumbel::kNoLine, c.initialised);
        EXPECT_EQ(m.rack.karaokeLineId() != tumbel::kNoLine, c.initialised);
    }
}

TEST(RackMixerChoice, LinesOfTheSelectedMixer)
{
    RackOnMachine m("default", false);
    ASSERT_TRUE(m.init());
    // Destinations 2 and 3; the key line is source 0 of the karaoke line; the CD line is the first
    // compact-disc source, on the speakers destination.
    EXPECT_EQ(m.rack.effectLineId(), 2u);
    EXPECT_EQ(m.rack.karaokeLineId(), 3u);
    EXPECT_EQ(m.rack.keyLineId(), 1u << 16 | 3u);
    EXPECT_EQ(m.rack.cdLineId(), 2u << 16 | 0u);
}

TEST(RackMixerChoice, InitialisedOnceUntilClosed)
{
    RackOnMachine m("default", false);
    ASSERT_TRUE(m.init());
    EXPECT_TRUE(m.init());
    EXPECT_EQ(m.mixers.log, (Log{"open 0"}));

    m.rack.CloseRackMixer();
    EXPECT_FALSE(m.rack.isOpen());
    EXPECT_FALSE(m.rack.isInitialised());
    EXPECT_EQ(m.rack.effectLineId(), tumbel::kNoLine);
    EXPECT_EQ(m.mixers.log, (Log{"open 0", "close 0"}));
    m.rack.CloseRackMixer(); // harmless when nothing is open
    EXPECT_EQ(m.mixers.log, (Log{"open 0", "close 0"}));

    ASSERT_TRUE(m.init());
    EXPECT_EQ(m.rack.deviceId(), 0u);
    EXPECT_EQ(m.rack.effectLineId(), 2u);
}

TEST(RackMixerChoice, WithoutTheSpecialLinesTheEffectsChangeNothing)
{
    // The driver road's held mixer serves only the CD line: effect reads leave the members alone
    // and effect writes touch no control of it.
    RackOnMachine m("rack-three-destinations", true);
    ASSERT_TRUE(m.init());
    EXPECT_EQ(m.effects.environment, -2);
    int environment = 2, key = 3;
    bool voice = true;
    m.rack.ReadEnvironmentMode(environment);
    m.rack.ReadVoiceCancelSwitch(voice);
    m.rack.ReadKeyFader(key);
    EXPECT_EQ(environment, 2);
    EXPECT_TRUE(voice);
    EXPECT_EQ(key, 3);

    OtherClient other(0);
    const auto before = other.get("Volume", "Mute");
    m.rack.WriteEnvironmentMode(0);
    m.rack.WriteVoiceCancelSwitch(true);
    m.rack.WriteKeyFader(-4);
    m.rack.WriteKaraokeLineEnable(false);
    EXPECT_EQ(other.get("Volume", "Mute"), before);

    // Its CD line still follows the rack.
    m.rack.SyncCdLineVolume(-3000);
    EXPECT_EQ(other.get("Volume/CD", "Volume", 2), (std::vector<std::uint32_t>{0, 0}));
}

TEST(RackMixerChoice, TheMixerRoadMachineHasNoDriverButItsMixer)
{
    drvctltest::SimDriver driver("rack-mixer-road");
    drvctl::DriverLink link(*driver.devices);
    EXPECT_FALSE(link.InitAudioDevice());

    racktest::WatchedMixers mixers;
    tumbel::RackMixer rack(mixers, false);
    racktest::Effects effects;
    ASSERT_TRUE(rack.InitRackMixer(effects.environment, effects.voiceCancel, effects.keyShift));
    // What the machine starts with: stadium selected and unmuted, voice cancellation on, key +3.
    EXPECT_EQ(effects.environment, 3);
    EXPECT_TRUE(effects.voiceCancel);
    EXPECT_EQ(effects.keyShift, 3);

    // The start-up on this road unmutes the karaoke line for as long as the program runs.
    OtherClient other;
    EXPECT_EQ(other.get("Karaoke", "Mute"), (std::vector<std::uint32_t>{1}));
    rack.WriteKaraokeLineEnable(true);
    EXPECT_EQ(other.get("Karaoke", "Mute"), (std::vector<std::uint32_t>{0}));
    rack.WriteKaraokeLineEnable(false);
    EXPECT_EQ(other.get("Karaoke", "Mute"), (std::vector<std::uint32_t>{1}));
}

} // namespace
