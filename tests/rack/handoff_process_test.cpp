// Two starts of the real tumbel program on one private session bus: the second hands its files to
// the first and ends, so one player remains, with the files added.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include "tumbel_on_bus.h"

namespace {

using racktest::TumbelOnBus;

using TumbelTwice = TumbelOnBus;

QStringList playersOn(const QString& address)
{
    const QString name = QStringLiteral("handoff-check");
    QStringList players;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, name);
        for (const QString& service : bus.interface()->registeredServiceNames().value())
            if (service.startsWith(QStringLiteral("org.mpris.MediaPlayer2.tumbel")))
                players << service;
    }
    QDBusConnection::disconnectFromBus(name);
    return players;
}

TEST_F(TumbelTwice, TheSecondStartHandsItsFilesToTheFirst)
{
    startAnswering({wave("one.wav", 30)});
    const auto folder = testsupport::sandbox().base;
    wave("two.wav", 20);
    QProcess second;
    second.setProcessEnvironment(gdbusEnv_);
    second.setWorkingDirectory(QString::fromStdString(folder.string()));
    second.setProcessChannelMode(QProcess::MergedChannels);
    // A relative name: the running player's folder is another one.
    second.start(QString::fromLatin1(OSTREL_BIN_DIR) + QStringLiteral("/tumbel"),
                 {QStringLiteral("two.wav")});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();

    EXPECT_EQ(playersOn(bus_.address()), QStringList{QStringLiteral("org.mpris.MediaPlayer2.tumbel")});
    EXPECT_TRUE(title().contains(QStringLiteral("'one.wav'")));
    method(QStringLiteral("Next"));
    EXPECT_TRUE(propertyShows(QStringLiteral("Metadata"), QStringLiteral("'two.wav'")));
    EXPECT_EQ(quit(), 0);
}

} // namespace
