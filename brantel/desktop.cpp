#include "desktop.h"

#include <QProcess>
#include <cstdio>

namespace brantel {

bool startProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  std::string& error)
{
    std::error_code ec;
    // A program without a folder (ours could not tell where it is) would be looked for in the
    // current folder or the search path: some other program of the name.
    if (!program.is_absolute()) {
        error = "cannot start " + program.string() + ": its folder is unknown";
        return false;
    }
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
