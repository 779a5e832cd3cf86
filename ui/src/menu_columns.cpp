#include "menu_columns.h"

#include <QKeyEvent>
#include <QRadioButton>
#include <QStyleOptionMenuItem>
#include <QStylePainter>
#include <algorithm>

#include "menu_accessible.h"

namespace ui {
namespace {

// Fills the parts of a menu item's style option that do not depend on the item.
void initMenuOption(QStyleOptionMenuItem& option, const QWidget& widget)
{
    option.initFrom(&widget);
    option.menuRect = widget.parentWidget() ? widget.parentWidget()->rect() : widget.rect();
    option.maxIconWidth = widget.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &widget) + 4;
    option.reservedShortcutWidth = 0;
    option.font = widget.font();
}

// One item. It is a radio button to screen readers and keyboard users; it looks like a menu item
// with a radio mark. Its mark is the action's: a click chooses the action and leaves the marking
// to the action (and to the program, which marks the current choice before the menu opens).
class ItemButton : public QRadioButton {
public:
    ItemButton(QAction* action, MenuColumns& owner) : QRadioButton(action->text(), &owner), action_(action)
    {
        setAutoExclusive(false);
        setFocusPolicy(Qt::StrongFocus);
        sync();
        connect(action, &QAction::changed, this, [this] { sync(); });
        connect(this, &QAbstractButton::clicked, this, [this, &owner] { owner.choose(action_); });
        // A screen reader's toggle action changes the state without a click; a change away from
        // the action's state is a choice as well.
        connect(this, &QAbstractButton::toggled, this, [this, &owner](bool checked) {
            if (checked != action_->isChecked())
                owner.choose(action_);
            sync();
        });
    }

    QSize sizeHint() const override
    {
        QStyleOptionMenuItem option;
        initOption(option);
        const QFontMetrics metrics(font());
        const QSize text(metrics.horizontalAdvance(option.text), metrics.height());
        return style()->sizeFromContents(QStyle::CT_MenuItem, &option, text, this);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void nextCheckState() override {}
    // The whole row is the item, not only the spot where a radio button draws its text.
    bool hitButton(const QPoint& position) const override { return rect().contains(position); }

    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionMenuItem option;
        initOption(option);
        painter.drawControl(QStyle::CE_MenuItem, option);
    }

    void enterEvent(QEnterEvent* event) override
    {
        // Pointer and keyboard share one highlight, as in a menu.
        if (isEnabled())
            setFocus(Qt::MouseFocusReason);
        QRadioButton::enterEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override
    {
        QRadioButton::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QRadioButton::focusOutEvent(event);
        update();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        auto* owner = static_cast<MenuColumns*>(parentWidget());
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
        case Qt::Key_Select:
            click();
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
            if (owner->moveFocus(this, event->key()))
                return;
            break;
        default:
            break;
        }
        // Escape and the rest belong to the menu.
        event->ignore();
    }

private:
    void sync()
    {
        setText(action_->text());
        setEnabled(action_->isEnabled());
        setVisible(action_->isVisible());
        setChecked(action_->isChecked());
        update();
    }

    void initOption(QStyleOptionMenuItem& option) const
    {
        initMenuOption(option, *this);
        option.menuItemType = action_->menu() ? QStyleOptionMenuItem::SubMenu : QStyleOptionMenuItem::Normal;
        option.checkType =
            action_->isCheckable() ? QStyleOptionMenuItem::Exclusive : QStyleOptionMenuItem::NotCheckable;
        option.checked = action_->isChecked();
        option.text = action_->text();
        option.rect = rect();
        if (hasFocus() && isEnabled())
            option.state |= QStyle::State_Selected;
    }

    QAction* action_;
};

class SeparatorLine : public QWidget {
public:
    explicit SeparatorLine(QWidget* parent) : QWidget(parent) {}

    QSize sizeHint() const override
    {
        QStyleOptionMenuItem option;
        initOption(option);
        return style()->sizeFromContents(QStyle::CT_MenuItem, &option, QSize(0, 0), this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionMenuItem option;
        initOption(option);
        painter.drawControl(QStyle::CE_MenuItem, option);
    }

private:
    void initOption(QStyleOptionMenuItem& option) const
    {
        initMenuOption(option, *this);
        option.menuItemType = QStyleOptionMenuItem::Separator;
        option.rect = rect();
    }
};

} // namespace

MenuColumns::MenuColumns(QMenu& popup)
    : popup_(popup), holder_(new QWidgetAction(&popup)), row_(new QHBoxLayout(this))
{
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
    setAccessibleName(popup.title().remove(QLatin1Char('&')));
    holder_->setDefaultWidget(this);
    popup.addAction(holder_);
    // Screen readers would otherwise find one item without words where the items are.
    installColumnMenuAccessibility();
    renewAccessibleInterface(popup);
}

QAction* MenuColumns::actionOf(const QWidget* cell) const
{
    const auto it = std::find(cells_.begin(), cells_.end(), cell);
    return it == cells_.end() ? nullptr : items_[static_cast<qsizetype>(it - cells_.begin())];
}

MenuColumns* MenuColumns::of(const QMenu& popup)
{
    for (QObject* child : popup.children())
        if (auto* columns = dynamic_cast<MenuColumns*>(child))
            return columns;
    return nullptr;
}

void MenuColumns::addItem(QAction* action, bool newColumn)
{
    if (newColumn || columns_.empty()) {
        auto* layout = new QVBoxLayout;
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        row_->addLayout(layout);
        columns_.push_back({layout, {}});
    }
    Column& column = columns_.back();
    items_.append(action);
    if (action->isSeparator()) {
        auto* line = new SeparatorLine(this);
        column.layout->addWidget(line);
        cells_.push_back(line);
    } else {
        auto* button = new ItemButton(action, *this);
        column.layout->addWidget(button);
        column.cells.push_back(button);
        cells_.push_back(button);
    }
    renewAccessibleInterface(*cells_.back());
    relayout();
}

void MenuColumns::relayout()
{
    // Columns are as tall as the longest; shorter ones keep their items at the top.
    for (Column& column : columns_) {
        if (column.layout->count() > 0 && column.layout->itemAt(column.layout->count() - 1)->spacerItem())
            delete column.layout->takeAt(column.layout->count() - 1);
        column.layout->addStretch(1);
    }
    adjustSize();
    // The menu lays its entries out again when one of its actions reports a change.
    holder_->setData(holder_->data().toInt() + 1);
}

void MenuColumns::choose(QAction* action)
{
    if (QMenu* submenu = action->menu()) {
        for (const Column& column : columns_)
            for (QWidget* cell : column.cells)
                if (cell->hasFocus())
                    submenu->popup(cell->mapToGlobal(QPoint(cell->width(), 0)));
        return;
    }
    if (!action->isEnabled())
        return;
    // Like a menu's own items: close the menus first, then trigger and report.
    QList<QMenu*> menus;
    for (QWidget* w = &popup_; w; w = w->parentWidget())
        if (auto* menu = qobject_cast<QMenu*>(w))
            menus.append(menu);
    for (QMenu* menu : menus)
        menu->hide();
    action->activate(QAction::Trigger);
    for (QMenu* menu : menus)
        Q_EMIT menu->triggered(action);
}

bool MenuColumns::moveFocus(QWidget* from, int key)
{
    std::size_t col = 0;
    std::size_t row = 0;
    bool found = false;
    for (std::size_t c = 0; c < columns_.size() && !found; ++c) {
        const auto& cells = columns_[c].cells;
        if (auto it = std::find(cells.begin(), cells.end(), from); it != cells.end()) {
            col = c;
            row = static_cast<std::size_t>(it - cells.begin());
            found = true;
        }
    }
    if (!found)
        return false;
    auto usable = [](QWidget* w) { return w->isEnabled() && !w->isHidden(); };
    // Up and Down run through all items in reading order, wrapping at the ends, as a menu does.
    std::vector<QWidget*> order;
    for (const Column& column : columns_)
        for (QWidget* cell : column.cells)
            if (usable(cell) || cell == from)
                order.push_back(cell);
    const auto at = static_cast<std::ptrdiff_t>(std::find(order.begin(), order.end(), from) - order.begin());
    const auto count = static_cast<std::ptrdiff_t>(order.size());
    QWidget* target = nullptr;
    switch (key) {
    case Qt::Key_Up:
        target = order[static_cast<std::size_t>((at + count - 1) % count)];
        break;
    case Qt::Key_Down:
        target = order[static_cast<std::size_t>((at + 1) % count)];
        break;
    case Qt::Key_Home:
        target = order.front();
        break;
    case Qt::Key_End:
        target = order.back();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // The item on the same row of the neighbouring column, or its last one when shorter.
        const bool right = key == Qt::Key_Right;
        if ((right && col + 1 >= columns_.size()) || (!right && col == 0))
            return false;
        const auto& cells = columns_[right ? col + 1 : col - 1].cells;
        for (std::size_t r = std::min(row, cells.size() - 1) + 1; r-- > 0;)
            if (usable(cells[r])) {
                target = cells[r];
                break;
            }
        break;
    }
    default:
        return false;
    }
    if (!target)
        return false;
    target->setFocus(Qt::TabFocusReason);
    return true;
}

void MenuColumns::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Open on the marked choice, else on the first item, so the keys work at once.
    QWidget* first = nullptr;
    for (const Column& column : columns_)
        for (QWidget* cell : column.cells) {
            if (!cell->isEnabled() || cell->isHidden())
                continue;
            if (static_cast<QAbstractButton*>(cell)->isChecked()) {
                cell->setFocus(Qt::PopupFocusReason);
                return;
            }
            if (!first)
                first = cell;
        }
    if (first)
        first->setFocus(Qt::PopupFocusReason);
}

void MenuColumns::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void MenuColumns::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

} // namespace ui
