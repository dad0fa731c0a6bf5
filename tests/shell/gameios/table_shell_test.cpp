// The sample login layout's table in the running shell: a tap on the game view selects the line
// under the finger, then reaches the script function the layout subscribes to the click.
#include "tests/shell/gameios/app_test_util.h"
#include "tests/support/ui_manager_kit.h"
#include "ui/gameui/ui_manager.h"
#include "ui/gameui/widgets/table.h"
#include "zgui/event_ids.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"

namespace apptest {

// Taps a table of the sample login layout through the real game view and checks the order of the
// effects. SetUp writes a small UI script and starts the game on it; the test then loads the
// layout, fills the table and injects a touch in view coordinates. The touch has to change the
// selected line first and reach the script's click function second. The script must be on disk
// before ShowGame, and the lines must exist before the tap.
class ShellLoginTable : public AppFixture {
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp would otherwise return from that function alone and
        // let this one carry on with a half-built shell.
        ASSERT_NO_FATAL_FAILURE(AppFixture::SetUp());
        znvtest::WriteFile(m_Root / "scripts/ui/znv_main.lua",
                           "LoginMgr = { ShowStartBackScence = function(self) end }\n"
                           "MainUI = { HideLogo = function() end }\n"
                           "Ctrl = { TouchDown = function(x, y, id) end, TouchClick = function(x, y, id, h) end,\n"
                           "         TouchMove = function(dx, dy, id) end }\n"
                           "function LoginServers_OnTouchClick(args) g_Clicks = (g_Clicks or 0) + 1 end\n");
        ShowGame();
        StepFrames(2);
        ASSERT_EQ(m_pApp->m_nGameReady.load(), 1u);
    }
};

TEST_F(ShellLoginTable, ATapOnTheSecondLineSelectsItThenCallsTheLayoutsFunction)
{
    ZGUI::Window* sheet = ZGUI::System::getSingleton().getGUISheet();
    ASSERT_NE(sheet, nullptr);
    ZGUI::Window* login = ZGUI::WindowManager::getSingleton().loadWindowLayout("login.layout");
    ASSERT_NE(login, nullptr) << ClientLog();
    sheet->addChildWindow(login);
    // The cast gives null both for a missing window and for one that is not an STable, so the next
    // check covers either case.
    auto* table = dynamic_cast<ZGUI::STable*>(ZGUI::WindowManager::getSingleton().getWindow("login_servers"));
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->GetContainer(), nullptr);
    ASSERT_EQ(table->GetColCount(), 2u);
    // The lines a login script fills: a server name and its state.
    const char* cells[3][2] = {{"North", "busy"}, {"South", "free"}, {"East", "full"}};
    for (auto& row : cells) {
        ZGUI::STableLine* line = table->AddLine();
        table->SetItem(ZGUI::CreateTableTextItem(row[0]), line, 0);
        table->SetItem(ZGUI::CreateTableTextItem(row[1]), line, 1);
    }
    // Records the script's click count at the moment the selection changes. g_Clicks is still
    // unset then, for which LuaNumber is expected to give -1; a recorded 1 would mean that the
    // click came first.
    std::vector<double> clicksAtSelection;
    table->subscribeEvent(ZGUI::EventSelectionChanged, ZGUI::SubscriberSlot::fromFunctor([&](const ZGUI::EventArgs&) {
                              clicksAtSelection.push_back(LuaNumber("g_Clicks"));
                              return false;
                          }));
    StepFrames(2);

    plat::GameView* view = m_RootCtrl.renderView();
    ASSERT_NE(view, nullptr);
    const ZGUI::Vector2 at = table->getScreenPosition();
    const float px = at.d_x + 30.0f;
    // One and a half line heights below the top is the middle of the second line, index 1, clear
    // of both its borders.
    const float py = at.d_y + table->GetLineAbsHeight() * 1.5f;
    const float scale = view->ScreenScale();
    // Touches are given in points while the table's position is in pixels, hence the division: at
    // scale 2, 30 pixels become 15 points. Both phases carry the same id, which does not fit in 32
    // bits, so cutting it short on the way could break the pairing.
    view->InjectTouch(plat::TouchPhase::Began, 0x100000009ull, px / scale, py / scale);
    view->InjectTouch(plat::TouchPhase::Ended, 0x100000009ull, px / scale, py / scale);

    EXPECT_EQ(table->GetSelectedLine(), table->GetLineAtIdx(1));
    EXPECT_EQ(clicksAtSelection, std::vector<double>{-1.0}) << "the selection comes before the click";
    EXPECT_EQ(LuaNumber("g_Clicks"), 1);
    EXPECT_EQ(CountOf(ClientLog(), "UI script error:"), 0) << ClientLog();
    // Counts cannot be negative, so a sum of zero means that neither text was logged.
    EXPECT_EQ(CountOf(ClientLog(), "STable") + CountOf(ClientLog(), "does not exist"), 0) << ClientLog();
}

}  // namespace apptest
