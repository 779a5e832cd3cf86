// The open sheet while the driver's process is killed and a new one starts in its place: while
// the driver is away a jack or monitor switch the user clicks snaps back to what was last read;
// once the new driver serves, the pages show what it really holds, hear of changes another
// program makes, and their own clicks reach it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "button_caption.h"
#include "device_pages_fixture.h"
#include "spawned_daemon.h"

using applettest::machinePath;
using devicepages::processEventsUntil;
using zelmora::CSpdifInPage;
using zelmora::CSpkCfgPage;

namespace {

void ostrelctl(const QStringList& args)
{
    QProcess program;
    program.start(QString::fromUtf8(OSTREL_BIN_DIR "/ostrelctl"), args);
    EXPECT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
}

// The applet over a nubrexd process, with the SPDIF-In and Speaker Configuration pages shown.
struct SheetOverDaemon {
    SheetOverDaemon()
    {
        EXPECT_TRUE(driver.start()) << driver.output();
        EXPECT_EQ(applet.CPlApplet(0, cpl::CPL_INIT, 0, 0), 1);
        sheet = std::make_unique<zelmora::CTonvanePropSheet>(applet.context(), "caption");
        sheet->create();
        sheet->setActivePage(sheet->indexOf(sheet->m_spdifInPage));
        sheet->setActivePage(sheet->indexOf(sheet->m_spkCfgPage));
        monitor = sheet->m_spdifInPage.control<QCheckBox>(CSpdifInPage::kMonitorId);
        lineIn = sheet->m_spkCfgPage.control<QPushButton>(CSpkCfgPage::kLineInJackId);
        mic = sheet->m_spkCfgPage.control<QPushButton>(CSpkCfgPage::kMicJackId);
    }
    ~SheetOverDaemon() { sheet->destroyWindow(); }

    // The driver's value of a mixer control, read through a mixer handle of its own.
    std::uint32_t driverValue(const drvctl::MixerControlDescription& control)
    {
        auto handle = mixers->open(applet.context().mixer.mixerId(), nullptr);
        auto values = handle ? handle.value->values(control.control.controlId, 1, 0)
                             : platform::MixerOutcome<std::vector<std::uint32_t>>{};
        EXPECT_TRUE(values.ok());
        return values.ok() ? values.value.at(0) : 0xDEADu;
    }

    testsupport::SpawnedDaemon driver{machinePath("default"), testsupport::sandbox().root / "state-1.json"};
    std::unique_ptr<platform::Devices> devices =
        platform::makeRuntimeDirDevices(testsupport::sandbox().runtime);
    std::unique_ptr<platform::Mixers> mixers = platform::makeRuntimeDirMixers(testsupport::sandbox().runtime);
    platform::directx::ConfiguredDirectXPresence directx{{}};
    ui::ScriptedServices scripted;
    zelmora::Applet applet{*devices, *mixers, directx, scripted.services()};
    std::unique_ptr<zelmora::CTonvanePropSheet> sheet;
    QCheckBox* monitor = nullptr;
    QPushButton* lineIn = nullptr;
    QPushButton* mic = nullptr;
};

TEST(SheetAcrossADriverRestart, SwitchesSnapBackWhileAwayAndFollowTheNewDriver)
{
    if (!std::filesystem::exists(testsupport::SpawnedDaemon::program()))
        GTEST_SKIP() << "nubrexd is not built";
    SheetOverDaemon s;
    ostrelctl({"spdif-monitor", "on"});
    ASSERT_TRUE(processEventsUntil([&] { return s.monitor->isChecked(); }));
    ASSERT_FALSE(s.mic->isChecked());

    // The driver's process dies. Clicks cannot reach it: each switch shows what was last read.
    ASSERT_TRUE(s.driver.kill(SIGKILL));
    QTest::mouseClick(s.mic, Qt::LeftButton);
    EXPECT_FALSE(s.mic->isChecked());
    EXPECT_EQ(zelmora::unwrappedCaption(*s.mic), "Mic In");
    QTest::mouseClick(s.monitor, Qt::LeftButton);
    EXPECT_TRUE(s.monitor->isChecked());

    // A new driver starts on fresh hardware (another state file): its monitor is off. The open
    // page shows that rather than the value the old driver had.
    s.driver.setStateFile(testsupport::sandbox().root / "state-2.json");
    ASSERT_TRUE(s.driver.start()) << s.driver.output();
    EXPECT_TRUE(processEventsUntil([&] { return !s.monitor->isChecked(); }))
        << "the page still shows the old driver's monitor";

    // Changes made by another program reach the open pages again.
    ostrelctl({"jack", "line-in", "output"});
    EXPECT_TRUE(processEventsUntil([&] { return s.lineIn->isChecked(); }));
    EXPECT_EQ(zelmora::unwrappedCaption(*s.lineIn), "Rear Speaker Out");

    // And the pages' own clicks reach the new driver.
    QTest::mouseClick(s.mic, Qt::LeftButton);
    EXPECT_TRUE(s.mic->isChecked());
    EXPECT_EQ(zelmora::unwrappedCaption(*s.mic), "Center/Subwoofer Speaker Out");
    EXPECT_EQ(s.driverValue(s.sheet->m_spkCfgPage.m_centerControl), 1u);
    QTest::mouseClick(s.monitor, Qt::LeftButton);
    EXPECT_TRUE(s.monitor->isChecked());
    EXPECT_EQ(s.driverValue(s.sheet->m_spdifInPage.m_spdifControl), 1u);
}

} // namespace
