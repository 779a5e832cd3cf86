// The real tumbel program on a private session bus, driven with gdbus as a desktop's media keys
// would drive it: wave files named on its command line, the simulated media backend.

#include <gtest/gtest.h>

#include <QUrl>

#include "tumbel_on_bus.h"

namespace {

using racktest::TumbelOnBus;

TEST_F(TumbelOnBus, MediaKeysPlayPauseAndStepThroughTheCommandLineFiles)
{
    start({wave("one.wav", 30), QStringLiteral("/nowhere/missing.wav"), wave("two.wav", 20)});
    ASSERT_TRUE(propertyShows(QStringLiteral("PlaybackStatus"), QStringLiteral("Stopped")))
        << tumbel_.readAll().toStdString();
    EXPECT_TRUE(property(QStringLiteral("Metadata")).contains(QStringLiteral("'one.wav'")));

    method(QStringLiteral("PlayPause"));
    EXPECT_TRUE(propertyShows(QStringLiteral("PlaybackStatus"), QStringLiteral("Playing")));
    method(QStringLiteral("PlayPause"));
    EXPECT_TRUE(propertyShows(QStringLiteral("PlaybackStatus"), QStringLiteral("Paused")));
    method(QStringLiteral("Next"));
    EXPECT_TRUE(propertyShows(QStringLiteral("Metadata"), QStringLiteral("'two.wav'")));

    // Quit closes the player the normal way.
    gdbus({QStringLiteral("org.mpris.MediaPlayer2.Quit")});
    ASSERT_TRUE(tumbel_.waitForFinished(20000));
    EXPECT_EQ(tumbel_.exitCode(), 0);
    const std::string output = tumbel_.readAll().toStdString();
    EXPECT_NE(output.find("/nowhere/missing.wav"), std::string::npos) << output;
}

TEST_F(TumbelOnBus, FileUrlsOnTheCommandLineNameTheirFiles)
{
    // As a launcher hands files over (Exec=tumbel %U).
    const QString url = QUrl::fromLocalFile(wave("with space.wav", 5)).toString(QUrl::FullyEncoded);
    startAnswering({url});
    EXPECT_TRUE(title().contains(QStringLiteral("'with space.wav'"))) << title().toStdString();
    EXPECT_EQ(quit(), 0);
}

} // namespace
