#pragma once
// The mixer requests of the device protocol (platform/device_protocol.h): kinds from 0x100 up on
// the same device sockets, and the event frame pushed to subscribed connections. One definition
// for the client (platform/src/linux/mixer_runtime_dir.cpp) and the simulated driver.
//
// A connection that sent MixerOpen is a mixer handle until it closes: line, control and value
// requests are answered on it. A second connection that sent MixerSubscribe with that handle's
// number carries nothing but event frames from then on:
//   event = u32 magic "NBXE" | u16 version | u16 event kind (1 = control change) | u32 handle
//           | u32 control id                                                      (16 bytes)
//
// Payloads are little-endian u32 words and texts (u8 length + bytes, no terminator, at most the
// lengths of platform/mixer.h). The reply status is a MixerResult. Every count is capped below,
// so no payload can exceed a few KiB. Pure functions, nothing throws.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/mixer.h"

namespace platform::mixer_wire {

enum class Kind : std::uint16_t {
    Caps = 0x100,          // in: -                          out: caps
    Open = 0x101,          // in: -                          out: u32 handle
    Subscribe = 0x102,     // in: u32 handle                 out: -
    LineInfo = 0x103,      // in: u32 by, u32 a, u32 b       out: line
    ControlByType = 0x104, // in: u32 line id, u32 type      out: control
    LineControls = 0x105,  // in: u32 line id                out: u32 n, n controls
    GetValues = 0x106,     // in: u32 control, channels, items         out: u32 n, n values
    SetValues = 0x107,     // in: u32 control, channels, items, u32 n, n values
    ListTexts = 0x108,     // in: u32 control, channels, items         out: u32 n, n texts
};

inline constexpr std::uint16_t kFirstKind = 0x100;
inline constexpr std::uint16_t kLastKind = 0x108;
constexpr bool isMixerKind(std::uint16_t kind)
{
    return kind >= kFirstKind && kind <= kLastKind;
}

// How LineInfo names its line.
enum class LineBy : std::uint32_t { ComponentType = 0, Destination = 1, Source = 2, LineId = 3 };

// Caps on what one device may describe and one request may carry.
inline constexpr std::uint32_t kMaxDestinations = 16;
inline constexpr std::uint32_t kMaxSources = 32;
inline constexpr std::uint32_t kMaxControlsPerLine = 16;
inline constexpr std::uint32_t kMaxChannels = 8;
inline constexpr std::uint32_t kMaxItems = 32;
inline constexpr std::uint32_t kMaxValues = kMaxChannels * kMaxItems;

// Encoded sizes at most, used as the reply capacity a client offers.
inline constexpr std::uint32_t kMaxCapsSize = 4 + 1 + kMaxProductName;
inline constexpr std::uint32_t kMaxLineSize = 7 * 4 + 2 + kMaxShortName + kMaxLineName;
inline constexpr std::uint32_t kMaxControlSize = 7 * 4 + 2 + kMaxShortName + kMaxLineName;
inline constexpr std::uint32_t kMaxTextSize = 2 * 4 + 1 + kMaxLineName;

inline constexpr std::uint32_t kEventMagic = 0x4558424E; // bytes "NBXE"
inline constexpr std::size_t kEventSize = 16;
inline constexpr std::uint16_t kEventControlChange = 1;

// Appends to / reads from a payload.
class Writer {
public:
    void u32(std::uint32_t v);
    void text(std::string_view s, std::size_t max); // cut at `max` bytes
    std::vector<std::uint8_t> bytes;
};

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::optional<std::uint32_t> u32();
    std::optional<std::string> text(std::size_t max);
    bool atEnd() const { return bytes_.empty(); }

private:
    std::span<const std::uint8_t> bytes_;
};

void write(Writer& w, const MixerCaps& caps);
void write(Writer& w, const MixerLine& line);
void write(Writer& w, const MixerControl& control);
void write(Writer& w, const MixerListText& text);

std::optional<MixerCaps> readCaps(Reader& r);
std::optional<MixerLine> readLine(Reader& r);
std::optional<MixerControl> readControl(Reader& r);
std::optional<MixerListText> readListText(Reader& r);

std::array<std::uint8_t, kEventSize> encodeEvent(const MixerControlChange& change);
// nullopt for a frame that is not a control-change event of this version.
std::optional<MixerControlChange> decodeEvent(std::span<const std::uint8_t, kEventSize> bytes);

} // namespace platform::mixer_wire
