#include "desktop.h"

#include <QGuiApplication>
#include <QProcess>
#include <QWindow>
#include <cstdio>
#include <limits>
#include <memory>

namespace brantel {

bool startProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  std::string& error)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(program, ec)) {
        error = "cannot start " + program.string() + ": no such program";
        return false;
    }
    QStringList list;
    for (const std::string& argument : arguments)
        list.append(QString::fromStdString(argument));
    if (!QProcess::startDetached(QString::fromStdString(program.string()), list)) {
        error = "cannot start " + program.string();
        return false;
    }
    return true;
}

bool raiseNativeWindow(WindowId window)
{
    // X11 window ids are 32-bit; anything larger did not come from an X11 sheet.
    if (window == platform::messages::kNoWindow || window > std::numeric_limits<std::uint32_t>::max() ||
        QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    const std::unique_ptr<QWindow> foreign(QWindow::fromWinId(static_cast<WId>(window)));
    if (!foreign)
        return false;
    foreign->raise();
    foreign->requestActivate();
    return true;
}

namespace {

void start(const std::filesystem::path& program, const std::vector<std::string>& arguments)
{
    std::string error;
    if (!startProgram(program, arguments, error))
        std::fprintf(stderr, "brantel: %s\n", error.c_str());
}

} // namespace

CompanionActions desktopActions(const CompanionPrograms& programs)
{
    return {
        .openControlPanel = [programs] { start(programs.controlPanelHost, {programs.applet.string()}); },
        .openPlayer = [programs] { start(programs.player, {}); },
        .raiseWindow = raiseNativeWindow,
    };
}

} // namespace brantel
