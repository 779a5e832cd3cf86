/*
 * Implements a wave output whose buffers finish only when the test says so. Writes put headers in
 * a queue held by the service, and one worker thread per device hands them back through the
 * callback. The queue, the request flags and the records live in the service under one mutex, so
 * the service must outlive its device. One condition variable serves both directions: callers
 * raise a request and notify, and the worker carries it out, clears it and notifies back.
 */
#include "held_wave_out.h"

#include <chrono>

using platform::WaveHeader;
using platform::WaveOutError;
using platform::WaveOutMessage;

namespace {
// Bounds waitQueued and release, so a player that stops writing gives the test a false result
// instead of a hang.
constexpr auto kDeadline = std::chrono::seconds(20);
}

class HeldWaveOut final : public platform::WaveOut {
public:
    HeldWaveOut(HeldWaveOutService& service, platform::WaveOutCallback callback)
        : s_(service), callback_(std::move(callback))
    {
        // Started in the body, once the service reference and the callback are set, because the
        // worker uses the callback at once.
        worker_ = std::thread([this] { run(); });
    }
    // After a close the thread has been joined and nothing is left to do. Otherwise reset goes
    // first, as close refuses while headers are queued, and destroying a std::thread that is still
    // joinable ends the program.
    ~HeldWaveOut() override
    {
        if (worker_.joinable()) {
            reset();
            close();
        }
    }

    WaveOutError prepare(WaveHeader& h) override
    {
        h.flags |= platform::kWaveHeaderPrepared;
        return WaveOutError::Ok;
    }
    WaveOutError unprepare(WaveHeader& h) override
    {
        if (h.flags & platform::kWaveHeaderInQueue)
            return WaveOutError::StillPlaying;
        h.flags &= ~platform::kWaveHeaderPrepared;
        return WaveOutError::Ok;
    }
    WaveOutError write(WaveHeader& h) override
    {
        if (!(h.flags & platform::kWaveHeaderPrepared))
            return WaveOutError::Unprepared;
        // Done is cleared as well, since a header that has been played may be written again.
        h.flags = (h.flags & ~platform::kWaveHeaderDone) | platform::kWaveHeaderInQueue;
        std::lock_guard lock(s_.mutex_);
        s_.operations_.push_back("write " + std::to_string(h.bufferLength));
        // Copies the bytes, because the player may refill the same buffer later. The queue below
        // keeps only the pointer, so the header must stay alive until it is given back.
        s_.written_.emplace_back(h.data, h.data + h.bufferLength);
        s_.queued_.push_back(&h);
        s_.changed_.notify_all();
        return WaveOutError::Ok;
    }
    WaveOutError pause() override { return record("pause"); }
    WaveOutError restart() override { return record("restart"); }
    // Returns once the worker has given back the headers it found queued and their callbacks have
    // returned. It must not be called from a callback: the worker would then wait for itself.
    WaveOutError reset() override
    {
        std::unique_lock lock(s_.mutex_);
        s_.operations_.push_back("reset");
        s_.resetWanted_ = true;
        s_.changed_.notify_all();
        s_.changed_.wait(lock, [&] { return !s_.resetWanted_; });
        return WaveOutError::Ok;
    }
    WaveOutError close() override
    {
        {
            std::lock_guard lock(s_.mutex_);
            if (!s_.queued_.empty())
                return WaveOutError::StillPlaying;
            s_.operations_.push_back("close");
            s_.quit_ = true;
            s_.changed_.notify_all();
        }
        // Joined with the mutex free, because the worker needs it to see quit_ and leave. The
        // Closed callback has therefore returned before open_ turns false.
        worker_.join();
        std::lock_guard lock(s_.mutex_);
        s_.open_ = false;
        return WaveOutError::Ok;
    }

private:
    WaveOutError record(const char* what)
    {
        std::lock_guard lock(s_.mutex_);
        s_.operations_.push_back(what);
        return WaveOutError::Ok;
    }

    void giveBack(WaveHeader* h)
    {
        // The flags change before the callback, so the player can unprepare or rewrite the header
        // inside it.
        h->flags = (h->flags & ~platform::kWaveHeaderInQueue) | platform::kWaveHeaderDone;
        callback_(WaveOutMessage::Done, h);
    }

    void run()
    {
        callback_(WaveOutMessage::Opened, nullptr);
        std::unique_lock lock(s_.mutex_);
        for (;;) {
            s_.changed_.wait(lock, [&] { return s_.quit_ || s_.resetWanted_ || s_.toRelease_ > 0; });
            // A reset is served ahead of releases and cancels any still pending.
            if (s_.resetWanted_) {
                std::deque<WaveHeader*> back;
                // Swapping the queue out means a header written from one of these callbacks lands
                // in the new queue and is not returned by this reset.
                back.swap(s_.queued_);
                s_.toRelease_ = 0;
                lock.unlock();
                for (WaveHeader* h : back)
                    giveBack(h);
                lock.lock();
                s_.resetWanted_ = false;
                s_.changed_.notify_all();
                continue;
            }
            if (s_.toRelease_ > 0 && !s_.queued_.empty()) {
                WaveHeader* h = s_.queued_.front();
                s_.queued_.pop_front();
                // The callback may call write, which takes this same non-recursive mutex.
                lock.unlock();
                giveBack(h); // may write again: the player refills here
                lock.lock();
                // Counted down only after the callback has returned, which is what release waits
                // for. With release(2) the count goes 2, 1, 0, and the caller wakes at 0.
                --s_.toRelease_;
                s_.changed_.notify_all();
                continue;
            }
            if (s_.quit_)
                break;
        }
        lock.unlock();
        callback_(WaveOutMessage::Closed, nullptr);
    }

    HeldWaveOutService& s_;
    platform::WaveOutCallback callback_;
    std::thread worker_;
};

// The format is recorded even when the open fails, and a planned failure is used up by one call.
// The worker starts during construction, so the Opened callback may run before this returns.
HeldWaveOutService::Opened HeldWaveOutService::open(const platform::WaveFormatExtensible& format,
                                                    platform::WaveOutCallback callback)
{
    {
        std::lock_guard lock(mutex_);
        format_ = format;
        if (failure_) {
            const auto error = *failure_;
            failure_.reset();
            return {error, nullptr};
        }
        open_ = true;
        // Still true from an earlier device's close; left so, the new worker would quit at once.
        quit_ = false;
        operations_.push_back("open");
    }
    return {WaveOutError::Ok, std::make_unique<HeldWaveOut>(*this, std::move(callback))};
}

std::vector<std::string> HeldWaveOutService::operations() const
{
    std::lock_guard lock(mutex_);
    return operations_;
}

std::vector<std::vector<std::byte>> HeldWaveOutService::written() const
{
    std::lock_guard lock(mutex_);
    return written_;
}

std::optional<platform::WaveFormatExtensible> HeldWaveOutService::lastFormat() const
{
    std::lock_guard lock(mutex_);
    return format_;
}

// A header leaves this count before its Done callback runs.
std::size_t HeldWaveOutService::queuedCount() const
{
    std::lock_guard lock(mutex_);
    return queued_.size();
}

bool HeldWaveOutService::deviceOpen() const
{
    std::lock_guard lock(mutex_);
    return open_;
}

bool HeldWaveOutService::waitQueued(std::size_t count)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kDeadline, [&] { return queued_.size() >= count; });
}

// Asking for more than is queued releases nothing and returns at once.
bool HeldWaveOutService::release(std::size_t count)
{
    std::unique_lock lock(mutex_);
    if (queued_.size() < count)
        return false;
    toRelease_ += count;
    changed_.notify_all();
    return changed_.wait_for(lock, kDeadline, [&] { return toRelease_ == 0; });
}
