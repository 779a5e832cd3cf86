// The driver server against frames a well-behaved client never sends, clients that vanish, and
// many clients at once: it answers or hangs up, never crashes, and other clients never notice.

#include <thread>

#include "platform/device_node.h"
#include "transport_support.h"

namespace {

using namespace transporttest;
namespace wire = platform::wire;

// Sends hand-built bytes to a running driver server over raw sockets, next to ordinary reads and
// writes through Client, and checks the replies and the server's request log. Bare headers with a
// wrong field and whole property requests with wrong flags or size go into one table with the
// status each must get. The later tests cut, join or repeat valid requests to try the server's
// stream handling. Each test starts its own RunningServer before it connects anything to it.
std::vector<std::uint8_t> header(std::uint32_t magic, std::uint16_t version, std::uint16_t kind,
                                 std::uint32_t code, std::uint32_t input, std::uint32_t output,
                                 std::uint32_t reserved = 0)
{
    std::vector<std::uint8_t> bytes;
    // Appends the low n bytes of v, least significant first, whatever the host's byte order:
    // put(0x0102, 2) adds 02 01.
    auto put = [&](std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // The order and widths are the wire format: 4 + 2 + 2 + 4 + 4 + 4 + 4 = 24 bytes. No payload
    // is added, even when the input field announces one, so the server has to judge such a frame
    // by its header.
    put(magic, 4);
    put(version, 2);
    put(kind, 2);
    put(code, 4);
    put(input, 4);
    put(output, 4);
    put(reserved, 4);
    return bytes;
}

// Builds a request for property 1 of the karaoke set with a 4-byte zero value; flags 1 reads and 2
// writes. The resize drops the last byte for 23 or adds a zero for 25 before the frame is encoded,
// so the announced length matches what is sent and the frame stays whole even when its content is
// wrong.
std::vector<std::uint8_t> propertyFrame(std::uint32_t flags, std::size_t inputSize = wire::kKsPropertySize)
{
    auto ks = wire::KsProperty{sim::kSetKaraoke, 1, flags}.encode();
    std::vector<std::uint8_t> input(ks.begin(), ks.end());
    input.resize(inputSize);
    std::vector<std::uint8_t> value(4);
    return wire::encodeRequest(wire::Kind::DeviceControl, platform::kIoctlKsProperty, input, value);
}

std::vector<std::uint8_t> bytesOf(std::string_view text)
{
    return {text.begin(), text.end()};
}

// One row of the table: what goes out on a fresh connection, what must come back, and whether that
// connection must still work afterwards.
struct BadFrame {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::uint32_t status; // the error reply
    bool connectionKept;  // the frame was whole, so the stream is still in step
};

// In the first six rows the header itself is bad, so its lengths cannot be used to find the next
// frame and the connection has to end. The others are whole frames with refused content. The text
// row is 18 bytes, shorter than a 24-byte header, so the server must refuse it without waiting for
// a full header.
std::vector<BadFrame> badFrames()
{
    const std::uint32_t ioctl = platform::kIoctlKsProperty;
    const std::uint16_t control = static_cast<std::uint16_t>(wire::Kind::DeviceControl);
    return {
        {"text instead of a frame", bytesOf("GET / HTTP/1.0\r\n\r\n"), platform::kStatusInvalidParameter,
         false},
        {"reply magic", header(wire::kReplyMagic, 1, control, ioctl, 24, 4),
         platform::kStatusInvalidParameter, false},
        {"future version", header(wire::kRequestMagic, 2, control, ioctl, 24, 4),
         platform::kStatusInvalidParameter, false},
        {"reserved field set", header(wire::kRequestMagic, 1, control, ioctl, 24, 4, 7),
         platform::kStatusInvalidParameter, false},
        {"input over the cap", header(wire::kRequestMagic, 1, control, ioctl, wire::kMaxInput + 1, 4),
         platform::kStatusInvalidParameter, false},
        {"output length of 4 GiB", header(wire::kRequestMagic, 1, control, ioctl, 24, 0xFFFFFFFF),
         platform::kStatusInvalidParameter, false},
        {"unknown kind", wire::encodeRequest(static_cast<wire::Kind>(0x7777), 0, {}, {}),
         platform::kStatusInvalidDeviceRequest, true},
        {"unknown control code", wire::encodeRequest(wire::Kind::DeviceControl, 0x2F0007, {}, {}),
         platform::kStatusInvalidDeviceRequest, true},
        {"property request of 23 bytes", propertyFrame(1, 23), platform::kStatusInvalidParameter, true},
        {"property request of 25 bytes", propertyFrame(1, 25), platform::kStatusInvalidParameter, true},
        {"neither get nor set", propertyFrame(3), platform::kStatusInvalidParameter, true},
        {"no direction", propertyFrame(0), platform::kStatusInvalidParameter, true},
        {"open of an interface the device lacks",
         wire::encodeRequest(wire::Kind::Open, 0, bytesOf("SPEAKER"), {}), platform::kStatusNotFound, true},
    };
}

TEST(ServerFrames, EachBadFrameGetsAnErrorAndTheServerGoesOnServing)
{
    RunningServer running;
    Client bystander;
    auto handle = bystander.devices->open(kWavePath); // a client that is connected throughout
    ASSERT_TRUE(handle);
    for (const auto& frame : badFrames()) {
        SCOPED_TRACE(frame.name);
        RawSocket raw(deviceSocket());
        ASSERT_TRUE(raw.connected());
        ASSERT_TRUE(raw.send(frame.bytes));
        // An error reply carries no output bytes, hence 0.
        auto reply = raw.reply(0);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->first, frame.status);
        if (frame.connectionKept) {
            // A valid read on the same socket succeeds only if the server consumed exactly the bad
            // frame; one byte too many or too few would spoil this request.
            ASSERT_TRUE(raw.send(propertyFrame(1)));
            auto good = raw.reply(4);
            ASSERT_TRUE(good);
            EXPECT_EQ(good->first, platform::kStatusSuccess);
        } else {
            EXPECT_TRUE(raw.closedByPeer());
        }
        // The handle opened before the loop must survive every bad frame sent on the other
        // connections.
        auto ks = wire::KsProperty{sim::kSetKaraoke, 1, 1}.encode();
        std::vector<std::uint8_t> value(4);
        std::uint32_t returned = 0;
        EXPECT_EQ(handle->control(platform::kIoctlKsProperty, ks, value, returned), platform::kStatusSuccess);
        EXPECT_EQ(bystander.read32(sim::kSetKaraoke, 1), 0);
    }
    // Malformed requests never reach the driver model.
    for (const auto& entry : running.server.requestLog())
        EXPECT_EQ(entry.status, platform::kStatusSuccess);
}

TEST(ServerFrames, ClientsVanishingMidFrameAreDroppedQuietly)
{
    RunningServer running;
    // A write, so a server that acted on a partial frame would change a value and not merely read
    // one.
    auto frame = propertyFrame(2);
    // Cut inside the magic, inside the header, and inside the value.
    for (std::size_t cut : {std::size_t(2), std::size_t(10), frame.size() - 1}) {
        SCOPED_TRACE(cut);
        RawSocket raw(deviceSocket());
        ASSERT_TRUE(raw.send(std::span(frame).first(cut)));
        raw.close();
        // A fresh client after each cut shows that the server still accepts and serves.
        Client client;
        EXPECT_EQ(client.read32(sim::kSetKaraoke, 1), 0);
    }
    // Drops the reads made in the loop, so that the count at the end covers the stalled part
    // alone.
    running.server.clearRequestLog();
    // One client stalls with half a frame while others are served.
    RawSocket stalled(deviceSocket());
    // 30 bytes are the 24-byte header and the first 6 bytes of the input, so the server has to
    // keep them while it waits for the rest.
    ASSERT_TRUE(stalled.send(std::span(frame).first(30)));
    Client client;
    EXPECT_EQ(client.write32(sim::kSetKaraoke, 1, 2), platform::kStatusSuccess);
    EXPECT_EQ(client.read32(sim::kSetKaraoke, 1), 2);
    // The stalled client finishes its frame later and still gets its answer.
    ASSERT_TRUE(stalled.send(std::span(frame).subspan(30)));
    auto reply = stalled.reply(4);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->first, platform::kStatusSuccess);
    // Only whole requests were ever answered: two writes and a read.
    EXPECT_EQ(running.server.requestLog().size(), 3u);
}

TEST(ServerFrames, RequestsPipelinedOnOneConnectionAreAnsweredInOrder)
{
    RunningServer running;
    RawSocket raw(deviceSocket());
    std::vector<std::uint8_t> burst;
    // Three writes and then a read go out in a single send, so the server has to find the frame
    // boundaries in the stream itself.
    for (std::int32_t v : {3, -3, 2}) {
        auto ks = wire::KsProperty{sim::kSetKaraoke, 1, 2}.encode();
        auto frame = wire::encodeRequest(wire::Kind::DeviceControl, platform::kIoctlKsProperty, ks,
                                         modeltest::le32(static_cast<std::uint32_t>(v)));
        burst.insert(burst.end(), frame.begin(), frame.end());
    }
    auto read = propertyFrame(1);
    burst.insert(burst.end(), read.begin(), read.end());
    ASSERT_TRUE(raw.send(burst));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(raw.reply(4)->first, platform::kStatusSuccess);
    // The read was sent last and must see the last write, 2; handled earlier it would return 3, -3
    // or the value from before the burst.
    auto last = raw.reply(4);
    ASSERT_TRUE(last);
    EXPECT_EQ(modeltest::i32At(last->second, 0), 2);
}

TEST(ServerFrames, AThousandPipelinedRequestsAreAllAnswered)
{
    RunningServer running;
    RawSocket raw(deviceSocket());
    // 1000 reads of the 120-byte equalizer record sent in one go: more than the socket buffers
    // hold either way, so the server meets a full socket and must resume where it stopped.
    constexpr int kRequests = 1000;
    auto ks = wire::KsProperty{sim::kSetEqualizer, 39, sim::kPropertyRead}.encode();
    auto frame = wire::encodeRequest(wire::Kind::DeviceControl, platform::kIoctlKsProperty, ks,
                                     std::vector<std::uint8_t>(120));
    std::vector<std::uint8_t> burst;
    for (int i = 0; i < kRequests; ++i)
        burst.insert(burst.end(), frame.begin(), frame.end());
    // Sending has its own thread so that replies are drained meanwhile. With one thread doing
    // both, the server could block on unread replies and the test on unread requests, and neither
    // would go on.
    std::thread sender([&] { raw.send(burst); });
    int answered = 0;
    // Stops at the first missing, failed or short reply, so answered counts the good replies in a
    // row.
    for (; answered < kRequests; ++answered) {
        auto reply = raw.reply(120);
        if (!reply || reply->first != platform::kStatusSuccess || reply->second.size() != 120)
            break;
    }
    sender.join();
    EXPECT_EQ(answered, kRequests);
}

TEST(ServerFrames, EightClientsWritingAtOnceLoseNoWrite)
{
    RunningServer running;
    // Band gain ids of the equalizer: one independent value per client.
    const std::uint32_t slots[8] = {1, 4, 8, 12, 16, 20, 24, 28};
    constexpr int kWrites = 40;
    std::vector<std::thread> threads;
    // Each thread touches only its own element, and the main thread reads them after the joins, so
    // no lock is needed.
    std::vector<int> mismatches(8, 0);
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs.
        threads.emplace_back([&, t] {
            Client client;
            for (int i = 1; i <= kWrites; ++i) {
                // The value names the client and its step: client 3's fifth write is 3005. With 40
                // writes the ranges cannot overlap, so a mixed-up value shows.
                std::int32_t value = t * 1000 + i;
                if (client.write32(sim::kSetEqualizer, slots[t], value) != platform::kStatusSuccess ||
                    client.read32(sim::kSetEqualizer, slots[t]) != value)
                    ++mismatches[t];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(mismatches[t], 0) << "client " << t;

    // Every write is followed by its read: 8 * 40 * 2 = 640 entries.
    auto log = running.server.requestLog();
    EXPECT_EQ(log.size(), 8u * kWrites * 2);
    std::vector<int> writesSeen(8, 0);
    for (const auto& entry : log) {
        if (entry.direction != sim::Direction::Set)
            continue;
        // Turns the property id back into the client's index; an id that is not in slots gives 8,
        // which the next check stops before it is used as an index.
        int t = static_cast<int>(std::find(std::begin(slots), std::end(slots), entry.id) - std::begin(slots));
        ASSERT_LT(t, 8);
        // Each client's writes arrive in its own order.
        EXPECT_EQ(modeltest::i32At(entry.value, 0), t * 1000 + ++writesSeen[t]);
    }
    // The saved state has every client's last value.
    running.server.stop();
    // The first server has to be stopped by now, since the new one takes the same runtime
    // directory and loads the same state file.
    sim::DriverServer restarted(modeltest::shippedMachine("default"), testsupport::sandbox().runtime,
                                {stateFile(), {}, {}});
    ASSERT_TRUE(restarted.start());
    Client client;
    // The last value is that of step 40, for example 7040 for client 7.
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(client.read32(sim::kSetEqualizer, slots[t]), t * 1000 + kWrites);
}

} // namespace
