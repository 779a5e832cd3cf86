// korrin: removes the driver's INF and PNF files so that the system no longer installs it.
// "korrin -s" does the same without a window.

#include <QApplication>
#include <QCoreApplication>
#include <memory>
#include <string>
#include <vector>

#include "app.h"
#include "platform/system.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    // The silent run shows nothing, so it needs no display either.
    std::unique_ptr<QCoreApplication> app;
    if (korrin::optionGiven(arguments, "-s"))
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);
    korrin::TimerDelay delay;
    return korrin::run(arguments, {platform::systemRoot(), delay});
}
