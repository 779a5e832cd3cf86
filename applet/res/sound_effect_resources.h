#pragma once
// Resources of the Sound Effect page and the Properties Editor: the editor's dialog template and
// the strings both use (environment names, captions, the editor's property names).

#include <span>

#include "ui/dialog_template.h"

namespace zelmora::res {

inline constexpr int IDD_PROP_EDIT = 135;

// Sound Effect page controls.
inline constexpr int IDC_ENVIRONMENT = 1001;
inline constexpr int IDC_EDIT = 1002;
inline constexpr int IDC_VOICE_CANCEL = 1003;
inline constexpr int IDC_AGC = 1004;
inline constexpr int IDC_KEY_SPIN = 1008;
inline constexpr int IDC_KEY_SHOW = 1020;
inline constexpr int IDC_KEY_RESET = 1023;

// Properties Editor controls.
inline constexpr int IDC_LOAD_PRESET = 1000;
inline constexpr int IDC_PROPERTY_LIST = 1005;
inline constexpr int IDC_PROPERTY_SLIDER = 1002;
inline constexpr int IDC_SAVE = 3;
inline constexpr int IDC_CANCEL = 2;

// Strings. The environment names are IDS_ENV_FIRST + preset index (0..25).
inline constexpr int IDS_ENV_NONE = 4;
inline constexpr int IDS_ENV_FIRST = 5;
inline constexpr int IDS_ENV_LAST = 30;
inline constexpr int IDS_ENV_CUSTOMIZED = 31;
inline constexpr int IDS_VOICE_CANCEL = 36;
inline constexpr int IDS_VOICE_CANCEL_TWO_CHANNELS = 37;
inline constexpr int IDS_PROP_FIRST = 71; // the twelve property names, 71..82
inline constexpr int IDS_COLUMN_PROPERTY = 83;
inline constexpr int IDS_COLUMN_VALUE = 84;

extern const ui::DialogTemplate kPropEditTemplate;

// The strings above, looked up with ui::loadString.
std::span<const ui::StringEntry> soundEffectStrings();

} // namespace zelmora::res
