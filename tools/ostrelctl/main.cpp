// ostrelctl: the driver's effects from the command line, for users and scripts. Talks to the
// driver exactly as the applet does (same controller list, same requests).
#include <iostream>
#include <string_view>
#include <vector>

#include "busy_watch.h"
#include "commands.h"
#include "drvctl/driver_link.h"
#include "ostrel/version.h"
#include "platform/devices.h"
#include "platform/system.h"
#include "save_status.h"

int main(int argc, char** argv)
{
    using namespace ostrelctl;
    const std::vector<std::string_view> args(argv + 1, argv + argc);

    if (args.size() == 1 && args[0] == "--help") {
        std::cout << usageText();
        return kExitSuccess;
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::cout << "ostrelctl " << ostrel::kSuiteVersion << '\n';
        return kExitSuccess;
    }

    Parsed parsed = parseCommandLine(args);
    if (!parsed.action) {
        std::cerr << "ostrelctl: " << parsed.error << '\n';
        return kExitRefused;
    }

    const auto devices = platform::makeRuntimeDirDevices(platform::runtimeDir());
    BusyWatch watched(*devices);
    drvctl::DriverLink link(watched);
    Session session{link, std::cout, std::cerr};
    if (parsed.action->needsDriver && !(link.InitAudioDevice() && link.CheckDevicePath())) {
        if (watched.sawBusy()) {
            std::cerr << "ostrelctl: the driver is busy with too many clients; try again later\n";
            return kExitBusy;
        }
        std::cerr << driverNotFound();
        return kExitNoDriver;
    }
    int code = parsed.action->run(session);
    // A setting the driver holds but could not save is lost at its next start: say so.
    if (code == kExitSuccess && parsed.action->needsDriver) {
        if (auto reason = unsavedReason(platform::runtimeDir())) {
            std::cerr << "ostrelctl: the driver could not save its settings; they last only until it stops: "
                      << *reason << '\n';
            code = kExitNotSaved;
        }
    }
    std::cout.flush();
    return code;
}
