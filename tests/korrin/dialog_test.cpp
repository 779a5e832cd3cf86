/*
 * Checks the removal dialog on its own and then korrin::run() as a whole, with and without -s. The
 * tests hand in a VirtualDelay, which notes the requested wait and ends it early, and an Observer,
 * which notes each progress step and whether a dialog was on screen. The work is done on the INF
 * tree that write25Infs() lays down in the sandbox, so the expected steps follow from its file
 * count.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "app.h"
#include "inf_folder.h"
#include "remove_dialog.h"
#include "resources.h"
#include "sandbox.h"
#include "ui/dialog_builder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The virtual clock: a wait ends at the next turn of the event loop, after `atDeadline` has
// looked at the world as it is at the end of the wait.
class VirtualDelay final : public korrin::Delay {
public:
    std::vector<std::chrono::milliseconds> waits;
    std::function<void()> atDeadline;

    void after(std::chrono::milliseconds wait, QObject* context, std::function<void()> done) override
    {
        waits.push_back(wait);
        // Even a wait of zero goes through the event loop, so done() runs after after() has
        // returned, not inside it. Qt drops the call if context is destroyed first. The lambda
        // holds this, so the delay must outlive a pending call.
        QTimer::singleShot(0, context, [this, done = std::move(done)] {
            if (atDeadline)
                atDeadline();
            done();
        });
    }
};

QDialog* visibleDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// Records each progress step with whether a window was on screen at the time.
class Observer final : public korrin::ProgressSink {
public:
    std::vector<int> steps;
    std::vector<bool> shown;
    void setProgress(int percent) override
    {
        steps.push_back(percent);
        shown.push_back(visibleDialog() != nullptr);
    }
};

// Counts every widget that is ever shown.
class ShowCounter final : public QObject {
public:
    int shows = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sits on the application and sees events for objects that are not widgets, so
        // the type check has to come before the cast. isWindow() leaves out child widgets: a
        // dialog with all its controls counts once.
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow())
            ++shows;
        return false;
    }
};

// Twenty INFs in INF and five in OTHER make 25, enough for the steps 6 (file 11) and 7 (file 21).
// File 21 lies in OTHER, so the 7 also shows that the count carries on across the folders.
void write25Infs()
{
    const fs::path inf = testsupport::sandbox().root / "INF";
    for (int i = 0; i < 20; ++i)
        testsupport::writeFile(inf / ("OEM" + std::to_string(i) + ".INF"), testsupport::kOtherInf);
    for (int i = 0; i < 4; ++i)
        testsupport::writeFile(inf / "OTHER" / ("X" + std::to_string(i) + ".INF"), testsupport::kOtherInf);
    testsupport::writeFile(inf / "OTHER" / "DRIVER.INF", testsupport::kDriverInf);
    testsupport::writeFile(inf / "OTHER" / "DRIVER.PNF", "pnf");
}

} // namespace

TEST(RemoveDialogTest, IsBuiltFromItsTemplate)
{
    VirtualDelay delay;
    korrin::CRemoveDlg dialog(testsupport::sandbox().root, delay);
    EXPECT_EQ(dialog.windowTitle(), "korrin -v1.2");
    EXPECT_FALSE(dialog.windowIcon().isNull());
    ui::DialogUnits units(ui::templateFont(korrin::kRemoveDialog));
    EXPECT_EQ(dialog.size(), QSize(units.toPixelsX(176), units.toPixelsY(62)));

    auto* bar = ui::control<QProgressBar>(dialog, 1000);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->geometry(), units.toPixels(40, 22, 119, 9));
    auto* go = ui::control<QPushButton>(dialog, 1);
    ASSERT_TRUE(go);
    EXPECT_EQ(go->text(), "Go!");
    EXPECT_TRUE(go->isDefault());

    // A child widget reports isVisible() as false until its window is shown, so the checks for
    // hidden controls mean something only from here on.
    dialog.show();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(go->isVisible());
    EXPECT_FALSE(go->isEnabled());
    // Both flags start as false, so a label that is missing altogether fails the test too.
    bool sawIcon = false, sawHiddenText = false;
    for (auto* label : dialog.findChildren<QLabel*>()) {
        if (!label->pixmap().isNull())
            sawIcon = label->isVisible();
        if (label->text() == "Begin to remove the AC'97 drivers...")
            sawHiddenText = !label->isVisible() && !label->isEnabled();
    }
    EXPECT_TRUE(sawIcon);
    EXPECT_TRUE(sawHiddenText);
    dialog.hide();
}

TEST(RemoveDialogTest, WorksOnceShownThenHoldsAtOneHundredForASecond)
{
    write25Infs();
    VirtualDelay delay;
    Observer observer;
    // The bar runs from 0 to 100, so -1 left here means that no dialog was up at the deadline.
    int barAtDeadline = -1;
    bool shownAtDeadline = false;
    delay.atDeadline = [&] {
        QDialog* dialog = visibleDialog();
        shownAtDeadline = dialog != nullptr;
        if (dialog)
            barAtDeadline = ui::control<QProgressBar>(*dialog, 1000)->value();
    };

    EXPECT_EQ(korrin::run({}, {testsupport::sandbox().root, delay, &observer}), 0);

    EXPECT_EQ(observer.steps, (std::vector<int>{5, 5, 6, 7, 100}));
    EXPECT_EQ(observer.shown, std::vector<bool>(5, true)) << "the work starts once the window is up";
    EXPECT_EQ(delay.waits, (std::vector<std::chrono::milliseconds>{1000ms}));
    EXPECT_TRUE(shownAtDeadline);
    EXPECT_EQ(barAtDeadline, 100);
    EXPECT_EQ(visibleDialog(), nullptr);
    EXPECT_FALSE(fs::exists(testsupport::sandbox().root / "INF" / "OTHER" / "DRIVER.INF"));
    EXPECT_FALSE(fs::exists(testsupport::sandbox().root / "INF" / "OTHER" / "DRIVER.PNF"));
    EXPECT_TRUE(fs::exists(testsupport::sandbox().root / "INF" / "OEM0.INF"));
}

TEST(RemoveDialogTest, SilentRunShowsNothing)
{
    write25Infs();
    VirtualDelay delay;
    Observer observer;
    ShowCounter counter;
    qApp->installEventFilter(&counter);
    const std::vector<std::string> arguments{"-id:VEN_8086&DEV_2415", "-s"};
    EXPECT_EQ(korrin::run(arguments, {testsupport::sandbox().root, delay, &observer}), 0);
    qApp->removeEventFilter(&counter);

    EXPECT_EQ(counter.shows, 0);
    EXPECT_EQ(observer.steps, (std::vector<int>{5, 5, 6, 7, 100}));
    // The silent run asks for the same wait, though it has no window to hold open.
    EXPECT_EQ(delay.waits, (std::vector<std::chrono::milliseconds>{1000ms}));
    EXPECT_FALSE(fs::exists(testsupport::sandbox().root / "INF" / "OTHER" / "DRIVER.INF"));
}
