/*
 * Turns flat menu tables into nested QMenus and drives them as a user would, by key, by pointer
 * and through the accessibility interfaces. Two tables serve all tests: a plain menu with a
 * separator and a submenu, and a menu laid out in three columns. Choices are read in two ways:
 * execMenu blocks and returns the chosen id, while popupMenu returns at once, takes over the menu
 * and reports through a callback. Since execMenu blocks, its tests queue the user's actions before
 * calling it.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <set>
#include <vector>

#include "ui/menu_builder.h"

namespace {

using ui::MenuItemTemplate;
using ui::menu_flag::ColumnBreak;
using ui::menu_flag::EndPopup;
using ui::menu_flag::Popup;
using ui::menu_flag::Separator;

// Popup opens a level and EndPopup closes it. Seen from "Pick", the positions are First 0, the
// separator 1, Second 2, More 3 and Third 4; "Inner" belongs to the level below and does not
// count.
constexpr MenuItemTemplate kPlainMenu[] = {
    {0, "Pick", Popup}, {501, "First"},    {0, "", Separator}, {502, "Second"},
    {0, "More", Popup}, {601, "Inner"},    {0, "", EndPopup},  {503, "Third"},
    {0, "", EndPopup},  {0, "", EndPopup}, // one too many: ignored
};

// Seven items in three columns: 3, 3 and 1.
constexpr MenuItemTemplate kColumnMenu[] = {
    {0, "Grid", Popup},       {701, "A1"}, {702, "A2"}, {703, "A3"},
    {704, "B1", ColumnBreak}, {705, "B2"}, {706, "B3"}, {707, "C1", ColumnBreak},
    {0, "", EndPopup},
};

// Reduces a menu to a list that is easy to compare: "-" for a separator, the title for a submenu,
// and for a command its object name, which is its id as text.
QStringList idsOf(const QList<QAction*>& items)
{
    QStringList ids;
    for (QAction* action : items)
        ids << (action->isSeparator() ? QStringLiteral("-")
                : action->menu()      ? action->text()
                                      : action->objectName());
    return ids;
}

// In a menu with columns the items are radio button widgets inside the popup, so they can be
// measured and clicked one by one.
QList<QRadioButton*> itemWidgets(const QMenu& popup)
{
    return popup.findChildren<QRadioButton*>();
}

// Matches the whole text and gives null if no item has it.
QRadioButton* itemWidget(const QMenu& popup, const QString& text)
{
    for (QRadioButton* button : itemWidgets(popup))
        if (button->text() == text)
            return button;
    return nullptr;
}

// Runs execMenu on `popup` while `user` acts on it once it shows.
int chooseWith(QMenu& popup, std::function<void()> user)
{
    // The timer has to be set before execMenu, which does not return until the menu closes. It
    // fires inside the menu's own event loop, when the popup is already showing. With the popup as
    // context, the call is dropped if the popup is destroyed first.
    QTimer::singleShot(0, &popup, [&popup, user] {
        EXPECT_TRUE(popup.isVisible());
        user();
        // Input is delivered at once; a menu still open was dismissed by nothing the user did.
        if (popup.isVisible())
            popup.close();
    });
    // The result is the chosen id, or 0 if the menu was closed without a choice.
    return ui::execMenu(popup, QPoint(100, 100));
}

void press(QMenu& popup, Qt::Key key)
{
    // Keys go to the popup's window, as they do from the window system, so the menu's own focus
    // handling is tested too. The window handle exists only once the popup has been shown, so this
    // must not be called earlier.
    QTest::keyClick(popup.windowHandle(), key);
}

} // namespace

TEST(MenuBuilderTest, TablesBecomeNestedMenusWithItemsInTableOrder)
{
    const auto menu = ui::buildMenu(kPlainMenu);
    QMenu* pick = ui::firstPopup(*menu);
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->title(), "Pick");
    // "More" appears as one entry and its contents stay out of the list. "503" after it shows that
    // the inner EndPopup returned to this level.
    EXPECT_EQ(idsOf(ui::menuItems(*pick)), QStringList({"501", "-", "502", "More", "503"}));
    QAction* inner = ui::menuCommand(*menu, 601);
    ASSERT_TRUE(inner) << "commands are found by id at any depth";
    EXPECT_EQ(inner->text(), "Inner");
    EXPECT_EQ(ui::menuCommand(*menu, 999), nullptr);
}

TEST(MenuBuilderTest, RadioMarkGoesByPositionAmongAllItems)
{
    const auto menu = ui::buildMenu(kPlainMenu);
    QMenu& pick = *ui::firstPopup(*menu);
    // Collects every marked item, so a second mark left behind by mistake would show up as well.
    auto checked = [&] {
        QStringList ids;
        for (QAction* action : ui::menuItems(pick))
            if (action->isChecked())
                ids << action->objectName();
        return ids;
    };
    struct Case {
        int position;
        QStringList marked;
    };
    const Case cases[] = {
        {2, {"502"}},          // the separator counts as a position
        {0, {"501"}}, {1, {}}, // a separator takes no mark
        {4, {"503"}}, {3, {}}, // nor does a submenu
        {5, {}},               // out of range
        {-1, {}},
    };
    for (const Case& c : cases) {
        // Starting with "Third" marked gives the empty results a meaning: the old mark really was
        // taken away, even when the new position takes none.
        ui::checkRadioItem(pick, 4); // something marked before
        ui::checkRadioItem(pick, c.position);
        EXPECT_EQ(checked(), c.marked) << c.position;
    }
    // Marking by id takes the mark from the others as well.
    ui::checkRadioItem(pick, 0);
    // Setting the mark directly on the action must still clear "First", so the exclusion belongs
    // to the menu and not just to checkRadioItem.
    ui::menuCommand(pick, 503)->setChecked(true);
    EXPECT_EQ(checked(), QStringList({"503"}));
    // Items appended by the program take part in the choice.
    QAction* appended = ui::appendMenuItem(pick, 64000, "Extra");
    // Five items and the new one make six, which puts "Extra" at position 5, the position that was
    // out of range above.
    EXPECT_EQ(ui::menuItems(pick).size(), 6);
    ui::checkRadioItem(pick, 5);
    EXPECT_TRUE(appended->isChecked());
    EXPECT_EQ(checked(), QStringList({"64000"}));
}

TEST(MenuBuilderTest, ColumnBreaksStartNewColumnsSideBySide)
{
    const auto menu = ui::buildMenu(kColumnMenu);
    QMenu& grid = *ui::firstPopup(*menu);
    EXPECT_EQ(idsOf(ui::menuItems(grid)), QStringList({"701", "702", "703", "704", "705", "706", "707"}));
    grid.popup(QPoint(50, 50));
    // Positions can be trusted only after the window has been shown and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    // The set keeps distinct left edges, so seven items in three columns leave three values.
    std::set<int> columns;
    for (QRadioButton* item : itemWidgets(grid)) {
        EXPECT_TRUE(item->isVisible()) << item->text().toStdString();
        // Coordinates are converted to the popup's, as an item's own position is relative to its
        // direct parent.
        columns.insert(item->mapTo(&grid, QPoint(0, 0)).x());
    }
    EXPECT_EQ(columns.size(), 3u);
    // Looks the widget up again on each call, so it also finds items appended later. The text must
    // exist, because the result is used without a null check.
    auto at = [&](const char* text) { return itemWidget(grid, text)->mapTo(&grid, QPoint(0, 0)); };
    EXPECT_EQ(at("A1").x(), at("A3").x());
    EXPECT_LT(at("A1").y(), at("A2").y());
    EXPECT_EQ(at("B1").y(), at("A1").y()) << "a new column starts at the top";
    EXPECT_GT(at("B1").x(), at("A1").x());
    EXPECT_GT(at("C1").x(), at("B1").x());
    // The menu is large enough for its columns.
    for (QRadioButton* item : itemWidgets(grid))
        EXPECT_TRUE(grid.rect().contains(QRect(item->mapTo(&grid, QPoint(0, 0)), item->size())))
            << item->text().toStdString();
    grid.close();

    // Appended items go into the last column.
    ui::appendMenuItem(grid, 708, "C2");
    // Shown a second time so that the layout includes the new item, which belongs under C1.
    grid.popup(QPoint(50, 50));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    EXPECT_EQ(at("C2").x(), at("C1").x());
    EXPECT_GT(at("C2").y(), at("C1").y());
    grid.close();
}

TEST(MenuBuilderTest, KeyboardAndPointerChooseInColumns)
{
    const auto menu = ui::buildMenu(kColumnMenu);
    QMenu& grid = *ui::firstPopup(*menu);
    struct Case {
        const char* name;
        int marked; // position with the radio mark when the menu opens
        std::vector<Qt::Key> keys;
        int chosen;
    };
    // Positions run down the columns: A1 to A3 are 0 to 2, B1 to B3 are 3 to 5, and C1 is 6. With
    // position 1 marked the menu opens on A2, and Right moves to B2, which is 705. From B3 at
    // position 5, Right finds only C1 in the third column and takes it, giving 707.
    const Case cases[] = {
        {"opens on the first item", -1, {Qt::Key_Return}, 701},
        {"opens on the marked item", 4, {Qt::Key_Space}, 705},
        {"down within a column", -1, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, 703},
        {"down runs on into the next column",
         -1,
         {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Enter},
         704},
        {"up wraps to the last item", -1, {Qt::Key_Up, Qt::Key_Return}, 707},
        {"right keeps the row", 1, {Qt::Key_Right, Qt::Key_Return}, 705},
        {"right into a shorter column takes its last item", 5, {Qt::Key_Right, Qt::Key_Return}, 707},
        {"left from the first column stays", 0, {Qt::Key_Left, Qt::Key_Return}, 701},
        {"end", -1, {Qt::Key_End, Qt::Key_Return}, 707},
        {"escape chooses nothing", 2, {Qt::Key_Down, Qt::Key_Escape}, 0},
    };
    for (const Case& c : cases) {
        // The same menu serves every case, so -1 is needed to remove the mark left by the one
        // before.
        ui::checkRadioItem(grid, c.marked);
        const int chosen = chooseWith(grid, [&] {
            for (Qt::Key key : c.keys)
                press(grid, key);
        });
        EXPECT_EQ(chosen, c.chosen) << c.name;
        // An open menu would spoil the next case, which shows it again.
        EXPECT_FALSE(grid.isVisible()) << c.name;
    }

    // The pointer: a click on an item chooses it, and the action reports it too.
    int triggered = 0;
    // Connected only after the keyboard cases, so the count covers the click alone.
    QObject::connect(ui::menuCommand(grid, 706), &QAction::triggered, [&] { ++triggered; });
    const int clicked = chooseWith(grid, [&] {
        QRadioButton* item = itemWidget(grid, "B3");
        ASSERT_TRUE(item);
        QTest::mouseClick(item, Qt::LeftButton);
    });
    EXPECT_EQ(clicked, 706);
    EXPECT_EQ(triggered, 1);
}

TEST(MenuBuilderTest, PlainMenusChooseThroughQt)
{
    const auto menu = ui::buildMenu(kPlainMenu);
    QMenu& pick = *ui::firstPopup(*menu);
    const int chosen = chooseWith(pick, [&] {
        // The first Down selects "First"; the second passes over the separator and lands on
        // "Second".
        press(pick, Qt::Key_Down);
        press(pick, Qt::Key_Down);
        press(pick, Qt::Key_Return);
    });
    EXPECT_EQ(chosen, 502) << "the separator is skipped";
}

TEST(MenuBuilderTest, PopupMenuDeliversTheChoiceAndGoesOnceClosed)
{
    auto menu = ui::buildMenu(kPlainMenu);
    // A QPointer becomes null when its object is deleted, which is how the end of the menu is
    // noticed after ownership has been given away.
    const QPointer<QMenu> root = menu.get();
    // This reference has to be taken before the menu is moved into popupMenu.
    QMenu& pick = *ui::firstPopup(*menu);
    QObject receiver;
    std::vector<int> chosen;
    ui::popupMenu(std::move(menu), pick, QPoint(100, 100), &receiver, [&](int id) { chosen.push_back(id); });
    ASSERT_TRUE(pick.isVisible()) << "shown without waiting for a choice";
    press(pick, Qt::Key_Down);
    press(pick, Qt::Key_Down);
    press(pick, Qt::Key_Return);
    EXPECT_EQ(chosen, std::vector<int>{502});
    // Deferred deletions wait for an event loop, and none runs here, so they are carried out by
    // hand. The popup must not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(root.isNull()) << "the whole loaded menu goes with its closed popup";
}

namespace {

// An item of a menu as a screen reader reads it.
struct ReadItem {
    QString name;
    QAccessible::Role role;
    bool checked;
    // Equality over all fields lets a test compare two whole lists of items at once.
    friend bool operator==(const ReadItem&, const ReadItem&) = default;
};

// GoogleTest uses this to print items legibly when such a comparison fails.
std::ostream& operator<<(std::ostream& out, const ReadItem& item)
{
    return out << "{" << item.name.toStdString() << " role " << item.role << (item.checked ? " checked" : "")
               << "}";
}

// Walks the menu's children as a screen reader does and checks the links both ways: each item
// names the menu as its parent, and the menu finds the item at the same index.
std::vector<ReadItem> readItems(QAccessibleInterface& menu)
{
    std::vector<ReadItem> items;
    for (int i = 0; i < menu.childCount(); ++i) {
        QAccessibleInterface* item = menu.child(i);
        if (!item) {
            // A missing child is recorded as a failure and skipped, so the remaining items are
            // still read and nothing is called on a null pointer.
            ADD_FAILURE() << "no item " << i;
            continue;
        }
        EXPECT_EQ(item->parent(), &menu) << "item " << i << " belongs to the menu";
        EXPECT_EQ(menu.indexOfChild(item), i);
        // The checked state is a one-bit field; comparing it with 0 gives the real bool that the
        // braces require.
        items.push_back({item->text(QAccessible::Name), item->role(), item->state().checked != 0});
    }
    return items;
}

} // namespace

TEST(MenuBuilderTest, ScreenReadersMeetEveryItemAndChooseAsAClickDoes)
{
    constexpr auto kItem = QAccessible::MenuItem;
    constexpr auto kLine = QAccessible::Separator;
    struct Case {
        const char* what;
        // A span lets tables of different lengths share one field without being copied.
        std::span<const MenuItemTemplate> table;
        int marked;
        std::vector<ReadItem> read;
        const char* pressed;
        int chosen;
    };
    // The marks are by position, so 2 is "Second" and 4 is "B2". A separator is read too, with an
    // empty name and its own role.
    const Case cases[] = {
        {"plain menu",
         kPlainMenu,
         2,
         {{"First", kItem, false},
          {"", kLine, false},
          {"Second", kItem, true},
          {"More", kItem, false},
          {"Third", kItem, false}},
         "Third",
         503},
        {"menu in columns",
         kColumnMenu,
         4,
         {{"A1", kItem, false},
          {"A2", kItem, false},
          {"A3", kItem, false},
          {"B1", kItem, false},
          {"B2", kItem, true},
          {"B3", kItem, false},
          {"C1", kItem, false}},
         "A3",
         703},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto menu = ui::buildMenu(c.table);
        // Held weakly, because the popup may be deleted once an item is chosen.
        const QPointer<QMenu> popup = ui::firstPopup(*menu);
        ui::checkRadioItem(*popup, c.marked);
        QObject receiver;
        std::vector<int> chosen;
        ui::popupMenu(std::move(menu), *popup, QPoint(100, 100), &receiver,
                      [&](int id) { chosen.push_back(id); });
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));

        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(popup.data());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->role(), QAccessible::PopupMenu);
        EXPECT_EQ(readItems(*read), c.read);

        // The item is found by its announced name, the only handle a screen reader has on it.
        QAccessibleInterface* item = nullptr;
        for (int i = 0; i < read->childCount(); ++i)
            if (read->child(i)->text(QAccessible::Name) == QLatin1String(c.pressed))
                item = read->child(i);
        ASSERT_TRUE(item && item->actionInterface());
        EXPECT_TRUE(
            item->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // Pressing through the accessibility interface must deliver the choice before it returns,
        // as the callback's result is checked right after.
        item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(chosen, std::vector<int>{c.chosen});
        // Both outcomes are fine here: the popup already deleted, or still there but hidden.
        EXPECT_FALSE(popup && popup->isVisible()) << "the menu closes, as on a click";
        // Clears away this case's menu before the next one is built.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
