// The control panel applet and a running companion in one process: the sheet's opening and
// closing and the General page's tray box reach the companion through its port, and a companion
// started while a sheet is open finds that sheet.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTest>

#include "applet_fixture.h"
#include "platform/registry.h"
#include "recorded_desktop.h"
#include "tonvane_prop_sheet.h"
#include "tray_companion.h"
#include "wait_for.h"

using branteltest::waitFor;

namespace {

struct CompanionAndSheet {
    explicit CompanionAndSheet()
        : a(applettest::machinePath("default")),
          companion(platform::messages::MessagePort(brantel::kPortName), showIcon(), {})
    {
    }
    static bool showIcon()
    {
        platform::Registry registry;
        return brantel::readShowIcon(registry);
    }
    void openSheet()
    {
        EXPECT_EQ(a.send(cpl::CPL_INIT), 1);
        sheet = std::make_unique<zelmora::CTonvanePropSheet>(a.applet.context(), "caption");
        sheet->create();
        sheet->show();
        sheet->setActivePage(sheet->indexOf(sheet->m_generalPage));
    }
    QCheckBox* showIconBox() const { return sheet->m_generalPage.control<QCheckBox>(1009); }

    applettest::AppletOnMachine a;
    brantel::TrayCompanion companion;
    std::unique_ptr<zelmora::CTonvanePropSheet> sheet;
};

TEST(BrantelWithApplet, SheetAndTrayBoxReachTheCompanion)
{
    CompanionAndSheet c;
    ASSERT_TRUE(c.companion.icon().isVisible());
    c.openSheet();
    const std::uint64_t window = c.sheet->windowHandle();
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(waitFor([&] { return c.companion.state().sheet() == window; }));

    QCheckBox* box = c.showIconBox();
    ASSERT_TRUE(box);
    ASSERT_TRUE(box->isChecked()) << "the page sees the companion running";
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return !c.companion.icon().isVisible(); }));

    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_TRUE(waitFor([&] { return c.companion.icon().isVisible(); }));

    c.sheet->destroyWindow();
    EXPECT_TRUE(waitFor([&] { return c.companion.state().sheet() == 0; }));
}

TEST(BrantelWithApplet, AHiddenIconStaysHiddenForTheNextCompanion)
{
    {
        CompanionAndSheet first;
        first.openSheet();
        QTest::mouseClick(first.showIconBox(), Qt::LeftButton);
        EXPECT_TRUE(waitFor([&] { return !first.companion.icon().isVisible(); }));
        first.sheet->destroyWindow();
    }
    CompanionAndSheet next;
    EXPECT_FALSE(next.companion.icon().isVisible()) << "started from the stored setting";
    next.openSheet();
    EXPECT_FALSE(next.showIconBox()->isChecked());
    QTest::mouseClick(next.showIconBox(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return next.companion.icon().isVisible(); }));
    next.sheet->destroyWindow();
}

// A click on the icon of a companion started after the control panel brings that sheet to the
// front instead of opening a second one; once the sheet has closed, a companion started then finds
// none and opens the control panel.
TEST(BrantelWithApplet, ACompanionStartedLaterRaisesTheSheetAlreadyOpen)
{
    applettest::AppletOnMachine a(applettest::machinePath("default"));
    ASSERT_EQ(a.send(cpl::CPL_INIT), 1);
    auto sheet = std::make_unique<zelmora::CTonvanePropSheet>(a.applet.context(), "caption");
    sheet->create();
    sheet->show();
    const std::uint64_t window = sheet->windowHandle();
    ASSERT_NE(window, 0u);

    struct Case {
        const char* what;
        bool sheetOpen;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"sheet open before the companion", true, {"raise " + std::to_string(window)}},
        {"sheet closed before the companion", false, {"control panel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.sheetOpen)
            sheet->destroyWindow();
        branteltest::RecordedDesktop desktop;
        brantel::TrayCompanion companion(platform::messages::MessagePort(brantel::kPortName), true,
                                         desktop.actions());
        if (c.sheetOpen) {
            ASSERT_TRUE(waitFor([&] { return companion.state().sheet() == window; }));
        }
        Q_EMIT companion.icon().activated(QSystemTrayIcon::Trigger);
        EXPECT_EQ(desktop.calls, c.calls);
    }
}

} // namespace
