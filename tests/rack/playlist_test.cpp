// The playlist commands on simulated media: what enters the list, how the indices follow an
// edit, and playlist files saved and loaded through the dialogs.

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>

#include "button_ids.h"
#include "planted_fifo.h"
#include "platform/profile.h"
#include "playing_rack.h"
#include "playlist_file.h"

namespace {

using racktest::PlayingRack;
namespace button = tumbel::button;
namespace ps = platform::play_state;

std::vector<std::string> paths(const tumbel::Playback& p)
{
    std::vector<std::string> out;
    for (const tumbel::PlaylistEntry& e : p.entries())
        out.push_back(e.path);
    return out;
}

std::string fileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The playback model alone, on players and a drive client of its own: no panel, nothing played.
struct Model {
    racktest::FakeMediaPlayer player;
    racktest::FakeMediaPlayer probe;
    platform::VirtualClock clock;
    std::unique_ptr<platform::CdAudio> cd =
        platform::makeSimulatedCdAudio(testsupport::sandbox().runtime, clock);
    tumbel::Playback playback{player, probe, *cd};
};

class Playlist : public ::testing::Test {
protected:
    void SetUp() override { rack.start(); }
    std::string pla(const std::string& name) { return (PlayingRack::folder() / name).string(); }
    PlayingRack rack;
};

TEST_F(Playlist, AListLoadedUnprobedLearnsItsLengthsAfterAndDropsWhatCannotPlay)
{
    tumbel::Playback& p = rack.playback();
    const std::string notMedia = pla("notes.txt");
    std::ofstream(notMedia) << "not media";
    const std::vector<std::string> kept = {PlayingRack::media("1.json", 1), pla("gone.json"),
                                           PlayingRack::media("2.json", 2), notMedia,
                                           PlayingRack::media("3.json", 3)};
    p.loadUnprobed(kept);
    ASSERT_EQ(p.count(), 5);
    for (const tumbel::PlaylistEntry& e : p.entries())
        EXPECT_EQ(e.length, tumbel::kUnknownLength) << e.path;
    p.cue(4);
    p.select(2);
    p.scrollTo(3);
    unsigned told = 0;
    const tumbel::Playback::Subscription watch = p.subscribe([&](unsigned changes) { told |= changes; });

    // A slice always probes at least one entry, so a zero budget still gets through the list.
    int slices = 1;
    while (p.probeSome(std::chrono::steady_clock::duration::zero()))
        ++slices;
    EXPECT_GE(slices, 5);
    EXPECT_EQ(paths(p), (std::vector<std::string>{kept[0], kept[2], kept[4]}));
    EXPECT_EQ(p.entries()[1].length, 2);
    EXPECT_EQ(p.entries()[2].length, 3);
    // The indices still name the entries they named.
    EXPECT_EQ(p.current(), 2);
    EXPECT_EQ(p.selected(), 1);
    EXPECT_EQ(p.top(), 2); // its top row left: the one after it is on top
    EXPECT_TRUE(told & tumbel::Playback::kLengths);
    EXPECT_TRUE(told & tumbel::Playback::kList);
    EXPECT_FALSE(p.probeSome(std::chrono::seconds(1))) << "nothing is left to probe";

    // The current entry gone: the one after it is current, and the next Play starts it afresh.
    p.loadUnprobed({kept[0], kept[1], kept[2]});
    p.cue(1);
    EXPECT_FALSE(p.probeNow(1));
    EXPECT_EQ(paths(p), (std::vector<std::string>{kept[0], kept[2]}));
    EXPECT_EQ(p.current(), 1);
    EXPECT_TRUE(p.restartDue());
}

// The remembered list comes back unprobed; entries that cannot be played leave it while its
// lengths are learned, a slice at a time once the panel shows. The entry that was current is
// opened first, by its index, so entries leaving before it do not make another one current. Here
// the panel's first tick starts the slices, as for a panel that is never painted.
TEST_F(Playlist, TheRememberedEntryStaysCurrentWhenEntriesBeforeItLeave)
{
    const std::vector<std::string> remembered = {pla("gone1.json"), pla("gone2.json"),
                                                 PlayingRack::media("a.json", 30),
                                                 PlayingRack::media("b.json", 20)};
    ASSERT_FALSE(tumbel::pla::writeFile(testsupport::sandbox().root / "tumbel-list.pla", remembered));
    ASSERT_FALSE(platform::profile::writeInt(rack.view().settingsFile(), "Settings", "List_Current", 3));
    tumbel::CVorlaneView& view = rack.view();
    tumbel::Playback& p = rack.playback();

    view.rememberList(true);
    ASSERT_EQ(p.count(), 4);
    EXPECT_EQ(p.entries()[static_cast<std::size_t>(p.current())].path, remembered[3]) << "shown at once";
    view.OnTick();
    for (int turn = 0; turn < 100 && std::any_of(p.entries().begin(), p.entries().end(),
                                                 [](const tumbel::PlaylistEntry& e) { return e.unprobed; });
         ++turn)
        QCoreApplication::processEvents();
    view.restoreRememberedPlace(); // the program's own call, which came late here
    EXPECT_EQ(paths(p), (std::vector<std::string>{remembered[2], remembered[3]}));
    EXPECT_EQ(p.entries()[static_cast<std::size_t>(p.current())].path, remembered[3]);
}

TEST_F(Playlist, AddKeepsTheDialogsOrderAndLeavesOutWhatCannotPlay)
{
    const std::string notMedia = pla("notes.txt");
    std::ofstream(notMedia) << "not media";
    const std::vector<std::string> chosen = {PlayingRack::media("1.json", 1), notMedia,
                                             PlayingRack::media("2.json", 2),
                                             PlayingRack::media("3.json", 3.5)};
    rack.list(chosen);
    EXPECT_EQ(paths(rack.playback()), (std::vector<std::string>{chosen[0], chosen[2], chosen[3]}));
    EXPECT_EQ(rack.playback().entries()[2].length, 3.5);
    ASSERT_EQ(rack.rack.scripted.files.requests.size(), 1u);
    EXPECT_EQ(rack.rack.scripted.files.requests[0].mode, ui::FileDialogRequest::Mode::OpenMany);
    // Nothing plays and the indices stay where they were.
    EXPECT_NE(rack.player->playState(), ps::kPlaying);
    EXPECT_EQ(rack.playback().current(), 0);
    EXPECT_EQ(rack.playback().selected(), -1);

    rack.cancelMany();
    rack.command(button::kAddFiles);
    EXPECT_EQ(rack.playback().entries().size(), 3u);
}

TEST_F(Playlist, OpenReplacesTheListAndPlaysEvenWhatHasNoLength)
{
    // Removing the first row of three while the last is current: current 1, a restart due.
    rack.list(
        {PlayingRack::media("x.json", 1), PlayingRack::media("y.json", 2), PlayingRack::media("z.json", 3)});
    rack.playback().cue(2);
    rack.playback().select(0);
    rack.command(button::kRemoveSelected);
    const std::string missing = pla("gone.wav");
    rack.answer(missing);
    rack.command(button::kOpenMedia);
    ASSERT_EQ(rack.playback().entries().size(), 1u);
    EXPECT_EQ(rack.playback().entries()[0].path, missing);
    EXPECT_EQ(rack.playback().entries()[0].length, 0);
    EXPECT_EQ(rack.playback().current(), 0);
    EXPECT_FALSE(rack.playback().restartDue());
    EXPECT_TRUE(rack.state().m_bTitleDirty);
}

TEST_F(Playlist, RemoveMovesTheIndicesThatStoodAtOrAfterTheRemovedRow)
{
    struct Case {
        int selected;
        int current;
        int top;
    };
    for (const Case c : {Case{1, 2, 0}, Case{4, 3, 1}, Case{3, 2, 1}, Case{0, 2, 0}, Case{-1, 3, 1}}) {
        SCOPED_TRACE(c.selected);
        Model model;
        tumbel::Playback& p = model.playback;
        for (int i = 0; i < 5; ++i)
            p.append({"f" + std::to_string(i), 1});
        p.cue(3);
        p.scrollTo(1);
        p.select(c.selected);
        p.removeSelected();
        EXPECT_EQ(p.current(), c.current);
        EXPECT_EQ(p.top(), c.top);
        EXPECT_EQ(p.selected(), -1);
        EXPECT_EQ(p.entries().size(), c.selected < 0 ? 5u : 4u);
        EXPECT_EQ(p.restartDue(), c.selected >= 0);
    }
}

TEST_F(Playlist, SavedListLoadsBackWithoutWhatIsGoneLongPathsIncluded)
{
    const std::string deep =
        PlayingRack::media(std::string(120, 'd') + "/" + std::string(120, 'e') + ".json", 4);
    ASSERT_GE(deep.size(), 240u);
    const std::string gone = PlayingRack::media("gone.json", 5);
    const std::vector<std::string> list = {PlayingRack::media("first.json", 3), deep, gone,
                                           PlayingRack::media("last.json", 6)};
    rack.list(list);
    rack.answer(pla("saved.pla"));
    rack.command(button::kSavePlaylist);
    EXPECT_EQ(fileBytes(pla("saved.pla")), list[0] + '\0' + deep + '\0' + gone + '\0' + list[3] + '\0');

    std::filesystem::remove(gone);
    rack.playback().cue(2);
    rack.playback().select(1);
    rack.answer(pla("saved.pla"));
    rack.command(button::kLoadPlaylist);
    EXPECT_EQ(paths(rack.playback()), (std::vector<std::string>{list[0], deep, list[3]}));
    EXPECT_EQ(rack.playback().entries()[1].length, 4);
    EXPECT_EQ(rack.playback().current(), 0);
    EXPECT_EQ(rack.playback().selected(), -1);
}

TEST_F(Playlist, LoadingSkipsCdTracksWhileNoDriveIsOpen)
{
    const std::string song = PlayingRack::media("song.json", 3);
    std::ofstream(pla("cd.pla"), std::ios::binary) << "Track01.cda" << '\0' << song << '\0';
    rack.answer(pla("cd.pla"));
    rack.command(button::kLoadPlaylist);
    EXPECT_EQ(paths(rack.playback()), std::vector<std::string>{song});
}

TEST_F(Playlist, SaveOfAnEmptyListAsksNothingAndFailuresReportCauseAndPathKeepingTheList)
{
    rack.command(button::kSavePlaylist);
    EXPECT_TRUE(rack.rack.scripted.files.requests.empty());

    const std::string song = PlayingRack::media("keep.json", 3);
    rack.list({song});
    const std::string unwritable = pla("no-such-folder/list.pla");
    rack.answer(unwritable);
    rack.command(button::kSavePlaylist);
    ASSERT_EQ(rack.rack.scripted.messages.requests.size(), 1u);
    EXPECT_TRUE(rack.rack.scripted.messages.requests[0].text.contains(QString::fromStdString(unwritable)));
    EXPECT_TRUE(rack.rack.scripted.messages.requests[0].text.contains(
        QString::fromStdString(std::make_error_code(std::errc::no_such_file_or_directory).message())));
    EXPECT_FALSE(std::filesystem::exists(unwritable));

    // A save over an existing list that fails leaves it whole: a folder in the way of the file.
    std::filesystem::create_directories(pla("taken.pla"));
    rack.answer(pla("taken.pla"));
    rack.command(button::kSavePlaylist);
    EXPECT_EQ(rack.rack.scripted.messages.requests.size(), 2u);

    rack.answer(pla("missing.pla"));
    rack.command(button::kLoadPlaylist);
    ASSERT_EQ(rack.rack.scripted.messages.requests.size(), 3u);
    EXPECT_TRUE(
        rack.rack.scripted.messages.requests[2].text.contains(QString::fromStdString(pla("missing.pla"))));
    EXPECT_EQ(paths(rack.playback()), std::vector<std::string>{song});
}

TEST_F(Playlist, ClearKeepsTheCurrentEntryAndMarksARestart)
{
    rack.list({PlayingRack::media("p.json", 7), PlayingRack::media("q.json", 8)});
    rack.command(button::kClearPlaylist);
    EXPECT_TRUE(rack.playback().entries().empty()); // nothing current was chosen: the first is kept
    EXPECT_EQ(rack.playback().keptEntry().length, 7);
    EXPECT_TRUE(rack.playback().restartDue());
    rack.rack.scripted.files.answers.clear();
    rack.command(button::kClearPlaylist); // empty: nothing changes
    EXPECT_EQ(rack.playback().keptEntry().length, 7);
}

} // namespace

TEST_F(Playlist, NothingButRegularFilesIsReadAndNothingAtANameBlocks)
{
    const std::string song = PlayingRack::media("song.json", 3);
    rack.list({song});
    testsupport::PlantedFifo fifo(PlayingRack::folder() / "fifo");

    // Playlist files that are no regular file: refused as unreadable, the list stays. /dev/zero
    // would otherwise be read for as long as memory lasts.
    std::size_t reported = 0;
    for (const std::string& file : {fifo.string(), std::string("/dev/zero")}) {
        SCOPED_TRACE(file);
        rack.answer(file);
        EXPECT_TRUE(fifo.endsWithoutAWriter([&] { rack.command(button::kLoadPlaylist); }));
        ASSERT_EQ(rack.rack.scripted.messages.requests.size(), ++reported);
        const QString text = rack.rack.scripted.messages.requests.back().text;
        EXPECT_TRUE(
            text.startsWith(QStringLiteral("Cannot read the playlist %1").arg(QString::fromStdString(file))))
            << text.toStdString();
        EXPECT_EQ(paths(rack.playback()), std::vector<std::string>{song});
    }

    // Entries naming a FIFO or a device cannot be played: left out, the others load.
    std::ofstream(pla("odd.pla"), std::ios::binary)
        << fifo.string() << '\0' << "/dev/zero" << '\0' << song << '\0';
    rack.answer(pla("odd.pla"));
    EXPECT_TRUE(fifo.endsWithoutAWriter([&] { rack.command(button::kLoadPlaylist); }));
    EXPECT_EQ(paths(rack.playback()), std::vector<std::string>{song});

    // Added or opened, the same: nothing joins, nothing plays, nothing waits.
    rack.rack.scripted.files.manyAnswers.push_back(QStringList{QString::fromStdString(fifo.string())});
    EXPECT_TRUE(fifo.endsWithoutAWriter([&] { rack.command(button::kAddFiles); }));
    EXPECT_EQ(paths(rack.playback()), std::vector<std::string>{song});
    rack.answer(fifo.string());
    EXPECT_TRUE(fifo.endsWithoutAWriter([&] { rack.command(button::kOpenMedia); }));
    EXPECT_EQ(rack.playback().entries()[0].length, 0);
    EXPECT_NE(rack.player->playState(), ps::kPlaying);
}
