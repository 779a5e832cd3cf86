#pragma once
// The looks a skin can be drawn in. A style only changes colours and finishes; the shapes and
// the layout are the same in every style, so every style is a valid skin.

#include <QColor>
#include <span>
#include <string_view>

namespace tumbel::art {

struct SkinStyle {
    std::string_view name;      // command-line name
    std::string_view fileTitle; // what the skin menu shows for the bitmap file; empty for the base skin

    // Face plate: a vertical gradient with horizontal brushing on top.
    QColor plateTop, plateBottom;
    int grain;         // brushing strength, 0..40 (alpha of the strokes)
    QColor plateEdge;  // the plate's outline and the grooves between the units
    QColor plateLight; // highlight along upper edges

    // Displays. The player writes fixed colours on them (green list, red current entry, white
    // title, grey "N/A"), so the background stays near black in every style.
    QColor display;
    QColor displayLegend; // the small symbols printed on the display glass
    QColor digit;         // seven-segment digits of the player display
    QColor recorderDigit;
    QColor label;   // status words
    QColor warning; // the mute badge

    // Keys.
    QColor keyTop, keyBottom; // cap gradient
    QColor keyRim;            // dark outline of the cap
    QColor glyph;             // symbols on a key at rest
    QColor glyphLit;          // symbols on a pressed key: lit from behind
    QColor keyPressedTop, keyPressedBottom;

    // Sliders and the seek bar.
    QColor groove; // slot the knobs run in
    QColor knobTop, knobBottom;
    QColor accent; // lights: thumb, knob marks, logo sweep
    QColor accentDragged;
};

// The style called `name`; nullptr when there is none.
const SkinStyle* skinStyle(std::string_view name);

// All styles, the base style first.
std::span<const SkinStyle> skinStyles();

} // namespace tumbel::art
