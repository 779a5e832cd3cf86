// Switches act on the user's change of state, whatever made it (a click, a key, a screen
// reader's toggle action, which clicks nothing), once per choice in a radio group, and never on
// a state the dialog shows quietly.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>

#include "ui/switch_button.h"

namespace {

// Two radio buttons of one group, a check box and a push-like button, each reporting what it
// is told into one list ("a:on", "box:off").
struct Switches {
    Switches()
    {
        pushLike->setCheckable(true);
        a->setChecked(true);
        for (QAbstractButton* button : all()) {
            ui::onUserToggle(*button, &dialog, [this, button](bool checked) {
                reports << button->objectName() + (checked ? ":on" : ":off");
            });
        }
        // One above the other, as the arrow keys move between them.
        int y = 0;
        for (QAbstractButton* button : all()) {
            button->move(0, y);
            button->adjustSize(); // a radio button takes clicks only on its circle and caption
            y += 30;
        }
        dialog.resize(100, y);
        dialog.show();
    }
    std::vector<QAbstractButton*> all() const { return {a, b, box, pushLike}; }
    QAbstractButton* byName(const QString& name) const
    {
        for (QAbstractButton* button : all())
            if (button->objectName() == name)
                return button;
        return nullptr;
    }

    QWidget dialog;
    QRadioButton* a = named(new QRadioButton("A", &dialog), "a");
    QRadioButton* b = named(new QRadioButton("B", &dialog), "b");
    QCheckBox* box = named(new QCheckBox("Box", &dialog), "box");
    QPushButton* pushLike = named(new QPushButton("Jack", &dialog), "jack");
    QStringList reports;

private:
    template <class T> static T* named(T* button, const char* name)
    {
        button->setObjectName(name);
        return button;
    }
};

// What a screen reader's activation does: the toggle action of a checkable button.
void toggleAction(QAbstractButton& button)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&button);
    ASSERT_TRUE(iface && iface->actionInterface());
    ASSERT_TRUE(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
}

void mouse(QAbstractButton& button)
{
    QTest::mouseClick(&button, Qt::LeftButton);
}

void space(QAbstractButton& button)
{
    button.setFocus();
    QTest::keyClick(&button, Qt::Key_Space);
}

TEST(SwitchButtonTest, EveryWayOfSwitchingReportsOnceAndShowingReportsNothing)
{
    struct Case {
        const char* how;
        const char* button;
        std::function<void(QAbstractButton&)> act;
        QStringList reports;
        bool checkedAfter;
    };
    const auto shown = [](bool checked) {
        return [checked](QAbstractButton& b) { ui::showChecked(b, checked); };
    };
    const Case cases[] = {
        {"mouse", "box", mouse, {"box:on"}, true},
        {"space", "box", space, {"box:on"}, true},
        {"screen reader", "box", toggleAction, {"box:on"}, true},
        {"screen reader", "jack", toggleAction, {"jack:on"}, true},
        {"mouse", "jack", mouse, {"jack:on"}, true},
        // A new choice reports once, not once more for its click nor for the button it unchecks.
        {"mouse", "b", mouse, {"b:on"}, true},
        {"space", "b", space, {"b:on"}, true},
        {"screen reader", "b", toggleAction, {"b:on"}, true},
        // Choosing the chosen one again is a choice too.
        {"mouse", "a", mouse, {"a:on"}, true},
        {"space", "a", space, {"a:on"}, true},
        // Shown state: nothing reports, the one it unchecks neither.
        {"shown", "box", shown(true), {}, true},
        {"shown", "jack", shown(true), {}, true},
        {"shown", "b", shown(true), {}, true},
    };
    for (const Case& c : cases) {
        Switches s;
        QAbstractButton* button = s.byName(c.button);
        c.act(*button);
        EXPECT_EQ(s.reports, c.reports) << c.how << " " << c.button;
        EXPECT_EQ(button->isChecked(), c.checkedAfter) << c.how << " " << c.button;
    }
}

TEST(SwitchButtonTest, SwitchingOffReportsOff)
{
    Switches s;
    ui::showChecked(*s.box, true);
    toggleAction(*s.box);
    EXPECT_FALSE(s.box->isChecked());
    mouse(*s.box);
    toggleAction(*s.box);
    EXPECT_EQ(s.reports, QStringList({"box:off", "box:on", "box:off"}));
}

TEST(SwitchButtonTest, ArrowKeysReportOnlyTheNewChoice)
{
    Switches s;
    s.dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s.dialog));
    s.a->setFocus();
    QTest::keyClick(s.a, Qt::Key_Down);
    EXPECT_TRUE(s.b->isChecked());
    EXPECT_EQ(s.reports, QStringList({"b:on"}));
}

TEST(SwitchButtonTest, AHandlerThatSnapsTheSwitchBackIsNotCalledAgain)
{
    Switches s;
    int calls = 0;
    ui::onUserToggle(*s.box, &s.dialog, [&](bool checked) {
        ++calls;
        ui::showChecked(*s.box, !checked);
    });
    toggleAction(*s.box);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(s.box->isChecked());
    mouse(*s.box);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(s.box->isChecked());
}

} // namespace
