#pragma once
// The record of every property request the simulated driver answered, in arrival order. Tests
// read it back to assert exact request sequences; the daemon can also append it to a file, one
// JSON object per line.
//
// Thread-safe: the server's thread appends while tests copy.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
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

    friend bool operator==(const LoggedRequest&, const LoggedRequest&) = default;
};

// {"device":0,"interface":"WAVE","set":"{...}","id":1,"dir":"get","size":56,"value":"0a00...",
//  "status":0}
nlohmann::json toJson(const LoggedRequest& request);

class RequestLog {
public:
    // Oldest entries are dropped past this many, so a long-running daemon stays bounded.
    static constexpr std::size_t kMaxEntries = 100000;

    // Also appends each entry as a line to `file` when not empty (created if missing). Returns
    // false when that file cannot be opened; the in-memory log works regardless.
    bool openFile(const std::filesystem::path& file);

    void append(LoggedRequest request);
    std::vector<LoggedRequest> entries() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::deque<LoggedRequest> entries_;
    std::ofstream file_;
};

} // namespace sim
