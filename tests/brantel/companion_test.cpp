// The companion's rules without a toolkit: what the applet's messages change, what a click and the
// menu ask for, the ShowIcon setting at start and where the started programs are.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "companion.h"
#include "platform/registry.h"
#include "programs.h"
#include "recorded_desktop.h"

using brantel::Companion;
using brantel::Message;

namespace {

using Desktop = branteltest::RecordedDesktop;

// Each row builds a companion, feeds it messages in order and compares the state they leave.
// handle must answer true for all of them, including one that changes nothing, such as a show
// while the icon is shown.
TEST(Companion, MessagesShowAndHideTheIconAndTrackTheSheet)
{
    struct Case {
        const char* name;
        bool startVisible;
        std::vector<Message> messages;
        bool visible;
        // 0 means that no sheet is open, so the message that closes a sheet carries 0 as its
        // window id.
        brantel::WindowId sheet;
        // Counts listener calls, which must follow real changes: hide then show gives 2, a
        // repeated show gives 0.
        int iconChanges;
    };
    const Case cases[] = {
        {"hide", true, {{0x405, 0, 0}}, false, 0, 1},
        {"show", false, {{0x405, 1, 0}}, true, 0, 1},
        {"show while shown changes nothing", true, {{0x405, 1, 0}}, true, 0, 0},
        {"hide then show", true, {{0x405, 0, 0}, {0x405, 1, 0}}, true, 0, 2},
        {"sheet opens", true, {{0x406, 0x3a00007, 0}}, true, 0x3a00007, 0},
        {"sheet opens and closes", true, {{0x406, 0x3a00007, 0}, {0x406, 0, 0}}, true, 0, 0},
        {"a 64-bit window id is kept whole",
         true,
         {{0x406, 0x1234567890abcdefu, 0}},
         true,
         0x1234567890abcdefu,
         0},
        {"hiding keeps the sheet", true, {{0x406, 7, 0}, {0x405, 0, 0}}, false, 7, 1},
    };
    for (const Case& c : cases) {
        Desktop desktop;
        Companion companion(c.startVisible, desktop.actions());
        int changes = 0;
        // Attached after construction, so the visibility the companion starts with is not counted
        // as a change.
        companion.setIconListener([&] { ++changes; });
        for (const Message& m : c.messages)
            EXPECT_TRUE(companion.handle(m)) << c.name;
        EXPECT_EQ(companion.iconVisible(), c.visible) << c.name;
        EXPECT_EQ(companion.sheet(), c.sheet) << c.name;
        EXPECT_EQ(changes, c.iconChanges) << c.name;
        EXPECT_TRUE(desktop.calls.empty()) << c.name << ": messages start nothing";
    }
}

// A refused message must return false and also leave the icon, the sheet and the listener
// untouched.
TEST(Companion, MessagesItDoesNotKnowChangeNothing)
{
    // The rows sit close to the accepted messages on purpose. A comparison of the low 16 bits
    // alone would take 0x80000405 for 0x405, and one that treats any nonzero argument as "show"
    // would accept 2.
    const Message ignored[] = {
        {0x405, 2, 0},       // neither show nor hide
        {0x405, ~0ull, 0},   //
        {0x404, 0, 0},       // the neighbours of its two messages
        {0x407, 5, 0},       //
        {0x5, 0, 0},         // the user-message offset without the base
        {0x80000405u, 1, 0}, // high bits set
    };
    for (const Message& m : ignored) {
        Desktop desktop;
        Companion companion(true, desktop.actions());
        // Gives the companion a sheet first, so that a wrongly handled message which clears or
        // replaces it, such as 0x407 with 5, shows up against 42.
        ASSERT_TRUE(companion.handle({0x406, 42, 0}));
        int changes = 0;
        companion.setIconListener([&] { ++changes; });
        EXPECT_FALSE(companion.handle(m)) << std::hex << m.message << " " << m.wparam;
        EXPECT_TRUE(companion.iconVisible());
        EXPECT_EQ(companion.sheet(), 42u);
        EXPECT_EQ(changes, 0);
    }
}

TEST(Companion, ClickRaisesTheOpenSheetElseOpensTheControlPanel)
{
    struct Case {
        const char* name;
        std::vector<Message> messages;
        // What the recorded desktop answers to a raise; false makes the companion fall back to the
        // control panel.
        bool raiseWorks;
        std::vector<std::string> calls;
    };
    // The lists are compared in order, so the failed raise must come before the control panel:
    // "raise 99", then "control panel".
    const Case cases[] = {
        {"no sheet", {}, true, {"control panel"}},
        {"sheet open", {{0x406, 99, 0}}, true, {"raise 99"}},
        {"sheet closed again", {{0x406, 99, 0}, {0x406, 0, 0}}, true, {"control panel"}},
        {"sheet that cannot be raised here", {{0x406, 99, 0}}, false, {"raise 99", "control panel"}},
        {"icon hidden: a click still works", {{0x405, 0, 0}, {0x406, 5, 0}}, true, {"raise 5"}},
    };
    for (const Case& c : cases) {
        Desktop desktop;
        desktop.raiseWorks = c.raiseWorks;
        Companion companion(true, desktop.actions());
        for (const Message& m : c.messages)
            companion.handle(m);
        companion.iconClicked();
        EXPECT_EQ(desktop.calls, c.calls) << c.name;
    }
}

TEST(Companion, MenuChoicesAndMissingActions)
{
    Desktop desktop;
    Companion companion(true, desktop.actions());
    companion.openPlayer();
    companion.openControlPanel();
    EXPECT_EQ(desktop.calls, (std::vector<std::string>{"player", "control panel"}));

    // With no actions set, the companion still has a sheet, 3, so the click goes through the raise
    // step as well as the fallback, and both must cope with an empty action.
    Companion bare(true, {});
    bare.handle({0x406, 3, 0});
    bare.iconClicked(); // nothing to call: nothing happens, nothing breaks
    bare.openPlayer();
}

TEST(Companion, ShowIconSettingAtStart)
{
    struct Case {
        const char* name;
        bool createKey;
        // nullopt leaves the value out, whereas an empty vector stores a value of zero bytes; the
        // companion must read both as shown.
        std::optional<std::vector<std::uint8_t>> stored;
        platform::RegType type;
        bool shown;
    };
    const auto binary = platform::RegType::Binary;
    // A single zero byte is the one stored form here that hides the icon. Data of another length
    // counts as no setting, so even two or four zero bytes leave it shown.
    const Case cases[] = {
        {"no key", false, std::nullopt, binary, true},
        {"key without the value", true, std::nullopt, binary, true},
        {"0", true, std::vector<std::uint8_t>{0}, binary, false},
        {"1", true, std::vector<std::uint8_t>{1}, binary, true},
        {"two bytes do not fit", true, std::vector<std::uint8_t>{0, 0}, binary, true},
        {"empty", true, std::vector<std::uint8_t>{}, binary, true},
        {"a DWORD 0 is four bytes", true, std::vector<std::uint8_t>{0, 0, 0, 0}, platform::RegType::Dword,
         true},
    };
    for (const Case& c : cases) {
        platform::Registry registry;
        ASSERT_TRUE(registry.isOpen());
        // Stored settings outlast the Registry object, so without this a value from an earlier row
        // would leak into the next, and the "no key" row would depend on what ran before.
        registry.deleteKey(platform::Hive::LocalMachine, brantel::kSettingsKey);
        if (c.createKey) {
            auto key = registry.createKey(platform::Hive::LocalMachine, brantel::kSettingsKey);
            ASSERT_TRUE(key);
            if (c.stored) {
                ASSERT_EQ(key->set(brantel::kShowIconValue, c.type, *c.stored), platform::RegStatus::Ok);
            }
        }
        EXPECT_EQ(brantel::readShowIcon(registry), c.shown) << c.name;
    }
}

// The two directories differ, so an applet path wrongly built from the program directory, or the
// reverse, fails the comparison.
TEST(Companion, ProgramsSitBesideItAndTheAppletWhereTheLayoutKeepsIt)
{
    platform::InstallLayout installed;
    installed.kind = platform::LayoutKind::Installed;
    installed.programDir = "/usr/bin";
    installed.appletDir = "/usr/lib/x86_64-linux-gnu/ostrel";
    const auto programs = brantel::locatePrograms(installed);
    EXPECT_EQ(programs.controlPanelHost, "/usr/bin/cplhost");
    EXPECT_EQ(programs.player, "/usr/bin/tumbel");
    EXPECT_EQ(programs.applet, "/usr/lib/x86_64-linux-gnu/ostrel/zelmora.cpl");
}

} // namespace
