/*
 * Turns one client's byte stream into answered requests, buffering both ways without blocking.
 * Received bytes collect in in_, complete frames or lines are cut from it at inStart_ and handed
 * to a handler, and the replies collect in out_ until flush() has sent them. Failures are recorded
 * rather than thrown: broken_ ends the connection at once, closing_ once the last reply is out, so
 * the caller checks finished() after each call. After a flush that empties out_, it has to serve
 * again, since whole requests may still sit in in_.
 */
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
        lastActivity_ = std::chrono::steady_clock::now();
        in_.insert(in_.end(), chunk.begin(), chunk.begin() + n);
        return true;
    }
    // Nothing to read is no failure: a freshly accepted connection is read before poll has
    // reported any data on it.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return true;
    // Reached on end of stream, where n is 0, and on real errors; finished() then holds even with
    // replies unsent.
    broken_ = true;
    return false;
}

// A partial send only moves sent_: with 100 bytes pending and 60 taken, the next try offers the
// last 40. When the socket is full the rest stays, and wantsToWrite() makes the server poll for
// POLLOUT.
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
        lastActivity_ = std::chrono::steady_clock::now();
    }
    out_.clear();
    sent_ = 0;
}

void Connection::queue(std::vector<std::uint8_t> bytes)
{
    if (out_.empty())
        out_ = std::move(bytes);
    else
        out_.insert(out_.end(), bytes.begin(), bytes.end());
}

void Connection::pushEvent(std::span<const std::uint8_t> bytes)
{
    if (broken_ || closing_)
        return;
    // Only unsent bytes count. With 65,000 waiting, an event of 536 still fits and one of 537
    // drops the client.
    if (out_.size() - sent_ + bytes.size() > kMaxPendingEvents) {
        broken_ = true;
        return;
    }
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    flush();
}

void Connection::serveRequests(const std::function<std::vector<std::uint8_t>(const wire::Request&)>& handler)
{
    // Requests that arrived together are answered together (one send). Past kMaxPendingReply the
    // rest wait until the socket has taken what is queued; when it takes everything at once they
    // are answered right away, since no new input may ever come to wake us for them.
    bool full = true;
    while (full && !closing_ && !broken_ && !wantsToWrite()) {
        full = false;
        while (!closing_ && !broken_) {
            // Tested before a reply is added, so out_ can pass the limit by one reply.
            if (out_.size() >= kMaxPendingReply) {
                full = true;
                break;
            }
            wire::Request request;
            std::size_t consumed = 0;
            wire::HeaderError error = wire::HeaderError::Ok;
            auto result = wire::parseRequest(std::span(in_).subspan(inStart_), request, consumed, error);
            if (result == wire::ParseResult::NeedMore)
                break;
            if (result == wire::ParseResult::Malformed) {
                // The stream is out of step: say so and hang up.
                closing_ = true;
                queue(wire::encodeReply(platform::kStatusInvalidParameter, {}));
                break;
            }
            queue(handler(request));
            inStart_ += consumed;
        }
        compactInput();
        flush();
    }
}

void Connection::serveLines(const std::function<std::string(const std::string&)>& handler)
{
    bool full = true;
    while (full && !closing_ && !broken_ && !wantsToWrite()) {
        full = false;
        while (!closing_ && !broken_) {
            if (out_.size() >= kMaxPendingReply) {
                full = true;
                break;
            }
            auto begin = in_.begin() + static_cast<std::ptrdiff_t>(inStart_);
            auto newline = std::find(begin, in_.end(), std::uint8_t('\n'));
            if (newline == in_.end()) {
                // Only a line still lacking its newline is measured here; up to the limit it waits
                // for more input.
                if (in_.size() - inStart_ > kMaxControlLine) {
                    closing_ = true;
                    std::string reply = R"({"ok":false,"error":"line too long"})"
                                        "\n";
                    queue({reply.begin(), reply.end()});
                }
                break;
            }
            std::string line(begin, newline);
            inStart_ = static_cast<std::size_t>(newline - in_.begin()) + 1;
            std::string reply = handler(line);
            queue({reply.begin(), reply.end()});
        }
        compactInput();
        flush();
    }
}

// Runs once per batch, so the unanswered tail is moved once rather than after every request. When
// closing, the remaining input is dropped unanswered.
void Connection::compactInput()
{
    if (closing_) {
        in_.clear();
        inStart_ = 0;
        return;
    }
    in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(inStart_));
    inStart_ = 0;
}

} // namespace sim
