#include "server_connection.h"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/devices.h"

namespace sim {

namespace wire = platform::wire;

Connection::Connection(UniqueFd fd, Role role, std::size_t device)
    : role(role), device(device), fd_(std::move(fd))
{
}

bool Connection::receive()
{
    // Enough for the largest request in one read; one per server thread.
    static thread_local std::array<std::uint8_t,
                                   wire::kRequestHeaderSize + wire::kMaxInput + wire::kMaxOutput>
        chunk;
    ssize_t n;
    do
        n = ::recv(fd_.get(), chunk.data(), chunk.size(), MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    if (n > 0) {
        in_.insert(in_.end(), chunk.begin(), chunk.begin() + n);
        return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return true;
    broken_ = true;
    return false;
}

void Connection::flush()
{
    while (wantsToWrite()) {
        ssize_t n = ::send(fd_.get(), out_.data() + sent_, out_.size() - sent_, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0) {
            broken_ = true;
            return;
        }
        sent_ += static_cast<std::size_t>(n);
    }
    out_.clear();
    sent_ = 0;
}

void Connection::queue(std::vector<std::uint8_t> bytes)
{
    out_ = std::move(bytes);
    sent_ = 0;
    flush();
}

void Connection::pushEvent(std::span<const std::uint8_t> bytes)
{
    if (broken_ || closing_)
        return;
    if (out_.size() - sent_ + bytes.size() > kMaxPendingEvents) {
        broken_ = true;
        return;
    }
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    flush();
}

void Connection::serveRequests(const std::function<std::vector<std::uint8_t>(const wire::Request&)>& handler)
{
    while (!closing_ && !broken_ && !wantsToWrite()) {
        wire::Request request;
        std::size_t consumed = 0;
        wire::HeaderError error = wire::HeaderError::Ok;
        switch (wire::parseRequest(in_, request, consumed, error)) {
        case wire::ParseResult::NeedMore:
            return;
        case wire::ParseResult::Malformed:
            // The stream is out of step: say so and hang up.
            closing_ = true;
            in_.clear();
            queue(wire::encodeReply(platform::kStatusInvalidParameter, {}));
            return;
        case wire::ParseResult::Complete: {
            auto reply = handler(request);
            in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(consumed));
            queue(std::move(reply));
            break;
        }
        }
    }
}

void Connection::serveLines(const std::function<std::string(const std::string&)>& handler)
{
    while (!closing_ && !broken_ && !wantsToWrite()) {
        auto newline = std::find(in_.begin(), in_.end(), std::uint8_t('\n'));
        if (newline == in_.end()) {
            if (in_.size() > kMaxControlLine) {
                closing_ = true;
                in_.clear();
                std::string reply = R"({"ok":false,"error":"line too long"})"
                                    "\n";
                queue({reply.begin(), reply.end()});
            }
            return;
        }
        std::string line(in_.begin(), newline);
        in_.erase(in_.begin(), newline + 1);
        std::string reply = handler(line);
        queue({reply.begin(), reply.end()});
    }
}

} // namespace sim
