// korrin: removes the driver's INF and PNF files so that the system no longer installs it.
// "korrin -s" does the same without a window.

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app.h"
#include "ostrel/version.h"
#include "platform/system.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    // Only these two exact lines are answered here, before any window or display is needed; every
    // other argument keeps meaning what the removal makes of it.
    if (arguments.size() == 1 && arguments[0] == "--help") {
        std::fputs("Usage: korrin [-s]\n"
                   "\n"
                   "Removes the driver's INF and PNF files from the system root's INF folders, with a\n"
                   "progress bar.\n"
                   "\n"
                   "Options:\n"
                   "  -s         remove without showing a window\n"
                   "  --help     show this text\n"
                   "  --version  show the version\n",
                   stdout);
        return 0;
    }
    if (arguments.size() == 1 && arguments[0] == "--version") {
        std::printf("korrin %.*s\n", static_cast<int>(ostrel::kSuiteVersion.size()),
                    ostrel::kSuiteVersion.data());
        return 0;
    }
    // The silent run shows nothing, so it needs no display either.
    std::unique_ptr<QCoreApplication> app;
    if (korrin::optionGiven(arguments, "-s"))
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);
    korrin::TimerDelay delay;
    return korrin::run(arguments, {platform::systemRoot(), delay});
}
