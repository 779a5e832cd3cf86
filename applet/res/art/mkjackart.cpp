// mkjackart: draws the Speaker Configuration page's jack pictures and writes them as PNG files
// and as a C++ source that embeds them.
//
//   mkjackart PNG_FOLDER SOURCE_FILE
//
// Bitmap 130 (150 x 50) is a close-up of a sound card's bracket with its three 3.5 mm sockets:
// green (line out), blue (line in) and pink (microphone). Bitmaps 132, 133 and 134 (30 x 30) are
// the single green, blue and pink sockets. Everything is painted at eight times the size and
// scaled down, which gives the soft edges and shading of a photograph; the brushed-metal grain
// comes from a fixed-seed generator, so every build draws the same pixels.

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kOversample = 8;

struct Picture {
    int id;
    const char* name;
    int width, height;
    std::vector<QColor> jacks; // left to right, evenly spaced
};

// The colours of the sockets' plastic collars, as the sockets of a PC sound card are coloured.
const QColor kGreen(118, 184, 54);
const QColor kBlue(52, 120, 206);
const QColor kPink(232, 118, 163);

// A small linear congruential generator: the grain must not change between builds.
class Grain {
public:
    double next()
    {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state_ >> 11) / static_cast<double>(1ull << 53);
    }

private:
    std::uint64_t state_ = 0x5eed0f1ac4u;
};

// The bracket: satin steel lit from above, with horizontal brushing and a lighter top edge.
void paintBracket(QPainter& p, const QRectF& area)
{
    QLinearGradient light(area.topLeft(), area.bottomLeft());
    light.setColorAt(0.0, QColor(214, 218, 222));
    light.setColorAt(0.45, QColor(190, 195, 200));
    light.setColorAt(1.0, QColor(160, 166, 172));
    p.fillRect(area, light);

    Grain grain;
    const double step = kOversample / 2.0;
    for (double y = area.top(); y < area.bottom(); y += step) {
        const double shade = grain.next();
        const int alpha = static_cast<int>(6 + 20 * grain.next());
        p.fillRect(QRectF(area.left(), y, area.width(), step),
                   shade < 0.5 ? QColor(255, 255, 255, alpha) : QColor(60, 64, 70, alpha));
    }

    const double edge = kOversample * 0.75;
    p.fillRect(QRectF(area.left(), area.top(), area.width(), edge), QColor(255, 255, 255, 90));
    p.fillRect(QRectF(area.left(), area.bottom() - edge, area.width(), edge), QColor(40, 44, 50, 80));
}

QColor shaded(const QColor& c, int factor)
{
    return factor >= 100 ? c.lighter(factor) : c.darker(10000 / factor);
}

QRectF circle(QPointF centre, double radius)
{
    return QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
}

// One socket seen from the front, lit from the upper left: the shadow it casts on the bracket,
// the coloured collar with its rounded rim, the recessed face, the nickel contact sleeve and
// the dark hole.
void paintJack(QPainter& p, QPointF c, double r, const QColor& colour)
{
    p.setPen(Qt::NoPen);

    // Shadow on the bracket, below and to the right.
    QRadialGradient shadow(c + QPointF(0.14 * r, 0.2 * r), 1.2 * r);
    shadow.setColorAt(0.0, QColor(0, 0, 0, 150));
    shadow.setColorAt(0.78, QColor(0, 0, 0, 90));
    shadow.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.setBrush(shadow);
    p.drawEllipse(circle(c + QPointF(0.14 * r, 0.2 * r), 1.2 * r));

    // Collar: a rounded plastic ring, brightest towards the light.
    QRadialGradient body(c, r, c - QPointF(0.45 * r, 0.5 * r));
    body.setColorAt(0.0, shaded(colour, 165));
    body.setColorAt(0.45, colour);
    body.setColorAt(0.85, shaded(colour, 70));
    body.setColorAt(1.0, shaded(colour, 45));
    p.setBrush(body);
    p.drawEllipse(circle(c, r));

    // The rim catches the light at the top left and falls into shade at the bottom right.
    QLinearGradient rim(c - QPointF(r, r), c + QPointF(r, r));
    rim.setColorAt(0.0, QColor(255, 255, 255, 150));
    rim.setColorAt(0.5, QColor(255, 255, 255, 0));
    rim.setColorAt(1.0, QColor(0, 0, 0, 110));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QBrush(rim), 0.07 * r));
    p.drawEllipse(circle(c, 0.965 * r));
    p.setPen(Qt::NoPen);

    // Recessed face: shaded the other way round, as a hollow is.
    const double face = 0.7 * r;
    QLinearGradient hollow(c - QPointF(face, face), c + QPointF(face, face));
    hollow.setColorAt(0.0, shaded(colour, 55));
    hollow.setColorAt(0.55, shaded(colour, 85));
    hollow.setColorAt(1.0, shaded(colour, 130));
    p.setBrush(hollow);
    p.drawEllipse(circle(c, face));

    // Nickel contact sleeve.
    const double sleeve = 0.5 * r;
    QLinearGradient nickel(c - QPointF(sleeve, sleeve), c + QPointF(sleeve, sleeve));
    nickel.setColorAt(0.0, QColor(246, 247, 248));
    nickel.setColorAt(0.4, QColor(178, 182, 186));
    nickel.setColorAt(0.7, QColor(120, 124, 130));
    nickel.setColorAt(1.0, QColor(214, 217, 220));
    p.setBrush(nickel);
    p.drawEllipse(circle(c, sleeve));

    // The hole: dark, with a little light reaching its lower edge.
    const double hole = 0.34 * r;
    QRadialGradient depth(c - QPointF(0.05 * r, 0.08 * r), hole);
    depth.setColorAt(0.0, QColor(4, 4, 6));
    depth.setColorAt(0.7, QColor(14, 14, 18));
    depth.setColorAt(1.0, QColor(52, 54, 58));
    p.setBrush(depth);
    p.drawEllipse(circle(c, hole));

    // Specular highlights: a soft crescent on the collar and a glint on the sleeve.
    QPainterPath ring;
    ring.addEllipse(circle(c, 0.94 * r));
    QPainterPath inner;
    inner.addEllipse(circle(c, 0.74 * r));
    ring = ring.subtracted(inner);
    QPainterPath glow;
    glow.addEllipse(circle(c - QPointF(0.38 * r, 0.42 * r), 0.62 * r));
    QRadialGradient gloss(c - QPointF(0.5 * r, 0.55 * r), 0.6 * r);
    gloss.setColorAt(0.0, QColor(255, 255, 255, 200));
    gloss.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setBrush(gloss);
    p.drawPath(ring.intersected(glow));

    QRadialGradient glint(c - QPointF(0.3 * r, 0.3 * r), 0.16 * r);
    glint.setColorAt(0.0, QColor(255, 255, 255, 230));
    glint.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setBrush(glint);
    p.drawEllipse(circle(c - QPointF(0.3 * r, 0.3 * r), 0.16 * r));
}

QImage render(const Picture& picture)
{
    const int w = picture.width * kOversample;
    const int h = picture.height * kOversample;
    QImage big(w, h, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::black);
    {
        QPainter p(&big);
        p.setRenderHint(QPainter::Antialiasing);
        paintBracket(p, QRectF(0, 0, w, h));
        const double pitch = static_cast<double>(w) / static_cast<double>(picture.jacks.size());
        const double radius = std::min(pitch, static_cast<double>(h)) * 0.39;
        for (std::size_t i = 0; i < picture.jacks.size(); ++i) {
            const QPointF centre(pitch * (static_cast<double>(i) + 0.5), h * 0.47);
            paintJack(p, centre, radius, picture.jacks[i]);
        }
    }
    return big.scaled(picture.width, picture.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() &&
           file.flush();
}

QByteArray sourceFile(const std::vector<std::pair<int, QByteArray>>& pictures)
{
    QByteArray out;
    out += "// Generated by mkjackart; do not edit.\n"
           "#include \"res/bitmap_data.h\"\n\n"
           "namespace zelmora::res {\nnamespace {\n\n";
    for (const auto& [id, bytes] : pictures) {
        out += "constexpr std::uint8_t kBitmap" + QByteArray::number(id) + "[] = {";
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            out += (i % 16 == 0) ? "\n   " : "";
            out += " " + QByteArray::number(static_cast<unsigned char>(bytes[i])) + ",";
        }
        out += "\n};\n\n";
    }
    out += "} // namespace\n\nstd::span<const std::uint8_t> bitmapPng(int id)\n{\n    switch (id) {\n";
    for (const auto& [id, bytes] : pictures)
        out += "    case " + QByteArray::number(id) + ":\n        return kBitmap" + QByteArray::number(id) +
               ";\n";
    out += "    default:\n        return {};\n    }\n}\n\n} // namespace zelmora::res\n";
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkjackart PNG_FOLDER SOURCE_FILE\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const std::vector<Picture> pictures = {
        {130, "jacks", 150, 50, {kGreen, kBlue, kPink}},
        {132, "jack-green", 30, 30, {kGreen}},
        {133, "jack-blue", 30, 30, {kBlue}},
        {134, "jack-pink", 30, 30, {kPink}},
    };

    std::vector<std::pair<int, QByteArray>> encoded;
    for (const Picture& picture : pictures) {
        const QByteArray bytes = png(render(picture));
        const QString path = folder + QStringLiteral("/bitmap%1-%2.png").arg(picture.id).arg(picture.name);
        if (bytes.isEmpty() || !writeFile(path, bytes)) {
            std::fprintf(stderr, "mkjackart: cannot write %s\n", path.toLocal8Bit().constData());
            return 1;
        }
        encoded.emplace_back(picture.id, bytes);
    }
    if (!writeFile(QString::fromLocal8Bit(argv[2]), sourceFile(encoded))) {
        std::fprintf(stderr, "mkjackart: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
