#pragma once
// The sound card's icon: a loudspeaker with three sound waves on a rounded blue tile, drawn on
// request so it is sharp at any size. The control panel's applet, its tray companion and the
// desktop icons all show this one picture. UI thread (QPainter on a QImage).

#include <QByteArray>

namespace ui {

// A PNG of `size` x `size` pixels, `size` held to 16..512.
QByteArray cardIconPng(int size = 32);

} // namespace ui
