#pragma once
// The two MPRIS2 interfaces as Qt D-Bus adaptors over a RackRemote: the root (identity, quit,
// raise) and the player (transport, position, loop status, shuffle, volume, metadata).

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>
#include <functional>

#include "rack_remote.h"

namespace tumbel {

class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)

public:
    MprisRootAdaptor(QObject* host, RackRemote& remote);

    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    bool hasTrackList() const { return false; }
    QString identity() const;
    QString desktopEntry() const;
    QStringList supportedUriSchemes() const;
    QStringList supportedMimeTypes() const;

public Q_SLOTS:
    void Quit();
    void Raise();

private:
    RackRemote& remote_;
};

class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
    Q_PROPERTY(bool Shuffle READ shuffle WRITE setShuffle)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(bool CanGoNext READ hasEntries)
    Q_PROPERTY(bool CanGoPrevious READ hasEntries)
    Q_PROPERTY(bool CanPlay READ hasEntries)
    Q_PROPERTY(bool CanPause READ hasEntries)
    Q_PROPERTY(bool CanSeek READ hasEntries)
    Q_PROPERTY(bool CanControl READ canControl)

public:
    // `changed` runs after every call that may have changed the panel; `bus` carries the error
    // replies of calls that are refused.
    MprisPlayerAdaptor(QObject* host, RackRemote& remote, QDBusConnection bus, std::function<void()> changed);

    QString playbackStatus() const { return remote_.state().status; }
    QString loopStatus() const;
    void setLoopStatus(const QString& status);
    bool shuffle() const { return remote_.state().shuffle; }
    void setShuffle(bool on);
    double rate() const { return 1.0; }
    void setRate(double) {}
    double volume() const { return remote_.state().volume; }
    void setVolume(double volume);
    qlonglong position() const { return remote_.positionUs(); }
    QVariantMap metadata() const;
    bool hasEntries() const { return remote_.state().hasEntries; }
    bool canControl() const { return true; }

    static QString loopName(LoopMode loop);
    static QVariantMap metadataOf(const RemoteTrack& track);

public Q_SLOTS:
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Next();
    void Previous();
    void Seek(qlonglong offset);
    void SetPosition(const QDBusObjectPath& trackId, qlonglong position);
    // Refused with an error reply when the URI is not a local file the player can add.
    void OpenUri(const QString& uri, const QDBusMessage& call);

Q_SIGNALS:
    void Seeked(qlonglong position);

private:
    void done();
    void seekTo(qlonglong us);

    RackRemote& remote_;
    QDBusConnection bus_;
    std::function<void()> changed_;
};

class CVorlaneView;

// Where a second start of the program sends its files (player_handoff.h).
class HandoffAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.ostrel.Tumbel")

public:
    HandoffAdaptor(QObject* host, CVorlaneView& view, RackRemote& remote);

public Q_SLOTS:
    // Absolute paths (media files or playlist files) join the list as command-line files do; the
    // number of files added.
    int AddFiles(const QStringList& paths);

private:
    CVorlaneView& view_;
    RackRemote& remote_;
};

} // namespace tumbel
