/*
 * Turns text into pixels, using glyphs written out as strings of '#' and '.'. parse() expands a
 * string into a grid of equal-width rows, and glyphs() gathers the grids in a table on first use,
 * making accented lower-case letters by stamping a mark onto the plain letter. pixelTextWidth()
 * and drawPixelText() look up each UTF-16 unit in that table. They treat an unknown character
 * differently: measuring gives -1 for the whole text, while drawing leaves the character out, so a
 * caller that must not lose letters measures first.
 */
#include "pixel_font.h"

#include <QPainter>
#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tumbel::art {
namespace {

// Each glyph: its rows from row 0, separated by '|'; '#' is a lit pixel. Rows left out at the
// bottom are blank, and the widest row gives the glyph's width.
struct GlyphSource {
    char16_t code;
    std::string_view rows;
};

// A leading '|' leaves row 0 blank. In '-', "||.....|.....|#####", rows 0 and 1 are empty and 2
// and 3 dotted, which puts the stroke on row 4, level with the bar of 'A'. A code should occur
// once, because the table keeps the first entry it is given.
constexpr GlyphSource kGlyphs[] = {
    {u' ', "|..."},
    {u'\u200A', ""}, // hair space: only the gap between its neighbours
    {u'A', "|.###.|#...#|#...#|#####|#...#|#...#|#...#"},
    {u'B', "|####.|#...#|#...#|####.|#...#|#...#|####."},
    {u'C', "|.###.|#...#|#....|#....|#....|#...#|.###."},
    {u'D', "|####.|#...#|#...#|#...#|#...#|#...#|####."},
    {u'E', "|#####|#....|#....|####.|#....|#....|#####"},
    {u'F', "|#####|#....|#....|####.|#....|#....|#...."},
    {u'G', "|.###.|#...#|#....|#.###|#...#|#...#|.####"},
    {u'H', "|#...#|#...#|#...#|#####|#...#|#...#|#...#"},
    {u'I', "|###|.#.|.#.|.#.|.#.|.#.|###"},
    {u'J', "|..###|...#.|...#.|...#.|...#.|#..#.|.##.."},
    {u'K', "|#...#|#..#.|#.#..|##...|#.#..|#..#.|#...#"},
    {u'L', "|#....|#....|#....|#....|#....|#....|#####"},
    {u'M', "|#...#|##.##|#.#.#|#.#.#|#...#|#...#|#...#"},
    {u'N', "|#...#|#...#|##..#|#.#.#|#..##|#...#|#...#"},
    {u'O', "|.###.|#...#|#...#|#...#|#...#|#...#|.###."},
    {u'P', "|####.|#...#|#...#|####.|#....|#....|#...."},
    {u'Q', "|.###.|#...#|#...#|#...#|#.#.#|#..#.|.##.#"},
    {u'R', "|####.|#...#|#...#|####.|#.#..|#..#.|#...#"},
    {u'S', "|.###.|#...#|#....|.###.|....#|#...#|.###."},
    {u'T', "|#####|..#..|..#..|..#..|..#..|..#..|..#.."},
    {u'U', "|#...#|#...#|#...#|#...#|#...#|#...#|.###."},
    {u'V', "|#...#|#...#|#...#|#...#|.#.#.|.#.#.|..#.."},
    {u'W', "|#...#|#...#|#...#|#.#.#|#.#.#|##.##|#...#"},
    {u'X', "|#...#|#...#|.#.#.|..#..|.#.#.|#...#|#...#"},
    {u'Y', "|#...#|#...#|.#.#.|..#..|..#..|..#..|..#.."},
    {u'Z', "|#####|....#|...#.|..#..|.#...|#....|#####"},
    // Accented capitals keep a six-row body so that the accent fits into the cell.
    {u'\u00C9', "...#.|..#..|#####|#....|####.|#....|#....|#####"},
    {u'\u00C4', "|.#.#.|.###.|#...#|#...#|#####|#...#|#...#"},
    {u'\u00D6', "|.#.#.|.###.|#...#|#...#|#...#|#...#|.###."},
    {u'\u00DC', "|.#.#.|#...#|#...#|#...#|#...#|#...#|.###."},
    {u'a', "|||.##.|...#|.###|#..#|.###"},
    {u'b', "|#...|#...|###.|#..#|#..#|#..#|###."},
    {u'c', "|||.###|#...|#...|#...|.###"},
    {u'd', "|...#|...#|.###|#..#|#..#|#..#|.###"},
    {u'e', "|||.##.|#..#|####|#...|.###"},
    {u'f', "|.##|#..|###|#..|#..|#..|#.."},
    {u'g', "|||.###|#..#|#..#|#..#|.###|...#|.##."},
    {u'h', "|#...|#...|###.|#..#|#..#|#..#|#..#"},
    {u'i', "|#|.|#|#|#|#|#"},
    {u'j', "|.#|..|.#|.#|.#|.#|.#|.#|#."},
    {u'k', "|#...|#...|#..#|#.#.|##..|#.#.|#..#"},
    {u'l', "|#.|#.|#.|#.|#.|#.|.#"},
    {u'm', "|||####.|#.#.#|#.#.#|#.#.#|#.#.#"},
    {u'n', "|||###.|#..#|#..#|#..#|#..#"},
    {u'o', "|||.##.|#..#|#..#|#..#|.##."},
    {u'p', "|||###.|#..#|#..#|#..#|###.|#...|#..."},
    {u'q', "|||.###|#..#|#..#|#..#|.###|...#|...#"},
    {u'r', "|||#.##|##..|#...|#...|#..."},
    {u's', "|||.###|#...|.##.|...#|###."},
    {u't', "|.#.|.#.|###|.#.|.#.|.#.|..#"},
    {u'u', "|||#..#|#..#|#..#|#..#|.###"},
    {u'v', "|||#...#|#...#|.#.#.|.#.#.|..#.."},
    {u'w', "|||#...#|#...#|#.#.#|#.#.#|.#.#."},
    {u'x', "|||#..#|#..#|.##.|#..#|#..#"},
    {u'y', "|||#..#|#..#|#..#|#..#|.###|...#|.##."},
    {u'z', "|||####|..#.|.#..|#...|####"},
    {u'\u00DF', "|.##.|#..#|#..#|#.#.|#..#|#..#|#.#."},
    {u'\u00EE', "|.#.|#.#|...|.#.|.#.|.#.|.#.|.#."},
    {u'\u00EF', "|#.#|...|...|.#.|.#.|.#.|.#.|.#."},
    {u'0', "|.###.|#...#|#..##|#.#.#|##..#|#...#|.###."},
    {u'1', "|.#.|##.|.#.|.#.|.#.|.#.|###"},
    {u'2', "|.###.|#...#|....#|...#.|..#..|.#...|#####"},
    {u'3', "|#####|...#.|..#..|...#.|....#|#...#|.###."},
    {u'4', "|...#.|..##.|.#.#.|#..#.|#####|...#.|...#."},
    {u'5', "|#####|#....|####.|....#|....#|#...#|.###."},
    {u'6', "|..##.|.#...|#....|####.|#...#|#...#|.###."},
    {u'7', "|#####|....#|...#.|..#..|.#...|.#...|.#..."},
    {u'8', "|.###.|#...#|#...#|.###.|#...#|#...#|.###."},
    {u'9', "|.###.|#...#|#...#|.####|....#|...#.|.##.."},
    {u'+', "||..#..|..#..|#####|..#..|..#.."},
    {u'-', "||.....|.....|#####"},
    {u'\u2212', "||.....|.....|#####"},
    {u'.', "|.|.|.|.|.|.|#"},
    {u'\'', "|#|#"},
    {u'\u2019', "|.#|.#|#."},
    {u'/', "|....#|...#.|...#.|..#..|.#...|.#...|#...."},
    {u':', "|.|.|#|.|.|#"},
    {kRepeatSymbol, "|..###.#|.#...##|#...###|#......|#.....#|.#...#.|..###.."},
    {kMicrophoneSymbol, "|..###..|..###..|#.###.#|#.###.#|.#...#.|..###..|...#...|.#####."},
    {kNoteSymbol, "|..#####|..#...#|..#...#|..#...#|###.###|###.###"},
    {kRoomSymbol, "|....#..|..#..#.|#..#..#|#..#..#|#..#..#|..#..#.|....#.."},
    {kTapeSymbol, "|###########|#.........#|#.##...##.#|#.##...##.#|#.........#|#..#####..#|###########"},
    {kShuffleSymbol, "|....#.|##..##|..#.#.|...#..|..#.#.|##..##|....#."},
};

// Lower-case letters with accents: the plain letter with a mark on rows 1..2, centred on it.
struct AccentSource {
    char16_t code;
    // Needs an entry of its own in kGlyphs: glyphs() fetches it with at(), which throws when the
    // key is missing.
    char16_t base;
    std::string_view mark; // rows 1 and 2, 4 pixels wide
};

// The bases used here (a, e, o, u) are four pixels wide and blank on rows 0..2, so a mark fits
// above them. A base with an ascender would lose its strokes on rows 1 and 2, since the mark
// overwrites them.
constexpr AccentSource kAccented[] = {
    {u'\u00E9', u'e', "..#.|.#.."}, {u'\u00E8', u'e', ".#..|..#."}, {u'\u00EA', u'e', ".##.|#..#"},
    {u'\u00EB', u'e', "#..#|...."}, {u'\u00E0', u'a', ".#..|..#."}, {u'\u00E2', u'a', ".##.|#..#"},
    {u'\u00E4', u'a', "#..#|...."}, {u'\u00F6', u'o', "#..#|...."}, {u'\u00F4', u'o', ".##.|#..#"},
    {u'\u00FC', u'u', "#..#|...."}, {u'\u00FB', u'u', ".##.|#..#"}, {u'\u00F9', u'u', ".#..|..#."},
};

using Bitmap = std::vector<std::string>; // kPixelFontHeight rows of equal width

// Cuts the source at the bars and pads the result to a full grid. 'i' gives an empty row 0 and
// seven one-pixel rows, then rows 8 and 9 are added. An empty source gives ten rows of width 0, so
// front() works on every result. Text after the tenth row is dropped.
Bitmap parse(std::string_view source)
{
    Bitmap rows;
    std::size_t start = 0;
    while (rows.size() < kPixelFontHeight) {
        const std::size_t bar = source.find('|', start);
        rows.emplace_back(
            source.substr(start, bar == std::string_view::npos ? source.size() - start : bar - start));
        // Tested after the append, so that the last row, which has no bar behind it, is kept.
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    std::size_t width = 0;
    for (const std::string& row : rows)
        width = std::max(width, row.size());
    // Missing rows are added before the padding, so they become full-width dots too and the first
    // row's size holds for the whole glyph.
    rows.resize(kPixelFontHeight);
    for (std::string& row : rows)
        row.resize(width, '.');
    return rows;
}

const std::unordered_map<char16_t, Bitmap>& glyphs()
{
    // A function-local static is initialised once, even with several threads calling, and the
    // table is const from then on, so references into it stay valid.
    static const std::unordered_map<char16_t, Bitmap> table = [] {
        std::unordered_map<char16_t, Bitmap> out;
        for (const GlyphSource& g : kGlyphs)
            out.emplace(g.code, parse(g.rows));
        // Has to follow the plain letters, as each base is read from the table being filled.
        for (const AccentSource& a : kAccented) {
            Bitmap bitmap = out.at(a.base);
            // The extra bar moves the mark from rows 0 and 1 to rows 1 and 2. parse() copies the
            // characters, so the temporary string may end with this statement.
            const Bitmap mark = parse(std::string("|") + std::string(a.mark));
            // Dots are written as well as '#', so the mark replaces these rows instead of adding
            // to them. Columns past the letter's edge are skipped, and the letter keeps its width.
            for (int row = 1; row <= 2; ++row)
                for (std::size_t col = 0; col < mark[row].size() && col < bitmap[row].size(); ++col)
                    bitmap[row][col] = mark[row][col];
            out.emplace(a.code, bitmap);
        }
        return out;
    }();
    return table;
}

} // namespace

// "AB" measures 5 + 1 + 5 = 11. Empty text gives 0, which is a valid width, so callers test for a
// negative result.
int pixelTextWidth(const QString& text)
{
    int width = 0;
    for (const QChar c : text) {
        const auto it = glyphs().find(c.unicode());
        if (it == glyphs().end())
            return -1;
        // The hair space has no width but still brings its gap: 'A', hair space, 'B' is 5 + (0 +
        // 1) + (5 + 1) = 12, one more than "AB".
        width += static_cast<int>(it->second.front().size()) + (width > 0 ? 1 : 0);
    }
    return width;
}

// Opens its own QPainter, so the caller must have none active on the image. The background is not
// cleared, and the halo reaches one pixel beyond the strokes, even across the edge of the cell.
void drawPixelText(QImage& image, int x, int y, const QString& text, const QColor& colour, const QColor& glow)
{
    std::vector<QPoint> lit;
    int pen = x;
    for (const QChar c : text) {
        const auto it = glyphs().find(c.unicode());
        if (it == glyphs().end())
            continue;
        const Bitmap& bitmap = it->second;
        for (int row = 0; row < kPixelFontHeight; ++row)
            for (std::size_t col = 0; col < bitmap[row].size(); ++col)
                if (bitmap[row][col] == '#')
                    lit.emplace_back(pen + static_cast<int>(col), y + row);
        pen += static_cast<int>(bitmap.front().size()) + 1;
    }
    QPainter p(&image);
    if (glow.isValid()) {
        // Each halo pixel once, so that overlapping halos do not add up to a blot.
        std::set<std::pair<int, int>> halo;
        // Only the four direct neighbours count, not the diagonals. Points that are lit themselves
        // get into the set too, which does no harm because the strokes are painted afterwards.
        for (const QPoint& pt : lit)
            for (const QPoint d : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)})
                halo.emplace(pt.x() + d.x(), pt.y() + d.y());
        for (const auto& [hx, hy] : halo)
            p.fillRect(QRect(hx, hy, 1, 1), glow);
    }
    // Comes after the halo; the other way round, the glow would be laid over the strokes.
    for (const QPoint& pt : lit)
        p.fillRect(QRect(pt, QSize(1, 1)), colour);
}

} // namespace tumbel::art
