// The application icon, painted: an INF page with a red "remove" badge. Drawn at the sizes the
// window manager asks for most, so it stays crisp in the title bar and the task bar alike.

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "resources.h"

namespace korrin {
namespace {

QPixmap paintIcon(int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal u = side / 32.0;

    // The page, with its top right corner folded over.
    QPainterPath page;
    page.moveTo(5 * u, 2 * u);
    page.lineTo(19 * u, 2 * u);
    page.lineTo(25 * u, 8 * u);
    page.lineTo(25 * u, 29 * u);
    page.lineTo(5 * u, 29 * u);
    page.closeSubpath();
    QLinearGradient paper(0, 0, side, side);
    paper.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    paper.setColorAt(1, QColor(0xDD, 0xE3, 0xEA));
    p.setPen(QPen(QColor(0x5A, 0x67, 0x78), std::max(1.0, u)));
    p.setBrush(paper);
    p.drawPath(page);
    QPainterPath fold;
    fold.moveTo(19 * u, 2 * u);
    fold.lineTo(19 * u, 8 * u);
    fold.lineTo(25 * u, 8 * u);
    p.setBrush(QColor(0xB8, 0xC2, 0xCE));
    p.drawPath(fold);

    // Lines of text.
    p.setPen(QPen(QColor(0x7D, 0x8A, 0x9A), std::max(1.0, 1.4 * u), Qt::SolidLine, Qt::RoundCap));
    for (int row = 0; row < 5; ++row) {
        const qreal y = (12 + 3.5 * row) * u;
        p.drawLine(QPointF(8.5 * u, y), QPointF((row % 2 ? 17 : 21.5) * u, y));
    }

    // The badge: a red disc with a white bar.
    const QRectF badge(15 * u, 15 * u, 16 * u, 16 * u);
    QRadialGradient red(badge.center() - QPointF(3 * u, 3 * u), 10 * u);
    red.setColorAt(0, QColor(0xF2, 0x6B, 0x5E));
    red.setColorAt(1, QColor(0xC0, 0x27, 0x1C));
    p.setPen(QPen(QColor(0x8E, 0x1B, 0x13), std::max(1.0, 0.8 * u)));
    p.setBrush(red);
    p.drawEllipse(badge);
    p.setPen(QPen(Qt::white, 2.6 * u, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19 * u, badge.center().y()), QPointF(27 * u, badge.center().y()));
    return pixmap;
}

} // namespace

QIcon appIcon(int id)
{
    if (id != kAppIconId)
        return {};
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64})
        icon.addPixmap(paintIcon(side));
    return icon;
}

} // namespace korrin
