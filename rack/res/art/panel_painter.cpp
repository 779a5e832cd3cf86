#include "panel_painter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <QRadialGradient>
#include <algorithm>
#include <cstdint>

#include "colours.h"
#include "grain.h"
#include "key_glyphs.h"
#include "pixel_font.h"
#include "skin_layout.h"

namespace tumbel::art {
namespace {

QRectF toF(const QRect& r)
{
    return QRectF(r);
}

// The slots the knobs run in: volume, key, list scroll bar.
constexpr QRect kSliderTracks[] = {layout::kVolumeTrack, layout::kKeyTrack, layout::kScrollTrack};

// The face plate: exactly the part of the panel the window's outline lets through (the outline is
// given in frame coordinates, and the panel sits one pixel into the frame), a light falling from
// above and horizontal brushing. Outside stays black.
QPainterPath plateOutline(double inset)
{
    QPolygonF outline;
    for (const QPoint& p : layout::kWindowOutline)
        outline << QPointF(p) - QPointF(1, 1);
    QPainterPath path;
    path.addPolygon(outline);
    path.closeSubpath();
    if (inset <= 0)
        return path;
    // A parallel line inside the outline, for the bevel.
    QPainterPathStroker stroker;
    stroker.setWidth(2 * inset);
    return path.subtracted(stroker.createStroke(path));
}

// A countersunk cross-head screw, lit from the upper left.
void paintScrew(QPainter& p, const SkinStyle& style, QPointF c)
{
    const double r = 2.2;
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(style.plateLight, 160));
    p.drawEllipse(c + QPointF(0.3, 0.3), r + 0.4, r + 0.4);
    p.setBrush(withAlpha(style.plateEdge, 200));
    p.drawEllipse(c, r + 0.4, r + 0.4);
    QRadialGradient head(c - QPointF(0.8, 0.8), 2 * r);
    head.setColorAt(0.0, mix(style.knobTop, QColor(255, 255, 255), 0.4));
    head.setColorAt(1.0, style.knobBottom.darker(130));
    p.setBrush(head);
    p.drawEllipse(c, r, r);
    p.setPen(QPen(withAlpha(style.plateEdge, 200), 0.6));
    p.drawLine(c + QPointF(-1.3, -1.3), c + QPointF(1.3, 1.3));
    p.drawLine(c + QPointF(-1.3, 1.3), c + QPointF(1.3, -1.3));
    p.setPen(Qt::NoPen);
}

void paintPlate(QPainter& p, const SkinStyle& style)
{
    const QPainterPath outline = plateOutline(0);
    QLinearGradient light(0, 0, 0, 250);
    light.setColorAt(0.0, style.plateTop);
    light.setColorAt(1.0, style.plateBottom);
    p.setPen(Qt::NoPen);
    p.setBrush(light);
    p.drawPath(outline);

    p.save();
    p.setClipPath(outline);
    // Brushing: one stroke per half panel pixel, alternately lighter and darker.
    Grain grain(0x7ab1e5eedull);
    for (double y = 0; y < 250; y += 0.5) {
        const double shade = grain.next();
        const int alpha = static_cast<int>(style.grain * (0.3 + 0.7 * grain.next()));
        p.fillRect(QRectF(0, y, 300, 0.5),
                   shade < 0.5 ? QColor(255, 255, 255, alpha) : QColor(0, 0, 0, alpha));
    }
    // The seams between the three units of the rack: top (displays and transport), seek bar,
    // and bottom (playlist and recorder).
    for (const double y : {126.0, 153.0}) {
        p.fillRect(QRectF(0, y, 300, 1), withAlpha(style.plateEdge, 200));
        p.fillRect(QRectF(0, y + 1, 300, 0.75), withAlpha(style.plateLight, 150));
        p.fillRect(QRectF(0, y - 0.75, 300, 0.75), QColor(0, 0, 0, 40));
    }
    p.restore();

    // Rack screws in the ears of the top unit and the seek-bar unit.
    for (const QPointF at : {QPointF(4.5, 20), QPointF(295.5, 20), QPointF(4.5, 108), QPointF(295.5, 108),
                             QPointF(4.5, 140), QPointF(295.5, 140)})
        paintScrew(p, style, at);

    // Bevel: a dark rim along the outline with a lit line just inside it.
    p.setPen(Qt::NoPen);
    p.setBrush(style.plateEdge);
    p.drawPath(outline.subtracted(plateOutline(1.0)));
    p.setBrush(withAlpha(style.plateLight, 170));
    p.drawPath(plateOutline(1.0).subtracted(plateOutline(1.8)));
}

// A window sunk into the plate: a dark frame, shadowed at its top and lit at its lower edge.
void paintRecess(QPainter& p, const SkinStyle& style, const QRectF& inside, double frame, const QColor& fill)
{
    const QRectF outer = inside.adjusted(-frame, -frame, frame, frame);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(style.plateLight, 170));
    p.drawRoundedRect(outer.adjusted(-0.2, -0.2, 0.7, 0.7), frame + 1, frame + 1);
    p.setBrush(style.plateEdge);
    p.drawRoundedRect(outer, frame + 0.5, frame + 0.5);
    p.setBrush(fill);
    p.drawRect(inside);
}

void paintKey(QPainter& p, const SkinStyle& style, const layout::SkinButtonPlace& button, bool pressed)
{
    const QRectF area = toF(button.place);
    const bool slim = button.place.height() <= 10;
    const Glyph glyph = glyphOfButton(button.id);
    // Keys on the lower edge of the panel keep a little more plate below them.
    const double bottomGap = button.place.bottom() + 1 >= layout::kPanelHeight ? 1.8 : 1.0;
    const QRectF cap = slim ? area.adjusted(1, 0.5, -1, -1) : area.adjusted(1, 1, -1, -bottomGap);
    const double radius = std::min(cap.width(), cap.height()) * (slim ? 0.3 : 0.2);

    p.setPen(Qt::NoPen);
    if (!pressed) {
        // The key stands out of the plate: a soft shadow to the lower right.
        p.setBrush(QColor(0, 0, 0, 70));
        p.drawRoundedRect(cap.translated(0.5, 0.8), radius, radius);
    }
    p.setBrush(style.keyRim);
    p.drawRoundedRect(cap, radius, radius);

    const QRectF face = cap.adjusted(0.8, 0.8, -0.8, -0.8);
    QLinearGradient light(face.topLeft(), face.bottomLeft());
    light.setColorAt(0.0, pressed ? style.keyPressedTop : style.keyTop);
    light.setColorAt(1.0, pressed ? style.keyPressedBottom : style.keyBottom);
    p.setBrush(light);
    p.drawRoundedRect(face, radius * 0.8, radius * 0.8);
    if (!pressed) {
        p.fillRect(QRectF(face.left() + radius * 0.6, face.top(), face.width() - radius * 1.2, 0.6),
                   QColor(255, 255, 255, 70));
    } else {
        // Pushed in: the rim's shadow falls on the upper part of the face.
        p.fillRect(QRectF(face.left() + radius * 0.4, face.top(), face.width() - radius * 0.8, 1.2),
                   QColor(0, 0, 0, 90));
    }

    const double side = slim ? 7.0 : std::min(area.width(), area.height()) * 0.46;
    const QPointF centre = face.center() + (pressed ? QPointF(0.3, 0.6) : QPointF(0, 0));
    const QRectF box(centre.x() - side / 2, centre.y() - side / 2, side, side);
    const QColor record = pressed ? QColor(255, 70, 50) : QColor(214, 40, 32);
    // The power symbol is red like a standby lamp; every other symbol takes the style's colours.
    const bool power = glyph == Glyph::Power;
    if (pressed) {
        // A lit symbol glows a little into the key around it.
        for (const QPointF d : {QPointF(-0.5, 0), QPointF(0.5, 0), QPointF(0, -0.5), QPointF(0, 0.5)})
            paintGlyph(p, glyph, box.translated(d), withAlpha(style.glyphLit, 60), withAlpha(record, 60));
        paintGlyph(p, glyph, box, power ? record : style.glyphLit, record);
    } else {
        paintGlyph(p, glyph, box.translated(0, 0.6), QColor(0, 0, 0, 110), QColor(0, 0, 0, 110));
        paintGlyph(p, glyph, box, power ? record : style.glyph, record);
    }
}

void paintFace(QPainter& p, const SkinStyle& style, bool keysPressed)
{
    paintPlate(p, style);

    const QColor display = style.display;
    paintRecess(p, style, kMainDisplay, 2, display);
    paintRecess(p, style, kListDisplay, 2, display);
    paintRecess(p, style, kRecorderDisplay, 2, display);
    paintRecess(p, style, toF(layout::kLogoArea), 2, display);

    // Beds the transport keys and the mode keys sit in.
    paintRecess(p, style, QRectF(202, 68, 88, 49), 1, mix(style.plateEdge, style.keyBottom, 0.35));
    paintRecess(p, style, QRectF(168, 8, 24, 114), 1, mix(style.plateEdge, style.keyBottom, 0.35));

    // Slots for the sliders and the seek bar; their inside is laid in afterwards at full size.
    for (const QRect& track : kSliderTracks)
        paintRecess(p, style, toF(track), 1.5, style.groove);
    paintRecess(p, style, toF(layout::kSeekTrack), 1.5, style.groove);

    for (const layout::SkinButtonPlace& button : layout::kButtons)
        paintKey(p, style, button, keysPressed);
}

void fill(QImage& image, const QRect& r, const QColor& colour)
{
    QPainter p(&image);
    p.fillRect(r, colour);
}

void colonDots(QImage& panel, const SkinStyle& style, int x, int top, const QColor& colour)
{
    QPainter p(&panel);
    const QColor halo = mix(style.display, colour, 0.22);
    for (const int y : {top + 6, top + 13}) {
        p.fillRect(QRect(x - 1, y, 4, 2), halo);
        p.fillRect(QRect(x, y - 1, 2, 4), halo);
        p.fillRect(QRect(x, y, 2, 2), colour);
    }
}

// The parts that must be exact to the pixel, drawn at full size after scaling down.
void paintCrisp(QImage& panel, const SkinStyle& style)
{
    fill(panel, kMainDisplay, style.display);
    fill(panel, kListDisplay, style.display);
    fill(panel, kRecorderDisplay, style.display);

    QPainter p(&panel);
    for (const QRect& t : kSliderTracks)
        for (int i = 0; i < t.width(); ++i)
            p.fillRect(QRect(t.x() + i, t.y(), 1, t.height()), trackColour(style, i, t.width()));
    const QRect& seek = layout::kSeekTrack;
    for (int i = 0; i < seek.height(); ++i)
        p.fillRect(QRect(seek.x(), seek.y() + i, seek.width(), 1), trackColour(style, i, seek.height()));

    // Scales beside the sliders: five marks for the volume, nine for the key steps with the
    // middle one longer.
    const QColor mark = mix(style.plateEdge, style.plateBottom, 0.25);
    for (int i = 0; i < 5; ++i)
        p.fillRect(QRect(162, 15 + 10 * i, i == 0 ? 4 : 3, 1), mark);
    for (int i = 0; i < 9; ++i)
        p.fillRect(QRect(162, 75 + 5 * i, i == 4 ? 4 : 2, 1), mark);
    p.end();

    // The colons between minutes and seconds belong to the panel; they glow like the segments.
    colonDots(panel, style, 54, 40, style.digit);
    colonDots(panel, style, 249, 180, style.recorderDigit);

    // Legends printed on the display glass beside the voice, key and environment readouts, and a
    // dotted rule that separates the time from them.
    drawPixelText(panel, 20, 79, QString(kMicrophoneSymbol), style.displayLegend);
    drawPixelText(panel, 20, 89, QString(kNoteSymbol), style.displayLegend);
    drawPixelText(panel, 20, 99, QString(kRoomSymbol), style.displayLegend);
    QPainter r(&panel);
    for (int x = 20; x < 136; x += 3)
        r.fillRect(QRect(x, 70, 1, 1), style.displayLegend);
    r.end();

    // The recorder's display: a tape and an unlit record lamp.
    drawPixelText(panel, 211, 160, QString(kTapeSymbol), style.displayLegend);
    QPainter lamp(&panel);
    const QColor unlit = mix(style.display, QColor(214, 40, 32), 0.45);
    lamp.fillRect(QRect(287, 162, 4, 6), unlit);
    lamp.fillRect(QRect(286, 163, 6, 4), unlit);
}

} // namespace

QColor trackColour(const SkinStyle& style, int offset, int thickness)
{
    // A dark slot with a thin lit centre line; the far side catches a little light.
    const int middle = thickness / 2;
    if (offset == 0)
        return mix(style.groove, QColor(0, 0, 0), 0.5);
    if (offset == thickness - 1)
        return mix(style.groove, style.plateBottom, 0.3);
    if (offset == middle || (thickness % 2 == 0 && offset == middle - 1))
        return mix(style.groove, style.accent, 0.28);
    return style.groove;
}

QImage paintPanel(const SkinStyle& style, bool keysPressed)
{
    QImage big(300 * kOversample, 250 * kOversample, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::black);
    {
        QPainter p(&big);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(kOversample, kOversample);
        paintFace(p, style, keysPressed);
    }
    QImage panel = big.scaled(300, 250, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_RGB32);
    paintCrisp(panel, style);
    return panel;
}

} // namespace tumbel::art
