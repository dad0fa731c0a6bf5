// Projected-texture emitter against the facade's projector pool: one projector per live particle,
// its placement, angle, switches and colour, and every way a projector goes back to the pool.
#include <gtest/gtest.h>

#include <string>

#include "base/output.h"
#include "engine/core/graphic_log.h"
#include "engine/effect/effect.h"
#include "engine/effect/emitters/project_emitter.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/texture.h"
#include "engine/world/engine_capability_table.h"
#include "engine/world/project.h"
#include "file/archive.h"
#include "tests/engine/graphic/fake_adapter.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/engine_fixture.h"

namespace {

// Each test runs against a real graphic facade built on a fake adapter, because the projectors
// come from the facade's pool and not from the emitter. The emitter keeps only pool indices, so
// the tests compare three things: the index list, the projector behind an index, and the facade's
// count of active projectors.
class ProjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SGetEngineCapabilityTable().m_CurLevel = 1;
        SArClearFailure();
        m_Graphic = static_cast<SGraphic*>(SCreateGraphic(&m_Log, znvtest::EngineGraphicParts(&CreateFakeAdapter)));
        ASSERT_NE(m_Graphic, nullptr);
        m_Effect = new SEffect;
    }
    void TearDown() override
    {
        // The effect goes first: destroying its emitters hands their projectors back to the
        // facade, which must still exist then.
        m_Effect->Release();
        m_Graphic->Release();
        // The log is a member of the fixture and dies with it, so the global pointer to it is
        // cleared here.
        SSetGraphicLog(nullptr);
        SArClearFailure();
    }
    // Returns a borrowed pointer: after the Release the effect holds the only reference, so the
    // emitter lives until the effect drops it. Init(1) gives it one particle slot and one entry in
    // the projector index list.
    SProjectEmitter* ProjectEmitter()
    {
        SProjectEmitter* e = new SProjectEmitter;
        m_Effect->AddEmitter(e);
        e->Release();
        // With no velocity the particle stays where a test puts it.
        e->m_VelocityRange = SRangeVector(0.0f);
        e->Init(1);
        return e;
    }
    // Goes from particle slot to pool index to projector. The slot is not range-checked, so call
    // it only between Init and ClearParticles, which empties the list.
    SProject* Held(SProjectEmitter* e, int slot = 0)
    {
        return SProjectEmitter::PoolProject(e->m_ProjectorIndex[static_cast<size_t>(slot)]);
    }
    size_t Active() const { return m_Graphic->GetActiveProjects().size(); }

    SStrOutput m_Log;
    SGraphic* m_Graphic = nullptr;
    SEffect* m_Effect = nullptr;
};

TEST_F(ProjectTest, ProjectorHangsAboveItsParticleWithTheAngleOfItsRotation)
{
    SProjectEmitter* e = ProjectEmitter();
    e->m_UseRotation = 1;
    e->m_SizeRange = SRangeVector(3.0f);
    e->SpawnParticle(0, 0.0f, 0, 0, SVector3(0, 0, 0));
    // The particle is spawned directly into slot 0, so the high-water mark is raised by hand for
    // Update to reach that slot.
    e->m_nHighWater = 1;
    SProject* project = Held(e);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->m_Valid, 1u);
    EXPECT_EQ(project->m_Dynamic, 1u);
    // x and w both at sin 45° make a quarter turn about the x axis, which tips the projector to
    // look straight down or up along y.
    EXPECT_NEAR(project->GetRotation().x, 0.7071068f, 1e-6f);
    EXPECT_NEAR(project->GetRotation().w, 0.7071068f, 1e-6f);
    EXPECT_EQ(e->m_nBlendMode, 2u);
    SParticle& p = e->m_Particles[0];
    p.m_Position = SVector3(10, 0, 5);
    p.m_InitialRotation = SVector3(0.5f, 0, 0);
    p.m_Rotation = SVector3(0, 0, 0);
    // A zero time step refreshes the projector from the particle without moving or ageing it:
    // height 0 becomes 200, while x and z carry over.
    e->Update(0.0f);
    EXPECT_EQ(project->GetPosition(), SVector3(10, 200, 5));
    // The particle holds radians and the projector degrees: 0.5 * 57.2957763 = 28.6479.
    EXPECT_NEAR(project->m_TextureAngle, 28.6479f, 1e-3f);
    EXPECT_EQ(project->m_Scale, 3.0f);
    // The other angle mode counts the rotation against the initial rotation's y.
    e->m_AngleMode = 1;
    p.m_InitialRotation = SVector3(0, 0.25f, 0);
    p.m_Rotation = SVector3(0.75f, 0, 0);
    // 0.75 of rotation less 0.25 of initial y leaves 0.5 radians, again turned into degrees.
    EXPECT_NEAR(e->ParticleAngle(p), 0.5f * 57.2957763f, 1e-3f);
}

TEST_F(ProjectTest, FlagsAndColourReachTheProjector)
{
    // The two switches are stored differently: the first becomes 1, while the second keeps its
    // bit's own value. Flags of 3 therefore give 1 and 2, not 1 and 1.
    const struct {
        uint32_t flags, first, second;
    } cases[] = {{1, 1, 0}, {2, 0, 2}, {3, 1, 2}};
    for (const auto& c : cases) {
        SProjectEmitter* e = ProjectEmitter();
        e->m_ProjectFlags = c.flags;
        e->m_FollowColor = 0;
        e->SpawnParticle(0, 0.0f, 0, 0, SVector3(0, 0, 0));
        e->m_nHighWater = 1;
        SProject* project = Held(e);
        ASSERT_NE(project, nullptr);
        EXPECT_EQ(project->m_ProjectOnTerrain, c.first);
        EXPECT_EQ(project->m_ProjectFlag2, c.second);
        // Without following, the projector keeps the colour of its spawn; following, it fades
        // with the effect (alpha alone in blend mode 2).
        const uint32_t spawned = project->m_Color;
        // The fade starts after the spawn, so a changed colour can only come from Update.
        m_Effect->SetFadeFlags(SSceneNode::FADE_ACTIVE);
        m_Effect->SetFadeAlpha(0.5f);
        e->Update(0.0f);
        EXPECT_EQ(project->m_Color, spawned);
        e->m_FollowColor = 1;
        e->Update(0.0f);
        // Half of 255 is 127.5, cut to 0x7F in the top byte; the other three bytes stay at 0xFF.
        EXPECT_EQ(project->m_Color, 0x7FFFFFFFu);
        // All three rounds share one effect, so the fade is switched off before the next round
        // spawns.
        m_Effect->SetFadeFlags(0);
        e->ClearParticles();
    }
}

TEST_F(ProjectTest, OneProjectorPerSlotGoesBackToThePool)
{
    SProjectEmitter* e = ProjectEmitter();
    e->SpawnParticle(0, 0.0f, 0, 0, SVector3(0, 0, 0));
    e->m_nHighWater = 1;
    const int32_t first = e->m_ProjectorIndex[0];
    EXPECT_EQ(Active(), 1u);
    // A respawn of the slot hands the old projector back before taking one.
    e->SpawnParticle(0, 0.0f, 0, 0, SVector3(0, 0, 0));
    EXPECT_EQ(Active(), 1u);
    // Getting the same index again shows the old projector was free before the new one was taken;
    // the other order would have needed a second one.
    EXPECT_EQ(e->m_ProjectorIndex[0], first);
    // A dead particle gives its projector back.
    e->m_Particles[0].m_Flags = 0;
    e->Update(0.0f);
    EXPECT_EQ(Active(), 0u);
    EXPECT_EQ(e->m_ProjectorIndex[0], -1);
    // Clearing empties the list; a spawn before the next Init still finds room.
    e->SpawnParticle(0, 0.0f, 0, 0, SVector3(0, 0, 0));
    e->ClearParticles();
    EXPECT_EQ(Active(), 0u);
    EXPECT_TRUE(e->m_ProjectorIndex.empty());
    // Init brings the list back to one entry after the clear.
    e->Init(1);
    ASSERT_EQ(e->m_ProjectorIndex.size(), 1u);
    e->SpawnParticle(0, 0.0f, 0, 0, SVector3(0, 0, 0));
    EXPECT_EQ(Active(), 1u);
    // Destroying the emitter returns what it holds.
    m_Effect->RemoveAllEmitters();
    // The effect held the last reference, so e dangles from here on and only the facade may be
    // asked.
    EXPECT_EQ(Active(), 0u);
}

TEST_F(ProjectTest, FullPoolLeavesTheParticleWithoutProjector)
{
    // Takes every projector the pool has, so the emitter's own request must fail.
    for (int i = 0; i < SGraphic::PROJECTOR_POOL; ++i)
        m_Graphic->AddActiveProject(m_Graphic->AllocProject());
    SProjectEmitter* e = ProjectEmitter();
    e->SpawnParticle(0, 0.0f, 0, 0, SVector3(0, 0, 0));
    e->m_nHighWater = 1;
    // A failed request costs the particle only its projector: it lives on with index -1, and
    // Update has to step over that entry.
    EXPECT_TRUE(e->m_Particles[0].m_Flags & SParticle::FLAG_ALIVE);
    EXPECT_EQ(e->m_ProjectorIndex[0], -1);
    e->Update(0.1f);
    EXPECT_EQ(Active(), static_cast<size_t>(SGraphic::PROJECTOR_POOL));
}

TEST_F(ProjectTest, BodyRoundTripsAndKeepsOnlyTextures)
{
    SProjectEmitter source;
    source.m_ProjectFov = 30.0f;
    source.m_AngleMode = 1;
    const std::string bytes = znvtest::BodyBytes(&source);
    SParticleEmitter plain;
    // The body adds eleven four-byte values and a four-byte texture reference, which comes last.
    EXPECT_EQ(bytes.size(), znvtest::BodyBytes(&plain).size() + 11 * 4 + 4);
    SProjectEmitter* read = ProjectEmitter();
    ASSERT_TRUE(znvtest::ReadBodyBytes(read, bytes, 333));
    EXPECT_EQ(znvtest::BodyBytes(read), bytes);
    SProjectEmitter copy;
    EXPECT_EQ(read->Clone(&copy), 1);
    EXPECT_EQ(copy.m_ProjectFov, 30.0f);
    EXPECT_EQ(copy.m_AngleMode, 1u);
    // A reference to something other than a texture is dropped.
    std::string other = bytes.substr(0, bytes.size() - 4) + znvtest::Le32(1) + znvtest::Text("SParticleEmitter") +
                        znvtest::Text("not_a_texture");
    // The last four bytes were replaced by a count of 1, a class name and an object name. Reading
    // still succeeds: the wrong class costs the reference, not the whole body.
    ASSERT_TRUE(znvtest::ReadBodyBytes(read, other, 333));
    EXPECT_EQ(read->m_Texture, nullptr);
}

}  // namespace
