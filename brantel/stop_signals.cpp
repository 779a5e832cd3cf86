/*
 * Turns SIGINT and SIGTERM into a byte on a non-blocking pipe; the handler finds the write end
 * through one global, so only one instance may live at a time.
 */
#include "stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace brantel {
namespace {

int g_stopWrite = -1; // the only state a signal handler may touch

extern "C" void onStopSignal(int)
{
    // write() may change errno under the interrupted code.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_stopWrite, &byte, 1); // a full pipe already says stop
    errno = saved;
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM};

} // namespace

StopSignals::StopSignals()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    read_.reset(ends[0]);
    write_.reset(ends[1]);
    // Set before the handlers are installed, so an immediate signal finds the pipe.
    g_stopWrite = write_.get();
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kStopSignals)
        ::sigaction(signal, &action, nullptr);
}

StopSignals::~StopSignals()
{
    // Handlers go before the descriptor is cleared and the members close the pipe.
    for (int signal : kStopSignals)
        ::signal(signal, SIG_DFL);
    g_stopWrite = -1;
}

} // namespace brantel
