// The sample login layout's account box drawn by the UI manager through the engine's UI renderer
// on Mesa: its text area holds no ink before typing and ink after. The frames are kept as PNG
// files in the test's working folder.

#include "tests/ui/gameui/gl/ui_gl_fixture.h"
#include "ui/gameui/widgets/edit_box.h"

namespace {

using LoginEditBoxGlTest = uigltest::UiGlFixture;

TEST_F(LoginEditBoxGlTest, TypedTextInksTheTextArea)
{
    ASSERT_NO_FATAL_FAILURE(StartLogin());
    auto* box = dynamic_cast<ZGUI::SEditBox*>(ZGUI::WindowManager::getSingleton().getWindow("login_account"));
    ASSERT_NE(box, nullptr);

    // The box stands at (288, 288) - (672, 352); its text area is inset by 6 pixels.
    const int x0 = 294, y0 = 294, x1 = 666, y1 = 346;
    const plat::Frame before = DrawFrame("ui_login_edit_empty.png");
    ASSERT_EQ(before.width, 960);
    const uint32_t background = before.PixelRGBA(40, 40);
    EXPECT_EQ(uigltest::InkIn(before, x0, y0, x1, y1, background), 0);

    // A tap in the box's middle, then two typed characters, as the shell injects them.
    m_pMgr->InjectTouchInput(2, 1, 480, 320, 0, 0);
    m_pMgr->InjectTouchInput(1, 1, 480, 320, 0, 0);
    ASSERT_TRUE(box->hasInputFocus()) << m_UiLog.GetString();
    m_pMgr->InjectKeyInput(2, 'h');
    m_pMgr->InjectKeyInput(2, 'i');
    ASSERT_EQ(box->GetUtf8Text(), "hi");
    const plat::Frame after = DrawFrame("ui_login_edit_typed.png");
    EXPECT_GT(uigltest::InkIn(after, x0, y0, x1, y1, background), 20) << m_UiLog.GetString();
}

}  // namespace
