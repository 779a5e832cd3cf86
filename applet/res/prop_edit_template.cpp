// Dialog template 135: the Properties Editor.
#include "sound_effect_resources.h"

namespace zelmora::res {
namespace {

using ui::ControlKind;
namespace style = ui::style;

// Ids need to be unique only within one dialog: the slider's 1002 is also the Edit button on the
// Sound Effect page. The combo box's height of 64 overlaps the list below it, as it counts the
// drop-down part.
constexpr ui::ControlTemplate kControls[] = {
    {ui::kStaticId, ControlKind::StaticText, "Load : ", 8, 9, 49, 9, style::AlignRight},
    {IDC_LOAD_PRESET, ControlKind::ComboBox, "", 63, 7, 107, 64},
    {IDC_PROPERTY_LIST, ControlKind::ListView, "", 7, 25, 163, 118},
    {IDC_PROPERTY_SLIDER, ControlKind::Slider, "", 7, 149, 163, 18},
    {IDC_SAVE, ControlKind::PushButton, "Save", 45, 172, 30, 11},
    {IDC_CANCEL, ControlKind::PushButton, "Cancel", 101, 172, 30, 11},
};

} // namespace

// Dialog units follow the font, so changing it here resizes the editor.
const ui::DialogTemplate kPropEditTemplate{
    IDD_PROP_EDIT, "Properties Editor", "Times New Roman", 10, 177, 190, kControls};

} // namespace zelmora::res
