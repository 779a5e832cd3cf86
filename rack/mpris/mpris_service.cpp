// The bus side of the remote control: the connection, the two adaptors on one object, and the
// PropertiesChanged and Seeked announcements, found by comparing the panel with what was last
// announced, whatever changed it (a button, a key, a remote call).

#include "mpris_service.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QTimer>
#include <unistd.h>

#include "mpris_adaptors.h"

namespace tumbel {

namespace {

const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kName = QStringLiteral("org.mpris.MediaPlayer2.tumbel");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
constexpr int kTickMs = 300; // the panel's own tick

// A position further than this from where steady playing would have taken it is a jump.
constexpr qint64 kJumpSlackUs = 1'000'000;

} // namespace

struct MprisService::Impl {
    Impl(CVorlaneView& view, QDBusConnection bus) : remote(view), connection(std::move(bus)) {}

    RackRemote remote;
    QDBusConnection connection;
    QObject host;
    MprisPlayerAdaptor* player = nullptr;
    QString busName;
    QTimer timer;
    RemoteState announced;
    qint64 lastPosition = 0;
    QElapsedTimer sinceLast;

    void announce(const RemoteState& now);
    void watchForSeeks(const RemoteState& now);
};

void MprisService::Impl::announce(const RemoteState& now)
{
    QVariantMap changed;
    if (now.status != announced.status)
        changed.insert(QStringLiteral("PlaybackStatus"), now.status);
    if (now.loop != announced.loop)
        changed.insert(QStringLiteral("LoopStatus"), MprisPlayerAdaptor::loopName(now.loop));
    if (now.shuffle != announced.shuffle)
        changed.insert(QStringLiteral("Shuffle"), now.shuffle);
    if (now.volume != announced.volume)
        changed.insert(QStringLiteral("Volume"), now.volume);
    if (now.track != announced.track)
        changed.insert(QStringLiteral("Metadata"), MprisPlayerAdaptor::metadataOf(now.track));
    if (now.hasEntries != announced.hasEntries) {
        for (const char* name : {"CanGoNext", "CanGoPrevious", "CanPlay", "CanPause", "CanSeek"})
            changed.insert(QString::fromLatin1(name), now.hasEntries);
    }
    announced = now;
    if (changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << kPlayerInterface << changed << QStringList();
    connection.send(signal);
}

void MprisService::Impl::watchForSeeks(const RemoteState& now)
{
    // Seeks made on the panel (a drag, Forward, Backward) show as a position that steady playing
    // cannot explain. Remote seeks announce themselves at once.
    const qint64 position = remote.positionUs();
    const qint64 elapsedUs = sinceLast.restart() * 1000;
    const bool playing = announced.status == QLatin1String("Playing");
    const qint64 expected = lastPosition + (playing ? elapsedUs : 0);
    const bool sameTrack = now.track.id == announced.track.id;
    if (sameTrack && (position < lastPosition - kJumpSlackUs || position > expected + kJumpSlackUs))
        Q_EMIT player->Seeked(position);
    lastPosition = position;
}

MprisService::MprisService(std::unique_ptr<Impl> impl) : impl_(std::move(impl))
{
    Impl& i = *impl_;
    new MprisRootAdaptor(&i.host, i.remote);
    i.player = new MprisPlayerAdaptor(&i.host, i.remote, i.connection, [this] { refresh(); });
    i.connection.registerObject(kPath, &i.host, QDBusConnection::ExportAdaptors);
    // A second player takes a name of its own, as the media-control convention asks.
    i.busName = kName;
    if (!i.connection.registerService(i.busName)) {
        i.busName = kName + QStringLiteral(".instance%1").arg(::getpid());
        i.connection.registerService(i.busName);
    }
    i.announced = i.remote.state();
    i.lastPosition = i.remote.positionUs();
    i.sinceLast.start();
    // A remote seek announces itself; the watch then starts from the new place.
    QObject::connect(i.player, &MprisPlayerAdaptor::Seeked, &i.host, [&i](qlonglong position) {
        i.lastPosition = position;
        i.sinceLast.restart();
    });
    QObject::connect(&i.timer, &QTimer::timeout, &i.host, [this] { refresh(); });
    i.timer.start(kTickMs);
}

MprisService::~MprisService()
{
    impl_->connection.unregisterObject(kPath);
    impl_->connection.unregisterService(impl_->busName);
}

std::unique_ptr<MprisService> MprisService::publish(CVorlaneView& view)
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return nullptr;
    return std::unique_ptr<MprisService>(new MprisService(std::make_unique<Impl>(view, bus)));
}

std::unique_ptr<MprisService> MprisService::publishAt(CVorlaneView& view, const QString& address)
{
    const QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("tumbel-mpris"));
    if (!bus.isConnected())
        return nullptr;
    return std::unique_ptr<MprisService>(new MprisService(std::make_unique<Impl>(view, bus)));
}

QString MprisService::busName() const
{
    return impl_->busName;
}

void MprisService::refresh()
{
    const RemoteState now = impl_->remote.state();
    impl_->watchForSeeks(now);
    impl_->announce(now);
}

} // namespace tumbel
