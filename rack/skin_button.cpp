#include "skin_button.h"

#include <QPainter>

#include "skin_source.h"

namespace tumbel {

CSkinButton::CSkinButton(const layout::SkinButtonSpec& spec, SkinSource& skin, QWidget* parent)
    : QAbstractButton(parent), spec_(spec), skin_(skin)
{
    setGeometry(spec.place);
    setObjectName(QString::number(spec.id));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CSkinButton::setTip(const QString& text)
{
    setToolTip(text);
    setAccessibleName(text);
}

void CSkinButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPoint from = isDown() ? spec_.pressedAt : spec_.place.topLeft();
    p.drawImage(QPoint(0, 0), skin_.image(), QRect(from, spec_.place.size()));
}

} // namespace tumbel
