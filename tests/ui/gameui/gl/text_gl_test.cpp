// Text as a player reads it, drawn by the UI manager through the engine's UI renderer on Mesa:
// glyphs at their size at every UI scale, aligned and two-line labels, the stacking order of
// siblings, and a long chat line of the sample game interface wrapping inside its label. The
// frames are kept as PNG files in the test's working folder.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/ui/gameui/gl/ui_gl_fixture.h"
#include "tools/sample-data/sample_data.h"
#include "ui/gameui/widgets/lable.h"
#include "zgui/font.h"
#include "zgui/free_type_font.h"

namespace {

// The ink's bounding box in a part of the frame (empty when there is none).
struct SInk {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool Empty() const { return right < left; }
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
    double CentreX() const { return (left + right + 1) / 2.0; }
};

class TextGlTest : public uigltest::UiGlFixture {
protected:
    // The UI on a dark backdrop that fills the screen; labels and panels go on it.
    void StartOnBackdrop()
    {
        ASSERT_NO_FATAL_FAILURE(StartUi());
        m_Backdrop = Make("ZnvS/Chat", "text_backdrop", ZGUI::System::getSingleton().getGUISheet(), 0, 0, uigltest::kWidth,
                          uigltest::kHeight);
        ASSERT_NE(m_Backdrop, nullptr) << m_UiLog.GetString();
        m_Ground = SSampleSessionColour("Chat");
    }

    ZGUI::Window* Make(const char* type, const std::string& name, ZGUI::Window* parent, float x, float y, float w, float h)
    {
        ZGUI::Window* win = ZGUI::WindowManager::getSingleton().createWindow(type, name);
        if (!win)
            return nullptr;
        win->setArea(ZGUI::UDim(0, x), ZGUI::UDim(0, y), ZGUI::UDim(0, w), ZGUI::UDim(0, h));
        parent->addChildWindow(win);
        return win;
    }

    // A label on the backdrop showing the markup.
    ZGUI::SLable* Label(const std::string& name, float x, float y, float w, float h, const std::string& markup)
    {
        auto* lable = dynamic_cast<ZGUI::SLable*>(Make("Znv/Lable", name, m_Backdrop, x, y, w, h));
        if (!lable)
            return nullptr;
        lable->setProperty("LableUseLayout", "True");
        lable->setProperty("LayoutText", markup);
        return lable;
    }

    // A pixel is ink when it stands well apart from the backdrop (anti-aliased edges fainter than a
    // quarter of the text's contrast are not counted).
    bool IsInk(const plat::Frame& f, int x, int y) const
    {
        const uint32_t p = f.PixelRGBA(x, y);
        int d = 0;
        for (int shift : {24, 16, 8})
            d = std::max(d, std::abs(int((p >> shift) & 0xFF) - int((m_Ground >> (shift - 8)) & 0xFF)));
        return d > 56;
    }

    SInk InkOf(const plat::Frame& f, int x0, int y0, int x1, int y1) const
    {
        SInk ink;
        ink.left = x1;
        ink.top = y1;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (IsInk(f, x, y)) {
                    ink.left = std::min(ink.left, x);
                    ink.right = std::max(ink.right, x);
                    ink.top = std::min(ink.top, y);
                    ink.bottom = std::max(ink.bottom, y);
                }
        return ink;
    }

    // Rows of [y0, y1) holding ink between x0 and x1, as runs [first, last].
    std::vector<std::pair<int, int>> InkBands(const plat::Frame& f, int x0, int y0, int x1, int y1) const
    {
        std::vector<std::pair<int, int>> bands;
        for (int y = y0; y < y1; ++y) {
            bool any = false;
            for (int x = x0; x < x1 && !any; ++x)
                any = IsInk(f, x, y);
            if (!any)
                continue;
            if (!bands.empty() && bands.back().second == y - 1)
                bands.back().second = y;
            else
                bands.push_back({y, y});
        }
        return bands;
    }

    // A FreeType font made from a font file the way the UI makes its fonts, at a UI scale.
    ZGUI::FreeTypeFont& FontAt(const std::string& name, float scale)
    {
        m_pRoot->Write("ui/fonts/" + name + ".font",
                       "<?xml version=\"1.0\" ?>\r\n<Font Name=\"" + name +
                           "\" Filename=\"./ui/fonts/DejaVuSans.ttf\" Type=\"FreeType\" NativeHorzRes=\"1136\" "
                           "NativeVertRes=\"640\" />\r\n");
        ZGUI::System& sys = ZGUI::System::getSingleton();
        const float kept = sys.d_systemScale;
        sys.d_systemScale = scale;
        ZGUI::Font& font = ZGUI::FontManager::getSingleton().create(name + ".font", "fonts");
        sys.d_systemScale = kept;
        return static_cast<ZGUI::FreeTypeFont&>(font);
    }

    ZGUI::Window* m_Backdrop = nullptr;
    uint32_t m_Ground = 0;
};

// The face's own design metrics of a glyph at a size, in pixels: no hinting, no rounding.
struct SDesign {
    double advance, bearingX, width, height;
};

SDesign DesignOf(FT_Face face, char c)
{
    EXPECT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, FT_ULong(c)), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
    const FT_Glyph_Metrics& m = face->glyph->metrics;
    return SDesign{double(face->glyph->linearHoriAdvance) / 65536.0, double(m.horiBearingX) / 64.0, double(m.width) / 64.0,
                   double(m.height) / 64.0};
}

TEST_F(TextGlTest, GlyphsAreDrawnAtTheSizeTheyAreSetAtEveryUiScale)
{
    ASSERT_NO_FATAL_FAILURE(StartOnBackdrop());
    const std::string text = "Hollow thinking";
    ZGUI::FreeTypeFont& design = FontAt("TextScale100", 1.0f);
    struct SCase {
        const char* font;
        float scale;
        int size;
    };
    const SCase cases[] = {{"TextScale100", 1.0f, 12},  {"TextScale133", 4.0f / 3.0f, 12}, {"TextScale200", 2.0f, 12},
                           {"TextScale100", 1.0f, 20},  {"TextScale133", 4.0f / 3.0f, 20}, {"TextScale200", 2.0f, 20}};
    FontAt("TextScale133", 4.0f / 3.0f);
    FontAt("TextScale200", 2.0f);
    const int rowHeight = 100;
    for (size_t i = 0; i < 6; ++i) {
        const SCase& c = cases[i];
        const std::string seg = "<Seg tha=left fs=" + std::to_string(c.size) + " ff=" + c.font + "><E t=text cn=FFFFFF>";
        ASSERT_NE(Label("text_scale_" + std::to_string(i), 10, float(10 + rowHeight * i), 640, float(rowHeight),
                        "<Layout w=640>" + seg + text + "</E></Seg></Layout>"),
                  nullptr);
        ASSERT_NE(Label("text_scale_h" + std::to_string(i), 700, float(10 + rowHeight * i), 200, float(rowHeight),
                        "<Layout w=200>" + seg + "H</E></Seg></Layout>"),
                  nullptr);
    }
    const plat::Frame frame = DrawFrame("ui_text_scales.png");
    for (size_t i = 0; i < 6; ++i) {
        const SCase& c = cases[i];
        SCOPED_TRACE(std::string(c.font) + " at size " + std::to_string(c.size));
        FT_Face face = design.getFace(uint8_t(c.size));
        ASSERT_NE(face, nullptr);
        // The ink runs from the first glyph's left bearing to the last glyph's right edge; every
        // glyph before the last moves the pen by the face's advance and the one pixel of spacing.
        double pen = 0;
        for (size_t k = 0; k + 1 < text.size(); ++k)
            pen += DesignOf(face, text[k]).advance + 1;
        const SDesign first = DesignOf(face, text.front()), last = DesignOf(face, text.back());
        const double expected = c.scale * (pen + last.bearingX + last.width - first.bearingX);
        const int top = 10 + rowHeight * int(i);
        const SInk ink = InkOf(frame, 10, top, 650, top + rowHeight);
        ASSERT_FALSE(ink.Empty());
        EXPECT_NEAR(ink.Width(), expected, double(text.size()));
        // One glyph: its bitmap is as large as the face's glyph at the scale.
        const SDesign h = DesignOf(face, 'H');
        const SInk glyph = InkOf(frame, 700, top, 900, top + rowHeight);
        ASSERT_FALSE(glyph.Empty());
        EXPECT_NEAR(glyph.Width(), c.scale * h.width, 2.0);
        EXPECT_NEAR(glyph.Height(), c.scale * h.height, 2.0);
    }
}

TEST_F(TextGlTest, AlignedTextStandsWhereItsSegSays)
{
    ASSERT_NO_FATAL_FAILURE(StartOnBackdrop());
    struct SCase {
        const char* align;
        int y;
    };
    const SCase cases[] = {{"left", 40}, {"center", 140}, {"right", 240}};
    const int x = 200, w = 480;
    for (const SCase& c : cases)
        ASSERT_NE(Label(std::string("text_align_") + c.align, float(x), float(c.y), float(w), 80,
                        "<Layout w=" + std::to_string(w) + "><Seg tha=" + c.align +
                            " fs=16><E t=text cn=FFFFFF>Aligned words</E></Seg></Layout>"),
                  nullptr);
    const plat::Frame frame = DrawFrame("ui_text_aligned.png");
    const SInk left = InkOf(frame, 0, 40, uigltest::kWidth, 120);
    const SInk centre = InkOf(frame, 0, 140, uigltest::kWidth, 220);
    const SInk right = InkOf(frame, 0, 240, uigltest::kWidth, 320);
    ASSERT_FALSE(left.Empty() || centre.Empty() || right.Empty());
    // The same words, the same width; the left text starts at the label's edge (the glyph's own
    // bearing aside), the centred one is centred in the label, the right one ends at its right edge
    // (the last glyph's bearing and the pixel of spacing aside).
    EXPECT_NEAR(centre.Width(), left.Width(), 1);
    EXPECT_NEAR(right.Width(), left.Width(), 1);
    EXPECT_GE(left.left, x);
    EXPECT_LE(left.left, x + 3);
    EXPECT_NEAR(centre.CentreX(), x + w / 2.0, 3.0);
    EXPECT_LE(right.right, x + w - 1);
    EXPECT_GE(right.right, x + w - 6);
}

TEST_F(TextGlTest, ANewlineInALabelStartsASecondLine)
{
    ASSERT_NO_FATAL_FAILURE(StartOnBackdrop());
    // A newline in the text, and the backslash and n that files write for one.
    const char* const texts[] = {"First line\nSecond line", "First line\\nSecond line"};
    for (int i = 0; i < 2; ++i)
        ASSERT_NE(Label("text_lines_" + std::to_string(i), float(40 + 440 * i), 100, 400, 200,
                        std::string("<Layout w=400><Seg tha=left fs=16><E t=text cn=FFFFFF>") + texts[i] +
                            "</E></Seg></Layout>"),
                  nullptr);
    const plat::Frame frame = DrawFrame("ui_text_lines.png");
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(texts[i]);
        const int x0 = 40 + 440 * i;
        const std::vector<std::pair<int, int>> bands = InkBands(frame, x0, 100, x0 + 400, 300);
        ASSERT_EQ(bands.size(), 2u);
        // Both lines start at the label's left edge, the second below the first.
        EXPECT_GT(bands[1].first, bands[0].second + 1);
        const SInk one = InkOf(frame, x0, bands[0].first, x0 + 400, bands[0].second + 1);
        const SInk two = InkOf(frame, x0, bands[1].first, x0 + 400, bands[1].second + 1);
        EXPECT_LE(one.left, x0 + 3);
        EXPECT_LE(two.left, x0 + 3);
    }
}

TEST_F(TextGlTest, ALaterSiblingDrawsUnderAnEarlierOneUntilItIsBroughtToTheFront)
{
    ASSERT_NO_FATAL_FAILURE(StartOnBackdrop());
    // Two panels overlapping in [300, 400) x [200, 300): a new child goes to the back of its band.
    ZGUI::Window* first = Make("ZnvS/Button", "text_first", m_Backdrop, 200, 200, 200, 100);
    ZGUI::Window* second = Make("ZnvS/Target", "text_second", m_Backdrop, 300, 200, 200, 100);
    ASSERT_TRUE(first && second);
    const uint32_t green = SSampleSessionColour("Button"), red = SSampleSessionColour("Target");
    const plat::Frame before = DrawFrame("ui_text_siblings_before.png");
    EXPECT_TRUE(uigltest::NearColour(before.PixelRGBA(250, 250), green));
    EXPECT_TRUE(uigltest::NearColour(before.PixelRGBA(350, 250), green)) << std::hex << before.PixelRGBA(350, 250);
    EXPECT_TRUE(uigltest::NearColour(before.PixelRGBA(450, 250), red));
    second->moveToFront();
    const plat::Frame after = DrawFrame("ui_text_siblings_after.png");
    EXPECT_TRUE(uigltest::NearColour(after.PixelRGBA(350, 250), red)) << std::hex << after.PixelRGBA(350, 250);
    EXPECT_TRUE(uigltest::NearColour(after.PixelRGBA(250, 250), green));
}

// The sample game interface as its scripts show it, with a chat line longer than its box is wide.
const char* const kChatInterface =
    "dofile('./scripts/ui/ui_kit.lua')\n"
    "dofile('./scripts/ui/login_screen.lua')\n"
    "dofile('./scripts/ui/role_screen.lua')\n"
    "dofile('./scripts/ui/main_ui.lua')\n"
    "UiKit.LoadScreen('main_ui.layout')\n"
    "RoleScreen.Roles = { [0] = { Name = 'Rowan', Level = 8 } }\n"
    "RoleScreen.Selected = 0\n"
    "MainUI.Show()\n"
    "MainUI.AddChat('Welcome')\n"
    "MainUI.AddChat('Guide: the bandits came down from the hills')\n"
    "ChatShown = 1\n";

TEST_F(TextGlTest, ALongChatLineWrapsIntoTwoLinesInsideTheChatBox)
{
    ASSERT_NO_FATAL_FAILURE(StartUi());
    m_pMgr->ExecuteScriptString(kChatInterface);
    // The chat store lays the page out in the UI's updates, a few labels at a time.
    for (int i = 0; i < 4; ++i) m_pMgr->Update(0.01f);
    lua_getglobal(m_pRoot->Lua(), "ChatShown");
    ASSERT_EQ(lua_tointeger(m_pRoot->Lua(), -1), 1) << m_UiLog.GetString() << m_pRoot->Log();
    lua_pop(m_pRoot->Lua(), 1);
    ZGUI::Window* box = ZGUI::WindowManager::getSingleton().getWindow("mu_chat");
    auto* chat = Find<ZGUI::SLable>("mu_chat_text");
    ASSERT_TRUE(box && chat);
    ZGUI::Window* bar = ZGUI::WindowManager::getSingleton().getWindow("mu_chat_scroll");
    ASSERT_TRUE(bar);
    ZGUI::Rect area = box->getUnclippedOuterRect();
    const ZGUI::Rect text = chat->getUnclippedOuterRect();
    // The text's room ends at the scrollbar, whose thumb is ink in every row.
    area.d_right = bar->getUnclippedOuterRect().d_left;
    m_Ground = SSampleSessionColour("Chat");
    const plat::Frame frame = DrawFrame("ui_text_chat.png");
    // Three lines of ink in the box: the short line and the long one wrapped once; none of it
    // passes the scrollbar at the box's right.
    const std::vector<std::pair<int, int>> bands =
        InkBands(frame, int(area.d_left), int(text.d_top), int(area.d_right), int(area.d_bottom));
    ASSERT_EQ(bands.size(), 3u) << m_UiLog.GetString();
    for (const auto& band : bands) {
        const SInk ink = InkOf(frame, int(area.d_left), band.first, int(area.d_right), band.second + 1);
        EXPECT_LE(ink.left, int(text.d_left) + 3);
    }
    const SInk wrapped = InkOf(frame, int(area.d_left), bands[1].first, int(area.d_right), bands[1].second + 1);
    EXPECT_GT(wrapped.right, int(text.d_right) - 40);
    EXPECT_LE(wrapped.right, int(text.d_right));
}

// A message of 10 KB full of chat commands, with markup of its own that must show as text: the page
// is laid out by the chat store, every item link is read, and the message stays inside the chat
// box (the box clips what does not fit).
TEST_F(TextGlTest, ATenKilobyteChatMessageWithMarkupIsLaidOutInsideTheChatBox)
{
    ASSERT_NO_FATAL_FAILURE(StartUi());
    m_pMgr->ExecuteScriptString(kChatInterface);
    m_pMgr->ExecuteScriptString(
        "local text = string.rep('<I=1|1|0|1|3|0> </E><E t=pic>set:ZnvSession image:Life</E> ', 200)\n"
        "ChatBytes = #text\n"
        "MainUI.ChatLinks = 0\n"
        "MainUI.AddChatMessage('World', 'Bad', text)\n");
    for (int i = 0; i < 6; ++i) m_pMgr->Update(0.01f);
    lua_State* L = m_pRoot->Lua();
    lua_getglobal(L, "ChatBytes");
    EXPECT_GE(lua_tointeger(L, -1), 10000);
    lua_getglobal(L, "MainUI");
    lua_getfield(L, -1, "ChatLinks");
    // Each layout of the page reads its 200 links again.
    EXPECT_GE(lua_tointeger(L, -1), 200) << m_pRoot->Log();
    EXPECT_EQ(lua_tointeger(L, -1) % 200, 0);
    lua_getfield(L, -2, "ChatFirst");
    lua_getfield(L, -3, "ChatLast");
    EXPECT_EQ(lua_tointeger(L, -2), 3) << "the page holds the long message alone";
    EXPECT_EQ(lua_tointeger(L, -1), 3);
    lua_pop(L, 5);
    ZGUI::Window* box = ZGUI::WindowManager::getSingleton().getWindow("mu_chat");
    auto* chat = Find<ZGUI::SLable>("mu_chat_text");
    ASSERT_TRUE(box && chat);
    EXPECT_GT(chat->getPixelSize().d_height, box->getPixelSize().d_height) << "laid out whole";
    m_Ground = SSampleSessionColour("Chat");
    const plat::Frame frame = DrawFrame("ui_text_chat_long.png");
    // The markup in the message is text: no picture of the life colour in the box, and ink in it.
    const ZGUI::Rect area = box->getUnclippedOuterRect();
    int life = 0;
    for (int y = int(area.d_top); y < int(area.d_bottom); ++y)
        for (int x = int(area.d_left); x < int(area.d_right); ++x)
            if (uigltest::NearColour(frame.PixelRGBA(x, y), SSampleSessionColour("Life"))) ++life;
    EXPECT_EQ(life, 0);
    EXPECT_FALSE(InkOf(frame, int(area.d_left), int(area.d_top), int(area.d_right), int(area.d_bottom)).Empty());
    EXPECT_EQ(m_pRoot->Log().find("error"), std::string::npos) << m_pRoot->Log();
}

}  // namespace
