#include "sim/request_log.h"

namespace sim {
namespace {

std::string hex(const std::vector<std::uint8_t>& bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 0xF]);
    }
    return text;
}

} // namespace

nlohmann::json toJson(const LoggedRequest& request)
{
    return {{"device", request.device},
            {"interface", request.interface},
            {"set", request.set.toString()},
            {"id", request.id},
            {"dir", request.direction == Direction::Get ? "get" : "set"},
            {"size", request.size},
            {"value", hex(request.value)},
            {"status", request.status}};
}

bool RequestLog::openFile(const std::filesystem::path& file)
{
    std::lock_guard lock(mutex_);
    file_.close();
    file_.clear();
    file_.open(file, std::ios::app);
    return static_cast<bool>(file_);
}

void RequestLog::append(LoggedRequest request)
{
    std::lock_guard lock(mutex_);
    if (file_.is_open()) {
        // One line per request, flushed at once so a reader tailing the file sees it in order.
        file_ << toJson(request).dump() << '\n';
        file_.flush();
    }
    if (entries_.size() == kMaxEntries)
        entries_.pop_front();
    entries_.push_back(std::move(request));
}

std::vector<LoggedRequest> RequestLog::entries() const
{
    std::lock_guard lock(mutex_);
    return {entries_.begin(), entries_.end()};
}

void RequestLog::clear()
{
    std::lock_guard lock(mutex_);
    entries_.clear();
}

} // namespace sim
