// Scene manager: octree placement and splits, world limits, re-adding, lights, shadows, segment
// queries and volumes.
#include <gtest/gtest.h>

#include <cmath>

#include <string>

#include "base/output.h"
#include "engine/core/frustum.h"
#include "engine/core/graphic_log.h"
#include "engine/core/light.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/volume.h"
#include "file/archive.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/engine_test_util.h"
#include "tests/support/meshless_character.h"

// A character as far as the scene can tell.
class STestCharacter : public SSceneNode {
public:
    // The runtime class is registered under SSkeletalInstance while the C++ base is SSceneNode.
    // Class queries therefore find a skeletal instance, but the object has none of that class's
    // fields, so it suits only tests whose scene code does not touch them.
    const SCRuntime* GetClass() const override;
};
ZNV_DECLARE_EXTRA_RUNTIME(STestCharacter)
ZNV_REGISTER_CLASS(STestCharacter, SSkeletalInstance)

namespace {
using namespace znvtest;

// A pickable node that is hit where the segment enters its box.
class SolidNode : public SSceneNode {
public:
    bool CanPick(uint32_t) override { return true; }
    // Writes point and distance only on a hit. The direction is normalised first, so the box test
    // yields a distance in world units: from the origin towards a box of half size 10 at z 300 it
    // is 290.
    int LineCheck(const SVector3& start, const SVector3& end, uint32_t, SVector3* point, float* distance) override
    {
        float d = 0;
        const SVector3 dir = (end - start).GetNormalized();
        if (!SRayHitBox(SRay(start, dir), GetBox(), &d))
            return 0;
        *point = start + dir * d;
        *distance = d;
        return 1;
    }
};

// Builds a node that the caller owns: it has one reference, to be given up with Release. The box
// is grown and the position set before the notification, so the world box matches both by the time
// the node is offered to a scene.
template <class T = SSceneNode>
T* MakeNode(const SVector3& at, float half, const char* name = "node")
{
    T* n = new T();
    n->SetName(name);
    n->LocalBoxExpand(SVector3(half, half, half));
    n->SetPosition(at);
    n->NotifyTransformChanged();
    return n;
}

// Each test gets a new fixture, so nodes and log lines do not carry over. The log is declared
// before the scene, so it is built first, destroyed last and covers the scene's whole life.
class SceneTest : public ::testing::Test {
protected:
    // Runs before each test body, so the runtime class is bound before a test can create a
    // character.
    void SetUp() override { ZnvBindClass_STestCharacter(); }
    bool Logged(const std::string& s) const { return m_Log.Has(s); }

    // Adds and leaves the scene as the only holder.
    template <class T = SSceneNode>
    T* Add(const SVector3& at, float half, const char* name = "node")
    {
        // The creating reference is dropped once the scene has taken its own. The returned pointer
        // is therefore borrowed and stays good only while the scene keeps the node, so use this
        // only for positions the scene accepts.
        T* n = MakeNode<T>(at, half, name);
        EXPECT_TRUE(m_Scene.AddSceneNode(n));
        n->Release();
        return n;
    }

    znvtest::LogCapture m_Log;
    SOctreeSceneManager m_Scene;
};

// Four nodes fit in the root without a split. The fifth splits it and the nodes are shared out
// among the children, except that a box crossing the root's middle fits no child and stays in the
// root's own list.
TEST_F(SceneTest, FifthSmallNodeSplitsTheRootAndStraddlersStay)
{
    // The root's middle is at (0, -1000, 0), so these land in four different octants. With 4 for
    // the upper x half, 2 for y and 1 for z they are 7, 3, 5 and 6, which is why child 7 ends with
    // a single node.
    const SVector3 spots[] = {{1000, 1000, 1000}, {-1000, 1000, 1000}, {1000, -3000, 1000}, {1000, 1000, -1000}};
    for (const SVector3& p : spots)
        Add(p, 10);
    const SOctreeCell* root = m_Scene.GetRoot();
    EXPECT_EQ(root->nodes.size(), 4u);
    EXPECT_FALSE(root->children);
    SSceneNode* straddler = Add(SVector3(0, 1000, 1000), 10);
    ASSERT_TRUE(root->children);
    // The list holds only the straddler, whose x runs from -10 to 10, while count takes in the
    // whole subtree: one here and four below make five.
    EXPECT_EQ(root->nodes.size(), 1u);
    EXPECT_EQ(straddler->GetCell(), root);
    EXPECT_EQ(root->count, 5u);
    EXPECT_EQ(root->children[7].count, 1u);  // +x +y +z
}

TEST_F(SceneTest, WorldLimitRefusesBoxesStartingOutside)
{
    // This box runs from x 262134 to 262154 and is taken; the next one runs from 262190 to 262210
    // and is refused. The pair places the limit for a box's near edge between 262134 and 262190.
    SSceneNode* across = MakeNode(SVector3(262144, 0, 0), 10, "across");
    EXPECT_TRUE(m_Scene.AddSceneNode(across));
    SSceneNode* outside = MakeNode(SVector3(262200, 0, 0), 10, "faraway");
    EXPECT_FALSE(m_Scene.AddSceneNode(outside));
    EXPECT_TRUE(Logged("Zenvor Graphic Warning: SceneNode faraway Is Outside the world!!"));
    // A refused node has no scene, and the test still owns it and has to release it.
    EXPECT_EQ(outside->GetScene(), nullptr);
    across->Release();
    outside->Release();
}

TEST_F(SceneTest, ReAddingKeepsOneEntryAndOneReference)
{
    SSceneNode* n = MakeNode(SVector3(0, 0, 0), 10);
    ASSERT_TRUE(m_Scene.AddSceneNode(n));
    ASSERT_TRUE(m_Scene.AddSceneNode(n));
    EXPECT_EQ(m_Scene.GetNodeCount(), 1u);
    // One reference is the test's from creation, the other the scene's. A second add must not take
    // a third, since one removal gives back only one and the node would never be freed.
    EXPECT_EQ(n->GetRef(), 2);
    m_Scene.RemoveSceneNode(n);
    EXPECT_EQ(n->GetRef(), 1);
    m_Scene.RemoveSceneNode(n);  // no longer in a scene: nothing happens
    EXPECT_EQ(m_Scene.GetNodeCount(), 0u);
    n->Release();
}

TEST_F(SceneTest, MovedNodeIsReplacedInTheOctree)
{
    // Five nodes at x 1000 to 1120 split the root, so the sixth goes into a cell on the +x side.
    // Moving it to x -5000 takes it across the root's middle, yet the root's total stays six
    // because the node only changes places below it.
    for (int i = 0; i < 5; ++i)
        Add(SVector3(1000.0f + i * 30, 1000, 1000), 10);
    SSceneNode* n = Add(SVector3(1000, 1000, 1000), 10);
    const SOctreeCell* before = n->GetCell();
    n->SetPosition(SVector3(-5000, 1000, 1000));
    n->NotifyTransformChanged();
    EXPECT_NE(n->GetCell(), before);
    EXPECT_EQ(m_Scene.GetRoot()->count, 6u);
}

// Counts the nodes of a cell and of every cell below it.
uint32_t NodesBelow(const SOctreeCell* cell)
{
    // Recounts from the node lists and ignores the stored count, so it can serve as a check on
    // that count. A leaf has no children array and ends the recursion.
    uint32_t n = uint32_t(cell->nodes.size());
    if (cell->children)
        for (int i = 0; i < 8; ++i) n += NodesBelow(&cell->children[i]);
    return n;
}

// A node placed again lands where an insertion would put it, at the end of that cell's list,
// with every cell's count matching the nodes below it; a move or growth that keeps it in its cell
// leaves that cell's other nodes where they were.
TEST_F(SceneTest, ANodePlacedAgainLandsWhereAnInsertionWouldPutIt)
{
    struct Case {
        const char* name;
        int node;  // 0-4 straddle the root's middle and stay in the root; 5 sits in a child alone
        SVector3 to;
        // Added to the box's half size of 10 on each axis, so 40 gives 50; zero leaves the box as
        // it is.
        float grow;
        bool sameCell;
    };
    // A straddler is held in the root by its x range: a step to x 5 gives -5 to 15 and still
    // crosses 0, while x -5000 does not. The lone node at x 3000 grown by 4000 has half size 4010
    // and reaches from -1010 to 7010, so it goes up to the root.
    const Case cases[] = {
        {"a straddler's step", 1, SVector3(5, 1030, 1000), 0, true},
        {"a straddler's box grown", 1, SVector3(0, 1030, 1000), 40, true},
        {"a straddler moved off the middle", 1, SVector3(-5000, 1030, 1000), 0, false},
        {"a lone node's step within its cell", 5, SVector3(3010, 1000, 1000), 0, true},
        {"a lone node grown across the middle", 5, SVector3(3000, 1000, 1000), 4000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own scene, so the rows do not depend on one another.
        SOctreeSceneManager scene;
        std::vector<SSceneNode*> nodes;
        for (int i = 0; i < 6; ++i) {
            // The five straddlers are enough to split the root but remain in it, so the sixth node
            // ends up alone in a child.
            const SVector3 at = i < 5 ? SVector3(0, 1000.0f + i * 30, 1000) : SVector3(3000, 1000, 1000);
            SSceneNode* n = MakeNode(at, 10);
            ASSERT_TRUE(scene.AddSceneNode(n));
            n->Release();
            nodes.push_back(n);
        }
        ASSERT_TRUE(scene.GetRoot()->children);
        SSceneNode* moved = nodes[size_t(c.node)];
        // This pointer is read again after the move, when the cell may have lost its last node, so
        // emptied cells have to stay in the tree.
        const SOctreeCell* before = moved->GetCell();
        std::vector<SSceneNode*> others;
        for (SSceneNode* n : before->nodes)
            if (n != moved) others.push_back(n);
        // Box and position are both changed before the notification, so the node is placed by its
        // final box.
        if (c.grow > 0) moved->LocalBoxExpand(SVector3(c.grow, c.grow, c.grow));
        if (!(c.to == moved->GetPosition())) moved->SetPosition(c.to);
        moved->NotifyTransformChanged();

        EXPECT_EQ(moved->GetCell() == before, c.sameCell);
        // Last in the list even when the cell is the same: the node does not keep its old slot.
        EXPECT_EQ(moved->GetCell()->nodes.back(), moved);
        if (c.sameCell) {
            std::vector<SSceneNode*> expected = others;
            expected.push_back(moved);
            EXPECT_EQ(before->nodes, expected);
        }
        // An insertion of the same box into the same tree goes to the same cell.
        SSceneNode* twin = MakeNode(moved->GetPosition(), 10 + c.grow);
        // The twin has the moved node's box, so the two must share a cell. It is taken out again
        // before the totals are checked, which is why they stay at six.
        ASSERT_TRUE(scene.AddSceneNode(twin));
        EXPECT_EQ(twin->GetCell(), moved->GetCell());
        scene.RemoveSceneNode(twin);
        twin->Release();
        EXPECT_EQ(scene.GetRoot()->count, 6u);
        EXPECT_EQ(NodesBelow(scene.GetRoot()), 6u);
        // Both chains up to the root are checked, the new cell's and the old one's. Counts have to
        // rise along one and fall along the other, and end unchanged in the ancestors they share.
        for (const SOctreeCell* p = moved->GetCell(); p; p = p->parent) EXPECT_EQ(p->count, NodesBelow(p));
        for (const SOctreeCell* p = before; p; p = p->parent) EXPECT_EQ(p->count, NodesBelow(p));
    }
}

// The cell a descent from the root gives a box: where an insertion puts it.
const SOctreeCell* CellOfDescent(const SOctreeSceneManager& scene, const SBox& box)
{
    const SOctreeCell* cell = scene.GetRoot();
    // The root's middle lies 1000 below the origin, so a small box around y 0 belongs to the upper
    // half.
    SVector3 at(0, -1000, 0);
    float half = SOctreeSceneManager::WORLD_HALF;
    // A box that is not finite never leaves the root. Otherwise the descent ends at a leaf or at
    // the first centre the box crosses.
    while (box.IsFinite() && cell->children) {
        int octant = 0;
        for (int axis = 0; axis < 3; ++axis) {
            // The two edges are treated differently: a low edge must be strictly above the centre
            // to go up, while a high edge equal to it still counts as below. With a centre at 0, a
            // box from 0 to 8 stays in this cell and one from -8 to 0 goes to the lower child.
            if (box.min[axis] > at[axis])
                octant |= 4 >> axis;
            else if (box.max[axis] > at[axis])
                return cell;
        }
        cell = &cell->children[octant];
        // The child's centre is worked out from the parent's half size, so the halving has to come
        // after it.
        at = SOctantCentre(at, half, octant);
        half *= 0.5f;
    }
    return cell;
}

// A node moved about a tree split several levels deep lands where the descent from the root puts
// its box: a step within its cell, its box's edge exactly on a centre it must lie above or may
// touch from below, across into a neighbour, grown over its cell's middle, shrunk into a child,
// across the root's middle.
TEST_F(SceneTest, ANodeMovedAboutADeepTreeLandsWhereTheDescentFromTheRootPutsIt)
{
    SOctreeSceneManager scene;
    std::vector<SSceneNode*> nodes;
    // The multipliers scatter the cluster the same way on every run, within x 3000 to 3399, y 1000
    // to 1299 and z 2000 to 2349. Node 7, the one that moves, starts at (3259, 1071, 2147).
    for (int i = 0; i < 48; ++i) {
        const SVector3 at(3000.0f + float((i * 37) % 400), 1000.0f + float((i * 53) % 300), 2000.0f + float((i * 71) % 350));
        SSceneNode* n = MakeNode(at, 4);
        ASSERT_TRUE(scene.AddSceneNode(n));
        n->Release();
        nodes.push_back(n);
    }
    SSceneNode* moved = nodes[7];
    const SOctreeCell* home = moved->GetCell();
    ASSERT_NE(home->parent, nullptr);
    ASSERT_NE(home->parent->parent, nullptr) << "the cluster splits at least two levels deep";
    // These limit the x range of boxes that belong in this cell. The table below computes
    // positions from them, so the test stops unless both are finite.
    const float lowX = home->lower.x, highX = home->upper.x;
    ASSERT_TRUE(std::isfinite(lowX) && std::isfinite(highX));
    const SVector3 start = moved->GetPosition();
    struct Move {
        const char* name;
        SVector3 to;
        float half;  // of the node's box
    };
    // The rows run in order on one node, each from where the last one left it. With half size 4, a
    // position of lowX + 4 puts the low edge exactly on lowX, which is not above it; 4.5 clears it
    // by half a unit. On the other side highX - 4 just touches and is allowed, while highX - 3.5
    // crosses.
    const Move moves[] = {
        {"a step within its cell", start + SVector3(1, 1, 1), 4},
        {"its box's low edge on the centre it must lie above", SVector3(lowX + 4, start.y, start.z), 4},
        {"just above that centre", SVector3(lowX + 4.5f, start.y, start.z), 4},
        {"its box's high edge on the centre it may touch from below", SVector3(highX - 4, start.y, start.z), 4},
        {"just past that centre", SVector3(highX - 3.5f, start.y, start.z), 4},
        {"back home", start, 4},
        {"grown over its cell's middle", home->centre, 40},
        {"shrunk where it stands", home->centre + SVector3(30, 30, 30), 2},
        {"across the root's middle", SVector3(-3000, 1000, 2000), 4},
        {"into the cluster again", start + SVector3(2, 0, 0), 4},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        SBox local;
        // Sets the box outright instead of expanding it, because the rows also shrink it, from 40
        // to 2.
        local.SetExtents(SVector3(-m.half, -m.half, -m.half), SVector3(m.half, m.half, m.half));
        moved->SetLocalBox(local);
        moved->SetPosition(m.to);
        moved->NotifyTransformChanged();
        ASSERT_NE(moved->GetCell(), nullptr);
        EXPECT_EQ(moved->GetCell(), CellOfDescent(scene, moved->GetBox()));
        EXPECT_EQ(moved->GetCell()->nodes.back(), moved);
        // The total must hold through every move; a node lost or listed twice would show in the
        // recount below.
        EXPECT_EQ(scene.GetRoot()->count, 48u);
        EXPECT_EQ(NodesBelow(scene.GetRoot()), 48u);
    }
}

TEST_F(SceneTest, CollectionCullsAndMarksCollectedNodes)
{
    SCamera cam;
    // With the camera as constructed, a node at z 1000 is in view and one at z -1000 is not. The
    // third is also ahead but invisible, so it tests visibility and not culling.
    SSceneNode* ahead = Add(SVector3(0, 0, 1000), 10);
    SSceneNode* behind = Add(SVector3(0, 0, -1000), 10);
    SSceneNode* hidden = Add(SVector3(0, 0, 2000), 10);
    hidden->SetVisible(false);
    m_Scene.Collect(cam);
    const auto& group = m_Scene.GetRenderGroup(3);
    ASSERT_EQ(group.size(), 1u);
    EXPECT_EQ(group[0], ahead);
    EXPECT_NE(ahead->GetNodeFlags() & SSceneNode::NODE_FLAG_COLLECTED, 0);
    (void)behind;
}

TEST_F(SceneTest, TwentyNearLightsKeepTheFirstSixteenAndDirectionalFirst)
{
    SCamera cam;
    for (int i = 0; i < 20; ++i) {
        // The lights are added from z 300 down to z 110, the farthest first, and every second one
        // is marked for characters.
        SLight* l = Add<SLight>(SVector3(0, 0, 100.0f + 10.0f * float(20 - i)), 5);
        l->m_Range = 50.0f;
        l->UpdateBound();
        l->m_bCharacter = i % 2;
    }
    SLight* sun = Add<SLight>(SVector3(0, 0, 3000), 5);
    sun->m_LightType = SLight::TYPE_DIRECTIONAL;
    sun->UpdateBound();
    sun->m_bCharacter = 1;
    m_Scene.Collect(cam);
    SLight* lights[32];
    // The buffer has room for 32, so the 16 is the scene's own limit.
    ASSERT_EQ(m_Scene.GetLights(lights, 0, 32), 16);
    EXPECT_EQ(lights[0], sun);
    // Starts at 2 because slot 0 is the sun, which goes first whatever its key. From slot 1 on the
    // keys must rise strictly.
    for (int i = 2; i < 16; ++i)
        EXPECT_LT(lights[i - 1]->m_SortKey, lights[i]->m_SortKey);
    // The ten lights with an odd i and the sun make eleven. The fifteen nearest lamps hold only
    // eight marked ones, so the filter has to come before the limit of sixteen, not after it.
    EXPECT_EQ(m_Scene.GetLights(lights, 1, 32), 11);
    m_Scene.SetDynamicLighting(false);
    // The switch acts on the query at once, without another Collect.
    EXPECT_EQ(m_Scene.GetLights(lights, 0, 32), 0);
}

TEST_F(SceneTest, TheShadowLightIsTheSunElseTheNearestLightReachingThePoint)
{
    SCamera cam;
    SLight* farLamp = Add<SLight>(SVector3(0, 0, 500), 5);
    SLight* nearLamp = Add<SLight>(SVector3(0, 0, 300), 5);
    for (SLight* l : {farLamp, nearLamp}) {
        // With a range of 400 the lamps at z 300 and 500 both reach z 250, and the nearer one
        // wins. At z 850 the first is 550 away and the second 350, so only the second reaches; at
        // z 2000 neither does.
        l->m_Range = 400.0f;
        l->UpdateBound();
    }
    m_Scene.Collect(cam);
    EXPECT_EQ(m_Scene.GetShadowLight(SVector3(0, 0, 250)), nearLamp);
    EXPECT_EQ(m_Scene.GetShadowLight(SVector3(0, 0, 850)), farLamp);
    EXPECT_EQ(m_Scene.GetShadowLight(SVector3(0, 0, 2000)), nullptr);
    // The sun stands 2750 from the point asked about and still wins. Collect runs again before the
    // query so that the scene has it.
    SLight* sun = Add<SLight>(SVector3(0, 0, 3000), 5);
    sun->m_LightType = SLight::TYPE_DIRECTIONAL;
    sun->UpdateBound();
    m_Scene.Collect(cam);
    EXPECT_EQ(m_Scene.GetShadowLight(SVector3(0, 0, 250)), sun);
}

TEST_F(SceneTest, CharactersBeyondFourThousandCastNoShadow)
{
    SCamera cam;
    SSceneNode* nearOne = Add<STestCharacter>(SVector3(0, 0, 3900), 10);
    SSceneNode* atLimit = Add<STestCharacter>(SVector3(0, 0, 4000), 10);
    // The limit itself still counts: 4000 is kept and 4000.1 dropped. A float near 4000 can tell
    // steps of about 0.0002 apart, so the extra 0.1 is not rounded away.
    Add<STestCharacter>(SVector3(0, 0, 4000.1f), 10);
    Add<STestCharacter>(SVector3(0, 0, 4100), 10);
    m_Scene.Collect(cam);
    ASSERT_EQ(m_Scene.GetShadowCasters().size(), 2u);
    EXPECT_EQ(m_Scene.GetShadowCasters()[0], nearOne);
    EXPECT_EQ(m_Scene.GetShadowCasters()[1], atLimit);
}

TEST_F(SceneTest, ACharacterWithItsShadowSwitchedOffCastsNone)
{
    SCamera cam;
    SMeshlessTestCharacter* casting = Add<SMeshlessTestCharacter>(SVector3(0, 0, 500), 10);
    SMeshlessTestCharacter* plain = Add<SMeshlessTestCharacter>(SVector3(0, 0, 600), 10);
    // Both characters are well inside the shadow distance, so the missing entry can only come from
    // this flag.
    plain->m_bCastsShadow = false;
    m_Scene.Collect(cam);
    ASSERT_EQ(m_Scene.GetShadowCasters().size(), 1u);
    EXPECT_EQ(m_Scene.GetShadowCasters()[0], casting);
}

TEST_F(SceneTest, UpdateSkipsFarNodesAndRemovesMarkedOnes)
{
    SCamera cam;
    SSceneNode* nearNode = Add(SVector3(0, 0, 100), 10);
    SSceneNode* farNode = Add(SVector3(0, 0, 20000), 10);
    nearNode->SetNodeFlags(0);
    farNode->SetNodeFlags(0);
    // Both nodes get the same spin, so the far one's unchanged rotation shows that its update was
    // skipped, not that it had nothing to do.
    farNode->SetSpin(true, 1.0f, 0, 0);
    nearNode->SetSpin(true, 1.0f, 0, 0);
    m_Scene.Update(0.5f, cam);
    EXPECT_EQ(farNode->GetRotation(), SQuaternion());
    EXPECT_NE(nearNode->GetRotation(), SQuaternion());
    // The id is read first, because the update after MarkRemoved destroys the node and the pointer
    // must not be used from then on.
    const int32_t nearId = nearNode->GetID();
    nearNode->MarkRemoved();
    m_Scene.Update(0.1f, cam);  // the scene held the only reference
    EXPECT_EQ(m_Scene.FindSceneNode(nearId), nullptr);
    EXPECT_EQ(m_Scene.GetNodeCount(), 1u);
}

// A node whose update takes another node out of the scene and puts a new one in.
class SReshapingNode : public SSceneNode {
public:
    SOctreeSceneManager* m_pScene = nullptr;
    SSceneNode* m_pVictim = nullptr;
    SSceneNode* m_pNewcomer = nullptr;
    void Update(float seconds) override
    {
        SSceneNode::Update(seconds);
        if (m_pVictim) m_pScene->RemoveSceneNode(m_pVictim);
        if (m_pNewcomer) m_pScene->AddSceneNode(m_pNewcomer);
        // Removal may already have destroyed the victim, so the pointers are cleared and the
        // reshaping happens a single time.
        m_pVictim = m_pNewcomer = nullptr;
    }
};

// Counts its updates and its end.
class SCountingNode : public SSceneNode {
public:
    // The counters live in the test, so they can be read after the node is gone.
    int* m_pUpdates = nullptr;
    int* m_pGone = nullptr;
    void Update(float seconds) override
    {
        SSceneNode::Update(seconds);
        if (m_pUpdates) ++*m_pUpdates;
    }
    ~SCountingNode() override
    {
        if (m_pGone) ++*m_pGone;
    }
};

TEST_F(SceneTest, AnUpdateThatRemovesOrAddsNodesLeavesTheFrameSound)
{
    SCamera cam;
    // Ids grow with creation: the reshaping node comes first in the walk, the others after it.
    SReshapingNode* shaper = Add<SReshapingNode>(SVector3(0, 0, 100), 10);
    int victimUpdates = 0, victimGone = 0, laterUpdates = 0, newcomerUpdates = 0;
    SCountingNode* victim = Add<SCountingNode>(SVector3(0, 0, 200), 10);
    victim->m_pUpdates = &victimUpdates;
    // Only the victim gets this pointer. The other nodes die with the fixture's scene, after the
    // test body's locals are gone, and must not write to them.
    victim->m_pGone = &victimGone;
    SCountingNode* later = Add<SCountingNode>(SVector3(0, 0, 300), 10);
    later->m_pUpdates = &laterUpdates;
    // Not in the scene yet, so the creating reference keeps it alive until the shaper adds it. The
    // Release further down leaves the scene as its only holder.
    SCountingNode* newcomer = MakeNode<SCountingNode>(SVector3(0, 0, 400), 10);
    newcomer->m_pUpdates = &newcomerUpdates;
    for (SSceneNode* n : {static_cast<SSceneNode*>(shaper), static_cast<SSceneNode*>(victim),
                          static_cast<SSceneNode*>(later), static_cast<SSceneNode*>(newcomer)})
        n->SetNodeFlags(0);
    shaper->m_pScene = &m_Scene;
    shaper->m_pVictim = victim;
    shaper->m_pNewcomer = newcomer;
    const int32_t victimId = victim->GetID();

    m_Scene.Update(0.1f, cam);
    // The scene held the victim's only reference: it went during the shaper's update and was
    // not updated after it; the node behind it still was.
    EXPECT_EQ(victimGone, 1);
    EXPECT_EQ(victimUpdates, 0);
    EXPECT_EQ(m_Scene.FindSceneNode(victimId), nullptr);
    EXPECT_EQ(laterUpdates, 1);
    // A node added during the frame is updated from the next one on.
    EXPECT_EQ(m_Scene.FindSceneNode(newcomer->GetID()), newcomer);
    newcomer->Release();
    EXPECT_EQ(newcomerUpdates, 0);
    m_Scene.Update(0.1f, cam);
    EXPECT_EQ(newcomerUpdates, 1);
    EXPECT_EQ(laterUpdates, 2);
    // The shaper, the later node and the newcomer remain.
    EXPECT_EQ(m_Scene.GetNodeCount(), 3u);
}

TEST_F(SceneTest, TheCharacterGridHoldsOnlyWhereCharactersStandThisFrame)
{
    SCamera cam;
    STestCharacter* walker = Add<STestCharacter>(SVector3(0, 0, 100), 10);
    walker->SetNodeFlags(SSceneNode::NODE_FLAG_LOGIC);
    const SVector3 first(0, 0, 100), second(2000, 0, 100);
    m_Scene.Update(0.1f, cam);
    int count = 0;
    ASSERT_NE(m_Scene.GetGridCell(first, &count), nullptr);
    EXPECT_EQ(count, 1);
    // An empty grid cell is answered with null, so the pointer has to be checked before the count
    // is used.
    EXPECT_EQ(m_Scene.GetGridCell(second, &count), nullptr);

    walker->SetPosition(second);
    walker->NotifyTransformChanged();
    m_Scene.Update(0.1f, cam);
    EXPECT_EQ(m_Scene.GetGridCell(first, &count), nullptr);
    ASSERT_NE(m_Scene.GetGridCell(second, &count), nullptr);
    EXPECT_EQ(count, 1);

    // Gone from the scene, it stands nowhere after the next frame.
    walker->MarkRemoved();
    // The first update takes the marked node out of the scene. The second is there because the
    // grid need only be free of it in the frame after that.
    m_Scene.Update(0.1f, cam);
    m_Scene.Update(0.1f, cam);
    EXPECT_EQ(m_Scene.GetGridCell(second, &count), nullptr);
}

TEST_F(SceneTest, SegmentQueryFindsTheNearestHit)
{
    SolidNode* a = Add<SolidNode>(SVector3(0, 0, 500), 10);
    SolidNode* b = Add<SolidNode>(SVector3(0, 0, 300), 10);
    Add<SolidNode>(SVector3(500, 0, 300), 10);
    // With flags 0 both nodes on the line are returned and the one at x 500 is missed. The nearest
    // distance is 300 - 10 = 290, where the box begins.
    auto all = m_Scene.LineCheck(SVector3(0, 0, 0), SVector3(0, 0, 1000), 0, nullptr);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->hits.size(), 2u);
    EXPECT_EQ(all->Nearest()->node, b);
    EXPECT_NEAR(all->Nearest()->distance, 290.0f, 1e-3);
    // With 0x200 the result holds just one hit, the nearest.
    auto nearest = m_Scene.LineCheck(SVector3(0, 0, 0), SVector3(0, 0, 1000), 0x200, nullptr);
    ASSERT_TRUE(nearest);
    EXPECT_EQ(nearest->hits.size(), 1u);
    // The ignored node is left out before the nearest is chosen, so the node behind it is found.
    auto ignoring = m_Scene.LineCheck(SVector3(0, 0, 0), SVector3(0, 0, 1000), 0x200, b);
    ASSERT_TRUE(ignoring);
    EXPECT_EQ(ignoring->Nearest()->node, a);
    // A miss gives a null result, not an empty list. At y 100 the segment passes well above boxes
    // that end at y 10.
    EXPECT_FALSE(m_Scene.LineCheck(SVector3(0, 100, 0), SVector3(0, 100, 1000), 0, nullptr));
}

// ---- volumes ----

SVolume* AddVolume(SOctreeSceneManager& scene, const SVector3& half, uint32_t colour, bool ambient)
{
    // The volume stays at the origin, so volumes made here are nested by size alone. The returned
    // pointer is borrowed from the scene, as with Add.
    SVolume* v = new SVolume();
    v->SetLocalBox(SBox(-half, half));
    v->m_nAmbientColor = colour;
    v->m_bAmbientEnabled = ambient ? 1 : 0;
    v->NotifyTransformChanged();
    EXPECT_TRUE(scene.AddSceneNode(v));
    v->Release();
    return v;
}

TEST_F(SceneTest, NestedVolumesGiveTheInnerColour)
{
    SCamera cam;
    AddVolume(m_Scene, SVector3(5000, 5000, 5000), 0xFF111111u, true);
    SVolume* inner = AddVolume(m_Scene, SVector3(1000, 1000, 1000), 0xFF222222u, true);
    // The smallest box also contains the point but has ambient off, so it is passed over and the
    // answer comes from the next larger one.
    AddVolume(m_Scene, SVector3(500, 500, 500), 0xFF333333u, false);
    m_Scene.Collect(cam);
    uint32_t colour = 0;
    EXPECT_TRUE(m_Scene.GetVolumeAt(SVector3(0, 0, 0), &colour, 0));
    EXPECT_EQ(colour, 0xFF222222u);
    // Outside every volume the call returns false yet still writes a default colour over what was
    // there.
    EXPECT_FALSE(m_Scene.GetVolumeAt(SVector3(9000, 0, 0), &colour, 0));
    EXPECT_EQ(colour, 0xFF4D4D4Du);
    EXPECT_EQ(m_Scene.GetFogVolume(), nullptr);  // none has fog enabled
    inner->m_bFogEnabled = 1;
    m_Scene.Collect(cam);
    EXPECT_EQ(m_Scene.GetFogVolume(), inner);
    // All three are listed, even the one with ambient off: the flags decide what is taken from a
    // volume, not whether it is collected.
    EXPECT_EQ(m_Scene.GetVolumes().size(), 3u);
}

TEST(Volume, PickFlagAndDefaults)
{
    SVolume v;
    EXPECT_TRUE(v.CanPick(0x40));
    // 0x3F has every bit below 0x40 but not that one, so no lower flag picks a volume.
    EXPECT_FALSE(v.CanPick(0x3F));
    EXPECT_EQ(v.GetRenderGroup(), 8);
    EXPECT_FLOAT_EQ(v.GetLocalBox().max.x, 10000.0f);
    EXPECT_EQ(v.m_nFogColor, 0xFFFF8040u);
}

struct VolumeCase {
    uint32_t version;
    bool weather;
};

class VolumeRecord : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(VolumeRecord, WeatherBlockOnlyFromVersion311)
{
    SVolume source;
    source.m_strWeatherEffect = "rain";
    source.m_fWeather1 = 3.0f;
    // The image is written with the weather block in it; the older form is made by cutting the
    // block out below.
    std::string image = BodyBytes(&source);
    // Weather: the name, then two floats, then the sky flag at the end.
    const size_t weatherBytes = 4 + 4 + 4 + 4;
    // Four length bytes, four for the name and two floats make 16. With the 4-byte flag behind
    // them the block starts 20 bytes before the end, so a longer effect name would need a new sum.
    const size_t weatherAt = image.size() - 4 - weatherBytes;
    if (!GetParam().weather)
        image.erase(weatherAt, weatherBytes);
    // The failure state does not belong to one archive, so anything left by earlier reading is
    // cleared first.
    SArClearFailure();
    SGMemArchive archive(image.data(), unsigned(image.size()), int(GetParam().version));
    SVolume v;
    v.Serialize(archive);
    EXPECT_FALSE(SArFailed());
    // Reading must end exactly at the last byte. Looking for the block in version 310, or skipping
    // it in 311, would leave the position wrong.
    EXPECT_EQ(archive.Tell(), archive.Size());
    EXPECT_EQ(v.m_strWeatherEffect, GetParam().weather ? "rain" : "");
    EXPECT_FLOAT_EQ(v.m_fWeather1, GetParam().weather ? 3.0f : 0.0f);
}

// One version on each side of the change.
INSTANTIATE_TEST_SUITE_P(Versions, VolumeRecord, ::testing::Values(VolumeCase{310, false}, VolumeCase{311, true}));

}  // namespace

namespace {

// A node that says whether it plays and whether what it plays is heard of.
class PlayingNode : public SSceneNode {
public:
    bool IsAnimating() const override { return m_bPlays; }
    bool RaisesEvents() const override { return m_bRaises; }
    bool m_bPlays = false;
    bool m_bRaises = false;
};

}  // namespace

TEST_F(SceneTest, OnlyWhatTheGameHearsOfOrANodeGoingRaisesEvents)
{
    SCamera camera;
    PlayingNode* node = Add<PlayingNode>(SVector3(100, 0, 100), 10);
    const struct {
        const char* what;
        bool plays, raises;
        bool animating, raising;
    } cases[] = {
        {"still", false, false, false, false},
        {"plays only in the picture", true, false, true, false},
        {"plays a key frame the game hears of", true, true, true, true},
    };
    // One update goes before the table, so the first row does not measure the frame in which the
    // node was new.
    m_Scene.Update(0.04f, camera);
    for (const auto& c : cases) {
        node->m_bPlays = c.plays;
        node->m_bRaises = c.raises;
        m_Scene.Update(0.04f, camera);
        EXPECT_EQ(m_Scene.IsAnimating(), c.animating) << c.what;
        EXPECT_EQ(m_Scene.RaisesEvents(), c.raising) << c.what;
    }

    // A node that goes is heard of, once.
    node->m_bPlays = node->m_bRaises = false;
    node->MarkRemoved();
    m_Scene.Update(0.04f, camera);
    // Both of the node's own answers are false by now, so this comes from the removal alone.
    EXPECT_TRUE(m_Scene.RaisesEvents());
    m_Scene.Update(0.04f, camera);
    EXPECT_FALSE(m_Scene.RaisesEvents());
}

TEST_F(SceneTest, LightsAndVolumesChangeOnlyThePicture)
{
    // Fading, each plays; neither is heard of.
    for (SSceneNode* node : {static_cast<SSceneNode*>(new SLight), static_cast<SSceneNode*>(new SVolume)}) {
        // Neither node is in a scene: the fade alone makes it play, and the Release below frees
        // it.
        node->StartFade(false, 1.0f);
        EXPECT_TRUE(node->IsAnimating()) << node->GetClass()->m_pszClassName;
        EXPECT_FALSE(node->RaisesEvents()) << node->GetClass()->m_pszClassName;
        node->Release();
    }
}
