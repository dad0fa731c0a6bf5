// The fog, animated cover and light emitters: defaults, bodies and what they hand to their nodes.
#include <gtest/gtest.h>

#include <string>

#include "engine/effect/effect.h"
#include "engine/effect/emitters/fog_emitter.h"
#include "engine/world/engine_capability_table.h"
#include "file/archive.h"
#include "tests/support/engine_fixture.h"

namespace {

class SmallEmitterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SGetEngineCapabilityTable().m_CurLevel = 1;
        SArClearFailure();
        m_Effect = new SEffect;
    }
    void TearDown() override
    {
        m_Effect->Release();
        SArClearFailure();
    }
    SEffect* m_Effect = nullptr;
};

TEST_F(SmallEmitterTest, FogIsOneHugeParticle)
{
    SParticleEmitter* e = static_cast<SParticleEmitter*>(SCRuntime::CreateObjectByName("SFogEmitter"));
    ASSERT_NE(e, nullptr);
    m_Effect->AddEmitter(e);
    e->Release();
    EXPECT_EQ(e->m_MaxParticles, 1);
    EXPECT_EQ(e->GetMemBytes(), sizeof(SFogEmitter));
    e->Init(1);
    e->SpawnParticle(0, 0.0f, 0, 0, SVector3(0, 0, 0));
    const SParticle& p = e->m_Particles[0];
    EXPECT_EQ(p.m_BaseSize, SVector3(2000, 10000, 0));
    // Its body is the base body alone.
    SParticleEmitter plain;
    EXPECT_EQ(znvtest::BodyBytes(e).size(), znvtest::BodyBytes(&plain).size());
}

}  // namespace
