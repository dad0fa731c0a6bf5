// The start-up logo drawn by the UI manager through the engine's UI renderer on Mesa: the first
// logo's colour at its centre, the clear colour outside, the second logo's colour after the
// switch. The frames are kept as PNG files in the test's working folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <iostream>
#include <string>

#include "engine/gles2/ui_renderer.h"
#include "engine/graphic/graphic.h"
#include "system/time.h"
#include "tests/engine/gles2/gles2_fixture.h"
#include "tests/support/png_writer.h"
#include "tests/support/ui_manager_kit.h"
#include "ui/gameui/ui_manager.h"

namespace {

using gles2test::AdapterFixture;

bool Close(uint32_t rgba, uint32_t rgb)
{
    const int r = int((rgba >> 24) & 0xFF), g = int((rgba >> 16) & 0xFF), b = int((rgba >> 8) & 0xFF);
    const int er = int((rgb >> 16) & 0xFF), eg = int((rgb >> 8) & 0xFF), eb = int(rgb & 0xFF);
    return std::abs(r - er) <= 8 && std::abs(g - eg) <= 8 && std::abs(b - eb) <= 8;
}

class LogoFrameGlTest : public AdapterFixture {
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
    plat::Frame Present(IGraphic* graphic, const char* name)
    {
        for (int i = 0; i < 2; ++i) {
            SAdvanceTestMilliSecondes(SGraphic::FRAME_GAP_MS);
            graphic->Update();
        }
        plat::Frame frame = m_View.Layer().LatestFrame();
        const std::string png = m_OutputDir + "/" + name;
        EXPECT_TRUE(znvtest::WritePng(png, frame.width, frame.height, frame.rgba)) << png;
        std::cout << "frame written to " << png << "\n";
        return frame;
    }

    std::string m_OutputDir;
};

TEST_F(LogoFrameGlTest, FirstLogoThenSecondLogoOverTheClearColour)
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
        mgr.ShowLogo();
        mgr.Update(0.01f);
        mgr.Render();
        const plat::Frame first = Present(graphic, "ui_logo_first.png");
        ASSERT_EQ(first.width, 960);
        EXPECT_TRUE(Close(first.PixelRGBA(115, 528), SSampleUiFirstLogoColour()))
            << std::hex << first.PixelRGBA(115, 528) << "\n" << log.GetString() << m_Log.GetString();
        EXPECT_FALSE(Close(first.PixelRGBA(40, 40), SSampleUiFirstLogoColour())) << std::hex << first.PixelRGBA(40, 40);

        mgr.SwitchLogo();
        mgr.Update(1.0f);
        mgr.Render();
        const plat::Frame second = Present(graphic, "ui_logo_second.png");
        EXPECT_TRUE(Close(second.PixelRGBA(115, 528), SSampleUiSecondLogoColour()))
            << std::hex << second.PixelRGBA(115, 528);
        EXPECT_EQ(second.PixelRGBA(40, 40), first.PixelRGBA(40, 40));
    }
    ui->Release();
    graphic->Release();
}

}  // namespace
