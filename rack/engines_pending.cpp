// The engine operations the panel dispatches to whose engines are not part of the player yet:
// playback and playlist, audio CD, recorder, mixer and effects. Each does nothing, so the panel,
// its display and its dispatch work on their own; an engine replaces its group here with its
// module.

#include "platform/media.h"
#include "vorlane_view.h"

namespace tumbel {

// Playback transport and playlist.
void CVorlaneView::PlayCommand() {}
void CVorlaneView::PauseCommand() {}
void CVorlaneView::StopCommand() {}
void CVorlaneView::ToggleMute() {}
void CVorlaneView::PreviousCommand() {}
void CVorlaneView::NextCommand() {}
void CVorlaneView::ForwardCommand() {}
void CVorlaneView::BackwardCommand() {}
void CVorlaneView::OpenMediaFile() {}
void CVorlaneView::AddFiles() {}
void CVorlaneView::RemoveSelected() {}
void CVorlaneView::ClearPlaylist() {}
void CVorlaneView::LoadPlaylist() {}
void CVorlaneView::SavePlaylist() {}
void CVorlaneView::SeekPress(int, bool) {}
void CVorlaneView::SeekDrag(int) {}
void CVorlaneView::SeekRelease(int) {}
void CVorlaneView::PlayEntry(int) {}
void CVorlaneView::SetRackVolume(int volume) { services_.player.setVolume(volume); }

// Audio CD.
void CVorlaneView::ScanAudioCd() {}
void CVorlaneView::CloseCdDevice() {}

// Recorder.
void CVorlaneView::SaveRecording() {}
void CVorlaneView::CreateRecordingFile() {}
void CVorlaneView::StartRecording() {}
void CVorlaneView::StopRecording() {}
void CVorlaneView::PlayRecording() {}
void CVorlaneView::CloseRecorder() {}
RecorderValues CVorlaneView::RecorderDisplay() { return {}; }
void CVorlaneView::InputSourceCommand() {}

// Mixer and effects.
bool CVorlaneView::InitRackMixer() { return false; }
void CVorlaneView::WriteKaraokeLineEnable() {}
void CVorlaneView::RefreshEffectsFromMixer() {}
void CVorlaneView::CloseRackMixer() {}
void CVorlaneView::ToggleVoiceCancel() {}
void CVorlaneView::ToggleEnvironment() {}
void CVorlaneView::SelectEnvironment(int) {}
void CVorlaneView::SetKeyShift() {}

} // namespace tumbel
