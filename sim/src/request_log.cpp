#include "sim/request_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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

// Keeps the first bytes of a value too long to be a property's, and how many were cut.
void summarise(LoggedRequest& request)
{
    if (request.value.size() <= RequestLog::kMaxExactValue)
        return;
    request.omitted += request.value.size() - RequestLog::kKeptPrefix;
    request.value.resize(RequestLog::kKeptPrefix);
    request.value.shrink_to_fit();
}

// The memory one entry holds, near enough to bound the log by.
std::size_t footprint(const LoggedRequest& request)
{
    return sizeof(LoggedRequest) + request.interface.capacity() + request.value.capacity();
}

bool writeAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

nlohmann::json toJson(const LoggedRequest& request)
{
    nlohmann::json object = {{"device", request.device},
                             {"interface", request.interface},
                             {"set", request.set.toString()},
                             {"id", request.id},
                             {"dir", request.direction == Direction::Get ? "get" : "set"},
                             {"size", request.size},
                             {"value", hex(request.value)},
                             {"status", request.status}};
    if (request.omitted > 0)
        object["omitted"] = request.omitted;
    return object;
}

RequestLog::~RequestLog()
{
    closeFile();
}

void RequestLog::closeFile()
{
    if (file_ >= 0)
        ::close(file_);
    file_ = -1;
}

bool RequestLog::openFile(const std::filesystem::path& file)
{
    std::lock_guard lock(mutex_);
    closeFile();
    // Appending through a link planted in the file's place would write wherever it points.
    file_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    return file_ >= 0;
}

void RequestLog::append(LoggedRequest request)
{
    summarise(request);
    std::lock_guard lock(mutex_);
    if (file_ >= 0) {
        // One line per request, written at once so a reader tailing the file sees it in order.
        writeAll(file_, toJson(request).dump() + '\n');
    }
    bytes_ += footprint(request);
    entries_.push_back(std::move(request));
    while (entries_.size() > kMaxEntries || (bytes_ > kMaxBytes && entries_.size() > 1)) {
        bytes_ -= footprint(entries_.front());
        entries_.pop_front();
    }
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
    bytes_ = 0;
}

} // namespace sim
