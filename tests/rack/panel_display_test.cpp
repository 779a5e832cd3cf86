// The display's drawing rules, checked pixel by pixel against a skin in which every pixel is
// different noise, so any piece copied from the wrong place shows.

#include <gtest/gtest.h>

#include <QPainter>
#include <random>

#include "panel_display.h"
#include "skin_layout.h"

using namespace tumbel;

namespace {

QImage noiseSkin()
{
    QImage skin(layout::kSkinWidth, layout::kSkinHeight, QImage::Format_RGB32);
    std::mt19937 random(1234);
    for (int y = 0; y < skin.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(skin.scanLine(y));
        for (int x = 0; x < skin.width(); ++x)
            line[x] = 0xFF000000u | (random() & 0xFFFFFFu);
    }
    return skin;
}

bool same(const QImage& panel, QRect area, const QImage& skin, QPoint from)
{
    return panel.copy(area) == skin.copy(QRect(from, area.size()));
}

bool untouched(const QImage& panel, QRect area, const QImage& skin)
{
    return same(panel, area, skin, area.topLeft());
}

struct Display : ::testing::Test {
    QImage skin = noiseSkin();
    PanelDisplay display;

    void SetUp() override { display.drawStatic(skin); }
    const QImage& panel() const { return display.panel(); }

    template <typename Draw> void pass(Draw draw)
    {
        display.begin(skin);
        draw();
        display.end();
    }
};

} // namespace

TEST_F(Display, PlayingTimeShowsFourDigits)
{
    pass([&] { display.drawPlayingTime(3, 5); });
    const int digits[4] = {0, 3, 0, 5};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(same(panel(), QRect(layout::kTimeDigits[i], layout::kDigitSize), skin,
                         layout::displayDigit(digits[i])))
            << "digit " << i;
}

TEST_F(Display, RepeatLabelIsDrawnAndTheAreaRestoredOnceItGoesBack)
{
    pass([&] { display.drawMuteAndRepeat(false, 3); });
    EXPECT_TRUE(same(panel(), QRect(layout::kRepeatAt, layout::kRepeatLabelSize), skin, QPoint(80, 400)));
    pass([&] { display.drawMuteAndRepeat(false, 0); });
    EXPECT_TRUE(untouched(panel(), layout::kRepeatArea, skin));

    pass([&] { display.drawMuteAndRepeat(true, 1); });
    EXPECT_TRUE(same(panel(), layout::kMuteArea, skin, layout::kMuteLabel));
    EXPECT_TRUE(same(panel(), QRect(layout::kRepeatAt, layout::kRepeatLabelSize), skin, QPoint(0, 400)));
}

TEST_F(Display, SeekThumbFollowsTheFractionPlayedAndAnimates)
{
    pass([&] { display.drawSeekBar(125, 250, false); });
    // Half of the track: offset 130; the first tick shows frame 1.
    EXPECT_TRUE(same(panel(), QRect(140, 132, 20, 17), skin, layout::thumbFrame(1, false)));
    EXPECT_TRUE(untouched(panel(), QRect(10, 132, 130, 17), skin));
    pass([&] { display.drawSeekBar(125, 250, true); });
    EXPECT_TRUE(same(panel(), QRect(140, 132, 20, 17), skin, layout::thumbFrame(2, true)));
    // Nothing loaded: the bare track.
    pass([&] { display.drawSeekBar(0, 0, false); });
    EXPECT_TRUE(untouched(panel(), layout::kSeekTrack, skin));
}

TEST_F(Display, StatusGroupShowsMarksLabelsAndNames)
{
    StatusValues status;
    status.voiceCancel = true;
    status.keyShift = 2;
    status.environment = 7;
    status.driver = true;
    status.eaxEnabled = true;
    status.presetIndex = 7;
    pass([&] { display.drawStatusGroup(true, status); });
    EXPECT_TRUE(same(panel(), QRect(layout::kVoiceAt, layout::kVoiceMarkSize), skin, layout::kVoiceOnMark));
    EXPECT_TRUE(same(panel(), QRect(layout::kKeyLabelAt, layout::kKeyLabelSize), skin, layout::keyLabel(2)));
    EXPECT_TRUE(
        same(panel(), QRect(layout::kPresetAt, layout::kPresetNameSize), skin, layout::presetName(7)));

    status.eaxEnabled = false;
    pass([&] { display.drawStatusGroup(true, status); });
    EXPECT_TRUE(
        same(panel(), QRect(layout::kPresetAt, layout::kPresetNameSize), skin, layout::kNoPresetName));

    // The mixer road names the mode; a value outside the four modes names nothing.
    status.driver = false;
    status.environment = 2;
    pass([&] { display.drawStatusGroup(true, status); });
    EXPECT_TRUE(
        same(panel(), QRect(layout::kMixerModeAt, layout::kMixerModeSize), skin, layout::mixerModeName(2)));
    status.environment = -1;
    pass([&] { display.drawStatusGroup(true, status); });
    EXPECT_TRUE(untouched(panel(), layout::kEnvironmentArea, skin));
}

TEST_F(Display, ListDrawsTheVisibleRowsOnly)
{
    std::vector<PlaylistEntry> entries;
    for (int i = 0; i < 9; ++i)
        entries.push_back({"/music/song" + std::to_string(i) + ".wav", 185.0});

    pass([&] { display.drawList({entries, 4, 0, -1, false}); });
    for (int row = 0; row < 5; ++row)
        EXPECT_FALSE(untouched(panel(), QRect(14, 165 + 12 * row, 94, 12), skin)) << "row " << row;

    pass([&] { display.drawList({entries, 8, 0, -1, false}); });
    EXPECT_FALSE(untouched(panel(), QRect(14, 165, 94, 12), skin));
    for (int row = 1; row < 5; ++row)
        EXPECT_TRUE(untouched(panel(), QRect(10, 165 + 12 * row, 130, 12), skin)) << "row " << row;
    // The knob of the last of nine rows sits at the bottom of the track.
    EXPECT_TRUE(same(panel(), QRect(150, 220, 10, 10), skin, layout::kKnob[2]));
}

TEST_F(Display, CurrentAndSelectedRowIsRedOnWhite)
{
    std::vector<PlaylistEntry> entries = {{"/a.wav", 10}, {"/b.wav", 20}};
    pass([&] { display.drawList({entries, 0, 1, 1, false}); });
    const QImage row = panel().copy(QRect(14, 177, 94, 12));
    int white = 0;
    int red = 0;
    for (int y = 0; y < row.height(); ++y) {
        for (int x = 0; x < row.width(); ++x) {
            const QRgb c = row.pixel(x, y) & 0xFFFFFF;
            white += c == 0xFFFFFF;
            red += c == 0xFF0000;
        }
    }
    EXPECT_GT(white, 0);
    EXPECT_GT(red, 0);
    EXPECT_EQ(white + red, row.width() * row.height()); // nothing of the skin shows through
}

namespace {

// The smallest rectangle holding every pixel of `image` that is not `background`; empty when none.
QRect inkOf(const QImage& image, QRgb background)
{
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

} // namespace

TEST_F(Display, TheLengthColumnShowsAllFiveCharacters)
{
    // On a black skin the text is the only ink. Each length drawn alone, unclipped, is the
    // picture the column must show: all of it, no part cut at the column's edge.
    QImage black(layout::kSkinWidth, layout::kSkinHeight, QImage::Format_RGB32);
    black.fill(Qt::black);
    display.drawStatic(black);
    const std::vector<PlaylistEntry> entries = {
        {"/a.wav", 40},                         // 00:40
        {"/b.wav", 190},                        // 03:10
        {"Track01.cda", double(3 | (10 << 8))}, // 03:10 of a CD track
        {"/c.wav", 59 * 60 + 59},               // 59:59
        {"/d.wav", 88 * 60 + 48},               // 88:48
    };
    display.begin(black);
    display.drawList({entries, 0, -1, -1, false});
    display.end();

    for (int row = 0; row < 5; ++row) {
        const QString text = PanelDisplay::lengthText(entries[static_cast<std::size_t>(row)]);
        ASSERT_EQ(text.size(), 5);
        QImage alone(200, 40, QImage::Format_RGB32);
        alone.fill(Qt::black);
        {
            QPainter p(&alone);
            p.setFont(PanelDisplay::lengthFont());
            p.setPen(PanelDisplay::kListText);
            p.drawText(QPoint(40, 25), text);
        }
        const QRect expectedInk = inkOf(alone, QColor(Qt::black).rgb());
        const QRect column = layout::listLengthColumn(row);
        const QImage shown = panel().copy(column);
        const QRect shownInk = inkOf(shown, QColor(Qt::black).rgb());
        ASSERT_FALSE(shownInk.isEmpty()) << text.toStdString();
        EXPECT_TRUE(shown.copy(shownInk) == alone.copy(expectedInk))
            << text.toStdString() << " is cut: " << shownInk.width() << " pixels of ink wide, drawn alone "
            << expectedInk.width();
        // The last digit's glyph columns are inside the column, clear of its right edge.
        EXPECT_LT(shownInk.right(), column.width() - 1) << text.toStdString();
    }
}

TEST_F(Display, TextsAreTheDisplaysFormats)
{
    EXPECT_EQ(PanelDisplay::lengthText({"/x.wav", 185.9}), "03:05");
    // A CD track's length is its packed MSF: 4 minutes 7 seconds and some frames.
    EXPECT_EQ(PanelDisplay::lengthText({"Track02.cda", double(4 | (7 << 8) | (33 << 16))}), "04:07");
    EXPECT_EQ(PanelDisplay::lengthText({"/x.CDA", 65}), "01:05");

    // Recorder format: "S", " 8" and "22K" in the display's red, drawn as the text itself.
    RecorderValues r{0, true, 2, 8, 22050};
    pass([&] { display.drawRecorder(r); });
    QImage expected = skin.copy(0, 0, layout::kPanelWidth, layout::kPanelHeight);
    {
        QPainter p(&expected);
        QFont font = PanelDisplay::listFont();
        p.setFont(font);
        p.setPen(PanelDisplay::kRecorderText);
        p.drawText(QRect(220, 210, 80, 14), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("S"));
        p.drawText(QRect(245, 210, 80, 14), Qt::AlignLeft | Qt::AlignTop, QStringLiteral(" 8"));
        p.drawText(QRect(265, 210, 80, 14), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("22K"));
    }
    EXPECT_EQ(panel().copy(layout::kRecorderFormatArea), expected.copy(layout::kRecorderFormatArea));
}

TEST_F(Display, RedrawingLeavesTheSamePixels)
{
    std::vector<PlaylistEntry> entries = {{"/a.wav", 10}, {"/b.wav", 20}, {"/c.wav", 30}};
    bool dirty = false;
    const auto tick = [&] {
        pass([&] {
            display.drawTitle(entries, 1, dirty);
            display.drawList({entries, 0, 1, 2, false});
            display.drawRecorder({61000, true, 1, 16, 44100});
        });
    };
    // The first tick restores the title strip after drawing it (the list's count changed), so
    // the steady picture starts with the second.
    tick();
    tick();
    const QImage first = panel().copy();
    tick();
    tick();
    EXPECT_EQ(panel(), first);
}

TEST_F(Display, OnlyPixelsThatChangedAreHandedOnForRepainting)
{
    display.takeDirty(); // the static panel
    const QRect firstDigit(layout::kTimeDigits[0], layout::kDigitSize);
    const QRect lastDigit(layout::kTimeDigits[3], layout::kDigitSize);

    pass([&] { display.drawPlayingTime(3, 5); });
    EXPECT_TRUE((QRegion(lastDigit) - display.takeDirty()).isEmpty());
    EXPECT_TRUE(display.takeDirty().isEmpty()) << "taken";

    pass([&] { display.drawPlayingTime(3, 5); });
    EXPECT_TRUE(display.takeDirty().isEmpty()) << "the same time drawn again changes nothing";

    pass([&] { display.drawPlayingTime(3, 6); });
    const QRegion changed = display.takeDirty();
    EXPECT_TRUE((QRegion(lastDigit) - changed).isEmpty());
    EXPECT_FALSE(changed.intersects(firstDigit));
}

TEST_F(Display, TextIsDrawnAgainOnceSomethingCoversIt)
{
    const std::vector<PlaylistEntry> entries = {{"/a.wav", 10}, {"/b.wav", 20}};
    const QRect firstRow = layout::listNameColumn(0);
    pass([&] { display.drawList({entries, 0, 1, -1, false}); });
    const QImage shown = panel().copy(layout::kListArea);

    display.clearListArea(skin);
    ASSERT_TRUE(untouched(panel(), layout::kListArea, skin));
    pass([&] { display.drawList({entries, 0, 1, -1, false}); });
    EXPECT_EQ(panel().copy(layout::kListArea), shown) << "the rows come back after the area was cleared";

    // Selecting a row is drawn over what is there, without clearing first.
    pass([&] { display.drawList({entries, 0, 1, 0, false}); });
    EXPECT_TRUE(panel().copy(firstRow).pixelColor(0, 0) == Qt::white) << "the selection's background";
}
