// A rendering System with the game's touch widgets registered as the UI manager registers them
// (their factory rows, the two template factories, the game's renderer module), a full-screen
// sheet, touches injected through the System, and the UI log kept in a string.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "base/output.h"
#include "tests/support/zgui_look_kit.h"
#include "tests/support/zgui_test_kit.h"
#include "ui/gameui/services/ui_logger.h"
#include "ui/gameui/widgets/common_window.h"
#include "ui/gameui/widgets/fal_module.h"
#include "ui/gameui/widgets/game_window.h"
#include "ui/gameui/widgets/loop_scroll_window.h"
#include "ui/gameui/widgets/path_window.h"
#include "ui/gameui/widgets/push_button.h"
#include "ui/gameui/widgets/switch_button.h"
#include "zgui/imageset.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"

namespace touchkit {

inline const ZGUI::SWindowFactoryRow* Rows()
{
    static ZGUI::SCommonWindowFactory s_Common;
    static ZGUI::SHelpButtonFactory s_Help;
    static ZGUI::SPushButtonFactory s_Push;
    static ZGUI::SLoopScrollWindowFactory s_Loop;
    static ZGUI::SPathWindowFactory s_Path;
    static ZGUI::SSwitchWindowFactory s_Switch;
    static const ZGUI::SWindowFactoryRow s_Rows[] = {
        {ZGUI::SCommonWindow::WidgetTypeName, &s_Common}, {ZGUI::SHelpButton::WidgetTypeName, &s_Help},
        {ZGUI::SPushButton::WidgetTypeName, &s_Push},     {ZGUI::SLoopScrollWindow::WidgetTypeName, &s_Loop},
        {ZGUI::SPathWindow::WidgetTypeName, &s_Path},     {ZGUI::SSwitchWindow::WidgetTypeName, &s_Switch},
        {nullptr, nullptr},
    };
    return s_Rows;
}

// The program's UI log is the toolkit's log sink here, as the UI manager makes it: both are one
// process-wide logger, so no capturing logger of the toolkit kit can stand beside it.
class Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetUiLogger()->SetOutput(&m_UiLog);
        d_system = &ZGUI::System::create(m_Renderer, nullptr, nullptr, nullptr, nullptr, "", "",
                                         &ZGUI::SFalModule::Instance(), &m_Sound, nullptr);
        d_system->setLogSink(GetUiLogger());
        ZGUI::SRegisterWindowFactoryRows(Rows());
        ZGUI::SRegisterTplWindowFactory<ZGUI::STabButton>();
        ZGUI::SRegisterTplWindowFactory<ZGUI::SSwitchButton>();
        ZGUI::SFalModule::Instance().registerAllFactories();
        m_Sheet = wm().createWindow("DefaultWindow", "Sheet");
        m_Sheet->setArea(ZGUI::UDim(0, 0), ZGUI::UDim(0, 0), ZGUI::UDim(1, 0), ZGUI::UDim(1, 0));
        m_Sheet->setMousePassThroughEnabled(true);
        d_system->setGUISheet(m_Sheet);
        // A 40 x 10 thumb and a 16 x 16 mark on the in-memory imageset "Look".
        zgui_test::lookImageset().defineImage("Thumb", ZGUI::Rect(0, 0, 40, 10), ZGUI::Point(0, 0));
        zgui_test::lookImageset().defineImage("Mark", ZGUI::Rect(40, 0, 56, 16), ZGUI::Point(0, 0));
    }
    void TearDown() override
    {
        for (const auto& b : m_Renderer.buffers()) b->d_hook.clear();
        ZGUI::System::destroy();
        GetUiLogger()->SetOutput(nullptr);
    }

    static ZGUI::WindowManager& wm() { return ZGUI::WindowManager::getSingleton(); }
    ZGUI::Window* place(const char* type, const ZGUI::String& name, ZGUI::Window* parent, float x, float y, float w,
                        float h)
    {
        ZGUI::Window* win = wm().createWindow(type, name);
        win->setArea(ZGUI::UDim(0, x), ZGUI::UDim(0, y), ZGUI::UDim(0, w), ZGUI::UDim(0, h));
        parent->addChildWindow(win);
        return win;
    }
    // Records every firing of the given events into d_ids.
    void count(ZGUI::EventSet* w, std::initializer_list<int> ids)
    {
        for (int id : ids)
            w->subscribeEvent(id, ZGUI::SubscriberSlot::fromFunctor([this, id](const ZGUI::EventArgs&) {
                                  d_ids.push_back(id);
                                  return false;
                              }));
    }
    int fired(int id) const
    {
        int n = 0;
        for (int i : d_ids) n += i == id;
        return n;
    }

    void Down(float x, float y) { d_system->injectTouchDown(1, x, y); }
    void Move(float x, float y) { d_system->injectTouchMove(1, x, y, x, y); }
    void Up(float x, float y) { d_system->injectTouchUp(1, x, y); }
    bool UiLogged(const std::string& text) const { return m_UiLog.GetString().find(text) != std::string::npos; }

    SStrOutput m_UiLog;
    zgui_test::RecordingRenderer m_Renderer;
    zgui_test::RecordingSoundPlayer m_Sound;
    ZGUI::System* d_system = nullptr;
    std::vector<int> d_ids;
    znvtest::TempDir m_LookDir;
    ZGUI::Window* m_Sheet = nullptr;
};

}  // namespace touchkit
