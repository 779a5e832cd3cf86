// The MPRIS2 root and player interfaces: each method is one RackRemote operation, which is the
// panel's own button, key or seek-bar operation.

#include "mpris_adaptors.h"

#include <QUrl>

#include "media_types.h"

namespace tumbel {

namespace {

struct LoopName {
    LoopMode mode;
    const char* name;
};
constexpr LoopName kLoopNames[] = {
    {LoopMode::None, "None"},
    {LoopMode::Track, "Track"},
    {LoopMode::Playlist, "Playlist"},
};

} // namespace

MprisRootAdaptor::MprisRootAdaptor(QObject* host, RackRemote& remote)
    : QDBusAbstractAdaptor(host), remote_(remote)
{
}

QString MprisRootAdaptor::identity() const
{
    // The name desktops show for the player, as its launcher's Name.
    return QStringLiteral("Tumbel");
}

QString MprisRootAdaptor::desktopEntry() const
{
    return QStringLiteral("org.ostrel.Tumbel");
}

QStringList MprisRootAdaptor::supportedUriSchemes() const
{
    return {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")};
}

QStringList MprisRootAdaptor::supportedMimeTypes() const
{
    QStringList types;
    // What the player's decoders open, the launcher's list; desktop shells use it to offer "open with".
    for (const char* type : kMediaTypes)
        types << QString::fromLatin1(type);
    return types;
}

void MprisRootAdaptor::Quit()
{
    remote_.quit();
}

void MprisRootAdaptor::Raise()
{
    remote_.raise();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(QObject* host, RackRemote& remote, QDBusConnection bus,
                                       std::function<void()> changed)
    : QDBusAbstractAdaptor(host), remote_(remote), bus_(std::move(bus)), changed_(std::move(changed))
{
}

QString MprisPlayerAdaptor::loopName(LoopMode loop)
{
    for (const LoopName& l : kLoopNames) {
        if (l.mode == loop)
            return QString::fromLatin1(l.name);
    }
    return QStringLiteral("None");
}

QString MprisPlayerAdaptor::loopStatus() const
{
    return loopName(remote_.state().loop);
}

void MprisPlayerAdaptor::setLoopStatus(const QString& status)
{
    // An unknown name changes nothing.
    for (const LoopName& l : kLoopNames) {
        if (status == QLatin1String(l.name)) {
            remote_.setLoop(l.mode);
            break;
        }
    }
    done();
}

void MprisPlayerAdaptor::setShuffle(bool on)
{
    remote_.setShuffle(on);
    done();
}

void MprisPlayerAdaptor::setVolume(double volume)
{
    remote_.setVolume(volume);
    done();
}

QVariantMap MprisPlayerAdaptor::metadataOf(const RemoteTrack& track)
{
    QVariantMap map;
    if (track.id.isEmpty())
        return map;
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(track.id)));
    map.insert(QStringLiteral("xesam:title"), track.title);
    if (!track.artists.isEmpty())
        map.insert(QStringLiteral("xesam:artist"), track.artists);
    if (!track.album.isEmpty())
        map.insert(QStringLiteral("xesam:album"), track.album);
    // A stream's length is unknown: then there is none to tell.
    if (track.lengthUs >= 0)
        map.insert(QStringLiteral("mpris:length"),
                   QVariant::fromValue(static_cast<qlonglong>(track.lengthUs)));
    if (track.trackNumber > 0)
        map.insert(QStringLiteral("xesam:trackNumber"), track.trackNumber);
    if (!track.url.isEmpty())
        map.insert(QStringLiteral("xesam:url"), track.url);
    if (!track.artUrl.isEmpty())
        map.insert(QStringLiteral("mpris:artUrl"), track.artUrl);
    return map;
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    return metadataOf(remote_.state().track);
}

void MprisPlayerAdaptor::Play()
{
    remote_.play();
    done();
}

void MprisPlayerAdaptor::Pause()
{
    remote_.pause();
    done();
}

void MprisPlayerAdaptor::PlayPause()
{
    remote_.playPause();
    done();
}

void MprisPlayerAdaptor::Stop()
{
    remote_.stop();
    done();
}

void MprisPlayerAdaptor::Next()
{
    remote_.next();
    done();
}

void MprisPlayerAdaptor::Previous()
{
    remote_.previous();
    done();
}

void MprisPlayerAdaptor::seekTo(qlonglong us)
{
    // The model tells of the seek, and the service announces it.
    remote_.seekTo(us);
    done();
}

void MprisPlayerAdaptor::Seek(qlonglong offset)
{
    const qlonglong length = remote_.state().track.lengthUs;
    if (length < 0)
        return; // a stream: nowhere to go
    const qlonglong target = remote_.positionUs() + offset;
    // Past the end is the next entry; before the start is the start.
    if (target > length) {
        Next();
        return;
    }
    seekTo(std::max<qlonglong>(target, 0));
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& trackId, qlonglong position)
{
    // A stale track id or a place outside the entry is ignored.
    const RemoteTrack track = remote_.state().track;
    if (trackId.path() != track.id || position < 0 || position > track.lengthUs)
        return;
    seekTo(position);
}

void MprisPlayerAdaptor::OpenUri(const QString& uri, const QDBusMessage& call)
{
    const QUrl url(uri);
    // A stream is listed as it is and plays as it comes; failing later, it is told as a file that
    // cannot be played is.
    const bool stream = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    const bool opened = (url.isLocalFile() && remote_.openFile(url.toLocalFile())) ||
                        (stream && url.isValid() && !url.host().isEmpty() &&
                         remote_.openFile(url.toString(QUrl::FullyEncoded)));
    done();
    if (opened)
        return;
    // The caller learns that nothing was opened instead of a plain success.
    call.setDelayedReply(true);
    bus_.send(call.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("cannot play %1").arg(uri)));
}

void MprisPlayerAdaptor::done()
{
    if (changed_)
        changed_();
}

} // namespace tumbel
