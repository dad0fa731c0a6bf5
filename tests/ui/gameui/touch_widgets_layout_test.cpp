// Layout files with bad values for the touch widgets, loaded by the UI manager: one UI log line
// per bad value, and every window made and working.
#include <gtest/gtest.h>

#include "tests/ui/gameui/ui_manager_test_util.h"
#include "ui/gameui/widgets/loop_scroll_window.h"
#include "ui/gameui/widgets/path_window.h"
#include "ui/gameui/widgets/push_button.h"
#include "zgui/window_manager.h"

namespace uimgr_test {

// Feeds three kinds of touch widget layout values they cannot use and checks that loading still
// goes through. The fixture starts the manager, the test writes the layout under the fixture's
// root, and the window manager loads it by bare file name. The bad values are judged by counting
// lines in the log. The windows are then fetched by name and driven through their own setters,
// which shows that a refused value leaves a widget in a usable state.
TEST_F(UiManagerFixture, BadTouchWidgetValuesInALayoutAreLoggedAndTheWindowsStillWork)
{
    StartLikeShell();
    m_Root.Write("ui/layouts/bad_touch.layout",
                 "<?xml version=\"1.0\" ?>\r\n<GUILayout>\r\n"
                 "  <Window Type=\"DefaultWindow\" Name=\"bad_root\">\r\n"
                 "    <Window Type=\"ZGUI/LoopScrollWindow\" Name=\"bad_wheel_negative\">\r\n"
                 "      <Property Name=\"UnifiedAreaRect\" Value=\"{{0,0},{0,0},{0,500},{0,40}}\"/>\r\n"
                 "      <Property Name=\"SingleWidthScale\" Value=\"-0.3\"/>\r\n"
                 "    </Window>\r\n"
                 "    <Window Type=\"ZGUI/LoopScrollWindow\" Name=\"bad_wheel_text\">\r\n"
                 "      <Property Name=\"UnifiedAreaRect\" Value=\"{{0,0},{0,0},{0,500},{0,40}}\"/>\r\n"
                 "      <Property Name=\"SingleWidthScale\" Value=\"wide\"/>\r\n"
                 "    </Window>\r\n"
                 "    <Window Type=\"ZGUI/SPushButton\" Name=\"bad_flash\">\r\n"
                 "      <Property Name=\"FlashRate\" Value=\"nan\"/>\r\n"
                 "    </Window>\r\n"
                 "    <Window Type=\"ZGUI/SPathWindow\" Name=\"bad_path\">\r\n"
                 "      <Property Name=\"UnifiedAreaRect\" Value=\"{{0,0},{0,0},{0,200},{0,100}}\"/>\r\n"
                 "      <Property Name=\"PointImg\" Value=\"10,20;30,40\"/>\r\n"
                 "    </Window>\r\n"
                 "  </Window>\r\n</GUILayout>\r\n");
    ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
    ASSERT_NE(wm.loadWindowLayout("bad_touch.layout"), nullptr) << m_AppLog.GetString();
    // Both wheels are refused with the same line, one for the negative -0.3 and one for the text
    // "wide", so the count is two.
    EXPECT_EQ(LoggedCount("SLoopScrollWindow SingleWidthScale"), 2u);
    EXPECT_EQ(LoggedCount("SPushButton FlashRate"), 1u);
    EXPECT_EQ(LoggedCount("SPathWindow PointImg"), 1u);

    for (const char* name : {"bad_wheel_negative", "bad_wheel_text"}) {
        auto* wheel = dynamic_cast<ZGUI::SLoopScrollWindow*>(wm.getWindow(name));
        ASSERT_NE(wheel, nullptr) << name;
        // Neither bad value is kept, not even as a clamped or partly read number: the scale reads
        // back as 0.
        EXPECT_EQ(wheel->GetSingleWidthScale(), 0.0f);
        wheel->SetSingleWidth(0.2f);
        wheel->SetCount(12);
        EXPECT_EQ(wheel->GetCurNum(), 12) << name;  // the layout after a change of N
    }
    auto* push = dynamic_cast<ZGUI::SPushButton*>(wm.getWindow("bad_flash"));
    ASSERT_NE(push, nullptr);
    // The nan is refused and the rate stays 0. Flashing must still start at that rate, and one
    // update of 0.1 leaves the button selected.
    EXPECT_EQ(push->GetFlashRate(), 0.0f);
    push->StartFlash();
    push->update(0.1f);
    EXPECT_TRUE(push->isSelected());
    auto* path = dynamic_cast<ZGUI::SPathWindow*>(wm.getWindow("bad_path"));
    ASSERT_NE(path, nullptr);
    path->AddPoint(ZGUI::UVector2(ZGUI::UDim(0.5f, 0), ZGUI::UDim(0, 0)));
    // A count of 1 after adding one point shows that neither pair of the refused "10,20;30,40" was
    // stored.
    EXPECT_EQ(path->GetPointCount(), 1u);
}

}  // namespace uimgr_test
