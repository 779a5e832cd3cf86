#pragma once
// Writes the driver state file on a thread of its own, so a disk flush never holds up the
// requests of other clients. Each submit() replaces what is waiting: when writes come faster
// than the disk takes them only the newest state is written, and it is always written.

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
    // `report` receives write failures, on the writer thread.
    StateWriter(std::filesystem::path file, std::function<void(std::string_view)> report);
    ~StateWriter(); // writes what is waiting, then ends

    void submit(std::string content);
    // Returns once everything submitted so far is on disk (or has failed and been reported).
    void flush();
    // Why the latest write failed; nullopt when it succeeded or nothing was written yet. A later
    // successful write clears it.
    std::optional<std::string> lastFailure() const;

private:
    void run();

    std::filesystem::path file_;
    std::function<void(std::string_view)> report_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::string> pending_;
    std::optional<std::string> lastFailure_;
    bool writing_ = false;
    bool quit_ = false;
    std::thread thread_;
};

} // namespace sim
