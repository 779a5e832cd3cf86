// Playback transport and the audio CD: what Play, Pause, Stop, Previous, Next, Forward, Backward,
// Mute, the volume slider, the seek bar and a double-click do, the automatic step at the end of an
// entry, and the CD drive. Not part of the player yet: each operation does the least the panel
// needs (the volume reaches the player) and nothing else.

#include "platform/media.h"
#include "vorlane_view.h"

namespace tumbel {

void CVorlaneView::PlayCommand() {}
void CVorlaneView::PauseCommand() {}
void CVorlaneView::StopCommand() {}
void CVorlaneView::ToggleMute() {}
void CVorlaneView::PreviousCommand() {}
void CVorlaneView::NextCommand() {}
void CVorlaneView::ForwardCommand() {}
void CVorlaneView::BackwardCommand() {}
void CVorlaneView::SeekPress(int, bool) {}
void CVorlaneView::SeekDrag(int) {}
void CVorlaneView::SeekRelease(int) {}
void CVorlaneView::PlayEntry(int) {}
void CVorlaneView::SetRackVolume(int volume) { services_.player.setVolume(volume); }
void CVorlaneView::CloseCdDevice() {}

} // namespace tumbel
