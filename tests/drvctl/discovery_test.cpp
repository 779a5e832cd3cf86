// Finding the driver's wave interface: controller list order, substring match, first matching
// device only, first "WAVE" interface, the start-up probe and the cached path.
#include <gtest/gtest.h>

#include <algorithm>

#include "drvctl/driver_link.h"
#include "drvctl/property_sets.h"
#include "fake_devices.h"
#include "platform/debug.h"
#include "test_helpers.h"

using drvctl::DriverLink;
using fake::Event;
using namespace drvctltest;

namespace {

// DriverLink is run against fake devices that record enumerate and open events. A test fills the
// device list, picks the applet or the rack flavour and calls the discovery methods; results are
// checked through the link, the work done through the recorded events. InitAudioDevice comes
// before CheckDevicePath, which searches for the controller that the probe settled on. The last
// suite runs the same devices through both flavours to compare their debug text.
std::string lowerCased(std::string s)
{
    std::ranges::transform(s, s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

struct InitCase {
    const char* name;
    std::vector<fake::Device> devices;
    bool rack;
    bool listenerFails;
    bool found;
    // Position in the controller list of the chosen flavour; read, like the name, only when found
    // is true.
    std::size_t index;
    const char* controllerName;
};

class InitAudioDeviceTest : public ::testing::TestWithParam<InitCase> {};

TEST_P(InitAudioDeviceTest, FindsTheFirstAnsweringControllerOfTheList)
{
    const InitCase& c = GetParam();
    fake::Devices devices;
    devices.devices = c.devices;
    devices.requestsFail = c.listenerFails;
    devices.setValue(drvctl::DSPROPSETID_EAX20_ListenerProperties, 1, bytesOf(sampleListener()));
    DriverLink link(devices, c.rack ? drvctl::rackFlavour() : drvctl::appletFlavour());

    EXPECT_EQ(link.InitAudioDevice(), c.found);
    EXPECT_EQ(link.driverFound(), c.found);
    EXPECT_FALSE(link.cachedDevicePath()) << "the probe does not keep the path";
    if (c.found) {
        EXPECT_EQ(link.controllerIndex(), c.index);
        EXPECT_EQ(link.GetControllerName(), c.controllerName);
        EXPECT_EQ(link.listenerSnapshot(), sampleListener());
    } else {
        EXPECT_FALSE(link.GetControllerName());
    }
}

const std::vector<std::string> kWave{"TOPOLOGY", "WAVE"};
const std::vector<std::string> kNoWave{"TOPOLOGY", "MIDI"};

// Controllers are tried in list order, whatever order the devices stand in. When the device of
// entry 0 lacks WAVE, the search goes on and entry 1 is found. A second device that also matches
// entry 0 is not tried, so that case ends with nothing. The ALi device stands first in its
// machine, but entry 1 comes earlier in the list, so index 1 wins. The same 82801DA device is
// entry 4 for the applet and is not found by the rack.
INSTANTIATE_TEST_SUITE_P(
    Machines, InitAudioDeviceTest,
    ::testing::Values(
        InitCase{"FirstController", {fake::pciDevice(kIch0, kWave)}, false, false, true, 0, "INTEL 82801AA"},
        InitCase{"LowerCaseInstanceId",
                 {fake::pciDevice(lowerCased(kIch0), {"wave"})},
                 false,
                 false,
                 true,
                 0,
                 "INTEL 82801AA"},
        InitCase{"NoWaveGoesOnWithTheNextEntry",
                 {fake::pciDevice(kIch0, kNoWave), fake::pciDevice(kIch1, kWave)},
                 false,
                 false,
                 true,
                 1,
                 "INTEL 82801AB"},
        InitCase{"OnlyTheFirstMatchingDeviceIsExamined",
                 {fake::pciDevice(kIch0, kNoWave), fake::pciDevice(kIch0 + "2", kWave)},
                 false,
                 false,
                 false,
                 0,
                 nullptr},
        InitCase{"ListOrderBeatsDeviceOrder",
                 {fake::pciDevice(kAli, kWave), fake::pciDevice(kIch1, kWave)},
                 false,
                 false,
                 true,
                 1,
                 "INTEL 82801AB"},
        InitCase{"Only82801DAInTheApplet",
                 {fake::pciDevice(kIch4, kWave)},
                 false,
                 false,
                 true,
                 4,
                 "INTEL 82801DA"},
        InitCase{"Only82801DAInTheRack", {fake::pciDevice(kIch4, kWave)}, true, false, false, 0, nullptr},
        InitCase{
            "AliIsTheRacksLastEntry", {fake::pciDevice(kAli, kWave)}, true, false, true, 9, "ALi 1535/1535+"},
        InitCase{"ListenerReadFails", {fake::pciDevice(kIch0, kWave)}, false, true, false, 0, nullptr},
        InitCase{"NoDevices", {}, false, false, false, 0, nullptr}),
    [](const auto& info) { return info.param.name; });

TEST(FindAudioDeviceTest, ReturnsTheUpperCasedPathThatRequestsOpen)
{
    fake::Devices devices;
    devices.devices = {fake::pciDevice(lowerCased(kIch0), {"topology", "wave"})};
    DriverLink link(devices, drvctl::appletFlavour());

    const auto path = link.FindAudioDevice(drvctl::KSCATEGORY_AUDIO, "PCI\\VEN_8086&DEV_2415");
    ASSERT_TRUE(path);
    // Built from the instance id with its backslashes turned into '#', then the category's GUID
    // and the interface name, all in upper case although the device gave lower case.
    EXPECT_EQ(path->path, "\\\\?\\PCI#VEN_8086&DEV_2415&SUBSYS_00000000&REV_01#3&13C0B0C5&0&FD#"
                          "{6994AD04-93EF-11D0-A3CC-00A0C9223196}\\WAVE");
    EXPECT_EQ(devices.only(Event::Kind::Enumerate).at(0).set, drvctl::KSCATEGORY_AUDIO);

    ASSERT_TRUE(link.InitAudioDevice());
    const auto opens = devices.only(Event::Kind::Open);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].path, path->path);
}

TEST(CheckDevicePathTest, CachesThePathAndRunsDiscoveryAgainAfterItIsFreed)
{
    fake::Devices devices;
    devices.devices = {fake::pciDevice(kIch0, kNoWave), fake::pciDevice(kIch1, kWave)};
    DriverLink link(devices, drvctl::appletFlavour());
    ASSERT_TRUE(link.InitAudioDevice());
    const auto enumerations = [&] { return devices.count(Event::Kind::Enumerate); };
    // InitAudioDevice enumerates too, so later counts are taken relative to this one.
    const std::size_t afterInit = enumerations();

    ASSERT_TRUE(link.CheckDevicePath());
    ASSERT_TRUE(link.cachedDevicePath());
    EXPECT_NE(link.cachedDevicePath()->path.find("DEV_2425"), std::string::npos)
        << "the remembered controller is searched, not the first entry";
    EXPECT_TRUE(link.CheckDevicePath());
    EXPECT_EQ(enumerations(), afterInit + 1) << "a cached path needs no discovery";

    link.FreeDevicePath();
    link.FreeDevicePath();
    EXPECT_FALSE(link.cachedDevicePath());
    EXPECT_TRUE(link.CheckDevicePath());
    EXPECT_EQ(enumerations(), afterInit + 2);

    link.FreeDevicePath();
    // With the devices gone, a new search fails and must not leave the freed path behind.
    devices.devices.clear();
    EXPECT_FALSE(link.CheckDevicePath());
    EXPECT_FALSE(link.cachedDevicePath());
}

// Discovery's diagnostic lines: written by the rack player's build only, never by the applet's.
struct TraceCase {
    const char* name;
    std::vector<fake::Device> devices;
    bool listFails;
    bool found;
    const char* rackTrace;
};

class DiscoveryTraceTest : public ::testing::TestWithParam<TraceCase> {};

TEST_P(DiscoveryTraceTest, RackWritesTheLinesAndAppletStaysSilent)
{
    const TraceCase& c = GetParam();
    // Both flavours must return the same result; only the text may differ. Link and sink are new
    // in each round, so the rack's lines cannot show up in the applet's.
    for (const bool rack : {true, false}) {
        fake::Devices devices;
        devices.devices = c.devices;
        devices.listFails = c.listFails;
        DriverLink link(devices, rack ? drvctl::rackFlavour() : drvctl::appletFlavour());
        platform::debug::CaptureSink capture;

        EXPECT_EQ(link.FindAudioDevice(drvctl::KSCATEGORY_AUDIO, "PCI\\VEN_8086&DEV_2415").has_value(),
                  c.found);
        EXPECT_EQ(capture.text(), rack ? c.rackTrace : "") << (rack ? "rack" : "applet");
    }
}

// Placed before a device that would match, it shows that the search stops there instead of
// skipping it.
fake::Device unreadableInstanceId()
{
    fake::Device d = fake::pciDevice(kAli, {"WAVE"});
    d.instanceId.reset();
    return d;
}

// The unreadable entry stands before WAVE, so the search ends before it gets there.
fake::Device unreadableSecondInterface()
{
    fake::Device d = fake::pciDevice(kIch0, {"TOPOLOGY", "X", "WAVE"});
    d.interfaces[1].reset();
    return d;
}

// "Found it!!!" reports a matching device, not a usable path: a device with only TOPOLOGY prints
// it and still gives no result. An unreadable interface comes after the match, so its line follows
// "Found it!!!" and no "Not found!!!" is written.
INSTANTIATE_TEST_SUITE_P(
    Failures, DiscoveryTraceTest,
    ::testing::Values(
        TraceCase{"ListCannotBeObtained", {}, true, false, "SetupDiGetClassDevs() Fail\n"},
        TraceCase{"NothingMatches", {fake::pciDevice(kAli, {"WAVE"})}, false, false, "Not found!!!\n"},
        TraceCase{"UnreadableInstanceIdEndsTheSearch",
                  {unreadableInstanceId(), fake::pciDevice(kIch0, {"WAVE"})},
                  false,
                  false,
                  "SetupDiGetDeviceInstanceId() Fail\nNot found!!!\n"},
        TraceCase{"Found",
                  {fake::pciDevice(kAli, {"WAVE"}), fake::pciDevice(kIch0, {"WAVE"})},
                  false,
                  true,
                  "Found it!!!\n"},
        TraceCase{"FoundWithoutWave", {fake::pciDevice(kIch0, {"TOPOLOGY"})}, false, false, "Found it!!!\n"},
        TraceCase{"UnreadableInterfaceEndsTheSearch",
                  {unreadableSecondInterface()},
                  false,
                  false,
                  "Found it!!!\nSetupDiGetDeviceInterfaceDetail() Fail\n"}),
    [](const auto& info) { return info.param.name; });

} // namespace
