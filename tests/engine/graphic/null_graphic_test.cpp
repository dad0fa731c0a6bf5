// The null facade: calls do nothing, queries answer zeros or -1, and fakes can record calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/null_graphic.h"
#include "tests/support/recording_graphic.h"

namespace {

// SGraphicOrNull turns null into the one shared facade that SGetNullGraphic returns, and passes a
// non-null pointer through unchanged. The second half uses another SNullGraphic on the stack, so
// only the address tells the two apart: the pointer has to come back as given, not swapped for the
// shared facade.
TEST(NullGraphic, NullPointerGivesTheNullFacade)
{
    IGraphic* g = SGraphicOrNull(nullptr);
    ASSERT_NE(nullptr, g);
    EXPECT_EQ(g, SGetNullGraphic());
    SNullGraphic real;
    EXPECT_EQ(&real, SGraphicOrNull(&real));
}

TEST(NullGraphic, QueriesAnswerZerosOrMinusOne)
{
    IGraphic* g = SGraphicOrNull(nullptr);
    SGraphicInitParam param;
    EXPECT_FALSE(g->Init(param));
    EXPECT_EQ(nullptr, g->GetUiRenderer());
    EXPECT_EQ(nullptr, g->GetAudioSystem());
    EXPECT_EQ(nullptr, g->LoadNavigation("map"));
    EXPECT_FALSE(g->OpenMap("map"));

    // Both descriptors are zeroed and the other arguments are null or 0, so the -1 below has to
    // come from the facade itself.
    SPlayEffectDesc effect{};
    SUiEffectDesc ui{};
    EXPECT_EQ(-1, g->CreateAnimation(1));
    EXPECT_EQ(-1, g->PlayEffect(effect, nullptr, 0));
    EXPECT_EQ(-1, g->PlayUiEffect(ui, nullptr, 0));
    EXPECT_EQ(-1, g->CreateImageUnit("tex"));

    // Scene-node queries return -1 in their components, while the camera queries further down
    // write zeros through a pointer.
    SLogicVectorBase pos = g->GetSceneNodeLogicPos(1);
    EXPECT_EQ(-1, pos.x);
    EXPECT_EQ(-1, pos.y);
    EXPECT_EQ(-1, pos.z);
    SLogicAngles rot = g->GetSceneNodeLogicRotation(1);
    EXPECT_EQ(-1, rot.y);

    // Out parameters start at 7 so that a call which leaves them untouched shows up: the sum would
    // be 21 instead of 0. The struct is filled again before the second call, because the first has
    // already zeroed it.
    SLogicAngles angles{7, 7, 7};
    g->GetCameraAngles(0, &angles);
    EXPECT_EQ(0, angles.x + angles.y + angles.z);
    angles = SLogicAngles{7, 7, 7};
    g->GetCameraRotation(&angles);
    EXPECT_EQ(0, angles.x + angles.y + angles.z);
    SLogicVectorBase camera{7, 7, 7};
    g->GetCameraLogicPos(&camera);
    EXPECT_EQ(0, camera.x + camera.y + camera.z);
    uint32_t w = 7, h = 7;
    g->GetViewportSize(&w, &h);
    EXPECT_EQ(0u, w + h);
    // The pick result starts non-zero for the same reason, and the pick must clear its position
    // even with null filters.
    SPickResult hit{3, {7, 7, 7}, 9};
    g->PickScene(&hit, nullptr, 10, 10, 0xFFFFFFFF, 0, nullptr, nullptr, 0);
    EXPECT_EQ(0, hit.Pos.x + hit.Pos.y + hit.Pos.z);
    // For a bone only the false result is pinned; what the call leaves in the vector is not
    // checked.
    SLogicVectorBase bone{7, 7, 7};
    EXPECT_FALSE(g->GetBonePos(1, "Bip01", &bone));

    EXPECT_EQ(0, g->GetRenderLevel());
    EXPECT_EQ(0, g->GetMaxRenderLevel());
    EXPECT_EQ(0, g->IsRenderEnabled());
    EXPECT_EQ(0.0f, g->GetViewDistance());
    EXPECT_EQ(0.0f, g->GetScreenAngle(SLogicVectorBase{0, 0, 0}, SLogicVectorBase{1, 1, 1}));
    EXPECT_FALSE(g->IsSceneNodeActionDone(1, "run", 0));
    EXPECT_EQ(0, g->PlayCameraAction("t", 0, 0, nullptr, 0, 0, nullptr));
    EXPECT_EQ(0, g->Reserved133());
    EXPECT_EQ(0, g->Reserved146());
    EXPECT_EQ(nullptr, g->Reserved5());
}

// The test passes by reaching its end: the calls return nothing to compare, so a crash on one of
// these arguments is what would fail it.
TEST(NullGraphic, StateChangingCallsAreHarmless)
{
    IGraphic* g = SGraphicOrNull(nullptr);
    // Null and odd arguments included: the null facade reads none of them.
    g->Update();
    g->ProcessCallbacks();
    g->SetRenderQuality(2);
    g->EnableRender(0);
    g->SetPowerMode(1);
    g->SetTimeDeltaDilation(0.5f);
    // Node id -1 is also what CreateAnimation returns on this facade, so a caller that passes such
    // an id straight on is covered here.
    g->SetSceneNodePos(-1, SLogicVectorBase{1, 2, 3});
    g->MoveSceneNode(1, 0, nullptr);
    g->SetSceneNodeProperty(1, 5, nullptr);
    g->SetTriggerProperty(1, 1, nullptr);
    g->SetCameraFocus(1, nullptr, 0);
    g->SetSceneNodeKinematics(1, nullptr);
    g->SetCurCurveRelative(1, 0, 0, nullptr);
    g->ForceLoadResource(nullptr);
    g->SetGraphicCallBackFun(nullptr);
    g->SetNodeCallback(nullptr);
    g->DestroySceneNode(5);
    g->DiscardCommands();
    g->HandleWindowTerm();
    // The count is still 0 after all these calls.
    EXPECT_EQ(0, g->GetRef());
}

// A fake handed to SGraphicOrNull receives the calls in place of the null facade. The log keeps
// them in call order, and the 100 in its second entry is the id the fake returned from
// CreateAnimation.
TEST(NullGraphic, RecordingFacadeSubstitutes)
{
    znvtest::RecordingGraphic recorder;
    IGraphic* g = SGraphicOrNull(&recorder);
    int32_t id = g->CreateAnimation(0);
    g->DestroySceneNode(id);
    g->PauseScene();  // not recorded: the null behaviour
    EXPECT_EQ((std::vector<std::string>{"CreateAnimation(0)", "DestroySceneNode(100)"}), recorder.m_Log);
}

}  // namespace
