#pragma once
// A picture of the player's window as the user sees it: what lies outside the window's outline is
// transparent.

#include <QImage>

class QWidget;

namespace tumbel {

QImage captureWindow(QWidget& window);

} // namespace tumbel
