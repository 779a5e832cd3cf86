/*
 * Makes the driver server findable through the file system: a lock file, a control socket, and for
 * each device a listening socket plus a node file that names it. lock() has to succeed before
 * anything else, because publishing deletes what it finds under the same paths. Failures come back
 * as false or an empty descriptor with the reason in error, and a publication that fails halfway
 * withdraws what it had made.
 */
#include "server_publication.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>

#include "platform/device_node.h"
#include "platform/safe_file.h"
#include "platform/system.h"
#include "state_file.h"

namespace sim {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLockFile = "nubrexd.lock";
constexpr const char* kControlSocket = "control.sock";

// Reads errno, so it has to run before any cleanup call that could overwrite it.
std::string systemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

} // namespace

UniqueFd listenAt(const fs::path& path, std::string& error)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its terminating zero, which the copy below includes; with Linux's
    // 108-byte sun_path, 107 bytes is the longest accepted.
    if (path.native().size() >= sizeof(address.sun_path)) {
        error = "socket path too long: " + path.string();
        return UniqueFd();
    }
    std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd) {
        error = systemError("cannot create a socket");
        return fd;
    }
    ::unlink(path.c_str());
    // bind fails on an existing path, hence the unlink before it. The mode is narrowed before
    // listen, so nobody can connect while wider permissions still apply.
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(fd.get(), SOMAXCONN) != 0) {
        error = systemError("cannot listen on " + path.string());
        ::unlink(path.c_str());
        return UniqueFd();
    }
    return fd;
}

Publication::Publication(fs::path runtimeDir) : runtimeDir_(std::move(runtimeDir)) {}

// The lock goes last: released earlier, a new server could publish under the same names and have
// its files unlinked here.
Publication::~Publication()
{
    withdrawDevices();
    closeControl();
    unlock();
}

bool Publication::lock(std::string& error)
{
    if (!platform::ensurePrivateDir(runtimeDir_)) {
        error = "the runtime directory " + runtimeDir_.string() +
                " cannot be made private (mode 0700, owned by this user)";
        return false;
    }
    fs::path file = runtimeDir_ / kLockFile;
    UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd) {
        error = systemError("cannot open " + file.string());
        return false;
    }
    // LOCK_NB makes a second server fail at once instead of waiting. The kernel drops the lock
    // when the descriptor is closed, also when the process dies, so a leftover lock file blocks
    // nobody.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK ? "another driver server is already running in " + runtimeDir_.string()
                                     : systemError("cannot lock " + file.string());
        return false;
    }
    lock_ = std::move(fd);
    return true;
}

void Publication::unlock()
{
    // The lock file itself stays: removing it would let a second server lock a new file while a
    // third still waits on the old one.
    lock_.reset();
}

bool Publication::publishDevices(const Machine& machine, std::string& error)
{
    // Has to come before publicationName_ changes, since the old socket files are found by the old
    // name.
    withdrawDevices();
    fs::path folder = platform::devicesFolder(runtimeDir_);
    if (!platform::ensurePrivateDir(folder)) {
        error = "cannot create the private folder " + folder.string();
        return false;
    }
    // We hold the lock, so whatever is left in the folder belongs to a server that died.
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        fs::remove(it->path(), ec);

    publicationName_ = platform::newPublicationName();
    // All sockets listen before the first node file is written, so a client that reads a node can
    // already connect.
    for (std::size_t n = 0; n < machine.devices.size(); ++n) {
        UniqueFd fd = listenAt(folder / platform::deviceSocketFileName(n, publicationName_), error);
        if (!fd) {
            withdrawDevices();
            return false;
        }
        deviceListeners_.push_back(std::move(fd));
        // Kept current on each pass so that a failure undoes just what exists: if the third socket
        // fails, the count is 2 and devices 0 and 1 are withdrawn.
        publishedCount_ = deviceListeners_.size();
    }
    for (std::size_t n = 0; n < machine.devices.size(); ++n) {
        const DeviceDesc& device = machine.devices[n];
        platform::DeviceNode node{device.instanceId, platform::deviceSocketFileName(n, publicationName_), {}};
        for (const auto& iface : device.interfaces)
            node.interfaces.push_back({iface.classGuid, iface.reference, interfacePath(device, iface)});
        if (!replaceFileAtomically(folder / platform::deviceNodeFileName(n), platform::formatDeviceNode(node),
                                   platform::kPrivateFileMode, error)) {
            withdrawDevices();
            return false;
        }
    }
    published_ = true;
    return true;
}

// Removes the nodes before the sockets they point to. Calling it again is harmless, as the count
// is then 0, and unlinking a node that was not written yet merely fails unnoticed.
void Publication::withdrawDevices()
{
    fs::path folder = platform::devicesFolder(runtimeDir_);
    for (std::size_t n = 0; n < publishedCount_; ++n)
        ::unlink((folder / platform::deviceNodeFileName(n)).c_str());
    for (std::size_t n = 0; n < publishedCount_; ++n)
        ::unlink((folder / platform::deviceSocketFileName(n, publicationName_)).c_str());
    deviceListeners_.clear();
    publishedCount_ = 0;
    published_ = false;
}

bool Publication::openControl(std::string& error)
{
    controlListener_ = listenAt(runtimeDir_ / kControlSocket, error);
    return static_cast<bool>(controlListener_);
}

void Publication::closeControl()
{
    // Only the holder of the listener removes the socket file. A server that failed to get the
    // lock also ends up here when destroyed, and must leave the running server's socket alone.
    if (controlListener_) {
        ::unlink((runtimeDir_ / kControlSocket).c_str());
        controlListener_.reset();
    }
}

} // namespace sim
