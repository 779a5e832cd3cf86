/*
 * Assembles the skin sheet by painting each picture separately and copying it to its place in the
 * layout. paintSkin() lays down the panel first, then the pressed keys cut from a second panel,
 * then knobs, digits, thumb and logo frames. The words come last: paintWords() draws them straight
 * onto the sheet through WordPainter, which measures each text before touching its cell. The first
 * text that fails stops the run, and its message travels back through the shared error string.
 */
#include "skin_image.h"

#include <QPainter>

#include "colours.h"
#include "panel_painter.h"
#include "pixel_font.h"
#include "skin_layout.h"
#include "sprite_painter.h"

namespace tumbel::art {
namespace {

enum class Align { Left, Right };

// One word picture: the display colour with the text in the pixel font. Status values are set
// flush right so that they line up with each other and with the player's right-aligned "N/A".
class WordPainter {
public:
    WordPainter(QImage& image, const SkinStyle& style, QString& error)
        : image_(image), style_(style), error_(error)
    {
    }

    // Measures before clearing, so a refused text leaves the cell as it was. A missing glyph (-1)
    // is reported with the same message as a text that is too wide.
    bool text(const QRect& cell, const QString& text, const QColor& colour, Align align)
    {
        const int width = pixelTextWidth(text);
        // One column is kept free at the edge the text is set against, so a 30-pixel cell takes at
        // most 29 pixels of text.
        if (width < 0 || width + 1 > cell.width()) {
            error_ = QStringLiteral("\"%1\" does not fit its %2 x %3 picture")
                         .arg(text)
                         .arg(cell.width())
                         .arg(cell.height());
            return false;
        }
        clear(cell);
        // Right-aligned, a 20-pixel text in a 30-pixel cell starts at column 9 and ends at column
        // 28, leaving column 29 to the halo.
        const int x = align == Align::Left ? cell.x() + 1 : cell.x() + cell.width() - 1 - width;
        drawPixelText(image_, x, cell.y(), text, colour, mix(style_.display, colour, 0.16));
        return true;
    }

    // A lit badge with the text cut out of it, for the warning that must catch the eye.
    bool badge(const QRect& cell, const QString& text)
    {
        const int width = pixelTextWidth(text);
        // The 6 is two columns of padding on each side of the text plus one free column on each
        // side of the box.
        if (width < 0 || width + 6 > cell.width()) {
            error_ = QStringLiteral("\"%1\" does not fit its badge").arg(text);
            return false;
        }
        clear(cell);
        QPainter p(&image_);
        const QRect box(cell.x() + 1, cell.y(), width + 4, 9);
        // The two fills overlap as a cross and leave out the four corner pixels, which rounds the
        // badge.
        p.fillRect(box.adjusted(1, 0, -1, 0), style_.warning);
        p.fillRect(box.adjusted(0, 1, 0, -1), style_.warning);
        // drawPixelText() opens its own painter, and an image can have only one active at a time.
        p.end();
        drawPixelText(image_, box.x() + 2, cell.y(), text, style_.display);
        return true;
    }

private:
    void clear(const QRect& cell)
    {
        QPainter p(&image_);
        p.fillRect(cell, style_.display);
    }

    // These are references, so the image, style and error string must outlive the painter.
    QImage& image_;
    const SkinStyle& style_;
    QString& error_;
};

QString word(std::string_view utf8)
{
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

bool paintWords(QImage& image, const SkinStyle& style, const SkinWords& words, QString& error)
{
    WordPainter w(image, style, error);
    // Subdued colour for the neutral states: voice off, key shift 0 and no preset.
    const QColor quiet = mix(style.display, style.label, 0.55);
    const QChar repeatSymbols[] = {kRepeatSymbol, kRepeatSymbol, kShuffleSymbol};
    for (int mode = 1; mode <= 3; ++mode) {
        // Modes 1 and 2 share a symbol, so only the word tells them apart. The hair space makes
        // the gap after the symbol two pixels instead of one.
        const QString text =
            QString(repeatSymbols[mode - 1]) + QChar(u'\u200A') + word(words.repeatModes[mode - 1]);
        if (!w.text(QRect(layout::repeatLabel(mode), layout::kRepeatLabelSize), text, style.label,
                    Align::Left))
            return false;
    }
    if (!w.badge(QRect(layout::kMuteLabel, layout::kMuteArea.size()), word(words.mute)))
        return false;
    if (!w.text(QRect(layout::kVoiceOnMark, layout::kVoiceMarkSize), word(words.voiceOn), style.label,
                Align::Right) ||
        !w.text(QRect(layout::kVoiceOffMark, layout::kVoiceMarkSize), word(words.voiceOff), quiet,
                Align::Right))
        return false;
    for (int shift = -4; shift <= 4; ++shift) {
        // The sign is set by hand because QString::number() gives no plus; abs() then keeps the
        // minus from appearing twice.
        const QString text = shift == 0 ? QStringLiteral("0")
                                        : (shift < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
                                              QString::number(std::abs(shift));
        if (!w.text(QRect(layout::keyLabel(shift), layout::kKeyLabelSize), text,
                    shift == 0 ? quiet : style.label, Align::Right))
            return false;
    }
    for (int mode = 0; mode < 4; ++mode)
        if (!w.text(QRect(layout::mixerModeName(mode), layout::kMixerModeSize), word(words.mixerModes[mode]),
                    style.label, Align::Right))
            return false;
    for (int preset = 0; preset < kPresetCount; ++preset)
        if (!w.text(QRect(layout::presetName(preset), layout::kPresetNameSize), word(words.presets[preset]),
                    style.label, Align::Right))
            return false;
    return w.text(QRect(layout::kNoPresetName, layout::kPresetNameSize), word(words.noPreset), quiet,
                  Align::Right);
}

void put(QImage& image, const QImage& picture, QPoint at)
{
    QPainter p(&image);
    // Source mode replaces the pixels instead of blending, so nothing already on the sheet shows
    // through.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(at, picture);
}

} // namespace

QImage paintSkin(const SkinStyle& style, const SkinWords& words, QString& error)
{
    QImage image(layout::kSkinWidth, layout::kSkinHeight, QImage::Format_RGB32);
    image.fill(style.display);

    QImage panel = paintPanel(style, false);
    // The resting panel carries logo frame 0, the same picture that opens the animation frames
    // below.
    put(panel, paintLogo(style, 0), layout::kLogoArea.topLeft());
    put(image, panel, QPoint(0, 0));

    const QImage pressed = paintPanel(style, true);
    // Only the key rectangles are taken from the pressed panel, so it gets no logo.
    for (const layout::SkinButtonPlace& b : layout::kButtons)
        put(image, pressed.copy(b.place), b.pressedAt);

    // The order must match the entries of kKnob and kKnobDragged, which share this index.
    const Knob knobs[] = {Knob::Volume, Knob::Key, Knob::Scroll};
    for (int i = 0; i < 3; ++i) {
        put(image, paintKnob(style, knobs[i], false), layout::kKnob[i]);
        put(image, paintKnob(style, knobs[i], true), layout::kKnobDragged[i]);
    }
    for (int d = 0; d < 10; ++d) {
        put(image, paintDigit(style, d, style.digit), layout::displayDigit(d));
        put(image, paintDigit(style, d, style.recorderDigit), layout::recorderDigit(d));
    }
    for (int f = 0; f < layout::kThumbFrames; ++f) {
        put(image, paintThumb(style, f, false), layout::thumbFrame(f, false));
        put(image, paintThumb(style, f, true), layout::thumbFrame(f, true));
    }
    for (int f = 0; f < layout::kLogoFrames; ++f)
        put(image, paintLogo(style, f), layout::logoFrame(f));

    // A failed word discards the whole sheet. The error string is written only on failure, so
    // callers should test the image for null.
    if (!paintWords(image, style, words, error))
        return QImage();
    return image;
}

} // namespace tumbel::art
