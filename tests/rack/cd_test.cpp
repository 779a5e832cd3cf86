// Audio-CD tracks on the simulated drive and virtual clock: the disc scan, the automatic step at
// the end of a track, and the 20-second skip and seek arithmetic on track-relative times.

#include <fstream>
#include <iterator>

#include "button_ids.h"
#include "platform/cd_time.h"
#include "playing_rack.h"

namespace {

using racktest::PlayingRack;
namespace button = tumbel::button;

std::string discText(const std::string& name)
{
    std::ifstream in(std::filesystem::path(OSTREL_SOURCE_DIR) / "sim/discs" / (name + ".json"));
    return {std::istreambuf_iterator<char>(in), {}};
}

class Cd : public ::testing::Test {
protected:
    void SetUp() override { rack.start(); }
    void drive(const std::string& op, const std::string& disc = {})
    {
        nlohmann::json command = {{"op", op}};
        if (!disc.empty())
            command["text"] = discText(disc);
        ASSERT_EQ(rack.rack.server.control(command)["ok"], true) << op;
    }
    // The disc's tracks as the playlist, by the scan.
    void scanDisc()
    {
        drive("cd-insert", "twelve-tracks");
        rack.playback().setDiscScan(true);
        rack.view().OnTick();
        ASSERT_EQ(rack.playback().entries().size(), 12u);
        rack.playback().setDiscScan(false);
    }
    // Track-relative minutes and seconds of the drive's position, as the panel shows them.
    std::pair<int, int> shownTime() { return rack.view().playingTime(); }
    PlayingRack rack;
};

TEST_F(Cd, TheScanListsAnInsertedDiscAfterTheListAndAnOpenDoorTakesEveryTrackOut)
{
    const std::string song = PlayingRack::media("song.json", 5);
    rack.list({song});
    rack.playback().setDiscScan(true);
    rack.view().OnTick();
    EXPECT_EQ(rack.playback().entries().size(), 1u); // an empty drive lists nothing

    drive("cd-insert", "twelve-tracks");
    rack.view().OnTick();
    ASSERT_EQ(rack.playback().entries().size(), 13u);
    EXPECT_EQ(rack.playback().entries()[1].path, "Track01.cda");
    EXPECT_EQ(rack.playback().entries()[9].path, "Track09.cda");
    EXPECT_EQ(rack.playback().entries()[10].path, "Track10.cda");
    EXPECT_EQ(rack.playback().entries()[12].path, "Track12.cda");
    EXPECT_EQ(rack.playback().entries()[4].length, platform::cd::pack(platform::cd::Msf{2, 41, 37}));
    rack.view().OnTick();
    EXPECT_EQ(rack.playback().entries().size(), 13u); // listed once

    // The current entry is the last track: once it is gone the current index stays in the list.
    rack.playback().cue(12);
    rack.playback().scrollTo(10);
    rack.playback().select(11);
    drive("cd-eject");
    rack.view().OnTick();
    ASSERT_EQ(rack.playback().entries().size(), 1u);
    EXPECT_EQ(rack.playback().entries()[0].path, song);
    EXPECT_EQ(rack.playback().current(), 0);
    EXPECT_EQ(rack.playback().top(), 0);
    EXPECT_EQ(rack.playback().selected(), -1);

    drive("cd-close");
    rack.view().OnTick();
    EXPECT_EQ(rack.playback().entries().size(), 13u);
}

TEST_F(Cd, ATrackThatEndsPlaysTheNextAndAReplacedPlayDoesNotAdvance)
{
    scanDisc();
    rack.playback().scrollTo(7);
    rack.doubleClickRow(7); // Track08, 0:31
    ASSERT_NE(rack.playback().cdDevice(), 0u);
    EXPECT_TRUE(rack.playback().onCdRoad());
    rack.run(10);
    rack.command(button::kNext); // the play of Track08 is superseded by Track09's
    rack.run(1);
    EXPECT_EQ(rack.playback().current(), 8);
    rack.command(button::kPrevious);
    rack.run(31.5);
    EXPECT_EQ(rack.playback().current(), 8);
    EXPECT_EQ(shownTime(), std::make_pair(0, 0));
}

TEST_F(Cd, SkipsMoveTwentySecondsWithinTheTrackAndPastTheEndMoveOn)
{
    struct Case {
        int row;
        double at;
        int command;
        std::pair<int, int> shown;
        int current;
    };
    scanDisc();
    for (const Case& c :
         {Case{0, 125, button::kForward, {2, 25}, 0}, Case{5, 190, button::kForward, {3, 27}, 5},
          Case{0, 72, button::kBackward, {0, 52}, 0}, Case{0, 15, button::kBackward, {0, 0}, 0},
          Case{0, 175, button::kForward, {0, 0}, 1}}) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " at " << c.at);
        rack.doubleClickRow(c.row);
        rack.run(c.at);
        rack.command(c.command);
        rack.run(0);
        EXPECT_EQ(rack.playback().current(), c.current);
        EXPECT_EQ(shownTime(), c.shown);
    }
}

TEST_F(Cd, TheSeekBarPlaysFromItsFractionAndADragKeepsThePause)
{
    scanDisc();
    rack.doubleClickRow(1); // Track02, 4:10
    rack.press({racktest::seekX(0.5), 140});
    rack.release({racktest::seekX(0.5), 140});
    EXPECT_EQ(shownTime(), std::make_pair(2, 5));

    rack.run(5);
    rack.press(racktest::thumbAt(130, 250));
    EXPECT_EQ(rack.state().m_nDragTarget, tumbel::kDragSeek);
    rack.drag({racktest::seekX(0.25), 140});
    rack.run(3);
    EXPECT_EQ(shownTime(), std::make_pair(1, 2)); // 62.5 s, held while the thumb moves
    rack.release({racktest::seekX(0.25), 140});
    rack.run(3);
    EXPECT_EQ(shownTime(), std::make_pair(1, 5));

    // Paused before the drag, it stays paused where it is let go.
    rack.command(button::kPause);
    rack.press(racktest::thumbAt(65, 250));
    rack.drag({racktest::seekX(0.5), 140});
    rack.release({racktest::seekX(0.5), 140});
    rack.run(3);
    EXPECT_EQ(shownTime(), std::make_pair(2, 5));
    rack.command(button::kPlay);
    rack.run(3);
    EXPECT_EQ(shownTime(), std::make_pair(2, 8));
}

TEST_F(Cd, StopClosesTheDeviceAndPauseThenPlayResumes)
{
    scanDisc();
    rack.doubleClickRow(0);
    rack.run(20);
    rack.command(button::kPause);
    rack.run(20);
    EXPECT_EQ(shownTime(), std::make_pair(0, 20));
    rack.command(button::kPlay);
    rack.run(2);
    EXPECT_EQ(shownTime(), std::make_pair(0, 22));
    rack.command(button::kStop);
    EXPECT_EQ(rack.playback().cdDevice(), 0u);
    EXPECT_EQ(shownTime(), std::make_pair(0, 0));
}

} // namespace
