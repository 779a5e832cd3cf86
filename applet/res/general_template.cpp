// Dialog template 110: the General page.
#include "resources.h"

namespace zelmora::res {
namespace {

using ui::ControlKind;
namespace style = ui::style;
// Centred and framed, which sets the value fields apart from the right-aligned captions beside
// them.
constexpr std::uint32_t kValue = style::AlignCenter | style::Border;

// A caption and its value share the same y and height, in rows 22 units apart from 21 to 87. The
// value ids do not follow the rows: 1024 is the controller in the third row and 1023 the codec in
// the fourth. "N/A" shows until a field is given another text.
constexpr ui::ControlTemplate kControls[] = {
    {1009, ControlKind::CheckBox, "Show icon in system tray", 7, 124, 172, 15},
    {ui::kStaticId, ControlKind::GroupBox, "Informations", 7, 7, 262, 104},
    {ui::kStaticId, ControlKind::StaticText, "Audio Driver Version :", 38, 21, 82, 14, style::AlignRight},
    {ui::kStaticId, ControlKind::StaticText, "DirectX Version :", 38, 43, 82, 14, style::AlignRight},
    {ui::kStaticId, ControlKind::StaticText, "Audio Controller :", 38, 65, 82, 14, style::AlignRight},
    {ui::kStaticId, ControlKind::StaticText, "AC97 Codec :", 38, 87, 82, 14, style::AlignRight},
    {1021, ControlKind::StaticText, "N/A", 137, 21, 90, 14, kValue},
    {1022, ControlKind::StaticText, "N/A", 137, 43, 90, 14, kValue},
    {1024, ControlKind::StaticText, "N/A", 137, 65, 90, 14, kValue},
    {1023, ControlKind::StaticText, "N/A", 137, 87, 90, 14, kValue},
};

} // namespace

const ui::DialogTemplate kGeneralTemplate{IDD_GENERAL, "General", "MS Sans Serif", 8, 276, 157, kControls};

} // namespace zelmora::res
