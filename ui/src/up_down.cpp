/*
 * Draws two stacked arrows that step an integer position by mouse, by key, or by keys pressed in a
 * buddy widget. These inputs all end in step(), which applies the current increment, lets deltaPos
 * alter or refuse the change, clamps through setPosition() and calls positionChanged only if the
 * position moved. The mouse hold is kept in pressed_ and heldSinceMs_, which steer the repeats,
 * the acceleration and the sunken look. Calling setRange() or setPosition() directly notifies
 * nobody.
 */
#include "ui/up_down.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

namespace ui {
namespace {

// How long an arrow is held before it repeats, and how fast it repeats then.
constexpr int kFirstRepeatMs = 400;
constexpr int kRepeatMs = 100;

} // namespace

UpDown::UpDown(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::TabFocus);
    repeatTimer_.setSingleShot(false);
    QObject::connect(&repeatTimer_, &QTimer::timeout, this, [this] { repeat(); });
}

void UpDown::setRange(int lower, int upper)
{
    lower_ = lower;
    upper_ = upper;
    // Pulls the current position into the new range.
    setPosition(position_);
}

void UpDown::setPosition(int position)
{
    // The range may run backwards, so its ends are sorted first: std::clamp is undefined when the
    // low bound exceeds the high one.
    position_ = std::clamp(position, std::min(lower_, upper_), std::max(lower_, upper_));
    update();
}

void UpDown::setAcceleration(std::vector<Acceleration> steps)
{
    // currentIncrement() reads front(), so the list must not become empty; an empty one turns into
    // a constant increment of 1.
    acceleration_ = steps.empty() ? std::vector<Acceleration>{{0, 1}} : std::move(steps);
}

void UpDown::setBuddy(QWidget* buddy, bool alignRight)
{
    if (buddy_)
        buddy_->removeEventFilter(this);
    buddy_ = buddy;
    if (!buddy)
        return;
    buddy->installEventFilter(this);
    if (alignRight) {
        // The up-down takes the buddy's height and the right end of its width.
        const QRect b = buddy->geometry();
        // A buddy at x 10 with width 100 and an up-down 16 wide end as a buddy of width 84 and an
        // up-down at x 94. Both geometries are relative to the parent, so the two need the same
        // one to line up.
        const int w = std::min(width(), b.width());
        setGeometry(b.x() + b.width() - w, b.y(), w, b.height());
        buddy->setGeometry(b.x(), b.y(), b.width() - w, b.height());
    }
}

int UpDown::currentIncrement() const
{
    const qint64 heldSeconds = pressed_ == Arrow::None || heldSinceMs_ == 0
                                   ? 0
                                   : (QDateTime::currentMSecsSinceEpoch() - heldSinceMs_) / 1000;
    int increment = acceleration_.front().increment;
    // The last entry whose time has come wins, so entries must be in ascending order of
    // afterSeconds. With {0, 1}, {2, 5}, {5, 20} and 3 seconds held the result is 5.
    for (const Acceleration& a : acceleration_) {
        if (heldSeconds >= a.afterSeconds)
            increment = a.increment;
    }
    return increment;
}

bool UpDown::step(int direction)
{
    // "Up" moves towards the upper end of the range, whichever way round the range is.
    const int towardsUpper = upper_ >= lower_ ? 1 : -1;
    // With lower 100, upper 0 and an increment of 1, Up at position 50 proposes a delta of -1 and
    // leads to 49.
    UpDownDelta change{position_, direction * towardsUpper * currentIncrement(), false};
    if (deltaPos)
        deltaPos(change);
    if (change.refused)
        return false;
    const int before = position_;
    setPosition(position_ + change.delta);
    // At the end of the range clamping leaves the position as it was: no notification, yet the
    // step still returns true.
    if (position_ != before && positionChanged)
        positionChanged(position_);
    return true;
}

UpDown::Arrow UpDown::arrowAt(const QPoint& point) const
{
    if (!rect().contains(point))
        return Arrow::None;
    return point.y() < height() / 2 ? Arrow::Up : Arrow::Down;
}

void UpDown::repeat()
{
    // The press started the timer with the longer first delay; from the first timeout on it runs
    // at the short one.
    repeatTimer_.setInterval(kRepeatMs);
    if (pressed_ != Arrow::None)
        step(pressed_ == Arrow::Up ? 1 : -1);
}

void UpDown::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled())
        return QWidget::mousePressEvent(event);
    pressed_ = arrowAt(event->position().toPoint());
    if (pressed_ == Arrow::None)
        return;
    heldSinceMs_ = QDateTime::currentMSecsSinceEpoch();
    update();
    // The first step comes with the press itself, so a quick click moves once without waiting for
    // the timer.
    step(pressed_ == Arrow::Up ? 1 : -1);
    repeatTimer_.start(kFirstRepeatMs);
}

void UpDown::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    repeatTimer_.stop();
    pressed_ = Arrow::None;
    heldSinceMs_ = 0;
    update();
}

void UpDown::keyPressEvent(QKeyEvent* event)
{
    if (arrowKeys_ && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        step(event->key() == Qt::Key_Up ? 1 : -1);
        return;
    }
    QWidget::keyPressEvent(event);
}

bool UpDown::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == buddy_ && arrowKeys_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            step(key == Qt::Key_Up ? 1 : -1);
            // Consuming the key keeps the buddy from also acting on it, such as by moving a
            // cursor.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UpDown::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        // Qt sends no mouse release to a disabled widget, so the repeating has to end here.
        repeatTimer_.stop();
        pressed_ = Arrow::None;
    }
    QWidget::changeEvent(event);
}

QSize UpDown::sizeHint() const
{
    const int w = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return {w, 2 * w};
}

void UpDown::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int half = height() / 2;
    // The lower half takes the odd pixel: a height of 33 splits into 16 and 17, the same boundary
    // arrowAt() uses.
    const QRect halves[] = {QRect(0, 0, width(), half), QRect(0, half, width(), height() - half)};
    for (int i = 0; i < 2; ++i) {
        const Arrow arrow = i == 0 ? Arrow::Up : Arrow::Down;
        QStyleOptionButton button;
        button.initFrom(this);
        button.rect = halves[i];
        button.state |= pressed_ == arrow ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &button, &painter, this);
        QStyleOption indicator = button;
        // A 16 by 16 half gets an inset of 4 and so an 8 by 8 arrow; small halves keep at least 2
        // pixels.
        const int inset = std::max(2, std::min(halves[i].width(), halves[i].height()) / 4);
        indicator.rect = halves[i].adjusted(inset, inset, -inset, -inset);
        style()->drawPrimitive(arrow == Arrow::Up ? QStyle::PE_IndicatorArrowUp
                                                  : QStyle::PE_IndicatorArrowDown,
                               &indicator, &painter, this);
    }
}

} // namespace ui
