/*
 * Sends one command line to the control socket in the runtime directory and returns the one-line
 * reply without its newline. The socket is non-blocking: sending and receiving are tried first,
 * and waitFor() polls only when they would block. One deadline covers both directions. Any
 * failure, from a missing socket to a timeout, gives an empty result.
 */
#include "platform/control_channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>

#include "platform/unique_fd.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Waits for `events` on `fd` until `deadline`; false on timeout or error.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        // Computed anew on each pass, so interrupted polls do not extend the wait. Less than a
        // millisecond left rounds to 0 and counts as timed out.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{fd, events, 0};
        const int rc = ::poll(&p, 1, static_cast<int>(left));
        if (rc > 0)
            return true;
        if (rc < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

std::optional<std::string> controlExchange(const std::filesystem::path& runtimeDir, std::string_view command,
                                           std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    const std::string path = (runtimeDir / "control.sock").native();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its terminating null: with the 108 bytes Linux provides, 107
    // characters fit.
    if (path.size() >= sizeof address.sun_path)
        return std::nullopt;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd)
        return std::nullopt;
    // A local socket connects at once or not at all.
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return std::nullopt;

    std::string out(command);
    out.push_back('\n');
    std::size_t sent = 0;
    while (sent < out.size()) {
        const ssize_t n = ::send(fd.get(), out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd.get(), POLLOUT, deadline))
            continue;
        return std::nullopt;
    }

    std::string reply;
    char buffer[4096];
    for (;;) {
        const auto end = reply.find('\n');
        if (end != std::string::npos) {
            reply.resize(end);
            return reply;
        }
        // Checked before each read, so the text can exceed the limit by at most one buffer.
        if (reply.size() > kMaxControlReply)
            return std::nullopt;
        const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
        if (n > 0) {
            reply.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd.get(), POLLIN, deadline))
            continue;
        // Also reached when the peer closes before sending a newline; the partial reply is
        // discarded.
        return std::nullopt;
    }
}

} // namespace platform
