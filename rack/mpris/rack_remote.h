#pragma once
// What a desktop remote control sees of the panel and may do to it, in plain values. Every
// operation goes through the button, key or seek-bar operation the panel itself uses, so a remote
// press behaves exactly as the user's. No D-Bus types here: the bus side (mpris_service.h) is the
// only one that knows them.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <string>

#include "playback.h"

namespace tumbel {

class CVorlaneView;

enum class LoopMode { None, Track, Playlist };

struct RemoteTrack {
    QString id;    // an object path naming the current entry; empty when the list is empty
    QString title; // the title tag; without one the file name part, as the title strip shows it
    QStringList artists;
    QString album;
    QString url;         // file:// URL or the stream's own; empty for a CD track
    QString artUrl;      // file:// URL of the cover picture; empty when there is none
    qint64 lengthUs = 0; // -1: unknown (a stream)
    int trackNumber = 0; // the CD track number, or the file's track tag; 0 for none
    bool operator==(const RemoteTrack&) const = default;
};

struct RemoteState {
    QString status; // "Playing", "Paused" or "Stopped"
    LoopMode loop = LoopMode::None;
    bool shuffle = false;
    double volume = 0; // 0..1 along the volume slider
    RemoteTrack track;
    bool hasEntries = false;
    bool operator==(const RemoteState&) const = default;
};

class RackRemote {
public:
    explicit RackRemote(CVorlaneView& view) : view_(view) {}

    RemoteState state();
    qint64 positionUs();
    // Hears every change of the panel's playback (playback.h), whatever made it; `seeked` is
    // true when the place in the entry jumped.
    [[nodiscard]] Playback::Subscription watch(std::function<void(bool seeked)> changed);

    void play();
    void pause();
    void playPause();
    void stop();
    void next();
    void previous();
    // A drag of the seek thumb to the new place; false when nothing can be sought.
    bool seekTo(qint64 us);
    // Adds a local file as "Add file to playlist" does and plays it (a playlist file: its
    // entries, the first of them played), or an http(s) stream by its URL; false when nothing
    // could be added.
    bool openFile(const QString& path);
    // Presses the repeat button until the panel's mode gives this loop status / shuffle.
    void setLoop(LoopMode loop);
    void setShuffle(bool on);
    void setVolume(double volume);
    void quit();
    void raise();

private:
    void pressRepeatUntil(int mode);

    CVorlaneView& view_;
    std::string coverFor_, coverBeside_; // the entry whose neighbouring cover was looked for, and it
};

} // namespace tumbel
