#pragma once
// The daemon's log: where nubrexd's warnings go once it has detached from the terminal. One line
// per message, "<UTC time> nubrexd[<pid>]: <message>". The file is bounded: when a line would take
// it past the limit it is renamed to "<name>.1" (replacing the previous one) and a new file is
// started, so at most twice the limit is ever kept. Files are created with mode 0600 and opened
// without following a symbolic link at their name.
//
// Thread-safe; each write blocks on one small append (no flush to disk).

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace sim {

class LogFile {
public:
    static constexpr std::size_t kDefaultLimit = 1024 * 1024;

    explicit LogFile(std::filesystem::path file, std::size_t limit = kDefaultLimit);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Opens (or creates) the file. False with `error` set when it cannot be opened.
    bool open(std::string& error);
    // Appends one line; does nothing before open() succeeded. A failed write is dropped: there
    // is nowhere left to report it.
    void write(std::string_view message);

    const std::filesystem::path& file() const { return file_; }

private:
    bool reopen(std::string& error);
    void rotate();

    std::filesystem::path file_;
    std::size_t limit_;
    std::mutex mutex_;
    int fd_ = -1;
    std::size_t size_ = 0;
};

} // namespace sim
