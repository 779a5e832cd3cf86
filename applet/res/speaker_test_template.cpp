// Dialog template 136: the Speaker Test page.
#include "resources.h"

namespace zelmora::res {
namespace {

using ui::ControlKind;
namespace style = ui::style;

// The buttons are laid out like the speakers around a listener: front at the top, rear at the
// bottom, left at x = 7 and right at 218. The centre column at 112 is 50 wide, so its middle, 137,
// is that of the 275-unit page. Text 1046 starts empty.
constexpr ui::ControlTemplate kControls[] = {
    {1031, ControlKind::PushButton, "Front Left", 7, 7, 50, 26},
    {1032, ControlKind::PushButton, "Front Right", 218, 7, 50, 26},
    {1033, ControlKind::PushButton, "Center", 112, 7, 50, 26},
    {1034, ControlKind::PushButton, "Subwoofer", 112, 65, 50, 26},
    {1035, ControlKind::PushButton, "Rear Left", 7, 124, 50, 26},
    {1036, ControlKind::PushButton, "Rear Right", 218, 124, 50, 26},
    {1046, ControlKind::StaticText, "", 74, 129, 128, 12, style::AlignCenter},
};

} // namespace

const ui::DialogTemplate kSpeakerTestTemplate{IDD_SPEAKER_TEST, "Speaker Test", "MS Sans Serif", 8, 275, 157,
                                              kControls};

} // namespace zelmora::res
