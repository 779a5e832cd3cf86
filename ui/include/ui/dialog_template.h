#pragma once
// Dialog templates and string tables as data. A module describes each dialog as a table of
// controls with positions in dialog units; buildDialog (dialog_builder.h) turns it into widgets.
// Tables are constexpr arrays of these plain structs, so a dialog's layout reads like its
// resource script and lives apart from the code that drives it.

#include <cstdint>
#include <span>
#include <string_view>

namespace ui {

// What a control is. Adding a kind: a value here and one case in the builder's factory.
enum class ControlKind {
    StaticText, // text: the label (wraps like a Windows static control)
    PushButton, // text: the caption; style DefaultButton makes it the default
    ProgressBar,
    Icon,        // text: the icon's resource id in decimal, e.g. "128"
    CheckBox,    // text: the caption
    ComboBox,    // drop-down list; items are filled in by the dialog's code
    Slider,      // trackbar (ui::TrackBar); style Vertical for an upright one
    ListView,    // report-mode list; columns are set by the dialog's code
    GroupBox,    // text: the frame's title
    Edit,        // single-line edit; style ReadOnly for output fields
    RadioButton, // text: the caption; radio buttons of one group exclude each other (style Group)
    UpDown,      // spin arrows (ui::UpDown); styles AutoBuddy, AlignRight, ArrowKeys
};

// Style flags: the template's say over how a control starts. Controls are visible and enabled
// unless told otherwise.
namespace style {
inline constexpr std::uint32_t Hidden = 1u << 0;
inline constexpr std::uint32_t Disabled = 1u << 1;
inline constexpr std::uint32_t DefaultButton = 1u << 2; // push button answering Enter
inline constexpr std::uint32_t Smooth = 1u << 3;        // progress bar drawn as one bar, not blocks
inline constexpr std::uint32_t Border = 1u << 4;        // a sunken frame (static text, icon)
inline constexpr std::uint32_t Vertical = 1u << 5;      // slider
inline constexpr std::uint32_t ReadOnly = 1u << 6;      // edit
inline constexpr std::uint32_t AlignRight = 1u << 7;    // static text
inline constexpr std::uint32_t AlignCenter = 1u << 8;   // static text
inline constexpr std::uint32_t PushLike = 1u << 9;      // check box drawn as a push button
inline constexpr std::uint32_t AutoBuddy = 1u << 10;    // up-down: the control before it is its buddy
inline constexpr std::uint32_t ArrowKeys = 1u << 11;    // up-down: Up/Down keys step it
inline constexpr std::uint32_t MultiLine = 1u << 12;    // check box: the caption wraps
// Radio button: starts a new group. Radio buttons exclude the others of their group only; those
// before the first Group button form one group, so a dialog with one choice needs no flag.
inline constexpr std::uint32_t Group = 1u << 13;
} // namespace style

// An id for controls that code never addresses (labels, icons, frames).
inline constexpr int kStaticId = -1;

struct ControlTemplate {
    int id;
    ControlKind kind;
    std::string_view text;
    int x, y, w, h; // dialog units
    std::uint32_t style = 0;
};

struct DialogTemplate {
    int id;
    std::string_view caption;
    std::string_view fontFamily;
    int fontPointSize;
    int width, height; // client area, dialog units
    std::span<const ControlTemplate> controls;
};

struct StringEntry {
    int id;
    std::string_view text;
};

} // namespace ui
