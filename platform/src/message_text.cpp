/*
 * Quotes text for a message: cuts it to a byte limit without splitting a UTF-8 character and
 * writes control bytes as hex escapes.
 */
#include "platform/message_text.h"

namespace platform {
namespace {

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

std::string quoteForMessage(std::string_view text, std::size_t limit)
{
    std::string_view shown = text;
    if (shown.size() > limit) {
        std::size_t end = limit;
        // Backs up while the first byte left out continues a character: "aé" (61 C3 A9) with limit
        // 2 ends at 1.
        while (end > 0 && isContinuationByte(text[end]))
            --end;
        shown = text.substr(0, end);
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string result = "\"";
    for (const char c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            result += "\\x";
            result += digits[byte >> 4];
            result += digits[byte & 0x0F];
        } else {
            result += c;
        }
    }
    result += '"';
    if (shown.size() < text.size())
        result += "...";
    return result;
}

} // namespace platform
