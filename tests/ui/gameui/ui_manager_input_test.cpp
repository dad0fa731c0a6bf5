// UI manager input rows: what the windows take, and what reaches the game's Ctrl functions.
#include "tests/ui/gameui/ui_manager_test_util.h"

#include "system/time.h"
#include "zgui/event_ids.h"
#include "zgui/mouse_cursor.h"
#include "zgui/elements/tooltip.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"

namespace uimgr_test {

class UiManagerInputTest : public UiManagerFixture {
protected:
    void SetUp() override
    {
        UiManagerFixture::SetUp();
        StartLikeShell();
        m_pMgr->ExecuteScriptString(CtrlPrelude());
        // The logo lets input through; a button at (100, 500)-(300, 600) takes touches.
        ZGUI::Window* button = ZGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "button");
        button->setArea(ZGUI::UDim(0, 100), ZGUI::UDim(0, 500), ZGUI::UDim(0, 200), ZGUI::UDim(0, 100));
        ZGUI::System::getSingleton().getGUISheet()->addChildWindow(button);
        m_pMgr->Update(0.01f);
    }
};

// A drag belongs to what took its press until the release: one begun on empty screen goes on
// reaching the game over the button, which hears none of its moves; one begun on the button keeps
// its moves while over it (the game's script leaves what follows off the button alone).
TEST_F(UiManagerInputTest, TouchesReachTheGameWhenNoWindowTakesThem)
{
    ZGUI::Window* button = ZGUI::WindowManager::getSingleton().getWindow("button");
    int buttonMoves = 0;
    button->subscribeEvent(ZGUI::EventTouchMove, ZGUI::SubscriberSlot::fromFunctor([&buttonMoves](const ZGUI::EventArgs&) {
                               ++buttonMoves;
                               return false;
                           }));
    const struct {
        const char* name;
        std::vector<std::vector<int>> rows;  // row, id, x, y
        std::vector<std::string> ctrl;
        int buttonMoves;
    } cases[] = {
        {"tap on empty screen", {{2, 7, 600, 100}, {1, 7, 600, 100}}, {"TouchDown(600,100,7)", "TouchClick(600,100,7,0)"}, 0},
        {"tap on a button", {{2, 8, 150, 550}, {1, 8, 150, 550}}, {"TouchClick(150,550,8,1)"}, 0},
        {"drag on empty screen",
         {{2, 9, 100, 100}, {0, 9, 110, 95}},
         {"TouchDown(100,100,9)", "TouchMove(10,-5,9)"},
         0},
        {"drag begun on empty screen crossing the button",
         {{2, 10, 100, 450}, {0, 10, 150, 550}, {0, 10, 160, 552}, {0, 10, 400, 560}, {1, 10, 400, 560}},
         {"TouchDown(100,450,10)", "TouchMove(50,100,10)", "TouchMove(10,2,10)", "TouchMove(240,8,10)",
          "TouchClick(400,560,10,0)"},
         0},
        {"drag begun on empty screen released on the button",
         {{2, 11, 100, 450}, {0, 11, 150, 550}, {1, 11, 150, 550}},
         {"TouchDown(100,450,11)", "TouchMove(50,100,11)", "TouchClick(150,550,11,1)"},
         0},
        {"drag on the button by the finger of the last world drag",
         {{2, 10, 150, 550}, {0, 10, 160, 552}, {0, 10, 170, 560}},
         {},
         2},
    };
    for (const auto& c : cases) {
        m_pMgr->ExecuteScriptString("CtrlLog = {}");
        buttonMoves = 0;
        for (const std::vector<int>& r : c.rows) m_pMgr->InjectTouchInput(r[0], r[1], r[2], r[3], 0, 0);
        EXPECT_EQ(CtrlLog(), c.ctrl) << c.name;
        EXPECT_EQ(buttonMoves, c.buttonMoves) << c.name;
        m_pMgr->InjectTouchInput(1, c.rows[0][1], 0, 0, 0, 0);
    }
}

// A finger resting on a window with tooltip text shows the default tooltip beside the finger, not
// where the cursor stood before the touch.
TEST_F(UiManagerInputTest, TheCursorFollowsTouchesSoATooltipStandsAtTheFinger)
{
    ZGUI::System& sys = ZGUI::System::getSingleton();
    sys.setDefaultTooltip("ZGUI/GameTooltip");
    ZGUI::Tooltip* tip = sys.getDefaultTooltip();
    ASSERT_NE(tip, nullptr);
    ZGUI::Window* button = ZGUI::WindowManager::getSingleton().getWindow("button");
    button->setTooltipText("Sword of dawn");
    ZGUI::MouseCursor& cursor = ZGUI::MouseCursor::getSingleton();
    cursor.setPosition(ZGUI::Vector2(10, 10));

    m_pMgr->InjectTouchInput(2, 4, 150, 550, 0, 0);
    EXPECT_EQ(cursor.getPosition(), ZGUI::Vector2(150, 550));
    m_pMgr->InjectTouchInput(0, 4, 160, 552, 0, 0);
    EXPECT_EQ(cursor.getPosition(), ZGUI::Vector2(160, 552));
    m_pMgr->Update(0.01f);
    EXPECT_EQ(tip->getTargetWindow(), button);
    EXPECT_TRUE(tip->isVisible());
    // Placed at the finger plus the cursor's offset (no cursor image: 24 pixels), or left of and
    // above it where the display ends.
    const ZGUI::Rect at = tip->getUnclippedOuterRect();
    EXPECT_TRUE(at.d_left == 160 + 24 || at.d_right <= 160) << at.d_left;
    EXPECT_GT(at.d_top, 400) << "not at the top of the display";

    m_pMgr->InjectTouchInput(1, 4, 160, 552, 0, 0);
    EXPECT_EQ(tip->getTargetWindow(), nullptr);
    sys.setDefaultTooltip(static_cast<ZGUI::Tooltip*>(nullptr));
}

// The shell's UI tick after a rest passes the whole rest as the pulse: a press held 150 ms from
// then on is still a click on the button, and one held past the long press is not.
TEST_F(UiManagerInputTest, AClickAfterTheUiRestedStaysAClick)
{
    ZGUI::Window* button = ZGUI::WindowManager::getSingleton().getWindow("button");
    std::vector<int> fired;
    for (int id : {ZGUI::EventTouchClick, ZGUI::EventTouchLongDown})
        button->subscribeEvent(id, ZGUI::SubscriberSlot::fromFunctor([&fired, id](const ZGUI::EventArgs&) {
                                   fired.push_back(id);
                                   return false;
                               }));
    SSetTestMilliSecondes(50000);
    const struct {
        const char* name;
        uint32_t holdMs;
        std::vector<int> expected;
    } cases[] = {
        {"a hand's click", 150, {ZGUI::EventTouchClick}},
        {"a long press", 400, {ZGUI::EventTouchLongDown}},
    };
    int id = 20;
    for (const auto& c : cases) {
        fired.clear();
        m_pMgr->Update(0.033f);
        SAdvanceTestMilliSecondes(3000);
        m_pMgr->InjectTouchInput(2, ++id, 150, 550, 0, 0);
        SAdvanceTestMilliSecondes(5);
        m_pMgr->Update(3.005f);
        for (uint32_t held = 5; held < c.holdMs; held += 33) {
            SAdvanceTestMilliSecondes(33);
            m_pMgr->Update(0.033f);
        }
        m_pMgr->InjectTouchInput(1, id, 150, 550, 0, 0);
        EXPECT_EQ(fired, c.expected) << c.name;
    }
    SClearTestMilliSecondes();
}

TEST_F(UiManagerInputTest, WheelStepsAlwaysCallTheCameraFunctions)
{
    m_pMgr->ExecuteScriptString("CtrlLog = {}");
    // The wheel delta arrives as an integer x: truncated first, then times 120.
    m_pMgr->InjectMouseInput(1, 1, 0);
    m_pMgr->InjectMouseInput(1, 0, 0);
    m_pMgr->InjectMouseInput(1, -1, 0);
    EXPECT_EQ(CtrlLog(), (std::vector<std::string>{"CameraBackworld(120)", "CameraForword(0)", "CameraForword(-120)"}));
}

// The game's functions get the values themselves; one that fails is logged, leaves the script
// stack as it was and does not stop the next touch; a missing Ctrl is logged and nothing else.
TEST_F(UiManagerInputTest, CtrlFunctionsGetValuesAndAFailingOneIsLogged)
{
    lua_State* L = m_Root.Lua();
    m_pMgr->ExecuteScriptString("CtrlLog = {} function Ctrl.TouchDown(x, y, id)"
                                " CtrlLog[#CtrlLog + 1] = type(x) .. type(y) .. type(id) error('down broke') end");
    const int top = lua_gettop(L);
    m_pMgr->InjectTouchInput(2, 7, 600, 100, 0, 0);
    m_pMgr->InjectTouchInput(1, 7, 600, 100, 0, 0);
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(CtrlLog(), (std::vector<std::string>{"numbernumbernumber", "TouchClick(600,100,7,0)"}));
    EXPECT_TRUE(Logged("Ctrl.TouchDown")) << m_AppLog.GetString();
    EXPECT_TRUE(Logged("down broke"));

    m_pMgr->ExecuteScriptString("CtrlLog = {} Ctrl = nil");
    m_pMgr->InjectTouchInput(2, 8, 600, 100, 0, 0);
    m_pMgr->InjectTouchInput(1, 8, 600, 100, 0, 0);
    m_pMgr->InjectMouseInput(1, 1, 0);
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_TRUE(CtrlLog().empty());
    EXPECT_TRUE(Logged("Ctrl.TouchClick"));
}

TEST_F(UiManagerInputTest, RowsOutOfRangeAndEmptyRowsAnswerZero)
{
    m_pMgr->ExecuteScriptString("CtrlLog = {}");
    EXPECT_EQ(m_pMgr->InjectKeyInput(3, 28), 0);
    EXPECT_EQ(m_pMgr->InjectTouchInput(3, 1, 10, 10, 0, 0), 0);
    EXPECT_EQ(m_pMgr->InjectTouchInput(-1, 1, 10, 10, 0, 0), 0);
    EXPECT_EQ(m_pMgr->InjectMouseInput(4, 10, 10), 0);
    EXPECT_EQ(m_pMgr->InjectMouseInput(7, 10, 10), 0);
    EXPECT_EQ(m_pMgr->InjectMouseInput(8, 10, 10), 0);
    EXPECT_EQ(m_pMgr->InjectMouseInput(0, 10, 10), 0);
    EXPECT_TRUE(CtrlLog().empty());
}

TEST_F(UiManagerInputTest, SurrogatePairReachesTheWindowAsOneCodePoint)
{
    std::vector<ZGUI::utf32> chars;
    ZGUI::Window* root = ZGUI::System::getSingleton().getGUISheet();
    root->activate();
    root->subscribeEvent(ZGUI::EventCharacterKey, ZGUI::SubscriberSlot::fromFunctor([&chars](const ZGUI::EventArgs& e) {
                             chars.push_back(static_cast<const ZGUI::KeyEventArgs&>(e).codepoint);
                             return true;
                         }));
    m_pMgr->InjectKeyInput(2, 'a');
    m_pMgr->InjectKeyInput(2, 0xD83D);
    m_pMgr->InjectKeyInput(2, 0xDE00);
    m_pMgr->InjectKeyInput(2, 0xDE00);  // a lone low half is dropped
    m_pMgr->InjectKeyInput(2, 0xD83D);
    m_pMgr->InjectKeyInput(2, 'b');  // the waiting high half is dropped
    EXPECT_EQ(chars, (std::vector<ZGUI::utf32>{'a', 0x1F600, 'b'}));
    EXPECT_EQ(LoggedCount("surrogate of the text input was dropped."), 2u);
}

TEST_F(UiManagerInputTest, DeactivateForgetsHeldKeysAndTellsTheScripts)
{
    m_pMgr->ExecuteScriptString("Deact = 0 MainUI = MainUI or {} MainUI.Deactivate = function() Deact = Deact + 1 end");
    m_pMgr->InjectKeyInput(0, 42);  // left shift, held
    EXPECT_NE(ZGUI::System::getSingleton().getSystemKeys(), 0u);
    m_pMgr->Deactivate();
    EXPECT_EQ(ZGUI::System::getSingleton().getSystemKeys(), 0u);
    lua_getglobal(m_Root.Lua(), "Deact");
    EXPECT_EQ(lua_tointeger(m_Root.Lua(), -1), 1);
    lua_pop(m_Root.Lua(), 1);
}

}  // namespace uimgr_test
