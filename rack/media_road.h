#pragma once
// The media road: every entry that is not an audio-CD track, played by the visible player, whose
// lengths the silent probe learns. It also keeps the video window's wish (shown only for media
// with a picture) and the play state at the grab of the seek thumb.
//
// Loading a file into the player starts it by itself: this road never calls play() after
// setFileName(). A network stream is never probed: its length is unknown (kUnknownLength) until
// it plays, and connecting to learn more would hold up the panel. Before a file starts by a command the drive
// is closed, so the CD road is told.

#include "road.h"

namespace platform {
class MediaPlayer;
}

namespace tumbel {

class CdRoad;

// The length of an entry that has one nobody knows yet (a stream).
inline constexpr double kUnknownLength = -1;

class MediaRoad : public Road {
public:
    // `cd` may be a road not yet built: it is only used once playing starts.
    MediaRoad(platform::MediaPlayer& player, platform::MediaPlayer& probe, CdRoad& cd);

    bool resumes(int playState) const override;
    bool keepsPlaying() override { return false; }
    bool play(const PlaylistEntry& entry, int playState, bool reload) override;
    void pause() override;
    void stop(bool listEmpty) override;
    void start(const PlaylistEntry& entry, StartKind how) override;
    double open(const std::string& path) override;
    void presentVideo() override { showVideoIfAny(); }
    double probeLength(const std::string& path) override;
    double lengthToAdd(const std::string& path, Road&) override { return probeLength(path); }
    void afterDriveLookup() override;
    EntryTags probedTags() override { return probed_; }
    void skip(int direction, const PlaylistEntry& entry) override;
    void seekPress(double fraction, bool onThumb, const PlaylistEntry& entry) override;
    void seekDrag(double fraction, const PlaylistEntry& entry) override;
    void seekRelease(double fraction, const PlaylistEntry& entry) override;
    void volumeChanged(int) override {}
    void muteChanged(bool) override {}
    PlayingTime playingTime() override;
    SeekPlace seekPlace(const PlaylistEntry& entry) override;
    bool playing() override;
    bool paused() const override;
    bool thumbFollowsPointer() const override { return false; }

    // What the CD road and the model ask of the player.
    int playState() const;
    void stopPlayer();
    void rewind();
    // Loads `path` held at `seconds`, not playing: Play then goes on from there (and shows its
    // pictures, if any).
    void cueAt(const std::string& path, double seconds);
    // Seconds played when the player holds `path`; 0 otherwise.
    double placeIn(const std::string& path) const;
    int volume() const;
    void setVolume(int volume);
    bool mute() const;
    void setMute(bool mute);
    // The video window: shown for media with a picture, else hidden.
    void showVideoIfAny();
    void hideVideo() { videoHidden_ = true; }
    bool videoHidden() const { return videoHidden_; }

private:
    platform::MediaPlayer& player_;
    platform::MediaPlayer& probe_;
    CdRoad& cd_;
    bool videoHidden_ = true;
    int savedPlayState_ = 0; // at the grab of the seek thumb
    EntryTags probed_;
};

} // namespace tumbel
