#pragma once
// The audio-CD device: the system's default CD drive opened as a player of audio tracks. Points
// on the disc and lengths are the packed values of platform/cd_time.h (TMSF, MSF).
//
// Shape: a CdAudio service, made once per program, opens the default drive into CdDevice handles
// and delivers their completion notices. Handles share the one drive: a play belongs to the
// handle that started it, and any handle's play, pause or stop acts on the drive. Destroying a
// handle closes it. The service must outlive its handles.
//
// Completion notices: every play, whether it has a start point or not, ends with exactly one
// notice to the handler: Successful when the play reached its end point, Superseded when
// another play replaced it (also while it was paused), Aborted when it was stopped or its device
// closed, Failure when the disc went away under it (door opened, disc changed) or could not be
// read. A play whose
// start equals its end is successful at once. Notices never arrive on their own: the service
// offers a descriptor that becomes readable when notices are due, and dispatchNotices() calls the
// handler on the calling thread. An event loop watches the descriptor (ui/fd_notifier.h). A
// notice names the device id it belongs to; notices of a closed device still arrive, with its
// old id, so a caller compares the id with the device it holds.
//
// Threads and blocking: one thread (the UI thread) uses the service and its handles. Calls
// return quickly: the simulated drive answers over a local socket, the real drive with ioctls
// (a drive spinning up may take a moment); playback runs on the backend's own threads.
//
// Failures never throw. open() returns null when there is no drive (no simulated drive), no
// disc, or the door is open. Commands return false when the device refused them (no disc, a point
// outside the disc, an end before the start); a refused play leaves the running one as it was
// and sends no notice. Status reads return nullopt when the drive cannot tell.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "platform/cd_time.h"

namespace platform {

class VirtualClock;

// Device modes, numbered like the multimedia system's, so "playing" is 526.
enum class CdMode : std::uint32_t {
    NotReady = 524, // door closed, no disc (or the drive cannot read it)
    Stopped = 525,
    Playing = 526,
    Paused = 529,
    Open = 530, // door open
};

// Numbered like the multimedia system's notification codes.
enum class CdNotice : std::uint32_t { Successful = 1, Superseded = 2, Aborted = 4, Failure = 8 };

struct CdCompletion {
    std::uint32_t device = 0; // CdDevice::id() of the device the play ran on
    CdNotice notice = CdNotice::Successful;
    friend bool operator==(const CdCompletion&, const CdCompletion&) = default;
};

// How points are given and reported. A device opens in MSF, as the system's did; the rack sets
// TMSF at once.
enum class CdTimeFormat : std::uint32_t {
    Msf = 0,   // absolute disc address (track 1 usually starts at 00:02:00)
    Tmsf = 10, // track and the time within it
};

class CdDevice {
public:
    virtual ~CdDevice() = default; // closes: a pending play ends Aborted

    // Never 0; different for every device opened by the same service.
    virtual std::uint32_t id() const = 0;

    virtual void setTimeFormat(CdTimeFormat format) = 0;
    virtual CdTimeFormat timeFormat() const = 0;

    // Plays from `from` to `to` (points in the time format). Supersedes a running or paused play.
    virtual bool play(std::uint32_t from, std::uint32_t to) = 0;
    // Plays from where the device stands (a paused or stopped position) to `to`.
    virtual bool playTo(std::uint32_t to) = 0;
    // Holds the position; the play's notice stays pending (a later play supersedes it). Waits
    // until the drive has paused.
    virtual bool pause() = 0;
    // Ends the play (notice Aborted); the position stays. Waits until the drive has stopped.
    virtual bool stop() = 0;

    virtual std::optional<CdMode> mode() = 0;
    // The current point, in the time format.
    virtual std::optional<std::uint32_t> position() = 0;
    // MSF length of `track`.
    virtual std::optional<std::uint32_t> trackLength(std::uint32_t track) = 0;
    virtual bool mediaPresent() = 0;
    virtual std::optional<std::uint32_t> trackCount() = 0;
};

class CdAudio {
public:
    virtual ~CdAudio() = default;

    virtual std::unique_ptr<CdDevice> open() = 0;

    virtual void setNoticeHandler(std::function<void(const CdCompletion&)> handler) = 0;
    // Readable while notices are due; stays the same for the life of the service.
    virtual int noticeDescriptor() const = 0;
    // Delivers the due notices in order; returns how many. The handler may close or open
    // devices and play.
    virtual std::size_t dispatchNotices() = 0;
};

// The simulated drive of the simulated driver serving `runtimeDir` (its machine's "cd" entry,
// changed with `ostrelctl cd ...`), playing on `clock` (which must outlive the service): a play
// ends when the clock is advanced past its end. open() fails while no simulated driver with a
// drive answers.
std::unique_ptr<CdAudio> makeSimulatedCdAudio(std::filesystem::path runtimeDir, VirtualClock& clock);
// The same drive playing in real time (a clock of its own that follows the monotonic clock), for
// running the programs by hand. The simulated drive makes no sound.
std::unique_ptr<CdAudio> makeSimulatedCdAudio(std::filesystem::path runtimeDir);

// A real drive, e.g. /dev/cdrom: table of contents and door through the CD-ROM ioctls, the
// sound through GStreamer's CD source into OSTREL_AUDIO_SINK. open() fails when the path is
// not a CD drive.
std::unique_ptr<CdAudio> makeLinuxCdAudio(std::filesystem::path drive);

// The drive OSTREL_CD_DRIVE names: "sim" the simulated drive, a path a real drive. Unset or
// empty: the simulated drive when the simulated driver now running has one, else /dev/cdrom.
std::unique_ptr<CdAudio> makeCdAudio();

} // namespace platform
