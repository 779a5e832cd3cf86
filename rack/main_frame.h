#pragma once
// The player's top-level window: no caption, no menu, a one-pixel border around the panel, and
// (except on Windows 95, where windows could not be shaped) an outline that rounds the panel's
// corners. The panel moves it when the user drags an empty part of it.

#include <QPoint>
#include <QSize>
#include <QWidget>
#include <functional>
#include <optional>

namespace tumbel {

class CVorlaneView;

// Where the window goes: the position from the settings, with each coordinate that is negative
// or beyond the screen's size replaced by a third of that size (a value equal to the size stays).
// The settings keep the position in screen pixels, so it names the same spot whatever the scale;
// the rule compares it with the screen's size in screen pixels too. `screen` is in window units,
// of which `scale` screen pixels make one; so is the result.
QPoint placeOnScreen(QPoint wantedPixels, QSize screen, qreal scale);
// A window position in screen pixels, as the settings keep it.
QPoint toScreenPixels(QPoint windowPosition, qreal scale);

class CMainFrame : public QWidget {
public:
    CMainFrame();

    // The panel inside (set once by whoever builds the window).
    void setView(CVorlaneView* view);
    CVorlaneView* view() const { return view_; }

    // A close request handled when control returns to the event loop, as a posted message is.
    void postClose();
    // Size (320 x 285, or 302 x 252 on Windows 95), position, raise and show.
    void placeAndShow(QPoint at, bool windows95);
    // Clips the window to the panel's rounded outline.
    void applyOutline();

    // Window moves started from the panel. The window manager moves the window when it can;
    // where it cannot (no window manager, some platforms) the panel feeds pointer positions here.
    void beginMove(QPoint globalPointer);
    bool moving() const { return manualMoveOffset_.has_value(); }
    void continueMove(QPoint globalPointer);
    void endMove();

    // Runs when the window closes (the shutdown).
    void setOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CVorlaneView* view_ = nullptr;
    std::optional<QPoint> manualMoveOffset_;
    std::function<void()> onClose_;
    bool closing_ = false;
};

} // namespace tumbel
