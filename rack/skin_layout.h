#pragma once
// Where everything sits: on the 300 x 250 panel and in the 300 x 520 skin image it is cut from.
// A user skin is any bitmap with this layout, so these numbers are a file format as much as a
// drawing plan.

#include <QPoint>
#include <QRect>
#include <array>

namespace tumbel::layout {

inline constexpr int kPanelWidth = 300;
inline constexpr int kPanelHeight = 250;
inline constexpr int kSkinWidth = 300;
inline constexpr int kSkinHeight = 520;

struct SkinButtonPlace {
    int id;           // command id, and the tip string 61204 + (id - 1000)
    QRect place;      // on the panel; the normal look is the panel image under it
    QPoint pressedAt; // top left of the pressed look in the skin image
};

// The 26 buttons in creation order.
inline constexpr int kButtonCount = 26;
extern const std::array<SkinButtonPlace, kButtonCount> kButtons;

// Pictures in the skin image.
inline constexpr QPoint kKnob[3] = {{20, 270}, {30, 270}, {40, 270}};        // volume, key, scroll
inline constexpr QPoint kKnobDragged[3] = {{20, 280}, {30, 280}, {40, 280}}; // the same, dragged
inline constexpr QSize kKnobSize{10, 10};
inline constexpr QPoint displayDigit(int d)
{
    return {15 * d, 300};
}
inline constexpr QPoint recorderDigit(int d)
{
    return {150 + 15 * d, 300};
}
inline constexpr QSize kDigitSize{15, 20};
inline constexpr int kThumbFrames = 14;
inline constexpr QPoint thumbFrame(int k, bool dragged)
{
    return {20 * k, dragged ? 340 : 320};
}
inline constexpr QSize kThumbSize{20, 17};
inline constexpr int kLogoFrames = 5;
inline constexpr QPoint logoFrame(int k)
{
    return {60 * k, 360};
}
inline constexpr QSize kLogoSize{60, 40};
inline constexpr QPoint repeatLabel(int mode)
{
    return {40 * (mode - 1), 400};
} // modes 1..3
inline constexpr QSize kRepeatLabelSize{40, 10};
inline constexpr QPoint kMuteLabel{120, 400};
inline constexpr QPoint kVoiceOnMark{160, 400};
inline constexpr QPoint kVoiceOffMark{190, 400};
inline constexpr QSize kVoiceMarkSize{30, 10};
inline constexpr QPoint keyLabel(int shift)
{
    return {30 * (shift + 4), 410};
} // -4..+4
inline constexpr QSize kKeyLabelSize{30, 10};
inline constexpr QPoint mixerModeName(int mode)
{
    return {70 * mode, 420};
} // 0..3
inline constexpr QSize kMixerModeSize{70, 10};
inline constexpr QPoint presetName(int p)
{
    return {100 * (p % 3), 430 + 10 * (p / 3)};
} // 0..25
inline constexpr QPoint kNoPresetName{200, 510};
inline constexpr QSize kPresetNameSize{100, 10};

// Panel areas the display draws; restoring one copies the same rectangle of the skin's panel.
inline constexpr QRect kTitleArea{20, 20, 110, 15};
inline constexpr QRect kListAndTitleArea{10, 160, 130, 70};
inline constexpr QPoint kTimeDigits[4] = {{20, 40}, {35, 40}, {60, 40}, {75, 40}};
inline constexpr QPoint kRepeatAt{90, 40};
inline constexpr QRect kRepeatArea{90, 40, 50, 10};
inline constexpr QRect kMuteArea{90, 50, 40, 10};
inline constexpr QPoint kVoiceAt{100, 80};
inline constexpr QRect kVoiceArea{110, 80, 30, 10};
inline constexpr QPoint kKeyLabelAt{100, 90};
inline constexpr QRect kKeyLabelArea{110, 90, 30, 10};
inline constexpr QPoint kPresetAt{30, 100};
inline constexpr QPoint kMixerModeAt{60, 100};
inline constexpr QRect kEnvironmentArea{40, 100, 100, 10};
inline constexpr QRect kVolumeTrack{150, 10, 10, 50};
inline constexpr QRect kKeyTrack{150, 70, 10, 50};
inline constexpr QRect kLogoArea{230, 20, 60, 40};
inline constexpr QRect kSeekTrack{10, 132, 280, 17};
// The seek thumb (kThumbSize wide) spans the track: its middle runs over kSeekSpan pixels from
// x kSeekStart, so its left edge from the track's left.
inline constexpr int kSeekStart = 20;
inline constexpr int kSeekSpan = 260;
inline constexpr QRect kListArea{10, 165, 130, 60};
inline constexpr int kListRowHeight = 12;
inline constexpr int kListRows = 5;
// The two columns of a list row, as x and width: the file name and its length ("mm:ss"). A text
// is clipped to its column; the length text must fit its column whole.
inline constexpr QRect listNameColumn(int row)
{
    return {14, 165 + kListRowHeight * row, 94, kListRowHeight};
}
inline constexpr QRect listLengthColumn(int row)
{
    return {112, 165 + kListRowHeight * row, 24, kListRowHeight};
}
inline constexpr QRect kScrollTrack{150, 160, 10, 70};
inline constexpr QPoint kRecorderDigits[4] = {{210, 180}, {225, 180}, {260, 180}, {275, 180}};
inline constexpr QRect kRecorderFormatArea{210, 210, 85, 10};

// The hit regions of the pointer, tested in this order; right and bottom edges are outside.
enum Region { SeekBar = 0, VolumeSlider = 1, KeySlider = 2, ListScrollBar = 3, List = 4 };
inline constexpr int kRegionCount = 5;
inline constexpr QRect kRegions[kRegionCount] = {
    QRect(QPoint(10, 132), QPoint(289, 148)),  // seek bar (10,132)-(290,149)
    QRect(QPoint(150, 10), QPoint(159, 59)),   // volume (150,10)-(160,60)
    QRect(QPoint(150, 70), QPoint(159, 119)),  // key (150,70)-(160,120)
    QRect(QPoint(150, 160), QPoint(159, 229)), // scroll bar (150,160)-(160,230)
    QRect(QPoint(10, 160), QPoint(139, 229)),  // list (10,160)-(140,230)
};

// The window: frame size and the outline that rounds the panel's corners.
inline constexpr QSize kFrameSize{320, 285};
inline constexpr QSize kFrameSizeWindows95{302, 252};
inline constexpr QPoint kWindowOutline[20] = {{0, 10},    {2, 6},     {4, 4},     {6, 2},     {10, 0},
                                              {295, 0},   {296, 1},   {298, 3},   {300, 6},   {300, 7},
                                              {300, 242}, {298, 245}, {297, 247}, {295, 249}, {292, 251},
                                              {7, 251},   {3, 248},   {2, 247},   {2, 246},   {0, 243}};

// Where the popup menus open, in panel coordinates.
inline constexpr QPoint kSkinMenuAt{210, 20};
inline constexpr QPoint kEnvironmentMenuAt{180, 110};

} // namespace tumbel::layout
