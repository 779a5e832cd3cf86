#pragma once
// Ends the player the normal way when the system asks it to stop (SIGTERM at logout or from a
// service manager, SIGINT from a terminal): the handler only writes a byte to a pipe, and the
// event loop runs `onSignal` on the UI thread, so the shutdown saves the settings as a click on
// Power would.

#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace tumbel {

class CloseOnSignal {
public:
    explicit CloseOnSignal(std::function<void()> onSignal);
    ~CloseOnSignal();
    CloseOnSignal(const CloseOnSignal&) = delete;
    CloseOnSignal& operator=(const CloseOnSignal&) = delete;

private:
    std::function<void()> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace tumbel
