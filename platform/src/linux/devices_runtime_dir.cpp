// Devices published as node files and Unix sockets in the runtime directory (platform/device_node.h),
// spoken to with platform/device_protocol.h. One connection per open handle.

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <utility>

#include "platform/device_node.h"
#include "platform/device_protocol.h"
#include "platform/devices.h"
#include "platform/unique_fd.h"
#include "socket_io.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A driver that stops answering must not hang the caller for ever; a healthy one answers in
// microseconds.
constexpr std::chrono::seconds kSocketTimeout{10};

using Fd = platform::UniqueFd;

// Replies read from a connection. The socket is read in pieces as large as are waiting, so a
// request's replies usually arrive with one call; bytes beyond the current reply stay for the next.
class ReplyReader {
public:
    // Reads one reply whose bytes land in `output`. False when the stream broke or is out of step.
    bool read(int fd, std::span<std::uint8_t> output, wire::ReplyHeader& reply)
    {
        if (!fill(fd, wire::kReplyHeaderSize, wire::kReplyHeaderSize + output.size()))
            return false;
        auto head = std::span<const std::uint8_t>(buffer_).subspan(start_).first<wire::kReplyHeaderSize>();
        if (!wire::decodeReplyHeader(head, static_cast<std::uint32_t>(output.size()), reply))
            return false;
        start_ += wire::kReplyHeaderSize;
        if (!fill(fd, reply.returned, reply.returned))
            return false;
        std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(start_), reply.returned, output.begin());
        start_ += reply.returned;
        return true;
    }

private:
    // Makes at least `needed` unread bytes available, asking the socket for up to `wanted`.
    bool fill(int fd, std::size_t needed, std::size_t wanted)
    {
        if (start_ == buffer_.size()) {
            buffer_.clear();
            start_ = 0;
        }
        while (buffer_.size() - start_ < needed) {
            std::size_t have = buffer_.size();
            // With nothing unread the reply is still on its way: wait first instead of
            // asking an empty socket.
            if (have == start_ && !awaitReadable(fd, kSocketTimeout))
                return false;
            std::size_t room = std::max(wanted - (have - start_), std::size_t(256));
            buffer_.resize(have + room);
            const ssize_t n = receiveSome(fd, std::span(buffer_).subspan(have, room), kSocketTimeout);
            buffer_.resize(have + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
            if (n <= 0)
                return false;
        }
        return true;
    }

    std::vector<std::uint8_t> buffer_;
    std::size_t start_ = 0;
};

// One connection to a device. The Open request naming the interface is not sent on its own:
// it goes out with the first device control and both replies are read then, so a request costs
// one round trip to the driver, as a device open that needs no answer would.
class SocketDeviceHandle final : public DeviceHandle {
public:
    SocketDeviceHandle(Fd fd, std::string_view reference)
        : fd_(std::move(fd)),
          pendingOpen_(wire::encodeRequest(
              wire::Kind::Open, 0,
              std::span(reinterpret_cast<const std::uint8_t*>(reference.data()), reference.size()), {}))
    {
    }

    std::uint32_t control(std::uint32_t code, std::span<const std::uint8_t> input,
                          std::span<std::uint8_t> output, std::uint32_t& returned) override
    {
        returned = 0;
        if (!fd_)
            return kStatusDeviceGone;
        if (input.size() > wire::kMaxInput || output.size() > wire::kMaxOutput)
            return kStatusInvalidParameter;
        std::vector<std::uint8_t> bytes = std::move(pendingOpen_);
        pendingOpen_.clear();
        const bool opening = !bytes.empty();
        auto request = wire::encodeRequest(wire::Kind::DeviceControl, code, input, output);
        bytes.insert(bytes.end(), request.begin(), request.end());

        // A driver with no room for us says so and hangs up, possibly before the request is
        // sent: its one reply is read even when sending failed.
        const bool sent = sendAll(fd_.get(), bytes, kSocketTimeout);
        wire::ReplyHeader openReply;
        if (opening) {
            if (!replies_.read(fd_.get(), {}, openReply))
                return gone();
            if (openReply.status == kStatusDeviceBusy) {
                fd_.reset();
                return kStatusDeviceBusy;
            }
            if (openReply.status != kStatusSuccess)
                return gone(); // the driver does not know the interface: like a failed open
        }
        wire::ReplyHeader reply;
        // A half-read reply leaves the stream out of step; nothing more can be trusted on it.
        if (!sent || !replies_.read(fd_.get(), output, reply))
            return gone();
        returned = reply.returned;
        return reply.status;
    }

private:
    std::uint32_t gone()
    {
        fd_.reset();
        return kStatusDeviceGone;
    }

    Fd fd_;
    std::vector<std::uint8_t> pendingOpen_;
    ReplyReader replies_;
};

// A device that is there but whose driver takes no connection now.
class BusyDeviceHandle final : public DeviceHandle {
public:
    std::uint32_t control(std::uint32_t, std::span<const std::uint8_t>, std::span<std::uint8_t>,
                          std::uint32_t& returned) override
    {
        returned = 0;
        return kStatusDeviceBusy;
    }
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
        if (!scan())
            return nullptr;
        std::vector<ListedDevice> listed;
        for (const CachedNode& entry : nodes_) {
            ListedDevice device{entry.node.instanceId, {}};
            for (const auto& iface : entry.node.interfaces)
                if (iface.classGuid == interfaceClass)
                    device.paths.push_back(iface.path);
            // A node left behind by a driver that is gone does not make a present device; one
            // whose driver is busy does.
            if (!device.paths.empty() &&
                connectStream(devicesFolder(runtimeDir_) / entry.node.socket, kSocketTimeout).reach !=
                    Reach::Absent)
                listed.push_back(std::move(device));
        }
        return std::make_unique<SnapshotList>(std::move(listed));
    }

    std::unique_ptr<DeviceHandle> open(std::string_view interfacePath) override
    {
        // Every request opens the device again, so the common case touches nothing but the
        // socket: the node found last time names a socket of its own publication, and a driver
        // that answers there is the driver of that node. Only when nobody answers is the folder
        // read again.
        if (auto handle = openKnown(interfacePath))
            return handle;
        if (!scan())
            return nullptr;
        return openKnown(interfacePath);
    }

private:
    struct CachedNode {
        fs::path file;
        FileStamp stamp;
        DeviceNode node;
    };

    // Connects to the interface's socket as the last scan knows it; nullptr when the path is
    // unknown there or nobody listens on its socket any more.
    std::unique_ptr<DeviceHandle> openKnown(std::string_view interfacePath)
    {
        for (const CachedNode& entry : nodes_) {
            for (const auto& iface : entry.node.interfaces) {
                if (!sameInterfacePath(iface.path, interfacePath))
                    continue;
                StreamConnection connection =
                    connectStream(devicesFolder(runtimeDir_) / entry.node.socket, kSocketTimeout);
                if (connection.reach == Reach::Busy)
                    return std::make_unique<BusyDeviceHandle>();
                if (!connection.fd)
                    return nullptr;
                return std::make_unique<SocketDeviceHandle>(std::move(connection.fd), iface.reference);
            }
        }
        return nullptr;
    }

    static std::optional<FileStamp> stampOf(const fs::path& file)
    {
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return std::nullopt;
        return FileStamp{st.st_ino, st.st_size, st.st_mtim};
    }

    // Reads the published nodes in publication order into nodes_; false when the runtime
    // directory is missing. Unreadable or malformed node files are skipped. Parsed nodes are
    // kept until their file changes.
    bool scan()
    {
        std::error_code ec;
        if (!fs::is_directory(runtimeDir_, ec)) {
            nodes_.clear();
            return false;
        }
        fs::path folder = devicesFolder(runtimeDir_);
        std::map<std::size_t, fs::path> files;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (auto index = deviceNodeIndex(it->path().filename().native()))
                files.emplace(*index, it->path());
        std::vector<CachedNode> nodes;
        for (const auto& entry : files) {
            // Not a structured binding: clang before 16 cannot capture one in the lambda below.
            const fs::path& file = entry.second;
            auto stamp = stampOf(file);
            if (!stamp)
                continue;
            auto known = std::find_if(nodes_.begin(), nodes_.end(), [&](const CachedNode& n) {
                return n.file == file && n.stamp == *stamp;
            });
            if (known != nodes_.end()) {
                nodes.push_back(std::move(*known));
            } else if (auto node = readDeviceNodeFile(file)) {
                nodes.push_back({file, *stamp, std::move(*node)});
            }
        }
        nodes_ = std::move(nodes);
        return true;
    }

    fs::path runtimeDir_;
    std::vector<CachedNode> nodes_; // the last scan, in publication order
};

} // namespace

std::unique_ptr<Devices> makeRuntimeDirDevices(std::filesystem::path runtimeDir)
{
    return std::make_unique<RuntimeDirDevices>(std::move(runtimeDir));
}

} // namespace platform
