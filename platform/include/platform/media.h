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
// play state other than 0/1/2) and the operations that need one do nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace platform {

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

class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;

    // Loads `path` (a local file path, bytes as the file system has them). With auto-start on,
    // playback starts by itself once the file is open; with it off the file is only opened
    // (enough to learn its duration). An empty path closes the current file.
    virtual void setFileName(const std::string& path) = 0;
    virtual std::string fileName() const = 0;

    // Auto-start is on when the player is created.
    virtual void setAutoStart(bool on) = 0;
    virtual bool autoStart() const = 0;

    // Position and length in seconds. The position of a player without a file is -1 and its
    // duration 0. The duration of a file opened with auto-start off is known when setFileName
    // returns (the call waits for the file's header, at most a second or so).
    virtual double currentPosition() const = 0;
    virtual void setCurrentPosition(double seconds) = 0;
    virtual double duration() const = 0;

    // play_state::kStopped, kPaused, kPlaying or another value (see above).
    virtual int playState() const = 0;

    // Volume in hundredths of a decibel, kMediaVolumeMin..kMediaVolumeMax (values outside are
    // clamped); mute leaves the volume as it is.
    virtual int volume() const = 0;
    virtual void setVolume(int hundredthsOfDb) = 0;
    virtual bool mute() const = 0;
    virtual void setMute(bool on) = 0;

    // The width of the picture in pixels; 0 for media without one.
    virtual int imageSourceWidth() const = 0;

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;

    // Events, delivered by dispatchEvents() on the caller's thread. The end-of-stream handler gets
    // the result code of the stream (0 for a normal end).
    virtual void setEndOfStreamHandler(std::function<void(std::int32_t)> handler) = 0;
    virtual void setPlayStateHandler(std::function<void(int oldState, int newState)> handler) = 0;
    // Called with each new video picture, from dispatchEvents(); the frame is valid during the call.
    virtual void setVideoFrameHandler(std::function<void(const VideoFrame&)> handler) = 0;
    // Readable while events wait; -1 when the backend delivers none.
    virtual int eventDescriptor() const = 0;
    virtual void dispatchEvents() = 0;
};

} // namespace platform
