// The sample login layout's rich-text label drawn by the UI manager through the engine's UI
// renderer on Mesa: the picture shows the imageset's colour, the text band holds ink and the band
// below it none. The frame is kept as a PNG file in the test's working folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "engine/gles2/ui_renderer.h"
#include "engine/graphic/graphic.h"
#include "system/time.h"
#include "tests/engine/gles2/gles2_fixture.h"
#include "tests/support/png_writer.h"
#include "tests/support/ui_manager_kit.h"
#include "ui/gameui/ui_manager.h"
#include "ui/gameui/widgets/lable.h"
#include "zgui/ZGUISystem.h"
#include "zgui/ZGUIWindowManager.h"

namespace {

using gles2test::AdapterFixture;

bool NearColour(uint32_t rgba, uint32_t rgb)
{
    const int r = int((rgba >> 24) & 0xFF), g = int((rgba >> 16) & 0xFF), b = int((rgba >> 8) & 0xFF);
    const int er = int((rgb >> 16) & 0xFF), eg = int((rgb >> 8) & 0xFF), eb = int(rgb & 0xFF);
    return std::abs(r - er) <= 8 && std::abs(g - eg) <= 8 && std::abs(b - eb) <= 8;
}

// Pixels of [x0, x1) x [y0, y1) whose colour differs from the background's.
int InkIn(const plat::Frame& f, int x0, int y0, int x1, int y1, uint32_t background)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if ((f.PixelRGBA(x, y) | 0xFFu) != (background | 0xFFu))
                ++n;
    return n;
}

class LoginLableGlTest : public AdapterFixture {
protected:
    void SetUp() override
    {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        m_OutputDir = cwd;
        AdapterFixture::SetUp();
        m_pAdapter->Release();
        m_pAdapter = nullptr;
        SSetAdapterCreator(&SCreateOpenGLES2Adapter);
        SSetUiRendererCreator(&SCreateUiRendererObject);
        SSetTestMilliSecondes(1000);
    }
    void TearDown() override
    {
        SClearTestMilliSecondes();
        SSetUiRendererCreator(nullptr);
        SSetAdapterCreator(nullptr);
        AdapterFixture::TearDown();
    }

    std::string m_OutputDir;
};

TEST_F(LoginLableGlTest, PictureColourAndTextInkInTheLabelOnly)
{
    znvtest::UiDataRoot root;
    ASSERT_TRUE(root.Written());
    IGraphic* graphic = SCreateGraphic(&m_Log);
    ASSERT_NE(graphic, nullptr);
    SGraphicInitParam p;
    p.pRenderView = &m_View;
    p.nWidth = 960;
    p.nHeight = 640;
    ASSERT_TRUE(graphic->Init(p)) << m_Log.GetString();
    IUiRenderer* ui = graphic->GetUiRenderer();
    ASSERT_NE(ui, nullptr);
    SStrOutput log;
    {
        SUIManager mgr;
        ASSERT_TRUE(mgr.Init(&log, ui, root.Lua(), 0, graphic, nullptr, 960, 640, "", nullptr, nullptr, 0, 0, 1))
            << log.GetString();
        mgr.SetResLang("UTF-8");
        mgr.SetDisplaySize(960, 640, 0);
        mgr.CreateRootSheet(1);
        ZGUI::Window* sheet = ZGUI::System::getSingleton().getGUISheet();
        ASSERT_NE(sheet, nullptr);
        ZGUI::Window* login = ZGUI::WindowManager::getSingleton().loadWindowLayout("login.layout");
        ASSERT_NE(login, nullptr) << log.GetString();
        sheet->addChildWindow(login);
        auto* lable = dynamic_cast<ZGUI::SLable*>(ZGUI::WindowManager::getSingleton().getWindow("login_notice"));
        ASSERT_NE(lable, nullptr);
        ASSERT_TRUE(lable->IsUsingLayout());
        std::vector<SLOElemInfo> elems;
        lable->GetLayout()->GetElemInfos(elems);
        ASSERT_EQ(elems.size(), 3u);
        const SLORect pic = elems.back().m_Rect;
        const SLORect line = elems.front().m_LineRect;
        ASSERT_EQ(pic.w, 24);

        mgr.Update(0.01f);
        mgr.Render();
        for (int i = 0; i < 2; ++i) {
            SAdvanceTestMilliSecondes(SGraphic::FRAME_GAP_MS);
            graphic->Update();
        }
        const plat::Frame frame = m_View.Layer().LatestFrame();
        const std::string png = m_OutputDir + "/ui_login_lable.png";
        EXPECT_TRUE(znvtest::WritePng(png, frame.width, frame.height, frame.rgba)) << png;
        std::cout << "frame written to " << png << "\n";
        ASSERT_EQ(frame.width, 960);

        // The label stands at (288, 128) on the 960 x 640 screen.
        const int lx = 288, ly = 128;
        const uint32_t background = frame.PixelRGBA(40, 40);
        EXPECT_TRUE(NearColour(frame.PixelRGBA(lx + pic.x + pic.w / 2, ly + pic.y + pic.h / 2),
                               SSampleUiFirstLogoColour()))
            << std::hex << frame.PixelRGBA(lx + pic.x + pic.w / 2, ly + pic.y + pic.h / 2) << "\n"
            << log.GetString();
        EXPECT_GT(InkIn(frame, lx, ly + line.y, lx + pic.x, ly + line.y + line.h, background), 20);
        EXPECT_EQ(InkIn(frame, lx, ly + line.y + line.h + 4, lx + 384, ly + 128, background), 0);
    }
    ui->Release();
    graphic->Release();
}

}  // namespace
