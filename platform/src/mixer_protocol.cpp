/*
 * Names mixer results and turns mixer records into bytes and back. Writer appends to a growing
 * vector, while Reader holds a view and cuts what it has read off the front. Nothing in the bytes
 * tags a field, so each read function must ask for the fields in the order, and with the text
 * limits, that the matching write() used. A payload that ends early or holds an overlong text
 * gives an empty optional. Control change events use the same words but travel in an array of
 * fixed size.
 */
#include "platform/mixer_protocol.h"

#include "platform/device_protocol.h"

namespace platform {

const char* toString(MixerResult result)
{
    switch (result) {
    case MixerResult::Success:
        return "success";
    case MixerResult::Error:
        return "error";
    case MixerResult::BadDeviceId:
        return "bad device id";
    case MixerResult::NoDriver:
        return "no driver";
    case MixerResult::InvalidHandle:
        return "invalid handle";
    case MixerResult::InvalidParam:
        return "invalid parameter";
    case MixerResult::InvalidLine:
        return "no such line";
    case MixerResult::InvalidControl:
        return "no such control";
    case MixerResult::InvalidValue:
        return "value out of range";
    }
    // Reached only by a number that matches no enumerator, such as one cast from an integer.
    // Without a default label the compiler can warn when a new enumerator lacks a name.
    return "unknown result";
}

namespace mixer_wire {

void Writer::u32(std::uint32_t v)
{
    // Low byte first whatever the host's byte order: 0x0102 goes out as 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Writer::text(std::string_view s, std::size_t max)
{
    // The limit counts bytes, not characters. The length goes into a single byte, so `max` must
    // not exceed 255.
    s = s.substr(0, std::min(max, s.size()));
    bytes.push_back(static_cast<std::uint8_t>(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
}

std::optional<std::uint32_t> Reader::u32()
{
    // A failed read leaves the view where it was.
    if (bytes_.size() < 4)
        return std::nullopt;
    std::uint32_t v = static_cast<std::uint32_t>(bytes_[0]) | static_cast<std::uint32_t>(bytes_[1]) << 8 |
                      static_cast<std::uint32_t>(bytes_[2]) << 16 |
                      static_cast<std::uint32_t>(bytes_[3]) << 24;
    bytes_ = bytes_.subspan(4);
    return v;
}

std::optional<std::string> Reader::text(std::size_t max)
{
    // The emptiness test comes first because the length byte is read next. The bytes 03 'a' 'b'
    // give nothing: a length of 3 needs four bytes in all.
    if (bytes_.empty() || bytes_[0] > max || bytes_.size() < 1u + bytes_[0])
        return std::nullopt;
    std::string s(bytes_.begin() + 1, bytes_.begin() + 1 + bytes_[0]);
    bytes_ = bytes_.subspan(1u + s.size());
    return s;
}

void write(Writer& w, const MixerCaps& caps)
{
    w.u32(caps.destinations);
    w.text(caps.productName, kMaxProductName);
}

void write(Writer& w, const MixerLine& line)
{
    // This order is the wire format; readLine() lists its targets in the same one.
    for (std::uint32_t v : {line.destination, line.source, line.lineId, line.componentType, line.channels,
                            line.connections, line.controls})
        w.u32(v);
    w.text(line.shortName, kMaxShortName);
    w.text(line.name, kMaxLineName);
}

void write(Writer& w, const MixerControl& c)
{
    for (std::uint32_t v : {c.controlId, c.type, c.flags, c.items, c.minimum, c.maximum, c.steps})
        w.u32(v);
    w.text(c.shortName, kMaxShortName);
    w.text(c.name, kMaxLineName);
}

void write(Writer& w, const MixerListText& t)
{
    w.u32(t.param1);
    w.u32(t.param2);
    w.text(t.name, kMaxLineName);
}

namespace {

// Reads `N` words into the given members; false when the payload is short.
template <std::size_t N> bool readWords(Reader& r, const std::array<std::uint32_t*, N>& targets)
{
    // On a short payload the earlier targets are already overwritten, so the caller has to drop
    // the whole record.
    for (std::uint32_t* target : targets) {
        auto v = r.u32();
        if (!v)
            return false;
        *target = *v;
    }
    return true;
}

} // namespace

std::optional<MixerCaps> readCaps(Reader& r)
{
    MixerCaps caps;
    auto destinations = r.u32();
    auto name = r.text(kMaxProductName);
    if (!destinations || !name)
        return std::nullopt;
    caps.destinations = *destinations;
    caps.productName = std::move(*name);
    return caps;
}

std::optional<MixerLine> readLine(Reader& r)
{
    MixerLine l;
    if (!readWords<7>(r, {&l.destination, &l.source, &l.lineId, &l.componentType, &l.channels, &l.connections,
                          &l.controls}))
        return std::nullopt;
    auto shortName = r.text(kMaxShortName);
    // The name is read only after a good short name, so the one test below covers both.
    auto name = shortName ? r.text(kMaxLineName) : std::nullopt;
    if (!name)
        return std::nullopt;
    l.shortName = std::move(*shortName);
    l.name = std::move(*name);
    return l;
}

std::optional<MixerControl> readControl(Reader& r)
{
    MixerControl c;
    if (!readWords<7>(r, {&c.controlId, &c.type, &c.flags, &c.items, &c.minimum, &c.maximum, &c.steps}))
        return std::nullopt;
    auto shortName = r.text(kMaxShortName);
    auto name = shortName ? r.text(kMaxLineName) : std::nullopt;
    if (!name)
        return std::nullopt;
    c.shortName = std::move(*shortName);
    c.name = std::move(*name);
    return c;
}

std::optional<MixerListText> readListText(Reader& r)
{
    MixerListText t;
    if (!readWords<2>(r, {&t.param1, &t.param2}))
        return std::nullopt;
    auto name = r.text(kMaxLineName);
    if (!name)
        return std::nullopt;
    t.name = std::move(*name);
    return t;
}

std::array<std::uint8_t, kEventSize> encodeEvent(const MixerControlChange& change)
{
    Writer w;
    w.u32(kEventMagic);
    // Version in the low half, kind in the high half: version 1 with kind 2 would be 0x00020001.
    w.u32(static_cast<std::uint32_t>(wire::kVersion) | static_cast<std::uint32_t>(kEventControlChange) << 16);
    w.u32(change.handle);
    w.u32(change.controlId);
    std::array<std::uint8_t, kEventSize> bytes{};
    // Four words make 16 bytes, and the copy does not check its target, so kEventSize must be at
    // least 16.
    std::copy(w.bytes.begin(), w.bytes.end(), bytes.begin());
    return bytes;
}

std::optional<MixerControlChange> decodeEvent(std::span<const std::uint8_t, kEventSize> bytes)
{
    Reader r(bytes);
    auto magic = r.u32();
    auto versionAndKind = r.u32();
    auto handle = r.u32();
    auto control = r.u32();
    // An empty optional never equals a number, so this also turns down a word that could not be
    // read.
    if (magic != kEventMagic || versionAndKind != (static_cast<std::uint32_t>(wire::kVersion) |
                                                   static_cast<std::uint32_t>(kEventControlChange) << 16))
        return std::nullopt;
    // Neither word is tested for presence: the span has a fixed size that covers all four.
    return MixerControlChange{*handle, *control};
}

} // namespace mixer_wire
} // namespace platform
