// Model views: the target bound to a handle, its camera framing the character's box inside the
// quad, cuts at the screen edge, clip rectangles and the orientation the character is shown in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/core/frustum.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/scene_character.h"
#include "engine/core/scene_node.h"
#include "engine/graphic/texture.h"
#include "tests/engine/gles2/ui/ui_renderer_fixture.h"
#include "tests/support/recording_render_interface.h"
#include "tests/support/scene_character_kit.h"

namespace {

// A character whose mesh is there: it frames a box 200 high and records how it was drawn.
class ModelViewTestCharacter : public SSceneNode, public znvtest::SceneCharacterKit {
public:
    bool IsMeshLoaded() override { return meshLoaded; }
    float GetStandHeight() override { return 200.0f; }
    bool IsPlayingOffsetTranslation() override { return false; }
    bool IsPlayingOffsetTranslationMT() override { return false; }
    bool IsSimpleSkeleton() override { return false; }
    bool IsSnapshotCurrent() override { return false; }
    int32_t GetMoveType() override { return 0; }
    bool GetBonePos(const char*, SVector3*) override { return false; }
    SVector3 GetBonePosByIndex(int32_t, const SVector3&) override { return GetPosition(); }
    SMatrix4 GetScaledMeshMatrix() override { return SMatrix4(); }
    bool GetMeshBox(SBox*, SMatrix4*) override { return meshLoaded; }
    // The box is relative to the node: at (1000, 0, 2000) its centre is (1000, 100, 2000), the
    // point the camera tests aim at. A null part name is recorded as empty.
    void GetPartBox(const char* part, SBox* box) override
    {
        askedPart = part ? part : "";
        *box = SBox(SVector3(-50, 0, -20), SVector3(50, 200, 20));
    }
    void RequestMeshLoad() override { ++loadRequests; }
    void MarkShownInView() override { ++viewMarks; }
    bool IsMeshLoadFailed() override { return loadFailed; }
    // Copies the camera and the node's rotation as they are during the draw, so tests can check
    // them after DrawModelView has returned.
    void RenderInView(IRenderInterface*, SViewport* view) override
    {
        ++renders;
        fovY = view->m_Camera.GetFOVy();
        aspect = view->m_Camera.GetAspectRatio();
        cameraPosition = view->m_Camera.GetPosition(0);
        cameraDirection = view->m_Camera.GetDirection(0);
        rotationWhenDrawn = GetRotation();
    }

    bool meshLoaded = true, loadFailed = false;
    int loadRequests = 0, renders = 0, viewMarks = 0;
    std::string askedPart;
    float fovY = 0, aspect = 0;
    SVector3 cameraPosition, cameraDirection;
    SQuaternion rotationWhenDrawn;
};

SAnimRenderData ModelViewData(float yaw, float zoom, const char* part = "")
{
    SAnimRenderData d;
    // Clearing the whole record zeroes the fields not set here and, with the copy limited to size
    // - 1, keeps the part name terminated.
    memset(&d, 0, sizeof(d));
    d.fYaw = yaw;
    d.fZoom = zoom;
    strncpy(d.szPartName, part, sizeof(d.szPartName) - 1);
    return d;
}

// Fixture that puts its own map and scene into the current map slot and registers one character
// under id 7001, at (1000, 0, 2000), for targets to show.
class UiModelViewTest : public UiRendererFixture {
protected:
    void SetUp() override
    {
        UiRendererFixture::SetUp();
        if (HasFatalFailure()) return;
        m_Map.SetLoaded(true);
        SMapSlot& slot = SGraphic::Instance()->GetCurrentMapSlot();
        // The slot belongs to the engine singleton, so its content is kept here and put back in
        // TearDown.
        m_SavedSlot = slot;
        slot.pMap = &m_Map;
        slot.pScene = &m_Scene;
        m_pCharacter = new ModelViewTestCharacter;
        m_pCharacter->SetID(7001);
        m_pCharacter->SetPosition(SVector3(1000, 0, 2000));
        SGraphic::Instance()->RegisterSceneNode(m_pCharacter);
        m_pCharacter->Release();  // the facade's registry keeps it
        m_Screen.m_nWidth = 960;
        m_Screen.m_nHeight = 640;
    }
    void TearDown() override
    {
        // The node is detached and the slot restored before the base TearDown, since both would
        // otherwise keep pointers to m_Scene and m_Map, which end with the fixture.
        if (m_pCharacter) m_pCharacter->SetCell(nullptr, nullptr);
        // The instance may be missing when SetUp stopped early, so it is checked first.
        if (SGraphic* g = SGraphic::Instance()) g->GetCurrentMapSlot() = m_SavedSlot;
        UiRendererFixture::TearDown();
    }
    SUiSceneNodeTexture* MakeTarget(uint32_t handle, const SAnimRenderData& data)
    {
        EXPECT_EQ(m_pRenderer->CreateAnimRenderTarget(handle, 7001, &data), 1);
        return m_pRenderer->FindModelView(handle);
    }
    // Draws one quad directly, without batches or a frame. The edges are in screen pixels, and
    // false means that the character was not drawn.
    bool Draw(SUiSceneNodeTexture* t, float l, float top, float r, float b)
    {
        return m_pRenderer->DrawModelView(&m_Render, t, l, top, r, b, &m_Screen);
    }

    SGraphicObject m_Map;
    SOctreeSceneManager m_Scene;
    SMapSlot m_SavedSlot;
    ModelViewTestCharacter* m_pCharacter = nullptr;
    SViewport m_Screen;
    znvtest::RecordingRenderInterface m_Render;
};

TEST_F(UiModelViewTest, CreationBindsTheTargetAndRefusesAMissingNodeOrAnotherTexture)
{
    SUiSceneNodeTexture* t = MakeTarget(5, ModelViewData(90.0f, 0.0f, "head"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->m_nID, 7001);
    // The yaw is given in degrees and kept in radians: 90 becomes pi / 2.
    EXPECT_NEAR(t->m_fYaw, 3.14159265f / 2, 1e-5f);
    EXPECT_EQ(t->m_strPartName, "head");
    EXPECT_TRUE(t->IsLoaded());

    const SAnimRenderData d = ModelViewData(0, 0);
    // A missing node gives 0 and a warning in the log, and the handle stays unused.
    EXPECT_EQ(m_pRenderer->CreateAnimRenderTarget(6, 4242, &d), 0);
    EXPECT_NE(m_Out.GetString().find("Warning: Node 4242 Is Not Founded! "), std::string::npos);
    EXPECT_EQ(m_pRenderer->FindTexture(6), nullptr);

    // A handle holding another kind of texture is left alone.
    ASSERT_EQ(m_pRenderer->DoCreateFontTexture(8), 1);
    EXPECT_EQ(m_pRenderer->CreateAnimRenderTarget(8, 7001, &d), 0);

    m_pRenderer->DestroyAnimRenderTarget(7001, 5);
    EXPECT_EQ(m_pRenderer->FindTexture(5), nullptr);
}

TEST_F(UiModelViewTest, TheCharacterIsMarkedAsShownInAViewAtCreationAndEveryDraw)
{
    SUiSceneNodeTexture* t = MakeTarget(5, ModelViewData(0, 0));
    // Creation marks once; the drawn quad and the refused one add one each, which makes the 3
    // below.
    EXPECT_EQ(m_pCharacter->viewMarks, 1);
    ASSERT_TRUE(Draw(t, 100, 100, 300, 200));
    // Marked again before it is drawn, also while its mesh still loads.
    m_pCharacter->meshLoaded = false;
    EXPECT_FALSE(Draw(t, 100, 100, 300, 200));
    EXPECT_EQ(m_pCharacter->viewMarks, 3);
}

TEST_F(UiModelViewTest, TheCameraSeesFortyDegreesAcrossAndFramesTheBox)
{
    SUiSceneNodeTexture* t = MakeTarget(5, ModelViewData(0, 0));
    ASSERT_TRUE(Draw(t, 100, 100, 300, 200));
    EXPECT_EQ(m_pCharacter->renders, 1);
    // The quad is 200 by 100 pixels, so the aspect is 2.
    EXPECT_FLOAT_EQ(m_pCharacter->aspect, 2.0f);
    const float degrees = m_pCharacter->fovY * 180.0f / 3.14159265f;
    // Forty degrees is the horizontal angle. The vertical one follows from the aspect: 2 *
    // atan(tan(20) / 2) is about 20.6 degrees.
    EXPECT_NEAR(degrees, 20.6f, 0.05f);
    // Half the box height over tan(half the field of view), plus half its depth, from its centre.
    const SVector3 centre(1000, 100, 2000);
    // About 100 / 0.182 + 20 = 569.5 units. The 20 is half the box depth, so the box's front face
    // is what fills the height.
    const float d = 100.0f / std::tan(m_pCharacter->fovY / 2) + 20.0f;
    EXPECT_NEAR((m_pCharacter->cameraPosition - centre).Length(), d, 0.05f);
    // The distance alone would accept a camera looking elsewhere; a dot product of 1 means it
    // looks straight at the centre.
    const SVector3 toCentre = (centre - m_pCharacter->cameraPosition).GetNormalized();
    EXPECT_NEAR(toCentre.Dot(m_pCharacter->cameraDirection), 1.0f, 1e-4f);
    // Drawing also attaches the node to the scene of the current map slot.
    EXPECT_EQ(m_pCharacter->GetScene(), &m_Scene);
    EXPECT_EQ(m_Render.Count("Clear"), 1u);
    EXPECT_EQ(m_Render.Count("PushState"), m_Render.Count("PopState"));

    // Zoom 2 halves the distance; zoom 0.0005 is ignored.
    SAnimRenderData zoomed = ModelViewData(0, 2.0f);
    m_pRenderer->SetAnimRenderData(5, &zoomed);
    ASSERT_TRUE(Draw(t, 100, 100, 300, 200));
    // Zoom divides only the part that depends on the field of view: about 549.5 / 2 + 20 = 294.7,
    // not half of 569.5.
    EXPECT_NEAR((m_pCharacter->cameraPosition - centre).Length(), (d - 20.0f) / 2 + 20.0f, 0.05f);
    zoomed.fZoom = 0.0005f;
    m_pRenderer->SetAnimRenderData(5, &zoomed);
    ASSERT_TRUE(Draw(t, 100, 100, 300, 200));
    // A zoom this small counts as none, so the distance returns to the full d rather than growing
    // 2000 times.
    EXPECT_NEAR((m_pCharacter->cameraPosition - centre).Length(), d, 0.05f);
}

TEST_F(UiModelViewTest, TheCharacterIsShownUprightUnlessItSpinsOrHoldsItsOrientation)
{
    SUiSceneNodeTexture* t = MakeTarget(5, ModelViewData(0, 0));
    // One radian of yaw, the same turn as the 57.29578 degrees passed to the renderer below, so
    // the quaternions can be compared.
    const SQuaternion turned = SQuaternion::FromYawPitchRoll(1.0f, 0, 0, true);
    m_pCharacter->SetRotation(turned);
    ASSERT_TRUE(Draw(t, 0, 0, 100, 100));
    // w = 1 is the identity rotation: the node's own turn is not shown.
    EXPECT_NEAR(m_pCharacter->rotationWhenDrawn.w, 1.0f, 1e-6f);

    m_pRenderer->SetAnimTextureSceneNodeRot(5, 1, 57.29578f, 0, 0);
    EXPECT_EQ(t->m_nHoldOrientation, 1);
    ASSERT_TRUE(Draw(t, 0, 0, 100, 100));
    EXPECT_NEAR(m_pCharacter->rotationWhenDrawn.w, turned.w, 1e-4f);
    EXPECT_NEAR(m_pCharacter->rotationWhenDrawn.y, turned.y, 1e-4f);

    // The hold is switched off first, so that only the spin can be the reason for the turned
    // character in the next draw.
    m_pRenderer->SetAnimTextureSceneNodeRot(5, 0, 0, 0, 0);
    m_pRenderer->EnableAnimTextureAutoRotation(5, 1, 90.0f, 0, 0);
    EXPECT_TRUE(m_pCharacter->IsSpinning());
    // Set after the spin is enabled, so the draw has a known rotation to keep.
    m_pCharacter->SetRotation(turned);
    ASSERT_TRUE(Draw(t, 0, 0, 100, 100));
    EXPECT_NEAR(m_pCharacter->rotationWhenDrawn.y, turned.y, 1e-4f);
    m_pRenderer->EnableAnimTextureAutoRotation(5, 0, 0, 0, 0);
    EXPECT_FALSE(m_pCharacter->IsSpinning());

    // A blended change ends on the asked orientation.
    m_pRenderer->ChangeAnimTextureSceneNodeRot(5, 1, 57.29578f, 0, 0, 0.5f);
    // The change is stored as a blend on the node, with the asked duration and the final
    // orientation as its target.
    SClientRotBlend* blend = m_pCharacter->GetClientRotBlend(false);
    ASSERT_NE(blend, nullptr);
    EXPECT_FLOAT_EQ(blend->duration, 0.5f);
    EXPECT_NEAR(blend->target.y, turned.y, 1e-4f);
}

TEST_F(UiModelViewTest, QuadsOffScreenClippedAwayOrWithoutAMeshDrawNothing)
{
    SUiSceneNodeTexture* t = MakeTarget(5, ModelViewData(0, 0));
    struct Case {
        const char* name;
        float l, top, r, b;
    } offScreen[] = {
        {"right of the screen", 960, 0, 1100, 100},
        {"left of the screen", -200, 0, 0, 100},
        {"below the screen", 0, 640, 100, 700},
        {"above the screen", 0, -100, 100, 0},
    };
    // Three of these quads only touch the screen with an edge, such as left = 960 on a 960 wide
    // screen, and that counts as outside.
    for (const Case& c : offScreen) EXPECT_FALSE(Draw(t, c.l, c.top, c.r, c.b)) << c.name;
    EXPECT_EQ(m_pCharacter->renders, 0);

    // This rectangle has no point in common with the quad 0..100, so nothing is left to draw.
    const SUiClipRect away{500, 500, 600, 600};
    m_pRenderer->SetAnimClipRect(5, &away);
    EXPECT_FALSE(Draw(t, 0, 0, 100, 100));
    // Giving up early must still leave the state stack balanced.
    EXPECT_EQ(m_Render.Count("PushState"), m_Render.Count("PopState"));
    // Overlaps the quad in 50..100 on both axes, so the character is drawn under a scissor.
    const SUiClipRect over{50, 50, 600, 600};
    m_pRenderer->SetAnimClipRect(5, &over);
    EXPECT_TRUE(Draw(t, 0, 0, 100, 100));
    // The log covers the whole test, so a total of 2 also shows that the clipped-away quad set no
    // scissor.
    EXPECT_EQ(m_Render.Count("SetScissor"), 2u);  // on, then off

    m_pCharacter->meshLoaded = false;
    EXPECT_FALSE(Draw(t, 0, 0, 100, 100));
    // A draw without a mesh asks for it to be loaded and draws nothing.
    EXPECT_EQ(m_pCharacter->loadRequests, 1);
    m_pCharacter->loadFailed = true;
    EXPECT_FALSE(Draw(t, 0, 0, 100, 100));
    // The count stays at 1: once loading has failed, drawing does not ask again.
    EXPECT_EQ(m_pCharacter->loadRequests, 1);
}

TEST_F(UiModelViewTest, AQuadCutAtTheLeftEdgeKeepsTheModelWhereTheWholeQuadPutsIt)
{
    SUiSceneNodeTexture* t = MakeTarget(5, ModelViewData(0, 0));
    // The whole quad from -50 to 150: the camera is made for its 200 x 100, shown on 150 x 100.
    ASSERT_TRUE(Draw(t, -50, 100, 150, 200));
    // The aspect comes from the whole 200 by 100 quad, not from the visible 150 by 100; otherwise
    // the character would change shape as the window is dragged off the screen.
    EXPECT_FLOAT_EQ(m_pCharacter->aspect, 2.0f);
    // The box centre is at the middle of the whole quad, x = 50 on screen, which is a third of the
    // way across the visible part: clip x = 2 * 50 / 150 - 1.
    const SVector4 c = SVector4(1000, 100, 2000, 1.0f).Transform(m_Render.Transform(1)).Transform(m_Render.Transform(2));
    // The box centre is taken through the recorded transforms 1 and 2 and divided by w. The
    // expected value is 100 / 150 - 1, about -0.333, left of the visible part's middle.
    EXPECT_NEAR(c.x / c.w, 2.0f * 50.0f / 150.0f - 1.0f, 1e-3f);
    // The quad is not cut at the top or bottom, so vertically the centre stays in the middle.
    EXPECT_NEAR(c.y / c.w, 0.0f, 1e-3f);
}

TEST_F(UiModelViewTest, TheFrameDrawsTheCharacterIntoEachQuadOfTheTarget)
{
    MakeTarget(5, ModelViewData(0, 0));
    SUiVertexRecord r;
    memset(&r, 0, sizeof(r));
    r.nBufferID = 40;
    // Using the target's handle as the batch texture is what turns these quads into model views.
    r.nTexture = 5;
    // Two quads of two triangles: 200 x 100 and 100 x 100.
    const float quads[2][4] = {{100, 100, 300, 200}, {400, 100, 500, 200}};
    for (int q = 0; q < 2; ++q) {
        const float l = quads[q][0], t = quads[q][1], rt = quads[q][2], b = quads[q][3];
        const float xy[6][2] = {{l, t}, {rt, t}, {rt, b}, {l, t}, {rt, b}, {l, b}};
        for (int i = 0; i < 6; ++i)
            r.Vertices[q * 6 + i] = _SUiVertex{xy[i][0], xy[i][1], 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f};
    }
    // Both quads share one record, six vertices each, so the renderer has to split it into two
    // views itself.
    r.nCount = 12;
    m_pRenderer->AddBatchRenderData(&r);
    m_pRenderer->ClearRenderQueue();
    m_pRenderer->AddRenderQueue(40);
    // DoRender turns the queued buffers into batches, so it has to come after the queue is filled
    // and before RenderFrame.
    m_pRenderer->DoRender();
    m_pRenderer->RenderFrame(&m_Render, &m_Screen);
    // One draw for each quad, each with the camera made for that quad's own shape.
    EXPECT_EQ(m_pCharacter->renders, 2);
    EXPECT_FLOAT_EQ(m_pCharacter->aspect, 1.0f);  // the last quad
    EXPECT_EQ(m_Render.Count("DrawPrimitive"), 0u);  // the quads themselves are not drawn
}

// A window in front of a model view hides it: the character is drawn where its quad lies in the
// UI's order, so a panel queued after it (the settings dragged over the self panel) is drawn over
// the character, and one queued before it lies behind.
TEST_F(UiModelViewTest, AWindowInFrontOfTheModelViewIsDrawnOverTheCharacter)
{
    MakeTarget(5, ModelViewData(0, 0));
    const auto quad = [&](uint32_t buffer, uint32_t texture) {
        SUiVertexRecord r;
        memset(&r, 0, sizeof(r));
        r.nBufferID = buffer;
        r.nTexture = texture;
        const float l = 100, t = 100, rt = 300, b = 200;
        const float xy[6][2] = {{l, t}, {rt, t}, {rt, b}, {l, t}, {rt, b}, {l, b}};
        for (int i = 0; i < 6; ++i) r.Vertices[i] = _SUiVertex{xy[i][0], xy[i][1], 0.0f, 0xFF203040u, 0.0f, 0.0f};
        r.nCount = 6;
        m_pRenderer->AddBatchRenderData(&r);
    };
    // Buffer 40 shows the target and 41 is a plain panel over the same rectangle, so only their
    // order in the queue decides which is in front.
    quad(40, 5);
    quad(41, SUI_NO_TEXTURE);
    const struct {
        const char* name;
        std::vector<uint32_t> queue;
        bool panelOver;
    } cases[] = {
        {"the panel in front", {40, 41}, true},
        {"the panel behind", {41, 40}, false},
    };
    for (const auto& c : cases) {
        // The log is emptied for each case, so the positions found below come from this frame
        // alone.
        m_Render.Clear();
        m_pRenderer->ClearRenderQueue();
        for (uint32_t id : c.queue) m_pRenderer->AddRenderQueue(id);
        m_pRenderer->DoRender();
        // The character's counter runs on through both cases, so the draw is checked as a
        // difference.
        const int before = m_pCharacter->renders;
        m_pRenderer->RenderFrame(&m_Render, &m_Screen);
        ASSERT_EQ(m_pCharacter->renders, before + 1) << c.name;
        // The model view's own depth clear marks where the character is drawn.
        const size_t character = m_Render.Find("Clear");
        // The model view's own quad issues no DrawPrimitive, so the first one in the log is the
        // panel.
        const size_t panel = m_Render.Find("DrawPrimitive");
        // Find gives a position at or past the end of the log when nothing matches, so both must
        // be present before their order means anything.
        ASSERT_LT(character, m_Render.log.size()) << c.name;
        ASSERT_LT(panel, m_Render.log.size()) << c.name;
        // A later position in the log is drawn on top, so the panel covers the character exactly
        // when its draw comes after the clear.
        EXPECT_EQ(panel > character, c.panelOver) << c.name;
    }
}

}  // namespace
