// The sample UI's help page in the running shell on the sample data: its layout (written by the
// toolkit's layout writer) loads through the sample scheme's looks, and a finger's taps through
// the game view open it, check its box, choose its radio button, step its spinner, turn its tabs,
// size it by its border and close it again.
#include "tests/shell/gameios/app_test_util.h"
#include "tests/support/ui_manager_kit.h"
#include "tools/sample-data/sample_data.h"
#include "ui/gameui/ui_manager.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"

#include <algorithm>
#include <string>

namespace apptest {

class HelpPageShell : public AppFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AppFixture::SetUp());
        ASSERT_TRUE(znvtest::WriteSampleDataRootOnce(m_Root.path()));
        // The page's own script over a bare game interface root; the rest of the sample UI stays out.
        znvtest::WriteFile(m_Root / "scripts/ui/znv_main.lua",
                           "dofile('./scripts/ui/ui_kit.lua')\n"
                           "MainUI = { Show = function() end }\n"
                           "dofile('./scripts/ui/help_page.lua')\n");
        ShowGame();
        StepFrames(2);
        ASSERT_EQ(m_pApp->m_nGameReady.load(), 1u);
        ASSERT_TRUE(Run("local wm = ZGUI.WindowManager:getSingleton()\n"
                        "local root = wm:createWindow('DefaultWindow', 'mu_root')\n"
                        "root:setProperty('UnifiedAreaRect', '{{0,0},{0,0},{1,0},{1,0}}')\n"
                        "root:setProperty('MousePassThroughEnabled', 'True')\n"
                        "ZGUI.System:getSingleton():getGUISheet():addChildWindow(root)\n"
                        "MainUI.Show()\n"));
        StepFrames(2);
    }
    bool Run(const char* lua)
    {
        lua_State* L = Lua();
        if (luaL_dostring(L, lua) == 0) return true;
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_pop(L, 1);
        return false;
    }
    // A Lua expression's value as text ("nil" for none).
    std::string Eval(const std::string& expr)
    {
        lua_State* L = Lua();
        if (luaL_dostring(L, ("return tostring(" + expr + ")").c_str()) != 0) {
            std::string error = lua_tostring(L, -1);
            lua_pop(L, 1);
            return "error: " + error;
        }
        std::string value = lua_tostring(L, -1);
        lua_pop(L, 1);
        return value;
    }
    // A hand's tap in view points: pressed, held 150 ms over frames, released.
    void Tap(float x, float y)
    {
        plat::GameView* view = m_RootCtrl.renderView();
        ASSERT_NE(view, nullptr);
        view->InjectTouch(plat::TouchPhase::Began, 0x100000009ull, x, y);
        StepFrames(2);
        SetNow(m_nNow + 150);
        StepFrames(2);
        view->InjectTouch(plat::TouchPhase::Ended, 0x100000009ull, x, y);
        StepFrames(2);
        SetNow(m_nNow + 1000);
    }
};

// A finger laid on the frame's border and drawn over frames of its own sizes the frame by the
// way it went: the bottom edge down makes it taller, the right edge out wider, and the close
// button, placed from the right, goes along and still closes the page; each sizing ends with a
// sparkle at the frame's foot. A drag inside the frame sizes nothing.
TEST_F(HelpPageShell, AFingerDraggingTheFramesBorderSizesIt)
{
    Tap(30, 69);
    ASSERT_EQ(Eval("HelpPage.Opened"), "1") << ClientLog();
    // Settled after its swell.
    for (int i = 0; i < 20; ++i) {
        SetNow(m_nNow + 50);
        StepFrames(1);
    }
    ASSERT_EQ(Eval("UiKit.Win('hp_frame'):getScale()"), "1");
    const auto size = [this](const char* axis) {
        return std::stod(Eval(std::string("UiKit.Win('hp_frame'):getPixelSize().") + axis));
    };
    const double width = size("width"), height = size("height");
    const struct {
        const char* what;
        float x0, y0, x1, y1;   // view points; 2 pixels each
        double dw, dh;          // the frame's growth in pixels
        int sizings;            // drags on the border so far
    } drags[] = {
        {"the bottom edge down", 300, 291, 300, 306, 0, 30, 1},
        {"the right edge out", 422, 150, 442, 150, 40, 30, 2},
        {"inside the frame, on its about text", 250, 192, 290, 210, 40, 30, 2},
    };
    plat::GameView* view = m_RootCtrl.renderView();
    ASSERT_NE(view, nullptr);
    for (const auto& d : drags) {
        view->InjectTouch(plat::TouchPhase::Began, 0x10000000Bull, d.x0, d.y0);
        StepFrames(2);
        for (int step = 1; step <= 5; ++step) {
            SetNow(m_nNow + 60);
            view->InjectTouch(plat::TouchPhase::Moved, 0x10000000Bull, d.x0 + (d.x1 - d.x0) * step / 5,
                              d.y0 + (d.y1 - d.y0) * step / 5);
            StepFrames(1);
        }
        view->InjectTouch(plat::TouchPhase::Ended, 0x10000000Bull, d.x1, d.y1);
        StepFrames(2);
        SetNow(m_nNow + 1000);
        EXPECT_NEAR(size("width"), width + d.dw, 0.01) << d.what;
        EXPECT_NEAR(size("height"), height + d.dh, 0.01) << d.what;
        EXPECT_EQ(Eval("HelpPage.Sizings"), std::to_string(d.sizings)) << d.what;
        // The frame's foot sparkles once where each border drag let go.
        EXPECT_EQ(Eval("HelpPage.FootSparkles or 0"), std::to_string(d.sizings)) << d.what;
    }
    EXPECT_NEAR(std::stod(Eval("HelpPage.SizedTo.width")), width + 40, 0.01);
    EXPECT_NEAR(std::stod(Eval("HelpPage.SizedFrom.width")), width, 0.01);
    Tap(432, 36);
    EXPECT_EQ(Eval("HelpPage.Closed"), "1") << ClientLog();
    EXPECT_EQ(CountOf(ClientLog(), "UI script error:"), 0) << ClientLog();
}

TEST_F(HelpPageShell, TapsOpenThePageAndWorkItsWidgets)
{
    EXPECT_EQ(Eval("HelpPage.Root ~= nil"), "true") << ClientLog();
    EXPECT_EQ(CountOf(ClientLog(), "There is no Property named"), 0) << ClientLog();
    EXPECT_EQ(Eval("UiKit.Win('hp_frame'):isVisible()"), "false");

    // Where the layout puts them on the 1136 x 640 screen (view points at scale 2).
    Tap(30, 69);
    EXPECT_EQ(Eval("HelpPage.Opened"), "1") << ClientLog();
    EXPECT_EQ(Eval("UiKit.Win('hp_frame'):isVisible()"), "true");
    EXPECT_EQ(Eval("HelpPage.LayoutEffect"), "sparkle");
    // A popup menu is not clipped by the item it drops from, though its layout does not say so.
    EXPECT_EQ(Eval("UiKit.Win('hp_menu_popup'):getProperty('ClippedByParent')"), "False");
    // The title bar shows the frame's title.
    EXPECT_EQ(Eval("UiKit.Win('hp_frame__auto_titlebar__'):getProperty('Text')"), "Help");
    EXPECT_EQ(Eval("UiKit.Win('hp_frame'):getProperty('UIEffect1')"), "sparkle");
    // The marks in the pixmap font: its glyphs are images of the session imageset.
    EXPECT_EQ(Eval("UiKit.Win('hp_marks'):getProperty('Font')"), "ZnvMarks");
    EXPECT_EQ(Eval("UiKit.Win('hp_marks'):getFont():isCodepointAvailable(42)"), "true") << ClientLog();
    EXPECT_EQ(Eval("UiKit.Win('hp_marks'):getFont():getProperty('Name')"), "ZnvMarks");

    Tap(203, 103);
    EXPECT_EQ(Eval("HelpPage.Music"), "true");
    Tap(308, 128);
    EXPECT_EQ(Eval("HelpPage.Speed"), "hp_fast");
    EXPECT_EQ(Eval("UiKit.Win('hp_slow'):getProperty('Selected')"), "False");
    Tap(243, 149);
    EXPECT_EQ(Eval("HelpPage.Size"), "15");

    // The tabs made from the layout's pages; the last one's button shows its page.
    EXPECT_EQ(Eval("UiKit.Win('hp_tabs__auto_TabPane__Buttons__auto_btnhp_tab_topics'):getProperty('Text')"), "Topics");
    Tap(247, 78);
    EXPECT_EQ(Eval("HelpPage.Tab"), "hp_tab_topics");
    EXPECT_EQ(Eval("UiKit.Win('hp_tab_opts'):isVisible()"), "false");
    Tap(209, 120);
    EXPECT_EQ(Eval("HelpPage.Topic"), "Fighting");
    EXPECT_EQ(Eval("HelpPage.TopicPage"), "hp_tab_notes");

    // The frame's clock ticks while it is open; its close button hides it.
    for (int i = 0; i < 4; ++i) {
        SetNow(m_nNow + 300);
        StepFrames(1);
    }
    EXPECT_GE(std::stod(Eval("HelpPage.Ticks")), 1.0);
    Tap(412, 36);
    EXPECT_EQ(Eval("HelpPage.Closed"), "1");
    EXPECT_EQ(Eval("UiKit.Win('hp_frame'):isVisible()"), "false");
    EXPECT_EQ(CountOf(ClientLog(), "UI script error:"), 0) << ClientLog();
}

// A press held past the toolkit's long press and lifted where it was held does on the page what a
// tap does: it opens the page, chooses the radio button, steps the spinner, turns the tab, takes a
// topic, opens the kind's list and takes a kind, and closes the page; held and lifted on the ground
// it does nothing. Held for 1.5 s over frames of their own, in view points as the taps above.
TEST_F(HelpPageShell, APressHeldAndLiftedOnAWidgetDoesWhatATapDoes)
{
    const struct {
        const char* what;
        float x0, y0, x1, y1;
        const char* expr;
        const char* value;
    } holds[] = {
        {"the page's button", 30, 69, 30, 69, "HelpPage.Opened", "1"},
        {"the fast walk", 308, 128, 308, 128, "HelpPage.Speed", "hp_fast"},
        {"the spinner's arrow lifted on the ground", 243, 149, 500, 300, "HelpPage.Size", "nil"},
        {"the spinner's arrow", 243, 149, 243, 149, "HelpPage.Size", "15"},
        {"the topics' tab", 247, 78, 247, 78, "HelpPage.Tab", "hp_tab_topics"},
        {"a topic", 209, 120, 209, 120, "HelpPage.Topic", "Fighting"},
        {"the notes' tab", 219, 78, 219, 78, "HelpPage.Tab", "hp_tab_notes"},
        {"the kind's box lifted on the ground", 280, 234, 500, 300,
         "UiKit.Win('hp_kind__auto_droplist__'):isVisible()", "false"},
        {"the kind's box", 280, 234, 280, 234, "UiKit.Win('hp_kind__auto_droplist__'):isVisible()", "true"},
        {"the kind's first row", 280, 245, 280, 245, "HelpPage.NoteKind", "Idea"},
        {"the close button", 412, 36, 412, 36, "HelpPage.Closed", "1"},
    };
    plat::GameView* view = m_RootCtrl.renderView();
    ASSERT_NE(view, nullptr);
    for (const auto& h : holds) {
        view->InjectTouch(plat::TouchPhase::Began, 0x10000000Aull, h.x0, h.y0);
        StepFrames(2);
        for (int i = 0; i < 30; ++i) {
            SetNow(m_nNow + 50);
            StepFrames(1);
        }
        if (h.x1 != h.x0 || h.y1 != h.y0) {
            view->InjectTouch(plat::TouchPhase::Moved, 0x10000000Aull, h.x1, h.y1);
            StepFrames(1);
        }
        view->InjectTouch(plat::TouchPhase::Ended, 0x10000000Aull, h.x1, h.y1);
        StepFrames(2);
        SetNow(m_nNow + 1000);
        EXPECT_EQ(Eval(h.expr), h.value) << h.what << ClientLog();
    }
    EXPECT_EQ(Eval("UiKit.Win('hp_frame'):isVisible()"), "false");
    EXPECT_EQ(CountOf(ClientLog(), "UI script error:"), 0) << ClientLog();
}

// Opened, the frame swells a little and settles back, its outlined hint shows for a while and goes
// again, and every button's click is heard while the page is open but not after it closes.
TEST_F(HelpPageShell, OpeningSwellsTheFrameShowsTheHintAWhileAndHearsClicksUntilClosed)
{
    EXPECT_EQ(Eval("UiKit.Win('hp_pane'):isUsingAutoRenderingSurface()"), "true");
    EXPECT_EQ(Eval("UiKit.Win('hp_hint'):getProperty('GlyphType')"), "Bordered");
    // The settings sit in their group's content pane; its caption is written through its look's link.
    EXPECT_EQ(Eval("UiKit.Win('hp_music'):getParent():getName()"), "hp_settings__auto_contentpane__");
    EXPECT_EQ(Eval("UiKit.Win('hp_settings__auto_caption__'):getProperty('Text')"), "Settings");
    EXPECT_EQ(Eval("UiKit.Win('hp_settings'):getProperty('Caption')"), "Settings");
    EXPECT_EQ(Eval("UiKit.Win('hp_settings_mark'):getWindowRendererName()"), "Theme/StaticImage");
    EXPECT_EQ(Eval("UiKit.Win('hp_settings_mark'):getProperty('Image')"), "set:ZnvSession image:Skill");
    Tap(30, 69);
    ASSERT_EQ(Eval("HelpPage.Opened"), "1") << ClientLog();
    double largest = 0, brightest = 0;
    for (int i = 0; i < 300 && Eval("HelpPage.HintsShown") == "0"; ++i) {
        SetNow(m_nNow + 50);
        StepFrames(1);
        largest = std::max(largest, std::stod(Eval("UiKit.Win('hp_frame'):getScale()")));
        brightest = std::max(brightest, std::stod(Eval("UiKit.Win('hp_hint'):getAlpha()")));
    }
    EXPECT_GT(largest, 1.05);
    EXPECT_LE(largest, 1.1001);
    EXPECT_EQ(Eval("HelpPage.BlownUp"), "1");
    EXPECT_EQ(Eval("UiKit.Win('hp_frame'):getScale()"), "1");
    EXPECT_EQ(brightest, 1.0);
    EXPECT_EQ(Eval("HelpPage.HintsShown"), "1");
    EXPECT_EQ(Eval("UiKit.Win('hp_hint'):getAlpha()"), "0");

    // The menu's Notes, clicked by taps, is heard by the page.
    const double heard = std::stod(Eval("HelpPage.Clicks"));
    Tap(163, 57);
    Tap(163, 68);
    ASSERT_EQ(Eval("HelpPage.Tab"), "hp_tab_notes") << ClientLog();
    EXPECT_GT(std::stod(Eval("HelpPage.Clicks")), heard);
    Tap(412, 36);
    ASSERT_EQ(Eval("HelpPage.Closed"), "1");
    EXPECT_EQ(Eval("HelpPage.ClickLink"), "nil");
    const std::string closed = Eval("HelpPage.Clicks");
    ASSERT_TRUE(Run("local b = UiKit.Win('hp_menu_notes') b:fireEvent(72, ZGUI.WindowEventArgs:new_local(b))"));
    EXPECT_EQ(Eval("HelpPage.Clicks"), closed) << "a closed page hears no clicks";
    EXPECT_EQ(CountOf(ClientLog(), "UI script error:"), 0) << ClientLog();
}

// A finger resting on the about text shows its note in the page's own tooltip, the toolkit's plain
// one, sized to the note; the finger's lift takes it away.
TEST_F(HelpPageShell, AFingerRestingOnTheAboutTextShowsItsNote)
{
    Tap(30, 69);
    ASSERT_EQ(Eval("HelpPage.Opened"), "1") << ClientLog();
    EXPECT_EQ(Eval("HelpPage.Tip:getWindowRendererName()"), "Theme/Tooltip");
    plat::GameView* view = m_RootCtrl.renderView();
    ASSERT_NE(view, nullptr);
    view->InjectTouch(plat::TouchPhase::Began, 0x100000009ull, 250, 192);
    for (int i = 0; i < 6; ++i) {
        StepFrames(1);
        SetNow(m_nNow + 100);
    }
    StepFrames(2);
    EXPECT_EQ(Eval("HelpPage.Tip:isVisible()"), "true") << ClientLog();
    EXPECT_EQ(Eval("HelpPage.Tip:getAlpha()"), "1");
    EXPECT_EQ(Eval("HelpPage.Tip:getProperty('Text')"), "More in the Topics tab");
    EXPECT_GT(std::stod(Eval("HelpPage.Tip:getPixelSize().width")), 100.0);
    EXPECT_GT(std::stod(Eval("HelpPage.Tip:getPixelSize().height")), 10.0);
    view->InjectTouch(plat::TouchPhase::Ended, 0x100000009ull, 250, 192);
    StepFrames(2);
    EXPECT_EQ(Eval("HelpPage.Tip:isVisible()"), "false");
    EXPECT_EQ(CountOf(ClientLog(), "UI script error:"), 0) << ClientLog();
}

// A note typed on the notes page is reported when the page closes: the client's report call once
// for that note, not again at the next close. This shell binds no client functions into the UI's
// scripts, so the call is recorded where the program's binding would stand.
TEST_F(HelpPageShell, ClosingThePageWithANewNoteReportsItOnce)
{
    ASSERT_TRUE(Run("Reported = 0 function SClientReport() Reported = Reported + 1 end"));
    Tap(30, 69);
    Tap(163, 57);
    Tap(163, 68);
    ASSERT_EQ(Eval("HelpPage.Tab"), "hp_tab_notes") << ClientLog();
    Tap(412, 36);
    ASSERT_EQ(Eval("HelpPage.Closed"), "1");
    EXPECT_EQ(Eval("Reported"), "0") << "no note, no report";
    Tap(30, 69);
    Tap(284, 157);
    plat::GameView* view = m_RootCtrl.renderView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->InjectText("Bring herbs"));
    StepFrames(2);
    ASSERT_EQ(Eval("HelpPage.Notes:find('herbs', 1, true) ~= nil"), "true") << ClientLog();
    Tap(412, 36);
    ASSERT_EQ(Eval("HelpPage.Closed"), "2");
    EXPECT_EQ(Eval("Reported"), "1");
    EXPECT_EQ(Eval("HelpPage.Reports"), "1");
    Tap(30, 69);
    Tap(412, 36);
    ASSERT_EQ(Eval("HelpPage.Closed"), "3");
    EXPECT_EQ(Eval("Reported"), "1") << "the same note is not reported twice";
    EXPECT_EQ(CountOf(ClientLog(), "UI script error:"), 0) << ClientLog();
}

// A box tapped again takes the keyboard with the text it shows, so Backspace deletes from it at
// once: the spinner's number and a note typed before. The keyboard came up holding nothing, and
// Backspace did nothing until something new was typed.
TEST_F(HelpPageShell, BackspaceDeletesFromWhatABoxShowsWhenItIsTappedAgain)
{
    plat::GameView* view = m_RootCtrl.renderView();
    ASSERT_NE(view, nullptr);
    Tap(30, 69);
    ASSERT_EQ(Eval("HelpPage.Opened"), "1") << ClientLog();
    Tap(190, 153);
    ASSERT_TRUE(view->IsFirstResponder()) << "the spinner's box asked for the keyboard";
    // 14 less its last digit, held at the spinner's least.
    EXPECT_TRUE(view->InjectDeleteBackward());
    StepFrames(2);
    EXPECT_EQ(Eval("UiKit.Win('hp_size__auto_editbox__'):getProperty('Text')"), "10") << ClientLog();
    EXPECT_EQ(Eval("HelpPage.Size"), "10");

    Tap(163, 57);
    Tap(163, 68);
    ASSERT_EQ(Eval("HelpPage.Tab"), "hp_tab_notes") << ClientLog();
    Tap(284, 157);
    ASSERT_TRUE(view->InjectText("Bring herbs"));
    StepFrames(2);
    Tap(284, 157);
    ASSERT_TRUE(view->IsFirstResponder());
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(view->InjectDeleteBackward());
        StepFrames(1);
    }
    EXPECT_EQ(Eval("(HelpPage.Notes:gsub('%s+$', ''))"), "Bring her") << ClientLog();
    EXPECT_EQ(CountOf(ClientLog(), "UI script error:"), 0) << ClientLog();
}

// What the note is, chosen in the notes page's combo box (the toolkit's own, its kinds sorted by
// name): a tap on its box opens the list, a tap on a row takes that row into the box and closes
// the list. An idea stays on the page when it closes; chosen a problem again, the same note goes
// to the developers.
TEST_F(HelpPageShell, TheNotesKindIsChosenInItsListAndOnlyAProblemIsReported)
{
    ASSERT_TRUE(Run("Reported = 0 function SClientReport() Reported = Reported + 1 end"));
    Tap(30, 69);
    Tap(163, 57);
    Tap(163, 68);
    ASSERT_EQ(Eval("HelpPage.Tab"), "hp_tab_notes") << ClientLog();
    EXPECT_EQ(Eval("UiKit.Win('hp_kind'):getType()"), "ZnvH/Combobox");
    EXPECT_EQ(Eval("UiKit.Win('hp_kind__auto_editbox__'):getProperty('Text')"), "Problem");
    // The kinds stand sorted by name, the problem, chosen first, below the idea.
    EXPECT_EQ(Eval("(function(c) return tostring(c:isSortEnabled()) .. ' ' .. c:getListboxItemFromIndex(0):getAnsiText() "
                   ".. ' ' .. c:getListboxItemFromIndex(1):getAnsiText() .. ' ' .. c:getSelectedItem():getAnsiText() "
                   "end)(tolua.cast(UiKit.Win('hp_kind'), 'ZGUI::Combobox'))"),
              "true Idea Problem Problem");
    // Its button a square at the right of the box, as tall as the box.
    EXPECT_EQ(Eval("(function(b, e) local r, q = b:getUnclippedOuterRect(), e:getUnclippedOuterRect() return "
                   "(r.right - r.left) .. ' ' .. (r.bottom - r.top) .. ' ' .. (r.left - q.right) .. ' ' .. (r.top - q.top) "
                   "end)(UiKit.Win('hp_kind__auto_button__'), UiKit.Win('hp_kind__auto_editbox__'))"),
              "30 30 0 0");
    const struct {
        float rowY;
        const char* kind;
    } picks[] = {{245, "Idea"}, {256, "Problem"}, {245, "Idea"}};
    int taken = 0;
    for (const auto& pick : picks) {
        Tap(280, 234);
        ASSERT_EQ(Eval("UiKit.Win('hp_kind__auto_droplist__'):isVisible()"), "true") << pick.kind << ClientLog();
        Tap(280, pick.rowY);
        EXPECT_EQ(Eval("HelpPage.NoteKind"), pick.kind);
        EXPECT_EQ(Eval("HelpPage.KindPicks"), std::to_string(++taken));
        EXPECT_EQ(Eval("UiKit.Win('hp_kind__auto_editbox__'):getProperty('Text')"), pick.kind);
        EXPECT_EQ(Eval("UiKit.Win('hp_kind__auto_droplist__'):isVisible()"), "false") << pick.kind;
    }
    Tap(284, 157);
    plat::GameView* view = m_RootCtrl.renderView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->InjectText("Bring herbs"));
    StepFrames(2);
    Tap(412, 36);
    ASSERT_EQ(Eval("HelpPage.Closed"), "1");
    EXPECT_EQ(Eval("Reported"), "0") << "an idea stays on the page";
    Tap(30, 69);
    Tap(163, 57);
    Tap(163, 68);
    Tap(280, 234);
    Tap(280, 256);
    ASSERT_EQ(Eval("HelpPage.NoteKind"), "Problem");
    Tap(412, 36);
    EXPECT_EQ(Eval("Reported"), "1") << "the same note, now a problem";
    EXPECT_EQ(CountOf(ClientLog(), "UI script error:"), 0) << ClientLog();
}

// The reading bar under the hints (the toolkit's own progress bar) shows the share of them read:
// the part in view at first, more with each tap that pages the pane down, all at its end, where a
// sparkle plays once; closing the page stops it.
TEST_F(HelpPageShell, PagingTheHintsFillsTheReadingBarToASparkleAtItsEnd)
{
    Tap(30, 69);
    const std::string home = Eval("UiKit.Win('hp_read'):getPixelSize().width");
    Tap(247, 78);
    ASSERT_EQ(Eval("HelpPage.Tab"), "hp_tab_topics") << ClientLog();
    EXPECT_EQ(Eval("UiKit.Win('hp_read'):getType()"), "ZnvH/ProgressBar");
    // Drawn out from nothing as the page was turned to, it ends at its own length.
    EXPECT_LT(std::stod(Eval("UiKit.Win('hp_read'):getPixelSize().width")), std::stod(home));
    for (int i = 0; i < 40 && Eval("HelpPage.ReadBarGrown") == "nil"; ++i) {
        SetNow(m_nNow + 50);
        StepFrames(1);
    }
    EXPECT_EQ(Eval("HelpPage.ReadBarGrown"), "1");
    EXPECT_EQ(Eval("UiKit.Win('hp_read'):getPixelSize().width"), home);
    const double first = std::stod(Eval("tolua.cast(UiKit.Win('hp_read'), 'ZGUI::ProgressBar'):getProgress()"));
    EXPECT_GT(first, 0.2);
    EXPECT_LT(first, 0.6);
    Tap(408, 206);
    const double second = std::stod(Eval("tolua.cast(UiKit.Win('hp_read'), 'ZGUI::ProgressBar'):getProgress()"));
    EXPECT_GT(second, first) << ClientLog();
    EXPECT_LT(second, 1.0);
    EXPECT_EQ(Eval("HelpPage.ReadSparkles"), "nil");
    Tap(408, 206);
    EXPECT_EQ(Eval("tolua.cast(UiKit.Win('hp_read'), 'ZGUI::ProgressBar'):getProgress()"), "1");
    EXPECT_EQ(Eval("HelpPage.ReadSparkles"), "1");
    EXPECT_EQ(Eval("UiKit.Win('hp_read'):getProperty('UIEffect1')"), "sparkle");
    Tap(408, 206);
    EXPECT_EQ(Eval("HelpPage.ReadSparkles"), "1") << "the bar was full already";
    Tap(412, 36);
    ASSERT_EQ(Eval("HelpPage.Closed"), "1");
    EXPECT_EQ(Eval("HelpPage.ReadSparkleStopped"), "true");
    EXPECT_EQ(CountOf(ClientLog(), "UI script error:"), 0) << ClientLog();
}

// Every part of the hints' bar answers a finger as the left button does: an arrow steps when pressed
// (held 1.5 s too), the track pages, the thumb follows the finger down and back up. Pressed, held
// and lifted in frames of their own, in view points.
TEST_F(HelpPageShell, AFingerWorksEveryPartOfTheHintsBar)
{
    Tap(30, 69);
    Tap(247, 78);
    ASSERT_EQ(Eval("HelpPage.Tab"), "hp_tab_topics") << ClientLog();
    const std::string bar = "tolua.cast(UiKit.Win('hp_pane__auto_vscrollbar__'), 'ZGUI::Scrollbar')";
    const double step = std::stod(Eval(bar + ":getStepSize()"));
    const double page = std::stod(Eval(bar + ":getPageSize()"));
    const double leap = page - std::stod(Eval(bar + ":getOverlapSize()"));
    const double end = std::stod(Eval(bar + ":getDocumentSize()")) - page;
    ASSERT_GT(end, page) << "the hints fill more than two pages";
    const struct {
        const char* what;
        double start;
        float y0, y1;
        int heldFrames;
        double least, most;
    } presses[] = {
        {"the down arrow", 0, 221, 221, 3, step, step},
        {"the down arrow held", 0, 221, 221, 30, step, step},
        {"the up arrow", 3 * step, 98, 98, 3, 2 * step, 2 * step},
        {"the track below the thumb", 0, 200, 200, 3, leap, leap},
        {"the thumb dragged down", 0, 108, 160, 3, end / 4, end * 3 / 4},
        {"the thumb dragged past the end", 0, 108, 300, 3, end, end},
        {"the thumb dragged back up", end, 211, 120, 3, 0, end / 4},
    };
    plat::GameView* view = m_RootCtrl.renderView();
    ASSERT_NE(view, nullptr);
    for (const auto& p : presses) {
        ASSERT_TRUE(Run((bar + ":setScrollPosition(" + std::to_string(p.start) + ")").c_str()));
        StepFrames(2);
        view->InjectTouch(plat::TouchPhase::Began, 0x10000000Bull, 409, p.y0);
        StepFrames(2);
        for (int i = 0; i < p.heldFrames; ++i) {
            SetNow(m_nNow + 50);
            StepFrames(1);
        }
        for (int i = 1; i <= 5 && p.y1 != p.y0; ++i) {
            view->InjectTouch(plat::TouchPhase::Moved, 0x10000000Bull, 409, p.y0 + (p.y1 - p.y0) * float(i) / 5);
            SetNow(m_nNow + 50);
            StepFrames(1);
        }
        view->InjectTouch(plat::TouchPhase::Ended, 0x10000000Bull, 409, p.y1);
        StepFrames(2);
        SetNow(m_nNow + 1000);
        const double at = std::stod(Eval(bar + ":getScrollPosition()"));
        EXPECT_GE(at, p.least - 0.01) << p.what;
        EXPECT_LE(at, p.most + 0.01) << p.what;
    }
    EXPECT_EQ(CountOf(ClientLog(), "UI script error:"), 0) << ClientLog();
}

}  // namespace apptest
