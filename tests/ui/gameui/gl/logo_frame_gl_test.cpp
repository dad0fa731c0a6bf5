// The start-up logo drawn by the UI manager through the engine's UI renderer on Mesa: the first
// logo's colour at its centre, the clear colour outside, the second logo's colour after the
// switch. The frames are kept as PNG files in the test's working folder.
#include "tests/ui/gameui/gl/ui_gl_fixture.h"

namespace {

using uigltest::NearColour;
using LogoFrameGlTest = uigltest::UiGlFixture;

TEST_F(LogoFrameGlTest, FirstLogoThenSecondLogoOverTheClearColour)
{
    ASSERT_NO_FATAL_FAILURE(StartUi());
    m_pMgr->ShowLogo();
    const plat::Frame first = DrawFrame("ui_logo_first.png");
    ASSERT_EQ(first.width, 960);
    EXPECT_TRUE(NearColour(first.PixelRGBA(115, 528), SSampleUiFirstLogoColour()))
        << std::hex << first.PixelRGBA(115, 528) << "\n" << m_UiLog.GetString() << m_Log.GetString();
    EXPECT_FALSE(NearColour(first.PixelRGBA(40, 40), SSampleUiFirstLogoColour())) << std::hex << first.PixelRGBA(40, 40);

    m_pMgr->SwitchLogo();
    const plat::Frame second = DrawFrame("ui_logo_second.png", 1.0f);
    EXPECT_TRUE(NearColour(second.PixelRGBA(115, 528), SSampleUiSecondLogoColour()))
        << std::hex << second.PixelRGBA(115, 528);
    EXPECT_EQ(second.PixelRGBA(40, 40), first.PixelRGBA(40, 40));
}

}  // namespace
