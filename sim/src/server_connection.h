#pragma once
// One client connection of the driver server: non-blocking, buffered both ways. Reading stops
// while replies are still being sent, so a client that never reads its replies holds at most
// about kMaxPendingReply of replies and one read of requests in memory.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mixer_service.h"
#include "platform/device_protocol.h"
#include "sim/driver_server.h"
#include "unique_fd.h"

namespace sim {

class Connection {
public:
    enum class Role { Device, Control };

    static constexpr std::size_t kMaxControlLine = DriverServer::kMaxControlLine;
    static constexpr std::size_t kMaxPendingReply = 64 * 1024;

    Connection(UniqueFd fd, Role role, std::size_t device);

    Role role;
    std::size_t device;    // for Role::Device
    std::string reference; // interface named by an Open request
    MixerSession mixer;    // what mixer requests made of this connection

    bool wantsToWrite() const { return sent_ < out_.size(); }
    // When bytes last went either way (or the connection was accepted).
    std::chrono::steady_clock::time_point lastActivity() const { return lastActivity_; }
    // Whether the idle timeout applies: a connection with a mixer open waits for its user.
    bool mayIdleOut() const { return mixer.handle == 0; }
    // The connection is to be dropped: the peer went away, the socket broke, or a fatal error
    // reply has been sent in full.
    bool finished() const { return broken_ || (closing_ && !wantsToWrite()); }

    // Reads what the socket has. False when the peer closed or the socket broke.
    bool receive();
    // Sends as much of the pending reply as the socket takes.
    void flush();

    // Answers the complete requests received so far, in order, and sends the replies. A malformed
    // frame gets an error reply and closes the connection.
    void
    serveRequests(const std::function<std::vector<std::uint8_t>(const platform::wire::Request&)>& handler);
    // Same for newline-terminated control lines; the handler returns the reply line.
    void serveLines(const std::function<std::string(const std::string&)>& handler);

    // Sends a pushed event after whatever is pending. A client that lets more than
    // kMaxPendingEvents bytes pile up is dropped rather than buffered without end.
    static constexpr std::size_t kMaxPendingEvents = 64 * 1024;
    void pushEvent(std::span<const std::uint8_t> bytes);

private:
    void queue(std::vector<std::uint8_t> bytes);
    void compactInput();

    UniqueFd fd_;
    std::vector<std::uint8_t> in_;
    std::size_t inStart_ = 0; // bytes of in_ already answered
    std::vector<std::uint8_t> out_;
    std::size_t sent_ = 0;
    bool closing_ = false;
    bool broken_ = false;
    std::chrono::steady_clock::time_point lastActivity_ = std::chrono::steady_clock::now();
};

} // namespace sim
