#pragma once
// A wave output for tests that holds every written buffer until the test releases it, so that
// a test decides exactly when each buffer "has played". Completions run on the device's own
// thread, as with a real device, so the player's cross-thread path is exercised (and checked
// by ThreadSanitizer). Records what the player asked for.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/waveout.h"

class HeldWaveOut;

class HeldWaveOutService final : public platform::WaveOutService {
public:
    Opened open(const platform::WaveFormatExtensible& format, platform::WaveOutCallback callback) override;

    // Makes the next open fail with this code.
    void failNextOpen(platform::WaveOutError error) { failure_ = error; }

    // Operations in order: "pause", "write <bytes>", "restart", "reset", "close".
    std::vector<std::string> operations() const;
    // Every buffer as it was when written, in write order.
    std::vector<std::vector<std::byte>> written() const;
    std::optional<platform::WaveFormatExtensible> lastFormat() const;
    std::size_t queuedCount() const;
    bool deviceOpen() const;

    // Waits (with a generous deadline) until at least `count` buffers are queued.
    bool waitQueued(std::size_t count);
    // Plays the `count` oldest queued buffers: their completions run on the device's thread;
    // returns once they have all returned. False when fewer are queued.
    bool release(std::size_t count);

private:
    friend class HeldWaveOut;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<platform::WaveOutError> failure_;
    std::optional<platform::WaveFormatExtensible> format_;
    std::vector<std::string> operations_;
    std::vector<std::vector<std::byte>> written_;
    std::deque<platform::WaveHeader*> queued_;
    std::size_t toRelease_ = 0;
    bool resetWanted_ = false;
    bool quit_ = false;
    bool open_ = false;
};
