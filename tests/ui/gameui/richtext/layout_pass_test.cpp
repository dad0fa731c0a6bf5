// Tests of the rich-text layout pass and its size queries, over the fixed-metric render.
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/gameui/richtext/richtext_test_util.h"

namespace richtext_test {
namespace {

using LayoutPassTest = LayoutFixture;

// Checks where the layout pass puts runs and pictures, what the size queries answer, and that the
// pass ends on extreme input. OneSeg wraps elements in one left-aligned Seg; a test loads such
// markup and reads the rectangles from Elems. Load runs the pass, but a later change such as
// SetLayoutWidth shows only after Update. Expected numbers come from 10-pixel advances and
// 12-pixel lines at the default size, so a width of 100 holds ten characters.
std::string OneSeg(const std::string& layoutAttrs, const std::string& segAttrs, const std::string& elems)
{
    return "<Layout " + layoutAttrs + "><Seg tha=left " + segAttrs + ">" + elems + "</Seg></Layout>";
}

TEST_F(LayoutPassTest, LongRunWrapsIntoPiecesThatMergeAgain)
{
    Load(OneSeg("w=100", "", "<E t=text>abcdefghijklmno</E>"));
    std::vector<SLOElemInfo> v = Elems();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(U16(v[0].m_Content), u"abcdefghij");
    EXPECT_EQ(U16(v[1].m_Content), u"klmno");
    EXPECT_EQ(v[0].m_Rect, (SLORect{0, 0, 100, 12}));
    EXPECT_EQ(v[1].m_Rect, (SLORect{0, 12, 50, 12}));
    EXPECT_EQ(v[1].m_LineRect, (SLORect{0, 12, 50, 12}));
    EXPECT_EQ(m_Layout->GetLength(), 15u);

    m_Layout->Update();
    EXPECT_EQ(Elems().size(), 2u) << "split again the same way, not split further";
    // At 200 the fifteen characters fit in one line, and the two pieces become one run again.
    m_Layout->SetLayoutWidth(200);
    m_Layout->Update();
    v = Elems();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(U16(v[0].m_Content), u"abcdefghijklmno");
    // With true the width is that of the content, 15 x 10; with false it is the page's.
    EXPECT_EQ(m_Layout->GetContentRect(true), (SLORect{0, 0, 150, 12}));
    EXPECT_EQ(m_Layout->GetContentRect(false), (SLORect{0, 0, 200, 12}));
}

// A line parts between words: a word that does not fit moves whole to the next line, spaces hang
// at the line's end, and only a word longer than a line, or ideographs, part anywhere.
TEST_F(LayoutPassTest, LinesBreakBetweenWords)
{
    // A hyphen or comma gives no place to break, so "one-two,three" counts as one word and is cut
    // after ten characters. In the last case "ab " and seven ideographs fill the line, 3 + 7 = 10.
    struct Case {
        const char* elems;
        std::vector<std::u16string> lines;
    } cases[] = {
        {"<E t=text>hello world again</E>", {u"hello ", u"world ", u"again"}},
        {"<E t=text>abcdefghij klm</E>", {u"abcdefghij ", u"klm"}},
        {"<E t=text>abcdefghij   </E>", {u"abcdefghij   "}},
        {"<E t=text>ab abcdefghijklmno</E>", {u"ab ", u"abcdefghij", u"klmno"}},
        {"<E t=text>Guide: </E><E t=text c=255,0,0>welcome</E>", {u"Guide: ", u"welcome"}},
        {"<E t=text>one-two,three</E>", {u"one-two,th", u"ree"}},
        {"<E t=text>ab 一二三四五六七八九</E>", {u"ab 一二三四五六七", u"八九"}},
    };
    for (const Case& c : cases) {
        Load(OneSeg("w=100", "", c.elems));
        std::vector<std::u16string> lines;
        int32_t lastY = -1;
        for (const SLOElemInfo& e : Elems()) {
            // A line may hold several elements, so they are grouped by y. The -1 matches no
            // element here, so the first one opens a line before lines.back() is used.
            if (e.m_Rect.y != lastY)
                lines.emplace_back();
            lastY = e.m_Rect.y;
            lines.back() += U16(e.m_Content);
            EXPECT_LE(e.m_Rect.x + e.m_Rect.w, 100) << c.elems << ": hung spaces take no room";
        }
        EXPECT_EQ(lines, c.lines) << c.elems;
    }
}

TEST_F(LayoutPassTest, NewlinesAndLineEndMarker)
{
    for (uint32_t multi : {0u, 1u}) {
        m_Layout->SetMultiLine(multi);
        Load(OneSeg("w=100", "", "<E t=text>a\nb</E>"));
        std::vector<SLOElemInfo> v = Elems();
        ASSERT_EQ(v.size(), 2u) << multi;
        // The newline takes 10 pixels like a letter, so "a" with it is 20 wide.
        EXPECT_EQ(v[0].m_Rect, (SLORect{0, 0, 20, 12})) << multi;
        EXPECT_EQ(v[1].m_Rect, (SLORect{0, 12, 10, 12})) << multi;

        Load(OneSeg("w=100", "", "<E t=text>ab\n</E>"));
        v = Elems();
        ASSERT_EQ(v.size(), multi ? 2u : 1u);
        // Two letters and the newline; the line-end marker adds nothing to the length.
        EXPECT_EQ(m_Layout->GetLength(), 3u);
        if (multi) {
            EXPECT_EQ(v[1].m_ElemType, SLOET_LINEEND);
            EXPECT_EQ(v[1].m_Rect.y, 12) << "the marker starts a new last line";
            m_Layout->Update();
            EXPECT_EQ(Elems().size(), 2u) << "one marker, however many passes";
        }
    }
}

TEST_F(LayoutPassTest, Pictures)
{
    m_Render.SetImage("set:a image:b", 16, 14);
    // Only the width is brought from 150 to 100; the height stays 20, so the picture's proportions
    // change.
    Load(OneSeg("w=100", "", "<P t=pic pw=150 ph=20>x</P>"));
    EXPECT_EQ(Elems()[0].m_Rect, (SLORect{0, 0, 100, 20})) << "stretched to the page on an empty line";

    Load(OneSeg("w=100", "", "<E t=text>ab</E><P t=pic pw=150 ph=20>x</P>"));
    std::vector<SLOElemInfo> v = Elems();
    EXPECT_EQ(v[0].m_Rect, (SLORect{0, 0, 20, 12}));
    EXPECT_EQ(v[1].m_Rect, (SLORect{0, 12, 100, 20})) << "moved below the text";

    Load(OneSeg("w=100", "", "<E t=text>ab</E><P t=pic>set:a image:b</P><E t=text tva=center>c</E>"));
    v = Elems();
    EXPECT_EQ(v[0].m_Rect, (SLORect{0, 2, 20, 12})) << "bottom aligned in a 14 px line";
    EXPECT_EQ(v[1].m_Rect, (SLORect{20, 0, 16, 14}));
    EXPECT_EQ(v[2].m_Rect, (SLORect{36, 1, 10, 12}));
    // One for each of the three pictures loaded so far in this test.
    EXPECT_EQ(m_Render.m_Preloads, 3);

    // A page margin rules out the fitting seen above, and the text behind the picture stays
    // unplaced too.
    Load(OneSeg("w=100 ml=5", "", "<P t=pic pw=150 ph=20>x</P><E t=text>a</E>"));
    v = Elems();
    EXPECT_EQ(v[0].m_Rect, (SLORect{0, 0, 0, 0})) << "too wide, and the page has margins: not placed";
    EXPECT_EQ(v[1].m_Rect, (SLORect{0, 0, 0, 0}));
}

TEST_F(LayoutPassTest, HorizontalAlignment)
{
    // The free space is 101 - 30 = 71. Right uses all of it, center the half rounded down, 35, and
    // justify is placed like center.
    const struct {
        const char* tha;
        int x;
    } cases[] = {{"left", 0}, {"right", 71}, {"center", 35}, {"justify", 35}};
    for (const auto& c : cases) {
        Load("<Layout w=101><Seg tha=" + std::string(c.tha) + "><E t=text>abc</E></Seg></Layout>");
        EXPECT_EQ(Elems()[0].m_Rect.x, c.x) << c.tha;
    }
    Load("<Layout w=300><Seg tha=right sw=100><E t=text>abc</E></Seg></Layout>");
    EXPECT_EQ(Elems()[0].m_Rect.x, 70) << "aligned within the Seg width";
}

TEST_F(LayoutPassTest, MarginsFlowAndSegWidth)
{
    Load(OneSeg("w=100 ml=5 mt=3", "", "<E t=text>ab</E>"));
    EXPECT_EQ(Elems()[0].m_Rect, (SLORect{5, 3, 20, 12}));

    // The flow of one Seg decides where the next begins: with none it goes on in the same line,
    // behind "ab" at x 20, while left and wrap send it to a new line.
    const struct {
        const char* flow;
        SLORect second;
    } cases[] = {{"none", {20, 0, 20, 12}}, {"left", {0, 12, 20, 12}}, {"wrap", {0, 12, 20, 12}}};
    for (const auto& c : cases) {
        Load("<Layout w=100><Seg tha=left f=" + std::string(c.flow) + "><E t=text>ab</E></Seg>" +
             "<Seg tha=left><E t=text>cd</E></Seg></Layout>");
        EXPECT_EQ(Elems()[1].m_Rect, c.second) << c.flow;
    }

    // The Seg's 50 pixels set the break, not the page's 100, so five characters fit.
    Load(OneSeg("w=100", "sw=50", "<E t=text>abcdefgh</E>"));
    std::vector<SLOElemInfo> v = Elems();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(U16(v[0].m_Content), u"abcde");
}

TEST_F(LayoutPassTest, EmptyDocumentsAndQueries)
{
    EXPECT_EQ(m_Layout->GetLength(), 0u);
    EXPECT_FALSE(m_Layout->HasContent());
    // With nothing placed, the height is the bottom margin alone; the top margin of 3 is not
    // counted.
    Load("<Layout w=100 mt=3 mb=7></Layout>");
    EXPECT_EQ(m_Layout->GetContentRect(true).h, 7);
    Load(OneSeg("w=100 mt=3 mb=7", "", ""));
    EXPECT_EQ(m_Layout->GetLength(), 0u);
    EXPECT_FALSE(m_Layout->HasContent());
    EXPECT_EQ(m_Layout->GetContentRect(true).h, 7);
    EXPECT_EQ(m_Layout->GetFullRect().w, 100);

    Load(OneSeg("w=100", "", "<E t=text>ab</E><E t=text gt=item>cd</E>"));
    EXPECT_TRUE(m_Layout->HasContent());
    SLOElemInfo picked;
    // The item run covers x 20 to 40. The point at 20 below lies on the border of both runs and
    // picks neither.
    EXPECT_TRUE(m_Layout->PickElem(25, 5, picked));
    EXPECT_EQ(U16(picked.m_Content), u"cd");
    EXPECT_FALSE(m_Layout->PickElem(20, 5, picked)) << "edges are outside";
    EXPECT_GT(m_Layout->GetMemBytes(), sizeof(SLayout));

    // The text is changed in place, so it has to be a writable array. A doubled backslash is no
    // escape: the first stays, and the second forms a newline with the n.
    char text[] = "a\\nb\\\\n";
    m_Layout->ConvertLineBreaks(text);
    EXPECT_STREQ(text, "a\nb\\\n");
}

// Pages with no room, and sizes at the edge of the integers, end the pass.
TEST_F(LayoutPassTest, PassAlwaysEnds)
{
    const std::string cases[] = {
        OneSeg("w=100 h=5", "", "<E t=text>abc</E>"),
        OneSeg("w=100", "fs=200", "<E t=text>abc</E><E t=text>\n\n</E>"),
        OneSeg("w=2147483647 h=2147483647 ml=2147483647", "", "<E t=text>abc</E><P t=pic pw=2147483647>x</P>"),
        OneSeg("w=20000", "f=right", "<E t=text>abc\nd</E>"),
        "<Layout w=30><Seg tha=center f=left><E t=text>abcdefg</E></Seg><Seg tha=right f=wrap>"
        "<P t=pic pw=7 ph=300>x</P></Seg><Seg tha=left><E t=text le=250>xyz</E></Seg></Layout>",
        OneSeg("w=0", "", "<E t=text>abc</E>"),
    };
    for (const std::string& markup : cases) {
        // Loading twice also runs the pass over a layout that already holds a result.
        Load(markup);
        Load(markup);
        EXPECT_FALSE(m_Layout->IsDirty());
    }
    // A run longer than 51,199 units is cut like any other.
    std::string run(52000, 'x');
    Load(OneSeg("w=1000 h=1000000", "", "<E t=text>" + run + "</E>"));
    std::vector<SLOElemInfo> v = Elems();
    // A line holds 1000 / 10 = 100 characters, so 52000 need 520 lines, the last at y 519 x 12 =
    // 6228.
    ASSERT_EQ(v.size(), 520u);
    EXPECT_EQ(v.back().m_Rect, (SLORect{0, 519 * 12, 1000, 12}));
    EXPECT_EQ(m_Layout->GetLength(), 52000u);
}

}  // namespace
}  // namespace richtext_test
