// The driver's socket framing: whatever a client sends, the receiver either finds whole requests,
// asks for more, or calls the stream malformed; it never reads outside what it was given.
#include <cstdint>

#include "platform/device_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace platform::wire;
    std::span<const std::uint8_t> rest(data, size);
    while (!rest.empty()) {
        Request request;
        std::size_t consumed = 0;
        HeaderError error = HeaderError::Ok;
        if (parseRequest(rest, request, consumed, error) != ParseResult::Complete)
            break;
        if (consumed == 0 || consumed > rest.size())
            __builtin_trap();
        (void)KsProperty::decode(request.input);
        rest = rest.subspan(consumed);
    }
    return 0;
}
