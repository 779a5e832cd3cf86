/*
 * Tells a supervisor that the service is ready by sending one datagram to the Unix socket named in
 * the environment, keeping "nobody asked" apart from a failed attempt.
 */
#include "platform/service_manager.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/unique_fd.h"

namespace platform {

ServiceNotify notifyServiceReady()
{
    const char* name = std::getenv("NOTIFY_SOCKET");
    if (!name || !*name)
        return ServiceNotify::NotAsked;
    const std::string_view path(name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path must leave room for its terminating zero; an abstract name fills the field exactly.
    if ((path[0] != '/' && path[0] != '@') || path.size() >= sizeof address.sun_path)
        return ServiceNotify::Failed;
    std::memcpy(address.sun_path, path.data(), path.size());
    if (path[0] == '@')
        address.sun_path[0] = '\0';
    // An abstract name is delimited by this length alone, so a counted trailing zero would become
    // part of it: "@abc" gives 2 + 4 = 6, "/run/n" gives 2 + 6 + 1 = 9.
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (path[0] == '/' ? 1 : 0));
    // Non-blocking, so a full receiver queue yields Failed instead of stalling startup.
    UniqueFd socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket)
        return ServiceNotify::Failed;
    constexpr std::string_view kReady = "READY=1";
    const ssize_t sent = ::sendto(socket.get(), kReady.data(), kReady.size(), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&address), length);
    return sent == static_cast<ssize_t>(kReady.size()) ? ServiceNotify::Sent : ServiceNotify::Failed;
}

} // namespace platform
