#pragma once
// Where every picture sits in a skin image. The player copies fixed rectangles out of the image,
// so these numbers are the contract between the art and the player; the generator draws to them
// and the tests read them back. Qt-free so that both sides can include it.

#include <array>

namespace tumbel::skin {

struct Rect {
    int x, y, width, height;
};

struct Point {
    int x, y;
};

inline constexpr int kImageWidth = 300;
inline constexpr int kImageHeight = 520;
inline constexpr Rect kPanel{0, 0, 300, 250};

// What a button shows; the painter picks its glyph by this.
enum class Glyph {
    Power,
    Minimize,
    Play,
    Pause,
    Stop,
    Repeat,
    Mute,
    Voice,
    Environment,
    Previous,
    Next,
    Forward,
    Backward,
    Open,
    AddFile,
    RemoveFile,
    ClearList,
    LoadList,
    SaveList,
    InputSource,
    SaveRecording,
    NewRecording,
    Record,
    StopRecording,
    PlayRecording,
    ChangeSkin,
};

struct Button {
    int id;
    Glyph glyph;
    Rect panel;    // normal look: the panel pixels here
    Point pressed; // pressed look: the same size at this image position
};

inline constexpr std::array<Button, 26> kButtons{{
    {1000, Glyph::Power, {260, 0, 30, 10}, {30, 290}},
    {1001, Glyph::Minimize, {230, 0, 30, 10}, {0, 290}},
    {1002, Glyph::Play, {204, 70, 25, 20}, {80, 270}},
    {1003, Glyph::Pause, {232, 70, 25, 20}, {105, 270}},
    {1004, Glyph::Stop, {263, 70, 25, 20}, {130, 270}},
    {1005, Glyph::Repeat, {170, 10, 20, 20}, {0, 250}},
    {1006, Glyph::Mute, {170, 40, 20, 20}, {20, 250}},
    {1007, Glyph::Voice, {170, 70, 20, 20}, {40, 250}},
    {1008, Glyph::Environment, {170, 100, 20, 20}, {60, 250}},
    {1009, Glyph::Previous, {204, 95, 20, 20}, {100, 250}},
    {1010, Glyph::Next, {264, 95, 20, 20}, {140, 250}},
    {1011, Glyph::Forward, {244, 95, 20, 20}, {80, 250}},
    {1012, Glyph::Backward, {224, 95, 20, 20}, {120, 250}},
    {1013, Glyph::Open, {200, 35, 25, 25}, {160, 270}},
    {1014, Glyph::AddFile, {10, 230, 20, 20}, {160, 250}},
    {1015, Glyph::RemoveFile, {40, 230, 20, 20}, {180, 250}},
    {1016, Glyph::ClearList, {70, 230, 20, 20}, {200, 250}},
    {1017, Glyph::LoadList, {100, 230, 20, 20}, {220, 250}},
    {1018, Glyph::SaveList, {130, 230, 20, 20}, {240, 250}},
    {1019, Glyph::InputSource, {170, 160, 30, 30}, {210, 270}},
    {1020, Glyph::SaveRecording, {170, 190, 30, 30}, {240, 270}},
    {1021, Glyph::NewRecording, {170, 220, 30, 30}, {270, 270}},
    {1022, Glyph::Record, {210, 230, 20, 20}, {260, 250}},
    {1023, Glyph::StopRecording, {240, 230, 20, 20}, {280, 250}},
    {1024, Glyph::PlayRecording, {270, 230, 20, 20}, {0, 270}},
    {1025, Glyph::ChangeSkin, {200, 10, 25, 25}, {185, 270}},
}};

// Slider knobs, 10 x 10: volume, key, list scroll bar; the dragged looks one row lower.
inline constexpr int kKnobSize = 10;
inline constexpr std::array<Point, 3> kKnobs{{{20, 270}, {30, 270}, {40, 270}}};
inline constexpr std::array<Point, 3> kKnobsDragged{{{20, 280}, {30, 280}, {40, 280}}};
// The tracks the knobs run on, in the panel.
inline constexpr std::array<Rect, 3> kSliderTracks{
    {{150, 10, 10, 50}, {150, 70, 10, 50}, {150, 160, 10, 70}}};

// Seven-segment digits 0..9, 15 x 20: the display set and the recorder set.
inline constexpr Rect digitCell(int digit)
{
    return {15 * digit, 300, 15, 20};
}
inline constexpr Rect recorderDigitCell(int digit)
{
    return {150 + 15 * digit, 300, 15, 20};
}
// Where the player puts the digits in the panel (minutes tens, units, seconds tens, units).
inline constexpr std::array<Point, 4> kTimeDigits{{{20, 40}, {35, 40}, {60, 40}, {75, 40}}};
inline constexpr std::array<Point, 4> kRecorderDigits{{{210, 180}, {225, 180}, {260, 180}, {275, 180}}};

// The seek-bar thumb, 14 animation frames of 20 x 17, normal and dragged.
inline constexpr int kThumbFrames = 14;
inline constexpr Rect thumbCell(int frame)
{
    return {20 * frame, 320, 20, 17};
}
inline constexpr Rect thumbDraggedCell(int frame)
{
    return {20 * frame, 340, 20, 17};
}
inline constexpr Rect kSeekTrack{10, 132, 280, 17};

// The logo animation, 5 frames of 60 x 40, shown at kLogoArea.
inline constexpr int kLogoFrames = 5;
inline constexpr Rect logoCell(int frame)
{
    return {60 * frame, 360, 60, 40};
}
inline constexpr Rect kLogoArea{230, 20, 60, 40};

// Word pictures.
inline constexpr Rect repeatLabelCell(int mode)
{
    return {40 * (mode - 1), 400, 40, 10};
} // mode 1..3
inline constexpr Rect kMuteLabel{120, 400, 40, 10};
inline constexpr Rect kVoiceOnMark{160, 400, 30, 10};
inline constexpr Rect kVoiceOffMark{190, 400, 30, 10};
inline constexpr Rect keyLabelCell(int shift)
{
    return {30 * (shift + 4), 410, 30, 10};
} // -4..+4
inline constexpr Rect modeNameCell(int mode)
{
    return {70 * mode, 420, 70, 10};
} // 0..3
inline constexpr int kPresetCount = 26;
inline constexpr Rect presetNameCell(int preset)
{
    return {100 * (preset % 3), 430 + 10 * (preset / 3), 100, 10};
}
inline constexpr Rect kNoPresetLabel{200, 510, 100, 10};

// Panel areas the player restores from the image before drawing over them: they must hold plain
// display background.
inline constexpr Rect kTitleArea{20, 20, 110, 15};
inline constexpr Rect kRepeatArea{90, 40, 50, 10};
inline constexpr Rect kMuteArea{90, 50, 40, 10};
inline constexpr Rect kVoiceArea{110, 80, 30, 10};
inline constexpr Rect kKeyArea{110, 90, 30, 10};
inline constexpr Rect kEnvironmentArea{40, 100, 100, 10};
inline constexpr Rect kListArea{10, 165, 130, 60};
inline constexpr Rect kListAndTitleArea{10, 160, 130, 70};
inline constexpr Rect kRecorderFormatArea{210, 210, 85, 10};
// Where the player draws status pictures (some start left of their restore areas).
inline constexpr Point kVoiceMarkAt{100, 80};
inline constexpr Point kKeyLabelAt{100, 90};
inline constexpr Point kPresetNameAt{30, 100};
inline constexpr Point kModeNameAt{60, 100};
inline constexpr Point kRepeatLabelAt{90, 40};
inline constexpr Point kMuteLabelAt{90, 50};

} // namespace tumbel::skin
