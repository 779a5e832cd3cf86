// brantel-stub: stands in for the tray companion. Registers its window class and prints every
// message posted to it, so that tests and curious users can watch what the applet tells it.

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <string_view>

#include "ostrel/version.h"
#include "platform/messages.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: brantel-stub [--count N] [--class NAME]\n"
    "\n"
    "Stands in for the tray companion: registers the window class NAME (default BrantelClass)\n"
    "in the runtime directory's message ports, prints \"ready\" once registered, then one line\n"
    "per message received, until SIGINT or SIGTERM (or N messages with --count N):\n"
    "\n"
    "  0x<message> wparam=0x<wparam> lparam=<lparam>\n"
    "\n"
    "message and wparam in lower-case hexadecimal without leading zeros, lparam as a signed\n"
    "decimal number; for example \"0x406 wparam=0x3a00007 lparam=0\" (the control panel's sheet\n"
    "window opened) or \"0x405 wparam=0x1 lparam=0\" (show the tray icon).\n"
    "Output is flushed after every line.\n"
    "\n"
    "  --count N     exit after N messages (N >= 1)\n"
    "  --class NAME  register NAME instead of BrantelClass\n"
    "  --help\n"
    "  --version\n"
    "\n"
    "Exit status: 0 stopped by a signal or after N messages, 1 the class could not be registered\n"
    "(for example another program holds it), 2 bad arguments.\n";

int usageError(std::string_view message)
{
    // A string_view need not end in a null character, so the length is passed as the precision,
    // which printf takes as an int.
    std::fprintf(stderr, "brantel-stub: %.*s\n%.*s", static_cast<int>(message.size()), message.data(),
                 static_cast<int>(kUsage.size()), kUsage.data());
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string className = "BrantelClass";
    std::uint64_t count = 0; // 0: until a signal
    // Arguments are taken from left to right and the first one that decides ends the program:
    // "--count 0 --help" is a usage error, not a request for help. When an option is repeated, the
    // last value counts.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("brantel-stub %.*s\n", static_cast<int>(ostrel::kSuiteVersion.size()),
                        ostrel::kSuiteVersion.data());
            return 0;
        }
        // Checked before the value, so an unknown option at the end is reported as unknown and not
        // as lacking a value.
        if (arg != "--count" && arg != "--class")
            return usageError("unknown argument " + std::string(arg));
        if (i + 1 >= argc)
            return usageError(std::string(arg) + " needs a value");
        const std::string_view value = argv[++i];
        if (arg == "--class") {
            className = value;
            continue;
        }
        // Parsing stops at the first character that is not a digit, so "5x" gives 5 with the end
        // short of the text, and is refused. Zero is refused because it stands for "no limit"
        // here.
        auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), count);
        if (error != std::errc() || end != value.data() + value.size() || count == 0)
            return usageError("--count needs a positive number");
    }

    // The stop signals are read from a descriptor, in the same poll as the messages.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The signals must be blocked, or their default action would end the process before the
    // descriptor could report them. One that arrives before the loop starts stays pending and is
    // seen by the first poll.
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    const int signals = ::signalfd(-1, &stopSignals, SFD_CLOEXEC);
    if (signals < 0) {
        std::perror("brantel-stub: signalfd");
        return 1;
    }

    platform::messages::MessagePort port(className);
    if (!port.isOpen()) {
        std::fprintf(stderr, "brantel-stub: %s\n", port.error().c_str());
        return 1;
    }
    // Printed only after the port is open, so whoever starts the program can wait for this line
    // before posting. The flush matters because output to a pipe is otherwise held back in a
    // buffer.
    std::printf("ready\n");
    std::fflush(stdout);

    std::uint64_t received = 0;
    for (;;) {
        pollfd entries[2] = {{port.fd(), POLLIN, 0}, {signals, POLLIN, 0}};
        if (::poll(entries, 2, -1) < 0)
            continue; // EINTR from a signal we do not stop for
        // Looked at before the messages, so when both are waiting the stop wins and the messages
        // are not printed. The signal itself need not be read, as the process ends here.
        if (entries[1].revents)
            return 0;
        bool done = false;
        port.dispatch([&](const platform::messages::Message& m) {
            if (done)
                return; // the rest of a batch after the last counted message is not printed
            std::printf("0x%" PRIx32 " wparam=0x%" PRIx64 " lparam=%" PRId64 "\n", m.message, m.wparam,
                        m.lparam);
            std::fflush(stdout);
            // Without a limit the left side is false and received stays at 0. With --count 2 the
            // second message raises it to 2 and sets done, which the loop tests once dispatch
            // returns.
            done = count != 0 && ++received == count;
        });
        if (done)
            return 0;
    }
}
