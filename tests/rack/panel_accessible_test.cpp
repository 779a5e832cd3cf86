// What a screen reader finds on the panel, through the interfaces Qt hands it.

#include <QAccessible>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "button_ids.h"
#include "panel_accessible.h"
#include "rack_fixture.h"
#include "skin_button.h"
#include "skin_layout.h"

using namespace racktest;
namespace ps = platform::play_state;

namespace {

// The interface comes from Qt's own query rather than being built here, so the tests meet what an
// assistive tool would. Qt keeps it in its cache and owns it; callers must not delete the pointer.
QAccessibleInterface* panelOf(tumbel::CVorlaneView& view)
{
    return QAccessible::queryAccessibleInterface(&view);
}

// The panel's child with this role and name; nullptr when there is none.
QAccessibleInterface* childNamed(tumbel::CVorlaneView& view, QAccessible::Role role, const QString& name)
{
    // Role is compared along with the name, so a child that has the right name but is exposed as
    // the wrong kind of control counts as not found. Callers that want a readable failure check
    // for nullptr before using the result.
    QAccessibleInterface* panel = panelOf(view);
    for (int i = 0; i < panel->childCount(); ++i) {
        QAccessibleInterface* c = panel->child(i);
        if (c && c->role() == role && c->text(QAccessible::Name) == name)
            return c;
    }
    return nullptr;
}

// Finds the playlist by role alone and returns the first child that is a list. The interface stays
// in use while entries are added and removed, so the tests fetch it once and read it again after
// each change.
QAccessibleInterface* listOf(tumbel::CVorlaneView& view)
{
    QAccessibleInterface* panel = panelOf(view);
    for (int i = 0; i < panel->childCount(); ++i) {
        if (panel->child(i)->role() == QAccessible::List)
            return panel->child(i);
    }
    return nullptr;
}

// The events the panel sends, while a test listens.
std::vector<std::pair<QAccessible::Event, QVariant>>& heard()
{
    // The static outlives a single test, so events from an earlier test in the same process may
    // still be here. Each test that listens therefore clears it after its first tick, before it
    // checks anything.
    static std::vector<std::pair<QAccessible::Event, QVariant>> events;
    return events;
}

// Handed to announcePanelChanges as the receiver of its events. It keeps the type and value
// instead of the event pointer, so the record does not depend on how long the event lives.
void record(QAccessibleEvent* event)
{
    QVariant value;
    // The cast is valid for value changes alone. Other events are stored with an empty QVariant,
    // which the comparisons in the tests below count on.
    if (event->type() == QAccessible::ValueChanged)
        value = static_cast<QAccessibleValueChangeEvent*>(event)->value();
    heard().emplace_back(event->type(), value);
}

} // namespace

TEST(PanelAccessible, ButtonsAreNamedByTheirTipsAndAnnounceTheirKeys)
{
    RackOnMachine rack;
    tumbel::CVorlaneView& view = rack.start();
    QAccessibleInterface* panel = panelOf(view);
    ASSERT_NE(panel, nullptr);
    int buttons = 0;
    for (int i = 0; i < panel->childCount(); ++i) {
        QAccessibleInterface* c = panel->child(i);
        // Sliders and the list are children too and are skipped here. The index i still counts
        // them, which is why indexOfChild is compared with i and not with the number of buttons so
        // far.
        if (c->role() != QAccessible::Button && c->role() != QAccessible::CheckBox)
            continue;
        ++buttons;
        auto* b = static_cast<tumbel::CSkinButton*>(c->object());
        // Tip strings run parallel to the button ids, which are counted from 1000: a button with
        // id 1003 takes the string three after the first tip.
        EXPECT_EQ(c->text(QAccessible::Name),
                  view.resources().string(tumbel::IDS_FIRST_BUTTON_TIP + b->id() - 1000));
        EXPECT_EQ(c->parent(), panel);
        EXPECT_EQ(panel->indexOfChild(c), i);
    }
    // Without this count the loop would pass even if the panel exposed no buttons at all.
    EXPECT_EQ(buttons, tumbel::layout::kButtonCount);

    struct Case {
        const char* name;
        QAccessible::Role role;
        const char* key;
    } cases[] = {
        {"Play", QAccessible::Button, "Space"},
        {"Pause", QAccessible::Button, "Space"},
        {"Mute", QAccessible::CheckBox, "M"},
        {"Voice suppression", QAccessible::CheckBox, ""},
        {"Open media file", QAccessible::Button, "Ctrl+O"},
        {"Power", QAccessible::Button, ""},
    };
    // An empty key stands for a button without a shortcut; its accelerator text must then be empty
    // as well.
    for (const Case& c : cases) {
        QAccessibleInterface* b = childNamed(view, c.role, c.name);
        ASSERT_NE(b, nullptr) << c.name;
        EXPECT_EQ(b->text(QAccessible::Accelerator), c.key) << c.name;
        const QString shown = static_cast<tumbel::CSkinButton*>(b->object())->toolTip();
        // The tool tip adds the key in brackets when there is one: "Mute (M)", but plain "Power".
        // The accessible name stays free of the key, as the lookup by bare name shows.
        EXPECT_EQ(shown, *c.key ? QStringLiteral("%1 (%2)").arg(c.name, c.key) : QString(c.name)) << c.name;
    }
}

TEST(PanelAccessible, PressingAButtonRunsItsCommand)
{
    RackOnMachine rack;
    tumbel::CVorlaneView& view = rack.start();
    QAccessibleInterface* mute = childNamed(view, QAccessible::CheckBox, "Mute");
    ASSERT_NE(mute, nullptr);
    EXPECT_FALSE(mute->state().checked);
    mute->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Lets anything the press left in the event queue run before the outcome is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(rack.player.muted);
    // The same interface was read as unchecked before the press, so its state has to be taken from
    // the button on each call and not remembered.
    EXPECT_TRUE(mute->state().checked);

    QAccessibleInterface* repeat = childNamed(view, QAccessible::Button, "Toggle repeat mode");
    repeat->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();
    EXPECT_EQ(view.playback().repeatMode(), tumbel::kRepeatOne);
}

TEST(PanelAccessible, SlidersShowAndTakeTheirValues)
{
    RackOnMachine rack;
    tumbel::CVorlaneView& view = rack.start();
    // The values are set on the player and the view state directly, after the start, so the
    // sliders must read them when asked. The position 50.5 is expected below as 50, without its
    // fraction.
    rack.player.level = -1500;
    rack.player.length = 200;
    rack.player.position = 50.5;
    rack.player.state = ps::kPlaying;
    view.state().m_nKeyShift = 2;

    struct Case {
        const char* name;
        QAccessible::Role role;
        double value, minimum, maximum;
    } cases[] = {
        {"Volume control", QAccessible::Slider, -1500, -3000, 0},
        {"Key control", QAccessible::Slider, 2, -4, 4},
        {"Seeking bar", QAccessible::Slider, 50, 0, 200},
        {"Playlist scrollbar", QAccessible::ScrollBar, 0, 0, 0},
    };
    for (const Case& c : cases) {
        QAccessibleInterface* slider = childNamed(view, c.role, c.name);
        ASSERT_NE(slider, nullptr) << c.name;
        QAccessibleValueInterface* value = slider->valueInterface();
        ASSERT_NE(value, nullptr) << c.name;
        EXPECT_EQ(value->currentValue().toDouble(), c.value) << c.name;
        EXPECT_EQ(value->minimumValue().toDouble(), c.minimum) << c.name;
        EXPECT_EQ(value->maximumValue().toDouble(), c.maximum) << c.name;
        // An accessible rect is in screen coordinates, so its centre is mapped back into the view
        // before the test that it lies on the panel.
        EXPECT_TRUE(view.rect().contains(view.mapFromGlobal(slider->rect().center()))) << c.name;
    }

    // A value set moves the slider as a drag does: to a notch of the volume, a step of the key,
    // and for the seek bar to the place and back to playing.
    childNamed(view, QAccessible::Slider, "Volume control")->valueInterface()->setCurrentValue(-1000);
    EXPECT_EQ(rack.player.level, -974); // the drag's arithmetic truncates
    childNamed(view, QAccessible::Slider, "Key control")->valueInterface()->setCurrentValue(-3);
    EXPECT_EQ(view.state().m_nKeyShift, -3);
    // The length was set to 200, so 100 is within the bar's range and arrives unchanged.
    childNamed(view, QAccessible::Slider, "Seeking bar")->valueInterface()->setCurrentValue(100);
    EXPECT_EQ(rack.player.position, 100);
    EXPECT_EQ(rack.player.state, ps::kPlaying);

    // Values that are no number or out of range leave the slider where it is or at its end.
    QAccessibleValueInterface* volume =
        childNamed(view, QAccessible::Slider, "Volume control")->valueInterface();
    // Converting this text to a number yields 0, which is the volume's maximum. If the failed
    // conversion went unnoticed, the level would jump to 0 instead of staying at -974.
    volume->setCurrentValue(QStringLiteral("loud"));
    // Comparisons with NaN are false, so a plain clamp to the range would let it through; it has
    // to be turned away separately.
    volume->setCurrentValue(std::nan(""));
    EXPECT_EQ(rack.player.level, -974); // the drag's arithmetic truncates
    volume->setCurrentValue(500);
    EXPECT_EQ(rack.player.level, 0);
    QAccessibleValueInterface* key = childNamed(view, QAccessible::Slider, "Key control")->valueInterface();
    // Clamped to the top of the key's range of -4 to 4.
    key->setCurrentValue(99);
    EXPECT_EQ(view.state().m_nKeyShift, 4);
}

TEST(PanelAccessible, TheListHasARowPerEntry)
{
    RackOnMachine rack;
    tumbel::CVorlaneView& view = rack.start();
    QAccessibleInterface* list = listOf(view);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->childCount(), 0);

    tumbel::Playback& p = view.playback();
    for (int i = 0; i < 7; ++i)
        p.append({"/music/song" + std::to_string(i) + ".wav", 65.0 + i});
    // Cueing and selecting are separate marks: row 1 becomes the current entry, reported as
    // active, and row 3 the selected one. The table checks that neither flag leaks into the other.
    p.cue(1);
    p.select(3);
    ASSERT_EQ(list->childCount(), 7);
    struct Row {
        int row;
        const char* name;
        bool selected, current, offscreen;
    } rows[] = {
        {0, "song0.wav 01:05", false, false, false},
        {1, "song1.wav 01:06", false, true, false},
        {3, "song3.wav 01:08", true, false, false},
        {6, "song6.wav 01:11", false, false, true}, // below the five visible rows
    };
    for (const Row& r : rows) {
        QAccessibleInterface* item = list->child(r.row);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_EQ(item->text(QAccessible::Name), r.name);
        EXPECT_EQ(item->state().selected, r.selected) << r.name;
        EXPECT_EQ(item->state().active, r.current) << r.name;
        EXPECT_EQ(item->state().offscreen, r.offscreen) << r.name;
        EXPECT_EQ(item->parent(), list);
        EXPECT_EQ(list->indexOfChild(item), r.row);
    }
    // Seven rows have indexes 0 to 6, so 7 is the first one past the end and must give nullptr.
    EXPECT_EQ(list->child(7), nullptr);

    // Select scrolls the row into view; press plays it, as a double click does.
    QAccessibleActionInterface* last = list->child(6)->actionInterface();
    ASSERT_NE(last, nullptr);
    last->doAction(QStringLiteral("select"));
    EXPECT_EQ(p.selected(), 6);
    // Five rows are visible, so the smallest scroll that shows row 6 puts row 2 at the top: rows 2
    // to 6.
    EXPECT_EQ(p.top(), 2);
    last->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(p.current(), 6);
    EXPECT_EQ(rack.player.file, "/music/song6.wav");

    // A row whose entry is removed stops answering.
    QAccessibleInterface* gone = list->child(6);
    p.select(6);
    view.OnCommand(tumbel::button::kRemoveSelected);
    // The interface was fetched before the removal and is still held, as a tool might hold it. It
    // must remain callable and report itself invalid rather than describe a row that no longer
    // exists.
    EXPECT_FALSE(gone->isValid());
    EXPECT_EQ(list->childCount(), 6);
}

TEST(PanelAccessible, RowsAreNamedByTheTagsTheEntriesHave)
{
    RackOnMachine rack;
    tumbel::CVorlaneView& view = rack.start();
    QAccessibleInterface* list = listOf(view);
    ASSERT_NE(list, nullptr);
    // The expected name joins the title, the names and the next text with commas, leaving out
    // empty ones, then adds the length as minutes and seconds: 61 becomes 01:01. The track number
    // 3 in the first entry is not part of it.
    struct Row {
        tumbel::PlaylistEntry entry;
        const char* name;
    } rows[] = {
        {{"/music/a.ogg", 61, {"Night Drive", {"Ana", "Bo"}, "Roads", 3, ""}},
         "Night Drive, Ana, Bo, Roads 01:01"},
        {{"/music/b.ogg", 62, {"Only a Title", {}, "", 0, ""}}, "Only a Title 01:02"},
        // No title: the file name stands in for it; the other tags still tell.
        {{"/music/c.ogg", 63, {"", {"Cy"}, "", 0, ""}}, "c.ogg, Cy 01:03"},
        {{"/music/d.wav", 64, {}}, "d.wav 01:04"},
        {{"http://radio.example/live.ogg", tumbel::kUnknownLength, {}}, "live.ogg --:--"},
    };
    for (const Row& r : rows)
        view.playback().append(r.entry);
    for (int i = 0; i < static_cast<int>(std::size(rows)); ++i)
        EXPECT_EQ(list->child(i)->text(QAccessible::Name), rows[i].name);

    // A stream joins as it is: nothing is probed, its length stays unknown.
    rack.probe.length = 30;
    // The probe would answer 30, so a probed stream would read 00:30; the dashes below show that
    // its answer was not used.
    ASSERT_TRUE(view.addListedFile("https://radio.example/other.ogg"));
    EXPECT_TRUE(rack.probe.file.empty()) << rack.probe.file;
    EXPECT_EQ(list->child(static_cast<int>(std::size(rows)))->text(QAccessible::Name), "other.ogg --:--");
}

// A remembered list is shown before its entries are probed; as they are, the rows an assistive
// tool knows are renamed with their lengths, and only those.
TEST(PanelAccessible, RowsProbedAfterTheStartAreAnnouncedRenamed)
{
    RackOnMachine rack;
    tumbel::CVorlaneView& view = rack.start();
    rack.probe.length = 30;
    view.playback().loadUnprobed({"/music/a.wav", "/music/b.wav", "/music/c.wav"});
    QAccessibleInterface* list = listOf(view);
    ASSERT_NE(list, nullptr);
    const auto tick = [&view] { tumbel::announcePanelChanges(view, record); };
    tick();
    // Reading this name is also what makes row 0 known to the tool. Rows 1 and 2 are not asked
    // for, and the count of renames below relies on that.
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), "a.wav --:--");
    heard().clear();

    // Even with a time budget of zero an entry gets probed, as the new name of row 0 shows, so
    // repeated short calls make progress through the list.
    ASSERT_TRUE(view.playback().probeSome(std::chrono::steady_clock::duration::zero()));
    tick();
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), "a.wav 00:30");
    const auto renamed =
        std::count(heard().begin(), heard().end(), std::make_pair(QAccessible::NameChanged, QVariant()));
    EXPECT_EQ(renamed, 1) << "the probed row, which the tool had asked for";
    heard().clear();
    tick();
    EXPECT_TRUE(heard().empty()) << "nothing changed since";
}

TEST(PanelAccessible, TheTickAnnouncesWhatChanged)
{
    RackOnMachine rack;
    tumbel::CVorlaneView& view = rack.start();
    // The announcement each tick makes, heard here instead of by Qt's accessibility bridge.
    const auto tick = [&view] { tumbel::announcePanelChanges(view, record); };
    tick(); // the first tells the starting values
    heard().clear();

    tick();
    EXPECT_TRUE(heard().empty()) << "nothing changed";

    // The level is changed on the player, behind the view's back, so the tick has to find the
    // difference by comparing with what it last announced.
    rack.player.level = -750;
    view.playback().append({"/music/a.wav", 60});
    tick();
    // Searches the whole record, so the order of the events and any others sent in the same tick
    // do not matter. The default value is the empty QVariant that record stores for events without
    // one.
    const auto has = [](QAccessible::Event type, QVariant value = {}) {
        return std::find(heard().begin(), heard().end(), std::make_pair(type, value)) != heard().end();
    };
    EXPECT_TRUE(has(QAccessible::ValueChanged, -750));
    EXPECT_TRUE(has(QAccessible::ObjectReorder));
    heard().clear();

    // M is the shortcut of the Mute check box, so the key press flips its checked state and the
    // next tick has a state change to tell.
    QTest::keyClick(&view, Qt::Key_M);
    tick();
    EXPECT_TRUE(has(QAccessible::StateChanged));
}
