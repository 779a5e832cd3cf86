/*
 * Grabs the widget's pixels, then redraws them through its mask onto a transparent image.
 */
#include "window_capture.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace tumbel {

QImage captureWindow(QWidget& window)
{
    const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // QWidget::mask() is empty when no mask is set; clipping to that would draw nothing, so the
    // full rectangle stands in.
    const QRegion outline = window.mask().isEmpty() ? QRegion(window.rect()) : window.mask();
    QImage picture(shown.size(), QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setClipRegion(outline);
    p.drawImage(0, 0, shown);
    return picture;
}

} // namespace tumbel
