// The sample login layout's account box drawn by the UI manager through the engine's UI renderer
// on Mesa: its text area holds no ink before typing and ink after. The frames are kept as PNG
// files in the test's working folder.
#include <gtest/gtest.h>
#include <unistd.h>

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
#include "ui/gameui/widgets/edit_box.h"
#include "zgui/ZGUISystem.h"
#include "zgui/ZGUIWindowManager.h"

namespace {

using gles2test::AdapterFixture;

// Pixels of [x0, x1) x [y0, y1) whose colour differs from the background's.
int EditInkIn(const plat::Frame& f, int x0, int y0, int x1, int y1, uint32_t background)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if ((f.PixelRGBA(x, y) | 0xFFu) != (background | 0xFFu))
                ++n;
    return n;
}

class LoginEditBoxGlTest : public AdapterFixture {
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

TEST_F(LoginEditBoxGlTest, TypedTextInksTheTextArea)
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
        auto* box = dynamic_cast<ZGUI::SEditBox*>(ZGUI::WindowManager::getSingleton().getWindow("login_account"));
        ASSERT_NE(box, nullptr);

        auto frame = [&](const char* name) {
            mgr.Update(0.01f);
            mgr.Render();
            for (int i = 0; i < 2; ++i) {
                SAdvanceTestMilliSecondes(SGraphic::FRAME_GAP_MS);
                graphic->Update();
            }
            plat::Frame f = m_View.Layer().LatestFrame();
            const std::string png = m_OutputDir + "/" + name;
            EXPECT_TRUE(znvtest::WritePng(png, f.width, f.height, f.rgba)) << png;
            std::cout << "frame written to " << png << "\n";
            return f;
        };
        // The box stands at (288, 288) - (672, 352); its text area is inset by 6 pixels.
        const int x0 = 294, y0 = 294, x1 = 666, y1 = 346;
        const plat::Frame before = frame("ui_login_edit_empty.png");
        ASSERT_EQ(before.width, 960);
        const uint32_t background = before.PixelRGBA(40, 40);
        EXPECT_EQ(EditInkIn(before, x0, y0, x1, y1, background), 0);

        // A tap in the box's middle, then two typed characters, as the shell injects them.
        mgr.InjectTouchInput(2, 1, 480, 320, 0, 0);
        mgr.InjectTouchInput(1, 1, 480, 320, 0, 0);
        ASSERT_TRUE(box->hasInputFocus()) << log.GetString();
        mgr.InjectKeyInput(2, 'h');
        mgr.InjectKeyInput(2, 'i');
        ASSERT_EQ(box->GetUtf8Text(), "hi");
        const plat::Frame after = frame("ui_login_edit_typed.png");
        EXPECT_GT(EditInkIn(after, x0, y0, x1, y1, background), 20) << log.GetString();
    }
    ui->Release();
    graphic->Release();
}

}  // namespace
