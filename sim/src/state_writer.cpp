/*
 * One mutex and one condition variable join the marking callers to the writer thread, which loops
 * through waiting, settling, snapshot and write. marked_ says a write is owed and writing_ that
 * one is under way, so flush() returns only once both are false. The mutex is released for the
 * snapshot and the disk, so markChanged() waits for neither.
 */
#include "state_writer.h"

#include "platform/safe_file.h"
#include "state_file.h"

namespace sim {

// thread_ is the last member declared, so run() starts with the mutex, the flags and the callbacks
// already built.
StateWriter::StateWriter(std::filesystem::path file, std::function<std::string()> snapshot,
                         std::function<void(std::string_view)> report, std::chrono::milliseconds settle)
    : file_(std::move(file)), snapshot_(std::move(snapshot)), report_(std::move(report)), settle_(settle),
      thread_([this] { run(); })
{
}

StateWriter::~StateWriter()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void StateWriter::markChanged()
{
    {
        std::lock_guard lock(mutex_);
        if (marked_)
            return; // the writer is already settling or will come back for it
        marked_ = true;
    }
    changed_.notify_all();
}

void StateWriter::flush()
{
    std::unique_lock lock(mutex_);
    ++flushing_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !marked_ && !writing_; });
    --flushing_;
}

std::optional<std::string> StateWriter::lastFailure() const
{
    std::lock_guard lock(mutex_);
    return lastFailure_;
}

void StateWriter::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return marked_ || quit_; });
        if (!marked_)
            return; // quit with nothing left to write
        // Changes that come meanwhile join this write, unless someone waits for it.
        changed_.wait_for(lock, settle_, [this] { return flushing_ > 0 || quit_; });
        // Cleared before the snapshot: a change made during the write marks again and gets another
        // round, where clearing afterwards would lose it.
        marked_ = false;
        writing_ = true;
        lock.unlock();
        const std::string content = snapshot_();
        std::string error;
        const bool written = replaceFileAtomically(file_, content, platform::kPrivateFileMode, error);
        if (!written)
            report_(error);
        lock.lock();
        lastFailure_ = written ? std::nullopt : std::optional<std::string>(error);
        writing_ = false;
        changed_.notify_all();
    }
}

} // namespace sim
