/*
 * Checks how quoteForMessage turns text of any length into one quoted line for a message. At most
 * 60 bytes are shown, a cut is marked by "..." after the closing quote, and control bytes become
 * \x and two hex digits.
 */
#include <gtest/gtest.h>

#include "platform/message_text.h"

TEST(MessageTextTest, QuotesAShortPrefixOnOneLine)
{
    const std::string sixty(60, 'k');
    // "é" is two bytes; placed across the limit it must be dropped whole, not cut in half.
    const std::string straddling = std::string(59, 'k') + "\xC3\xA9" + "tail";
    struct Case {
        const char* name;
        std::string text;
        std::string quoted;
    };
    // The limit counts bytes: 59 letters and the two-byte "é" make 61, so the quote ends after 59.
    const Case cases[] = {
        {"short text as it is", "HKLM\\Software", "\"HKLM\\Software\""},
        {"empty text", "", "\"\""},
        {"exactly the limit", sixty, "\"" + sixty + "\""},
        {"one byte over the limit", sixty + "x", "\"" + sixty + "\"..."},
        {"ten thousand characters", std::string(10000, 'k'), "\"" + sixty + "\"..."},
        {"a character across the limit", straddling, "\"" + std::string(59, 'k') + "\"..."},
        {"line breaks and other control characters", "a\nb\r\x7f", "\"a\\x0ab\\x0d\\x7f\""},
        {"characters beyond ASCII", "Lautst\xC3\xA4rke", "\"Lautst\xC3\xA4rke\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::quoteForMessage(c.text), c.quoted);
    }
}
