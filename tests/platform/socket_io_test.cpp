// The driver sockets' connect and transfers: non-blocking sockets whose waits are bounded by a
// timeout. A full queue is waited out, not taken for a missing driver; a silent driver ends a
// wait after the timeout instead of hanging it.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../../platform/src/linux/socket_io.h"
#include "platform/unique_fd.h"
#include "sandbox.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Reach;
using platform::UniqueFd;
using Clock = std::chrono::steady_clock;

// A listening socket whose queue holds `backlog` + 1 waiting clients.
UniqueFd listenAt(const fs::path& path, int backlog)
{
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd.get(), backlog) != 0)
        return UniqueFd();
    return fd;
}

// A listener with backlog 0 whose queue is full: one client connected and never accepted.
struct FullQueue {
    fs::path path = testsupport::sandbox().runtime / "full.sock";
    UniqueFd listener = listenAt(path, 0);
    platform::StreamConnection waiting = platform::connectStream(path, 1s);
};

// Whether thread `tid` of this process sleeps in the kernel (here: in connect, waiting for room).
bool sleeping(pid_t tid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S';
}

TEST(SocketIo, ConnectTellsABusyDriverFromAMissingOne)
{
    FullQueue full;
    ASSERT_TRUE(full.listener);
    ASSERT_EQ(full.waiting.reach, Reach::Connected) << "the first client fits the queue";

    const auto start = Clock::now();
    auto busy = platform::connectStream(full.path, 100ms);
    EXPECT_EQ(busy.reach, Reach::Busy);
    EXPECT_FALSE(busy.fd);
    EXPECT_GE(Clock::now() - start, 100ms) << "a full queue is waited on for the whole timeout";

    const fs::path nobody = testsupport::sandbox().runtime / "nobody.sock";
    EXPECT_EQ(platform::connectStream(nobody, 100ms).reach, Reach::Absent);
    EXPECT_EQ(platform::connectStream(nobody / std::string(200, 'x'), 100ms).reach, Reach::Absent)
        << "a path too long for a socket address";
}

TEST(SocketIo, ConnectWaitsForRoomInAFullQueue)
{
    FullQueue full;
    ASSERT_EQ(full.waiting.reach, Reach::Connected);
    platform::StreamConnection late;
    std::atomic<pid_t> tid{0};
    std::thread client([&] {
        tid = ::gettid();
        late = platform::connectStream(full.path, 10s);
    });
    // Room is made only once the client sleeps in its connect.
    const auto deadline = Clock::now() + 10s;
    while ((tid == 0 || !sleeping(tid)) && Clock::now() < deadline)
        std::this_thread::yield();
    UniqueFd accepted(::accept4(full.listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    client.join();
    ASSERT_TRUE(accepted);
    EXPECT_EQ(late.reach, Reach::Connected);

    // The socket handed out does not block: a read with nothing there gives up at once.
    std::uint8_t byte = 0;
    EXPECT_EQ(::recv(late.fd.get(), &byte, 1, 0), -1);
    EXPECT_EQ(errno, EAGAIN);
}

TEST(SocketIo, TransfersWaitForTheirBytesWithinTheTimeout)
{
    const fs::path path = testsupport::sandbox().runtime / "peer.sock";
    UniqueFd listener = listenAt(path, 4);
    ASSERT_TRUE(listener);

    struct Case {
        const char* name;
        std::vector<std::uint8_t> first; // sent at once
        std::vector<std::uint8_t> later; // sent by another thread while the reader waits
        bool closes;                     // the peer hangs up after sending
        bool whole;                      // four bytes arrive
    };
    const Case cases[] = {
        {"at once", {1, 2, 3, 4}, {}, false, true},
        {"in two pieces", {1, 2}, {3, 4}, false, true},
        {"silent peer", {}, {}, false, false},
        {"half, then the peer closes", {1, 2}, {}, true, false},
    };
    for (const Case& c : cases) {
        auto client = platform::connectStream(path, 1s);
        ASSERT_EQ(client.reach, Reach::Connected) << c.name;
        UniqueFd peer(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        ASSERT_TRUE(peer) << c.name;
        ASSERT_TRUE(platform::sendAll(peer.get(), c.first, 1s)) << c.name;
        std::thread sender([&] {
            if (!c.later.empty())
                platform::sendAll(peer.get(), c.later, 1s);
            if (c.closes)
                ::shutdown(peer.get(), SHUT_WR);
        });
        std::vector<std::uint8_t> bytes(4);
        const auto start = Clock::now();
        EXPECT_EQ(platform::receiveAll(client.fd.get(), bytes, 200ms), c.whole) << c.name;
        if (c.whole) {
            EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3, 4})) << c.name;
        }
        if (!c.whole && !c.closes) {
            EXPECT_GE(Clock::now() - start, 200ms) << c.name << ": gave up before the timeout";
        }
        sender.join();
    }
}

} // namespace
