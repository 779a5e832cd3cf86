// Dialog template 140: the attributes of a new recording. Three groups of radio buttons, each
// its own choice; the user rate is typed in kilohertz beside "User Define:".
#include "attribute_ids.h"
#include "program_resources.h"

namespace tumbel::res {
namespace {

using ui::ControlKind;
namespace style = ui::style;

constexpr ui::ControlTemplate kControls[] = {
    {ui::kStaticId, ControlKind::GroupBox, "Sampling Rate", 7, 7, 110, 78},
    {IDC_RATE_11K, ControlKind::RadioButton, "11.025 KHz", 14, 20, 70, 10, style::Group},
    {IDC_RATE_22K, ControlKind::RadioButton, "22.05 KHZ", 14, 34, 70, 10},
    {IDC_RATE_44K, ControlKind::RadioButton, "44.1 KHz", 14, 48, 70, 10},
    {IDC_RATE_USER, ControlKind::RadioButton, "User Define:", 14, 63, 54, 10},
    {IDC_USER_RATE_EDIT, ControlKind::Edit, "", 68, 62, 28, 12},
    {ui::kStaticId, ControlKind::StaticText, "KHz", 99, 64, 16, 8},
    {ui::kStaticId, ControlKind::GroupBox, "Sample Size", 124, 7, 58, 38},
    {IDC_SIZE_8, ControlKind::RadioButton, "8-Bits", 131, 19, 46, 10, style::Group},
    {IDC_SIZE_16, ControlKind::RadioButton, "16-Bits", 131, 31, 46, 10},
    {ui::kStaticId, ControlKind::GroupBox, "Channels", 124, 47, 58, 38},
    {IDC_MONO, ControlKind::RadioButton, "Mono", 131, 59, 46, 10, style::Group},
    {IDC_STEREO, ControlKind::RadioButton, "Stereo", 131, 71, 46, 10},
    {IDC_OK, ControlKind::PushButton, "OK", 39, 93, 50, 14, style::DefaultButton},
    {IDC_CANCEL, ControlKind::PushButton, "Cancel", 100, 93, 50, 14},
};

} // namespace

const ui::DialogTemplate kProgramAttributeTemplate{140, "Attribute", "MS Sans Serif", 8, 189, 114, kControls};

} // namespace tumbel::res
