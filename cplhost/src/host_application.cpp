/*
 * While a callback is armed, watches event delivery for the first paint of a visible modal window
 * and fires the callback once the enclosing event is handled.
 */
#include "host_application.h"

#include <QWidget>

namespace cplhost {
namespace {

bool isModalWindow(QObject* object)
{
    if (!object->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(object);
    return widget->isWindow() && widget->isModal() && widget->isVisible();
}

} // namespace

HostApplication::HostApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void HostApplication::whenModalWindowPainted(std::function<void(QWidget*)> painted)
{
    painted_ = std::move(painted);
    window_ = nullptr;
    reportLevel_ = -1;
}

bool HostApplication::notify(QObject* receiver, QEvent* event)
{
    if (!painted_)
        return QApplication::notify(receiver, event);
    // An expose at level 0 that sends the paint at level 1 sets reportLevel_ to 0, so report()
    // runs when the expose returns.
    const int level = depth_++;
    if (!window_ && event->type() == QEvent::Paint && isModalWindow(receiver)) {
        window_ = static_cast<QWidget*>(receiver);
        // A paint sent from outside any event (a direct repaint) is complete once control is
        // back in the event loop.
        if (level == 0)
            QMetaObject::invokeMethod(
                this, [this] { report(); }, Qt::QueuedConnection);
        else
            reportLevel_ = level - 1;
    }
    const bool result = QApplication::notify(receiver, event);
    --depth_;
    if (level == reportLevel_)
        report();
    return result;
}

void HostApplication::report()
{
    if (!painted_)
        return;
    // Cleared before the call, so events the callback causes cannot report again and it may arm a
    // new request.
    auto painted = std::move(painted_);
    painted_ = nullptr;
    reportLevel_ = -1;
    // Null if the window was destroyed since its paint.
    QWidget* window = window_;
    window_ = nullptr;
    painted(window);
}

} // namespace cplhost
