// The playlist: its six commands (open, add, remove, clear, load, save), the playlist files and
// the audio-CD scan. Not part of the player yet: each command does nothing.

#include "vorlane_view.h"

namespace tumbel {

void CVorlaneView::OpenMediaFile() {}
void CVorlaneView::AddFiles() {}
void CVorlaneView::RemoveSelected() {}
void CVorlaneView::ClearPlaylist() {}
void CVorlaneView::LoadPlaylist() {}
void CVorlaneView::SavePlaylist() {}
void CVorlaneView::ScanAudioCd() {}

} // namespace tumbel
