// Effects answering the world they play in: particles shake the facade's camera, lit emitters take
// the colour of the scene's lights and volume ambient.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/output.h"
#include "engine/core/frustum.h"
#include "engine/core/light.h"
#include "engine/core/navigation.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/resource_cache.h"
#include "engine/core/volume.h"
#include "engine/effect/effect.h"
#include "engine/effect/emitters/beam_emitter.h"
#include "engine/effect/particle_emitter.h"
#include "engine/graphic/graphic.h"
#include "engine/world/engine_capability_table.h"
#include "engine/world/map.h"
#include "engine/world/static_mesh.h"
#include "engine/world/static_mesh_instance.h"
#include "engine/world/terrain.h"
#include "system/time.h"
#include "tests/engine/effect/effect_fixture.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/engine/graphic/fake_adapter.h"
#include "tests/support/recording_render_interface.h"
#include "tests/support/terrain_fixture.h"
#include "tests/support/world_fixture.h"

namespace {

// The facade (its camera at the origin) with a loaded map whose scene holds the fixture's effect.
class WorldEffectTest : public EffectFixture {
protected:
    void SetUp() override
    {
        EffectFixture::SetUp();
        m_Parts.pfnCreateAdapter = &CreateFakeAdapter;
        TheFakeAdapter().Reset();
        m_pGraphic = static_cast<SGraphic*>(SCreateGraphic(&m_Log, m_Parts));
        SGraphicInitParam p;
        p.nWidth = 320;
        p.nHeight = 240;
        ASSERT_TRUE(m_pGraphic->Init(p));
        m_pMap = new SMap;
        m_pMap->SetLoaded(true);
        SMapSlot& slot = m_pGraphic->GetCurrentMapSlot();
        m_pSavedScene = slot.pScene;
        slot.pMap = m_pMap;
        slot.pScene = &m_Scene;
        SEngineCapabilityTable& table = SGetEngineCapabilityTable();
        SEngineCapability& level = table.m_Levels[table.m_CurLevel];
        m_nSavedLighting = level.m_UseDynamicLighting;
        level.m_UseDynamicLighting = 1;
        m_Effect->SetLoaded(true);
        ASSERT_TRUE(m_Scene.AddSceneNode(m_Effect));
    }
    void TearDown() override
    {
        SGetEngineCapabilityTable().m_Levels[SGetEngineCapabilityTable().m_CurLevel].m_UseDynamicLighting = m_nSavedLighting;
        m_Scene.RemoveSceneNode(m_Effect);
        m_Scene.ClearRenderGroups();
        SMapSlot& slot = m_pGraphic->GetCurrentMapSlot();
        slot.pMap = nullptr;
        slot.pScene = m_pSavedScene;
        m_pMap->Release();
        m_pGraphic->Release();
        EffectFixture::TearDown();
    }
    // A light the scene hands to characters and effects, 60 units above the effect.
    void AddLight(uint8_t r, uint8_t g, uint8_t b, float height = 60.0f)
    {
        SLight* l = new SLight;
        l->SetPosition(SVector3(0, height, 0));
        l->NotifyTransformChanged();
        l->m_Range = 200.0f;
        l->m_Colour = SColorI(r, g, b, 255);
        l->m_bCharacter = 1;
        l->UpdateBound();
        ASSERT_TRUE(m_Scene.AddSceneNode(l));
        l->Release();
    }
    // The scene selects its lights for the camera; the effect draws twice (the first draw starts it).
    SColor LitColour()
    {
        SParticleEmitter* e = Add(new SParticleEmitter);
        e->m_UseEffectColor = 1;
        SCamera camera;
        camera.SetPosition(SVector3(0, 0, -500));
        m_Scene.Collect(camera);
        znvtest::RecordingRenderInterface ri;
        m_Effect->Render(&ri, &m_Viewport);
        m_Effect->Render(&ri, &m_Viewport);
        return m_Effect->GetLightColour();
    }

    // A loaded mesh carrying `desc`'s effect (its reference goes to the mesh), placed in the scene
    // at `at`; null when the scene refused it.
    SStaticMeshInstance* AddMeshCarrying(const char* name, const SMeshEffectDesc& desc, const SVector3& at)
    {
        SStaticMesh* mesh = new SStaticMesh;
        mesh->SetName(name);
        mesh->m_AttachedEffects.push_back(desc);
        mesh->SetLoaded(true);
        SStaticMeshInstance* inst = new SStaticMeshInstance;
        inst->SetMesh(mesh);
        mesh->Release();
        inst->SetPosition(at);
        inst->NotifyTransformChanged();
        if (m_Scene.AddSceneNode(inst)) return inst;
        inst->Release();
        return nullptr;
    }

    SStrOutput m_Log;
    // The facade's table: the program's parts with the test's device (and, made only when asked
    // for, the UI renderer and the sound system on openal-soft's null device).
    SGraphicParts m_Parts = znvtest::EngineGraphicParts(nullptr);
    SGraphic* m_pGraphic = nullptr;
    SMap* m_pMap = nullptr;
    SOctreeSceneManager m_Scene;
    SOctreeSceneManager* m_pSavedScene = nullptr;
    uint32_t m_nSavedLighting = 0;
};

}  // namespace

TEST_F(WorldEffectTest, AShakingParticleShakesTheCameraOncePerExplosion)
{
    struct Case {
        const char* name;
        float distance;
        uint32_t ownOnly;
        int shakes;
    } cases[] = {
        {"beside the camera", 0.0f, 0, 1},
        {"inside the range", 2000.0f, 0, 1},
        {"past the range", 3000.0f, 0, 0},
        {"someone else's", 0.0f, 1, 0},
    };
    for (const Case& c : cases) {
        SCamera* camera = m_pGraphic->GetPassCamera();
        ASSERT_NE(camera, nullptr);
        camera->StopShake();
        m_Effect->RemoveAllEmitters();
        m_Effect->SetPosition(SVector3(c.distance, 0, 0));
        m_Effect->NotifyTransformChanged();
        SParticleEmitter* e = Add(new SParticleEmitter);
        e->m_MaxParticles = 1;
        e->m_Life = SValuePair(1.0f, 1.0f);
        e->m_UseShake = 1;
        e->m_ShakeAt = 0.5f;
        e->m_ShakeOwnOnly = c.ownOnly;
        m_Effect->Update(0.0f);
        e->EmitParticles(1);
        for (int frame = 0; frame < 20; ++frame)
            m_Effect->Update(0.07f);
        EXPECT_EQ(camera->ActiveShakeCount(), c.shakes) << c.name;
    }
}

TEST_F(WorldEffectTest, ShakeWeakensWithTheViewersDistance)
{
    SCamera* camera = m_pGraphic->GetPassCamera();
    SParticleEmitter* e = Add(new SParticleEmitter);
    e->m_MaxParticles = 1;
    e->m_Life = SValuePair(1.0f, 1.0f);
    e->m_UseShake = 1;
    e->m_ShakeAt = 0.5f;
    e->m_ShakeRange = 1000.0f;
    e->m_ShakeB = SVector3(8, 8, 8);
    m_Effect->SetPosition(SVector3(0, 0, 100));
    m_Effect->NotifyTransformChanged();
    m_Effect->Update(0.0f);
    e->EmitParticles(1);
    for (int frame = 0; frame < 20; ++frame)
        m_Effect->Update(0.07f);
    ASSERT_EQ(camera->ActiveShakeCount(), 1);
    // g = 1 / (1 + 10 x 100 / 1000)^2 = 0.25
    EXPECT_NEAR(camera->GetShakeEntry(0).translationAmplitude.x, 8.0f * 0.25f, 1e-4f);
}

TEST_F(WorldEffectTest, AnEffectNextToARedLightIsRedderThanGreen)
{
    AddLight(255, 0, 0);
    const SColor c = LitColour();
    EXPECT_GT(c.r, c.g + 0.1f);
    EXPECT_NEAR(c.g, c.b, 1e-5f);
}

TEST_F(WorldEffectTest, VolumeAmbientTintsTheEffectAndALightOutOfReachDoesNot)
{
    AddLight(255, 0, 0, 5000.0f);
    SVolume* v = new SVolume;
    v->SetLocalBox(SBox(SVector3(-500, -500, -500), SVector3(500, 500, 500)));
    v->m_bAmbientEnabled = 1;
    v->m_nAmbientColor = 0xFF0000FFu;  // blue
    v->NotifyTransformChanged();
    ASSERT_TRUE(m_Scene.AddSceneNode(v));
    v->Release();
    const SColor c = LitColour();
    const float w = m_Effect->m_fLightInfluence;
    EXPECT_NEAR(c.b, 1.0f, 1e-5f);
    EXPECT_NEAR(c.r, 1.0f - w, 1e-5f);
    EXPECT_NEAR(c.g, 1.0f - w, 1e-5f);
}

TEST_F(WorldEffectTest, WithoutAMapAnEffectIsLitWhite)
{
    AddLight(255, 0, 0);
    m_pMap->SetLoaded(false);
    const SColor c = LitColour();
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 1.0f);
    EXPECT_FLOAT_EQ(c.b, 1.0f);
}

TEST_F(EffectFixture, ParticlesSpawnedFromAMeshLieOnItsVertices)
{
    // A closed box of 8 corners, 10 units wide, every normal up.
    SStaticMesh* mesh = znvtest::MakeBoxMesh(nullptr);
    m_Effect->SetLoaded(true);
    struct Case {
        const char* name;
        uint32_t spawn, section, facing;
        SVector3 facingDirection;
        int alive;
    } cases[] = {
        {"vertices in turn", 1, 0, 0, SVector3(0, 1, 0), 16},
        {"random vertices", 2, 0, 0, SVector3(0, 1, 0), 16},
        {"corners of the section", 1, 1, 0, SVector3(0, 1, 0), 16},
        {"facing the normals", 1, 0, 1, SVector3(0, 1, 0), 16},
        {"facing away", 1, 0, 1, SVector3(0, -1, 0), 0},
    };
    for (const Case& c : cases) {
        m_Effect->RemoveAllEmitters();
        SParticleEmitter* e = Add(new SParticleEmitter);
        mesh->AddRef();
        e->m_Mesh = mesh;
        e->m_MeshSpawn = c.spawn;
        e->m_UseMeshSection = c.section;
        e->m_FacingTest = c.facing;
        e->m_FacingDirection = c.facingDirection;
        e->m_UseNormalSpeed = 1;
        e->m_NormalSpeed = SRangeVector(3.0f);
        e->m_VelocityRange = SRangeVector(0.0f);
        e->m_MaxParticles = 16;
        e->m_Life = SValuePair(5.0f, 5.0f);
        m_Effect->Update(0.0f);
        e->EmitParticles(16);
        int alive = 0;
        for (const SParticle& p : e->m_Particles) {
            if (!(p.m_Flags & SParticle::FLAG_ALIVE))
                continue;
            ++alive;
            bool onVertex = false;
            for (const SStaticMeshVertex& v : mesh->m_VertexStream.GetArray())
                onVertex = onVertex || (p.m_Position - SVector3(v.x, v.y, v.z)).Length() < 1e-4f;
            EXPECT_TRUE(onVertex) << c.name << " " << p.m_Position.x << " " << p.m_Position.y << " " << p.m_Position.z;
            EXPECT_NEAR(p.m_Velocity.y, 3.0f * e->m_fSpawnScale, 1e-4f) << c.name;  // along the normal
        }
        EXPECT_EQ(alive, c.alive) << c.name;
    }
    mesh->Release();
}

TEST_F(WorldEffectTest, AStaticMeshInstanceMakesItsMeshsAttachedEffectsOnceInItsScene)
{
    SMeshEffectDesc desc;
    SEffect* flame = new SEffect;
    flame->SetName("flame");
    desc.m_Effect = flame;
    desc.m_Position = SVector3(10, 5, 0);
    desc.m_Scale = SVector3(2, 2, 2);
    SStaticMeshInstance* inst = AddMeshCarrying("lantern", desc, SVector3(100, 0, 0));
    ASSERT_NE(inst, nullptr);
    inst->Update(0.04f);
    inst->Update(0.04f);
    ASSERT_EQ(inst->m_AttachedEffectInstances.size(), 1u);
    SSceneNode* made = inst->m_AttachedEffectInstances[0].m_Effect;
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(&ZNV_RUNTIME_CLASS(SEffect)));
    EXPECT_EQ(m_Scene.FindSceneNode(made->GetID()), made);
    EXPECT_NEAR(made->GetPosition().x, 110.0f, 1e-3f);
    EXPECT_NEAR(made->GetPosition().y, 5.0f, 1e-3f);
    EXPECT_NEAR(made->GetScale().x, 2.0f, 1e-6f);
    m_Scene.RemoveSceneNode(inst);
    inst->Release();
}

// A mesh's attached effect is made in the update after its mesh arrives and copies its resource
// only in its own first update: from its making to its first particle it is waited on, or a wait
// for the scene's loads ends a frame before it shows. The groups it was collected into are
// emptied as they are drawn, so the scene remembers it.
TEST_F(WorldEffectTest, AMeshsEffectIsWaitedOnFromItsMakingToItsFirstParticle)
{
    SEffect* sparkle = dynamic_cast<SEffect*>(SGetResourceCache()->GetOrCreate("SEffect", "sparkle", 1));
    ASSERT_NE(sparkle, nullptr);
    SParticleEmitter* emitter = new SParticleEmitter;
    emitter->m_Rate = 20.0f;
    emitter->m_MaxParticles = 8;
    sparkle->AddEmitter(emitter);
    emitter->Release();
    sparkle->SetLoaded(true);

    SMeshEffectDesc desc;
    desc.m_Effect = sparkle;
    m_pGraphic->GetMainCamera()->SetPosition(SVector3(0, 0, -500));
    SStaticMeshInstance* inst = AddMeshCarrying("stone", desc, SVector3(0, 0, 0));
    ASSERT_NE(inst, nullptr);

    uint32_t now = 1000;
    auto step = [&](uint32_t ms) {
        now += ms;
        SSetTestMilliSecondes(now);
        m_pGraphic->Update();
    };
    step(40);
    ASSERT_EQ(inst->m_AttachedEffectInstances.size(), 1u) << "made in the frame after the mesh arrived";
    SEffect* made = static_cast<SEffect*>(inst->m_AttachedEffectInstances[0].m_Effect);
    auto spawned = [&] { return made->GetEmitterCount() > 0 && made->GetEmitter(0)->m_nSpawnCounter > 0; };
    std::string what;
    // The unnamed effect, not yet updated, is told by its kind and id.
    const std::string starting = "the start of an unnamed SEffect (node " + std::to_string(made->GetID()) + ")";
    EXPECT_TRUE(m_pGraphic->IsSceneLoading(&what));
    EXPECT_EQ(what, starting);
    // A held scene starts nothing: what is on its way is not waited on until it goes on.
    m_pGraphic->PauseScene();
    step(40);
    EXPECT_FALSE(m_pGraphic->IsSceneLoading(&what)) << what;
    m_pGraphic->GoOnScene();
    for (int frames = 0; frames < 20; ++frames) {
        step(40);
        if (spawned()) break;
        EXPECT_TRUE(m_pGraphic->IsSceneLoading(&what)) << "frame " << frames;
        EXPECT_EQ(what, starting);
    }
    ASSERT_TRUE(spawned());
    step(40);
    EXPECT_FALSE(m_pGraphic->IsSceneLoading(&what)) << what;

    m_Scene.RemoveSceneNode(inst);
    inst->Release();
    SClearTestMilliSecondes();
}

// A beam aimed straight ahead (target mode 8) is aimed again at every frame by the world's line
// check. Whatever came into its way, moved or went since the last frame (a collision object of the
// map's navigation, a terrain of its scene, another navigation, the effect itself moving) decides
// where it ends at the next frame, as a fresh line check says.
TEST_F(WorldEffectTest, ABeamAimedAheadEndsWhereTheWorldStandsAtEachFrame)
{
    SBeamEmitter* beam = Add(new SBeamEmitter);
    beam->m_TargetMode = 8;
    beam->m_LengthMax = beam->m_LengthMin = 1000.0f;
    beam->m_NoiseRange = beam->m_JitterRange = SRangeVector(0.0f);
    beam->m_VelocityRange = SRangeVector(0.0f);
    beam->m_Life = SValuePair(1000.0f, 1000.0f);
    beam->Init(1);
    m_Effect->SetPosition(SVector3(350, 100, -1500));
    m_Effect->NotifyTransformChanged();
    beam->SpawnParticle(0, 0.0f, 0, 0, SVector3(0, 0, 0));
    beam->m_nHighWater = 1;
    ASSERT_TRUE(beam->m_Particles[0].m_Flags & SParticle::FLAG_ALIVE);

    SNavigation* nav = SNavigation::GetOrCreate("beam world");
    SNavigation* other = SNavigation::GetOrCreate("beam world two");
    SMapSlot& slot = m_pGraphic->GetCurrentMapSlot();
    slot.pNavigation = nav;
    // A box across the line, its near face at z - 50.
    auto boxAt = [](float x, float z) {
        SCollisionData d;
        d.boxCentreX = x, d.boxBaseY = 0, d.boxCentreZ = z, d.boxWidth = 100, d.boxHeight = 200, d.boxDepth = 100;
        return d;
    };
    // A ramp rising 20 a row from row 15 (z -1500) on: the line at height 100 meets it at z -1000.
    STerrain* ramp = znvtest::MakeTerrain(17, 9);
    znvtest::ShapeTerrain(ramp, [](uint32_t, uint32_t i) { return int16_t(i < 15 ? (15 - i) * 20 : 0); });
    znvtest::FinishTerrain(ramp);

    struct Step {
        const char* what;
        std::function<void()> change;
        float endZ;
    };
    const std::vector<Step> steps = {
        {"nothing in the way", [] {}, -500.0f},
        {"a box of the navigation across the line", [&] { ASSERT_TRUE(nav->AddCollisionObject(7, boxAt(350, -1200), 0)); }, -1250.0f},
        {"the box moved further on", [&] { ASSERT_TRUE(nav->AddCollisionObject(7, boxAt(350, -700), 0)); }, -750.0f},
        {"the box moved aside", [&] { ASSERT_TRUE(nav->AddCollisionObject(7, boxAt(2000, -700), 0)); }, -500.0f},
        {"a ramp of terrain placed in the scene", [&] { ASSERT_TRUE(m_Scene.AddSceneNode(ramp)); }, -1000.0f},
        {"the terrain taken out of the scene", [&] { m_Scene.RemoveSceneNode(ramp); }, -500.0f},
        {"the terrain placed again", [&] { ASSERT_TRUE(m_Scene.AddSceneNode(ramp)); }, -1000.0f},
        {"the terrain's heights made again, half as steep", [&] {
             znvtest::ShapeTerrain(ramp, [](uint32_t, uint32_t i) { return int16_t(i < 15 ? (15 - i) * 10 : 0); });
             ramp->BuildPositions();
         }, -500.0f},
        {"the terrain lifted by 50", [&] {
             ramp->SetPosition(SVector3(0, 50, 0));
             ramp->NotifyTransformChanged();
             m_Scene.UpdateSceneNode(ramp);
         }, -1000.0f},
        {"the terrain taken out again", [&] { m_Scene.RemoveSceneNode(ramp); }, -500.0f},
        {"another navigation with a box in the way", [&] {
             ASSERT_TRUE(other->AddCollisionObject(1, boxAt(350, -850), 0));
             slot.pNavigation = other;
         }, -900.0f},
        {"the effect moved beside the box", [&] {
             m_Effect->SetPosition(SVector3(500, 100, -1500));
             m_Effect->NotifyTransformChanged();
         }, -500.0f},
        {"the first navigation back, its box across the line again", [&] {
             ASSERT_TRUE(nav->AddCollisionObject(7, boxAt(500, -1100), 0));
             slot.pNavigation = nav;
         }, -1150.0f},
    };
    for (const Step& step : steps) {
        step.change();
        // Two frames: the first after the change, the second with nothing changed since.
        for (int frame = 0; frame < 2; ++frame) {
            beam->Update(0.01f);
            const SVector3 from = m_Effect->GetPosition();
            const SVector3 end = beam->BeamPoints(0)[beam->m_PointCount - 1].XYZ();
            EXPECT_NEAR(end.z, step.endZ, 0.5f) << step.what << ", frame " << frame;
            EXPECT_NEAR(end.x, from.x, 1e-3f) << step.what;
            SVector3 hit;
            const bool found = m_pGraphic->LineCheck(from, from + SVector3(0, 0, 1000), &hit) != 0;
            EXPECT_NEAR(found ? hit.z : from.z + 1000.0f, step.endZ, 0.5f) << step.what;
        }
    }
    slot.pNavigation = nullptr;
    if (ramp->GetCell()) m_Scene.RemoveSceneNode(ramp);
    ramp->Release();
    nav->Release();
    other->Release();
}

// A fight's blows on a slow machine: each starts an effect before the last one showed its first
// particle, so no frame is free of an effect on its way. That is the scene going on, not stuck: a
// wait's bound counts again from each new start, and ends once the starts stop. One effect that
// never shows its first particle still times the wait out.
TEST_F(WorldEffectTest, AWaitGoesOnWhileNewEffectsKeepStartingAndNotForOneThatNeverStarts)
{
    auto sparkleAt = [&](const char* name, float rate) {
        SEffect* e = dynamic_cast<SEffect*>(SGetResourceCache()->GetOrCreate("SEffect", name, 1));
        SParticleEmitter* emitter = new SParticleEmitter;
        emitter->m_Rate = rate;
        emitter->m_MaxParticles = 8;
        e->AddEmitter(emitter);
        emitter->Release();
        e->SetLoaded(true);
        SMeshEffectDesc desc;
        desc.m_Effect = e;
        return desc;
    };
    m_pGraphic->GetMainCamera()->SetPosition(SVector3(0, 0, -500));
    uint32_t now = 1000;
    auto step = [&] {
        now += 40;
        SSetTestMilliSecondes(now);
        m_pGraphic->Update();
    };
    std::vector<SStaticMeshInstance*> meshes;
    // Each mesh takes a reference of its own to the effect it carries.
    auto carry = [&](const SMeshEffectDesc& desc) {
        desc.m_Effect->AddRef();
        SStaticMeshInstance* inst = AddMeshCarrying(("stone" + std::to_string(meshes.size())).c_str(), desc,
                                                    SVector3(float(meshes.size() % 5) * 10.0f, 0, 0));
        ASSERT_NE(inst, nullptr);
        meshes.push_back(inst);
    };
    // Ten a second: a tenth of a second to the first particle, a new one every 80 ms.
    const SMeshEffectDesc blow = sparkleAt("blow", 10.0f);
    SSceneLoadWait wait(300);
    std::vector<int32_t> waitedFor;
    for (int frame = 0; frame < 30; ++frame) {
        if (frame % 2 == 0) {
            ASSERT_NO_FATAL_FAILURE(carry(blow));
        }
        step();
        ASSERT_EQ(wait.Poll(*m_pGraphic), SSceneLoadWait::LOADING) << "frame " << frame << ": " << wait.Failure();
        const int32_t id = m_pGraphic->GetStartingNodeId();
        if (id >= 0 && (waitedFor.empty() || waitedFor.back() != id)) waitedFor.push_back(id);
    }
    EXPECT_GE(waitedFor.size(), 5u) << "the wait went from one new effect's start to the next";
    SSceneLoadWait::State state = SSceneLoadWait::LOADING;
    for (int frame = 0; frame < 10 && state == SSceneLoadWait::LOADING; ++frame) {
        step();
        state = wait.Poll(*m_pGraphic);
    }
    EXPECT_EQ(state, SSceneLoadWait::DONE) << wait.Failure();

    // A tenth of a particle a second: ten seconds to the first.
    SSceneLoadWait stuck(300);
    const SMeshEffectDesc never = sparkleAt("stuck", 0.1f);
    ASSERT_NO_FATAL_FAILURE(carry(never));
    state = SSceneLoadWait::LOADING;
    for (int frame = 0; frame < 20 && state == SSceneLoadWait::LOADING; ++frame) {
        step();
        state = stuck.Poll(*m_pGraphic);
    }
    EXPECT_EQ(state, SSceneLoadWait::TIMED_OUT);
    EXPECT_NE(stuck.Failure().find("the start of an unnamed SEffect"), std::string::npos) << stuck.Failure();

    for (SStaticMeshInstance* inst : meshes) {
        for (auto& made : inst->m_AttachedEffectInstances)
            if (made.m_Effect) m_Scene.RemoveSceneNode(made.m_Effect);
        m_Scene.RemoveSceneNode(inst);
        inst->Release();
    }
    step();
    blow.m_Effect->Release();
    never.m_Effect->Release();
    SClearTestMilliSecondes();
}
