// CSpdifInPage against the simulated driver and its mixer: the status fields from the status
// word, "Auto Lock" with the receiver locking on the relock and the settle wait before the
// refresh (on a virtual clock), the monitor switch with snap-back, and the monitor switched by
// another program.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "device_pages_fixture.h"

using applettest::machinePath;
using devicepages::processEventsUntil;
using devicepages::SheetOnMachine;
using drvctl::PROPSETID_Ostrel_Codec;
using zelmora::CSpdifInPage;

namespace {

// Drives the S/PDIF page on a simulated machine and compares its three labels and its monitor box
// with what the driver and the mixer hold. The simulator's control calls prepare the input, show()
// opens the page, and clicks or another program then bring the changes. The page's requests land
// in the driver's log, which gives the order of relock and status read. The virtual clock notes
// the length of that log at each pause, so the wait can be placed between the two without real
// time passing.
constexpr std::uint32_t kRelockId = 2;
constexpr std::uint32_t kStatusId = 3;

// Virtual time: each pause moves it on by a millisecond and notes how many property requests
// the driver had answered by then.
struct VirtualClock final : zelmora::SettleClock {
    explicit VirtualClock(sim::DriverServer& server) : server(server) {}
    std::int64_t now() override { return time; }
    void pause() override
    {
        // Time is in units of 100 ns, so 10000 is one millisecond. A wait that must pass 500000
        // units takes 51 pauses: fifty add up to 500000 exactly, which is not yet more.
        time += 10000;
        requestsAtPause.push_back(server.requestLog().size());
    }

    sim::DriverServer& server;
    std::int64_t time = 1'000'000'000;
    std::vector<std::size_t> requestsAtPause;
};

// A status word is set before show(), because the page reads it when it opens. show() also fills
// page, monitor and autoLock, which are null until then, so fields() and monitorValue() may be
// called only after it.
struct SpdifPage {
    explicit SpdifPage(const std::filesystem::path& machine,
                       std::optional<std::uint32_t> status = std::nullopt)
        : s(machine), clock(s.a.server)
    {
        if (status) {
            EXPECT_TRUE(s.a.server.control({{"op", "spdif-status"}, {"value", *status}})["ok"].get<bool>());
        }
        s.sheet->m_spdifInPage.setSettleClock(clock);
    }
    CSpdifInPage& show()
    {
        page = &s.show(s.sheet->m_spdifInPage);
        monitor = page->control<QCheckBox>(CSpdifInPage::kMonitorId);
        autoLock = page->control<QPushButton>(CSpdifInPage::kAutoLockId);
        return *page;
    }
    QStringList fields() const
    {
        return {page->control<QLabel>(CSpdifInPage::kStatusId)->text(),
                page->control<QLabel>(CSpdifInPage::kRateId)->text(),
                page->control<QLabel>(CSpdifInPage::kCopyId)->text()};
    }
    std::uint32_t monitorValue() { return s.mixerValue(page->m_spdifControl.control.controlId); }

    SheetOnMachine s;
    VirtualClock clock;
    CSpdifInPage* page = nullptr;
    QCheckBox* monitor = nullptr;
    QPushButton* autoLock = nullptr;
};

TEST(SpdifInPage, StatusFieldsFromTheStatusWord)
{
    // Three parts of the word count here: 0x40000000 for the lock, the hex digit below it for the
    // rate (0, 2 and 3 have names) and 0x00000002 for the copy text. 0xBFFFFFFD is everything
    // except 0x40000000 and 0x00000002, so no other bit may alter a field.
    const struct {
        std::uint32_t status;
        QStringList fields;
    } cases[] = {
        {0x40000000, {"Lock", "44.1KHz", ""}},
        {0x42000002, {"Lock", "48KHz", "No Copy"}},
        {0x43000000, {"Lock", "32KHz", ""}},
        {0x41000000, {"Lock", "-----", ""}}, // a rate code without a name
        {0x4F000000, {"Lock", "-----", ""}},
        {0x02000002, {"Unlock", "-----", "No Copy"}}, // not locked: the rate bits mean nothing
        {0x00000000, {"Unlock", "-----", ""}},
        {0xBFFFFFFD, {"Unlock", "-----", ""}}, // every other bit set
    };
    for (const auto& c : cases) {
        SpdifPage p(machinePath("default"), c.status);
        p.show();
        EXPECT_EQ(p.fields(), c.fields) << std::hex << c.status;
    }
}

TEST(SpdifInPage, WithTheDriverGoneTheStatusReadsUnlockAndTheMonitorIsDisabled)
{
    SpdifPage p(machinePath("default"));
    p.s.unplugDriver();
    p.show();
    // Not the same as a status word of zero, which gives five dashes and an empty copy field: a
    // failed read has its own texts.
    EXPECT_EQ(p.fields(), QStringList({"Unlock", "---", "No Copy"}));
    EXPECT_FALSE(p.monitor->isEnabled());
}

TEST(SpdifInPage, AutoLockShowsTheInputLockedAfterTheSettleWait)
{
    SpdifPage p(machinePath("default"));
    ASSERT_TRUE(
        p.s.a.server
            .control({{"op", "spdif-lock"}, {"rate", 44100}, {"noCopy", true}, {"when", "relock"}})["ok"]
            .get<bool>());
    p.show();
    EXPECT_EQ(p.fields(), QStringList({"Unlock", "-----", ""}));
    // Drops the requests the page made while opening, so the counts noted during the wait start
    // from the relock.
    p.s.a.server.clearRequestLog();

    QTest::mouseClick(p.autoLock, Qt::LeftButton);

    EXPECT_EQ(p.fields(), QStringList({"Lock", "44.1KHz", "No Copy"}));
    const auto requests = p.s.requests(PROPSETID_Ostrel_Codec);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].id, kRelockId);
    EXPECT_EQ(requests[0].direction, sim::Direction::Set);
    EXPECT_EQ(requests[1].id, kStatusId);
    EXPECT_EQ(requests[1].direction, sim::Direction::Get);
    // The status is read only once more than 50 ms (500000 units of 100 ns) have passed.
    EXPECT_EQ(p.clock.requestsAtPause.size(), 51u);
    // A count of 1 at each pause puts the relock before the wait and the status read after it; a
    // read made too early would show as 2.
    for (std::size_t n : p.clock.requestsAtPause)
        EXPECT_EQ(n, 1u) << "only the relock went out while waiting";
}

TEST(SpdifInPage, AutoLockTwiceWaitsAndRefreshesTwice)
{
    SpdifPage p(machinePath("default")); // default locks at 48 kHz on a relock
    p.show();
    p.s.a.server.clearRequestLog();

    QTest::mouseClick(p.autoLock, Qt::LeftButton);
    EXPECT_EQ(p.fields(), QStringList({"Lock", "48KHz", ""}));
    ASSERT_TRUE(p.s.a.server.control({{"op", "spdif-unlock"}})["ok"].get<bool>());
    QTest::mouseClick(p.autoLock, Qt::LeftButton);
    EXPECT_EQ(p.fields(), QStringList({"Unlock", "-----", ""}));

    std::vector<std::uint32_t> ids;
    for (const auto& r : p.s.requests(PROPSETID_Ostrel_Codec))
        ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{kRelockId, kStatusId, kRelockId, kStatusId}));
    // Two waits of 51 pauses. ASSERT, since front() and back() need a filled vector. The first
    // wait has seen one request; the last has seen relock, status and relock, so 3.
    ASSERT_EQ(p.clock.requestsAtPause.size(), 102u) << "each click its own full wait";
    EXPECT_EQ(p.clock.requestsAtPause.front(), 1u);
    EXPECT_EQ(p.clock.requestsAtPause.back(), 3u);
}

TEST(SpdifInPage, TheMonitorSwitchGoesToTheMixerAndSnapsBackWhenRefused)
{
    SpdifPage p(machinePath("default"));
    // A change reaching the page before its window exists has nothing to update.
    p.s.sheet->m_spdifInPage.OnMixerControlChange(0,
                                                  p.s.sheet->m_spdifInPage.m_spdifControl.control.controlId);
    p.show();
    ASSERT_TRUE(p.monitor->isEnabled());
    ASSERT_FALSE(p.monitor->isChecked());
    const QString caption = p.monitor->text();

    QTest::mouseClick(p.monitor, Qt::LeftButton);
    EXPECT_EQ(p.monitorValue(), 1u);
    EXPECT_TRUE(p.monitor->isChecked());
    QTest::mouseClick(p.monitor, Qt::LeftButton);
    EXPECT_EQ(p.monitorValue(), 0u);
    QTest::mouseClick(p.monitor, Qt::LeftButton);
    // The refused click needs a box that is on: it asks for off, and only the page putting it back
    // leaves it checked.
    ASSERT_TRUE(p.monitor->isChecked());

    p.s.unplugDriver();
    QTest::mouseClick(p.monitor, Qt::LeftButton);
    EXPECT_TRUE(p.monitor->isChecked()) << "the mixer refused: it stays on";
    EXPECT_EQ(p.monitor->text(), caption);
}

TEST(SpdifInPage, TheMonitorSwitchedByAnotherProgramShowsOnTheOpenPage)
{
    SpdifPage p(machinePath("default"));
    p.show();
    const auto run = [](const char* state) {
        QProcess ostrelctl;
        ostrelctl.start(QString::fromUtf8(OSTREL_BIN_DIR "/ostrelctl"), {"spdif-monitor", state});
        EXPECT_TRUE(ostrelctl.waitForFinished(10000));
        EXPECT_EQ(ostrelctl.exitCode(), 0) << ostrelctl.readAllStandardError().toStdString();
    };
    // The program has finished when run returns, but the open page shows the change only once the
    // event loop has delivered it.
    run("on");
    EXPECT_TRUE(processEventsUntil([&] { return p.monitor->isChecked(); }));
    run("off");
    EXPECT_TRUE(processEventsUntil([&] { return !p.monitor->isChecked(); }));
    EXPECT_EQ(p.page->mixerChangesSeen(), 2);
}

} // namespace
