#pragma once
// A desktop notification service that records what it is asked to show and answers with ids
// counting from 1.

#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace racktest {

class NotificationRecorder : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList appNames;
    QStringList summaries;

public Q_SLOTS:
    uint Notify(const QString& appName, uint /*replacesId*/, const QString& /*icon*/, const QString& summary,
                const QString& /*body*/, const QStringList& /*actions*/, const QVariantMap& /*hints*/,
                int /*timeout*/)
    {
        appNames << appName;
        summaries << summary;
        return static_cast<uint>(summaries.size());
    }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
};

} // namespace racktest
