/*
 * Runs the same checks over the program's own resources and the German and French modules, so a
 * translation can change words but not ids, order or styles. open turns a Pack row into a
 * ResourceModule, and the tests read strings, menus and dialog templates from it. Menus and
 * dialogs are built as real widgets because whether a text fits depends on the laid-out widget and
 * its font, not on the template. SCOPED_TRACE names the pack when a check in the loops over kPacks
 * fails.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <set>

#include "resource_module.h"
#include "ui/dialog_builder.h"
#include "ui/menu_builder.h"

namespace fs = std::filesystem;
using tumbel::ResourceModule;

namespace {

struct Pack {
    const char* name;
    const char* path; // the built module; nullptr for the program's own resources
};

const Pack kPacks[] = {
    {"program", nullptr},
    {"German", GERMAN_PACK},
    {"French", FRENCH_PACK},
};

ResourceModule open(const Pack& pack)
{
    if (!pack.path)
        return ResourceModule::program();
    const fs::path path(pack.path);
    std::optional<ResourceModule> module = ResourceModule::load(path.filename().string(), path.parent_path());
    EXPECT_TRUE(module) << pack.path;
    // EXPECT_TRUE records the failure but does not stop, and ASSERT cannot be used in a function
    // that returns a value. The program's resources give the caller a module to go on with; the
    // test has already failed.
    return module ? *module : ResourceModule::program();
}

std::set<int> columnsOf(const QMenu& popup)
{
    std::set<int> columns;
    // A button's own x counts from its direct parent, so it is mapped to the popup. Buttons of one
    // column share an x and fall together in the set, whose size is then the number of columns.
    for (auto* item : popup.findChildren<QRadioButton*>())
        columns.insert(item->mapTo(&popup, QPoint(0, 0)).x());
    return columns;
}

} // namespace

TEST(LanguagePackTest, EveryPackHoldsEveryTipMenuAndSkin)
{
    for (const Pack& pack : kPacks) {
        SCOPED_TRACE(pack.name);
        const ResourceModule module = open(pack);
        // Both ends belong to the range, so a tip added after IDS_SEEK_TIP is checked only if the
        // end moves.
        for (int id = tumbel::IDS_FIRST_BUTTON_TIP; id <= tumbel::IDS_SEEK_TIP; ++id)
            EXPECT_FALSE(module.string(id).isEmpty()) << id;
        EXPECT_EQ(module.bitmap(tumbel::IDB_SKIN).size(), QSize(300, 520));

        // Menu 108: the 26 presets and "None" in three columns, item position = preset index.
        const auto environment = ui::buildMenu(module.menu(tumbel::IDR_ENVIRONMENT_MENU));
        QMenu* presets = ui::firstPopup(*environment);
        ASSERT_TRUE(presets);
        const QList<QAction*> items = ui::menuItems(*presets);
        ASSERT_EQ(items.size(), 27);
        // The object name holds the command id, and the ids run without gaps: position 0 is 40002,
        // position 26 is 40028.
        for (int position = 0; position < 27; ++position)
            EXPECT_EQ(items[position]->objectName().toInt(), 40002 + position) << position;
        // The popup has to be shown before its buttons' positions and widths are read, as the
        // layout may not be settled earlier.
        presets->popup(QPoint(20, 20));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(presets));
        EXPECT_EQ(columnsOf(*presets).size(), 3u);
        for (auto* item : presets->findChildren<QRadioButton*>())
            EXPECT_GE(item->width(), item->sizeHint().width()) << item->text().toStdString();
        presets->close();

        // Menu 145: the base skin and a separator, before the skin files the player adds.
        const auto skins = ui::buildMenu(module.menu(tumbel::IDR_SKIN_MENU));
        QMenu* skinPopup = ui::firstPopup(*skins);
        ASSERT_TRUE(skinPopup);
        const QList<QAction*> skinItems = ui::menuItems(*skinPopup);
        ASSERT_EQ(skinItems.size(), 2);
        EXPECT_EQ(skinItems[0]->objectName(), "32771");
        EXPECT_FALSE(skinItems[0]->text().isEmpty());
        EXPECT_TRUE(skinItems[1]->isSeparator());
    }
}

TEST(LanguagePackTest, TheAttributeDialogKeepsItsControlsInEveryLanguage)
{
    const ui::DialogTemplate& english = *ResourceModule::program().dialog(tumbel::IDD_ATTRIBUTE);
    for (const Pack& pack : kPacks) {
        SCOPED_TRACE(pack.name);
        const ResourceModule module = open(pack);
        const ui::DialogTemplate* dialog = module.dialog(tumbel::IDD_ATTRIBUTE);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->id, tumbel::IDD_ATTRIBUTE);
        // The code addresses the controls by id and the groups follow the Group marks.
        ASSERT_EQ(dialog->controls.size(), english.controls.size());
        // The counts were asserted equal, so one index fits both lists. Text, position and size
        // may differ between languages.
        for (std::size_t i = 0; i < english.controls.size(); ++i) {
            const ui::ControlTemplate& mine = dialog->controls[i];
            const ui::ControlTemplate& theirs = english.controls[i];
            EXPECT_EQ(mine.id, theirs.id) << i;
            EXPECT_EQ(mine.kind, theirs.kind) << i;
            EXPECT_EQ(mine.style, theirs.style) << i;
            EXPECT_LE(mine.x + mine.w, dialog->width) << i;
            EXPECT_LE(mine.y + mine.h, dialog->height) << i;
        }

        QWidget widget;
        ui::buildDialog(widget, *dialog);
        // One choice per group: rate, sample size, channels.
        for (int id : {1010, 1014, 1016})
            ui::control<QRadioButton>(widget, id)->click();
        // Checked in a second pass, after all three clicks: a button wrongly sharing a group with
        // a later one would have been unchecked by that click.
        for (int id : {1010, 1014, 1016})
            EXPECT_TRUE(ui::control<QRadioButton>(widget, id)->isChecked()) << id;
        // 1012 belongs to the group of 1010, so it clears 1010 and leaves 1014 in the next group
        // alone.
        ui::control<QRadioButton>(widget, 1012)->click();
        EXPECT_FALSE(ui::control<QRadioButton>(widget, 1010)->isChecked());
        EXPECT_TRUE(ui::control<QRadioButton>(widget, 1014)->isChecked());
        EXPECT_TRUE(ui::control<QLineEdit>(widget, 1013));

        // The words fit their controls.
        for (auto* button : widget.findChildren<QAbstractButton*>())
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        for (auto* label : widget.findChildren<QLabel*>())
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
                << label->text().toStdString();
        for (auto* frame : widget.findChildren<QGroupBox*>())
            EXPECT_GE(frame->width(), frame->fontMetrics().horizontalAdvance(frame->title()) + 16)
                << frame->title().toStdString();
    }
}

TEST(LanguagePackTest, PacksSpeakTheirLanguage)
{
    struct Case {
        const char* pack;
        int id;
        const char* text;
    };
    const Case cases[] = {
        {GERMAN_PACK, 61206, "Wiedergabe"},
        {GERMAN_PACK, 61211, "Gesangsunterdrückung"},
        {GERMAN_PACK, 61230, "Lautstärke"},
        {GERMAN_PACK, 61233, "Positionsleiste"},
        {FRENCH_PACK, 61206, "Lecture"},
        {FRENCH_PACK, 61231, "Tonalité"},
        {FRENCH_PACK, 61232, "Barre de défilement de la liste de lecture"},
    };
    for (const Case& c : cases) {
        // The path fills the name field too, which open does not read.
        const ResourceModule module = open({c.pack, c.pack});
        EXPECT_EQ(module.string(c.id), QString::fromUtf8(c.text)) << c.pack << " " << c.id;
    }
    const auto german = ui::buildMenu(open({"German", GERMAN_PACK}).menu(tumbel::IDR_ENVIRONMENT_MENU));
    // 40009 is position 7 of the environment menu, counting from 40002.
    EXPECT_EQ(ui::menuCommand(*german, 40009)->text(), "Konzertsaal");
    const auto french = ui::buildMenu(open({"French", FRENCH_PACK}).menu(tumbel::IDR_SKIN_MENU));
    EXPECT_EQ(ui::menuCommand(*french, 32771)->text(), "Apparence de base");
}
