/*
 * Translates registry types and data between command-line words and stored bytes. parseTypeName
 * and encodeData serve input, typeName and queryLine serve output, and both directions of the type
 * names read one table. isPlainString decides whether string data can be shown as text; data that
 * does not fit its type is shown as hex instead.
 */
#include "value_text.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "hex_codec.h"

namespace ostrelreg {
namespace {

using platform::RegType;

struct TypeName {
    std::string_view full;
    std::string_view shortName;
    RegType type;
};

// A type added here can be parsed and named at once, but it also needs a case in encodeData, which
// otherwise refuses its data as malformed.
constexpr std::array typeNames{
    TypeName{"REG_SZ", "sz", RegType::Sz},
    TypeName{"REG_DWORD", "dword", RegType::Dword},
    TypeName{"REG_BINARY", "binary", RegType::Binary},
};

// Folds only A to Z, independent of the locale. The size test must come first, because std::equal
// reads as many characters from `b` as `a` has.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Needs at least 4 bytes; the caller checks the size. 2a 01 00 00 gives 0x12a.
std::uint32_t littleEndian32(const std::vector<std::uint8_t>& data)
{
    return static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
           static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
}

std::string displayData(const platform::RegValue& value)
{
    if (value.type == RegType::Sz && isPlainString(value.data)) {
        std::string text(value.data.begin(), value.data.end());
        if (!text.empty() && text.back() == '\0')
            text.pop_back();
        return text;
    }
    // A DWORD of any other size skips this branch and is shown as hex bytes. The longest text,
    // 0xffffffff, takes 11 characters with its zero.
    if (value.type == RegType::Dword && value.data.size() == 4) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%x", littleEndian32(value.data));
        return text;
    }
    return formatHex(value.data, " ");
}

} // namespace

std::optional<RegType> parseTypeName(std::string_view text)
{
    for (const auto& name : typeNames)
        if (equalsIgnoringCase(text, name.full) || equalsIgnoringCase(text, name.shortName))
            return name.type;
    return std::nullopt;
}

// A type outside the table shows its number: 7 becomes REG_TYPE_7.
std::string typeName(RegType type)
{
    for (const auto& name : typeNames)
        if (name.type == type)
            return std::string(name.full);
    return "REG_TYPE_" + std::to_string(static_cast<std::uint32_t>(type));
}

std::optional<std::vector<std::uint8_t>> encodeData(RegType type, std::string_view data)
{
    switch (type) {
    case RegType::Sz: {
        // A zero inside the text would cut it short for every reader.
        if (data.find('\0') != data.npos)
            return std::nullopt;
        std::vector<std::uint8_t> bytes(data.begin(), data.end());
        // Empty text is therefore stored as a single zero byte, not as no data.
        bytes.push_back(0);
        return bytes;
    }
    case RegType::Dword: {
        const auto number = parseDword(data);
        if (!number)
            return std::nullopt;
        // Lowest byte first, the order littleEndian32 reads back: 42 is stored as 2a 00 00 00.
        return std::vector<std::uint8_t>{
            static_cast<std::uint8_t>(*number), static_cast<std::uint8_t>(*number >> 8),
            static_cast<std::uint8_t>(*number >> 16), static_cast<std::uint8_t>(*number >> 24)};
    }
    case RegType::Binary:
        return parseHex(data);
    }
    // Reached for a type outside the three cases; callers see it as malformed data.
    return std::nullopt;
}

bool isPlainString(const std::vector<std::uint8_t>& data)
{
    // Empty data and "ab" with or without one final zero pass. A zero before the last byte fails,
    // and so do two zeros at the end.
    const auto zero = std::find(data.begin(), data.end(), std::uint8_t{0});
    return zero == data.end() || zero + 1 == data.end();
}

std::string queryLine(const platform::RegValue& value)
{
    const std::string name = value.name.empty() ? "(Default)" : value.name;
    return "    " + name + "    " + typeName(value.type) + "    " + displayData(value);
}

} // namespace ostrelreg
