#pragma once
// Turns a dialog template into widgets. Every control's objectName is its numeric id, so code
// and tests find controls by id (control<T>()). Runs on the UI thread.

#include <QFont>
#include <QIcon>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>

#include "ui/dialog_template.h"

namespace ui {

// Dialog units to pixels for one font, by the usual base-unit rule: the horizontal base is the
// average width of "A".."Z" "a".."z" (rounded), the vertical base the font's height; a
// horizontal unit is a quarter of the first, a vertical unit an eighth of the second.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);

    int baseWidth() const { return baseWidth_; }
    int baseHeight() const { return baseHeight_; }
    int toPixelsX(int dlu) const;
    int toPixelsY(int dlu) const;
    QRect toPixels(int x, int y, int w, int h) const;

private:
    int baseWidth_;
    int baseHeight_;
};

// The font a template names; a family missing here falls back to a sans-serif face.
QFont templateFont(const DialogTemplate& dialog);

// Supplies icons by resource id (for Icon controls). An empty function or a null icon leaves the
// control blank.
using IconSource = std::function<QIcon(int id)>;

// Fills `target` (usually a freshly made QDialog, or a property-sheet page) from `dialog`: the
// window title, the font, a fixed client size, and one child widget per control at its converted
// position. Screen readers announce each control by the words it shows now: a label's or a
// button's own text, whatever the dialog's code sets later. A control without words is named by
// the label under it or on its row to its left, following that label's text; else by the text
// of the nearest label or frame before it in the table, else by the dialog's caption.
void buildDialog(QWidget& target, const DialogTemplate& dialog, const IconSource& icons = {});

// The control with `id` inside `dialog`, or nullptr when there is none of that type.
template <class T> T* control(const QWidget& dialog, int id)
{
    return dialog.findChild<T*>(QString::number(id));
}

} // namespace ui
