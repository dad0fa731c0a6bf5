// The UI manager on the sample UI data, drawn by the engine's UI renderer on Mesa into a 960 x 640
// view; frames are kept as PNG files in the test's working folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "engine/gles2/ui_renderer.h"
#include "engine/graphic/graphic.h"
#include "system/time.h"
#include "tests/engine/gles2/gles2_fixture.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/png_writer.h"
#include "tests/support/ui_manager_kit.h"
#include "ui/gameui/ui_manager.h"
#include "zgui/system.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"

namespace uigltest {

constexpr int kWidth = 960;
constexpr int kHeight = 640;

// An RGBA pixel within 8 of an 0xRRGGBB colour on each channel.
inline bool NearColour(uint32_t rgba, uint32_t rgb)
{
    const int r = int((rgba >> 24) & 0xFF), g = int((rgba >> 16) & 0xFF), b = int((rgba >> 8) & 0xFF);
    const int er = int((rgb >> 16) & 0xFF), eg = int((rgb >> 8) & 0xFF), eb = int(rgb & 0xFF);
    return std::abs(r - er) <= 8 && std::abs(g - eg) <= 8 && std::abs(b - eb) <= 8;
}

// Pixels of [x0, x1) x [y0, y1) whose colour differs from the background's.
inline int InkIn(const plat::Frame& f, int x0, int y0, int x1, int y1, uint32_t background)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if ((f.PixelRGBA(x, y) | 0xFFu) != (background | 0xFFu))
                ++n;
    return n;
}

class UiGlFixture : public gles2test::AdapterFixture {
protected:
    void SetUp() override
    {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        m_OutputDir = cwd;
        AdapterFixture::SetUp();
        m_pAdapter->Release();
        m_pAdapter = nullptr;
        SSetTestMilliSecondes(1000);
    }
    void TearDown() override
    {
        m_pMgr.reset();
        if (m_pUi)
            m_pUi->Release();
        if (m_pGraphic)
            m_pGraphic->Release();
        m_pUi = nullptr;
        m_pGraphic = nullptr;
        m_pRoot.reset();
        SClearTestMilliSecondes();
        AdapterFixture::TearDown();
    }

    // The facade and the UI manager with its root sheet; check with ASSERT_NO_FATAL_FAILURE.
    void StartUi()
    {
        // The data root after the adapter fixture's set-up, which resets the file system's roots.
        m_pRoot = std::make_unique<znvtest::UiDataRoot>();
        ASSERT_TRUE(m_pRoot->Written());
        m_pGraphic = SCreateGraphic(&m_Log, m_Parts);
        ASSERT_NE(m_pGraphic, nullptr);
        SGraphicInitParam p;
        p.pRenderView = &m_View;
        p.nWidth = kWidth;
        p.nHeight = kHeight;
        p.nMultiThread = m_bQueued ? 1 : 0;
        ASSERT_TRUE(m_pGraphic->Init(p)) << m_Log.GetString();
        m_pUi = m_pGraphic->GetUiRenderer();
        ASSERT_NE(m_pUi, nullptr);
        m_pMgr = std::make_unique<SUIManager>(znvtest::UiScriptLinks());
        const SUIStartSettings settings =
            znvtest::UiStartSettings(&m_UiLog, m_pUi, m_pRoot->Lua(), m_pGraphic, kWidth, kHeight);
        ASSERT_EQ(SStartUIManager(*m_pMgr, settings, ""), SUIStartResult::kStarted)
            << m_UiLog.GetString();
    }

    // StartUi, then the sample login layout under the root sheet.
    void StartLogin()
    {
        ASSERT_NO_FATAL_FAILURE(StartUi());
        ZGUI::Window* sheet = ZGUI::System::getSingleton().getGUISheet();
        ASSERT_NE(sheet, nullptr);
        ZGUI::Window* login = ZGUI::WindowManager::getSingleton().loadWindowLayout("login.layout");
        ASSERT_NE(login, nullptr) << m_UiLog.GetString();
        sheet->addChildWindow(login);
    }

    template <class T>
    T* Find(const char* name)
    {
        return dynamic_cast<T*>(ZGUI::WindowManager::getSingleton().getWindow(name));
    }

    // The frames the facade presents after what the UI manager drew, kept as a PNG named `name`.
    plat::Frame Present(const char* name)
    {
        for (int i = 0; i < 2; ++i) {
            SAdvanceTestMilliSecondes(SGraphic::FRAME_GAP_MS);
            m_pGraphic->Update();
        }
        plat::Frame frame = m_View.Layer().LatestFrame();
        const std::string png = m_OutputDir + "/" + name;
        EXPECT_TRUE(znvtest::WritePng(png, frame.width, frame.height, frame.rgba)) << png;
        std::cout << "frame written to " << png << "\n";
        return frame;
    }

    // One UI frame: update, draw, present.
    plat::Frame DrawFrame(const char* name, float elapsed = 0.01f)
    {
        m_pMgr->Update(elapsed);
        m_pMgr->Render();
        return Present(name);
    }

    // Set before StartUi: the UI's calls go through the command ring and run in the engine frames
    // the test drives, as with the program's render thread.
    bool m_bQueued = false;
    std::string m_OutputDir;
    std::unique_ptr<znvtest::UiDataRoot> m_pRoot;
    IGraphic* m_pGraphic = nullptr;
    IUiRenderer* m_pUi = nullptr;
    SStrOutput m_UiLog;
    std::unique_ptr<SUIManager> m_pMgr;
    // The facade's table as the program fills it, on Mesa.
    SGraphicParts m_Parts = znvtest::EngineGraphicParts(&SCreateOpenGLES2Adapter);
};

}  // namespace uigltest
