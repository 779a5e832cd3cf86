// The wire protocol and the device node format: byte layouts both sides rely on, and the
// checks that keep a hostile peer from overrunning anything.

#include <gtest/gtest.h>

#include "platform/device_node.h"
#include "platform/device_protocol.h"

namespace {

namespace wire = platform::wire;

// GUIDs are mixed-endian on the wire: the first three fields are stored little-endian, so 0306A6A8
// becomes A8 A6 06 03, while the last eight bytes keep their text order. The id and flags follow
// as little-endian 32-bit values. The id 0x01020304 has four different bytes, so a wrong byte
// order can't pass.
TEST(DevicesProtocol, PropertyRequestIsTheTwentyFourByteKsPropertyLayout)
{
    wire::KsProperty ks{platform::Guid::fromString("{0306A6A8-B224-11D2-99E5-0000E8D8C722}"), 0x01020304, 2};
    auto bytes = ks.encode();
    const std::uint8_t expected[24] = {0xA8, 0xA6, 0x06, 0x03, 0x24, 0xB2, 0xD2, 0x11,
                                       0x99, 0xE5, 0x00, 0x00, 0xE8, 0xD8, 0xC7, 0x22,
                                       0x04, 0x03, 0x02, 0x01, 0x02, 0x00, 0x00, 0x00};
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), std::begin(expected)));
    auto back = wire::KsProperty::decode(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->set, ks.set);
    EXPECT_EQ(back->id, ks.id);
    EXPECT_EQ(back->flags, ks.flags);
    // One byte short of the 24 must yield no value, not a partly filled one.
    EXPECT_FALSE(wire::KsProperty::decode(std::span(bytes).first(23)));
}

TEST(DevicesProtocol, ARequestIsCompleteOnlyWithItsLastByte)
{
    const std::uint8_t input[3] = {1, 2, 3};
    const std::uint8_t output[2] = {9, 8};
    auto frame = wire::encodeRequest(wire::Kind::DeviceControl, 0x2F0003, input, output);
    ASSERT_EQ(frame.size(), wire::kRequestHeaderSize + 5);
    // Each proper prefix, from the empty one to all but the last byte, must ask for more, so a
    // reader can call the parser again whenever bytes arrive from the stream.
    for (std::size_t n = 0; n < frame.size(); ++n) {
        wire::Request request;
        std::size_t consumed = 0;
        wire::HeaderError error;
        EXPECT_EQ(wire::parseRequest(std::span(frame).first(n), request, consumed, error),
                  wire::ParseResult::NeedMore)
            << n;
    }
    frame.push_back(0x4E); // the start of a next request stays unread
    wire::Request request;
    std::size_t consumed = 0;
    wire::HeaderError error;
    ASSERT_EQ(wire::parseRequest(frame, request, consumed, error), wire::ParseResult::Complete);
    // The consumed count stops at the end of the first frame, which lets a caller drop that much
    // and keep the 0x4E for the next parse.
    EXPECT_EQ(consumed, frame.size() - 1);
    EXPECT_EQ(request.header.code, 0x2F0003u);
    EXPECT_EQ(std::vector(request.input.begin(), request.input.end()), std::vector<std::uint8_t>({1, 2, 3}));
    EXPECT_EQ(std::vector(request.output.begin(), request.output.end()), std::vector<std::uint8_t>({9, 8}));
}

TEST(DevicesProtocol, OversizedBuffersAreRefusedOnBothSides)
{
    // One byte over the limit is the smallest size that must fail. The encoder reports this with
    // an empty frame, so callers have to check for that before sending. The input case below
    // borrows a prefix of the same buffer, which needs kMaxInput to be smaller than kMaxOutput.
    std::vector<std::uint8_t> big(wire::kMaxOutput + 1);
    EXPECT_TRUE(wire::encodeRequest(wire::Kind::DeviceControl, 0, {}, big).empty());
    EXPECT_TRUE(
        wire::encodeRequest(wire::Kind::DeviceControl, 0, std::span(big).first(wire::kMaxInput + 1), {})
            .empty());

    // A reply claiming more bytes than the request offered is refused.
    auto reply = wire::encodeReply(0, std::vector<std::uint8_t>(8));
    wire::ReplyHeader header;
    auto head = std::span<const std::uint8_t>(reply).first<wire::kReplyHeaderSize>();
    // The second argument is the room the requester offered: 8 returned bytes don't fit in 7, but
    // exactly 8 is accepted.
    EXPECT_FALSE(wire::decodeReplyHeader(head, 7, header));
    EXPECT_TRUE(wire::decodeReplyHeader(head, 8, header));
    EXPECT_EQ(header.returned, 8u);
}

TEST(DevicesProtocol, NodeFilesRoundTripAndRefuseSocketsOutsideTheFolder)
{
    platform::DeviceNode node{
        "PCI\\VEN_1106&DEV_3059\\1",
        "3.sock",
        {{platform::Guid::fromString("{6994AD04-93EF-11D0-A3CC-00A0C9223196}"), "WAVE",
          "\\\\?\\PCI#VEN_1106&DEV_3059#1#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\WAVE"}}};
    // The backslashes in the instance id and path must survive JSON escaping in both directions.
    auto parsed = platform::parseDeviceNode(platform::formatDeviceNode(node));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->instanceId, node.instanceId);
    EXPECT_EQ(parsed->socket, "3.sock");
    ASSERT_EQ(parsed->interfaces.size(), 1u);
    EXPECT_EQ(parsed->interfaces[0].path, node.interfaces[0].path);
    EXPECT_EQ(parsed->interfaces[0].classGuid, node.interfaces[0].classGuid);

    // Only the socket name changes from the node that parsed above, so it alone causes each
    // refusal.
    for (const char* socket : {"../control.sock", "/tmp/x.sock", "..", ""}) {
        node.socket = socket;
        EXPECT_FALSE(platform::parseDeviceNode(platform::formatDeviceNode(node))) << socket;
    }
    // This JSON is well formed and its socket name is a plain one; the class that doesn't parse as
    // a GUID is enough to refuse the whole node.
    EXPECT_FALSE(platform::parseDeviceNode(R"({"instanceId": "X", "socket": "0.sock",
        "interfaces": [{"class": "not a guid", "reference": "WAVE", "path": "p"}]})"));
    EXPECT_FALSE(platform::parseDeviceNode("{\"instanceId\": "));

    // Only a plain decimal number followed by exactly .json gives an index. Refusing the leading
    // zero in 012.json keeps one spelling per index, and refusing 1.json.tmp keeps a temporary
    // from being taken for a node.
    EXPECT_EQ(platform::deviceNodeIndex("12.json"), 12u);
    for (const char* name : {"012.json", "x.json", ".json", "1.json.tmp", "-1.json", "1.sock"})
        EXPECT_FALSE(platform::deviceNodeIndex(name)) << name;
}

} // namespace
