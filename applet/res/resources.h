#pragma once
// The applet's resources as data: dialog templates, the string table and the icon, addressed by
// the numeric ids the code and the host use.

#include <QByteArray>
#include <span>

#include "ui/dialog_template.h"

namespace zelmora::res {

// Icon.
inline constexpr int IDI_APPLET = 129;

// Dialog templates of the pages.
inline constexpr int IDD_SOUND_EFFECT = 107;
inline constexpr int IDD_EQUALIZER = 137;
inline constexpr int IDD_SPEAKER_CONFIG = 109;
inline constexpr int IDD_SPEAKER_TEST = 136;
inline constexpr int IDD_SPDIF_IN = 108;
inline constexpr int IDD_GENERAL = 110;

// Strings.
inline constexpr int IDS_SHEET_CAPTION = 1;
inline constexpr int IDS_APPLET_NAME = 2;
inline constexpr int IDS_APPLET_DESCRIPTION = 3;
inline constexpr int IDS_TITLE_SOUND_EFFECT = 32;
inline constexpr int IDS_TITLE_GENERAL = 42;
inline constexpr int IDS_SHOW_TRAY_ICON = 47;
inline constexpr int IDS_TITLE_SPEAKER_CONFIG = 48;
inline constexpr int IDS_TITLE_SPDIF_IN = 59;
inline constexpr int IDS_TITLE_SPEAKER_TEST = 85;
inline constexpr int IDS_TITLE_EQUALIZER = 92;

extern const ui::DialogTemplate kSoundEffectTemplate;
extern const ui::DialogTemplate kEqualizerTemplate;
extern const ui::DialogTemplate kSpeakerConfigTemplate;
extern const ui::DialogTemplate kSpeakerTestTemplate;
extern const ui::DialogTemplate kSpdifInTemplate;
extern const ui::DialogTemplate kGeneralTemplate;

// The whole string table.
std::span<const ui::StringEntry> stringTable();

} // namespace zelmora::res
