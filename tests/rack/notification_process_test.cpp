// The real tumbel program on a private session bus with a notification service of the test's
// own: a notification per entry started when the settings ask for one, none otherwise.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <fstream>

#include "notification_recorder.h"
#include "platform/profile.h"
#include "tumbel_on_bus.h"

namespace {

using racktest::TumbelOnBus;

class TumbelNotifying : public TumbelOnBus {
protected:
    void SetUp() override
    {
        TumbelOnBus::SetUp();
        if (IsSkipped())
            return;
        bus_connection_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus_.address(), QStringLiteral("notification-service")));
        ASSERT_TRUE(bus_connection_->isConnected());
        ASSERT_TRUE(bus_connection_->registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                                    &service_, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus_connection_->registerService(QStringLiteral("org.freedesktop.Notifications")));
    }
    void TearDown() override
    {
        TumbelOnBus::TearDown();
        if (bus_connection_)
            QDBusConnection::disconnectFromBus(QStringLiteral("notification-service"));
    }

    static void writeSettings(const std::string& text)
    {
        const auto ini = testsupport::sandbox().root / "tumbel.ini";
        std::filesystem::create_directories(ini.parent_path());
        std::ofstream(ini) << text;
    }

    // Every call the player made before this point has reached the service: a round trip through
    // the bus daemon behind them, then the calls it queued are delivered.
    void drainCalls()
    {
        bus_connection_->call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
        QCoreApplication::processEvents();
    }

    // Play, pause, play again, then the next entry and the one after (the list wraps).
    void runThroughTheList()
    {
        startAnswering({wave("one.wav", 30), wave("two.wav", 20)});
        method(QStringLiteral("Play"));
        ASSERT_TRUE(propertyShows(QStringLiteral("PlaybackStatus"), QStringLiteral("Playing")));
        method(QStringLiteral("Pause"));
        ASSERT_TRUE(propertyShows(QStringLiteral("PlaybackStatus"), QStringLiteral("Paused")));
        method(QStringLiteral("Play"));
        ASSERT_TRUE(propertyShows(QStringLiteral("PlaybackStatus"), QStringLiteral("Playing")));
        method(QStringLiteral("Next"));
        ASSERT_TRUE(propertyShows(QStringLiteral("Metadata"), QStringLiteral("'two.wav'")));
        method(QStringLiteral("Next"));
        ASSERT_TRUE(propertyShows(QStringLiteral("Metadata"), QStringLiteral("'one.wav'")));
    }

    racktest::NotificationRecorder service_;
    std::unique_ptr<QDBusConnection> bus_connection_;
};

TEST_F(TumbelNotifying, OffUnlessTheSettingsSwitchItOn)
{
    for (const char* settings : {"", "[Options]\nNotify=0\n", "[Settings]\nNotify=1\n"}) {
        writeSettings(settings);
        runThroughTheList();
        EXPECT_EQ(quit(), 0);
        drainCalls();
        EXPECT_TRUE(service_.summaries.isEmpty()) << settings << service_.summaries.join(u',').toStdString();
    }
}

TEST_F(TumbelNotifying, OneNotificationPerEntryStartedWithItsTitle)
{
    writeSettings("[Options]\nNotify=1\n[Settings]\nRepeat=0\n");
    runThroughTheList();
    EXPECT_TRUE(QTest::qWaitFor([&] { return service_.summaries.size() >= 3; }, 20000));
    drainCalls();
    EXPECT_EQ(service_.summaries,
              (QStringList{QStringLiteral("one.wav"), QStringLiteral("two.wav"), QStringLiteral("one.wav")}));
    EXPECT_EQ(service_.appNames, QStringList(3, QStringLiteral("Tumbel")));
    EXPECT_EQ(quit(), 0);
    // The settings file keeps the switch.
    EXPECT_EQ(platform::profile::readInt(testsupport::sandbox().root / "tumbel.ini", "Options", "Notify", 0),
              1);
}

} // namespace
