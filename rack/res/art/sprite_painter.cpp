/*
 * Paints the small moving pictures of the skin as finished opaque images. Each painter first makes
 * a plain background, either a slice of slider track or a fill in the display colour, and then
 * passes overlay() a lambda that draws in picture units. Overlay runs that drawing on an enlarged
 * transparent canvas and blends the reduced result over the background, so edges come out smooth
 * while the background keeps its exact pixels. No state survives between calls: a picture depends
 * only on its arguments and, for the logo, on the installed fonts.
 */
#include "sprite_painter.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <array>
#include <cmath>
#include <numbers>

#include "colours.h"
#include "panel_painter.h"

namespace tumbel::art {
namespace {

// Draws `paint` (in picture units) at the oversampled size onto a transparent canvas and lays the
// scaled-down result over `base`.
template <typename Paint> QImage overlay(QImage base, Paint paint)
{
    // Premultiplied alpha matters for the reduction below: averaging edge pixels with transparent
    // neighbours then brings in no stray colour from them.
    QImage big(base.width() * kOversample, base.height() * kOversample, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::transparent);
    {
        // The inner block ends this painter before the canvas is read for scaling.
        QPainter p(&big);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(kOversample, kOversample);
        paint(p);
    }
    QPainter p(&base);
    p.drawImage(0, 0, big.scaled(base.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // The painter must let go of the image before it is returned, as a QImage may not be moved or
    // destroyed while it is being painted on.
    p.end();
    return base;
}

// Builds the track from lines one pixel wide whose colour depends only on their place across it. A
// vertical track therefore changes from left to right, a horizontal one from top to bottom. The
// lines cover each pixel, so the uninitialised image needs no fill first.
QImage trackSlice(const SkinStyle& style, int width, int height, bool vertical)
{
    QImage slice(width, height, QImage::Format_RGB32);
    QPainter p(&slice);
    const int across = vertical ? width : height;
    for (int i = 0; i < across; ++i) {
        const QRect line = vertical ? QRect(i, 0, 1, height) : QRect(0, i, width, 1);
        p.fillRect(line, trackColour(style, i, across));
    }
    return slice;
}

// Segments a..g of a seven-segment digit, and which are lit for 0..9.
constexpr std::array<const char*, 10> kSegments = {"abcdef", "bc",     "abdeg", "abcdg",   "bcfg",
                                                   "acdfg",  "acdefg", "abc",   "abcdefg", "abcdfg"};

// Returns one segment as a six-cornered bar with pointed ends, so that neighbours meet in slanted
// joints. The points lie on the centre lines of the strokes: segment a is centred on y = 3, g on y
// = 10 and d on y = 17.
QPolygonF segment(char name)
{
    // A 10 x 17 digit leaning a little forward, segments 2 wide with small gaps at the joints.
    const double left = 3.0, right = 12.0, top = 2.0, bottom = 18.0, middle = 10.0, t = 2.0, gap = 0.45;
    auto horizontal = [&](double y) {
        return QPolygonF({QPointF(left + gap, y), QPointF(left + gap + t / 2, y - t / 2),
                          QPointF(right - gap - t / 2, y - t / 2), QPointF(right - gap, y),
                          QPointF(right - gap - t / 2, y + t / 2), QPointF(left + gap + t / 2, y + t / 2)});
    };
    auto vertical = [&](double x, double y1, double y2) {
        return QPolygonF({QPointF(x, y1 + gap), QPointF(x + t / 2, y1 + gap + t / 2),
                          QPointF(x + t / 2, y2 - gap - t / 2), QPointF(x, y2 - gap),
                          QPointF(x - t / 2, y2 - gap - t / 2), QPointF(x - t / 2, y1 + gap + t / 2)});
    };
    QPolygonF poly;
    switch (name) {
    case 'a':
        poly = horizontal(top + t / 2);
        break;
    case 'b':
        poly = vertical(right - t / 2, top + t / 2, middle);
        break;
    case 'c':
        poly = vertical(right - t / 2, middle, bottom - t / 2);
        break;
    case 'd':
        poly = horizontal(bottom - t / 2);
        break;
    case 'e':
        poly = vertical(left + t / 2, middle, bottom - t / 2);
        break;
    case 'f':
        poly = vertical(left + t / 2, top + t / 2, middle);
        break;
    // Segment g, the middle bar, is the one that arrives here.
    default:
        poly = horizontal(middle);
        break;
    }
    // Shear about the middle line: a point at y = 3 moves right by 0.63, one at y = 17 moves left
    // by 0.63, and y = 10 stays put.
    for (QPointF& pt : poly)
        pt.rx() += (middle - pt.y()) * 0.09;
    return poly;
}

} // namespace

QImage paintKnob(const SkinStyle& style, Knob knob, bool dragged)
{
    // The knob sits on a vertical track, so its background is a slice of one, 10 pixels across.
    return overlay(trackSlice(style, 10, 10, true), [&](QPainter& p) {
        const QRectF cap(0.3, 1.2, 9.4, 7.8);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 120));
        // The shadow goes down first and shows only below the cap. It ends at y = 9.8, just inside
        // the 10-pixel picture.
        p.drawRoundedRect(cap.translated(0, 0.8), 1.6, 1.6);
        QLinearGradient metal(cap.topLeft(), cap.bottomLeft());
        metal.setColorAt(0.0, dragged ? style.knobTop.lighter(108) : style.knobTop);
        metal.setColorAt(1.0, style.knobBottom);
        // The full cap is filled in the rim colour and the metal laid over it 0.6 smaller on each
        // side, which leaves the rim showing as an outline.
        p.setBrush(style.keyRim);
        p.drawRoundedRect(cap, 1.6, 1.6);
        p.setBrush(metal);
        p.drawRoundedRect(cap.adjusted(0.6, 0.6, -0.6, -0.6), 1.2, 1.2);
        // Grip: one line on the volume knob, two on the key knob, three ridges on the scroll knob.
        const QColor line = dragged ? style.accentDragged : mix(style.keyRim, style.knobBottom, 0.3);
        const int lines = knob == Knob::Volume ? 1 : knob == Knob::Key ? 2 : 3;
        const double pitch = 1.6;
        // Centres the group of lines on the cap, whose middle is y = 5.1. Three lines start at 5.1
        // - 1.6 = 3.5 and fall on 3.5, 5.1 and 6.7; a single line falls on 5.1 itself.
        const double first = cap.center().y() - pitch * (lines - 1) / 2.0;
        for (int i = 0; i < lines; ++i) {
            const double y = first + pitch * i;
            if (dragged)
                p.fillRect(QRectF(1.2, y - 0.9, 7.6, 1.8), withAlpha(style.accentDragged, 70));
            p.fillRect(QRectF(1.6, y - 0.45, 6.8, 0.9), line);
        }
    });
}

QImage paintThumb(const SkinStyle& style, int frame, bool dragged)
{
    return overlay(trackSlice(style, 20, 17, false), [&](QPainter& p) {
        const QRectF body(1.0, 1.2, 18.0, 14.6);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 120));
        p.drawRoundedRect(body.translated(0.4, 0.7), 5, 5);
        p.setBrush(style.keyRim);
        p.drawRoundedRect(body, 5, 5);
        QLinearGradient metal(body.topLeft(), body.bottomLeft());
        metal.setColorAt(0.0, style.knobTop);
        metal.setColorAt(1.0, style.knobBottom);
        p.setBrush(metal);
        p.drawRoundedRect(body.adjusted(0.7, 0.7, -0.7, -0.7), 4.3, 4.3);

        // A dark lens with a light running round it: one turn in 14 frames, with a fading tail.
        const QPointF centre = body.center();
        p.setBrush(style.display);
        p.drawEllipse(centre, 5.2, 5.2);
        const QColor light = dragged ? style.accentDragged : style.accent;
        // The ring the light runs on, faintly lit.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(withAlpha(light, 55), 0.9));
        p.drawEllipse(centre, 3.4, 3.4);
        p.setPen(Qt::NoPen);
        // From the faintest spot to the head, so the bright head is painted over its own tail.
        for (int tail = 3; tail >= 0; --tail) {
            // Subtracting a quarter turn puts frame 0 at the top, and since y grows downwards the
            // light runs clockwise. A negative frame - tail is harmless: frame 0 with tail 3 gives
            // -3, the same place as frame 11.
            const double angle = 2 * std::numbers::pi * (frame - tail) / 14.0 - std::numbers::pi / 2;
            const QPointF at = centre + QPointF(std::cos(angle), std::sin(angle)) * 3.4;
            // The tail fades through 110, 70 and 30 behind a head of 255.
            const int alpha = tail == 0 ? 255 : 150 - 40 * tail;
            QRadialGradient glow(at, 2.4);
            glow.setColorAt(0.0, withAlpha(light, alpha));
            glow.setColorAt(0.5, withAlpha(light, alpha / 2));
            glow.setColorAt(1.0, withAlpha(light, 0));
            p.setBrush(glow);
            p.drawEllipse(at, 2.4, 2.4);
        }
        if (dragged) {
            // Held: the whole lens lights up faintly.
            p.setBrush(withAlpha(light, 50));
            p.drawEllipse(centre, 5.2, 5.2);
        }
    });
}

QImage paintDigit(const SkinStyle& style, int digit, const QColor& colour)
{
    QImage base(15, 20, QImage::Format_RGB32);
    base.fill(style.display);
    return overlay(base, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        // The digit must be 0..9; at() throws std::out_of_range for anything else, a negative
        // digit included, because the cast makes it a huge index.
        const std::string_view lit = kSegments.at(static_cast<std::size_t>(digit));
        for (const char name : std::string_view("abcdefg")) {
            const bool on = lit.find(name) != std::string_view::npos;
            const QPolygonF poly = segment(name);
            if (on) {
                // A fluorescent segment bleeds a little light around itself.
                p.setBrush(Qt::NoBrush);
                p.setPen(QPen(withAlpha(colour, 45), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.drawPolygon(poly);
                p.setPen(Qt::NoPen);
            }
            // Unlit segments are painted too, in a mix of display and digit colour, so all seven
            // are drawn for each digit.
            p.setBrush(on ? colour : mix(style.display, colour, 0.09));
            p.drawPolygon(poly);
        }
    });
}

QImage paintLogo(const SkinStyle& style, int frame)
{
    QImage base(60, 40, QImage::Format_RGB32);
    base.fill(style.display);
    return overlay(base, [&](QPainter& p) {
        // The name in light lettering, a light sweeping across it frame by frame.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setBold(true);
        font.setPixelSize(14);
        font.setLetterSpacing(QFont::PercentageSpacing, 96);
        QPainterPath word;
        word.addText(0, 0, font, QStringLiteral("tumbel"));
        const QRectF bounds = word.boundingRect();
        // Centred by the measured outline rather than by fixed offsets, so the word stays in the
        // middle even if another font is substituted.
        word.translate(30 - bounds.center().x(), 16 - bounds.center().y());

        // The highlight's centre moves through 4, 17, 30, 43 and 56 in frames 0 to 4. Beyond its 9
        // units on either side the gradient continues in its end colour, so the other letters keep
        // their plain tint.
        const double sweep = 4 + 13 * frame;
        QLinearGradient shine(sweep - 9, 0, sweep + 9, 0);
        const QColor letters = mix(style.display, style.label, 0.5);
        shine.setColorAt(0.0, letters);
        shine.setColorAt(0.5, QColor(255, 255, 255));
        shine.setColorAt(1.0, letters);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(style.accent, 40));
        p.drawPath(word.translated(0, 0.3));
        p.setBrush(shine);
        p.drawPath(word);

        // A little level meter under the name: eleven bars that rise and fall with the frames.
        for (int i = 0; i < 11; ++i) {
            const double x = 5.5 + 4.6 * i;
            const double phase = 0.7 * i + 0.9 * frame;
            // The sine term lies between 0.1 and 4.9 and rounds to 0..5, so the level is 1..6: no
            // bar goes dark altogether, and only a full one reaches the warning cell at step 5.
            // Bar 0 in frame 0 gives 2.5, rounded to 3, hence level 4.
            const int level = 1 + static_cast<int>(std::lround(2.5 + 2.4 * std::sin(phase)));
            for (int step = 0; step < 6; ++step) {
                // Cells stack upwards from y = 35 every 2 units; a height of 1.3 leaves a gap
                // between them.
                const QRectF cell(x, 35 - 2 * step, 3.4, 1.3);
                const bool on = step < level;
                const QColor hot = step >= 5 ? style.warning : style.accent;
                p.fillRect(cell, on ? hot : mix(style.display, style.accent, 0.1));
            }
        }

        // Glass: a faint reflection over the upper half.
        QLinearGradient glass(0, 0, 0, 20);
        // Painted last so it lies over letters and meter alike, and faded to nothing at y = 20 so
        // that it leaves no visible edge.
        glass.setColorAt(0.0, QColor(255, 255, 255, 22));
        glass.setColorAt(1.0, QColor(255, 255, 255, 0));
        p.fillRect(QRectF(0, 0, 60, 20), glass);
    });
}

} // namespace tumbel::art
