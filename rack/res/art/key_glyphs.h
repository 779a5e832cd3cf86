#pragma once
// The symbols on the skin's keys, drawn as vector shapes so they stay sharp after the panel is
// scaled down from its oversampled drawing.

#include <QColor>
#include <QPainter>
#include <QRectF>

#include "skin_layout.h"

namespace tumbel::art {

// Draws the symbol of `glyph` centred in `box` (panel units; the painter may be scaled) in
// `colour`. `record` is the colour of the record dot, which stays red on every style.
void paintGlyph(QPainter& p, skin::Glyph glyph, const QRectF& box, const QColor& colour,
                const QColor& record);

} // namespace tumbel::art
