#pragma once
// The body of a submenu that shows its items in columns: one widget inside the submenu, holding
// a column of item widgets for each run of items between column breaks. The items themselves
// stay QActions owned by the submenu; the widgets follow them (text, enabled, radio mark).

#include <QAction>
#include <QBoxLayout>
#include <QList>
#include <QMenu>
#include <QWidget>
#include <QWidgetAction>
#include <vector>

namespace ui {

class MenuColumns : public QWidget {
public:
    // Places itself into `popup` as its only entry.
    explicit MenuColumns(QMenu& popup);

    // Appends `action` (a command, a separator or a submenu's action) below the last item, or at
    // the top of a new column.
    void addItem(QAction* action, bool newColumn);

    const QList<QAction*>& items() const { return items_; }
    // The widgets showing the items, in the same order (a line for a separator).
    const std::vector<QWidget*>& cells() const { return cells_; }
    // The item `cell` shows; nullptr for other widgets.
    QAction* actionOf(const QWidget* cell) const;
    QMenu& popup() const { return popup_; }
    int columnCount() const { return static_cast<int>(columns_.size()); }

    // The user chose `action`: the menus close, then the action triggers and the menus report it
    // as QMenu reports its own items.
    void choose(QAction* action);
    // Moves the focus from the item widget `from` by an arrow, Home or End key; false when there
    // is nowhere to go that way (the key is then the menu's).
    bool moveFocus(QWidget* from, int key);

    // The menu containing `widget` (a column popup's body); nullptr for other menus.
    static MenuColumns* of(const QMenu& popup);

protected:
    void showEvent(QShowEvent* event) override;
    // Presses between the items are the body's, so the menu does not take them for a choice.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Column {
        QVBoxLayout* layout;
        std::vector<QWidget*> cells; // focusable item widgets, top to bottom
    };
    void relayout();

    QMenu& popup_;
    QWidgetAction* holder_;
    QHBoxLayout* row_;
    std::vector<Column> columns_;
    QList<QAction*> items_;
    std::vector<QWidget*> cells_;
};

} // namespace ui
