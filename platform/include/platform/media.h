#pragma once
// The media player: plays one media file at a time (whatever the installed decoders open: wave,
// MP3, FLAC, Ogg, video) and reports where it is. The rack player holds two: the visible player
// and a silent probe that only learns durations.
//
// Threads: every operation is called on the owner's thread (the UI thread) and returns quickly;
// decoding and output run on the backend's own threads. Events (the end of the stream, changes of
// the play state) never arrive on their own: the player offers a descriptor that becomes
// readable when events are waiting, and dispatchEvents() delivers them to the handlers on the
// calling thread (an event loop watches the descriptor, see ui/fd_notifier.h).
//
// Failures never throw: a file that cannot be opened leaves the player with no file (duration 0,
// play state other than 0/1/2, empty file name) and the operations that need one do nothing. A
// file that opens but turns out to be undecodable is dropped the same way when dispatchEvents()
// delivers the failure.
//
// Backends: GStreamer (the default) and a simulated player on a virtual clock; see
// createMediaPlayer() below for the choice.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class VirtualClock;

// The play state numbers the rack compares against; other values mean "none of these" (no file
// open, still opening, buffering).
namespace play_state {
inline constexpr int kStopped = 0;
inline constexpr int kPaused = 1;
inline constexpr int kPlaying = 2;
inline constexpr int kNoFile = 10;
inline constexpr int kWaiting = 7;
} // namespace play_state

// The volume range used by the rack, in hundredths of a decibel: -3000 is -30 dB, 0 is full level.
inline constexpr int kMediaVolumeMin = -3000;
inline constexpr int kMediaVolumeMax = 0;

// One decoded video picture, 32-bit pixels in the byte order 0xAARRGGBB of the host.
struct VideoFrame {
    int width = 0;
    int height = 0;
    int stride = 0; // bytes per row
    std::span<const std::uint8_t> pixels;
};

// What a file says about itself in its tags; empty fields when it says nothing.
struct MediaTags {
    std::string title;
    std::vector<std::string> artists;
    std::string album;
    int trackNumber = 0;          // 0: none
    std::vector<std::byte> image; // an embedded cover picture as stored (JPEG, PNG, ...)
    std::string imageType;        // its media type, "image/jpeg"; empty when unknown
};

// A network stream (http or https) rather than a local file path: a player hands it on as it
// comes and never waits for it, and a probe does not open it.
inline bool isStreamLocation(std::string_view location)
{
    return location.starts_with("http://") || location.starts_with("https://");
}

class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;

    // Loads `path` (a local file path, bytes as the file system has them). With auto-start on,
    // playback starts by itself once the file is open (the play state is kPlaying from the
    // return); with it off the file is only opened, enough to learn its duration, and the play
    // state is kStopped. Either way the call opens the file before it returns (it blocks for
    // that, a few tens of milliseconds for a local file, a few seconds at worst), so the duration
    // and the picture width are known right after it; a wave file probed with auto-start off only
    // has its header read. An empty path closes the current file. The end of stream of the
    // previous file, when not yet dispatched, is dropped.
    virtual void setFileName(const std::string& path) = 0;
    virtual std::string fileName() const = 0;

    // Auto-start is on when the player is created.
    virtual void setAutoStart(bool on) = 0;
    virtual bool autoStart() const = 0;

    // Position and length in seconds. The position of a player without a file is -1 and its
    // duration 0; a seek is clamped to 0..duration. A seek may wait for the file to be opened
    // (as setFileName does) and the position reads as the target at once.
    virtual double currentPosition() const = 0;
    virtual void setCurrentPosition(double seconds) = 0;
    virtual double duration() const = 0;

    // play_state::kStopped, kPaused, kPlaying or another value (see above). It follows the
    // commands at once; what the player does by itself (the end of the stream, which stops it and
    // rewinds to 0, or a decoding failure, which leaves it with no file) shows once
    // dispatchEvents() has delivered it.
    virtual int playState() const = 0;

    // Volume in hundredths of a decibel, kMediaVolumeMin..kMediaVolumeMax (values outside are
    // clamped); mute leaves the volume as it is.
    virtual int volume() const = 0;
    virtual void setVolume(int hundredthsOfDb) = 0;
    virtual bool mute() const = 0;
    virtual void setMute(bool on) = 0;

    // The width of the picture in pixels; 0 for media without one.
    virtual int imageSourceWidth() const = 0;

    // The tags of the loaded file read so far: those ahead of its first sound are known right
    // after setFileName (a probe reads them without playing); the playing player adds any that
    // come later in the stream. A backend that reads no tags (the simulated one, a wave file
    // probed from its header only) reports none.
    virtual MediaTags tags() const { return {}; }

    // Play resumes from the current position; Stop holds the position (the rack rewinds with
    // setCurrentPosition(0) itself). Without a file they do nothing.
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;

    // Events, delivered by dispatchEvents() on the caller's thread. The end-of-stream handler gets
    // the result code of the stream (0 for a normal end).
    virtual void setEndOfStreamHandler(std::function<void(std::int32_t)> handler) = 0;
    virtual void setPlayStateHandler(std::function<void(int oldState, int newState)> handler) = 0;
    // Called with each new video picture, from dispatchEvents(); the frame is valid during the call.
    virtual void setVideoFrameHandler(std::function<void(const VideoFrame&)> handler) = 0;
    // Readable while events wait; -1 when the backend delivers none. Stays the same descriptor
    // for the player's life.
    virtual int eventDescriptor() const = 0;
    // Delivers what waits (play-state changes, then the end of the stream, and the latest video
    // picture; pictures superseded before delivery are skipped). Never blocks.
    virtual void dispatchEvents() = 0;
};

enum class MediaRole {
    Player, // plays through the configured audio sink and hands pictures to the frame handler
    Probe,  // never makes a sound and shows nothing: only for learning durations
};

// The backend chosen by $OSTREL_MEDIA: "gstreamer" (the default, also for an unknown value) or
// "sim" (the simulated player, on a clock that follows real time). Never null.
std::unique_ptr<MediaPlayer> createMediaPlayer(MediaRole role);

// GStreamer's playbin. `audioSink` is a gst-launch description of the audio output for the
// Player role ("autoaudiosink", "fakesink sync=true", "pulsesink device=..."); a description that
// does not parse falls back to "autoaudiosink". The Probe role ignores it.
std::unique_ptr<MediaPlayer> createGstreamerMediaPlayer(MediaRole role, const std::string& audioSink);
// The same, with the description asked for on the thread that builds the pipeline (see
// audioSinkSetting, which may open the sound card to decide), so that making the player does not
// wait for it. Not asked at all for the Probe role.
std::unique_ptr<MediaPlayer> createGstreamerMediaPlayer(MediaRole role,
                                                        std::function<std::string()> audioSink);
// $OSTREL_AUDIO_SINK when set; otherwise, while the card's driver runs and its ALSA device opens
// (platform/card_sound.h), "alsasink device=ostrel"; otherwise "autoaudiosink". Read on every call.
std::string audioSinkSetting();

// The simulated player. It plays no sound; time passes only when `clock` advances, which must
// outlive the player. Which files it opens, and how long they are:
//  - a wave file (RIFF "WAVE" with a PCM format): the length of its data;
//  - a simulated media description: a small JSON file such as
//    {"simulatedMedia": {"seconds": 200.5, "width": 320, "height": 240}}
//    (width and height are optional; a width makes it media with a picture);
//  - anything else cannot be opened.
std::unique_ptr<MediaPlayer> createSimMediaPlayer(VirtualClock& clock);

} // namespace platform
