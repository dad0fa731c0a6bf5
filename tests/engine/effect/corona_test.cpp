// Coronas over lights: fading in and out, the size by distance, the cone test, lights that leave
// the scene, and the quads drawn.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/frustum.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/scene_node.h"
#include "engine/effect/corona.h"
#include "engine/effect/effect_random.h"
#include "engine/graphic/special_material.h"
#include "tests/support/recording_render_interface.h"

namespace {

int32_t CoronaRandZero() { return 0; }

class CoronaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SSetEffectRandSource(&CoronaRandZero);
        m_Material = new SParticleMaterial;
        m_Material->SetLoaded(true);
        m_Viewport.m_nWidth = 640;
        m_Viewport.m_nHeight = 480;
        m_Viewport.m_Camera.SetPosition(SVector3(0, 0, 0));
        m_Viewport.m_Camera.UpdateMatrices();
    }
    void TearDown() override
    {
        m_Scene.Clear();
        m_Material->Release();
        SSetEffectRandSource(nullptr);
    }
    // A light straight ahead of the camera at that distance, with corona settings.
    SSceneNode* Light(float distance, float fadeSpeed = 1.0f)
    {
        SSceneNode* light = new SSceneNode;
        light->SetID(SObject::NewObjectID());
        light->SetPosition(SVector3(0, 0, distance));
        light->SetCoronaEnabled(true);
        light->SetCoronaMaterial(m_Material);
        SSceneNode::SCoronaSettings cs = light->GetCoronaSettings();
        cs.fadeSpeed = fadeSpeed;
        cs.size = 10.0f;
        cs.minSize = 0.0f;
        cs.maxSize = 1000.0f;
        cs.glowOffset = SVector3();
        cs.infiniteRay = 0;
        cs.cone = 0;
        light->SetCoronaSettings(cs);
        EXPECT_TRUE(m_Scene.AddSceneNode(light));
        light->Release();
        return light;
    }
    // One build at each multiple of dt, with the light registered as a source each time.
    void Builds(SSceneNode* light, int n, double dt = 0.1)
    {
        for (int i = 0; i < n; ++i) {
            m_Now += dt;
            if (light) m_Corona.AddSource(light);
            m_Corona.Build(&m_Scene, &m_Viewport, m_Now);
        }
    }

    SOctreeSceneManager m_Scene;
    SCorona m_Corona;
    SViewport m_Viewport;
    SParticleMaterial* m_Material = nullptr;
    double m_Now = 0.0;
};

TEST_F(CoronaTest, TheSizeFactorFollowsTheDistanceWithinItsBounds)
{
    const struct {
        float distance, factor;
    } cases[] = {{5000.0f, 5.0f}, {20.0f, 0.02f}, {10000.0f, 10.0f}, {20000.0f, 10.0f}, {5.0f, 0.01f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(SCorona::SizeFactor(c.distance), c.factor) << c.distance;
}

TEST_F(CoronaTest, AVisibleLightRisesToFullAndAHiddenOneFadesOut)
{
    SSceneNode* light = Light(2000.0f, 1.0f);
    // Step 0.3 per build of 0.1 s: a visible light rises by 0.3 a build.
    Builds(light, 1);
    ASSERT_NE(m_Corona.FindEntry(light), nullptr);
    EXPECT_NEAR(m_Corona.FindEntry(light)->fIntensity, 0.6f - 0.0f, 1e-5f);
    Builds(light, 3);
    EXPECT_NEAR(m_Corona.FindEntry(light)->fIntensity, 1.0f, 1e-5f);
    // Turned away: the cone test hides it, and it falls at 0.3 a build until freed.
    SSceneNode::SCoronaSettings cs = light->GetCoronaSettings();
    cs.cone = 1;
    cs.coneAngle = 90.0f;
    light->SetCoronaSettings(cs);
    light->SetRotation(SQuaternion());  // facing +z, like the camera: dot > 0
    // The first build is 0.4 s after the last test, past its cached result.
    Builds(light, 2);
    ASSERT_NE(m_Corona.FindEntry(light), nullptr);
    EXPECT_NEAR(m_Corona.FindEntry(light)->fIntensity, 1.0f - 0.3f - 0.3f, 1e-5f);
    Builds(light, 2);
    EXPECT_EQ(m_Corona.FindEntry(light), nullptr);
}

TEST_F(CoronaTest, AConeFacingTheCameraPassesTheTest)
{
    SSceneNode* light = Light(2000.0f);
    SSceneNode::SCoronaSettings cs = light->GetCoronaSettings();
    cs.cone = 1;
    cs.coneAngle = 90.0f;
    light->SetCoronaSettings(cs);
    // Facing -z, against the camera's forward direction: dot = -1.
    light->SetRotation(SQuaternion::FromAngleAxis(SMath::PI, SVector3(0, 1, 0)));
    EXPECT_EQ(m_Corona.IsOccluded(&m_Viewport, light, 0.0), 0);
    // Sideways: dot = 0 still passes.
    light->SetRotation(SQuaternion::FromAngleAxis(SMath::PI / 2.0f, SVector3(0, 1, 0)));
    EXPECT_EQ(m_Corona.IsOccluded(&m_Viewport, light, 0.0), 0);
    light->SetRotation(SQuaternion());
    EXPECT_EQ(m_Corona.IsOccluded(&m_Viewport, light, 0.0), 1);
}

TEST_F(CoronaTest, ALightThatLeavesTheSceneFreesItsEntry)
{
    SSceneNode* light = Light(2000.0f);
    Builds(light, 2);
    ASSERT_NE(m_Corona.FindEntry(light), nullptr);
    light->AddRef();
    m_Scene.RemoveSceneNode(light);
    m_Corona.ForgetSource(light);
    Builds(nullptr, 1);
    EXPECT_EQ(m_Corona.FindEntry(light), nullptr);
    light->Release();
    // Without a scene nothing is built.
    m_Corona.Build(nullptr, &m_Viewport, m_Now + 1.0);
    EXPECT_EQ(m_Corona.GetStream().GetCount(), 0u);
}

TEST_F(CoronaTest, EachDrawnCoronaIsAFanOfItsOwnFourVertices)
{
    Light(2000.0f);
    SSceneNode* second = Light(500.0f);
    m_Corona.AddSource(second);
    Builds(nullptr, 0);
    for (int i = 0; i < 2; ++i) {
        m_Now += 0.1;
        for (SSceneNode* n : m_Scene.GetCoronas()) m_Corona.AddSource(n);
        m_Corona.Build(&m_Scene, &m_Viewport, m_Now);
    }
    // Only the second was registered: one quad of half size 10 x 0.5 around it (a side of 10).
    ASSERT_EQ(m_Corona.GetStream().GetCount(), 4u);
    const SParticleVertex& first = m_Corona.GetStream().m_Vertices[0];
    const SParticleVertex& third = m_Corona.GetStream().m_Vertices[2];
    EXPECT_NEAR(std::fabs(third.x - first.x), 10.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(third.y - first.y), 10.0f, 1e-3f);
    EXPECT_FLOAT_EQ(first.u, 0.0f);
    EXPECT_FLOAT_EQ(third.u, 1.0f);
    EXPECT_EQ(first.nColor >> 24, 0xFFu);
    znvtest::RecordingRenderInterface ri;
    m_Corona.Render(&m_Scene, &ri);
    EXPECT_EQ(ri.Count("DrawPrimitive 5 2"), 1u);
}

}  // namespace
