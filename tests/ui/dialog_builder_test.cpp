/*
 * Builds dialogs from constant templates and checks the widgets that come out. The unit tests pin
 * down how a font turns dialog units into pixels, and the builder tests use the same conversion to
 * work out the geometry they expect. Controls are then fetched by id and type to check their
 * styles, texts, accessible names and radio grouping. A string table lookup is tested on its own.
 * Each test builds its own dialog, so none depends on another's state.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "ui/accessibility.h"
#include "ui/dialog_builder.h"
#include "ui/string_table.h"

namespace {

using ui::ControlKind;
namespace style = ui::style;

// Most rows carry one style flag that a test looks for. The order matters as well: 1001 and 1002
// both follow "&Volume:" and take their name from it. An icon's text is the number of the picture
// to load.
constexpr ui::ControlTemplate kControls[] = {
    {ui::kStaticId, ControlKind::Icon, "7", 4, 4, 20, 20},
    {ui::kStaticId, ControlKind::StaticText, "&Volume:", 30, 4, 40, 8},
    {1001, ControlKind::ProgressBar, "", 30, 14, 100, 9},
    {1002, ControlKind::Slider, "", 30, 26, 100, 15, style::Vertical},
    {1003, ControlKind::CheckBox, "&Mute", 30, 44, 50, 10, style::Disabled},
    {ui::kStaticId, ControlKind::StaticText, "Name:", 30, 56, 40, 8},
    {1004, ControlKind::Edit, "initial", 70, 56, 60, 12, style::ReadOnly},
    {1, ControlKind::PushButton, "OK", 80, 74, 50, 14, style::DefaultButton | style::Hidden},
};
constexpr ui::DialogTemplate kDialog{200, "Test dialog", "MS Sans Serif", 8, 140, 92, kControls};

} // namespace

TEST(DialogUnitsTest, FollowTheFontsBaseUnits)
{
    const QFont font = ui::templateFont(kDialog);
    const QFontMetrics metrics(font);
    const ui::DialogUnits units(font);
    const int alphabet = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // This is the average width of the 52 letters, rounded to nearest. Dividing by 26 gives twice
    // the average; adding 1 and halving rounds it. A total of 338 gives 13, then 14 / 2 = 7 for an
    // average of 6.5.
    EXPECT_EQ(units.baseWidth(), (alphabet / 26 + 1) / 2);
    EXPECT_EQ(units.baseHeight(), metrics.height());
    // Four horizontal units make one base width, eight vertical units one base height.
    EXPECT_EQ(units.toPixelsX(4), units.baseWidth());
    EXPECT_EQ(units.toPixelsY(8), units.baseHeight());
    // Multiplication has to come before the division by 4; rounding a single unit first would add
    // up to a visible error over 400.
    EXPECT_EQ(units.toPixelsX(400), units.baseWidth() * 100);
    EXPECT_EQ(units.toPixelsX(0), 0);

    // A larger font makes a larger dialog.
    QFont large = font;
    // Twice the template's 8 points, so the base width is sure to grow.
    large.setPointSize(16);
    EXPECT_GT(ui::DialogUnits(large).toPixelsX(100), units.toPixelsX(100));
}

TEST(DialogBuilderTest, MakesOneWidgetPerControlFoundById)
{
    QWidget dialog;
    // The builder passes the icon control's text as a number, so "7" arrives here as 7. Any other
    // id gets an empty icon.
    ui::buildDialog(dialog, kDialog, [](int id) {
        if (id != 7)
            return QIcon();
        QPixmap p(32, 32);
        p.fill(Qt::red);
        return QIcon(p);
    });
    const ui::DialogUnits units(ui::templateFont(kDialog));
    EXPECT_EQ(dialog.windowTitle(), "Test dialog");
    EXPECT_EQ(dialog.size(), QSize(units.toPixelsX(140), units.toPixelsY(92)));

    auto* bar = ui::control<QProgressBar>(dialog, 1001);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->geometry(), units.toPixels(30, 14, 100, 9));
    auto* slider = ui::control<QSlider>(dialog, 1002);
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->orientation(), Qt::Vertical);
    auto* mute = ui::control<QCheckBox>(dialog, 1003);
    ASSERT_TRUE(mute);
    EXPECT_FALSE(mute->isEnabled());
    auto* edit = ui::control<QLineEdit>(dialog, 1004);
    ASSERT_TRUE(edit);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->text(), "initial");
    auto* ok = ui::control<QPushButton>(dialog, 1);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->isDefault());
    // A lookup needs both id and type to match, and a wrong type gives null just as an unknown id
    // does.
    EXPECT_EQ(ui::control<QPushButton>(dialog, 1001), nullptr) << "the id names a progress bar";
    EXPECT_EQ(ui::control<QProgressBar>(dialog, 9999), nullptr);

    // A child of a window that is not shown is never visible, so without show() the check on the
    // hidden button would prove nothing.
    dialog.show();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(ok->isVisible());
    bool iconDrawn = false;
    // The icon has the shared static id and cannot be fetched by it, so any label holding a
    // picture counts.
    for (auto* label : dialog.findChildren<QLabel*>())
        iconDrawn = iconDrawn || !label->pixmap().isNull();
    EXPECT_TRUE(iconDrawn);
}

TEST(DialogBuilderTest, EveryControlHasAnAccessibleName)
{
    QWidget dialog;
    ui::buildDialog(dialog, kDialog);
    struct Case {
        int id;
        const char* name;
    };
    // Names lose the mnemonic mark but keep the colon. 1002 is still "Volume:" although a progress
    // bar stands between it and the label.
    const Case cases[] = {
        {1001, "Volume:"},                                  // no words of its own: the label before it
        {1002, "Volume:"}, {1003, "Mute"}, {1004, "Name:"}, // an edit's text is its content, not its name
        {1, "OK"},
    };
    for (const auto& c : cases) {
        auto* w = ui::control<QWidget>(dialog, c.id);
        ASSERT_TRUE(w) << c.id;
        EXPECT_EQ(ui::announcedName(*w), c.name) << c.id;
    }
    // The icon comes before any label: it is named after the dialog.
    for (auto* w : dialog.findChildren<QWidget*>())
        EXPECT_FALSE(ui::announcedName(*w).isEmpty()) << w->metaObject()->className();
}

TEST(StringTableTest, LooksUpById)
{
    constexpr ui::StringEntry table[] = {{10, "Concert Hall"}, {11, "Käse"}};
    EXPECT_EQ(ui::loadString(table, 10), "Concert Hall");
    // The "ä" takes two bytes in UTF-8, so a lookup that decoded the table byte by byte would
    // return five characters instead of four.
    EXPECT_EQ(ui::loadString(table, 11), QString::fromUtf8("Käse"));
    EXPECT_TRUE(ui::loadString(table, 12).isEmpty());
}

TEST(DialogBuilderTest, RadioButtonsExcludeOnlyTheirOwnGroup)
{
    // Two choices in one dialog, the second starting at the Group button; the first group's
    // buttons carry no flag, as a dialog with a single choice writes them.
    static constexpr ui::ControlTemplate controls[] = {
        {11, ControlKind::RadioButton, "Slow", 4, 4, 40, 10},
        {12, ControlKind::RadioButton, "Fast", 4, 16, 40, 10},
        {21, ControlKind::RadioButton, "Mono", 50, 4, 40, 10, style::Group},
        {22, ControlKind::RadioButton, "Stereo", 50, 16, 40, 10},
    };
    constexpr ui::DialogTemplate dialogTemplate{201, "Groups", "MS Sans Serif", 8, 100, 40, controls};
    QWidget dialog;
    ui::buildDialog(dialog, dialogTemplate);
    auto radio = [&](int id) { return ui::control<QRadioButton>(dialog, id); };
    for (int id : {11, 12, 21, 22})
        ASSERT_TRUE(radio(id)) << id;

    // Qt makes radio buttons with the same parent exclude each other by default, so choosing Mono
    // would clear Fast if the Group flag did not separate them.
    radio(12)->click();
    radio(21)->click();
    EXPECT_TRUE(radio(12)->isChecked()) << "a choice in the second group leaves the first alone";
    EXPECT_TRUE(radio(21)->isChecked());
    radio(22)->click();
    EXPECT_FALSE(radio(21)->isChecked()) << "buttons of one group still exclude each other";
    EXPECT_TRUE(radio(12)->isChecked());
    // The same check in the other direction: a change in the first group leaves Stereo chosen.
    radio(11)->click();
    EXPECT_FALSE(radio(12)->isChecked());
    EXPECT_TRUE(radio(22)->isChecked());
}
