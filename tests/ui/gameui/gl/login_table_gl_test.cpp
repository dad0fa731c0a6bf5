// The sample login layout's table drawn by the UI manager through the engine's UI renderer on
// Mesa: a tap selects the second line, whose left border then shows the selection frame's image
// and the first line's does not. The frame is kept as a PNG file in the test's working folder.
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
#include "ui/gameui/widgets/table.h"
#include "zgui/ZGUISystem.h"
#include "zgui/ZGUIWindowManager.h"

namespace {

using gles2test::AdapterFixture;

bool NearTableColour(uint32_t rgba, uint32_t rgb)
{
    const int r = int((rgba >> 24) & 0xFF), g = int((rgba >> 16) & 0xFF), b = int((rgba >> 8) & 0xFF);
    const int er = int((rgb >> 16) & 0xFF), eg = int((rgb >> 8) & 0xFF), eb = int(rgb & 0xFF);
    return std::abs(r - er) <= 8 && std::abs(g - eg) <= 8 && std::abs(b - eb) <= 8;
}

class LoginTableGlTest : public AdapterFixture {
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

TEST_F(LoginTableGlTest, TheTappedLineShowsTheSelectionFrameOnItsLeftBorder)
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
        auto* table = dynamic_cast<ZGUI::STable*>(ZGUI::WindowManager::getSingleton().getWindow("login_servers"));
        ASSERT_NE(table, nullptr);
        const char* cells[3][2] = {{"North", "busy"}, {"South", "free"}, {"East", "full"}};
        for (auto& row : cells) {
            ZGUI::STableLine* line = table->AddLine();
            table->SetItem(ZGUI::CreateTableTextItem(row[0]), line, 0);
            table->SetItem(ZGUI::CreateTableTextItem(row[1]), line, 1);
        }

        // The table's place on the 960 x 640 screen comes from the layout; its lines are 40 high
        // in the layout, in pixels as the layout scale makes them.
        const ZGUI::Vector2 at = table->getScreenPosition();
        const int tx = int(at.d_x + 0.5f), ty = int(at.d_y + 0.5f);
        const int lh = int(table->GetLineAbsHeight());
        ASSERT_GT(lh, 10);
        mgr.InjectTouchInput(2, 1, tx + 100, ty + lh + lh / 2, 0, 0);
        mgr.InjectTouchInput(1, 1, tx + 100, ty + lh + lh / 2, 0, 0);
        ASSERT_EQ(table->GetSelectedLine(), table->GetLineAtIdx(1));

        mgr.Update(0.01f);
        mgr.Render();
        for (int i = 0; i < 2; ++i) {
            SAdvanceTestMilliSecondes(SGraphic::FRAME_GAP_MS);
            graphic->Update();
        }
        const plat::Frame frame = m_View.Layer().LatestFrame();
        const std::string png = m_OutputDir + "/ui_login_table.png";
        EXPECT_TRUE(znvtest::WritePng(png, frame.width, frame.height, frame.rgba)) << png;
        std::cout << "frame written to " << png << "\n";
        ASSERT_EQ(frame.width, 960);

        const uint32_t frameColour = SSampleUiSecondLogoColour();
        for (int y : {lh + 2, lh + lh / 2, 2 * lh - 2})
            EXPECT_TRUE(NearTableColour(frame.PixelRGBA(tx + 3, ty + y), frameColour))
                << y << " " << std::hex << frame.PixelRGBA(tx + 3, ty + y) << "\n"
                << log.GetString();
        for (int y : {2, lh / 2, lh - 2, 2 * lh + 2, 2 * lh + lh / 2})
            EXPECT_FALSE(NearTableColour(frame.PixelRGBA(tx + 3, ty + y), frameColour)) << y;
        // The right border too, and nothing of the frame inside the line.
        EXPECT_TRUE(NearTableColour(frame.PixelRGBA(tx + 384 - 3, ty + lh + lh / 2), frameColour));
        EXPECT_FALSE(NearTableColour(frame.PixelRGBA(tx + 20, ty + lh + lh / 2), frameColour));
    }
    ui->Release();
    graphic->Release();
}

}  // namespace
