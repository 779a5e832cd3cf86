#pragma once
// korrin's dialog template and icons.

#include <QIcon>

#include "ui/dialog_template.h"

namespace korrin {

inline constexpr int kRemoveDialogId = 102;
inline constexpr int kAppIconId = 128;
inline constexpr int kProgressId = 1000;
inline constexpr int kGoButtonId = 1;

extern const ui::DialogTemplate kRemoveDialog;

// Icons by resource id; the application icon is 128, drawn here rather than shipped as a file.
QIcon appIcon(int id);

} // namespace korrin
