#include "state_writer.h"

#include "platform/safe_file.h"
#include "state_file.h"

namespace sim {

StateWriter::StateWriter(std::filesystem::path file, std::function<void(std::string_view)> report)
    : file_(std::move(file)), report_(std::move(report)), thread_([this] { run(); })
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

void StateWriter::submit(std::string content)
{
    {
        std::lock_guard lock(mutex_);
        pending_ = std::move(content);
    }
    changed_.notify_all();
}

void StateWriter::flush()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !pending_ && !writing_; });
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
        changed_.wait(lock, [this] { return pending_ || quit_; });
        if (!pending_)
            return; // quit with nothing left to write
        std::string content = std::move(*pending_);
        pending_.reset();
        writing_ = true;
        lock.unlock();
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
