// Effects that follow a character's bones, drawn on Mesa: a weapon trail sweeps the band its
// blade swings through; a bone-span quad runs from one bone to the other.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/crc32.h"
#include "engine/core/frustum.h"
#include "engine/effect/effect.h"
#include "engine/effect/emitters/ribbon_emitter.h"
#include "engine/effect/emitters/simple_emitter.h"
#include "engine/graphic/special_material.h"
#include "engine/graphic/texture.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/skeletal_mesh.h"
#include "engine/world/engine_capability_table.h"
#include "tests/engine/effect/gl/effect_gl_fixture.h"

namespace {

constexpr float kBlade = 0.6f;  // blade length in clip units
constexpr float kDepth = 0.5f;

class BoneEffectGlTest : public effectgltest::EffectGlFixture {
protected:
    void SetUp() override
    {
        EffectGlFixture::SetUp();
        // A character of two bones, "hilt" and "tip", whose pose the test sets.
        m_pMesh = new SSkeletalMesh;
        for (const char* name : {"hilt", "tip"}) {
            SMeshBoneInfo bone;
            std::snprintf(bone.m_Name, sizeof(bone.m_Name), "%s", name);
            bone.m_NameCRC = SToCrc32(name, static_cast<int>(std::strlen(name)));
            m_pMesh->m_Bones.push_back(bone);
            m_pMesh->m_InvBindMatrices.push_back(SMatrix4());
        }
        m_pMesh->SetLoaded(true);
        m_pNode = new SSkeletalInstance;
        m_pNode->SetMesh(m_pMesh);
        m_pNode->m_FrameData[0].m_BoneMatrices.resize(2);
        Swing(0.0f);
        m_Effect->SetLoaded(true);
        m_Viewport.m_Camera.SetPosition(SVector3(0, 0, -10));
    }
    void TearDown() override
    {
        m_pNode->Release();
        m_pMesh->Release();
        EffectGlFixture::TearDown();
    }
    // The blade from the hilt at the origin, turned by the angle (radians) from the +x axis.
    void Swing(float angle)
    {
        m_pNode->m_FrameData[0].m_BoneMatrices[0].MakeTranslation(SVector3(0, 0, kDepth));
        m_pNode->m_FrameData[0].m_BoneMatrices[1].MakeTranslation(
            SVector3(kBlade * std::cos(angle), kBlade * std::sin(angle), kDepth));
    }
    // Whether the pixel at a clip position is lit.
    static bool LitAt(const plat::Frame& frame, float x, float y)
    {
        const int px = static_cast<int>((x + 1.0f) * 0.5f * 960.0f);
        const int py = static_cast<int>((1.0f - y) * 0.5f * 640.0f);
        return (frame.PixelRGBA(px, py) >> 8) != 0;
    }
    static bool LitAtPolar(const plat::Frame& frame, float radius, float degrees)
    {
        const float a = degrees * 3.14159265f / 180.0f;
        return LitAt(frame, radius * std::cos(a), radius * std::sin(a));
    }

    SSkeletalMesh* m_pMesh = nullptr;
    SSkeletalInstance* m_pNode = nullptr;
};

}  // namespace

TEST_F(BoneEffectGlTest, ATrailFollowsTheSwingingBlade)
{
    SRibbonEmitter* e = new SRibbonEmitter;
    e->SetMaterial(m_Material);
    e->m_MaxParticles = 1;
    e->m_Life = SValuePair(10.0f, 10.0f);
    e->m_Length = 0.0f;  // the band spans the bones themselves
    e->m_MaxPoints = 400;
    e->m_Instance = m_pNode;
    e->m_BoneA = "hilt";
    e->m_BoneB = "tip";
    m_Effect->AddEmitter(e);
    e->Release();
    m_Effect->Update(0.0f);
    e->EmitParticles(1);
    // A quarter swing, up from +x to +y, over ten frames.
    for (int frame = 0; frame <= 10; ++frame) {
        Swing(static_cast<float>(frame) * 0.1f * 3.14159265f / 2.0f);
        m_Effect->Update(0.05f);
    }
    const plat::Frame frame = Draw();
    ASSERT_GT(frame.width, 0) << m_Log.GetString();
    // Along the swing the band is lit, from near the hilt to near the tip.
    for (float degrees : {10.0f, 30.0f, 45.0f, 60.0f, 80.0f})
        for (float radius : {0.2f, 0.4f, 0.55f})
            EXPECT_TRUE(LitAtPolar(frame, radius, degrees)) << degrees << " " << radius << "\n" << m_Log.GetString();
    // Where the blade never went the background stays.
    for (float degrees : {135.0f, 180.0f, 225.0f, 300.0f})
        EXPECT_FALSE(LitAtPolar(frame, 0.4f, degrees)) << degrees;
    EXPECT_FALSE(LitAtPolar(frame, 0.8f, 45.0f));
}

TEST_F(BoneEffectGlTest, ABoneSpanQuadRunsFromOneBoneToTheOther)
{
    Swing(3.14159265f / 4.0f);  // the tip up and to the right
    m_Effect->m_pSkeletalAttach = m_pNode;
    m_Effect->SetAttachName("hilt");
    m_Effect->SetAttachParam("tip");
    SSimpleEmitter* e = new SSimpleEmitter;
    e->SetMaterial(m_Material);
    e->m_FacingMode = 9;
    e->m_MaxParticles = 1;
    m_Effect->AddEmitter(e);
    e->Release();
    e->Init(1);
    SParticle& p = e->m_Particles[0];
    p.m_Flags = SParticle::FLAG_ALIVE;
    p.m_Size = SVector3(0.05f, 0.05f, 0.05f);
    p.m_Life = 1.0f;
    p.m_AtlasFrame = -1;
    for (float& c : p.m_Color)
        c = 1.0f;
    e->m_nHighWater = 1;
    const plat::Frame frame = Draw();
    ASSERT_GT(frame.width, 0) << m_Log.GetString();
    // Lit along the line from the hilt to the tip, dark beyond either end and beside it.
    for (float radius : {0.05f, 0.2f, 0.3f, 0.45f, 0.55f})
        EXPECT_TRUE(LitAtPolar(frame, radius, 45.0f)) << radius << "\n" << m_Log.GetString();
    EXPECT_FALSE(LitAtPolar(frame, 0.75f, 45.0f));
    EXPECT_FALSE(LitAtPolar(frame, 0.15f, 225.0f));
    EXPECT_FALSE(LitAtPolar(frame, 0.3f, 135.0f));
    EXPECT_FALSE(LitAtPolar(frame, 0.3f, -45.0f));
}
