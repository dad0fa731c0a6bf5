// The shell on Mesa with the sample login screen: the program's facade parts over the GL adapter
// and a recording audio device, the UI with the program's script links, stepped 40 ms a frame.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/gles2/opengles2_adapter.h"
#include "engine/graphic/graphic.h"
#include "tests/shell/gameios/app_test_util.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/recording_audio.h"
#include "tests/support/ui_manager_kit.h"
#include "ui/gameui/ui_manager.h"

namespace apptest {

// rgba (0xRRGGBBAA) within 8 of rgb (0xRRGGBB) on each channel.
inline bool NearRgb(uint32_t rgba, uint32_t rgb)
{
    const int r = int((rgba >> 24) & 0xFF), g = int((rgba >> 16) & 0xFF), b = int((rgba >> 8) & 0xFF);
    const int er = int((rgb >> 16) & 0xFF), eg = int((rgb >> 8) & 0xFF), eb = int(rgb & 0xFF);
    return std::abs(r - er) <= 8 && std::abs(g - eg) <= 8 && std::abs(b - eb) <= 8;
}

class LoginScreenGl : public AppFixture {
protected:
    void SetUp() override
    {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        m_OutputDir = cwd;
        AppFixture::SetUp();
        znvtest::WriteFile(m_Root / "scripts/ui/znv_main.lua",
                           "LoginMgr = { ShowStartBackScence = function(self) end }\n"
                           "MainUI = { HideLogo = function() end }\n"
                           "Ctrl = { TouchDown = function() end, TouchClick = function() end, TouchMove = function() end }\n");
        // The facade the shell starts takes its parts from the delegate's table.
        m_Delegate.m_Wiring.graphic =
            znvtest::EngineGraphicParts(&SCreateOpenGLES2Adapter, &znvtest::RecordingAudio::Create);
        m_pApp->m_CreateGraphic = &SCreateGraphic;
        ShowGame();
        for (int i = 0; i < 50 && m_pApp->m_nGameReady.load() != 1u; ++i) Frames(1);
        ASSERT_EQ(m_pApp->m_nGameReady.load(), 1u) << ClientLog();
    }
    // Main-loop steps 40 ms apart: each runs a UI tick and an engine frame.
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            SetNow(m_nNow + 40);
            StepFrames(1);
        }
    }

    // Where the frames read back are kept as PNGs: the test's working folder.
    std::string m_OutputDir;
};

}  // namespace apptest
