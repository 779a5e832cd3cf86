// Dialog template 109: the Speaker Configuration page. The jack pictures are bitmaps 130 and
// 132 to 134.
#include "resources.h"

namespace zelmora::res {
namespace {

using ui::ControlKind;
namespace style = ui::style;
// A check box that looks like a button and stays pressed while checked; the border matches the
// fixed "Line Out" field above the two switches.
constexpr std::uint32_t kJackSwitch = style::PushLike | style::Border;

// An Icon's text is the bitmap id that showTemplateBitmaps parses. Its x and y place the picture,
// but its width and height serve only to find the label, which then takes the bitmap's size. The
// Icon rectangles must therefore differ from one another. Jack rows are 29 units apart at y = 62,
// 91 and 120, with the picture at x = 160 and its caption at 186.
constexpr ui::ControlTemplate kControls[] = {
    {ui::kStaticId, ControlKind::GroupBox, "No. of Speakers", 7, 7, 137, 143},
    {1000, ControlKind::RadioButton, "2 channels mode for stereo speakers output", 20, 26, 116, 22},
    {1001, ControlKind::RadioButton, "4 channels mode for 4 speakers output", 20, 55, 116, 22},
    {1002, ControlKind::RadioButton, "6 channels mode for 5.1 speakers output", 20, 84, 116, 22},
    {1044, ControlKind::CheckBox, "Synchronize phonejack switch with the speakers settings", 20, 116, 116,
     22},
    {ui::kStaticId, ControlKind::GroupBox, "Phonejack Switch", 154, 7, 114, 143},
    {ui::kStaticId, ControlKind::Icon, "130", 160, 20, 100, 50},
    {ui::kStaticId, ControlKind::Icon, "132", 160, 62, 20, 22},
    {ui::kStaticId, ControlKind::StaticText, "Line Out / Front Speaker Out", 186, 62, 75, 22,
     style::AlignCenter | style::Border},
    {ui::kStaticId, ControlKind::Icon, "133", 160, 91, 20, 22},
    {1030, ControlKind::CheckBox, "Line In", 186, 91, 75, 22, kJackSwitch},
    {ui::kStaticId, ControlKind::Icon, "134", 160, 120, 20, 22},
    {1031, ControlKind::CheckBox, "Mic In", 186, 120, 75, 22, kJackSwitch},
};

} // namespace

const ui::DialogTemplate kSpeakerConfigTemplate{
    IDD_SPEAKER_CONFIG, "Speaker Configuration", "MS Sans Serif", 8, 275, 157, kControls};

} // namespace zelmora::res
