#pragma once
// The symbols on the skin's keys, drawn as vector shapes so they stay sharp after the panel is
// scaled down from its oversampled drawing.

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace tumbel::art {

// What a key shows.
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

// The symbol of the skin button with command `id` (1000..1025).
Glyph glyphOfButton(int id);

// Draws the symbol of `glyph` centred in `box` (panel units; the painter may be scaled) in
// `colour`. `record` is the colour of the record dot, which stays red on every style.
void paintGlyph(QPainter& p, Glyph glyph, const QRectF& box, const QColor& colour, const QColor& record);

} // namespace tumbel::art
