#pragma once
// The CD road: audio-CD tracks, played by the one playback device of the default drive. The
// device is opened on first need in track-time format and kept open across tracks; a track
// plays from its start to its end point, and the skip and seek arithmetic works on the packed
// TMSF and MSF values. While a track plays the mixer's CD line follows the rack's volume and
// mute, which are the visible player's.
//
// The end of a track arrives as a completion notice; only a successful one of the device held
// moves the list on (a replaced play reports itself superseded, a stop aborted). The road also
// looks at the drive for the disc scan, with a device of its own for each look.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "road.h"

namespace platform {
class CdAudio;
class CdDevice;
struct CdCompletion;
} // namespace platform

namespace tumbel {

class MediaRoad;
class RackMixer;

class CdRoad : public Road {
public:
    // `noticed` hears every completion notice: with true when the track held ended by itself,
    // false for any other (a play replaced, stopped or failed, another device's). The notices
    // come through `cd`'s handler, which this road holds until it is destroyed.
    CdRoad(platform::CdAudio& cd, MediaRoad& media, std::function<void(bool trackEnded)> noticed);
    ~CdRoad() override;
    CdRoad(const CdRoad&) = delete;
    CdRoad& operator=(const CdRoad&) = delete;

    // The mixer whose CD line follows the volume and mute; null: none (before the mixer's
    // start-up).
    void setLine(RackMixer* line) { line_ = line; }

    bool resumes(int) const override { return paused_; }
    bool keepsPlaying() override;
    bool play(const PlaylistEntry& entry, int playState, bool reload) override;
    void pause() override;
    void stop(bool listEmpty) override;
    void start(const PlaylistEntry& entry, StartKind how) override;
    double open(const std::string& path) override;
    void presentVideo() override;
    double probeLength(const std::string& path) override;
    double lengthToAdd(const std::string& path, Road& current) override;
    void afterDriveLookup() override {}
    void skip(int direction, const PlaylistEntry& entry) override;
    void seekPress(double fraction, bool onThumb, const PlaylistEntry& entry) override;
    void seekDrag(double fraction, const PlaylistEntry& entry) override;
    void seekRelease(double fraction, const PlaylistEntry& entry) override;
    void volumeChanged(int volume) override;
    void muteChanged(bool mute) override;
    PlayingTime playingTime() override;
    SeekPlace seekPlace(const PlaylistEntry& entry) override;
    bool playing() override;
    bool paused() const override { return paused_; }
    bool thumbFollowsPointer() const override { return true; }

    // The device: stopped and closed when open (the pause is then forgotten too).
    void closeIfOpen();
    void forgetPause() { paused_ = false; }
    bool holding() const { return device_ != nullptr; }
    // The id of the device held; 0 none.
    std::uint32_t deviceId() const;

    // The disc scan. The tracks of the disc in the drive, in order; nullopt when no drive opens
    // or it holds no disc.
    std::optional<std::vector<PlaylistEntry>> discTracks();
    // Whether the disc went away: the door is open, or the drive no longer opens.
    bool discGone();

private:
    bool openDevice();
    bool isPlaying();
    std::uint32_t position();
    double trackLength(int track);
    int playedSeconds();
    void playTrack(int track, double length);
    void playFrom(int track, int minutes, int seconds, double length);
    void pauseDevice();
    void seekTo(double fraction, const PlaylistEntry& entry);
    void syncLine();
    void completed(const platform::CdCompletion& notice);

    platform::CdAudio& cd_;
    MediaRoad& media_;
    std::function<void(bool trackEnded)> noticed_;
    RackMixer* line_ = nullptr;
    std::unique_ptr<platform::CdDevice> device_;
    bool paused_ = false; // paused by the Pause command and not resumed since
};

} // namespace tumbel
