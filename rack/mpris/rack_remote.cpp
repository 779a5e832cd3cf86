// The panel as a remote control sees it: the repeat modes as loop status and shuffle, the volume
// slider as 0..1, the seek bar in microseconds.

#include "rack_remote.h"

#include <QFile>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "button_ids.h"
#include "cd_track_path.h"
#include "command_line_files.h"
#include "entry_tags.h"
#include "panel_keys.h"
#include "platform/media.h"
#include "playlist_file.h"
#include "vorlane_view.h"

namespace tumbel {

namespace {

// The volume slider spans the player's range, -30..0 dB in hundredths.
constexpr int kVolumeFloor = platform::kMediaVolumeMin;
constexpr int kVolumeRange = platform::kMediaVolumeMax - platform::kMediaVolumeMin;

// Loop status and shuffle of each repeat mode; shuffle keeps playing past the list's end.
struct ModeView {
    LoopMode loop;
    bool shuffle;
};
constexpr ModeView kModes[] = {
    {LoopMode::None, false},     // kRepeatOff
    {LoopMode::Track, false},    // kRepeatOne
    {LoopMode::Playlist, false}, // kRepeatAll
    {LoopMode::Playlist, true},  // kShuffle
};

qint64 toUs(double seconds)
{
    return static_cast<qint64>(std::llround(seconds * 1e6));
}

} // namespace

RemoteState RackRemote::state()
{
    Playback& p = view_.playback();
    RemoteState r;
    if (p.playing())
        r.status = QStringLiteral("Playing");
    else if (p.paused())
        r.status = QStringLiteral("Paused");
    else
        r.status = QStringLiteral("Stopped");
    const ModeView mode = kModes[std::clamp(p.repeatMode(), 0, 3)];
    r.loop = mode.loop;
    r.shuffle = mode.shuffle;
    r.volume =
        std::clamp(static_cast<double>(view_.player().volume() - kVolumeFloor) / kVolumeRange, 0.0, 1.0);
    const int count = p.count();
    r.hasEntries = count > 0;
    if (p.current() >= 0 && p.current() < count) {
        const PlaylistEntry& e = p.entries()[static_cast<std::size_t>(p.current())];
        r.track.id = QStringLiteral("/org/ostrel/Tumbel/entry/%1").arg(p.current());
        r.track.title = e.tags.title.empty() ? QFile::decodeName(std::string(FileNamePart(e.path)).c_str())
                                             : QString::fromStdString(e.tags.title);
        for (const std::string& artist : e.tags.artists)
            r.track.artists.append(QString::fromStdString(artist));
        r.track.album = QString::fromStdString(e.tags.album);
        if (e.tags.cover.empty() && !IsCdTrackPath(e.path) && e.path != coverFor_) {
            coverFor_ = e.path; // asked once per entry played, not at every change of state
            coverBeside_ = coverBeside(e.path);
        }
        const std::string& cover = e.tags.cover.empty() ? coverBeside_ : e.tags.cover;
        if (!cover.empty() && !IsCdTrackPath(e.path))
            r.track.artUrl = QUrl::fromLocalFile(QFile::decodeName(cover.c_str())).toString();
        const double length = LengthSeconds(e);
        r.track.lengthUs = length < 0 ? -1 : toUs(length);
        r.track.trackNumber = e.tags.trackNumber;
        if (IsCdTrackPath(e.path))
            r.track.trackNumber = TrackNumberFromPath(e.path);
        else if (platform::isStreamLocation(e.path))
            r.track.url = QString::fromStdString(e.path);
        else
            r.track.url = QUrl::fromLocalFile(QFile::decodeName(e.path.c_str())).toString();
    }
    return r;
}

qint64 RackRemote::positionUs()
{
    return toUs(view_.seekValues().first);
}

Playback::Subscription RackRemote::watch(std::function<void(bool seeked)> changed)
{
    return view_.playback().subscribe(
        [changed = std::move(changed)](unsigned changes) { changed((changes & Playback::kSeek) != 0); });
}

void RackRemote::play()
{
    view_.OnKey(button::kPlay);
}
void RackRemote::pause()
{
    view_.OnKey(button::kPause);
}
void RackRemote::playPause()
{
    view_.OnKey(keys::kPlayOrPause);
}
void RackRemote::stop()
{
    view_.OnKey(button::kStop);
}
void RackRemote::next()
{
    view_.OnKey(button::kNext);
}
void RackRemote::previous()
{
    view_.OnKey(button::kPrevious);
}

bool RackRemote::seekTo(qint64 us)
{
    if (!(view_.seekValues().second > 0))
        return false;
    view_.seekToSeconds(static_cast<double>(us) / 1e6);
    return true;
}

bool RackRemote::openFile(const QString& path)
{
    const std::string file = QFile::encodeName(path).toStdString();
    const int before = view_.playback().count();
    if (!platform::isStreamLocation(file) && isPlaylistFileName(file)) {
        // A playlist's entries join as they do from the command line; its first one plays.
        std::vector<std::string> paths;
        if (pla::readFile(file, paths))
            return false;
        view_.playback().extend(paths);
    } else if (!view_.addListedFile(file)) {
        return false;
    }
    if (view_.playback().count() == before)
        return false;
    view_.activateEntry(before);
    return true;
}

void RackRemote::pressRepeatUntil(int mode)
{
    // The button cycles through four modes, so four presses reach any of them.
    for (int i = 0; i < 4 && view_.playback().repeatMode() != mode; ++i)
        view_.OnKey(button::kRepeatMode);
}

void RackRemote::setLoop(LoopMode loop)
{
    // Shuffle already loops over the list; asking for that again keeps it.
    if (state().loop == loop)
        return;
    pressRepeatUntil(loop == LoopMode::None ? kRepeatOff : loop == LoopMode::Track ? kRepeatOne : kRepeatAll);
}

void RackRemote::setShuffle(bool on)
{
    if (on)
        pressRepeatUntil(kShuffle);
    else if (view_.playback().repeatMode() == kShuffle)
        pressRepeatUntil(kRepeatOff);
}

void RackRemote::setVolume(double volume)
{
    if (!std::isfinite(volume))
        return;
    const double v = std::clamp(volume, 0.0, 1.0);
    view_.setVolumeValue(kVolumeFloor + static_cast<int>(std::lround(v * kVolumeRange)));
}

void RackRemote::quit()
{
    view_.OnKey(button::kPower);
}

void RackRemote::raise()
{
    QWidget* window = view_.window();
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace tumbel
