#pragma once
// The skin's panel (the 300 x 250 face the window shows) and the pieces that must match it:
// the slider and seek tracks the knobs and thumb are laid onto, and the display glass.

#include <QImage>
#include <QRect>

#include "skin_style.h"

namespace tumbel::art {

// Everything soft is drawn at this many times the size and scaled down, which gives smooth
// edges without blurring the layout.
inline constexpr int kOversample = 8;

// Inside of the display windows: flat display colour, nothing else, so that the player's text
// and the pasted digits and words sit on exactly the colour they were drawn on.
inline constexpr QRect kMainDisplay{14, 14, 129, 107};
inline constexpr QRect kListDisplay{10, 160, 130, 70};
inline constexpr QRect kRecorderDisplay{206, 158, 90, 66};

// The face with all keys up, or with all keys down (the pressed looks are cut from that one, so
// a pressed key sits on exactly the same surroundings as the key at rest).
QImage paintPanel(const SkinStyle& style, bool keysPressed);

// The colour at `offset` pixels across a track of `thickness` pixels (10 for the sliders, 17 for
// the seek bar). Tracks are the same all along their length: the player restores them by copying
// and lays knobs onto them anywhere.
QColor trackColour(const SkinStyle& style, int offset, int thickness);

} // namespace tumbel::art
