// The game-text translator: tags read into elements and written back, item ids and commands.
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/gameui/richtext/richtext_test_util.h"
#include "ui/gameui/richtext/translator.h"

namespace {

using richtext_test::U16;

// Feeds game text to the translator, checks the element each tag becomes, then writes the element
// back and compares the text. The fixture first sets the UTF-8 code page and routes log lines to
// the capture, because both conversion directions and the logging check depend on them. Larger
// tests are tables of cases run in a loop. The remaining ones cover colours, CJK text,
// unconvertible units, item ids, slash commands and oversized input. The translator is a
// process-wide instance, so results of one call can still be visible in a later one.
class TranslatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected texts below are UTF-8 bytes, so this has to come before the first
        // conversion.
        SLOSetCodePage("UTF-8");
        SSetLogSink(richtext_test::CaptureLines());
        richtext_test::LogLines().clear();
    }
    void TearDown() override { SSetLogSink(nullptr); }

    // Bound to the shared instance, so state left by one test is still there in the next.
    SUITranslator& t = SUITranslator::Instance();
};

struct TagCase {
    const char* text;
    uint32_t elemType;
    uint32_t kind;
    uint32_t ids[6];
    const char* written;  // with the marker bytes stripped; null: the writer gives nothing
};

// An id list shorter than six is zero-filled by the initializer, so ids a row does not list are
// checked to be 0. An "I" tag is written back as "CI" with its last two ids and its colour as 0,
// and in the "P" row the bad third field also discards the fourth, although 4 is a valid number.
TEST_F(TranslatorTest, TagsReadAndWriteBack)
{
    const TagCase cases[] = {
        {"<M=1f>", SLOET_IMAGE, SLOGOT_MAP, {0x1f}, "M=1f"},
        {"<CI=1|2|3|4|5|6>", SLOET_IMAGE, SLOGOT_ITEM, {1, 2, 3, 4, 5, 6}, "CI=1|2|3|4|5|6|ff000000"},
        {"<I=a|b|c|d>", SLOET_IMAGE, SLOGOT_ITEM, {0xa, 0xb, 0xc, 0xd}, "CI=a|b|c|d|0|0|0"},
        {"<M=80000000>", SLOET_IMAGE, SLOGOT_MAP, {0}, "M=0"},
        {"<M=-2>", SLOET_IMAGE, SLOGOT_MAP, {0xfffffffe}, "M=fffffffe"},
        {"<ACH=80000000>", SLOET_IMAGE, SLOGOT_ACHIEVEMENT, {0x80000000}, "ACH=80000000"},
        // Game text reads "S" as hexadecimal; chat label commands read it as decimal.
        {"<S=10>", SLOET_IMAGE, SLOGOT_SKILL, {0x10}, "S=10"},
        {"< C= 7|8>", SLOET_IMAGE, SLOGOT_COUNTENANCE, {7, 8}, "C=7|8"},
        {"<P=1|2|zz|4>", SLOET_IMAGE, SLOGOT_POSITION, {1, 2}, "P=1|2|0|0"},
        {"<C3=1|2|3>", SLOET_IMAGE, SLOGOT_COM3, {1, 2, 3}, "C3=1|2|3"},
        {"<C2C=1|2|hi|ignored>", SLOET_IMAGE, SLOGOT_COM2C, {1, 2}, "C2C=1|2|hi"},
        {"<C1CD=5||desc>", SLOET_IMAGE, SLOGOT_COM1CD, {5}, "C1CD=5||"},
        {"<C1CD=5|c|d>", SLOET_IMAGE, SLOGOT_COM1CD, {5}, "C1CD=5|c|d"},
        {"<REP=1|2|3|4|name|who>", SLOET_IMAGE, SLOGOT_REPLAY, {1, 2, 3, 4}, "REP=1|2|3|4|name|who"},
        {"<CR=1|2|3|ff00|beast>", SLOET_IMAGE, SLOGOT_CREATURE, {1, 2, 3}, "CR=1|2|3|ff00|beast"},
        {"<V=9|clip>", SLOET_IMAGE, SLOGOT_VOICE, {9}, "V=9|clip"},
        // Players and unknown tags write as empty text.
        {"<PL=3|Bob>", SLOET_IMAGE, SLOGOT_PLAYER, {3}, nullptr},
        {"<XX=5>", SLOET_TEXT, SLOGOT_NOTHING, {0}, ""},
        {"<M=>", SLOET_TEXT, SLOGOT_NOTHING, {0}, "<M=>"},
        {"<M", SLOET_TEXT, SLOGOT_NOTHING, {0}, "<M"},
        {"M=1f", SLOET_TEXT, SLOGOT_NOTHING, {0}, "M=1f"},
    };
    for (const TagCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Copied by value, so the later calls on the translator cannot change the element under
        // test.
        SLOElemInfo e = t.TextToElemInfo(c.text);
        EXPECT_EQ(e.GetElemType(), c.elemType);
        EXPECT_EQ(e.GetGameObjType(), c.kind);
        for (uint32_t i = 0; i < 6; ++i)
            EXPECT_EQ(e.GetGameObjIdByIdx(i), c.ids[i]) << i;
        // The byte 0xFF never occurs in valid UTF-8, so as a marker it cannot be confused with the
        // content.
        std::string out = t.ElemInfoToText(e, '\xFF');
        if (!c.written)
            EXPECT_EQ(out, "");
        else if (c.kind == SLOGOT_NOTHING)
            EXPECT_EQ(out, c.written);
        else
            EXPECT_EQ(out, "\xFF" + std::string(c.written) + "\xFF");
    }
}

TEST_F(TranslatorTest, ColourRowsDefaultToBlackAndTextFieldsGoToTheirStrings)
{
    SLOElemInfo e = t.TextToElemInfo("<CI=1|2|3|4|5|6>");
    // The tag has six ids and no colour field, so opaque black stands in: alpha ff, the other
    // channels 0.
    EXPECT_EQ(e.Get16HexColor(), 0xFF000000u);
    for (const SLOColor& c : e.m_Colors.m_Corners) {
        EXPECT_EQ(c.r, 0.0f);
        EXPECT_EQ(c.a, 1.0f);
    }
    e = t.TextToElemInfo("<PL=3|Bob>");
    EXPECT_EQ(U16(e.m_Description), u"Bob");
    EXPECT_EQ(t.GetAnsiDescription(e), "Bob");
    // The empty field after 5 ends the reading, so "desc" reaches neither string.
    e = t.TextToElemInfo("<C1CD=5||desc>");
    EXPECT_TRUE(e.m_Content.Empty());
    EXPECT_TRUE(e.m_Description.Empty());
    e = t.TextToElemInfo("<XX=5>");
    EXPECT_TRUE(e.m_Content.Empty());
}

TEST_F(TranslatorTest, ContentUnitsAndCjkRoundTrip)
{
    // Four characters of three UTF-8 bytes each; the counts below are in UTF-16 units, so 4 and
    // not 12.
    const char* cjk = "\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C";
    SLOElemInfo& e = t.TextToElemInfo(cjk);
    EXPECT_EQ(U16(e.m_Content), u"\u4f60\u597d\u4e16\u754c");
    EXPECT_EQ(t.GetElemInfoUIntCount(e), 4);
    EXPECT_EQ(t.ElemInfoToUIntByIdx(e, 1), 0x597d);
    // Index 4 is one past the last unit and yields 0.
    EXPECT_EQ(t.ElemInfoToUIntByIdx(e, 4), 0);
    EXPECT_EQ(t.ElemInfoToText(e, '\xFF'), cjk);
    // e is a reference, so this assigns into the element returned by the first call and does not
    // rebind e.
    e = t.TextToElemInfo("<V=1|\xE4\xBD\xA0\xE5\xA5\xBD>");
    EXPECT_EQ(t.ElemInfoToText(e, '\xFF'), "\xFFV=1|\xE4\xBD\xA0\xE5\xA5\xBD\xFF");
}

TEST_F(TranslatorTest, UnconvertibleUnitCutsTheWrittenText)
{
    SLOElemInfo e;
    // 0xD800 is a lone high surrogate, which has no UTF-8 form. Output stops there, so the valid
    // "c" after it is lost too.
    const uint16_t units[] = {'a', 'b', 0xD800, 'c'};
    e.m_Content.Assign(units, 4);
    EXPECT_EQ(t.GetAnsiContext(e), "ab");
    // SetUp emptied the list, so a line here comes from this test.
    EXPECT_FALSE(richtext_test::LogLines().empty());
}

// Item fields are hexadecimal and default to -1; a bad first field leaves all four at -1, even
// when the second is valid.
TEST_F(TranslatorTest, ItemTypesAndCommands)
{
    struct ItemCase {
        const char* text;
        int32_t f[4];
    } items[] = {
        {"1|2", {1, 2, -1, -1}},
        {"a|b|c|ff", {0xa, 0xb, 0xc, 0xff}},
        {"", {-1, -1, -1, -1}},
        {"x|1", {-1, -1, -1, -1}},
    };
    for (const ItemCase& c : items) {
        SCOPED_TRACE(c.text);
        SUITranslator::SItemType& it = t.ParseItemType(c.text);
        EXPECT_EQ(it.m_Genre, c.f[0]);
        EXPECT_EQ(it.m_Detail, c.f[1]);
        EXPECT_EQ(it.m_Particular, c.f[2]);
        EXPECT_EQ(it.m_Level, c.f[3]);
    }
    struct CommandCase {
        const char* text;
        int32_t n;
        const char* command;
        const char* param;
    } commands[] = {
        {"/say hello world", 2, "say", "hello"},
        {"/who", 1, "who", ""},
        {"/", -1, "", ""},
        {"", -1, "", ""},
        {"say hi", 0, "", ""},
    };
    for (const CommandCase& c : commands) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(t.ParseCommand(c.text), c.n);
        EXPECT_EQ(t.GetCommand(), c.command);
        EXPECT_EQ(t.GetParam(), c.param);
    }
    t.ParseCommand("/say hello");
    // An overlong text returns 0 and leaves the command of the previous call in place.
    EXPECT_EQ(t.ParseCommand(std::string(256, 'x').c_str()), 0);
    EXPECT_EQ(t.GetCommand(), "say");
}

TEST_F(TranslatorTest, LongAndBrokenValuesGivePartialResults)
{
    std::string big = "<V=1|" + std::string(65536, 'a') + ">";
    SLOElemInfo& e = t.TextToElemInfo(big.c_str());
    EXPECT_EQ(e.GetGameObjType(), SLOGOT_VOICE);
    // The 65536 letters are cut to 255 units, while the tag is still recognised as a voice.
    EXPECT_EQ(e.m_Content.Length(), 255u);
    std::string longTag = "<" + std::string(300, 'T') + "=1>";
    // A tag name of 300 letters is not matched, so the input counts as text.
    EXPECT_EQ(t.TextToElemInfo(longTag.c_str()).GetElemType(), SLOET_TEXT);
    // These bytes are not valid UTF-8: the content stays empty, but the element keeps its type.
    SLOElemInfo& bad = t.TextToElemInfo("<V=1|\xFF\xFE>");
    EXPECT_EQ(bad.GetGameObjType(), SLOGOT_VOICE);
    EXPECT_TRUE(bad.m_Content.Empty());
}

}  // namespace
