// The facade end to end on Mesa: a map opened and switched to, a node that shows the checker
// texture at a logic position, and the drawn frame read back at the node's screen point.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "base/output.h"
#include "engine/core/frustum.h"
#include "engine/core/graphic_log.h"
#include "engine/core/navigation.h"
#include "engine/core/scene_node.h"
#include "engine/gles2/opengles2_adapter.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/texture.h"
#include "platform/eagl.h"
#include "platform/view.h"
#include "system/time.h"
#include "tests/engine/gles2/gles2_fixture.h"
#include "tests/support/graphic_parts_kit.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/facade_test_kit.h"

namespace {

using gles2test::Near;
using gles2test::TexVertex;
using gles2test::TexVertexStream;

// The fixture checker: white where x + y is even, black elsewhere.
uint8_t FacadeCheckerValue(int x, int y) { return (x + y) % 2 == 0 ? 0xFF : 0x00; }

// A square of the checker facing the camera, centred on the node.
class SCheckerNode : public SSceneNode {
public:
    static constexpr float HALF = 100.0f;

    explicit SCheckerNode(STexture* texture) : m_pTexture(texture)
    {
        m_pTexture->AddRef();
        LocalBoxExpand(SVector3(-HALF, -HALF, -HALF));
        LocalBoxExpand(SVector3(HALF, HALF, HALF));
    }
    ~SCheckerNode() override { m_pTexture->Release(); }

    // The world point shown by the centre of texel (x, y) as last drawn.
    SVector3 TexelCentre(int x, int y) const
    {
        const float u = (float(x) + 0.5f) / 4.0f, v = (float(y) + 0.5f) / 4.0f;
        return m_Corner + m_Right * (2.0f * HALF * u) - m_Up * (2.0f * HALF * v);
    }
    int Draws() const { return m_nDraws; }

    void Render(IRenderInterface* ri, SViewport* viewport) override
    {
        const SCamera& camera = viewport->m_Camera;
        m_Right = camera.GetRight(0);
        m_Up = camera.GetUp(0);
        const SVector3 c = GetPosition();
        m_Corner = c - m_Right * HALF + m_Up * HALF;
        const SVector3 r = m_Right * (2.0f * HALF), d = m_Up * (-2.0f * HALF);
        const SVector3 p[4] = {m_Corner, m_Corner + r, m_Corner + d, m_Corner + r + d};
        m_Quad.GetArray() = {{p[0].x, p[0].y, p[0].z, 0, 0},
                             {p[1].x, p[1].y, p[1].z, 1, 0},
                             {p[2].x, p[2].y, p[2].z, 0, 1},
                             {p[3].x, p[3].y, p[3].z, 1, 1}};
        m_Quad.IncRevision();
        ri->SetTransform(0, SMatrix4());
        ri->SetCullMode(0);
        if (ri->SetVertexStream(4, &m_Quad) && ri->SetMaterial(m_pTexture) && ri->DrawPrimitive(4, 0, 2, 0))
            ++m_nDraws;
    }

private:
    STexture* m_pTexture;
    TexVertexStream m_Quad;
    SVector3 m_Corner, m_Right, m_Up;
    int m_nDraws = 0;
};

IAdapter* CreateMesaAdapter() { return SOpenGLES2Adapter::Create(); }

class FacadeGlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        m_OldCwd = cwd;
        ASSERT_EQ(0, chdir(m_Root.path().c_str()));
        SSetGraphicLog(&m_Log);
        plat::Screen screen;
        screen.scale = 2.0f;
        screen.applicationFrame = plat::Rect{0, 0, 480, 320};
        plat::SetMainScreen(&screen);
        m_Parts.pfnCreateAdapter = &CreateMesaAdapter;
        SSetTestMilliSecondes(m_Now);
        znvtest::SetTestMapLoadsAtOnce(false);
    }
    void TearDown() override
    {
        znvtest::SetTestMapLoadsAtOnce(true);
        SClearTestMilliSecondes();
        plat::SetMainScreen(nullptr);
        SSetGraphicLog(nullptr);
        ASSERT_EQ(0, chdir(m_OldCwd.c_str()));
    }
    void Frame(SGraphic& g)
    {
        m_Now += 40;
        SSetTestMilliSecondes(m_Now);
        g.Update();
    }
    // The map "field" by its navigation (a box of 10000 units around the origin), and a checker
    // texture marked loaded that the caller releases.
    static STexture* WriteFieldAndChecker()
    {
        znvtest::NavFixture nav;
        znvtest::WriteFile("Map/field.Nav", znvtest::NavFileBytes(nav, 315));
        STexture* checker = znvtest::MakeCheckerTexture("checker");
        checker->SetLoaded(true);
        return checker;
    }
    // The facade started into the 960 x 640 view, "field" opened and switched to, one frame on.
    void StartOnField(SGraphic& g)
    {
        SGraphicInitParam p;
        p.pRenderView = &m_View;
        p.nWidth = 960;
        p.nHeight = 640;
        ASSERT_TRUE(g.Init(p)) << m_Log.GetString();
        ASSERT_TRUE(g.OpenMap("field"));
        g.SwitchMap("field");
        Frame(g);
    }
    // A checker node registered with the facade, which holds it; null when it is refused.
    static SCheckerNode* RegisterChecker(SGraphic& g, STexture* checker)
    {
        SCheckerNode* node = new SCheckerNode(checker);
        node->SetID(SObject::NewObjectID());
        const bool registered = g.RegisterSceneNode(node) != 0;
        node->Release();
        return registered ? node : nullptr;
    }
    // The logic position 600 units in front of the camera.
    static void AheadOfCamera(SGraphic& g, SLogicVectorBase* at)
    {
        SCamera* camera = g.GetMainCamera();
        const SVector3 ahead = camera->GetPosition(0) + camera->GetDirection(0) * 600.0f;
        SVector3 logic;
        ASSERT_TRUE(g.EngineToLogicPos(ahead, &logic));
        *at = SLogicVectorBase{int32_t(logic.x), int32_t(logic.y), int32_t(logic.z)};
    }

    znvtest::TempDir m_Root;
    std::string m_OldCwd;
    SStrOutput m_Log;
    plat::GameView m_View{2.0f};
    uint32_t m_Now = 1000;
    // The facade's table: the device the fixture names, stand-ins above the facade.
    SGraphicParts m_Parts = znvtest::StandInGraphicParts(nullptr);
};

TEST_F(FacadeGlTest, NodeOnASwitchedMapShowsItsTexelsAtItsScreenPoint)
{
    STexture* checker = WriteFieldAndChecker();
    {
        SGraphic g(m_Parts);
        ASSERT_NO_FATAL_FAILURE(StartOnField(g));
        ASSERT_EQ(0, g.GetPendingSwitch());  // the map is still loading

        // The node waits outside any scene until the map is there.
        SCheckerNode* node = RegisterChecker(g, checker);
        ASSERT_NE(node, nullptr);
        // Half a world unit in front of the camera, given as a logic position.
        SLogicVectorBase at{};
        ASSERT_NO_FATAL_FAILURE(AheadOfCamera(g, &at));
        g.SetSceneNodePos(node->GetID(), at);
        Frame(g);
        EXPECT_EQ(nullptr, node->GetScene());

        g.GetMapSlot(0).pMap->SetLoaded(true);
        Frame(g);
        ASSERT_EQ(-1, g.GetPendingSwitch());
        ASSERT_EQ(g.GetMapSlot(0).pScene, node->GetScene());
        const SLogicVectorBase placed = g.GetSceneNodeLogicPos(g.GetNodeHandle(node->GetID()));
        EXPECT_EQ(at.x, placed.x);
        EXPECT_EQ(at.y, placed.y);
        Frame(g);
        ASSERT_GT(node->Draws(), 0) << m_Log.GetString();

        const plat::Frame frame = m_View.Layer().LatestFrame();
        for (int t = 0; t < 4; ++t) {
            const int tx = t, ty = t == 3 ? 0 : t % 2;
            const SVector3 s = SViewport::WorldToScreen(g.GetMainViewport(), node->TexelCentre(tx, ty));
            const uint8_t want = FacadeCheckerValue(tx, ty);
            const uint32_t got = frame.PixelRGBA(int(s.x), int(s.y));
            EXPECT_TRUE(Near(got, want, want, want))
                << std::hex << got << " texel " << tx << "," << ty << " at " << std::dec << s.x << "," << s.y;
        }
    }
    checker->Release();
}

// A frame with nothing to draw shows a cleared screen, not the frame before it.
TEST_F(FacadeGlTest, FrameWithoutSceneAfterOneWithContentIsCleared)
{
    STexture* checker = WriteFieldAndChecker();
    {
        SGraphic g(m_Parts);
        ASSERT_NO_FATAL_FAILURE(StartOnField(g));

        SCheckerNode* node = RegisterChecker(g, checker);
        ASSERT_NE(node, nullptr);
        SLogicVectorBase at{};
        ASSERT_NO_FATAL_FAILURE(AheadOfCamera(g, &at));
        g.SetSceneNodePos(node->GetID(), at);
        Frame(g);
        g.GetMapSlot(0).pMap->SetLoaded(true);
        Frame(g);
        ASSERT_EQ(g.GetMapSlot(0).pScene, node->GetScene());
        Frame(g);
        ASSERT_GT(node->Draws(), 0) << m_Log.GetString();
        const SVector3 white = SViewport::WorldToScreen(g.GetMainViewport(), node->TexelCentre(0, 0));
        const plat::Frame drawn = m_View.Layer().LatestFrame();
        ASSERT_TRUE(Near(drawn.PixelRGBA(int(white.x), int(white.y)), 0xFF, 0xFF, 0xFF));

        g.CloseMap("field");
        Frame(g);
        const plat::Frame empty = m_View.Layer().LatestFrame();
        ASSERT_GT(empty.serial, drawn.serial);
        int lit = 0;
        for (int y = 0; y < empty.height; ++y)
            for (int x = 0; x < empty.width; ++x)
                if (!Near(empty.PixelRGBA(x, y), 0, 0, 0)) ++lit;
        EXPECT_EQ(0, lit) << "at the white texel: " << std::hex << empty.PixelRGBA(int(white.x), int(white.y));
    }
    checker->Release();
}

}  // namespace
