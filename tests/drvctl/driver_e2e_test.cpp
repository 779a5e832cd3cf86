// The library against the simulated driver, end to end over the runtime directory: discovery on
// the machine descriptions, and the exact requests each operation sends, read back from the
// driver's request log.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "drvctl/driver_link.h"
#include "drvctl/equalizer.h"
#include "drvctl/hardware_status.h"
#include "drvctl/property_sets.h"
#include "platform/debug.h"
#include "sim_driver.h"

using drvctl::DriverLink;
using drvctltest::SimDriver;
using sim::Direction;

namespace {

// One row of the discovery table: a simulated machine, the flavour to run it with, and what
// start-up must find there. When found is false the test returns early, so index, controllerName
// and codec are then only fillers.
struct MachineCase {
    const char* machine;
    bool rack;
    bool found;
    // Position in the flavour's own controller list, so one controller can have two values: the
    // SiS 7018 is 8 for the applet and 7 for the rack.
    std::size_t index;
    const char* controllerName;
    drvctl::CodecType codec;
};

class MachineDiscoveryTest : public ::testing::TestWithParam<MachineCase> {};

// Runs start-up discovery, then the codec steps in the order they depend on each other: a device
// path, the vendor id read through it, and the codec type worked out from that record.
TEST_P(MachineDiscoveryTest, StartUpProbeFindsControllerAndCodec)
{
    const MachineCase& c = GetParam();
    SimDriver driver(c.machine);
    DriverLink link(*driver.devices, c.rack ? drvctl::rackFlavour() : drvctl::appletFlavour());

    ASSERT_EQ(link.InitAudioDevice(), c.found);
    // Nothing after this applies to a machine without a usable controller; the link must then also
    // report no controller name.
    if (!c.found) {
        EXPECT_FALSE(link.GetControllerName());
        return;
    }
    EXPECT_EQ(link.controllerIndex(), c.index);
    EXPECT_EQ(link.GetControllerName(), c.controllerName);
    // The log is copied here, before the codec steps add requests of their own, so it holds just
    // what InitAudioDevice sent: a single read of the whole 56-byte listener record.
    const auto log = driver.server.requestLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].set, drvctl::DSPROPSETID_EAX20_ListenerProperties);
    EXPECT_EQ(log[0].id, drvctl::DSPROPERTY_EAXLISTENER_ALLPARAMETERS);
    EXPECT_EQ(log[0].direction, Direction::Get);
    EXPECT_EQ(log[0].size, 56u);
    EXPECT_EQ(log[0].interface, "WAVE");

    ASSERT_TRUE(link.CheckDevicePath());
    // The read must succeed even on the machine whose codec is unknown, so CODEC_UNKNOWN there
    // comes from the id itself and not from a failed request.
    EXPECT_EQ(link.GetCodecVendorId(), true);
    link.IdentifyCodec();
    EXPECT_EQ(link.codecType(), c.codec);
}

using enum drvctl::CodecType;

// Several machines appear under both flavours because the lists differ. The INTEL 82801DA is entry
// 4 for the applet and not found by the rack, and the VIA 8233 and SiS 7018 sit one place earlier
// for the rack (6 and 7 instead of 7 and 8).
INSTANTIATE_TEST_SUITE_P(
    Machines, MachineDiscoveryTest,
    ::testing::Values(MachineCase{"default", false, true, 0, "INTEL 82801AA", CODEC_ZQ7},
                      MachineCase{"default", true, true, 0, "INTEL 82801AA", CODEC_ZQ7},
                      MachineCase{"lowercase-instance", false, true, 0, "INTEL 82801AA", CODEC_ZQ7},
                      MachineCase{"no-wave-then-via", false, true, 7, "VIA 8233", CODEC_ZQ7},
                      MachineCase{"no-wave-then-via", true, true, 6, "VIA 8233", CODEC_ZQ7},
                      MachineCase{"two-devices-first-no-wave", false, false, 0, nullptr, CODEC_UNKNOWN},
                      MachineCase{"ich4-only", false, true, 4, "INTEL 82801DA", CODEC_ZQ7},
                      MachineCase{"ich4-only", true, false, 0, nullptr, CODEC_UNKNOWN},
                      MachineCase{"sis7018-only", false, true, 8, "SiS 7018", CODEC_ZQ7},
                      MachineCase{"sis7018-only", true, true, 7, "SiS 7018", CODEC_ZQ7},
                      MachineCase{"listener-fails", false, false, 0, nullptr, CODEC_UNKNOWN},
                      MachineCase{"no-devices", false, false, 0, nullptr, CODEC_UNKNOWN},
                      MachineCase{"unknown-codec", false, true, 0, "INTEL 82801AA", CODEC_UNKNOWN},
                      MachineCase{"codec-zq5", false, true, 0, "INTEL 82801AA", CODEC_ZQ4A}),
    [](const auto& info) {
        // googletest accepts only letters, digits and underscores in these names and rejects
        // duplicates, so hyphens are replaced and the flavour is appended: "ich4-only" for the
        // rack becomes "ich4_only_rack".
        std::string name = info.param.machine;
        std::ranges::replace(name, '-', '_');
        return name + (info.param.rack ? "_rack" : "_applet");
    });

// Uses a machine whose one controller only the applet knows, so the rack walks its whole list and
// writes one line for each of ten entries, while the applet finds the device and writes nothing.
TEST(RackDiscoveryTraceTest, EveryEntryOfTheListReportsNotFound)
{
    SimDriver driver("ich4-only");
    platform::debug::CaptureSink capture;
    DriverLink rack(*driver.devices, drvctl::rackFlavour());
    EXPECT_FALSE(rack.InitAudioDevice());
    std::string expected;
    for (int i = 0; i < 10; ++i)
        expected += "Not found!!!\n";
    EXPECT_EQ(capture.text(), expected);

    // Drops the rack's ten lines, which would otherwise be counted against the applet.
    capture.clear();
    DriverLink applet(*driver.devices, drvctl::appletFlavour());
    EXPECT_TRUE(applet.InitAudioDevice());
    EXPECT_EQ(capture.text(), "");
}

// Gives each test a link that has finished discovery and holds a cached path, with an empty
// request log, so that requests[0] is the first request the test itself causes.
class DefaultMachineTest : public ::testing::Test {
protected:
    // The defaults let the tests construct the fixture without arguments; RackMachineTest passes
    // another machine and flavour.
    explicit DefaultMachineTest(const char* machine = "default", bool rack = false)
        : driver(machine), link(*driver.devices, rack ? drvctl::rackFlavour() : drvctl::appletFlavour())
    {
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(link.InitAudioDevice());
        EXPECT_TRUE(link.CheckDevicePath());
        // Discards the start-up probe; without this every index into the log would be off.
        driver.server.clearRequestLog();
    }

    std::vector<sim::LoggedRequest> log() const { return driver.server.requestLog(); }

    // Declared before link, which is built from driver.devices and is destroyed first.
    SimDriver driver;
    DriverLink link;
};

// The four little-endian bytes of a 32-bit value as they travel to the driver: 0x1F gives 1F 00 00
// 00, and -4 cast to unsigned gives FC FF FF FF.
std::vector<std::uint8_t> word(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

TEST_F(DefaultMachineTest, SetEnvironmentSendsFlagsEnvironmentThenReadsTheDriversRecord)
{
    link.SetEnvironment(7);

    const auto requests = log();
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& r : requests) {
        EXPECT_EQ(r.set, drvctl::DSPROPSETID_EAX20_ListenerProperties);
        EXPECT_EQ(r.status, 0u);
    }
    EXPECT_EQ(requests[0].id, drvctl::DSPROPERTY_EAXLISTENER_FLAGS);
    EXPECT_EQ(requests[0].direction, Direction::Set);
    EXPECT_EQ(requests[0].value, word(0x1F));
    EXPECT_EQ(requests[1].id, drvctl::DSPROPERTY_EAXLISTENER_ENVIRONMENT);
    EXPECT_EQ(requests[1].direction, Direction::Set);
    EXPECT_EQ(requests[1].value, word(7));
    EXPECT_EQ(requests[2].id, drvctl::DSPROPERTY_EAXLISTENER_ALLPARAMETERS);
    EXPECT_EQ(requests[2].direction, Direction::Get);
    // Must stay fatal: the std::equal call below takes only the start of this value and would read
    // past the end of a shorter one.
    ASSERT_EQ(requests[2].value.size(), 56u);

    const auto& snapshot = link.listenerSnapshot();
    EXPECT_EQ(snapshot.environment, 7u);
    // Encoding the snapshot must give back the bytes the driver returned, which shows that
    // decoding lost nothing.
    const auto bytes = snapshot.encode();
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), requests[2].value.begin()));
    EXPECT_EQ(link.eaxSwitchMirror(), 0) << "choosing a preset does not switch processing on";
}

// Ids the library refuses never reach the driver, whether refused before or after opening.
TEST_F(DefaultMachineTest, RefusedIdsSendNothing)
{
    const auto& path = *link.cachedDevicePath();
    std::array<std::uint8_t, 120> buffer{};
    EXPECT_FALSE(link.GetEaxProperties(path, 16, buffer));
    // Listener id 0 is the exception in this list: the call succeeds, yet it sends nothing either.
    EXPECT_TRUE(link.GetEaxProperties(path, 0, buffer));
    EXPECT_FALSE(link.GetKaraokProperty(path, 2, buffer));
    EXPECT_FALSE(link.GetOstrelEaxProperty(path, 1, buffer));
    EXPECT_FALSE(link.GetAgcProperty(path, 1, buffer));
    // Codec id 2 can be written but not read, while ids 0 and 3 can be read but not written, so
    // the same id may pass in one direction and be refused in the other.
    EXPECT_FALSE(link.GetCodecProperty(path, 2, buffer));
    EXPECT_FALSE(link.SetCodecProperty(path, 0, buffer));
    EXPECT_FALSE(link.SetCodecProperty(path, 3, buffer));
    EXPECT_FALSE(link.GetEqProperty(path, 40, buffer));
    EXPECT_TRUE(log().empty());
}

// All three reads offer the same 120-byte buffer, so the logged sizes of 6, 120 and 4 can only
// come from the id.
TEST_F(DefaultMachineTest, AcceptedIdsTravelWithTheirSize)
{
    const auto& path = *link.cachedDevicePath();
    std::array<std::uint8_t, 120> buffer{};
    ASSERT_TRUE(link.GetCodecProperty(path, drvctl::PROPERTY_Ostrel_CodecVendorId, buffer));
    ASSERT_TRUE(link.GetEqProperty(path, drvctl::PROPERTY_Ostrel_EqAllParameters, buffer));
    ASSERT_TRUE(link.GetEqProperty(path, drvctl::equalizerGainId(9), buffer));
    const auto requests = log();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].size, 6u);
    EXPECT_EQ(requests[1].size, 120u);
    EXPECT_EQ(requests[2].size, 4u);
}

TEST_F(DefaultMachineTest, SwitchesAndValuesRoundTripThroughTheDriver)
{
    // The order of these first two writes matters, because the end of the test checks them as
    // requests[0] and requests[1].
    EXPECT_TRUE(link.SetVoiceCancel(1));
    link.SetPitchShift(-4);
    EXPECT_TRUE(link.SetAgcEnable(1));
    link.SetEaxEnable(1);
    EXPECT_EQ(link.eaxSwitchMirror(), 1);
    EXPECT_EQ(link.GetVoiceCancel(), 1);
    EXPECT_EQ(link.GetPitchShift(), -4);
    EXPECT_EQ(link.GetAgcEnable(), 1);
    EXPECT_EQ(link.GetEaxEnable(), 1);

    std::uint32_t mask = 0;
    ASSERT_TRUE(link.GetSpeakerConfig(mask));
    EXPECT_EQ(mask, 0x3Fu);
    ASSERT_TRUE(link.SetSpeakerConfig(drvctl::kSpeakerMask4));
    ASSERT_TRUE(link.GetSpeakerConfig(mask));
    EXPECT_EQ(drvctl::speakerChannels(mask), 4);

    const auto requests = log();
    // Only the first two entries are examined, so the later reads and writes need no exact count.
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].set, drvctl::PROPSETID_Ostrel_Karaoke);
    EXPECT_EQ(requests[0].id, drvctl::PROPERTY_Ostrel_VoiceCancel);
    EXPECT_EQ(requests[1].id, drvctl::PROPERTY_Ostrel_PitchShift);
    // A negative shift travels as its two's complement word, FC FF FF FF for -4.
    EXPECT_EQ(requests[1].value, word(static_cast<std::uint32_t>(-4)));
}

TEST_F(DefaultMachineTest, RelockLocksTheSpdifInput)
{
    // Starts with all bits set, so that a read which left the word untouched could not pass for
    // the driver's answer.
    std::uint32_t status = 0xFFFFFFFF;
    ASSERT_TRUE(link.GetSpdifInStatus(status));
    EXPECT_FALSE(drvctl::spdifLocked(status));
    ASSERT_TRUE(link.RelockSpdifIn());
    ASSERT_TRUE(link.GetSpdifInStatus(status));
    EXPECT_EQ(drvctl::spdifRate(status), drvctl::SpdifRate::Rate48000);
    // Entry 0 is the first status read, entry 1 the relock, and entry 2 the status read after it.
    EXPECT_EQ(log()[1].set, drvctl::PROPSETID_Ostrel_Codec);
    EXPECT_EQ(log()[1].id, drvctl::PROPERTY_Ostrel_SpdifInRelock);
    EXPECT_EQ(log()[1].direction, Direction::Set);
}

TEST_F(DefaultMachineTest, BandGainWritesShowInTheWholeRecord)
{
    std::array<std::uint8_t, 4> gain{};
    // -600 is 0xFFFFFDA8, stored low byte first.
    gain = {0xA8, 0xFD, 0xFF, 0xFF}; // -600
    ASSERT_TRUE(link.SetEqualizer(drvctl::equalizerGainId(3), gain));
    drvctl::EqualizerRecord::Bytes bytes{};
    ASSERT_TRUE(link.GetEqualizer(drvctl::PROPERTY_Ostrel_EqAllParameters, bytes));
    const auto record = drvctl::EqualizerRecord::decode(bytes);
    EXPECT_EQ(record.gain(3), -600);
    // Writing a band's gain must leave its frequency alone; the first and last bands show that the
    // whole record decodes in place.
    EXPECT_EQ(record.frequency(3), 250);
    EXPECT_EQ(record.frequency(0), 31);
    EXPECT_EQ(record.frequency(9), 16000);
}

TEST_F(DefaultMachineTest, DriverGoneLeavesTheMirrorAtZero)
{
    // Raises the mirror to 1 first, so that its fall to 0 after the failed write is visible.
    link.SetEaxEnable(1);
    ASSERT_EQ(link.eaxSwitchMirror(), 1);
    // From here the driver can no longer be opened, although the link still holds its cached path.
    ASSERT_TRUE(driver.server.control({{"op", "unpublish"}}).value("ok", false));
    link.SetEaxEnable(1);
    EXPECT_EQ(link.eaxSwitchMirror(), 0);
    EXPECT_EQ(link.GetEaxEnable(), 0);
}

// The same prepared link in the rack flavour, on the machine whose equalizer is on.
class RackMachineTest : public DefaultMachineTest {
protected:
    RackMachineTest() : DefaultMachineTest("equalizer-on", true) {}
};

TEST_F(RackMachineTest, ReadEffectSettingsReadsListenerKaraokeAndSwitchThenFreesThePath)
{
    const auto settings = link.ReadEffectSettings();
    ASSERT_TRUE(settings);
    EXPECT_EQ(link.eaxSwitchMirror(), 1);
    EXPECT_EQ(link.listenerSnapshot().environment, 7u);
    // The fixture had cached a path, so its absence here is the work of ReadEffectSettings.
    EXPECT_FALSE(link.cachedDevicePath());

    const auto requests = log();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].set, drvctl::DSPROPSETID_EAX20_ListenerProperties);
    EXPECT_EQ(requests[0].size, 56u);
    EXPECT_EQ(requests[1].set, drvctl::PROPSETID_Ostrel_Karaoke);
    EXPECT_EQ(requests[1].id, drvctl::PROPERTY_Ostrel_VoiceCancel);
    EXPECT_EQ(requests[2].id, drvctl::PROPERTY_Ostrel_PitchShift);
    EXPECT_EQ(requests[3].set, drvctl::PROPSETID_Ostrel_EaxOption);
    for (const auto& r : requests)
        EXPECT_EQ(r.direction, Direction::Get);
}

TEST_F(RackMachineTest, DriverGoneWritesTheOpenFailureLines)
{
    ASSERT_TRUE(driver.server.control({{"op", "unpublish"}}).value("ok", false));
    platform::debug::CaptureSink capture;
    // The path is still cached, so each call gets as far as opening the device. SetEnvironment
    // accounts for the last two lines, one for each of its writes; its closing read adds none,
    // because a listener read that cannot open the device writes no line.
    link.SetEaxEnable(1);
    link.SetPitchShift(2);
    link.SetEnvironment(3);
    EXPECT_EQ(capture.text(), "SetOstrelEaxProperty() fail from calling CreateFile()\n"
                              "SetKaraokProperty() fail from calling CreateFile()\n"
                              "SetEaxProperties() fail from calling CreateFile()\n"
                              "SetEaxProperties() fail from calling CreateFile()\n");
}

TEST(OtherMachinesTest, SpeakerMask107ReadsAsFourChannels)
{
    SimDriver driver("speaker-mask-107");
    DriverLink link(*driver.devices, drvctl::appletFlavour());
    ASSERT_TRUE(link.InitAudioDevice());
    std::uint32_t mask = 0;
    ASSERT_TRUE(link.GetSpeakerConfig(mask));
    // 0x107 has bits 0, 1, 2 and 8 set, so it is a different mask from the default machine's 0x3F
    // and must still count as four channels.
    EXPECT_EQ(mask, 0x107u);
    EXPECT_EQ(drvctl::speakerChannels(mask), 4);
}

TEST(OtherMachinesTest, LockedNoCopyInputAt32k)
{
    SimDriver driver("spdif-locked-no-copy");
    DriverLink link(*driver.devices, drvctl::appletFlavour());
    ASSERT_TRUE(link.InitAudioDevice());
    std::uint32_t status = 0;
    ASSERT_TRUE(link.GetSpdifInStatus(status));
    EXPECT_EQ(drvctl::spdifRate(status), drvctl::SpdifRate::Rate32000);
    EXPECT_TRUE(drvctl::spdifNoCopy(status));
}

// Start-up probes the listener set, so a driver without the equalizer set is still found, and only
// the equalizer read fails.
TEST(OtherMachinesTest, WithoutTheEqualizerSetItsReadsFail)
{
    SimDriver driver("no-equalizer");
    DriverLink link(*driver.devices, drvctl::appletFlavour());
    ASSERT_TRUE(link.InitAudioDevice());
    drvctl::EqualizerRecord::Bytes bytes{};
    EXPECT_FALSE(link.GetEqualizer(drvctl::PROPERTY_Ostrel_EqAllParameters, bytes));
    EXPECT_TRUE(link.GetVoiceCancel() == 0);
}

} // namespace
