// Tests of character-set conversion between GBK, UTF-8 and UTF-16LE.
#include "system/codepage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The same text in both encodings, 4 bytes in GBK and 6 in UTF-8; the lengths and room sizes in
// the tests follow from these.
const char kGbkNiHao[] = "\xC4\xE3\xBA\xC3";
const char kUtf8NiHao[] = "\xE4\xBD\xA0\xE5\xA5\xBD";

TEST(CodePage, GbkToUtf8NeedsRoomForTheTerminator) {
    char out[16];
    // Filled with a non-zero byte, so the zero found at out[6] must come from the conversion.
    memset(out, 'x', sizeof(out));
    ASSERT_EQ(SConvertToUTF8(kGbkNiHao, 4, out, 7, "gbk"), 6);
    EXPECT_EQ(std::string(out, 6), kUtf8NiHao);
    EXPECT_EQ(out[6], 0);
    // Six bytes hold the text but not its terminator, and the result is an error rather than a cut
    // text.
    EXPECT_EQ(SConvertToUTF8(kGbkNiHao, 4, out, 6, "gbk"), -1);
    EXPECT_EQ(SConvertToUTF8(kGbkNiHao, 4, out, 7, "GBK"), 6);
}

TEST(CodePage, Failures) {
    char out[32];
    uint16_t wide[16];
    struct Case {
        const char* name;
        int result;
    } cases[] = {
        {"incomplete gbk", SConvertToUTF8("\xC4", 1, out, sizeof(out), "gbk")},
        {"invalid utf-8", SConvertFromUTF8("\xFF\xFE", 2, out, sizeof(out), "gbk")},
        {"not representable in gbk", SConvertFromUTF8("\xF0\x9F\x98\x80", 4, out, sizeof(out), "gbk")},
        {"unknown charset", SConvertToUTF8("a", 1, out, sizeof(out), "no-such-charset")},
        {"negative length", SConvertToUTF8("a", -1, out, sizeof(out), "gbk")},
        {"no destination", SConvertToUTF8("a", 1, nullptr, 8, "gbk")},
        {"zero destination", SConvertToUTF8("a", 1, out, 0, "gbk")},
        {"utf-16 without room for the zero unit", SConvertToUTF16LE(kGbkNiHao, 4, wide, 5, "gbk")},
        {"utf-16 output without the zero unit", SConvertToUTF16LE(kGbkNiHao, 4, wide, 4, "gbk")},
    };
    // The calls ran while the table was built and shared the same buffers, so only their results
    // can be compared here.
    for (const Case& c : cases) EXPECT_EQ(c.result, -1) << c.name;
}

TEST(CodePage, RoundTrips) {
    char out[32];
    ASSERT_EQ(SConvertFromUTF8(kUtf8NiHao, 6, out, 5, "gbk"), 4);
    EXPECT_STREQ(out, kGbkNiHao);
    ASSERT_EQ(SConvertToUTF8("", 0, out, 1, "gbk"), 0);
    EXPECT_EQ(out[0], 0);

    uint16_t wide[8];
    memset(wide, 0xFF, sizeof(wide));
    // Room and result are in bytes: 4 for two units, plus 2 for the zero unit that the result
    // leaves out.
    ASSERT_EQ(SConvertToUTF16LE(kGbkNiHao, 4, wide, 6, "gbk"), 4);
    unsigned char bytes[6];
    memcpy(bytes, wide, 6);
    // Compared byte by byte, low byte first, so the check does not depend on the host's byte
    // order.
    const unsigned char expect[6] = {0x60, 0x4F, 0x7D, 0x59, 0, 0};
    EXPECT_EQ(memcmp(bytes, expect, 6), 0);
    EXPECT_EQ(SConvertToUTF16(kGbkNiHao, 4, wide, sizeof(wide), "gbk"), 4);

    // The input length here counts 16-bit units, not bytes.
    ASSERT_EQ(SConvertFromUTF16LE(wide, 2, out, sizeof(out), "utf-8"), 6);
    EXPECT_STREQ(out, kUtf8NiHao);
    ASSERT_EQ(SConvertFromUTF16LE(wide, 2, out, 5, "gbk"), 4);
    EXPECT_STREQ(out, kGbkNiHao);
    EXPECT_EQ(SConvertFromUTF16LE(wide, 2, out, 4, "gbk"), -1);
}

}  // namespace

TEST(CodePage, Utf16PrefixKeepsWhatConvertedBeforeABadSequence) {
    uint16_t wide[8];
    bool complete = true;
    // The literal is split because "c" and "d" are hex digits and would otherwise be read as part
    // of the \xFF escape.
    ASSERT_EQ(SConvertToUTF16LEPrefix("ab\xFF" "cd", 5, wide, sizeof(wide), "utf-8", &complete), 4);
    EXPECT_FALSE(complete);
    EXPECT_EQ(wide[0], 'a');
    EXPECT_EQ(wide[1], 'b');
    EXPECT_EQ(wide[2], 0);
    // Six bytes hold two units and the zero unit, so "c" is dropped and 4 is returned.
    ASSERT_EQ(SConvertToUTF16LEPrefix("abc", 3, wide, 6, "utf-8", &complete), 4);
    EXPECT_FALSE(complete) << "output cut where the room ends";
    ASSERT_EQ(SConvertToUTF16LEPrefix(kGbkNiHao, 4, wide, sizeof(wide), "gbk", &complete), 4);
    // The flag was false after the last call, so this one must have set it.
    EXPECT_TRUE(complete);
    EXPECT_EQ(wide[2], 0);
    // An unknown charset is an error, unlike a bad sequence, which still returns the part before
    // it.
    EXPECT_EQ(SConvertToUTF16LEPrefix("a", 1, wide, sizeof(wide), "no-such-charset", &complete), -1);
}
