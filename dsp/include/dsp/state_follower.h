#pragma once
// Follows the card state block for one audio thread.
//
// The audio thread calls poll() once per block of sound: it only reads the mapped block (no
// system call, lock or allocation). Mapping the block when the driver appears or comes back, and
// letting go of it when the driver is gone, takes system calls; a watcher thread of the
// follower's own does that. It looks every kWatchInterval, prepares a reader for what it finds
// and hands it over through an atomic slot; the audio thread swaps it in at its next poll and
// hands the old one back through another slot for the watcher to unmap. Neither side ever waits
// for the other.
//
// A driver that closes the block cleanly is seen at the next poll (the block says so); one that
// died, or a new driver instance, within about kWatchInterval.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <thread>

#include "dsp/card_state_block.h"

namespace dsp {

class StateFollower {
public:
    static constexpr std::chrono::milliseconds kWatchInterval{100};

    // Follows the block at `blockFile`. The first look is made here, so a driver that runs now is
    // followed from the first poll; then the watcher thread takes over.
    explicit StateFollower(std::filesystem::path blockFile);
    ~StateFollower(); // stops the watcher and unmaps everything
    StateFollower(const StateFollower&) = delete;
    StateFollower& operator=(const StateFollower&) = delete;

    // Audio thread: the driver's state now (Ok), no driver (NoDriver), or a write in progress on
    // every attempt (Busy: `out` untouched, keep what you had).
    ReadStatus poll(CardState& out);

    // The number of readers the watcher has handed over so far: lets tests wait for a driver's
    // coming or going to have been noticed instead of waiting for time.
    std::uint64_t handovers() const { return handovers_.load(std::memory_order_acquire); }

private:
    void watch();
    // One look: hands over a new reader when the block's owner changed since the last one.
    void look();

    const std::filesystem::path file_;
    CardStateReader probe_;             // the watcher's own, to look without touching the audio thread's
    CardStateReader* active_ = nullptr; // the audio thread's
    std::atomic<CardStateReader*> fresh_{nullptr};   // watcher -> audio thread
    std::atomic<CardStateReader*> retired_{nullptr}; // audio thread -> watcher
    std::atomic<std::uint64_t> handovers_{0};
    std::uint64_t handedOwner_ = 0; // generation of the block last handed over; 0 for none

    std::mutex mutex_; // only between the watcher and the destructor
    std::condition_variable stopRequested_;
    bool stop_ = false;
    std::thread watcher_;
};

} // namespace dsp
