#pragma once
// Helpers for the transport tests: a running in-process driver server on the sandbox's runtime
// directory, raw socket access for frames a well-behaved client never sends, and one-line
// property requests through platform::Devices.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model_support.h"
#include "platform/device_node.h"
#include "platform/device_protocol.h"
#include "platform/devices.h"
#include "sandbox.h"
#include "sim/driver_server.h"
#include "sim/property_sets.h"

namespace transporttest {

namespace fs = std::filesystem;

inline const std::string kWavePath = "\\\\?\\PCI#VEN_8086&DEV_2415&SUBSYS_00000000&REV_01#3&13C0B0C5&0&FD#"
                                     "{6994AD04-93EF-11D0-A3CC-00A0C9223196}\\WAVE";

inline std::string upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

inline fs::path stateFile()
{
    return testsupport::sandbox().root / "nubrex-state.json";
}

// A server on the sandbox runtime directory with the shipped default machine, its state in the
// sandbox root, warnings collected.
struct RunningServer {
    explicit RunningServer(const std::string& machine = "default")
        : server(modeltest::shippedMachine(machine), testsupport::sandbox().runtime, options())
    {
        EXPECT_TRUE(server.start()) << server.error();
    }

    sim::ServerOptions options()
    {
        sim::ServerOptions o;
        o.stateFile = stateFile();
        o.report = [this](std::string_view text) { warnings.emplace_back(text); };
        return o;
    }

    std::vector<std::string> warnings;
    sim::DriverServer server;
};

// Property requests through the client backend, as the driver control library makes them.
struct Client {
    std::unique_ptr<platform::Devices> devices =
        platform::makeRuntimeDirDevices(testsupport::sandbox().runtime);

    std::uint32_t request(const platform::Guid& set, std::uint32_t id, std::uint32_t flags,
                          std::vector<std::uint8_t>& value, std::uint32_t& returned)
    {
        auto handle = devices->open(upper(kWavePath));
        if (!handle)
            return platform::kStatusDeviceGone;
        auto ks = platform::wire::KsProperty{set, id, flags}.encode();
        return handle->control(platform::kIoctlKsProperty, ks, value, returned);
    }

    std::uint32_t write32(const platform::Guid& set, std::uint32_t id, std::int32_t v)
    {
        auto bytes = modeltest::le32(static_cast<std::uint32_t>(v));
        std::uint32_t returned = 0;
        return request(set, id, sim::kPropertyWrite, bytes, returned);
    }

    std::optional<std::int32_t> read32(const platform::Guid& set, std::uint32_t id)
    {
        std::vector<std::uint8_t> bytes(4);
        std::uint32_t returned = 0;
        if (request(set, id, sim::kPropertyRead, bytes, returned) != platform::kStatusSuccess ||
            returned != 4)
            return std::nullopt;
        return modeltest::i32At(bytes, 0);
    }
};

// A raw connection to a socket in the runtime directory.
class RawSocket {
public:
    explicit RawSocket(const fs::path& path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
        // A server that wrongly keeps silent fails the test instead of hanging it.
        timeval timeout{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    ~RawSocket() { close(); }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    bool connected() const { return fd_ >= 0; }
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    bool send(std::span<const std::uint8_t> bytes)
    {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    bool send(std::string_view text)
    {
        return send({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    }

    // Exactly `n` bytes, or fewer when the peer closes first.
    std::vector<std::uint8_t> receive(std::size_t n)
    {
        std::vector<std::uint8_t> bytes(n);
        std::size_t got = 0;
        while (got < n) {
            ssize_t r = ::recv(fd_, bytes.data() + got, n - got, 0);
            if (r <= 0)
                break;
            got += static_cast<std::size_t>(r);
        }
        bytes.resize(got);
        return bytes;
    }

    // The next reply: status and payload; nullopt when the connection ended instead.
    std::optional<std::pair<std::uint32_t, std::vector<std::uint8_t>>> reply(std::uint32_t capacity)
    {
        auto head = receive(platform::wire::kReplyHeaderSize);
        platform::wire::ReplyHeader h;
        if (head.size() != platform::wire::kReplyHeaderSize ||
            !platform::wire::decodeReplyHeader(std::span<const std::uint8_t, 16>(head.data(), 16), capacity,
                                               h))
            return std::nullopt;
        return std::pair{h.status, receive(h.returned)};
    }

    // True when the server has closed the connection (end of stream, nothing more). A close
    // with bytes of ours still unread shows as a reset instead.
    bool closedByPeer()
    {
        std::uint8_t byte;
        ssize_t r = ::recv(fd_, &byte, 1, 0);
        return r == 0 || (r < 0 && errno == ECONNRESET);
    }

    std::string line()
    {
        std::string text;
        char c;
        while (::recv(fd_, &c, 1, 0) == 1 && c != '\n')
            text.push_back(c);
        return text;
    }

private:
    int fd_ = -1;
};

// The socket the published node of device n names.
inline fs::path deviceSocket(std::size_t n = 0)
{
    const fs::path folder = testsupport::sandbox().runtime / "devices";
    std::ifstream in(folder / platform::deviceNodeFileName(n));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto node = platform::parseDeviceNode(text);
    return node ? folder / node->socket : folder / "missing.sock";
}

inline fs::path controlSocket()
{
    return testsupport::sandbox().runtime / "control.sock";
}

} // namespace transporttest
