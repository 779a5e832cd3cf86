// The simulated CD drive as a program sees it: the platform's CD device on the simulated driver's
// drive, playing on a virtual clock. The door and the disc are changed from outside through the
// driver's control channel while the device is open.

#include <poll.h>

#include <fstream>
#include <iterator>

#include "platform/cdaudio.h"
#include "platform/virtual_clock.h"
#include "transport_support.h"

namespace platform {
// Plays discs through the platform's CD device against a running simulated driver and checks
// modes, positions and end-of-play notices. Tests change the door and disc over the control
// channel, while the already open device is asked again and must report the new state. Time moves
// only when a test advances the virtual clock, except in the real-time test near the end. A
// finished play makes the notice descriptor readable, and dispatching then hands the completions
// to a handler that collects them. This printer stands in the completion's own namespace because
// GoogleTest finds it by argument type; without it a failed comparison would show raw bytes.
void PrintTo(const CdCompletion& c, std::ostream* out)
{
    *out << "{device " << c.device << ", notice " << static_cast<int>(c.notice) << "}";
}
} // namespace platform

namespace {

using namespace std::chrono_literals;
using namespace transporttest;
using platform::CdCompletion;
using platform::CdMode;
using platform::CdNotice;
namespace cd = platform::cd;

std::string discText(const std::string& name)
{
    std::ifstream in(fs::path(OSTREL_SOURCE_DIR) / "sim" / "discs" / (name + ".json"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Packs a track and a time within that track: tmsf(2, 4, 0) is four minutes into track 2.
std::uint32_t tmsf(std::uint8_t t, std::uint8_t m, std::uint8_t s, std::uint8_t f = 0)
{
    return cd::pack(cd::Tmsf{t, m, s, f});
}

// Packs a time without a track, used both for track lengths and for addresses counted from the
// start of the disc.
std::uint32_t msf(std::uint8_t m, std::uint8_t s, std::uint8_t f = 0)
{
    return cd::pack(cd::Msf{m, s, f});
}

// The time `n` frames take, rounded up to the clock's tick.
constexpr std::chrono::milliseconds frames(std::int64_t n)
{
    // Adding 74 before dividing by 75 rounds up. 37 frames take 493.3 ms and give 494; rounded
    // down, the clock would stop just before frame 37 and the position would read 36. Whole
    // seconds stay exact: 75 frames give 1000 ms.
    return std::chrono::milliseconds((n * 1000 + 74) / 75);
}

// The members' order matters: the clock is declared before the audio object built on it, and so
// outlives it.
class CdSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        audio->setNoticeHandler([this](const CdCompletion& c) { notices.push_back(c); });
    }

    void insert(const std::string& disc)
    {
        // A failed ASSERT leaves only this helper, not the test that called it; the test runs on,
        // already marked as failed.
        ASSERT_EQ(running.server.control({{"op", "cd-insert"}, {"text", discText(disc)}})["ok"], true);
    }
    void drive(const char* op) { ASSERT_EQ(running.server.control({{"op", op}})["ok"], true); }

    std::unique_ptr<platform::CdDevice> openTmsf()
    {
        // The open may fail, so null is passed on for the caller to check. The format is set here
        // because a newly opened device addresses in MSF.
        auto device = audio->open();
        if (device)
            device->setTimeFormat(platform::CdTimeFormat::Tmsf);
        return device;
    }

    bool due() const
    {
        // A zero timeout makes this a mere look: it neither waits nor takes the notice, so a later
        // dispatch() still delivers it.
        pollfd p{audio->noticeDescriptor(), POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    }

    // The notices due now.
    std::vector<CdCompletion> dispatch()
    {
        // Emptied first, so the result holds just what arrived since the last call. Dispatching
        // depends on the descriptor being readable, hence a notice that fails to signal it counts
        // as missing.
        notices.clear();
        if (due())
            audio->dispatchNotices();
        return notices;
    }

    RunningServer running; // the default machine: a closed, empty drive
    platform::VirtualClock clock;
    std::unique_ptr<platform::CdAudio> audio =
        platform::makeSimulatedCdAudio(testsupport::sandbox().runtime, clock);
    std::vector<CdCompletion> notices;
};

using Notices = std::vector<CdCompletion>;

TEST_F(CdSim, OpenFailsWithoutADriveOrADisc)
{
    // The same audio object is used for every open in this test, so each attempt has to look at
    // the drive afresh.
    EXPECT_FALSE(audio->open()) << "an empty tray";
    insert("twelve-tracks");
    drive("cd-eject");
    EXPECT_FALSE(audio->open()) << "the door is open";
    drive("cd-close");
    EXPECT_TRUE(audio->open());

    running.server.stop();
    EXPECT_FALSE(audio->open()) << "no simulated driver";

    RunningServer withoutDrive("mixer-none");
    // The driver is running and answers here, so the failed open that follows comes from the
    // absent drive and not from an absent driver.
    EXPECT_FALSE(withoutDrive.server.control({{"op", "cd-status"}})["ok"]);
    EXPECT_FALSE(audio->open()) << "a machine without a drive";
}

TEST_F(CdSim, TwelveTrackDiscInsertedDoorOpenedAndClosedAgain)
{
    insert("twelve-tracks");
    auto device = openTmsf();
    ASSERT_TRUE(device);
    EXPECT_TRUE(device->mediaPresent());
    EXPECT_EQ(device->trackCount(), 12u);
    EXPECT_EQ(device->mode(), CdMode::Stopped);
    // Lengths come back as plain minutes, seconds and frames although the device is set to TMSF.
    EXPECT_EQ(device->trackLength(1), msf(3, 10));
    EXPECT_EQ(device->trackLength(11), msf(2, 59, 74));
    EXPECT_EQ(device->trackLength(12), msf(7, 20));
    // Tracks count from 1 to 12; a number outside that range gives no value.
    EXPECT_FALSE(device->trackLength(13));
    EXPECT_FALSE(device->trackLength(0));

    drive("cd-eject");
    EXPECT_EQ(device->mode(), CdMode::Open);
    EXPECT_FALSE(device->mediaPresent());
    EXPECT_FALSE(device->trackCount());
    EXPECT_FALSE(device->play(tmsf(1, 0, 0), tmsf(1, 3, 10))) << "nothing plays with the door open";

    drive("cd-close");
    EXPECT_EQ(device->mode(), CdMode::Stopped);
    EXPECT_TRUE(device->mediaPresent());
    EXPECT_EQ(device->trackCount(), 12u);

    drive("cd-remove");
    // Removing the disc leaves the door open, so it must be closed before the mode can show an
    // empty drive as NotReady.
    drive("cd-close");
    EXPECT_EQ(device->mode(), CdMode::NotReady);
    EXPECT_FALSE(device->mediaPresent());
    EXPECT_TRUE(dispatch().empty()) << "no play, no notice";
}

TEST_F(CdSim, PlayEndsSuccessfullyWhenTheClockPassesItsEnd)
{
    insert("twelve-tracks");
    auto device = openTmsf();
    ASSERT_TRUE(device);
    // Track 2 (4:10) from 4:00 to its end point.
    ASSERT_TRUE(device->play(tmsf(2, 4, 0), cd::trackEnd(2, *device->trackLength(2))));
    EXPECT_EQ(device->mode(), CdMode::Playing);
    clock.advance(5s + frames(37));
    EXPECT_EQ(device->position(), tmsf(2, 4, 5, 37));
    // Brings the total to 9999 ms: 5494 have passed, and 10000 - 5494 - 1 = 4505 are added. The
    // next advance of 1 ms reaches the end.
    clock.advance(10s - (5s + frames(37)) - 1ms);
    EXPECT_FALSE(due()) << "one tick before the end";
    EXPECT_EQ(device->mode(), CdMode::Playing);
    clock.advance(1ms);
    EXPECT_EQ(dispatch(), (Notices{{device->id(), CdNotice::Successful}}));
    EXPECT_EQ(device->mode(), CdMode::Stopped);
    EXPECT_EQ(device->position(), tmsf(3, 0, 0)) << "the end of track 2 is the start of track 3";
    clock.advance(1h);
    EXPECT_TRUE(dispatch().empty()) << "one notice per play";
}

TEST_F(CdSim, ReplacedStoppedAndClosedPlaysSayWhy)
{
    insert("twelve-tracks");
    auto device = openTmsf();
    ASSERT_TRUE(device);
    // Kept apart because the device is destroyed further down, while its last notice still carries
    // this id.
    const std::uint32_t id = device->id();
    ASSERT_TRUE(device->play(tmsf(1, 0, 0), tmsf(1, 3, 10)));
    clock.advance(10s);
    // Every play ends with its own notice, so the replaced one reports Superseded while the new
    // one runs from 2:00.
    ASSERT_TRUE(device->play(tmsf(1, 2, 0), tmsf(1, 3, 10))) << "a skip replaces the play";
    EXPECT_EQ(dispatch(), (Notices{{id, CdNotice::Superseded}}));
    EXPECT_EQ(device->position(), tmsf(1, 2, 0));

    ASSERT_TRUE(device->stop());
    EXPECT_EQ(dispatch(), (Notices{{id, CdNotice::Aborted}}));
    EXPECT_EQ(device->mode(), CdMode::Stopped);
    ASSERT_TRUE(device->stop());
    EXPECT_TRUE(dispatch().empty()) << "stopping a stopped drive ends no play";

    ASSERT_TRUE(device->play(tmsf(3, 0, 0), tmsf(3, 3, 50)));
    // Closing the device ends its play, and the notice is still delivered through the audio object
    // after the device is gone.
    device.reset();
    EXPECT_EQ(dispatch(), (Notices{{id, CdNotice::Aborted}})) << "closing aborts, with the old id";

    auto next = openTmsf();
    ASSERT_TRUE(next);
    // A new id on each opening lets a late notice from the old device be told from one of the new.
    EXPECT_NE(next->id(), id);
    EXPECT_NE(next->id(), 0u);
}

TEST_F(CdSim, PauseHoldsThePositionAndResumePlaysTheRest)
{
    insert("twelve-tracks");
    auto device = openTmsf();
    ASSERT_TRUE(device);
    const std::uint32_t end = cd::trackEnd(1, *device->trackLength(1)); // 3:10
    ASSERT_TRUE(device->play(tmsf(1, 2, 0), end));
    clock.advance(30s);
    ASSERT_TRUE(device->pause());
    EXPECT_EQ(device->mode(), CdMode::Paused);
    clock.advance(10min);
    EXPECT_EQ(device->position(), tmsf(1, 2, 30));
    EXPECT_TRUE(dispatch().empty()) << "a paused play has not ended";

    // playTo() starts from the held position, 2:30, but counts as a new play, so the paused one
    // ends as Superseded.
    ASSERT_TRUE(device->playTo(end));
    EXPECT_EQ(dispatch(), (Notices{{device->id(), CdNotice::Superseded}})) << "the paused play";
    EXPECT_EQ(device->mode(), CdMode::Playing);
    // From 2:30 to 3:10 leaves 40 seconds; the ten minutes spent paused do not count.
    clock.advance(40s - 1ms);
    EXPECT_TRUE(dispatch().empty());
    clock.advance(1ms);
    EXPECT_EQ(dispatch(), (Notices{{device->id(), CdNotice::Successful}}));
}

TEST_F(CdSim, APlayFromItsEndPointSucceedsAtOnce)
{
    insert("twelve-tracks");
    auto device = openTmsf();
    ASSERT_TRUE(device);
    const std::uint32_t end = cd::trackEnd(1, *device->trackLength(1));
    ASSERT_TRUE(device->play(tmsf(1, 1, 0), end));
    // Start and end are equal, so the play is over as it begins. Nothing is dispatched between the
    // two plays: both notices wait and must come out in the order they arose.
    ASSERT_TRUE(device->play(end, end)); // a skip forward within the last 20 seconds
    EXPECT_EQ(dispatch(),
              (Notices{{device->id(), CdNotice::Superseded}, {device->id(), CdNotice::Successful}}));
}

TEST_F(CdSim, RefusedPlaysLeaveTheRunningOneAlone)
{
    insert("twelve-tracks");
    auto device = openTmsf();
    ASSERT_TRUE(device);
    ASSERT_TRUE(device->play(tmsf(4, 0, 0), tmsf(4, 2, 41, 37)));
    // Each pair breaks one rule. Track 12 is 7:20 long, so the last pair ends a single frame
    // beyond the disc.
    const std::uint32_t refused[][2] = {
        {tmsf(0, 0, 0), tmsf(1, 3, 10)},      // track 0
        {tmsf(13, 0, 0), tmsf(13, 1, 0)},     // no track 13
        {tmsf(1, 2, 0), tmsf(1, 1, 0)},       // the end before the start
        {tmsf(12, 0, 0), tmsf(12, 7, 20, 1)}, // past the lead-out
    };
    for (const auto& r : refused)
        EXPECT_FALSE(device->play(r[0], r[1])) << std::hex << r[0] << " " << r[1];
    EXPECT_TRUE(dispatch().empty());
    EXPECT_EQ(device->mode(), CdMode::Playing);
    // The full length of the play that was running, 2:41:37. It ends on its first schedule, which
    // shows that no refused call restarted or moved it.
    clock.advance(2min + 41s + frames(37));
    EXPECT_EQ(dispatch(), (Notices{{device->id(), CdNotice::Successful}}));
}

TEST_F(CdSim, TheDiscGoingAwayEndsThePlayWithAFailure)
{
    insert("twelve-tracks");
    auto device = openTmsf();
    ASSERT_TRUE(device);
    ASSERT_TRUE(device->play(tmsf(1, 0, 0), tmsf(1, 3, 10)));
    drive("cd-eject");
    // The device is not asked anything between the two commands, so at its next look the door is
    // closed and the same disc is in place. The play must still be reported as failed.
    drive("cd-close"); // the same disc back, but the play cannot have gone on
    // Four minutes go past the play's end at 3:10, where a play wrongly kept alive would report
    // Successful.
    clock.advance(4min);
    EXPECT_EQ(dispatch(), (Notices{{device->id(), CdNotice::Failure}}));

    ASSERT_TRUE(device->play(tmsf(1, 0, 0), tmsf(1, 3, 10)));
    // Replacing the disc ends the play too, without the door being opened first.
    insert("short-tracks");
    EXPECT_EQ(device->mode(), CdMode::Stopped);
    EXPECT_EQ(dispatch(), (Notices{{device->id(), CdNotice::Failure}}));
    EXPECT_EQ(device->trackCount(), 3u);
}

TEST_F(CdSim, AddressesInMsfUntilTmsfIsSet)
{
    insert("twelve-tracks");
    auto device = audio->open();
    ASSERT_TRUE(device);
    EXPECT_EQ(device->timeFormat(), platform::CdTimeFormat::Msf);
    EXPECT_EQ(device->position(), msf(0, 2)) << "track 1 starts after the lead-in";
    // Track 1 starts at 0:02 and lasts 3:10, so track 2 starts at 3:12 on the disc.
    ASSERT_TRUE(device->play(msf(3, 12), msf(3, 13))); // the first second of track 2
    // Changing the format during a play affects only how addresses are expressed: the same place
    // reads 3:12 in MSF and 0:00 of track 2 in TMSF.
    device->setTimeFormat(platform::CdTimeFormat::Tmsf);
    EXPECT_EQ(device->position(), tmsf(2, 0, 0));
    clock.advance(1s);
    EXPECT_EQ(dispatch(), (Notices{{device->id(), CdNotice::Successful}}));
    EXPECT_EQ(device->position(), tmsf(2, 0, 1));
}

// Run by hand the drive plays in real time: the notice descriptor wakes the event loop when the
// play's end comes.
TEST(CdRealTime, TheEndOfAPlayWakesTheLoop)
{
    RunningServer running;
    ASSERT_EQ(running.server.control({{"op", "cd-insert"}, {"text", discText("short-tracks")}})["ok"], true);
    // Built without a clock, so this drive runs on real time.
    auto audio = platform::makeSimulatedCdAudio(testsupport::sandbox().runtime);
    std::vector<CdCompletion> notices;
    audio->setNoticeHandler([&](const CdCompletion& c) { notices.push_back(c); });
    auto device = audio->open();
    ASSERT_TRUE(device);
    device->setTimeFormat(platform::CdTimeFormat::Tmsf);
    ASSERT_TRUE(device->play(tmsf(2, 0, 0), tmsf(2, 0, 0, 8))); // about a tenth of a second
    pollfd p{audio->noticeDescriptor(), POLLIN, 0};
    // The wait is bounded: after 10 seconds without a wake-up the loop ends and the comparison
    // below fails instead of hanging.
    while (notices.empty() && ::poll(&p, 1, 10000) == 1)
        audio->dispatchNotices();
    EXPECT_EQ(notices, (Notices{{device->id(), CdNotice::Successful}}));
    EXPECT_EQ(device->position(), tmsf(2, 0, 0, 8));
}

TEST(CdChoice, OstrelCdDriveChoosesTheDrive)
{
    // A path that is no drive: open fails, whatever the simulated driver has.
    RunningServer running;
    // With a disc in the simulated drive an open there would succeed, so a failed open below shows
    // that the named path was used without falling back.
    ASSERT_EQ(running.server.control({{"op", "cd-insert"}, {"text", discText("short-tracks")}})["ok"], true);
    const struct {
        const char* value;
        bool opens;
    } cases[] = {{"sim", true}, {"", true}, {"/dev/null", false}, {"/nonexistent/cdrom", false}};
    for (const auto& c : cases) {
        ::setenv("OSTREL_CD_DRIVE", c.value, 1);
        // The variable is set first and a new audio object is made for each value, so no case
        // reuses an earlier choice.
        EXPECT_EQ(platform::makeCdAudio()->open() != nullptr, c.opens) << "OSTREL_CD_DRIVE=" << c.value;
    }
    ::unsetenv("OSTREL_CD_DRIVE");
}

} // namespace
