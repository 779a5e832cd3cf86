#pragma once
// The player's playback model: the playlist, the current, selected and first visible entries,
// the repeat mode and the shuffle draw, and the two roads an entry is played by (media_road.h,
// cd_road.h). It knows no window: the panel turns clicks, keys and remote calls into its
// operations and draws what it reports.
//
// Indices: while the list is not empty, current() and top() lie inside it and selected() is -1
// or inside it; on an empty list current() and top() are 0 and selected() is -1. Every operation
// ends with these holding.
//
// Changes: each operation that changes something tells the subscribers once, at its end, which
// kinds of things changed (the Change bits), so they read a consistent model. Seeks are told as
// such, one per gesture (a press off the thumb, a thumb released, a skip), so a listener never
// has to guess them from the position.
//
// UI thread only. Nothing here throws; a device that fails leaves its entry silent.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cd_road.h"
#include "media_road.h"
#include "playlist_entry.h"

namespace platform {
class CdAudio;
class MediaPlayer;
} // namespace platform

namespace tumbel {

struct RackServices;
class RackMixer;

// Repeat modes, cycled by the repeat button.
enum RepeatMode { kRepeatOff = 0, kRepeatOne = 1, kRepeatAll = 2, kShuffle = 3 };

class Playback {
public:
    enum Change : unsigned {
        kList = 1u << 0,      // entries added or removed
        kCurrent = 1u << 1,   // the current entry is another one
        kSelection = 1u << 2, // selected()
        kTop = 1u << 3,       // top()
        kRepeat = 1u << 4,    // repeatMode()
        kTransport = 1u << 5, // something may have started, paused or stopped
        kVolume = 1u << 6,
        kMute = 1u << 7,
        kSeek = 1u << 8,     // the place in the entry jumped
        kVideo = 1u << 9,    // videoHidden()
        kLengths = 1u << 10, // entries listed unprobed have their lengths and tags now
    };
    using Listener = std::function<void(unsigned changes)>;

    // Ends a subscription when it goes; must not outlive the model.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept;
        Subscription& operator=(Subscription&& other) noexcept;
        ~Subscription();

    private:
        friend class Playback;
        Subscription(Playback* model, int id) : model_(model), id_(id) {}
        Playback* model_ = nullptr;
        int id_ = 0;
    };

    explicit Playback(RackServices& services);
    Playback(platform::MediaPlayer& player, platform::MediaPlayer& probe, platform::CdAudio& cd);
    ~Playback();
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    [[nodiscard]] Subscription subscribe(Listener listener);

    // Called with the entry's path when the player gives up on the media it was given (a file
    // found undecodable, a stream that cannot be reached or breaks off).
    void setFailureHandler(std::function<void(const std::string& path)> failed)
    {
        failed_ = std::move(failed);
    }

    // The mixer whose CD line follows the rack's volume and mute; null: none.
    void setCdLine(RackMixer* line) { cd_.setLine(line); }

    // --- What it holds ------------------------------------------------------------------------
    const std::vector<PlaylistEntry>& entries() const { return list_; }
    int count() const { return static_cast<int>(list_.size()); }
    int current() const { return current_; }
    int selected() const { return selected_; }
    int top() const { return top_; }
    // The next automatic step goes to the first entry and the next Play reloads (list edited,
    // or the end of the list reached).
    bool restartDue() const { return restart_; }
    int repeatMode() const { return repeat_; }
    // The current entry, or the one kept by Clear while the list is empty.
    PlaylistEntry currentEntry() const;
    const PlaylistEntry& keptEntry() const { return kept_; }

    // The road of the current entry and its devices, as the display and the tests read them.
    bool onCdRoad() const { return road_ == &cd_; }
    bool cdPaused() const { return cd_.paused(); }
    std::uint32_t cdDevice() const { return cd_.deviceId(); }
    bool videoHidden() const { return media_.videoHidden(); }
    bool playing() { return road_->playing(); }
    bool paused() const { return road_->paused(); }
    PlayingTime playingTime() { return road_->playingTime(); }
    SeekPlace seekPlace() { return road_->seekPlace(currentEntry()); }
    bool thumbFollowsPointer() const { return road_->thumbFollowsPointer(); }
    bool discScan() const { return discScan_; }

    // --- Transport ----------------------------------------------------------------------------
    void play();
    void pause();
    void stop();
    void toggleMute();
    void setVolume(int volume);
    void previous();
    void next();
    void forward();
    void backward();
    // A double click on row `index`: selected, current and started.
    void playEntry(int index);
    // The current entry has ended by itself.
    void entryFinished();
    // The seek bar at `fraction` (0..1) of the current entry.
    void seekPress(double fraction, bool onThumb);
    void seekDrag(double fraction);
    void seekRelease(double fraction);
    // The thumb grabbed where it stands (`from`), dragged to `to` and let go there: one seek.
    void seekDragged(double from, double to);

    // --- The list -----------------------------------------------------------------------------
    // Open media file: `path` plays at once and becomes the whole list; nullopt: the dialog was
    // cancelled (the video window is still set right).
    void open(const std::optional<std::string>& path);
    // Appends `path` with its length, as Add does for each chosen file; false when it cannot be
    // played and is left out.
    bool add(const std::string& path);
    // The same, inserted before row `at` (clamped into 0..count()); the entries there and the
    // current, selected and top indices move down with it.
    bool insert(int at, const std::string& path);
    // Appends an entry whose length is known.
    void append(PlaylistEntry entry);
    void removeSelected();
    // Empties the list, keeping a copy of the current entry; playback goes on.
    void clear();
    // The paths of a playlist file replace the list; those that cannot be played are left out.
    void load(const std::vector<std::string>& paths);
    // The same paths join the end of the list instead (a playlist file named on the command line).
    void extend(const std::vector<std::string>& paths);
    // The paths replace the list at once, unprobed: their lengths show as unknown until
    // probeSome() has learned them, and those that cannot be played leave the list then. For a
    // list too long to probe before the panel shows (the list kept from the previous run).
    void loadUnprobed(std::vector<std::string> paths);
    // Probes unprobed entries until `budget` has passed (at least one); true while some are left.
    bool probeSome(std::chrono::steady_clock::duration budget);
    // Probes entry `index` now if it is unprobed; false when it cannot be played and has left.
    bool probeNow(int index);
    // The audio-CD scan of one tick: while switched on and no track device is held, a disc found
    // lists its tracks after the list and an open door takes every CD track out.
    void scanForDisc();
    void setDiscScan(bool on) { discScan_ = on; }

    void select(int row);
    void scrollTo(int top);
    // Makes `index` current without starting anything (where a session left off).
    void cue(int index);
    // Makes `index` current and, for a media entry, loads it held at `seconds` without playing, so
    // the next Play goes on from there (where the previous run left off).
    void resume(int index, double seconds);
    // Seconds played of the current entry, when the player holds its file; 0 otherwise (a CD
    // track, an entry removed while it played, an empty list).
    double placeInCurrent() const;
    void cycleRepeat();
    void setRepeatMode(int mode);

    // The shutdown: a track device held is stopped and closed.
    void close();

private:
    class Batch;
    struct Snapshot {
        std::uint64_t listVersion = 0;
        int current = 0;
        int selected = -1;
        int top = 0;
        int repeat = 0;
        bool videoHidden = true;
    };
    enum class Draw { Play, Avoiding };

    Road& road() { return *road_; }
    Road& roadFor(const std::string& path);
    void takeUp(int index);
    const PlaylistEntry& entry(int index) const { return list_[static_cast<std::size_t>(index)]; }
    int shuffleDraw(Draw rule) const;
    void stepTo(int index);
    void stopAtStart();
    void deviceNoticed();
    void listChanged() { ++listVersion_; }
    void appendPlayable(const std::vector<std::string>& paths);
    bool probeAt(std::size_t index);
    void eraseAt(int index);
    void keepIndicesInside();
    Snapshot snapshot() const;
    void flush(const Snapshot& before);

    platform::MediaPlayer& player_;
    MediaRoad media_;
    CdRoad cd_;
    Road* road_ = &media_;

    std::vector<PlaylistEntry> list_;
    std::uint64_t listVersion_ = 0;
    int current_ = 0;
    int selected_ = -1;
    int top_ = 0;
    bool restart_ = false;
    int repeat_ = kRepeatOff;
    PlaylistEntry kept_;
    bool discListed_ = false; // the disc's tracks were listed by the scan
    bool discScan_ = false;
    std::size_t probeFrom_ = 0; // where probeSome goes on

    int batchDepth_ = 0;
    unsigned pending_ = 0;
    int nextListenerId_ = 1;
    std::vector<std::pair<int, std::shared_ptr<Listener>>> listeners_;
    std::function<void(const std::string&)> failed_;
};

} // namespace tumbel
