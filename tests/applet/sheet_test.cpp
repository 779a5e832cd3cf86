// CTonvanePropSheet: the page set and order per machine, the buttons, the mixer kept open with
// its changes reaching only pages whose windows exist, and the companion told about the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTabBar>
#include <poll.h>

#include "applet_fixture.h"
#include "platform/messages.h"
#include "tonvane_prop_sheet.h"

using applettest::AppletOnMachine;
using applettest::defaultMachineWith;
using applettest::machinePath;

namespace {

QStringList tabTitles(const zelmora::CTonvanePropSheet& sheet)
{
    QStringList titles;
    for (int i = 0; i < sheet.tabs().count(); ++i)
        titles << sheet.tabs().tabText(i);
    return titles;
}

// Dispatching takes the messages off the port, so a second call returns just what has arrived
// since the first.
std::vector<platform::messages::Message> received(platform::messages::MessagePort& port)
{
    std::vector<platform::messages::Message> messages;
    port.dispatch([&](const platform::messages::Message& m) { messages.push_back(m); });
    return messages;
}

struct PageSetCase {
    const char* name;
    // A function rather than a path, so that the machine description is made inside the running
    // test and not while the cases are being registered.
    std::function<std::filesystem::path()> machine;
    QStringList titles;
};

class PageSetTest : public ::testing::TestWithParam<PageSetCase> {};

TEST_P(PageSetTest, TheMachineDecidesWhichPagesTheSheetHas)
{
    AppletOnMachine a(GetParam().machine());
    ASSERT_EQ(a.send(cpl::CPL_INIT), 1);
    zelmora::CTonvanePropSheet sheet(a.applet.context(), "caption");
    sheet.create();
    EXPECT_EQ(tabTitles(sheet), GetParam().titles);
    EXPECT_FALSE(a.applet.context().mixer.handle() == nullptr) << "open while the sheet lives";
    sheet.destroyWindow();
}

// Two separate conditions show here: the speaker pages depend on the codec id, "SPDIF-In" on the
// mixer's sources. The unknown codec loses the former and keeps the latter, the eight-source
// machine does the reverse, and the first changed machine loses both.
INSTANTIATE_TEST_SUITE_P(
    Machines, PageSetTest,
    ::testing::Values(PageSetCase{"default",
                                  [] { return machinePath("default"); },
                                  {"Sound Effect", "Equalizer", "Speaker Configuration", "Speaker Test",
                                   "SPDIF-In", "General"}},
                      PageSetCase{"zq5_without_spdif",
                                  [] {
                                      return defaultMachineWith([](nlohmann::json& d) {
                                          d["driver"]["codecVendorId"] = {"0x5A51", "0x4714", "0x0013"};
                                          // Relies on the SPDIF source being the last one in
                                          // destination 1; a source added after it would be
                                          // removed instead.
                                          auto& sources = d["mixer"]["destinations"][1]["sources"];
                                          sources.erase(sources.size() - 1); // the SPDIF source
                                      });
                                  },
                                  {"Sound Effect", "Equalizer", "General"}},
                      PageSetCase{
                          "eight_recording_sources",
                          [] { return machinePath("mixer-eight-sources"); },
                          {"Sound Effect", "Equalizer", "Speaker Configuration", "Speaker Test", "General"}},
                      PageSetCase{"unknown_codec_with_spdif",
                                  [] {
                                      return defaultMachineWith([](nlohmann::json& d) {
                                          d["driver"]["codecVendorId"] = {"0x1234", "0x5678", "0x0000"};
                                      });
                                  },
                                  {"Sound Effect", "Equalizer", "SPDIF-In", "General"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TonvaneSheetTest, OnlyACentredOkShowsAndTheControlsAreFound)
{
    AppletOnMachine a(machinePath("default"));
    ASSERT_EQ(a.send(cpl::CPL_INIT), 1);
    zelmora::CTonvanePropSheet sheet(a.applet.context(), "Ostrel AC97 Audio Configuration");
    sheet.create();
    // isVisible() is false for a widget whose window is not shown, so without this call the checks
    // for the two hidden buttons would pass whatever the sheet did.
    sheet.show();
    QPushButton* ok = sheet.button(ui::PropertySheet::kOkId);
    EXPECT_TRUE(ok->isVisible());
    EXPECT_FALSE(sheet.button(ui::PropertySheet::kCancelId)->isVisible());
    EXPECT_FALSE(sheet.button(ui::PropertySheet::kApplyId)->isVisible());
    const int left = ok->x();
    // The free space to the right of the button. With 101 pixels to share, one side gets 50 and
    // the other 51, hence the tolerance of 1.
    const int right = sheet.width() - (ok->x() + ok->width());
    EXPECT_LE(std::abs(left - right), 1) << "centred to the pixel (integer division)";

    // Neither of these pages has been opened yet, so their controls must be found when the sheet
    // is created, not when a page gets its window.
    EXPECT_FALSE(sheet.m_spdifInPage.m_spdifControl.isAbsent());
    EXPECT_EQ(sheet.m_spdifInPage.m_spdifControl.size, drvctl::kMixerControlRecordSize);
    EXPECT_FALSE(sheet.m_spkCfgPage.m_surroundControl.isAbsent());
    EXPECT_FALSE(sheet.m_spkCfgPage.m_centerControl.isAbsent());
    sheet.destroyWindow();
}

TEST(TonvaneSheetTest, MissingSpeakerSwitchesAreMarkedAbsent)
{
    AppletOnMachine a(defaultMachineWith([](nlohmann::json& d) {
        auto& sources = d["mixer"]["destinations"][0]["sources"];
        // The sources to keep are copied to a new array, since erasing inside the range-for would
        // invalidate its iterators.
        nlohmann::json kept = nlohmann::json::array();
        for (auto& s : sources)
            if (s["shortName"] != "Center")
                kept.push_back(s);
        sources = kept;
    }));
    ASSERT_EQ(a.send(cpl::CPL_INIT), 1);
    zelmora::CTonvanePropSheet sheet(a.applet.context(), "caption");
    sheet.create();
    // One missing switch must not take the other with it: surround is still found, while the
    // absent one holds the id 0xFFFFFFFF.
    EXPECT_FALSE(sheet.m_spkCfgPage.m_surroundControl.isAbsent());
    EXPECT_TRUE(sheet.m_spkCfgPage.m_centerControl.isAbsent());
    EXPECT_EQ(sheet.m_spkCfgPage.m_centerControl.control.controlId, 0xFFFFFFFFu);
    sheet.destroyWindow();
}

TEST(TonvaneSheetTest, MixerChangesReachOnlyPagesWithWindows)
{
    AppletOnMachine a(machinePath("default"));
    ASSERT_EQ(a.send(cpl::CPL_INIT), 1);
    zelmora::CTonvanePropSheet sheet(a.applet.context(), "caption");
    sheet.create();
    const std::uint32_t spdifId = sheet.m_spdifInPage.m_spdifControl.control.controlId;

    // Another program flips the S/PDIF monitor switch.
    auto other = a.mixers->open(a.applet.context().mixer.mixerId(), nullptr);
    ASSERT_TRUE(other.ok());
    // Writes through the second handle, then expects exactly one notification. The callers
    // alternate 1, 0, 1, so each call changes the value. A failed ASSERT in here leaves the
    // lambda, not the test, which then runs on.
    const auto flip = [&](std::uint32_t value) {
        const std::uint32_t values[] = {value};
        ASSERT_EQ(other.value->setValues(spdifId, 1, 0, values), platform::MixerResult::Success);
        // Wait for the change on the sheet's notification descriptor, then deliver it.
        pollfd ready{a.applet.context().mixer.notificationFd(), POLLIN, 0};
        ASSERT_EQ(::poll(&ready, 1, 10000), 1);
        EXPECT_EQ(a.applet.context().mixer.dispatchNotifications(), 1u);
    };

    // The notification is dispatched, yet neither page counts it, because create() alone makes no
    // window for them.
    flip(1);
    EXPECT_EQ(sheet.m_spdifInPage.mixerChangesSeen(), 0) << "no window yet";
    EXPECT_EQ(sheet.m_spkCfgPage.mixerChangesSeen(), 0);

    sheet.setActivePage(sheet.indexOf(sheet.m_spdifInPage));
    flip(0);
    EXPECT_EQ(sheet.m_spdifInPage.mixerChangesSeen(), 1);
    EXPECT_EQ(sheet.m_spkCfgPage.mixerChangesSeen(), 0);

    sheet.setActivePage(sheet.indexOf(sheet.m_spkCfgPage));
    flip(1);
    // The S/PDIF page still counts after another page has become active: what matters is that its
    // window exists. The speaker page counts too, although the switch is not its own, so a change
    // is passed on without regard to whose control it is.
    EXPECT_EQ(sheet.m_spdifInPage.mixerChangesSeen(), 2);
    EXPECT_EQ(sheet.m_spkCfgPage.mixerChangesSeen(), 1);

    // In a running sheet the event loop delivers them.
    const std::uint32_t values[] = {0};
    ASSERT_EQ(other.value->setValues(spdifId, 1, 0, values), platform::MixerResult::Success);
    // Each pass sleeps until an event arrives, and the loop ends once the count leaves 2. The
    // limit is on passes, not on time.
    for (int i = 0; i < 100 && sheet.m_spdifInPage.mixerChangesSeen() == 2; ++i)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(sheet.m_spdifInPage.mixerChangesSeen(), 3);
    sheet.destroyWindow();
}

TEST(TonvaneSheetTest, DoubleClickRunsTheSheetAndTellsTheCompanionItsWindowThenZero)
{
    AppletOnMachine a(machinePath("default"));
    platform::messages::MessagePort companion("BrantelClass");
    ASSERT_TRUE(companion.isOpen()) << companion.error();
    ASSERT_EQ(a.send(cpl::CPL_INIT), 1);

    std::uint64_t window = 0;
    std::vector<platform::messages::Message> whileOpen;
    // CPL_DBLCLK returns after the sheet has closed, so what holds for an open sheet is checked in
    // this callback. It must also close the sheet, or the send below would not come back.
    a.applet.sheetOpened = [&](zelmora::CTonvanePropSheet& sheet) {
        window = sheet.windowHandle();
        // Emptying the port while the sheet is open keeps the message with the window handle apart
        // from the closing one.
        whileOpen = received(companion);
        EXPECT_TRUE(a.applet.context().mixer.isOpen());
        sheet.close();
    };
    EXPECT_EQ(a.send(cpl::CPL_DBLCLK), 0);
    // A zero handle would make the opening message equal to the closing one, {0x406, 0, 0}.
    ASSERT_NE(window, 0u);
    EXPECT_EQ(whileOpen, (std::vector<platform::messages::Message>{{0x406, window, 0}}));
    EXPECT_EQ(received(companion), (std::vector<platform::messages::Message>{{0x406, 0, 0}}));
    EXPECT_FALSE(a.applet.context().mixer.isOpen()) << "closed with the sheet";
}

TEST(TonvaneSheetTest, WithoutTheCompanionNothingIsPosted)
{
    AppletOnMachine a(machinePath("default"));
    ASSERT_EQ(a.send(cpl::CPL_INIT), 1);
    // Shows that a sheet really opened; an empty port would otherwise prove nothing.
    bool shown = false;
    a.applet.sheetOpened = [&](zelmora::CTonvanePropSheet& sheet) {
        shown = true;
        sheet.close();
    };
    EXPECT_EQ(a.send(cpl::CPL_DBLCLK), 0);
    EXPECT_TRUE(shown);
    // Registering now finds no message left over from the sheet.
    platform::messages::MessagePort late("BrantelClass");
    EXPECT_TRUE(received(late).empty());
}

} // namespace
