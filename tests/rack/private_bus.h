#pragma once
// A session bus of the test's own: dbus-daemon started for the test and stopped with it, so the
// checks never meet the desktop's bus or another test's players.

#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace racktest {

class PrivateBus {
public:
    PrivateBus()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            return;
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                      QStringLiteral("--print-address")});
        // The daemon prints its address once it listens.
        while (daemon_.waitForReadyRead(10000)) {
            address_ += QString::fromLocal8Bit(daemon_.readAll());
            if (address_.endsWith(QLatin1Char('\n')))
                break;
        }
        address_ = address_.trimmed();
    }
    ~PrivateBus()
    {
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.terminate();
            daemon_.waitForFinished(10000);
        }
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when dbus-daemon is missing or did not start.
    const QString& address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

} // namespace racktest
