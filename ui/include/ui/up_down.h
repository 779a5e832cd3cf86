#pragma once
// An up-down (spin) control: two arrow buttons that step a position within a range. Unlike
// QSpinBox, every step is first offered to the owner through deltaPos() with the current position
// and the requested change, and the owner may refuse it before anything moves; only an accepted
// step changes the position (clamped to the range) and is then reported as a position change.
//
// Steps come from a click on an arrow (repeating while it is held), and, with arrow keys
// enabled, from the Up/Down keys on the control or on its buddy. The buddy is the control the
// up-down sits beside: with right alignment the up-down takes the buddy's height and moves onto
// its right edge, and the buddy gives up that width. The buddy's text is never touched; the owner
// shows the position itself. UI thread only.

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

namespace ui {

// A step about to happen. Set `refused` to keep the position where it is.
struct UpDownDelta {
    int position = 0; // the position before the step
    int delta = 0;    // the requested change (+increment for up, -increment for down)
    bool refused = false;
};

class UpDown : public QWidget {
public:
    // One acceleration step: once an arrow has been held `afterSeconds`, each step is `increment`.
    struct Acceleration {
        int afterSeconds = 0;
        int increment = 1;
    };

    explicit UpDown(QWidget* parent = nullptr);

    // `lower` is the position at the bottom arrow's end; up steps towards `upper`. The position
    // is clamped into the new range.
    void setRange(int lower, int upper);
    int lower() const { return lower_; }
    int upper() const { return upper_; }
    // Sets the position without asking the owner (clamped to the range); emits nothing.
    void setPosition(int position);
    int position() const { return position_; }
    // Replaces the acceleration table; an empty table means steps of 1.
    void setAcceleration(std::vector<Acceleration> steps);

    // Attaches the buddy; with `alignRight` the up-down is moved onto the buddy's right edge.
    void setBuddy(QWidget* buddy, bool alignRight);
    QWidget* buddy() const { return buddy_.data(); }
    // Up/Down keys on the control and its buddy step the position.
    void setArrowKeys(bool on) { arrowKeys_ = on; }

    // One step as a click on an arrow makes it: +1 (up) or -1 (down) times the current
    // increment. Returns false when the owner refused it.
    bool step(int direction);

    QSize sizeHint() const override;

    // Called before a step moves the position; the handler may refuse it.
    std::function<void(UpDownDelta& change)> deltaPos;
    // Called after an accepted step moved the position.
    std::function<void(int position)> positionChanged;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    enum class Arrow { None, Up, Down };
    Arrow arrowAt(const QPoint& point) const;
    int currentIncrement() const;
    void repeat();

    int lower_ = 0;
    int upper_ = 100;
    int position_ = 0;
    std::vector<Acceleration> acceleration_{{0, 1}};
    QPointer<QWidget> buddy_;
    bool arrowKeys_ = false;
    Arrow pressed_ = Arrow::None;
    QTimer repeatTimer_;
    qint64 heldSinceMs_ = 0;
};

} // namespace ui
