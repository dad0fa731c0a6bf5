// Scene-node billboards over the recording engine UI renderer: head values, buffer ids kept and
// dropped between updates, hiding, placement, and ids that never collide with live buffers.
#include <gtest/gtest.h>

#include <set>

#include "tests/ui/gameui/widgets/engine_widget_kit.h"

namespace {

// The billboards live in one shared instance, so the tests compare its running counters with a
// value read beforehand.
class BillBoardTest : public enginekit::Fixture {
protected:
    ZGUI::SBillBoard& bb() { return ZGUI::SBillBoard::Instance(); }
    // The texture handle the engine was given for the node's head texture.
    uint32_t HeadHandle(uint32_t node) const { return HandleOf(bb_().GetHeadTextures().at(node).texture); }
    static const ZGUI::SBillBoard& bb_() { return ZGUI::SBillBoard::Instance(); }
};

TEST_F(BillBoardTest, HeadValuesAreSentOnlyWhenTheyChange)
{
    ZGUI::Window* head = quad("Head", 0, 0, 60, 20);
    const uint32_t created = bb().GetCreatedCount();
    struct Step {
        uint32_t value;
        size_t calls;
    };
    // The calls are running totals. A first value of 0 sends nothing, 5 is sent once however often
    // it is repeated, and 6 makes the second call.
    const Step steps[] = {{0, 0}, {0, 0}, {5, 1}, {5, 1}, {6, 2}};
    for (const Step& s : steps) {
        bb().UpdateSceneNode(11, head, 0, s.value, 100, 100);
        EXPECT_EQ(m_Engine.Count("Reserved44"), s.calls) << s.value;
    }
    // Five updates of the same node create its head texture once.
    EXPECT_EQ(bb().GetCreatedCount(), created + 1);
    EXPECT_EQ(m_Engine.Count("CreateSceneNodeHeadTexture"), 1u);
}

TEST_F(BillBoardTest, ARemovedChildLosesItsBufferAndTheOthersKeepTheirIds)
{
    ZGUI::Window* root = quad("Root", 0, 0, 80, 40);
    ZGUI::Window* keep = quad("Keep", 0, 0, 10, 10, root);
    ZGUI::Window* gone = quad("Gone", 10, 0, 10, 10, root);
    bb().UpdateSceneNode(2, root, 0, 0, 100, 100);
    const uint32_t rootId = IdOf(root), keepId = IdOf(keep), goneId = IdOf(gone);
    // Each of the three windows has its own buffer, and all three are queued on the node's texture
    // before one single render.
    EXPECT_EQ(bb().GetHeadTextures().at(2).bufferIds.size(), 3u);
    EXPECT_EQ(m_Engine.CountFor("AddRenderTargetQueue", HeadHandle(2)), 3u);
    EXPECT_EQ(m_Engine.Count("DoRender"), 1u);
    // The tree is hidden from the screen from now on.
    EXPECT_TRUE(root->isNoRedraw());

    wm().destroyWindow(gone);
    // From here the counts cover the second update alone.
    m_Engine.Clear();
    bb().UpdateSceneNode(2, root, 0, 0, 100, 100);
    EXPECT_EQ(m_Engine.Count("DestoryGeomeBuffer"), 1u);
    // The id was read before the window was destroyed, as it can't be asked for afterwards.
    EXPECT_EQ(m_Engine.CountFor("DestoryGeomeBuffer", goneId), 1u);
    EXPECT_EQ(IdOf(root), rootId);
    EXPECT_EQ(IdOf(keep), keepId);
    // A kept buffer is emptied and filled again under its old id instead of being replaced.
    EXPECT_GE(m_Engine.CountFor("ClearBatchRenderData", rootId), 1u);
    EXPECT_EQ(bb().GetHeadTextures().at(2).bufferIds.size(), 2u);

    const uint32_t destroyed = bb().GetDestoriedCount();
    // Destroying the node gives back the two buffers that were still in use.
    bb().DestorySceneNode(2);
    EXPECT_EQ(m_Engine.CountFor("DestoryGeomeBuffer", rootId), 1u);
    EXPECT_EQ(m_Engine.CountFor("DestoryGeomeBuffer", keepId), 1u);
    EXPECT_EQ(bb().GetDestoriedCount(), destroyed + 1);
}

TEST_F(BillBoardTest, AnEmptyTreeHidesTheHeadTextureByItsRealHandle)
{
    // A plain DefaultWindow draws nothing, so there is nothing to render. The texture is still
    // created, and the engine is told to hide it.
    ZGUI::Window* empty = place("DefaultWindow", "Empty", 0, 0, 50, 20);
    bb().UpdateSceneNode(4, empty, 0, 0, 100, 100);
    ASSERT_EQ(m_Engine.Count("HideSceneNodeHeadTexture"), 1u);
    const uint32_t handle = HeadHandle(4);
    EXPECT_NE(handle, SUI_NO_TEXTURE);
    EXPECT_EQ(m_Engine.CallsOf("HideSceneNodeHeadTexture")[0].args, (std::vector<double>{4, double(handle)}));
    EXPECT_EQ(m_Engine.CallsOf("CreateSceneNodeHeadTexture")[0].args[0], double(handle));
    EXPECT_EQ(m_Engine.Count("DoRender"), 0u);
    // An explicit hide must send the same node and handle as the automatic one before it.
    bb().HideSceneNode(4);
    EXPECT_EQ(m_Engine.CallsOf("HideSceneNodeHeadTexture")[1].args, (std::vector<double>{4, double(handle)}));
}

TEST_F(BillBoardTest, UIEffectsMetInTheTreeGoToTheHeadTextureNotTheScreen)
{
    ZGUI::Window* root = quad("Root", 0, 0, 40, 20);
    quad("Child", 0, 0, 10, 10, root)->setUserString("effect", "1");
    bb().UpdateSceneNode(9, root, 0, 0, 64, 64);
    const uint32_t handle = HeadHandle(9);
    ASSERT_EQ(m_Engine.Count("AddEffectToHeadInfo"), 1u);
    // The second and third arguments tie the effect to node 9 and to the handle of its head
    // texture.
    EXPECT_EQ(m_Engine.CallsOf("AddEffectToHeadInfo")[0].args, (std::vector<double>{7, 9, double(handle), 3, 4}));
    EXPECT_EQ(m_Engine.Count("AddRenderEffect"), 0u);
    // This state is static and so shared by all geometry buffers; it must be off again once the
    // update is over, or it would carry over into later drawing.
    EXPECT_FALSE(ZGUI::SZGUIGeometryBuffer::isHeadRender());
    // Each update starts the node's effects afresh.
    m_Engine.Clear();
    // Clearing once and adding once shows that effects do not pile up from one update to the next.
    bb().UpdateSceneNode(9, root, 0, 0, 64, 64);
    EXPECT_EQ(m_Engine.Count("ClearEffectFromHeadInfo"), 1u);
    EXPECT_EQ(m_Engine.Count("AddEffectToHeadInfo"), 1u);
}

TEST_F(BillBoardTest, PlacementAndInteractiveKinds)
{
    ZGUI::Window* head = quad("Head", 0, 0, 40, 40);
    // The head is centred across the texture and stands on its lower edge: x = (60 - 40) / 2 = 10
    // and y = 100 - 40 = 60.
    bb().UpdateSceneNode(1, head, 0, 0, 60, 100);
    EXPECT_FLOAT_EQ(head->getPosition().d_x.d_offset, 10);
    EXPECT_FLOAT_EQ(head->getPosition().d_y.d_offset, 60);

    ZGUI::Window* panel = quad("Panel", 0, 0, 40, 40);
    struct Case {
        int32_t kind, sent;
    };
    // Kinds 3 and 5 pass through unchanged, while 0, 7 and -1 are all sent as 1.
    const Case cases[] = {{0, 1}, {7, 1}, {3, 3}, {5, 5}, {-1, 1}};
    for (const Case& c : cases) {
        m_Engine.Clear();
        bb().CreateSceneNodeInteractive(8, panel, c.kind, 100, 100);
        ASSERT_EQ(m_Engine.Count("CreateScenNodeInteractiveTexture"), 1u);
        EXPECT_EQ(m_Engine.CallsOf("CreateScenNodeInteractiveTexture")[0].args[4], double(c.sent)) << c.kind;
        EXPECT_EQ(m_Engine.Count("DoRender"), 1u);
        // The buffers made for the one render are given back at once.
        EXPECT_EQ(m_Engine.Count("DestoryGeomeBuffer"), 1u);
    }
    // Unlike a head, the panel is centred both ways: (100 - 40) / 2 = 30.
    EXPECT_FLOAT_EQ(panel->getPosition().d_x.d_offset, 30);
    EXPECT_FLOAT_EQ(panel->getPosition().d_y.d_offset, 30);
    // Five creations in a row leave the pool at its fixed size.
    EXPECT_EQ(bb().GetPoolSize(), size_t(ZGUI::SBillBoard::POOL_SIZE));
}

TEST_F(BillBoardTest, BubblesTakeTheWindowSizeAndReleaseDropsEverything)
{
    ZGUI::Window* bubble = quad("Bubble", 0, 0, 70, 30);
    // No size is passed here, so the texture takes the window's own 70 by 30. The 2 arrives as the
    // last argument of the create call.
    bb().UpdateBubble(5, bubble, 2);
    ASSERT_EQ(m_Engine.Count("CreateSceneNodeHeadTexture"), 1u);
    EXPECT_EQ(m_Engine.CallsOf("CreateSceneNodeHeadTexture")[0].args,
              (std::vector<double>{double(HandleOf(bb().GetBubbles().at(5).texture)), 70, 30, 5, 1, 2}));
    bb().UpdateSceneNode(6, quad("Head", 0, 0, 10, 10), 0, 0, 20, 20);
    // Counted with one head and one bubble alive, so Release must bring the number down by exactly
    // two.
    const size_t textures = m_pRenderer->getTextureCount();
    bb().Release();
    EXPECT_TRUE(bb().GetHeadTextures().empty());
    EXPECT_TRUE(bb().GetBubbles().empty());
    EXPECT_EQ(m_Engine.Count("DestorySceneNodeHeadTexture"), 2u);
    EXPECT_EQ(m_pRenderer->getTextureCount(), textures - 2);
}

TEST_F(BillBoardTest, ManyCyclesNeverHandOutAnIdHeldByALiveBuffer)
{
    ZGUI::Window* onScreen = quad("OnScreen", 0, 0, 30, 30);
    ZGUI::Window* other = quad("Other", 0, 0, 20, 20);
    // Node 1 stays alive during the whole loop, so its buffer id must not be given to node 2.
    bb().UpdateSceneNode(1, other, 0, 0, 40, 40);
    // Only ids matter here, so the drawing records of 10000 cycles are not kept.
    m_Engine.m_bKeepRecords = false;
    std::set<uint32_t> live = {IdOf(m_Sheet), IdOf(onScreen), IdOf(other)};
    ZGUI::Window* tree = quad("Tree", 0, 0, 20, 20);
    for (int i = 0; i < 10000; ++i) {
        bb().UpdateSceneNode(2, tree, 0, 0, 40, 40);
        const uint32_t id = IdOf(tree);
        // An id may come back once its buffer is gone; only a clash with one of the live ids is
        // wrong. The assert ends the test at the first clash and prints the cycle.
        ASSERT_EQ(live.count(id), 0u) << i;
        bb().DestorySceneNode(2);
        // Empties the list of recorded calls in each cycle, so it does not grow with the loop.
        m_Engine.Clear();
    }
    // After all the cycles node 1 must still hold the buffer that its window draws into.
    EXPECT_EQ(bb().GetHeadTextures().at(1).bufferIds.begin()->second.id, IdOf(other));
}

}  // namespace
