#pragma once
// A FIFO planted where a file is expected. An ordinary open of it waits for a writer, so code that
// forgets O_NONBLOCK would hang the test for good. The guard plays that writer once a deadline has
// passed: it opens and closes the FIFO until the action ends, which lets a blocked open return and
// the read see the end of the file. The test then ends and says that the code blocked.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace testsupport {

class PlantedFifo {
public:
    explicit PlantedFifo(std::filesystem::path path) : path_(std::move(path))
    {
        EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0) << path_;
    }

    const std::filesystem::path& path() const { return path_; }
    std::string string() const { return path_.string(); }

    // Runs `action` and says whether it ended without the guard having to write to the FIFO.
    bool endsWithoutAWriter(const std::function<void()>& action,
                            std::chrono::seconds deadline = std::chrono::seconds(10))
    {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        bool wrote = false;
        std::thread guard([&] {
            std::unique_lock lock(mutex);
            if (finished.wait_for(lock, deadline, [&] { return done; }))
                return;
            // Blocked: come as the writer, again for every further open, until the action ends.
            while (!done) {
                lock.unlock();
                const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    wrote = true;
                    ::close(fd);
                }
                lock.lock();
                finished.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; });
            }
        });
        action();
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        finished.notify_all();
        guard.join();
        return !wrote;
    }

private:
    std::filesystem::path path_;
};

} // namespace testsupport
