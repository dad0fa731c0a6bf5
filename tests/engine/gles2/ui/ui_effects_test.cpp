// The UI effect player under the UI renderer's frame: the untied effects of layer 0, and the
// effects tied to batch elements, moved and uploaded in the facade's dynamic-buffer pass before the
// batches, then drawn over their element with the depth test off.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/engine/gles2/ui/ui_renderer_fixture.h"

namespace {

using UiEffectsTest = UiRendererFixture;

// A line quad (drawn with the shared line material) in buffer id.
void UiFxAddLines(SUiRenderer* renderer, uint32_t id)
{
    SUiVertexRecord r;
    memset(&r, 0, sizeof(r));
    r.nBufferID = id;
    r.nKind = 1;
    r.nCount = 6;
    r.nTexture = SUI_NO_TEXTURE;
    renderer->AddBatchRenderData(&r);
}

TEST_F(UiEffectsTest, ElementEffectsAreUploadedInThePassThenDrawnOverTheirElement)
{
    UiRecordingEffectPlayer* player = UiRecordingEffectPlayer::Last();
    ASSERT_NE(player, nullptr);
    UiFxAddLines(m_pRenderer, 1);
    UiFxAddLines(m_pRenderer, 2);
    m_pRenderer->AddRenderEffect(1, 42, 10.7f, 20.2f);
    m_pRenderer->AddRenderEffect(1, 43, -3.5f, 4.0f);
    m_pRenderer->ClearRenderQueue();
    m_pRenderer->AddRenderQueue(1);
    m_pRenderer->AddRenderQueue(2);
    m_pRenderer->DoRender();
    ASSERT_EQ(m_pRenderer->GetBatches().size(), 2u) << "an element with effects takes no more runs";

    znvtest::RecordingRenderInterface ri;
    m_pRenderer->RenderFrame(&ri, SGraphic::Instance()->GetMainViewport());
    EXPECT_FALSE(SGraphic::Instance()->IsDynamicBufferPass());
    ASSERT_EQ(player->at.size(), 2u);
    EXPECT_EQ(player->at[0].x, 10);
    EXPECT_EQ(player->at[0].y, 20);
    EXPECT_EQ(player->at[0].z, 0.0f);
    EXPECT_EQ(player->at[0].nEffectID, 42u);
    EXPECT_EQ(player->at[1].x, -3);
    ASSERT_EQ(player->drawn.size(), 2u);
    EXPECT_EQ(player->drawn[1].nEffectID, 43u);

    // Layer 0, the upload, the first element with its effects over it, then the second element.
    const std::vector<std::string> expected = {"player RenderLayer 0",
                                               "SetDynamicVertexMode 1 5",
                                               "SetDynamicIndexMode 1 5",
                                               "player RenderAt 2 in pass",
                                               "SetDynamicVertexMode 2 5",
                                               "SetDynamicIndexMode 2 5",
                                               "DrawPrimitive 1 3",
                                               "SetZFunction 0 7",
                                               "PushState",
                                               "player RenderEffects 2",
                                               "PopState",
                                               "SetZFunction 1 7",
                                               "DrawPrimitive 1 3",
                                               "SetDynamicVertexMode 0 5"};
    size_t at = 0;
    for (const std::string& line : expected) {
        const size_t found = ri.Find(line, at);
        ASSERT_LT(found, ri.log.size()) << line << " in order";
        at = found + 1;
    }
    EXPECT_EQ(ri.Count("player RenderAt"), 1u) << "all elements' effects in one hand-over";

    // Without effects nothing is uploaded.
    m_pRenderer->RemoveRenderEffect(1);
    m_pRenderer->AddRenderQueue(1);
    m_pRenderer->DoRender();
    ri.Clear();
    m_pRenderer->RenderFrame(&ri, SGraphic::Instance()->GetMainViewport());
    EXPECT_EQ(ri.Count("SetDynamicVertexMode 1"), 0u);
    EXPECT_EQ(ri.Count("player RenderEffects"), 0u);
    EXPECT_EQ(ri.Count("player RenderLayer 0"), 1u);
}

}  // namespace
