#pragma once
// The wire protocol between a device client (platform::Devices) and the driver that publishes
// the device (the simulated driver). One definition, used by both sides.
//
// Everything is little-endian. A connection carries requests, each answered by one reply:
//
//   request = header (24 bytes) + input bytes + output-buffer bytes
//     u32 magic "NBXQ" | u16 version | u16 kind | u32 control code | u32 input length
//     | u32 output length | u32 reserved (0)
//   reply   = header (16 bytes) + returned bytes
//     u32 magic "NBXP" | u16 version | u16 reserved (0) | u32 status | u32 returned length
//
// The output buffer travels with the request because a device control both reads it (a property
// write takes its value from it) and replaces it (a read fills it); the reply carries only the
// bytes the driver wrote. Lengths are checked against fixed caps before anything is buffered,
// so a peer can never make the other side allocate more than a few tens of KiB.
//
// Kinds:
//   Open           input = the reference string of the interface being opened ("WAVE"); optional
//                  first request of a connection, answered with kStatusNotFound when the device
//                  has no such interface. Every interface of a device answers the same requests.
//   DeviceControl  code = the control code (kIoctlKsProperty: input = the 24-byte KSPROPERTY).
// Further kinds (the mixer service) take numbers from 0x100 up.
//
// Pure functions, no I/O, nothing throws; safe from any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/guid.h"

namespace platform::wire {

inline constexpr std::uint32_t kRequestMagic = 0x5158424E; // bytes "NBXQ"
inline constexpr std::uint32_t kReplyMagic = 0x5058424E;   // bytes "NBXP"
inline constexpr std::uint16_t kVersion = 1;

inline constexpr std::size_t kRequestHeaderSize = 24;
inline constexpr std::size_t kReplyHeaderSize = 16;
inline constexpr std::uint32_t kMaxInput = 4 * 1024;
inline constexpr std::uint32_t kMaxOutput = 64 * 1024;

enum class Kind : std::uint16_t {
    Open = 1,
    DeviceControl = 2,
};

struct RequestHeader {
    std::uint16_t kind = 0;
    std::uint32_t code = 0;
    std::uint32_t inputLength = 0;
    std::uint32_t outputLength = 0;
};

struct ReplyHeader {
    std::uint32_t status = 0;
    std::uint32_t returned = 0;
};

// What is wrong with a header. Anything but Ok means the stream cannot be trusted any more:
// the receiver answers with an error and closes the connection.
enum class HeaderError { Ok, BadMagic, BadVersion, BadReserved, InputTooLarge, OutputTooLarge };

std::array<std::uint8_t, kRequestHeaderSize> encodeRequestHeader(const RequestHeader& header);
HeaderError decodeRequestHeader(std::span<const std::uint8_t, kRequestHeaderSize> bytes, RequestHeader& out);

// Reply header; decoding also checks `returned` against `outputCapacity` (the buffer the request
// offered), so a driver can never overrun the caller's buffer.
std::array<std::uint8_t, kReplyHeaderSize> encodeReplyHeader(const ReplyHeader& header);
bool decodeReplyHeader(std::span<const std::uint8_t, kReplyHeaderSize> bytes, std::uint32_t outputCapacity,
                       ReplyHeader& out);

// A whole request in one buffer (one send). Empty when a length is over its cap.
std::vector<std::uint8_t> encodeRequest(Kind kind, std::uint32_t code, std::span<const std::uint8_t> input,
                                        std::span<const std::uint8_t> output);
std::vector<std::uint8_t> encodeReply(std::uint32_t status, std::span<const std::uint8_t> returned);

// Incremental framing for a receiver that reads a stream in pieces.
struct Request {
    RequestHeader header;
    std::span<const std::uint8_t> input; // views into the buffer given to parseRequest
    std::span<const std::uint8_t> output;
};

enum class ParseResult { NeedMore, Complete, Malformed };

// Looks at the bytes received so far. Complete: `out` views the first request and `consumed` is
// its total size. NeedMore: nothing is complete yet (never more than one header plus the caps
// is ever needed). Malformed: `error` says why; the stream is unusable.
ParseResult parseRequest(std::span<const std::uint8_t> buffered, Request& out, std::size_t& consumed,
                         HeaderError& error);

// The kernel-streaming property request, 24 bytes: set GUID (standard layout), id, flags.
inline constexpr std::size_t kKsPropertySize = 24;
inline constexpr std::uint32_t kKsPropertyGet = 1;
inline constexpr std::uint32_t kKsPropertySet = 2;

struct KsProperty {
    Guid set;
    std::uint32_t id = 0;
    std::uint32_t flags = 0;

    std::array<std::uint8_t, kKsPropertySize> encode() const;
    // nullopt unless `bytes` is exactly 24 bytes long.
    static std::optional<KsProperty> decode(std::span<const std::uint8_t> bytes);
};

} // namespace platform::wire
