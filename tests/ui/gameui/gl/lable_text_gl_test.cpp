// A label of the sample login layout given a new text after it was drawn, through the engine's
// UI renderer on Mesa: the next frame shows the new text without the script asking for a redraw,
// a newline starts a second line and a Seg centred in a layout as wide as the label stands in
// the label's middle. The frames are kept as PNG files in the test's working folder.
#include <vector>

#include "tests/ui/gameui/gl/ui_gl_fixture.h"
#include "ui/gameui/widgets/lable.h"

namespace {

class LableTextGlTest : public uigltest::UiGlFixture {
protected:
    // The login layout over a full-screen panel added after it: a later sibling goes to the back
    // of the drawing order, and the panel paints every pixel of each frame.
    void StartOverBackdrop()
    {
        ASSERT_NO_FATAL_FAILURE(StartLogin());
        ZGUI::Window* sheet = ZGUI::System::getSingleton().getGUISheet();
        ZGUI::Window* backdrop = ZGUI::WindowManager::getSingleton().createWindow("Znv/Panel", "lable_text_backdrop");
        ASSERT_NE(backdrop, nullptr) << m_UiLog.GetString();
        backdrop->setArea(ZGUI::UDim(0, 0), ZGUI::UDim(0, 0), ZGUI::UDim(1, 0), ZGUI::UDim(1, 0));
        sheet->addChildWindow(backdrop);
        ASSERT_EQ(sheet->getChildAtIdx(sheet->getChildCount() - 1), backdrop);
    }
};

TEST_F(LableTextGlTest, NewTextIsDrawnOnTheNextFrameCentredOnTwoLines)
{
    ASSERT_NO_FATAL_FAILURE(StartOverBackdrop());
    auto* lable = Find<ZGUI::SLable>("login_notice");
    ASSERT_NE(lable, nullptr);
    // The label stands at (288, 128) on the 960 x 640 screen, 384 x 128 pixels; "Welcome back"
    // starts its first line at the left edge.
    const int lx = 288, ly = 128, lw = 384;
    const plat::Frame before = DrawFrame("ui_lable_text_before.png");
    const uint32_t backdrop = before.PixelRGBA(40, 40);
    ASSERT_TRUE(uigltest::NearColour(backdrop, SSampleUiFirstLogoColour()) ||
                uigltest::NearColour(backdrop, SSampleUiSecondLogoColour()))
        << std::hex << backdrop;
    ASSERT_GT(uigltest::InkIn(before, lx, ly, lx + 40, ly + 24, backdrop), 20) << m_UiLog.GetString();

    lable->setProperty("LayoutText", "<Layout w=384><Seg tha=center fs=20><E t=text cn=FFFF40>One\nTwo</E></Seg>"
                                     "</Layout>");
    std::vector<SLOElemInfo> elems;
    lable->GetLayout()->GetElemInfos(elems);
    ASSERT_EQ(elems.size(), 2u);
    const SLORect first = elems.front().m_Rect, second = elems.back().m_Rect;
    ASSERT_GE(second.y, first.y + first.h);
    ASSERT_GT(first.x, lw / 4);

    const plat::Frame after = DrawFrame("ui_lable_text_after.png");
    // Nothing is left of the old text at the left edge; both new lines hold ink in the middle.
    EXPECT_EQ(uigltest::InkIn(after, lx, ly, lx + first.x - 2, ly + second.y + second.h, backdrop), 0);
    EXPECT_GT(uigltest::InkIn(after, lx + first.x, ly + first.y, lx + first.x + first.w, ly + first.y + first.h,
                              backdrop),
              20);
    EXPECT_GT(uigltest::InkIn(after, lx + second.x, ly + second.y, lx + second.x + second.w,
                              ly + second.y + second.h, backdrop),
              20);
}

}  // namespace
