#pragma once
// Accessibility helpers for dialogs built from templates. Runs on the UI thread.

#include <QLabel>
#include <QString>

namespace ui {

// Makes `label`, a static text of a dialog, announce the words it draws, as they read at that
// moment, whatever the dialog's code set last. Screen readers also get those words through the
// text interface, which Qt's own label interface lacks.
void nameStaticText(QLabel& label);

// Marks `field`, a static text that shows a value (a driver version, a sample rate), as named by
// `namer`, the label or frame beside it: a screen reader announces "<namer> <field>", each as it
// reads at that moment, instead of the bare value. The namer's closing colon is left out.
void nameValueField(QLabel& field, QWidget& namer);
// The same with fixed words in front (a dialog's caption, when no label or frame names it).
void nameValueField(QLabel& field, const QString& label);

// The name a screen reader announces for `widget`, through Qt's accessibility interface (the
// same text the AT-SPI bridge hands out).
QString announcedName(QWidget& widget);

} // namespace ui
