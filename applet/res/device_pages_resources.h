#pragma once
// Strings of the Speaker Configuration and SPDIF-In pages: the jack switch captions and the
// S/PDIF input's status texts.

#include <span>

#include "ui/dialog_template.h"

namespace zelmora::res {

inline constexpr int IDS_JACK_LINE_IN = 55;
inline constexpr int IDS_JACK_REAR_OUT = 56;
inline constexpr int IDS_JACK_MIC_IN = 57;
inline constexpr int IDS_JACK_CENTER_OUT = 58;
inline constexpr int IDS_SPDIF_LOCK = 65;
inline constexpr int IDS_SPDIF_UNLOCK = 66;
inline constexpr int IDS_SPDIF_NO_COPY = 67;
inline constexpr int IDS_SPDIF_SINGLE_COPY = 68;    // in the table; the page has no use for it yet
inline constexpr int IDS_SPDIF_UNLIMITED_COPY = 69; // likewise

// The strings above, looked up with ui::loadString.
std::span<const ui::StringEntry> devicePageStrings();

} // namespace zelmora::res
