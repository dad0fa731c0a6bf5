// Dynamic shadow projector: the fit to the casters, the light-space fit to the view with its zoom
// and trapezoid warps, and what is refused.
#include <gtest/gtest.h>

#include <cmath>

#include "base/output.h"
#include "engine/core/graphic_log.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/graphic_parts.h"
#include "engine/world/engine_capability_table.h"
#include "engine/world/map.h"
#include "engine/world/shadow_project.h"
#include "engine/world/terrain.h"
#include "tests/engine/graphic/fake_adapter.h"
#include "tests/support/meshless_character.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/recording_render_interface.h"
#include "tests/support/terrain_fixture.h"

namespace {

// Checks the dynamic shadow projector in the order it is used: casters are added, FitToCasters
// sets its box and pose, and UpdateShadow fits the light's view to a slice of the scene camera.
// SetUp supplies what these steps need, namely the quality switch, a loaded current map and a
// target size, and single tests take one of them away to see the step refused. Look aims the scene
// camera, Slice rebuilds the eight points of the view slice independently, and Warped carries them
// into the shadow target, where the tests measure them. The last two tests use the shared
// projector from SCreateShadowProject instead of the fixture's own.
class ShadowFitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The capability table is global, so a copy is kept here and written back in TearDown;
        // otherwise the switched levels would reach later tests.
        m_Saved = SGetEngineCapabilityTable();
        for (SEngineCapability& level : SGetEngineCapabilityTable().m_Levels) level.m_UseDynamicShadow = 1;
        m_Graphic = static_cast<SGraphic*>(SCreateGraphic(&m_Log, znvtest::EngineGraphicParts(&CreateFakeAdapter)));
        ASSERT_NE(m_Graphic, nullptr);
        m_Map = new SMap;
        m_Map->SetLoaded(true);
        m_Graphic->GetCurrentMapSlot().pMap = m_Map;
        m_Shadow = new SShadowProject;
        // As a device would size it.
        m_Shadow->m_Target.m_nWidth = m_Shadow->m_Target.m_nHeight = 1024;
        m_Shadow->m_TargetSize = 1024;
        m_Caster.SetLocalBox(SBox(SVector3(-1, -1, -1), SVector3(1, 1, 1)));
        m_Caster.NotifyTransformChanged();
        m_Scene.m_nWidth = 960;
        m_Scene.m_nHeight = 640;
        m_Scene.m_Camera.SetAspectRatio(1.5f);
    }
    void TearDown() override
    {
        m_Shadow->Release();
        // The slot holds a bare pointer set by the test, so it is cleared before the map is
        // released.
        m_Graphic->GetCurrentMapSlot().pMap = nullptr;
        m_Map->Release();
        m_Graphic->Release();
        // The log is a member of this fixture and dies with it, so the global pointer must not
        // outlast it.
        SSetGraphicLog(nullptr);
        SGetEngineCapabilityTable() = m_Saved;
    }
    void Look(const SVector3& eye, const SVector3& direction)
    {
        SCamera& c = m_Scene.m_Camera;
        c.SetPosition(eye);
        // LookAt needs an up vector that is not parallel to the view. Looking straight down, as
        // the terrain test does, switches to Z; the light direction, with y = -0.809, still uses
        // Y. The threshold expects a unit direction.
        const SVector3 up = std::fabs(direction.y) > 0.99f ? SVector3(0, 0, 1) : SVector3(0, 1, 0);
        c.LookAt(eye + direction, up);
        c.UpdateMatrices();
    }
    // The eight slice points as the fit builds them.
    void Slice(SVector3 out[8])
    {
        SCamera& c = m_Scene.m_Camera;
        const SVector3 P = c.GetPosition(0), D = c.GetDirection(0), U = c.GetUp(0), R = c.GetRight(0);
        // Half height and half width of the view at 50 units from the eye, for instance w = 1.5 *
        // h with the aspect ratio from SetUp.
        const float h = 50.0f * std::tan(c.GetFOVy() * 0.5f), w = h * c.GetAspectRatio();
        const SVector3 C = P + D * 50.0f;
        const SVector3 n[4] = {C + U * h - R * w, C + U * h + R * w, C - U * h + R * w, C - U * h - R * w};
        for (int k = 0; k < 4; ++k) {
            out[k] = n[k];
            // Points k and 4 + k lie on one ray from the eye. The far ones are 6000 units away
            // along that ray, so they sit on a sphere and not on a flat far plane.
            out[4 + k] = P + (n[k] - P).GetNormalized() * 6000.0f;
        }
    }
    // The slice points in the shadow target's clip space, after the warp.
    void Warped(SVector3 out[8])
    {
        SCamera& c = m_Shadow->m_Viewport.m_Camera;
        // The product applies from left to right: view, projection, then warp. Another order would
        // measure the points in a different space.
        const SMatrix4 m = c.GetViewMatrix() * c.GetProjectionMatrix() * m_Shadow->m_WarpMatrix;
        SVector3 slice[8];
        Slice(slice);
        for (int k = 0; k < 8; ++k) out[k] = slice[k].TransformProject(m);
    }

    SEngineCapabilityTable m_Saved;
    SStrOutput m_Log;
    SGraphic* m_Graphic = nullptr;
    SMap* m_Map = nullptr;
    SShadowProject* m_Shadow = nullptr;
    SMeshlessTestCharacter m_Caster;
    SViewport m_Scene;
};

const SVector3 kShadowFall(0.0f, -0.80902f, 0.58779f);  // 54 degrees below the horizon

TEST_F(ShadowFitTest, OneCasterWithoutALightFitsAThirtyTwoUnitBox)
{
    m_Shadow->AddCaster(&m_Caster);
    EXPECT_EQ(m_Shadow->m_Target.m_Dirty, 1u);
    m_Shadow->FitToCasters();
    ASSERT_TRUE(m_Shadow->m_FitBox.IsFinite());
    // The caster's own box is only 2 units wide, so the 32 units come from the fit and not from
    // the caster.
    EXPECT_FLOAT_EQ(m_Shadow->m_FitBox.min.x, -16.0f);
    EXPECT_FLOAT_EQ(m_Shadow->m_FitBox.max.z, 16.0f);
    const SVector3 dir = m_Shadow->GetRotation() * SVector3(0, 0, 1);
    EXPECT_NEAR(dir.x, kShadowFall.x, 2e-3f);
    EXPECT_NEAR(dir.y, kShadowFall.y, 2e-3f);
    EXPECT_NEAR(dir.z, kShadowFall.z, 2e-3f);
    const SVector3 pos = m_Shadow->GetPosition();
    // Half the diagonal of the 32 unit cube. The projector stands that far back against the light:
    // y is about 0.809 * 27.7 = 22.4 and z about -16.3.
    const float half = 16.0f * std::sqrt(3.0f);
    EXPECT_NEAR(half, 27.7f, 0.05f);
    EXPECT_NEAR(pos.y, -kShadowFall.y * half, 0.1f);
    EXPECT_NEAR(pos.z, -kShadowFall.z * half, 0.1f);
    m_Shadow->ClearCasters();
    EXPECT_EQ(m_Shadow->GetCasterCount(), 0u);
}

TEST_F(ShadowFitTest, WithoutCastersOrMapTheLastFitStays)
{
    // Nothing has been fitted yet, so the fit that stays is the initial null box. The second half
    // has a caster but no map, which must stop the fit just the same.
    m_Shadow->FitToCasters();
    EXPECT_TRUE(m_Shadow->m_FitBox.IsNull());
    m_Shadow->AddCaster(&m_Caster);
    m_Graphic->GetCurrentMapSlot().pMap = nullptr;
    m_Shadow->FitToCasters();
    EXPECT_TRUE(m_Shadow->m_FitBox.IsNull());
    m_Graphic->GetCurrentMapSlot().pMap = m_Map;
}

TEST_F(ShadowFitTest, ACameraAlongTheLightZoomsOntoTheSlice)
{
    m_Shadow->AddCaster(&m_Caster);
    m_Shadow->FitToCasters();
    // Without casters in front of the camera the far points stay 6000 units out.
    m_Shadow->ClearCasters();
    Look(SVector3(0, 3000, -2000), kShadowFall);
    m_Shadow->UpdateShadow(&m_Scene);
    EXPECT_FLOAT_EQ(m_Shadow->m_WarpMatrix(1, 3), 0.0f) << "no projective warp";
    SVector3 p[8];
    Warped(p);
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const SVector3& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    // The wider extent fills 1.97 of the 2 units of clip space. Together with the centring below,
    // that is 0.985 to either side of zero.
    EXPECT_NEAR(std::max(x1 - x0, y1 - y0), 1.97f, 1e-3f);
    EXPECT_NEAR(x0 + x1, 0.0f, 1e-3f);
    EXPECT_NEAR(y0 + y1, 0.0f, 1e-3f);
    // The terrain reads the whole slice's box.
    EXPECT_TRUE(m_Shadow->m_WorldBox.IsFinite());
    EXPECT_GT(m_Shadow->m_WorldBox.max.x - m_Shadow->m_WorldBox.min.x, 1000.0f);
}

TEST_F(ShadowFitTest, AHorizontalCameraTakesTheTrapezoidWarp)
{
    m_Shadow->AddCaster(&m_Caster);
    m_Shadow->FitToCasters();
    // This view is 54 degrees away from the light direction, unlike the zoom test, where the two
    // are parallel.
    Look(SVector3(0, 200, -2000), SVector3(0, 0, 1));
    m_Shadow->UpdateShadow(&m_Scene);
    EXPECT_NE(m_Shadow->m_WarpMatrix(1, 3), 0.0f) << "the trapezoid's projective step";
    // The slice lies inside the warped square, leaving the border of the final scale.
    SVector3 p[8];
    Warped(p);
    for (const SVector3& q : p) {
        EXPECT_LE(std::fabs(q.x), 0.9f + 1e-3f);
        EXPECT_LE(std::fabs(q.y), 0.9f + 1e-3f);
    }
}

TEST_F(ShadowFitTest, DegenerateTrapezoidsAndZeroTargetsAreRefused)
{
    SMatrix4 warp;
    // A marker value: a refused build must leave the caller's matrix as it was.
    warp(0, 0) = 7.0f;
    const SVector3 same[8] = {};
    SMatrix4 m;
    EXPECT_FALSE(SShadowProject::BuildTrapezoidWarp(warp, m, same));
    EXPECT_FLOAT_EQ(warp(0, 0), 7.0f);

    SShadowProject unsized;  // no device: the target has no size
    EXPECT_EQ(unsized.m_Target.m_nWidth, 0u);
    unsized.AddCaster(&m_Caster);
    unsized.FitToCasters();
    // Taken after the fit, so that the comparison judges UpdateShadow alone.
    const SMatrix4 before = unsized.m_TextureMatrix;
    Look(SVector3(0, 200, -2000), SVector3(0, 0, 1));
    unsized.UpdateShadow(&m_Scene);
    EXPECT_EQ(unsized.m_TextureMatrix, before);
}

TEST_F(ShadowFitTest, OnlyTheQualitySwitchLetsTheShadowUpdate)
{
    // The switch goes off on all levels, so the result does not depend on which level is current.
    for (SEngineCapability& level : SGetEngineCapabilityTable().m_Levels) level.m_UseDynamicShadow = 0;
    m_Shadow->AddCaster(&m_Caster);
    m_Shadow->FitToCasters();
    const SMatrix4 before = m_Shadow->m_TextureMatrix;
    Look(SVector3(0, 200, -2000), SVector3(0, 0, 1));
    m_Shadow->UpdateShadow(&m_Scene);
    EXPECT_EQ(m_Shadow->m_TextureMatrix, before);
}

TEST_F(ShadowFitTest, TheTerrainOffsetsItsProjectedPassesInDepthAndEndsTheOffset)
{
    SCreateShadowProject();
    SShadowProject* shadow = SGetShadowProject();
    ASSERT_NE(shadow, nullptr);
    shadow->m_Target.m_nWidth = shadow->m_Target.m_nHeight = 64;
    shadow->AddCaster(&m_Caster);
    // The box is made far larger than the terrain so that the tile is sure to lie inside it.
    shadow->m_WorldBox = SBox(SVector3(-1e5f, -1e5f, -1e5f), SVector3(1e5f, 1e5f, 1e5f));
    STerrain* terrain = znvtest::MakeTerrain(17, 17, 100.0f);
    znvtest::FinishTerrain(terrain);
    Look(SVector3(800, 1000, -800), SVector3(0, -1, 0));
    znvtest::RecordingRenderInterface ri;
    terrain->RenderProjectors(terrain->m_Tiles[0], &ri, &m_Scene);
    const size_t bias = ri.Find("SetDepthBias 5 0.1");
    const size_t draw = ri.Find("DrawPrimitive");
    ASSERT_LT(draw, ri.log.size()) << "the shadow is drawn on the tile";
    EXPECT_LT(bias, draw);
    ASSERT_FALSE(ri.log.empty());
    // The reset must be the very last call, or whatever is drawn next would inherit the depth
    // offset.
    EXPECT_EQ(ri.log.back(), "SetDepthBias 0 0");
    terrain->Release();
    SDestroyShadowProject();
}

TEST_F(ShadowFitTest, AMapSwitchForgetsTheCastersAndRedrawsTheImage)
{
    SCreateShadowProject();
    SShadowProject* shadow = SGetShadowProject();
    ASSERT_NE(shadow, nullptr);
    shadow->AddCaster(&m_Caster);
    // Adding a caster has already marked the target dirty. Without this line the last check would
    // pass even if the reset did nothing.
    shadow->m_Target.m_Dirty = 0;
    // What the facade's map switch calls through its table (its side is the facade's test).
    znvtest::EngineGraphicParts(nullptr).pShadowProjector->pfnResetForMapSwitch();
    EXPECT_EQ(shadow->GetCasterCount(), 0u);
    EXPECT_EQ(shadow->m_Target.m_Dirty, 1u);
    SDestroyShadowProject();
}

}  // namespace
