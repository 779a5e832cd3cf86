#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include "panel_painter.h"
#include "skin_image.h"

namespace tumbel::art {
namespace {

// One unit of the rack: a brushed front with its own ears.
void unitFront(QPainter& p, const QRectF& r)
{
    QLinearGradient metal(r.topLeft(), r.bottomLeft());
    metal.setColorAt(0.0, QColor(232, 235, 238));
    metal.setColorAt(1.0, QColor(150, 156, 163));
    p.setPen(QPen(QColor(40, 43, 48), 0.35));
    p.setBrush(metal);
    p.drawRoundedRect(r, 0.7, 0.7);
}

// The small sizes get their own drawing: every edge on a whole pixel of a 16 x 16 grid, no
// outlines, only the three things that still read at that size (the green display, the record
// dot, the stacked units).
QImage paintSmallIcon(int size)
{
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 22, 26));
    p.drawRoundedRect(QRectF(1, 1, 14, 14), 1.5, 1.5);

    auto front = [&](const QRectF& r) {
        QLinearGradient metal(r.topLeft(), r.bottomLeft());
        metal.setColorAt(0.0, QColor(236, 238, 241));
        metal.setColorAt(1.0, QColor(168, 173, 180));
        p.fillRect(r, metal);
    };
    front(QRectF(2, 2, 12, 6));
    p.fillRect(QRectF(3, 3, 7, 4), QColor(8, 14, 12));
    const int bars[][2] = {{4, 2}, {6, 3}, {8, 1}};
    for (const auto& [x, h] : bars)
        p.fillRect(QRectF(x, 6 - h, 1, h), QColor(70, 255, 170));
    p.setBrush(QColor(96, 101, 108));
    p.drawEllipse(QRectF(10.5, 3.5, 3, 3));

    front(QRectF(2, 9, 12, 2));
    p.fillRect(QRectF(3, 9, 2, 2), QColor(214, 40, 32));
    for (const int x : {7, 10})
        p.fillRect(QRectF(x, 10, 2, 1), QColor(70, 74, 80));

    front(QRectF(2, 12, 12, 2));
    for (const int x : {4, 6, 8, 10})
        p.fillRect(QRectF(x, 12, 1, 2), QColor(112, 117, 124));
    p.end();
    return icon.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// Drawn on a 16-unit grid so that the main edges land on whole pixels at 16, 32, 48 and larger.
QImage paintIcon(int size)
{
    if (size < 32)
        return paintSmallIcon(size);
    const int big = size * kOversample;
    QImage canvas(big, big, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(big / 16.0, big / 16.0);

        // The cabinet.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 90));
        p.drawRoundedRect(QRectF(1.3, 1.8, 14, 13.6), 1.6, 1.6);
        QLinearGradient cabinet(0, 1, 0, 15);
        cabinet.setColorAt(0.0, QColor(70, 74, 82));
        cabinet.setColorAt(1.0, QColor(24, 26, 30));
        p.setBrush(cabinet);
        p.setPen(QPen(QColor(10, 11, 13), 0.5));
        p.drawRoundedRect(QRectF(1, 1, 14, 14), 1.6, 1.6);

        // Top unit: the display and the volume knob.
        unitFront(p, QRectF(2, 2, 12, 5.5));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(8, 14, 12));
        p.drawRoundedRect(QRectF(3, 3, 6.5, 3.5), 0.4, 0.4);
        p.setBrush(QColor(70, 255, 170));
        for (int i = 0; i < 4; ++i) {
            const double h = 0.8 + 0.55 * ((i * 7) % 4);
            p.drawRect(QRectF(3.7 + 1.45 * i, 6 - h, 0.9, h));
        }
        QRadialGradient knob(QPointF(11.4, 4.3), 1.9, QPointF(11, 3.8));
        knob.setColorAt(0.0, QColor(250, 251, 252));
        knob.setColorAt(1.0, QColor(110, 115, 122));
        p.setPen(QPen(QColor(40, 43, 48), 0.3));
        p.setBrush(knob);
        p.drawEllipse(QPointF(11.5, 4.75), 1.7, 1.7);

        // Middle unit: a tape deck's keys with the record dot.
        unitFront(p, QRectF(2, 8, 12, 3));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(214, 40, 32));
        p.drawEllipse(QPointF(4, 9.5), 0.9, 0.9);
        p.setBrush(QColor(60, 64, 70));
        for (int i = 0; i < 3; ++i)
            p.drawRoundedRect(QRectF(6.2 + 2.5 * i, 8.9, 1.9, 1.2), 0.3, 0.3);

        // Bottom unit: a vent.
        unitFront(p, QRectF(2, 11.5, 12, 2.5));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 43, 48));
        for (int i = 0; i < 5; ++i)
            p.drawRect(QRectF(3.5 + 2 * i, 12.3, 1.2, 0.9));
    }
    return canvas.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

} // namespace tumbel::art
