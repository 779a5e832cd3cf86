/*
 * Filters the mouse events of the list's viewport before the list sees them. A left press away
 * from x = 10 is swallowed and queued again at x = 10 on the same height; that press comes back
 * through the same filter, now passes, and the list selects the row.
 */
#include "prop_list_ctrl.h"

#include <QCoreApplication>
#include <QMouseEvent>

namespace zelmora {

void CPropListCtrl::SubclassWindow(QTreeWidget& list)
{
    // Leaves the filter on one viewport at a time when the call is repeated for another list.
    if (viewport_)
        viewport_->removeEventFilter(this);
    list_ = &list;
    viewport_ = list.viewport();
    viewport_->installEventFilter(this);
    QObject::connect(viewport_, &QObject::destroyed, this, [this] {
        list_ = nullptr;
        viewport_ = nullptr;
    });
}

// The events are queued, so they arrive after eventFilter has returned; the event queue owns and
// deletes them.
void CPropListCtrl::postPressAt10(const QPointF& position, Qt::MouseButtons buttons,
                                  Qt::KeyboardModifiers modifiers)
{
    QWidget* viewport = list_->viewport();
    const QPointF at(kSelectX, position.y());
    const QPointF global = viewport->mapToGlobal(at);
    // The list's own press handling holds the mouse until the button is let go, so the moved
    // press is followed by its release.
    QCoreApplication::postEvent(viewport,
                                new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                buttons | Qt::LeftButton, modifiers));
    QCoreApplication::postEvent(viewport,
                                new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                buttons & ~Qt::LeftButton, modifiers));
}

bool CPropListCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (!viewport_ || watched != viewport_)
        return QObject::eventFilter(watched, event);
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
        return QObject::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return QObject::eventFilter(watched, event);

    const QPointF position = mouse->position();
    // The x test ends the cycle, as the queued press lands exactly on 10. A double click is resent
    // even from there, because it has to come back as a plain press.
    if (event->type() == QEvent::MouseButtonDblClick || static_cast<int>(position.x()) != kSelectX) {
        postPressAt10(position, mouse->buttons(), mouse->modifiers());
        return true;
    }
    // Returning false lets the list handle the press itself.
    list_->setFocus(Qt::MouseFocusReason);
    return false;
}

} // namespace zelmora
