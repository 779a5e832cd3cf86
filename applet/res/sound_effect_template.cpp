// Dialog template 107: the Sound Effect page.
#include "resources.h"

namespace zelmora::res {
namespace {

using ui::ControlKind;
namespace style = ui::style;

// The up-down 1008 must stay right after 1020: an auto-buddy control attaches to the one created
// before it. The caption of 1003 is set again when the page opens, depending on the codec; the
// longer wording stands here and needs MultiLine to wrap within 121 units.
constexpr ui::ControlTemplate kControls[] = {
    {ui::kStaticId, ControlKind::GroupBox, "Environment", 7, 7, 261, 36},
    {1001, ControlKind::ComboBox, "", 28, 20, 146, 130},
    {1002, ControlKind::PushButton, "Edit...", 195, 19, 48, 16},
    {ui::kStaticId, ControlKind::GroupBox, "KaraOK", 7, 51, 146, 99},
    {1003, ControlKind::CheckBox, "Voice Cancellation (only for 2 channels mode)", 19, 69, 121, 20,
     style::MultiLine},
    {ui::kStaticId, ControlKind::GroupBox, "KEY", 16, 97, 127, 44},
    {1020, ControlKind::StaticText, "+0", 23, 111, 52, 21, style::AlignCenter | style::Border},
    // Sits on its buddy 1020's right edge.
    {1008, ControlKind::UpDown, "", 70, 109, 14, 26, style::AutoBuddy | style::AlignRight | style::ArrowKeys},
    {1023, ControlKind::PushButton, "Reset", 86, 111, 46, 21},
    {ui::kStaticId, ControlKind::GroupBox, "Other", 168, 51, 100, 99},
    {1004, ControlKind::CheckBox, "Auto Gain Control", 183, 91, 75, 23},
};

} // namespace

// The group boxes end at x = 268 and y = 150, leaving the same margin of 7 at the right and bottom
// as at the left and top.
const ui::DialogTemplate kSoundEffectTemplate{IDD_SOUND_EFFECT, "Sound Effect", "MS Sans Serif", 8, 275, 157,
                                              kControls};

} // namespace zelmora::res
