#pragma once
// CPropListCtrl: the editor's property list with a click anywhere in a row selecting that row.
// The list selects only when its first column's text is hit, so a left press elsewhere is not
// processed but sent again at x = 10 of the same row, where the list takes the focus and selects
// as usual; a double click is turned into such a press too, so it acts like a single click.
// UI thread only.

#include <QObject>
#include <QTreeWidget>

namespace zelmora {

class CPropListCtrl : public QObject {
public:
    // Where a press selects the row under it.
    static constexpr int kSelectX = 10;

    // Takes over the mouse presses of `list` (its viewport) from now on.
    void SubclassWindow(QTreeWidget& list);
    QTreeWidget* list() const { return list_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void postPressAt10(const QPointF& position, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

    // Plain pointers, cleared when the viewport goes: the filter still sees events while the
    // list is being taken apart, when it is no longer a whole QTreeWidget.
    QTreeWidget* list_ = nullptr;
    QObject* viewport_ = nullptr;
};

} // namespace zelmora
