#pragma once
// The host's application object. Besides being the QApplication it can report the first complete
// paint of the applet's modal window: the moment a user first sees the sheet, where start-up
// timing stops.
//
// A window is painted from inside one event (the expose that first maps it, or an update
// request): that event sends the top-level its paint event, then each child its own, then flushes
// the backing store. Seeing the top-level's paint event begin is therefore not enough; the report
// comes when the event that delivered it has been handled. UI thread only.

#include <QApplication>
#include <QPointer>
#include <functional>

namespace cplhost {

class HostApplication final : public QApplication {
public:
    HostApplication(int& argc, char** argv);

    // Calls `painted` once, right after the first complete paint of a modal top-level window
    // (children painted, backing store flushed). Replaces an earlier request not yet answered.
    void whenModalWindowPainted(std::function<void(QWidget* window)> painted);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void report();

    std::function<void(QWidget*)> painted_;
    QPointer<QWidget> window_; // the window whose paint began; null until then
    int depth_ = 0;            // notify() calls in progress
    int reportLevel_ = -1;     // the depth whose event, once handled, completes the paint
};

} // namespace cplhost
