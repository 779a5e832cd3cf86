#pragma once
// Runs the event loop until `done` holds, or gives up after a generous time.
#include <QApplication>
#include <QDeadlineTimer>

namespace branteltest {

template <typename Done> bool waitFor(Done done, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

} // namespace branteltest
