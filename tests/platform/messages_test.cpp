/*
 * Exercises message ports, where a MessagePort registers a Unix datagram socket under a class
 * name, findWindow turns that name into a handle, post sends one record through the handle, and
 * dispatch passes queued records to a callback. A port has to be open before findWindow can find
 * it, and it must stay alive while its messages are collected, usually through receive. Two tests
 * go around this interface: one sends raw datagrams to the socket file, the other lets a child
 * process end with its port still registered.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/messages.h"
#include "sandbox.h"

namespace msg = platform::messages;
using msg::Message;

namespace {

constexpr const char* kTray = "BrantelClass";

// Waits until the port has something to read; the bound only turns a hang into a failure.
bool waitReadable(const msg::MessagePort& port)
{
    // The bound is in milliseconds, so ten seconds. A timeout gives 0 and a failed poll gives -1,
    // and both count as not readable.
    pollfd entry{port.fd(), POLLIN, 0};
    return ::poll(&entry, 1, 10000) == 1;
}

// One dispatch may deliver several messages, so the result can be longer than expected. If nothing
// arrives in time the loop ends early, and a lost message shows up as a shorter list.
std::vector<Message> receive(msg::MessagePort& port, std::size_t expected)
{
    std::vector<Message> received;
    while (received.size() < expected && waitReadable(port))
        port.dispatch([&](const Message& m) { received.push_back(m); });
    return received;
}

// Sends raw bytes to a port, as a program that does not speak the record would.
void sendRaw(const std::filesystem::path& socket, const std::vector<std::byte>& bytes)
{
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket.c_str());
    // ASSERT_EQ needs a function that returns void, and a failure leaves only this helper, not the
    // test that called it. An empty datagram is a valid send with the result 0.
    ASSERT_EQ(
        ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address),
        static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

mode_t modeOf(const std::filesystem::path& path)
{
    // Zeroed first, so a failed lstat reads as mode 0 and matches neither of the modes the test
    // expects.
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 0777;
}

} // namespace

TEST(MessagePorts, PostedMessagesArriveInOrder)
{
    msg::MessagePort port(kTray);
    ASSERT_TRUE(port.isOpen()) << port.error();
    auto window = msg::findWindow(kTray);
    ASSERT_TRUE(window);
    EXPECT_TRUE(msg::post(*window, 0x406, 0x3A00007, 0));
    EXPECT_TRUE(msg::post(*window, 0x405, 1, 0));
    // The largest message number, the largest wparam and the smallest lparam must cross unchanged.
    EXPECT_TRUE(msg::post(*window, 0xFFFFFFFF, ~std::uint64_t{0}, INT64_MIN));
    EXPECT_EQ(receive(port, 3),
              (std::vector<Message>{
                  {0x406, 0x3A00007, 0}, {0x405, 1, 0}, {0xFFFFFFFF, ~std::uint64_t{0}, INT64_MIN}}));
}

TEST(MessagePorts, RecordIsLittleEndianMessageWparamLparam)
{
    const auto record = msg::encodeMessage({0x406, 0x0102030405060708, -2});
    // Four bytes of message, then eight of wparam and eight of lparam, 20 in all. The lowest byte
    // goes first: 0x406 becomes 06 04 00 00, and -2 becomes FE followed by seven FF.
    const unsigned char expected[] = {0x06, 0x04, 0x00, 0x00, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03,
                                      0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(record.size(), sizeof expected);
    EXPECT_EQ(std::memcmp(record.data(), expected, sizeof expected), 0);
    EXPECT_EQ(msg::decodeMessage(record), (Message{0x406, 0x0102030405060708, -2}));
}

TEST(MessagePorts, PortsAndSocketsArePrivate)
{
    msg::MessagePort port(kTray);
    ASSERT_TRUE(port.isOpen()) << port.error();
    EXPECT_EQ(modeOf(msg::portPath(kTray).parent_path()), 0700u);
    EXPECT_EQ(modeOf(msg::portPath(kTray)), 0600u);
}

TEST(MessagePorts, AbsentReceiverIsNotFound)
{
    EXPECT_FALSE(msg::findWindow(kTray));
    std::optional<msg::WindowHandle> window;
    {
        msg::MessagePort port(kTray);
        ASSERT_TRUE(port.isOpen()) << port.error();
        window = msg::findWindow(kTray);
        ASSERT_TRUE(window);
        EXPECT_FALSE(msg::findWindow("brantelclass")) << "class names are case-sensitive";
    }
    // The port ended with the block above, which must take away both the name and the socket file.
    // The handle outlives it, and posting through it reports failure.
    EXPECT_FALSE(msg::findWindow(kTray));
    EXPECT_FALSE(std::filesystem::exists(msg::portPath(kTray)));
    EXPECT_FALSE(msg::post(*window, 0x406, 0, 0));
}

TEST(MessagePorts, PortLeftByAnEndedProgramIsTakenOver)
{
    // The child registers and ends without unregistering, as a crashed companion would.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        msg::MessagePort port(kTray);
        char byte = port.isOpen() ? 1 : 0;
        // The write tells the parent that the port is set up. The _exit after it runs no
        // destructors, so the port cannot remove its socket file.
        [[maybe_unused]] auto n = ::write(ready[1], &byte, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    // Blocks until the child has reported. The parent closed its own write end first, so a child
    // that dies early gives end of file here instead of an endless wait.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(byte, 1);
    // The child must be gone before the checks below, because its socket stays open and may still
    // be found until it ends.
    int status = 0;
    ::waitpid(child, &status, 0);

    ASSERT_TRUE(std::filesystem::exists(msg::portPath(kTray))) << "the socket file is left behind";
    EXPECT_FALSE(msg::findWindow(kTray));

    msg::MessagePort port(kTray);
    ASSERT_TRUE(port.isOpen()) << port.error();
    auto window = msg::findWindow(kTray);
    ASSERT_TRUE(window);
    EXPECT_TRUE(msg::post(*window, 0x405, 0, 0));
    EXPECT_EQ(receive(port, 1), (std::vector<Message>{{0x405, 0, 0}}));
}

TEST(MessagePorts, SecondRegistrationIsRefusedAndLeavesTheFirstWorking)
{
    msg::MessagePort first(kTray);
    ASSERT_TRUE(first.isOpen()) << first.error();
    {
        msg::MessagePort second(kTray);
        EXPECT_FALSE(second.isOpen());
        // The refused port is destroyed at the end of this block, and that must not remove the
        // socket file that belongs to the first one.
        EXPECT_NE(second.error().find("registered by another program"), std::string::npos) << second.error();
    }
    auto window = msg::findWindow(kTray);
    ASSERT_TRUE(window);
    EXPECT_TRUE(msg::post(*window, 0x406, 7, 0));
    EXPECT_EQ(receive(first, 1), (std::vector<Message>{{0x406, 7, 0}}));
}

TEST(MessagePorts, MovedPortKeepsTheRegistration)
{
    msg::MessagePort first(kTray);
    msg::MessagePort moved(std::move(first));
    EXPECT_FALSE(first.isOpen());
    ASSERT_TRUE(moved.isOpen());
    auto window = msg::findWindow(kTray);
    ASSERT_TRUE(window);
    EXPECT_TRUE(msg::post(*window, 0x405, 1, 0));
    EXPECT_EQ(receive(moved, 1).size(), 1u);
}

TEST(MessagePorts, FullReceiverMakesPostFailWithoutBlocking)
{
    msg::MessagePort port(kTray);
    ASSERT_TRUE(port.isOpen()) << port.error();
    auto window = msg::findWindow(kTray);
    ASSERT_TRUE(window);
    std::uint64_t accepted = 0;
    // The counter is also the wparam, so each message carries its own position in the queue. The
    // bound ends the loop if post never fails.
    while (accepted < 100000 && msg::post(*window, 0x405, accepted, 0))
        ++accepted;
    ASSERT_LT(accepted, 100000u) << "the receiver's queue never filled";
    EXPECT_GT(accepted, 0u);

    // Nothing accepted was lost, and once drained the port takes messages again.
    std::vector<Message> received;
    // A single dispatch has to empty the whole queue, since the count is compared right after it.
    port.dispatch([&](const Message& m) { received.push_back(m); });
    ASSERT_EQ(received.size(), accepted);
    for (std::uint64_t i = 0; i < accepted; ++i)
        EXPECT_EQ(received[i].wparam, i);
    EXPECT_TRUE(msg::post(*window, 0x406, 0, 0));
}

TEST(MessagePorts, MalformedDatagramsAreIgnored)
{
    msg::MessagePort port(kTray);
    ASSERT_TRUE(port.isOpen()) << port.error();
    // A record has 20 bytes, so 19 and 21 miss it by one on either side.
    for (std::size_t size : {0, 1, 19, 21, 64})
        sendRaw(msg::portPath(kTray), std::vector<std::byte>(size, std::byte{0x41}));
    auto valid = msg::encodeMessage({0x405, 1, 0});
    sendRaw(msg::portPath(kTray), {valid.begin(), valid.end()});
    EXPECT_EQ(receive(port, 1), (std::vector<Message>{{0x405, 1, 0}}));
    std::size_t more = port.dispatch([](const Message&) {});
    EXPECT_EQ(more, 0u);
}

TEST(MessagePorts, InvalidClassNamesAreNeitherFoundNorRegistered)
{
    // The last name is one character over the limit of 64; the check after the loop shows that 64
    // itself is accepted.
    for (const std::string& name :
         {std::string(), std::string("../BrantelClass"), std::string("a/b"), std::string(".hidden"),
          std::string("with space"), std::string("tab\t"), std::string(65, 'x')}) {
        EXPECT_FALSE(msg::isValidClassName(name)) << name;
        EXPECT_FALSE(msg::findWindow(name)) << name;
        EXPECT_FALSE(msg::MessagePort(name).isOpen()) << name;
    }
    EXPECT_TRUE(msg::MessagePort(std::string(64, 'x')).isOpen());
}
