#pragma once
// Window lookup by class name and messages posted between programs.
//
// A program that wants to receive messages under a class name (the tray companion registers
// "BrantelClass") opens a MessagePort: a datagram Unix socket <runtime>/ports/<ClassName>.sock
// (folder 0700, socket 0600), held with a lock file next to it for as long as the port lives.
// findWindow answers whether such a port is alive; post sends one fixed-size record to it
// without ever waiting: a receiver that is stuck or gone makes post fail, never block.
//
// Wire record, little-endian, exactly kMessageRecordSize bytes per datagram:
//   uint32 message, uint64 wparam, int64 lparam.
// Datagrams of any other size are dropped by the receiver.
//
// Class names are case-sensitive, 1 to kMaxClassNameLength characters of letters, digits, '_',
// '-' and '.', not starting with '.'; anything else is never found and cannot be registered.
// Nothing here throws. Thread: any; a MessagePort is used by one thread at a time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform::messages {

inline constexpr std::size_t kMessageRecordSize = 20;
// Socket paths are limited to 107 bytes, so names stay short enough to leave room for the
// runtime directory; a runtime directory too long for a name makes registration fail.
inline constexpr std::size_t kMaxClassNameLength = 64;

// Messages of the applet to the tray companion: the first user message (0x400) plus an offset.
inline constexpr std::uint32_t kUserMessage = 0x400;

// An identifier of one of our own windows, as carried in a message parameter: the toolkit's
// native window id (for Qt, QWidget::winId()), 0 for "no window". It is only ever compared and
// passed on, never dereferenced.
using WindowId = std::uint64_t;
inline constexpr WindowId kNoWindow = 0;

struct Message {
    std::uint32_t message = 0;
    std::uint64_t wparam = 0;
    std::int64_t lparam = 0;

    friend bool operator==(const Message&, const Message&) = default;
};

// A registered port found by findWindow: where to post. A plain value, cheap to copy; it does not
// keep the receiver alive (a post after the receiver ended fails).
struct WindowHandle {
    std::filesystem::path socket;
};

bool isValidClassName(std::string_view className);

// The socket of `className` in the runtime directory (platform/system.h).
std::filesystem::path portPath(std::string_view className);

// The port registered under `className` when its owner is alive (a connect succeeds), else
// nullopt: not registered, left behind by a program that ended, invalid name.
// Does not block.
std::optional<WindowHandle> findWindow(std::string_view className);

// Sends one record. Never blocks: false when the receiver is gone or its queue is full.
bool post(const WindowHandle& window, std::uint32_t message, std::uint64_t wparam, std::int64_t lparam);

// Encoding of the wire record; exposed for tests.
std::array<std::byte, kMessageRecordSize> encodeMessage(const Message& message);
std::optional<Message> decodeMessage(std::span<const std::byte> datagram);

// The receiving end: registers `className` for as long as it lives.
class MessagePort {
public:
    // Registers the name. When another live port holds it, registration fails (isOpen() false,
    // error() says why); a socket left behind by a port whose program ended is taken over.
    explicit MessagePort(std::string_view className);
    ~MessagePort(); // unregisters: removes the socket, releases the name
    MessagePort(MessagePort&& other) noexcept;
    MessagePort& operator=(MessagePort&& other) noexcept;
    MessagePort(const MessagePort&) = delete;
    MessagePort& operator=(const MessagePort&) = delete;

    bool isOpen() const { return socket_ >= 0; }
    const std::string& error() const { return error_; }
    const std::string& className() const { return className_; }

    // Readable (poll for POLLIN) when messages are pending; -1 when not open.
    int fd() const { return socket_; }

    // Reads every pending message without blocking and calls `handler` for each, in arrival order;
    // malformed datagrams are skipped. Returns how many messages were handled.
    std::size_t dispatch(const std::function<void(const Message&)>& handler);

private:
    void close();

    std::string className_;
    std::string error_;
    std::filesystem::path socketPath_;
    int socket_ = -1;
    int lock_ = -1;
};

} // namespace platform::messages
