// The theme icons are drawn at build time: each must be there at its size, square, and show a
// picture (opaque pixels in more than one colour, some transparency around the shape).
#include <gtest/gtest.h>

#include <QImage>
#include <QSet>
#include <QString>
#include <ostream>
#include <vector>

namespace {

// Checks 16 PNG files, two icon ids at eight sizes each. allIcons builds the list, the suite turns
// each entry into its own test, and the test loads the file whose folder and name follow from size
// and id, then counts its pixels by opacity.
struct IconCase {
    const char* id;
    int size;
};

// GoogleTest calls this to print a parameter, so a failure shows "org.ostrel.Tumbel 16" instead of
// raw bytes.
void PrintTo(const IconCase& c, std::ostream* os)
{
    *os << c.id << ' ' << c.size;
}

class ThemeIcon : public testing::TestWithParam<IconCase> {};

TEST_P(ThemeIcon, HasItsSizeAndAPicture)
{
    const IconCase c = GetParam();
    const QString path =
        QStringLiteral(OSTREL_ICON_DIR "/%1x%1/apps/%2.png").arg(c.size).arg(QLatin1String(c.id));
    const QImage image(path);
    ASSERT_FALSE(image.isNull()) << path.toStdString();
    EXPECT_EQ(image.size(), QSize(c.size, c.size)) << path.toStdString();

    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    int transparent = 0;
    QSet<QRgb> colours;
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb pixel = argb.pixel(x, y);
            // Partly transparent pixels count as neither, so smoothed edges cannot add to the
            // colours.
            if (qAlpha(pixel) == 255) {
                ++opaque;
                colours.insert(pixel);
            } else if (qAlpha(pixel) == 0) {
                ++transparent;
            }
        }
    }
    const int area = c.size * c.size;
    // At size 16 the area is 256 and 256 / 3 is 85, so at least 86 opaque pixels are needed.
    EXPECT_GT(opaque, area / 3) << path.toStdString();
    EXPECT_GT(transparent, 0) << path.toStdString() << ": no transparent edge";
    EXPECT_GE(colours.size(), 3) << path.toStdString() << ": a flat square";
}

std::vector<IconCase> allIcons()
{
    std::vector<IconCase> cases;
    for (const char* id : {"org.ostrel.Tumbel", "org.ostrel.Zelmora"})
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            cases.push_back({id, size});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Desktop, ThemeIcon, testing::ValuesIn(allIcons()), [](const auto& info) {
    // Test names may not contain dots, so only the last part of the id is used, as in "Tumbel_16".
    return QString::fromLatin1(info.param.id).section(QLatin1Char('.'), -1).toStdString() + "_" +
           std::to_string(info.param.size);
});

} // namespace
