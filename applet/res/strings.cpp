// The applet's string table. Pages add their own entries here, in id order.
#include "resources.h"

namespace zelmora::res {
namespace {

constexpr ui::StringEntry kStrings[] = {
    {IDS_SHEET_CAPTION, "Ostrel AC97 Audio Configuration"},
    {IDS_APPLET_NAME, "Ostrel Tonvane"},
    {IDS_APPLET_DESCRIPTION, "Ostrel AC97 Audio Control Panel"},
    {IDS_TITLE_SOUND_EFFECT, "Sound Effect"},
    {IDS_TITLE_GENERAL, "General"},
    {IDS_SHOW_TRAY_ICON, "Show icon in system tray"},
    {IDS_TITLE_SPEAKER_CONFIG, "Speaker Configuration"},
    {IDS_TITLE_SPDIF_IN, "SPDIF-In"},
    {IDS_TITLE_SPEAKER_TEST, "Speaker Test"},
    {IDS_TITLE_EQUALIZER, "Equalizer"},
};

} // namespace

std::span<const ui::StringEntry> stringTable()
{
    return kStrings;
}

} // namespace zelmora::res
