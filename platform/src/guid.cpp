/*
 * Converts GUIDs between their text form, their 16-byte form and the Guid fields. The text form
 * writes the fields as hex numbers, while the byte form stores the first three little-endian and
 * the last eight bytes in order, so the two show different byte orders. parse and toString are
 * counterparts, as are bytes and fromBytes.
 */
#include "platform/guid.h"

#include <cstdio>
#include <stdexcept>

#include "platform/ascii.h"

namespace platform {
namespace {

// Reads `digits` hex digits from `text` at `pos`; false on any non-hex character.
bool readHex(std::string_view text, std::size_t& pos, int digits, std::uint64_t& out)
{
    out = 0;
    for (int i = 0; i < digits; ++i, ++pos) {
        // The position is not checked against the length, so parse must settle the size first.
        int d = hexDigitValue(text[pos]);
        if (d < 0)
            return false;
        out = out << 4 | static_cast<unsigned>(d);
    }
    return true;
}

} // namespace

std::optional<Guid> Guid::parse(std::string_view text)
{
    // Braces are optional but must come as a pair; a lone one leaves the wrong length for the next
    // test.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, 36);
    // The length is tested first, which keeps the dash lookups within the text.
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return std::nullopt;
    Guid g;
    std::size_t pos = 0;
    std::uint64_t v = 0;
    if (!readHex(text, pos, 8, v))
        return std::nullopt;
    g.data1 = static_cast<std::uint32_t>(v);
    ++pos;
    if (!readHex(text, pos, 4, v))
        return std::nullopt;
    g.data2 = static_cast<std::uint16_t>(v);
    ++pos;
    if (!readHex(text, pos, 4, v))
        return std::nullopt;
    g.data3 = static_cast<std::uint16_t>(v);
    ++pos;
    // Starts at position 19; after two bytes the position is 23, the last dash.
    for (int i = 0; i < 8; ++i) {
        if (i == 2)
            ++pos; // the dash between the clock sequence and the node
        if (!readHex(text, pos, 2, v))
            return std::nullopt;
        g.data4[i] = static_cast<std::uint8_t>(v);
    }
    return g;
}

// For text that must be valid: malformed input throws instead of giving nullopt.
Guid Guid::fromString(std::string_view text)
{
    auto g = parse(text);
    if (!g)
        throw std::invalid_argument("malformed GUID literal");
    return *g;
}

std::string Guid::toString() const
{
    // Room for 38 characters and the terminator.
    char buf[39];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", data1, data2, data3,
                  data4[0], data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
    return buf;
}

// A data1 of 0x11223344 is stored as 44 33 22 11.
std::array<std::uint8_t, 16> Guid::bytes() const
{
    std::array<std::uint8_t, 16> b{};
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<std::uint8_t>(data1 >> (8 * i));
    for (int i = 0; i < 2; ++i) {
        b[4 + i] = static_cast<std::uint8_t>(data2 >> (8 * i));
        b[6 + i] = static_cast<std::uint8_t>(data3 >> (8 * i));
    }
    for (int i = 0; i < 8; ++i)
        b[8 + i] = data4[i];
    return b;
}

Guid Guid::fromBytes(std::span<const std::uint8_t, 16> b)
{
    Guid g;
    g.data1 = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
              static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    g.data2 = static_cast<std::uint16_t>(b[4] | b[5] << 8);
    g.data3 = static_cast<std::uint16_t>(b[6] | b[7] << 8);
    for (int i = 0; i < 8; ++i)
        g.data4[i] = b[8 + i];
    return g;
}

} // namespace platform
