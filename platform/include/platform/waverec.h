#pragma once
// The wave recording device: one untitled recording of PCM frames that grows at its end while
// recording, plays back from a position, and is saved as a RIFF/WAVE file.
//
// The recording is spooled to a scratch file under the system root (folder "recorder"), never
// held in memory: an hour of 44.1 kHz stereo costs disk, not RAM. The scratch file has no name
// once created, so closing the device, or the process dying, discards it.
//
// Positions and lengths are in milliseconds of sound (frames × 1000 ÷ rate, truncated).
//
// Threads: every operation is called from one owner thread. Recording and playback run on the
// backend's own threads (the ALSA backend), or follow a virtual clock that the device reads
// whenever it is asked something (the simulated one). No callbacks: the owner asks for the
// position and the mode when it needs them.
//
// Blocking: record and play return once the sound device is open and running; stop waits
// (at most a device period or so) until recording or playback has ended; save blocks while the
// file is written. The wait functions block for at most their timeout.
//
// Failures are results, nothing throws. A failing operation leaves the recording as it was.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace platform {

class VirtualClock;

enum class WaveRecError {
    Ok,
    NotOpen,    // no recording is open
    BadFormat,  // the format is inconsistent or unsupported; the device keeps its own
    NotEmpty,   // the format of a recording that already holds sound cannot change
    NoDevice,   // the sound device cannot be opened (missing, busy, or refuses the format)
    SpoolError, // the scratch file cannot be made or written (system root refused, disk full)
    SaveError,  // the wave file cannot be written; the file that was there is unchanged
};

enum class WaveRecMode { NotOpen, Stopped, Recording, Playing };

// The attributes of the recording, as the fields of a PCM "fmt " chunk.
struct WaveRecFormat {
    std::uint16_t channels = 1;
    std::uint32_t samplesPerSec = 11025;
    std::uint32_t avgBytesPerSec = 11025;
    std::uint16_t blockAlign = 1;
    std::uint16_t bitsPerSample = 8;

    // The consistent record for a rate, a sample size and a channel count.
    static WaveRecFormat pcm(std::uint32_t rate, std::uint16_t bits, std::uint16_t channels);
    // PCM with 8, 16, 24 or 32 bits, 1 to 8 channels, 1000 to 384000 frames per second, and the
    // block align and byte rate that follow from them.
    bool valid() const;
    bool operator==(const WaveRecFormat&) const = default;
};

// The most sound one recording holds: what a RIFF file's 32-bit sizes can describe. Recording
// stops by itself when it is reached.
// (The RIFF size counts the form type, the "fmt " chunk, the data chunk header and a pad byte.)
inline constexpr std::uint64_t kMaxRecordingBytes = 0xFFFFFFFFull - 36 - 1;

class WaveRecorder {
public:
    virtual ~WaveRecorder() = default; // closes

    // Starts a new, empty recording in the format 11025 Hz, 8 bits, mono (what the device has
    // before it is told otherwise), discarding any recording that was open. NoDevice when the
    // backend has no capture device to offer, SpoolError when the scratch file cannot be made.
    virtual WaveRecError open() = 0;

    // Sets the recording's format. BadFormat (format unchanged) for a record that is not
    // valid(); NotEmpty once sound has been recorded; stops recording or playback first.
    virtual WaveRecError setFormat(const WaveRecFormat& format) = 0;
    virtual WaveRecFormat format() const = 0;

    // Moves the position to the start or the end of the recording (stops playback first).
    virtual WaveRecError seekToStart() = 0;
    virtual WaveRecError seekToEnd() = 0;

    // Records onto the end of the recording, whatever the position, until stop (or until
    // kMaxRecordingBytes, a full disk or a failing device, which end it as stop would). Ok while
    // already recording; playback is stopped first. NoDevice when the capture device cannot be
    // opened in the recording's format.
    virtual WaveRecError record() = 0;

    // Plays from the position to the end of the recording, then stops with the position at the
    // end. Recording is stopped first; from the end there is nothing to play and the mode stays
    // Stopped.
    virtual WaveRecError play() = 0;

    // Ends recording or playback; the recording stays, the position stays where it got to.
    virtual WaveRecError stop() = 0;

    // Writes the recording as a RIFF/WAVE file (PCM "fmt " chunk, then "data") at `file`,
    // replacing it atomically: a failed or interrupted save leaves the old file (or none) in
    // place, never a partial one. The file's mode is 0644. Recording is stopped first, so the
    // file holds everything recorded so far. The recording stays and can be saved again.
    // SaveError with `why` set when the file cannot be written.
    virtual WaveRecError save(const std::filesystem::path& file, std::error_code& why) = 0;

    // Position and length in milliseconds; 0 when no recording is open.
    virtual std::uint64_t positionMs() = 0;
    virtual std::uint64_t lengthMs() = 0;
    // Bytes of sound recorded (the size of the saved file's data chunk).
    virtual std::uint64_t recordedBytes() = 0;
    virtual WaveRecMode mode() = 0;

    // Waits until the position has reached `ms` (true) or the device has stopped or the timeout
    // has passed without (false). For callers that need a minimum amount of sound.
    virtual bool waitForPositionMs(std::uint64_t ms, std::chrono::milliseconds timeout) = 0;
    // Waits until playback or recording has ended by itself; true when the mode is not
    // Recording or Playing within the timeout.
    virtual bool waitUntilStopped(std::chrono::milliseconds timeout) = 0;

    // Stops and discards the recording. Afterwards the mode is NotOpen until the next open.
    virtual void close() = 0;
};

// Records from the ALSA capture device `captureDevice` and plays through `playbackDevice`
// (names like "default", "hw:0", or a PCM of an ALSA configuration).
std::unique_ptr<WaveRecorder> makeAlsaWaveRecorder(std::string captureDevice, std::string playbackDevice);

// A device that needs no sound card and runs on `clock`, which must outlive it. It records a
// known signal: frame n of its input (n counted at the recording's rate from the clock's zero)
// holds in channel c the value (n + 1000 × c) modulo 2^bits, written as the file stores samples
// of that size (little-endian; 8-bit samples unsigned). Recording started at clock time t1 and
// stopped at t2 holds the input frames floor(t1 × rate) up to, not including, floor(t2 × rate).
// Playback advances one frame per 1/rate of clock time and sends the sound nowhere. The clock is
// only read, on the owner thread, whenever the device is asked something: advance it there too.
std::unique_ptr<WaveRecorder> makeSimulatedWaveRecorder(const VirtualClock& clock);

// The configured capture device: $OSTREL_ALSA_CAPTURE, default "default". Read on every call.
std::string alsaCaptureSetting();

// The backend named by $OSTREL_WAVEREC: "alsa" (the default, with alsaCaptureSetting() and
// alsaDeviceSetting() from waveout.h) or "sim" (on `simClock`; without one, on a clock of its
// own that follows real time, so the program can be run by hand without a sound card). An
// unknown name falls back on ALSA.
std::unique_ptr<WaveRecorder> defaultWaveRecorder(const VirtualClock* simClock = nullptr);

} // namespace platform
