// The driver's socket framing: whatever a client sends, the receiver either finds whole requests,
// asks for more, or calls the stream malformed; it never reads outside what it was given, and a
// request it accepts encodes back to the very bytes it came from. The client's side reads reply
// headers from the same bytes: one it accepts never claims more than the buffer it offered.
#include <algorithm>
#include <cstdint>

#include "platform/device_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace platform::wire;
    std::span<const std::uint8_t> bytes(data, size);

    if (size >= kReplyHeaderSize) {
        const std::uint32_t capacity = size > kReplyHeaderSize ? data[kReplyHeaderSize] * 64u : 0u;
        ReplyHeader reply;
        if (decodeReplyHeader(bytes.first<kReplyHeaderSize>(), capacity, reply) && reply.returned > capacity)
            __builtin_trap();
    }

    std::span<const std::uint8_t> rest = bytes;
    while (!rest.empty()) {
        Request request;
        std::size_t consumed = 0;
        HeaderError error = HeaderError::Ok;
        if (parseRequest(rest, request, consumed, error) != ParseResult::Complete)
            break;
        if (consumed == 0 || consumed > rest.size())
            __builtin_trap();
        const auto again = encodeRequest(static_cast<Kind>(request.header.kind), request.header.code,
                                         request.input, request.output);
        if (again.size() != consumed || !std::equal(again.begin(), again.end(), rest.begin()))
            __builtin_trap();
        (void)KsProperty::decode(request.input);
        rest = rest.subspan(consumed);
    }
    return 0;
}
