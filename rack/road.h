#pragma once
// A road: the way the current playlist entry is played. An audio-CD track takes the CD road (the
// drive, cd_road.h); any other entry the media road (the visible player, media_road.h). The
// playback model picks the road when it takes up an entry and then asks it, and only it, for
// every step that differs between the two; each road knows the order of its own device calls.
//
// A road may reach into the other one where the step says so (starting a file closes the drive,
// starting a track stops the player), never into the playlist. UI thread; no step throws.

#include <string>

#include "playlist_entry.h"

namespace tumbel {

// Why an entry starts: the devices left running differ.
enum class StartKind {
    Step,      // Previous or Next: whatever plays is stopped first
    Entry,     // a double click on a row
    Automatic, // the entry before ended: the other road is left as it stands
};

// The playing time as the display shows it.
struct PlayingTime {
    int minutes = 0;
    int seconds = 0;
    friend bool operator==(const PlayingTime&, const PlayingTime&) = default;
};

// Where the seek bar stands: position and length in the same unit (seconds); length 0 draws no
// thumb.
struct SeekPlace {
    double position = 0;
    double length = 0;
};

class Road {
public:
    virtual ~Road() = default;

    // Play, given the player's play state read at the start of the command: whether it resumes
    // what stands rather than starting the current entry afresh...
    virtual bool resumes(int playState) const = 0;
    // ...whether an entry that already plays this way is left alone...
    virtual bool keepsPlaying() = 0;
    // ...and the play itself. `reload` asks for the entry to be loaded from its start; true when
    // it was (the reload is then done).
    virtual bool play(const PlaylistEntry& entry, int playState, bool reload) = 0;
    virtual void pause() = 0;
    virtual void stop(bool listEmpty) = 0;
    // Starts `entry` from its beginning.
    virtual void start(const PlaylistEntry& entry, StartKind how) = 0;

    // Open media file: plays `path` at once; its length, 0 when it has none.
    virtual double open(const std::string& path) = 0;
    // After Open, also a cancelled one: the video window as this road wants it.
    virtual void presentVideo() = 0;
    // The length of `path` for the list, without playing it; 0 when it cannot be played.
    virtual double probeLength(const std::string& path) = 0;
    // The same for Add, which may open the drive to look; `current` is the road of the current
    // entry, told when the drive was looked at.
    virtual double lengthToAdd(const std::string& path, Road& current) = 0;
    // Called on the current entry's road after Add looked at the drive.
    virtual void afterDriveLookup() = 0;
    // The tags read by the last probeLength, lengthToAdd or open; none by default.
    virtual EntryTags probedTags() { return {}; }

    // Forward (+1) and Backward (-1).
    virtual void skip(int direction, const PlaylistEntry& entry) = 0;
    // The seek bar at `fraction` (0..1) of the entry: a press, on its thumb or not, a drag of the
    // thumb and its release.
    virtual void seekPress(double fraction, bool onThumb, const PlaylistEntry& entry) = 0;
    virtual void seekDrag(double fraction, const PlaylistEntry& entry) = 0;
    virtual void seekRelease(double fraction, const PlaylistEntry& entry) = 0;

    // The rack's volume and mute have changed.
    virtual void volumeChanged(int volume) = 0;
    virtual void muteChanged(bool mute) = 0;

    virtual PlayingTime playingTime() = 0;
    virtual SeekPlace seekPlace(const PlaylistEntry& entry) = 0;
    virtual bool playing() = 0;
    virtual bool paused() const = 0;
    // While the thumb is dragged the panel draws it under the pointer, not at the played place
    // (the drive is held paused and reports the place of the last step).
    virtual bool thumbFollowsPointer() const = 0;
};

} // namespace tumbel
