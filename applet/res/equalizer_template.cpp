// Dialog template 137: the Equalizer page. Band k (0..9, left to right) has slider 1033 + k and
// the frequency label under it (1048..1053, then 1055..1058: 1054 is the "ON" switch).
#include "resources.h"

namespace zelmora::res {
namespace {

using ui::ControlKind;
namespace style = ui::style;

// Left edge of band k in dialog units. Bands are 23 apart and their controls 21 wide, which leaves
// a gap of 2: band 0 starts at 35, band 9 at 242 and ends at 263, inside the page's width of 275.
constexpr int bandX(int k)
{
    return 35 + 23 * k;
}
// Steps over 1054, which the switch holds: k = 5 gives 1053, k = 6 gives 1055 and k = 9 gives
// 1058.
constexpr int labelId(int k)
{
    return k < 6 ? 1048 + k : 1049 + k;
}
constexpr std::uint32_t kSlider = style::Vertical;
// Right-aligned texts 24 wide from x = 8 end at 32, just short of the first slider at 35.
constexpr std::uint32_t kScale = style::AlignRight;
constexpr std::uint32_t kFrequency = style::AlignCenter;

// A band's slider and label share bandX(k) and the width of 21, so the centred label stays under
// its slider if the spacing changes. The scale texts run from y = 39 to 115 in steps of 19 for 6
// dB.
constexpr ui::ControlTemplate kControls[] = {
    {1054, ControlKind::CheckBox, "ON", 21, 7, 29, 16},
    {1047, ControlKind::PushButton, "Reset", 213, 7, 49, 16},
    {1033, ControlKind::Slider, "", bandX(0), 32, 21, 94, kSlider},
    {1034, ControlKind::Slider, "", bandX(1), 32, 21, 94, kSlider},
    {1035, ControlKind::Slider, "", bandX(2), 32, 21, 94, kSlider},
    {1036, ControlKind::Slider, "", bandX(3), 32, 21, 94, kSlider},
    {1037, ControlKind::Slider, "", bandX(4), 32, 21, 94, kSlider},
    {1038, ControlKind::Slider, "", bandX(5), 32, 21, 94, kSlider},
    {1039, ControlKind::Slider, "", bandX(6), 32, 21, 94, kSlider},
    {1040, ControlKind::Slider, "", bandX(7), 32, 21, 94, kSlider},
    {1041, ControlKind::Slider, "", bandX(8), 32, 21, 94, kSlider},
    {1042, ControlKind::Slider, "", bandX(9), 32, 21, 94, kSlider},
    {ui::kStaticId, ControlKind::StaticText, "+12 dB", 8, 39, 24, 10, kScale},
    {ui::kStaticId, ControlKind::StaticText, "+6 dB", 8, 58, 24, 10, kScale},
    {ui::kStaticId, ControlKind::StaticText, "0 dB", 8, 77, 24, 10, kScale},
    {ui::kStaticId, ControlKind::StaticText, "-6 dB", 8, 96, 24, 10, kScale},
    {ui::kStaticId, ControlKind::StaticText, "-12 dB", 8, 115, 24, 10, kScale},
    {labelId(0), ControlKind::StaticText, "0", bandX(0), 131, 21, 12, kFrequency},
    {labelId(1), ControlKind::StaticText, "170", bandX(1), 131, 21, 12, kFrequency},
    {labelId(2), ControlKind::StaticText, "310", bandX(2), 131, 21, 12, kFrequency},
    {labelId(3), ControlKind::StaticText, "600", bandX(3), 131, 21, 12, kFrequency},
    {labelId(4), ControlKind::StaticText, "1K", bandX(4), 131, 21, 12, kFrequency},
    {labelId(5), ControlKind::StaticText, "3K", bandX(5), 131, 21, 12, kFrequency},
    {labelId(6), ControlKind::StaticText, "6K", bandX(6), 131, 21, 12, kFrequency},
    {labelId(7), ControlKind::StaticText, "12K", bandX(7), 131, 21, 12, kFrequency},
    {labelId(8), ControlKind::StaticText, "14K", bandX(8), 131, 21, 12, kFrequency},
    {labelId(9), ControlKind::StaticText, "16K", bandX(9), 131, 21, 12, kFrequency},
    {ui::kStaticId, ControlKind::StaticText, "(Hz) ", 8, 131, 24, 12, kScale},
};

} // namespace

// The extern declaration in resources.h gives this const object external linkage; without that
// include it would be local to this source and the pages could not link to it.
const ui::DialogTemplate kEqualizerTemplate{IDD_EQUALIZER, "Equalizer", "MS Sans Serif", 8,
                                            275,           157,         kControls};

} // namespace zelmora::res
