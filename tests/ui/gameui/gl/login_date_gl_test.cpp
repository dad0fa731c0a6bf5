// The sample login layout's calendar drawn by the UI manager through the engine's UI renderer on
// Mesa, in UTC: the marked day's cell shows the mark image over the month image, an unmarked
// later day only the month image. The frame is kept as a PNG file in the test's working folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>

#include "engine/gles2/ui_renderer.h"
#include "engine/graphic/graphic.h"
#include "system/time.h"
#include "tests/engine/gles2/gles2_fixture.h"
#include "tests/support/png_writer.h"
#include "tests/support/ui_manager_kit.h"
#include "ui/gameui/ui_manager.h"
#include "ui/gameui/widgets/date.h"
#include "zgui/ZGUISystem.h"
#include "zgui/ZGUIWindowManager.h"

namespace {

using gles2test::AdapterFixture;

uint32_t DateRgb(uint32_t rgba) { return rgba >> 8; }

bool DateNear(uint32_t rgba, uint32_t rgb, int tolerance = 10)
{
    const int r = int((rgba >> 24) & 0xFF), g = int((rgba >> 16) & 0xFF), b = int((rgba >> 8) & 0xFF);
    const int er = int((rgb >> 16) & 0xFF), eg = int((rgb >> 8) & 0xFF), eb = int(rgb & 0xFF);
    return std::abs(r - er) <= tolerance && std::abs(g - eg) <= tolerance && std::abs(b - eb) <= tolerance;
}

class LoginDateGlTest : public AdapterFixture {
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
        const char* tz = std::getenv("TZ");
        m_HadTz = tz != nullptr;
        if (tz) m_OldTz = tz;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override
    {
        SClearTestMilliSecondes();
        SSetUiRendererCreator(nullptr);
        SSetAdapterCreator(nullptr);
        AdapterFixture::TearDown();
        if (m_HadTz)
            setenv("TZ", m_OldTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    std::string m_OutputDir;
    bool m_HadTz = false;
    std::string m_OldTz;
};

TEST_F(LoginDateGlTest, TheMarkedDayShowsTheMarkImage)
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
        ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
        ZGUI::Window* login = wm.loadWindowLayout("login.layout");
        ASSERT_NE(login, nullptr) << log.GetString();
        sheet->addChildWindow(login);
        auto* date = dynamic_cast<ZGUI::SDate*>(wm.getWindow("login_calendar"));
        ASSERT_NE(date, nullptr);
        const uint32_t jan1 = 1672531200;  // Sunday 1 January 2023: cell 0
        date->SetCurTime(jan1 + 4 * 86400);
        date->SetMarked(jan1 + 9 * 86400 + 3600);  // cell 9: row 1, column 2

        mgr.Update(0.05f);
        mgr.Render();
        for (int i = 0; i < 2; ++i) {
            SAdvanceTestMilliSecondes(SGraphic::FRAME_GAP_MS);
            graphic->Update();
        }
        const plat::Frame frame = m_View.Layer().LatestFrame();
        const std::string png = m_OutputDir + "/ui_login_date.png";
        EXPECT_TRUE(znvtest::WritePng(png, frame.width, frame.height, frame.rgba)) << png;
        std::cout << "frame written to " << png << "\n";
        ASSERT_EQ(frame.width, 960);

        // Cell corners, clear of the centred day numbers, at the window's scale.
        auto* wr = dynamic_cast<ZGUI::SFalDate*>(date->getWindowRenderer());
        ASSERT_NE(wr, nullptr);
        const ZGUI::Rect sr = date->getUnclippedOuterRect();
        const float s = date->getEffectiveScale();
        auto probe = [&](int cell) {
            ZGUI::Rect r = wr->GetFirstCellRect();
            for (int i = 0; i < cell; ++i) r = wr->GetNextCellRect(i, r);
            return frame.PixelRGBA(int(sr.d_left + (r.d_left + 3) * s), int(sr.d_top + (r.d_top + 3) * s));
        };
        const uint32_t marked = probe(9), plain = probe(12);
        EXPECT_TRUE(DateNear(marked, SSampleUiSecondLogoColour())) << std::hex << DateRgb(marked) << "\n" << log.GetString();
        EXPECT_FALSE(DateNear(plain, SSampleUiSecondLogoColour())) << std::hex << DateRgb(plain);
        EXPECT_TRUE(DateNear(plain, SSampleUiFirstLogoColour())) << std::hex << DateRgb(plain);
    }
    ui->Release();
    graphic->Release();
}

}  // namespace
