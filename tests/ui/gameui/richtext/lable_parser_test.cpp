// The chat label parser: one command per call, decoded by its tag.
#include <gtest/gtest.h>

#include <string>

#include "ui/gameui/richtext/lable_parser.h"

namespace {

// Checks how one chat label command becomes a kind, six numbers and a content string. The parser
// is a shared instance and ParseText hands back its own record, so a reference taken earlier shows
// the result of later calls. The content stays in that record until a command with text replaces
// it.
struct LableCase {
    const char* text;
    int32_t kind;
    uint32_t data[6];
    const char* content;  // null: left as it was
};

TEST(LableParserTest, CommandsByTag)
{
    // The base depends on the tag: "1f" stops after the 1 for I, but is 0x1f for URL.
    const LableCase cases[] = {
        {"<I=1001|2|3|4|5|6>", 1, {1001, 2, 3, 4, 5, 6}, nullptr},
        {"<CT=Hello|FF00FF00|3>", 10, {0xFF00FF00u, 3}, "Hello"},
        {"<C=7>", 0, {7}, nullptr},
        // Chat label commands read "I" and "S" as decimal; game text reads them as hexadecimal.
        {"<S=Slash|10|12>", 8, {10, 12}, "Slash"},
        {"<I=1f|2>", 1, {1}, nullptr},
        {"<M=3|4|Town rest>", 2, {3, 4}, "Town"},
        {"<P=1|-2|3|x>", 5, {1, 0xFFFFFFFEu, 3}, nullptr},
        {"<URL=http://a.b/%s%n|1f|20>", 11, {0x1f, 0x20}, "http://a.b/%s%n"},
        {"<FUN=do(%d)>", 12, {0}, "do(%d)"},
        {"<SND=x>", 9, {0}, nullptr},
        {"<ZZ=1>", -1, {0}, nullptr},
        {"<I1001>", -1, {0}, nullptr},
        {"<I=>", -1, {0}, nullptr},
        {"", -1, {0}, nullptr},
    };
    SUILableParser& p = SUILableParser::Instance();
    for (const LableCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Gives the content a known value, so that a command which leaves it alone shows "before"
        // and not the text of an earlier case.
        p.ParseText("<PL=before>");
        SUILableInfo& info = p.ParseText(c.text);
        EXPECT_EQ(info.m_Type, c.kind);
        for (uint32_t i = 0; i < 6; ++i)
            EXPECT_EQ(info.GetDataAsUInt(i), c.data[i]) << i;
        EXPECT_EQ(info.m_Content, c.content ? c.content : "before");
    }
}

TEST(LableParserTest, IndexesPastTheDataAndContentKeptAcrossCommands)
{
    SUILableParser& p = SUILableParser::Instance();
    SUILableInfo& info = p.ParseText("<I=1|2|3|4|5|-6>");
    // One past the last value gives 0 unsigned but -1 signed.
    EXPECT_EQ(info.GetDataAsUInt(6), 0u);
    EXPECT_EQ(info.GetDataAsInt(6), -1);
    EXPECT_EQ(info.GetDataAsInt(5), -6);
    p.ParseText("<PL=Alice>");
    p.ParseText("<Q=12>");
    EXPECT_EQ(info.m_Type, 6);
    EXPECT_EQ(info.m_Content, "Alice");
}

TEST(LableParserTest, OverlongValuesAreCut)
{
    SUILableParser& p = SUILableParser::Instance();
    std::string big = "<PL=" + std::string(65536, 'a') + ">";
    EXPECT_EQ(p.ParseText(big.c_str()).m_Content.size(), 1023u);
    std::string ct = "<CT=" + std::string(600, 'b') + "|ff|1>";
    SUILableInfo& info = p.ParseText(ct.c_str());
    // CT is cut shorter than PL, and the values behind the cut text are lost: "ff" reads as 0.
    EXPECT_EQ(info.m_Content.size(), 511u);
    EXPECT_EQ(info.m_Type, 10);
    EXPECT_EQ(info.GetDataAsUInt(0), 0u);
}

}  // namespace
