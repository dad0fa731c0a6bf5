// The UI renderer end to end on Mesa: the facade runs its render thread, the UI calls travel
// through the command ring, and the quads show in the presented frame.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>

#include "engine/core/frustum.h"
#include "engine/core/light.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/scene_character.h"
#include "engine/core/scene_node.h"
#include "engine/gles2/ui_renderer.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/texture.h"
#include "system/time.h"
#include "tests/engine/gles2/gles2_fixture.h"
#include "tests/support/graphic_parts_kit.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/meshless_character.h"

namespace {

// Characters here need no skeleton.
const SClassBinder s_BindUiGlCharacter(ZNV_RUNTIME_CLASS(SSkeletalInstance), &SMeshlessTestCharacter::Create,
                                       sizeof(SMeshlessTestCharacter));

using gles2test::AdapterFixture;
using gles2test::Near;

// Two triangles covering the screen rectangle [x0, x1) x [y0, y1) with texture coordinates
// [u0, u1] x [v0, v1].
SUiVertexRecord UiGlQuad(uint32_t buffer, uint32_t texture, float x0, float y0, float x1, float y1, float u0 = 0,
                         float v0 = 0, float u1 = 1, float v1 = 1)
{
    SUiVertexRecord r;
    memset(&r, 0, sizeof(r));
    r.nBufferID = buffer;
    r.nTexture = texture;
    r.nCount = 6;
    const _SUiVertex a{x0, y0, 0, 0xFFFFFFFFu, u0, v0}, b{x1, y0, 0, 0xFFFFFFFFu, u1, v0};
    const _SUiVertex c{x0, y1, 0, 0xFFFFFFFFu, u0, v1}, d{x1, y1, 0, 0xFFFFFFFFu, u1, v1};
    const _SUiVertex quad[6] = {a, b, c, b, d, c};
    memcpy(r.Vertices, quad, sizeof(quad));
    return r;
}

class UiRendererGlTest : public AdapterFixture {
protected:
    void SetUp() override
    {
        m_bInit = false;
        AdapterFixture::SetUp();
        // The facade makes its own adapter.
        m_pAdapter->Release();
        m_pAdapter = nullptr;
        m_Parts.pfnCreateAdapter = &SCreateOpenGLES2Adapter;
        m_Parts.pfnCreateUiRenderer = &SCreateUiRendererObject;
        m_Parts.pUiRendererHooks = SGetUiRendererEngineHooks();
        SSetTestMilliSecondes(1000);
    }
    void TearDown() override
    {
        SClearTestMilliSecondes();
        AdapterFixture::TearDown();
    }
    // Runs Init on a render thread, then the UI calls here on the game thread, then `frames`
    // engine frames on the render thread.
    void RunFacade(const std::function<void(IUiRenderer*)>& calls, int frames)
    {
        IGraphic* graphic = SCreateGraphic(&m_Log, m_Parts);
        ASSERT_NE(graphic, nullptr);
        std::promise<bool> initialised;
        std::promise<void> go;
        std::shared_future<void> started = go.get_future().share();
        std::thread render([&] {
            SGraphicInitParam p;
            p.pRenderView = &m_View;
            p.nWidth = 960;
            p.nHeight = 640;
            p.nMultiThread = 1;
            const bool ok = graphic->Init(p);
            initialised.set_value(ok);
            started.wait();
            for (int i = 0; ok && i < frames; ++i) {
                SAdvanceTestMilliSecondes(SGraphic::FRAME_GAP_MS);
                graphic->Update();
            }
            // The context leaves this thread so that the facade's teardown can take it.
            plat::EaglContext::SetCurrent(nullptr);
        });
        const bool ok = initialised.get_future().get();
        IUiRenderer* ui = ok ? graphic->GetUiRenderer() : nullptr;
        if (ui) calls(ui);
        go.set_value();
        render.join();
        if (ui) ui->Release();
        graphic->Release();
        ASSERT_TRUE(ok) << m_Log.GetString();
        ASSERT_NE(ui, nullptr);
    }
    // The facade started on this thread, drawing into the 960 x 640 view; null when it does not
    // start. Queued: the game's calls go to the ring and run in the frames this thread drives
    // (Presented); else they run at once.
    IGraphic* StartFacade(bool queued)
    {
        IGraphic* graphic = SCreateGraphic(&m_Log, m_Parts);
        if (!graphic) return nullptr;
        SGraphicInitParam p;
        p.pRenderView = &m_View;
        p.nWidth = 960;
        p.nHeight = 640;
        p.nMultiThread = queued ? 1 : 0;
        if (graphic->Init(p)) return graphic;
        graphic->Release();
        return nullptr;
    }
    IGraphic* StartQueuedFacade() { return StartFacade(true); }
    // Draws target with one quad of w x h in opaque red: the quad shows the full-white glyph
    // written into page, so that its vertex colour is what shows.
    static void QueueRedQuad(SUiRenderer* ui, uint32_t target, uint32_t page, uint32_t buffer, float w, float h)
    {
        SUiVertexRecord quad = UiGlQuad(buffer, page, 0, 0, w, h, 0, 0, 16.0f / 1024, 16.0f / 1024);
        for (uint32_t i = 0; i < quad.nCount; ++i) quad.Vertices[i].color = 0xFFFF0000u;
        ui->AddBatchRenderData(&quad);
        ui->BeginAddRenderTargetQueue(target, 0, 0);
        ui->AddRenderTargetQueue(target, buffer);
        ui->EndAddRenderTargetQueue(target);
    }
    // A full-white 16 x 16 glyph at the top left of a font page.
    static void WhiteGlyph(SUiRenderer* ui, uint32_t page)
    {
        std::vector<uint16_t> glyph(16 * 16, 0xFFFF);
        ASSERT_EQ(ui->DrawBatchTexToFont(page, glyph.data(), 0, 0, 16, 16), 1);
    }
    // Frames drawn (presented) by n engine frames, each a frame gap of the clock later.
    uint64_t Presented(IGraphic* graphic, int n)
    {
        const uint64_t before = m_View.Layer().PresentCount();
        for (int i = 0; i < n; ++i) {
            SAdvanceTestMilliSecondes(SGraphic::FRAME_GAP_MS);
            graphic->Update();
        }
        return m_View.Layer().PresentCount() - before;
    }
    // The facade's table: the device the fixture names, stand-ins above the facade.
    SGraphicParts m_Parts = znvtest::StandInGraphicParts(nullptr);
};

TEST_F(UiRendererGlTest, AQueuedQuadShowsItsTextureWithinTwoEngineFrames)
{
    STexture* red = new STexture;
    red->SetName("ui_red");
    red->m_nWidth = red->m_nHeight = 2;
    red->m_nPixelFormat = 1;
    STextureData level;
    level.width = level.height = 2;
    for (int i = 0; i < 4; ++i) level.bytes.insert(level.bytes.end(), {0xFF, 0x00, 0x00, 0xFF});
    red->m_Mips.push_back(level);
    ASSERT_TRUE(znvtest::SaveResource(red));
    red->Release();

    RunFacade(
        [](IUiRenderer* ui) {
            const uint32_t texture = ui->NewTextureHandle(), buffer = ui->NewGeomeBufferID();
            EXPECT_EQ(ui->CreateTexture(texture, "ui_red.STexture", 0), 1);
            const SUiVertexRecord quad = UiGlQuad(buffer, texture, 100, 100, 300, 200);
            ui->AddBatchRenderData(&quad);
            ui->ClearRenderQueue();
            ui->AddRenderQueue(buffer);
            ui->DoRender();
        },
        2);
    const plat::Frame frame = m_View.Layer().LatestFrame();
    ASSERT_EQ(frame.width, 960);
    EXPECT_TRUE(Near(frame.PixelRGBA(200, 150), 255, 0, 0)) << std::hex << frame.PixelRGBA(200, 150) << "\n"
                                                             << m_Log.GetString();
    EXPECT_TRUE(Near(frame.PixelRGBA(105, 105), 255, 0, 0));
    EXPECT_TRUE(Near(frame.PixelRGBA(50, 150), 0, 0, 0));
    EXPECT_TRUE(Near(frame.PixelRGBA(350, 150), 0, 0, 0));
    EXPECT_TRUE(Near(frame.PixelRGBA(200, 250), 0, 0, 0));
}

TEST_F(UiRendererGlTest, AGlyphWrittenIntoAPageShowsThroughAQuad)
{
    RunFacade(
        [](IUiRenderer* ui) {
            const uint32_t page = ui->NewTextureHandle(), buffer = ui->NewGeomeBufferID();
            ui->CreateFontTexture(page);
            std::vector<uint16_t> glyph(16 * 16, 0xFFFF);  // full luminance and alpha
            EXPECT_EQ(ui->DrawBatchTexToFont(page, glyph.data(), 0, 0, 16, 16), 1);
            // The quad shows texels [0, 32): the glyph fills its top-left quarter.
            const SUiVertexRecord quad = UiGlQuad(buffer, page, 400, 300, 528, 428, 0, 0, 32.0f / 1024, 32.0f / 1024);
            ui->AddBatchRenderData(&quad);
            ui->AddRenderQueue(buffer);
            ui->DoRender();
        },
        2);
    const plat::Frame frame = m_View.Layer().LatestFrame();
    EXPECT_TRUE(Near(frame.PixelRGBA(430, 330), 255, 255, 255)) << std::hex << frame.PixelRGBA(430, 330) << "\n"
                                                                << m_Log.GetString();
    EXPECT_TRUE(Near(frame.PixelRGBA(500, 400), 0, 0, 0)) << std::hex << frame.PixelRGBA(500, 400);
}

TEST_F(UiRendererGlTest, AFloatingTextKeepsItsRedVertexColour)
{
    IGraphic* graphic = StartFacade(false);
    ASSERT_NE(graphic, nullptr) << m_Log.GetString();
    SUiRenderer* ui = static_cast<SUiRenderer*>(graphic->GetUiRenderer());
    ASSERT_NE(ui, nullptr);
    const int32_t nodeID = graphic->CreateAnimation(0);
    SSceneNode* node = SGraphic::Instance()->FindSceneNode(nodeID);
    ASSERT_NE(node, nullptr);
    node->SetNodeFlags(node->GetNodeFlags() | SSceneNode::NODE_FLAG_DRAWN);

    const uint32_t page = ui->NewTextureHandle(), text = ui->NewTextureHandle(), buffer = ui->NewGeomeBufferID();
    ASSERT_NO_FATAL_FAILURE(WhiteGlyph(ui, page));
    ASSERT_EQ(ui->CreateScenNodeInteractiveTexture(text, 100, 40, nodeID, 3), 1);
    QueueRedQuad(ui, text, page, buffer, 100, 40);
    for (int i = 0; i < 4; ++i) {
        SAdvanceTestMilliSecondes(SGraphic::FRAME_GAP_MS);
        graphic->Update();
    }
    SUiAttackInfoMaterial* t = ui->FindInteractive(text);
    ASSERT_NE(t, nullptr);
    ASSERT_GT(t->m_fScale, 0.2f);
    const plat::Frame frame = m_View.Layer().LatestFrame();
    const int x = static_cast<int>(t->m_fAnchorX), y = static_cast<int>(t->m_fAnchorY);
    EXPECT_TRUE(Near(frame.PixelRGBA(x, y), 255, 0, 0)) << std::hex << frame.PixelRGBA(x, y) << "\n"
                                                        << m_Log.GetString();
    EXPECT_TRUE(Near(frame.PixelRGBA(x, y + 60), 0, 0, 0));
    ui->Release();
    graphic->Release();
}

TEST_F(UiRendererGlTest, AHeadPlateKeepsItsRedVertexColour)
{
    IGraphic* graphic = StartFacade(false);
    ASSERT_NE(graphic, nullptr) << m_Log.GetString();
    SUiRenderer* ui = static_cast<SUiRenderer*>(graphic->GetUiRenderer());
    ASSERT_NE(ui, nullptr);
    SViewport* viewport = SGraphic::Instance()->GetMainViewport();
    viewport->m_Camera.SetPosition(SVector3(0, 0, 0));
    viewport->m_Camera.UpdateMatrices();
    SOctreeSceneManager scene;
    const int32_t nodeID = graphic->CreateAnimation(0);
    SSceneNode* node = SGraphic::Instance()->FindSceneNode(nodeID);
    ASSERT_NE(node, nullptr);
    node->SetNodeFlags(node->GetNodeFlags() | SSceneNode::NODE_FLAG_DRAWN);
    node->SetLocalBox(SBox(SVector3(-40, -200, -40), SVector3(40, -20, 40)));
    node->SetPosition(SVector3(0, 0, 1000));
    node->SetPlacedPosition(SVector3(0, 0, 1000));
    node->NotifyTransformChanged();
    node->SetCell(nullptr, &scene);

    const uint32_t page = ui->NewTextureHandle(), plate = ui->NewTextureHandle(), buffer = ui->NewGeomeBufferID();
    ASSERT_NO_FATAL_FAILURE(WhiteGlyph(ui, page));
    ASSERT_EQ(ui->CreateSceneNodeHeadTexture(plate, 120, 30, nodeID, 0, 3), 1);
    QueueRedQuad(ui, plate, page, buffer, 120, 30);

    SOpenGLES2Adapter* adapter = SOpenGLES2Adapter::Instance();
    ASSERT_NE(adapter, nullptr);
    const SRenderTargetDesc desc{0, 0, 0, 960, 640, 0, 1};
    IRenderInterface* render = adapter->BeginRender(desc);
    ASSERT_NE(render, nullptr);
    render->Clear(true, 0xFF000000u, true, 1.0f, false, 0);
    ui->RenderHeads(render, viewport);
    adapter->EndRender(render);
    adapter->Present(desc);
    ASSERT_EQ(ui->GetHeadFrame().size(), 1u);
    const SHeadInfoRenderElem& r = ui->GetHeadFrame()[0];
    EXPECT_NEAR(r.fScaleX, 1.0f, 1e-4f);
    const int x = static_cast<int>(r.fLeft + 60.0f * r.fScaleX), y = static_cast<int>(r.fTop + 15.0f * r.fScaleY);
    const plat::Frame frame = m_View.Layer().LatestFrame();
    EXPECT_TRUE(Near(frame.PixelRGBA(x, y), 255, 0, 0)) << std::hex << frame.PixelRGBA(x, y) << std::dec << " at " << x
                                                        << "," << y << "\n"
                                                        << m_Log.GetString();
    EXPECT_TRUE(Near(frame.PixelRGBA(x, y + 40), 0, 0, 0));
    node->SetCell(nullptr, nullptr);
    ui->Release();
    graphic->Release();
}

}  // namespace

namespace {

// A quad of one vertex colour.
SUiVertexRecord UiGlFlatQuad(uint32_t buffer, uint32_t texture, uint32_t argb, float x0, float y0, float x1, float y1)
{
    SUiVertexRecord r = UiGlQuad(buffer, texture, x0, y0, x1, y1);
    for (uint32_t i = 0; i < r.nCount; ++i) r.Vertices[i].color = argb;
    return r;
}

TEST_F(UiRendererGlTest, TrianglesWithoutATextureBlendTheirVertexColourAndUnboundHandlesHide)
{
    RunFacade(
        [](IUiRenderer* ui) {
            const uint32_t buffer = ui->NewGeomeBufferID();
            const SUiVertexRecord flat = UiGlFlatQuad(buffer, SUI_NO_TEXTURE, 0x80FFFFFFu, 100, 100, 300, 200);
            const SUiVertexRecord unbound = UiGlFlatQuad(buffer, ui->NewTextureHandle(), 0xFFFFFFFFu, 400, 100, 600, 200);
            ui->AddBatchRenderData(&flat);
            ui->AddBatchRenderData(&unbound);
            ui->ClearRenderQueue();
            ui->AddRenderQueue(buffer);
            ui->DoRender();
        },
        2);
    const plat::Frame frame = m_View.Layer().LatestFrame();
    ASSERT_EQ(frame.width, 960);
    EXPECT_TRUE(Near(frame.PixelRGBA(200, 150), 128, 128, 128)) << std::hex << frame.PixelRGBA(200, 150) << "\n"
                                                                 << m_Log.GetString();
    EXPECT_TRUE(Near(frame.PixelRGBA(500, 150), 0, 0, 0)) << std::hex << frame.PixelRGBA(500, 150);
}

// With a render thread the engine draws no frame in which nothing changed: the screen keeps the
// last one. A window change, a camera on its way, a playing effect and a wanted frame draw again.
TEST_F(UiRendererGlTest, AnUnchangedFrameIsNotDrawnAgainUntilSomethingChanges)
{
    IGraphic* graphic = StartQueuedFacade();
    ASSERT_NE(graphic, nullptr) << m_Log.GetString();
    IUiRenderer* ui = graphic->GetUiRenderer();
    ASSERT_NE(ui, nullptr);
    SGraphic* facade = SGraphic::Instance();
    plat::DrawableLayer& layer = m_View.Layer();
    const auto drawn = [&](int n) { return Presented(graphic, n); };
    const uint32_t window = ui->NewGeomeBufferID(), other = ui->NewGeomeBufferID();
    const SUiVertexRecord quad = UiGlFlatQuad(window, SUI_NO_TEXTURE, 0xFFFF0000u, 100, 100, 300, 200);
    ui->AddBatchRenderData(&quad);
    ui->AddRenderQueue(window);
    ui->DoRender();
    EXPECT_GE(drawn(8), 1u);
    EXPECT_TRUE(Near(layer.LatestFrame().PixelRGBA(200, 150), 255, 0, 0)) << m_Log.GetString();

    // Nothing changes: the frames run (the game's waits count them) and draw nothing.
    const uint64_t unchanged = facade->GetUnchangedFrames();
    EXPECT_EQ(drawn(10), 0u);
    EXPECT_EQ(facade->GetUnchangedFrames(), unchanged + 10);
    // The UI sends its frame again with nothing new, and lets go of a buffer it no longer shows.
    const uint32_t gone = ui->NewGeomeBufferID();
    const SUiVertexRecord hidden = UiGlFlatQuad(gone, SUI_NO_TEXTURE, 0xFF00FF00u, 0, 0, 50, 50);
    ui->AddBatchRenderData(&hidden);
    ui->DestoryGeomeBuffer(gone);
    ui->DoRender();
    EXPECT_EQ(drawn(3), 0u);

    // A window opens: drawn once its commands ran (at the end of the frame they came in), then
    // still again. The game changed what is drawn: the frame counts as prompted by it.
    const uint64_t promptedBefore = facade->GetPromptedFrames();
    const SUiVertexRecord second = UiGlFlatQuad(other, SUI_NO_TEXTURE, 0xFF0000FFu, 400, 100, 600, 200);
    ui->AddBatchRenderData(&second);
    ui->AddRenderQueue(other);
    ui->DoRender();
    EXPECT_GE(drawn(2), 1u);
    EXPECT_GT(facade->GetPromptedFrames(), promptedBefore);
    EXPECT_TRUE(Near(layer.LatestFrame().PixelRGBA(500, 150), 0, 0, 255)) << std::hex
                                                                          << layer.LatestFrame().PixelRGBA(500, 150);
    EXPECT_LE(drawn(10), uint64_t(SGraphic::QUIET_FRAMES_DRAWN) + 1);
    EXPECT_EQ(drawn(5), 0u);

    // The camera moves by itself (a follow camera easing in): every frame of the move draws, none
    // of them prompted by the game.
    SCamera* camera = facade->GetMainCamera();
    ASSERT_NE(camera, nullptr);
    const uint64_t promptedStill = facade->GetPromptedFrames();
    for (int i = 1; i <= 3; ++i) {
        camera->SetPosition(camera->GetPosition(0) + SVector3(10.0f, 0.0f, 0.0f));
        EXPECT_EQ(drawn(1), 1u) << "camera step " << i;
    }
    EXPECT_LE(drawn(10), uint64_t(SGraphic::QUIET_FRAMES_DRAWN));
    EXPECT_EQ(facade->GetPromptedFrames(), promptedStill);

    // An effect plays on a window: it keeps the frame rate until it goes.
    ui->AddRenderEffect(window, 7, 200.0f, 150.0f);
    ui->DoRender();
    EXPECT_EQ(drawn(1), 0u);
    const uint64_t promptedPlaying = facade->GetPromptedFrames();
    EXPECT_EQ(drawn(12), 12u);
    EXPECT_EQ(facade->GetPromptedFrames(), promptedPlaying) << "an effect that plays by itself";
    ui->RemoveRenderEffect(window);
    ui->DoRender();
    EXPECT_LE(drawn(10), uint64_t(SGraphic::QUIET_FRAMES_DRAWN) + 2);
    EXPECT_EQ(drawn(5), 0u);

    // A capture asks for a fresh frame.
    const uint64_t promptedWanted = facade->GetPromptedFrames();
    facade->RequestFrame();
    EXPECT_EQ(drawn(1), 1u);
    EXPECT_EQ(facade->GetPromptedFrames(), promptedWanted + 1);
    EXPECT_LE(drawn(10), uint64_t(SGraphic::QUIET_FRAMES_DRAWN));
    ui->Release();
    graphic->Release();
}

// With a map open the engine draws no frame while nothing in its scene plays or moves. A character
// that plays keeps the frame rate until it goes; a window change and a camera move draw again.
TEST_F(UiRendererGlTest, AStillMapIsNotDrawnAgainUntilSomethingInItPlaysOrTheUiOrTheCameraChanges)
{
    znvtest::NavFixture nav;
    znvtest::WriteFile("Map/field.Nav", znvtest::NavFileBytes(nav, 315));
    IGraphic* graphic = StartQueuedFacade();
    ASSERT_NE(graphic, nullptr) << m_Log.GetString();
    IUiRenderer* ui = graphic->GetUiRenderer();
    ASSERT_NE(ui, nullptr);
    SGraphic* facade = SGraphic::Instance();
    plat::DrawableLayer& layer = m_View.Layer();
    const auto drawn = [&](int n) { return Presented(graphic, n); };
    ASSERT_TRUE(graphic->OpenMap("field"));
    graphic->SwitchMap("field");
    for (int i = 0; i < 10 && (!facade->GetCurrentMapSlot().pScene || facade->GetPendingSwitch() != -1); ++i)
        drawn(1);
    SOctreeSceneManager* scene = facade->GetCurrentMapSlot().pScene;
    ASSERT_NE(scene, nullptr) << m_Log.GetString();
    // The map holds a lamp, half a world unit ahead of the camera.
    SCamera* camera = facade->GetMainCamera();
    ASSERT_NE(camera, nullptr);
    const SVector3 ahead = camera->GetPosition(0) + camera->GetDirection(0) * 600.0f;
    SLight* lamp = new SLight;
    lamp->SetID(SObject::NewObjectID());
    lamp->SetPosition(ahead);
    ASSERT_TRUE(scene->AddSceneNode(lamp));
    lamp->Release();
    EXPECT_GE(drawn(2), 1u);

    // Nothing plays: the frames run and draw nothing.
    EXPECT_LE(drawn(10), uint64_t(SGraphic::QUIET_FRAMES_DRAWN) + 1);
    const uint64_t unchanged = facade->GetUnchangedFrames();
    EXPECT_EQ(drawn(10), 0u);
    EXPECT_EQ(facade->GetUnchangedFrames(), unchanged + 10);
    EXPECT_FALSE(scene->IsAnimating());

    // A character comes into the map and plays: every frame draws while it is there.
    const int32_t hero = graphic->CreateAnimation(0);
    SVector3 logic;
    ASSERT_TRUE(facade->EngineToLogicPos(ahead, &logic));
    graphic->SetSceneNodePos(hero, SLogicVectorBase{int32_t(logic.x), int32_t(logic.y), int32_t(logic.z)});
    EXPECT_GE(drawn(2), 1u);
    ASSERT_NE(facade->FindSceneNode(hero), nullptr);
    ASSERT_EQ(scene, facade->FindSceneNode(hero)->GetScene());
    EXPECT_EQ(drawn(12), 12u);
    graphic->DestroySceneNode(hero);
    EXPECT_LE(drawn(10), uint64_t(SGraphic::QUIET_FRAMES_DRAWN) + 2);
    EXPECT_EQ(drawn(5), 0u);

    // A window opens over the map: drawn, then still again.
    const uint32_t window = ui->NewGeomeBufferID();
    const SUiVertexRecord quad = UiGlFlatQuad(window, SUI_NO_TEXTURE, 0xFFFF0000u, 100, 100, 300, 200);
    ui->AddBatchRenderData(&quad);
    ui->AddRenderQueue(window);
    ui->DoRender();
    EXPECT_GE(drawn(2), 1u);
    EXPECT_TRUE(Near(layer.LatestFrame().PixelRGBA(200, 150), 255, 0, 0)) << m_Log.GetString();
    EXPECT_LE(drawn(10), uint64_t(SGraphic::QUIET_FRAMES_DRAWN) + 1);
    EXPECT_EQ(drawn(5), 0u);

    // The camera moves by itself: every frame of the move draws.
    for (int i = 1; i <= 3; ++i) {
        camera->SetPosition(camera->GetPosition(0) + SVector3(10.0f, 0.0f, 0.0f));
        EXPECT_EQ(drawn(1), 1u) << "camera step " << i;
    }
    EXPECT_LE(drawn(10), uint64_t(SGraphic::QUIET_FRAMES_DRAWN));
    EXPECT_EQ(drawn(5), 0u);
    ui->Release();
    graphic->Release();
}

}  // namespace
