/*
 * Keeps the colour sets that the skin's pictures are drawn with in one constant table, and gives
 * two ways into it: a lookup by name and a view of the whole. Both hand out the table's own
 * entries rather than copies, so callers own nothing and the entries cannot be changed through
 * what they receive. A new look needs only another entry here, since both functions work on
 * whatever the table holds.
 */
#include "skin_style.h"

namespace tumbel::art {
namespace {

// Designated initialisers must follow the order in which SkinStyle declares its members. A colour
// left out still compiles but becomes an invalid default QColor, so a new field needs a value in
// each entry. The base entry has to stay first, because skinStyles() promises that order. In each
// style the pressed gradient runs from dark to light, against the resting cap's light to dark,
// which makes the key look pushed in.
const SkinStyle kStyles[] = {
    {
        // Brushed aluminium with graphite keys and green fluorescent displays.
        .name = "base",
        .fileTitle = "",
        .plateTop = QColor(206, 210, 214),
        .plateBottom = QColor(160, 165, 171),
        .grain = 22,
        .plateEdge = QColor(52, 56, 62),
        .plateLight = QColor(250, 252, 255),
        .display = QColor(10, 16, 15),
        .displayLegend = QColor(62, 104, 92),
        .digit = QColor(70, 255, 190),
        .recorderDigit = QColor(255, 96, 48),
        .label = QColor(150, 232, 255),
        .warning = QColor(255, 120, 40),
        .keyTop = QColor(108, 113, 120),
        .keyBottom = QColor(58, 62, 68),
        .keyRim = QColor(26, 28, 32),
        .glyph = QColor(228, 232, 236),
        .glyphLit = QColor(90, 255, 180),
        .keyPressedTop = QColor(46, 50, 55),
        .keyPressedBottom = QColor(78, 83, 90),
        .groove = QColor(22, 24, 27),
        .knobTop = QColor(246, 248, 250),
        .knobBottom = QColor(150, 155, 162),
        .accent = QColor(70, 255, 170),
        .accentDragged = QColor(255, 170, 40),
    },
    {
        // Black anodised aluminium, blue lights: for dim rooms.
        .name = "midnight",
        .fileTitle = "Midnight",
        .plateTop = QColor(58, 61, 67),
        .plateBottom = QColor(24, 26, 30),
        .grain = 16,
        .plateEdge = QColor(4, 5, 7),
        .plateLight = QColor(130, 138, 150),
        .display = QColor(6, 9, 16),
        .displayLegend = QColor(50, 74, 120),
        .digit = QColor(110, 190, 255),
        .recorderDigit = QColor(255, 72, 72),
        .label = QColor(150, 200, 255),
        .warning = QColor(255, 80, 80),
        .keyTop = QColor(70, 74, 82),
        .keyBottom = QColor(30, 32, 37),
        .keyRim = QColor(0, 0, 0),
        .glyph = QColor(176, 196, 222),
        .glyphLit = QColor(100, 180, 255),
        .keyPressedTop = QColor(18, 20, 24),
        .keyPressedBottom = QColor(40, 43, 49),
        .groove = QColor(2, 3, 5),
        .knobTop = QColor(150, 156, 166),
        .knobBottom = QColor(60, 64, 72),
        .accent = QColor(90, 170, 255),
        .accentDragged = QColor(255, 255, 255),
    },
    {
        // Champagne gold face with walnut-brown keys and amber displays.
        .name = "champagne",
        .fileTitle = "Champagne",
        .plateTop = QColor(226, 210, 176),
        .plateBottom = QColor(176, 154, 114),
        .grain = 20,
        .plateEdge = QColor(70, 52, 30),
        .plateLight = QColor(255, 248, 228),
        .display = QColor(16, 11, 6),
        .displayLegend = QColor(120, 84, 40),
        .digit = QColor(255, 180, 60),
        .recorderDigit = QColor(255, 90, 50),
        .label = QColor(255, 214, 140),
        .warning = QColor(255, 96, 40),
        .keyTop = QColor(124, 84, 52),
        .keyBottom = QColor(70, 44, 26),
        .keyRim = QColor(36, 22, 10),
        .glyph = QColor(250, 230, 196),
        .glyphLit = QColor(255, 190, 70),
        .keyPressedTop = QColor(52, 32, 18),
        .keyPressedBottom = QColor(90, 60, 36),
        .groove = QColor(30, 20, 10),
        .knobTop = QColor(255, 244, 220),
        .knobBottom = QColor(180, 150, 104),
        .accent = QColor(255, 186, 60),
        .accentDragged = QColor(255, 250, 230),
    },
};

} // namespace

// The whole name must match, case included: "midnight" finds the second entry, "Midnight" finds
// nothing.
const SkinStyle* skinStyle(std::string_view name)
{
    // The loop variable has to be a reference: the address of a copy would dangle once the
    // function returns.
    for (const SkinStyle& style : kStyles)
        if (style.name == name)
            return &style;
    return nullptr;
}

std::span<const SkinStyle> skinStyles()
{
    return kStyles;
}

} // namespace tumbel::art
