#pragma once
// What every wave recording backend shares: the recording (spool and format), the mode and the
// position, and the order of steps each operation takes. A backend only starts and ends the
// movement of sound: capture into the spool, playback out of it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/waverec.h"
#include "waverec_spool.h"

namespace platform::waverec {

class Device : public WaveRecorder {
public:
    ~Device() override = default; // backends close in their own destructors, while still whole

    WaveRecError open() override;
    WaveRecError setFormat(const WaveRecFormat& format) override;
    WaveRecFormat format() const override { return format_; }
    WaveRecError seekToStart() override;
    WaveRecError seekToEnd() override;
    WaveRecError record() override;
    WaveRecError play() override;
    WaveRecError stop() override;
    WaveRecError save(const std::filesystem::path& file, std::error_code& why) override;
    std::uint64_t positionMs() override;
    std::uint64_t lengthMs() override;
    std::uint64_t recordedBytes() override;
    WaveRecMode mode() override;
    bool waitForPositionMs(std::uint64_t ms, std::chrono::milliseconds timeout) override;
    bool waitUntilStopped(std::chrono::milliseconds timeout) override;
    void close() override;

protected:
    // Whether there is a device to record from at all (open fails with its answer).
    virtual WaveRecError checkDevice() = 0;
    // Starts appending whole frames of `format` to `spool` until halt(), kMaxRecordingBytes or a
    // failure. NoDevice when the device cannot be opened.
    virtual WaveRecError startCapture(Spool& spool, const WaveRecFormat& format) = 0;
    // Starts playing `spool` from byte `from` (a frame boundary) to its end.
    virtual WaveRecError startPlayback(const Spool& spool, const WaveRecFormat& format,
                                       std::uint64_t from) = 0;
    // Ends capture or playback (whichever runs, if any) and waits until it has.
    virtual void halt() = 0;

    struct Progress {
        bool running = false;       // capture or playback still going
        std::uint64_t playedTo = 0; // playback: the byte reached (the end once it finished)
    };
    // Where the running capture or playback stands. Must not block.
    virtual Progress progress() = 0;
    // Blocks until `done()` holds or the timeout passes; returns done(). `done` only calls
    // progress() and reads the recording's state.
    virtual bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) = 0;

    // The mode as the backend last left it, updated from progress(): capture or playback that
    // ended by itself is reaped here.
    void refresh();

private:
    void endActivity();
    std::uint64_t toMs(std::uint64_t bytes) const;
    std::uint64_t positionBytes();

    std::unique_ptr<Spool> spool_;
    WaveRecFormat format_;
    WaveRecMode mode_ = WaveRecMode::NotOpen;
    std::uint64_t position_ = 0; // bytes, a frame boundary, while Stopped
};

} // namespace platform::waverec
