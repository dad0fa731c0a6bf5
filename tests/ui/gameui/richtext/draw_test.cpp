// Drawing a laid-out document: what reaches the render's draw calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/gameui/richtext/richtext_test_util.h"

namespace {

using richtext_test::Units;

// Checks which draw calls a laid-out document makes, in what order, and with what rectangles,
// colours and opacity. SRecordingDrawRender keeps text, image and caret calls as DrawCall records,
// and Summary writes them as one string to compare. DrawTest gives this render to the layout; a
// test then loads markup, sets the draw state, calls Draw and reads m_Calls.
struct DrawCall {
    char kind;  // 't' text, 'i' image, 'c' caret
    std::u16string what;
    SLORect rect;
    SLOColorRect colors;
    float alpha;
    int glyphType;
};

// Measuring is left to the fixed-metric base; the overrides below record and paint nothing.
class SRecordingDrawRender : public SFixedLayoutRender {
public:
    void DrawText(const unsigned short* text, const char* face, const SLORect& pos, const SLOColorRect& colors,
                  float alpha, const SLORect& clip, int tag, int drawParam, int underline, float scale, int size,
                  int glyphType) override
    {
        // The text is copied, so the record does not depend on the caller's buffer. No length is
        // passed, so the text must end in a zero unit.
        m_Calls.push_back({'t', std::u16string(reinterpret_cast<const char16_t*>(text)), pos, colors, alpha, glyphType});
    }
    void DrawImage(const unsigned short* imageName, const SLORect& dest, const SLOColorRect& colors, float alpha,
                   const SLORect& clip, int tag, float scale) override
    {
        m_Calls.push_back({'i', std::u16string(reinterpret_cast<const char16_t*>(imageName)), dest, colors, alpha, 0});
    }
    void DrawCarat(const SLOPoint& pos, const char* face, const SLOColorRect& colors, float alpha, const SLORect& clip,
                   float scale, int size, int glyphType) override
    {
        // The caret call brings a point but no width, so 1 stands in for it and the summary reads
        // "c:@5,1 ".
        m_Calls.push_back({'c', u"", SLORect{pos.x, pos.y, 1, 0}, colors, alpha, glyphType});
    }
    std::string Summary() const
    {
        std::string s;
        for (const DrawCall& c : m_Calls) {
            s += c.kind;
            s += ':';
            for (char16_t u : c.what)
                s += static_cast<char>(u);
            s += '@' + std::to_string(c.rect.x) + ',' + std::to_string(c.rect.w) + ' ';
        }
        return s;
    }

    std::vector<DrawCall> m_Calls;
};

class DrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SLOSetCodePage("UTF-8");
        m_Render.SetImage("pic", 16, 14);
        m_Render.SetImage("brush", 4, 4);
        m_Layout.reset(static_cast<SLayout*>(SCreateLayout(&m_Render)));
    }
    void Load(const std::string& markup)
    {
        m_Layout->SetLayoutText(markup.c_str());
        m_Layout->Update();
    }

    // Declared before m_Layout and so destroyed after it, as the layout is created with this
    // render's address.
    SRecordingDrawRender m_Render;
    std::unique_ptr<SLayout> m_Layout;
};

// Drawn at x 5, the parts start at 5, at 5 + 6 x 10 = 65 and, behind the 16-pixel picture, at 81.
constexpr const char* kRunAndPicture =
    "<Layout w=300><Seg tha=left><E t=text>abcdef</E><P t=pic pw=16 ph=14>pic</P><E t=text>gh</E></Seg></Layout>";

TEST_F(DrawTest, DrawCountClipSelectionAlphaAndGlyphType)
{
    struct Case {
        const char* name;
        std::string markup;
        // Limits the text shown, counted from the start. A picture needs some of the count left
        // but uses none of it: 6 is spent on "abcdef" and the picture is missing, while 7 leaves
        // one, which brings both the picture and "g".
        uint32_t drawCount;
        // Equal values select nothing. From 2 to 4 the run is drawn in three parts, with the brush
        // before "cd" at 5 + 2 x 10 = 25; a selected picture gets the brush after it.
        uint32_t anchor, caret;
        SLORect clip;
        // At 0.04 nothing is drawn, not even the caret that the case shows.
        float alpha;
        // The caret does not depend on the draw count; with a count of 0 it is the only call.
        bool caretShown;
        const char* expected;
    } cases[] = {
        {"all", kRunAndPicture, 0xFFFFFFFFu, 0, 0, {0, 0, 1024, 100000}, 1.0f, false,
         "t:abcdef@5,60 i:pic@65,16 t:gh@81,20 "},
        {"count 0", kRunAndPicture, 0, 0, 0, {0, 0, 1024, 100000}, 1.0f, false, ""},
        {"count 3", kRunAndPicture, 3, 0, 0, {0, 0, 1024, 100000}, 1.0f, false, "t:abc@5,30 "},
        {"count 6 stops before the picture", kRunAndPicture, 6, 0, 0, {0, 0, 1024, 100000}, 1.0f, false,
         "t:abcdef@5,60 "},
        {"count 7 draws the picture", kRunAndPicture, 7, 0, 0, {0, 0, 1024, 100000}, 1.0f, false,
         "t:abcdef@5,60 i:pic@65,16 t:g@81,10 "},
        {"clip flag drops a line crossing the top", std::string(kRunAndPicture).replace(8, 5, "w=300 cfl=true"),
         0xFFFFFFFFu, 0, 0, {0, 12, 1024, 100000}, 1.0f, false, ""},
        {"without the flag the render clips", kRunAndPicture, 0xFFFFFFFFu, 0, 0, {0, 12, 1024, 100000}, 1.0f, false,
         "t:abcdef@5,60 i:pic@65,16 t:gh@81,20 "},
        {"selection in a run", kRunAndPicture, 0xFFFFFFFFu, 2, 4, {0, 0, 1024, 100000}, 1.0f, false,
         "t:ab@5,20 i:brush@25,20 t:cd@25,20 t:ef@45,20 i:pic@65,16 t:gh@81,20 "},
        {"selection over the picture", kRunAndPicture, 0xFFFFFFFFu, 6, 7, {0, 0, 1024, 100000}, 1.0f, false,
         "t:abcdef@5,60 i:pic@65,16 i:brush@65,16 t:gh@81,20 "},
        {"alpha 0.04", kRunAndPicture, 0xFFFFFFFFu, 0, 0, {0, 0, 1024, 100000}, 0.04f, true, ""},
        {"caret", kRunAndPicture, 0, 0, 0, {0, 0, 1024, 100000}, 1.0f, true, "c:@5,1 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.markup);
        m_Layout->SetSelectionBrush(Units(u"brush"));
        SLOColorRect sel;
        sel.SetAll(SLOColor{0.0f, 0.0f, 1.0f, 1.0f});
        m_Layout->SetSelectionColor(sel);
        m_Layout->SetDrawCount(c.drawCount);
        m_Layout->SetSelection(c.anchor, c.caret);
        m_Layout->SetClipRect(c.clip);
        m_Layout->ShowCarat(c.caretShown);
        // The render lives through the whole loop, so the calls of the case before must go first.
        m_Render.m_Calls.clear();
        m_Layout->Draw(5, 0, 0, 1.0f, c.alpha);
        EXPECT_EQ(m_Render.Summary(), c.expected);
        if (std::string(c.name) == "selection over the picture") {
            ASSERT_GE(m_Render.m_Calls.size(), 2u);
            EXPECT_TRUE(m_Render.m_Calls[1].colors == sel);
        }
        // Call 1 is the brush and call 2 the selected text "cd", which does not take the selection
        // colour.
        if (std::string(c.name) == "selection in a run") {
            ASSERT_GE(m_Render.m_Calls.size(), 3u);
            EXPECT_FALSE(m_Render.m_Calls[2].colors == sel);
        }
    }
}

TEST_F(DrawTest, TextColourReachesPlainRunsOnly)
{
    // The second run differs by gt=item, and that alone keeps the layout's text colour from it.
    Load("<Layout w=300><Seg tha=left><E t=text>ab</E><E t=text gt=item>c</E></Seg></Layout>");
    SLOColorRect red;
    red.SetAll(SLOColor{1.0f, 0.0f, 0.0f, 1.0f});
    m_Layout->SetTextColor(red);
    m_Layout->Draw(0, 0, 0, 1.0f, 0.5f);
    ASSERT_EQ(m_Render.m_Calls.size(), 2u);
    EXPECT_TRUE(m_Render.m_Calls[0].colors == red);
    EXPECT_FALSE(m_Render.m_Calls[1].colors == red);
    EXPECT_EQ(m_Render.m_Calls[0].alpha, 0.5f);
}

}  // namespace
