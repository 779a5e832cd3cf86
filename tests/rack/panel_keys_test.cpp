// The panel's keys: each does what its button or slider does with the pointer.

#include <QKeyEvent>
#include <sstream>

#include "button_ids.h"
#include "rack_fixture.h"
#include "skin_button.h"

using namespace racktest;
namespace ps = platform::play_state;

namespace {

// A player in the middle of its list: three entries, the second current, the third selected.
void prepare(RackOnMachine& rack, bool playing)
{
    // Both racks of a comparison go through this setup, so they start from equal state. Entries
    // are appended first because cue and select address rows by index.
    tumbel::Playback& p = rack.view().playback();
    for (int i = 0; i < 3; ++i)
        p.append({"/music/" + std::to_string(i) + ".wav", 60});
    // Current and selected are kept on different rows, so a command that acts on the wrong one of
    // the two shows up. Removing the selected entry, for example, must take row 2 and leave row 1
    // current.
    p.cue(1);
    p.select(2);
    p.setRepeatMode(tumbel::kRepeatOff);
    // The player's fields are written directly, so nothing has to be played first, and the file is
    // made to match the current entry. A skip is a tenth of the length, here 20, so from 50 it
    // reaches 30 or 70 without meeting either end.
    rack.player.file = "/music/1.wav";
    rack.player.length = 200;
    rack.player.position = 50;
    rack.player.state = playing ? ps::kPlaying : ps::kStopped;
    rack.player.level = -1500;
    rack.player.muted = false;
}

// Everything a command may change, as text so a difference reads plainly.
std::string observe(RackOnMachine& rack)
{
    // Built from the playlist, the player and the recorded dialog requests, so two runs can be
    // compared with one string comparison.
    const tumbel::Playback& p = rack.view().playback();
    std::ostringstream out;
    out << "file " << rack.player.file << " position " << rack.player.position << " state "
        << rack.player.state << " volume " << rack.player.level << " mute " << rack.player.muted
        << " current " << p.current() << " selected " << p.selected() << " repeat " << p.repeatMode()
        << " list";
    for (const tumbel::PlaylistEntry& e : p.entries())
        out << ' ' << e.path;
    out << " dialogs";
    // A command whose first effect is to ask for a file may leave player and list alone; its
    // request still makes the text differ. The caption separates requests that share a mode.
    for (const ui::FileDialogRequest& r : rack.scripted.files.requests)
        out << ' ' << static_cast<int>(r.mode) << ':' << r.caption.toStdString();
    return out.str();
}

// Sends the press straight to the view, whatever has the focus, because QTest's key functions
// offer no way to set the auto-repeat flag. sendEvent returns after the event is handled, so
// callers can check the result at once, and it leaves ownership of the event here.
void pressKey(tumbel::CVorlaneView& view, QKeyCombination key, bool autoRepeat = false)
{
    QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers(), QString(), autoRepeat);
    QCoreApplication::sendEvent(&view, &press);
}

} // namespace

TEST(PanelKeys, EachKeyDoesWhatItsButtonDoes)
{
    // Space has two rows because its button depends on whether the player runs. Delete on the
    // keypad arrives with a modifier and so needs a row of its own.
    struct Case {
        QKeyCombination key;
        int button;
        bool playing;
    } cases[] = {
        {QKeyCombination(Qt::Key_Space), tumbel::button::kPlay, false}, // Play while stopped
        {QKeyCombination(Qt::Key_Space), tumbel::button::kPause, true}, // Pause while playing
        {QKeyCombination(Qt::Key_S), tumbel::button::kStop, true},
        {QKeyCombination(Qt::Key_Left), tumbel::button::kBackward, true},
        {QKeyCombination(Qt::Key_Right), tumbel::button::kForward, true},
        {QKeyCombination(Qt::Key_PageUp), tumbel::button::kPrevious, true},
        {QKeyCombination(Qt::Key_PageDown), tumbel::button::kNext, true},
        {QKeyCombination(Qt::Key_M), tumbel::button::kMute, true},
        {QKeyCombination(Qt::Key_R), tumbel::button::kRepeatMode, true},
        {QKeyCombination(Qt::Key_Delete), tumbel::button::kRemoveSelected, true},
        {QKeyCombination(Qt::KeypadModifier, Qt::Key_Delete), tumbel::button::kRemoveSelected, true},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_O), tumbel::button::kOpenMedia, true},
        {QKeyCombination(Qt::Key_Insert), tumbel::button::kAddFiles, true},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_L), tumbel::button::kLoadPlaylist, true},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_S), tumbel::button::kSavePlaylist, true},
    };
    for (const Case& c : cases) {
        const std::string label = QKeySequence(c.key).toString().toStdString();
        std::string before;
        std::string byKey;
        {
            // This rack lives only inside the block and is gone before the second one starts; just
            // its texts are carried over to the comparison.
            RackOnMachine rack;
            rack.start();
            prepare(rack, c.playing);
            before = observe(rack);
            pressKey(rack.view(), c.key);
            byKey = observe(rack);
        }
        RackOnMachine rack;
        rack.start();
        prepare(rack, c.playing);
        QTest::mouseClick(rack.view().button(c.button), Qt::LeftButton);
        // Equal texts alone would also pass if neither key nor button did anything, so the next
        // check demands a change from the state before.
        EXPECT_EQ(byKey, observe(rack)) << label;
        EXPECT_NE(byKey, before) << label << " changes something";
    }
}

TEST(PanelKeys, KeysNotInTheTableOrHeldTogglesChangeNothing)
{
    // One snapshot serves all four presses, since none of them may change anything. The player
    // runs at the start, so a Space that got through would show as a pause.
    RackOnMachine rack;
    rack.start();
    prepare(rack, true);
    const std::string before = observe(rack);
    pressKey(rack.view(), QKeyCombination(Qt::Key_X));
    pressKey(rack.view(), QKeyCombination(Qt::AltModifier, Qt::Key_M));
    pressKey(rack.view(), QKeyCombination(Qt::Key_M), true);     // a held M mutes once, not on and off
    pressKey(rack.view(), QKeyCombination(Qt::Key_Space), true); // nor pauses and plays
    EXPECT_EQ(observe(rack), before);

    // Held steps keep stepping.
    pressKey(rack.view(), QKeyCombination(Qt::Key_Right), true);
    // One skip from 50 by a tenth of 200 gives 70, which also confirms that the ignored presses
    // before it left the position alone.
    EXPECT_EQ(rack.player.position, 70);
}

TEST(PanelKeys, UpAndDownMoveTheVolumeByOneNotch)
{
    // From -1500 a notch is 75 either way, and the ends 0 and -3000 hold. From -1000 the results
    // are -974 and -1125, so a step is not simply 75 added to or taken from the level.
    struct Case {
        int from;
        Qt::Key key;
        int to;
    } cases[] = {
        {-1500, Qt::Key_Up, -1425},   {-1500, Qt::Key_Down, -1575}, {0, Qt::Key_Up, 0},
        {-3000, Qt::Key_Down, -3000}, {-1000, Qt::Key_Up, -974}, // between notches: to the next one
        {-1000, Qt::Key_Down, -1125},
    };
    RackOnMachine rack;
    rack.start();
    for (const Case& c : cases) {
        // Setting the level anew makes each case independent of the one before, so a single rack
        // is enough.
        rack.player.level = c.from;
        QTest::keyClick(&rack.view(), c.key);
        EXPECT_EQ(rack.player.level, c.to) << c.from << (c.key == Qt::Key_Up ? " up" : " down");
    }
}

TEST(PanelKeys, ListKeysSelectAndScrollAndEnterPlays)
{
    RackOnMachine rack;
    tumbel::CVorlaneView& view = rack.start();
    tumbel::Playback& p = view.playback();
    // Without entries the list keys change nothing.
    QTest::keyClick(&view, Qt::Key_End);
    // With an empty list there is no row to select or play: the selection stays at -1 and no file
    // reaches the player.
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(p.selected(), -1);
    EXPECT_EQ(rack.player.file, "");

    for (int i = 0; i < 8; ++i)
        p.append({"/music/" + std::to_string(i) + ".wav", 60});
    p.cue(2);
    // The steps form one sequence: each starts from the selection and top row the previous one
    // left. With eight entries End selects row 7 and scrolls to 3, so rows 3 to 7 are shown;
    // moving up to 6 stays within them and does not scroll.
    struct Step {
        QKeyCombination key;
        int selected;
        int top;
    } steps[] = {
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Down), 3, 0}, // from the current entry
        {QKeyCombination(Qt::Key_End), 7, 3},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Down), 7, 3}, // stays on the last
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Up), 6, 3},
        {QKeyCombination(Qt::Key_Home), 0, 0},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Up), 0, 0},
        {QKeyCombination(Qt::Key_End), 7, 3},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Up), 6, 3},
    };
    for (const Step& step : steps) {
        QTest::keyClick(&view, step.key.key(), step.key.keyboardModifiers());
        EXPECT_EQ(p.selected(), step.selected) << QKeySequence(step.key).toString().toStdString();
        EXPECT_EQ(p.top(), step.top) << QKeySequence(step.key).toString().toStdString();
    }
    // The last step left row 6 selected while 2 was still current, so playing 6 proves that Enter
    // takes the selection. Qt reports the keypad's Enter as a different key from Return.
    QTest::keyClick(&view, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(p.current(), 6);
    EXPECT_EQ(rack.player.file, "/music/6.wav");
}

TEST(PanelKeys, ThePanelTakesTheFocus)
{
    RackOnMachine rack;
    tumbel::CVorlaneView& view = rack.start();
    EXPECT_EQ(view.focusPolicy(), Qt::StrongFocus);
    // The frame's focusWidget names the child that would receive the keys, even while the window
    // itself is not active, so the check does not depend on a window manager.
    EXPECT_EQ(rack.frame().focusWidget(), &view);
    // The buttons never take it away, so keys keep reaching the panel after a click on one.
    QTest::mouseClick(view.button(1005), Qt::LeftButton);
    EXPECT_EQ(rack.frame().focusWidget(), &view);
}
