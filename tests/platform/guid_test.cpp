/*
 * Checks that GUID text and its 16 bytes convert both ways, and that text of the wrong form gives
 * no value.
 */
#include <gtest/gtest.h>

#include "platform/guid.h"

using platform::Guid;

TEST(GuidTest, RoundTripsRegistryFormAndByteLayout)
{
    auto g = Guid::parse("{0306a6a8-B224-11D2-99E5-0000E8D8C722}");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->toString(), "{0306A6A8-B224-11D2-99E5-0000E8D8C722}");
    auto b = g->bytes();
    // The first three fields are stored low byte first, so 0306A6A8 becomes A8 A6 06 03, while the
    // last eight bytes keep the order of the text.
    const std::uint8_t expected[16] = {0xA8, 0xA6, 0x06, 0x03, 0x24, 0xB2, 0xD2, 0x11,
                                       0x99, 0xE5, 0x00, 0x00, 0xE8, 0xD8, 0xC7, 0x22};
    EXPECT_TRUE(std::equal(b.begin(), b.end(), expected));
    EXPECT_EQ(Guid::fromBytes(b), *g);
    EXPECT_EQ(Guid::parse("0306A6A8-B224-11D2-99E5-0000E8D8C722"), g);
}

TEST(GuidTest, RejectsMalformedText)
{
    for (const char* text :
         {"", "{}", "{0306A6A8-B224-11D2-99E5-0000E8D8C72}", "{0306A6A8-B224-11D2-99E5-0000E8D8C72G}",
          "{0306A6A8+B224-11D2-99E5-0000E8D8C722}", "{0306A6A8-B224-11D2-99E50-000E8D8C722}",
          "(0306A6A8-B224-11D2-99E5-0000E8D8C722)"}) {
        EXPECT_FALSE(Guid::parse(text)) << text;
    }
}
