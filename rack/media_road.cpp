#include "media_road.h"

#include <algorithm>

#include "cd_road.h"
#include "entry_tags.h"
#include "platform/media.h"

namespace tumbel {

namespace ps = platform::play_state;

MediaRoad::MediaRoad(platform::MediaPlayer& player, platform::MediaPlayer& probe, CdRoad& cd)
    : player_(player), probe_(probe), cd_(cd)
{
}

bool MediaRoad::resumes(int playState) const
{
    return playState == ps::kPlaying || playState == ps::kPaused;
}

bool MediaRoad::play(const PlaylistEntry& entry, int playState, bool reload)
{
    cd_.closeIfOpen();
    cd_.forgetPause();
    if (playState == ps::kPlaying)
        return false;
    if (!reload && (playState == ps::kStopped || playState == ps::kPaused)) {
        // The loaded file goes on from where it stands.
        showVideoIfAny();
        player_.play();
        return false;
    }
    player_.setFileName(entry.path);
    showVideoIfAny();
    return true;
}

void MediaRoad::pause()
{
    if (player_.playState() == ps::kPlaying)
        player_.pause();
}

void MediaRoad::stop(bool listEmpty)
{
    player_.stop();
    player_.setCurrentPosition(0);
    if (listEmpty)
        hideVideo();
}

void MediaRoad::start(const PlaylistEntry& entry, StartKind how)
{
    // After a track that ended by itself the drive is left open: the next track may need it.
    if (how != StartKind::Automatic)
        cd_.closeIfOpen();
    if (how == StartKind::Entry)
        cd_.forgetPause();
    player_.setFileName(entry.path);
    showVideoIfAny();
}

double MediaRoad::open(const std::string& path)
{
    cd_.closeIfOpen();
    player_.setFileName(path);
    return probeLength(path);
}

double MediaRoad::probeLength(const std::string& path)
{
    probed_ = {};
    if (platform::isStreamLocation(path))
        return kUnknownLength;
    probe_.setFileName(path);
    const double length = probe_.duration();
    if (length != 0)
        probed_ = entryTagsFrom(probe_.tags());
    // The probe lets go of the file, so it holds nothing open between commands.
    probe_.setFileName(std::string());
    return length;
}

void MediaRoad::afterDriveLookup()
{
    // The drive stays open only while a CD track is current.
    cd_.closeIfOpen();
}

void MediaRoad::skip(int direction, const PlaylistEntry&)
{
    // A tenth of the length, within it, in any play state.
    const double d = player_.duration();
    const double p = player_.currentPosition();
    player_.setCurrentPosition(direction > 0 ? std::min(p + d * 0.1, d) : std::max(p - d * 0.1, 0.0));
}

void MediaRoad::seekPress(double fraction, bool onThumb, const PlaylistEntry&)
{
    if (onThumb) {
        // Held still while the thumb moves; the release resumes only what played.
        savedPlayState_ = player_.playState();
        if (savedPlayState_ == ps::kPlaying)
            player_.pause();
    }
    player_.setCurrentPosition(player_.duration() * fraction);
}

void MediaRoad::seekDrag(double fraction, const PlaylistEntry&)
{
    player_.setCurrentPosition(player_.duration() * fraction);
}

void MediaRoad::seekRelease(double, const PlaylistEntry&)
{
    if (savedPlayState_ == ps::kPlaying)
        player_.play();
}

PlayingTime MediaRoad::playingTime()
{
    double position = player_.currentPosition();
    if (position == -1) // no file
        position = 0;
    return {static_cast<int>(position * (1.0 / 60.0)), static_cast<int>(position) % 60};
}

SeekPlace MediaRoad::seekPlace(const PlaylistEntry&)
{
    SeekPlace place;
    place.length = player_.duration();
    place.position = player_.currentPosition();
    return place;
}

bool MediaRoad::playing()
{
    return player_.playState() == ps::kPlaying;
}

bool MediaRoad::paused() const
{
    return player_.playState() == ps::kPaused;
}

int MediaRoad::playState() const
{
    return player_.playState();
}

void MediaRoad::stopPlayer()
{
    player_.stop();
}

void MediaRoad::rewind()
{
    player_.setCurrentPosition(0);
}

void MediaRoad::cueAt(const std::string& path, double seconds)
{
    // Loading starts the player by itself; held off for this one load.
    const bool autoStart = player_.autoStart();
    player_.setAutoStart(false);
    player_.setFileName(path);
    player_.setAutoStart(autoStart);
    // A stream starts where it stands when it plays; seeking now would connect to it.
    if (seconds > 0 && !platform::isStreamLocation(path))
        player_.setCurrentPosition(seconds);
}

double MediaRoad::placeIn(const std::string& path) const
{
    if (path.empty() || player_.fileName() != path)
        return 0;
    return std::max(player_.currentPosition(), 0.0);
}

int MediaRoad::volume() const
{
    return player_.volume();
}

void MediaRoad::setVolume(int volume)
{
    player_.setVolume(volume);
}

bool MediaRoad::mute() const
{
    return player_.mute();
}

void MediaRoad::setMute(bool mute)
{
    player_.setMute(mute);
}

void MediaRoad::showVideoIfAny()
{
    videoHidden_ = player_.imageSourceWidth() == 0;
}

} // namespace tumbel
