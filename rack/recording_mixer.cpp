/*
 * Gathers the command lines that could open a recording-level tool, then hands them to the
 * launcher one by one until one starts.
 */
#include "recording_mixer.h"

#include <QStandardPaths>
#include <cstdlib>

#include "ui/services.h"

namespace tumbel {
namespace {

constexpr const char* kVariable = "OSTREL_RECORDING_MIXER";

// The terminal that Debian's alternatives choose comes first, then common ones by name.
constexpr const char* kTerminals[] = {"x-terminal-emulator", "xterm"};

} // namespace

QStringList recordingMixerCommands(const std::function<bool(const QString& program)>& installed)
{
    // An empty variable counts as unset. A configured command is the whole list, so nothing else
    // is tried when it fails to start.
    if (const char* configured = std::getenv(kVariable); configured && *configured)
        return {QString::fromLocal8Bit(configured)};
    QStringList commands{QStringLiteral("pavucontrol --tab=4")};
    // Only alsamixer is looked up, not the terminals: a terminal that does not start just moves
    // startRecordingMixer on to the next.
    if (installed(QStringLiteral("alsamixer")))
        for (const char* terminal : kTerminals)
            commands << QStringLiteral("%1 -e alsamixer -V capture").arg(QLatin1String(terminal));
    return commands;
}

bool startRecordingMixer(ui::CommandLauncher& launcher)
{
    const QStringList commands = recordingMixerCommands(
        [](const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); });
    for (const QString& command : commands)
        if (launcher.start(command))
            return true;
    return false;
}

} // namespace tumbel
