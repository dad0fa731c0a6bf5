// Tests of the rich-text markup reader and the element record.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

#include "tests/ui/gameui/richtext/richtext_test_util.h"

namespace richtext_test {
namespace {

// Checks what the markup reader builds from text, how a document grows and loses lines, and how
// element records and strings behave by themselves. Read sets the markup without running the
// layout pass, so the tree is seen as the reader left it; tests that need merged runs or the
// document's length call Update or Load. The reference it returns points into m_Layout, so what it
// shows should be checked before the next Read.
class MarkupTest : public LayoutFixture {
protected:
    const SLayoutRoot& Read(const std::string& markup)
    {
        m_Layout->SetLayoutText(markup.c_str());
        return m_Layout->Root();
    }
    // Steps through the list from its start. The index must be below the element count, which the
    // tests assert first.
    static const SLayoutElement& ElemAt(const SLayoutSeg& seg, size_t i)
    {
        auto it = seg.m_Elems.begin();
        std::advance(it, i);
        return *it;
    }
};

TEST(RichTextHash, AttributeNames)
{
    // The hash multiplies by 31 and adds the next character: "fs" is 102 x 31 + 115 = 3277. Names
    // that differ only in a last digit are neighbours, so id0 and id5 lie 5 apart.
    const struct {
        const char* name;
        uint32_t hash;
    } cases[] = {{"t", 116}, {"tva", 115231}, {"fs", 3277}, {"id0", 104053}, {"id5", 104058}, {"ph", 3576}};
    for (const auto& c : cases)
        EXPECT_EQ(SLOHashName(c.name), c.hash) << c.name;
}

TEST_F(MarkupTest, DocumentShapes)
{
    // A Layout without w is 2000 wide, while a w that is no number gives 0. Without the Layout's
    // closing tag the Seg is lost, yet the width of 7 has been read.
    const struct {
        const char* what;
        const char* markup;
        size_t segs;
        int32_t width;
    } cases[] = {
        {"one empty left Seg", "<Layout w=100><Seg tha=left></Seg></Layout>", 1, 100},
        {"first Seg without attributes and no white space", "<Layout><Seg><E>hi</E></Seg></Layout>", 0, 2000},
        {"not a number", "<Layout w=x><Seg tha=left></Seg></Layout>", 1, 0},
        {"caseless Seg tags", "<Layout w=5><SEG tha=left></seg><sEg tha=left></SeG></Layout>", 2, 5},
        {"closing tag followed by a newline", "<Layout w=7><Seg tha=left></Seg></Layout>\n", 1, 7},
        {"Seg closing tag taken as the Layout's", "<Layout w=7><Seg tha=left></Seg>", 0, 7},
        {"no markup", "plain text", 0, 2000},
        {"empty", "", 0, 2000},
    };
    for (const auto& c : cases) {
        const SLayoutRoot& root = Read(c.markup);
        EXPECT_EQ(root.m_Segs.size(), c.segs) << c.what;
        EXPECT_EQ(root.m_Width, c.width) << c.what;
        // Some cases yield no Seg, and front() on an empty list is undefined.
        if (!root.m_Segs.empty()) {
            EXPECT_TRUE(root.m_Segs.front().m_Elems.empty()) << c.what;
        }
    }
    // A negative margin is held at 0.
    EXPECT_EQ(Read("<Layout w=10 mt=-4 ml=3 cfl=true><Seg tha=left></Seg></Layout>").m_MarginTop, 0);
    EXPECT_EQ(m_Layout->Root().m_MarginLeft, 3);
    EXPECT_TRUE(m_Layout->Root().m_Clip);
}

TEST_F(MarkupTest, SegAttributesAndInheritance)
{
    const SLayoutRoot& root = Read(
        "<Layout w=300><Seg tha=right fs=20 ff=Song fgt=bordered le=3>"
        "<E t=text>a</E><E t=text fs=12 le=1 fgt=shadowed ff=Hei>b</E></Seg></Layout>");
    ASSERT_EQ(root.m_Segs.size(), 1u);
    const SLayoutSeg& seg = root.m_Segs.front();
    EXPECT_EQ(seg.m_HAlign, SLOHA_RIGHT);
    ASSERT_EQ(seg.m_Elems.size(), 2u);
    // The first element names no font attributes and takes the Seg's; the second overrides all
    // four of them.
    const SLayoutElement& a = ElemAt(seg, 0);
    const SLayoutElement& b = ElemAt(seg, 1);
    EXPECT_EQ(a.m_FontSize, 20);
    EXPECT_STREQ(a.m_FontFace, "Song");
    EXPECT_EQ(a.m_GlyphType, 2);
    EXPECT_EQ(a.m_Leading, 3);
    EXPECT_EQ(b.m_FontSize, 12);
    EXPECT_STREQ(b.m_FontFace, "Hei");
    EXPECT_EQ(b.m_GlyphType, 4);
    EXPECT_EQ(b.m_Leading, 1);

    // Unknown words fall back to left alignment and no flow, and justify is read as center.
    const struct {
        const char* tha;
        const char* f;
        uint32_t align;
        uint32_t flow;
    } words[] = {{"justify", "wrap", SLOHA_CENTER, SLOFLOW_WRAP},
                 {"center", "bogus", SLOHA_CENTER, SLOFLOW_NONE},
                 {"bogus", "left", SLOHA_LEFT, SLOFLOW_LEFT}};
    for (const auto& w : words) {
        std::string markup = std::string("<Layout><Seg tha=") + w.tha + " f=" + w.f + "></Seg></Layout>";
        const SLayoutSeg& s = Read(markup).m_Segs.front();
        EXPECT_EQ(s.m_HAlign, w.align) << w.tha;
        EXPECT_EQ(s.m_Flow, w.flow) << w.f;
    }
}

TEST_F(MarkupTest, Colours)
{
    const SLayoutRoot& root = Read(
        "<Layout><Seg tha=left cn=80FF0000><E t=text cn=FF0000>red</E><E t=text>seg</E>"
        "<E t=text c=10,20>two</E><E t=text c=255,0,255>three</E><E t=text cr=00FF00|0000FF>range</E>"
        "<E t=text cn=zz>bad</E></Seg></Layout>");
    const SLayoutSeg& seg = root.m_Segs.front();
    ASSERT_EQ(seg.m_Elems.size(), 6u);
    // Six digits give an opaque colour. The Seg's eight digits begin with the alpha, 0x80, which
    // is 128 of 255.
    const SLOColor& red = ElemAt(seg, 0).m_Colors.m_Corners[3];
    EXPECT_FLOAT_EQ(red.r, 1.0f);
    EXPECT_FLOAT_EQ(red.g, 0.0f);
    EXPECT_FLOAT_EQ(red.a, 1.0f);
    // An element with a colour of its own does not carry the flag for the Seg's colours.
    EXPECT_EQ(ElemAt(seg, 0).m_Flags & SLO_FLAG_SEG_COLORS, 0u);
    // Element 1 names no colour, 2 has two components where three are needed, and 5 has no
    // hexadecimal digits; all three end up with the Seg's red.
    for (size_t i : {1u, 2u, 5u}) {
        const SLOColor& c = ElemAt(seg, i).m_Colors.m_Corners[0];
        EXPECT_FLOAT_EQ(c.r, 1.0f) << i;
        EXPECT_FLOAT_EQ(c.g, 0.0f) << i;
        EXPECT_FLOAT_EQ(c.a, 128.0f / 255.0f) << i;
    }
    const SLOColorRect& three = ElemAt(seg, 3).m_Colors;
    EXPECT_FLOAT_EQ(three.m_Corners[1].g, 0.0f);
    EXPECT_FLOAT_EQ(three.m_Corners[1].b, 1.0f);
    EXPECT_FLOAT_EQ(three.m_Corners[1].a, 1.0f);
    // A range does not fill the corners evenly: corner 1 has the first colour, green, and corner 2
    // the second, blue.
    const SLOColorRect& range = ElemAt(seg, 4).m_Colors;
    EXPECT_FLOAT_EQ(range.m_Corners[1].g, 1.0f);
    EXPECT_FLOAT_EQ(range.m_Corners[2].g, 0.0f);
    EXPECT_FLOAT_EQ(range.m_Corners[2].b, 1.0f);
}

TEST_F(MarkupTest, ElementAttributesAndLengths)
{
    const SLayoutRoot& root = Read(
        "<Layout><Seg tha=left><P t=pic pw=24 ph=20>set:icons image:sword</P>"
        "<I t=text sd=true d=[Sword] gt=item id0=7 id5=9 ul=true tva=center>ignored</I>"
        "<T t=text sd=true>abc</T><U t=text gt=bogus id6=3>xy</U></Seg></Layout>");
    const SLayoutSeg& seg = root.m_Segs.front();
    ASSERT_EQ(seg.m_Elems.size(), 4u);
    const SLayoutElement& pic = ElemAt(seg, 0);
    EXPECT_EQ(pic.m_ElemType, SLOET_IMAGE);
    EXPECT_EQ(pic.m_PicWidth, 24);
    EXPECT_EQ(pic.m_PicHeight, 20);
    EXPECT_EQ(U16(pic.m_Content), u"set:icons image:sword");
    // A picture counts as one character, however long its image name is.
    EXPECT_EQ(pic.Length(), 1u);
    const SLayoutElement& item = ElemAt(seg, 1);
    EXPECT_EQ(item.Length(), 1u);
    EXPECT_EQ(U16(item.m_Description), u"[Sword]");
    EXPECT_EQ(item.m_GameObjType, SLOGOT_ITEM);
    EXPECT_EQ(item.m_GameObjIds[0], 7u);
    EXPECT_EQ(item.m_GameObjIds[5], 9u);
    EXPECT_EQ(item.m_VAlign, 2u);
    EXPECT_NE(item.m_Flags & SLO_FLAG_UNDERLINE, 0u);
    // With sd=true a text element counts as one, even here, where it has three letters and no
    // description.
    EXPECT_EQ(ElemAt(seg, 2).Length(), 1u);
    EXPECT_EQ(ElemAt(seg, 3).m_GameObjType, SLOGOT_NOTHING);
    EXPECT_EQ(ElemAt(seg, 3).Length(), 2u);
    m_Layout->Update();
    // The sum over the four elements: 1 + 1 + 1 + 2.
    EXPECT_EQ(m_Layout->GetLength(), 5u);
}

// Text of the page that is not a whole element is dropped; a "<" inside an element's text, or one
// that opens no tag, changes no other element.
TEST_F(MarkupTest, TextAroundAndInsideElements)
{
    // The first closing tag of the element's own name ends it, so the nested case keeps "a" up to
    // "b" and drops the "c" behind. Other closing tags inside are text, but one of them serves as
    // the end when the right one is absent, as with F.
    const struct {
        const char* what;
        const char* seg;
        std::u16string contents;  // element contents joined by "|"
    } cases[] = {
        {"text between elements", "xx<E t=text>a</E>yy<E t=text>b</E>zz", u"a|b"},
        {"closing-tag look-alike in the text", "<E t=text>a </b> c</E><E t=text>d</E>", u"a </b> c|d"},
        {"less-than in the text", "<E t=text>1 < 2</E>", u"1 < 2"},
        {"stray less-than before an element", "< <E t=text>x</E> <", u"x"},
        {"unclosed element", "<E t=text>abc", u""},
        {"closed by another tag name", "<E t=text>abc</F>", u"abc"},
        {"nested same name", "<E t=text>a<E>b</E>c</E>", u"a<E>b"},
        {"empty element", "<E t=text></E><E t=text>q</E>", u"|q"},
    };
    for (const auto& c : cases) {
        // The second Seg shows that the reader found the end of the first, whatever the case put
        // inside.
        std::string markup = std::string("<Layout><Seg tha=left>") + c.seg + "</Seg> tail <Seg tha=left></Seg></Layout>";
        const SLayoutRoot& root = Read(markup);
        ASSERT_EQ(root.m_Segs.size(), 2u) << c.what;
        std::u16string joined;
        size_t i = 0;
        for (const SLayoutElement& e : root.m_Segs.front().m_Elems)
            joined += (i++ ? u"|" : u"") + U16(e.m_Content);
        EXPECT_EQ(joined, c.contents) << c.what;
    }
}

// A chat page grows by its new line and loses its oldest: the text read before stays as it was.
TEST_F(MarkupTest, AppendedLinesJoinTheLastSegAndTheFirstLineCanGo)
{
    const auto contents = [this]() {
        std::u16string joined;
        size_t i = 0;
        for (const SLayoutSeg& seg : m_Layout->Root().m_Segs)
            for (const SLayoutElement& e : seg.m_Elems)
                joined += (i++ ? u"|" : u"") + U16(e.m_Content);
        return joined;
    };
    m_Layout->AppendLayoutText("<Layout w=300><Seg tha=left fs=13><E t=text>a</E></Seg></Layout>");
    EXPECT_EQ(m_Layout->Root().m_Width, 300) << "an empty document takes the markup whole";
    m_Layout->AppendLayoutText("<Layout w=50><Seg fs=20><E t=text>\n</E><E t=text>b</E></Seg></Layout>");
    m_Layout->AppendLayoutText("<Layout><Seg fs=13><E t=text>\n</E><E t=text>c</E></Seg></Layout>");
    const SLayoutRoot& root = m_Layout->Root();
    EXPECT_EQ(root.m_Width, 300) << "the page keeps its own attributes";
    ASSERT_EQ(root.m_Segs.size(), 1u);
    EXPECT_EQ(contents(), u"a|\n|b|\n|c");
    EXPECT_EQ(std::next(root.m_Segs.front().m_Elems.begin(), 2)->m_FontSize, 20) << "a line keeps its Seg's look";
    m_Layout->Update();
    EXPECT_EQ(m_Layout->GetLength(), 5u);

    // The newline goes with its line, so "a" and the newline element both leave. The result is 1
    // for a removed line and 0 when there is none to remove.
    EXPECT_EQ(m_Layout->RemoveFirstLine(), 1);
    EXPECT_EQ(contents(), u"b|\n|c");
    EXPECT_EQ(m_Layout->RemoveFirstLine(), 1);
    EXPECT_EQ(m_Layout->RemoveFirstLine(), 0) << "the last line stays";
    EXPECT_EQ(contents(), u"c");

    // The first appended Seg joins the last one and the second is added, so two remain and not
    // three.
    m_Layout->AppendLayoutText("<Layout><Seg><E t=text>\n</E></Seg><Seg tha=right><E t=text>d</E></Seg></Layout>");
    EXPECT_EQ(m_Layout->Root().m_Segs.size(), 2u) << "further Segs follow the last";
    m_Layout->Clear();
    EXPECT_EQ(m_Layout->RemoveFirstLine(), 0);
}

TEST_F(MarkupTest, CodePageText)
{
    // The code page belongs to no layout and would outlast this test, so it is put back below with
    // null, which selects UTF-8. In gbk the four bytes make two characters.
    SLOSetCodePage("gbk");
    const SLayoutRoot& root = Read("<Layout><Seg tha=left><E t=text>\xC4\xE3\xBA\xC3</E></Seg></Layout>");
    EXPECT_EQ(U16(root.m_Segs.front().m_Elems.front().m_Content), u"\u4F60\u597D");
    EXPECT_TRUE(LogLines().empty());
    SLOSetCodePage(nullptr);
    EXPECT_STREQ(SLOGetCodePage(), "UTF-8");

    // The byte 0xFF cannot occur in UTF-8. The text before it is kept, and the log gets the bytes
    // before and after the conversion.
    Read("<Layout><Seg tha=left><E t=text>ab\xFF</E></Seg></Layout>");
    EXPECT_EQ(U16(m_Layout->Root().m_Segs.front().m_Elems.front().m_Content), u"ab");
    ASSERT_EQ(LogLines().size(), 2u);
    EXPECT_EQ(LogLines()[0], "Miss characters. Original str is: {0x61,0x62,0xff,0x0}");
    EXPECT_EQ(LogLines()[1], "Miss characters. Converted str is: {0x61,0x62,0x0}");
}

TEST_F(MarkupTest, LargeAndBrokenMarkupEnds)
{
    std::string many = "<Layout w=300><Seg tha=left>";
    // An element takes 25 bytes, so a megabyte holds about 41,900 of them with three characters
    // each, well over the 100,000 checked below.
    while (many.size() < (1u << 20))
        many += "<E t=text c=1,2,3>abc</E>";
    many += "</Seg></Layout>";
    Load(many);
    uint32_t length = m_Layout->GetLength();
    EXPECT_GT(length, 100000u);
    // The text needs about 1.26 million pixels and the page has over a billion, so no line break
    // splits the merged run.
    m_Layout->SetLayoutWidth(1u << 30);
    m_Layout->Update();
    EXPECT_EQ(m_Layout->Root().m_Segs.front().m_Elems.size(), 1u) << "equal runs merge";
    EXPECT_EQ(m_Layout->GetLength(), length);

    // About a megabyte each of tags that are not closed properly. A reader that searched the rest
    // of the text again at every "<" would need time growing with the square of the length.
    const std::string broken[] = {
        std::string(1u << 20, '<'),
        "<Layout><Seg tha=left>" + std::string(1u << 20, '<') + "</Seg></Layout>",
        "<Layout><Seg tha=left>" + [] {
            std::string s;
            while (s.size() < (1u << 20))
                s += "<a><b x=1>";
            return s;
        }() + "</z></Seg></Layout>",
        "<Layout><Seg tha=left>" + [] {
            std::string s;
            // The counter makes every tag name new, so a search done for one name is of no use for
            // the next.
            for (int i = 0; s.size() < (1u << 20); ++i)
                s += "<n" + std::to_string(i) + ">t</x>";
            return s;
        }() + "</Seg></Layout>",
    };
    for (const std::string& text : broken) {
        Load(text);
        EXPECT_LE(m_Layout->Root().m_Segs.size(), 1u);
    }
}

TEST(RichTextElemInfo, ScriptMethods)
{
    SLOElemInfo e;
    e.SetElemType(3);
    EXPECT_EQ(e.GetElemType(), SLOET_TEXT);
    e.SetElemType(0);
    EXPECT_EQ(e.GetElemType(), SLOET_IMAGE);
    // 36 is the highest type shown to be kept; 37 becomes nothing.
    e.SetGameObjType(37);
    EXPECT_EQ(e.GetGameObjType(), SLOGOT_NOTHING);
    e.SetGameObjType(36);
    EXPECT_EQ(e.GetGameObjType(), SLOGOT_COM6CD);
    // A write at index 6 has no effect and a read there gives 0, while index 2 works as usual.
    e.SetGameObjIdByIdx(6, 5);
    e.SetGameObjIdByIdx(2, 5);
    EXPECT_EQ(e.GetGameObjIdByIdx(2), 5u);
    EXPECT_EQ(e.GetGameObjIdByIdx(6), 0u);
    e.SetColor("255,0,0");
    EXPECT_EQ(e.Get16HexColor(), 0xFFFF0000u);
    // The text lists red, green, blue and an optional alpha, but the packed number starts with
    // alpha: 64 is 0x40, 128 is 0x80 and 255 is 0xFF. Without a fourth value the alpha is 0xFF.
    e.SetColor("0,128,255,64");
    EXPECT_EQ(e.Get16HexColor(), 0x400080FFu);
    // The number is returned whole, 0x80 included, yet the corners are opaque: its top byte does
    // not reach them.
    e.SetColorNum(0x80112233u);
    EXPECT_EQ(e.Get16HexColor(), 0x80112233u);
    EXPECT_FLOAT_EQ(e.m_Colors.m_Corners[2].a, 1.0f);
    EXPECT_FLOAT_EQ(e.m_Colors.m_Corners[2].r, 0x11 / 255.0f);
    e.SetShowDes(true);
    e.SetDrawUnderLine(true);
    EXPECT_EQ(e.m_Flags, SLO_FLAGS_INITIAL | SLO_FLAG_SHOW_DESC | SLO_FLAG_UNDERLINE);
    // Only eight bits of the size are kept, so 300 becomes 300 - 256 = 44.
    e.SetFontSize(300);
    EXPECT_EQ(e.GetFontSize(), 300u & 0xFF);
    e.SetContent("x");
    // Reset restores the starting values, which are not all zero: the vertical alignment is 1.
    e.Reset();
    EXPECT_EQ(e.GetFontSize(), 0u);
    EXPECT_EQ(e.m_GlyphType, 0);
    EXPECT_EQ(e.m_Flags, SLO_FLAGS_INITIAL);
    EXPECT_EQ(e.m_VAlign, 1u);
    EXPECT_TRUE(e.m_Content.Empty());
}

// Records built over memory of different leftovers compare equal when their fields do.
TEST(RichTextElemInfo, EqualityComparesFields)
{
    alignas(SLOElemInfo) unsigned char a[sizeof(SLOElemInfo)];
    alignas(SLOElemInfo) unsigned char b[sizeof(SLOElemInfo)];
    // The two fills differ, so comparing raw memory would fail on padding bytes, and a field left
    // unset by the constructor would show as well.
    memset(a, 0xAA, sizeof(a));
    memset(b, 0x55, sizeof(b));
    SLOElemInfo* x = new (a) SLOElemInfo();
    SLOElemInfo* y = new (b) SLOElemInfo();
    EXPECT_TRUE(*x == *y);
    y->m_Extra[1].AssignCodePage("k");
    EXPECT_FALSE(*x == *y);
    // The strings match again after this, so only the id below can tell the records apart.
    x->m_Extra[1].AssignCodePage("k");
    x->m_GameObjIds[3] = 1;
    EXPECT_FALSE(*x == *y);
    // Placement new leaves destruction to the test; the arrays' end of scope would not run these.
    x->~SLOElemInfo();
    y->~SLOElemInfo();
}

TEST(RichTextString, Editing)
{
    SLOString s = Units(u"abc");
    // An index past the end is ignored, but one equal to the length, as in the next insertion,
    // appends.
    s.Insert(9, Units(u"zz"));
    EXPECT_EQ(U16(s), u"abc");
    s.Insert(3, Units(u"d"));
    s.Insert(0, Units(u"_"));
    EXPECT_EQ(U16(s), u"_abcd");
    // The second argument is an end and not a count: positions 1 and 2 go, so "_abcd" becomes
    // "_cd".
    s.Erase(1, 3);
    EXPECT_EQ(U16(s), u"_cd");
    // The units stay zero-terminated after the edits.
    EXPECT_EQ(s.Data()[s.Length()], 0);
    // An end past the string is held to its length.
    EXPECT_EQ(U16(s.Sub(1, 99)), u"cd");
    EXPECT_TRUE(SLOString(nullptr).Empty());
}

}  // namespace
}  // namespace richtext_test
