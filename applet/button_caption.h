#pragma once
// Captions of multi-line buttons. Qt's buttons draw their text on one line; a button whose
// template lets its caption wrap gets it broken at spaces into lines that fit its width, as the
// caption of a multi-line button is. Screen readers are given the caption as one line.
// UI thread only.

#include <QAbstractButton>
#include <QString>

namespace zelmora {

// Sets `caption` on `button`, broken into lines that fit the button's text area. A word wider
// than that area keeps a line of its own; line breaks in `caption` stay.
void setWrappedCaption(QAbstractButton& button, const QString& caption);

// The caption as set, with the breaks the wrapping added taken out again.
QString unwrappedCaption(const QAbstractButton& button);

} // namespace zelmora
