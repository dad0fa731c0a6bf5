// The fog, animated cover and light emitters: defaults, bodies and what they hand to their nodes.
#include <gtest/gtest.h>

#include <string>

#include "base/output.h"
#include "engine/core/graphic_log.h"
#include "engine/core/light.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/effect/effect.h"
#include "engine/effect/emitters/anim_cover_emitter.h"
#include "engine/effect/emitters/fog_emitter.h"
#include "engine/effect/emitters/light_emitter.h"
#include "engine/graphic/graphic.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/world/engine_capability_table.h"
#include "file/archive.h"
#include "tests/engine/effect/effect_fixture.h"
#include "tests/engine/graphic/fake_adapter.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/engine_test_util.h"

namespace {

// Drives the fog, cover and light emitters with one hand-spawned particle and reads back what
// reaches other objects: a cover colour and alpha on a character, a range, place and on/off state
// on a scene light. The cover and light tests start from Started, then change fields and call
// Update with a step of 0, so that only the changed field can alter the result. Removing the
// emitters from the effect is what undoes their work, so it comes before the character or the
// scene is let go.
class SmallEmitterTest : public EffectFixture {
protected:
    // An emitter of kind T in the effect, started, with a live white particle in slot 0.
    template <class T>
    T* Started()
    {
        T* e = Add(new T);
        // With no velocity the particle stays where it was spawned, so the expected places need no
        // allowance for drift.
        e->m_VelocityRange = SRangeVector(0.0f);
        e->Init(1);
        e->SpawnParticle(0, 0.0f, 0, 0, SVector3(0, 0, 0));
        // SpawnParticle is called directly on the slot, so the high-water mark is raised by hand
        // to take in slot 0.
        e->m_nHighWater = 1;
        return e;
    }
};

TEST_F(SmallEmitterTest, FogIsOneHugeParticle)
{
    SParticleEmitter* e = static_cast<SParticleEmitter*>(SCRuntime::CreateObjectByName("SFogEmitter"));
    ASSERT_NE(e, nullptr);
    m_Effect->AddEmitter(e);
    // Gives up the reference from creation. The pointer is used below on the strength of the
    // reference the effect holds.
    e->Release();
    EXPECT_EQ(e->m_MaxParticles, 1);
    EXPECT_EQ(e->GetMemBytes(), sizeof(SFogEmitter));
    e->Init(1);
    e->SpawnParticle(0, 0.0f, 0, 0, SVector3(0, 0, 0));
    const SParticle& p = e->m_Particles[0];
    // No size was set here, so this one comes from the fog emitter itself.
    EXPECT_EQ(p.m_BaseSize, SVector3(2000, 10000, 0));
    // Its body is the base body alone.
    SParticleEmitter plain;
    // Only the lengths are compared, since the fog's stored values may differ from a plain
    // emitter's.
    EXPECT_EQ(znvtest::BodyBytes(e).size(), znvtest::BodyBytes(&plain).size());
}

TEST_F(SmallEmitterTest, CoverFadesTheCharacterAndRestoresItWhenDestroyed)
{
    SStrOutput log;
    // The fake adapter stands in for a real device. The graphic is needed so that the character
    // can be registered as a scene node.
    SGraphic* graphic = static_cast<SGraphic*>(SCreateGraphic(&log, znvtest::EngineGraphicParts(&CreateFakeAdapter)));
    ASSERT_NE(graphic, nullptr);
    SSkeletalInstance* character = new SSkeletalInstance;
    character->SetLocalBox(SBox(SVector3(-1, 0, -1), SVector3(1, 2, 1)));
    graphic->RegisterSceneNode(character);
    // A character it carries (a mount's rider, a weapon) is covered with it.
    SSkeletalInstance* carried = new SSkeletalInstance;
    character->AttachNode(carried, "Bip01", SQuaternion(), SVector3(), SVector3(1, 1, 1), nullptr, 1, 0, nullptr, 0);
    // Without a character the cover does nothing.
    SAnimCoverEmitter* e = Started<SAnimCoverEmitter>();
    // The fade target makes the cover change the character's own alpha as well as its pending
    // cover colour.
    e->m_FadeTarget = 1;
    e->Update(0.0f);
    EXPECT_EQ(e->m_TargetId, -1);
    EXPECT_EQ(character->GetAlpha(), 1.0f);
    m_Effect->m_pSkeletalAttach = character;
    e->Update(0.0f);
    SParticle& p = e->m_Particles[0];
    ASSERT_TRUE(p.m_Flags & SParticle::FLAG_ALIVE);
    EXPECT_EQ(e->m_TargetId, character->GetID());
    // The effect takes on the character's bounds: 2 is the top of the local box set above.
    EXPECT_EQ(m_Effect->GetLocalBox().max.y, 2.0f);
    // The opacity fades the particle and, with the fade target set, the cover once more: a
    // cover alpha of 0.25.
    e->m_Opacity = 0.5f;
    e->Update(0.0f);
    ASSERT_EQ(p.m_Color[3], 0.5f);
    EXPECT_EQ(character->GetTransparent(), 1u);
    // The character keeps what the cover leaves: 1 - 0.5 * 0.5 = 0.75.
    EXPECT_FLOAT_EQ(character->GetAlpha(), 0.75f);
    EXPECT_TRUE(character->GetFlags() & SSkeletalInstance::FLAG_COVER_PENDING);
    EXPECT_TRUE(character->GetFlags() & SAnimCoverEmitter::CHARACTER_COVER_STYLE);
    // The cover alpha of 0.25 goes into the top byte as 0.25 * 255 = 63.75, cut to 63 and not
    // rounded.
    EXPECT_EQ(character->m_PendingCoverColor >> 24, 63u);
    EXPECT_TRUE(carried->GetFlags() & SSkeletalInstance::FLAG_COVER_PENDING);
    EXPECT_EQ(carried->m_PendingCoverColor, character->m_PendingCoverColor);
    // Destroying the emitter restores the character, so this must run while the character is still
    // alive.
    m_Effect->RemoveAllEmitters();
    EXPECT_EQ(character->GetTransparent(), 0u);
    EXPECT_EQ(character->GetAlpha(), 1.0f);
    m_Effect->m_pSkeletalAttach = nullptr;
    character->DetachNode(carried);
    carried->Release();
    // Unregistering does not drop the registry's reference, so two releases follow: one for the
    // registry and one for the reference from new.
    graphic->UnregisterSceneNode(character->GetID());
    character->Release();  // the registry's reference
    character->Release();
    graphic->Release();
    // The log is a local of this test, so the global log pointer is cleared before it goes out of
    // scope.
    SSetGraphicLog(nullptr);
}

TEST_F(SmallEmitterTest, CoverColourFollowsItsCurveFromTheImplicitWhiteKey)
{
    SSkeletalInstance* character = new SSkeletalInstance;
    m_Effect->m_pSkeletalAttach = character;
    SAnimCoverEmitter* e = Started<SAnimCoverEmitter>();
    e->m_FadeTarget = 1;
    e->m_UseColorCurve = 1;
    // Each key is four channels and then its time. At age 0.75 of a life of 1 the value is halfway
    // from 1 to 0, so each byte is 0.5 * 255 cut to 127, or 0x7F. At 0.25 the age is before the
    // first key, between the implicit white at 0 and the white at 0.5.
    e->m_ColorCurve = {{1, 1, 1, 1, 0.5f}, {0, 0, 0, 0, 1.0f}};
    SParticle& p = e->m_Particles[0];
    const struct {
        float age;
        uint32_t colour;
    } cases[] = {{0.75f, 0x7F7F7F7Fu}, {0.25f, 0xFFFFFFFFu}};
    for (const auto& c : cases) {
        e->m_Life = SValuePair(1, 1);
        p.m_Life = 1.0f;
        p.m_Age = c.age;
        p.m_Tint = SVector3(1, 1, 1);
        // Update once with the age set; the base update may age it by 0 only.
        e->Update(0.0f);
        EXPECT_EQ(character->m_PendingCoverColor, c.colour) << c.age;
        // For 0x7F the character's alpha is 1 - 127 / 255, about 0.502; under the full white cover
        // it is 0.
        EXPECT_NEAR(character->GetAlpha(), 1.0f - static_cast<float>(c.colour >> 24) / 255.0f, 0.01f);
    }
    m_Effect->RemoveAllEmitters();
    m_Effect->m_pSkeletalAttach = nullptr;
    character->Release();
}

TEST_F(SmallEmitterTest, CoverBodyRoundTrips)
{
    SAnimCoverEmitter cover;
    cover.m_CoverFlag = 0;
    cover.m_DrawWithMaterial = 1;
    const std::string bytes = znvtest::BodyBytes(&cover);
    SParticleEmitter plain;
    // The cover adds 20 bytes of its own after what a plain emitter stores.
    EXPECT_EQ(bytes.size(), znvtest::BodyBytes(&plain).size() + 4 * 4 + 4);
    SAnimCoverEmitter read;
    ASSERT_TRUE(znvtest::ReadBodyBytes(&read, bytes, 333));
    // Storing again what was read must give the same bytes, so a field that is dropped or read out
    // of order shows here.
    EXPECT_EQ(znvtest::BodyBytes(&read), bytes);
    SAnimCoverEmitter copy;
    EXPECT_EQ(read.Clone(&copy), 1);
    EXPECT_EQ(copy.m_CoverFlag, 0u);
    EXPECT_EQ(copy.m_DrawWithMaterial, 1u);
    EXPECT_EQ(copy.m_TargetId, -1);
}

TEST_F(SmallEmitterTest, LightFollowsTheFirstParticleAndLeavesWithTheEmitter)
{
    SOctreeSceneManager scene;
    // The effect must be in the scene before Started runs, because the light is made while the
    // emitter starts and only if there is a scene to put it in.
    ASSERT_TRUE(scene.AddSceneNode(m_Effect));
    m_Effect->SetPosition(SVector3(5, 6, 7));
    SLightEmitter* e = Started<SLightEmitter>();
    e->m_LightParamA = 1.5f;
    SLight* light = e->GetLight();
    ASSERT_NE(light, nullptr);
    // The light exists from the start but stays off until an Update finds a live first particle.
    EXPECT_EQ(light->m_Enabled, 0u);
    EXPECT_EQ(light->m_KeepColour, 1u);
    EXPECT_EQ(light->m_LightType, 0u);
    EXPECT_EQ(light->m_Attenuation, 4.0f);
    EXPECT_EQ(light->GetLocalBox().max.x, 5.0f);
    const int32_t id = light->GetID();
    EXPECT_EQ(scene.FindSceneNode(id), light);
    e->m_SizeRange = SRangeVector(30.0f);
    // The particle is spawned again so that it takes the new size, which Update then hands to the
    // light as its range.
    e->SpawnParticle(0, 0.0f, 0, 0, SVector3(0, 0, 0));
    e->Update(0.0f);
    EXPECT_EQ(light->m_Enabled, 1u);
    EXPECT_EQ(light->m_Range, 30.0f);
    // The particle sits at the effect's origin, so the light lands on the effect's own position.
    EXPECT_EQ(light->GetPosition(), SVector3(5, 6, 7));
    const SParticle& p = e->m_Particles[0];
    EXPECT_EQ(light->m_Colour.ToARGB() >> 24, static_cast<uint32_t>(p.m_Color[3] * 255.0f));
    // A dead first particle switches the light off; it stays in the scene.
    e->m_Particles[0].m_Flags = 0;
    e->Update(0.0f);
    EXPECT_EQ(light->m_Enabled, 0u);
    EXPECT_EQ(scene.FindSceneNode(id), light);
    // Clones copy the settings, never the light.
    SLightEmitter copy;
    EXPECT_EQ(e->Clone(&copy), 1);
    EXPECT_EQ(copy.m_Light, nullptr);
    EXPECT_EQ(copy.m_LightParamA, 1.5f);
    m_Effect->RemoveAllEmitters();
    EXPECT_EQ(scene.FindSceneNode(id), nullptr);
    // The scene is a local while the effect belongs to the fixture, so the effect is taken out
    // before the scene is destroyed.
    scene.RemoveSceneNode(m_Effect);
}

TEST_F(SmallEmitterTest, LightInNoSceneIsReportedOnce)
{
    znvtest::LogCapture log;
    SOctreeSceneManager scene;
    ASSERT_TRUE(scene.AddSceneNode(m_Effect));
    SLightEmitter* e = Started<SLightEmitter>();
    ASSERT_NE(e->m_Light, nullptr);
    // Taking the light out behind the emitter's back sets up the case: when the emitter is
    // destroyed, its light is no longer in a scene.
    scene.RemoveSceneNode(e->m_Light);
    scene.RemoveSceneNode(m_Effect);
    m_Effect->RemoveAllEmitters();
    const std::string text = log.Text();
    const std::string line = "Zenvor Graphic Light Is Not Free!";
    const size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos) << text;
    // The second search begins just past the first match, so any repeat of the message would be
    // found.
    EXPECT_EQ(text.find("Light Is Not Free!", at + line.size()), std::string::npos);
    // An emitter whose effect is in no scene makes no light at all.
    SLightEmitter* alone = Started<SLightEmitter>();
    EXPECT_EQ(alone->m_Light, nullptr);
}

}  // namespace
