#pragma once
// Writes the driver state file on a thread of its own, so a disk flush never holds up the
// requests of other clients. A change is only marked where it happens; the writer takes a
// snapshot and writes it `settle` later, with every change made meanwhile. A slider dragged
// through a hundred values is one write, and neither building the file's text nor the disk's
// flush runs while the requests that made the changes, and the events they cause, are answered.
// Whatever was marked is always written: at once on flush() and when the writer ends.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace sim {

class StateWriter {
public:
    // `snapshot` gives the file's content and `report` receives write failures, both on the
    // writer thread; `snapshot` must take whatever lock guards the state it reads.
    StateWriter(std::filesystem::path file, std::function<std::string()> snapshot,
                std::function<void(std::string_view)> report, std::chrono::milliseconds settle);
    ~StateWriter(); // writes what was marked, then ends

    // The state changed: written within `settle`. Cheap; takes no lock the snapshot takes.
    void markChanged();
    // Writes what was marked without waiting for the settle time, and returns once everything
    // marked so far is on disk (or has failed and been reported).
    void flush();
    // Why the latest write failed; nullopt when it succeeded or nothing was written yet. A later
    // successful write clears it.
    std::optional<std::string> lastFailure() const;

private:
    void run();

    std::filesystem::path file_;
    std::function<std::string()> snapshot_;
    std::function<void(std::string_view)> report_;
    const std::chrono::milliseconds settle_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool marked_ = false;
    int flushing_ = 0; // callers waiting in flush(): no settling while there are any
    std::optional<std::string> lastFailure_;
    bool writing_ = false;
    bool quit_ = false;
    std::thread thread_;
};

} // namespace sim
