#pragma once
// Puts a whole skin image together: the panel, the pressed keys, knobs, digits, thumb and logo
// animations, and the word pictures of one language.

#include <QImage>
#include <QString>

#include "skin_style.h"
#include "skin_words.h"

namespace tumbel::art {

// The 300 x 520 skin image; a null image with `error` set when a word has no glyphs or does not
// fit its picture.
QImage paintSkin(const SkinStyle& style, const SkinWords& words, QString& error);

// The program icon, `size` x `size` pixels: a small hi-fi rack.
QImage paintIcon(int size);

} // namespace tumbel::art
