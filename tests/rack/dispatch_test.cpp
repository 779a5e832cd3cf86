// Pointer gestures and commands on the panel.

#include "button_ids.h"
#include "rack_fixture.h"
#include "skin_button.h"

using namespace racktest;

namespace {

// Drives a started view with synthesized left-button events and direct OnCommand() calls, then
// checks the state, playlist, player level and window that result. SetUp() starts the rack and
// stores the view, which stays null until then. The pointer helpers take view coordinates, so the
// numbers in the tests are panel pixels. Tests of edges pair the last pixel that counts with the
// first one past it.
struct Dispatch : ::testing::Test {
    RackOnMachine rack{"default"};
    tumbel::CVorlaneView* view = nullptr;

    void SetUp() override { view = &rack.start(); }

    void press(QPoint p) { QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, p); }
    void move(QPoint p) { QTest::mouseMove(view, p); }
    void release(QPoint p) { QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, p); }
    void fill(int count)
    {
        for (int i = 0; i < count; ++i)
            view->playback().append({"/music/" + std::to_string(i) + ".wav", 60});
    }
};

} // namespace

TEST_F(Dispatch, APressOutsideEveryRegionMovesTheWindow)
{
    const QPoint before = rack.frame().pos();
    press({150, 60});
    // Offscreen has no window manager: the panel moves the window itself.
    ASSERT_TRUE(rack.frame().moving());
    // Carries the left button as held, and its global position is taken before the window moves.
    // From (150, 60) to (160, 75) the pointer travels (10, 15), the offset expected of the window.
    QMouseEvent drag(QEvent::MouseMove, QPointF(160, 75), view->mapToGlobal(QPointF(160, 75)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &drag);
    EXPECT_EQ(rack.frame().pos(), before + QPoint(10, 15));
    release({160, 75});
    EXPECT_FALSE(rack.frame().moving());
    EXPECT_EQ(view->state().m_nDragTarget, tumbel::kNoDrag);
}

TEST_F(Dispatch, KeySliderPressesSetTheShift)
{
    struct Case {
        int y;
        int shift;
    } cases[] = {{99, 0}, {100, 0}, {101, -1}, {75, 4}, {115, -4}};
    // Key 0 reaches down to y 100 and -1 begins at 101; the outer cases, 75 and 115, give +4 and
    // -4.
    for (const Case& c : cases) {
        press({155, c.y});
        release({155, c.y});
        EXPECT_EQ(view->state().m_nKeyShift, c.shift) << "y " << c.y;
    }
}

TEST_F(Dispatch, VolumePressBelowTheKnobSetsAtOnceWithoutADrag)
{
    rack.player.level = 0; // knob at the top, (150,10)-(160,20)
    press({155, 40});
    EXPECT_EQ(view->state().m_nDragTarget, tumbel::kNoDrag);
    // The level falls 75 per pixel from the knob's middle at y 15: (40 - 15) * 75 = 1875. The drag
    // below covers 20 pixels and gives 1500.
    EXPECT_EQ(rack.player.level, -1875);
    move({155, 20});
    EXPECT_EQ(rack.player.level, -1875);
    release({155, 20});

    // On the knob the press starts a drag that follows the pointer until the release.
    rack.player.level = 0;
    press({155, 15});
    EXPECT_EQ(view->state().m_nDragTarget, tumbel::kDragVolume);
    move({155, 35});
    EXPECT_EQ(rack.player.level, -1500);
    release({400, 400}); // released outside the window: the drag still ends
    EXPECT_EQ(view->state().m_nDragTarget, tumbel::kNoDrag);
    move({155, 50});
    EXPECT_EQ(rack.player.level, -1500);
}

TEST_F(Dispatch, ListClicksSelectExistingRows)
{
    fill(3);
    struct Case {
        int y;
        int selected;
    } cases[] = {{160, 0}, {189, 2}, {201, 2}};
    // With three entries the highest index is 2, and y 189 and y 201 both give it.
    for (const Case& c : cases) {
        press({50, c.y});
        release({50, c.y});
        EXPECT_EQ(view->playback().selected(), c.selected) << "y " << c.y;
    }
}

TEST_F(Dispatch, ScrollBarPressesMoveTheTop)
{
    fill(11);
    press({155, 230});
    EXPECT_EQ(view->playback().top(), 0); // outside the region
    press({155, 229});
    // One pixel higher is inside the region, and its bottom end brings up index 10, the last of 11
    // entries.
    EXPECT_EQ(view->playback().top(), 10);
    release({155, 229});
}

TEST_F(Dispatch, EmptyListIgnoresPressesAndDoubleClicks)
{
    press({50, 170});
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 170));
    EXPECT_EQ(view->playback().selected(), -1);
    press({155, 200});
    EXPECT_EQ(view->playback().top(), 0);
}

TEST_F(Dispatch, RepeatButtonCyclesThroughFourModes)
{
    const int expected[] = {1, 2, 3, 0};
    // The mode starts at 0, so the fourth click wraps round to it.
    for (int mode : expected) {
        QTest::mouseClick(view->button(tumbel::button::kRepeatMode), Qt::LeftButton);
        EXPECT_EQ(view->playback().repeatMode(), mode);
    }
}

TEST_F(Dispatch, EffectCommandsAndKeySliderAreInertWithoutEffects)
{
    view->state().m_bEffects = false;
    press({155, 75});
    EXPECT_EQ(view->state().m_nKeyShift, 0);
    EXPECT_EQ(view->state().m_nDragTarget, tumbel::kNoDrag);
    EXPECT_TRUE(view->OnCommand(tumbel::button::kVoice));
    EXPECT_TRUE(view->OnCommand(tumbel::button::kEnvironment));
    // An inert effect command still counts as handled and returns true; 1026 returns false.
    EXPECT_FALSE(view->OnCommand(1026));
}

TEST_F(Dispatch, PowerClosesThroughTheShutdown)
{
    view->OnCommand(tumbel::button::kPower);
    EXPECT_TRUE(rack.frame().isVisible());
    // The close waits for the event loop, so the window is still visible straight after the
    // command.
    QCoreApplication::processEvents();
    EXPECT_FALSE(rack.frame().isVisible());
    EXPECT_TRUE(std::filesystem::exists(testsupport::sandbox().root / "tumbel.ini"));
}
