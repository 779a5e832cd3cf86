#pragma once
// A slider that reports every user movement the way a trackbar does: with a code that says what
// moved it and the position it reports. A thumb drag reports ThumbTrack with the dragged position
// on every step, its release ThumbPosition and then EndTrack; keys and clicks on the channel
// report their step (LineUp, PageDown, Top, ...) once the thumb has moved, and EndTrack when the
// key or button is let go. Positions set by code report nothing.
//
// A horizontal one takes the keys as a trackbar does: Left, Up and Page Up go towards the
// minimum, Right, Down and Page Down towards the maximum (Qt's slider turns Up and Page Up the
// other way). A vertical one keeps Qt's keys, which follow its appearance.
//
// It is a QSlider, so code that only needs a slider treats it as one. UI thread only.

#include <QSlider>
#include <functional>

namespace ui {

enum class TrackBarCode {
    LineUp,        // towards the minimum by one line (Left / Up key, wheel)
    LineDown,      // towards the maximum by one line
    PageUp,        // towards the minimum by one page (Page Up, a click on the channel)
    PageDown,      // towards the maximum by one page
    ThumbPosition, // the thumb was released after a drag
    ThumbTrack,    // the thumb is being dragged
    Top,           // Home
    Bottom,        // End
    EndTrack,      // the key or mouse button that moved the thumb was let go
};

class TrackBar : public QSlider {
public:
    explicit TrackBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    // The position a scroll notification reports for its code: the dragged position for
    // ThumbTrack and ThumbPosition, the thumb's current position otherwise.
    using ScrollHandler = std::function<void(TrackBarCode code, int position)>;
    ScrollHandler scrolled;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void actionTaken(int action);
    void report(TrackBarCode code, int position);
};

} // namespace ui
