#pragma once
// How a pointer position on the panel becomes a value: the sliders, the list's scroll bar and
// rows, and the knob positions the display draws and the grab test checks. Pure arithmetic on
// panel coordinates; "whole part" truncates toward zero as the conversions of the original
// player did.

#include <QRect>

namespace tumbel::mapping {

// The first region containing `p`, or -1 (layout::Region order).
int regionAt(QPoint p);

// Volume (the media player's range, platform/media.h) for a press or drag at height y on the
// volume slider.
int volumeFromY(int y);
// Key shift (-4..+4) for a press or drag at height y on the key slider.
int keyShiftFromY(int y);
// The first visible list row for a press in the scroll bar region, and while dragging its knob.
int listTopFromPress(int y, int count);
int listTopFromDrag(int y, int count);
// The list row under height y with `top` the first visible row (may lie past the last entry).
int listRowAt(int y, int top);

// Knob and thumb rectangles on the panel.
int volumeKnobLift(int volume); // k: the knob's top is at 50 - k
QRect volumeKnob(int volume);
QRect keyKnob(int keyShift);
int scrollKnobOffset(int top, int count);
QRect scrollKnob(int top, int count);
// The place on the seek bar for a pointer at x: the fraction (0..1) of the entry.
double seekFraction(int x);
// The pointer's x for a fraction of the entry, rounded to the nearest pixel.
int seekX(double fraction);
// The seek thumb's offset along the track: whole part of position / length x the span; 0 when the
// length is 0 or the result is not a number.
int seekOffset(double position, double length);
QRect seekThumb(int offset);

} // namespace tumbel::mapping
