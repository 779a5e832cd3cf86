/*
 * Implements the real wait as a single-shot Qt timer bound to the context.
 */
#include "delay.h"

#include <QTimer>

namespace korrin {

void TimerDelay::after(std::chrono::milliseconds wait, QObject* context, std::function<void()> done)
{
    QTimer::singleShot(wait, context, std::move(done));
}

} // namespace korrin
