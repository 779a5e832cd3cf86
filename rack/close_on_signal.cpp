/*
 * Carries SIGTERM and SIGINT from the signal handler to the Qt event loop through a non-blocking
 * pipe. The constructor sets up the pipe and its notifier before installing the handlers, so a
 * signal always finds a reader. The destructor restores the default actions but leaves the pipe
 * open, and a later instance reuses it.
 */
#include "close_on_signal.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tumbel {
namespace {

// The pipe the handler writes to; the handler may only touch async-signal-safe state.
int gSignalPipe[2] = {-1, -1};

extern "C" void onStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[1], &byte, 1);
}

} // namespace

CloseOnSignal::CloseOnSignal(std::function<void()> onSignal) : onSignal_(std::move(onSignal))
{
    if (gSignalPipe[0] < 0 && ::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(gSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        char buffer[16];
        // Non-blocking reads end this loop once the pipe is empty; several signals waiting
        // together cause one onSignal_ call.
        while (::read(gSignalPipe[0], buffer, sizeof buffer) > 0) {
        }
        if (onSignal_)
            onSignal_();
    });
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

CloseOnSignal::~CloseOnSignal()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace tumbel
