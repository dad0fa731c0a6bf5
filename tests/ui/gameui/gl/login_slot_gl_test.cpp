// The sample login layout's item slot and progress bar drawn by the UI manager through the
// engine's UI renderer on Mesa: a cooldown half run darkens the icon left of the slot's centre
// only, and a bar at 0.45 shows its fill at 40 % of its area and its background at 60 %. The
// frame is kept as a PNG file in the test's working folder.

#include "tests/ui/gameui/gl/ui_gl_fixture.h"
#include "ui/gameui/widgets/game_object.h"
#include "ui/gameui/widgets/multi_progress_bar.h"
#include "ui/gameui/widgets/progress_bar.h"

namespace {

uint32_t SlotRgb(uint32_t rgba) { return rgba >> 8; }

bool SlotNear(uint32_t rgba, uint32_t rgb, int tolerance = 10)
{
    const int r = int((rgba >> 24) & 0xFF), g = int((rgba >> 16) & 0xFF), b = int((rgba >> 8) & 0xFF);
    const int er = int((rgb >> 16) & 0xFF), eg = int((rgb >> 8) & 0xFF), eb = int(rgb & 0xFF);
    return std::abs(r - er) <= tolerance && std::abs(g - eg) <= tolerance && std::abs(b - eb) <= tolerance;
}

// The colour under 0xB3000000: each channel keeps 76/255 of itself.
uint32_t Darkened(uint32_t rgb)
{
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) out |= ((((rgb >> shift) & 0xFF) * 76 + 127) / 255) << shift;
    return out;
}

using LoginSlotGlTest = uigltest::UiGlFixture;

TEST_F(LoginSlotGlTest, CooldownDarkensTheLeftHalfAndTheBarFillsToItsValue)
{
    ASSERT_NO_FATAL_FAILURE(StartLogin());
    ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
    auto* slot = dynamic_cast<ZGUI::SGameObject*>(wm.getWindow("login_slot"));
    auto* bar = dynamic_cast<ZGUI::SProgressBar*>(wm.getWindow("login_progress"));
    auto* life = dynamic_cast<ZGUI::SMultiProgressBar*>(wm.getWindow("login_life"));
    ASSERT_NE(slot, nullptr);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(life, nullptr);
    EXPECT_EQ(slot->GetObjType(), 2);
    EXPECT_TRUE(slot->HasObjImage());
    EXPECT_EQ(life->GetProgressBarNum(), 2u);
    EXPECT_EQ(life->getProperty("ProgressImage2"), "set:ZnvLogo image:First");

    slot->StartCoolDown(1.0f);
    bar->StartAutoProgress(0.2f, 0.7f, 1.0f);
    // Ten frames of 50 ms: half the cooldown, the bar from 0.2 to 0.45.
    for (int i = 0; i < 10; ++i) m_pMgr->Update(0.05f);
    EXPECT_NEAR(slot->GetPassTime(), 0.5f, 1e-4f);
    EXPECT_NEAR(bar->GetCurProgress(), 0.45f, 1e-4f);
    m_pMgr->Render();
    const plat::Frame frame = Present("ui_login_slot.png");
    ASSERT_EQ(frame.width, 960);

    // Probes at the windows' screen rectangles (the layout's pixel sizes follow the UI scale).
    const ZGUI::Rect sr = slot->getUnclippedOuterRect();
    const ZGUI::Rect br = bar->getUnclippedOuterRect();
    const int sy = int((sr.d_top + sr.d_bottom) / 2);
    const uint32_t icon = SSampleUiFirstLogoColour();
    const uint32_t left = frame.PixelRGBA(int(sr.d_left + sr.getWidth() / 4), sy);
    const uint32_t right = frame.PixelRGBA(int(sr.d_left + sr.getWidth() * 3 / 4), sy);
    EXPECT_TRUE(SlotNear(left, Darkened(icon))) << std::hex << SlotRgb(left) << "\n" << m_UiLog.GetString();
    EXPECT_TRUE(SlotNear(right, icon)) << std::hex << SlotRgb(right);
    const int by = int((br.d_top + br.d_bottom) / 2);
    const uint32_t fill = frame.PixelRGBA(int(br.d_left + br.getWidth() * 0.4f), by);
    const uint32_t back = frame.PixelRGBA(int(br.d_left + br.getWidth() * 0.6f), by);
    EXPECT_TRUE(SlotNear(fill, SSampleUiFirstLogoColour())) << std::hex << SlotRgb(fill);
    EXPECT_TRUE(SlotNear(back, SSampleUiSecondLogoColour())) << std::hex << SlotRgb(back);
}

}  // namespace
