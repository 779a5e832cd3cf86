// The recorder: a new recording, record, stop, play back and save, the recording attributes, the
// recording-volume tool, and what the display shows of it. Not part of the player yet: each
// command does nothing and the display shows an idle recorder.

#include "vorlane_view.h"

namespace tumbel {

void CVorlaneView::SaveRecording() {}
void CVorlaneView::CreateRecordingFile() {}
void CVorlaneView::StartRecording() {}
void CVorlaneView::StopRecording() {}
void CVorlaneView::PlayRecording() {}
void CVorlaneView::CloseRecorder() {}
RecorderValues CVorlaneView::RecorderDisplay() { return {}; }
void CVorlaneView::InputSourceCommand() {}

} // namespace tumbel
