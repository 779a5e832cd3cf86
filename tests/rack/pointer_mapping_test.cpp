// Pointer positions to values: the slider, scroll bar and list arithmetic, and window placement.

#include <gtest/gtest.h>

#include "main_frame.h"
#include "pointer_mapping.h"
#include "skin_layout.h"

using namespace tumbel;

TEST(PointerMapping, RegionsHaveExclusiveRightAndBottomEdges)
{
    struct Case {
        QPoint p;
        int region;
    } cases[] = {
        {{150, 60}, -1},  // bottom edge of the volume slider: moves the window
        {{150, 59}, layout::VolumeSlider},
        {{160, 30}, -1},  // right edge of the volume slider
        {{10, 132}, layout::SeekBar},
        {{289, 148}, layout::SeekBar},
        {{290, 140}, -1},
        {{150, 70}, layout::KeySlider},
        {{150, 229}, layout::ListScrollBar},
        {{150, 230}, -1},
        {{10, 160}, layout::List},
        {{139, 229}, layout::List},
        {{140, 200}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mapping::regionAt(c.p), c.region) << c.p.x() << "," << c.p.y();
}

TEST(PointerMapping, VolumeRunsFromTheBottomOfTheTrackToItsTop)
{
    struct Case {
        int y;
        int volume;
    } cases[] = {{55, -3000}, {100, -3000}, {54, -2925}, {15, 0}, {0, 0}, {35, -1500}};
    for (const Case& c : cases)
        EXPECT_EQ(mapping::volumeFromY(c.y), c.volume) << "y " << c.y;
}

TEST(PointerMapping, KeyShiftFollowsItsTable)
{
    struct Case {
        int y;
        int shift;
    } cases[] = {
        {115, -4}, {114, -3}, {111, -3}, {110, -2}, {106, -2}, {105, -1}, {101, -1},
        {100, 0},  {99, 0},   {91, 0},   {90, 1},   {86, 1},   {85, 2},   {81, 2},
        {80, 3},   {76, 3},   {75, 4},   {0, 4},    {200, -4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mapping::keyShiftFromY(c.y), c.shift) << "y " << c.y;
}

TEST(PointerMapping, ListRowsAndScrolling)
{
    // Three entries from the top: y 160..176 is the first row, 189 the third.
    EXPECT_EQ(mapping::listRowAt(160, 0), 0);
    EXPECT_EQ(mapping::listRowAt(176, 0), 0);
    EXPECT_EQ(mapping::listRowAt(177, 0), 1);
    EXPECT_EQ(mapping::listRowAt(189, 0), 2);
    EXPECT_EQ(mapping::listRowAt(201, 0), 3);
    EXPECT_EQ(mapping::listRowAt(165, 4), 4);

    EXPECT_EQ(mapping::listTopFromPress(229, 11), 10);
    EXPECT_EQ(mapping::listTopFromPress(190, 11), 5);
    EXPECT_EQ(mapping::listTopFromPress(160, 11), 0);
    EXPECT_EQ(mapping::listTopFromDrag(150, 11), 0);
    EXPECT_EQ(mapping::listTopFromDrag(300, 11), 10);
    EXPECT_EQ(mapping::listTopFromDrag(200, 0), 0);

    EXPECT_EQ(mapping::scrollKnobOffset(0, 1), 0);
    EXPECT_EQ(mapping::scrollKnobOffset(10, 11), 60);
    EXPECT_EQ(mapping::scrollKnobOffset(5, 11), 30);
}

TEST(PointerMapping, KnobsSitWhereTheValuesPutThem)
{
    EXPECT_EQ(mapping::volumeKnob(0), QRect(150, 10, 10, 10));
    EXPECT_EQ(mapping::volumeKnob(-3000), QRect(150, 50, 10, 10));
    EXPECT_EQ(mapping::keyKnob(-4), QRect(150, 110, 10, 10));
    EXPECT_EQ(mapping::keyKnob(4), QRect(150, 70, 10, 10));
    EXPECT_EQ(mapping::seekOffset(125, 250), 130);
    EXPECT_EQ(mapping::seekOffset(10, 0), 0);
    EXPECT_EQ(mapping::seekThumb(130), QRect(140, 132, 20, 17));
}

TEST(WindowPlacement, OffScreenCoordinatesBecomeAThirdOfTheScreen)
{
    // The settings count screen pixels; the screen's size and the result are in window units, of
    // which `scale` pixels make one: a 1024 x 768 screen at scale 2 is 2048 x 1536 pixels.
    struct Case {
        QPoint wanted;
        qreal scale;
        QPoint placed;
    } cases[] = {
        {{5000, 100}, 1, {341, 100}},    // beyond the screen: a third of it
        {{1024, 768}, 1, {1024, 768}},   // equal to the size: kept
        {{-1, 200}, 1, {341, 200}},      // before the screen
        {{150, -5}, 1, {150, 256}},      // above it
        {{400, 300}, 1, {400, 300}},     // on it
        {{1500, 1000}, 2, {750, 500}},   // on the screen in pixels: the same spot
        {{2048, 1536}, 2, {1024, 768}},  // equal to the size in pixels: kept
        {{3000, 1600}, 2, {341, 256}},   // beyond it: a third of the screen
        {{-1, 90}, 2, {341, 45}},        // before it
        {{900, 600}, 1.5, {600, 400}},   // on a 1536 x 1152 pixel screen
        {{1537, 1152}, 1.5, {341, 768}}, // just beyond it
    };
    for (const Case& c : cases)
        EXPECT_EQ(placeOnScreen(c.wanted, QSize(1024, 768), c.scale), c.placed)
            << c.wanted.x() << " " << c.scale;
    // And back to pixels, as the settings keep the window's position.
    EXPECT_EQ(toScreenPixels({750, 500}, 2), QPoint(1500, 1000));
    EXPECT_EQ(toScreenPixels({600, 400}, 1.5), QPoint(900, 600));
}
