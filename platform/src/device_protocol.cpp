/*
 * Encodes and decodes the messages a client and a device exchange: a request header followed by
 * input and output bytes, and a reply header followed by returned bytes. Numbers pass through the
 * put and get helpers, which fix the byte order as little-endian whatever the host uses. The
 * sending side builds whole messages with encodeRequest and encodeReply. The receiving side calls
 * parseRequest on its growing buffer until a message is complete. Property records have their own
 * fixed layout at the end.
 */
#include "platform/device_protocol.h"

#include <algorithm>

namespace platform::wire {
namespace {

// Low byte first: 0x1234 is stored as 34 12. The caller must provide room for two bytes.
void put16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint16_t get16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t get32(const std::uint8_t* p)
{
    // Each byte is widened before its shift, since a byte promoted to int and shifted by 24 could
    // reach the sign bit.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

std::array<std::uint8_t, kRequestHeaderSize> encodeRequestHeader(const RequestHeader& header)
{
    std::array<std::uint8_t, kRequestHeaderSize> bytes{};
    put32(&bytes[0], kRequestMagic);
    put16(&bytes[4], kVersion);
    put16(&bytes[6], header.kind);
    put32(&bytes[8], header.code);
    put32(&bytes[12], header.inputLength);
    put32(&bytes[16], header.outputLength);
    // Reserved field: decodeRequestHeader refuses a header in which it is not zero.
    put32(&bytes[20], 0);
    return bytes;
}

// Checks the fixed fields first and the lengths last, so a foreign stream is reported as BadMagic
// rather than as an odd length. The kind is passed on unchecked.
HeaderError decodeRequestHeader(std::span<const std::uint8_t, kRequestHeaderSize> bytes, RequestHeader& out)
{
    const std::uint8_t* p = bytes.data();
    if (get32(p) != kRequestMagic)
        return HeaderError::BadMagic;
    if (get16(p + 4) != kVersion)
        return HeaderError::BadVersion;
    if (get32(p + 20) != 0)
        return HeaderError::BadReserved;
    RequestHeader h;
    h.kind = get16(p + 6);
    h.code = get32(p + 8);
    h.inputLength = get32(p + 12);
    h.outputLength = get32(p + 16);
    // The limits are inclusive, and they also bound the total that parseRequest computes from
    // these lengths.
    if (h.inputLength > kMaxInput)
        return HeaderError::InputTooLarge;
    if (h.outputLength > kMaxOutput)
        return HeaderError::OutputTooLarge;
    // Assigned only after the last check, so a refused header leaves out as it was.
    out = h;
    return HeaderError::Ok;
}

std::array<std::uint8_t, kReplyHeaderSize> encodeReplyHeader(const ReplyHeader& header)
{
    std::array<std::uint8_t, kReplyHeaderSize> bytes{};
    put32(&bytes[0], kReplyMagic);
    put16(&bytes[4], kVersion);
    put16(&bytes[6], 0);
    put32(&bytes[8], header.status);
    put32(&bytes[12], header.returned);
    return bytes;
}

// Refuses a reply that claims more bytes than the caller has room for: with a capacity of 16,
// returned may be 16 but not 17. The status is handed over without being judged, and out changes
// only on success.
bool decodeReplyHeader(std::span<const std::uint8_t, kReplyHeaderSize> bytes, std::uint32_t outputCapacity,
                       ReplyHeader& out)
{
    const std::uint8_t* p = bytes.data();
    if (get32(p) != kReplyMagic || get16(p + 4) != kVersion || get16(p + 6) != 0)
        return false;
    ReplyHeader h{get32(p + 8), get32(p + 12)};
    if (h.returned > outputCapacity)
        return false;
    out = h;
    return true;
}

// Returns an empty vector when either part exceeds its limit. That cannot be confused with a real
// request, which holds at least a header.
std::vector<std::uint8_t> encodeRequest(Kind kind, std::uint32_t code, std::span<const std::uint8_t> input,
                                        std::span<const std::uint8_t> output)
{
    if (input.size() > kMaxInput || output.size() > kMaxOutput)
        return {};
    // The size check above makes these narrowing casts lossless only as long as both limits fit in
    // 32 bits.
    RequestHeader h{static_cast<std::uint16_t>(kind), code, static_cast<std::uint32_t>(input.size()),
                    static_cast<std::uint32_t>(output.size())};
    auto head = encodeRequestHeader(h);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(head.size() + input.size() + output.size());
    bytes.insert(bytes.end(), head.begin(), head.end());
    bytes.insert(bytes.end(), input.begin(), input.end());
    bytes.insert(bytes.end(), output.begin(), output.end());
    return bytes;
}

std::vector<std::uint8_t> encodeReply(std::uint32_t status, std::span<const std::uint8_t> returned)
{
    auto head = encodeReplyHeader({status, static_cast<std::uint32_t>(returned.size())});
    std::vector<std::uint8_t> bytes;
    bytes.reserve(head.size() + returned.size());
    bytes.insert(bytes.end(), head.begin(), head.end());
    bytes.insert(bytes.end(), returned.begin(), returned.end());
    return bytes;
}

// Tries to take one request from the front of the buffer. NeedMore means call again with the same
// bytes plus later ones. The out and consumed arguments are written only on Complete, so they must
// not be read after another result.
ParseResult parseRequest(std::span<const std::uint8_t> buffered, Request& out, std::size_t& consumed,
                         HeaderError& error)
{
    error = HeaderError::Ok;
    if (buffered.size() < kRequestHeaderSize) {
        // Reject a wrong magic as soon as its bytes arrive rather than waiting for a full header.
        std::array<std::uint8_t, 4> magic{};
        put32(magic.data(), kRequestMagic);
        // Compares as many magic bytes as have arrived. An empty buffer compares equal and
        // therefore asks for more.
        std::size_t n = std::min(buffered.size(), magic.size());
        if (!std::equal(buffered.begin(), buffered.begin() + static_cast<std::ptrdiff_t>(n), magic.begin())) {
            error = HeaderError::BadMagic;
            return ParseResult::Malformed;
        }
        return ParseResult::NeedMore;
    }
    RequestHeader h;
    error = decodeRequestHeader(buffered.first<kRequestHeaderSize>(), h);
    if (error != HeaderError::Ok)
        return ParseResult::Malformed;
    // The header has passed the length limits by now, so a peer cannot make the receiver wait for
    // an unbounded body.
    std::size_t total = kRequestHeaderSize + h.inputLength + h.outputLength;
    if (buffered.size() < total)
        return ParseResult::NeedMore;
    out.header = h;
    out.input = buffered.subspan(kRequestHeaderSize, h.inputLength);
    out.output = buffered.subspan(kRequestHeaderSize + h.inputLength, h.outputLength);
    // Bytes past this count belong to the next request; the caller drops this many before parsing
    // again.
    consumed = total;
    return ParseResult::Complete;
}

std::array<std::uint8_t, kKsPropertySize> KsProperty::encode() const
{
    std::array<std::uint8_t, kKsPropertySize> bytes{};
    auto guid = set.bytes();
    std::copy(guid.begin(), guid.end(), bytes.begin());
    put32(&bytes[16], id);
    put32(&bytes[20], flags);
    return bytes;
}

// Takes exactly one record: the set in bytes 0 to 15, the id at 16 and the flags at 20. A shorter
// or longer span gives nullopt, which also keeps the fixed offsets within bounds.
std::optional<KsProperty> KsProperty::decode(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() != kKsPropertySize)
        return std::nullopt;
    KsProperty p;
    p.set = Guid::fromBytes(bytes.first<16>());
    p.id = get32(&bytes[16]);
    p.flags = get32(&bytes[20]);
    return p;
}

} // namespace platform::wire
