// A UI manager initialised on the sample UI files over a recording engine UI renderer.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/recording_ui_renderer.h"
#include "tests/support/ui_manager_kit.h"
#include "ui/gameui/ui_manager.h"
#include "zgui/system.h"

namespace uimgr_test {

// Lua functions that record every Ctrl call as one line "Name(a,b,...)" in CtrlLog.
inline const char* CtrlPrelude()
{
    // The select('#', ...) count includes nil arguments, so each value passed shows up in the
    // line: a touch at 600, 100 with id 7 gives TouchDown(600,100,7). The recorder looks CtrlLog
    // up at call time, so a test can start afresh with CtrlLog = {} and keep the same Ctrl table.
    return "CtrlLog = {}\n"
           "local function rec(name) return function(...) "
           "local t = {} for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end "
           "CtrlLog[#CtrlLog + 1] = name .. '(' .. table.concat(t, ',') .. ')' end end\n"
           "Ctrl = { TouchDown = rec('TouchDown'), TouchClick = rec('TouchClick'), TouchMove = rec('TouchMove'),"
           " CameraBackworld = rec('CameraBackworld'), CameraForword = rec('CameraForword') }\n";
}

// SetUp creates the manager without starting it; Init or StartLikeShell does that, both with the
// values from Settings.
class UiManagerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Root.Written());
        m_pMgr.reset(static_cast<SUIManager*>(SCreateUIManager(znvtest::UiScriptLinks())));
        ASSERT_NE(m_pMgr, nullptr);
    }
    // The manager goes first, while the Lua state, engine and log that its settings point to still
    // exist.
    void TearDown() override { m_pMgr.reset(); }

    bool Init(int32_t width = 1136, int32_t height = 640, int32_t applyScale = 1, int32_t type = 0)
    {
        return m_pMgr->Init(Settings(width, height, applyScale, type));
    }
    SUIStartSettings Settings(int32_t width = 1136, int32_t height = 640, int32_t applyScale = 1, int32_t type = 0)
    {
        SUIStartSettings s = znvtest::UiStartSettings(&m_AppLog, &m_Engine, m_Root.Lua(), nullptr, width, height);
        s.nRendererType = type;
        s.bApplyScale = applyScale != 0;
        return s;
    }
    // The shell's start-up steps, then the logo.
    void StartLikeShell()
    {
        // A failed start returns from this helper, so ShowLogo runs only on a started manager.
        ASSERT_EQ(SStartUIManager(*m_pMgr, Settings(), ""), SUIStartResult::kStarted);
        m_pMgr->ShowLogo();
    }
    bool Logged(const std::string& text) const { return m_AppLog.GetString().find(text) != std::string::npos; }
    size_t LoggedCount(const std::string& text) const
    {
        const std::string& log = m_AppLog.GetString();
        size_t n = 0;
        // The search resumes one character further on, so overlapping matches count separately.
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
    // Gives an empty list when CtrlLog is not a table, stops at the first nil entry and leaves the
    // Lua stack as it found it.
    std::vector<std::string> CtrlLog()
    {
        std::vector<std::string> out;
        lua_State* L = m_Root.Lua();
        lua_getglobal(L, "CtrlLog");
        if (lua_istable(L, -1)) {
            for (int i = 1;; ++i) {
                lua_rawgeti(L, -1, i);
                if (lua_isnil(L, -1)) {
                    lua_pop(L, 1);
                    break;
                }
                // Lua owns the returned pointer, so the text is copied before the pop; entries
                // must be strings or numbers.
                out.push_back(lua_tostring(L, -1));
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
        return out;
    }

    znvtest::UiDataRoot m_Root;
    znvtest::RecordingUiRenderer m_Engine;
    SStrOutput m_AppLog;
    std::unique_ptr<SUIManager> m_pMgr;
};

}  // namespace uimgr_test
