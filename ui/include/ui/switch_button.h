#pragma once
// Check boxes, radio buttons and push-like buttons that switch something outside the dialog (a
// driver setting, a mixer switch, a stored option). The user may change such a button without a
// click: a screen reader's toggle action changes the check state and emits no clicked(). So a
// dialog acts on the change of state, whatever made it, and shows the outside state quietly, so
// that showing it is never taken for the user's wish and written back. UI thread only.

#include <QAbstractButton>
#include <QObject>
#include <functional>

namespace ui {

// Calls `changed(checked)` after the user changes `button`'s check state, by mouse, keyboard or
// an accessibility action. A button of an exclusive group (a radio button) reports only being
// chosen, once per choice; a click on the button already chosen reports it again, as choosing
// it again does. The connections live as long as both `button` and `context`.
void onUserToggle(QAbstractButton& button, QObject* context, std::function<void(bool checked)> changed);

// Shows `checked` on `button` without reporting a change; in an exclusive group the button
// it unchecks reports nothing either.
void showChecked(QAbstractButton& button, bool checked);

} // namespace ui
