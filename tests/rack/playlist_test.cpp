// The playlist commands on simulated media: what enters the list, how the indices follow an
// edit, and playlist files saved and loaded through the dialogs.

#include <fstream>
#include <iterator>

#include "planted_fifo.h"
#include "playing_rack.h"

namespace {

using racktest::PlayingRack;
namespace ps = platform::play_state;

enum Command {
    kPlay = 1002,
    kOpen = 1013,
    kAdd = 1014,
    kRemove = 1015,
    kClear = 1016,
    kLoad = 1017,
    kSave = 1018
};

std::vector<std::string> paths(const tumbel::RackState& s)
{
    std::vector<std::string> out;
    for (const tumbel::PlaylistEntry& e : s.m_playlist)
        out.push_back(e.path);
    return out;
}

std::string fileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class Playlist : public ::testing::Test {
protected:
    void SetUp() override { rack.start(); }
    std::string pla(const std::string& name) { return (PlayingRack::folder() / name).string(); }
    PlayingRack rack;
};

TEST_F(Playlist, AddKeepsTheDialogsOrderAndLeavesOutWhatCannotPlay)
{
    const std::string notMedia = pla("notes.txt");
    std::ofstream(notMedia) << "not media";
    const std::vector<std::string> chosen = {PlayingRack::media("1.json", 1), notMedia,
                                             PlayingRack::media("2.json", 2),
                                             PlayingRack::media("3.json", 3.5)};
    rack.list(chosen);
    EXPECT_EQ(paths(rack.state()), (std::vector<std::string>{chosen[0], chosen[2], chosen[3]}));
    EXPECT_EQ(rack.state().m_playlist[2].length, 3.5);
    ASSERT_EQ(rack.rack.scripted.files.requests.size(), 1u);
    EXPECT_EQ(rack.rack.scripted.files.requests[0].mode, ui::FileDialogRequest::Mode::OpenMany);
    // Nothing plays and the indices stay where they were.
    EXPECT_NE(rack.player->playState(), ps::kPlaying);
    EXPECT_EQ(rack.state().m_nCurrent, 0);
    EXPECT_EQ(rack.state().m_nSelected, -1);

    rack.cancelMany();
    rack.command(kAdd);
    EXPECT_EQ(rack.state().m_playlist.size(), 3u);
}

TEST_F(Playlist, OpenReplacesTheListAndPlaysEvenWhatHasNoLength)
{
    rack.list({PlayingRack::media("x.json", 1), PlayingRack::media("y.json", 2)});
    rack.state().m_nCurrent = 1;
    rack.state().m_bRestart = true;
    const std::string missing = pla("gone.wav");
    rack.answer(missing);
    rack.command(kOpen);
    ASSERT_EQ(rack.state().m_playlist.size(), 1u);
    EXPECT_EQ(rack.state().m_playlist[0].path, missing);
    EXPECT_EQ(rack.state().m_playlist[0].length, 0);
    EXPECT_EQ(rack.state().m_nCurrent, 0);
    EXPECT_FALSE(rack.state().m_bRestart);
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
        rack.state().m_playlist.clear();
        for (int i = 0; i < 5; ++i)
            rack.state().m_playlist.push_back({"f" + std::to_string(i), 1});
        rack.state().m_nCurrent = 3;
        rack.state().m_nListTop = 1;
        rack.state().m_nSelected = c.selected;
        rack.state().m_bRestart = false;
        rack.command(kRemove);
        EXPECT_EQ(rack.state().m_nCurrent, c.current);
        EXPECT_EQ(rack.state().m_nListTop, c.top);
        EXPECT_EQ(rack.state().m_nSelected, -1);
        EXPECT_EQ(rack.state().m_playlist.size(), c.selected < 0 ? 5u : 4u);
        EXPECT_EQ(rack.state().m_bRestart, c.selected >= 0);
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
    rack.command(kSave);
    EXPECT_EQ(fileBytes(pla("saved.pla")), list[0] + '\0' + deep + '\0' + gone + '\0' + list[3] + '\0');

    std::filesystem::remove(gone);
    rack.state().m_nCurrent = 2;
    rack.state().m_nSelected = 1;
    rack.answer(pla("saved.pla"));
    rack.command(kLoad);
    EXPECT_EQ(paths(rack.state()), (std::vector<std::string>{list[0], deep, list[3]}));
    EXPECT_EQ(rack.state().m_playlist[1].length, 4);
    EXPECT_EQ(rack.state().m_nCurrent, 0);
    EXPECT_EQ(rack.state().m_nSelected, -1);
}

TEST_F(Playlist, LoadingSkipsCdTracksWhileNoDriveIsOpen)
{
    const std::string song = PlayingRack::media("song.json", 3);
    std::ofstream(pla("cd.pla"), std::ios::binary) << "Track01.cda" << '\0' << song << '\0';
    rack.answer(pla("cd.pla"));
    rack.command(kLoad);
    EXPECT_EQ(paths(rack.state()), std::vector<std::string>{song});
}

TEST_F(Playlist, SaveOfAnEmptyListAsksNothingAndFailuresReportCauseAndPathKeepingTheList)
{
    rack.command(kSave);
    EXPECT_TRUE(rack.rack.scripted.files.requests.empty());

    const std::string song = PlayingRack::media("keep.json", 3);
    rack.list({song});
    const std::string unwritable = pla("no-such-folder/list.pla");
    rack.answer(unwritable);
    rack.command(kSave);
    ASSERT_EQ(rack.rack.scripted.messages.requests.size(), 1u);
    EXPECT_TRUE(rack.rack.scripted.messages.requests[0].text.contains(QString::fromStdString(unwritable)));
    EXPECT_TRUE(rack.rack.scripted.messages.requests[0].text.contains(
        QString::fromStdString(std::make_error_code(std::errc::no_such_file_or_directory).message())));
    EXPECT_FALSE(std::filesystem::exists(unwritable));

    // A save over an existing list that fails leaves it whole: a folder in the way of the file.
    std::filesystem::create_directories(pla("taken.pla"));
    rack.answer(pla("taken.pla"));
    rack.command(kSave);
    EXPECT_EQ(rack.rack.scripted.messages.requests.size(), 2u);

    rack.answer(pla("missing.pla"));
    rack.command(kLoad);
    ASSERT_EQ(rack.rack.scripted.messages.requests.size(), 3u);
    EXPECT_TRUE(
        rack.rack.scripted.messages.requests[2].text.contains(QString::fromStdString(pla("missing.pla"))));
    EXPECT_EQ(paths(rack.state()), std::vector<std::string>{song});
}

TEST_F(Playlist, ClearKeepsTheCurrentEntryAndMarksARestart)
{
    rack.list({PlayingRack::media("p.json", 7), PlayingRack::media("q.json", 8)});
    rack.command(kClear);
    EXPECT_TRUE(rack.state().m_playlist.empty()); // nothing current was chosen: the first is kept
    EXPECT_EQ(rack.state().m_dLooseLength, 7);
    EXPECT_TRUE(rack.state().m_bRestart);
    rack.rack.scripted.files.answers.clear();
    rack.command(kClear); // empty: nothing changes
    EXPECT_EQ(rack.state().m_dLooseLength, 7);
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
        EXPECT_TRUE(fifo.endsWithoutAWriter([&] { rack.command(kLoad); }));
        ASSERT_EQ(rack.rack.scripted.messages.requests.size(), ++reported);
        const QString text = rack.rack.scripted.messages.requests.back().text;
        EXPECT_TRUE(
            text.startsWith(QStringLiteral("Cannot read the playlist %1").arg(QString::fromStdString(file))))
            << text.toStdString();
        EXPECT_EQ(paths(rack.state()), std::vector<std::string>{song});
    }

    // Entries naming a FIFO or a device cannot be played: left out, the others load.
    std::ofstream(pla("odd.pla"), std::ios::binary)
        << fifo.string() << '\0' << "/dev/zero" << '\0' << song << '\0';
    rack.answer(pla("odd.pla"));
    EXPECT_TRUE(fifo.endsWithoutAWriter([&] { rack.command(kLoad); }));
    EXPECT_EQ(paths(rack.state()), std::vector<std::string>{song});

    // Added or opened, the same: nothing joins, nothing plays, nothing waits.
    rack.rack.scripted.files.manyAnswers.push_back(QStringList{QString::fromStdString(fifo.string())});
    EXPECT_TRUE(fifo.endsWithoutAWriter([&] { rack.command(kAdd); }));
    EXPECT_EQ(paths(rack.state()), std::vector<std::string>{song});
    rack.answer(fifo.string());
    EXPECT_TRUE(fifo.endsWithoutAWriter([&] { rack.command(kOpen); }));
    EXPECT_EQ(rack.state().m_playlist[0].length, 0);
    EXPECT_NE(rack.player->playState(), ps::kPlaying);
}
