/*
 * Runs a callback when a file descriptor becomes readable, through Qt's event loop.
 */
#include "ui/fd_notifier.h"

namespace ui {

FdNotifier::FdNotifier(int fd, std::function<void()> ready) : ready_(std::move(ready))
{
    // Without a valid descriptor or callback, notifier_ stays null.
    if (fd < 0 || !ready_)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { ready_(); });
}

FdNotifier::~FdNotifier()
{
    if (notifier_)
        notifier_->setEnabled(false);
}

} // namespace ui
