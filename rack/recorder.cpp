// The recorder: a new recording, record, stop, play back and save, the recording attributes, the
// recording-volume tool, and what the display shows of it.
//
// Failures of the device are silent: a command that the device refuses simply has no effect, and
// only an accepted Record marks the recording as worth saving. A save that fails is reported, as
// a playlist's is: the recording is the user's work.

#include <QFile>

#include "attribute_dialog.h"
#include "platform/waverec.h"
#include "recording_mixer.h"
#include "vorlane_view.h"

namespace tumbel {

void CVorlaneView::CreateRecordingFile()
{
    // A new recording replaces the old one without asking, saved or not.
    CloseRecorder();
    const ui::DialogTemplate* dialog = resources_.dialog(IDD_ATTRIBUTE);
    // A pack without the dialog still gets one, in the program's own words.
    const ResourceModule program = ResourceModule::program();
    if (!dialog)
        dialog = program.dialog(IDD_ATTRIBUTE);
    if (!dialog)
        return;
    AttributeDialog attributes({.dialog = *dialog,
                                .settingsFile = settingsFile(),
                                .recorder = services_.recorder,
                                .state = recorder_,
                                .messages = services_.ui.messages,
                                .parent = this});
    attributes.DoModal();
}

void CVorlaneView::StartRecording()
{
    if (!recorder_.deviceOpen)
        return;
    platform::WaveRecorder& device = services_.recorder;
    // Each take goes onto the end, so Record after Stop continues the recording.
    device.seekToEnd();
    if (device.record() == platform::WaveRecError::Ok)
        state_.m_bRecorded = true;
}

void CVorlaneView::StopRecording()
{
    if (recorder_.deviceOpen)
        services_.recorder.stop();
}

void CVorlaneView::PlayRecording()
{
    if (!recorder_.deviceOpen)
        return;
    services_.recorder.seekToStart();
    services_.recorder.play();
}

void CVorlaneView::SaveRecording()
{
    if (!state_.m_bRecorded)
        return;
    ui::FileDialogRequest request;
    request.mode = ui::FileDialogRequest::Mode::Save;
    request.filter = QStringLiteral("Wave File (*.wav)");
    request.defaultSuffix = QStringLiteral("wav");
    request.confirmOverwrite = true;
    const std::optional<QString> file = services_.ui.files.choose(this, request);
    if (!file)
        return;
    // The recording stays open whatever the outcome, so a failed save can be tried again
    // elsewhere; the device leaves any file it could not replace untouched. The user hears why
    // it failed and where, or would take the recording for saved.
    const std::filesystem::path path = QFile::encodeName(*file).toStdString();
    std::error_code why;
    if (services_.recorder.save(path, why) == platform::WaveRecError::SaveError)
        reportFileFailure(QStringLiteral("Cannot write the recording"), path, why);
}

void CVorlaneView::CloseRecorder()
{
    if (!recorder_.deviceOpen)
        return;
    services_.recorder.close();
    recorder_.deviceOpen = false;
}

RecorderValues CVorlaneView::RecorderDisplay()
{
    RecorderValues values;
    if (recorder_.deviceOpen)
        values.positionMs = static_cast<long long>(services_.recorder.positionMs());
    values.formatShown = recorder_.formatShown;
    values.channels = recorder_.format.channels;
    values.bits = recorder_.format.bits;
    values.rate = recorder_.format.rate;
    return values;
}

void CVorlaneView::InputSourceCommand()
{
    // Whether a tool started is not reported: without one the button does nothing.
    startRecordingMixer(services_.ui.launcher);
}

} // namespace tumbel
