/*
 * Converts registry data between bytes and text: hex pairs in both directions, and 32-bit numbers
 * from text. The two parsers work left to right and give nullopt at the first character that does
 * not fit, never a partial result.
 */
#include "hex_codec.h"

#include "platform/ascii.h"

namespace ostrelreg {
namespace {

bool isSeparator(char c)
{
    return c == ' ' || c == '\t' || c == ',';
}

} // namespace

std::optional<std::vector<std::uint8_t>> parseHex(std::string_view text)
{
    std::vector<std::uint8_t> bytes;
    std::size_t i = 0;
    while (i < text.size()) {
        // Separators are skipped only where a byte could start, so leading, trailing and repeated
        // ones are accepted: " 0a,,ff " is two bytes.
        if (isSeparator(text[i])) {
            ++i;
            continue;
        }
        // A byte is two digits inside one group: "0a f" and "0 a" are refused, not guessed at.
        if (i + 1 >= text.size())
            return std::nullopt;
        const int high = platform::hexDigitValue(text[i]);
        const int low = platform::hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
        i += 2;
    }
    return bytes;
}

std::string formatHex(std::span<const std::uint8_t> bytes, std::string_view separator)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    // Counts one separator too many, as none follows the last byte: three bytes with "," reserve 9
    // characters and use 8.
    text.reserve(bytes.size() * (2 + separator.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += separator;
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0f];
    }
    return text;
}

std::optional<std::uint32_t> parseDword(std::string_view text)
{
    unsigned base = 10;
    // A bare "0x" is too short to count as a prefix, so it is read as decimal and refused at the
    // x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        const int digit = platform::hexDigitValue(c);
        // Hex digits are refused in decimal text: "2A" needs its 0x.
        if (digit < 0 || static_cast<unsigned>(digit) >= base)
            return std::nullopt;
        value = value * base + static_cast<unsigned>(digit);
        // Checked after each digit, so `value` is at most 0xFFFFFFFF before the next step and the
        // 64-bit product cannot overflow. 4294967295 passes and 4294967296 is refused.
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace ostrelreg
