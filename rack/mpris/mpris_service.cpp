// The bus side of the remote control: the connection, the two adaptors on one object, and the
// PropertiesChanged and Seeked announcements. The playback model tells of every change, whatever
// made it (a button, a key, a remote call, the end of an entry); the properties announced are
// those that differ from what was last announced, and a seek is announced when the model says one
// happened.

#include "mpris_service.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <unistd.h>

#include "mpris_adaptors.h"
#include "player_handoff.h"

namespace tumbel {

namespace {

const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kName = QStringLiteral("org.mpris.MediaPlayer2.tumbel");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

} // namespace

struct MprisService::Impl {
    Impl(CVorlaneView& v, QDBusConnection bus) : view(v), remote(v), connection(std::move(bus)) {}

    CVorlaneView& view;
    RackRemote remote;
    QDBusConnection connection;
    QObject host;
    MprisPlayerAdaptor* player = nullptr;
    QString busName;
    RemoteState announced;
    Playback::Subscription watch;

    void announce(const RemoteState& now);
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

MprisService::MprisService(std::unique_ptr<Impl> impl) : impl_(std::move(impl))
{
    Impl& i = *impl_;
    new MprisRootAdaptor(&i.host, i.remote);
    i.player = new MprisPlayerAdaptor(&i.host, i.remote, i.connection, [this] { refresh(); });
    // Where a second start of the program sends its files.
    new HandoffAdaptor(&i.host, i.view, i.remote);
    i.connection.registerObject(kPath, &i.host, QDBusConnection::ExportAdaptors);
    // A second player takes a name of its own, as the media-control convention asks.
    i.busName = kName;
    if (!i.connection.registerService(i.busName)) {
        i.busName = kName + QStringLiteral(".instance%1").arg(::getpid());
        i.connection.registerService(i.busName);
    }
    i.announced = i.remote.state();
    i.watch = i.remote.watch([this](bool seeked) {
        refresh();
        if (seeked)
            Q_EMIT impl_->player->Seeked(impl_->remote.positionUs());
    });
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
    impl_->announce(impl_->remote.state());
}

} // namespace tumbel
