// The effects panel: voice suppression, the environment and the key shift, through the driver's
// property channel or, without it, through the special lines of the driver's mixer. Not part of
// the player yet: each operation does nothing and the mixer is never opened.

#include "vorlane_view.h"

namespace tumbel {

bool CVorlaneView::InitRackMixer() { return false; }
void CVorlaneView::WriteKaraokeLineEnable() {}
void CVorlaneView::RefreshEffectsFromMixer() {}
void CVorlaneView::CloseRackMixer() {}
void CVorlaneView::ToggleVoiceCancel() {}
void CVorlaneView::ToggleEnvironment() {}
void CVorlaneView::SelectEnvironment(int) {}
void CVorlaneView::SetKeyShift() {}

} // namespace tumbel
