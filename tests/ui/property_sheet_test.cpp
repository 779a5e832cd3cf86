// The property sheet: pages made when first shown, the order in which pages hear about
// activation, refusal to leave a page, the buttons, the end of the window, and keyboard use.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QTabBar>
#include <QTest>

#include "ui/property_sheet.h"

namespace {

using ui::ControlKind;

// The ids come back as object names, which is why the keyboard test expects "101" and then "102".
// The static text takes no focus, so it is missing from that list although it stands first in the
// template.
constexpr ui::ControlTemplate kFirstControls[] = {
    {ui::kStaticId, ControlKind::StaticText, "Level:", 7, 7, 40, 8},
    {101, ControlKind::Slider, "", 50, 5, 100, 15},
    {102, ControlKind::CheckBox, "Loud", 7, 30, 60, 10},
};
constexpr ui::ControlTemplate kSecondControls[] = {
    {201, ControlKind::CheckBox, "Other", 7, 7, 60, 10},
};
// The second page is larger both ways, 276 by 157 against 200 by 100, so a sheet sized only for
// the page it shows first would fail the size checks. The captions differ from the tab titles
// given in SetUp, so a mix-up of the two shows.
constexpr ui::DialogTemplate kFirst{300, "first caption", "MS Sans Serif", 8, 200, 100, kFirstControls};
constexpr ui::DialogTemplate kSecond{301, "second caption", "MS Sans Serif", 8, 276, 157, kSecondControls};

// Records what reaches it, in one log shared by the pages of a sheet.
class RecordingPage : public ui::PropertyPage {
public:
    RecordingPage(const ui::DialogTemplate& t, std::string name, std::vector<std::string>& log)
        : PropertyPage(t), name_(std::move(name)), log_(log)
    {
    }
    // Read afresh at each onKillActive, so a test can change the answer between two attempts on
    // the same page.
    bool refuseToLeave = false;

protected:
    void onInitDialog() override { log_.push_back(name_ + ":init"); }
    void onSetActive() override { log_.push_back(name_ + ":active"); }
    // The entry is written before the answer is given, so a refused attempt still leaves ":kill"
    // in the log. Returning false is what keeps the page in front.
    bool onKillActive() override
    {
        log_.push_back(name_ + ":kill");
        return !refuseToLeave;
    }
    void onOK() override { log_.push_back(name_ + ":ok"); }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

class Sheet : public ui::PropertySheet {
public:
    Sheet(std::vector<std::string>& log) : PropertySheet("Sheet caption"), log_(log) {}
    int destroyed = 0;

protected:
    bool onInitDialog() override
    {
        // The base runs first and the entry follows it, so "sheet:init" marks the end of the
        // sheet's own start-up. The expected log has both entries of the first page ahead of it.
        const bool result = PropertySheet::onInitDialog();
        log_.push_back("sheet:init");
        return result;
    }
    void onDestroy() override { ++destroyed; }

private:
    std::vector<std::string>& log_;
};

// The order of the members matters. The pages and the sheet keep references to the log, so it
// comes first, and as members are destroyed in reverse, the sheet goes before the pages that were
// added to it.
struct SheetFixture : ::testing::Test {
    std::vector<std::string> log;
    RecordingPage first{kFirst, "first", log};
    RecordingPage second{kSecond, "second", log};
    Sheet sheet{log};

    // Adds the pages but leaves create() to the tests, so that they can look at the state before
    // any window exists.
    void SetUp() override
    {
        sheet.addPage(first, "First");
        sheet.addPage(second, "Second");
    }
};

TEST_F(SheetFixture, PagesAreMadeWhenFirstShownAndHearAboutActivation)
{
    EXPECT_FALSE(first.hasWindow());
    sheet.create();
    EXPECT_EQ(log, (std::vector<std::string>{"first:init", "first:active", "sheet:init"}));
    EXPECT_TRUE(first.hasWindow());
    EXPECT_FALSE(second.hasWindow()) << "a page never shown has no window";
    // Looking up a control on a page without a window gives null, and the same lookup succeeds
    // once the page has been shown.
    EXPECT_EQ(second.control<QCheckBox>(201), nullptr);

    ASSERT_EQ(sheet.tabs().count(), 2);
    EXPECT_EQ(sheet.tabs().tabText(0), "First") << "the tab shows the given title, not the caption";
    EXPECT_EQ(sheet.tabs().tabText(1), "Second");

    log.clear();
    EXPECT_TRUE(sheet.setActivePage(1));
    // The old page is asked before the new one gets its window, so a refusal can stop the switch
    // with nothing made.
    EXPECT_EQ(log, (std::vector<std::string>{"first:kill", "second:init", "second:active"}));
    ASSERT_TRUE(second.control<QCheckBox>(201));

    log.clear();
    // Both pages have windows by now, so going there and back gives four entries and no ":init"
    // among them.
    sheet.setActivePage(0);
    sheet.setActivePage(1);
    EXPECT_EQ(log, (std::vector<std::string>{"second:kill", "first:active", "first:kill", "second:active"}))
        << "start-up runs once per window";
}

TEST_F(SheetFixture, APageThatRefusesToBeLeftStaysInFront)
{
    sheet.create();
    first.refuseToLeave = true;
    log.clear();
    EXPECT_FALSE(sheet.setActivePage(1));
    EXPECT_EQ(sheet.activeIndex(), 0);
    EXPECT_EQ(sheet.tabs().currentIndex(), 0);
    // The refusal came before the second page was made, so it has neither a window nor an entry in
    // the log.
    EXPECT_FALSE(second.hasWindow());
    EXPECT_EQ(log, (std::vector<std::string>{"first:kill"}));

    QTest::mouseClick(sheet.button(ui::PropertySheet::kOkId), Qt::LeftButton);
    EXPECT_FALSE(sheet.result() == QDialog::Accepted);
    first.refuseToLeave = false;
    log.clear();
    sheet.show();
    QTest::mouseClick(sheet.button(ui::PropertySheet::kOkId), Qt::LeftButton);
    // The page is asked to let go before it hears OK. The second page was never shown, so there is
    // no "second:ok".
    EXPECT_EQ(log, (std::vector<std::string>{"first:kill", "first:ok"})) << "only pages with a window";
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

TEST_F(SheetFixture, ButtonsSitBelowTheLargestPageAndTheWindowEndsOnce)
{
    sheet.create();
    auto* ok = sheet.button(ui::PropertySheet::kOkId);
    auto* cancel = sheet.button(ui::PropertySheet::kCancelId);
    auto* apply = sheet.button(ui::PropertySheet::kApplyId);
    ASSERT_TRUE(ok && cancel && apply);
    EXPECT_EQ(ok->objectName(), "1");
    // Object names are the ids in decimal, so the Apply button is called "12321".
    EXPECT_EQ(apply->objectName(), QString::number(0x3021));
    EXPECT_TRUE(ok->isDefault());
    EXPECT_LT(ok->x(), cancel->x());
    EXPECT_LT(cancel->x(), apply->x());
    EXPECT_GE(ok->y(), sheet.tabs().geometry().bottom());
    EXPECT_LE(apply->geometry().right(), sheet.width());

    // Every tab is as large as the largest page, so the second page fits whole.
    sheet.setActivePage(1);
    const QWidget* window = second.window();
    // Compared with the parent widget because that is the area which would cut the page off.
    EXPECT_GE(window->parentWidget()->width(), window->width());
    EXPECT_GE(window->parentWidget()->height(), window->height());

    EXPECT_NE(sheet.windowHandle(), 0u);
    sheet.destroyWindow();
    // The second call must do nothing, so the count stays at 1. Both pages had windows by then,
    // the second since setActivePage(1), so the checks below see windows really ended.
    sheet.destroyWindow();
    EXPECT_EQ(sheet.destroyed, 1);
    EXPECT_FALSE(first.hasWindow()) << "the pages' windows end with the sheet's";
    EXPECT_FALSE(second.hasWindow());
}

TEST_F(SheetFixture, KeyboardReachesEveryControlInTemplateOrderAndSwitchesPages)
{
    sheet.create();
    sheet.show();
    // Without an active window focusWidget() can be null, and the key clicks below would have no
    // target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    // Starting on the tab bar fixes the count: three presses of Tab land on the slider, the check
    // box and OK.
    sheet.tabs().tabBar()->setFocus();

    // Tab walks the tabs, the page's controls in template order, then the buttons.
    std::vector<QString> order;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.push_back(QApplication::focusWidget()->objectName());
    }
    EXPECT_EQ(order, (std::vector<QString>{"101", "102", "1"}));

    // Ctrl+Tab goes to the next page, making its window.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(sheet.activeIndex(), 1);
    EXPECT_TRUE(second.hasWindow());

    // Space toggles the focused check box; Enter presses OK.
    auto* other = second.control<QCheckBox>(201);
    // Focus is set by hand, so the key checks do not depend on where the page switch left it.
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Space);
    EXPECT_TRUE(other->isChecked());
    // A check box does not use Return, so the key goes on to the dialog, which presses its default
    // button.
    QTest::keyClick(other, Qt::Key_Return);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_FALSE(sheet.isVisible());
}

TEST(PropertySheetTest, StartPageIsTheOneShownFirst)
{
    std::vector<std::string> log;
    RecordingPage a{kFirst, "a", log}, b{kSecond, "b", log};
    // Index 1 is given while the sheet has no pages yet, so it has to be kept until create(),
    // where it stands for b.
    ui::PropertySheet sheet("caption", nullptr, 1);
    sheet.addPage(a, "A");
    sheet.addPage(b, "B");
    sheet.create();
    // Page a was never active, so it is not asked to let go either.
    EXPECT_EQ(log, (std::vector<std::string>{"b:init", "b:active"}));
    EXPECT_FALSE(a.hasWindow());
}

} // namespace
