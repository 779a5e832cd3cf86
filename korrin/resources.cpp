/*
 * Describes the removal dialog as constant data, from which CRemoveDlg builds its controls.
 */
#include "resources.h"

namespace korrin {
namespace {

using ui::ControlKind;
namespace style = ui::style;

// CRemoveDlg finds the bar and the button by these ids, so both must stay in step. The caption and
// button start hidden and disabled.
constexpr ui::ControlTemplate kRemoveControls[] = {
    {ui::kStaticId, ControlKind::Icon, "128", 10, 12, 20, 20},
    {kProgressId, ControlKind::ProgressBar, "", 40, 22, 119, 9, style::Smooth | style::Border},
    {ui::kStaticId, ControlKind::StaticText, "Begin to remove the AC'97 drivers...", 41, 12, 119, 9,
     style::Hidden | style::Disabled},
    {kGoButtonId, ControlKind::PushButton, "Go!", 76, 38, 37, 12,
     style::DefaultButton | style::Hidden | style::Disabled},
};

} // namespace

const ui::DialogTemplate kRemoveDialog{
    kRemoveDialogId, "korrin -v1.2", "MS Sans Serif", 8, 176, 62, kRemoveControls,
};

} // namespace korrin
