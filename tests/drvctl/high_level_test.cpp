// The high-level operations over the cached path, against the scriptable fake: what they do
// when discovery fails, the EAX switch mirror, the rack player's start-up read and the codec
// record. Exact request sequences against the simulated driver are in driver_e2e_test.cpp.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "drvctl/driver_link.h"
#include "drvctl/property_sets.h"
#include "fake_devices.h"
#include "test_helpers.h"

using drvctl::DriverLink;
using fake::Event;
using namespace drvctltest;

namespace {

// One controller with a WAVE interface, whose driver already holds a sample listener record under
// id 1, the id that reads the whole record.
class HighLevelTest : public ::testing::Test {
protected:
    HighLevelTest()
    {
        devices.devices = {fake::pciDevice(kIch0, {"WAVE"})};
        devices.setValue(drvctl::DSPROPSETID_EAX20_ListenerProperties, 1, bytesOf(sampleListener()));
    }

    fake::Devices devices;
    // Built before the constructor body scripts the device, so these tests rely on discovery
    // running at the first operation and not when the link is created.
    DriverLink link{devices, drvctl::appletFlavour()};
};

// Empties the machine and calls the operations one by one. Each must report failure through its
// own return value, and none may get as far as trying to open a device.
TEST_F(HighLevelTest, WithoutADriverEveryOperationFailsAndNothingIsOpened)
{
    devices.devices.clear();
    // A recognisable value that the failed speaker and S/PDIF reads must leave in place.
    std::uint32_t word = 0x1234;
    std::array<std::uint8_t, 120> buffer{};
    // The long long return type lets bool and integer results share one table, where 0 stands for
    // failure in both.
    const std::vector<std::pair<const char*, std::function<long long()>>> calls{
        {"GetPitchShift", [&] { return link.GetPitchShift(); }},
        {"GetVoiceCancel", [&] { return link.GetVoiceCancel(); }},
        {"GetAgcEnable", [&] { return link.GetAgcEnable(); }},
        {"GetEaxEnable", [&] { return link.GetEaxEnable(); }},
        {"SetVoiceCancel", [&] { return link.SetVoiceCancel(1); }},
        {"SetAgcEnable", [&] { return link.SetAgcEnable(1); }},
        {"GetSpeakerConfig", [&] { return link.GetSpeakerConfig(word); }},
        {"SetSpeakerConfig", [&] { return link.SetSpeakerConfig(0x3F); }},
        {"GetCodecVendorId", [&] { return link.GetCodecVendorId(); }},
        {"RelockSpdifIn", [&] { return link.RelockSpdifIn(); }},
        {"GetSpdifInStatus", [&] { return link.GetSpdifInStatus(word); }},
        {"GetListenerProperty", [&] { return link.GetListenerProperty(1, buffer); }},
        {"SetListenerProperty", [&] { return link.SetListenerProperty(2, std::span(buffer).first(4)); }},
        {"GetEqualizer", [&] { return link.GetEqualizer(39, buffer); }},
        {"SetEqualizer", [&] { return link.SetEqualizer(39, buffer); }},
        {"ReadEffectSettings", [&] { return link.ReadEffectSettings().has_value(); }},
    };
    for (const auto& [name, fn] : calls)
        EXPECT_EQ(fn(), 0) << name;
    // These three return nothing, so they cannot join the table; what can be checked is the mirror
    // and the absence of opens.
    link.SetEnvironment(7);
    link.SetPitchShift(2);
    link.SetEaxEnable(1);
    EXPECT_EQ(link.eaxSwitchMirror(), 0);
    EXPECT_EQ(word, 0x1234u) << "a failed read leaves the caller's word alone";
    // Refused opens are added in, because an attempt that failed would also show that an operation
    // went on without a path.
    EXPECT_EQ(devices.count(Event::Kind::Open) + devices.count(Event::Kind::OpenRefused), 0u);
}

TEST_F(HighLevelTest, EaxSwitchMirrorFollowsTheLastWriteAndFallsToZeroWhenItFails)
{
    link.SetEaxEnable(1);
    EXPECT_EQ(link.eaxSwitchMirror(), 1);
    EXPECT_EQ(link.GetEaxEnable(), 1);

    // The path found by the first write stays cached, so it is the open that fails from here on,
    // not discovery.
    devices.driverGone = true;
    link.SetEaxEnable(1);
    EXPECT_EQ(link.eaxSwitchMirror(), 0);
    EXPECT_EQ(link.GetEaxEnable(), 0) << "a failed read reads as 0";
}

TEST_F(HighLevelTest, SetEnvironmentWritesFlagsThenEnvironmentThenReadsTheRecord)
{
    // The third request is the read that refills the snapshot after both writes.
    link.SetEnvironment(7);
    const auto requests = devices.only(Event::Kind::Request);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].id, drvctl::DSPROPERTY_EAXLISTENER_FLAGS);
    EXPECT_EQ(requests[0].flags, drvctl::KSPROPERTY_TYPE_SET);
    EXPECT_EQ(requests[0].value, (std::vector<std::uint8_t>{0x1F, 0, 0, 0}));
    EXPECT_EQ(requests[1].id, drvctl::DSPROPERTY_EAXLISTENER_ENVIRONMENT);
    EXPECT_EQ(requests[1].value, (std::vector<std::uint8_t>{7, 0, 0, 0}));
    EXPECT_EQ(requests[2].id, drvctl::DSPROPERTY_EAXLISTENER_ALLPARAMETERS);
    EXPECT_EQ(requests[2].flags, drvctl::KSPROPERTY_TYPE_GET);
    // The fake keeps each property apart, so writing environment 7 does not touch the stored
    // record; the snapshot equals the sample because it was read from the driver and not patched
    // locally.
    EXPECT_EQ(link.listenerSnapshot(), sampleListener());
    EXPECT_TRUE(link.cachedDevicePath()) << "the applet keeps its path";
}

TEST_F(HighLevelTest, SetEnvironmentGoesOnWhenAStepFails)
{
    // Fails only the first of the three steps. The fake logs a request before failing it, so a
    // count of 3 shows that the environment write and the closing read were still sent.
    devices.failWhen = [](const platform::Guid&, std::uint32_t id, std::uint32_t) {
        return id == drvctl::DSPROPERTY_EAXLISTENER_FLAGS;
    };
    link.SetEnvironment(3);
    EXPECT_EQ(devices.count(Event::Kind::Request), 3u);
}

TEST_F(HighLevelTest, ReadEffectSettingsFreesThePathOnlyWhenEverythingWasRead)
{
    // Nonzero values, because the fake answers zeros for a property never written and a skipped
    // read would look the same.
    devices.setInt(drvctl::PROPSETID_Ostrel_Karaoke, drvctl::PROPERTY_Ostrel_VoiceCancel, 1);
    devices.setInt(drvctl::PROPSETID_Ostrel_Karaoke, drvctl::PROPERTY_Ostrel_PitchShift, -3);
    devices.setInt(drvctl::PROPSETID_Ostrel_EaxOption, drvctl::PROPERTY_Ostrel_EaxEnable, 1);

    const auto settings = link.ReadEffectSettings();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->voiceCancel, 1);
    EXPECT_EQ(settings->pitchShift, -3);
    EXPECT_EQ(link.eaxSwitchMirror(), 1);
    EXPECT_EQ(link.listenerSnapshot(), sampleListener());
    EXPECT_FALSE(link.cachedDevicePath());

    // Fails the pitch shift alone, so the listener and voice cancel reads still succeed. The first
    // call freed the path, so the second has to find it again, and the path seen afterwards is the
    // one it left behind.
    devices.failWhen = [](const platform::Guid& set, std::uint32_t id, std::uint32_t) {
        return set == drvctl::PROPSETID_Ostrel_Karaoke && id == drvctl::PROPERTY_Ostrel_PitchShift;
    };
    EXPECT_FALSE(link.ReadEffectSettings());
    EXPECT_TRUE(link.cachedDevicePath()) << "on failure the path stays allocated";
}

TEST_F(HighLevelTest, AFailedVendorIdReadLeavesTheRecordZeroAndTheCodecUnknown)
{
    // Fills the record with a known codec first, so the zeros expected after the failed read show
    // that old contents were cleared and not just never set.
    devices.setValue(drvctl::PROPSETID_Ostrel_Codec, 0, {0x51, 0x5A, 0x20, 0x47, 0x00, 0x00});
    ASSERT_TRUE(link.GetCodecVendorId());
    link.IdentifyCodec();
    EXPECT_EQ(link.codecType(), drvctl::CodecType::CODEC_ZQ7);

    devices.requestsFail = true;
    EXPECT_FALSE(link.GetCodecVendorId());
    EXPECT_EQ(link.codecVendorId().words, (std::array<std::uint16_t, 3>{0, 0, 0}));
    // Identifying again after the failure must replace the earlier CODEC_ZQ7, since the type is
    // worked out from the record as it now stands.
    link.IdentifyCodec();
    EXPECT_EQ(link.codecType(), drvctl::CodecType::CODEC_UNKNOWN);
}

} // namespace
