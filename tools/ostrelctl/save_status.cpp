/*
 * Asks the driver over a Unix stream socket how its last save went. One request line goes out and
 * one JSON line comes back; a reason is returned only when that reply has ok true and saved false.
 * A failed connection, a timeout or unparsable text gives nullopt, just as a successful save does.
 */
#include "save_status.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ostrelctl {
namespace {

constexpr std::string_view kRequest = "{\"op\":\"save-status\"}\n";
constexpr std::size_t kMaxReply = 64 * 1024;
// A driver that does not answer within this is treated as one that tells nothing.
constexpr int kTimeoutSeconds = 10;

class Socket {
public:
    Socket() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::optional<std::string> exchange(const std::filesystem::path& socketPath)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Leaves room for the terminating NUL, which the copy below includes: a 108-byte sun_path
    // takes at most 107 characters.
    if (socketPath.native().size() >= sizeof address.sun_path)
        return std::nullopt;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.native().size() + 1);
    Socket socket;
    if (socket.get() < 0 ||
        ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return std::nullopt;
    const timeval timeout{kTimeoutSeconds, 0};
    ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE that would end the
    // program.
    if (::send(socket.get(), kRequest.data(), kRequest.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(kRequest.size()))
        return std::nullopt;
    std::string reply;
    char buffer[512];
    while (reply.find('\n') == std::string::npos && reply.size() < kMaxReply) {
        const ssize_t n = ::recv(socket.get(), buffer, sizeof buffer, 0);
        if (n <= 0)
            return std::nullopt;
        reply.append(buffer, static_cast<std::size_t>(n));
    }
    // Cuts at the newline; if the size cap ended the loop first, find gives npos and the whole
    // text is returned.
    return reply.substr(0, reply.find('\n'));
}

} // namespace

std::optional<std::string> unsavedReason(const std::filesystem::path& runtimeDir)
{
    const auto line = exchange(runtimeDir / "control.sock");
    if (!line)
        return std::nullopt;
    // With exceptions off, malformed JSON becomes a discarded value, which is_object() refuses.
    const auto reply = nlohmann::json::parse(*line, nullptr, false);
    if (!reply.is_object() || reply.value("ok", false) != true || !reply.contains("saved") ||
        reply["saved"] != false)
        return std::nullopt;
    const auto error = reply.find("error");
    return error != reply.end() && error->is_string() ? error->get<std::string>()
                                                      : std::string("no reason given");
}

} // namespace ostrelctl
