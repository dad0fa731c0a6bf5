// The UI effect player and the screen image units without a GPU: the effect limit, the screen
// mapping, deferred plays and stops, image batching by texture, turns, animations and the base
// coordinate.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/output.h"
#include "engine/core/frustum.h"
#include "engine/core/graphic_log.h"
#include "engine/core/resource_cache.h"
#include "engine/effect/effect_parts.h"
#include "engine/graphic/graphic_parts.h"
#include "engine/effect/emitters/simple_emitter.h"
#include "engine/effect/image_unit.h"
#include "engine/effect/ui_effect_mgr.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/graphic_hooks.h"
#include "engine/graphic/texture.h"
#include "tests/engine/graphic/fake_adapter.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/engine_test_util.h"
#include "tests/support/recording_render_interface.h"

namespace {

// No resource cache is set up in this fixture, so a play succeeds with only a name behind it and
// the tests see the player's own bookkeeping. The log is declared before the player and therefore
// outlives it during destruction.
class UiFxPlayerTest : public ::testing::Test {
protected:
    // Counts matches of the text, not whole lines, so a prefix is enough. The search resumes one
    // character after each hit, which means overlapping matches count separately: "aa" is found
    // twice in "aaa".
    size_t LogLines(const std::string& text) const
    {
        const std::string s = m_Log.Text();
        size_t n = 0;
        for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
        return n;
    }

    znvtest::LogCapture m_Log;
    SUiEffectMgr m_Player;
};

TEST_F(UiFxPlayerTest, TheEffectPartIsTheStartedFacades)
{
    SGraphicParts parts = znvtest::EngineGraphicParts(&CreateFakeAdapter);
    // The fake adapter is reached through a function and shared between tests, so what an earlier
    // test left in it has to go before the facade starts on it.
    TheFakeAdapter().Reset();
    SGraphic graphic(parts);
    SGraphicInitParam p;
    p.nWidth = 320;
    p.nHeight = 240;
    ASSERT_TRUE(graphic.Init(p));
    EXPECT_EQ(SGetEffectFacade(), parts.pEffects);
    // Compares addresses, so a table with equal contents in another place would not pass.
    EXPECT_EQ(SStartedGraphicParts(), &graphic.GetParts());
}

TEST_F(UiFxPlayerTest, The257thEffectIsRefusedWithThreeKindsOfLines)
{
    // Every id is new, so each play has to add an effect. The assertion stops at the first refusal
    // and prints the id where the limit struck too early.
    for (uint32_t id = 1; id <= 256; ++id) ASSERT_NE(m_Player.PlayEffect(id, "glow"), nullptr) << id;
    EXPECT_EQ(m_Player.GetActiveCount(), 256u);
    EXPECT_EQ(m_Player.PlayEffect(257, "glow"), nullptr);
    // The refusal writes one line for the rejected effect and one for the limit. The third kind of
    // line would name the resources of active effects, and its count here is zero.
    EXPECT_EQ(LogLines("Zenvor Graphic Warning: Effect: "), 1u);
    EXPECT_EQ(LogLines("Zenvor Graphic Warning: MaxUIEffect"), 1u);
    // No resource cache here, so no active effect names a resource.
    EXPECT_EQ(LogLines("Zenvor Graphic Effect: "), 0u);
    EXPECT_EQ(m_Player.FindEffect(257), nullptr);
}

// The plane has its origin in the middle of the screen and its y axis pointing up: x becomes x -
// 320 and y becomes 480 - y. Screen point (320, 480) therefore gives (0, 0), and the top left
// corner (0, 0) gives (-320, 480).
TEST_F(UiFxPlayerTest, ScreenPointsMapToTheCentredPlane)
{
    m_Player.SetScreenSize(640.0f, 960.0f);
    const SVector3 centre = m_Player.ScreenToEffect(320.0f, 480.0f, 0.0f);
    EXPECT_FLOAT_EQ(centre.x, 0.0f);
    EXPECT_FLOAT_EQ(centre.y, 0.0f);
    const SVector3 corner = m_Player.ScreenToEffect(0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(corner.x, -320.0f);
    EXPECT_FLOAT_EQ(corner.y, 480.0f);
    ASSERT_NE(m_Player.GetViewport(), nullptr);
    EXPECT_EQ(m_Player.GetViewport()->m_nWidth, 640u);
    EXPECT_EQ(m_Player.GetViewport()->m_nRenderFlags, 0x0111117Fu);
    EXPECT_EQ(m_Player.GetViewport()->m_Camera.GetProjectionType(), 1);
}

// Each call has its own failure value: stopping and moving return 0, finding returns null, and
// cloning returns -1 because its result is otherwise an effect id.
TEST_F(UiFxPlayerTest, UnknownIdsAreRefused)
{
    EXPECT_EQ(m_Player.StopEffect(9), 0);
    EXPECT_EQ(m_Player.SetEffectPos(9, 1, 1), 0);
    EXPECT_EQ(m_Player.CloneEffect(9), -1);
    EXPECT_EQ(m_Player.FindEffect(9), nullptr);
}

// The drop notice of a removed effect plays under an active id and stops another, twice.
SUiEffectMgr* g_UiFxReentrantPlayer = nullptr;
void UiFxReenter(int32_t kind, uintptr_t, const void*, int32_t)
{
    // A notice is a plain function, so it reaches the player through the global. The null test
    // keeps it inert except during the one update for which the test sets that global.
    if (kind != SEffect::NOTIFY_UI_DROPPED || !g_UiFxReentrantPlayer) return;
    g_UiFxReentrantPlayer->PlayEffect(2, "again");
    g_UiFxReentrantPlayer->StopEffect(3);
    g_UiFxReentrantPlayer->StopEffect(3);
}

// Effect 1 is dropped inside the first update, and its notice asks for a play of 2 and two stops
// of 3. Effect 3 survives that update and the three requests leave a pending count of 1. The
// second update removes 3 and leaves effect 2 as the same object, so playing an active id did not
// replace it.
TEST_F(UiFxPlayerTest, PlaysAndStopsDuringAnUpdateWaitForTheNext)
{
    SEffect* caller = m_Player.PlayEffect(1, "caller");
    SEffect* kept = m_Player.PlayEffect(2, "kept");
    ASSERT_NE(m_Player.PlayEffect(3, "stopped"), nullptr);
    caller->SetNotify(&UiFxReenter, 0);
    // The mark alone does not drop the effect. The drop happens in the next update, which is what
    // makes the notice run while the player is in the middle of its work.
    caller->MarkRemoved();
    g_UiFxReentrantPlayer = &m_Player;
    m_Player.Update(0.0f);
    g_UiFxReentrantPlayer = nullptr;
    EXPECT_EQ(m_Player.FindEffect(1), nullptr);
    EXPECT_NE(m_Player.FindEffect(3), nullptr);
    EXPECT_EQ(m_Player.GetPendingCount(), 1u);
    m_Player.Update(0.0f);
    EXPECT_EQ(m_Player.FindEffect(3), nullptr);
    EXPECT_EQ(m_Player.FindEffect(2), kept);
    EXPECT_EQ(m_Player.GetPendingCount(), 0u);
}

TEST_F(UiFxPlayerTest, ClearAllNotifiesEveryEffect)
{
    static int s_Dropped = 0;
    // The counter is static so that the lambda can use it without a capture and still convert to a
    // plain function pointer. It keeps its value when the test is repeated in one process, hence
    // the reset.
    s_Dropped = 0;
    for (uint32_t id = 1; id <= 3; ++id)
        m_Player.PlayEffect(id, "glow")->SetNotify([](int32_t kind, uintptr_t, const void*, int32_t) {
            if (kind == SEffect::NOTIFY_UI_DROPPED) ++s_Dropped;
        }, 0);
    m_Player.StopEffect(2);
    m_Player.ClearAll();
    // Three effects were played but two drops are counted: effects 1 and 3 are still active when
    // everything is cleared, and stopping effect 2 beforehand adds no drop notice.
    EXPECT_EQ(s_Dropped, 2);
    EXPECT_EQ(m_Player.GetActiveCount(), 0u);
}

TEST_F(UiFxPlayerTest, ACloneGetsANewIdAndTheLayer)
{
    SEffect* source = m_Player.PlayEffect(5, "glow");
    // Both fields are set after the play, so the copy can only have them from the live source
    // effect, not from its name.
    source->m_nUiLayer = 1;
    source->m_nType = SEffect::TYPE_UI;
    const int32_t id = m_Player.CloneEffect(5);
    // Rules out the failure value and the source's own id before the lookup. Otherwise the checks
    // below could pass by finding the source itself.
    ASSERT_NE(id, -1);
    ASSERT_NE(id, 5);
    SEffect* copy = m_Player.FindEffect(id);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_nUiLayer, 1u);
    EXPECT_EQ(copy->m_nType, uint32_t(SEffect::TYPE_UI));
}

TEST_F(UiFxPlayerTest, ALayerDrawCollectsTheBatchesWithTheDepthOverride)
{
    m_Player.SetScreenSize(640.0f, 960.0f);
    znvtest::RecordingRenderInterface ri;
    m_Player.PlayEffect(1, "glow");
    m_Player.Render(&ri, 1);
    ASSERT_FALSE(ri.log.empty());
    // The depth override has to be the first call and its restore the last, so that every batch of
    // the layer lies between them and later drawing does not inherit it.
    EXPECT_EQ(ri.log.front(), "SetZFunction 1 7");
    EXPECT_EQ(ri.log.back(), "SetZFunction 0 3");
    EXPECT_EQ(ri.Count("SetDynamicVertexMode"), 3u);
    ri.Clear();
    // A hidden player returns before it touches the device, so even the depth override is absent
    // from the log.
    m_Player.SetHidden(true);
    m_Player.Render(&ri, 1);
    EXPECT_TRUE(ri.log.empty());
}

// ---- Effects the UI renderer hands over ----

// A player on a 640 x 960 screen and the effect resource "glow": one simple emitter.
class UiFxHandOverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SSetGraphicLog(&m_Log);
        // The resource is put into the cache under the name that the tests play, so the player
        // finds this object. The reference obtained here is held until TearDown.
        m_pResource = dynamic_cast<SEffect*>(m_Cache->GetOrCreate("SEffect", "glow", 1));
        ASSERT_NE(m_pResource, nullptr);
        SSimpleEmitter* emitter = new SSimpleEmitter;
        emitter->m_Rate = 50.0f;
        emitter->m_Life = SValuePair(2.0f, 2.0f);
        emitter->m_Respawn = 0;
        emitter->m_Loop = 0;
        m_pResource->AddEmitter(emitter);
        // Gives up the creating reference once the resource has the emitter, which leaves the
        // resource to keep it alive.
        emitter->Release();
        // Comes after the emitter is added, so an effect that sees the resource as loaded also
        // sees its complete contents.
        m_pResource->SetLoaded(true);
        m_Player.SetScreenSize(640.0f, 960.0f);
    }
    void TearDown() override
    {
        // Playing effects go before the resource they were made from, and the log pointer is
        // cleared last because it refers to a member of this fixture. The null test matters
        // because TearDown also runs when SetUp stopped at its assertion.
        m_Player.Free();
        if (m_pResource) m_pResource->Release();
        SSetGraphicLog(nullptr);
    }

    SStrOutput m_Log;
    znvtest::ScopedCache m_Cache;
    SEffect* m_pResource = nullptr;
    SUiEffectMgr m_Player;
};

// The loop is requested before the first update, while the effect has no emitters of its own yet.
// That update copies them from a resource whose emitter does not loop, and the request must still
// win, giving an infinite life time. The second effect makes no request and does not loop, so the
// shared resource was left unchanged.
TEST_F(UiFxHandOverTest, ALoopAskedForBeforeTheResourceArrivesOutlastsItsCopy)
{
    SEffect* effect = m_Player.PlayEffect(1, "glow");
    ASSERT_NE(effect, nullptr);
    SGraphicParts parts;
    SFillEffectGraphicParts(parts);
    parts.pEffects->SetLoop(effect, 1);
    effect->Update(0.0f);
    ASSERT_TRUE(effect->AreEmittersCloned());
    EXPECT_EQ(effect->m_bLoop, 1u);
    EXPECT_TRUE(effect->IsLooping());
    EXPECT_TRUE(std::isinf(effect->GetLifeTime()));

    SEffect* plain = m_Player.PlayEffect(2, "glow");
    plain->Update(0.0f);
    EXPECT_FALSE(plain->IsLooping()) << "the resource's own setting otherwise";
}

TEST_F(UiFxHandOverTest, InTheFacadesPassEmittersOnlyUploadAndAreDrawnLaterFromTheSharedBuffers)
{
    IGraphic* facade = SCreateGraphic(&m_Log, znvtest::EngineGraphicParts(&CreateFakeAdapter));
    SGraphic* graphic = SGraphic::Instance();
    ASSERT_NE(graphic, nullptr);
    SEffect* effect = m_Player.PlayEffect(1, "glow");
    // Four steps of 0.05 advance the effect by 0.2, well within the emitter's life of 2.0, so
    // there is something to upload when the pass begins.
    for (int i = 0; i < 4; ++i) effect->Update(0.05f);
    // The point (320, 480) is the centre of the 640 x 960 screen, so the effect has to end up at
    // (0, 0).
    const SUiEffectItem item{320, 480, 0.0f, 1};
    znvtest::RecordingRenderInterface ri;
    // While this flag is on, rendering appends vertices and indices to the shared buffers and
    // issues no material or draw call. It must be switched off again before the drawing steps
    // below.
    graphic->SetDynamicBufferPass(true);
    EXPECT_EQ(m_Player.RenderAt(&ri, &item, 1), 1);
    graphic->SetDynamicBufferPass(false);
    EXPECT_EQ(effect->GetPosition().x, 0.0f);
    EXPECT_EQ(effect->GetPosition().y, 0.0f);
    EXPECT_EQ(ri.Count("AddDynamicVertexStream"), 1u);
    EXPECT_EQ(ri.Count("AddDynamicIndexStream"), 1u);
    EXPECT_EQ(ri.Count("SetMaterial"), 0u);
    EXPECT_EQ(ri.Count("DrawPrimitive"), 0u);

    ri.Clear();
    // Uses what the pass appended: the shared vertex stream is bound once and nothing is added to
    // it a second time.
    m_Player.RenderEffects(&ri, &item, 1);
    EXPECT_EQ(ri.Count("SetDynamicVertexStream"), 1u);
    EXPECT_EQ(ri.Count("AddDynamicVertexStream"), 0u);
    // Outside the pass the effect draws by itself.
    ri.Clear();
    m_Player.RenderAt(&ri, &item, 1);
    EXPECT_EQ(ri.Count("AddDynamicVertexStream"), 0u);
    EXPECT_EQ(ri.Count("SetVertexStreams"), 1u);
    facade->Release();
}

// ---- Image units ----

class UiFxImageTest : public ::testing::Test {
protected:
    void TearDown() override { m_Units.Clear(); }
    // The cache's texture of that name read from a fixture image of the size and marked loaded.
    STexture* Loaded(const char* name, uint32_t w, uint32_t h)
    {
        STexture* made = znvtest::MakeTexture(name, znvtest::FIXTURE_RGBA, w, h, 1);
        // The made texture only supplies bytes. The cache's object is filled by reading them, so
        // it gets its size and pixels the way a resource does, and it is marked loaded by hand
        // afterwards.
        const std::string bytes = znvtest::ResourceBytes(made);
        made->Release();
        SGraphicObject* shared = m_Cache->GetOrCreate("STexture", name, 1);
        STexture* texture = dynamic_cast<STexture*>(shared);
        EXPECT_TRUE(texture && SReadResource(texture, bytes.data(), uint32_t(bytes.size())));
        if (texture) texture->SetLoaded(true);
        // The reference from the cache lookup is dropped before returning, so the caller gets a
        // borrowed pointer and must not release it.
        shared->Release();
        return texture;
    }

    znvtest::LogCapture m_Log;
    znvtest::ScopedCache m_Cache;
    SImageUnit m_Units;
    SViewport m_Viewport;
    znvtest::RecordingRenderInterface m_Ri;
};

TEST_F(UiFxImageTest, ImagesOfOneTextureAndOrderMakeOneDraw)
{
    Loaded("a", 16, 16);
    Loaded("b", 16, 16);
    m_Viewport.m_nWidth = 768;
    m_Viewport.m_nHeight = 1024;
    m_Units.CreateImageUnit(1, "a");
    m_Units.CreateImageUnit(2, "a");
    m_Units.Render(&m_Ri, &m_Viewport, 0);
    // Each image is two triangles, so two images in one draw give 4 and a single image gives 2.
    // The count without numbers then proves that no other draw was issued.
    EXPECT_EQ(m_Ri.Count("DrawPrimitive 3 4"), 1u);
    EXPECT_EQ(m_Ri.Count("DrawPrimitive"), 1u);
    // The run blends by its vertex alpha, inside a state of its own.
    EXPECT_LT(m_Ri.Find("ResetDrawState 0 0 1 0 0 0"), m_Ri.Find("SetMaterial"));
    EXPECT_EQ(m_Ri.log.front(), "PushState");
    EXPECT_EQ(m_Ri.log.back(), "PopState");
    // Another texture between them splits the run: the sort keeps equal orders by texture.
    m_Units.CreateImageUnit(3, "b");
    m_Units.SetImageUnitPos(3, 0, 0, 0, 0);
    m_Ri.Clear();
    m_Units.Render(&m_Ri, &m_Viewport, 0);
    EXPECT_EQ(m_Ri.Count("DrawPrimitive"), 2u);
    EXPECT_EQ(m_Ri.Count("ResetDrawState 0 0 1 0 0 0"), 2u);
    // This counts images, not draws: three images went out in two draws. Each render starts the
    // count afresh, which is why the pass below reports 1.
    EXPECT_EQ(m_Units.GetDrawCount(), 3u);
    // A negative order goes to pass 1 only.
    m_Units.SetImageUnitPos(3, 0, 0, -1, 0);
    m_Ri.Clear();
    m_Units.Render(&m_Ri, &m_Viewport, 1);
    EXPECT_EQ(m_Units.GetDrawCount(), 1u);
    EXPECT_EQ(m_Ri.Count("DrawPrimitive 3 2"), 1u);
}

TEST_F(UiFxImageTest, AMissingNameOrTextureMakesNoImage)
{
    // With the cache destroyed no name can be resolved, so creation ends in the warning and leaves
    // neither an image nor a texture entry.
    m_Cache.Destroy();
    m_Units.CreateImageUnit(1, "gone");
    EXPECT_EQ(m_Units.FindImage(1), nullptr);
    EXPECT_TRUE(m_Log.Has("Zenvor Graphic Warning: Material gone Is Not Found CreateImageUnit Failed "));
    m_Units.CreateImageUnit(1, nullptr);
    m_Units.CreateImageUnit(-1, "a");
    EXPECT_EQ(m_Units.GetTextureCount(), 0u);
}

// Images that share a name share one texture entry, which stays until its last user is destroyed.
// The textures here were never loaded, so the entry exists from creation on, not from loading.
TEST_F(UiFxImageTest, TheLastImageOfATextureReleasesIt)
{
    m_Units.CreateImageUnit(1, "a");
    m_Units.CreateImageUnit(2, "a");
    EXPECT_EQ(m_Units.GetTextureCount(), 1u);
    m_Units.DestoryImageUnit(1);
    EXPECT_EQ(m_Units.GetTextureCount(), 1u);
    m_Units.DestoryImageUnit(2);
    EXPECT_EQ(m_Units.GetTextureCount(), 0u);
}

TEST_F(UiFxImageTest, TurnsTakeTheShorterWay)
{
    const float deg = SMath::PI / 180.0f;
    m_Units.CreateImageUnit(1, "a");
    m_Units.SetImageUnitRot(1, 350.0f * deg);
    m_Units.ChangeImageUnitRot(1, 10.0f * deg, 1000);
    m_Units.Update(1.0f);
    // Going from 350 to 10 degrees directly would be a turn of -340, so the animation takes +20
    // instead. The angle is not wrapped and ends at 370. Durations are in milliseconds while
    // updates take seconds, so 1.0 completes the 1000.
    EXPECT_NEAR(m_Units.FindImage(1)->fRotation, 370.0f * deg, 1e-4f);
}

TEST_F(UiFxImageTest, AnEasedMoveStopsOnItsTargetAfterItsTime)
{
    m_Units.CreateImageUnit(1, "a");
    m_Units.CreateImageUnit(2, "a");
    m_Units.ChangeImageUnitPos(1, 100, 50, 0, 1000, 1);
    m_Units.ChangeImageUnitPos(2, 100, 50, 0, 1000, 0);
    // Steps of 0.125 are exact in binary, so four of them add up to exactly half a second with no
    // rounding drift.
    for (int i = 0; i < 4; ++i) m_Units.Update(0.125f);
    // Halfway: the linear one is at half, the eased one too (it is symmetric).
    EXPECT_NEAR(m_Units.FindImage(2)->Position.x, 50.0f, 1e-3f);
    EXPECT_NEAR(m_Units.FindImage(1)->Position.x, 50.0f, 1e-3f);
    m_Units.Update(0.125f);
    // A quarter past: eased slower at the start, faster in the middle, so ahead of linear here.
    EXPECT_GT(m_Units.FindImage(1)->Position.x, m_Units.FindImage(2)->Position.x);
    for (int i = 0; i < 3; ++i) m_Units.Update(0.125f);
    EXPECT_NEAR(m_Units.FindImage(1)->Position.x, 100.0f, 1e-3f);
    EXPECT_NEAR(m_Units.FindImage(1)->Position.y, 50.0f, 1e-3f);
    EXPECT_FLOAT_EQ(m_Units.FindImage(1)->Position.z, 100.0f);
    EXPECT_NEAR(m_Units.FindImage(1)->PosAnim.m_Speed.x, 0.0f, 1e-3f);
    // A paused image does not advance; a seek does.
    m_Units.ChangeImageUnitAlpha(2, 0.0f, 1000);
    m_Units.PauseImageUnit(2, 1);
    m_Units.Update(0.5f);
    EXPECT_FLOAT_EQ(m_Units.FindImage(2)->fAlpha, 1.0f);
    // The seek is in milliseconds and works although the image is still paused: 500 of 1000 takes
    // the alpha from 1 to 0.5.
    m_Units.SeekImageUnitImage(2, 500);
    EXPECT_NEAR(m_Units.FindImage(2)->fAlpha, 0.5f, 1e-5f);
}

TEST_F(UiFxImageTest, TheBaseCoordinateScalesByHeightAndCentres)
{
    Loaded("a", 32, 16);
    m_Viewport.m_nWidth = 768;
    m_Viewport.m_nHeight = 1024;
    m_Units.SetBaseCoordinate(640, 960);
    m_Units.CreateImageUnit(1, "a");
    m_Units.SetImageUnitPos(1, 0, 0, 0, 0);
    m_Units.SetImageUnitAlpha(1, 0.5f);
    m_Units.Render(&m_Ri, &m_Viewport, 0);
    ASSERT_EQ(m_Units.GetCount(), 6u);
    SImageUnit::SImageVertex v[6];
    m_Units.SetCurrentViewport(&m_Viewport);
    ASSERT_TRUE(m_Units.GetData(v));
    m_Units.SetCurrentViewport(nullptr);
    // The scale is 1024 / 960, about 1.067. The 640 wide base then covers 682.67 of the 768
    // pixels, leaving a margin of 42.67 on the left, and the 32 x 16 image becomes about 34.13 x
    // 17.07.
    const float k = 1024.0f / 960.0f;
    EXPECT_NEAR(v[0].x, (768.0f - 640.0f * k) / 2.0f, 1e-3f);
    EXPECT_NEAR(v[1].x - v[0].x, 32.0f * k, 1e-3f);
    EXPECT_NEAR(v[2].y - v[0].y, 16.0f * k, 1e-3f);
    // An alpha of 0.5 is 127.5 out of 255 and is cut down to 127, hence 7F in the top byte.
    EXPECT_EQ(v[0].nColor, 0x7FFFFFFFu);
    EXPECT_FLOAT_EQ(v[5].u, 1.0f);
}

TEST_F(UiFxImageTest, ARotatedImageKeepsItsPivot)
{
    Loaded("a", 20, 10);
    m_Viewport.m_nWidth = 100;
    m_Viewport.m_nHeight = 100;
    m_Units.CreateImageUnit(1, "a");
    m_Units.SetImageUnitPos(1, 40, 40, 0, 0);
    // Pivot 4 is the bottom right corner: 40 + 20 and 40 + 10 give (60, 50), which the quarter
    // turn must not move. A turn about the image's centre (50, 45) would carry that corner to (45,
    // 55) or (55, 35).
    m_Units.SetImageUnitPivot(1, 4);
    m_Units.SetImageUnitRot(1, SMath::PI / 2.0f);
    m_Units.Render(&m_Ri, &m_Viewport, 0);
    SImageUnit::SImageVertex v[6];
    m_Units.SetCurrentViewport(&m_Viewport);
    ASSERT_TRUE(m_Units.GetData(v));
    // The bottom-right corner (the last vertex) stays at (60, 50).
    EXPECT_NEAR(v[5].x, 60.0f, 1e-3f);
    EXPECT_NEAR(v[5].y, 50.0f, 1e-3f);
}

}  // namespace
