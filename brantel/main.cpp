// brantel: the tray companion. Registers the "BrantelClass" message port the control panel
// applet posts to, and shows a tray icon with a menu to open the control panel or the player.

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "desktop.h"
#include "ostrel/version.h"
#include "platform/install_layout.h"
#include "platform/registry.h"
#include "programs.h"
#include "stop_signals.h"
#include "tray_companion.h"
#include "ui/fd_notifier.h"

namespace {

constexpr const char* kUsage =
    "Usage: brantel [--help | --version]\n"
    "\n"
    "The tray companion of the Ostrel AC97 Audio control panel. It shows an icon in the system\n"
    "tray: a click brings the open control panel to the front or opens it, and its menu opens the\n"
    "control panel (cplhost with zelmora.cpl) or the player (tumbel). The control panel's\n"
    "\"Show icon in system tray\" setting hides and shows the icon; hidden, the companion keeps\n"
    "running. Only one companion runs at a time.\n"
    "\n"
    "Options:\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

// Like the other programs: without a display the companion still starts, on the offscreen
// platform, and keeps serving its port.
void useOffscreenWhenHeadless()
{
    if (std::getenv("QT_QPA_PLATFORM") || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))
        return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("brantel %.*s\n", static_cast<int>(ostrel::kSuiteVersion.size()),
                        ostrel::kSuiteVersion.data());
            return 0;
        }
        std::fprintf(stderr, "brantel: unknown argument %s\n%s", argv[i], kUsage);
        return 2;
    }

    platform::messages::MessagePort port(brantel::kPortName);
    if (!port.isOpen()) {
        std::fprintf(stderr, "brantel: cannot register the message port: %s (is another brantel running?)\n",
                     port.error().c_str());
        return 1;
    }
    brantel::StopSignals stop;
    if (!stop.ok()) {
        std::perror("brantel: pipe");
        return 1;
    }

    useOffscreenWhenHeadless();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("brantel"));
    // The icon is the only window; hiding it must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    platform::Registry registry;
    const bool showIcon = brantel::readShowIcon(registry);
    const auto programs = brantel::locatePrograms(platform::installLayout());
    brantel::TrayCompanion companion(std::move(port), showIcon, brantel::desktopActions(programs));
    ui::FdNotifier stopNotifier(stop.fd(), [] { QCoreApplication::quit(); });
    return app.exec();
}
