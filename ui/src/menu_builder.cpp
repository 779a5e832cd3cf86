/*
 * Turns a flat list of menu templates into a tree of QMenus, then finds, marks, shows and reports
 * the items in it. buildMenu() walks the list once with a stack of open popups, and a popup with a
 * column break among its own items gets a MenuColumns body. From then on its items live in that
 * body, so code that adds or lists items goes through addItem() and menuItems() instead of the
 * QMenu. A command's id travels as its action's object name, which menuCommand(), popupMenu() and
 * execMenu() read back.
 */
#include "ui/menu_builder.h"

#include <QActionGroup>
#include <vector>

#include "menu_columns.h"

namespace ui {
namespace {

QString text(std::string_view s)
{
    // The length is passed because a string_view need not end in a null character.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

bool has(const MenuItemTemplate& item, std::uint32_t flag)
{
    return (item.flags & flag) != 0;
}

// Whether the popup opened by items[open] has a column break among its own items.
bool hasColumnBreak(std::span<const MenuItemTemplate> items, std::size_t open)
{
    // Counts the popups opened inside this one, whose breaks are not its own. For Popup A, Popup
    // B, a break, EndPopup, EndPopup, asking about A meets the break at depth 1 and answers false;
    // asking about B meets it at depth 0 and answers true.
    int depth = 0;
    for (std::size_t i = open + 1; i < items.size(); ++i) {
        const MenuItemTemplate& item = items[i];
        if (has(item, menu_flag::EndPopup)) {
            if (depth-- == 0)
                return false;
            continue;
        }
        if (depth == 0 && has(item, menu_flag::ColumnBreak))
            return true;
        if (has(item, menu_flag::Popup))
            ++depth;
    }
    return false;
}

// The group making the command items of one menu exclude each other. Exclusive, so that
// choosing the marked item again leaves it marked, as a menu's radio mark stays put.
QActionGroup& radioGroup(QMenu& menu)
{
    // Direct children only: a recursive search could find the group of a submenu, and the two
    // menus' items would then exclude each other.
    if (auto* group = menu.findChild<QActionGroup*>(QString(), Qt::FindDirectChildrenOnly))
        return *group;
    auto* group = new QActionGroup(&menu);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    return *group;
}

void addItem(QMenu& menu, QAction* action, bool columnBreak)
{
    // A plain menu has no columns, so the break is dropped there. That includes the root, which
    // buildMenu() never gives a MenuColumns.
    if (MenuColumns* columns = MenuColumns::of(menu))
        columns->addItem(action, columnBreak);
    else
        menu.addAction(action);
}

QAction* makeCommand(QMenu& menu, int id, const QString& caption)
{
    auto* action = new QAction(caption, &menu);
    action->setObjectName(QString::number(id));
    action->setCheckable(true);
    action->setActionGroup(&radioGroup(menu));
    return action;
}

// Closes `popup` and the menus it was opened from, as a click on an item does. An item chosen
// another way (a screen reader's press action triggers it) leaves a Qt menu open otherwise.
void closeMenuChain(QMenu& popup)
{
    for (QWidget* w = &popup; w; w = w->parentWidget()) {
        auto* menu = qobject_cast<QMenu*>(w);
        if (!menu)
            break;
        menu->hide();
    }
}

} // namespace

// Submenus are children of the menu that holds them, so the returned root owns the whole tree.
// With a `parent`, the root must be destroyed before it, as Qt deletes children with their parent.
std::unique_ptr<QMenu> buildMenu(std::span<const MenuItemTemplate> items, QWidget* parent)
{
    auto root = std::make_unique<QMenu>(parent);
    std::vector<QMenu*> open{root.get()};
    for (std::size_t i = 0; i < items.size(); ++i) {
        const MenuItemTemplate& item = items[i];
        if (has(item, menu_flag::EndPopup)) {
            // The root stays on the stack, so an EndPopup that closes the list itself, or one too
            // many, does no harm.
            if (open.size() > 1)
                open.pop_back();
            continue;
        }
        QMenu& menu = *open.back();
        const bool columnBreak = has(item, menu_flag::ColumnBreak);
        if (has(item, menu_flag::Separator)) {
            auto* separator = new QAction(&menu);
            separator->setSeparator(true);
            addItem(menu, separator, columnBreak);
        } else if (has(item, menu_flag::Popup)) {
            auto* submenu = new QMenu(text(item.text), &menu);
            // Columns from the start, before anything (a screen reader) meets the submenu.
            if (hasColumnBreak(items, i))
                new MenuColumns(*submenu);
            addItem(menu, submenu->menuAction(), columnBreak);
            open.push_back(submenu);
        } else {
            addItem(menu, makeCommand(menu, item.id, text(item.text)), columnBreak);
        }
    }
    return root;
}

QMenu* firstPopup(const QMenu& menu)
{
    for (QAction* action : menuItems(menu))
        if (action->menu())
            return action->menu();
    return nullptr;
}

QList<QAction*> menuItems(const QMenu& popup)
{
    // The QMenu's own actions() would give just the one entry that holds the columns.
    if (const MenuColumns* columns = MenuColumns::of(popup))
        return columns->items();
    return popup.actions();
}

// The search is recursive, so a command in a submenu is found from the root; an unknown id gives
// nullptr.
QAction* menuCommand(const QMenu& menu, int id)
{
    return menu.findChild<QAction*>(QString::number(id));
}

QAction* appendMenuItem(QMenu& popup, int id, const QString& text)
{
    QAction* action = makeCommand(popup, id, text);
    addItem(popup, action, false);
    return action;
}

// `position` counts separators and submenus too, though they take no mark. A position that names
// no command, such as -1, leaves all commands unmarked.
void checkRadioItem(QMenu& popup, int position)
{
    const QList<QAction*> items = menuItems(popup);
    for (qsizetype i = 0; i < items.size(); ++i) {
        QAction* action = items[i];
        if (action->isSeparator() || action->menu())
            continue;
        if (i == position) {
            action->setCheckable(true);
            action->setChecked(true);
        } else if (action->isChecked()) {
            action->setChecked(false);
        }
    }
}

void popupMenu(std::unique_ptr<QMenu> loaded, QMenu& popup, const QPoint& globalPos, const QObject* receiver,
               std::function<void(int)> onCommand)
{
    QMenu* root = loaded.release();
    // Deletion waits for the event loop because an item's triggered signal can follow the hiding;
    // deleting at once would destroy the action before its id is read.
    QObject::connect(&popup, &QMenu::aboutToHide, root, &QObject::deleteLater);
    // Connected before the command handler, so the menus are closed by the time onCommand runs.
    QObject::connect(&popup, &QMenu::triggered, &popup, [&popup] { closeMenuChain(popup); });
    QObject::connect(&popup, &QMenu::triggered, receiver,
                     [onCommand = std::move(onCommand)](QAction* action) {
                         bool isCommand = false;
                         const int id = action->objectName().toInt(&isCommand);
                         if (isCommand)
                             onCommand(id);
                     });
    popup.popup(globalPos);
}

int execMenu(QMenu& popup, const QPoint& globalPos)
{
    int chosen = 0;
    // The lambda refers to locals of this function, hence the disconnect before returning. A
    // dismissed menu leaves `chosen` at 0, so a command with id 0 looks the same as no choice.
    const auto connection = QObject::connect(&popup, &QMenu::triggered, &popup, [&](QAction* action) {
        closeMenuChain(popup);
        if (!action->objectName().isEmpty())
            chosen = action->objectName().toInt();
    });
    popup.exec(globalPos);
    QObject::disconnect(connection);
    return chosen;
}

} // namespace ui
