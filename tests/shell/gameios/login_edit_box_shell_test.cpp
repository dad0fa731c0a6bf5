// The login layout's account box in the running shell on the sample data: a tap through the game
// view asks the sample UI script for the keyboard (event 170), and typed text reaches the box.
#include <vector>

#include "tests/shell/gameios/app_test_util.h"
#include "tests/support/ui_manager_kit.h"
#include "tools/sample-data/sample_data.h"
#include "tools/sample-data/sample_lua.h"
#include "ui/gameui/ui_manager.h"
#include "ui/gameui/widgets/edit_box.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"

namespace apptest {

class LoginEditBoxShell : public AppFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AppFixture::SetUp());
        // The sample data's own UI script, which records the account box's keyboard requests.
        ASSERT_TRUE(znvtest::WriteSampleDataRootOnce(m_Root.path()));
        ShowGame();
        StepFrames(2);
        ASSERT_EQ(m_pApp->m_nGameReady.load(), 1u);
    }
    // The login layout on the root sheet. Over the program's client the sample shows its own
    // login screen at the start; the layout stands in its place.
    ZGUI::Window* ShowTheLoginLayout()
    {
        if (luaL_dostring(Lua(), "LoginScreen.Show(false)") != 0) return nullptr;
        ZGUI::Window* login = ZGUI::WindowManager::getSingleton().loadWindowLayout("login.layout");
        if (login) ZGUI::System::getSingleton().getGUISheet()->addChildWindow(login);
        return login;
    }
    // The login screen as the scripts show it, its account box tapped in its middle ((0.5, 0.5)
    // of the 1136 x 640 screen, in view points at scale 2), touch-down and touch-up a frame apart.
    ZGUI::Window* ShowTheLoginAndTapItsAccountBox(ZGUI::SEditBox** box)
    {
        ZGUI::Window* login = ShowTheLoginLayout();
        if (!login) return nullptr;
        *box = dynamic_cast<ZGUI::SEditBox*>(ZGUI::WindowManager::getSingleton().getWindow("login_account"));
        plat::GameView* view = m_RootCtrl.renderView();
        if (!*box || !view) return nullptr;
        view->InjectTouch(plat::TouchPhase::Began, 0x100000009ull, 284.0f, 160.0f);
        StepFrames(1);
        view->InjectTouch(plat::TouchPhase::Ended, 0x100000009ull, 284.0f, 160.0f);
        StepFrames(1);
        return login;
    }
    double KeyboardRequests()
    {
        lua_State* L = Lua();
        lua_getglobal(L, "LoginUI");
        double n = -1;
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, "KeyboardRequests");
            n = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : -1;
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return n;
    }
};

TEST_F(LoginEditBoxShell, ATapAsksForTheKeyboardAndTypedTextReachesTheBox)
{
    // The login screen as the scripts show it.
    ZGUI::Window* login = ShowTheLoginLayout();
    ASSERT_NE(login, nullptr) << ClientLog();
    auto* box = dynamic_cast<ZGUI::SEditBox*>(ZGUI::WindowManager::getSingleton().getWindow("login_account"));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->IsUsingLayout());
    EXPECT_EQ(KeyboardRequests(), 0);

    plat::GameView* view = m_RootCtrl.renderView();
    ASSERT_NE(view, nullptr);
    // The box's middle, (0.5, 0.5) of the 1136 x 640 screen, in view points at scale 2.
    view->InjectTouch(plat::TouchPhase::Began, 0x100000009ull, 284.0f, 160.0f);
    view->InjectTouch(plat::TouchPhase::Ended, 0x100000009ull, 284.0f, 160.0f);
    EXPECT_TRUE(box->hasInputFocus());
    // Activation and the touch-up each ask once.
    EXPECT_EQ(KeyboardRequests(), 2) << ClientLog();

    // The script's keyboard request, as SApp would show it.
    view->BecomeFirstResponder(plat::KeyboardType::Default);
    EXPECT_TRUE(view->InjectText("hi"));
    StepFrames(1);
    EXPECT_EQ(box->GetUtf8Text(), "hi");
    EXPECT_EQ(CountOf(ClientLog(), "UI script error:"), 0) << ClientLog();
}

// The person takes the keyboard down (a desktop's Escape, a device's hide key): the box lets go
// of its focus and its caret stops. A hide the UI asks for itself, as every touch's end does, leaves
// the box as it is.
TEST_F(LoginEditBoxShell, TakingTheKeyboardDownLetsGoOfTheBoxButTheUisOwnHideDoesNot)
{
    ZGUI::SEditBox* box = nullptr;
    ASSERT_NE(ShowTheLoginAndTapItsAccountBox(&box), nullptr) << ClientLog();
    plat::GameView* view = m_RootCtrl.renderView();
    ASSERT_TRUE(box->hasInputFocus());

    view->BecomeFirstResponder(plat::KeyboardType::Default);
    m_Delegate.keyboard(0, 0, std::string(), 0);
    EXPECT_FALSE(view->IsFirstResponder());
    EXPECT_TRUE(box->hasInputFocus()) << "the UI's own hide";

    view->BecomeFirstResponder(plat::KeyboardType::Default);
    view->ResignFirstResponder();
    StepFrames(1);
    EXPECT_FALSE(box->hasInputFocus()) << "the person's hide";
    EXPECT_FALSE(view->IsFirstResponder());
    EXPECT_EQ(CountOf(ClientLog(), "UI script error:"), 0) << ClientLog();
}

// A tab typed on a hardware keyboard is the Tab key to the UI: it moves along the window's tab
// order and writes nothing into the box.
TEST_F(LoginEditBoxShell, ATypedTabMovesAlongTheTabOrder)
{
    ZGUI::SEditBox* box = nullptr;
    ZGUI::Window* login = ShowTheLoginAndTapItsAccountBox(&box);
    ASSERT_NE(login, nullptr) << ClientLog();
    ZGUI::Window* servers = ZGUI::WindowManager::getSingleton().getWindow("login_servers");
    ASSERT_NE(servers, nullptr);
    login->addToTabOrder(box);
    login->addToTabOrder(servers);
    plat::GameView* view = m_RootCtrl.renderView();
    ASSERT_TRUE(box->hasInputFocus());
    view->BecomeFirstResponder(plat::KeyboardType::Default);
    EXPECT_TRUE(view->InjectText("a"));
    StepFrames(1);
    EXPECT_TRUE(view->InjectText("\t"));
    StepFrames(1);
    EXPECT_TRUE(servers->isActive());
    EXPECT_FALSE(box->hasInputFocus());
    EXPECT_TRUE(view->InjectText("\t"));
    StepFrames(1);
    EXPECT_TRUE(box->hasInputFocus());
    EXPECT_EQ(box->GetUtf8Text(), "a");
    EXPECT_EQ(CountOf(ClientLog(), "UI script error:"), 0) << ClientLog();
}

// A desktop's editing keys move the caret in the box and Delete takes the letter after it; the
// letters typed then go where the caret stands.
TEST_F(LoginEditBoxShell, EditingKeysMoveTheCaretAndDeleteTheLetterAfterIt)
{
    ZGUI::SEditBox* box = nullptr;
    ASSERT_NE(ShowTheLoginAndTapItsAccountBox(&box), nullptr) << ClientLog();
    plat::GameView* view = m_RootCtrl.renderView();
    ASSERT_TRUE(box->hasInputFocus());
    view->BecomeFirstResponder(plat::KeyboardType::Default);
    EXPECT_TRUE(view->InjectText("abc"));
    StepFrames(1);
    const struct {
        int key;  // 0: the text instead
        const char* text;
    } steps[] = {{0xC7, ""}, {0xD3, ""}, {0, "x"}, {0xCF, ""}, {0, "z"}, {0xCB, ""}, {0, "y"}, {0xCD, ""}, {0, "!"}};
    for (const auto& s : steps) {
        EXPECT_TRUE(s.key ? view->InjectEditKey(s.key) : view->InjectText(s.text));
        StepFrames(1);
    }
    EXPECT_EQ(box->GetUtf8Text(), "xbcyz!");
    EXPECT_EQ(CountOf(ClientLog(), "UI script error:"), 0) << ClientLog();
}

// Backspace pressed where it finds nothing to take (at the start of the text, after Home) takes
// nothing, and once the caret is back at the end it takes letters again: it did nothing there,
// the keyboard's own count of the text drained by the presses that took nothing, until the box was
// tapped anew. Each key in a frame of its own.
TEST_F(LoginEditBoxShell, BackspaceTakesLettersAgainAfterPressesThatFoundNothing)
{
    ZGUI::SEditBox* box = nullptr;
    ASSERT_NE(ShowTheLoginAndTapItsAccountBox(&box), nullptr) << ClientLog();
    plat::GameView* view = m_RootCtrl.renderView();
    ASSERT_TRUE(box->hasInputFocus());
    view->BecomeFirstResponder(plat::KeyboardType::Default);
    const int home = 0xC7, end = 0xCF, left = 0xCB, backspace = -1;  // 'z': that letter typed
    const struct {
        const char* what;
        const char* typed;
        std::vector<int> keys;
        const char* text;
    } cases[] = {
        {"at the start, then at the end", "abc", {home, backspace, backspace, backspace, backspace, end, backspace}, "ab"},
        {"a letter typed at the start between", "ab", {home, backspace, backspace, 'z', end, backspace, backspace}, "z"},
        {"a letter of two units between", "x\xF0\x9F\x99\x82y", {home, backspace, backspace, backspace, end, left,
                                                                   backspace, backspace}, "y"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(view->InjectText(c.typed)) << c.what;
        StepFrames(1);
        for (int key : c.keys) {
            if (key == 'z')
                EXPECT_TRUE(view->InjectText("z")) << c.what;
            else
                EXPECT_TRUE(key == backspace ? view->InjectDeleteBackward() : view->InjectEditKey(key)) << c.what;
            StepFrames(1);
        }
        EXPECT_EQ(box->GetUtf8Text(), c.text) << c.what;
        box->ClearText();
    }
    EXPECT_EQ(CountOf(ClientLog(), "UI script error:"), 0) << ClientLog();
}

// A desktop's Shift held over the arrows, Home or End chooses the letters the caret passes, each key
// in a frame of its own; the next letter typed takes their place. Let go, the arrows only move the
// caret again.
TEST_F(LoginEditBoxShell, ShiftHeldOverTheArrowsChoosesTheLettersATypedOneReplaces)
{
    ZGUI::SEditBox* box = nullptr;
    ASSERT_NE(ShowTheLoginAndTapItsAccountBox(&box), nullptr) << ClientLog();
    plat::GameView* view = m_RootCtrl.renderView();
    ASSERT_TRUE(box->hasInputFocus());
    view->BecomeFirstResponder(plat::KeyboardType::Default);
    const int shift = 42, rightShift = 54, left = 0xCB, right = 0xCD, home = 0xC7, end = 0xCF;
    const struct {
        const char* what;
        std::vector<int> keys;  // a scan code; Shift's own as its press, its negative as its release
        const char* typed;
        const char* text;
    } cases[] = {
        {"two letters chosen leftward", {shift, left, left, -shift}, "x", "abx"},
        {"to the start", {end, shift, home, -shift}, "y", "y"},
        {"the right Shift, rightward", {home, rightShift, right, -rightShift}, "z", "z"},
        {"let go before the arrow", {shift, -shift, left}, "q", "qz"},
        {"to the end, from the start", {home, shift, end, -shift}, "w", "w"},
    };
    EXPECT_TRUE(view->InjectText("abcd"));
    StepFrames(1);
    for (const auto& c : cases) {
        for (int key : c.keys) {
            if (key == shift || key == rightShift || key == -shift || key == -rightShift)
                EXPECT_TRUE(view->InjectModifierKey(key < 0 ? -key : key, key > 0)) << c.what;
            else
                EXPECT_TRUE(view->InjectEditKey(key)) << c.what;
            StepFrames(1);
        }
        EXPECT_TRUE(view->InjectText(c.typed));
        StepFrames(1);
        EXPECT_EQ(box->GetUtf8Text(), c.text) << c.what;
    }
    EXPECT_EQ(CountOf(ClientLog(), "UI script error:"), 0) << ClientLog();
}

// Two masked boxes low on the screen, each bringing the keyboard up as the program's UI scripts do
// (the UI kit's keyboard and view-up position). A hand taps each where it sees it, press and
// release frames apart, the finger resting on the screen while the view moves up under it for the
// keyboard (the press itself brings it up, the touch's end takes it down): the box that took the
// press still takes its release, asks for the keyboard again, and the view stays moved for it.
// Taken down, the keyboard leaves none of the typed password behind.
TEST_F(LoginEditBoxShell, ABoxTheKeyboardMovesTheViewForTakesItsTapAndItsPasswordGoesWithTheKeyboard)
{
    ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
    ZGUI::Window* sheet = ZGUI::System::getSingleton().getGUISheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(luaL_dostring(Lua(), "LoginScreen.Show(false)"), 0);
    // Areas on the 1136 x 640 screen: bottoms at 448 and 576 pixels, so a keyboard of 162 points
    // at scale 2 moves the view up by 66 and 130 points.
    for (const auto& b : {std::make_pair("kb_upper", "{{0.1,0},{0.6,0},{0.4,0},{0.7,0}}"),
                          std::make_pair("kb_lower", "{{0.5,0},{0.8,0},{0.8,0},{0.9,0}}")}) {
        ZGUI::Window* w = wm.createWindow("Znv/EditBox", b.first);
        ASSERT_NE(w, nullptr);
        w->setProperty("UnifiedAreaRect", b.second);
        w->setProperty("EditUseLayout", "True");
        w->setProperty("MaskText", "True");
        sheet->addChildWindow(w);
    }
    ASSERT_EQ(luaL_dostring(Lua(), SSampleLua("./scripts/ui/ui_kit.lua").c_str()), 0) << lua_tostring(Lua(), -1);
    ASSERT_EQ(luaL_dostring(Lua(), "function MainUI:GetViewUpPos() "
                                   "GameUI.SUIAppController:Instance():SetViewUpPos(UiKit.ViewUpPos()) end\n"
                                   "for _, n in ipairs({'kb_upper', 'kb_lower'}) do "
                                   "UiKit.Win(n):subscribeEvent(170, function() UiKit.Keyboard(n, 1) end) end"),
              0)
        << lua_tostring(Lua(), -1);
    plat::GameView* view = m_RootCtrl.renderView();
    ASSERT_NE(view, nullptr);
    StepFrames(2);
    const struct {
        const char* box;
        int offset;  // points the view stands moved up with the keyboard up for the box
    } taps[] = {{"kb_upper", 66}, {"kb_lower", 130}};
    for (const auto& tap : taps) {
        auto* box = dynamic_cast<ZGUI::SEditBox*>(wm.getWindow(tap.box));
        ASSERT_NE(box, nullptr);
        const ZGUI::Rect r = box->getUnclippedOuterRect();
        // Where the hand sees the box's middle on the screen, in points; the view under it stands
        // moved up by its keyboard offset at each moment.
        const float x = (r.d_left + r.d_right) / 4, screenY = (r.d_top + r.d_bottom) / 4 - view->KeyboardOffset();
        const uint64_t finger = 0x100000011ull;
        view->InjectTouch(plat::TouchPhase::Began, finger, x, screenY + view->KeyboardOffset());
        StepFrames(2);
        view->InjectTouch(plat::TouchPhase::Ended, finger, x, screenY + view->KeyboardOffset());
        StepFrames(1);
        EXPECT_TRUE(box->hasInputFocus()) << tap.box;
        EXPECT_TRUE(view->IsFirstResponder()) << tap.box << ": the keyboard did not come up";
        EXPECT_TRUE(luaL_dostring(Lua(), ("assert(UiKit.KeyboardFor == '" + std::string(tap.box) + "')").c_str()) == 0)
            << tap.box;
        EXPECT_EQ(view->KeyboardOffset(), tap.offset) << tap.box;
        EXPECT_TRUE(view->InjectText("pw9")) << tap.box;
        StepFrames(1);
        EXPECT_EQ(box->GetUtf8Text(), "pw9") << tap.box;
    }
    // The person takes the keyboard down: the view's text store keeps nothing of the password.
    const SGameView* gameView = m_RootCtrl.gameCtrl()->gameView();
    ASSERT_EQ(gameView->textStore(), u"pw9");
    view->ResignFirstResponder();
    StepFrames(1);
    EXPECT_EQ(view->KeyboardOffset(), 0);
    EXPECT_TRUE(gameView->textStore().empty());
    EXPECT_EQ(CountOf(ClientLog(), "UI script error:"), 0) << ClientLog();
}

// The game's screen hidden by the server (a kick while the player types in the chat): the chat line
// under it gives up the focus, and what is typed next, letters or Backspace, does not reach it.
// Shown again, the line keeps its text and waits for a tap.
TEST_F(LoginEditBoxShell, KeysTypedAfterTheGameScreenIsHiddenDoNotReachItsChatLine)
{
    ASSERT_EQ(luaL_dostring(Lua(), "MainUI.Show()\nUiKit.Show('ls_root', false)"), 0) << lua_tostring(Lua(), -1);
    auto* line = dynamic_cast<ZGUI::SEditBox*>(ZGUI::WindowManager::getSingleton().getWindow("mu_chat_line"));
    ASSERT_NE(line, nullptr) << ClientLog();
    plat::GameView* view = m_RootCtrl.renderView();
    ASSERT_NE(view, nullptr);
    StepFrames(1);
    // The line's middle, in view points at scale 2.
    const ZGUI::Rect r = line->getUnclippedOuterRect();
    const float x = (r.d_left + r.d_right) / 4.0f, y = (r.d_top + r.d_bottom) / 4.0f;
    view->InjectTouch(plat::TouchPhase::Began, 0x100000009ull, x, y);
    StepFrames(1);
    view->InjectTouch(plat::TouchPhase::Ended, 0x100000009ull, x, y);
    StepFrames(1);
    ASSERT_TRUE(line->hasInputFocus()) << ClientLog();
    view->BecomeFirstResponder(plat::KeyboardType::Default);
    EXPECT_TRUE(view->InjectText("hi"));
    StepFrames(1);
    ASSERT_EQ(line->GetUtf8Text(), "hi");

    ASSERT_EQ(luaL_dostring(Lua(), "MainUI.Hide()"), 0) << lua_tostring(Lua(), -1);
    StepFrames(1);
    EXPECT_FALSE(line->hasInputFocus());
    view->InjectDeleteBackward();
    StepFrames(1);
    view->InjectText("x");
    StepFrames(1);
    EXPECT_EQ(line->GetUtf8Text(), "hi");

    ASSERT_EQ(luaL_dostring(Lua(), "MainUI.Show()"), 0) << lua_tostring(Lua(), -1);
    StepFrames(1);
    EXPECT_FALSE(line->hasInputFocus());
    view->InjectText("y");
    StepFrames(1);
    EXPECT_EQ(line->GetUtf8Text(), "hi");
    EXPECT_EQ(CountOf(ClientLog(), "UI script error:"), 0) << ClientLog();
}

// The frame loop rests at a beat of 100 ms while only the focused box's caret blinks: its UI
// pulses come that far apart, and the caret still flips every 0.5 s and tells when it flips next.
TEST_F(LoginEditBoxShell, AFocusedBoxsCaretFlipsAtItsIntervalOnPulsesABeatApartAndTellsItsNextFlip)
{
    ZGUI::SEditBox* box = nullptr;
    ASSERT_NE(ShowTheLoginAndTapItsAccountBox(&box), nullptr) << ClientLog();
    ASSERT_TRUE(box->hasInputFocus());
    IUiManager* ui = m_pApp->m_pUiMgr;
    ASSERT_NE(ui, nullptr);
    const uint64_t flipsBefore = ui->GetTimedRedraws();
    std::vector<uint32_t> flips;
    uint64_t seen = flipsBefore;
    for (int beat = 0; beat < 30; ++beat) {
        SetNow(SGetMilliSecondes() + 100);
        StepFrames(1);
        const uint32_t due = ui->TimedRedrawDueIn();
        ASSERT_NE(due, IUiManager::kNoTimedRedraw) << beat;
        EXPECT_LE(due, 501u) << beat;
        if (ui->GetTimedRedraws() != seen) {
            seen = ui->GetTimedRedraws();
            flips.push_back(SGetMilliSecondes());
            EXPECT_GE(due, 500u) << "a flip was just made: the next is an interval away";
        }
    }
    // 3 s of beats: a flip every 0.5 s (every 0.8 s if the blink took the windows' capped pulse).
    ASSERT_GE(flips.size(), 5u);
    for (size_t i = 1; i < flips.size(); ++i)
        EXPECT_LE(flips[i] - flips[i - 1], 600u) << i;

    // The box lets the focus go: no caret blinks, nothing is due.
    box->deactivate();
    SetNow(SGetMilliSecondes() + 100);
    StepFrames(1);
    EXPECT_EQ(ui->TimedRedrawDueIn(), IUiManager::kNoTimedRedraw);
    const uint64_t flipsUnfocused = ui->GetTimedRedraws();
    for (int beat = 0; beat < 10; ++beat) {
        SetNow(SGetMilliSecondes() + 100);
        StepFrames(1);
    }
    EXPECT_EQ(ui->GetTimedRedraws(), flipsUnfocused);
    EXPECT_EQ(CountOf(ClientLog(), "UI script error:"), 0) << ClientLog();
}

}  // namespace apptest
