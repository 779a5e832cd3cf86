// Devices published as node files and Unix sockets in the runtime directory (platform/device_node.h),
// spoken to with platform/device_protocol.h. One connection per open handle.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <utility>

#include "platform/device_node.h"
#include "platform/device_protocol.h"
#include "platform/devices.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A driver that stops answering must not hang the caller for ever; a healthy one answers in
// microseconds.
constexpr int kSocketTimeoutSeconds = 10;

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

Fd connectSocket(const fs::path& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    if (text.size() >= sizeof(address.sun_path))
        return Fd();
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd)
        return fd;
    timeval timeout{kSocketTimeoutSeconds, 0};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    int rc;
    do
        rc = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return Fd();
    return fd;
}

bool sendAll(int fd, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

bool receiveAll(int fd, std::span<std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::recv(fd, bytes.data(), bytes.size(), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

// One request and its reply on a connected socket. The reply's bytes land in `output`.
std::uint32_t exchange(int fd, wire::Kind kind, std::uint32_t code, std::span<const std::uint8_t> input,
                       std::span<std::uint8_t> output, std::uint32_t& returned, bool& broken)
{
    returned = 0;
    broken = false;
    if (input.size() > wire::kMaxInput || output.size() > wire::kMaxOutput)
        return kStatusInvalidParameter;
    auto request = wire::encodeRequest(kind, code, input, output);
    std::array<std::uint8_t, wire::kReplyHeaderSize> head{};
    wire::ReplyHeader reply;
    if (!sendAll(fd, request) || !receiveAll(fd, head) ||
        !wire::decodeReplyHeader(head, static_cast<std::uint32_t>(output.size()), reply) ||
        !receiveAll(fd, output.first(reply.returned))) {
        broken = true;
        return kStatusDeviceGone;
    }
    returned = reply.returned;
    return reply.status;
}

class SocketDeviceHandle final : public DeviceHandle {
public:
    explicit SocketDeviceHandle(Fd fd) : fd_(std::move(fd)) {}

    std::uint32_t control(std::uint32_t code, std::span<const std::uint8_t> input,
                          std::span<std::uint8_t> output, std::uint32_t& returned) override
    {
        returned = 0;
        if (!fd_)
            return kStatusDeviceGone;
        bool broken = false;
        std::uint32_t status =
            exchange(fd_.get(), wire::Kind::DeviceControl, code, input, output, returned, broken);
        // A half-read reply leaves the stream out of step; nothing more can be trusted on it.
        if (broken)
            fd_.reset();
        return status;
    }

private:
    Fd fd_;
};

struct ListedDevice {
    std::string instanceId;
    std::vector<std::string> paths;
};

class SnapshotList final : public DeviceList {
public:
    explicit SnapshotList(std::vector<ListedDevice> devices) : devices_(std::move(devices)) {}

    std::size_t deviceCount() const override { return devices_.size(); }
    std::optional<std::string> instanceId(std::size_t device) const override
    {
        if (device >= devices_.size())
            return std::nullopt;
        return devices_[device].instanceId;
    }
    std::size_t interfaceCount(std::size_t device) const override
    {
        return device < devices_.size() ? devices_[device].paths.size() : 0;
    }
    std::optional<std::string> interfacePath(std::size_t device, std::size_t iface) const override
    {
        if (device >= devices_.size() || iface >= devices_[device].paths.size())
            return std::nullopt;
        return devices_[device].paths[iface];
    }

private:
    std::vector<ListedDevice> devices_;
};

// What identifies one version of a node file: node files are replaced by rename, so a new
// publication gets a new inode.
struct FileStamp {
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    friend bool operator==(const FileStamp& a, const FileStamp& b)
    {
        return a.inode == b.inode && a.size == b.size && a.modified.tv_sec == b.modified.tv_sec &&
               a.modified.tv_nsec == b.modified.tv_nsec;
    }
};

class RuntimeDirDevices final : public Devices {
public:
    explicit RuntimeDirDevices(fs::path runtimeDir) : runtimeDir_(std::move(runtimeDir)) {}

    std::unique_ptr<DeviceList> presentDevices(const Guid& interfaceClass) override
    {
        auto nodes = readNodes();
        if (!nodes)
            return nullptr;
        std::vector<ListedDevice> listed;
        for (const DeviceNode& node : *nodes) {
            ListedDevice device{node.instanceId, {}};
            for (const auto& iface : node.interfaces)
                if (iface.classGuid == interfaceClass)
                    device.paths.push_back(iface.path);
            // A node left behind by a driver that is gone does not make a present device.
            if (!device.paths.empty() && connectSocket(devicesFolder(runtimeDir_) / node.socket))
                listed.push_back(std::move(device));
        }
        return std::make_unique<SnapshotList>(std::move(listed));
    }

    std::unique_ptr<DeviceHandle> open(std::string_view interfacePath) override
    {
        auto nodes = readNodes();
        if (!nodes)
            return nullptr;
        for (const DeviceNode& node : *nodes) {
            for (const auto& iface : node.interfaces) {
                if (!sameInterfacePath(iface.path, interfacePath))
                    continue;
                Fd fd = connectSocket(devicesFolder(runtimeDir_) / node.socket);
                if (!fd)
                    return nullptr;
                // Tell the driver which interface this connection is for; its answer also proves
                // that the driver is alive.
                auto reference = std::span(reinterpret_cast<const std::uint8_t*>(iface.reference.data()),
                                           iface.reference.size());
                std::uint32_t returned = 0;
                bool broken = false;
                if (exchange(fd.get(), wire::Kind::Open, 0, reference, {}, returned, broken) !=
                    kStatusSuccess)
                    return nullptr;
                return std::make_unique<SocketDeviceHandle>(std::move(fd));
            }
        }
        return nullptr;
    }

private:
    struct CachedNode {
        FileStamp stamp;
        std::optional<DeviceNode> node;
    };

    // The published nodes in publication order; nullopt when the runtime directory is missing.
    // Unreadable or malformed node files are skipped. Parsed nodes are kept until their file
    // changes, so a request costs a directory scan and a stat per device, not a parse.
    std::optional<std::vector<DeviceNode>> readNodes()
    {
        std::error_code ec;
        if (!fs::is_directory(runtimeDir_, ec))
            return std::nullopt;
        std::vector<DeviceNode> nodes;
        fs::path folder = devicesFolder(runtimeDir_);
        std::map<std::size_t, fs::path> files;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (auto index = deviceNodeIndex(it->path().filename().native()))
                files.emplace(*index, it->path());
        std::map<fs::path, CachedNode> seen;
        for (const auto& [index, file] : files) {
            struct stat st {};
            if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            FileStamp stamp{st.st_ino, st.st_size, st.st_mtim};
            auto cached = cache_.find(file);
            CachedNode entry;
            if (cached != cache_.end() && cached->second.stamp == stamp)
                entry = std::move(cached->second);
            else
                entry = {stamp, readNode(file)};
            if (entry.node)
                nodes.push_back(*entry.node);
            seen.emplace(file, std::move(entry));
        }
        cache_ = std::move(seen);
        return nodes;
    }

    static std::optional<DeviceNode> readNode(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::string text(kMaxNodeFileSize + 1, '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(in.gcount()));
        return parseDeviceNode(text);
    }

    fs::path runtimeDir_;
    std::map<fs::path, CachedNode> cache_;
};

} // namespace

std::unique_ptr<Devices> makeRuntimeDirDevices(std::filesystem::path runtimeDir)
{
    return std::make_unique<RuntimeDirDevices>(std::move(runtimeDir));
}

} // namespace platform
