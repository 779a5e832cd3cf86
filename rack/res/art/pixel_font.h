#pragma once
// A small proportional bitmap font for the skin's word pictures. The pictures are 10 pixels high
// and copied 1:1 onto the panel, so their letters are drawn pixel by pixel: a scalable font
// rendered that small is either blurred or hinted differently on every machine.
//
// Cell: 10 rows. Capitals and digits stand on rows 1..7, lower case on rows 3..7 with ascenders
// from row 1 and descenders on rows 8..9; accents sit above (rows 0..2).

#include <QColor>
#include <QImage>
#include <QString>

namespace tumbel::art {

// Private code points for symbols: the two the repeat labels carry, and the legends printed on
// the displays (beside the voice, key and environment readouts, and on the recorder).
inline constexpr char16_t kRepeatSymbol = 0xE001;
inline constexpr char16_t kShuffleSymbol = 0xE002;
inline constexpr char16_t kMicrophoneSymbol = 0xE003;
inline constexpr char16_t kNoteSymbol = 0xE004;
inline constexpr char16_t kRoomSymbol = 0xE005;
inline constexpr char16_t kTapeSymbol = 0xE006;

inline constexpr int kPixelFontHeight = 10;

// Width in pixels of `text` (glyphs plus one pixel between them); -1 when a character has no
// glyph.
int pixelTextWidth(const QString& text);

// Draws `text` with its top-left cell corner at (x, y). Every lit pixel gets `colour`; with a
// valid `glow`, the unlit neighbours of lit pixels get that colour, which gives the soft halo of a
// fluorescent display without blurring the strokes.
void drawPixelText(QImage& image, int x, int y, const QString& text, const QColor& colour,
                   const QColor& glow = QColor());

} // namespace tumbel::art
