/*
 * Converts dialog template units to pixels from a font's average letter width and its height: 4
 * horizontal or 8 vertical units span one such base unit.
 */
#include <QFontMetrics>
#include <cmath>

#include "ui/dialog_builder.h"

namespace ui {
namespace {

// a * b / c rounded to the nearest integer, halves away from zero.
int mulDiv(int a, int b, int c)
{
    // The product is taken in double, so it cannot overflow int.
    return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

} // namespace

DialogUnits::DialogUnits(const QFont& font)
{
    QFontMetrics metrics(font);
    const int alphabet =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Halves the two-alphabet average, rounding up: 390 pixels give 15, then 8.
    baseWidth_ = std::max(1, (alphabet / 26 + 1) / 2);
    baseHeight_ = std::max(1, metrics.height());
}

int DialogUnits::toPixelsX(int dlu) const
{
    return mulDiv(dlu, baseWidth_, 4);
}

int DialogUnits::toPixelsY(int dlu) const
{
    return mulDiv(dlu, baseHeight_, 8);
}

QRect DialogUnits::toPixels(int x, int y, int w, int h) const
{
    return QRect(toPixelsX(x), toPixelsY(y), toPixelsX(w), toPixelsY(h));
}

} // namespace ui
