// Every switch of every page worked through a screen reader's toggle action against the
// simulated driver: the change reaches the driver (or the mixer, or the stored option) exactly
// as a click does, once per action; and showing what the driver holds when a page is first
// shown writes nothing back.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <optional>

#include "device_pages_fixture.h"
#include "platform/messages.h"
#include "platform/registry.h"

using applettest::defaultMachineWith;
using devicepages::SheetOnMachine;
using zelmora::CTonvanePropSheet;

namespace {

constexpr const char* kAudioKey = "Software\\Ostrel\\AC97 Audio";
constexpr const char* kTrayKey = "Software\\Ostrel\\AC97 Audio\\Brantel";

std::optional<std::uint8_t> storedByte(const char* key, const char* value)
{
    platform::Registry registry;
    auto k = registry.openKey(platform::Hive::LocalMachine, key);
    auto v = k ? k->value(value) : std::nullopt;
    if (!v || v->data.empty())
        return std::nullopt;
    return v->data[0];
}

void store(const char* key, const char* value, std::vector<std::uint8_t> bytes)
{
    platform::Registry registry;
    auto k = registry.createKey(platform::Hive::LocalMachine, key);
    ASSERT_TRUE(k);
    ASSERT_EQ(k->set(value, platform::RegType::Binary, bytes), platform::RegStatus::Ok);
}

// The sheet on a machine, with the tray companion running so that the General page's switch
// works too.
struct Applet {
    explicit Applet(const std::function<void(nlohmann::json&)>& machine) : s(defaultMachineWith(machine)) {}

    nlohmann::json driverState() { return s.a.server.control({{"op", "get-state"}})["state"]["devices"][0]; }
    QAbstractButton& show(ui::PropertyPage& page, int id)
    {
        s.sheet->setActivePage(s.sheet->indexOf(page));
        auto* button = page.control<QAbstractButton>(id);
        EXPECT_TRUE(button) << id;
        return *button;
    }
    std::size_t writes() const
    {
        std::size_t n = 0;
        for (const auto& r : s.a.server.requestLog())
            n += r.direction == sim::Direction::Set ? 1 : 0;
        return n;
    }

    platform::messages::MessagePort companion{"BrantelClass"};
    SheetOnMachine s;
};

struct Switch {
    const char* name;
    ui::PropertyPage& (*page)(CTonvanePropSheet&);
    int id;
    bool radio;
    // Property writes to the driver one change makes.
    std::size_t writes;
    // Whether what the switch stands for is on in the driver, its mixer or the stored options.
    bool (*held)(Applet&);
};

std::uint32_t mixerSwitch(Applet& a, const drvctl::MixerControlDescription& control)
{
    return a.s.mixerValue(control.control.controlId);
}

const Switch kSwitches[] = {
    {"Voice Cancellation", [](CTonvanePropSheet& s) -> ui::PropertyPage& { return s.m_sndEfctPage; }, 1003,
     false, 1, [](Applet& a) { return a.driverState()["voiceCancel"] != 0; }},
    {"Auto Gain Control", [](CTonvanePropSheet& s) -> ui::PropertyPage& { return s.m_sndEfctPage; }, 1004,
     false, 1, [](Applet& a) { return a.driverState()["agcEnable"] != 0; }},
    {"Equalizer ON", [](CTonvanePropSheet& s) -> ui::PropertyPage& { return s.m_equalizerPage; }, 1054, false,
     1, [](Applet& a) { return a.driverState()["equalizer"]["enableMask"] == 0x3FF; }},
    {"2 channels", [](CTonvanePropSheet& s) -> ui::PropertyPage& { return s.m_spkCfgPage; }, 1000, true, 1,
     [](Applet& a) { return a.driverState()["speakerMask"] == 0x3; }},
    {"4 channels", [](CTonvanePropSheet& s) -> ui::PropertyPage& { return s.m_spkCfgPage; }, 1001, true, 1,
     [](Applet& a) { return a.driverState()["speakerMask"] == 0x33; }},
    {"6 channels", [](CTonvanePropSheet& s) -> ui::PropertyPage& { return s.m_spkCfgPage; }, 1002, true, 1,
     [](Applet& a) { return a.driverState()["speakerMask"] == 0x3F; }},
    {"Synchronize phonejack switch", [](CTonvanePropSheet& s) -> ui::PropertyPage& { return s.m_spkCfgPage; },
     1044, false, 0, [](Applet&) { return storedByte(kAudioKey, "SpeakerSync") == 1; }},
    {"Line In jack", [](CTonvanePropSheet& s) -> ui::PropertyPage& { return s.m_spkCfgPage; }, 1030, false, 0,
     [](Applet& a) { return mixerSwitch(a, a.s.sheet->m_spkCfgPage.m_surroundControl) != 0; }},
    {"Mic In jack", [](CTonvanePropSheet& s) -> ui::PropertyPage& { return s.m_spkCfgPage; }, 1031, false, 0,
     [](Applet& a) { return mixerSwitch(a, a.s.sheet->m_spkCfgPage.m_centerControl) != 0; }},
    {"SPDIF-In monitor", [](CTonvanePropSheet& s) -> ui::PropertyPage& { return s.m_spdifInPage; }, 1016,
     false, 0, [](Applet& a) { return mixerSwitch(a, a.s.sheet->m_spdifInPage.m_spdifControl) != 0; }},
    {"Show icon in system tray", [](CTonvanePropSheet& s) -> ui::PropertyPage& { return s.m_generalPage; },
     1009, false, 0, [](Applet&) { return storedByte(kTrayKey, "ShowIcon").value_or(1) != 0; }},
};

// What a screen reader's "activate" does on a check box, radio button or push-like button.
void toggleAction(QAbstractButton& button)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&button);
    ASSERT_TRUE(iface && iface->actionInterface());
    const QString toggle = QAccessibleActionInterface::toggleAction();
    ASSERT_TRUE(iface->actionInterface()->actionNames().contains(toggle));
    iface->actionInterface()->doAction(toggle);
}

// Every switch off, two channels, the tray icon hidden.
void everythingOff(nlohmann::json& d)
{
    d["driver"]["voiceCancel"] = 0;
    d["driver"]["agcEnable"] = 0;
    d["driver"]["eqEnableMask"] = 0;
    d["driver"]["speakerMask"] = 0x3;
    store(kTrayKey, "ShowIcon", {0});
}

void everythingOn(nlohmann::json& d)
{
    d["driver"]["voiceCancel"] = 1;
    d["driver"]["agcEnable"] = 1;
    d["driver"]["eqEnableMask"] = 0x3FF;
    d["driver"]["speakerMask"] = 0x3F;
    for (auto& destination : d["mixer"]["destinations"])
        for (auto& source : destination["sources"])
            if (source["shortName"] == "Surround" || source["shortName"] == "Center" ||
                source["shortName"] == "SPDIF")
                source["controls"][0]["value"] = 1;
    store(kAudioKey, "SpeakerSync", {1, 0, 0, 0});
    store(kTrayKey, "ShowIcon", {1});
}

TEST(ScreenReader, EverySwitchReachesTheDriverThroughTheToggleAction)
{
    for (const Switch& sw : kSwitches) {
        // A radio starts unchosen: the six-channel one from two channels, the others from six.
        Applet a([&](nlohmann::json& d) {
            everythingOff(d);
            if (sw.radio && sw.id != 1002)
                d["driver"]["speakerMask"] = 0x3F;
        });
        ASSERT_TRUE(a.companion.isOpen());
        QAbstractButton& button = a.show(sw.page(*a.s.sheet), sw.id);
        ASSERT_FALSE(button.isChecked()) << sw.name;
        ASSERT_FALSE(sw.held(a)) << sw.name;

        for (bool wanted : {true, false}) {
            if (sw.radio && !wanted)
                break; // a chosen radio is left by choosing another
            a.s.a.server.clearRequestLog();
            toggleAction(button);
            EXPECT_EQ(button.isChecked(), wanted) << sw.name;
            EXPECT_EQ(sw.held(a), wanted) << sw.name << (wanted ? " on" : " off");
            EXPECT_EQ(a.writes(), sw.writes) << sw.name << (wanted ? " on" : " off");
        }
    }
}

TEST(ScreenReader, ShowingTheDriversStateWritesNothing)
{
    Applet a(everythingOn);
    const auto trayMessages = [&] {
        std::vector<platform::messages::Message> messages;
        a.companion.dispatch([&](const platform::messages::Message& m) { messages.push_back(m); });
        return messages;
    };
    trayMessages(); // the sheet telling its window
    for (const Switch& sw : kSwitches) {
        QAbstractButton& button = a.show(sw.page(*a.s.sheet), sw.id);
        EXPECT_EQ(button.isChecked(), sw.held(a)) << sw.name;
        EXPECT_EQ(button.isChecked(), !sw.radio || sw.id == 1002) << sw.name;
    }
    EXPECT_EQ(a.writes(), 0u);
    EXPECT_TRUE(trayMessages().empty()) << "the tray setting was only shown";
    EXPECT_EQ(storedByte(kAudioKey, "SpeakerSync"), 1);
}

} // namespace
