// Choosing a skin: the menu's items and mark, the commands, and files that are not skins.

#include <QAccessible>
#include <QMenu>
#include <QPointer>
#include <fstream>

#include "rack_fixture.h"

using namespace racktest;

namespace {

// The folder the skin files go in, below the test's sandbox. SetUp fills it before the rack
// starts, and the tests then compare skinFile() with paths built from it, or add and delete files
// in it to see what the view makes of that.
std::filesystem::path programDir() { return testsupport::sandbox().base / "program"; }

// Fills one bitmap with a single colour, so one pixel is enough to tell which skin is drawn. The
// default 300 x 520 is accepted as a skin, while 100 x 100 serves as the case that is too small. A
// failed save marks the test as failed but still returns the path.
QString writeSkin(const std::string& name, QColor colour, QSize size = {300, 520})
{
    std::filesystem::create_directories(programDir());
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = QString::fromStdString((programDir() / name).string());
    EXPECT_TRUE(image.save(path, "BMP"));
    return path;
}

struct SkinMenu : ::testing::Test {
    RackOnMachine rack{"default"};
    tumbel::CVorlaneView* view = nullptr;

    void SetUp() override
    {
        // The tests count on this alphabetical order: command 64000 chooses Amber, 64001 Blue and
        // 64002 Cherry.
        writeSkin("Amber.bmp", Qt::darkYellow);
        writeSkin("Blue.bmp", Qt::blue);
        writeSkin("Cherry.bmp", Qt::red);
        view = &rack.start();
    }

    // Texts of the menu's items (separators as "-") and the position of the checked one.
    std::pair<QStringList, int> openMenu()
    {
        // The command has to return with the menu still open, because its items are read right
        // after it.
        view->OnCommand(1025);
        QMenu* menu = view->skinMenu();
        EXPECT_NE(menu, nullptr);
        QStringList texts;
        // Stays -1 when no item is checked, which is how a test sees a menu without a mark.
        int checked = -1;
        const QList<QAction*> actions = menu->actions();
        for (int i = 0; i < actions.size(); ++i) {
            texts << (actions[i]->isSeparator() ? QStringLiteral("-") : actions[i]->text());
            if (actions[i]->isChecked())
                checked = i;
        }
        menu->close();
        return {texts, checked};
    }
};

} // namespace

TEST_F(SkinMenu, ListsTheFilesAndMarksTheChoice)
{
    auto [texts, checked] = openMenu();
    EXPECT_EQ(texts, (QStringList{"Base Skin", "-", "Amber", "Blue", "Cherry"}));
    EXPECT_EQ(checked, 0);

    view->OnCommand(64001);
    EXPECT_EQ(view->skin().skinFile(), QString::fromStdString((programDir() / "Blue.bmp").string()));
    EXPECT_EQ(view->skin().image().pixel(5, 5), QColor(Qt::blue).rgb());
    // Base Skin and the separator take positions 0 and 1, so the second file, Blue, stands at 2 +
    // 1 = 3.
    EXPECT_EQ(openMenu().second, 3);

    // A chosen file that the folder no longer lists: no mark at all.
    view->skin().setSkinFile("/elsewhere/Other.bmp");
    EXPECT_EQ(openMenu().second, -1);

    // Goes back to the base skin, which an empty file name stands for.
    view->OnCommand(32771);
    EXPECT_TRUE(view->skin().skinFile().isEmpty());
}

TEST_F(SkinMenu, AScreenReaderReadsTheItemsAndChoosesASkin)
{
    view->OnCommand(1025);
    // The guarded pointer turns null if closing deletes the menu, so the check after the press
    // never touches a deleted object.
    const QPointer<QMenu> menu = view->skinMenu();
    ASSERT_TRUE(menu);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(menu.data());
    ASSERT_TRUE(read);
    QStringList names;
    QStringList checked;
    QAccessibleInterface* blue = nullptr;
    for (int i = 0; i < read->childCount(); ++i) {
        QAccessibleInterface* item = read->child(i);
        names << item->text(QAccessible::Name);
        if (item->state().checked)
            checked << item->text(QAccessible::Name);
        if (item->text(QAccessible::Name) == "Blue")
            blue = item;
    }
    // The separator is read with an empty name here; the "-" in the other test comes from
    // openMenu().
    EXPECT_EQ(names, (QStringList{"Base Skin", "", "Amber", "Blue", "Cherry"}));
    EXPECT_EQ(checked, QStringList{"Base Skin"});
    ASSERT_TRUE(blue && blue->actionInterface());
    blue->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(menu && menu->isVisible()) << "the menu closes, as on a click";
    EXPECT_EQ(view->skin().skinFile(), QString::fromStdString((programDir() / "Blue.bmp").string()));
}

TEST_F(SkinMenu, AFileThatWentAwayBetweenMenuAndCommandChangesNothing)
{
    view->OnCommand(64000);
    const QString amber = view->skin().skinFile();
    std::filesystem::remove(programDir() / "Cherry.bmp");
    view->OnCommand(64002);
    EXPECT_EQ(view->skin().skinFile(), amber);
}

TEST_F(SkinMenu, FilesThatAreNotSkinsDrawTheBaseSkin)
{
    // Taken before a file is chosen, so it is the picture each bad file has to fall back to.
    const QImage base = view->skin().image();
    struct Case {
        const char* what;
        // Runs inside the loop, so each file is made just before it is chosen.
        std::function<QString()> make;
    } cases[] = {
        {"too small", [] { return writeSkin("Small.bmp", Qt::green, {100, 100}); }},
        {"not a bitmap",
         [] {
             const auto path = programDir() / "Text.bmp";
             // The text starts with BM, the signature of a bitmap, so a look at the first two
             // bytes alone would take it for one.
             std::ofstream(path) << "BM this is no bitmap";
             return QString::fromStdString(path.string());
         }},
        {"empty",
         [] {
             const auto path = programDir() / "Empty.bmp";
             std::ofstream{path};
             return QString::fromStdString(path.string());
         }},
        {"deleted after the choice",
         [] {
             const QString path = writeSkin("Gone.bmp", Qt::cyan);
             return path;
         }},
    };
    for (const Case& c : cases) {
        view->skin().setSkinFile(c.make());
        // The file has to be there when it is chosen and gone before image() is asked for;
        // removing it earlier would test a missing file instead.
        if (std::string(c.what) == "deleted after the choice")
            std::filesystem::remove(view->skin().skinFile().toStdString());
        EXPECT_EQ(view->skin().image(), base) << c.what;
        view->OnTick(); // and a whole pass draws without trouble
    }
}
