#pragma once
// The small pictures the player lays over the panel on every tick: slider knobs, the seek
// thumb's animation, the logo's animation and the seven-segment digits. Each is drawn on exactly
// the background it will be laid onto, because the player copies them opaquely.

#include <QImage>

#include "skin_style.h"

namespace tumbel::art {

enum class Knob { Volume, Key, Scroll };

QImage paintKnob(const SkinStyle& style, Knob knob, bool dragged);          // 10 x 10
QImage paintThumb(const SkinStyle& style, int frame, bool dragged);         // 20 x 17, frame 0..13
QImage paintLogo(const SkinStyle& style, int frame);                        // 60 x 40, frame 0..4
QImage paintDigit(const SkinStyle& style, int digit, const QColor& colour); // 15 x 20, on the display colour

} // namespace tumbel::art
