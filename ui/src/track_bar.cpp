#include "ui/track_bar.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace ui {

TrackBar::TrackBar(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent)
{
    QObject::connect(this, &QAbstractSlider::sliderMoved, this,
                     [this](int position) { report(TrackBarCode::ThumbTrack, position); });
    QObject::connect(this, &QAbstractSlider::sliderReleased, this, [this] {
        report(TrackBarCode::ThumbPosition, sliderPosition());
        report(TrackBarCode::EndTrack, sliderPosition());
    });
    QObject::connect(this, &QAbstractSlider::actionTriggered, this,
                     [this](int action) { actionTaken(action); });
}

void TrackBar::report(TrackBarCode code, int position)
{
    if (scrolled)
        scrolled(code, position);
}

void TrackBar::actionTaken(int action)
{
    // Qt announces an action after the thumb position moved and before the value follows it;
    // the handler is told the thumb position, which is where the value is going.
    const int position = sliderPosition();
    switch (action) {
    case SliderSingleStepAdd:
        return report(TrackBarCode::LineDown, position);
    case SliderSingleStepSub:
        return report(TrackBarCode::LineUp, position);
    case SliderPageStepAdd:
        return report(TrackBarCode::PageDown, position);
    case SliderPageStepSub:
        return report(TrackBarCode::PageUp, position);
    case SliderToMinimum:
        return report(TrackBarCode::Top, position);
    case SliderToMaximum:
        return report(TrackBarCode::Bottom, position);
    case SliderMove:
        // A drag is reported through sliderMoved; a move without the thumb held is the wheel.
        if (!isSliderDown())
            report(position >= value() ? TrackBarCode::LineDown : TrackBarCode::LineUp, position);
        return;
    default:
        return;
    }
}

void TrackBar::keyPressEvent(QKeyEvent* event)
{
    if (orientation() == Qt::Horizontal) {
        switch (event->key()) {
        case Qt::Key_Up:
            return triggerAction(SliderSingleStepSub);
        case Qt::Key_Down:
            return triggerAction(SliderSingleStepAdd);
        case Qt::Key_PageUp:
            return triggerAction(SliderPageStepSub);
        case Qt::Key_PageDown:
            return triggerAction(SliderPageStepAdd);
        default:
            break;
        }
    }
    QSlider::keyPressEvent(event);
}

void TrackBar::keyReleaseEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        if (!event->isAutoRepeat())
            report(TrackBarCode::EndTrack, sliderPosition());
        break;
    default:
        break;
    }
    QSlider::keyReleaseEvent(event);
}

void TrackBar::mouseReleaseEvent(QMouseEvent* event)
{
    const bool endsPaging = event->button() == Qt::LeftButton && !isSliderDown();
    QSlider::mouseReleaseEvent(event);
    // A drag ends through sliderReleased; a click on the channel ends here.
    if (endsPaging)
        report(TrackBarCode::EndTrack, sliderPosition());
}

} // namespace ui
