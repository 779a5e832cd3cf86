#pragma once
// Event-loop glue for the platform's notification descriptors (a mixer handle's change events,
// a message port): while the descriptor is readable, the Qt event loop calls `ready` on the UI
// thread, which is expected to drain it (for example MixerHandle::dispatchNotifications()).
// No thread is started; nothing is called after the notifier is destroyed.

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace ui {

class FdNotifier {
public:
    // A negative descriptor watches nothing (a handle without notifications).
    FdNotifier(int fd, std::function<void()> ready);
    ~FdNotifier();
    FdNotifier(const FdNotifier&) = delete;
    FdNotifier& operator=(const FdNotifier&) = delete;

    bool watching() const { return notifier_ != nullptr; }

private:
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> ready_;
};

} // namespace ui
