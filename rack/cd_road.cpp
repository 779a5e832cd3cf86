#include "cd_road.h"

#include "cd_track_path.h"
#include "media_road.h"
#include "mixer/rack_mixer.h"
#include "platform/cd_time.h"
#include "platform/cdaudio.h"

namespace tumbel {

namespace {

std::uint8_t byteOf(std::uint32_t value, int index)
{
    return static_cast<std::uint8_t>(value >> (8 * index));
}
// An entry's length as the packed MSF value the drive reported.
std::uint32_t lengthBits(double length)
{
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(length));
}
std::uint32_t endPoint(int track, double length)
{
    return platform::cd::trackEnd(static_cast<std::uint8_t>(track), lengthBits(length));
}
std::uint32_t tmsf(int track, int minutes, int seconds)
{
    return static_cast<std::uint32_t>(track & 0xFF) | static_cast<std::uint32_t>(minutes & 0xFF) << 8 |
           static_cast<std::uint32_t>(seconds & 0xFF) << 16;
}

} // namespace

CdRoad::CdRoad(platform::CdAudio& cd, MediaRoad& media, std::function<void(bool trackEnded)> noticed)
    : cd_(cd), media_(media), noticed_(std::move(noticed))
{
    cd_.setNoticeHandler([this](const platform::CdCompletion& c) { completed(c); });
}

CdRoad::~CdRoad()
{
    // The service outlives the road: its notices must not reach a road that is gone.
    cd_.setNoticeHandler({});
}

void CdRoad::completed(const platform::CdCompletion& c)
{
    const bool ended = c.notice == platform::CdNotice::Successful && c.device != 0 && c.device == deviceId();
    if (noticed_)
        noticed_(ended);
}

bool CdRoad::openDevice()
{
    if (device_)
        return true;
    device_ = cd_.open();
    if (!device_)
        return false;
    device_->setTimeFormat(platform::CdTimeFormat::Tmsf);
    return true;
}

void CdRoad::closeIfOpen()
{
    if (!device_)
        return;
    device_->stop();
    device_.reset();
    paused_ = false;
}

std::uint32_t CdRoad::deviceId() const
{
    return device_ ? device_->id() : 0;
}

bool CdRoad::isPlaying()
{
    return device_ && device_->mode().value_or(platform::CdMode::NotReady) == platform::CdMode::Playing;
}

std::uint32_t CdRoad::position()
{
    return device_ ? device_->position().value_or(0) : 0;
}

double CdRoad::trackLength(int track)
{
    if (!device_ || track <= 0)
        return 0;
    return device_->trackLength(static_cast<std::uint32_t>(track)).value_or(0);
}

int CdRoad::playedSeconds()
{
    if (!device_)
        return 0;
    const std::uint32_t p = position();
    return byteOf(p, 1) * 60 + byteOf(p, 2);
}

void CdRoad::playTrack(int track, double length)
{
    if (device_)
        device_->play(tmsf(track, 0, 0), endPoint(track, length));
}

void CdRoad::playFrom(int track, int minutes, int seconds, double length)
{
    if (device_)
        device_->play(tmsf(track, minutes, seconds), endPoint(track, length));
}

void CdRoad::pauseDevice()
{
    if (device_)
        device_->pause();
}

// The CD plays through the mixer's CD line, which follows the rack's volume and mute.
void CdRoad::syncLine()
{
    if (line_) {
        line_->SyncCdLineVolume(media_.volume());
        line_->SyncCdLineMute(media_.mute());
    }
}

bool CdRoad::keepsPlaying()
{
    return device_ && isPlaying();
}

bool CdRoad::play(const PlaylistEntry& entry, int, bool)
{
    syncLine();
    media_.stopPlayer();
    media_.hideVideo();
    if (!openDevice()) {
        paused_ = false;
        return false;
    }
    if (isPlaying())
        return false;
    const int track = TrackNumberFromPath(entry.path);
    if (paused_) {
        // On to the end of the track from where it was paused.
        device_->playTo(endPoint(track, entry.length));
        paused_ = false;
        return false;
    }
    playTrack(track, entry.length);
    return false;
}

void CdRoad::pause()
{
    // Marked also without a device: the next Play opens one and resumes from where it stands.
    if (device_)
        pauseDevice();
    paused_ = true;
}

void CdRoad::stop(bool)
{
    closeIfOpen();
    paused_ = false;
}

void CdRoad::start(const PlaylistEntry& entry, StartKind how)
{
    openDevice();
    syncLine();
    // After a file that ended by itself there is nothing to stop.
    if (how != StartKind::Automatic)
        media_.stopPlayer();
    media_.hideVideo();
    if (device_) {
        if (how == StartKind::Step)
            device_->stop();
        playTrack(TrackNumberFromPath(entry.path), entry.length);
    }
    paused_ = false;
}

double CdRoad::open(const std::string& path)
{
    media_.stopPlayer();
    media_.rewind();
    double length = 0;
    if (openDevice()) {
        const int track = TrackNumberFromPath(path);
        length = trackLength(track);
        playTrack(track, length);
    }
    syncLine();
    return length;
}

void CdRoad::presentVideo()
{
    media_.hideVideo();
}

double CdRoad::probeLength(const std::string& path)
{
    // Lengths come from the disc's table of contents, read only through a device already open.
    return device_ ? trackLength(TrackNumberFromPath(path)) : 0;
}

double CdRoad::lengthToAdd(const std::string& path, Road& current)
{
    openDevice();
    if (!device_)
        return 0;
    const double length = trackLength(TrackNumberFromPath(path));
    current.afterDriveLookup();
    return length;
}

// Twenty seconds on or back, by whole seconds; the frames of the position are dropped. A step
// past the end starts the play at the end point, which completes at once and moves the list on.
void CdRoad::skip(int direction, const PlaylistEntry& entry)
{
    if (!device_ || !isPlaying())
        return;
    const std::uint32_t p = position();
    int m = byteOf(p, 1);
    int s = byteOf(p, 2);
    const std::uint32_t l = lengthBits(entry.length);
    const int lm = byteOf(l, 0);
    const int ls = byteOf(l, 1);
    if (direction > 0) {
        s += 20;
        if (s >= 60) {
            s -= 60;
            ++m;
        }
        if (m > lm || (m == lm && s >= ls)) {
            m = lm;
            s = ls;
        }
    } else if (s < 20 && m == 0) {
        s = 0;
    } else {
        s -= 20;
        if (s < 0) {
            s += 60;
            --m;
        }
    }
    playFrom(TrackNumberFromPath(entry.path), m, s, entry.length);
}

void CdRoad::seekTo(double fraction, const PlaylistEntry& entry)
{
    const std::uint32_t l = lengthBits(entry.length);
    const int total = byteOf(l, 0) * 60 + byteOf(l, 1);
    const double t = total * fraction;
    playFrom(TrackNumberFromPath(entry.path), static_cast<int>(t / 60), static_cast<int>(t) % 60,
             entry.length);
}

void CdRoad::seekPress(double fraction, bool onThumb, const PlaylistEntry& entry)
{
    // On the thumb the track holds still for the drag; off it, it plays from the pressed point
    // (paused again when the Pause button had paused it).
    if (onThumb) {
        pauseDevice();
    } else if (device_) {
        seekTo(fraction, entry);
        if (paused_)
            pauseDevice();
    }
}

void CdRoad::seekDrag(double fraction, const PlaylistEntry& entry)
{
    if (!device_)
        return;
    seekTo(fraction, entry);
    pauseDevice();
}

void CdRoad::seekRelease(double fraction, const PlaylistEntry& entry)
{
    if (!device_)
        return;
    seekTo(fraction, entry);
    if (paused_)
        pauseDevice();
}

void CdRoad::volumeChanged(int volume)
{
    if (line_)
        line_->SyncCdLineVolume(volume);
}

void CdRoad::muteChanged(bool mute)
{
    if (line_)
        line_->SyncCdLineMute(mute);
}

PlayingTime CdRoad::playingTime()
{
    // Track-relative minutes and seconds of the drive's TMSF position.
    const std::uint32_t p = device_ ? position() : 0;
    return {byteOf(p, 1), byteOf(p, 2)};
}

SeekPlace CdRoad::seekPlace(const PlaylistEntry& entry)
{
    // Whole seconds of the entry's MSF length against the seconds played.
    SeekPlace place;
    place.length = LengthSeconds(entry);
    place.position = playedSeconds();
    return place;
}

bool CdRoad::playing()
{
    return device_ && !paused_ && isPlaying();
}

std::optional<std::vector<PlaylistEntry>> CdRoad::discTracks()
{
    // A device of its own for the look, closed again at once, so the scan never holds the drive.
    const std::unique_ptr<platform::CdDevice> device = cd_.open();
    if (!device || !device->mediaPresent())
        return std::nullopt;
    std::vector<PlaylistEntry> tracks;
    const std::uint32_t count = device->trackCount().value_or(0);
    for (std::uint32_t track = 1; track <= count; ++track)
        tracks.push_back(
            {TrackPath(static_cast<int>(track)), double(device->trackLength(track).value_or(0))});
    return tracks;
}

bool CdRoad::discGone()
{
    // An open door and a drive that no longer opens (the door is open, the disc gone) both mean
    // the disc went away.
    const std::unique_ptr<platform::CdDevice> device = cd_.open();
    return !device || device->mode().value_or(platform::CdMode::NotReady) == platform::CdMode::Open;
}

} // namespace tumbel
