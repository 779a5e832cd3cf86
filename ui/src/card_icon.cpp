/*
 * Draws a blue rounded tile with a white loudspeaker and three fading sound waves, and returns it
 * as PNG bytes of the requested size.
 */
#include "ui/card_icon.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace ui {

QByteArray cardIconPng(int size)
{
    size = std::clamp(size, 16, 512);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is saved, so all drawing is finished
        // by then.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // The shapes below use a 32 by 32 grid; at size 64 each grid unit becomes 2 pixels.
        p.scale(size / 32.0, size / 32.0);

        QLinearGradient tile(0, 0, 0, 32);
        tile.setColorAt(0, QColor(0x3a, 0x7b, 0xd5));
        tile.setColorAt(1, QColor(0x1b, 0x3f, 0x8b));
        p.setPen(QPen(QColor(0x12, 0x2a, 0x5e), 1));
        p.setBrush(tile);
        p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);

        QPainterPath speaker;
        speaker.moveTo(6, 12);
        speaker.lineTo(11, 12);
        speaker.lineTo(17, 6.5);
        speaker.lineTo(17, 25.5);
        speaker.lineTo(11, 20);
        speaker.lineTo(6, 20);
        speaker.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xf4, 0xf6, 0xfa));
        p.drawPath(speaker);

        p.setBrush(Qt::NoBrush);
        for (int i = 0; i < 3; ++i) {
            // The radii are 3.5, 7 and 10.5, with alpha 255, 195 and 135, so outer waves look
            // fainter.
            const double r = 3.5 + 3.5 * i;
            p.setPen(QPen(QColor(0xf4, 0xf6, 0xfa, 255 - 60 * i), 2, Qt::SolidLine, Qt::RoundCap));
            // Qt counts arc angles in sixteenths of a degree, from -45 through 90 degrees.
            p.drawArc(QRectF(17 - r, 16 - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace ui
