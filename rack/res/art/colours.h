#pragma once
// Colour arithmetic shared by the painters.

#include <QColor>

namespace tumbel::art {

inline QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

// The colour `t` of the way from `a` to `b` (0 gives a, 1 gives b), opaque.
inline QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

} // namespace tumbel::art
