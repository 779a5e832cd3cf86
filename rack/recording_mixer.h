#pragma once
// The desktop's recording-volume tool, where the user picks the input the recorder records from.
//
// $OSTREL_RECORDING_MIXER names the command line when set; otherwise the candidates below are
// tried in order and the first that starts wins: PulseAudio's volume control on its input page,
// then a terminal running alsamixer on its capture view. The terminal ones are offered only when
// alsamixer is installed, as a terminal would otherwise open and close at once.

#include <QString>
#include <QStringList>
#include <functional>

namespace ui {
class CommandLauncher;
} // namespace ui

namespace tumbel {

// The command lines to try, in order. `installed` tells whether a program is on the search path.
QStringList recordingMixerCommands(const std::function<bool(const QString& program)>& installed);

// Starts the first command that starts; false when none did (nothing to tell the user then).
bool startRecordingMixer(ui::CommandLauncher& launcher);

} // namespace tumbel
