#include "dsp/state_follower.h"

namespace dsp {

StateFollower::StateFollower(std::filesystem::path blockFile) : file_(std::move(blockFile)), probe_(file_)
{
    look();
    watcher_ = std::thread([this] { watch(); });
}

StateFollower::~StateFollower()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    stopRequested_.notify_all();
    watcher_.join();
    delete fresh_.exchange(nullptr);
    delete retired_.exchange(nullptr);
    delete active_;
}

ReadStatus StateFollower::poll(CardState& out)
{
    // Only swap when the watcher has taken the previous one back, so the slot is never overwritten.
    if (!retired_.load(std::memory_order_acquire)) {
        if (auto* fresh = fresh_.exchange(nullptr, std::memory_order_acq_rel)) {
            retired_.store(active_, std::memory_order_release);
            active_ = fresh;
        }
    }
    return active_ ? active_->read(out) : ReadStatus::NoDriver;
}

void StateFollower::watch()
{
    std::unique_lock lock(mutex_);
    while (!stopRequested_.wait_for(lock, kWatchInterval, [this] { return stop_; })) {
        lock.unlock();
        look();
        lock.lock();
    }
}

void StateFollower::look()
{
    delete retired_.exchange(nullptr, std::memory_order_acq_rel);

    probe_.refresh();
    CardState ignored;
    const std::uint64_t owner = probe_.read(ignored) == ReadStatus::NoDriver ? 0 : probe_.generation();
    if (owner == handedOwner_)
        return;
    // A reader not yet taken is replaced; one the audio thread took is retired by it.
    delete fresh_.exchange(nullptr, std::memory_order_acq_rel);
    auto* reader = new CardStateReader(file_);
    if (owner != 0)
        reader->refresh(); // a reader left unmapped reads NoDriver: the driver is gone
    fresh_.store(reader, std::memory_order_release);
    handedOwner_ = owner;
    handovers_.fetch_add(1, std::memory_order_acq_rel);
}

} // namespace dsp
