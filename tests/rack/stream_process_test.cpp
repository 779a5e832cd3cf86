// Network streams: the real tumbel program on GStreamer plays an Ogg file served over http by a
// server of the test on the loopback interface, and tells a stream it cannot reach as it tells
// a file it cannot play.

#include <QFile>
#include <QRegularExpression>

#include "encoded_media.h"
#include "loopback_http.h"

namespace {

using namespace racktest;

using TumbelStream = TumbelOnGstreamer;

qlonglong positionUs(const QString& reply)
{
    return QRegularExpression(QStringLiteral("(-?\\d+)>")).match(reply).captured(1).toLongLong();
}

TEST_F(TumbelStream, AnHttpStreamOnTheCommandLinePlaysWithoutALength)
{
    const auto file = testsupport::sandbox().base / "x.ogg";
    ASSERT_TRUE(makeFile(file, kOgg, {}, 860)); // twenty seconds: it plays through the whole test
    QFile ogg(QString::fromStdString(file.string()));
    ASSERT_TRUE(ogg.open(QIODevice::ReadOnly));
    LoopbackHttp server(ogg.readAll().toStdString(), "audio/ogg");
    ASSERT_NE(server.port(), 0);
    const QString url = QStringLiteral("http://127.0.0.1:%1/x.ogg").arg(server.port());

    startAnswering({url});
    QString m = title();
    EXPECT_TRUE(m.contains(QStringLiteral("'xesam:url': <'%1'>").arg(url))) << m.toStdString();
    EXPECT_TRUE(m.contains(QStringLiteral("'xesam:title': <'x.ogg'>"))) << m.toStdString();
    // Nobody knows how long a stream is, so there is no length to tell.
    EXPECT_FALSE(m.contains(QStringLiteral("mpris:length"))) << m.toStdString();
    EXPECT_EQ(server.requests(), 0) << "a stream is not fetched until it plays";

    method(QStringLiteral("Play"));
    EXPECT_TRUE(propertyShows(QStringLiteral("PlaybackStatus"), QStringLiteral("Playing")));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return positionUs(property(QStringLiteral("Position"))) > 200000; }, 20000))
        << property(QStringLiteral("Position")).toStdString() << tumbel_.readAll().toStdString();
    EXPECT_GE(server.requests(), 1);
    EXPECT_TRUE(property(QStringLiteral("PlaybackStatus")).contains(QStringLiteral("Playing")))
        << tumbel_.readAll().toStdString();
    EXPECT_EQ(quit(), 0);
}

TEST_F(TumbelStream, AStreamThatCannotBeReachedIsToldAsAFileThatCannotBePlayed)
{
    // A port nobody listens on: the server is gone before the player asks.
    int port = 0;
    {
        LoopbackHttp gone("", "audio/ogg");
        port = gone.port();
    }
    ASSERT_NE(port, 0);
    const QString url = QStringLiteral("http://127.0.0.1:%1/none.ogg").arg(port);
    startAnswering({});
    EXPECT_FALSE(gdbus({QStringLiteral("org.mpris.MediaPlayer2.Player.OpenUri"), url}).isNull());
    QString output;
    const QString told = url + QStringLiteral(": cannot be played");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            output += QString::fromLocal8Bit(tumbel_.readAll());
            return output.contains(told);
        },
        20000))
        << output.toStdString();
    EXPECT_FALSE(property(QStringLiteral("PlaybackStatus")).contains(QStringLiteral("Playing")));
    EXPECT_EQ(quit(), 0);
}

} // namespace
