#include "ui/switch_button.h"

#include <QButtonGroup>
#include <QSignalBlocker>
#include <memory>

namespace ui {
namespace {

bool isExclusive(const QAbstractButton& button)
{
    if (const QButtonGroup* group = button.group())
        return group->exclusive();
    return button.autoExclusive();
}

} // namespace

void onUserToggle(QAbstractButton& button, QObject* context, std::function<void(bool checked)> changed)
{
    auto handler = std::make_shared<std::function<void(bool)>>(std::move(changed));
    if (!isExclusive(button)) {
        QObject::connect(&button, &QAbstractButton::toggled, context,
                         [handler](bool checked) { (*handler)(checked); });
        return;
    }
    // The chosen button of an exclusive group cannot be unchecked, so a click on it changes
    // nothing; it still is a choice, told apart from a first choice by the state at the press
    // (every click, by mouse, key or accessibility action, is pressed first).
    auto chosenAtPress = std::make_shared<bool>(false);
    QAbstractButton* source = &button;
    QObject::connect(&button, &QAbstractButton::pressed, context,
                     [source, chosenAtPress] { *chosenAtPress = source->isChecked(); });
    QObject::connect(&button, &QAbstractButton::toggled, context, [handler](bool checked) {
        if (checked)
            (*handler)(true);
    });
    QObject::connect(&button, &QAbstractButton::clicked, context, [source, handler, chosenAtPress] {
        const bool again = *chosenAtPress && source->isChecked();
        *chosenAtPress = false;
        if (again)
            (*handler)(true);
    });
}

void showChecked(QAbstractButton& button, bool checked)
{
    // The button an exclusive group unchecks reports no choice, since only being chosen counts.
    const QSignalBlocker quiet(button);
    button.setChecked(checked);
}

} // namespace ui
