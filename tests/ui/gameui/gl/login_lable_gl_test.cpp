// The sample login layout's rich-text label drawn by the UI manager through the engine's UI
// renderer on Mesa: the picture shows the imageset's colour, the text band holds ink and the band
// below it none. The frame is kept as a PNG file in the test's working folder.
#include <vector>

#include "tests/ui/gameui/gl/ui_gl_fixture.h"
#include "ui/gameui/widgets/lable.h"

namespace {

using LoginLableGlTest = uigltest::UiGlFixture;

TEST_F(LoginLableGlTest, PictureColourAndTextInkInTheLabelOnly)
{
    ASSERT_NO_FATAL_FAILURE(StartLogin());
    auto* lable = Find<ZGUI::SLable>("login_notice");
    ASSERT_NE(lable, nullptr);
    ASSERT_TRUE(lable->IsUsingLayout());
    std::vector<SLOElemInfo> elems;
    lable->GetLayout()->GetElemInfos(elems);
    ASSERT_EQ(elems.size(), 3u);
    const SLORect pic = elems.back().m_Rect;
    const SLORect line = elems.front().m_LineRect;
    ASSERT_EQ(pic.w, 24);

    const plat::Frame frame = DrawFrame("ui_login_lable.png");
    ASSERT_EQ(frame.width, 960);

    // The label stands at (288, 128) on the 960 x 640 screen.
    const int lx = 288, ly = 128;
    const uint32_t background = frame.PixelRGBA(40, 40);
    EXPECT_TRUE(uigltest::NearColour(frame.PixelRGBA(lx + pic.x + pic.w / 2, ly + pic.y + pic.h / 2),
                           SSampleUiFirstLogoColour()))
        << std::hex << frame.PixelRGBA(lx + pic.x + pic.w / 2, ly + pic.y + pic.h / 2) << "\n"
        << m_UiLog.GetString();
    EXPECT_GT(uigltest::InkIn(frame, lx, ly + line.y, lx + pic.x, ly + line.y + line.h, background), 20);
    EXPECT_EQ(uigltest::InkIn(frame, lx, ly + line.y + line.h + 4, lx + 384, ly + 128, background), 0);
}

}  // namespace
