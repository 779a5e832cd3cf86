// The transport on simulated media: which entry plays next, what Play, Pause, Stop, Next,
// Forward, Backward and the seek bar do to the player, on a virtual clock.

#include "button_ids.h"
#include "playing_rack.h"

namespace {

using racktest::PlayingRack;
namespace button = tumbel::button;
namespace ps = platform::play_state;

// Starts each test with a rack listing three media of 10, 20 and 30 seconds. The row number is
// also the index into files, and the different lengths let a test choose whose end a run of the
// clock passes.
class Transport : public ::testing::Test {
protected:
    void SetUp() override
    {
        rack.start();
        files = {PlayingRack::media("a.json", 10), PlayingRack::media("b.json", 20),
                 PlayingRack::media("c.json", 30)};
        rack.list(files);
        // A fatal failure here keeps the test body from running, so the tests may index the three
        // rows freely.
        ASSERT_EQ(rack.playback().entries().size(), 3u);
    }
    // The file loaded in the player, which says nothing about whether it is running; the tests
    // check the play state separately.
    std::string playing() { return rack.player->fileName(); }

    PlayingRack rack;
    std::vector<std::string> files;
};

TEST_F(Transport, RepeatOffPlaysOnToTheEndThenStopsAndPlayReloadsTheFirst)
{
    rack.doubleClickRow(1);
    ASSERT_EQ(playing(), files[1]);
    // Entry b lasts 20 seconds, so 20.5 passes its end and c has to follow on its own. The list
    // scrolls along, with the new current row at the top.
    rack.run(20.5);
    EXPECT_EQ(playing(), files[2]);
    EXPECT_EQ(rack.playback().current(), 2);
    EXPECT_EQ(rack.playback().top(), 2);
    EXPECT_EQ(rack.player->playState(), ps::kPlaying);

    // The end of c is the end of the list: current and top go back to the first row, but nothing
    // starts. restartDue records that the next Play has to load that entry.
    rack.run(30.5);
    EXPECT_EQ(rack.playback().current(), 0);
    EXPECT_EQ(rack.playback().top(), 0);
    EXPECT_TRUE(rack.playback().restartDue());
    EXPECT_EQ(rack.player->currentPosition(), 0);
    EXPECT_NE(rack.player->playState(), ps::kPlaying);

    rack.command(button::kPlay);
    // The player still held c's place in the sequence until now; Play loads the first file and
    // clears the restart mark.
    EXPECT_EQ(playing(), files[0]);
    EXPECT_EQ(rack.player->playState(), ps::kPlaying);
    EXPECT_FALSE(rack.playback().restartDue());
}

TEST_F(Transport, RepeatModesChooseTheEntryAfterTheLast)
{
    // From the last row, 2, repeating one stays on 2 and repeating all wraps to 0. From row 0 the
    // same modes give 0 and 1, so the wrap is not confused with a fixed return to the start.
    struct Case {
        int mode;
        int current;
        int next;
    };
    for (const Case c : {Case{tumbel::kRepeatOne, 2, 2}, Case{tumbel::kRepeatAll, 2, 0},
                         Case{tumbel::kRepeatOne, 0, 0}, Case{tumbel::kRepeatAll, 0, 1}}) {
        SCOPED_TRACE(c.mode);
        rack.playback().setRepeatMode(c.mode);
        rack.doubleClickRow(c.current);
        // Five seconds is less than the shortest entry, so this run must not move on; the longer
        // run below is the one that crosses the end.
        rack.run(5);
        rack.run(40); // past any entry's end: one step only, the next entry starts afresh
        EXPECT_EQ(rack.playback().current(), c.next);
        EXPECT_EQ(playing(), files[std::size_t(c.next)]);
        EXPECT_EQ(rack.player->playState(), ps::kPlaying);
        EXPECT_EQ(rack.player->currentPosition(), 0);
    }
}

TEST_F(Transport, ShuffleNeverDrawsTheCurrentEntryOfTwoAndRepeatsTheOnlyOne)
{
    rack.playback().setRepeatMode(tumbel::kShuffle);
    // Removing row 2 leaves two entries. If the current one may not be drawn, the order is forced
    // to alternate, 1, 0, 1 and so on, and a random mode can be tested for exact results.
    rack.playback().select(2);
    rack.command(button::kRemoveSelected);
    rack.doubleClickRow(0);
    for (int i = 0; i < 6; ++i) {
        rack.run(40);
        EXPECT_EQ(rack.playback().current(), (i + 1) % 2);
    }
    // After six changes row 0 is current again, so removing row 1 leaves the playing entry as the
    // only candidate. Excluding the current entry must then give way, or nothing could follow.
    rack.playback().select(1);
    rack.command(button::kRemoveSelected);
    rack.doubleClickRow(0);
    for (int i = 0; i < 3; ++i) {
        rack.run(40);
        EXPECT_EQ(rack.playback().current(), 0);
        EXPECT_EQ(rack.player->playState(), ps::kPlaying);
    }
}

TEST_F(Transport, PlayResumesAPausedFileUnlessTheListWasEdited)
{
    rack.doubleClickRow(1);
    rack.run(5);
    rack.command(button::kPause);
    ASSERT_EQ(rack.player->playState(), ps::kPaused);
    rack.command(button::kPlay);
    EXPECT_EQ(rack.player->playState(), ps::kPlaying);
    EXPECT_DOUBLE_EQ(rack.player->currentPosition(), 5);

    // The position is now 8, so the 0 expected below can come only from a fresh start and not from
    // resuming.
    rack.run(3);
    rack.command(button::kPause);
    rack.playback().select(0); // removing the row before moves the current index onto b's new row
    rack.command(button::kRemoveSelected);
    rack.command(button::kPlay);
    EXPECT_EQ(playing(), files[1]);
    EXPECT_EQ(rack.player->playState(), ps::kPlaying);
    EXPECT_EQ(rack.player->currentPosition(), 0);
}

TEST_F(Transport, NextAfterPauseStartsTheNextEntryFromItsBeginning)
{
    rack.doubleClickRow(0);
    rack.run(4);
    rack.command(button::kPause);
    rack.command(button::kNext);
    EXPECT_EQ(playing(), files[1]);
    EXPECT_EQ(rack.player->playState(), ps::kPlaying);
    EXPECT_EQ(rack.player->currentPosition(), 0);
    // A playlist loaded meanwhile does not stop it, and Play leaves a playing file alone.
    const std::string pla = (PlayingRack::folder() / "one.pla").string();
    // The playlist is a path ended by a zero byte, written in binary so nothing is translated. The
    // temporary stream closes at the end of the statement, which puts the content on disk before
    // the load reads it.
    std::ofstream(pla, std::ios::binary) << files[2] << '\0';
    rack.answer(pla);
    rack.command(button::kLoadPlaylist);
    rack.run(1);
    rack.command(button::kPlay);
    EXPECT_EQ(playing(), files[1]);
    // One second has run since Next, so a position of 1 shows that neither the load nor Play
    // restarted the file.
    EXPECT_DOUBLE_EQ(rack.player->currentPosition(), 1);
}

TEST_F(Transport, NextAndPreviousWrapWhateverTheRepeatMode)
{
    // No repeat mode is set here: the buttons wrap from 2 to 0 and back by themselves, unlike the
    // end of an entry, where the mode decides.
    rack.doubleClickRow(2);
    rack.command(button::kNext);
    EXPECT_EQ(rack.playback().current(), 0);
    EXPECT_EQ(playing(), files[0]);
    rack.command(button::kPrevious);
    EXPECT_EQ(rack.playback().current(), 2);
    EXPECT_EQ(rack.playback().top(), 2);
    EXPECT_EQ(playing(), files[2]);
}

TEST(TransportSkip, ForwardAndBackwardStepATenthOfTheLengthWithinIt)
{
    // A tenth of 200 is 20. From 190 forward would be 210 and is held at 200, from 15 backward
    // would be -5 and is held at 0; the other two cases move the full 20.
    struct Case {
        int command;
        double from;
        double to;
    };
    PlayingRack rack;
    rack.start();
    rack.answer(PlayingRack::media("long.json", 200));
    rack.command(button::kOpenMedia);
    for (const Case c : {Case{button::kForward, 190, 200}, Case{button::kBackward, 15, 0},
                         Case{button::kForward, 125, 145}, Case{button::kBackward, 72, 52}}) {
        for (const bool paused : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.command << " from " << c.from << (paused ? " paused" : ""));
            // Each round sets its own position and state, so nothing carries over from the last.
            // The clock is not run, so the position read afterwards is the skip alone.
            rack.player->setCurrentPosition(c.from);
            if (paused)
                rack.player->pause();
            else
                rack.player->play();
            rack.command(c.command);
            EXPECT_DOUBLE_EQ(rack.player->currentPosition(), c.to);
        }
    }
}

TEST(TransportSeek, DraggingTheThumbMovesThePositionAndResumesOnlyWhatPlayed)
{
    PlayingRack rack;
    rack.start();
    rack.answer(PlayingRack::media("track.json", 250)); // 4:10
    rack.command(button::kOpenMedia);
    for (const bool wasPlaying : {true, false}) {
        SCOPED_TRACE(wasPlaying);
        // The thumb is drawn where the position is, so it has to be back at 0 for the press below
        // to land on it.
        rack.player->setCurrentPosition(0);
        if (!wasPlaying)
            rack.player->pause();
        // Pressing the thumb halts playback for as long as it is held. Every drag moves the
        // position at once, a quarter of 250 being 62.5, and the release brings back the state
        // from before the press.
        rack.press(racktest::thumbAt(0, 250));
        EXPECT_EQ(rack.state().m_nDragTarget, tumbel::kDragSeek);
        EXPECT_NE(rack.player->playState(), ps::kPlaying);
        rack.drag({racktest::seekX(0.25), 140});
        EXPECT_DOUBLE_EQ(rack.player->currentPosition(), 62.5);
        rack.drag({racktest::seekX(0.5), 140});
        rack.release({racktest::seekX(0.5), 140});
        EXPECT_DOUBLE_EQ(rack.player->currentPosition(), 125); // 2:05
        EXPECT_EQ(rack.player->playState(), wasPlaying ? ps::kPlaying : ps::kPaused);
        EXPECT_EQ(rack.state().m_nDragTarget, tumbel::kNoDrag);
    }
    // Off the thumb the press jumps there and playback goes on as it was.
    rack.player->play();
    // 0.8 of 250 is 200, well away from the thumb left at 125, so this press counts as a jump and
    // not as the start of a thumb drag.
    rack.press({racktest::seekX(0.8), 140});
    rack.release({racktest::seekX(0.8), 140});
    EXPECT_DOUBLE_EQ(rack.player->currentPosition(), 200);
    EXPECT_EQ(rack.player->playState(), ps::kPlaying);
}

TEST(TransportVideo, TheWindowShowsOnlyForMediaWithAPictureAndStopHidesItOnAnEmptyList)
{
    PlayingRack rack;
    tumbel::CVorlaneView& view = rack.start();
    rack.answer(PlayingRack::media("film.json", 60, 320));
    rack.command(button::kOpenMedia);
    EXPECT_FALSE(rack.playback().videoHidden());
    EXPECT_TRUE(view.videoWindow()->isVisible());
    rack.command(button::kStop);
    EXPECT_TRUE(view.videoWindow()->isVisible()); // the list still holds it
    rack.command(button::kPlay);
    // Clearing the list while the film plays sets up the other half of the rule: Stop now finds no
    // entry holding the picture and hides the window.
    rack.command(button::kClearPlaylist);
    rack.command(button::kStop);
    EXPECT_TRUE(rack.playback().videoHidden());
    EXPECT_FALSE(view.videoWindow()->isVisible());

    rack.answer(PlayingRack::media("song.json", 60));
    rack.command(button::kOpenMedia);
    EXPECT_TRUE(rack.playback().videoHidden());
}

// Clearing empties the list but not the player, so the playing entry is kept aside with its path
// and length for the commands that still need them.
TEST(TransportClear, PlaybackGoesOnAgainstTheKeptEntryAndItsEndStopsTheEmptyList)
{
    PlayingRack rack;
    rack.start();
    const std::string song = PlayingRack::media("kept.json", 30);
    rack.answer(song);
    rack.command(button::kOpenMedia);
    rack.run(10);
    rack.command(button::kClearPlaylist);
    EXPECT_TRUE(rack.playback().entries().empty());
    EXPECT_EQ(rack.playback().keptEntry().path, song);
    EXPECT_EQ(rack.playback().keptEntry().length, 30);
    EXPECT_EQ(rack.player->playState(), ps::kPlaying);
    rack.command(button::kForward);
    // The skip still uses the kept length: a tenth of 30 is 3, so 10 becomes 13.
    EXPECT_DOUBLE_EQ(rack.player->currentPosition(), 13);
    rack.command(button::kNext); // nothing to go to
    EXPECT_EQ(rack.player->fileName(), song);
    // From 13 another 20 seconds passes the end at 30. With no entry to follow, playback stops at
    // position 0, and Play then has nothing to start.
    rack.run(20);
    EXPECT_TRUE(rack.playback().restartDue());
    EXPECT_EQ(rack.player->currentPosition(), 0);
    rack.command(button::kPlay);
    EXPECT_NE(rack.player->playState(), ps::kPlaying);
}

TEST(TransportMute, MuteTogglesThePlayersMuteAndTheVolumeReachesIt)
{
    PlayingRack rack;
    rack.start();
    // The starting state is read and not assumed; two toggles must lead back to it.
    const bool before = rack.player->mute();
    rack.command(button::kMute);
    EXPECT_EQ(rack.player->mute(), !before);
    rack.command(button::kMute);
    EXPECT_EQ(rack.player->mute(), before);
}

// A CD-track entry while no drive can be opened stays silent: nothing reaches the media player.
TEST(TransportCd, ACdTrackWithoutADriveIsSilentAndPauseStillMarksIt)
{
    PlayingRack rack;
    rack.start();
    rack.answer("Track05.cda");
    rack.command(button::kOpenMedia);
    ASSERT_EQ(rack.playback().entries().size(), 1u);
    // Without a drive there is no track length to read, yet the entry is still added, with length
    // 0.
    EXPECT_EQ(rack.playback().entries()[0].length, 0);
    EXPECT_TRUE(rack.playback().onCdRoad());
    EXPECT_TRUE(rack.playback().videoHidden());
    rack.command(button::kPause);
    // The CD road keeps its own paused mark, apart from the media player's state, so Pause and
    // Play change it even though no sound is produced.
    EXPECT_TRUE(rack.playback().cdPaused());
    rack.command(button::kPlay);
    EXPECT_FALSE(rack.playback().cdPaused());
    EXPECT_NE(rack.player->playState(), ps::kPlaying);
    // A media path that merely looks like a drive path is played as a file.
    rack.answer(PlayingRack::media("D:\\TRACK05.CDA", 12));
    rack.command(button::kOpenMedia);
    // Opening a media file leaves the CD road again, and the choice does not rest on the name's
    // ending alone.
    EXPECT_FALSE(rack.playback().onCdRoad());
    EXPECT_EQ(rack.player->playState(), ps::kPlaying);
}

} // namespace
