#pragma once
// Pictures in dialog templates. A template names a bitmap by putting its id as the text of an
// Icon control; unlike an icon, a bitmap keeps its own size: it sits at the control's top left
// corner and the control takes the bitmap's size, as a static bitmap control does. UI thread only.

#include <QImage>
#include <QWidget>

#include "ui/dialog_template.h"

namespace zelmora::res {

// Bitmap `id` decoded; a null image when the applet has none of that id.
QImage loadBitmap(int id);

// Shows the template's bitmaps on `page`, a window built from `dialog`: every Icon control
// whose id names a bitmap gets it at its own size. Controls naming no bitmap are left alone.
void showTemplateBitmaps(QWidget& page, const ui::DialogTemplate& dialog);

} // namespace zelmora::res
