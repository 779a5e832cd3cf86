#pragma once
// The record of every property request the simulated driver answered, in arrival order. Tests
// read it back to assert exact request sequences; the daemon can also append it to a file, one
// JSON object per line.
//
// A client decides how large the values it writes are, so the log is bounded in bytes, not only
// in entries: a value longer than kMaxExactValue keeps only its first kKeptPrefix bytes and says
// how many it left out, and the oldest entries go once the log holds kMaxBytes. Every value a
// real property has (at most a few hundred bytes) stays exact.
//
// Thread-safe: the server's thread appends while tests copy.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/guid.h"

namespace sim {

enum class Direction { Get, Set };

struct LoggedRequest {
    std::size_t device = 0; // index of the device in the machine description
    std::string interface;  // reference string of the opened interface ("" when not told)
    platform::Guid set;
    std::uint32_t id = 0;
    Direction direction = Direction::Get;
    std::uint32_t size = 0;          // value buffer size offered by the caller
    std::vector<std::uint8_t> value; // Set: the value written; Get: the bytes the driver returned
    std::uint32_t status = 0;
    std::size_t omitted = 0; // bytes of a long value left out after the first ones in `value`

    friend bool operator==(const LoggedRequest&, const LoggedRequest&) = default;
};

// {"device":0,"interface":"WAVE","set":"{...}","id":1,"dir":"get","size":56,"value":"0a00...",
//  "status":0}, with "omitted":N after "value" when the value was cut short.
nlohmann::json toJson(const LoggedRequest& request);

class RequestLog {
public:
    // Oldest entries are dropped past either bound, so a long-running daemon stays small
    // whatever its clients send.
    static constexpr std::size_t kMaxEntries = 100000;
    static constexpr std::size_t kMaxBytes = 16 * 1024 * 1024;
    static constexpr std::size_t kMaxExactValue = 512;
    static constexpr std::size_t kKeptPrefix = 32;

    RequestLog() = default;
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    // Also appends each entry as a line to `file` (created 0600 if missing; a symbolic link is
    // refused). Returns false when that file cannot be opened; the in-memory log works regardless.
    bool openFile(const std::filesystem::path& file);

    void append(LoggedRequest request);
    std::vector<LoggedRequest> entries() const;
    void clear();

private:
    void closeFile();

    mutable std::mutex mutex_;
    std::deque<LoggedRequest> entries_;
    std::size_t bytes_ = 0; // what entries_ holds, by footprint()
    int file_ = -1;
};

} // namespace sim
