// The animated node's draw without a GPU: one skin computation a frame shared by every pass, the
// bone palette of a stream, slot materials and skin overrides, the translucent two-pass draw,
// lights and ambient colour, and readiness, render group and the UI box.
#include <gtest/gtest.h>

#include "engine/core/frustum.h"
#include "engine/core/light.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/graphic/material.h"
#include "engine/skeletal/skel_animation.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/skeletal_mesh.h"
#include "engine/skeletal/skeletal_mesh_cfg.h"
#include "engine/world/engine_capability_table.h"
#include "tests/engine/skeletal/skel_test_util.h"
#include "tests/support/recording_render_interface.h"

namespace {

using znvtest::RecordingRenderInterface;

// Draws a skinned node into a recording interface that keeps its calls as lines of text, then
// checks the order and number of those lines and the captured palettes and lights. A RenderNode
// supplies the loaded mesh and the node; a test changes their state or the capability table, draws
// through DrawMesh, Render or RenderUi, and reads the recorder. The skin matrices stay valid on
// the node until a flag is cleared, so a test that wants a second computation calls NewFrame
// first. The capability table is shared by the whole program, so tests that change it save the old
// value and put it back.
SMatrix4 RenderTranslation(float x, float y, float z)
{
    SMatrix4 m;
    m.MakeTranslation(SVector3(x, y, z));
    return m;
}

// Compares element by element with an absolute tolerance of 1e-4, since the expected matrices are
// multiplied out separately and may differ in the last digits.
bool RenderSame(const SMatrix4& a, const SMatrix4& b)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > 1e-4f)
            return false;
    return true;
}

// A ready node: mesh "hero" (three bones, one stream with palette {0, 1, 2} in slot 0), its
// configuration and animation set, all loaded; the slot material is loaded too.
struct RenderNode {
    // Declared first and so destroyed last: the destructor's releases run while the cache still
    // exists.
    skeltest::ScopedCache cache;
    SSkeletalMesh* mesh = nullptr;
    SSkeletalInstance* node = nullptr;
    SViewport viewport;
    RecordingRenderInterface ri;

    RenderNode()
    {
        mesh = znvtest::MakeSkeletalMesh("hero", nullptr);
        mesh->m_AnimationSet = znvtest::MakeAnimationSet("heroanim");
        mesh->m_Config = znvtest::MakeMeshConfig("hero");
        mesh->m_Materials[0].m_Material->SetLoaded(true);
        node = new SSkeletalInstance;
        node->SetMesh(mesh);
        // A new node has dynamic lighting on. It is switched off here so that draws record no
        // lights unless a test asks for them.
        node->SetDynamicLighting(false);
        SetBones(0.0f);
    }
    ~RenderNode()
    {
        // Releases whatever node points at by then, so a test may release the node itself if it
        // puts another one in its place.
        node->Release();
        mesh->Release();
    }
    // The frame's bone matrices: bone i moved by (i + shift, 0, 0).
    void SetBones(float shift)
    {
        // Writes straight into frame slot 0 and leaves the skin flag alone, so a draw sees the new
        // pose only after NewFrame. A shift of 5 puts the bones at x = 5, 6 and 7.
        std::vector<SMatrix4>& bones = node->m_FrameData[0].m_BoneMatrices;
        bones.clear();
        for (int i = 0; i < 3; ++i)
            bones.push_back(RenderTranslation(float(i) + shift, 0, 0));
    }
    SMatrix4 ExpectedSkin(uint32_t bone)
    {
        // Reads left to right: the inverse bind matrix takes a vertex into the bone's space, the
        // bone matrix poses it, and the mesh's world matrix places it. It uses the bones as they
        // are now, so after SetBones it describes the new pose and not the one already drawn.
        return mesh->m_InvBindMatrices[bone] * node->m_FrameData[0].m_BoneMatrices[bone] * *node->GetMeshWorldMatrix();
    }
    // Clears only the validity flag. The bones stay as they are, and the next draw computes the
    // skin from them.
    void NewFrame() { node->SetFlag(SSkeletalInstance::FLAG_SKIN_MATRICES_VALID, false); }
};

}  // namespace

TEST(SkeletalRenderTest, OneSkinComputationAFrameIsSharedByEveryPass)
{
    RenderNode r;
    SSkelRenderOptions depth;
    // The depth pass goes first, so the shared skin has to be computed there and not wait for a
    // colour pass.
    depth.m_bDepthOnly = 1;
    SSkelRenderOptions colour;
    r.node->DrawMesh(&r.ri, &r.viewport, 0, &depth);
    ASSERT_EQ(r.ri.palettes.size(), 1u) << r.ri.log.back();
    ASSERT_EQ(r.ri.palettes[0].size(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(RenderSame(r.ri.palettes[0][i], r.ExpectedSkin(i))) << i;
    EXPECT_EQ(r.ri.Count("SetSkinnedBoneMatries 3"), 1u);
    EXPECT_EQ(r.ri.Count("SetVertexStream 12"), 1u);
    EXPECT_EQ(r.ri.Count("DrawPrimitive 3 1"), 1u);

    // The pose moves within the frame: later passes still draw the frame's first skin.
    const std::vector<SMatrix4> first = r.ri.palettes[0];
    // Recomputing would move bone 1 from x = 1 to x = 6, so a palette equal to the first proves
    // reuse.
    r.SetBones(5.0f);
    r.node->DrawMesh(&r.ri, &r.viewport, 0, &colour);
    r.node->DrawOutlineMask(&r.ri, &r.viewport, SColorI(1, 2, 3, 255));
    // Three draws give three palettes: each pass uploads its own, and only the computation behind
    // them is shared.
    ASSERT_EQ(r.ri.palettes.size(), 3u);
    for (size_t d = 1; d < 3; ++d)
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_TRUE(RenderSame(r.ri.palettes[d][i], first[i])) << d << " " << i;

    r.NewFrame();
    r.node->DrawMesh(&r.ri, &r.viewport, 0, &colour);
    ASSERT_EQ(r.ri.palettes.size(), 4u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(RenderSame(r.ri.palettes[3][i], r.ExpectedSkin(i))) << i;
    // Guards the comparison above: if the shift had been lost, old and new palettes would agree
    // and prove nothing.
    EXPECT_FALSE(RenderSame(r.ri.palettes[3][1], first[1]));
}

TEST(SkeletalRenderTest, PaletteEntriesNameMeshBones)
{
    RenderNode r;
    SHWSkinningVertexStream* stream = r.mesh->m_LODModels[0]->m_HWSections[0].m_Streams[0];
    // Reversed and one short of the bone count, so a draw that ignored the palette and sent the
    // bones in mesh order would fail. Entry 0 must hold bone 2 and entry 1 bone 0.
    stream->m_BonePalette = {2, 0};
    SSkelRenderOptions options;
    r.node->DrawMesh(&r.ri, &r.viewport, 0, &options);
    ASSERT_EQ(r.ri.palettes.size(), 1u);
    ASSERT_EQ(r.ri.palettes[0].size(), 2u);
    EXPECT_TRUE(RenderSame(r.ri.palettes[0][0], r.ExpectedSkin(2)));
    EXPECT_TRUE(RenderSame(r.ri.palettes[0][1], r.ExpectedSkin(0)));

    // A palette naming a bone the mesh does not have is not drawn.
    stream->m_BonePalette = {0, 7};
    // Index 7 lies past the three bones. The whole stream is dropped along with its valid entry 0,
    // so neither an upload nor a draw is recorded.
    r.ri.Clear();
    r.node->DrawMesh(&r.ri, &r.viewport, 0, &options);
    EXPECT_EQ(r.ri.Count("DrawPrimitive"), 0u);
    EXPECT_EQ(r.ri.Count("SetSkinnedBoneMatries"), 0u);
}

TEST(SkeletalRenderTest, SkinOverridesGrowTheListAndSlotsPreferSkinThenNodeThenMesh)
{
    RenderNode r;
    SMaterial* skin = new SMaterial;
    SMaterial* nodeMaterial = new SMaterial;
    SSkelMeshMaterial record;
    record.m_Material = skin;
    // The record's pointer needs a reference of its own, which makes the count 2 before the first
    // SetSkin.
    skin->AddRef();
    r.node->SetSkin(record, 1);
    ASSERT_EQ(r.node->m_NodeMaterials.size(), 2u);
    r.node->SetSkin(record, 5);
    ASSERT_EQ(r.node->m_NodeMaterials.size(), 6u);
    // Growing from two entries to six creates slots 2 to 4 along the way; they must be empty and
    // not copies of the record.
    for (size_t i = 2; i < 5; ++i) {
        EXPECT_EQ(r.node->m_NodeMaterials[i].m_Material, nullptr);
        EXPECT_EQ(r.node->m_NodeMaterials[i].m_Texture1, nullptr);
    }
    EXPECT_EQ(skin->GetRef(), 4);  // ours, the record's and two slots'

    SMaterial* meshMaterial = r.mesh->m_Materials[0].m_Material;
    // Slot 0 has existed in the node's list since the list grew, but its entry is empty, so the
    // lookup falls through to the mesh.
    EXPECT_EQ(r.node->GetMaterial(0), meshMaterial);
    r.node->SetMaterial(0, nodeMaterial);
    EXPECT_EQ(r.node->GetMaterial(0), nodeMaterial);
    // The node's material stays set under the skin. The skin wins because it is looked up first.
    r.node->SetSkin(record, 0);
    EXPECT_EQ(r.node->GetMaterial(0), skin);
    EXPECT_EQ(r.node->GetMaterial(1), skin);
    EXPECT_EQ(r.node->GetMaterial(9), nullptr);

    // Replacing a skin drops the reference the slot held.
    r.node->SetSkin(SSkelMeshMaterial(), 5);
    // Slot 0 had raised the count to 5; emptying slot 5 brings it back to 4.
    EXPECT_EQ(skin->GetRef(), 4);
    r.node->Release();
    // The fixture's destructor releases node again, so it needs a live one here. The old node gave
    // up slots 0 and 1, which leaves the test's own reference and the record's.
    r.node = new SSkeletalInstance;
    EXPECT_EQ(skin->GetRef(), 2);
    skin->Release();
    nodeMaterial->Release();
}

TEST(SkeletalRenderTest, HalfFadedNodeDrawsADepthPassThenAnEqualDepthColourPass)
{
    // The alpha is the fade clamped to 0..1, times 255 and cut to a whole number: 0.5 gives 127.5
    // and so 127, -0.25 gives 0, and 1.5 gives 255.
    struct Case {
        float fade;
        unsigned alpha;
    } cases[] = {{0.5f, 127}, {-0.25f, 0}, {1.5f, 255}};
    for (const Case& c : cases) {
        RenderNode r;
        r.node->SetFadeAlpha(c.fade);
        r.node->SetFadeFlags(SSceneNode::FADE_ACTIVE | SSceneNode::FADE_OUT);
        r.node->Render(&r.ri, &r.viewport);
        // Each search starts where the previous one hit, so the four positions prove the order,
        // and finding the last inside the log vouches for the chain.
        const size_t zpass = r.ri.Find("SetMaterial SZPassMaterial");
        const size_t equal = r.ri.Find("SetZFunction 1 2", zpass);
        const size_t colour = r.ri.Find("SetMaterial SFadeMaterial", equal);
        const size_t rest = r.ri.Find("SetZFunction 0 3", colour);
        ASSERT_LT(rest, r.ri.log.size()) << c.fade;
        EXPECT_LT(r.ri.Find("DrawPrimitive", zpass), equal);
        EXPECT_LT(r.ri.Find("DrawPrimitive", colour), rest);
        EXPECT_EQ(r.ri.log[colour], "SetMaterial SFadeMaterial alpha " + std::to_string(c.alpha)) << c.fade;
        // Both passes draw from one skin computation.
        ASSERT_EQ(r.ri.palettes.size(), 2u);
        EXPECT_TRUE(RenderSame(r.ri.palettes[0][1], r.ri.palettes[1][1]));
        // The group follows the fade value: 0.5 and -0.25 are below 1 and give 7, while 1.5 gives
        // 2 although both passes were drawn.
        EXPECT_EQ(r.node->GetRenderGroup(), c.fade < 1.0f ? 7 : 2);
    }
}

TEST(SkeletalRenderTest, HighlightAndCoverSaturateAndTwoPassDrawsTheOutlineFirst)
{
    RenderNode r;
    // The two colours are added channel by channel and capped at FF: 80+80 and C0+80 overflow to
    // FF, 40+40 gives 80 and 20+20 gives 40, hence FFFF8040.
    r.node->m_HighlightColor = 0x80C04020u;
    r.node->m_CoverColor = 0x80804020u;
    r.node->SetRenderSwitchB(true);
    r.node->SetCoverOn(true);
    r.node->Render(&r.ri, &r.viewport);
    EXPECT_EQ(r.ri.log[r.ri.Find("SetMaterial")], "SetMaterial SEdgeMaterial colour FFFF8040 additive 0");
    r.ri.Clear();
    r.node->SetRenderSwitchA(true);
    r.node->SetRenderSwitchB(false);
    r.node->SetCoverOn(false);
    r.node->SetTwoPassRender(true);
    EXPECT_EQ(r.node->GetRenderGroup(), 7);
    r.node->Render(&r.ri, &r.viewport);
    const size_t edge = r.ri.Find("SetZFunction 1 4");
    ASSERT_LT(edge, r.ri.log.size());
    // The highlight colour is still set on the node, yet the two-pass outline has its own fixed
    // colour.
    EXPECT_EQ(r.ri.log[r.ri.Find("SetMaterial", edge)], "SetMaterial SEdgeMaterial colour FFFF0000 additive 1");
    const size_t back = r.ri.Find("SetZFunction 0 3", edge);
    EXPECT_EQ(r.ri.log[r.ri.Find("SetMaterial", back)], "SetMaterial STexture");
}

TEST(SkeletalRenderTest, LightingOffKeepsTheDimAmbientAndNoLight)
{
    RenderNode r;
    r.node->Render(&r.ri, &r.viewport);
    EXPECT_EQ(r.node->m_AmbientColor, 0xFF3F3F3Fu);
    EXPECT_EQ(r.node->m_nLightCount, 0u);
    EXPECT_EQ(r.ri.Count("SetLightingState 0 0"), 1u);
    // The trailing space keeps the search from matching SetLightingState lines.
    EXPECT_EQ(r.ri.Count("SetLight "), 0u);

    // Drawn into a pass without characters, or shown by a UI view: nothing, lights untouched.
    for (int variant = 0; variant < 2; ++variant) {
        RenderNode other;
        // Five is a marker: a Render that got as far as the lights would overwrite it, so finding
        // it unchanged shows an early return.
        other.node->m_nLightCount = 5;
        if (variant == 0)
            other.viewport.m_nRenderFlags &= ~0x100u;
        else
            other.node->SetAlwaysAnimate(true);
        other.node->Render(&other.ri, &other.viewport);
        EXPECT_TRUE(other.ri.log.empty());
        EXPECT_EQ(other.node->m_nLightCount, 5u);
    }
}

TEST(SkeletalRenderTest, SceneLightsSkipSpotsAndStopAtEight)
{
    SEngineCapabilityTable& table = SGetEngineCapabilityTable();
    // A current level outside 0..4 is not used as an index; entry 1 is changed in its place.
    SEngineCapability& level = table.m_Levels[table.m_CurLevel < 5 ? table.m_CurLevel : 1];
    const uint32_t saved = level.m_UseDynamicLighting;
    level.m_UseDynamicLighting = 1;
    // Fourteen character lights, the scene's order nearest first; with spots every fourth one.
    for (bool withSpots : {false, true}) {
        RenderNode r;
        SOctreeSceneManager scene;
        for (int i = 0; i < 14; ++i) {
            SLight* l = new SLight;
            l->LocalBoxExpand(SVector3(5, 5, 5));
            // Light i stands at z = 100 + 10 * (14 - i), so light 0 is at 240 and light 13 at 110.
            // The last one added is the nearest.
            l->SetPosition(SVector3(0, 0, 100.0f + 10.0f * float(14 - i)));
            l->NotifyTransformChanged();
            l->m_Range = 250.0f;  // every one reaches the node
            l->m_LightType = withSpots && i % 4 == 1 ? SLight::TYPE_SPOT : SLight::TYPE_POINT;
            l->UpdateBound();
            l->m_bCharacter = 1;
            ASSERT_TRUE(scene.AddSceneNode(l));
            // The scene holds its own reference, so the light lives on after this one is dropped.
            l->Release();
        }
        SCamera camera;
        scene.Collect(camera);
        SLight* offered[8];
        ASSERT_EQ(scene.GetLights(offered, 1, 8), 8);
        // The expected list comes from the scene's own answer, order included, so the test does
        // not depend on how the scene sorts.
        std::vector<SLight*> expected;
        for (SLight* l : offered)
            if (l->m_LightType != SLight::TYPE_SPOT)
                expected.push_back(l);
        r.node->SetCell(nullptr, &scene);
        r.node->SetDynamicLighting(true);
        r.node->Render(&r.ri, &r.viewport);
        ASSERT_EQ(r.node->m_nLightCount, expected.size()) << withSpots;
        // Spots are removed after the eight are chosen and their places are not refilled: lights
        // 13 to 6 include the spots 13 and 9, which leaves six.
        EXPECT_EQ(expected.size(), withSpots ? 6u : 8u);
        for (uint32_t k = 0; k < r.node->m_nLightCount; ++k) {
            EXPECT_EQ(r.node->m_Lights[k], expected[k]) << k;
            EXPECT_EQ(r.node->m_LightIntensities[k], 1.0f);
        }
        EXPECT_EQ(r.ri.Count("SetLight "), expected.size());
        EXPECT_EQ(r.ri.Count("SetLightingState 1 1"), 1u);
        // No volume around the node: the scene's default ambient.
        EXPECT_EQ(r.node->m_AmbientColor, 0xFF4D4D4Du);
        // The scene is declared after the node and destroyed before it, so the node has to let go
        // of it here.
        r.node->SetCell(nullptr, nullptr);
        scene.ClearRenderGroups();
    }
    level.m_UseDynamicLighting = saved;
}

TEST(SkeletalRenderTest, LightsWhoseReachEndsFarFromTheBodyAreCut)
{
    SEngineCapabilityTable& table = SGetEngineCapabilityTable();
    SEngineCapability& level = table.m_Levels[table.m_CurLevel < 5 ? table.m_CurLevel : 1];
    const uint32_t saved = level.m_UseDynamicLighting;
    level.m_UseDynamicLighting = 1;
    // The body spans 10 units: lights count while their reach comes within 4 x its diagonal.
    const float diagonal = SVector3(10, 10, 10).Length();
    struct Case {
        float distance, range;
        uint32_t type;
        bool lit;
    } cases[] = {
        {100.0f, 150.0f, SLight::TYPE_POINT, true},
        {4.0f * diagonal + 200.0f, 190.0f, SLight::TYPE_POINT, false},
        {4.0f * diagonal + 200.0f, 210.0f, SLight::TYPE_POINT, true},
        {50000.0f, 10.0f, SLight::TYPE_DIRECTIONAL, true},
    };
    for (const Case& c : cases) {
        RenderNode r;
        r.node->m_BoneBox = SBox(SVector3(-5, -5, -5), SVector3(5, 5, 5));
        SOctreeSceneManager scene;
        SLight* l = new SLight;
        l->SetPosition(SVector3(0, 0, c.distance));
        l->NotifyTransformChanged();
        l->m_Range = c.range;
        l->m_LightType = c.type;
        l->UpdateBound();
        l->m_bCharacter = 1;
        ASSERT_TRUE(scene.AddSceneNode(l));
        l->Release();
        SCamera camera;
        scene.Collect(camera);
        SLight* offered[8];
        // The scene still offers the light in every case, so a cut one must have been dropped by
        // the node.
        ASSERT_EQ(scene.GetLights(offered, 1, 8), 1) << c.distance;
        r.node->SetCell(nullptr, &scene);
        r.node->SetDynamicLighting(true);
        r.node->Render(&r.ri, &r.viewport);
        EXPECT_EQ(r.node->m_nLightCount, c.lit ? 1u : 0u) << c.distance << " " << c.range;
        r.node->SetCell(nullptr, nullptr);
        scene.ClearRenderGroups();
    }
    level.m_UseDynamicLighting = saved;
}

TEST(SkeletalRenderTest, ReadinessWaitsForAPlacedPositionAndLogsAnEmptyMeshOnce)
{
    RenderNode r;
    EXPECT_EQ(r.node->CheckResourceReady(0), 1);
    r.node->SetNodeFlags(SSceneNode::NODE_FLAG_LOGIC);
    // With the logic flag set, this position counts as not placed yet, although every resource is
    // loaded. Always animating lifts the wait further down.
    r.node->SetLogicPosition(SVector3(3, -1, 2));
    EXPECT_EQ(r.node->CheckResourceReady(0), 0);
    r.node->Render(&r.ri, &r.viewport);
    EXPECT_TRUE(r.ri.log.empty());
    r.node->SetAlwaysAnimate(true);
    EXPECT_EQ(r.node->CheckResourceReady(0), 1);

    skeltest::LogCapture log;
    RenderNode empty;
    // The list holds plain pointers, so the model is released by hand before the list is cleared.
    empty.mesh->m_LODModels[0]->Release();
    empty.mesh->m_LODModels.clear();
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(empty.node->CheckResourceReady(0), 0);
    const std::string text = log.Text();
    const std::string line = "Mesh hero LODModel Is Empty";
    ASSERT_NE(text.find(line), std::string::npos) << text;
    // The first and last match coincide, so three checks logged the line once.
    EXPECT_EQ(text.find(line), text.rfind(line));
}

TEST(SkeletalRenderTest, NamedUiBoxReplacesTheMeshBoxAsStored)
{
    RenderNode r;
    SBox box;
    r.node->GetBoundingBox("portrait", box);
    ASSERT_TRUE(box.IsFinite());
    EXPECT_EQ(box.min, SVector3(-10, -20, 0));
    EXPECT_EQ(box.max, SVector3(10, 20, 60));
    SBox meshBox = r.mesh->m_BoundingBox;
    // The mesh's box is moved by its local matrix before it is handed out; the named box above is
    // returned without that step.
    meshBox.TransByMatrix(r.mesh->GetLocalMatrix());
    // The box still holds the portrait values, so a match shows that the empty name, and then the
    // unknown one, really wrote the mesh's box.
    r.node->GetBoundingBox("", box);
    EXPECT_EQ(box.min, meshBox.min);
    r.node->GetBoundingBox("nowhere", box);
    EXPECT_EQ(box.max, meshBox.max);
}

TEST(SkeletalRenderTest, UiViewLightsWithOneDirectionalLightAndLowLevelsDrawTheSecondLod)
{
    SEngineCapabilityTable& table = SGetEngineCapabilityTable();
    const uint32_t savedLevel = table.m_CurLevel;
    RenderNode r;
    for (uint32_t level : {0u, 3u}) {
        table.m_CurLevel = level;
        const uint32_t saved = table.m_Levels[level].m_UseDynamicLighting;
        table.m_Levels[level].m_UseDynamicLighting = 1;
        r.ri.Clear();
        r.node->m_nLod = 0;
        r.node->SetFlag(SSkeletalInstance::FLAG_ATTACHMENTS_PREPARED, false);
        r.node->RenderUi(&r.ri, &r.viewport);
        // No scene is attached, so this light comes from RenderUi itself. The fixture had switched
        // lighting off; the level's setting decides here.
        EXPECT_EQ(r.node->m_nLightCount, 1u);
        EXPECT_EQ(r.node->m_AmbientColor, 0xFF4F505Bu);
        ASSERT_EQ(r.ri.lights.size(), 1u);
        EXPECT_EQ(r.ri.lights[0].nType, int32_t(SLightRecord::DIRECTIONAL));
        EXPECT_EQ(r.ri.lights[0].Color[2], 0x6C);
        EXPECT_EQ(r.ri.Count("DrawPrimitive"), 1u);
        // A mesh with one LOD model keeps it.
        EXPECT_EQ(r.node->m_nLod, 0u);
        table.m_Levels[level].m_UseDynamicLighting = 0;
        r.ri.Clear();
        r.node->RenderUi(&r.ri, &r.viewport);
        EXPECT_FALSE(r.node->GetFlags() & SSkeletalInstance::FLAG_DYNAMIC_LIGHTING);
        EXPECT_EQ(r.ri.Count("SetLightingState 0 0"), 1u);
        table.m_Levels[level].m_UseDynamicLighting = saved;
    }
    // An empty model is enough, since only the chosen index is checked.
    SSkeletalMeshLODModel* second = new SSkeletalMeshLODModel;
    r.mesh->m_LODModels.push_back(second);
    table.m_CurLevel = 3;
    r.node->RenderUi(&r.ri, &r.viewport);
    EXPECT_EQ(r.node->m_nLod, 1u);
    table.m_CurLevel = savedLevel;
}
