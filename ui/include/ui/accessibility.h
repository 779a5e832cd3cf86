#pragma once
// Accessibility helpers for dialogs built from templates. Runs on the UI thread.

#include <QLabel>
#include <QString>

namespace ui {

// Marks `field`, a static text that shows a value (a driver version, a sample rate), as named by
// the label beside it: a screen reader announces "<label> <current text>", following every later
// change of the text, instead of the bare value.
void nameValueField(QLabel& field, const QString& label);

// The name a screen reader announces for `widget`, through Qt's accessibility interface (the
// same text the AT-SPI bridge hands out).
QString announcedName(QWidget& widget);

} // namespace ui
