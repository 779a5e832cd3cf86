/*
 * Shows a desktop notification when a different playlist entry starts playing. A playback
 * subscription calls changed(), which filters out changes that bring no new playing path, and
 * notify() sends the title over the session bus without waiting. The service's reply arrives later
 * and leaves its id in shownId for the next call.
 */
#include "track_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QVariantMap>

#include "platform/profile.h"
#include "rack_remote.h"
#include "vorlane_view.h"

namespace tumbel {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// How long a notification stays, in milliseconds: long enough to read a title.
constexpr int kShownMs = 5000;

} // namespace

struct TrackNotifier::Impl {
    Impl(CVorlaneView& v, QDBusConnection bus) : view(v), remote(v), connection(std::move(bus)) {}

    CVorlaneView& view;
    RackRemote remote;
    QDBusConnection connection;
    QObject context; // owns the reply watchers; they go with it
    std::string announcedPath;
    uint shownId = 0;
    // Declared last, so it is destroyed first, while the members changed() uses still exist.
    Playback::Subscription watch;

    void changed();
    void notify(const QString& title);
};

void TrackNotifier::Impl::changed()
{
    Playback& p = view.playback();
    // Checked before the path is recorded, so an entry selected while stopped is still announced
    // once it plays.
    if (!p.playing())
        return;
    const std::string path = p.currentEntry().path;
    // A pause and a resume, or the same entry again, is no new entry.
    if (path == announcedPath)
        return;
    // Only the latest path is kept: A, B, A gives three notifications, A, A gives one.
    announcedPath = path;
    notify(remote.state().track.title);
}

void TrackNotifier::Impl::notify(const QString& title)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("org.ostrel.Tumbel"));
    hints.insert(QStringLiteral("transient"), true);
    // The D-Bus signature follows the C++ types, so shownId must stay unsigned and kShownMs an
    // int. An id of 0 replaces nothing; if the reply is 7, the next call sends 7.
    call << QStringLiteral("Tumbel") << shownId << QStringLiteral("org.ostrel.Tumbel") << title << QString()
         << QStringList() << hints << kShownMs;
    auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(call), &context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context,
                     [this](QDBusPendingCallWatcher* w) {
                         const QDBusPendingReply<uint> reply = *w;
                         // The next notification replaces this one; without a service there is nothing to
                         // replace.
                         if (!reply.isError())
                             shownId = reply.value();
                         w->deleteLater();
                     });
}

TrackNotifier::TrackNotifier(std::unique_ptr<Impl> impl) : impl_(std::move(impl))
{
    impl_->watch = impl_->view.playback().subscribe([this](unsigned) { impl_->changed(); });
}

TrackNotifier::~TrackNotifier() = default;

std::unique_ptr<TrackNotifier> TrackNotifier::start(CVorlaneView& view)
{
    // Off by default: without a nonzero Notify setting the result is null, as it is without a
    // session bus.
    if (platform::profile::readInt(view.settingsFile(), "Options", "Notify", 0) == 0)
        return nullptr;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return nullptr;
    return std::unique_ptr<TrackNotifier>(new TrackNotifier(std::make_unique<Impl>(view, bus)));
}

} // namespace tumbel
