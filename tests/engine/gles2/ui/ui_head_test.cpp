// Head plates: creation on characters, the drawing range by kind, the grow-in, and the rule that
// moves near plates onto the screen.
#include <gtest/gtest.h>

#include "engine/core/frustum.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/scene_character.h"
#include "engine/core/scene_node.h"
#include "tests/engine/gles2/ui/ui_renderer_fixture.h"
#include "tests/support/meshless_character.h"

namespace {

// A character without a mesh unless a test gives it one: its plates are lifted by half its box.
// Bound once for the whole test program (the interactive-text tests make theirs through it too).
class SPlateTestCharacter : public SMeshlessTestCharacter {
public:
    bool IsMeshLoaded() override { return m_bMesh; }
    float GetStandHeight() override { return m_fStand; }
    int32_t GetMoveType() override { return m_MoveType; }
    // With no mesh it returns false and writes neither output, so box and matrix may be read only
    // after true.
    bool GetMeshBox(SBox* box, SMatrix4* meshMatrix) override
    {
        if (!m_bMesh) return false;
        *box = m_MeshBox;
        *meshMatrix = SMatrix4();
        return true;
    }
    // Same contract as GetMeshBox: the offset is written only when the test has switched a
    // sequence on.
    bool GetSequenceOffset(SVector3* offset) override
    {
        if (!m_bSequence) return false;
        *offset = m_SequenceOffset;
        return true;
    }
    static SObject* Create() { return new SPlateTestCharacter; }

    bool m_bMesh = false, m_bSequence = false;
    float m_fStand = 0.0f;
    int32_t m_MoveType = 0;
    SBox m_MeshBox;
    SVector3 m_SequenceOffset;
};
// Runs during static initialisation and puts Create behind SSkeletalInstance's runtime class, so
// CreateAnimation hands out this character. The dynamic_cast in the leap test relies on that.
const SClassBinder s_BindUiHeadTestCharacter(ZNV_RUNTIME_CLASS(SSkeletalInstance), &SPlateTestCharacter::Create,
                                             sizeof(SPlateTestCharacter));

// Fixture with the camera at the origin, so a character's z is roughly its distance from the eye,
// and with a scene of its own that the characters are attached to.
class UiHeadTest : public UiRendererFixture {
protected:
    void SetUp() override
    {
        UiRendererFixture::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so it has to be
        // checked here before the viewport is used.
        if (HasFatalFailure()) return;
        SCamera& camera = SGraphic::Instance()->GetMainViewport()->m_Camera;
        camera.SetPosition(SVector3(0, 0, 0));
        // The far plane lies well beyond the 5000 units used below, so a plate missing from the
        // frame was left out by its range and not by the far plane.
        camera.SetFarClip(20000.0f);
        camera.UpdateMatrices();
    }
    void TearDown() override
    {
        // The nodes point at m_Scene, a member of this fixture. They are detached while they and
        // the scene both still exist, before the base tears the engine down.
        for (SSceneNode* node : m_Nodes) node->SetCell(nullptr, nullptr);
        UiRendererFixture::TearDown();
    }
    // A shown character in the scene at p, 180 units tall.
    int32_t MakeCharacter(const SVector3& p)
    {
        const int32_t id = m_pGraphic->CreateAnimation(0);
        SSceneNode* node = SGraphic::Instance()->FindSceneNode(id);
        EXPECT_NE(node, nullptr);
        // ASSERT cannot be used in a function that returns a value, so the EXPECT above only
        // reports and this return keeps a null node from being dereferenced.
        if (!node) return id;
        node->SetNodeFlags(node->GetNodeFlags() | SSceneNode::NODE_FLAG_DRAWN);
        node->SetLocalBox(SBox(SVector3(-40, 0, -40), SVector3(40, 180, 40)));
        node->SetPosition(p);
        node->SetPlacedPosition(p);
        node->NotifyTransformChanged();
        // A null cell with a scene: the node knows its scene without being placed in a cell of the
        // octree.
        node->SetCell(nullptr, &m_Scene);
        m_Nodes.push_back(node);
        return id;
    }
    // A plate of one quad, recorded and ready.
    void MakePlate(uint32_t handle, int32_t node, int32_t kind, int32_t mode)
    {
        // The plate is 120 by 30 pixels; the leap test uses the 30 to find the plate's foot.
        ASSERT_EQ(m_pRenderer->DoCreateHeadTexture(handle, 120, 30, node, kind, mode), 1);
        // Buffer ids are 900 plus the handle, so plate 1 owns buffer 901, which the destruction
        // test looks up.
        RecordQuad(handle, 900 + handle);
    }

    SOctreeSceneManager m_Scene;
    std::vector<SSceneNode*> m_Nodes;
};

TEST_F(UiHeadTest, AtFiveThousandUnitsAFarPlateIsDrawnAndANearOneIsNot)
{
    // Both stand at a squared distance of 300 * 300 + 5000 * 5000 = 25090000, so only the kind of
    // their plates can tell them apart.
    const int32_t a = MakeCharacter(SVector3(-300, 0, 5000)), b = MakeCharacter(SVector3(300, 0, 5000));
    MakePlate(1, a, 0, 3);
    MakePlate(2, b, 1, 3);
    m_pRenderer->CollectHeads(SGraphic::Instance()->GetMainViewport());
    ASSERT_EQ(m_pRenderer->GetHeadFrame().size(), 1u);
    EXPECT_EQ(m_pRenderer->GetHeadFrame()[0].pTexture, m_pRenderer->FindHeadTexture(1));

    // Nearer both are drawn, farther ones first and kind 0 before kind 1 at equal distance.
    const int32_t c = MakeCharacter(SVector3(0, 0, 1000)), d = MakeCharacter(SVector3(0, 0, 3000));
    // Plate 3 is made before plate 4 on the same character, so finding 4 ahead of 3 below shows
    // that kind decides the order, not creation.
    MakePlate(3, c, 1, 3);
    MakePlate(4, c, 0, 3);
    MakePlate(5, d, 1, 3);
    m_pRenderer->CollectHeads(SGraphic::Instance()->GetMainViewport());
    // Five plates exist but four are collected: plate 2 is still out of range. Plate 1 appears
    // once, so each collection starts from an empty frame.
    ASSERT_EQ(m_pRenderer->GetHeadFrame().size(), 4u);
    EXPECT_EQ(m_pRenderer->GetHeadFrame()[0].pTexture, m_pRenderer->FindHeadTexture(1));
    EXPECT_EQ(m_pRenderer->GetHeadFrame()[1].pTexture, m_pRenderer->FindHeadTexture(5));
    EXPECT_EQ(m_pRenderer->GetHeadFrame()[2].pTexture, m_pRenderer->FindHeadTexture(4));
    EXPECT_EQ(m_pRenderer->GetHeadFrame()[3].pTexture, m_pRenderer->FindHeadTexture(3));

    // The last argument is a squared distance: 64000000 is 8000 units. For kind 1 the flag changes
    // the limit, since 16000000 is refused with true while the larger 18000000 is accepted with
    // false.
    EXPECT_TRUE(SUiHeadInRange(0, true, 64000000.0f));
    EXPECT_FALSE(SUiHeadInRange(1, true, 16000000.0f));
    EXPECT_TRUE(SUiHeadInRange(1, false, 18000000.0f));
}

TEST_F(UiHeadTest, ANearModeThreePlateGrowsToFullSizeInPointEightSeconds)
{
    const int32_t a = MakeCharacter(SVector3(0, 0, 1000));
    MakePlate(1, a, 1, 3);
    MakePlate(2, a, 0, 3);
    SSceneNodeHeadInfoTexture* near = m_pRenderer->FindHeadTexture(1);
    ASSERT_NE(near, nullptr);
    EXPECT_EQ(near->m_fGrow, 0.0f);
    EXPECT_EQ(m_pRenderer->FindHeadTexture(2)->m_fGrow, 1.0f) << "far plates are full size at once";
    // Four steps of 0.1 s are half of the 0.8 s, so the factor is 0.4 / 0.8 = 0.5.
    for (int i = 0; i < 4; ++i) m_pRenderer->UpdateHeadInfo(0.1f);
    EXPECT_NEAR(near->m_fGrow, 0.5f, 1e-4f);
    for (int i = 0; i < 4; ++i) m_pRenderer->UpdateHeadInfo(0.1f);
    EXPECT_EQ(near->m_fGrow, 1.0f);
    // A ninth step goes past the 0.8 s and shows that the factor is held at 1.
    m_pRenderer->UpdateHeadInfo(0.1f);
    EXPECT_EQ(near->m_fGrow, 1.0f);
}

TEST_F(UiHeadTest, NearPlatesOfModesOneToThreeAreMovedOntoTheScreen)
{
    struct Case {
        int32_t kind, mode;
        float left;
    };
    // The rectangle sticks out 20 pixels at the left and 20 at the bottom of a 960 by 640 screen.
    // Kind 1 in modes 1 to 3 is moved by both amounts; kind 0 and modes 4 and 5 stay where they
    // are.
    const Case cases[] = {{1, 1, 0.0f}, {1, 2, 0.0f}, {1, 3, 0.0f}, {0, 3, -20.0f}, {1, 4, -20.0f}, {1, 5, -20.0f}};
    for (const Case& c : cases) {
        SUiHeadRect r;
        r.left = -20.0f;
        r.right = 100.0f;
        r.top = 600.0f;
        r.bottom = 660.0f;
        SUiPlaceHeadOnScreen(c.kind, c.mode, 960.0f, 640.0f, &r);
        EXPECT_EQ(r.left, c.left) << c.kind << "/" << c.mode;
        // The plate is shifted, not cut: -20..100 becomes 0..120 and keeps its width.
        EXPECT_EQ(r.right - r.left, 120.0f);
        // The expected left edge doubles as the sign that the case is moved, in which case the
        // bottom goes from 660 to 640.
        EXPECT_EQ(r.bottom, c.left == 0.0f ? 640.0f : 660.0f) << c.kind << "/" << c.mode;
    }
}

TEST_F(UiHeadTest, HalfSizePlatesKeepTheEdgeTheirModeAnchors)
{
    struct Case {
        int32_t mode;
        SUiHeadRect expected;  // from left 100, right 220, top 300, bottom 360
    };
    const Case cases[] = {
        {1, {160, 220, 315, 345}},  // right edge, middle
        {2, {100, 160, 315, 345}},  // left edge, middle
        {3, {130, 190, 330, 360}},  // centre, bottom
        {0, {130, 190, 330, 360}},
        {4, {100, 220, 300, 360}},  // full size
        {5, {130, 190, 315, 345}},  // centre, middle
    };
    for (const Case& c : cases) {
        SUiHeadRect r;
        r.left = 100.0f;
        r.right = 220.0f;
        r.top = 300.0f;
        r.bottom = 360.0f;
        // Halving 120 by 60 gives 60 by 30. In mode 1 the right edge stays at 220, so left is 220
        // - 60 = 160, and the middle 330 gives 330 - 15 = 315 and 330 + 15 = 345.
        SUiHalveHeadRect(c.mode, &r);
        EXPECT_EQ(r.left, c.expected.left) << c.mode;
        EXPECT_EQ(r.right, c.expected.right) << c.mode;
        EXPECT_EQ(r.top, c.expected.top) << c.mode;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.mode;
    }
}

TEST_F(UiHeadTest, PlatesNeedACharacterAndDestroyingAFarPlateFreesItsBuffers)
{
    // No node has the id 12345, so creation reports 0.
    EXPECT_EQ(m_pRenderer->DoCreateHeadTexture(1, 10, 10, 12345, 0, 3), 0);
    const int32_t a = MakeCharacter(SVector3(0, 0, 1000));
    MakePlate(1, a, 0, 3);
    EXPECT_EQ(m_pRenderer->DoCreateHeadTexture(1, 10, 10, a, 0, 3), 0) << "one plate per handle and node";
    ASSERT_NE(m_pRenderer->FindBuffer(901), nullptr);
    m_pRenderer->AddEffectToHeadInfo(7, a, 0, 3, 4);
    ASSERT_EQ(m_pRenderer->FindHeadTexture(1)->m_Effects.size(), 1u);
    m_pRenderer->ClearEffectFromHeadInfo(a, 0);
    EXPECT_TRUE(m_pRenderer->FindHeadTexture(1)->m_Effects.empty());
    m_pRenderer->DestorySceneNodeHeadTexture(a, 1);
    EXPECT_EQ(m_pRenderer->FindTexture(1), nullptr);
    // The recorded buffer goes with its plate; the caller does not remove it separately.
    EXPECT_EQ(m_pRenderer->FindBuffer(901), nullptr);
    EXPECT_TRUE(m_pRenderer->GetHeadInfos().empty());
}

TEST_F(UiHeadTest, PlateEffectsAreCopiesOfTheirUiEffectDrawnAtTheirPlaceInThePlate)
{
    UiRecordingEffectPlayer* player = UiRecordingEffectPlayer::Last();
    ASSERT_NE(player, nullptr);
    const int32_t a = MakeCharacter(SVector3(0, 0, 1000));
    MakePlate(1, a, 0, 3);
    m_pRenderer->AddEffectToHeadInfo(7, a, 0, 10, 20);
    m_pRenderer->AddEffectToHeadInfo(7, a, 0, 30, 12);  // moved, not copied again
    m_pRenderer->AddEffectToHeadInfo(0, a, 0, 1, 1);     // the player makes no copy
    // Two entries for three calls: the second call with effect 7 found the existing copy and only
    // changed its place to 30, 12.
    EXPECT_EQ(player->cloned, (std::vector<int32_t>{7, 0}));
    const std::vector<STargetUiEffect>& effects = m_pRenderer->FindHeadTexture(1)->m_Effects;
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[0].nInstance, 1007);
    EXPECT_EQ(effects[0].x, 30);
    // The failed copy keeps its entry with instance -1, and that entry is skipped when the frame
    // hands effects to the player.
    EXPECT_EQ(effects[1].nInstance, -1);

    znvtest::RecordingRenderInterface ri;
    m_pRenderer->RenderFrame(&ri, SGraphic::Instance()->GetMainViewport());
    ASSERT_EQ(m_pRenderer->GetHeadFrame().size(), 1u);
    const SHeadInfoRenderElem& plate = m_pRenderer->GetHeadFrame()[0];
    ASSERT_EQ(player->at.size(), 1u) << "only the copy the player made";
    const SUiEffectItem& item = player->at[0];
    EXPECT_EQ(item.nEffectID, 1007u);
    // The offset inside the plate is scaled like the plate, added to its corner, and rounded to a
    // whole pixel by adding 0.5 before the cast.
    EXPECT_EQ(item.x, int32_t(plate.fLeft + plate.fScaleX * 30 + 0.5f));
    EXPECT_EQ(item.y, int32_t(plate.fTop + plate.fScaleY * 12 + 0.5f));
    const SMatrix4& p = player->GetViewport()->m_Camera.GetProjectionMatrix();
    // Undoes the player's projection: with depth = z * m[10] + m[14], z is (depth - m[14]) /
    // m[10], and 1000 is then taken off. This gives the effect the same depth as its plate.
    EXPECT_FLOAT_EQ(item.z, (plate.fDepth - p.m[14]) / p.m[10] - 1000.0f);
    ASSERT_EQ(player->drawn.size(), 1u);
    EXPECT_LT(ri.Find("player RenderAt 1 in pass"), ri.Find("player RenderEffects 1"));
    EXPECT_LT(ri.Find("player RenderEffects 1"), ri.Find("player RenderLayer 0")) << "plates come first";

    m_pRenderer->ClearEffectFromHeadInfo(a, 0);
    // Neither the original effect 7 nor the -1 of the failed copy is passed to the player to be
    // stopped.
    EXPECT_EQ(player->stopped, (std::vector<int32_t>{1007})) << "the plate's copy only";
    EXPECT_TRUE(m_pRenderer->FindHeadTexture(1)->m_Effects.empty());
}

// A moving character whose sequence carries its root up (a leap) has its plate raised with it;
// standing, or with a sequence that moves the root itself, the plate stays over the mesh's box.
TEST_F(UiHeadTest, AMovingCharactersPlateRisesWithItsSequencesOffset)
{
    const int32_t id = MakeCharacter(SVector3(0, 0, 1000));
    // The concrete type is needed to reach the switches for mesh, move type and sequence.
    auto* c = dynamic_cast<SPlateTestCharacter*>(SGraphic::Instance()->FindSceneNode(id));
    ASSERT_NE(c, nullptr);
    c->m_bMesh = true;
    c->m_fStand = 170.0f;
    c->m_MeshBox = SBox(SVector3(-40, 0, -40), SVector3(40, 180, 40));
    c->m_SequenceOffset = SVector3(0, 60, 0);
    MakePlate(1, id, 0, 3);
    // The plate's foot on the screen (pixels from the top) for a move type and a sequence offset.
    const auto foot = [&](int32_t moveType, bool sequence) {
        c->m_MoveType = moveType;
        c->m_bSequence = sequence;
        znvtest::RecordingRenderInterface ri;
        m_pRenderer->RenderFrame(&ri, SGraphic::Instance()->GetMainViewport());
        // The lambda returns a value, so it cannot use ASSERT; the empty check below guards the
        // element access instead.
        EXPECT_EQ(m_pRenderer->GetHeadFrame().size(), 1u);
        if (m_pRenderer->GetHeadFrame().empty()) return 0.0f;
        const SHeadInfoRenderElem& plate = m_pRenderer->GetHeadFrame()[0];
        return plate.fTop + 30.0f * plate.fScaleY;
    };
    // Pixels count downwards, so a raised plate has a smaller foot value. The first call has a
    // sequence offset but move type 0, which must leave the plate where it is.
    const float standing = foot(0, true), leaping = foot(1, true), ownMotion = foot(1, false);
    // 60 units at 1000 units rise by tens of pixels.
    EXPECT_LT(leaping, standing - 10.0f);
    EXPECT_FLOAT_EQ(ownMotion, standing);
    // With neither movement nor an offset the foot matches the standing case, so an offset alone
    // changes nothing.
    EXPECT_FLOAT_EQ(foot(0, false), standing);
}

}  // namespace
