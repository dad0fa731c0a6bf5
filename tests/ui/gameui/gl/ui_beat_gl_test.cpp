// The UI manager's beat over a facade whose UI calls go through the command ring, as with the
// program's render thread: a resting UI sends the engine nothing (a command is what wakes a resting
// render thread), while a change, an attack billboard or a head plate among them, is sent and drawn.
#include <cstdio>
#include <string>

#include "engine/core/scene_character.h"
#include "tests/support/meshless_character.h"
#include "tests/ui/gameui/gl/ui_gl_fixture.h"
#include "ui/gameui/widgets/bill_board.h"

namespace {

// The characters here need no skeleton.
const SClassBinder s_BindBeatCharacter(ZNV_RUNTIME_CLASS(SSkeletalInstance), &SMeshlessTestCharacter::Create,
                                       sizeof(SMeshlessTestCharacter));

class UiBeatGlTest : public uigltest::UiGlFixture {
protected:
    void SetUp() override
    {
        UiGlFixture::SetUp();
        m_bQueued = true;
    }
    uint64_t Sent() const { return SGraphic::Instance()->GetCommandRing().GetWrittenCount(); }
    // One beat of the UI (update and draw, 100 ms), then the engine frames of that time; the
    // frames presented.
    uint64_t Beat()
    {
        m_pMgr->Update(0.1f);
        m_pMgr->Render();
        return Frames(3);
    }
    uint64_t Frames(int n)
    {
        const uint64_t before = m_View.Layer().PresentCount();
        for (int i = 0; i < n; ++i) {
            SAdvanceTestMilliSecondes(SGraphic::FRAME_GAP_MS);
            m_pGraphic->Update();
        }
        return m_View.Layer().PresentCount() - before;
    }
    // Beats until one sent nothing (bounded); whether it came.
    bool RestingBeat()
    {
        for (int i = 0; i < 40; ++i) {
            const uint64_t sent = Sent();
            Beat();
            if (Sent() == sent) return true;
        }
        return false;
    }
    SUiRenderer* Renderer() const { return static_cast<SUiRenderer*>(m_pUi); }
    // A character's node that the engine shows.
    int32_t ShownNode()
    {
        const int32_t id = m_pGraphic->CreateAnimation(0);
        Frames(1);
        SSceneNode* node = SGraphic::Instance()->FindSceneNode(id);
        if (node) node->SetNodeFlags(node->GetNodeFlags() | SSceneNode::NODE_FLAG_DRAWN);
        return node ? id : -1;
    }
    ZGUI::Window* Window(const char* name) const { return ZGUI::WindowManager::getSingleton().getWindow(name); }
};

TEST_F(UiBeatGlTest, ARestingUiSendsNothingAndABillboardOrAHeadPlateIsSentAndDrawn)
{
    ASSERT_NO_FATAL_FAILURE(StartLogin());
    Beat();
    ASSERT_TRUE(RestingBeat()) << "the login screen never came to rest";

    // Beats with nothing changed: no command, and the frames still running draw nothing.
    const uint64_t still = Sent();
    for (int beat = 0; beat < 5; ++beat) {
        EXPECT_EQ(Beat(), 0u) << "beat " << beat;
        EXPECT_EQ(Sent(), still) << "beat " << beat;
    }

    // A blow names itself over its foe (the game's attack billboard): sent and drawn where the
    // engine pinned it, however still the UI then stays.
    const int32_t foe = ShownNode();
    ASSERT_GE(foe, 0) << m_Log.GetString();
    ASSERT_TRUE(RestingBeat());
    const plat::Frame before = m_View.Layer().LatestFrame();
    const uint64_t rested = Sent();
    ZGUI::Window* text = Window("login_notice");
    const ZGUI::Size size = text->getPixelSize();
    ZGUI::SBillBoard::Instance().CreateSceneNodeInteractive(uint32_t(foe), text, 1, uint32_t(size.d_width),
                                                            uint32_t(size.d_height));
    EXPECT_GT(Sent(), rested);
    EXPECT_GE(Beat(), 1u);
    ASSERT_EQ(Renderer()->GetInteractiveCount(), 1u) << m_Log.GetString();
    const std::string log = m_Log.GetString();
    const size_t at = log.find("Attack Billboard Kind 1 On Node " + std::to_string(foe) + " At ");
    ASSERT_NE(at, std::string::npos) << log;
    int x = -1, y = -1;
    ASSERT_EQ(std::sscanf(log.c_str() + log.find(" At ", at) + 4, "%d,%d", &x, &y), 2);
    // Up and left of its anchor, at its first phase's full size (1.5), the billboard's text shows
    // where the screen held nothing.
    const plat::Frame shown = Present("ui_beat_billboard.png");
    int changed = 0;
    for (int py = y - int(size.d_height) * 3 / 4; py < y; ++py)
        for (int px = x - int(size.d_width) / 2; px < x; ++px)
            if ((shown.PixelRGBA(px, py) | 0xFFu) != (before.PixelRGBA(px, py) | 0xFFu)) ++changed;
    EXPECT_GT(changed, 50) << "anchor " << x << "," << y;
    // It rises and fades by itself: every frame draws while the UI sends nothing, until it goes.
    const uint64_t flying = Sent();
    EXPECT_EQ(Beat(), 3u);
    for (int beat = 0; beat < 40 && Renderer()->GetInteractiveCount() != 0; ++beat) Beat();
    EXPECT_EQ(Renderer()->GetInteractiveCount(), 0u);
    EXPECT_EQ(Sent(), flying);
    Frames(SGraphic::QUIET_FRAMES_DRAWN + 1);
    EXPECT_EQ(Beat(), 0u);

    // A head plate, and a change of it: each is sent.
    const uint64_t gone = Sent();
    ZGUI::Window* plate = Window("login_button");
    ZGUI::SBillBoard::Instance().UpdateSceneNode(uint32_t(foe), plate, 0, 0, 160, 44);
    EXPECT_GT(Sent(), gone);
    EXPECT_GE(Beat(), 1u);
    EXPECT_EQ(Renderer()->GetHeadInfos().count(uint32_t(foe)), 1u);
    const uint64_t plated = Sent();
    ZGUI::SBillBoard::Instance().UpdateSceneNode(uint32_t(foe), plate, 0, 1, 160, 44);
    EXPECT_GT(Sent(), plated);
}

// A billboard floats and fades with the scene: while the scene is held (a blow's held swing) it
// stays as it was made, however long the hold lasts, and goes on once the scene does.
TEST_F(UiBeatGlTest, AHeldSceneHoldsItsBillboardUntilTheSceneGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(StartLogin());
    const int32_t foe = ShownNode();
    ASSERT_GE(foe, 0) << m_Log.GetString();
    m_pGraphic->PauseScene();
    ZGUI::Window* text = Window("login_notice");
    const ZGUI::Size size = text->getPixelSize();
    ZGUI::SBillBoard::Instance().CreateSceneNodeInteractive(uint32_t(foe), text, 1, uint32_t(size.d_width),
                                                            uint32_t(size.d_height));
    Beat();
    ASSERT_EQ(Renderer()->GetInteractiveCount(), 1u) << m_Log.GetString();
    // Ten seconds of frames: far longer than a billboard lives.
    Frames(10000 / int(SGraphic::FRAME_GAP_MS));
    EXPECT_EQ(Renderer()->GetInteractiveCount(), 1u) << "the billboard went while the scene was held";
    m_pGraphic->GoOnScene();
    for (int beat = 0; beat < 40 && Renderer()->GetInteractiveCount() != 0; ++beat) Beat();
    EXPECT_EQ(Renderer()->GetInteractiveCount(), 0u);
}

}  // namespace
