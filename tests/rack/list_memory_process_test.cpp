// The real tumbel program started again and again on a private session bus: the list, its current
// entry and the place in it come back at the next start; files named on the command line (media
// files or playlist files) replace them.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QUrl>
#include <filesystem>

#include "playlist_file.h"
#include "tumbel_on_bus.h"

namespace {

using racktest::TumbelOnBus;

using TumbelRestart = TumbelOnBus;

// The player's list lies under the sandbox root, while the wave files of the tests lie under base.
std::filesystem::path rememberedList()
{
    return testsupport::sandbox().root / "tumbel-list.pla";
}

QString quoted(const char* name)
{
    // The quotes make the match cover the whole name, so a longer name that merely contains it
    // does not pass.
    return QStringLiteral("'%1'").arg(QLatin1String(name));
}

TEST_F(TumbelRestart, KeepsTheListTheCurrentEntryAndThePlaceInIt)
{
    startAnswering({wave("one.wav", 30), wave("two.wav", 20), wave("three.wav", 10)});
    method(QStringLiteral("Next"));
    ASSERT_TRUE(propertyShows(QStringLiteral("Metadata"), quoted("two.wav")));
    method(QStringLiteral("Pause"));
    ASSERT_TRUE(propertyShows(QStringLiteral("PlaybackStatus"), QStringLiteral("Paused")));
    // Seek moves by an offset in microseconds, here 7 s. Pausing first keeps the place from
    // running on before the quit.
    gdbus({QStringLiteral("org.mpris.MediaPlayer2.Player.Seek"), QStringLiteral("7000000")});
    ASSERT_EQ(quit(), 0);

    startAnswering({});
    EXPECT_TRUE(title().contains(quoted("two.wav"))) << title().toStdString();
    // Held where it was left, in microseconds; nothing plays until asked.
    const QRegularExpressionMatch number =
        QRegularExpression(QStringLiteral("(\\d+)>")).match(property(QStringLiteral("Position")));
    // The pattern wants the digits right before ">", so the 64 in a type name such as int64 is
    // passed over. Without a match the captured text is empty and gives 0, which fails the next
    // check.
    const qlonglong at = number.captured(1).toLongLong();
    EXPECT_GE(at, 7000000);
    EXPECT_LT(at, 8000000);
    EXPECT_TRUE(property(QStringLiteral("PlaybackStatus")).contains(QStringLiteral("Stopped")));
    method(QStringLiteral("Play"));
    EXPECT_TRUE(propertyShows(QStringLiteral("PlaybackStatus"), QStringLiteral("Playing")));
    // The whole list, in its order.
    method(QStringLiteral("Next"));
    EXPECT_TRUE(propertyShows(QStringLiteral("Metadata"), quoted("three.wav")));
    method(QStringLiteral("Next"));
    // Next after the last entry wraps round to the first.
    EXPECT_TRUE(propertyShows(QStringLiteral("Metadata"), quoted("one.wav")));
    EXPECT_EQ(quit(), 0);
}

// three.wav is the third entry when the player quits and the second at the next start. Restoring
// by position alone would point past the end of the two remaining files, so the title shows that
// the entry itself is followed.
TEST_F(TumbelRestart, AFileGoneSinceIsSkippedAndTheCurrentEntryFollows)
{
    const QString two = wave("two.wav", 20);
    startAnswering({wave("one.wav", 30), two, wave("three.wav", 10)});
    method(QStringLiteral("Next"));
    method(QStringLiteral("Next"));
    ASSERT_TRUE(propertyShows(QStringLiteral("Metadata"), quoted("three.wav")));
    ASSERT_EQ(quit(), 0);
    std::filesystem::remove(two.toStdString());

    startAnswering({});
    EXPECT_TRUE(title().contains(quoted("three.wav"))) << title().toStdString();
    method(QStringLiteral("Next"));
    EXPECT_TRUE(propertyShows(QStringLiteral("Metadata"), quoted("one.wav")));
    method(QStringLiteral("Next"));
    EXPECT_TRUE(propertyShows(QStringLiteral("Metadata"), quoted("three.wav")));
    ASSERT_EQ(quit(), 0);
    std::vector<std::string> kept;
    // A false result means success; the entries come back in the second argument.
    ASSERT_FALSE(tumbel::pla::readFile(rememberedList(), kept));
    EXPECT_EQ(kept.size(), 2u);
}

TEST_F(TumbelRestart, AStreamIsKeptAsItsUrl)
{
    const QString url = QStringLiteral("http://127.0.0.1:9/live.ogg");
    startAnswering({wave("one.wav", 30), url});
    ASSERT_EQ(quit(), 0);
    std::vector<std::string> kept;
    ASSERT_FALSE(tumbel::pla::readFile(rememberedList(), kept));
    // The comparison is exact: the file as its full path, the stream as the unchanged URL, in list
    // order.
    EXPECT_EQ(kept, (std::vector<std::string>{(testsupport::sandbox().base / "one.wav").string(),
                                              url.toStdString()}));

    // Back at the next start, still unprobed: the player has not tried to reach it.
    startAnswering({});
    method(QStringLiteral("Next"));
    EXPECT_TRUE(propertyShows(QStringLiteral("Metadata"), QStringLiteral("'xesam:url': <'%1'>").arg(url)));
    EXPECT_EQ(quit(), 0);
}

// The current entry was also the last one, so neither it nor its position exists at the next
// start, and the first entry takes over.
TEST_F(TumbelRestart, TheCurrentEntryGoneStartsAtTheFirst)
{
    const QString two = wave("two.wav", 20);
    startAnswering({wave("one.wav", 30), two});
    method(QStringLiteral("Next"));
    ASSERT_TRUE(propertyShows(QStringLiteral("Metadata"), quoted("two.wav")));
    ASSERT_EQ(quit(), 0);
    std::filesystem::remove(two.toStdString());

    startAnswering({});
    EXPECT_TRUE(title().contains(quoted("one.wav"))) << title().toStdString();
    EXPECT_EQ(quit(), 0);
}

TEST_F(TumbelRestart, FilesOnTheCommandLineReplaceTheRememberedList)
{
    startAnswering({wave("one.wav", 30), wave("two.wav", 20)});
    method(QStringLiteral("Next"));
    ASSERT_TRUE(propertyShows(QStringLiteral("Metadata"), quoted("two.wav")));
    ASSERT_EQ(quit(), 0);

    startAnswering({wave("three.wav", 10)});
    EXPECT_TRUE(title().contains(quoted("three.wav"))) << title().toStdString();
    ASSERT_EQ(quit(), 0);
    std::vector<std::string> kept;
    ASSERT_FALSE(tumbel::pla::readFile(rememberedList(), kept));
    // A single entry shows that the old two were replaced and not added to.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(std::filesystem::path(kept[0]).filename(), "three.wav");
}

TEST_F(TumbelRestart, AListChangeIsWrittenBeforeTheShutdown)
{
    // A player that is killed later still leaves the list it had.
    startAnswering({wave("one.wav", 30)});
    const QString url = QUrl::fromLocalFile(wave("two.wav", 20)).toString();
    gdbus({QStringLiteral("org.mpris.MediaPlayer2.Player.OpenUri"), url});
    std::vector<std::string> kept;
    // The list may reach the disk only after the OpenUri call has returned, so the file is polled
    // for up to 20 s until it can be read and has both entries.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !tumbel::pla::readFile(rememberedList(), kept) && kept.size() == 2; }, 20000));
    // On Unix kill ends the process without running its shutdown code, so what the next start
    // finds was written earlier. The wait matters because a QProcess cannot be started again while
    // it is still running.
    tumbel_.kill();
    tumbel_.waitForFinished(10000);
    startAnswering({});
    EXPECT_TRUE(title().contains(quoted("one.wav"))) << title().toStdString();
    EXPECT_EQ(quit(), 0);
}

TEST_F(TumbelRestart, APlaylistOnTheCommandLineLoadsItsEntries)
{
    const auto list = testsupport::sandbox().base / "list.pla";
    ASSERT_FALSE(tumbel::pla::writeFile(list, {wave("one.wav", 30).toStdString(), "/nowhere/missing.wav",
                                               wave("two.wav", 20).toStdString()}));
    // This file is never created and its ending is in capitals, so the message expected below
    // shows that .PLA is taken for a playlist too.
    const auto unreadable = testsupport::sandbox().base / "gone.PLA";
    startAnswering({QString::fromStdString(list.string()), QString::fromStdString(unreadable.string()),
                    wave("three.wav", 10)});
    EXPECT_TRUE(title().contains(quoted("one.wav"))) << title().toStdString();
    // Three steps that end at one.wav again show exactly three entries: the missing file left no
    // place, and the file named after the playlists comes last.
    for (const char* next : {"two.wav", "three.wav", "one.wav"}) {
        method(QStringLiteral("Next"));
        EXPECT_TRUE(propertyShows(QStringLiteral("Metadata"), quoted(next))) << next;
    }
    ASSERT_EQ(quit(), 0);
    // Read after the quit, so the output is complete.
    const std::string output = tumbel_.readAll().toStdString();
    EXPECT_NE(output.find("gone.PLA: cannot read the playlist"), std::string::npos) << output;
    EXPECT_EQ(output.find("list.pla"), std::string::npos) << output;
}

TEST_F(TumbelRestart, APlaylistSentOverTheBusJoinsAndItsFirstEntryPlays)
{
    startAnswering({wave("one.wav", 30)});
    const auto list = testsupport::sandbox().base / "list.pla";
    ASSERT_FALSE(tumbel::pla::writeFile(
        list, {wave("two.wav", 20).toStdString(), wave("three.wav", 10).toStdString()}));
    gdbus({QStringLiteral("org.mpris.MediaPlayer2.Player.OpenUri"),
           QUrl::fromLocalFile(QString::fromStdString(list.string())).toString()});
    // The playlist's first entry becomes current without a Next, although one.wav was current
    // before.
    EXPECT_TRUE(propertyShows(QStringLiteral("Metadata"), quoted("two.wav")));
    EXPECT_TRUE(propertyShows(QStringLiteral("PlaybackStatus"), QStringLiteral("Playing")));
    method(QStringLiteral("Next"));
    EXPECT_TRUE(propertyShows(QStringLiteral("Metadata"), quoted("three.wav")));
    EXPECT_EQ(quit(), 0);
}

} // namespace
