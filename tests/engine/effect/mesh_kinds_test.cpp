// Effect, skeletal-mesh and mesh emitters without a device: child effects linked, restarted and
// placed on their particles; character instances made, placed and faded; mesh copies built into
// one vertex and index stream and drawn one call per section.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/frustum.h"
#include "engine/core/resource_cache.h"
#include "engine/effect/effect.h"
#include "engine/effect/emitters/effect_emitter.h"
#include "engine/effect/emitters/mesh_emitter.h"
#include "engine/effect/emitters/skeletalmesh_emitter.h"
#include "engine/graphic/special_material.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/skeletal_mesh.h"
#include "engine/world/static_mesh.h"
#include "file/archive.h"
#include "tests/engine/effect/effect_fixture.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/engine_test_util.h"
#include "tests/support/recording_render_interface.h"

namespace {

// Exercises the emitters whose particles carry a child effect, a character instance or a mesh
// copy, and then checks which files are requested when such an emitter's body is read. The emitter
// tests mostly follow one path: set the capacity with spawning off, call Init to make the slots,
// put living particles in them with MkLive, then call Update or Render and inspect the children,
// instances, vertices or the owner's box. Init must come before MkLive, which writes into existing
// slots. Draw calls go to a recording interface and file requests to a recording loader, so
// neither a device nor files are needed.
void MkExpectVec(const SVector3& v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-4f) << what;
    EXPECT_NEAR(v.y, y, 1e-4f) << what;
    EXPECT_NEAR(v.z, z, 1e-4f) << what;
}

// Makes slot a living particle at position with size, long-lived and white.
void MkLive(SParticleEmitter* e, int slot, const SVector3& position, const SVector3& size)
{
    // The slot is written directly, so it must already exist. The previous position equals the
    // current one, which leaves the particle without motion, and a life of 100 outlasts the short
    // updates of these tests.
    SParticle& p = e->m_Particles[static_cast<size_t>(slot)];
    p.m_Flags = SParticle::FLAG_ALIVE;
    p.m_Position = position;
    p.m_PrevPosition = position;
    p.m_Size = size;
    p.m_BaseSize = size;
    p.m_Life = 100.0f;
    for (float& c : p.m_Color)
        c = 1.0f;
    // The mark rises but does not drop: filling slots 0 and 2 leaves it at 3, with slot 1 still
    // dead in between.
    if (e->m_nHighWater < slot + 1)
        e->m_nHighWater = slot + 1;
}

// ---- Effect emitter ----

class MkEffectEmitterTest : public EffectFixture {
protected:
    void SetUp() override
    {
        EffectFixture::SetUp();
    }
    void TearDown() override
    {
        EffectFixture::TearDown();
        // Set by LoadedResource alone, so it is null in the tests that do not call it.
        if (m_Resource)
            m_Resource->Release();
    }
    // The shared resource "a.b", loaded, with one looping emitter.
    SEffect* LoadedResource()
    {
        // The reference that comes back is kept in m_Resource and given up in TearDown.
        SGraphicObject* object = m_Cache->GetOrCreate("SEffect", "a.b", 1);
        m_Resource = static_cast<SEffect*>(object);
        SParticleEmitter* inner = new SParticleEmitter;
        inner->m_Loop = 1;
        m_Resource->AddEmitter(inner);
        inner->Release();
        // Marked loaded once its emitter is in place, so a child linking to it finds the complete
        // resource.
        m_Resource->SetLoaded(true);
        return m_Resource;
    }
    SEffectEmitter* Emitter(int32_t max, const char* name)
    {
        // Init is left to the caller, because the tests still change settings such as m_LocalSpace
        // or m_AlignToDirection before it.
        SEffectEmitter* e = Add(new SEffectEmitter);
        e->m_MaxParticles = max;
        e->m_EffectName = name;
        // The emitter makes no particles of its own, so the living ones are those a test places.
        e->m_bNoSpawn = 1;
        return e;
    }

    // As a member the cache outlives TearDown, so it is still there when m_Resource is released.
    znvtest::ScopedCache m_Cache;
    SEffect* m_Resource = nullptr;
};

TEST_F(MkEffectEmitterTest, ChildrenLinkTheNameBeforeTheLastDot)
{
    // The cut is at the last dot: "a.b.SEffect" gives "a.b", where a cut at the first would give
    // "a".
    SEffectEmitter* e = Emitter(3, "a.b.SEffect");
    e->Init(1);
    ASSERT_EQ(e->m_Effects.size(), 3u);
    for (SEffect* child : e->m_Effects) {
        ASSERT_NE(child, nullptr);
        EXPECT_STREQ(child->GetEffectResName(), "a.b");
    }
    // A second Init replaces the children instead of adding to them: three, not six.
    e->Init(1);
    EXPECT_EQ(e->m_Effects.size(), 3u);

    // Without a dot there is no resource name to link, so the list stays empty instead of holding
    // null children.
    SEffectEmitter* plain = Emitter(3, "nodot");
    plain->Init(1);
    EXPECT_TRUE(plain->m_Effects.empty());
    std::string name;
    // A dot alone is not enough: a name of 300 characters before the suffix is refused.
    EXPECT_FALSE(SEffectEmitter::ResourceName(std::string(300, 'x') + ".SEffect", &name));
}

// The children play the one resource the cache holds for the name, each with a reference of its
// own that goes with it; a pool without slots makes no child and asks the cache for nothing.
TEST_F(MkEffectEmitterTest, ChildrenEachHoldTheCachesOneResource)
{
    SEffectEmitter* e = Emitter(3, "a.b.SEffect");
    e->Init(1);
    // Find adds no reference of its own, otherwise the count below would be 5.
    SGraphicObject* res = m_Cache->Find(SResourceCache::MakeKey("SEffect", "a.b"));
    ASSERT_NE(res, nullptr);
    ASSERT_EQ(e->m_Effects.size(), 3u);
    for (SEffect* child : e->m_Effects) {
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->GetEffectRes(), res);
    }
    EXPECT_EQ(res->GetRef(), 4);  // the cache's and the three children's
    e->Init(1);
    EXPECT_EQ(res->GetRef(), 4);  // the first children's went with them
    e->m_MaxParticles = 1;
    e->Init(1);
    // One for the cache and one for the single child left after the capacity went from 3 to 1.
    EXPECT_EQ(res->GetRef(), 2);

    // The count is taken before the empty pool's Init, so an entry created by merely looking up
    // "c.d" would show.
    const size_t entries = m_Cache->GetCount();
    SEffectEmitter* none = Emitter(0, "c.d.SEffect");
    none->Init(1);
    EXPECT_TRUE(none->m_Effects.empty());
    EXPECT_EQ(m_Cache->GetCount(), entries);
    EXPECT_EQ(m_Cache->Find(SResourceCache::MakeKey("SEffect", "c.d")), nullptr);
}

TEST_F(MkEffectEmitterTest, OwnerBoxGrowsBy2000WithoutLiveParticles)
{
    SEffectEmitter* e = Emitter(2, "a.b.SEffect");
    e->Init(2);
    // Starting from an empty box makes the growth measurable: the first update must turn it into a
    // finite box of 2000 each way around the origin.
    SBox none;
    none.SetNull();
    m_Effect->SetLocalBox(none);
    e->Update(0.1f);
    const SBox& box = m_Effect->GetLocalBox();
    ASSERT_TRUE(box.IsFinite());
    MkExpectVec(box.min, -2000, -2000, -2000, "min");
    MkExpectVec(box.max, 2000, 2000, 2000, "max");
    e->Update(0.1f);
    // The growth adds up over updates, 2000 + 2000, as nothing empties the box in between.
    MkExpectVec(m_Effect->GetLocalBox().max, 4000, 4000, 4000, "grown again");
}

TEST_F(MkEffectEmitterTest, ChildrenArePlacedOnTheirParticles)
{
    SEffectEmitter* local = Emitter(1, "a.b.SEffect");
    local->m_LocalSpace = 1;
    local->Init(1);
    m_Effect->SetPosition(SVector3(10, 20, 30));
    MkLive(local, 0, SVector3(1, 0, 0), SVector3(2, 2, 2));
    local->Update(0.0f);
    SEffect* child = local->m_Effects[0];
    // The particle's size scales its offset as well as the child: 10 + 2 * 1 = 12, where the
    // offset alone would give 11.
    MkExpectVec(child->GetPosition(), 12, 20, 30, "local position");
    MkExpectVec(child->GetScale(), 2, 2, 2, "local scale");

    // World space, aligned: +Y turned onto the particle's direction +Z, a quarter turn about +X.
    m_Effect->SetPosition(SVector3(0, 0, 0));
    m_Effect->NotifyTransformChanged();
    SEffectEmitter* world = Emitter(1, "a.b.SEffect");
    world->m_AlignToDirection = 1;
    world->Init(1);
    MkLive(world, 0, SVector3(5, 0, 0), SVector3(3, 3, 3));
    world->m_Particles[0].m_Direction = SVector3(0, 0, 1);
    world->Update(0.0f);
    // A quarter turn has a half angle of 45 degrees, so x and w are both sqrt(0.5), and x is
    // positive because +Y goes to +Z.
    const SQuaternion q = world->m_Effects[0]->GetRotation();
    EXPECT_NEAR(q.x, std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(q.w, std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(q.y, 0.0f, 1e-4f);
    MkExpectVec(world->m_Effects[0]->GetPosition(), 5, 0, 0, "world position");
}

TEST_F(MkEffectEmitterTest, RespawnRestartsTheChildWithItsLooping)
{
    SEffect* res = LoadedResource();
    SEffectEmitter* e = Emitter(1, "a.b.SEffect");
    e->Init(1);
    MkLive(e, 0, SVector3(0, 0, 0), SVector3(1, 1, 1));
    // This update brings the resource's emitter into the child; the checks below need the child
    // loaded.
    e->Update(0.1f);
    SEffect* child = e->m_Effects[0];
    ASSERT_TRUE(child->IsLoaded());
    ASSERT_EQ(child->GetEmitterCount(), 1);
    // Stopping clears the loop flag on the child's own emitter, so the restart has to take the
    // value from the resource again.
    child->StopSpawn();
    EXPECT_EQ(child->GetEmitter(0)->m_Loop, 0u);
    EXPECT_TRUE(child->IsFinishing());
    e->NotifySpawnParticle(0);
    EXPECT_EQ(child->GetEmitter(0)->m_Loop, 1u);
    EXPECT_FALSE(child->IsFinishing());
    EXPECT_EQ(child->m_bLoop, res->m_bLoop);
    // The restarted child also begins with an empty box, so the extent of its earlier run does not
    // linger.
    EXPECT_TRUE(child->GetLocalBox().IsNull());
}

// A member that came with a long frame shows nothing until its own effect gave its first particle:
// the effect counts as starting until then, as a capture waiting for what is drawn must know.
TEST_F(MkEffectEmitterTest, AMemberWhoseOwnEffectGaveNoParticleYetKeepsTheEffectStarting)
{
    SEffect* res = LoadedResource();
    SParticleEmitter* inner = res->GetEmitter(0);
    inner->m_MaxParticles = 4;
    // At 8 particles a second the first is due after 0.125 seconds: an update of 0 gives none, and
    // the later one of 0.5 is long enough.
    inner->m_Rate = 8.0f;
    inner->m_Life = SValuePair(1.0f, 1.0f);
    SEffectEmitter* e = Emitter(1, "a.b.SEffect");
    e->Init(1);
    m_Effect->SetLoaded(true);
    MkLive(e, 0, SVector3(0, 0, 0), SVector3(1, 1, 1));
    e->m_nSpawnCounter = 1;  // the member was born
    e->Update(0.0f);
    SEffect* child = e->m_Effects[0];
    ASSERT_TRUE(child->IsLoaded());
    ASSERT_TRUE(child->IsStarting());
    // The qualified call skips the override and asks the base class alone. It already says
    // started, so the starting state the owner reports next must come from the child.
    EXPECT_FALSE(e->SParticleEmitter::IsStarting()) << "the emitter's own member is there";
    EXPECT_TRUE(m_Effect->IsStarting());
    // A frame long enough for the member's own first particle.
    e->Update(0.5f);
    ASSERT_FALSE(child->IsStarting());
    EXPECT_FALSE(m_Effect->IsStarting());
}

TEST_F(MkEffectEmitterTest, BodyRoundTrips)
{
    SEffectEmitter source;
    source.m_EffectName = "fire.SEffect";
    source.m_AlignToDirection = 1;
    // This field is carried through reading, writing and cloning, so a distinct value shows
    // whether it survives.
    source.m_Reserved = 7;
    const std::string bytes = znvtest::BodyBytes(&source);
    SParticleEmitter plain;
    // On top of the plain emitter's body: 4 bytes for the string length, 12 for "fire.SEffect",
    // and 8 for two four-byte fields.
    EXPECT_EQ(bytes.size(), znvtest::BodyBytes(&plain).size() + 4 + 12 + 8);
    SEffectEmitter read;
    ASSERT_TRUE(znvtest::ReadBodyBytes(&read, bytes, 333));
    // Writing the read emitter again must give identical bytes, which covers fields that are not
    // compared one by one.
    EXPECT_EQ(znvtest::BodyBytes(&read), bytes);
    SEffectEmitter copy;
    EXPECT_EQ(read.Clone(&copy), 1);
    EXPECT_EQ(copy.m_EffectName, "fire.SEffect");
    EXPECT_EQ(copy.m_Reserved, 7u);
    // A fresh emitter starts with size 1, so children keep their natural scale unless the range is
    // changed.
    EXPECT_EQ(SEffectEmitter().m_SizeRange.x.first, 1.0f);
}

// ---- Skeletal-mesh emitter ----

class MkSkeletalEmitterTest : public EffectFixture {
protected:
    SSkeletalmeshEmitter* Emitter(int32_t max)
    {
        SSkeletalmeshEmitter* e = Add(new SSkeletalmeshEmitter);
        e->m_MaxParticles = max;
        // With spawning off, the slots hold just what MkLive writes.
        e->m_bNoSpawn = 1;
        return e;
    }
    znvtest::RecordingRenderInterface m_Ri;
};

TEST_F(MkSkeletalEmitterTest, OneInstancePerSlotOfTheCapacity)
{
    // The emitter allows 10 particles but Init is given 4, and the smaller number decides how many
    // instances are made.
    SSkeletalmeshEmitter* e = Emitter(10);
    // Set before Init, because the instances made there are the ones checked for the lighting
    // flag.
    e->m_UseEffectColor = 1;
    e->Init(4);
    ASSERT_EQ(e->m_Instances.size(), 4u);
    for (SSkeletalInstance* n : e->m_Instances) {
        ASSERT_NE(n, nullptr);
        EXPECT_NE(n->GetFlags() & SSkeletalInstance::FLAG_DYNAMIC_LIGHTING, 0u);
    }
    // Clearing the particles drops the instances too, so pointers taken from m_Instances must not
    // be used after this.
    e->ClearParticles();
    EXPECT_TRUE(e->m_Instances.empty());
}

TEST_F(MkSkeletalEmitterTest, ParticleOpacityByBlendMode)
{
    // The expected opacity depends on the blend mode: for 3 it is 0.6, the mean of 0.3, 0.6 and
    // 0.9; for 2 it is the particle's alpha of 0.4; for 0 the instance stays opaque although the
    // alpha is below 1.
    struct Case {
        uint32_t blend;
        float expected;
    } cases[] = {{3, 0.6f}, {2, 0.4f}, {0, 1.0f}};
    for (const Case& c : cases) {
        SSkeletalmeshEmitter* e = Emitter(1);
        e->m_UseParticleAlpha = 1;
        e->Init(1);
        MkLive(e, 0, SVector3(0, 0, 0), SVector3(1, 1, 1));
        SParticle& p = e->m_Particles[0];
        p.m_Color[0] = 0.3f;
        p.m_Color[1] = 0.6f;
        p.m_Color[2] = 0.9f;
        p.m_Color[3] = 0.4f;
        e->m_nBlendMode = c.blend;
        // The opacity reaches the instance during Render, so no Update is needed before reading
        // it.
        e->Render(&m_Ri, &m_Viewport);
        SSkeletalInstance* n = e->m_Instances[0];
        EXPECT_NEAR(n->GetFadeAlpha(), c.expected, 1e-5f) << c.blend;
        // The mask keeps the low three bits, so besides active and fade-out no other flag among
        // them may be set.
        EXPECT_EQ(n->GetFadeFlags() & 7, SSceneNode::FADE_ACTIVE | SSceneNode::FADE_OUT) << c.blend;
    }
}

TEST_F(MkSkeletalEmitterTest, InstancesArePlacedOnTheirParticles)
{
    SSkeletalmeshEmitter* local = Emitter(1);
    local->m_LocalSpace = 1;
    local->m_InstanceOffset = SVector3(1, 0, 0);
    local->Init(1);
    m_Effect->SetPosition(SVector3(10, 20, 30));
    MkLive(local, 0, SVector3(0, 0, 0), SVector3(2, 2, 2));
    local->Update(0.0f);
    // The instance offset is scaled by the particle's size before the owner's position is added:
    // 10 + 2 * 1 = 12.
    MkExpectVec(local->m_Instances[0]->GetPosition(), 12, 20, 30, "local");

    // World space facing the direction turns nothing without spin.
    SSkeletalmeshEmitter* world = Emitter(1);
    world->m_OrientMode = 2;
    world->m_OrientAxis = 1;
    world->Init(1);
    MkLive(world, 0, SVector3(0, 0, 0), SVector3(1, 1, 1));
    world->m_Particles[0].m_Direction = SVector3(0, 0, 1);
    world->Update(0.0f);
    EXPECT_EQ(world->m_Instances[0]->GetRotation(), SQuaternion());
    // The orientation settings were there already; this switch alone makes the direction count,
    // turning +Y onto +Z by a quarter turn about +X.
    world->m_UseRotation = 1;
    world->Update(0.0f);
    EXPECT_NEAR(world->m_Instances[0]->GetRotation().x, std::sqrt(0.5f), 1e-4f);
}

// The counter lives outside the fixture because the notification is a plain function, which cannot
// reach a test's members. The test resets it before use.
int g_MkNotices = 0;
void MkCountNotice(int32_t, uintptr_t, const void*, int32_t) { ++g_MkNotices; }

TEST_F(MkSkeletalEmitterTest, UiOwnedEffectHearsTheFinishedActionOnce)
{
    g_MkNotices = 0;
    SSkeletalmeshEmitter* e = Emitter(1);
    e->m_ActionName = "wave";
    e->Init(1);
    MkLive(e, 0, SVector3(0, 0, 0), SVector3(1, 1, 1));
    // The notice is expected for an effect marked as owned by the UI, so the mark is set before
    // the first update.
    m_Effect->m_bUiOwned = 1;
    m_Effect->SetNotify(&MkCountNotice, 5);
    // An instance without a mesh has finished every action.
    e->Update(0.1f);
    // The action is still finished in this second update, yet the count must stay at 1.
    e->Update(0.1f);
    EXPECT_EQ(g_MkNotices, 1);
}

TEST_F(MkSkeletalEmitterTest, BodyRoundTrips)
{
    SSkeletalmeshEmitter source;
    source.m_ActionName = "run";
    source.m_ActionRate = 2.0f;
    source.m_OrientMode = 2;
    source.m_InstanceOffset = SVector3(1, 2, 3);
    const std::string bytes = znvtest::BodyBytes(&source);
    SParticleEmitter plain;
    // The 7 is "run" with its four-byte length and the 12 is the offset vector; the remainder are
    // four-byte values.
    EXPECT_EQ(bytes.size(), znvtest::BodyBytes(&plain).size() + 7 + 4 * 5 + 12 + 4);
    SSkeletalmeshEmitter read;
    ASSERT_TRUE(znvtest::ReadBodyBytes(&read, bytes, 333));
    EXPECT_EQ(znvtest::BodyBytes(&read), bytes);
    SSkeletalmeshEmitter copy;
    EXPECT_EQ(read.Clone(&copy), 1);
    EXPECT_EQ(copy.m_ActionName, "run");
    EXPECT_EQ(copy.m_InstanceOffset.z, 3.0f);
}

// ---- Mesh emitter ----

class MkMeshEmitterTest : public EffectFixture {
protected:
    void SetUp() override
    {
        EffectFixture::SetUp();
        m_Mesh = new SStaticMesh;
        // A unit square in the xy plane. The normals point along +X, in the plane, so that scaling
        // a copy in x shows in them.
        const SStaticMeshVertex v[4] = {
            {0, 0, 0, 1, 0, 0}, {1, 0, 0, 1, 0, 0}, {0, 1, 0, 1, 0, 0}, {1, 1, 0, 1, 0, 0}};
        for (const SStaticMeshVertex& x : v) {
            m_Mesh->m_VertexStream.GetArray().push_back(x);
            // Texture coordinates repeat the corner's position, so corner 3 carries (1, 1) and a
            // mixed-up vertex order would show.
            m_Mesh->m_UVStreams[0].GetArray().push_back({x.x, x.y});
        }
        // Section 0: two triangles; section 1: one.
        for (uint16_t i : {0, 1, 2, 2, 1, 3, 0, 2, 3})
            m_Mesh->m_IndexStream.AddIndex(i);
        // A section gives its first index, and at the end its vertex and triangle counts: the
        // second one starts at index 6, after the first one's two triangles.
        m_Mesh->m_Sections.push_back({0, 0, 4, 2});
        m_Mesh->m_Sections.push_back({6, 0, 4, 1});
        m_Mesh->m_BoundingBox.SetExtents(SVector3(0, 0, 0), SVector3(1, 1, 0));
        m_Mesh->SetLoaded(true);
        m_Material = new SParticleMaterial;
    }
    void TearDown() override
    {
        m_Material->Release();
        m_Mesh->Release();
        EffectFixture::TearDown();
    }
    SMeshEmitter* Emitter(int32_t max)
    {
        SMeshEmitter* e = Add(new SMeshEmitter);
        e->m_MaxParticles = max;
        e->m_bNoSpawn = 1;
        e->SetParticleMesh(m_Mesh);
        e->SetMaterial(m_Material);
        // Init comes last, once the mesh and material are set, so the returned emitter has its
        // slots ready for MkLive.
        e->Init(max);
        return e;
    }
    std::vector<SMeshEmitterVertex> Vertices(SMeshEmitter* e)
    {
        // Render runs first, without a device, so that the counts and vertices read next belong to
        // the current particles and camera. Calling Vertices again after a change therefore gives
        // fresh data.
        e->Render(nullptr, &m_Viewport);
        std::vector<SMeshEmitterVertex> v(static_cast<size_t>(e->GetVertexCount()));
        // FillVertices returns the bytes written, which must equal the size reported to the caller
        // who allocated the buffer.
        EXPECT_EQ(e->FillVertices(v.data()), e->GetVertexDataSize());
        return v;
    }

    SStaticMesh* m_Mesh = nullptr;
    SParticleMaterial* m_Material = nullptr;
    znvtest::RecordingRenderInterface m_Ri;
};

TEST_F(MkMeshEmitterTest, OneDrawPerSectionFromTheSharedStreams)
{
    SMeshEmitter* e = Emitter(3);
    for (int i = 0; i < 3; ++i)
        MkLive(e, i, SVector3(float(i) * 10, 0, 0), SVector3(1, 1, 1));
    // The second section's own material.
    m_Mesh->m_Materials.push_back(nullptr);
    // The pointer goes straight into the mesh's list, so that entry needs a reference of its own;
    // the fixture's is released in TearDown.
    m_Material->AddRef();
    m_Mesh->m_Materials.push_back(m_Material);
    e->Render(&m_Ri, &m_Viewport);
    // The draws follow the sections, not the particles: two for three copies.
    ASSERT_EQ(m_Ri.Count("DrawPrimitive"), 2u);
    // Both searches must stop at the same call, so the first draw is the one with 6 triangles: 3
    // copies of section 0's two.
    EXPECT_EQ(m_Ri.Find("DrawPrimitive 3 6"), m_Ri.Find("DrawPrimitive"));
    ASSERT_EQ(m_Ri.firstIndices.size(), 2u);
    EXPECT_EQ(m_Ri.firstIndices[0], 0);
    // Section 1 begins after section 0 of all the copies: 3 copies * 2 triangles * 3 indices = 18.
    EXPECT_EQ(m_Ri.firstIndices[1], 3 * 3 * 2);
    // The streams are bound once and serve both draws.
    EXPECT_EQ(m_Ri.Count("SetVertexStreams 8 1"), 1u);
    EXPECT_EQ(e->GetVertexCount(), 12);
    // 3 copies of the 6 + 3 indices in the two sections; at two bytes each, filling them writes 54
    // bytes.
    EXPECT_EQ(e->GetIndexCount(), 27);
    std::vector<uint16_t> idx(27);
    EXPECT_EQ(e->FillIndices(idx.data()), 54);
    // Section 0 for the three copies, then section 1.
    const uint16_t expected[27] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7, 8, 9, 10, 10, 9, 11,
                                   0, 2, 3, 4, 6, 7, 8, 10, 11};
    // Copy k adds 4k to the mesh's indices, so section 1's triangle 0, 2, 3 becomes 4, 6, 7 and
    // then 8, 10, 11.
    for (int k = 0; k < 27; ++k)
        EXPECT_EQ(idx[static_cast<size_t>(k)], expected[k]) << k;

    // Skipping the draw draws nothing; the particles still bound the owner.
    m_Ri.Clear();
    e->m_SkipDraw = 1;
    e->Render(&m_Ri, &m_Viewport);
    EXPECT_EQ(m_Ri.Count("DrawPrimitive"), 0u);
}

TEST_F(MkMeshEmitterTest, VerticesTakeSizeColourAndOffset)
{
    SMeshEmitter* e = Emitter(3);
    MkLive(e, 0, SVector3(0, 0, 0), SVector3(2, 1, 1));
    // Slot 1 is left dead. Living copies are packed without a gap, so slot 2's vertices start at
    // v[4] and the total is 8, not 12.
    MkLive(e, 2, SVector3(10, 0, 0), SVector3(1, 1, 1));
    e->m_Particles[0].m_Color[0] = 0.5f;
    e->m_Particles[2].m_Color[1] = 0.0f;
    const std::vector<SMeshEmitterVertex> v = Vertices(e);
    ASSERT_EQ(v.size(), 8u);
    // Normals are scaled, not renormalised.
    EXPECT_NEAR(v[0].m_Normal[0], 2.0f, 1e-5f);
    EXPECT_NEAR(v[1].m_Position[0], 2.0f, 1e-5f);
    // Red is the lowest byte and alpha the highest. Half red gives 127.5, cut down to 0x7F.
    EXPECT_EQ(v[0].m_Colour, 0xFFFFFF7Fu);
    EXPECT_EQ(v[4].m_Colour, 0xFFFF00FFu);
    // Corner 1 of the second copy: its x of 1 plus the particle's position of 10.
    EXPECT_NEAR(v[5].m_Position[0], 11.0f, 1e-5f);
    EXPECT_EQ(v[3].m_Tex[0], 1.0f);
    EXPECT_EQ(v[3].m_Tex[1], 1.0f);

    e->m_MeshOffset = SVector3(1, 0, 0);
    // The mesh offset is scaled with the copy: 1 * 2 = 2 for corner 0 of the particle at the
    // origin.
    EXPECT_NEAR(Vertices(e)[0].m_Position[0], 2.0f, 1e-5f);

    // A batch's first-vertex base shifts one fill only.
    std::vector<uint16_t> idx(static_cast<size_t>(e->GetIndexCount()));
    // The base is used up by the next FillIndices: the second copy then starts at 100 + 4, while
    // the fill after it is back to 0 and 4. A caller that batches must set it before each fill.
    e->SetIndexOffset(100);
    e->FillIndices(idx.data());
    EXPECT_EQ(idx[0], 100);
    EXPECT_EQ(idx[6], 104);
    e->FillIndices(idx.data());
    EXPECT_EQ(idx[0], 0);
    EXPECT_EQ(idx[6], 4);
}

TEST_F(MkMeshEmitterTest, FacingTurnsTheCopies)
{
    SMeshEmitter* e = Emitter(1);
    MkLive(e, 0, SVector3(0, 0, 0), SVector3(1, 1, 1));
    // Along the particle's direction: +Y turned onto +Z.
    e->m_MeshFacing = 2;
    e->m_Particles[0].m_Direction = SVector3(0, 0, 1);
    std::vector<SMeshEmitterVertex> v = Vertices(e);
    // Corner 2 is (0, 1, 0) in the mesh, so the turn from +Y onto +Z takes it to (0, 0, 1).
    EXPECT_NEAR(v[2].m_Position[2], 1.0f, 1e-4f);
    EXPECT_NEAR(v[2].m_Position[1], 0.0f, 1e-4f);
    // Toward a camera looking straight down, kept upright: not turned.
    e->m_MeshFacing = 1;
    m_Viewport.m_Camera.SetOrientation(SQuaternion::FromAngleAxis(1.5707964f, SVector3(1, 0, 0)));
    v = Vertices(e);
    // Corners 1 and 2 both stay where the mesh has them, which rules out a tilt as well as a turn
    // about the vertical.
    EXPECT_NEAR(v[2].m_Position[1], 1.0f, 1e-4f);
    EXPECT_NEAR(v[1].m_Position[0], 1.0f, 1e-4f);
}

TEST_F(MkMeshEmitterTest, BoundsAndBody)
{
    SMeshEmitter* e = Emitter(1);
    // Taken from the mesh's bounding box: 1 across in x and 0 in z, as the square is flat.
    EXPECT_EQ(e->m_MeshSize.x, 1.0f);
    EXPECT_EQ(e->m_MeshSize.z, 0.0f);
    MkLive(e, 0, SVector3(5, 0, 0), SVector3(2, 2, 2));
    SBox none;
    none.SetNull();
    m_Effect->SetLocalBox(none);
    e->Update(0.0f);
    // The copy's box at the particle, scaled by its size, joins what the particles built.
    const SBox& box = m_Effect->GetLocalBox();
    ASSERT_TRUE(box.IsFinite());
    // The box's far corner of 1, scaled by 2 and moved by 5, gives 7 in x; in y it is 2 * 1 with
    // no shift.
    EXPECT_NEAR(box.max.x, 7.0f, 1e-4f);
    EXPECT_NEAR(box.max.y, 2.0f, 1e-4f);

    SMeshEmitter source;
    source.m_SkipDraw = 1;
    source.m_MeshFacing = 2;
    source.m_MeshOffset = SVector3(1, 2, 3);
    source.m_MeshReserved3 = 9;
    const std::string bytes = znvtest::BodyBytes(&source);
    SParticleEmitter plain;
    // Beyond the plain emitter's body: 28 bytes for seven four-byte values, 12 for the offset
    // vector and 4 more.
    EXPECT_EQ(bytes.size(), znvtest::BodyBytes(&plain).size() + 4 * 7 + 12 + 4);
    SMeshEmitter read;
    ASSERT_TRUE(znvtest::ReadBodyBytes(&read, bytes, 333));
    EXPECT_EQ(znvtest::BodyBytes(&read), bytes);
    SMeshEmitter copy;
    EXPECT_EQ(read.Clone(&copy), 1);
    EXPECT_EQ(copy.m_MeshReserved3, 9u);
    EXPECT_EQ(copy.m_MeshFacing, 2u);
    EXPECT_EQ(SMeshEmitter().m_MaxParticles, 1);
}

}  // namespace

// ---- What an emitter's body names ----

// The files an emitter's body names are asked for as the body is read, beside the rest of the
// effect's, not frames later when the first particle's child effect, character or mesh first
// looks: a child effect's resource, a character's mesh with its configuration, a particle mesh.
// What is loaded, on its way or failed is not asked for again; a name without a '.' links nothing.
TEST(MkEmitterBodies, ABodyReadAsksAtOnceForTheFilesItNames)
{
    enum class Kind { Effect, Skeletal, Mesh };
    enum class State { Fresh, Loaded, Loading, Failed };
    // Each row names an emitter kind, the name its body carries, the state the resource is in when
    // the body is read, and the exact requests expected in order.
    const struct {
        Kind kind;
        const char* name;
        State state;
        std::vector<std::string> asked;
    } cases[] = {
        {Kind::Effect, "fire.SEffect", State::Fresh, {"Effect/fire.SEffect"}},
        {Kind::Effect, "fire.big.SEffect", State::Fresh, {"Effect/fire.big.SEffect"}},
        {Kind::Effect, "nodot", State::Fresh, {}},
        {Kind::Effect, "fire.SEffect", State::Loaded, {}},
        {Kind::Effect, "fire.SEffect", State::Loading, {}},
        {Kind::Effect, "fire.SEffect", State::Failed, {}},
        {Kind::Skeletal, "bird", State::Fresh, {"Animation/bird.SSkeletalMesh", "Animation/bird.SSkeletalMeshCFG"}},
        {Kind::Skeletal, "bird", State::Loaded, {}},
        {Kind::Mesh, "leaf", State::Fresh, {"Mesh/leaf.SStaticMesh"}},
        {Kind::Mesh, "leaf", State::Failed, {}},
    };
    for (const auto& c : cases) {
        // A new cache for each row, so a resource loaded or failed in one is not found in that
        // state by the next.
        znvtest::ScopedCache cache;
        SArClearFailure();
        const char* className = c.kind == Kind::Effect ? "SEffect" : c.kind == Kind::Skeletal ? "SSkeletalMesh" : "SStaticMesh";
        // An effect's body carries the name with its class suffix while the cache knows it
        // without, so "fire.big.SEffect" is looked up as "fire.big". The other kinds use the name
        // as it stands.
        std::string resource = c.name;
        if (c.kind == Kind::Effect && resource.rfind('.') != std::string::npos)
            resource.resize(resource.rfind('.'));
        SGraphicObject* named = cache->GetOrCreate(className, resource.c_str(), 1);
        ASSERT_NE(named, nullptr) << c.name;
        if (c.state == State::Loaded) named->SetLoaded(true);
        // Completing the load with no data puts the resource into the failed state.
        if (c.state == State::Failed) named->FileOverlapAsynComplete(nullptr, 0);
        znvtest::RequestRecorder recorder;
        // The recorder is installed before the loading state is set up, since that goes through a
        // real request. Clearing the paths afterwards leaves just what reading the body asks for.
        SSetResourceLoader(&recorder);
        if (c.state == State::Loading) named->RequestAsyncLoad();
        recorder.paths.clear();

        std::string bytes;
        SParticleEmitter* read = nullptr;
        if (c.kind == Kind::Effect) {
            SEffectEmitter source;
            source.m_EffectName = c.name;
            bytes = znvtest::BodyBytes(&source);
            read = new SEffectEmitter;
        } else if (c.kind == Kind::Skeletal) {
            SSkeletalmeshEmitter source;
            // The body gets its mesh name from the resource set here, so reading it back leads to
            // the same cache entry.
            source.SetSkeletalMesh(static_cast<SSkeletalMesh*>(named));
            bytes = znvtest::BodyBytes(&source);
            read = new SSkeletalmeshEmitter;
        } else {
            SMeshEmitter source;
            source.SetParticleMesh(static_cast<SStaticMesh*>(named));
            bytes = znvtest::BodyBytes(&source);
            read = new SMeshEmitter;
        }
        EXPECT_TRUE(recorder.paths.empty()) << "writing asks for nothing: " << c.name;
        EXPECT_TRUE(znvtest::ReadBodyBytes(read, bytes, 333)) << c.name;
        // The whole list is compared, so an extra, missing or reordered request fails, and the
        // states other than fresh must give an empty list.
        EXPECT_EQ(recorder.paths, c.asked) << c.name << " " << int(c.state);
        read->Release();
        named->Release();
        // The recorder is local to this pass of the loop, so the loader pointer is cleared before
        // it goes out of scope.
        SSetResourceLoader(nullptr);
    }
}
