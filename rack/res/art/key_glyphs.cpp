/*
 * Turns a button id into a symbol and draws that symbol with a handful of filled and stroked
 * shapes. A caller gets the symbol from glyphOfButton and passes it to paintGlyph, which wraps the
 * painter and the target box in a Canvas for the length of one call. The switch in paint then
 * describes each symbol in unit coordinates, and the Canvas converts them to the painter's own.
 * Later shapes cover earlier ones, so the order of calls within a symbol matters where cut-outs or
 * dots lie on a body.
 */
#include "key_glyphs.h"

#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

namespace tumbel::art {
namespace {

// All symbols are laid out on a unit square (0..1 both ways) and mapped onto the key's symbol
// area, so one drawing serves keys of every size.
class Canvas {
public:
    Canvas(QPainter& p, const QRectF& box, const QColor& colour) : p_(p), colour_(colour)
    {
        // The largest centred square is used, so symbols are never stretched. A box 20 wide and 10
        // high gives a side of 10, starting 5 in from the left edge.
        const double side = std::min(box.width(), box.height());
        origin_ = QPointF(box.center().x() - side / 2, box.center().y() - side / 2);
        side_ = side;
    }

    QPointF at(double x, double y) const { return origin_ + QPointF(x * side_, y * side_); }
    double len(double v) const { return v * side_; }

    // Like the other drawing helpers, this sets both pen and brush before it draws, so no shape
    // depends on what the one before it left in the painter.
    void polygon(std::initializer_list<QPointF> unitPoints, const QColor& colour) const
    {
        QPolygonF poly;
        for (const QPointF& u : unitPoints)
            poly << at(u.x(), u.y());
        p_.setPen(Qt::NoPen);
        p_.setBrush(colour);
        p_.drawPolygon(poly);
    }
    void polygon(std::initializer_list<QPointF> unitPoints) const { polygon(unitPoints, colour_); }

    void rect(double x, double y, double w, double h) const
    {
        p_.setPen(Qt::NoPen);
        p_.setBrush(colour_);
        p_.drawRect(QRectF(at(x, y), QSizeF(len(w), len(h))));
    }

    void disc(double cx, double cy, double r, const QColor& colour) const
    {
        p_.setPen(Qt::NoPen);
        p_.setBrush(colour);
        p_.drawEllipse(at(cx, cy), len(r), len(r));
    }

    // A stroked path given in unit coordinates.
    void stroke(const QPainterPath& unitPath, double width) const
    {
        QTransform map;
        // Qt applies the transform added last to the point first: the path is scaled, then moved,
        // which matches at(). With the two calls swapped, the origin would be multiplied by the
        // side as well.
        map.translate(origin_.x(), origin_.y());
        map.scale(side_, side_);
        p_.setBrush(Qt::NoBrush);
        // The path is mapped before drawing, so the pen width has to be converted separately.
        // Round caps add half the width beyond each end: a line of width 0.16 that starts at y
        // 0.04 reaches up to -0.04, just outside the square.
        p_.setPen(QPen(colour_, len(width), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p_.drawPath(map.map(unitPath));
    }

    void fill(const QPainterPath& unitPath) const
    {
        QTransform map;
        map.translate(origin_.x(), origin_.y());
        map.scale(side_, side_);
        p_.setPen(Qt::NoPen);
        p_.setBrush(colour_);
        p_.drawPath(map.map(unitPath));
    }

    void line(double x1, double y1, double x2, double y2, double width) const
    {
        QPainterPath path;
        path.moveTo(x1, y1);
        path.lineTo(x2, y2);
        stroke(path, width);
    }

    const QColor& colour() const { return colour_; }

private:
    QPainter& p_;
    QColor colour_;
    QPointF origin_;
    double side_ = 0;
};

// The height is fixed at 0.18 to 0.82, so triangles set side by side line up; callers choose only
// the horizontal extent.
void rightTriangle(const Canvas& c, double left, double right)
{
    c.polygon({{left, 0.18}, {right, 0.5}, {left, 0.82}});
}

void leftTriangle(const Canvas& c, double left, double right)
{
    c.polygon({{right, 0.18}, {left, 0.5}, {right, 0.82}});
}

// Three short lines of a list, with room on the right for a sign.
void listLines(const Canvas& c)
{
    for (const double y : {0.2, 0.45, 0.7})
        c.rect(0.02, y, 0.5, 0.11);
}

// A disk of side `s` with its top left at (x, y) and the upper right corner cut off. The shutter
// and the label are laid over the body in `window`, so the body must come first.
void floppy(const Canvas& c, double x, double y, double s, const QColor& window)
{
    c.polygon({{x, y}, {x + 0.8 * s, y}, {x + s, y + 0.2 * s}, {x + s, y + s}, {x, y + s}});
    c.polygon({{x + 0.2 * s, y + 0.05 * s},
               {x + 0.7 * s, y + 0.05 * s},
               {x + 0.7 * s, y + 0.33 * s},
               {x + 0.2 * s, y + 0.33 * s}},
              window);
    c.polygon({{x + 0.16 * s, y + 0.55 * s},
               {x + 0.84 * s, y + 0.55 * s},
               {x + 0.84 * s, y + 0.94 * s},
               {x + 0.16 * s, y + 0.94 * s}},
              window);
}

void paint(const Canvas& c, Glyph glyph, const QColor& record)
{
    // The cut-outs inside symbols show the key below; a dark translucent tone reads as a hole on
    // any cap colour.
    const QColor hole(0, 0, 0, 150);
    // Every Glyph has a case and there is no default, which lets compilers warn when a new symbol
    // is added without a drawing.
    switch (glyph) {
    case Glyph::Power: {
        QPainterPath arc;
        // Angles run counter-clockwise from three o'clock. Starting at 125 and sweeping 290 ends
        // at 415, that is 55, which leaves a gap of 70 degrees centred on the top for the upright
        // bar. Without arcMoveTo, a line would join the path's start to the arc.
        arc.arcMoveTo(0.12, 0.14, 0.76, 0.76, 125);
        arc.arcTo(0.12, 0.14, 0.76, 0.76, 125, 290);
        c.stroke(arc, 0.16);
        c.line(0.5, 0.04, 0.5, 0.46, 0.16);
        break;
    }
    case Glyph::Minimize:
        c.rect(0.1, 0.68, 0.8, 0.2);
        break;
    case Glyph::Play:
    case Glyph::PlayRecording:
        c.polygon({{0.24, 0.12}, {0.86, 0.5}, {0.24, 0.88}});
        break;
    case Glyph::Pause:
        c.rect(0.2, 0.14, 0.2, 0.72);
        c.rect(0.6, 0.14, 0.2, 0.72);
        break;
    case Glyph::Stop:
    case Glyph::StopRecording:
        c.rect(0.18, 0.18, 0.64, 0.64);
        break;
    case Glyph::Record:
        c.disc(0.5, 0.5, 0.34, record);
        break;
    case Glyph::Repeat: {
        QPainterPath loop;
        loop.moveTo(0.22, 0.62);
        loop.lineTo(0.22, 0.3);
        loop.lineTo(0.7, 0.3);
        // A second moveTo keeps the two halves of the loop apart; each arrowhead below covers the
        // open end of one half.
        loop.moveTo(0.78, 0.38);
        loop.lineTo(0.78, 0.7);
        loop.lineTo(0.3, 0.7);
        c.stroke(loop, 0.11);
        c.polygon({{0.64, 0.12}, {0.92, 0.3}, {0.64, 0.48}});
        c.polygon({{0.36, 0.52}, {0.08, 0.7}, {0.36, 0.88}});
        break;
    }
    case Glyph::Mute:
        c.polygon({{0.06, 0.36}, {0.24, 0.36}, {0.48, 0.14}, {0.48, 0.86}, {0.24, 0.64}, {0.06, 0.64}});
        c.line(0.62, 0.34, 0.92, 0.66, 0.1);
        c.line(0.62, 0.66, 0.92, 0.34, 0.1);
        break;
    case Glyph::Voice: {
        // A microphone: capsule, cradle and stand.
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(0.36, 0.04, 0.28, 0.5), 0.14, 0.14);
        c.fill(capsule);
        QPainterPath cradle;
        cradle.moveTo(0.22, 0.36);
        cradle.cubicTo(0.22, 0.78, 0.78, 0.78, 0.78, 0.36);
        cradle.moveTo(0.5, 0.7);
        cradle.lineTo(0.5, 0.9);
        cradle.moveTo(0.3, 0.92);
        cradle.lineTo(0.7, 0.92);
        c.stroke(cradle, 0.09);
        break;
    }
    case Glyph::Environment: {
        c.disc(0.16, 0.5, 0.1, c.colour());
        // Waves spreading to the right: each arc is centred on the dot at (0.16, 0.5) and spans 45
        // degrees either side of horizontal. The widest reaches x 0.82 before its stroke width is
        // added.
        for (const double r : {0.26, 0.46, 0.66}) {
            QPainterPath arc;
            arc.arcMoveTo(0.16 - r, 0.5 - r, 2 * r, 2 * r, -45);
            arc.arcTo(0.16 - r, 0.5 - r, 2 * r, 2 * r, -45, 90);
            c.stroke(arc, 0.09);
        }
        break;
    }
    case Glyph::Previous:
        c.rect(0.12, 0.2, 0.12, 0.6);
        leftTriangle(c, 0.26, 0.56);
        leftTriangle(c, 0.56, 0.86);
        break;
    case Glyph::Next:
        rightTriangle(c, 0.14, 0.44);
        rightTriangle(c, 0.44, 0.74);
        c.rect(0.76, 0.2, 0.12, 0.6);
        break;
    case Glyph::Forward:
        rightTriangle(c, 0.14, 0.5);
        rightTriangle(c, 0.5, 0.86);
        break;
    case Glyph::Backward:
        leftTriangle(c, 0.14, 0.5);
        leftTriangle(c, 0.5, 0.86);
        break;
    case Glyph::Open:
        // Eject: what opens a tray on a hi-fi unit.
        c.polygon({{0.5, 0.14}, {0.86, 0.54}, {0.14, 0.54}});
        c.rect(0.14, 0.66, 0.72, 0.16);
        break;
    case Glyph::AddFile:
        listLines(c);
        // The two bars cross at (0.78, 0.48) to form the plus. The list lines end at 0.52, which
        // keeps them clear of the sign.
        c.rect(0.6, 0.42, 0.36, 0.12);
        c.rect(0.72, 0.3, 0.12, 0.36);
        break;
    case Glyph::RemoveFile:
        listLines(c);
        c.rect(0.6, 0.42, 0.36, 0.12);
        break;
    case Glyph::ClearList:
        listLines(c);
        c.line(0.64, 0.3, 0.92, 0.62, 0.11);
        c.line(0.64, 0.62, 0.92, 0.3, 0.11);
        break;
    case Glyph::LoadList:
        // An open folder.
        c.polygon({{0.06, 0.22}, {0.36, 0.22}, {0.44, 0.3}, {0.8, 0.3}, {0.8, 0.42}, {0.06, 0.42}});
        c.polygon({{0.06, 0.82}, {0.2, 0.46}, {0.96, 0.46}, {0.82, 0.82}});
        break;
    case Glyph::SaveList:
        floppy(c, 0.12, 0.12, 0.76, hole);
        break;
    case Glyph::InputSource:
        // Three faders: the recording mixer the key opens.
        for (const auto& [x, knob] : {std::pair{0.22, 0.62}, std::pair{0.5, 0.3}, std::pair{0.78, 0.5}}) {
            // `x` is the centre of the slot and `knob` the top of its handle, so both rectangles
            // are shifted left by half their width.
            c.rect(x - 0.035, 0.12, 0.07, 0.76);
            c.rect(x - 0.12, knob, 0.24, 0.13);
        }
        break;
    case Glyph::SaveRecording:
        // A smaller disk than in SaveList, ending at x 0.74, so that the record dot can overlap
        // its lower right corner and still fit the square.
        floppy(c, 0.08, 0.1, 0.66, hole);
        c.disc(0.76, 0.74, 0.17, record);
        break;
    case Glyph::NewRecording:
        // A fresh sheet with a plus.
        c.polygon({{0.16, 0.08}, {0.56, 0.08}, {0.76, 0.28}, {0.76, 0.92}, {0.16, 0.92}});
        c.polygon({{0.56, 0.08}, {0.56, 0.28}, {0.76, 0.28}}, hole);
        // The plus is one outline of twelve points because two crossing bars in the translucent
        // tone would come out darker where they overlap.
        c.polygon({{0.4, 0.44},
                   {0.52, 0.44},
                   {0.52, 0.56},
                   {0.64, 0.56},
                   {0.64, 0.68},
                   {0.52, 0.68},
                   {0.52, 0.8},
                   {0.4, 0.8},
                   {0.4, 0.68},
                   {0.28, 0.68},
                   {0.28, 0.56},
                   {0.4, 0.56}},
                  hole);
        break;
    case Glyph::ChangeSkin:
        // A painter's palette: the key that changes the look.
        c.disc(0.5, 0.5, 0.4, c.colour());
        c.disc(0.62, 0.66, 0.1, hole);
        // The dabs of paint have fixed colours and do not follow the key's colour.
        c.disc(0.32, 0.36, 0.08, QColor(230, 70, 60));
        c.disc(0.52, 0.28, 0.08, QColor(250, 200, 60));
        c.disc(0.7, 0.4, 0.08, QColor(70, 150, 240));
        c.disc(0.32, 0.6, 0.08, QColor(90, 200, 110));
        break;
    }
}

} // namespace

Glyph glyphOfButton(int id)
{
    // In the order of the button ids.
    constexpr Glyph kByButton[] = {
        Glyph::Power,         Glyph::Minimize,     Glyph::Play,     Glyph::Pause,
        Glyph::Stop,          Glyph::Repeat,       Glyph::Mute,     Glyph::Voice,
        Glyph::Environment,   Glyph::Previous,     Glyph::Next,     Glyph::Forward,
        Glyph::Backward,      Glyph::Open,         Glyph::AddFile,  Glyph::RemoveFile,
        Glyph::ClearList,     Glyph::LoadList,     Glyph::SaveList, Glyph::InputSource,
        Glyph::SaveRecording, Glyph::NewRecording, Glyph::Record,   Glyph::StopRecording,
        Glyph::PlayRecording, Glyph::ChangeSkin,
    };
    // The id is the table index plus 1000: 1022 gives entry 22, Record. An entry inserted or moved
    // shifts the symbols of the ids after it, so the table and the ids must change together.
    return kByButton[id - 1000];
}

// paintKey draws a symbol in several passes, a shadow or four offset glow copies before the symbol
// itself. `record` is a separate argument so that those passes can tone the dot too.
void paintGlyph(QPainter& p, Glyph glyph, const QRectF& box, const QColor& colour, const QColor& record)
{
    // The Canvas helpers change pen and brush; saving and restoring keeps that from reaching
    // whatever the caller draws next.
    p.save();
    paint(Canvas(p, box, colour), glyph, record);
    p.restore();
}

} // namespace tumbel::art
