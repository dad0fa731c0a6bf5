// The game's label over a rendering System whose default font is DejaVu Sans.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/zgui_recording_renderer.h"
#include "tests/support/zgui_test_kit.h"
#include "ui/gameui/richtext/lo_types.h"
#include "ui/gameui/widgets/center_aligned_text_item.h"
#include "ui/gameui/widgets/fal_module.h"
#include "ui/gameui/widgets/game_window.h"
#include "ui/gameui/widgets/lable.h"
#include "ui/gameui/widgets/layout_render.h"
#include "zgui/event_ids.h"
#include "zgui/font.h"
#include "zgui/glyph_page_cache.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"

namespace {

// The table below keeps only its address, hence a global.
ZGUI::SLableFactory g_TestLableFactory;
const ZGUI::SWindowFactoryRow kLableRows[] = {{"ZGUI/Lable", &g_TestLableFactory}, {nullptr, nullptr}};

class LableTest : public zgui_test::WidgetFixture {
protected:
    void SetUp() override
    {
        // Chosen before the base's SetUp, so that it is already in place when that runs.
        d_rendererModule = &ZGUI::SFalModule::Instance();
        WidgetFixture::SetUp();
        // The layout texts in these tests are given as UTF-8 bytes.
        SLOSetCodePage("UTF-8");
        zgui_test::useDejaVuDefaultFont(*d_system);
        ZGUI::SRegisterWindowFactoryRows(kLableRows);
        ZGUI::SFalModule::Instance().registerAllFactories();
        d_sheet = wm().createWindow("DefaultWindow", "Sheet");
        // Scale 1 and offset 0 make the sheet fill the whole screen.
        d_sheet->setArea(ZGUI::UDim(0, 0), ZGUI::UDim(0, 0), ZGUI::UDim(1, 0), ZGUI::UDim(1, 0));
        d_system->setGUISheet(d_sheet);
        // The label covers x 100 to 400 and y 50 to 150; the pickup test relies on these numbers.
        d_win = place("ZGUI/Lable", "Label", d_sheet, 100, 50, 300, 100);
        d_lable = static_cast<ZGUI::SLable*>(d_win);
        // The renderer is found by name, so this has to follow registerAllFactories.
        d_win->setWindowRenderer("Theme/Lable");
    }

    // The glyph cells drawn into the label's buffer: one quad (six vertices) each.
    size_t DrawnQuads()
    {
        auto* buffer = static_cast<zgui_test::RecordingGeometryBuffer*>(d_win->getGeometryBuffer());
        // Forces the label to be drawn again, so the count reflects its present state and not an
        // earlier frame. A test of whether a change asks for its own redraw must therefore not use
        // this helper.
        d_win->invalidate();
        d_system->renderGUI();
        size_t vertices = 0;
        for (const auto& b : buffer->d_batches)
            vertices += b.vertices.size();
        return vertices / 6;
    }

    ZGUI::Window* d_sheet = nullptr;
    ZGUI::Window* d_win = nullptr;
    ZGUI::SLable* d_lable = nullptr;
};

TEST_F(LableTest, LayoutTextWithoutALayoutOnlyFiresTextChanged)
{
    // Without a layout the text is dropped, yet the event still fires, so a handler cannot take it
    // as proof that a text is there.
    count(d_win, {ZGUI::EventTextChanged});
    d_win->setProperty("LayoutText", "abc");
    EXPECT_EQ(fired(ZGUI::EventTextChanged), 1);
    EXPECT_EQ(d_win->getText(), "");
    EXPECT_FALSE(d_lable->IsUsingLayout());
    EXPECT_EQ(DrawnQuads(), 0u);
    EXPECT_EQ(d_win->getProperty("RollInterval"), "0.1");
    EXPECT_EQ(d_win->getProperty("LableUseLayout"), "False");
}

TEST_F(LableTest, BackslashNBreaksTheLineAndAutoResizeFollowsTheText)
{
    // Layout use is switched on before the text is set; in the other order the text would be
    // dropped, as the test above shows.
    d_win->setProperty("LableUseLayout", "True");
    d_win->setProperty("AutoResize", "True");
    d_win->setProperty("ResizeMode", "RenderArea");
    // The doubled backslash puts two characters, a backslash and an n, into the text; the layout
    // turns them into the line break.
    d_win->setProperty("LayoutText", "<Layout ml=3 mr=4><Seg tha=left><E t=text>ab\\ncde</E></Seg></Layout>");
    std::vector<SLOElemInfo> elems;
    d_lable->GetLayout()->GetElemInfos(elems);
    ASSERT_GE(elems.size(), 2u);
    // The first and last elements lie on different lines, which shows that the break happened.
    EXPECT_LT(elems.front().m_Rect.y, elems.back().m_Rect.y);
    // The widest line, "cde", and both side margins.
    const unsigned short cde[] = {'c', 'd', 'e', 0};
    int width = ZGUI::SLayoutRender::Instance().GetTextWidth(cde, "", 10, 0);
    EXPECT_GT(width, 0);
    // The 3 and 4 are the ml and mr margins of the layout. The label shrinks from 300 to the
    // text's width plus these.
    EXPECT_EQ(d_win->getPixelSize().d_width, static_cast<float>(width + 3 + 4));
}

TEST_F(LableTest, RollRevealsOneCharacterPerIntervalAndFiresOnceAtTheEnd)
{
    d_win->setProperty("LableUseLayout", "True");
    d_win->setProperty("LayoutText", "<Layout><Seg tha=left><E t=text>abcdefghij</E></Seg></Layout>");
    EXPECT_EQ(DrawnQuads(), 10u);
    count(d_win, {ZGUI::SLable::EventRollFinished});
    d_lable->RollText();
    // Starting a roll hides the whole text at once; the updates then bring it back.
    EXPECT_EQ(DrawnQuads(), 0u);
    // The default interval is 0.1, so two updates of 0.05 add up to one character. The tenth round
    // reveals the last of ten characters and fires the event.
    for (int i = 1; i <= 10; ++i) {
        d_win->update(0.05f);
        d_win->update(0.05f);
        EXPECT_EQ(fired(ZGUI::SLable::EventRollFinished), i == 10 ? 1 : 0) << i;
    }
    EXPECT_FALSE(d_lable->IsRolling());
    d_win->update(0.2f);
    EXPECT_EQ(fired(ZGUI::SLable::EventRollFinished), 1);
    // A draw count set by hand still limits the text after a roll has ended.
    d_lable->GetLayout()->SetDrawCount(3);
    EXPECT_EQ(DrawnQuads(), 3u);
}

// A roll that ended leaves no count behind: a longer text set afterwards, or one appended, is drawn
// whole (the dialogue showed a later offer cut at the last rolled line's length).
TEST_F(LableTest, ATextSetAfterARollEndedIsDrawnWhole)
{
    d_win->setProperty("LableUseLayout", "True");
    d_win->setProperty("RollInterval", "0.1");
    d_win->setProperty("LayoutText", "<Layout><Seg tha=left><E t=text>abc</E></Seg></Layout>");
    d_lable->RollText();
    // Three intervals for the three characters of "abc", which ends the roll.
    for (int i = 0; i < 3; ++i)
        d_win->update(0.1f);
    ASSERT_FALSE(d_lable->IsRolling());
    EXPECT_EQ(DrawnQuads(), 3u);
    d_win->setProperty("LayoutText", "<Layout><Seg tha=left><E t=text>abcdefghij</E></Seg></Layout>");
    EXPECT_EQ(DrawnQuads(), 10u);
    // Appending keeps the ten characters already there and adds two.
    d_lable->appendAnsiText("<Layout><Seg tha=left><E t=text>kl</E></Seg></Layout>");
    EXPECT_EQ(DrawnQuads(), 12u);
}

TEST_F(LableTest, PickupOutsideEveryElementFindsNothing)
{
    d_win->setProperty("LableUseLayout", "True");
    d_win->setProperty("LayoutText", "<Layout><Seg tha=left><E t=text gt=item id0=7>abc</E></Seg></Layout>");
    // Five pixels inside the label's corner, which is on the text. The point (390, 140) is also
    // inside the label, but past the end of "abc".
    EXPECT_EQ(d_lable->PickupElem(105.0f, 55.0f).GetGameObjType(), static_cast<uint32_t>(SLOGOT_ITEM));
    EXPECT_EQ(d_lable->PickupElem(390.0f, 140.0f).GetGameObjType(), static_cast<uint32_t>(SLOGOT_NOTHING));
    EXPECT_TRUE(d_lable->PickupElem(390.0f, 140.0f).m_Content.Empty());
    // Points beyond the int range, and not-a-number, are bounded before they reach the layout.
    const float huge = 3.0e38f, nan = std::nanf("");
    // Converting a float outside the int range, or not-a-number, to int is undefined in C++. The
    // last pair lies just outside: 2147483648 is one above the largest int, and -2147483904 is the
    // next float below the smallest.
    const float points[][2] = {{huge, 55.0f}, {-huge, 55.0f}, {105.0f, huge}, {105.0f, -huge}, {nan, nan},
                               {2147483648.0f, -2147483904.0f}};
    for (const auto& p : points)
        EXPECT_EQ(d_lable->PickupElem(p[0], p[1]).GetGameObjType(), static_cast<uint32_t>(SLOGOT_NOTHING))
            << p[0] << "," << p[1];
    // A window far beyond the int range still clips its text.
    d_lable->setSize(ZGUI::UVector2(ZGUI::UDim(0, huge), ZGUI::UDim(0, huge)));
    d_system->renderGUI();
}

TEST_F(LableTest, RenderDrawsNothingWithoutATargetBufferAndTreatsUnknownGlyphTypesAsPlain)
{
    ZGUI::SLayoutRender& r = ZGUI::SLayoutRender::Instance();
    // With no target set, the two draw calls below must simply return; the measuring calls after
    // them need no target.
    r.SetTargetBuffer(nullptr);
    const unsigned short text[] = {'a', 'b', 0};
    SLOColorRect white;
    r.DrawText(text, "", SLORect{0, 0, 20, 10}, white, 1.0f, SLORect{0, 0, 100, 100}, 0, 0, 0, 1.0f, 10, 0);
    r.DrawCarat(SLOPoint{0, 0}, "", white, 1.0f, SLORect{0, 0, 100, 100}, 1.0f, 10, 0);
    // An unknown face measures like the default font, and glyph type 5 like type 0.
    EXPECT_EQ(r.GetTextWidth(text, "NoSuchFace", 10, 5), r.GetTextWidth(text, "", 10, 0));
    int a = r.GetCharRect('a', "", 10, 0).w;
    EXPECT_GT(a, 0);
    // At size 65 the height comes back as 0, so callers must be ready for a zero line height.
    EXPECT_EQ(r.GetFontHeight("", 65, 0), 0);
    // One pixel more than the width of "a" leaves no room for "b". A width of 0 fits nothing, and
    // a generous one stops at the text's end with 2.
    EXPECT_EQ(r.GetCharCountInWidth(text, 0, a + 1, "", 10, 0), 1);
    EXPECT_EQ(r.GetCharCountInWidth(text, 0, 0, "", 10, 0), 0);
    EXPECT_EQ(r.GetCharCountInWidth(text, 0, 1000, "", 10, 0), 2);
    const unsigned short unknown[] = {'s', 'e', 't', ':', 'x', 0};
    // The text "set:x" names no image, so the rectangle is empty.
    EXPECT_EQ(r.GetImageRect(unknown), SLORect());
}

// The right edge of every glyph quad the item draws at a glyph type.
std::vector<float> ItemQuadEdges(ZGUI::SCenterAlignedTextItem& item, zgui_test::RecordingGeometryBuffer& buffer,
                                 int glyphType)
{
    // Emptied so that only this one draw is collected.
    buffer.reset();
    ZGUI::Rect clip(0, 0, 1000, 1000);
    item.draw(buffer, ZGUI::Rect(0, 0, 200, 40), 1.0f, &clip, 1.0f, glyphType);
    // Holds the x of each vertex in drawing order, so front() is that of the first vertex drawn.
    std::vector<float> edges;
    for (const auto& b : buffer.d_batches)
        for (const auto& v : b.vertices)
            edges.push_back(v.position.d_x);
    return edges;
}

TEST_F(LableTest, CentreItemFormatsAgainAtAnotherGlyphType)
{
    // The item is not auto-deleted, so the test owns it through the unique_ptr.
    std::unique_ptr<ZGUI::SCenterAlignedTextItem> item(ZGUI::SCreateCenterAlignedTextItem("Wide", 1, nullptr, 0, 2));
    EXPECT_FALSE(item->isAutoDeleted());
    EXPECT_FALSE(item->isDisabled());
    // A drawn window's buffer: its clipping region is the window's.
    DrawnQuads();
    auto* buffer = static_cast<zgui_test::RecordingGeometryBuffer*>(d_win->getGeometryBuffer());
    std::vector<float> plain = ItemQuadEdges(*item, *buffer, 0);
    ASSERT_FALSE(plain.empty());
    EXPECT_TRUE(item->IsFormatted());
    // Centred in the 200-pixel row.
    EXPECT_GT(plain.front(), 50.0f);
    // Another glyph type must not reuse the cached formatting. Going back to type 0 has to give
    // exactly the first result again.
    std::vector<float> bordered = ItemQuadEdges(*item, *buffer, 2);
    EXPECT_NE(plain, bordered);
    EXPECT_EQ(ItemQuadEdges(*item, *buffer, 0), plain);
    ZGUI::Size size = item->getPixelSize();
    EXPECT_GT(size.d_width, 0.0f);
    // A new text discards the formatting; it is not rebuilt until the item is next used.
    item->setAnsiText("Wide\nWider");
    EXPECT_FALSE(item->IsFormatted());
}

// A centre item parsed with the default font of the time, which is then replaced and destroyed:
// the item parses and draws again with the font that exists.
TEST_F(LableTest, CentreItemLetsGoOfADestroyedFont)
{
    // Kept so that the first font can be made the default again below.
    ZGUI::Font* dejaVu = d_system->getDefaultFont();
    ZGUI::Font* mono = &ZGUI::FontManager::getSingleton().create("Mono.font", "fonts");
    d_system->setDefaultFont(mono);
    // Made while Mono is the default font. The draw and the size query that follow let the item
    // format itself with that font before it goes away.
    std::unique_ptr<ZGUI::SCenterAlignedTextItem> item(ZGUI::SCreateCenterAlignedTextItem("Wide", 1, nullptr, 0, 0));
    DrawnQuads();
    auto* buffer = static_cast<zgui_test::RecordingGeometryBuffer*>(d_win->getGeometryBuffer());
    ItemQuadEdges(*item, *buffer, 0);
    item->getPixelSize();
    // The default is switched back before Mono is destroyed, so the system is not left with a
    // destroyed default font.
    d_system->setDefaultFont(dejaVu);
    ZGUI::FontManager::getSingleton().destroy("Mono");
    EXPECT_FALSE(ItemQuadEdges(*item, *buffer, 0).empty());
    // The size must be measured afresh with the font now in use; a width remembered from Mono
    // would differ.
    EXPECT_FLOAT_EQ(item->getPixelSize().d_width, dejaVu->getTextExtent("Wide", 10, 0));
}

}  // namespace

// The chat centre and scripts set texts and never ask for a redraw: the next frame shows them.
TEST_F(LableTest, ANewTextIsDrawnAtTheNextFrame)
{
    d_win->setProperty("LableUseLayout", "True");
    d_win->setProperty("LayoutText", "<Layout><Seg tha=left><E t=text>ab</E></Seg></Layout>");
    EXPECT_EQ(DrawnQuads(), 2u);
    auto* buffer = static_cast<zgui_test::RecordingGeometryBuffer*>(d_win->getGeometryBuffer());
    d_lable->setAnsiText("<Layout><Seg tha=left><E t=text>abcd</E></Seg></Layout>");
    // Rendered directly, since DrawnQuads would invalidate the label and hide a missing redraw
    // request. Four quads instead of the earlier two show that setting the text was enough.
    d_system->renderGUI();
    size_t vertices = 0;
    for (const auto& b : buffer->d_batches)
        vertices += b.vertices.size();
    EXPECT_EQ(vertices / 6, 4u);
}
