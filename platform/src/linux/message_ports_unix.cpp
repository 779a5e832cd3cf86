// Message ports over datagram Unix sockets in the runtime directory.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/messages.h"
#include "platform/system.h"
#include "platform/unique_fd.h"

namespace platform::messages {
namespace {

// A socket address for `path`, or nullopt when the path does not fit sockaddr_un.
std::optional<sockaddr_un> socketAddress(const std::filesystem::path& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    if (text.empty() || text.size() >= sizeof(address.sun_path))
        return std::nullopt;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

using Fd = platform::UniqueFd;

std::string systemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

} // namespace

std::optional<WindowHandle> findWindow(std::string_view className)
{
    if (!isValidClassName(className))
        return std::nullopt;
    const auto path = portPath(className);
    auto address = socketAddress(path);
    if (!address)
        return std::nullopt;
    Fd probe(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (probe.get() < 0)
        return std::nullopt;
    // Connecting a datagram socket only checks that someone is bound there: a socket file whose
    // program has ended is refused.
    if (::connect(probe.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
        return std::nullopt;
    return WindowHandle{path};
}

bool post(const WindowHandle& window, std::uint32_t message, std::uint64_t wparam, std::int64_t lparam)
{
    auto address = socketAddress(window.socket);
    if (!address)
        return false;
    Fd sender(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (sender.get() < 0)
        return false;
    const auto record = encodeMessage({message, wparam, lparam});
    ssize_t sent;
    do
        sent = ::sendto(sender.get(), record.data(), record.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                        reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
    while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(record.size());
}

MessagePort::MessagePort(std::string_view className) : className_(className)
{
    if (!isValidClassName(className)) {
        error_ = "invalid class name \"" + className_ + "\"";
        return;
    }
    socketPath_ = portPath(className);
    const auto folder = socketPath_.parent_path();
    if (!ensurePrivateDir(folder.parent_path()) || !ensurePrivateDir(folder)) {
        error_ = "cannot use the folder " + folder.string();
        return;
    }
    auto address = socketAddress(socketPath_);
    if (!address) {
        error_ = "socket path too long: " + socketPath_.string();
        return;
    }

    // The lock file is the name's owner: the kernel releases it when the holder ends, however it
    // ends, so a socket file without a locked lock is left over and ours to replace. The lock
    // file itself stays; removing it would let two programs lock different files of one name.
    auto lockPath = folder / (className_ + ".lock");
    Fd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.get() < 0) {
        error_ = systemError("cannot open " + lockPath.string());
        return;
    }
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        error_ = errno == EWOULDBLOCK ? "class \"" + className_ + "\" is registered by another program"
                                      : systemError("cannot lock " + lockPath.string());
        return;
    }

    Fd socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.get() < 0) {
        error_ = systemError("cannot create a socket");
        return;
    }
    ::unlink(socketPath_.c_str());
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        error_ = systemError("cannot bind " + socketPath_.string());
        return;
    }
    // The folder is private already; the mode keeps the socket private if it is ever moved.
    ::chmod(socketPath_.c_str(), 0600);
    socket_ = socket.release();
    lock_ = lock.release();
}

MessagePort::~MessagePort()
{
    close();
}

MessagePort::MessagePort(MessagePort&& other) noexcept
    : className_(std::move(other.className_)), error_(std::move(other.error_)),
      socketPath_(std::move(other.socketPath_)), socket_(std::exchange(other.socket_, -1)),
      lock_(std::exchange(other.lock_, -1))
{
}

MessagePort& MessagePort::operator=(MessagePort&& other) noexcept
{
    if (this != &other) {
        close();
        className_ = std::move(other.className_);
        error_ = std::move(other.error_);
        socketPath_ = std::move(other.socketPath_);
        socket_ = std::exchange(other.socket_, -1);
        lock_ = std::exchange(other.lock_, -1);
    }
    return *this;
}

void MessagePort::close()
{
    if (socket_ >= 0) {
        // Removed while the name is still locked, so a successor's fresh socket is never hit.
        ::unlink(socketPath_.c_str());
        ::close(socket_);
        socket_ = -1;
    }
    if (lock_ >= 0) {
        ::close(lock_);
        lock_ = -1;
    }
}

std::size_t MessagePort::dispatch(const std::function<void(const Message&)>& handler)
{
    std::size_t handled = 0;
    if (socket_ < 0)
        return handled;
    for (;;) {
        // One byte more than a record, so that a longer datagram shows as too long.
        std::array<std::byte, kMessageRecordSize + 1> buffer{};
        const ssize_t n = ::recv(socket_, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        if (auto message = decodeMessage(std::span(buffer).first(static_cast<std::size_t>(n)))) {
            handler(*message);
            ++handled;
        }
    }
    return handled;
}

} // namespace platform::messages
