// What a screen reader hears: names through Qt's accessibility interfaces (what the AT-SPI bridge
// serves), value fields named by their labels, sliders with values.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <functional>

#include "ui/accessibility.h"
#include "ui/dialog_builder.h"

namespace {

using ui::ControlKind;
namespace style = ui::style;

// Labels first, value fields after them, as information pages are laid out.
constexpr ui::ControlTemplate kControls[] = {
    {ui::kStaticId, ControlKind::GroupBox, "Informations", 7, 7, 262, 60},
    {ui::kStaticId, ControlKind::StaticText, "Driver Version :", 38, 21, 82, 14, style::AlignRight},
    {ui::kStaticId, ControlKind::StaticText, "Codec :", 38, 43, 82, 14, style::AlignRight},
    {1021, ControlKind::StaticText, "N/A", 137, 21, 90, 14, style::AlignCenter | style::Border},
    {1023, ControlKind::StaticText, "N/A", 137, 43, 90, 14, style::AlignCenter | style::Border},
    {1030, ControlKind::Slider, "", 7, 80, 100, 15},
    {1031, ControlKind::ComboBox, "", 7, 100, 100, 60},
};
// After the title and font come the width and height, in dialog units like the positions in the
// table.
constexpr ui::DialogTemplate kDialog{110, "General", "MS Sans Serif", 8, 276, 157, kControls};

// Both labels precede both fields, so table order alone would name field 1021 "Codec". The row
// decides: 1021 shares y 21 with "Driver Version :", and 1023 shares y 43 with "Codec :".
TEST(AccessibilityTest, ValueFieldsAreNamedByTheLabelOnTheirRowAndFollowTheirText)
{
    QWidget dialog;
    ui::buildDialog(dialog, kDialog);
    auto* version = ui::control<QLabel>(dialog, 1021);
    auto* codec = ui::control<QLabel>(dialog, 1023);
    ASSERT_TRUE(version && codec);
    // The name is the label without its closing " :", then the field's own text.
    EXPECT_EQ(ui::announcedName(*version), "Driver Version N/A");
    EXPECT_EQ(ui::announcedName(*codec), "Codec N/A") << "the label on its row, not the last label";
    version->setText("5.10.0.3600");
    // The new text is announced without building the dialog again.
    EXPECT_EQ(ui::announcedName(*version), "Driver Version 5.10.0.3600");
    EXPECT_TRUE(codec->alignment() & Qt::AlignHCenter);
}

TEST(AccessibilityTest, ControlsWithoutWordsAreNamedByTheFrameBeforeThem)
{
    QWidget dialog;
    ui::buildDialog(dialog, kDialog);
    auto* slider = ui::control<QSlider>(dialog, 1030);
    // The two "N/A" fields stand nearer in the table but are passed over, as they are values and
    // not labels. The colon stays here, because no value is joined to the name.
    ASSERT_TRUE(slider);
    // No label on its row: the nearest label or frame before it in the table.
    EXPECT_EQ(ui::announcedName(*slider), "Codec :");

    // 7 and 20 differ from QSlider's defaults of 0 and 99, so an interface that ignored the slider
    // could not pass by chance.
    slider->setRange(0, 20);
    slider->setValue(7);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(slider);
    ASSERT_TRUE(iface && iface->valueInterface());
    EXPECT_EQ(iface->valueInterface()->currentValue().toInt(), 7);
    EXPECT_EQ(iface->valueInterface()->maximumValue().toInt(), 20);

    // findChildren searches recursively, so widgets that a control creates inside itself must have
    // names too.
    for (auto* w : dialog.findChildren<QWidget*>())
        EXPECT_FALSE(ui::announcedName(*w).isEmpty()) << w->objectName().toStdString();
}

// The first slider covers y 32 to 126, so "+12 dB" at 39 and "0 dB" at 77 lie beside it and a
// search by row would pick the scale. Its name comes from the label at y 131, which has the same x
// and width.
TEST(AccessibilityTest, UprightSlidersAreNamedByTheLabelUnderThemNotByTheScale)
{
    using ui::ControlKind;
    // Static storage is what allows the constexpr template below to refer to this array.
    static constexpr ui::ControlTemplate controls[] = {
        {1033, ControlKind::Slider, "", 35, 32, 21, 94, style::Vertical},
        {1034, ControlKind::Slider, "", 58, 32, 21, 94, style::Vertical},
        {ui::kStaticId, ControlKind::StaticText, "+12 dB", 8, 39, 24, 10, style::AlignRight},
        {ui::kStaticId, ControlKind::StaticText, "0 dB", 8, 77, 24, 10, style::AlignRight},
        {1048, ControlKind::StaticText, "31", 35, 131, 21, 12, style::AlignCenter},
        {1049, ControlKind::StaticText, "62", 58, 131, 21, 12, style::AlignCenter},
    };
    static constexpr ui::DialogTemplate bands{137, "Equalizer", "MS Sans Serif", 8, 275, 157, controls};
    QWidget dialog;
    ui::buildDialog(dialog, bands);
    EXPECT_EQ(ui::announcedName(*ui::control<QWidget>(dialog, 1033)), "31");
    EXPECT_EQ(ui::announcedName(*ui::control<QWidget>(dialog, 1034)), "62");
}

// Texts the dialog's code sets after the dialog was built are what a screen reader announces;
// a control named by a label follows that label.
TEST(AccessibilityTest, NamesFollowTheTextsSetAtRunTime)
{
    // The table pairs each kind of control with the source of its name: 1033 has label 1048 under
    // it, 1019 and 1001 have a label on their row, and the others carry their own words.
    static constexpr ui::ControlTemplate controls[] = {
        {1033, ControlKind::Slider, "", 35, 32, 21, 94, style::Vertical},
        {1048, ControlKind::StaticText, "0", 35, 131, 21, 12, style::AlignCenter},
        {1046, ControlKind::StaticText, "", 74, 150, 128, 12, style::AlignCenter},
        {1003, ControlKind::CheckBox, "Voice Cancellation (only for 2 channels mode)", 120, 20, 121, 20,
         style::MultiLine},
        {1004, ControlKind::PushButton, "Reset", 120, 50, 40, 14},
        {ui::kStaticId, ControlKind::StaticText, "Status :", 120, 80, 40, 10},
        {1019, ControlKind::StaticText, "", 165, 80, 40, 10, style::Border},
        {ui::kStaticId, ControlKind::StaticText, "Load :", 120, 100, 40, 10},
        {1001, ControlKind::Edit, "", 165, 100, 60, 12},
    };
    static constexpr ui::DialogTemplate page{136, "Speaker Test", "MS Sans Serif", 8, 275, 170, controls};
    QWidget dialog;
    ui::buildDialog(dialog, page);
    const auto label = [&](int id) { return ui::control<QLabel>(dialog, id); };
    const auto widget = [&](int id) { return ui::control<QWidget>(dialog, id); };

    // A case runs its change and then compares the announced name of one control, which need not
    // be the control that was changed.
    struct Case {
        const char* what;
        std::function<void()> change;
        int id;
        const char* announced;
    };
    // The cases share one dialog and build on each other, so their order matters. The slider's
    // "31" comes from the label set one case earlier, and "State Lock" needs the "Lock" set before
    // it. An empty change only reads what is already there.
    const Case cases[] = {
        {"an empty value field: its label alone", [] {}, 1019, "Status"},
        {"a label", [&] { label(1048)->setText("31"); }, 1048, "31"},
        {"the slider over it", [] {}, 1033, "31"},
        {"an empty status filled in", [&] { label(1046)->setText("Cannot load the wave file for testing!"); },
         1046, "Cannot load the wave file for testing!"},
        {"a check box's caption",
         [&] { ui::control<QCheckBox>(dialog, 1003)->setText("Voice Cancellation"); }, 1003,
         "Voice Cancellation"},
        {"a button's caption", [&] { ui::control<QPushButton>(dialog, 1004)->setText("&Again"); }, 1004,
         "Again"},
        {"a value field's label", [&] { label(1019)->setText("Lock"); }, 1019, "Status Lock"},
        {"an edit's label",
         [&] {
             // Static labels share one id, so this one has to be found by its text.
             for (QLabel* l : dialog.findChildren<QLabel*>())
                 if (l->text() == "Load :")
                     l->setText("Preset :");
         },
         1001, "Preset :"},
        {"the value field's label too",
         [&] {
             // Only the label's text changes; the field keeps "Lock" and must pick up the new
             // first half of its name.
             for (QLabel* l : dialog.findChildren<QLabel*>())
                 if (l->text() == "Status :")
                     l->setText("State :");
         },
         1019, "State Lock"},
    };
    for (const Case& c : cases) {
        c.change();
        // Looking the control up as a plain QWidget lets one line serve labels, sliders, buttons
        // and edits. A caption's mnemonic mark is not announced: "&Again" reads "Again".
        EXPECT_EQ(ui::announcedName(*widget(c.id)).toStdString(), c.announced) << c.what;
    }

    // Labels offer the words they draw as text too, which screen readers compare and spell out.
    for (int id : {1048, 1046, 1019}) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(label(id));
        ASSERT_TRUE(iface && iface->textInterface()) << id;
        // The text interface gives only what is drawn. For 1019 that is "Lock", while its name is
        // "State Lock".
        EXPECT_EQ(iface->textInterface()->text(0, iface->textInterface()->characterCount()),
                  label(id)->text());
    }
    // A value field is labelled by the label that names it.
    const auto labelledBy = QAccessible::queryAccessibleInterface(label(1019))->relations(QAccessible::Label);
    // There must be exactly one naming label, and front() below needs the list not to be empty.
    ASSERT_EQ(labelledBy.size(), 1);
    // The label announced by itself keeps its colon; the colon is dropped only where a value
    // follows.
    EXPECT_EQ(labelledBy.front().first->text(QAccessible::Name), "State :");
}

} // namespace
