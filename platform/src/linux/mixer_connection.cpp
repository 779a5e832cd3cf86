/*
 * Talks to a mixer driver over stream sockets, one request and one reply at a time. Both the
 * capabilities query and the opening of a mixer go through the same exchange, which reads a reply
 * completely before returning, so two exchanges must not overlap on one socket. Opening takes the
 * id from the first connection's reply and sends it on the second to subscribe to that mixer's
 * events.
 */
#include "mixer_connection.h"

#include <array>
#include <chrono>

#include "platform/device_protocol.h"
#include "socket_io.h"

namespace platform::mixer_link {

namespace fs = std::filesystem;
namespace mw = mixer_wire;

namespace {

// A healthy driver answers in microseconds; a stuck one must not hang the caller for ever.
constexpr std::chrono::seconds kSocketTimeout{5};

} // namespace

Fd connectSocket(const fs::path& path)
{
    return connectStream(path, kSocketTimeout).fd;
}

MixerOutcome<std::vector<std::uint8_t>> exchange(int fd, mw::Kind kind, std::span<const std::uint8_t> input,
                                                 std::uint32_t capacity, bool& broken)
{
    broken = false;
    std::vector<std::uint8_t> buffer(capacity);
    auto request = wire::encodeRequest(static_cast<wire::Kind>(kind), 0, input, buffer);
    // Nothing has been sent yet, so broken stays false and the connection can still be used.
    if (request.empty())
        return {MixerResult::InvalidParam, {}};
    std::array<std::uint8_t, wire::kReplyHeaderSize> head{};
    wire::ReplyHeader reply;
    // The reply cannot be there before the driver has read the request: wait, then read.
    if (!sendAll(fd, request, kSocketTimeout) || !awaitReadable(fd, kSocketTimeout) ||
        !receiveAll(fd, head, kSocketTimeout) || !wire::decodeReplyHeader(head, capacity, reply) ||
        !receiveAll(fd, std::span(buffer).first(reply.returned), kSocketTimeout)) {
        // A failure midway can leave part of a reply unread, which the next exchange would take
        // for its own header.
        broken = true;
        return {MixerResult::NoDriver, {}};
    }
    buffer.resize(reply.returned);
    // A refusal by the driver arrives here with its payload fully read, so the connection stays in
    // step and broken stays false.
    auto result = static_cast<MixerResult>(reply.status);
    return {result, result == MixerResult::Success ? std::move(buffer) : std::vector<std::uint8_t>{}};
}

std::optional<MixerCaps> askCaps(int fd)
{
    bool broken = false;
    auto reply = exchange(fd, mw::Kind::Caps, {}, mw::kMaxCapsSize, broken);
    if (!reply)
        return std::nullopt;
    mw::Reader reader(reply.value);
    auto caps = mw::readCaps(reader);
    // Bytes left over after the capabilities count as a malformed answer.
    return caps && reader.atEnd() ? caps : std::nullopt;
}

Opened openOn(const fs::path& socket, bool subscribe)
{
    Opened o;
    o.requests = connectSocket(socket);
    // The result is still NoDriver here, its default.
    if (!o.requests)
        return o;
    bool broken = false;
    auto opened = exchange(o.requests.get(), mw::Kind::Open, {}, 4, broken);
    mw::Reader reader(opened.value);
    auto handle = reader.u32();
    if (!opened || !handle) {
        // A successful reply too short to hold the 4-byte id becomes Error; otherwise the driver's
        // own result is passed on.
        o.result = opened ? MixerResult::Error : opened.result;
        return o;
    }
    o.id = *handle;
    if (subscribe) {
        o.events = connectSocket(socket);
        mw::Writer w;
        w.u32(o.id);
        auto subscribed = o.events ? exchange(o.events.get(), mw::Kind::Subscribe, w.bytes, 0, broken)
                                   : MixerOutcome<std::vector<std::uint8_t>>{MixerResult::NoDriver, {}};
        if (!subscribed) {
            // The request connection and id stay filled in on this path, so callers must judge by
            // result alone.
            o.result = subscribed.result;
            return o;
        }
    }
    o.result = MixerResult::Success;
    return o;
}

} // namespace platform::mixer_link
