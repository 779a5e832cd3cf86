// Dialog template 108: the SPDIF-In page.
#include "resources.h"

namespace zelmora::res {
namespace {

using ui::ControlKind;
namespace style = ui::style;
constexpr std::uint32_t kValue = style::AlignCenter | style::Border;

// Captions and values pair up by y, in rows 30 units apart at 22, 52 and 82. The value fields
// start empty and show just their frames until the page sets a text. The line break in the check
// box's caption puts the remark about the rear speaker on a second line.
constexpr ui::ControlTemplate kControls[] = {
    {ui::kStaticId, ControlKind::StaticText, "Status :", 30, 22, 68, 15, style::AlignRight},
    {1019, ControlKind::StaticText, "", 105, 22, 69, 15, kValue},
    {1014, ControlKind::PushButton, "Auto Lock", 186, 20, 51, 17},
    {ui::kStaticId, ControlKind::StaticText, "Sampling rate :", 30, 52, 68, 15, style::AlignRight},
    {1020, ControlKind::StaticText, "", 105, 52, 69, 15, kValue},
    {ui::kStaticId, ControlKind::StaticText, "Copyright Protect :", 30, 82, 68, 15, style::AlignRight},
    {1021, ControlKind::StaticText, "", 105, 82, 69, 15, kValue},
    {1016, ControlKind::CheckBox, "Real-time SPDIF-In monitor\n( the rear speaker will have no sound )", 66,
     114, 143, 36},
};

} // namespace

// Ids 1020 and 1021 also occur in other templates, so a control is identified by its page and id
// together.
const ui::DialogTemplate kSpdifInTemplate{IDD_SPDIF_IN, "SPDIF-In", "MS Sans Serif", 8, 276, 157, kControls};

} // namespace zelmora::res
