// The selection tracker drawn through the bridge and the engine's UI renderer on Mesa; the frame
// is kept as a PNG in the test's working folder for a person to look at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "engine/gles2/ui_renderer.h"
#include "engine/graphic/graphic.h"
#include "system/time.h"
#include "tests/engine/gles2/gles2_fixture.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/png_writer.h"
#include "tests/support/zgui_test_kit.h"
#include "ui/gameui/bridge/select_tracker.h"
#include "ui/gameui/bridge/zgui_renderer.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"

namespace {

using gles2test::AdapterFixture;
using gles2test::Near;

// A line on a pixel edge lights the pixel on one side of it, as the rasteriser decides.
bool WhiteAround(const plat::Frame& frame, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (Near(frame.PixelRGBA(x + dx, y + dy), 255, 255, 255)) return true;
    return false;
}

class BridgeGlTest : public AdapterFixture {
protected:
    void SetUp() override
    {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        m_OutputDir = cwd;
        m_bInit = false;
        AdapterFixture::SetUp();
        // The facade makes its own adapter.
        m_pAdapter->Release();
        m_pAdapter = nullptr;
        SSetTestMilliSecondes(1000);
    }
    void TearDown() override
    {
        SClearTestMilliSecondes();
        AdapterFixture::TearDown();
    }

    // A facade drawing 960 x 640 into the fixture's view, with its render thread's command rings
    // when multiThread is set; null when it cannot start.
    IGraphic* StartFacade(int32_t multiThread)
    {
        IGraphic* graphic = SCreateGraphic(&m_Log, m_Parts);
        if (!graphic) return nullptr;
        SGraphicInitParam p;
        p.pRenderView = &m_View;
        p.nWidth = 960;
        p.nHeight = 640;
        p.nMultiThread = multiThread;
        if (graphic->Init(p)) return graphic;
        graphic->Release();
        return nullptr;
    }

    std::string m_OutputDir;
    // The facade's table as the program fills it, on Mesa.
    SGraphicParts m_Parts = znvtest::EngineGraphicParts(&SCreateOpenGLES2Adapter);
};

TEST_F(BridgeGlTest, TheTrackerOutlineShowsOverAClearedFrame)
{
    IGraphic* graphic = StartFacade(0);
    ASSERT_NE(graphic, nullptr) << m_Log.GetString();
    IUiRenderer* ui = graphic->GetUiRenderer();
    ASSERT_NE(ui, nullptr);
    {
        ZGUI::SZGUIRenderer renderer(ui);
        renderer.setDisplaySize(ZGUI::Size(960, 640));
        zgui_test::CapturingLogger log;
        ZGUI::System& system =
            ZGUI::System::create(renderer, nullptr, nullptr, nullptr, nullptr, "", "", nullptr, nullptr, nullptr);
        system.setLogSink(&log);
        SUISelectTracker tracker;
        const SSelectRect zero{0, 0, 0, 0}, box{10, 110, 20, 70};
        tracker.SetRects(box, zero, zero, zero, zero, zero, zero, zero, zero);
        renderer.beginRendering();
        EXPECT_EQ(tracker.Render(), 1);
        renderer.endRendering();
        for (int i = 0; i < 2; ++i) {
            SAdvanceTestMilliSecondes(SGraphic::FRAME_GAP_MS);
            graphic->Update();
        }
        tracker.Release();
        ZGUI::System::destroy();
    }
    const plat::Frame frame = m_View.Layer().LatestFrame();
    ASSERT_EQ(frame.width, 960);
    const std::string png = m_OutputDir + "/bridge_tracker_frame.png";
    EXPECT_TRUE(znvtest::WritePng(png, frame.width, frame.height, frame.rgba)) << png;
    std::cout << "frame written to " << png << "\n";
    const uint32_t background = frame.PixelRGBA(60, 45);
    EXPECT_FALSE(Near(background, 255, 255, 255)) << std::hex << background;
    EXPECT_EQ(frame.PixelRGBA(300, 300), background);
    EXPECT_TRUE(WhiteAround(frame, 10, 45)) << m_Log.GetString();
    EXPECT_TRUE(WhiteAround(frame, 60, 20));
    EXPECT_TRUE(WhiteAround(frame, 110, 45));
    EXPECT_TRUE(WhiteAround(frame, 60, 70));
    EXPECT_FALSE(WhiteAround(frame, 60, 30));
    ui->Release();
    graphic->Release();
}

// The UI's beat ends each frame through the bridge even when nothing in it changed: such a frame
// sends the render thread nothing (a command is what wakes it), a changed one still does.
TEST_F(BridgeGlTest, AnUnchangedUiFrameSendsTheRenderThreadNothingAndAChangedOneDoes)
{
    IGraphic* graphic = StartFacade(1);
    ASSERT_NE(graphic, nullptr) << m_Log.GetString();
    SGraphic* facade = SGraphic::Instance();
    ASSERT_NE(facade, nullptr);
    IUiRenderer* ui = graphic->GetUiRenderer();
    ASSERT_NE(ui, nullptr);
    const auto sent = [&] { return facade->GetCommandRing().GetWrittenCount(); };
    // The engine frames of a beat, each a frame gap of the clock later; frames presented.
    const auto frames = [&](int n) {
        const uint64_t before = m_View.Layer().PresentCount();
        for (int i = 0; i < n; ++i) {
            SAdvanceTestMilliSecondes(SGraphic::FRAME_GAP_MS);
            graphic->Update();
        }
        return m_View.Layer().PresentCount() - before;
    };
    {
        ZGUI::SZGUIRenderer renderer(ui);
        renderer.setDisplaySize(ZGUI::Size(960, 640));
        zgui_test::CapturingLogger log;
        ZGUI::System& system =
            ZGUI::System::create(renderer, nullptr, nullptr, nullptr, nullptr, "", "", nullptr, nullptr, nullptr);
        system.setLogSink(&log);
        zgui_test::registerTestWindowRenderers();
        ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
        ZGUI::Window* sheet = wm.createWindow("DefaultWindow", "Sheet");
        sheet->setArea(ZGUI::UDim(0, 0), ZGUI::UDim(0, 0), ZGUI::UDim(1, 0), ZGUI::UDim(1, 0));
        system.setGUISheet(sheet);
        ZGUI::Window* box = wm.createWindow("ZGUI/FrameWindow", "Box");
        box->setArea(ZGUI::UDim(0, 100), ZGUI::UDim(0, 100), ZGUI::UDim(0, 200), ZGUI::UDim(0, 100));
        sheet->addChildWindow(box);
        box->setWindowRenderer("Test/Frame");

        system.renderGUI();
        EXPECT_GE(frames(8), 1u);
        EXPECT_TRUE(Near(m_View.Layer().LatestFrame().PixelRGBA(200, 150), 255, 255, 255)) << m_Log.GetString();

        // Beats with nothing changed: no command, and the frames that still run draw nothing.
        const uint64_t still = sent();
        for (int beat = 0; beat < 5; ++beat) {
            system.injectTimePulse(0.1f);
            system.renderGUI();
            EXPECT_EQ(sent(), still) << "beat " << beat;
            EXPECT_EQ(frames(4), 0u) << "beat " << beat;
        }

        // A window closes: its beat sends the change and the picture follows.
        box->setVisible(false);
        system.injectTimePulse(0.1f);
        system.renderGUI();
        EXPECT_GT(sent(), still);
        EXPECT_GE(frames(2), 1u);
        EXPECT_FALSE(Near(m_View.Layer().LatestFrame().PixelRGBA(200, 150), 255, 255, 255));
        frames(10);
        const uint64_t closed = sent();
        system.renderGUI();
        EXPECT_EQ(sent(), closed);
        ZGUI::System::destroy();
    }
    ui->Release();
    graphic->Release();
}

}  // namespace
