// The control panel applet and a running companion in one process: the sheet's opening and
// closing and the General page's tray box reach the companion through its port.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTest>

#include "applet_fixture.h"
#include "platform/registry.h"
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

} // namespace
