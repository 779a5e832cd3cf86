// The driver's mixer as the applet reaches it: which mixer device is the driver's, the S/PDIF and
// output line switches with their matching rules, values, the closed state and notifications.
// Against the simulated driver with the mixer machines of sim/machines.

#include <poll.h>

#include "drvctl/driver_mixer.h"
#include "platform/mixer.h"
#include "sim_driver.h"

namespace {

using drvctl::MixerControlDescription;
using drvctltest::SimDriver;

struct Recorder final : platform::MixerNotificationSink {
    void mixerControlChanged(const platform::MixerControlChange& change) override
    {
        changes.push_back(change);
    }
    std::vector<platform::MixerControlChange> changes;
};

struct MixerClient {
    std::unique_ptr<platform::Mixers> mixers = platform::makeRuntimeDirMixers(testsupport::sandbox().runtime);
    drvctl::DriverMixer mixer{*mixers};
};

TEST(DriverMixerOpen, TheFirstMixerWhoseFirstWordIsOstrel)
{
    const struct {
        const char* machine;
        bool opens;
        std::uint32_t mixerId;
    } cases[] = {
        {"default", true, 0},          {"mixer-first-word", true, 2}, // "OSTRELX ..." and "Audio OSTREL ..."
                                                                      // are passed over
        {"mixer-two-ostrel", true, 0}, // "OSTREL" alone is a first word too; the first one wins
        {"mixer-no-match", false, 0},  {"mixer-none", false, 0},      {"no-devices", false, 0},
    };
    for (const auto& c : cases) {
        SimDriver driver(c.machine);
        MixerClient client;
        EXPECT_EQ(client.mixer.OpenDriverMixer(nullptr), c.opens) << c.machine;
        EXPECT_EQ(client.mixer.isOpen(), c.opens) << c.machine;
        if (c.opens) {
            EXPECT_EQ(client.mixer.mixerId(), c.mixerId) << c.machine;
        }
        client.mixer.CloseDriverMixer();
        EXPECT_FALSE(client.mixer.isOpen());
        EXPECT_EQ(client.mixer.mixerId(), 0u);
    }
}

TEST(DriverMixerFind, SwitchesBySourceShortName)
{
    // Which switch each find gives, by its control's name; "" when the find fails.
    const struct {
        const char* machine;
        const char* line; // nullptr: the S/PDIF input
        const char* found;
    } cases[] = {
        {"default", nullptr, "SPDIF In Monitor"},
        {"default", "Surround", "Rear Output"},
        {"default", "Center", "Center/LFE Output"},
        {"default", "Wave", ""},                        // a source without an ON/OFF switch
        {"default", "Nothing", ""},                     // no such source
        {"default", "SPDIF", ""},                       // a recording source is not an output line
        {"mixer-two-ostrel", nullptr, ""},              // the first mixer, used, has no recording destination
        {"mixer-eight-sources", nullptr, ""},           // 8 sources: not looked for, though "SPDIF" is there
        {"mixer-odd-sources", nullptr, "spdif Switch"}, // lower case, after an unreadable "SPDIF"
        {"mixer-odd-sources", "Surround", "surround Switch"}, // after an unreadable "Surround"
        {"mixer-odd-sources", "center", "CENTER Switch"},
    };
    for (const auto& c : cases) {
        SimDriver driver(c.machine);
        MixerClient client;
        ASSERT_TRUE(client.mixer.OpenDriverMixer(nullptr)) << c.machine;
        auto description = MixerControlDescription::absent();
        const bool found = c.line ? client.mixer.FindOutputLineControl(c.line, &description)
                                  : client.mixer.FindSpdifInControl(&description);
        const std::string what = std::string(c.machine) + " " + (c.line ? c.line : "SPDIF");
        EXPECT_EQ(found, *c.found != '\0') << what;
        if (found) {
            EXPECT_EQ(description.control.name, c.found) << what;
            EXPECT_EQ(description.control.type, platform::control_type::kOnOff) << what;
            EXPECT_EQ(description.size, drvctl::kMixerControlRecordSize) << what;
        } else {
            EXPECT_TRUE(description.isAbsent()) << what << ": a failed find leaves the description";
        }
    }
}

TEST(DriverMixerValues, ReadAndWriteOneSwitch)
{
    SimDriver driver("default");
    MixerClient client;
    ASSERT_TRUE(client.mixer.OpenDriverMixer(nullptr));
    MixerControlDescription spdif;
    ASSERT_TRUE(client.mixer.FindSpdifInControl(&spdif));

    ASSERT_TRUE(client.mixer.SetControlValue(spdif, 1));
    std::uint32_t value = 7;
    ASSERT_TRUE(client.mixer.GetControlValue(spdif, value));
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(driver.server.control({{"op", "mixer-get"}, {"control", spdif.control.controlId}})["values"],
              nlohmann::json::array({1}));

    EXPECT_FALSE(client.mixer.SetControlValue(spdif, 2)) << "a switch holds 0 or 1";
    const auto absent = MixerControlDescription::absent();
    value = 7;
    EXPECT_FALSE(client.mixer.GetControlValue(absent, value));
    EXPECT_EQ(value, 7u) << "a failed read leaves the output alone";
    EXPECT_FALSE(client.mixer.SetControlValue(absent, 1));
}

TEST(DriverMixerValues, EverythingFailsWhileClosed)
{
    SimDriver driver("default");
    MixerClient client;
    ASSERT_TRUE(client.mixer.OpenDriverMixer(nullptr));
    MixerControlDescription surround;
    ASSERT_TRUE(client.mixer.FindOutputLineControl("Surround", &surround));
    EXPECT_FALSE(client.mixer.FindSpdifInControl(nullptr)) << "no description to fill";
    EXPECT_FALSE(client.mixer.FindOutputLineControl("Surround", nullptr));
    client.mixer.CloseDriverMixer();

    auto description = MixerControlDescription::absent();
    std::uint32_t value = 7;
    EXPECT_FALSE(client.mixer.FindSpdifInControl(&description));
    EXPECT_FALSE(client.mixer.FindOutputLineControl("Surround", &description));
    EXPECT_TRUE(description.isAbsent());
    EXPECT_FALSE(client.mixer.GetControlValue(surround, value));
    EXPECT_EQ(value, 7u);
    EXPECT_FALSE(client.mixer.SetControlValue(surround, 1));
    EXPECT_EQ(driver.server.control({{"op", "mixer-get"}, {"control", surround.control.controlId}})["values"],
              nlohmann::json::array({0}));
    EXPECT_EQ(client.mixer.notificationFd(), -1);
    EXPECT_EQ(client.mixer.dispatchNotifications(), 0u);
}

bool readable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 5000) == 1;
}

TEST(DriverMixerNotifications, ChangesReachTheOpenSinkOnly)
{
    SimDriver driver("default");
    MixerClient sheet, other;
    Recorder first, second;
    ASSERT_TRUE(sheet.mixer.OpenDriverMixer(&first));
    // Opening again closes the first handle rather than losing it: its sink hears nothing more.
    ASSERT_TRUE(sheet.mixer.OpenDriverMixer(&second));
    ASSERT_TRUE(other.mixer.OpenDriverMixer(nullptr));
    MixerControlDescription center;
    ASSERT_TRUE(other.mixer.FindOutputLineControl("Center", &center));
    ASSERT_TRUE(other.mixer.SetControlValue(center, 1));

    ASSERT_TRUE(readable(sheet.mixer.notificationFd()));
    EXPECT_EQ(sheet.mixer.dispatchNotifications(), 1u);
    ASSERT_EQ(second.changes.size(), 1u);
    EXPECT_EQ(second.changes[0].handle, sheet.mixer.handle()->id());
    EXPECT_EQ(second.changes[0].controlId, center.control.controlId);
    EXPECT_TRUE(first.changes.empty());
}

} // namespace
