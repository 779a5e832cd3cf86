// The id rules of the twelve low-level operations: which ids travel with which size, which are
// refused before the device is opened and which only after, and the rack player's trace lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "drvctl/driver_link.h"
#include "drvctl/property_sets.h"
#include "fake_devices.h"
#include "platform/debug.h"
#include "test_helpers.h"

using drvctl::DevicePath;
using drvctl::DriverLink;
using fake::Event;
using namespace drvctltest;

namespace {

using Call = bool (*)(DriverLink&, const DevicePath&, std::uint32_t, std::span<std::uint8_t>);

// Turns a member function into a plain function of the type Call, so that one table can hold
// readers and writers alike.
template <auto Fn>
bool call(DriverLink& link, const DevicePath& path, std::uint32_t id, std::span<std::uint8_t> value)
{
    return (link.*Fn)(path, id, value);
}

// The id is passed on unchecked by these wrappers, so every refusal seen in the tests is the
// library's own.
constexpr auto GetEax = call<&DriverLink::GetEaxProperties>;
constexpr auto SetEax = call<&DriverLink::SetEaxProperties>;
constexpr auto GetKaraok = call<&DriverLink::GetKaraokProperty>;
constexpr auto SetKaraok = call<&DriverLink::SetKaraokProperty>;
constexpr auto GetOstrelEax = call<&DriverLink::GetOstrelEaxProperty>;
constexpr auto SetOstrelEax = call<&DriverLink::SetOstrelEaxProperty>;
constexpr auto GetAgc = call<&DriverLink::GetAgcProperty>;
constexpr auto SetAgc = call<&DriverLink::SetAgcProperty>;
constexpr auto GetCodec = call<&DriverLink::GetCodecProperty>;
constexpr auto SetCodec = call<&DriverLink::SetCodecProperty>;
constexpr auto GetEq = call<&DriverLink::GetEqProperty>;
constexpr auto SetEq = call<&DriverLink::SetEqProperty>;

// The outcomes are told apart by the return value and the fake's events: none for the first two,
// open and close for the third, and open, request and close for the last.
enum class Outcome {
    TrueWithoutOpening,
    RefusedBeforeOpening,
    RefusedAfterOpening, // opened and closed again, no request
    Sent,                // one request of `size` bytes
};

// One call and its expected outcome. The fields set, flags and size are compared only when the
// outcome is Sent; in the other rows size is 0 as a filler.
struct RuleCase {
    const char* name;
    Call op;
    platform::Guid set;
    std::uint32_t flags;
    std::uint32_t id;
    Outcome outcome;
    std::size_t size;
};

class LowLevelRuleTest : public ::testing::TestWithParam<RuleCase> {};

// Makes a single call on a fresh fake and reads the outcome from the events it leaves, so a
// request too many or a handle left open fails the test as surely as a wrong result.
TEST_P(LowLevelRuleTest, SendsExactlyWhatTheIdAllows)
{
    const RuleCase& c = GetParam();
    fake::Devices devices;
    devices.devices = {fake::pciDevice(kIch0, {"WAVE"})};
    DriverLink link(devices, drvctl::appletFlavour());
    const auto path = link.FindAudioDevice(drvctl::KSCATEGORY_AUDIO, "PCI\\VEN_8086&DEV_2415");
    ASSERT_TRUE(path);
    // Finding the path has already logged an enumeration, which must not be counted with the
    // events of the call under test.
    devices.events.clear();

    // Larger than the biggest value, 120 bytes, so the length of a request must come from the id
    // and not from the buffer. The 0xAB fill makes any write into it show.
    std::array<std::uint8_t, 128> buffer;
    buffer.fill(0xAB);
    const bool ok = c.op(link, *path, c.id, buffer);

    switch (c.outcome) {
    case Outcome::TrueWithoutOpening:
        EXPECT_TRUE(ok);
        EXPECT_TRUE(devices.events.empty());
        // Success without opening must not suggest that data arrived, so the buffer has to be
        // untouched.
        EXPECT_TRUE(std::ranges::all_of(buffer, [](std::uint8_t b) { return b == 0xAB; }));
        break;
    case Outcome::RefusedBeforeOpening:
        EXPECT_FALSE(ok);
        EXPECT_TRUE(devices.events.empty());
        break;
    case Outcome::RefusedAfterOpening:
        EXPECT_FALSE(ok);
        ASSERT_EQ(devices.events.size(), 2u);
        EXPECT_EQ(devices.events[0].kind, Event::Kind::Open);
        // The close is logged when the handle is destroyed, so finding it here shows that the
        // device was released before the call returned.
        EXPECT_EQ(devices.events[1].kind, Event::Kind::Close);
        break;
    case Outcome::Sent: {
        EXPECT_TRUE(ok);
        // Fatal, because the entries below are indexed and a shorter list would be read out of
        // range.
        ASSERT_EQ(devices.events.size(), 3u);
        EXPECT_EQ(devices.events[0].kind, Event::Kind::Open);
        EXPECT_EQ(devices.events[2].kind, Event::Kind::Close);
        const Event& request = devices.events[1];
        ASSERT_EQ(request.kind, Event::Kind::Request);
        EXPECT_EQ(request.set, c.set);
        EXPECT_EQ(request.id, c.id);
        EXPECT_EQ(request.flags, c.flags);
        EXPECT_EQ(request.value.size(), c.size);
        break;
    }
    }
}

const platform::Guid kListener = drvctl::DSPROPSETID_EAX20_ListenerProperties;
const platform::Guid kKaraoke = drvctl::PROPSETID_Ostrel_Karaoke;
const platform::Guid kEaxOption = drvctl::PROPSETID_Ostrel_EaxOption;
const platform::Guid kAgc = drvctl::PROPSETID_Ostrel_Agc;
const platform::Guid kCodec = drvctl::PROPSETID_Ostrel_Codec;
const platform::Guid kEq = drvctl::PROPSETID_Ostrel_Equalizer;
// Written as plain numbers, so a change to the library's own get and set flags would show up as
// failing rows.
constexpr std::uint32_t R = 1;
constexpr std::uint32_t W = 2;
using enum Outcome;

// The rows sit on the edges of each rule. Listener ids 0, 1, 2 to 15 and 16 give no request, 56
// bytes, 4 bytes and a refusal before opening. For the EAX option and AGC sets, id 0 is sent, id 1
// is refused after opening and id 2 before. The codec set opens the device first and then allows
// reads of 0, 1 and 3 and writes of 1 and 2. The equalizer set sends 120 bytes for id 39 and 4
// bytes for lower ids, and refuses 40 and above only after opening.
INSTANTIATE_TEST_SUITE_P(
    Ids, LowLevelRuleTest,
    ::testing::Values(RuleCase{"GetEaxNone", GetEax, kListener, R, 0, TrueWithoutOpening, 0},
                      RuleCase{"SetEaxNone", SetEax, kListener, W, 0, TrueWithoutOpening, 0},
                      RuleCase{"GetEaxAll", GetEax, kListener, R, 1, Sent, 56},
                      RuleCase{"SetEaxAll", SetEax, kListener, W, 1, Sent, 56},
                      RuleCase{"GetEaxRoom", GetEax, kListener, R, 2, Sent, 4},
                      RuleCase{"SetEaxFlags", SetEax, kListener, W, 15, Sent, 4},
                      RuleCase{"GetEaxMax", GetEax, kListener, R, 16, RefusedBeforeOpening, 0},
                      RuleCase{"SetEaxHuge", SetEax, kListener, W, 0xFFFFFFFF, RefusedBeforeOpening, 0},
                      RuleCase{"GetKaraokPitch", GetKaraok, kKaraoke, R, 1, Sent, 4},
                      RuleCase{"SetKaraokVoice", SetKaraok, kKaraoke, W, 0, Sent, 4},
                      RuleCase{"GetKaraokMax", GetKaraok, kKaraoke, R, 2, RefusedBeforeOpening, 0},
                      RuleCase{"GetOstrelEax", GetOstrelEax, kEaxOption, R, 0, Sent, 4},
                      RuleCase{"GetOstrelEaxId1", GetOstrelEax, kEaxOption, R, 1, RefusedAfterOpening, 0},
                      RuleCase{"SetOstrelEaxId1", SetOstrelEax, kEaxOption, W, 1, RefusedAfterOpening, 0},
                      RuleCase{"SetOstrelEaxId2", SetOstrelEax, kEaxOption, W, 2, RefusedBeforeOpening, 0},
                      RuleCase{"SetAgc", SetAgc, kAgc, W, 0, Sent, 4},
                      RuleCase{"GetAgcId1", GetAgc, kAgc, R, 1, RefusedAfterOpening, 0},
                      RuleCase{"GetAgcId2", GetAgc, kAgc, R, 2, RefusedBeforeOpening, 0},
                      RuleCase{"GetCodecVendorId", GetCodec, kCodec, R, 0, Sent, 6},
                      RuleCase{"GetCodecSpeakers", GetCodec, kCodec, R, 1, Sent, 4},
                      RuleCase{"GetCodecRelock", GetCodec, kCodec, R, 2, RefusedAfterOpening, 0},
                      RuleCase{"GetCodecStatus", GetCodec, kCodec, R, 3, Sent, 4},
                      RuleCase{"GetCodecId4", GetCodec, kCodec, R, 4, RefusedAfterOpening, 0},
                      RuleCase{"SetCodecVendorId", SetCodec, kCodec, W, 0, RefusedAfterOpening, 0},
                      RuleCase{"SetCodecSpeakers", SetCodec, kCodec, W, 1, Sent, 4},
                      RuleCase{"SetCodecRelock", SetCodec, kCodec, W, 2, Sent, 4},
                      RuleCase{"SetCodecStatus", SetCodec, kCodec, W, 3, RefusedAfterOpening, 0},
                      RuleCase{"GetEqAll", GetEq, kEq, R, 39, Sent, 120},
                      RuleCase{"GetEqId38", GetEq, kEq, R, 38, Sent, 4},
                      RuleCase{"GetEqId0", GetEq, kEq, R, 0, Sent, 4},
                      RuleCase{"GetEqId40", GetEq, kEq, R, 40, RefusedAfterOpening, 0},
                      RuleCase{"SetEqAll", SetEq, kEq, W, 39, Sent, 120},
                      RuleCase{"SetEqBand9", SetEq, kEq, W, 36, Sent, 4},
                      RuleCase{"SetEqHuge", SetEq, kEq, W, 0xFFFFFFFF, RefusedAfterOpening, 0}),
    [](const auto& info) { return info.param.name; });

TEST(LowLevelBufferTest, ABufferShorterThanTheValueIsRefusedBeforeOpening)
{
    fake::Devices devices;
    devices.devices = {fake::pciDevice(kIch0, {"WAVE"})};
    DriverLink link(devices, drvctl::appletFlavour());
    // Taken straight from the script and not through discovery, so the event list is empty when
    // the calls begin.
    const DevicePath path{devices.devices[0].interfaces[0].value()};
    // One byte short of the 56-byte listener record, and far short of the 120-byte equalizer
    // record; shortWord is likewise one byte short of a 4-byte value.
    std::array<std::uint8_t, 55> shortRecord{};
    std::array<std::uint8_t, 3> shortWord{};

    EXPECT_FALSE(link.GetEaxProperties(path, drvctl::DSPROPERTY_EAXLISTENER_ALLPARAMETERS, shortRecord));
    EXPECT_FALSE(link.SetKaraokProperty(path, drvctl::PROPERTY_Ostrel_PitchShift, shortWord));
    EXPECT_FALSE(link.GetEqProperty(path, drvctl::PROPERTY_Ostrel_EqAllParameters, shortRecord));
    // No event at all means that the length is checked before the device is opened.
    EXPECT_TRUE(devices.events.empty());
}

TEST(LowLevelBufferTest, AWriteSendsTheCallersValueAndLeavesItAlone)
{
    fake::Devices devices;
    devices.devices = {fake::pciDevice(kIch0, {"WAVE"})};
    DriverLink link(devices, drvctl::appletFlavour());
    const DevicePath path{devices.devices[0].interfaces[0].value()};
    // -3 as a little-endian word, followed by four bytes that do not belong to the value and must
    // not be sent.
    const std::array<std::uint8_t, 8> value{0xFD, 0xFF, 0xFF, 0xFF, 9, 9, 9, 9};

    ASSERT_TRUE(link.SetKaraokProperty(path, drvctl::PROPERTY_Ostrel_PitchShift, value));
    // Kept as a copy, because only() returns a temporary vector and a reference into it would
    // dangle.
    const auto request = devices.only(Event::Kind::Request).at(0);
    EXPECT_EQ(request.value, (std::vector<std::uint8_t>{0xFD, 0xFF, 0xFF, 0xFF}));
}

// The rack player's lines for the first three sets; nothing for the others, nothing for ids
// refused before opening, nothing at all in the applet.
enum class Failure { DriverGone, RequestFails, NoFailure };

// One failing call and the exact text the rack flavour must write for it; an empty rackLine means
// that the rack stays silent too.
struct TraceCase {
    const char* name;
    Call op;
    std::uint32_t id;
    Failure failure;
    const char* rackLine;
};

class LowLevelTraceTest : public ::testing::TestWithParam<TraceCase> {};

// Runs the same failure under both flavours. The result must be false in each, and only the trace
// output may differ.
TEST_P(LowLevelTraceTest, RackWritesItsLineAndAppletNothing)
{
    const TraceCase& c = GetParam();
    for (const bool rack : {true, false}) {
        // A new fake for each flavour, so neither run sees events or values left by the other.
        fake::Devices devices;
        devices.devices = {fake::pciDevice(kIch0, {"WAVE"})};
        // DriverGone stops the call at the open, and RequestFails lets it open and fails the
        // request. With NoFailure the driver is willing, so a false result can only come from the
        // id being refused.
        devices.driverGone = c.failure == Failure::DriverGone;
        devices.requestsFail = c.failure == Failure::RequestFails;
        DriverLink link(devices, rack ? drvctl::rackFlavour() : drvctl::appletFlavour());
        const DevicePath path{devices.devices[0].interfaces[0].value()};
        // Long enough for every value, so no call here fails because of its buffer.
        std::array<std::uint8_t, 120> buffer{};
        // Starts after the link is built, so the text holds only what the operation itself writes.
        platform::debug::CaptureSink capture;

        EXPECT_FALSE(c.op(link, path, c.id, buffer));
        EXPECT_EQ(capture.text(), rack ? c.rackLine : "") << (rack ? "rack" : "applet");
    }
}

using enum Failure;

// The lines are compared character for character, so the uneven spellings such as "caliing" and
// "calling-" are part of what is checked. GetEaxGone expects nothing, unlike the other operations
// on the first three sets. An id refused after opening writes the DeviceIoControl line although no
// request was sent. The refused rows with DriverGone stay silent because the id is turned down
// before the open could fail and leave its line.
INSTANTIATE_TEST_SUITE_P(
    Lines, LowLevelTraceTest,
    ::testing::Values(TraceCase{"GetEaxGone", GetEax, 1, DriverGone, ""},
                      TraceCase{"GetEaxFails", GetEax, 1, RequestFails,
                                "GetEaxProperties() fail from calling DeviceIoControl()\n"},
                      TraceCase{"SetEaxGone", SetEax, 11, DriverGone,
                                "SetEaxProperties() fail from calling CreateFile()\n"},
                      TraceCase{"SetEaxFails", SetEax, 11, RequestFails,
                                "SetEaxProperties() fail from calling- DeviceIoControl()\n"},
                      TraceCase{"SetEaxRefused", SetEax, 16, NoFailure, ""},
                      TraceCase{"GetKaraokGone", GetKaraok, 0, DriverGone,
                                "GetKaraokProperty() fail from caliing CreateFile()\n"},
                      TraceCase{"GetKaraokFails", GetKaraok, 0, RequestFails,
                                "GetKaraokProperty() fail from calling DeviceIoControl()\n"},
                      TraceCase{"GetKaraokRefused", GetKaraok, 2, DriverGone, ""},
                      TraceCase{"SetKaraokGone", SetKaraok, 1, DriverGone,
                                "SetKaraokProperty() fail from calling CreateFile()\n"},
                      TraceCase{"SetKaraokFails", SetKaraok, 1, RequestFails,
                                "SetKaraokProperty() fail from calling DeviceIoControl()\n"},
                      TraceCase{"GetOstrelEaxGone", GetOstrelEax, 0, DriverGone,
                                "GetOstrelEaxProperty() fail from caliing CreateFile()\n"},
                      TraceCase{"GetOstrelEaxFails", GetOstrelEax, 0, RequestFails,
                                "GetOstrelEaxProperty() fail from calling DeviceIoControl()\n"},
                      TraceCase{"GetOstrelEaxRefusedAfterOpening", GetOstrelEax, 1, NoFailure,
                                "GetOstrelEaxProperty() fail from calling DeviceIoControl()\n"},
                      TraceCase{"SetOstrelEaxGone", SetOstrelEax, 0, DriverGone,
                                "SetOstrelEaxProperty() fail from calling CreateFile()\n"},
                      TraceCase{"SetOstrelEaxFails", SetOstrelEax, 0, RequestFails,
                                "SetOstrelEaxProperty() fail from calling DeviceIoControl()\n"},
                      TraceCase{"SetOstrelEaxRefused", SetOstrelEax, 5, DriverGone, ""},
                      TraceCase{"GetAgcGone", GetAgc, 0, DriverGone, ""},
                      TraceCase{"SetAgcFails", SetAgc, 0, RequestFails, ""},
                      TraceCase{"GetCodecFails", GetCodec, 0, RequestFails, ""},
                      TraceCase{"SetCodecRefused", SetCodec, 0, NoFailure, ""},
                      TraceCase{"GetEqGone", GetEq, 39, DriverGone, ""},
                      TraceCase{"SetEqFails", SetEq, 39, RequestFails, ""}),
    [](const auto& info) { return info.param.name; });

} // namespace
