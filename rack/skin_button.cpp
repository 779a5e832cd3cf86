/*
 * Draws a panel button by copying a rectangle of the current skin image on each paint, and
 * rebuilds its tooltip when the tip or the key changes, so the two may be set in either order.
 */
#include "skin_button.h"

#include <QPainter>

#include "skin_source.h"

namespace tumbel {

CSkinButton::CSkinButton(const layout::SkinButtonPlace& button, SkinSource& skin, QWidget* parent)
    : QAbstractButton(parent), button_(button), skin_(skin)
{
    setGeometry(button.place);
    setObjectName(QString::number(button.id));
    setFocusPolicy(Qt::NoFocus);
    // paintEvent covers the whole widget, since the copied rectangle has the size of `place`.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CSkinButton::setTip(const QString& text)
{
    tip_ = text;
    setAccessibleName(text);
    composeToolTip();
}

void CSkinButton::setKey(const QKeySequence& key)
{
    key_ = key;
    composeToolTip();
}

void CSkinButton::composeToolTip()
{
    if (key_.isEmpty())
        setToolTip(tip_);
    else
        setToolTip(QStringLiteral("%1 (%2)").arg(tip_, key_.toString(QKeySequence::NativeText)));
}

void CSkinButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Play, for example, copies 25 x 20 pixels from (80, 270) while down, otherwise from (204,
    // 70).
    const QPoint from = isDown() ? button_.pressedAt : button_.place.topLeft();
    p.drawImage(QPoint(0, 0), skin_.image(), QRect(from, button_.place.size()));
}

} // namespace tumbel
