#pragma once
// Wave output: a device that plays queued buffers of PCM frames in order and hands each buffer
// back to its owner, through a completion callback, once it has been played.
//
// Buffer life: the owner fills a WaveHeader, prepares it, writes it (it is then queued and
// belongs to the device), receives it back in a Done notification (flag kWaveHeaderDone set,
// kWaveHeaderInQueue clear), may write it again, and unprepares it before freeing its memory.
// Buffers play in the order they were written; a buffer of length 0 comes back as soon as every
// buffer written before it has played.
//
// Threads: the operations are called from one owner thread. Notifications (Opened, Done,
// Closed) run on the device's own worker thread, one at a time, never on the caller's thread.
// A notification may prepare, write and unprepare buffers, but must not call reset, close or
// destroy the device (those wait for the worker and would wait for themselves).
//
// Blocking: write, pause and restart only hand the request to the worker and return at once.
// reset blocks until every queued buffer has come back through its Done notification; close
// and the destructor block until the worker has finished.
//
// Results are the device error codes below (the numbers the wave output of the original
// platform used, so that callers can pass them on unchanged); nothing throws.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/guid.h"

namespace platform {

enum class WaveOutError : std::uint32_t {
    Ok = 0,
    Error = 1,         // unspecified failure of the device
    BadDeviceId = 2,   // no such device
    Allocated = 4,     // the device is in use
    InvalidHandle = 5, // the device is closed
    NoDriver = 6,      // no output device at all
    NoMemory = 7,
    InvalidParam = 11,
    BadFormat = 32,    // the device cannot play this format
    StillPlaying = 33, // buffers are still queued
    Unprepared = 34,   // the buffer was not prepared
};

// Format tags and the PCM sub-format of the extensible format record.
inline constexpr std::uint16_t kWaveFormatPcm = 0x0001;
inline constexpr std::uint16_t kWaveFormatExtensible = 0xFFFE;
inline const Guid kSubtypePcm = Guid::fromString("{00000001-0000-0010-8000-00AA00389B71}");

// The 40-byte extended wave format record; the first 16 (or 18) bytes are the plain format
// record of a "fmt " chunk. Decoded and encoded little-endian, field by field.
struct WaveFormatExtensible {
    static constexpr std::size_t kBytes = 40;

    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t extraSize = 0; // bytes after this field: 22 for the extensible record
    std::uint16_t validBitsPerSample = 0;
    std::uint32_t channelMask = 0;
    Guid subFormat;

    static WaveFormatExtensible fromBytes(std::span<const std::byte, kBytes> bytes);
    void toBytes(std::span<std::byte, kBytes> bytes) const;
};

// Header flags.
inline constexpr std::uint32_t kWaveHeaderDone = 0x01;
inline constexpr std::uint32_t kWaveHeaderPrepared = 0x02;
inline constexpr std::uint32_t kWaveHeaderBeginLoop = 0x04;
inline constexpr std::uint32_t kWaveHeaderEndLoop = 0x08;
inline constexpr std::uint32_t kWaveHeaderInQueue = 0x10;

// One buffer. The flags are read by the owner while the worker changes them, hence atomic;
// the other fields belong to whoever holds the buffer (the owner, or the device while queued).
struct WaveHeader {
    std::byte* data = nullptr;
    std::uint32_t bufferLength = 0; // bytes to play, a whole number of frames
    std::uint32_t bytesRecorded = 0;
    std::uintptr_t user = 0;
    std::atomic<std::uint32_t> flags{0};
    std::uint32_t loops = 0; // looping is not supported; kept for the owner
    WaveHeader* next = nullptr;
    std::uintptr_t reserved = 0;
};

enum class WaveOutMessage { Opened, Done, Closed };

// header is the returned buffer for Done, null otherwise.
using WaveOutCallback = std::function<void(WaveOutMessage message, WaveHeader* header)>;

// An open output device. Destroying it resets and closes it.
class WaveOut {
public:
    virtual ~WaveOut() = default;

    // Marks the buffer ready for writing. InvalidParam when it has no memory but a length.
    virtual WaveOutError prepare(WaveHeader& header) = 0;
    // StillPlaying while the buffer is queued; otherwise clears the prepared flag.
    virtual WaveOutError unprepare(WaveHeader& header) = 0;
    // Queues the buffer behind those already written. Unprepared when not prepared,
    // StillPlaying when it is already queued, InvalidParam for a length that is not whole frames.
    virtual WaveOutError write(WaveHeader& header) = 0;
    // Holds playback where it is; queued buffers wait. Writing while paused only queues.
    virtual WaveOutError pause() = 0;
    // Resumes after pause.
    virtual WaveOutError restart() = 0;
    // Stops playback at once and returns every queued buffer (marked done) through its Done
    // notification before returning. The paused state is kept.
    virtual WaveOutError reset() = 0;
    // Closes the device: StillPlaying (and nothing done) while buffers are queued. Afterwards
    // every operation returns InvalidHandle.
    virtual WaveOutError close() = 0;
};

// Opens devices of one kind.
class WaveOutService {
public:
    virtual ~WaveOutService() = default;

    struct Opened {
        WaveOutError error = WaveOutError::Error;
        std::unique_ptr<WaveOut> device; // set exactly when error is Ok
    };
    // Opens the service's device for `format` (PCM, or extensible with the PCM sub-format).
    // Blocks while the device is opened. The callback is called with Opened before any Done.
    virtual Opened open(const WaveFormatExtensible& format, WaveOutCallback callback) = 0;
};

// The ALSA playback device named `device` (for example "default", "hw:0", or a PCM defined in
// an ALSA configuration).
std::unique_ptr<WaveOutService> makeAlsaWaveOutService(std::string device);

// The configured ALSA device: $OSTREL_ALSA_DEVICE, default "default". Read on every call.
std::string alsaDeviceSetting();

// The service the Speaker Test page plays through: ALSA, on $OSTREL_ALSA_DEVICE when it is set;
// otherwise on the card's device while the card's driver runs (platform/card_sound.h), falling back
// to "default" when that device does not open; otherwise on "default".
std::unique_ptr<WaveOutService> defaultWaveOutService();

// A service that asks `make` for the real one on its first open and keeps it. Choosing the
// device reads the ALSA configuration, which a window should not pay for before it is shown
// when it may never play a sound.
std::unique_ptr<WaveOutService> deferredWaveOutService(std::function<std::unique_ptr<WaveOutService>()> make);

} // namespace platform
