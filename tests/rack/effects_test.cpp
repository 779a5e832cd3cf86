// The effects panel on both roads: through the driver's property channel (checked in the
// simulated driver's request log and state) and, without the driver, through the special mixer
// lines (checked by another client on the same mixer, as `ostrelctl mixer` would see them).

#include <poll.h>

#include <QAccessible>
#include <QMenu>
#include <QRadioButton>
#include <algorithm>

#include "drvctl/property_sets.h"
#include "mixer_client.h"
#include "rack_fixture.h"
#include "skin_layout.h"
#include "ui/menu_builder.h"

using namespace racktest;

namespace {

// Runs the panel on simulated machines chosen by name: "default" has the driver, "rack-mixer-road"
// leaves just the mixer lines and "no-devices" has neither. The fixture's rack and view are null
// until start() or the test itself builds them. Tests then press buttons and the key slider, call
// OnTick() where the panel must read or redraw, and compare its members with what the simulated
// card reports. writes() empties the request log as it reads it, so each comparison covers the
// steps since the previous one.
constexpr int kVoiceButton = 1007;
constexpr int kEnvironmentButton = 1008;
// Menu command ids, as choose() takes them, not the numbers the driver gets: choosing 40009 sends
// preset 7. The two ids are 19 apart, like the items' positions 7 and 26 in the menu.
constexpr int kConcertHall = 40009;
constexpr int kNone = 40028;

// A write the rack sent to the driver: property set, id and the value as a 32-bit integer.
struct Write {
    platform::Guid set;
    std::uint32_t id;
    std::int32_t value;
    // Lets EXPECT_EQ compare whole vectors of writes, so a test checks their order and number as
    // well as their values.
    friend bool operator==(const Write&, const Write&) = default;
};

// GoogleTest prints a failed comparison through this operator. It is found by argument-dependent
// lookup, so it has to stay in the namespace of Write.
std::ostream& operator<<(std::ostream& out, const Write& w)
{
    return out << "{" << w.set.toString() << " id " << w.id << " value " << w.value << "}";
}

// This and the next three helpers build the writes the tests expect.
// StartUpShowsTheCardsStateOnEitherRoad also uses them to set the card before the panel starts.
Write eaxEnable(std::int32_t on)
{
    return {drvctl::PROPSETID_Ostrel_EaxOption, drvctl::PROPERTY_Ostrel_EaxEnable, on};
}
Write environment(std::int32_t preset)
{
    return {drvctl::DSPROPSETID_EAX20_ListenerProperties, drvctl::DSPROPERTY_EAXLISTENER_ENVIRONMENT, preset};
}
Write voiceCancel(std::int32_t on)
{
    return {drvctl::PROPSETID_Ostrel_Karaoke, drvctl::PROPERTY_Ostrel_VoiceCancel, on};
}
Write pitchShift(std::int32_t key)
{
    return {drvctl::PROPSETID_Ostrel_Karaoke, drvctl::PROPERTY_Ostrel_PitchShift, key};
}

// A mixer listener beside the player, as the control panel is one.
struct MixerListener final : platform::MixerNotificationSink {
    // The default member initializers run before this body, so mixers is ready here. Because
    // mixers is declared ahead of handle, the handle is destroyed first.
    MixerListener() { handle = mixers->open(0, this).value; }
    void mixerControlChanged(const platform::MixerControlChange& change) override
    {
        heard.push_back(change.controlId);
    }
    // Waits, up to a deadline, until a change of `control` arrives.
    bool hears(std::uint32_t control)
    {
        // Nothing is removed from heard, so a change that came in while waiting for another
        // control is still found, and callers may ask in any order.
        while (std::find(heard.begin(), heard.end(), control) == heard.end()) {
            // poll() ignores a descriptor of -1. Without a handle the wait therefore runs out
            // after 5000 ms and returns false, and the null handle is never dispatched.
            pollfd p{handle ? handle->notificationFd() : -1, POLLIN, 0};
            if (::poll(&p, 1, 5000) != 1)
                return false;
            handle->dispatchNotifications();
        }
        return true;
    }

    std::unique_ptr<platform::Mixers> mixers = platform::makeRuntimeDirMixers(testsupport::sandbox().runtime);
    std::unique_ptr<platform::MixerHandle> handle;
    std::vector<std::uint32_t> heard;
};

// The panel on one machine, started, with helpers for both roads.
struct Effects : ::testing::Test {
    // Held by pointer so that one test can go through several machines in turn.
    std::unique_ptr<RackOnMachine> rack;
    tumbel::CVorlaneView* view = nullptr;

    void start(const std::string& machine)
    {
        rack = std::make_unique<RackOnMachine>(machine);
        view = &rack->start();
        // Drops the requests made during start-up, so that the first writes() call returns just
        // what the test caused.
        rack->server.clearRequestLog();
    }

    tumbel::RackState& state() { return view->state(); }

    void pressKeySlider(int y)
    {
        // Press and release fall on the same pixel, so the key comes from the press alone and no
        // drag is left open for the next step.
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(155, y));
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(155, y));
    }

    // The 4-byte writes the rack sent since the log was last cleared, minus the listener flags
    // that go with every environment.
    std::vector<Write> writes()
    {
        std::vector<Write> out;
        for (const sim::LoggedRequest& r : rack->server.requestLog()) {
            // Reads of properties and values of other sizes are skipped; the writes compared here
            // are all 32-bit integers.
            if (r.direction != sim::Direction::Set || r.value.size() != 4)
                continue;
            if (r.set == drvctl::DSPROPSETID_EAX20_ListenerProperties &&
                r.id == drvctl::DSPROPERTY_EAXLISTENER_FLAGS)
                continue;
            std::int32_t v = 0;
            // The bytes are little-endian, so the loop starts at the highest. Key -4 is logged as
            // fc ff ff ff and builds up to 0xfffffffc, which casts back to -4. Shifting as
            // unsigned keeps the sign bit out of the arithmetic.
            for (int i = 3; i >= 0; --i)
                v = static_cast<std::int32_t>((static_cast<std::uint32_t>(v) << 8) |
                                              r.value[static_cast<std::size_t>(i)]);
            out.push_back({r.set, r.id, v});
        }
        rack->server.clearRequestLog();
        return out;
    }

    nlohmann::json driverState()
    {
        return rack->server.control({{"op", "get-state"}})["state"]["devices"][0];
    }

    // Opens the environment menu; the texts of its items and the position of the marked one.
    std::pair<QStringList, int> openEnvironmentMenu()
    {
        // The menu is still open when this returns, so the caller goes on with choose() or closes
        // it. It is opened afresh on each call, which makes the mark reflect the present state.
        view->OnCommand(kEnvironmentButton);
        QMenu* menu = view->environmentMenu();
        if (!menu) {
            ADD_FAILURE() << "no environment menu";
            return {};
        }
        QStringList texts;
        // Stays -1 when no item is checked, which cannot be mistaken for a position in the menu.
        int marked = -1;
        const QList<QAction*> items = ui::menuItems(*menu);
        for (int i = 0; i < items.size(); ++i) {
            texts << items[i]->text();
            if (items[i]->isChecked())
                marked = i;
        }
        return {texts, marked};
    }

    // Clicks the item of `command` in the open environment menu, as the user would.
    void choose(int command)
    {
        QMenu* menu = view->environmentMenu();
        // A failed ASSERT leaves this helper only; the calling test carries on with its next
        // statement.
        ASSERT_NE(menu, nullptr);
        QAction* item = ui::menuCommand(*menu, command);
        ASSERT_NE(item, nullptr) << command;
        QRadioButton* cell = nullptr;
        // The menu shows its items as radio buttons, and the text is what ties a button to its
        // action. Clicking the button tests the path a user takes, where triggering the action
        // would bypass it.
        for (QRadioButton* button : menu->findChildren<QRadioButton*>())
            if (button->text() == item->text())
                cell = button;
        ASSERT_NE(cell, nullptr) << command;
        QTest::mouseClick(cell, Qt::LeftButton);
        EXPECT_FALSE(menu->isVisible());
        // Runs what the click left queued before the caller looks at the writes or the state.
        QCoreApplication::processEvents();
    }

    // The panel shows at `at` the skin's picture at `from`.
    bool shows(QPoint at, QSize size, QPoint from)
    {
        // An exact comparison of pixels: the region must have been copied unchanged from the skin,
        // and its size is the same on both sides.
        return view->display().panel().copy(QRect(at, size)) == view->skin().image().copy(QRect(from, size));
    }
};

} // namespace

// --- Driver road -------------------------------------------------------------------------------

TEST_F(Effects, EnvironmentMenuMarksWhatTheDriverDoes)
{
    start("default");
    ASSERT_TRUE(state().m_bDriver);
    ASSERT_EQ(driverState()["eaxEnable"], 0);

    auto [texts, marked] = openEnvironmentMenu();
    // 26 presets at positions 0 to 25, then "None" at 26. The driver's switch is off at the start,
    // so "None" carries the mark whatever preset is stored.
    ASSERT_EQ(texts.size(), 27);
    EXPECT_EQ(texts[0], "Generic");
    EXPECT_EQ(texts[7], "Concert Hall");
    EXPECT_EQ(texts[26], "None");
    EXPECT_EQ(marked, 26);
    EXPECT_EQ(view->environmentMenu()->pos(), view->mapToGlobal(QPoint(180, 110)));

    choose(kConcertHall);
    // The switch goes on before the preset is sent, and the comparison holds the panel to that
    // order. The listener flags sent along are left out by writes().
    EXPECT_EQ(writes(), (std::vector<Write>{eaxEnable(1), environment(7)}));
    EXPECT_EQ(state().m_nEnvironment, 7);
    EXPECT_EQ(driverState()["eaxEnable"], 1);
    EXPECT_EQ(openEnvironmentMenu().second, 7);

    // "None" switches processing off and leaves the preset in the driver.
    choose(kNone);
    EXPECT_EQ(writes(), (std::vector<Write>{eaxEnable(0)}));
    EXPECT_EQ(state().m_nEnvironment, -1);
    EXPECT_EQ(driverState()["eaxEnable"], 0);
    EXPECT_EQ(driverState()["listener"]["environment"], 7);
    // The stored preset is still 7, but the mark follows the switch first and so falls on "None".
    EXPECT_EQ(openEnvironmentMenu().second, 26);
    view->environmentMenu()->close();
}

TEST_F(Effects, AScreenReaderReadsTheEnvironmentMenuAndChoosesFromIt)
{
    start("default");
    view->OnCommand(kEnvironmentButton);
    ASSERT_NE(view->environmentMenu(), nullptr);
    // Becomes null if the menu is deleted while events run, so the later check accepts a menu that
    // is hidden as well as one that is gone.
    const QPointer<QMenu> menu = view->environmentMenu();
    const QList<QAction*> actions = ui::menuItems(*menu);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(menu.data());
    ASSERT_TRUE(read);
    ASSERT_EQ(read->childCount(), 27) << "every preset and None, not one item without words";
    QAccessibleInterface* concertHall = nullptr;
    for (int i = 0; i < read->childCount(); ++i) {
        QAccessibleInterface* item = read->child(i);
        EXPECT_EQ(item->role(), QAccessible::MenuItem) << i;
        EXPECT_EQ(item->text(QAccessible::Name), actions[i]->text()) << i;
        EXPECT_TRUE(item->state().checkable) << i;
        EXPECT_EQ(item->state().checked, i == 26) << i; // "None": the driver's environment is off
        if (item->text(QAccessible::Name) == "Concert Hall")
            concertHall = item;
    }
    ASSERT_TRUE(concertHall && concertHall->actionInterface());
    // Presses the item through the accessibility interface, with no pointer event involved. The
    // writes that follow must equal those of a mouse click on the same item.
    concertHall->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();
    EXPECT_FALSE(menu && menu->isVisible());
    EXPECT_EQ(writes(), (std::vector<Write>{eaxEnable(1), environment(7)}));
    EXPECT_EQ(state().m_nEnvironment, 7);
    EXPECT_EQ(openEnvironmentMenu().second, 7);
    view->environmentMenu()->close();
}

TEST_F(Effects, ADriverGoneAwayChangesTheMembersOnly)
{
    start("default");
    view->OnCommand(kEnvironmentButton);
    choose(kConcertHall);
    // Up to here the driver has taken the switch at 1 and preset 7. These are the values the menu
    // falls back on at the end, after the later commands have failed to arrive.
    rack->server.stop();

    const bool voice = state().m_bVoiceCancel;
    view->OnCommand(kVoiceButton);
    view->OnCommand(kEnvironmentButton);
    choose(kNone);
    pressKeySlider(75);
    EXPECT_EQ(state().m_nEnvironment, -1);
    EXPECT_EQ(state().m_nKeyShift, 4);
    EXPECT_NE(state().m_bVoiceCancel, voice);
    // Nothing reached the driver, so the menu still shows what it last did.
    EXPECT_EQ(view->driver().eaxSwitchMirror(), 1);
    EXPECT_EQ(openEnvironmentMenu().second, 7);
    view->environmentMenu()->close();
}

TEST_F(Effects, StatusGroupNamesTheDriversPreset)
{
    start("default");
    view->OnCommand(kEnvironmentButton);
    choose(kConcertHall);
    // The preset's name is drawn by the tick, so the picture is compared only after one.
    view->OnTick();
    EXPECT_TRUE(
        shows(tumbel::layout::kPresetAt, tumbel::layout::kPresetNameSize, tumbel::layout::presetName(7)));

    view->OnCommand(kEnvironmentButton);
    choose(kNone);
    view->OnTick();
    EXPECT_TRUE(
        shows(tumbel::layout::kPresetAt, tumbel::layout::kPresetNameSize, tumbel::layout::kNoPresetName));
}

TEST_F(Effects, VoiceSuppressionTwiceReturnsOnTheDriver)
{
    start("default");
    // Read rather than assumed, so the test holds for either starting value. From false, the two
    // presses must write 1 and then 0.
    const bool before = state().m_bVoiceCancel;
    view->OnCommand(kVoiceButton);
    EXPECT_NE(state().m_bVoiceCancel, before);
    EXPECT_EQ(driverState()["voiceCancel"], before ? 0 : 1);
    view->OnCommand(kVoiceButton);
    EXPECT_EQ(state().m_bVoiceCancel, before);
    EXPECT_EQ(driverState()["voiceCancel"], before ? 1 : 0);
    EXPECT_EQ(writes(), (std::vector<Write>{voiceCancel(before ? 0 : 1), voiceCancel(before ? 1 : 0)}));
}

// --- Key slider, both roads ---------------------------------------------------------------------

struct KeyCase {
    int y;
    int key;
    std::uint32_t fader;
};
// The fader runs from 0 at key -4 to 65535 at +4, eight steps in all. 25186 * 8 / 65535 is about
// 3.07 steps above the bottom, which is key -1. Presses at 95 and 100 share one fader value, so it
// follows the whole key and not the exact pixel.
constexpr KeyCase kKeyCases[] = {
    {75, 4, 65535}, {95, 0, 32896}, {100, 0, 32896}, {101, -1, 25186}, {115, -4, 0},
};

TEST_F(Effects, KeySliderSendsTheKeyToTheDriver)
{
    start("default");
    for (const KeyCase& c : kKeyCases) {
        pressKeySlider(c.y);
        EXPECT_EQ(state().m_nKeyShift, c.key) << "y " << c.y;
        // Exactly one write for each press, even if the key stays the same: 95 and then 100 both
        // give key 0, and the second press sends it again.
        EXPECT_EQ(writes(), std::vector<Write>{pitchShift(c.key)}) << "y " << c.y;
        EXPECT_EQ(driverState()["pitchShift"], c.key) << "y " << c.y;
    }
}

TEST_F(Effects, KeySliderSetsTheMixersKeyFader)
{
    start("rack-mixer-road");
    // Reads the fader through a client of its own, so the value has to have reached the mixer and
    // not just the panel's members.
    OtherClient other;
    for (const KeyCase& c : kKeyCases) {
        pressKeySlider(c.y);
        EXPECT_EQ(state().m_nKeyShift, c.key) << "y " << c.y;
        EXPECT_EQ(other.get("Karaoke/Key", "Key"), std::vector<std::uint32_t>{c.fader}) << "y " << c.y;
        // The tick reads the fader back as the same key.
        view->OnTick();
        EXPECT_EQ(state().m_nKeyShift, c.key) << "y " << c.y;
    }
}

// --- Mixer road ---------------------------------------------------------------------------------

TEST_F(Effects, StartUpReadsTheMixerAndUnmutesTheKaraokeLine)
{
    start("rack-mixer-road");
    EXPECT_FALSE(state().m_bDriver);
    // Effects do not depend on the driver being there; the "no-devices" machine reports them as
    // available too.
    EXPECT_TRUE(state().m_bEffects);
    ASSERT_NE(view->rackMixer(), nullptr);
    EXPECT_TRUE(view->rackMixer()->isInitialised());
    // The machine starts with stadium, voice cancellation on and key +3.
    EXPECT_EQ(state().m_nEnvironment, 3);
    EXPECT_TRUE(state().m_bVoiceCancel);
    EXPECT_EQ(state().m_nKeyShift, 3);
    OtherClient other;
    EXPECT_EQ(other.get("Karaoke", "Mute"), std::vector<std::uint32_t>{0});
}

TEST_F(Effects, EnvironmentButtonStepsThroughTheFourModes)
{
    start("rack-mixer-road");
    OtherClient other;
    view->OnCommand(kEnvironmentButton); // stadium -> off
    // The ring runs 0, 1, 2, 3 and back to 0. Starting the table from off lets its four rows cover
    // each mode once, with the step from 3 to 0 last.
    ASSERT_EQ(state().m_nEnvironment, 0);

    struct Step {
        int mode;
        // Exactly one of the three is set, in the off mode too, where pub is selected. Off can
        // therefore be told only by the mute.
        std::vector<std::uint32_t> selector; // hall, pub, stadium
        std::uint32_t mute;
    } steps[] = {
        {1, {1, 0, 0}, 0},
        {2, {0, 1, 0}, 0},
        {3, {0, 0, 1}, 0},
        {0, {0, 1, 0}, 1},
    };
    for (const Step& s : steps) {
        view->OnCommand(kEnvironmentButton);
        EXPECT_EQ(state().m_nEnvironment, s.mode);
        EXPECT_EQ(other.get("Effect", "Environment"), s.selector) << "mode " << s.mode;
        EXPECT_EQ(other.get("Effect", "Mute"), std::vector<std::uint32_t>{s.mute}) << "mode " << s.mode;
        // On this road the button steps through the modes directly and opens no menu.
        EXPECT_EQ(view->environmentMenu(), nullptr);
        // What was written reads back unchanged on the next tick.
        view->OnTick();
        EXPECT_EQ(state().m_nEnvironment, s.mode);
    }
}

TEST_F(Effects, VoiceSuppressionTwiceReturnsOnTheMixer)
{
    start("rack-mixer-road");
    OtherClient other;
    view->OnCommand(kVoiceButton);
    // This machine starts with voice cancellation on, so the first press turns it off and the
    // second brings it back.
    EXPECT_FALSE(state().m_bVoiceCancel);
    EXPECT_EQ(other.get("Karaoke", "Voice Cancel"), std::vector<std::uint32_t>{0});
    view->OnCommand(kVoiceButton);
    EXPECT_TRUE(state().m_bVoiceCancel);
    EXPECT_EQ(other.get("Karaoke", "Voice Cancel"), std::vector<std::uint32_t>{1});
}

TEST_F(Effects, AnotherClientsChangeShowsAfterATick)
{
    start("rack-mixer-road");
    OtherClient other;
    other.set("Effect", "Environment", {1, 0, 0});
    other.set("Karaoke", "Voice Cancel", {0});
    // 16705 * 8 / 65535 is about 2.04 steps above the bottom key of -4, so the tick must read it
    // as -2.
    other.set("Karaoke/Key", "Key", {16705});
    view->OnTick();
    EXPECT_EQ(state().m_nEnvironment, 1);
    EXPECT_FALSE(state().m_bVoiceCancel);
    // The slider moves 5 pixels for each key, with +2 at y 85 and 0 at y 95. Key -2 is thus
    // centred on 105, and the top edge of the knob lies at 100, the point compared next.
    EXPECT_EQ(state().m_nKeyShift, -2);
    // The knob follows in the same tick; the labels, drawn before the read, on the next.
    EXPECT_TRUE(shows(QPoint(150, 100), tumbel::layout::kKnobSize, tumbel::layout::kKnob[1]));
    view->OnTick();
    using namespace tumbel::layout;
    EXPECT_TRUE(shows(kMixerModeAt, kMixerModeSize, mixerModeName(1)));
    EXPECT_TRUE(shows(kVoiceAt, kVoiceMarkSize, kVoiceOffMark));
    EXPECT_TRUE(shows(kKeyLabelAt, kKeyLabelSize, keyLabel(-2)));

    // Muting the effect line elsewhere is "off".
    other.set("Effect", "Mute", {1});
    view->OnTick();
    // The selector still stands at hall; the mute alone turns the mode into 0.
    EXPECT_EQ(state().m_nEnvironment, 0);
    view->OnTick();
    EXPECT_TRUE(shows(kMixerModeAt, kMixerModeSize, mixerModeName(0)));
}

TEST_F(Effects, WithoutTheSpecialLinesThePanelKeepsItsOwnValues)
{
    // No driver and no mixer: the writes go nowhere, the ticks' reads change nothing.
    start("no-devices");
    ASSERT_FALSE(state().m_bDriver);
    ASSERT_TRUE(state().m_bEffects);
    view->OnCommand(kEnvironmentButton); // -2 joins the ring at stadium
    view->OnCommand(kVoiceButton);
    pressKeySlider(101);
    view->OnTick();
    EXPECT_EQ(state().m_nEnvironment, 3);
    // A single press gives true, so the panel's own value began as false, and the tick without a
    // mixer line to read left it alone.
    EXPECT_TRUE(state().m_bVoiceCancel);
    EXPECT_EQ(state().m_nKeyShift, -1);
}

TEST_F(Effects, EffectButtonsAreInertWhileEffectsAreOff)
{
    for (const char* machine : {"default", "rack-mixer-road"}) {
        SCOPED_TRACE(machine);
        start(machine);
        OtherClient other;
        // The card's values are noted before the presses and compared afterwards, because the two
        // machines start from different ones.
        const std::vector<std::uint32_t> selector = other.get("Effect", "Environment");
        const std::vector<std::uint32_t> voice = other.get("Karaoke", "Voice Cancel");
        const int environment = state().m_nEnvironment;
        const bool voiceCancel = state().m_bVoiceCancel;
        state().m_bEffects = false;
        view->OnCommand(kVoiceButton);
        view->OnCommand(kEnvironmentButton);
        // With effects on, y 75 would set key +4 and send it; here the empty log shows that
        // nothing went out.
        pressKeySlider(75);
        EXPECT_EQ(view->environmentMenu(), nullptr);
        EXPECT_EQ(state().m_nEnvironment, environment);
        EXPECT_EQ(state().m_bVoiceCancel, voiceCancel);
        EXPECT_TRUE(writes().empty());
        EXPECT_EQ(other.get("Effect", "Environment"), selector);
        EXPECT_EQ(other.get("Karaoke", "Voice Cancel"), voice);
        rack->close();
        // The old machine has to go before the next start(), which would otherwise build the new
        // one while this one still exists.
        rack.reset();
    }
}

// --- One card state, both roads --------------------------------------------------------------

TEST_F(Effects, StartUpShowsTheCardsStateOnEitherRoad)
{
    for (const char* machine : {"default", "rack-mixer-road"}) {
        SCOPED_TRACE(machine);
        // Built here and not by start(), because the card must be set after the simulated server
        // exists but before the panel starts and reads it.
        rack = std::make_unique<RackOnMachine>(machine);
        // Another program left the card at Concert Hall, voice cancellation on and key +2.
        for (const Write& w : {eaxEnable(1), environment(7), voiceCancel(1), pitchShift(2)})
            ASSERT_EQ(rack->server.control({{"op", "set-property"},
                                            {"set", w.set.toString()},
                                            {"id", w.id},
                                            {"value", w.value}})["ok"],
                      true);
        view = &rack->start();
        EXPECT_EQ(state().m_bDriver, std::string(machine) == "default");
        EXPECT_TRUE(state().m_bVoiceCancel);
        EXPECT_EQ(state().m_nKeyShift, 2);
        // The roads number environments differently. Preset 7 is Concert Hall to the driver, while
        // the mixer has just three modes and shows the same state as 1.
        if (state().m_bDriver)
            EXPECT_EQ(openEnvironmentMenu().second, 7);
        else
            EXPECT_EQ(state().m_nEnvironment, 1); // hall
        if (view->environmentMenu())
            view->environmentMenu()->close();

        // The panel shows it, and the ticks that follow keep it.
        view->OnTick();
        // Labels are drawn before the tick reads the card, so a value misread in the first tick
        // would become visible only in this one.
        view->OnTick();
        using namespace tumbel::layout;
        EXPECT_TRUE(shows(kVoiceAt, kVoiceMarkSize, kVoiceOnMark));
        EXPECT_TRUE(shows(kKeyLabelAt, kKeyLabelSize, keyLabel(2)));
        EXPECT_TRUE(state().m_bVoiceCancel);
        EXPECT_EQ(state().m_nKeyShift, 2);
        rack->close();
        rack.reset();
    }
}

TEST_F(Effects, TheDriverRoadsWritesShowOnTheMixerLinesAndAreHeard)
{
    start("default");
    // Opened before the first command, so that the changes those commands cause are reported to
    // it.
    MixerListener listener;
    OtherClient other;
    view->OnCommand(kVoiceButton);
    pressKeySlider(85);
    view->OnCommand(kEnvironmentButton);
    choose(kConcertHall);
    // y 85 is key +2. On the mixer that is 49344, since 49344 * 8 / 65535 is about 6.02 steps
    // above -4. Emptying the log here also fixes the order in which the four writes went out.
    ASSERT_EQ(writes(), (std::vector<Write>{voiceCancel(1), pitchShift(2), eaxEnable(1), environment(7)}));

    EXPECT_EQ(other.get("Karaoke", "Voice Cancel"), std::vector<std::uint32_t>{1});
    EXPECT_EQ(other.get("Karaoke/Key", "Key"), std::vector<std::uint32_t>{49344});
    EXPECT_EQ(other.get("Effect", "Mute"), std::vector<std::uint32_t>{0});
    EXPECT_EQ(other.get("Effect", "Environment"), (std::vector<std::uint32_t>{1, 0, 0}));
    EXPECT_TRUE(listener.hears(other.control("Karaoke", "Voice Cancel").controlId));
    EXPECT_TRUE(listener.hears(other.control("Karaoke/Key", "Key").controlId));
    EXPECT_TRUE(listener.hears(other.control("Effect", "Mute").controlId));
}

TEST_F(Effects, TheMixerRoadsWritesReachTheDriversProperties)
{
    start("rack-mixer-road"); // stadium, voice cancellation on, key +3
    view->OnCommand(kVoiceButton);
    pressKeySlider(101);
    view->OnCommand(kEnvironmentButton); // off
    // The first press leaves stadium for off, which must clear the driver's switch. The second
    // goes on to hall, which sets it again with preset 7, the driver's Concert Hall.
    EXPECT_EQ(driverState()["eaxEnable"], 0);
    view->OnCommand(kEnvironmentButton); // hall
    EXPECT_EQ(driverState()["voiceCancel"], 0);
    EXPECT_EQ(driverState()["pitchShift"], -1);
    EXPECT_EQ(driverState()["eaxEnable"], 1);
    EXPECT_EQ(driverState()["listener"]["environment"], 7);
    // The log has been filling since start() cleared it, so this covers all the commands above;
    // their effect on the driver came through the mixer lines alone.
    EXPECT_TRUE(writes().empty()) << "the mixer road sends no property requests";
}

TEST_F(Effects, ShutdownClosesTheMixer)
{
    for (const char* machine : {"default", "rack-mixer-road"}) {
        SCOPED_TRACE(machine);
        start(machine);
        // The mixer is open on both machines, including the one where effects go through the
        // driver.
        ASSERT_NE(view->rackMixer(), nullptr);
        EXPECT_TRUE(view->rackMixer()->isOpen());
        rack->close();
        // Asked between close() and reset(), while the view and its mixer object still exist.
        EXPECT_FALSE(view->rackMixer()->isOpen());
        rack.reset();
    }
}
