/*
 * Presents a menu laid out in columns to screen readers as one popup menu whose items are its
 * direct children. The installed factory chooses the interface: a QMenu with MenuColumns gets the
 * menu view, a widget in the columns that stands for an action gets the item view, and other
 * objects are left to Qt. The menu view asks MenuColumns for its cells on each call and the item
 * view reads its QAction, so answers follow the current state. Qt caches one interface per object,
 * so one made too early has to be dropped through renewAccessibleInterface.
 */
#include "menu_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMenu>
#include <QPointer>
#include <algorithm>
#include <mutex>

#include "menu_columns.h"

namespace ui {
namespace {

// A menu text as it reads: "&" marks the mnemonic and "&&" stands for one ampersand.
QString withoutMnemonic(const QString& text)
{
    QString words;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the ampersand and takes the next character as it is, so "&Cut && Paste" gives "Cut
        // & Paste"; a lone one at the end is dropped.
        if (text[i] == QLatin1Char('&') && ++i == text.size())
            break;
        words += text[i];
    }
    return words;
}

// One item of a column menu: the widget that shows it, presented as the menu's item it stands for.
class ColumnItemAccessible : public QAccessibleWidget {
public:
    ColumnItemAccessible(QWidget* cell, QAction* action, MenuColumns& columns)
        : QAccessibleWidget(cell, action->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem),
          action_(action), columns_(&columns)
    {
    }

    // The menu, not the widget holding the columns: screen readers see the items as its own.
    QAccessibleInterface* parent() const override
    {
        return columns_ ? QAccessible::queryAccessibleInterface(&columns_->popup()) : nullptr;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return action_ && !action_->isSeparator() ? withoutMnemonic(action_->text()) : QString();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // A separator, or an item whose action is gone, keeps the plain widget state.
        if (!action_ || action_->isSeparator())
            return s;
        s.checkable = action_->isCheckable();
        s.checked = action_->isChecked();
        s.disabled = !action_->isEnabled();
        s.hasPopup = action_->menu() != nullptr;
        return s;
    }

    QStringList actionNames() const override
    {
        // Only an enabled item offers the press action; separators and disabled items offer none.
        if (!action_ || action_->isSeparator() || !action_->isEnabled())
            return {};
        return {pressAction()};
    }

    void doAction(const QString& name) override
    {
        // Both pointers are checked because the columns or the action may be destroyed while this
        // interface still exists.
        if (name == pressAction() && columns_ && action_ && !action_->isSeparator())
            columns_->choose(action_);
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Guarded pointers turn null when their object is destroyed, and the methods above then return
    // empty answers.
    QPointer<QAction> action_;
    QPointer<MenuColumns> columns_;
};

// A column menu: its children are the items of all its columns, in table order.
class ColumnMenuAccessible : public QAccessibleWidget {
public:
    explicit ColumnMenuAccessible(QMenu* menu) : QAccessibleWidget(menu, QAccessible::PopupMenu) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return withoutMnemonic(menu()->title());
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return static_cast<int>(cells().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const std::vector<QWidget*> all = cells();
        if (index < 0 || static_cast<std::size_t>(index) >= all.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(all[static_cast<std::size_t>(index)]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        const std::vector<QWidget*> all = cells();
        // Cells are matched by the object behind the interface, so the index agrees with child();
        // a foreign child gives -1.
        const auto it = std::find(all.begin(), all.end(), child->object());
        return it == all.end() ? -1 : static_cast<int>(it - all.begin());
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (QWidget* cell : cells()) {
            // The coordinates are global, so the cell's rectangle is mapped to the screen first.
            if (cell->isVisible() && QRect(cell->mapToGlobal(QPoint(0, 0)), cell->size()).contains(x, y))
                return QAccessible::queryAccessibleInterface(cell);
        }
        return nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        for (QWidget* cell : cells()) {
            if (cell->hasFocus())
                return QAccessible::queryAccessibleInterface(cell);
        }
        return nullptr;
    }

private:
    QMenu* menu() const { return static_cast<QMenu*>(widget()); }
    std::vector<QWidget*> cells() const
    {
        const MenuColumns* columns = MenuColumns::of(*menu());
        return columns ? columns->cells() : std::vector<QWidget*>{};
    }
};

QAccessibleInterface* columnMenuFactory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    // Returning null for a menu without columns lets Qt go on to its own interface.
    if (auto* menu = qobject_cast<QMenu*>(widget))
        return MenuColumns::of(*menu) ? new ColumnMenuAccessible(menu) : nullptr;
    // Only direct children of the columns widget are considered, and only those that actionOf()
    // ties to an action.
    if (auto* columns = dynamic_cast<MenuColumns*>(widget->parentWidget())) {
        if (QAction* action = columns->actionOf(widget))
            return new ColumnItemAccessible(widget, action, *columns);
    }
    return nullptr;
}

} // namespace

// Drops a cached interface that is not one of the two column kinds, so the next query goes through
// the factory again. A column interface is kept, as it already fits.
void renewAccessibleInterface(QObject& object)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&object);
    if (iface && !dynamic_cast<ColumnItemAccessible*>(iface) && !dynamic_cast<ColumnMenuAccessible*>(iface))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

void installColumnMenuAccessibility()
{
    // A factory installed twice would be asked twice, so repeated calls install it once per
    // process.
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(columnMenuFactory); });
}

} // namespace ui
