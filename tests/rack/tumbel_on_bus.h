#pragma once
// The real tumbel program on a private session bus, driven with gdbus as a desktop's media keys
// would drive it, on the simulated media backend. Each test gets a bus of its own.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "private_bus.h"
#include "riff_builder.h"
#include "sandbox.h"

namespace racktest {

class TumbelOnBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (bus_.address().isEmpty() || QStandardPaths::findExecutable(QStringLiteral("gdbus")).isEmpty())
            GTEST_SKIP() << "dbus-daemon or gdbus is not available";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("OSTREL_MEDIA"), QStringLiteral("sim"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
        tumbel_.setProcessEnvironment(env);
        gdbusEnv_ = env;
    }
    void TearDown() override
    {
        if (tumbel_.state() != QProcess::NotRunning) {
            tumbel_.terminate();
            tumbel_.waitForFinished(10000);
        }
    }

    static QString wave(const std::string& name, int seconds)
    {
        const auto path = testsupport::sandbox().base / name;
        testsupport::monoWave(8000, std::vector<std::int16_t>(8000 * seconds)).write(path);
        return QString::fromStdString(path.string());
    }

    void start(const QStringList& args)
    {
        tumbel_.setProcessChannelMode(QProcess::MergedChannels);
        tumbel_.start(QString::fromLatin1(OSTREL_BIN_DIR) + QStringLiteral("/tumbel"), args);
        ASSERT_TRUE(tumbel_.waitForStarted(10000));
    }

    // One gdbus call; its printed reply, empty when the call failed.
    QString gdbus(const QStringList& call)
    {
        QProcess p;
        p.setProcessEnvironment(gdbusEnv_);
        p.start(QStringLiteral("gdbus"),
                QStringList{QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                            QStringLiteral("org.mpris.MediaPlayer2.tumbel"), QStringLiteral("--object-path"),
                            QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("--method")} +
                    call);
        p.waitForFinished(20000);
        return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()).trimmed() : QString();
    }
    QString method(const QString& name)
    {
        return gdbus({QStringLiteral("org.mpris.MediaPlayer2.Player.") + name});
    }
    QString property(const QString& name)
    {
        return gdbus({QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                      QStringLiteral("org.mpris.MediaPlayer2.Player"), name});
    }
    // Waits until the player's reply to Get `name` contains `text` (it answers once started).
    bool propertyShows(const QString& name, const QString& text)
    {
        return QTest::qWaitFor([&] { return property(name).contains(text); }, 20000);
    }

    // Quit over the bus, the normal way out; the exit code, -1 when the player did not end.
    int quit()
    {
        gdbus({QStringLiteral("org.mpris.MediaPlayer2.Quit")});
        if (!tumbel_.waitForFinished(20000))
            return -1;
        return tumbel_.exitCode();
    }
    // Starts the player and waits until it answers on the bus.
    void startAnswering(const QStringList& args)
    {
        start(args);
        ASSERT_TRUE(propertyShows(QStringLiteral("PlaybackStatus"), QStringLiteral("Stopped")))
            << tumbel_.readAll().toStdString();
    }
    QString title() { return property(QStringLiteral("Metadata")); }

    racktest::PrivateBus bus_;
    QProcess tumbel_;
    QProcessEnvironment gdbusEnv_;
};

} // namespace racktest
