// The skin images mkskin draws: the built-in skin of every language (embedded sources) and the
// extra skins written as bitmap files beside the program. The player copies fixed rectangles out
// of them, so what matters is that every picture is where the player looks, distinct from what it
// replaces, and that the areas the player restores are plain display background.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "sandbox.h"
#include "skin_layout.h"

namespace tumbel::res {
std::span<const std::uint32_t> testSkinEn();
std::span<const std::uint32_t> testSkinDe();
std::span<const std::uint32_t> testSkinFr();
} // namespace tumbel::res

namespace {

namespace layout = tumbel::layout;

// Holds a function and not an image, so that a skin is loaded when its test runs and a bad one
// fails that test instead of disturbing the listing of the tests.
struct SkinCase {
    const char* name;
    std::function<QImage()> load;
};

// Keeps the test list readable: a case prints as its name.
void PrintTo(const SkinCase& c, std::ostream* out)
{
    *out << c.name;
}

// The image uses the given memory without copying it, so the pixels must outlive it. A span of the
// wrong length gives a null image, which SetUp reports, instead of one that reads past the end.
// Four bytes per pixel make a row of 1200 bytes at a width of 300.
QImage fromPixels(std::span<const std::uint32_t> pixels)
{
    if (pixels.size() != std::size_t(layout::kSkinWidth) * layout::kSkinHeight)
        return {};
    return QImage(reinterpret_cast<const uchar*>(pixels.data()), layout::kSkinWidth, layout::kSkinHeight,
                  layout::kSkinWidth * 4, QImage::Format_RGB32);
}

// A missing or unreadable file gives a null image, which is left for SetUp to report.
QImage fromBmp(const char* title)
{
    return QImage(QStringLiteral(OSTREL_BIN_DIR "/%1.bmp").arg(QLatin1String(title)));
}

// The names end up in the test names, so they must be unique and made of letters, digits and
// underscores; hence "Midnight_bmp" without a dot.
const std::vector<SkinCase>& skins()
{
    static const std::vector<SkinCase> cases = {
        {"base_en", [] { return fromPixels(tumbel::res::testSkinEn()); }},
        {"base_de", [] { return fromPixels(tumbel::res::testSkinDe()); }},
        {"base_fr", [] { return fromPixels(tumbel::res::testSkinFr()); }},
        {"Midnight_bmp", [] { return fromBmp("Midnight"); }},
        {"Champagne_bmp", [] { return fromBmp("Champagne"); }},
    };
    return cases;
}

// How many pixels of two same-sized pictures differ noticeably.
int differingPixels(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            // Adds up the differences of the three channels and counts the pixel above 24: 8 + 8 +
            // 8 is still the same colour, 9 + 8 + 8 is not. The size is taken from the first
            // picture, so the second must not be smaller.
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                    std::abs(qBlue(p) - qBlue(q)) >
                24)
                ++count;
        }
    return count;
}

// Unlike the sum used for differing pixels, the tolerance applies to each channel alone: with 8, a
// pixel off by 8 in all three is near, and one off by 9 in red is not.
bool near(QRgb p, QRgb q, int tolerance)
{
    return std::abs(qRed(p) - qRed(q)) <= tolerance && std::abs(qGreen(p) - qGreen(q)) <= tolerance &&
           std::abs(qBlue(p) - qBlue(q)) <= tolerance;
}

// The weights add up to 1000, so the result stays within 0 to 255 and a grey keeps its own value:
// (40, 40, 40) gives 40.
int luminance(QRgb c)
{
    return (299 * qRed(c) + 587 * qGreen(c) + 114 * qBlue(c)) / 1000;
}

class SkinArt : public ::testing::TestWithParam<SkinCase> {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests may read pixels without
    // checking the image again.
    void SetUp() override
    {
        image_ = GetParam().load();
        ASSERT_FALSE(image_.isNull()) << "the skin image does not load";
        ASSERT_EQ(image_.size(), QSize(layout::kSkinWidth, layout::kSkinHeight));
        // One pixel of the list area stands for the display background, against which the word
        // pictures are compared.
        display_ = image_.pixel(layout::kListArea.topLeft());
    }

    // Cuts out a picture as an image of its own, so that its pixel (0, 0) is the rectangle's
    // corner and two cells can be compared place by place.
    QImage cell(const QRect& r) const { return image_.copy(r); }
    QImage cell(QPoint at, QSize size) const { return image_.copy(QRect(at, size)); }

    QImage image_;
    QRgb display_ = 0;
};

TEST_P(SkinArt, EveryPressedLookAndDraggedKnobDiffersFromTheRestingLook)
{
    for (const layout::SkinButtonPlace& b : layout::kButtons) {
        const int changed = differingPixels(cell(b.place), cell(b.pressedAt, b.place.size()));
        // More than a tenth of the button must change: for one of 20 by 20 pixels that means at
        // least 41 of 400. A few stray pixels would not show the user that it is pressed.
        EXPECT_GT(changed, b.place.width() * b.place.height() / 10) << "button " << b.id;
    }
    // A knob has a separate picture for being dragged, and a change of four pixels is enough.
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(differingPixels(cell(layout::kKnob[i], layout::kKnobSize),
                                  cell(layout::kKnobDragged[i], layout::kKnobSize)),
                  3)
            << "knob " << i;
}

TEST_P(SkinArt, DigitsAreDistinctAndSitOnTheirDisplayBackground)
{
    struct Set {
        const char* name;
        QPoint (*digitAt)(int);
        QPoint shownAt; // where the player lays digits of this set
    };
    for (const Set& set : {Set{"display", &layout::displayDigit, layout::kTimeDigits[0]},
                           Set{"recorder", &layout::recorderDigit, layout::kRecorderDigits[0]}}) {
        // Taken from where the player lays the digits and not from where the pictures are stored,
        // since that is the colour they have to blend into.
        const QRgb background = image_.pixel(set.shownAt);
        for (int a = 0; a < 10; ++a) {
            const QImage digit = cell(set.digitAt(a), layout::kDigitSize);
            // A digit is copied with its whole cell, so a corner in another shade would show as a
            // rectangle around it.
            EXPECT_TRUE(near(digit.pixel(0, 0), background, 6))
                << set.name << " digit " << a << " makes a box";
            // Starting at a + 1 compares each pair once, 45 pairs for the ten digits of a set.
            for (int b = a + 1; b < 10; ++b)
                EXPECT_GT(differingPixels(digit, cell(set.digitAt(b), layout::kDigitSize)), 4)
                    << set.name << " " << a << " vs " << b;
        }
    }
}

TEST_P(SkinArt, AnimationFramesChangeFromEachToTheNext)
{
    struct Animation {
        const char* name;
        int frames;
        std::function<QPoint(int)> frameAt;
        QSize size;
        bool wraps;
    };
    // The lambdas fix the second argument of thumbFrame, which tells the dragged look from the
    // resting one, so that all three animations can be called with a frame number alone.
    const Animation animations[] = {
        {"thumb", layout::kThumbFrames, [](int k) { return layout::thumbFrame(k, false); },
         layout::kThumbSize, true},
        {"dragged thumb", layout::kThumbFrames, [](int k) { return layout::thumbFrame(k, true); },
         layout::kThumbSize, true},
        {"logo", layout::kLogoFrames, &layout::logoFrame, layout::kLogoSize, false},
    };
    for (const Animation& a : animations) {
        // A cycle is also compared from its last frame back to the first: four frames would give
        // 0-1, 1-2, 2-3 and 3-0. Without wrapping the last pair is left out, as the logo does not
        // have to differ there.
        const int pairs = a.wraps ? a.frames : a.frames - 1;
        for (int k = 0; k < pairs; ++k)
            EXPECT_GT(
                differingPixels(cell(a.frameAt(k), a.size), cell(a.frameAt((k + 1) % a.frames), a.size)), 2)
                << a.name << " frames " << k << " and " << (k + 1) % a.frames;
    }
}

TEST_P(SkinArt, WordPicturesAreDistinctAndNotEmpty)
{
    // Each family of words the player chooses among: one picture per value.
    std::vector<std::pair<std::string, std::vector<QRect>>> families;
    std::vector<QRect> presets;
    // With the picture for no preset this family has 27 members, and that one must differ from the
    // named presets as well.
    for (int p = 0; p < 26; ++p)
        presets.emplace_back(layout::presetName(p), layout::kPresetNameSize);
    presets.emplace_back(layout::kNoPresetName, layout::kPresetNameSize);
    families.emplace_back("environment preset", presets);
    std::vector<QRect> modes;
    for (int m = 0; m < 4; ++m)
        modes.emplace_back(layout::mixerModeName(m), layout::kMixerModeSize);
    families.emplace_back("mixer mode", modes);
    std::vector<QRect> keys;
    // The key shift runs from -4 to 4 with 0 included, so there are nine pictures.
    for (int k = -4; k <= 4; ++k)
        keys.emplace_back(layout::keyLabel(k), layout::kKeyLabelSize);
    families.emplace_back("key shift", keys);
    std::vector<QRect> repeats;
    // Starts at 1 because mode 0 is repeat off and has no picture to check.
    for (int mode = 1; mode <= 3; ++mode)
        repeats.emplace_back(layout::repeatLabel(mode), layout::kRepeatLabelSize);
    families.emplace_back("repeat mode", repeats);
    families.emplace_back("voice mark",
                          std::vector<QRect>{QRect(layout::kVoiceOnMark, layout::kVoiceMarkSize),
                                             QRect(layout::kVoiceOffMark, layout::kVoiceMarkSize)});
    // A family of one: it is checked for being empty and for its background, but has no partner to
    // be compared with.
    families.emplace_back("mute", std::vector<QRect>{QRect(layout::kMuteLabel, layout::kMuteArea.size())});

    for (const auto& [family, cells] : families) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const QImage picture = cell(cells[i]);
            // A plain picture of the same size stands for a missing word. More than six pixels
            // must differ from it, so an area left undrawn is caught.
            QImage blank(picture.size(), picture.format());
            blank.fill(display_);
            EXPECT_GT(differingPixels(picture, blank), 6) << family << " " << i << " is empty";
            // The bottom right corner has to be free of lettering and in the display colour, or
            // the copied picture would stand out from the area around it.
            EXPECT_TRUE(near(picture.pixel(picture.width() - 1, picture.height() - 1), display_, 6))
                << family << " " << i << " is not on the display background";
            for (std::size_t j = i + 1; j < cells.size(); ++j)
                EXPECT_GT(differingPixels(picture, cell(cells[j])), 2) << family << " " << i << " vs " << j;
        }
    }
}

TEST_P(SkinArt, RestoredAreasArePlainDarkBackground)
{
    // Text and pictures are drawn over these and erased by copying them back: any art inside would
    // show through the player's text, and a light colour would swallow the grey and green texts.
    for (const QRect& area : {layout::kTitleArea, layout::kRepeatArea, layout::kMuteArea, layout::kVoiceArea,
                              layout::kKeyLabelArea, layout::kEnvironmentArea, layout::kListAndTitleArea,
                              layout::kRecorderFormatArea}) {
        // The area is measured against its own corner: that pixel must be dark, and the rest must
        // lie within 8 of it. Together these make the whole area dark as well as plain.
        const QRgb first = image_.pixel(area.topLeft());
        EXPECT_LT(luminance(first), 40) << "area at " << area.x() << "," << area.y();
        int stray = 0;
        // QRect's bottom() and right() are the last row and column inside the rectangle, so the
        // loops include them.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                stray += near(image_.pixel(x, y), first, 8) ? 0 : 1;
        EXPECT_EQ(stray, 0) << "area at " << area.x() << "," << area.y();
    }
    // Tracks: knobs and the thumb are laid on anywhere along them, so every row of a slider track
    // (every column of the seek track) must look the same.
    auto sameAlong = [&](const QRect& t, bool vertical) {
        // Compares each pixel with the one at the start of the track on the same line along it.
        // Shading across the track is therefore allowed, and a change along it is not: a vertical
        // track of 10 by 100 has rows 1 to 99 compared with row 0. Returns the number of pixels
        // that do not match.
        int stray = 0;
        const int length = vertical ? t.height() : t.width(), across = vertical ? t.width() : t.height();
        for (int along = 1; along < length; ++along)
            for (int i = 0; i < across; ++i) {
                const QPoint here =
                    vertical ? QPoint(t.x() + i, t.y() + along) : QPoint(t.x() + along, t.y() + i);
                const QPoint start = vertical ? QPoint(t.x() + i, t.y()) : QPoint(t.x(), t.y() + i);
                stray += near(image_.pixel(here), image_.pixel(start), 8) ? 0 : 1;
            }
        return stray;
    };
    for (const QRect& track : {layout::kVolumeTrack, layout::kKeyTrack, layout::kScrollTrack})
        EXPECT_EQ(sameAlong(track, true), 0) << "track at " << track.x() << "," << track.y();
    EXPECT_EQ(sameAlong(layout::kSeekTrack, false), 0) << "seek track";
}

// Without this function the tests would be numbered; with it a failure names the skin.
INSTANTIATE_TEST_SUITE_P(Skins, SkinArt, ::testing::ValuesIn(skins()),
                         [](const ::testing::TestParamInfo<SkinCase>& info) { return info.param.name; });

// The extra skins are bitmap files users may replace with their own: 24 bits per pixel, rows
// bottom-up (a positive height), as the skin loader expects.
TEST(SkinBitmapFile, IsA24BitBottomUpBitmap)
{
    QFile file(QStringLiteral(OSTREL_BIN_DIR "/Midnight.bmp"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // 54 bytes are the bitmap's file header of 14 and its info header of 40; the offsets below
    // count from the start of the file.
    const QByteArray header = file.read(54);
    ASSERT_EQ(header.size(), 54);
    // Puts a little-endian number together from its last byte down: 2C 01 00 00 becomes 0x012C,
    // which is 300. The cast to unsigned char keeps bytes from 0x80 up from being extended as
    // negative numbers.
    auto le = [&](int at, int bytes) {
        std::int64_t v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(header[at + i]);
        return v;
    };
    EXPECT_EQ(header.left(2), QByteArray("BM"));
    EXPECT_EQ(le(18, 4), 300);
    // The number is read as unsigned, so a top-down bitmap, stored with the height -520, would
    // give 4294966776 and fail here.
    EXPECT_EQ(le(22, 4), 520);
    EXPECT_EQ(le(28, 2), 24);
    // Compression 0 means plain, uncompressed rows.
    EXPECT_EQ(le(30, 4), 0);
    // The header states the length of the whole file, so a file cut short or with extra bytes does
    // not match.
    EXPECT_EQ(le(2, 4), file.size());
}

// Bad command lines end with an error and leave no file behind.
TEST(SkinGenerator, RefusesBadRequestsWithoutWriting)
{
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("skin.png"));
    struct Case {
        const char* name;
        QStringList args;
    };
    // Where a request is complete but for its one mistake, it names the same output file, so a run
    // that wrote before it refused would leave that file to be found. Size 8 lies below the 16
    // that the icon test draws, and "1x" starts with a digit, which no C++ name may.
    const std::vector<Case> cases = {
        {"unknown style", {"--style", "chrome", "--language", "en", "--png", out}},
        {"unknown language", {"--style", "base", "--language", "xx", "--png", out}},
        {"two outputs", {"--style", "base", "--language", "en", "--png", out, "--bmp", out}},
        {"source without symbol", {"--style", "base", "--language", "en", "--source", out}},
        {"symbol that is no C++ name",
         {"--style", "base", "--language", "en", "--source", out, "--symbol", "1x"}},
        {"icon too small", {"--icon", out, "--size", "8"}},
        {"embedded icon without symbol", {"--icon-source", out, "--size", "16"}},
        {"missing value", {"--style"}},
        {"folder missing", {"--style", "base", "--language", "en", "--png", dir.filePath("no/skin.png")}},
    };
    for (const Case& c : cases) {
        QProcess mkskin;
        mkskin.start(QStringLiteral(OSTREL_BIN_DIR "/mkskin"), c.args);
        // Also false if the program could not be started, so a missing mkskin is not taken for a
        // refusal.
        ASSERT_TRUE(mkskin.waitForFinished(60000)) << c.name;
        // A crash must not pass for a refusal, so the way the process ended is checked before its
        // exit code.
        EXPECT_EQ(mkskin.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_NE(mkskin.exitCode(), 0) << c.name;
        EXPECT_FALSE(QFile::exists(out)) << c.name;
    }
}

TEST(SkinGenerator, DrawsTheIconAtTheAskedSize)
{
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const int size : {16, 48, 256}) {
        // The size is part of the name, so an icon left by the pass before cannot be read in place
        // of one that was not written.
        const QString out = dir.filePath(QStringLiteral("icon%1.png").arg(size));
        QProcess mkskin;
        mkskin.start(QStringLiteral(OSTREL_BIN_DIR "/mkskin"),
                     {QStringLiteral("--icon"), out, QStringLiteral("--size"), QString::number(size)});
        ASSERT_TRUE(mkskin.waitForFinished(60000));
        // Fatal, and it prints what the program said; the image checks below would fail without
        // giving the cause.
        ASSERT_EQ(mkskin.exitCode(), 0) << mkskin.readAllStandardError().toStdString();
        const QImage icon(out);
        EXPECT_EQ(icon.size(), QSize(size, size));
        EXPECT_TRUE(icon.hasAlphaChannel());
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << "the corners are transparent";
        // At size 16 this is pixel (8, 8). Together with the clear corner it shows that the alpha
        // channel carries a shape and is not the same value throughout.
        EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255);
    }
}

} // namespace
