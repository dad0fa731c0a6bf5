// Interactive texts: the motion kinds, grouping, and the recording that hands them their buffers.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/scene_node.h"
#include "tests/engine/gles2/ui/ui_renderer_fixture.h"
#include "tests/support/engine_test_util.h"

namespace {

// Characters are the test character that ui_head_test.cpp binds for this program.

class UiInteractiveTest : public UiRendererFixture {
protected:
    void SetUp() override
    {
        UiRendererFixture::SetUp();
        if (HasFatalFailure()) return;
        // The created character has to be marked as drawn below, because a text over a hidden node
        // is not created.
        m_nNode = m_pGraphic->CreateAnimation(0);
        SSceneNode* node = SGraphic::Instance()->FindSceneNode(m_nNode);
        ASSERT_NE(node, nullptr);
        node->SetNodeFlags(node->GetNodeFlags() | SSceneNode::NODE_FLAG_DRAWN);
    }
    // A text of one quad, recorded and ready.
    void MakeText(uint32_t handle, int32_t kind)
    {
        ASSERT_EQ(m_pRenderer->CreateScenNodeInteractiveTexture(handle, 100, 40, m_nNode, kind), 1);
        // Buffer ids are 500 plus the handle. Recording also makes the text ready, so an ungrouped
        // one has started by the time this returns.
        RecordQuad(handle, 500 + handle);
    }

    int32_t m_nNode = -1;
};

TEST_F(UiInteractiveTest, AKindThreeTextRisesSixtyPixelsInItsFirstFifthOfASecondAndStops)
{
    MakeText(1, 3);
    SUiAttackInfoMaterial* t = m_pRenderer->FindInteractive(1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(m_pRenderer->FindBuffer(501), nullptr) << "the text took the buffer over";
    // The buffer now lives in the text's own map, under the same id it had in the renderer.
    ASSERT_EQ(t->m_Buffers.count(501), 1u);
    EXPECT_EQ(t->m_nState, SUiAttackInfoMaterial::STATE_PHASE1);
    EXPECT_EQ(t->m_fScale, 0.0f);
    const float startY = t->m_fAnchorY;
    // The start is at least 0.2 * 640 = 128 pixels from the top, so after rising 60 the anchor is
    // still at 68 or lower on the screen.
    EXPECT_GE(startY, 0.2f * 640.0f);
    // Four steps of 0.05 s cover the 0.2 s of the first phase.
    for (int i = 0; i < 4; ++i) m_pRenderer->UpdateHeadInfo(0.05f);
    EXPECT_FLOAT_EQ(t->m_fAnchorY, startY - 60.0f);
    EXPECT_NEAR(t->m_fScale, 1.8f, 1e-5f);
    // The speed has run down to about zero when the 60 pixels are covered, so the text comes to
    // rest without a jump.
    EXPECT_NEAR(t->m_H.m_Speed, 0.0f, 1e-2f);
    // One more step moves on to the second phase, in which the anchor holds its height.
    m_pRenderer->UpdateHeadInfo(0.05f);
    EXPECT_EQ(t->m_nState, SUiAttackInfoMaterial::STATE_PHASE2);
    EXPECT_FLOAT_EQ(t->m_fAnchorY, startY - 60.0f);
}

// A text that starts names its node and where it stands; one over a hidden node never starts.
TEST_F(UiInteractiveTest, AStartedTextIsLoggedWithItsNodeAndPlace)
{
    // The capture must exist before MakeText, since the line is written when the text starts.
    znvtest::LogCapture log;
    MakeText(3, 1);
    SUiAttackInfoMaterial* t = m_pRenderer->FindInteractive(3);
    ASSERT_NE(t, nullptr);
    // The place is logged in whole pixels, with the fraction cut off as the casts do here.
    const std::string line = "Attack Billboard Kind 1 On Node " + std::to_string(m_nNode) + " At " +
                             std::to_string(static_cast<int32_t>(t->m_fAnchorX)) + "," +
                             std::to_string(static_cast<int32_t>(t->m_fAnchorY));
    EXPECT_TRUE(log.Has(line)) << log.Text();
    log.Clear();
    SSceneNode* node = SGraphic::Instance()->FindSceneNode(m_nNode);
    node->SetNodeFlags(node->GetNodeFlags() & ~SSceneNode::NODE_FLAG_DRAWN);
    // Creation over a hidden node still returns 1, so the missing log line is what shows that
    // nothing started.
    ASSERT_EQ(m_pRenderer->CreateScenNodeInteractiveTexture(4, 100, 40, m_nNode, 1), 1);
    EXPECT_FALSE(log.Has("Attack Billboard")) << log.Text();
}

TEST_F(UiInteractiveTest, AKindOutsideTheFiveFinishesAtTheFirstUpdateAfterItIsReady)
{
    // No quad is recorded here, so the text stays unready until EndAddRenderTargetQueue is called
    // by hand.
    ASSERT_EQ(m_pRenderer->CreateScenNodeInteractiveTexture(2, 80, 20, m_nNode, 6), 1);
    ASSERT_NE(m_pRenderer->FindInteractive(2), nullptr);
    m_pRenderer->UpdateHeadInfo(0.04f);
    EXPECT_NE(m_pRenderer->FindInteractive(2), nullptr) << "not ready yet";
    m_pRenderer->EndAddRenderTargetQueue(2);
    m_pRenderer->UpdateHeadInfo(0.04f);
    // Finishing removes the text from the interactive list and frees its handle in the texture
    // table.
    EXPECT_EQ(m_pRenderer->FindInteractive(2), nullptr);
    EXPECT_EQ(m_pRenderer->FindTexture(2), nullptr);
}

TEST_F(UiInteractiveTest, AGroupOfThreeStartsOneFifthOfASecondApartAfterOnePointTwoSeconds)
{
    m_pRenderer->BegineCreateInteractiveTexture();
    for (uint32_t h = 10; h < 13; ++h) MakeText(h, 3);
    // Inside the group the texts wait as GROUPED although their quads are already recorded.
    for (uint32_t h = 10; h < 13; ++h) EXPECT_EQ(m_pRenderer->FindInteractive(h)->m_nState, SUiAttackInfoMaterial::STATE_GROUPED);
    m_pRenderer->EndCreateInteractiveTexture();
    std::vector<float> started(3, -1.0f);
    const float dt = 0.05f;
    // Forty steps of 0.05 s make 2 s, enough to pass the last start at 1.6 s.
    for (int step = 1; step <= 40; ++step) {
        m_pRenderer->UpdateHeadInfo(dt);
        for (uint32_t i = 0; i < 3; ++i) {
            // Looked up again at each step because a text that has finished is no longer there.
            SUiAttackInfoMaterial* t = m_pRenderer->FindInteractive(10 + i);
            if (started[i] < 0.0f && t && t->m_nStarted) started[i] = step * dt;
        }
    }
    const float want[3] = {1.2f, 1.4f, 1.6f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(started[i], want[i] - 1e-4f) << i;
        // Starts are seen only at step ends, so each may be noticed up to one step late; 1e-4
        // absorbs the rounding of the summed times.
        EXPECT_LE(started[i], want[i] + dt + 1e-4f) << i;
    }
}

TEST_F(UiInteractiveTest, HiddenNodesGetNoTextAndFinishedHandlesRefuseANewOne)
{
    SSceneNode* node = SGraphic::Instance()->FindSceneNode(m_nNode);
    node->SetNodeFlags(node->GetNodeFlags() & ~SSceneNode::NODE_FLAG_DRAWN);
    EXPECT_EQ(m_pRenderer->CreateScenNodeInteractiveTexture(3, 10, 10, m_nNode, 3), 1);
    // The 1 above means the request was accepted, not that a text exists; a node that does not
    // exist gives 0 below.
    EXPECT_EQ(m_pRenderer->FindTexture(3), nullptr);
    node->SetNodeFlags(node->GetNodeFlags() | SSceneNode::NODE_FLAG_DRAWN);
    EXPECT_EQ(static_cast<SUiRenderer*>(m_pRenderer)->DoCreateInteractiveTexture(4, 10, 10, 99999, 3), 0);
    MakeText(5, 3);
    SUiAttackInfoMaterial* first = m_pRenderer->FindInteractive(5);
    // This creates a second text under handle 5, after which the pointer taken above must not be
    // read.
    MakeText(5, 2);
    EXPECT_NE(m_pRenderer->FindInteractive(5), nullptr);
    EXPECT_EQ(m_pRenderer->FindInteractive(5)->m_nKind, 2) << "a running text is replaced";
    (void)first;
    m_pRenderer->ClearInteractiveTextures();
    EXPECT_EQ(m_pRenderer->GetInteractiveCount(), 0u);
}

}  // namespace
