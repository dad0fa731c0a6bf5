// The sample game interface on the program's own road (its scripts over the bindings, its layouts
// through the window manager), drawn by the UI manager on Mesa. Bad input it meets: a layout naming
// a look and an imageset that do not exist, a server table of 10,000 lines, a tooltip whose window
// goes while it shows; each is told in one clear line at most, nothing else is lost, and the
// frames go on. And the shop's count wheel, whose line of numbers is many times its width. The
// frames are kept as PNG files in the test's working folder.
#include <algorithm>
#include <string>
#include <vector>

#include "system/time.h"
#include "tests/ui/gameui/gl/ui_gl_fixture.h"
#include "tools/sample-data/sample_data.h"
#include "tools/sample-data/sample_lua.h"
#include "ui/gameui/chat_msg_center.h"
#include "ui/gameui/richtext/ilayout.h"
#include "ui/gameui/widgets/lable.h"
#include "ui/gameui/widgets/multi_line_editor.h"
#include "ui/gameui/widgets/table.h"
#include "ui/gameui/widgets/tree.h"
#include "zgui/elements/listbox.h"
#include "zgui/elements/scrollbar.h"
#include "zgui/input_event.h"
#include "ui/gameui/widgets/tooltip.h"

namespace {

class SessionInterfaceGlTest : public uigltest::UiGlFixture {
protected:
    // A finger pressed at one point, held for 1.5 s over frames of their own on the test clock, moved
    // to another (when it differs) and lifted there.
    void HoldAndLift(int x0, int y0, int x1, int y1)
    {
        m_pMgr->TouchDown(6, x0, y0);
        for (int i = 0; i < 30; ++i) {
            SAdvanceTestMilliSecondes(50);
            m_pMgr->Update(0.05f);
        }
        if (x1 != x0 || y1 != y0) {
            m_pMgr->TouchMove(6, x1, y1, x0, y0);
            m_pMgr->Update(0.05f);
        }
        m_pMgr->TouchClick(6, x1, y1);
        SAdvanceTestMilliSecondes(50);
        m_pMgr->Update(0.05f);
    }
    void StartInterface()
    {
        ASSERT_NO_FATAL_FAILURE(StartUi());
        m_pMgr->ExecuteScriptString(znvtest::SampleInterfaceScript());
        ASSERT_EQ(Global("InterfaceUp"), 1) << m_UiLog.GetString() << m_pRoot->Log();
    }
    // The interface with the help page attached as the sample's scripts attach it (the page's about
    // text asks the SApp module, which the UI's start-up opened).
    void StartHelpPage()
    {
        ASSERT_NO_FATAL_FAILURE(StartInterface());
        m_pMgr->ExecuteScriptString("dofile('./scripts/ui/help_page.lua')\nMainUI.Show()\nUiKit.Show('ls_root', false)\n"
                                    "HelpUp = HelpPage.Root and 1 or 0\n");
        ASSERT_EQ(Global("HelpUp"), 1) << Logs();
    }
    // The help page opened by its button, settled after the frame's swell (its places are its own
    // again then).
    void OpenHelpPage()
    {
        ASSERT_NO_FATAL_FAILURE(StartHelpPage());
        Tap(Win("hp_open"));
        for (int i = 0; i < 40 && Value("HelpPage.BlownUp") < 1; ++i) m_pMgr->Update(0.05f);
        ASSERT_EQ(Value("HelpPage.BlownUp"), 1) << Logs();
    }
    // A Lua expression's number (0 for nil or false).
    long Value(const std::string& expr)
    {
        m_pMgr->ExecuteScriptString("TestValue = (" + expr + ") or 0\n");
        return Global("TestValue");
    }
    // The sample's texts as it sets them, in the script's "Texts" by window name; "Texts.notice" is
    // the last one set on a screen's notice line.
    void KeepTexts()
    {
        m_pMgr->ExecuteScriptString("Texts = {}\n"
                                    "local set = UiKit.SetText\n"
                                    "function UiKit.SetText(name, text, ...)\n"
                                    "  Texts[name] = text\n"
                                    "  if name:match('_notice$') then Texts.notice = text end\n"
                                    "  return set(name, text, ...)\n"
                                    "end\n");
    }
    // A Lua expression's text ("?" when it gives none).
    std::string TextOf(const std::string& expr)
    {
        m_pMgr->ExecuteScriptString("TestText = " + expr + "\n");
        lua_State* L = m_pRoot->Lua();
        lua_getglobal(L, "TestText");
        const std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_pop(L, 1);
        return text;
    }
    // A finger's tap on a text field, then the keys of the text.
    void TypeInto(ZGUI::Window* field, const std::string& text)
    {
        Tap(field);
        for (const char ch : text) m_pMgr->InjectKeyInput(2, ch);
    }
    long Global(const char* name)
    {
        lua_State* L = m_pRoot->Lua();
        lua_getglobal(L, name);
        const long value = long(lua_tointeger(L, -1));
        lua_pop(L, 1);
        return value;
    }
    // Pixels of a window's box near a colour of the session imageset.
    static int Near(const plat::Frame& f, const ZGUI::Rect& r, const char* image)
    {
        const uint32_t rgb = SSampleSessionColour(image);
        int n = 0;
        for (int y = int(r.d_top); y < int(r.d_bottom); ++y)
            for (int x = int(r.d_left); x < int(r.d_right); ++x)
                if (uigltest::NearColour(f.PixelRGBA(x, y), rgb)) ++n;
        return n;
    }
    ZGUI::Window* Win(const char* name)
    {
        ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
        return wm.isWindowPresent(name) ? wm.getWindow(name) : nullptr;
    }
    // A finger's tap on a window's middle: the press, a few frames of rest, the release.
    void Tap(ZGUI::Window* w)
    {
        const ZGUI::Rect r = w->getUnclippedOuterRect();
        TapAt(int((r.d_left + r.d_right) / 2), int((r.d_top + r.d_bottom) / 2));
    }
    void TapAt(int x, int y)
    {
        m_pMgr->TouchDown(4, x, y);
        for (int i = 0; i < 3; ++i) m_pMgr->Update(0.05f);
        m_pMgr->TouchClick(4, x, y);
        m_pMgr->Update(0.05f);
    }
    // A finger pressed at one point and moved to another over frames of their own, then lifted.
    void Drag(int x0, int y0, int x1, int y1, int steps = 10)
    {
        m_pMgr->TouchDown(5, x0, y0);
        m_pMgr->Update(0.05f);
        int x = x0, y = y0;
        for (int i = 1; i <= steps; ++i) {
            const int nx = x0 + (x1 - x0) * i / steps, ny = y0 + (y1 - y0) * i / steps;
            m_pMgr->TouchMove(5, nx, ny, x, y);
            x = nx;
            y = ny;
            m_pMgr->Update(0.05f);
        }
        m_pMgr->TouchClick(5, x, y);
        for (int i = 0; i < 20; ++i) m_pMgr->Update(0.05f);
    }
    // Every line the UI and the application logs hold.
    std::string Logs() const { return m_UiLog.GetString() + m_pRoot->Log(); }
    size_t Count(const std::string& text) const
    {
        const std::string log = Logs();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
};

TEST_F(SessionInterfaceGlTest, ALayoutNamingAMissingLookAndImagesetLoadsTheRestAndDrawsIt)
{
    // The screen alone, loaded by the sample UI's own helper.
    ASSERT_NO_FATAL_FAILURE(StartUi());
    m_pMgr->ExecuteScriptString("dofile('./scripts/ui/ui_kit.lua')\n");
    m_pRoot->Write("ui/layouts/bad_looks.layout",
                   "<?xml version=\"1.0\" ?>\r\n<GUILayout>\r\n"
                   "  <Window Type=\"DefaultWindow\" Name=\"bad_root\">\r\n"
                   "    <Property Name=\"UnifiedAreaRect\" Value=\"{{0,0},{0,0},{1,0},{1,0}}\"/>\r\n"
                   "    <Window Type=\"ZnvS/Panel\" Name=\"bad_look\">\r\n"
                   "      <Property Name=\"UnifiedAreaRect\" Value=\"{{0,40},{0,40},{0,140},{0,140}}\"/>\r\n"
                   "      <Property Name=\"LookNFeel\" Value=\"ZnvS/NoSuchLook\"/>\r\n"
                   "    </Window>\r\n"
                   "    <Window Type=\"ZnvS/Slot\" Name=\"bad_image\">\r\n"
                   "      <Property Name=\"UnifiedAreaRect\" Value=\"{{0,200},{0,40},{0,264},{0,104}}\"/>\r\n"
                   "      <Property Name=\"ObjImage\" Value=\"set:NoSuchSet image:Item\"/>\r\n"
                   "    </Window>\r\n"
                   "    <Window Type=\"ZnvS/Button\" Name=\"bad_after\">\r\n"
                   "      <Property Name=\"UnifiedAreaRect\" Value=\"{{0,400},{0,40},{0,500},{0,140}}\"/>\r\n"
                   "    </Window>\r\n"
                   "  </Window>\r\n</GUILayout>\r\n");
    m_pMgr->ExecuteScriptString("BadLoaded = UiKit.LoadScreen('bad_looks.layout') and 1 or 0\n");
    EXPECT_EQ(Global("BadLoaded"), 1) << Logs();
    EXPECT_EQ(Count("ZnvS/NoSuchLook"), 1u) << Logs();
    EXPECT_EQ(Count("NoSuchSet"), 1u) << Logs();
    ZGUI::Window* after = Win("bad_after");
    ZGUI::Window* slot = Win("bad_image");
    ASSERT_TRUE(after && slot && Win("bad_look")) << Logs();
    const plat::Frame frame = DrawFrame("ui_bad_looks.png");
    // The windows after the bad ones are drawn: the button whole, the slot's frame colour.
    const ZGUI::Rect button = after->getUnclippedOuterRect();
    EXPECT_GT(Near(frame, button, "Button"), int(button.getWidth() * button.getHeight()) * 9 / 10);
    EXPECT_GT(Near(frame, slot->getUnclippedOuterRect(), "Slot"), 100);
    DrawFrame("ui_bad_looks2.png");
    EXPECT_EQ(Count("ZnvS/NoSuchLook"), 1u) << "told once, not on every frame";
}

TEST_F(SessionInterfaceGlTest, AServerTableOfTenThousandLinesSortsSelectsAndDrawsItsFirstLines)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString(
        "local servers = LoginScreen.Table()\n"
        "for i = 1, 10000 do\n"
        "  local line = servers:AddLine()\n"
        "  line:SetID(i)\n"
        "  servers:SetItem(ZGUI.CreateTableTextItem(string.format('Server %05d', 10001 - i)), line, 0)\n"
        "  servers:SetItem(ZGUI.CreateTableTextItem(tostring(7000 + i)), line, 1)\n"
        "end\n"
        "servers:SortByCol(0)\n"
        "servers:SetSelectedLineByID(10000)\n"
        "Lines = servers:GetLineCount()\n"
        "First = servers:GetLineAtIdx(0):GetID()\n"
        "Selected = servers:GetSelectedLine():GetID()\n");
    EXPECT_EQ(Global("Lines"), 10000) << Logs();
    EXPECT_EQ(Global("First"), 10000) << "sorted by name: 'Server 00001' first";
    EXPECT_EQ(Global("Selected"), 10000);
    auto* table = Find<ZGUI::STable>("ls_servers");
    ASSERT_NE(table, nullptr);
    const plat::Frame frame = DrawFrame("ui_table_10000.png");
    // The selected first line on the selection colour at the table's top; the table's frame under
    // the lines below it.
    const ZGUI::Rect box = table->getUnclippedOuterRect();
    EXPECT_GT(Near(frame, ZGUI::Rect(box.d_left, box.d_top, box.d_right, box.d_top + box.getHeight() / 3), "Select"), 200);
    EXPECT_EQ(Logs().find("error"), std::string::npos) << Logs();
    // Another frame with the same lines.
    const plat::Frame again = DrawFrame("ui_table_10000b.png");
    EXPECT_GT(Near(again, ZGUI::Rect(box.d_left, box.d_top, box.d_right, box.d_top + box.getHeight() / 3), "Select"), 200);
}

TEST_F(SessionInterfaceGlTest, ATooltipWhoseWindowIsDestroyedWhileItShowsGoesAway)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("MainUI.Show()\nUiKit.Show('ls_root', false)\n");
    ZGUI::Window* slot = Win("mu_skill2");
    ASSERT_NE(slot, nullptr);
    ASSERT_FALSE(slot->getTooltipText().empty()) << Logs();
    auto* tip = dynamic_cast<ZGUI::STooltip*>(ZGUI::System::getSingleton().getDefaultTooltip());
    ASSERT_NE(tip, nullptr);
    const ZGUI::Rect r = slot->getUnclippedOuterRect();
    const int x = int((r.d_left + r.d_right) / 2), y = int((r.d_top + r.d_bottom) / 2);
    m_pMgr->TouchDown(1, x, y);
    // The finger rests until the tip shows (a bounded number of UI updates, not wall time).
    for (int i = 0; i < 200 && !tip->isVisible(true); ++i) m_pMgr->Update(0.05f);
    ASSERT_TRUE(tip->isVisible(true)) << Logs();
    EXPECT_EQ(tip->getTargetWindow(), slot);
    DrawFrame("ui_tip_before.png");

    m_pMgr->ExecuteScriptString(
        "ZGUI.WindowManager:getSingleton():destroyWindow(UiKit.Win('mu_skill2_frame'))\n"
        "SlotGone = UiKit.Win('mu_skill2') == nil and 1 or 0\n");
    ASSERT_EQ(Global("SlotGone"), 1) << Logs();
    for (int i = 0; i < 10; ++i) m_pMgr->Update(0.05f);
    EXPECT_EQ(tip->getTargetWindow(), nullptr);
    EXPECT_FALSE(tip->isVisible(true));
    // The finger lifts where the slot stood; the other slots and their tips still work.
    m_pMgr->TouchClick(1, x, y);
    const plat::Frame frame = DrawFrame("ui_tip_after.png");
    EXPECT_EQ(Near(frame, r, "Select"), 0) << "no tooltip left behind";
    ZGUI::Window* other = Win("mu_skill3");
    ASSERT_NE(other, nullptr);
    const ZGUI::Rect o = other->getUnclippedOuterRect();
    m_pMgr->TouchDown(2, int((o.d_left + o.d_right) / 2), int((o.d_top + o.d_bottom) / 2));
    for (int i = 0; i < 200 && !tip->isVisible(true); ++i) m_pMgr->Update(0.05f);
    EXPECT_TRUE(tip->isVisible(true));
    EXPECT_EQ(tip->getTargetWindow(), other);
    m_pMgr->TouchClick(2, int((o.d_left + o.d_right) / 2), int((o.d_top + o.d_bottom) / 2));
    EXPECT_EQ(Logs().find("error"), std::string::npos) << Logs();
}

// The shop's wheel turned by a finger to two: its numbers drawn in their gold inside its field,
// none past its ends, and two the number bought.
TEST_F(SessionInterfaceGlTest, TheShopsWheelTurnsToTwoAndDrawsItsNumbersInsideItsField)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("MainUI.Show()\nUiKit.Show('ls_root', false)\nUiKit.Show('mu_bag', false)\n"
                                "MainUI.Shop = 1\nUiKit.Show('mu_shop', true)\n"
                                "local wheel = MainUI.ShopWheel()\n"
                                "wheel:setWidth(0, math.floor(wheel:getPixelSize().width / 5) * 5)\n"
                                "wheel:SetCount(9)\nwheel:SetSelFirst()\nFirst = wheel:GetCurNum()\n");
    EXPECT_EQ(Global("First"), 1) << Logs();
    ZGUI::Window* wheel = Win("mu_shop_count");
    ASSERT_NE(wheel, nullptr);
    const ZGUI::Rect r = wheel->getUnclippedOuterRect();
    const float unit = r.getWidth() / 5;
    const int y = int((r.d_top + r.d_bottom) / 2);
    int x = int(r.d_left + r.getWidth() / 2);
    m_pMgr->TouchDown(3, x, y);
    for (int i = 0; i < 10; ++i) {
        const int to = int(r.d_left + r.getWidth() / 2 - unit * float(i + 1) / 10);
        m_pMgr->TouchMove(3, to, y, x, y);
        x = to;
        m_pMgr->Update(0.02f);
    }
    m_pMgr->TouchClick(3, x, y);
    m_pMgr->ExecuteScriptString("Turned = MainUI.ShopWheel():GetCurNum()\n");
    EXPECT_EQ(Global("Turned"), 2);
    const plat::Frame frame = DrawFrame("ui_shop_wheel.png");
    auto gold = [&](int x0, int x1) {
        int n = 0;
        for (int py = int(r.d_top); py < int(r.d_bottom); ++py)
            for (int px = x0; px < x1; ++px)
                if (uigltest::NearColour(frame.PixelRGBA(px, py), 0xF5D96F)) ++n;
        return n;
    };
    EXPECT_GT(gold(int(r.d_left), int(r.d_right)), 40) << "the numbers in the field";
    EXPECT_EQ(gold(int(r.d_right) + 1, std::min(uigltest::kWidth, int(r.d_right) + 80)), 0) << "none past its end";
}

// The camera's list, opened by a tap on its box, hangs below the settings panel's foot: it is drawn
// there on its field, not cut off at the panel's edge.
TEST_F(SessionInterfaceGlTest, TheCameraListOpensWholeBelowTheSettingsPanel)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("MainUI.Show()\nUiKit.Show('ls_root', false)\nUiKit.Show('mu_bag', false)\n"
                                "local combo = MainUI.CameraCombo()\n"
                                "for i, s in ipairs({'Slow', 'Normal', 'Fast'}) do\n"
                                "  combo:addItem(ZGUI.CreateComboBoxItem(s, i, nil))\n"
                                "end\n"
                                "UiKit.Show('mu_settings', true)\n"
                                "Rows = MainUI.CameraCombo():getItemCount()\n");
    EXPECT_EQ(Global("Rows"), 3) << Logs();
    ZGUI::Window* panel = Win("mu_settings");
    ZGUI::Window* box = Win("mu_camera__auto_editbox__");
    ZGUI::Window* list = Win("mu_camera__auto_droplist__");
    ASSERT_TRUE(panel && box && list) << Logs();
    Tap(box);
    ASSERT_TRUE(list->isVisible(false)) << Logs();
    const plat::Frame frame = DrawFrame("ui_camera_list.png");
    const ZGUI::Rect l = list->getUnclippedOuterRect();
    const float foot = panel->getUnclippedOuterRect().d_bottom;
    ASSERT_GT(l.d_bottom, foot + 40) << "the list reaches below the panel";
    const ZGUI::Rect below(l.d_left + 2, foot + 2, l.d_right - 2, l.d_bottom - 2);
    EXPECT_GT(Near(frame, below, "Field"), int(below.getWidth() * below.getHeight() / 2));
}

// A note longer than the mail's editor: the vertical bar's thumb follows the text, at the bar's foot
// while the last line shows and back at its top once the caret climbed to the first line.
TEST_F(SessionInterfaceGlTest, TheMailEditorsThumbFollowsTheTextDownAndUp)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("MainUI.Show()\nUiKit.Show('ls_root', false)\nMainUI.OnMail()\n");
    auto* editor = dynamic_cast<ZGUI::SMultiLineEditor*>(Win("mu_mail_body"));
    ZGUI::Window* bar = Win("mu_mail_body__auto_vscrollbar__");
    ZGUI::Window* thumb = Win("mu_mail_body__auto_vscrollbar____auto_thumb__");
    ASSERT_TRUE(editor && bar && thumb) << Logs();
    Tap(editor);
    ASSERT_TRUE(editor->hasInputFocus()) << Logs();
    for (int line = 0; line < 8; ++line) {
        for (const char c : std::string("line ") + char('1' + line)) m_pMgr->InjectKeyInput(2, c);
        if (line < 7) {
            m_pMgr->InjectKeyInput(0, ZGUI::Key::Return);
            m_pMgr->InjectKeyInput(1, ZGUI::Key::Return);
        }
        m_pMgr->Update(0.02f);
    }
    struct Case {
        const char* where;
        ZGUI::uint key;
        bool atFoot;
    };
    const Case cases[] = {{"the last line typed", 0, true}, {"the caret on the first line", ZGUI::Key::ArrowUp, false}};
    for (const Case& c : cases) {
        for (int i = 0; c.key && i < 8; ++i) {
            m_pMgr->InjectKeyInput(0, int32_t(c.key));
            m_pMgr->InjectKeyInput(1, int32_t(c.key));
        }
        DrawFrame("ui_mail_thumb.png");
        ASSERT_TRUE(bar->isVisible(false)) << c.where;
        const ZGUI::Rect b = bar->getUnclippedOuterRect(), t = thumb->getUnclippedOuterRect();
        EXPECT_LT(t.getHeight(), b.getHeight()) << c.where;
        EXPECT_NEAR(c.atFoot ? t.d_bottom : t.d_top, c.atFoot ? b.d_bottom : b.d_top, 1.5f) << c.where;
    }
}

// The help page, raised over the interface while it is open, and then a panel whose title or text
// stood under the page's button (the button was drawn over it): the panel stands beside the button,
// its title clear of it, and both are drawn whole, whether the page was closed first or is still
// open.
TEST_F(SessionInterfaceGlTest, APanelOpenedAfterTheHelpPageStandsBesideTheHelpButton)
{
    ASSERT_NO_FATAL_FAILURE(StartHelpPage());
    ZGUI::Window* help = Win("hp_open");
    ZGUI::Window* close = Win("hp_frame__auto_closebutton__");
    ASSERT_TRUE(help && close) << Logs();
    struct Case {
        const char* what;
        bool closed;      // the page closed before the panel opens
        const char* tap;  // the button that opens the panel, or null
        const char* lua;  // else what the game's scripts run to open it
        const char* under;
        const char* shut;
    };
    const Case cases[] = {
        {"the mail after the page was closed", true, "mu_mail_button", nullptr, "mu_mail_title", "MainUI.ShowPanel(nil)"},
        {"the mail with the page still open", false, "mu_mail_button", nullptr, "mu_mail_title", "MainUI.ShowPanel(nil)"},
        {"a character's dialogue after the page was closed", true, nullptr, "UiKit.SetText('mu_dialog_text', 'Well met.', 12)\nUiKit.Show('mu_dialog', true)",
         "mu_dialog_text", "UiKit.Show('mu_dialog', false)"},
    };
    long opened = 0;
    for (const Case& c : cases) {
        Tap(help);
        ASSERT_EQ(Value("HelpPage.Opened"), ++opened) << c.what << Logs();
        if (c.closed) {
            Tap(close);
            ASSERT_EQ(Value("HelpPage.Closed"), Value("HelpPage.Opened")) << c.what;
        }
        if (c.tap)
            Tap(Win(c.tap));
        else
            m_pMgr->ExecuteScriptString(c.lua);
        ZGUI::Window* under = Win(c.under);
        ASSERT_TRUE(under && under->isVisible()) << c.what << Logs();
        const ZGUI::Rect button = help->getUnclippedOuterRect(), text = under->getUnclippedOuterRect();
        const ZGUI::Rect over = button.getIntersection(text);
        EXPECT_EQ(over.getWidth() * over.getHeight(), 0.0f) << c.what << ": the button's place lies over it";
        const plat::Frame frame = DrawFrame("ui_panel_beside_help.png");
        EXPECT_EQ(Near(frame, text, "Button"), 0) << c.what << ": the help button drawn over the panel";
        const ZGUI::Rect face(button.d_left + 2, button.d_top + 2, button.d_right - 2, button.d_bottom - 2);
        EXPECT_GT(Near(frame, face, "Button"), int(face.getWidth() * face.getHeight() / 3)) << c.what << ": the help button hidden";
        m_pMgr->ExecuteScriptString(c.shut);
        if (!c.closed) Tap(close);
    }
    EXPECT_EQ(Logs().find("error"), std::string::npos) << Logs();
}

// A tap on a panel's bare part stays with the panel: over the help button it does not open the help
// page, and the game is told the interface took it, so the world behind is not tapped (a character
// there would be picked).
TEST_F(SessionInterfaceGlTest, ATapOnAPanelsBarePartStaysWithThePanel)
{
    ASSERT_NO_FATAL_FAILURE(StartHelpPage());
    ZGUI::Window* help = Win("hp_open");
    ASSERT_TRUE(help) << Logs();
    const ZGUI::Rect h = help->getUnclippedOuterRect();
    const int hx = int((h.d_left + h.d_right) / 2), hy = int((h.d_top + h.d_bottom) / 2);
    const struct {
        const char* panel;
        const char* open;
        const char* shut;
    } cases[] = {
        {"mu_mail", "MainUI.ShowPanel('mu_mail')", "MainUI.ShowPanel(nil)"},
        {"mu_ranks", "MainUI.ShowPanel('mu_ranks')", "MainUI.ShowPanel(nil)"},
        {"mu_dialog", "UiKit.SetText('mu_dialog_text', 'Well met.', 12)\nUiKit.Show('mu_dialog', true)\n"
                      "Win('mu_dialog'):moveToFront()",
         "UiKit.Show('mu_dialog', false)"},
        {"mu_bag", "UiKit.Show('mu_bag', true)", "UiKit.Show('mu_bag', false)"},
    };
    m_pMgr->ExecuteScriptString("function Win(name) return UiKit.Win(name) end\n");
    for (const auto& c : cases) {
        m_pMgr->ExecuteScriptString(c.open);
        ZGUI::Window* panel = Win(c.panel);
        ASSERT_TRUE(panel && panel->isVisible()) << c.panel << Logs();
        const ZGUI::Rect r = panel->getUnclippedOuterRect();
        // Over the help button where the panel covers it, else the panel's bare bottom right corner.
        const bool covers = r.isPointInRect(ZGUI::Vector2(float(hx), float(hy)));
        const int x = covers ? hx : int(r.d_right) - 3, y = covers ? hy : int(r.d_bottom) - 3;
        m_pMgr->TouchDown(4, x, y);
        for (int i = 0; i < 3; ++i) m_pMgr->Update(0.05f);
        EXPECT_EQ(m_pMgr->TouchClick(4, x, y), 1) << c.panel << ": the interface took the tap";
        m_pMgr->Update(0.05f);
        EXPECT_EQ(Value("HelpPage.Opened"), Value("HelpPage.Closed")) << c.panel << ": the help page opened";
        if (Value("HelpPage.Opened") != Value("HelpPage.Closed")) Tap(Win("hp_frame__auto_closebutton__"));
        m_pMgr->ExecuteScriptString(c.shut);
    }
}

// The login and role screens' panels hold a tap on their bare parts too: passed through, it reached
// the login scene behind them, where a tap on a calling's figure chooses that calling.
TEST_F(SessionInterfaceGlTest, ATapOnALoginOrRolePanelsBarePartStaysWithThePanel)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("UiKit.Show('mu_root', false)\n");
    const struct {
        const char* panel;
        const char* open;
    } cases[] = {
        {"ls_panel", "UiKit.Show('ls_root', true)"},
        {"rs_panel", "UiKit.Show('ls_root', false)\nUiKit.LoadScreen('role_screen.layout')"},
        {"rs_create", "OnLoginEvent.OnCreateRoleShow()"},
        {"rs_delete", "UiKit.Show('rs_create', false)\nUiKit.Show('rs_delete', true)"},
        {"rs_rename", "UiKit.Show('rs_delete', false)\nUiKit.Show('rs_rename', true)"},
    };
    m_pMgr->ExecuteScriptString("LoginMgr = { GetTotalRoleCnt = function() return 1 end,\n"
                                "  GetCurSelIdx = function() return -1 end,\n"
                                "  GetProfNickName = function(self, k) return 'Calling' .. k end,\n"
                                "  ShowNewRole = function() end }\n");
    for (const auto& c : cases) {
        m_pMgr->ExecuteScriptString(c.open);
        ZGUI::Window* panel = Win(c.panel);
        ASSERT_TRUE(panel && panel->isVisible()) << c.panel << Logs();
        // The panel's bare bottom left corner, where no row, field or button lies.
        const ZGUI::Rect r = panel->getUnclippedOuterRect();
        const int x = int(r.d_left) + 3, y = int(r.d_bottom) - 3;
        EXPECT_EQ(m_pMgr->TouchDown(4, x, y), 1) << c.panel << ": the press went to the scene";
        for (int i = 0; i < 3; ++i) m_pMgr->Update(0.05f);
        EXPECT_EQ(m_pMgr->TouchClick(4, x, y), 1) << c.panel << ": the release went to the scene";
        m_pMgr->Update(0.05f);
    }
    EXPECT_EQ(Logs().find("error"), std::string::npos) << Logs();
}

// The help page's hints, more than their pane shows: the pane's bar is drawn at the pane's right
// edge, its track where the pane's own colour would be.
TEST_F(SessionInterfaceGlTest, TheHelpPagesHintsPaneDrawsItsScrollbar)
{
    ASSERT_NO_FATAL_FAILURE(OpenHelpPage());
    ZGUI::Window* topics = Win("hp_tabs__auto_TabPane__Buttons__auto_btnhp_tab_topics");
    ASSERT_NE(topics, nullptr) << Logs();
    Tap(topics);
    ASSERT_EQ(Value("HelpPage.Tab == 'hp_tab_topics' and 1"), 1) << Logs();
    ZGUI::Window* bar = Win("hp_pane__auto_vscrollbar__");
    ASSERT_TRUE(bar && bar->isVisible()) << "more hints than the pane shows";
    const plat::Frame frame = DrawFrame("ui_help_hints.png");
    const ZGUI::Rect r = bar->getUnclippedOuterRect();
    const ZGUI::Rect inside(r.d_left + 1, r.d_top + 1, r.d_right - 1, r.d_bottom - 1);
    EXPECT_GT(Near(frame, inside, "Slot"), int(inside.getWidth() * inside.getHeight() / 3)) << "the bar's track";
    EXPECT_EQ(Near(frame, inside, "Task"), 0) << "the pane's colour where its bar lies";
}

// The help page's hints, paged by a tap on their bar's track below the thumb, each frame of the
// tap drawn: the hints move up inside their pane, and nothing of them shows above it, over the
// tabs and the menu bar.
TEST_F(SessionInterfaceGlTest, TheHelpPagesPagedHintsStayInsideTheirPane)
{
    ASSERT_NO_FATAL_FAILURE(OpenHelpPage());
    ZGUI::Window* topics = Win("hp_tabs__auto_TabPane__Buttons__auto_btnhp_tab_topics");
    ASSERT_NE(topics, nullptr) << Logs();
    Tap(topics);
    auto* bar = dynamic_cast<ZGUI::Scrollbar*>(Win("hp_pane__auto_vscrollbar__"));
    ZGUI::Window* thumb = Win("hp_pane__auto_vscrollbar____auto_thumb__");
    ZGUI::Window* pane = Win("hp_pane");
    ASSERT_TRUE(bar && thumb && pane && bar->isVisible()) << Logs();
    ASSERT_NE(pane->getRenderingSurface(), nullptr) << "the hints drawn into a texture of their own";
    const plat::Frame before = DrawFrame("ui_help_hints_top.png");
    const ZGUI::Rect b = bar->getUnclippedOuterRect(), t = thumb->getUnclippedOuterRect();
    ASSERT_GT(b.d_bottom - t.d_bottom, 8.0f) << "room below the thumb";
    const int x = int((b.d_left + b.d_right) / 2), y = int((t.d_bottom + b.d_bottom) / 2);
    m_pMgr->TouchDown(4, x, y);
    for (int i = 0; i < 3; ++i) DrawFrame("ui_help_hints_pressed.png", 0.05f);
    m_pMgr->TouchClick(4, x, y);
    ASSERT_GT(bar->getScrollPosition(), 0.0f) << "the tap pages the hints";
    const plat::Frame after = DrawFrame("ui_help_hints_paged.png", 0.05f);
    // What the paging changed is the hints' text: above the pane, nothing may change.
    const auto changed = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int py = y0; py < y1; ++py)
            for (int px = x0; px < x1; ++px)
                if ((before.PixelRGBA(px, py) | 0xFFu) != (after.PixelRGBA(px, py) | 0xFFu)) ++n;
        return n;
    };
    const ZGUI::Rect p = pane->getUnclippedOuterRect();
    EXPECT_EQ(changed(int(p.d_left), 0, int(p.d_right), int(p.d_top)), 0) << "hint pixels above the pane";
    EXPECT_GT(changed(int(p.d_left), int(p.d_top), int(b.d_left), int(p.d_bottom)), 0) << "the paged hints in the pane";
}

// The help page's reading bar, full: its tiled fill reaches the bar's end. Tiled from a tiny cell,
// the fill took more quads than a buffer holds and its far end went undrawn.
TEST_F(SessionInterfaceGlTest, TheFullReadingBarIsFilledToItsEnd)
{
    ASSERT_NO_FATAL_FAILURE(OpenHelpPage());
    ZGUI::Window* topics = Win("hp_tabs__auto_TabPane__Buttons__auto_btnhp_tab_topics");
    ASSERT_NE(topics, nullptr) << Logs();
    Tap(topics);
    for (int i = 0; i < 40 && Value("HelpPage.ReadBarGrown") < 1; ++i) m_pMgr->Update(0.05f);
    ASSERT_EQ(Value("HelpPage.ReadBarGrown"), 1) << Logs();
    m_pMgr->ExecuteScriptString("tolua.cast(UiKit.Win('hp_read'), 'ZGUI::ProgressBar'):setProgress(1)\n");
    const plat::Frame frame = DrawFrame("ui_help_read_full.png");
    ZGUI::Window* bar = Win("hp_read");
    ASSERT_NE(bar, nullptr);
    const ZGUI::Rect r = bar->getUnclippedOuterRect();
    const float w = r.getWidth(), h = r.getHeight();
    for (const float from : {0.05f, 0.8f}) {
        const ZGUI::Rect part(r.d_left + w * from, r.d_top + h * 0.25f, r.d_left + w * (from + 0.15f), r.d_bottom - h * 0.25f);
        EXPECT_GT(Near(frame, part, "Item"), int(part.getWidth() * part.getHeight() * 0.8f)) << "the fill from " << from;
    }
    EXPECT_EQ(Logs().find("EnabledFront"), std::string::npos) << Logs();
}

// The help page's reading label takes the page's gradient from its top down to the share read:
// its foot grey-gold at first, gold once the hints were read to their end.
TEST_F(SessionInterfaceGlTest, TheHelpPagesReadingLabelWarmsDownToTheShareRead)
{
    ASSERT_NO_FATAL_FAILURE(OpenHelpPage());
    ZGUI::Window* topics = Win("hp_tabs__auto_TabPane__Buttons__auto_btnhp_tab_topics");
    ASSERT_NE(topics, nullptr) << Logs();
    Tap(topics);
    for (int i = 0; i < 40 && Value("HelpPage.ReadBarGrown") < 1; ++i) m_pMgr->Update(0.05f);
    ASSERT_EQ(TextOf("tostring(HelpPage.Read < 1)"), "true") << Logs();
    ZGUI::Window* label = Win("hp_read_label");
    ASSERT_NE(label, nullptr);
    const std::string first = TextOf("HelpPage.ReadColour");
    EXPECT_NE(first, "FFE0AF30");
    EXPECT_NE(first, "FFE8E8E8");
    EXPECT_STREQ(label->getProperty("TextColours").c_str(),
                 ("tl:FFE8E8E8 tr:FFE8E8E8 bl:" + first + " br:" + first).c_str());
    m_pMgr->ExecuteScriptString("tolua.cast(UiKit.Win('hp_pane__auto_vscrollbar__'), 'ZGUI::Scrollbar'):setScrollPosition(10000)\n");
    m_pMgr->Update(0.05f);
    EXPECT_EQ(TextOf("tostring(HelpPage.Read > 0.999)"), "true");
    EXPECT_EQ(TextOf("HelpPage.ReadColour"), "FFE0AF30");
    EXPECT_STREQ(label->getProperty("TextColours").c_str(), "tl:FFE8E8E8 tr:FFE8E8E8 bl:FFE0AF30 br:FFE0AF30");
}

// The chat's newest message fills the box by itself: a tap on the bar above its thumb steps back to
// the message before it, and the page stays there, the newest below it cut by the box's edge where
// blank space stood; a tap below the thumb follows the newest again.
TEST_F(SessionInterfaceGlTest, TheChatStepsBackWhenItsNewestMessageFillsTheBox)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("MainUI.Show()\nUiKit.Show('ls_root', false)\nUiKit.Show('mu_bag', false)\n"
                                "for i = 1, 3 do MainUI.AddChat('short line ' .. i) end\n"
                                "MainUI.AddChat(string.rep('a long message that wraps ', 20))\n");
    for (int i = 0; i < 10; ++i) m_pMgr->Update(0.05f);
    ASSERT_EQ(Value("#MainUI.Chat"), 4) << Logs();
    ASSERT_EQ(Value("MainUI.ChatFirst"), 4) << "the newest message alone fills the box";
    ZGUI::Window* bar = Win("mu_chat_scroll");
    ZGUI::Window* thumb = Win("mu_chat_scroll__auto_thumb__");
    ASSERT_TRUE(bar && thumb) << Logs();
    const ZGUI::Rect b = bar->getUnclippedOuterRect(), t = thumb->getUnclippedOuterRect();
    ASSERT_GT(t.d_top - b.d_top, 12.0f) << "room above the thumb";
    const int x = int((b.d_left + b.d_right) / 2);
    TapAt(x, int(t.d_top) - 4);
    for (int i = 0; i < 9; ++i) m_pMgr->Update(0.05f);
    EXPECT_EQ(Value("MainUI.ChatFirst"), 3) << Logs();
    EXPECT_EQ(Value("MainUI.ChatFollow and 1 or 0"), 0);
    EXPECT_EQ(Value("math.floor(MainUI.ChatBar():getScrollPosition() + 0.5)"), 2);
    const ZGUI::Rect box = Win("mu_chat")->getUnclippedOuterRect();
    const ZGUI::Rect text = Win("mu_chat_text")->getUnclippedOuterRect();
    EXPECT_GE(text.d_bottom, box.d_bottom) << "the page's text reaches the box's edge";
    const plat::Frame frame = DrawFrame("ui_chat_stepped_back.png");
    const ZGUI::Rect lower(text.d_left, (box.d_top + box.d_bottom) / 2, b.d_left, box.d_bottom);
    int words = 0;
    for (int y = int(lower.d_top); y < int(lower.d_bottom); ++y)
        for (int px = int(lower.d_left); px < int(lower.d_right); ++px)
            if (uigltest::NearColour(frame.PixelRGBA(px, y), 0xE8E8E8)) ++words;
    EXPECT_GT(words, 40) << "words in the box's lower half";
    const ZGUI::Rect moved = thumb->getUnclippedOuterRect();
    ASSERT_GT(b.d_bottom - moved.d_bottom, 12.0f) << "room below the thumb";
    TapAt(x, int(moved.d_bottom) + 4);
    for (int i = 0; i < 9; ++i) m_pMgr->Update(0.05f);
    EXPECT_EQ(Value("MainUI.ChatFirst"), 4);
    EXPECT_EQ(Value("MainUI.ChatFollow and 1 or 0"), 1);
}

// Following the newest messages, the chat ends at its box's foot: when the message before them
// does not fit whole, it stands above them, cut by the box's top edge, where blank space stood below
// the newest, also once a step back and a step to the bar's end brought the page back.
TEST_F(SessionInterfaceGlTest, TheFollowingChatEndsAtTheBoxsFootWithTheMessageBeforeCutAboveIt)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("MainUI.Show()\nUiKit.Show('ls_root', false)\nUiKit.Show('mu_bag', false)\n");
    for (const char* line : {"MainUI.AddChat('short line 1')", "MainUI.AddChat(string.rep('a long message that wraps ', 20))",
                             "MainUI.AddChat('short line 3')"}) {
        m_pMgr->ExecuteScriptString(line);
        for (int i = 0; i < 4; ++i) m_pMgr->Update(0.05f);
    }
    ASSERT_EQ(Value("MainUI.ChatFirst * 10 + MainUI.ChatLast"), 33) << "the newest alone on the page" << Logs();
    ZGUI::Window* bar = Win("mu_chat_scroll");
    ZGUI::Window* thumb = Win("mu_chat_scroll__auto_thumb__");
    ASSERT_TRUE(bar && thumb) << Logs();
    const ZGUI::Rect b = bar->getUnclippedOuterRect();
    const ZGUI::Rect box = Win("mu_chat")->getUnclippedOuterRect();
    const int x = int((b.d_left + b.d_right) / 2);
    const char* steps[] = {"the newest message came", "back at the bar's end"};
    for (const char* step : steps) {
        if (step == steps[1]) {
            TapAt(x, int(thumb->getUnclippedOuterRect().d_top) - 4);
            for (int i = 0; i < 6; ++i) m_pMgr->Update(0.05f);
            ASSERT_EQ(Value("MainUI.ChatFollow and 1 or 0"), 0) << Logs();
            TapAt(x, int(thumb->getUnclippedOuterRect().d_bottom) + 4);
            for (int i = 0; i < 6; ++i) m_pMgr->Update(0.05f);
            ASSERT_EQ(Value("MainUI.ChatFollow and 1 or 0"), 1) << Logs();
        }
        EXPECT_EQ(Value("MainUI.ChatFirst * 10 + MainUI.ChatLast"), 33) << step;
        const ZGUI::Rect text = Win("mu_chat_text")->getUnclippedOuterRect();
        EXPECT_NEAR(text.d_bottom, box.d_bottom, 2.0f) << step << ": the page ends at the box's foot";
        EXPECT_LT(text.d_top, box.d_top) << step << ": the message before it cut by the box's top";
        const plat::Frame frame = DrawFrame("ui_chat_following.png");
        int words = 0;
        for (int y = int((box.d_top + box.d_bottom) / 2); y < int(box.d_bottom); ++y)
            for (int px = int(text.d_left); px < int(b.d_left); ++px)
                if (uigltest::NearColour(frame.PixelRGBA(px, y), 0xE8E8E8)) ++words;
        EXPECT_GT(words, 40) << step << ": words in the box's lower half";
    }
}

// A tap on an item link in the chat asks the item viewer for the item the link names, by its
// owner's and its own id; a tap on the words around it asks for nothing.
TEST_F(SessionInterfaceGlTest, ATapOnAChatItemLinkAsksForTheItemItNames)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("MainUI.Show()\nUiKit.Show('ls_root', false)\nUiKit.Show('mu_bag', false)\n"
                                "ASKED = {}\n"
                                "local viewer = {}\n"
                                "function viewer.ReqViewItem(_, owner, id) ASKED[#ASKED + 1] = owner .. '/' .. id end\n"
                                "local me = { GetItemList = function() end }\n"
                                "function me.GetItemViewer() return viewer end\n"
                                "SGetLocalPlayer = function() return me end\n"
                                "MainUI.AddChatMessage(nil, 'Guide', 'Take these: <I=1|1|0|1|1001|5001> for the road')\n");
    for (int i = 0; i < 10; ++i) m_pMgr->Update(0.05f);
    DrawFrame("ui_chat_link.png");
    auto* label = dynamic_cast<ZGUI::SLable*>(Win("mu_chat_text"));
    ASSERT_NE(label, nullptr) << Logs();
    // Where the link stands, and where the words before it do: what the label picks under a point.
    const ZGUI::Rect r = label->getUnclippedOuterRect();
    std::vector<std::pair<int, int>> link;
    int wx = -1, wy = -1;
    for (float y = r.d_top + 1; y < r.d_bottom; y += 2)
        for (float x = r.d_left + 1; x < r.d_right; x += 2) {
            const SLOElemInfo& e = label->PickupElem(x, y);
            if (e.GetGameObjType() == SLOGOT_ITEM) {
                EXPECT_EQ(e.GetGameObjIdByIdx(4), 1001u);
                EXPECT_EQ(e.GetGameObjIdByIdx(5), 5001u);
                link.push_back({int(x), int(y)});
            } else if (wx < 0 && e.GetElemType() == SLOET_TEXT && !e.m_Content.Empty()) {
                wx = int(x);
                wy = int(y);
            }
        }
    ASSERT_FALSE(link.empty()) << "the link stands in the box";
    // A point well inside the link: the middle one of those it covers.
    const int lx = link[link.size() / 2].first, ly = link[link.size() / 2].second;
    ASSERT_GE(wx, 0) << "the words stand in the box";
    TapAt(wx, wy);
    EXPECT_EQ(Value("#ASKED"), 0) << Logs();
    TapAt(lx, ly);
    ASSERT_EQ(Value("#ASKED"), 1) << Logs();
    EXPECT_EQ(TextOf("ASKED[1]"), "1001/5001");
    EXPECT_EQ(TextOf("MainUI.ItemViewAsked.Owner .. '/' .. MainUI.ItemViewAsked.Id"), "1001/5001");
}

// A thumb follows the finger that drags it: the chat's thumb dragged to the top of its bar pages
// back to the first messages, the volume's thumb dragged to the left of its track turns the volume
// down. Each look says along which axis its thumb is free; a thumb free along none stood still.
TEST_F(SessionInterfaceGlTest, AThumbDraggedAlongItsBarFollowsTheFinger)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("MainUI.Show()\nUiKit.Show('ls_root', false)\nUiKit.Show('mu_bag', false)\n"
                                "UiKit.Show('mu_settings', true)\n"
                                "for i = 1, 12 do MainUI.AddChat('short line ' .. i) end\n");
    for (int i = 0; i < 10; ++i) m_pMgr->Update(0.05f);
    ASSERT_GT(Value("MainUI.ChatFirst"), 1) << "the chat follows its newest messages" << Logs();
    const struct {
        const char* bar;
        bool vertical;
        const char* value;  // a Lua expression of what the thumb moved
        long before, after;
    } cases[] = {
        {"mu_chat_scroll", true, "MainUI.ChatFirst", Value("MainUI.ChatFirst"), 1},
        {"mu_volume", false, "math.floor(tonumber(UiKit.Win('mu_volume'):getProperty('SliderCurrentValue')) * 100 + 0.5)",
         100, 0},
    };
    for (const auto& c : cases) {
        ZGUI::Window* bar = Win(c.bar);
        ZGUI::Window* thumb = Win((std::string(c.bar) + "__auto_thumb__").c_str());
        ASSERT_TRUE(bar && thumb) << c.bar << Logs();
        ASSERT_EQ(Value(c.value), c.before) << c.bar;
        const ZGUI::Rect b = bar->getUnclippedOuterRect(), t = thumb->getUnclippedOuterRect();
        const int x = int((t.d_left + t.d_right) / 2), y = int((t.d_top + t.d_bottom) / 2);
        if (c.vertical)
            Drag(x, y, x, int(b.d_top) - 20);
        else
            Drag(x, y, int(b.d_left) - 20, y);
        EXPECT_EQ(Value(c.value), c.after) << c.bar << Logs();
        const ZGUI::Rect moved = thumb->getUnclippedOuterRect();
        EXPECT_TRUE(b.isPointInRect(ZGUI::Vector2((moved.d_left + moved.d_right) / 2, (moved.d_top + moved.d_bottom) / 2)))
            << c.bar << ": the thumb stays on its bar";
    }
}

// A long stay's chat keeps its newest messages: past what the box keeps, the oldest goes as each
// new one comes, the page that follows goes on showing the newest, and a page scrolled back to the
// oldest shows the oldest still kept; the plain lines stored for a look back keep their newest too.
TEST_F(SessionInterfaceGlTest, TheChatKeepsItsNewestMessagesAndLetsTheOldestGo)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("MainUI.Show()\nUiKit.Show('ls_root', false)\nUiKit.Show('mu_bag', false)\n"
                                "Said = 0\n"
                                "function Say(n) for _ = 1, n do Said = Said + 1 MainUI.AddChat('line ' .. Said) end end\n"
                                "Say(130)\n");
    // The chat store lays out a few of the texts queued a frame: frames until it laid out them all.
    const auto settle = [&] {
        m_pMgr->Update(0.05f);
        for (int i = 0; i < 200 && SUIChatMsgCenter::Instance().GetQueuedCount() > 0; ++i) m_pMgr->Update(0.05f);
        ASSERT_EQ(SUIChatMsgCenter::Instance().GetQueuedCount(), 0u) << "the chat's pages never settled";
        for (int i = 0; i < 3; ++i) m_pMgr->Update(0.05f);
    };
    ASSERT_NO_FATAL_FAILURE(settle());
    const long kept = Value("MainUI.ChatKept");
    ASSERT_GT(kept, 12) << Logs();
    ASSERT_LT(kept, 130);
    // The numbers of the "line N" messages the chat box shows, top to bottom (a message's text
    // element may carry the line break before the next).
    const auto shown = [&] {
        std::vector<long> out;
        auto* label = dynamic_cast<ZGUI::SLable*>(Win("mu_chat_text"));
        ZGUI::Window* box = Win("mu_chat");
        if (!label || !box)
            return out;
        const ZGUI::Rect r = box->getUnclippedOuterRect();
        for (float y = r.d_top + 1; y < r.d_bottom; y += 2) {
            const SLOElemInfo& e = label->PickupElem(r.d_left + 8, y);
            if (e.GetElemType() != SLOET_TEXT)
                continue;
            std::string text;
            for (uint32_t i = 0; i < e.m_Content.Length(); ++i)
                if (e.m_Content[i] != '\n')
                    text += char(e.m_Content[i]);
            if (text.rfind("line ", 0) != 0)
                continue;
            const long n = std::stol(text.substr(5));
            if (out.empty() || out.back() != n)
                out.push_back(n);
        }
        return out;
    };
    const auto bar = [&] { return Win("mu_chat_scroll"); };
    const auto thumb = [&] { return Win("mu_chat_scroll__auto_thumb__"); };
    ASSERT_TRUE(bar() && thumb()) << Logs();
    const auto dragThumb = [&](bool toTop) {
        const ZGUI::Rect b = bar()->getUnclippedOuterRect(), t = thumb()->getUnclippedOuterRect();
        const int x = int((t.d_left + t.d_right) / 2);
        Drag(x, int((t.d_top + t.d_bottom) / 2), x, toTop ? int(b.d_top) - 20 : int(b.d_bottom) + 20);
    };
    const struct {
        const char* step;
        int say;        // messages said first
        int thumb;      // then the thumb dragged: -1 to the bar's top, 1 to its foot, 0 not
        long first;     // the first message kept, by its number
        long page;      // the page's first message, by its place among those kept
        bool follows;
        long topShown;  // the top message the label holds (0: not looked at)
        long lastShown; // the last one it holds (0: not looked at)
    } steps[] = {
        {"130 said", 0, 0, 131 - kept, 0, true, 0, 130},
        {"scrolled back to the oldest", 0, -1, 131 - kept, 1, false, 131 - kept, 0},
        {"5 more said meanwhile", 5, 0, 136 - kept, 1, false, 136 - kept, 0},
        {"back at the newest", 0, 1, 136 - kept, 0, true, 0, 135},
        {"one more said", 1, 0, 137 - kept, 0, true, 0, 136},
    };
    for (const auto& s : steps) {
        if (s.say) {
            m_pMgr->ExecuteScriptString("Say(" + std::to_string(s.say) + ")\n");
            ASSERT_NO_FATAL_FAILURE(settle());
        }
        if (s.thumb) {
            dragThumb(s.thumb < 0);
            ASSERT_NO_FATAL_FAILURE(settle());
        }
        EXPECT_EQ(Value("#MainUI.Chat"), kept) << s.step << Logs();
        EXPECT_EQ(TextOf("MainUI.Chat[1].Text"), "line " + std::to_string(s.first)) << s.step;
        EXPECT_EQ(Value("MainUI.ChatFollow and 1 or 0"), s.follows ? 1 : 0) << s.step;
        if (s.page) {
            EXPECT_EQ(Value("MainUI.ChatFirst"), s.page) << s.step;
        } else {
            EXPECT_EQ(Value("MainUI.ChatLast"), kept) << s.step;
        }
        EXPECT_EQ(Value("math.floor(MainUI.ChatBar():getDocumentSize() + 0.5)"), kept) << s.step;
        const std::vector<long> lines = shown();
        ASSERT_FALSE(lines.empty()) << s.step << Logs();
        if (s.topShown) {
            EXPECT_EQ(lines.front(), s.topShown) << s.step;
        }
        if (s.lastShown) {
            EXPECT_EQ(lines.back(), s.lastShown) << s.step;
        }
        EXPECT_GE(lines.front(), s.first) << s.step << ": no message let go stays in the box";
    }
    // The stored lines: as many as they keep, the newest last.
    const long linesKept = Value("MainUI.ChatLinesKept");
    ASSERT_GE(linesKept, kept);
    m_pMgr->ExecuteScriptString("Say(" + std::to_string(linesKept) + ")\n");
    EXPECT_EQ(Value("#MainUI.ChatLines"), linesKept);
    EXPECT_EQ(TextOf("MainUI.ChatLines[#MainUI.ChatLines]"), "line " + std::to_string(136 + linesKept));
    EXPECT_EQ(TextOf("MainUI.ChatLines[1]"), "line " + std::to_string(137));
}

// The interface's notes of a stay's events keep their newest: a player who taps a skill the game
// refuses, again and again over an hour, added a note at every refusal and none ever went.
TEST_F(SessionInterfaceGlTest, TheNotesOfALongStaysEventsKeepTheirNewest)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("MainUI.Show()\nUiKit.Show('ls_root', false)\n");
    // As many notes as the interface keeps of each (none before they had a bound).
    const long kept = Value("UiKit.RecordsKept");
    const struct {
        const char* events;
        const char* notes;
        long times;
    } cases[] = {
        {"OnSkillEvent.CastFailed(n)", "MainUI.CastRefusals", 3},
        {"OnSkillEvent.CastFailed(n)", "MainUI.CastRefusals", 500},
    };
    for (const auto& c : cases) {
        m_pMgr->ExecuteScriptString(std::string(c.notes) + " = nil\nfor n = 1, " + std::to_string(c.times) + " do " +
                                    c.events + " end\n");
        const std::string notes = c.notes;
        const long length = std::min(c.times, kept);
        EXPECT_EQ(Value("#" + notes), length) << c.notes << " after " << c.times << " events" << Logs();
        EXPECT_EQ(Value(notes + "[1]"), c.times - length + 1) << c.notes << " after " << c.times << " events";
        EXPECT_EQ(Value(notes + "[#" + notes + "]"), c.times) << c.notes << " after " << c.times << " events";
    }
}

// A finger dragged over the world turns the view by the camera speed chosen in the settings (the
// normal one before any is chosen): local control takes logic angles, 65536 a whole turn, so the
// pixels the finger went are turned into them; a swipe over the whole screen turns the view half
// round at the normal speed. Local control records the turn it is asked for.
TEST_F(SessionInterfaceGlTest, ADragOverTheWorldTurnsTheViewByTheCameraSpeed)
{
    ASSERT_NO_FATAL_FAILURE(StartUi());
    // The UI's main script first, as the client runs it.
    m_pMgr->ExecuteScriptString(SSampleLua("./scripts/ui/znv_main.lua"));
    m_pMgr->ExecuteScriptString(znvtest::SampleInterfaceScript());
    ASSERT_EQ(Global("InterfaceUp"), 1) << Logs();
    m_pMgr->ExecuteScriptString("MainUI.Show()\nUiKit.Show('ls_root', false)\nUiKit.Show('mu_bag', false)\n"
                                "local function none() end\n"
                                "G_PlayerCtrl = { LClickScreen = none, LReleaseScreen = none, EnablePick = none,\n"
                                "  TouchClick = none, TouchMove = function(self, dx, dy) Yaw = Yaw + dx; Pitch = Pitch + dy end }\n"
                                "SGetLocalPlayer = function() return { GetNpc = none } end\n");
    // The same swipe begun on the task tracker's tree (at 800, 200) is the tree's, though it goes
    // on over the world: it leaves the view.
    const struct {
        const char* speed;  // the camera speed chosen, nil for none
        long perPixel;      // logic angle per pixel
        int fromX;          // where the finger went down
    } cases[] = {{"nil", 30, 700}, {"30", 18, 700}, {"80", 48, 700}, {"80", 0, 800}};
    ASSERT_EQ(ZGUI::System::getSingleton().getGUISheet()->getTargetChildAtPosition(ZGUI::Vector2(800, 200)),
              Win("mu_task_tree"));
    for (const auto& c : cases) {
        m_pMgr->ExecuteScriptString(std::string("Yaw, Pitch = 0, 0\nMainUI.Sensitivity = ") + c.speed + "\n");
        Drag(c.fromX, 200, c.fromX - 300, 260);
        EXPECT_EQ(Value("Yaw"), -300 * c.perPixel) << "camera speed " << c.speed << " from " << c.fromX << Logs();
        EXPECT_EQ(Value("Pitch"), 60 * c.perPixel) << "camera speed " << c.speed << " from " << c.fromX;
    }
}

// A swipe over the bag's empty cells turns its page: the tab of that page is chosen with it, so a tap
// on the first tab brings the first page back.
TEST_F(SessionInterfaceGlTest, ASwipedBagPageChoosesItsTab)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("MainUI.Show()\nUiKit.Show('ls_root', false)\n"
                                "MainUI.SetUpBag()\nUiKit.Show('mu_bag', true)\n");
    ZGUI::Window* pages = Win("mu_bag_pages");
    ZGUI::Window* tab1 = Win("mu_bag_tab1");
    ZGUI::Window* tab2 = Win("mu_bag_tab2");
    ASSERT_TRUE(pages && tab1 && tab2 && pages->isVisible(false)) << Logs();
    const ZGUI::Rect r = pages->getUnclippedOuterRect();
    const int y = int(r.d_top + r.getHeight() * 0.75f);
    Drag(int(r.d_right) - 10, y, int(r.d_left) + 10, y);
    ASSERT_EQ(Value("MainUI.BagPages():GetSelPageIdx()"), 1) << Logs();
    EXPECT_EQ(tab2->getProperty("Selected"), "True");
    EXPECT_EQ(tab1->getProperty("Selected"), "False");
    Tap(tab1);
    for (int i = 0; i < 20; ++i) m_pMgr->Update(0.05f);
    EXPECT_EQ(Value("MainUI.BagPages():GetSelPageIdx()"), 0) << Logs();
    EXPECT_EQ(tab1->getProperty("Selected"), "True");
}

// An item lifted out of the bag rides under the finger that carries it: the finger pressed on the
// item's middle keeps the item's middle under it while it moves, over frames of its own, up and left
// out of the bag; the item is drawn there.
TEST_F(SessionInterfaceGlTest, ADraggedBagItemStaysUnderTheFinger)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("MainUI.Show()\nUiKit.Show('ls_root', false)\n"
                                "MainUI.SetUpBag()\nUiKit.Show('mu_bag', true)\n"
                                "UiKit.Win('mu_bag_drag1'):setProperty('ContainerDraggingEnabled', 'True')\n"
                                "UiKit.Win('mu_bag_slot1'):setProperty('ObjImage', 'set:ZnvSession image:Item')\n");
    ZGUI::Window* item = Win("mu_bag_drag1");
    ASSERT_TRUE(item && item->isVisible()) << Logs();
    for (int i = 0; i < 3; ++i) m_pMgr->Update(0.05f);
    const ZGUI::Rect r = item->getUnclippedOuterRect();
    const int x0 = int((r.d_left + r.d_right) / 2), y0 = int((r.d_top + r.d_bottom) / 2);
    const int x1 = x0 - 240, y1 = y0 - 150;
    m_pMgr->TouchDown(5, x0, y0);
    for (int i = 0; i < 3; ++i) m_pMgr->Update(0.05f);
    int x = x0, y = y0;
    for (int i = 1; i <= 12; ++i) {
        const int nx = x0 + (x1 - x0) * i / 12, ny = y0 + (y1 - y0) * i / 12;
        m_pMgr->TouchMove(5, nx, ny, x, y);
        x = nx;
        y = ny;
        m_pMgr->Update(0.05f);
    }
    ASSERT_TRUE(Value("MainUI.Lifted and 1") == 1) << "the item was lifted" << Logs();
    const ZGUI::Rect carried = item->getUnclippedOuterRect();
    EXPECT_NEAR((carried.d_left + carried.d_right) / 2, float(x1), 2.0f) << "across";
    EXPECT_NEAR((carried.d_top + carried.d_bottom) / 2, float(y1), 2.0f) << "down";
    const plat::Frame frame = DrawFrame("ui_item_carried.png");
    const ZGUI::Rect under(float(x1 - 6), float(y1 - 6), float(x1 + 6), float(y1 + 6));
    // Drawn at its drag alpha over the empty screen: any ink there is the item.
    EXPECT_EQ(uigltest::InkIn(frame, x1 - 6, y1 - 6, x1 + 6, y1 + 6, frame.PixelRGBA(2, 300)), 144)
        << "the item drawn under the finger";
    m_pMgr->TouchClick(5, x, y);
    for (int i = 0; i < 5; ++i) m_pMgr->Update(0.05f);
    EXPECT_EQ(Value("MainUI.Lifted and 1"), 0) << "the item went back";
}

// The camera's list open, a tap beside it: the list closes on the choice it had, and the screen
// answers taps again (the settings close by their button).
TEST_F(SessionInterfaceGlTest, ATapBesideTheOpenCameraListClosesIt)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("MainUI.Show()\nUiKit.Show('ls_root', false)\nUiKit.Show('mu_bag', false)\n"
                                "local combo = MainUI.CameraCombo()\n"
                                "for _, s in ipairs({ { 'Slow', 30 }, { 'Normal', 50 }, { 'Fast', 80 } }) do\n"
                                "  combo:addItem(ZGUI.CreateComboBoxItem(s[1], s[2], nil))\n"
                                "end\n"
                                "MainUI.Sensitivity = 50\ncombo:SetItemSelectStateByID(50, true)\n"
                                "MainUI.SettingsOpen = true\nUiKit.Show('mu_settings', true)\n");
    ZGUI::Window* box = Win("mu_camera__auto_editbox__");
    ZGUI::Window* list = Win("mu_camera__auto_droplist__");
    ZGUI::Window* title = Win("mu_settings_title");
    ZGUI::Window* button = Win("mu_settings_button");
    ASSERT_TRUE(box && list && title && button) << Logs();
    Tap(box);
    ASSERT_TRUE(list->isVisible(false)) << Logs();
    Tap(title);
    EXPECT_FALSE(list->isVisible(false)) << Logs();
    EXPECT_EQ(Value("MainUI.Sensitivity"), 50);
    EXPECT_EQ(Value("MainUI.CameraCombo():getSelectedItem():getID()"), 50);
    Tap(button);
    EXPECT_EQ(Value("MainUI.SettingsOpen and 1 or 0"), 0) << Logs();
    EXPECT_FALSE(Win("mu_settings")->isVisible(false));
}

// The settings dragged by their title toward each edge and past it stop whole on the screen, where
// their title can still be taken.
TEST_F(SessionInterfaceGlTest, TheSettingsDraggedPastAnEdgeStayOnTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    // Opened as their button opens them, drawn over the buttons at the foot their title is dragged onto.
    m_pMgr->ExecuteScriptString("MainUI.Show()\nUiKit.Show('ls_root', false)\nUiKit.Show('mu_bag', false)\n"
                                "MainUI.SettingsOpen = true\nUiKit.Show('mu_settings', true)\n"
                                "UiKit.Win('mu_settings'):moveToFront()\n");
    ZGUI::Window* panel = Win("mu_settings");
    ASSERT_TRUE(panel && panel->isVisible(false)) << Logs();
    struct Case {
        const char* edge;
        int dx, dy;
    };
    const Case cases[] = {{"bottom", 0, 1}, {"right", 1, 0}, {"top", 0, -1}, {"left", -1, 0}};
    for (const Case& c : cases) {
        const ZGUI::Rect r = panel->getUnclippedOuterRect();
        const int x = int(r.d_left + r.getWidth() / 2), y = int(r.d_top + 12);
        const int tx = c.dx > 0 ? uigltest::kWidth - 1 : c.dx < 0 ? 0 : x;
        const int ty = c.dy > 0 ? uigltest::kHeight - 1 : c.dy < 0 ? 0 : y;
        Drag(x, y, tx, ty);
        const ZGUI::Rect m = panel->getUnclippedOuterRect();
        EXPECT_GE(m.d_left, 0.0f) << c.edge;
        EXPECT_GE(m.d_top, 0.0f) << c.edge;
        EXPECT_LE(m.d_right, float(uigltest::kWidth)) << c.edge;
        EXPECT_LE(m.d_bottom, float(uigltest::kHeight)) << c.edge;
        const float reached = c.dx > 0 ? m.d_right : c.dx < 0 ? m.d_left : c.dy > 0 ? m.d_bottom : m.d_top;
        const float edge = c.dx > 0 ? float(uigltest::kWidth) : c.dy > 0 ? float(uigltest::kHeight) : 0.0f;
        EXPECT_NEAR(reached, edge, 1.0f) << c.edge << ": the panel follows the finger up to the edge";
    }
}

// The help page dragged by its title off the screen until only an edge of the title shows, and
// back: it comes back whole, its tabs, text and close button drawn where they were. Drawn while
// part of it was off the screen, the page kept the cut pieces and came back as a strip of what had
// shown.
TEST_F(SessionInterfaceGlTest, TheHelpPageDraggedOffTheScreenAndBackIsWhole)
{
    ASSERT_NO_FATAL_FAILURE(OpenHelpPage());
    ZGUI::Window* frame = Win("hp_frame");
    ZGUI::Window* title = Win("hp_frame__auto_titlebar__");
    ASSERT_TRUE(frame && title) << Logs();
    // A finger on the title, moved over frames that are drawn, then lifted.
    const auto drag = [this](int x0, int y0, int x1, int y1) {
        m_pMgr->TouchDown(5, x0, y0);
        m_pMgr->Update(0.05f);
        m_pMgr->Render();
        int x = x0, y = y0;
        const int steps = 8;
        for (int i = 1; i <= steps; ++i) {
            const int nx = x0 + (x1 - x0) * i / steps, ny = y0 + (y1 - y0) * i / steps;
            m_pMgr->TouchMove(5, nx, ny, x, y);
            x = nx;
            y = ny;
            m_pMgr->Update(0.05f);
            m_pMgr->Render();
        }
        m_pMgr->TouchClick(5, x, y);
        m_pMgr->Update(0.05f);
        m_pMgr->Render();
    };
    struct Case {
        const char* edge;
        int dx, dy;  // toward which edge, -1, 0 or 1 on each axis
    };
    const Case cases[] = {{"bottom-right", 1, 1}, {"left", -1, 0}, {"top", 0, -1}};
    for (const Case& c : cases) {
        const plat::Frame before = DrawFrame("ui_help_before_drag.png");
        const ZGUI::Rect home = frame->getUnclippedOuterRect();
        const ZGUI::Rect t = title->getUnclippedOuterRect();
        // Taken near the title's edge that leads, and moved until a strip of it stays on the screen.
        const float keep = 4.0f;
        const float gx = c.dx > 0 ? t.d_left + 2 : c.dx < 0 ? t.d_right - 2 : (t.d_left + t.d_right) / 2;
        const float gy = c.dy > 0 ? t.d_top + 2 : c.dy < 0 ? t.d_bottom - 2 : (t.d_top + t.d_bottom) / 2;
        const float sx = c.dx > 0 ? float(uigltest::kWidth) - keep - t.d_left : c.dx < 0 ? keep - t.d_right : 0.0f;
        const float sy = c.dy > 0 ? float(uigltest::kHeight) - keep - t.d_top : c.dy < 0 ? keep - t.d_bottom : 0.0f;
        const int x0 = int(gx), y0 = int(gy), outX = int(gx + sx), outY = int(gy + sy);
        drag(x0, y0, outX, outY);
        const ZGUI::Rect out = title->getUnclippedOuterRect().getIntersection(
            ZGUI::Rect(0, 0, float(uigltest::kWidth), float(uigltest::kHeight)));
        ASSERT_GT(out.getWidth() * out.getHeight(), 0.0f) << c.edge << ": some of the title stays on the screen";
        ASSERT_LE(std::min(out.getWidth(), out.getHeight()), keep + 1) << c.edge << ": the page went off";
        drag(outX, outY, x0, y0);
        const ZGUI::Rect back = frame->getUnclippedOuterRect();
        ASSERT_NEAR(back.d_left, home.d_left, 0.01f) << c.edge << ": the page is back where it was";
        ASSERT_NEAR(back.d_top, home.d_top, 0.01f) << c.edge << ": the page is back where it was";
        const plat::Frame after = DrawFrame("ui_help_after_drag.png");
        int same = 0, all = 0;
        for (int y = int(home.d_top); y < int(home.d_bottom); ++y)
            for (int x = int(home.d_left); x < int(home.d_right); ++x, ++all)
                if (before.PixelRGBA(x, y) == after.PixelRGBA(x, y)) ++same;
        EXPECT_GE(same, all * 99 / 100) << c.edge << ": " << same << " of " << all << " pixels of the page as before";
        EXPECT_TRUE(Win("hp_frame__auto_closebutton__")->isVisible()) << c.edge;
    }
}

// Text typed into a field: a name keeps to its length, a chat line keeps a whole sentence.
TEST_F(SessionInterfaceGlTest, AChatLineKeepsASentenceWhereANameStops)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    struct Case {
        const char* field;
        const char* show;
        const std::string typed;
        size_t kept;
    };
    const std::string sentence = "hello everyone, is anyone up for the bandit by the pond?";
    const Case cases[] = {
        {"ls_account", "UiKit.Show('mu_root', false)\nLoginScreen.Show(true)\n", "a-name-of-thirty-characters-", 24},
        {"mu_chat_line", "MainUI.Show()\nUiKit.Show('ls_root', false)\n", sentence, sentence.size()},
    };
    for (const Case& c : cases) {
        m_pMgr->ExecuteScriptString(c.show);
        ZGUI::Window* field = Win(c.field);
        ASSERT_NE(field, nullptr) << c.field;
        TypeInto(field, c.typed);
        auto* box = dynamic_cast<ZGUI::Editbox*>(field);
        ASSERT_TRUE(box && box->hasInputFocus()) << c.field << Logs();
        m_pMgr->Update(0.02f);
        EXPECT_EQ(Value(std::string("#UiKit.EditText('") + c.field + "')"), long(c.kept)) << c.field;
    }
}

// The account is the name typed without the spaces around it; a name of spaces asks for one. The
// login manager records the login it is asked for, the notice what it was last told.
TEST_F(SessionInterfaceGlTest, TheAccountIsTheNameTypedWithoutTheSpacesAroundIt)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("UiKit.Show('mu_root', false)\nLoginScreen.Show(true)\n"
                                "LoginMgr = { GetSvrInfo = function(self, i)\n"
                                "    return { ServerName = 'Local world', ServerIP = '127.0.0.1', ServerPort = 1 } end,\n"
                                "  StartLogin = function(self, ip, port, account) Logins[#Logins + 1] = account end }\n");
    KeepTexts();
    ZGUI::Window* field = Win("ls_account");
    ZGUI::Window* enter = Win("ls_enter");
    ASSERT_TRUE(field && enter);
    const struct {
        std::string typed;
        const char* login;  // nil when none is asked for
        const char* notice;
    } cases[] = {
        {"   ", "nil", "Type an account first"},
        {"\t", "nil", "Type an account first"},
        {"  alice ", "alice", "Connecting to Local world"},
        {"bob", "bob", "Connecting to Local world"},
        {"a b", "a b", "Connecting to Local world"},
    };
    for (const auto& c : cases) {
        m_pMgr->ExecuteScriptString("Logins = {}\nUiKit.ClearEdit('ls_account')\n");
        TypeInto(field, c.typed);
        Tap(enter);
        EXPECT_EQ(TextOf("tostring(Logins[1]) .. '|' .. tostring(Texts.notice)"), std::string(c.login) + "|" + c.notice) << "typed '" << c.typed << "'" << Logs();
    }
}

// Tab, pressed and released in frames of their own, goes from the account box to the password box,
// then to the server list and back to the account box, which asks for the keyboard again and takes
// the rest of the name; Return logs in with it.
TEST_F(SessionInterfaceGlTest, TabGoesFromTheAccountToTheServerListAndBack)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("UiKit.Show('mu_root', false)\nLoginScreen.Show(true)\nLogins = {}\nAsks = 0\n"
                                "LoginMgr = { GetSvrInfo = function(self, i)\n"
                                "    return { ServerName = 'Local world', ServerIP = '127.0.0.1', ServerPort = 1 } end,\n"
                                "  StartLogin = function(self, ip, port, account) Logins[#Logins + 1] = account end }\n"
                                "local keyboard = UiKit.Keyboard\n"
                                "function UiKit.Keyboard(name) Asks = Asks + 1 return keyboard(name) end\n");
    ZGUI::Window* box = Win("ls_account");
    ZGUI::Window* password = Win("ls_password");
    ZGUI::Window* servers = Win("ls_servers");
    ASSERT_TRUE(box && password && servers);
    const auto press = [this](int key) {
        m_pMgr->InjectKeyInput(0, key);
        m_pMgr->Update(0.05f);
        m_pMgr->InjectKeyInput(1, key);
        m_pMgr->Update(0.05f);
    };
    const auto type = [this](const char* text) {
        for (const char* p = text; *p; ++p) {
            m_pMgr->InjectKeyInput(2, *p);
            m_pMgr->Update(0.05f);
        }
    };
    Tap(box);
    type("he");
    ASSERT_TRUE(box->isActive());
    const long asked = Value("Asks");

    press(ZGUI::Key::Tab);
    EXPECT_TRUE(password->isActive());
    EXPECT_FALSE(box->isActive());
    press(ZGUI::Key::Tab);
    EXPECT_TRUE(servers->isActive());
    EXPECT_FALSE(box->isActive());
    EXPECT_FALSE(password->isActive());
    type("zz");
    EXPECT_EQ(TextOf("UiKit.EditText('ls_account')"), "he") << "no box has the focus";
    EXPECT_EQ(TextOf("UiKit.EditText('ls_password')"), "") << "no box has the focus";

    press(ZGUI::Key::Tab);
    EXPECT_TRUE(box->isActive());
    EXPECT_FALSE(servers->isActive());
    EXPECT_GT(Value("Asks"), asked) << "the box asks for the keyboard again";
    type("ro");
    press(ZGUI::Key::Return);
    EXPECT_EQ(TextOf("tostring(Logins[1])"), "hero") << Logs();
    EXPECT_EQ(Count("Unable to"), 0u) << Logs();
}

// Typed text stands in the middle of its field, as high above the field's foot as below its top:
// the account on the login screen and a chat line in the game. Bright pixels are the typed letters
// (and the caret), on the field's dark colour.
TEST_F(SessionInterfaceGlTest, TypedTextStandsInTheMiddleOfItsField)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    const struct {
        const char* field;
        const char* show;
    } cases[] = {
        {"ls_account", "UiKit.Show('mu_root', false)\nLoginScreen.Show(true)"},
        {"mu_chat_line", "MainUI.Show()\nUiKit.Show('ls_root', false)\nUiKit.Show('mu_bag', false)"},
    };
    for (const auto& c : cases) {
        m_pMgr->ExecuteScriptString(c.show);
        ZGUI::Window* field = Win(c.field);
        ASSERT_TRUE(field && field->isVisible()) << c.field << Logs();
        TypeInto(field, "Hello");
        for (int i = 0; i < 3; ++i) m_pMgr->Update(0.05f);
        ASSERT_EQ(TextOf("UiKit.EditText('" + std::string(c.field) + "')"), "Hello") << c.field << Logs();
        const plat::Frame frame = DrawFrame("ui_typed_text.png");
        const ZGUI::Rect r = field->getUnclippedOuterRect();
        int top = -1, bottom = -1;
        for (int y = int(r.d_top) + 1; y < int(r.d_bottom) - 1; ++y)
            for (int x = int(r.d_left) + 1; x < int(r.d_right) - 1; ++x) {
                const uint32_t p = frame.PixelRGBA(x, y);
                if (((p >> 24) & 0xFF) > 0xA0 && ((p >> 16) & 0xFF) > 0xA0 && ((p >> 8) & 0xFF) > 0xA0) {
                    if (top < 0) top = y;
                    bottom = y;
                    break;
                }
            }
        ASSERT_GE(top, 0) << c.field << ": no typed text drawn";
        const float above = float(top) - r.d_top, below = r.d_bottom - float(bottom + 1);
        EXPECT_NEAR(above, below, 4.0f) << c.field << ": the text's rows " << top << ".." << bottom << " in the field's "
                                        << r.d_top << ".." << r.d_bottom;
        m_pMgr->ExecuteScriptString("UiKit.ClearEdit('" + std::string(c.field) + "')\n");
    }
}

// A new role on the role screen: a tap on a calling's row chooses it; the role is asked for once a
// calling is chosen and a name typed, the name without the spaces around it. The login manager
// records what it is asked for.
TEST_F(SessionInterfaceGlTest, ANewRoleIsAskedForWithACallingAndAName)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("UiKit.Show('mu_root', false)\nUiKit.Show('ls_root', false)\n"
                                "UiKit.LoadScreen('role_screen.layout')\n"
                                "Chosen = -1\n"
                                "LoginMgr = { GetTotalRoleCnt = function() return 1 end,\n"
                                "  GetCurSelIdx = function() return Chosen end,\n"
                                "  GetProfNickName = function(self, k) return 'Calling' .. k end,\n"
                                "  ShowNewRole = function(self, k) Chosen = k OnLoginEvent.OnNewRoleSel(k) end,\n"
                                "  CreateRole = function(self, name) Made[#Made + 1] = name end }\n"
                                "OnLoginEvent.OnCreateRoleShow()\n");
    KeepTexts();
    ZGUI::Window* field = Win("rs_create_name");
    ZGUI::Window* create = Win("rs_create_ok");
    ZGUI::Window* second = Win("rs_prof2");
    ASSERT_TRUE(field && create && second) << Logs();
    ASSERT_TRUE(field->isVisible() && second->isVisible()) << Logs();
    auto made = [&](const std::string& typed) {
        m_pMgr->ExecuteScriptString("Made = {}\nTexts.notice = nil\nUiKit.ClearEdit('rs_create_name')\n");
        TypeInto(field, typed);
        Tap(create);
        return TextOf("tostring(Made[1]) .. '|' .. tostring(Texts.notice)");
    };
    EXPECT_EQ(made("Cara"), "nil|Choose a calling first") << Logs();
    Tap(second);
    EXPECT_EQ(Value("Chosen"), 1);
    EXPECT_EQ(Value("UiKit.Win('rs_prof2_mark'):isVisible() and 1"), 1) << Logs();
    EXPECT_EQ(Value("not UiKit.Win('rs_prof1_mark'):isVisible() and 1"), 1) << Logs();
    EXPECT_EQ(made("   "), "nil|Type a name first");
    EXPECT_EQ(made(" Cara "), "Cara|Creating Cara");
}

// A role's name typed on the role screen stops at what a role's name holds (16 bytes), in the new
// role's box and the renaming's, and a new name of fewer letters but more bytes is refused rather
// than sent cut; the notice under the screens reads whole in its box: the role screen's longest
// (names of the widest letter) and a login screen's long one. Before, a name of 24 letters could
// be typed, the client refused it and its notice showed only "The name".
TEST_F(SessionInterfaceGlTest, ARoleNameStopsAtWhatANameHoldsAndTheNoticesReadWhole)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("UiKit.Show('mu_root', false)\nUiKit.Show('ls_root', false)\n"
                                "UiKit.LoadScreen('role_screen.layout')\n"
                                "LoginMgr = { GetTotalRoleCnt = function() return 1 end,\n"
                                "  GetCurSelIdx = function() return 0 end,\n"
                                "  GetProfNickName = function(self, k) return 'Calling' .. k end,\n"
                                "  PrepareSelRole = function() OnLoginEvent.OnSelectRoleShow() end,\n"
                                "  CreateRole = function(self, name) Made = name end,\n"
                                "  Rename = function(self, k, name) Renamed = name end }\n"
                                "OnLoginEvent.OnCreateRoleShow()\n");
    KeepTexts();
    // Everything the notice lays out lies inside its box (two lines of it for the widest names).
    const auto readsWhole = [&](const char* name) {
        auto* label = dynamic_cast<ZGUI::SLable*>(Win(name));
        ASSERT_TRUE(label && label->GetLayout()) << name;
        m_pMgr->Update(0.05f);
        const ZGUI::Rect box = label->getUnclippedOuterRect();
        const SLORect text = label->GetLayout()->GetContentRect(true);
        const std::string told = TextOf("tostring(Texts.notice)");
        EXPECT_GT(text.w, 0) << told;
        EXPECT_LE(text.w, box.getWidth()) << told;
        EXPECT_LE(text.h, box.getHeight()) << told << ": " << text.w << "x" << text.h << " in " << box.getWidth() << "x"
                                           << box.getHeight();
    };
    const std::string wide(16, 'W');
    ZGUI::Window* field = Win("rs_create_name");
    ASSERT_TRUE(field && Win("rs_create_ok")) << Logs();
    TypeInto(field, "Longnamethatgoesonandon");
    EXPECT_EQ(TextOf("UiKit.EditText('rs_create_name')"), "Longnamethatgoes");
    Tap(Win("rs_create_ok"));
    EXPECT_EQ(TextOf("tostring(Made) .. '|' .. tostring(Texts.notice)"), "Longnamethatgoes|Creating Longnamethatgoes");
    // The name refused (its widest letters): the longest notice of the new role.
    m_pMgr->ExecuteScriptString("RoleScreen.Creating = '" + wide + "'\nOnLoginEvent.CreateRoleRet(8)\n");
    EXPECT_EQ(TextOf("tostring(Texts.notice)"), "The name " + wide + " cannot be used");
    readsWhole("rs_notice");

    m_pMgr->ExecuteScriptString("RoleScreen.Roles[0] = { Name = '" + wide + "', Level = 8, Prof = 0, DestroyTime = '' }\n"
                                "RoleScreen.Selected = 0\n");
    Tap(Win("rs_rename_role"));
    ZGUI::Window* rename = Win("rs_rename_name");
    ASSERT_TRUE(rename && rename->isVisible()) << Logs();
    TypeInto(rename, wide + "WWWW");
    EXPECT_EQ(TextOf("UiKit.EditText('rs_rename_name')"), wide);
    Tap(Win("rs_rename_ok"));
    EXPECT_EQ(TextOf("tostring(Renamed) .. '|' .. tostring(Texts.notice)"), wide + "|Renaming " + wide + " to " + wide);
    readsWhole("rs_notice");
    // Nine letters of two bytes each fit the box but not a name's 16 bytes: refused, not sent cut
    // (once the server refused the rename before).
    m_pMgr->ExecuteScriptString("Renamed = nil\nOnPlayerEvent.ErrorMessage('')\n");
    Tap(Win("rs_rename_role"));
    Tap(rename);
    for (int i = 0; i < 9; ++i) m_pMgr->InjectKeyInput(2, 0xC6);
    Tap(Win("rs_rename_ok"));
    const std::string nine = [] {
        std::string s;
        for (int i = 0; i < 9; ++i) s += "\xC3\x86";
        return s;
    }();
    EXPECT_EQ(TextOf("tostring(Renamed) .. '|' .. tostring(Texts.notice)"), "nil|The name " + nine + " is too long");
    EXPECT_TRUE(rename->isVisible());

    m_pMgr->ExecuteScriptString("UiKit.Show('rs_root', false)\nUiKit.Show('ls_root', true)\n"
                                "UiKit.SetText('ls_notice', 'The server does not answer: ' .. '" + wide + "', 14, 'E0B030')\n");
    readsWhole("ls_notice");
    EXPECT_EQ(Logs().find("error"), std::string::npos) << Logs();
}

// A new role's name drawn from the name tables with "Random": a beginning of the first table and
// an ending of the second fill the name box, and "Create" asks for that name; without words to draw
// from the box keeps what was typed and the player reads why.
TEST_F(SessionInterfaceGlTest, ARandomNameIsABeginningAndAnEndingOfTheNameTables)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("UiKit.Show('mu_root', false)\nUiKit.Show('ls_root', false)\n"
                                "UiKit.LoadScreen('role_screen.layout')\n"
                                "Words = { { 'Bran', 'Kel' }, { 'wyn' } }\n"
                                "LoginMgr = { GetTotalRoleCnt = function() return 1 end,\n"
                                "  GetCurSelIdx = function() return 0 end,\n"
                                "  GetProfNickName = function(self, k) return 'Calling' .. k end,\n"
                                "  GetNewroleTbWordCnt = function(self, t) return Words[t] and #Words[t] or 0 end,\n"
                                "  GetNewroleName = function(self, t, n) return Words[t] and Words[t][n] or '' end,\n"
                                "  CreateRole = function(self, name) Made[#Made + 1] = name end }\n"
                                "OnLoginEvent.OnCreateRoleShow()\n");
    KeepTexts();
    ZGUI::Window* field = Win("rs_create_name");
    ZGUI::Window* random = Win("rs_create_random");
    ZGUI::Window* create = Win("rs_create_ok");
    ASSERT_TRUE(field && random && create) << Logs();
    ASSERT_TRUE(random->isVisible()) << Logs();
    for (int i = 0; i < 6; ++i) {
        m_pMgr->ExecuteScriptString("Made = {}\n");
        Tap(random);
        const std::string drawn = TextOf("UiKit.EditText('rs_create_name')");
        EXPECT_TRUE(drawn == "Branwyn" || drawn == "Kelwyn") << drawn << Logs();
        Tap(create);
        EXPECT_EQ(TextOf("tostring(Made[1])"), drawn);
    }
    m_pMgr->ExecuteScriptString("Words = {}\nUiKit.ClearEdit('rs_create_name')\n");
    TypeInto(field, "Cara");
    Tap(random);
    EXPECT_EQ(TextOf("UiKit.EditText('rs_create_name') .. '|' .. tostring(Texts.notice)"), "Cara|No names to draw from");
}

// A role's deletion on the role screen: "Delete" opens the question for the chosen role, which is
// asked for only with the account's password (typed hidden, "Show" shows it); "Back" asks nothing.
// The answer is told, and a role whose deletion is pending shows when it goes in place of its level.
TEST_F(SessionInterfaceGlTest, ARoleIsDeletedWithTheAccountsPassword)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("UiKit.Show('mu_root', false)\n"
                                "UiKit.LoadScreen('role_screen.layout')\n"
                                "Deleted = {}\n"
                                "LoginMgr = { GetTotalRoleCnt = function() return 1 end,\n"
                                "  DelRole = function(self, name, pw) Deleted[#Deleted + 1] = name .. '|' .. pw end }\n"
                                "OnLoginEvent.OnSelectRoleShow()\n");
    KeepTexts();
    ZGUI::Window* remove = Win("rs_delete_role");
    ZGUI::Window* panel = Win("rs_delete");
    ZGUI::Window* field = Win("rs_delete_pwd");
    ZGUI::Window* ok = Win("rs_delete_ok");
    ZGUI::Window* back = Win("rs_delete_back");
    ASSERT_TRUE(remove && panel && field && ok && back) << Logs();
    auto* box = dynamic_cast<ZGUI::Editbox*>(field);
    ASSERT_TRUE(box && box->isTextMasked());
    EXPECT_FALSE(panel->isVisible());
    Tap(remove);
    ASSERT_TRUE(panel->isVisible()) << Logs();
    Tap(back);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(Value("#Deleted"), 0);

    Tap(remove);
    Tap(ok);  // no password typed
    EXPECT_EQ(TextOf("tostring(Texts.notice)"), "Type your password first");
    EXPECT_EQ(Value("#Deleted"), 0);
    TypeInto(field, "s3cret");
    // "Show" beside the field shows what was typed and a second tap hides it again; the question
    // opened anew has it hidden, whatever it was left at.
    ZGUI::Window* show = Win("rs_delete_show");
    ASSERT_NE(show, nullptr);
    for (const bool shown : {true, false, true}) {
        Tap(show);
        EXPECT_EQ(box->isTextMasked(), !shown);
        EXPECT_EQ(TextOf("tostring(Texts.rs_delete_show_text)"), shown ? "Hide" : "Show");
        EXPECT_EQ(TextOf("UiKit.EditText('rs_delete_pwd')"), "s3cret");
    }
    Tap(back);
    Tap(remove);
    EXPECT_TRUE(box->isTextMasked());
    EXPECT_EQ(TextOf("tostring(Texts.rs_delete_show_text)"), "Show");
    TypeInto(field, "s3cret");
    Tap(ok);
    EXPECT_EQ(TextOf("tostring(Deleted[1]) .. '|' .. tostring(Texts.notice)"), "Rowan|s3cret|Deleting Rowan");
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(TextOf("UiKit.EditText('rs_delete_pwd')"), "");
    m_pMgr->ExecuteScriptString("OnLoginEvent.DelRoleRet(1)\n");
    EXPECT_EQ(TextOf("tostring(Texts.notice)"), "Rowan will leave your roles");
    m_pMgr->ExecuteScriptString("OnLoginEvent.OnRoleNodeCret(1, { RoleName = 'Rowan', nIdx = 0, Level = 8, Prof = 0,\n"
                                "  DestroyTime = '7 days left' })\n");
    EXPECT_EQ(TextOf("tostring(Texts.rs_role1_text)"), "Rowan   7 days left");
    EXPECT_EQ(Logs().find("error"), std::string::npos) << Logs();
}

// A role's renaming on the role screen: "Rename" opens the question for the chosen role, the name
// typed (without the spaces around it) is asked for and "Back" asks nothing; once the list came
// again with it the player reads so and the roles stand again.
TEST_F(SessionInterfaceGlTest, ARoleIsRenamedToTheNameTyped)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("UiKit.Show('mu_root', false)\n"
                                "UiKit.LoadScreen('role_screen.layout')\n"
                                "Renamed = {}\n"
                                "Stood = 0\n"
                                "LoginMgr = { GetTotalRoleCnt = function() return 1 end,\n"
                                "  PrepareSelRole = function() Stood = Stood + 1 end,\n"
                                "  Rename = function(self, k, name) Renamed[#Renamed + 1] = k .. '|' .. name end }\n"
                                "OnLoginEvent.OnSelectRoleShow()\n");
    KeepTexts();
    ZGUI::Window* rename = Win("rs_rename_role");
    ZGUI::Window* panel = Win("rs_rename");
    ZGUI::Window* field = Win("rs_rename_name");
    ZGUI::Window* ok = Win("rs_rename_ok");
    ZGUI::Window* back = Win("rs_rename_back");
    ASSERT_TRUE(rename && panel && field && ok && back) << Logs();
    EXPECT_FALSE(panel->isVisible());
    Tap(rename);
    ASSERT_TRUE(panel->isVisible()) << Logs();
    TypeInto(field, "Ash");
    Tap(back);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(Value("#Renamed"), 0);

    Tap(rename);
    EXPECT_EQ(TextOf("UiKit.EditText('rs_rename_name')"), "");
    TypeInto(field, "  ");
    Tap(ok);
    EXPECT_EQ(TextOf("tostring(Texts.notice)"), "Type a name first");
    EXPECT_EQ(Value("#Renamed"), 0);
    TypeInto(field, "Ash ");
    Tap(ok);
    EXPECT_EQ(TextOf("tostring(Renamed[1]) .. '|' .. tostring(Texts.notice)"), "0|Ash|Renaming Rowan to Ash");
    EXPECT_FALSE(panel->isVisible());
    m_pMgr->ExecuteScriptString("OnLoginEvent.OnRenameDone()\n");
    EXPECT_EQ(TextOf("tostring(Texts.notice)"), "Renamed to Ash");
    EXPECT_EQ(Value("Stood"), 1);
    EXPECT_EQ(Logs().find("error"), std::string::npos) << Logs();
}

// The role list again from the game menu: the notice no longer says the role is entering the world.
TEST_F(SessionInterfaceGlTest, TheRoleListShownAgainNoLongerSaysTheRoleIsEntering)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("UiKit.Show('mu_root', false)\n"
                                "UiKit.LoadScreen('role_screen.layout')\n"
                                "Chosen = {}\n"
                                "LoginMgr = { GetTotalRoleCnt = function() return 1 end,\n"
                                "  SelectRole = function(self, name) Chosen[#Chosen + 1] = name end }\n"
                                "OnLoginEvent.OnSelectRoleShow()\n");
    KeepTexts();
    ZGUI::Window* enter = Win("rs_enter");
    ASSERT_TRUE(enter) << Logs();
    Tap(enter);
    EXPECT_EQ(TextOf("tostring(Chosen[1])"), "Rowan");
    EXPECT_EQ(TextOf("tostring(Texts.notice)"), "Entering the world as Rowan");
    // In the world, then back to the list.
    m_pMgr->ExecuteScriptString("RoleScreen.Show(false, false)\n"
                                "OnLoginEvent.OnSelectRoleShow()\n");
    ASSERT_TRUE(Win("rs_root")->isVisible());
    EXPECT_EQ(TextOf("tostring(Texts.notice)").find("Entering"), std::string::npos);
    EXPECT_EQ(Logs().find("error"), std::string::npos) << Logs();
}

// The login manager's reconnect after a lost link, tried again while it reconnects: the player reads
// it once, on the login screen in its notice or, in the world, in the chat, and the notice goes once
// the role list or the world is back; chat messages that came meanwhile stay. The handler answers
// nothing, so the login road goes on.
TEST_F(SessionInterfaceGlTest, AReconnectIsToldUntilThePlayerIsBack)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    ZGUI::Window* notice = Win("ls_notice");
    ASSERT_NE(notice, nullptr);
    auto gold = [&](const char* png) {
        const plat::Frame frame = DrawFrame(png);
        const ZGUI::Rect r = notice->getUnclippedOuterRect();
        int n = 0;
        for (int y = int(r.d_top); y < int(r.d_bottom); ++y)
            for (int x = int(r.d_left); x < int(r.d_right); ++x)
                if (uigltest::NearColour(frame.PixelRGBA(x, y), 0xE0B030)) ++n;
        return n;
    };
    m_pMgr->ExecuteScriptString("function NoticesInChat()\n"
                                "  local n = 0\n"
                                "  for _, m in ipairs(MainUI.Chat) do\n"
                                "    if m.Text == 'The link was lost: reconnecting' then n = n + 1 end\n"
                                "  end\n"
                                "  return n\n"
                                "end\n");
    struct Case {
        const char* where;
        const char* show;  // the screen the player is on when the link is lost
        const char* back;  // what the client raises once the player is back
        bool inWorld;
    };
    const Case cases[] = {
        {"the login screen", "UiKit.Show('mu_root', false)\nLoginScreen.Show(true)\n", "OnLoginEvent.OnSelectRoleShow()\n",
         false},
        {"the world", "MainUI.Show()\nfor i = 1, 3 do MainUI.AddChat('line ' .. i) end\n", "OnCoreEvent.StartGame()\n", true},
    };
    for (const Case& c : cases) {
        m_pMgr->ExecuteScriptString(c.show);
        const long before = Value("#MainUI.Chat");
        m_pMgr->ExecuteScriptString("Answers = { OnLoginEvent.ReqReconnect(), OnLoginEvent.ReqReconnect() }\n");
        EXPECT_EQ(Value("#Answers == 0 and 1"), 1) << c.where << ": the reconnect goes on";
        if (c.inWorld) {
            EXPECT_EQ(Value("NoticesInChat()"), 1) << c.where << Logs();
            m_pMgr->ExecuteScriptString("MainUI.AddChat('Welcome to the local world')\n");
        } else {
            EXPECT_GT(gold("ui_reconnecting.png"), 20) << c.where << ": the notice drawn";
        }
        m_pMgr->ExecuteScriptString(c.back);
        EXPECT_EQ(Value("LoginScreen.Reconnecting and 1"), 0) << c.where;
        if (c.inWorld) {
            EXPECT_EQ(Value("NoticesInChat()"), 0) << c.where;
            EXPECT_EQ(Value("#MainUI.Chat"), before + 1) << c.where << ": the message that came meanwhile stays";
            EXPECT_EQ(Value("MainUI.Chat[MainUI.ChatLast].Text == 'Welcome to the local world' and 1"), 1) << c.where;
        } else {
            m_pMgr->ExecuteScriptString("LoginScreen.Show(true)\n");
            EXPECT_EQ(gold("ui_reconnected.png"), 0) << c.where << ": the notice gone";
        }
    }
    EXPECT_EQ(Logs().find("error"), std::string::npos) << Logs();
}

}  // namespace

// The task tree under a finger: the branch's button folds the task away, the tracker's text with
// it, and opens it again, and so does its name; a tap on the task's row picks it (the selection
// colour behind the row, its goal in the tracker), and the pick outlives the tree filled anew,
// folded or open.
TEST_F(SessionInterfaceGlTest, TheTaskTreeFoldsByItsButtonAndPicksATaskByItsRow)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    KeepTexts();
    m_pMgr->ExecuteScriptString("MainUI.Show()\nUiKit.Show('ls_root', false)\nUiKit.Show('mu_bag', false)\n"
                                "MainUI.Tasks = {2}\nMainUI.TaskTexts = {[2] = 'Find the pond'}\n"
                                "MainUI.FillTaskTree(MainUI.Tasks, 'Errands')\nMainUI.ShowTaskText()\n");
    auto* tree = dynamic_cast<ZGUI::STree*>(Win("mu_task_tree"));
    ASSERT_NE(tree, nullptr) << Logs();
    // Drawing the rows places the branch's button.
    DrawFrame("ui_task_tree.png");
    ZGUI::TreeItem* branch = tree->FindTopItemWithID(1000);
    ASSERT_TRUE(branch && branch->getIsOpen()) << Logs();
    const ZGUI::Rect at = tree->getUnclippedOuterRect();
    const ZGUI::Rect button = branch->getButtonLocation();
    ASSERT_GT(button.getWidth(), 4.0f);
    const int bx = int(at.d_left + (button.d_left + button.d_right) / 2);
    const int by = int(at.d_top + (button.d_top + button.d_bottom) / 2);
    // The task's row where the tree finds it under a point, right of the button.
    float top = -1, bottom = -1;
    for (float y = 0; y < at.getHeight(); y += 1) {
        ZGUI::TreeItem* item = tree->getItemAtPoint(ZGUI::Vector2(button.d_right + 20, y));
        if (item && item->getID() == 2) {
            if (top < 0) top = y;
            bottom = y + 1;
        }
    }
    ASSERT_GT(bottom - top, 6.0f) << "the task's row shows";
    const int rx = int(at.d_left + button.d_right + 20), ry = int(at.d_top + (top + bottom) / 2);

    TapAt(bx, by);
    EXPECT_FALSE(branch->getIsOpen());
    EXPECT_EQ(Value("MainUI.TaskFold.Folded and 1"), 1);
    EXPECT_EQ(TextOf("Texts.mu_task_text2"), "");
    TapAt(bx, by);
    EXPECT_TRUE(branch->getIsOpen());
    EXPECT_EQ(TextOf("Texts.mu_task_text2"), "Find the pond");
    EXPECT_EQ(Value("MainUI.TaskFold.Picked"), 0) << "the button picks no task";
    // Its name does as the button does: the task's row folds away and comes back.
    const int nx = int(at.d_left + button.d_right + 20);
    TapAt(nx, by);
    EXPECT_FALSE(branch->getIsOpen());
    EXPECT_EQ(Value("MainUI.TaskFold.Folded and 1"), 1);
    EXPECT_EQ(TextOf("Texts.mu_task_text2"), "");
    EXPECT_EQ(tree->getItemAtPoint(ZGUI::Vector2(button.d_right + 20, (top + bottom) / 2)), nullptr);
    TapAt(nx, by);
    EXPECT_TRUE(branch->getIsOpen());
    EXPECT_EQ(TextOf("Texts.mu_task_text2"), "Find the pond");
    EXPECT_NE(tree->getItemAtPoint(ZGUI::Vector2(button.d_right + 20, (top + bottom) / 2)), nullptr);
    EXPECT_EQ(Value("MainUI.TaskFold.NameTaps"), 2);
    EXPECT_EQ(Value("MainUI.TaskFold.Picked"), 0) << "the name picks no task";

    TapAt(rx, ry);
    EXPECT_EQ(Value("MainUI.TaskFold.Picked"), 2) << Logs();
    const plat::Frame frame = DrawFrame("ui_task_picked.png");
    const ZGUI::Rect row(at.d_left + button.d_right, at.d_top + top, at.d_right, at.d_top + bottom);
    EXPECT_GT(Near(frame, row, "Select"), int(row.getWidth() * row.getHeight() / 4)) << "the picked row's colour";

    struct Case {
        const char* what;
        const char* lua;
    };
    const Case cases[] = {
        {"filled anew while open", "MainUI.FillTaskTree(MainUI.Tasks, 'Errands')"},
        {"filled anew while folded", "MainUI.OnTaskTreeClosed()\nMainUI.FillTaskTree(MainUI.Tasks, 'Errands')"},
    };
    for (const Case& c : cases) {
        m_pMgr->ExecuteScriptString(c.lua);
        DrawFrame("ui_task_refilled.png");
        ZGUI::TreeItem* again = tree->FindTopItemWithID(1000);
        ASSERT_NE(again, nullptr) << c.what;
        if (!again->getIsOpen()) {
            const ZGUI::Rect b = again->getButtonLocation();
            TapAt(int(at.d_left + (b.d_left + b.d_right) / 2), int(at.d_top + (b.d_top + b.d_bottom) / 2));
        }
        ASSERT_TRUE(again->getIsOpen()) << c.what;
        ZGUI::TreeItem* picked = tree->getFirstSelectedItem();
        EXPECT_TRUE(picked && picked->getID() == 2) << c.what;
        EXPECT_EQ(Value("MainUI.TaskFold.Picked"), 2) << c.what;
        EXPECT_EQ(TextOf("Texts.mu_task_text2"), "Find the pond") << c.what;
    }
    EXPECT_EQ(Count("not attached"), 0u) << Logs();
    EXPECT_EQ(Logs().find("error"), std::string::npos) << Logs();
}

// Two tasks under their branch make three rows, more than the tracker's place holds: the tree shows
// the rows that fit whole, and at its foot no row shows only the top of its line, which no one can
// read. One task again, and the tree has its whole place back.
TEST_F(SessionInterfaceGlTest, TheTaskTreeShowsOnlyWholeRows)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("MainUI.Show()\nUiKit.Show('ls_root', false)\nUiKit.Show('mu_bag', false)\n"
                                "MainUI.TaskTexts = {[2] = 'Find the pond', [3] = 'Ring the bell'}\n");
    auto* tree = dynamic_cast<ZGUI::STree*>(Win("mu_task_tree"));
    ASSERT_NE(tree, nullptr) << Logs();
    struct Span {
        unsigned id;
        float top, bottom, height;
    };
    // Each row's stretch inside the tree as its hit test finds it, with the row's own height.
    const auto rowsShown = [&](const char* png) {
        DrawFrame(png);
        const ZGUI::Rect at = tree->getUnclippedOuterRect();
        std::vector<Span> rows;
        for (float y = 0; y < at.getHeight(); y += 1) {
            ZGUI::TreeItem* item = tree->getItemAtPoint(ZGUI::Vector2(at.getWidth() / 2, y));
            if (!item)
                continue;
            if (rows.empty() || rows.back().id != item->getID())
                rows.push_back(Span{item->getID(), y, y + 1, item->getPixelSize().d_height});
            else
                rows.back().bottom = y + 1;
        }
        return rows;
    };
    m_pMgr->ExecuteScriptString("MainUI.Tasks = {2}\nMainUI.FillTaskTree(MainUI.Tasks, 'Errands')\nMainUI.ShowTaskText()\n");
    const std::vector<Span> one = rowsShown("ui_task_one_row.png");
    const float place = tree->getUnclippedOuterRect().getHeight();
    ASSERT_EQ(one.size(), 2u) << "the branch and its task";

    m_pMgr->ExecuteScriptString("MainUI.Tasks = {2, 3}\nMainUI.FillTaskTree(MainUI.Tasks, 'Errands')\nMainUI.ShowTaskText()\n");
    const std::vector<Span> two = rowsShown("ui_task_two_rows.png");
    ASSERT_GE(two.size(), 2u) << "the branch and the first task show";
    for (const Span& r : two)
        EXPECT_GE(r.bottom - r.top, r.height - 1.0f)
            << "row " << r.id << " shows " << (r.bottom - r.top) << " of its " << r.height << " pixels at " << r.top;
    EXPECT_LE(tree->getUnclippedOuterRect().getHeight(), place);

    m_pMgr->ExecuteScriptString("MainUI.Tasks = {2}\nMainUI.FillTaskTree(MainUI.Tasks, 'Errands')\nMainUI.ShowTaskText()\n");
    EXPECT_EQ(rowsShown("ui_task_one_row_again.png").size(), 2u);
    EXPECT_FLOAT_EQ(tree->getUnclippedOuterRect().getHeight(), place);

    // A place too low for the branch and its task (a wide, low screen's): both show whole, the
    // text under the tree making room, and its lines still within it.
    m_pMgr->ExecuteScriptString("MainUI.TaskTreeFit = nil\nUiKit.Win('mu_task_tree'):setHeight(0, 30)\n"
                                "MainUI.Tasks = {2, 3}\nMainUI.FillTaskTree(MainUI.Tasks, 'Errands')\nMainUI.ShowTaskText()\n");
    const std::vector<Span> low = rowsShown("ui_task_low_place.png");
    ASSERT_EQ(low.size(), 2u) << "the branch and the first task show";
    for (const Span& r : low)
        EXPECT_GE(r.bottom - r.top, r.height - 1.0f) << "row " << r.id << " shows " << (r.bottom - r.top);
    auto* label = dynamic_cast<ZGUI::SLable*>(Win("mu_task_text2"));
    ASSERT_TRUE(label && label->GetLayout());
    EXPECT_GE(label->getUnclippedOuterRect().d_top, tree->getUnclippedOuterRect().d_bottom) << "the text under the rows";
    EXPECT_LE(label->GetLayout()->GetContentRect(true).h, label->getUnclippedInnerRect().getHeight());
    EXPECT_EQ(Logs().find("error"), std::string::npos) << Logs();
}

// The tracker cut to its whole rows, as drawn: the next row starts a part of a pixel above the
// cut, and the tops of its letters showed as dots along the tree's foot.
TEST_F(SessionInterfaceGlTest, TheTaskTreesFootShowsNoTopsOfTheNextRow)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("MainUI.Show()\nUiKit.Show('ls_root', false)\nUiKit.Show('mu_bag', false)\n"
                                "MainUI.TaskTexts = {[2] = 'Find the pond', [3] = 'Ring the bell'}\n"
                                "MainUI.Tasks = {2}\nMainUI.FillTaskTree(MainUI.Tasks, 'Errands')\nMainUI.ShowTaskText()\n");
    auto* tree = dynamic_cast<ZGUI::STree*>(Win("mu_task_tree"));
    ASSERT_NE(tree, nullptr) << Logs();
    DrawFrame("ui_task_foot_one.png");
    m_pMgr->ExecuteScriptString("MainUI.Tasks = {2, 3}\nMainUI.FillTaskTree(MainUI.Tasks, 'Errands')\nMainUI.ShowTaskText()\n");
    const plat::Frame frame = DrawFrame("ui_task_foot.png");
    const ZGUI::Rect at = tree->getUnclippedOuterRect();
    ASSERT_GT(tree->getTotalItemsHeight(), at.getHeight()) << "a row more than the place holds";
    // The tracker's ground beside the rows, and the pixel rows at the tree's foot: no letter there.
    const uint32_t ground = frame.PixelRGBA(int(at.d_right) - 3, int(at.d_bottom) - 3);
    const auto bright = [](uint32_t rgba) { return int((rgba >> 24) & 0xFF) + int((rgba >> 16) & 0xFF) + int((rgba >> 8) & 0xFF); };
    int dots = 0;
    std::string where;
    for (int y = int(at.d_bottom) - 2; y <= int(at.d_bottom); ++y)
        for (int x = int(at.d_left); x < int(at.d_right); ++x)
            if (bright(frame.PixelRGBA(x, y)) > bright(ground) + 60) {
                ++dots;
                if (where.size() < 200) where += " " + std::to_string(x) + "," + std::to_string(y);
            }
    EXPECT_EQ(dots, 0) << "letters at the tree's foot (" << at.d_top << ".." << at.d_bottom << "):" << where;
    EXPECT_EQ(Logs().find("error"), std::string::npos) << Logs();
}

// On the 480 by 320 screen the tracker's text is narrow: the goal and the reward of the Guide's
// task wrap to four lines, one more than the label holds, and the reward's count fell below its
// foot. The text is set small enough for its lines to stay within the label.
TEST_F(SessionInterfaceGlTest, TheTrackersTextStaysWithinItsLabel)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("MainUI.Show()\nUiKit.Show('ls_root', false)\nUiKit.Show('mu_bag', false)\n"
                                "MainUI.Tasks = {2}\nMainUI.TaskTexts = {[2] = 'Bring Iron ore x3\\nGain Healing herb x2'}\n"
                                "MainUI.FillTaskTree(MainUI.Tasks, 'Errands')\nMainUI.ShowTaskText()\n");
    auto* label = dynamic_cast<ZGUI::SLable*>(Win("mu_task_text2"));
    ASSERT_TRUE(label && label->GetLayout()) << Logs();
    DrawFrame("ui_task_text.png");
    const SLORect text = label->GetLayout()->GetContentRect(true);
    const ZGUI::Rect room = label->getUnclippedInnerRect();
    EXPECT_LE(text.h, room.getHeight()) << "the text's lines reach below the label";
    EXPECT_LE(text.w, room.getWidth()) << "the text is wider than the label";
    EXPECT_GT(text.h, 0.0f);
    EXPECT_EQ(Logs().find("error"), std::string::npos) << Logs();
}

// The tracker under a press held past the toolkit's long press, as under a tap: held and lifted on
// the branch's name, the branch folds, and again, it opens; held and lifted on the tracker's text,
// the role walks on the task it tells of; held on either and lifted on the ground, nothing
// happens. Held for 1.5 s over frames of their own.
TEST_F(SessionInterfaceGlTest, APressHeldOnTheTrackersNameOrTextFoldsOrWalksAsATapDoes)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    SSetTestMilliSecondes(100000);
    SClearInputTaken();
    struct ClockBack {
        ~ClockBack() { SClearTestMilliSecondes(); }
    } clockBack;
    KeepTexts();
    m_pMgr->ExecuteScriptString("MainUI.Show()\nUiKit.Show('ls_root', false)\nUiKit.Show('mu_bag', false)\n");
    m_pMgr->ExecuteScriptString("Walks = {}\nlocal function none() end\n"
                                "G_PlayerCtrl = { StopGuide = none, AutoGuide = function() return 1 end,\n"
                                "  AutoFindNpc = function(self, to) Walks[#Walks + 1] = to end }\n"
                                "MainUI.Tasks = {2}\nMainUI.TaskTexts = {[2] = 'Find the pond'}\nMainUI.TaskGivers[2] = 7\n"
                                "MainUI.FillTaskTree(MainUI.Tasks, 'Errands')\nMainUI.ShowTaskText()\n");
    auto* tree = dynamic_cast<ZGUI::STree*>(Win("mu_task_tree"));
    ZGUI::Window* text = Win("mu_task_text2");
    ASSERT_TRUE(tree && text) << Logs();
    DrawFrame("ui_task_tree_held.png");
    ZGUI::TreeItem* branch = tree->FindTopItemWithID(1000);
    ASSERT_TRUE(branch && branch->getIsOpen()) << Logs();
    const ZGUI::Rect at = tree->getUnclippedOuterRect();
    const ZGUI::Rect button = branch->getButtonLocation();
    ASSERT_GT(button.getWidth(), 4.0f);
    const int nx = int(at.d_left + button.d_right + 20), ny = int(at.d_top + (button.d_top + button.d_bottom) / 2);
    const ZGUI::Rect t = text->getUnclippedOuterRect();
    const int tx = int((t.d_left + t.d_right) / 2), ty = int((t.d_top + t.d_bottom) / 2);
    const ZGUI::Rect screen = Win("mu_root")->getUnclippedOuterRect();
    const int gx = int(screen.d_right / 2), gy = int(screen.d_bottom * 0.55);
    const struct {
        const char* what;
        int x0, y0, x1, y1;
        bool open;
        const char* walks;  // the characters walked to since the start
    } cases[] = {
        {"the text held and lifted on the ground", tx, ty, gx, gy, true, ""},
        {"the text held and lifted on it", tx, ty, tx, ty, true, "7"},
        {"the name held and lifted on the ground", nx, ny, gx, gy, true, "7"},
        {"the name held and lifted on it", nx, ny, nx, ny, false, "7"},
        {"the text held while folded", tx, ty, tx, ty, false, "7"},
        {"the name held and lifted on it again", nx, ny, nx, ny, true, "7"},
    };
    for (const auto& c : cases) {
        HoldAndLift(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(branch->getIsOpen(), c.open) << c.what << Logs();
        EXPECT_EQ(TextOf("Texts.mu_task_text2"), c.open ? "Find the pond" : "") << c.what;
        EXPECT_EQ(TextOf("table.concat(Walks, ',')"), c.walks) << c.what;
        EXPECT_EQ(Value("MainUI.TaskFold.Picked"), 0) << c.what << ": nothing is picked";
    }
    // A quick tap on the name afterwards folds it once.
    SAdvanceTestMilliSecondes(1000);
    TapAt(nx, ny);
    EXPECT_FALSE(branch->getIsOpen());
    EXPECT_EQ(Logs().find("rror"), std::string::npos) << Logs();
}

// A new mail while the mail panel is shut makes its button hop up and back; the panel opened by
// the button stops the hop with the button in its place. A mail that comes with the panel open
// leaves the button still.
TEST_F(SessionInterfaceGlTest, ANewMailMakesTheMailButtonHopUntilThePanelOpens)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("MainUI.Show()\nUiKit.Show('ls_root', false)\nUiKit.Show('mu_bag', false)\n");
    ZGUI::Window* button = Win("mu_mail_button");
    ASSERT_NE(button, nullptr) << Logs();
    const float home = button->getUnclippedOuterRect().d_top;
    m_pMgr->ExecuteScriptString("OnMailEvent.OnNewMail()\n");
    float highest = home;
    for (int i = 0; i < 40; ++i) {
        m_pMgr->Update(0.05f);
        highest = std::min(highest, button->getUnclippedOuterRect().d_top);
    }
    // The layout's hop of six pixels grows with the screen's scale.
    EXPECT_NEAR(highest, home - 6 * ZGUI::System::getSingleton().getSystemScale(), 0.5f) << "the hop's top";
    Tap(button);
    EXPECT_EQ(TextOf("MainUI.Panel"), "mu_mail");
    for (int i = 0; i < 20; ++i) {
        m_pMgr->Update(0.05f);
        ASSERT_EQ(button->getUnclippedOuterRect().d_top, home) << "still after the panel opened";
    }
    m_pMgr->ExecuteScriptString("OnMailEvent.OnNewMail()\n");
    for (int i = 0; i < 20; ++i) {
        m_pMgr->Update(0.05f);
        ASSERT_EQ(button->getUnclippedOuterRect().d_top, home) << "a mail read with the panel open";
    }
    EXPECT_EQ(Value("MainUI.MailHop.Started"), 1);
    EXPECT_EQ(Value("MainUI.MailHop.Stopped"), 1);
    EXPECT_EQ(Logs().find("error"), std::string::npos) << Logs();
}

// The mail panel's title tells how many mails the box holds in brackets and reads whole on its one line beside
// the Inbox button, for one mail and for a full box. Before, a person who opened the panel with a
// mail in the box read "Mail to the Guide (1" and the rest of "(1 in the box)" was cut off.
TEST_F(SessionInterfaceGlTest, TheMailTitleWithTheBoxsCountReadsWholeOnItsLine)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("MainUI.Show()\nUiKit.Show('ls_root', false)\nUiKit.Show('mu_bag', false)\n");
    ZGUI::Window* button = Win("mu_mail_button");
    ASSERT_NE(button, nullptr) << Logs();
    Tap(button);
    ASSERT_EQ(TextOf("MainUI.Panel"), "mu_mail") << Logs();
    KeepTexts();
    const struct {
        const char* list;
        const char* title;
    } cases[] = {{"0, 1, 1", "Mail to the Guide (1)"}, {"9, 10, 100", "Mail to the Guide (100)"}};
    for (const auto& c : cases) {
        m_pMgr->ExecuteScriptString(std::string("OnMailEvent.OnMailList(") + c.list + ")\n");
        m_pMgr->Update(0.05f);
        EXPECT_EQ(TextOf("tostring(Texts.mu_mail_title)"), c.title);
        auto* label = dynamic_cast<ZGUI::SLable*>(Win("mu_mail_title"));
        ASSERT_TRUE(label && label->GetLayout()) << Logs();
        const SLORect text = label->GetLayout()->GetContentRect(true);
        const ZGUI::Rect room = label->getUnclippedInnerRect();
        std::vector<SLOElemInfo> elems;
        label->GetLayout()->GetElemInfos(elems);
        int rows = 0, lastTop = -1;
        for (const SLOElemInfo& e : elems)
            if (e.m_Rect.y != lastTop) {
                ++rows;
                lastTop = e.m_Rect.y;
            }
        EXPECT_EQ(rows, 1) << c.title << ": it broke over lines";
        EXPECT_LE(float(text.w), room.getWidth()) << c.title;
        EXPECT_LE(float(text.h), room.getHeight()) << c.title;
        EXPECT_LE(room.d_right, Win("mu_mail_inbox")->getUnclippedOuterRect().d_left) << "beside the Inbox button";
    }
    EXPECT_EQ(Logs().find("rror"), std::string::npos) << Logs();
}

// A gained level's star beside the name spins a whole turn, swells and settles back, and leaps up
// and lands with a bounce: under way it stands turned, larger and higher; at rest it is upright,
// at its own scale and where the layout put it, and a second level does the same again. A second
// after its turn it goes with the sparkle: its animation ends on its first frame and tells no end,
// and the star stood beside the name for good.
TEST_F(SessionInterfaceGlTest, TheLevelStarSpinsSwellsAndLeapsAndComesBackToRest)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("MainUI.Show()\nUiKit.Show('ls_root', false)\n");
    ZGUI::Window* star = Win("mu_self_star");
    ASSERT_NE(star, nullptr) << Logs();
    const float home = star->getUnclippedOuterRect().d_top;
    for (int level = 1; level <= 2; ++level) {
        m_pMgr->ExecuteScriptString("MainUI.LevelStar()\n");
        EXPECT_TRUE(star->isVisible()) << "shown, level " << level;
        float highest = home, largest = 1, turned = 0;
        for (int i = 0; i < 60; ++i) {
            m_pMgr->Update(0.05f);
            if (Value("MainUI.StarSpins") < level) {
                EXPECT_TRUE(star->isVisible()) << "gone in its turn, level " << level;
            }
            highest = std::min(highest, star->getUnclippedOuterRect().d_top);
            largest = std::max(largest, star->getScale());
            turned = std::max(turned, star->getRotation().d_z);
        }
        EXPECT_LT(highest, home - 4) << "the leap, level " << level;
        EXPECT_GT(largest, 1.3f) << "the swell, level " << level;
        EXPECT_GT(turned, 90.0f) << "the turn, level " << level;
        EXPECT_EQ(star->getUnclippedOuterRect().d_top, home) << "landed, level " << level;
        EXPECT_EQ(star->getScale(), 1.0f);
        EXPECT_EQ(star->getRotation().d_z, 0.0f);
        EXPECT_EQ(Value("MainUI.StarSpins"), level);
        EXPECT_EQ(Value("MainUI.StarSwells"), level);
        EXPECT_EQ(Value("MainUI.StarHops"), level);
        EXPECT_FALSE(star->isVisible()) << "still beside the name, level " << level;
        EXPECT_EQ(Value("MainUI.StarsGone"), level);
    }
    // A level gained after the turn, while the star waits to go: its show starts again and the star
    // stays through the new turn, going a second after it.
    m_pMgr->ExecuteScriptString("MainUI.LevelStar()\n");
    for (int i = 0; i < 60 && Value("MainUI.StarSpins") < 3; ++i) m_pMgr->Update(0.05f);
    ASSERT_EQ(Value("MainUI.StarSpins"), 3);
    m_pMgr->ExecuteScriptString("MainUI.LevelStar()\n");
    for (int i = 0; i < 60 && Value("MainUI.StarSpins") < 4; ++i) {
        m_pMgr->Update(0.05f);
        EXPECT_TRUE(star->isVisible()) << "gone in the new turn, after " << i + 1 << " frames";
    }
    for (int i = 0; i < 40 && star->isVisible(); ++i) m_pMgr->Update(0.05f);
    EXPECT_FALSE(star->isVisible());
    EXPECT_EQ(Value("MainUI.StarsGone"), 3);
    EXPECT_EQ(Logs().find("error"), std::string::npos) << Logs();
}

// A character's dialogue and the shop the server opens stand beside the game's bar at the screen's
// left edge, clear of its buttons: opened over the bar, they hid the menu's button (a person could
// not reach the menu while a dialogue was open), and before that the button stood drawn over the
// dialogue's text. Each is drawn whole beside the bar, the menu's button whole in its place, and
// the button takes a tap while the panel stays open.
TEST_F(SessionInterfaceGlTest, TheDialogueAndTheShopStandBesideTheMenuButton)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("MainUI.Show()\nUiKit.Show('ls_root', false)\nUiKit.Show('mu_bag', false)\n"
                                "STransToolTxt = STransToolTxt or function() return 'Well met' end\n"
                                "local shop = { GetCurShopItemNum = function() return 1 end,\n"
                                "  GetSaleInfoByIdx = function() return nil end }\n"
                                "SGetLocalPlayer = function() return { GetBuySell = function() return shop end } end\n"
                                "LoginMgr = { GetOnlineTime = function() return 1000 end }\n");
    const struct {
        const char* open;
        const char* panel;
        const char* png;
    } cases[] = {
        {"MainUI.ShowDialog(1, 'Bandits roam the meadow')\n", "mu_dialog", "ui_dialog_beside_menu.png"},
        {"OnPlayerEvent.OpenSale(1)\n", "mu_shop", "ui_shop_beside_menu.png"},
    };
    ZGUI::Window* menu = Win("mu_menu_button");
    ASSERT_TRUE(menu) << Logs();
    for (const auto& c : cases) {
        m_pMgr->ExecuteScriptString(c.open);
        ZGUI::Window* panel = Win(c.panel);
        ASSERT_TRUE(panel && panel->isVisible()) << c.panel << Logs();
        const ZGUI::Rect button = menu->getUnclippedOuterRect(), room = panel->getUnclippedOuterRect();
        const ZGUI::Rect over = button.getIntersection(room);
        EXPECT_EQ(over.getWidth() * over.getHeight(), 0.0f) << c.panel << ": it covers the menu button";
        const plat::Frame frame = DrawFrame(c.png);
        const ZGUI::Rect face(button.d_left + 2, button.d_top + 2, button.d_right - 2, button.d_bottom - 2);
        EXPECT_GT(Near(frame, face, "Frame"), int(face.getWidth() * face.getHeight() / 2)) << c.panel << ": the button's face";
        // The panel's own strip beside the button, at the button's height: the panel's ground.
        const ZGUI::Rect beside(room.d_left + 2, button.d_top + 2, room.d_left + 12, button.d_bottom - 2);
        EXPECT_GT(Near(frame, beside, "Panel"), int(beside.getWidth() * beside.getHeight() / 2)) << c.panel;
        Tap(menu);
        EXPECT_EQ(Value("LeaveGame.MenuOpen and 1"), 1) << c.panel << ": the menu's button took no tap";
        EXPECT_TRUE(panel->isVisible()) << c.panel;
        Tap(menu);
        m_pMgr->ExecuteScriptString("UiKit.Show('" + std::string(c.panel) + "', false)\n");
    }
    EXPECT_EQ(Logs().find("rror"), std::string::npos) << Logs();
}

// On a screen of the 480 by 320 shape (this one), narrower than the session's, a button's word
// keeps to its line, set smaller where the button is too narrow for it: the bar's "Menu" lost its
// last letter, the tracker's "Guide" and "Share" broke over two lines and "Give up" lost its second
// word. A word that fits keeps the size the layout gives it.
TEST_F(SessionInterfaceGlTest, AButtonsWordKeepsToItsLineOnANarrowerScreen)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("MainUI.Show()\nUiKit.Show('ls_root', false)\n");
    const char* const words[] = {"mu_menu_button_text", "mu_friends_button_text", "mu_craft_button_text",
                                 "mu_skills_button_text", "mu_task_guide_text", "mu_task_share_text",
                                 "mu_task_giveup_text", "mu_app_tasks_text", "mu_mail_button_text",
                                 "mu_signin_button_text", "mu_chat_last_text", "mu_dialog_yes_text"};
    for (const char* name : words) {
        auto* label = dynamic_cast<ZGUI::SLable*>(Win(name));
        ASSERT_TRUE(label && label->GetLayout()) << name;
        const SLORect text = label->GetLayout()->GetContentRect(true);
        const ZGUI::Rect room = label->getUnclippedInnerRect();
        std::vector<SLOElemInfo> elems;
        label->GetLayout()->GetElemInfos(elems);
        int rows = 0, lastTop = -1;
        for (const SLOElemInfo& e : elems)
            if (e.m_Rect.y != lastTop) {
                ++rows;
                lastTop = e.m_Rect.y;
            }
        EXPECT_EQ(rows, 1) << name << ": its word broke over lines";
        EXPECT_LE(float(text.w), room.getWidth()) << name << ": its word is wider than it";
    }
    // The dialogue's Accept fits at the size its layout gives it.
    EXPECT_EQ(TextOf("UiKit.Win('mu_dialog_yes_text'):getProperty('LayoutText'):match('fs=(%d+)')"), "18");
}

// Every panel that opens at the left edge stands right of the game's bar (the help page's button,
// Menu, Friends, Craft, Skills and in a fight Auto), and the Goals button stands clear of them all,
// on this screen's shape as on the session's wider one (the bar and the panels take shares of the
// screen, the help page's button as well).
TEST_F(SessionInterfaceGlTest, ThePanelsAtTheLeftEdgeStandClearOfTheGamesBar)
{
    ASSERT_NO_FATAL_FAILURE(StartHelpPage());
    const char* const bar[] = {"hp_open", "mu_menu_button", "mu_friends_button", "mu_craft_button", "mu_skills_button",
                               "mu_robot_button", "mu_app_tasks"};
    const char* const panels[] = {"mu_dialog", "mu_shop", "mu_mail", "mu_inbox", "mu_assist", "mu_market", "mu_ranks",
                                  "mu_friends", "mu_craft", "mu_skills", "mu_signin", "mu_bag_lock", "mu_menu"};
    for (const char* b : bar) {
        ZGUI::Window* button = Win(b);
        ASSERT_TRUE(button) << b << Logs();
        const ZGUI::Rect r = button->getUnclippedOuterRect();
        ASSERT_GT(r.getWidth() * r.getHeight(), 0.0f) << b;
        for (const char* p : panels) {
            ZGUI::Window* panel = Win(p);
            ASSERT_TRUE(panel) << p;
            const ZGUI::Rect over = r.getIntersection(panel->getUnclippedOuterRect());
            EXPECT_EQ(over.getWidth() * over.getHeight(), 0.0f) << p << " covers " << b;
        }
    }
}

// Every panel that opens at the left edge ends above the chat's line and the buttons beside it
// (the line said before and after, Say, Mic) and the skill slots: the game's menu reached over the
// tops of "^", "v" and Say, whose taps there went to the menu's bare part.
TEST_F(SessionInterfaceGlTest, ThePanelsAtTheLeftEdgeEndAboveTheChatLinesButtons)
{
    ASSERT_NO_FATAL_FAILURE(StartHelpPage());
    const char* const row[] = {"mu_chat_line", "mu_chat_last", "mu_chat_next", "mu_chat_send", "mu_voice", "mu_skill1"};
    const char* const panels[] = {"mu_dialog", "mu_shop", "mu_mail", "mu_inbox", "mu_assist", "mu_market", "mu_ranks",
                                  "mu_friends", "mu_craft", "mu_skills", "mu_signin", "mu_bag_lock", "mu_menu"};
    for (const char* b : row) {
        ZGUI::Window* button = Win(b);
        ASSERT_TRUE(button) << b << Logs();
        const ZGUI::Rect r = button->getUnclippedOuterRect();
        ASSERT_GT(r.getWidth() * r.getHeight(), 0.0f) << b;
        for (const char* p : panels) {
            ZGUI::Window* panel = Win(p);
            ASSERT_TRUE(panel) << p;
            const ZGUI::Rect over = r.getIntersection(panel->getUnclippedOuterRect());
            EXPECT_EQ(over.getWidth() * over.getHeight(), 0.0f) << p << " covers " << b;
        }
    }
}

// The settings stand clear of every panel that opens at the left edge, the two wider ones (the
// craft and the market) as well, of the bag and the tips beside it, of the target's frame and the
// tracker, on this screen's shape as on the session's wider one; their words keep within their
// labels here. Beside the mail they covered its Inbox and half its Assistant; beside the smithy its
// chosen items and beside the market its price lists, its pages and its figure. The market keeps
// clear of the bag, whose title and first cell it covered.
TEST_F(SessionInterfaceGlTest, TheSettingsStandClearOfThePanelsBesideThem)
{
    ASSERT_NO_FATAL_FAILURE(StartHelpPage());
    m_pMgr->ExecuteScriptString("UiKit.Show('mu_settings', true)\n");
    ZGUI::Window* settings = Win("mu_settings");
    ASSERT_TRUE(settings && settings->isVisible()) << Logs();
    const ZGUI::Rect room = settings->getUnclippedOuterRect();
    const char* const clear[] = {"mu_dialog", "mu_shop", "mu_mail", "mu_inbox", "mu_assist", "mu_ranks",
                                 "mu_friends", "mu_skills", "mu_signin", "mu_bag_lock", "mu_menu", "mu_bag",
                                 "mu_bag_compare", "mu_target", "mu_task", "mu_task_guide", "mu_app_tasks",
                                 "mu_self", "mu_self_buff", "mu_map", "hp_open", "mu_settings_button",
                                 "mu_craft", "mu_market"};
    for (const char* name : clear) {
        ZGUI::Window* w = Win(name);
        ASSERT_TRUE(w) << name;
        const ZGUI::Rect r = w->getUnclippedOuterRect();
        ASSERT_GT(r.getWidth() * r.getHeight(), 0.0f) << name;
        const ZGUI::Rect over = room.getIntersection(r);
        EXPECT_EQ(over.getWidth() * over.getHeight(), 0.0f) << "the settings cover " << name;
    }
    const ZGUI::Rect market = Win("mu_market")->getUnclippedOuterRect(), bag = Win("mu_bag")->getUnclippedOuterRect();
    const ZGUI::Rect under = market.getIntersection(bag);
    EXPECT_EQ(under.getWidth() * under.getHeight(), 0.0f) << "the market covers the bag";
    for (const char* name : {"mu_settings_title", "mu_sound_label", "mu_others_label", "mu_volume_label",
                             "mu_camera_label"}) {
        auto* label = dynamic_cast<ZGUI::SLable*>(Win(name));
        ASSERT_TRUE(label && label->GetLayout()) << name;
        const SLORect text = label->GetLayout()->GetContentRect(true);
        const ZGUI::Rect inner = label->getUnclippedInnerRect();
        EXPECT_LE(float(text.w), inner.getWidth()) << name << ": its word is wider than it";
        EXPECT_LE(float(text.h), inner.getHeight()) << name << ": its word reaches below it";
    }
    EXPECT_EQ(Logs().find("rror"), std::string::npos) << Logs();
}

// A lost link closes a character's dialogue and the shop, which the server of the new session does
// not hold (an answer or a purchase went nowhere); a film's question stays for the film that waits
// on it. Once the role is back, the menu's button takes the next tap.
TEST_F(SessionInterfaceGlTest, ALostLinkClosesTheDialogueAndTheShop)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("MainUI.Show()\nUiKit.Show('ls_root', false)\nUiKit.Show('mu_bag', false)\n"
                                "STransToolTxt = STransToolTxt or function() return 'Well met' end\n"
                                "local shop = { GetCurShopItemNum = function() return 1 end,\n"
                                "  GetSaleInfoByIdx = function() return nil end }\n"
                                "SGetLocalPlayer = function() return { GetBuySell = function() return shop end,\n"
                                "  IsFirstLogin = function() return 0 end } end\n");
    const struct {
        const char* open;
        const char* panel;
        bool stays;
    } cases[] = {
        {"MainUI.ShowDialog(1, 'Bandits roam the meadow')\n", "mu_dialog", false},
        {"OnPlayerEvent.OpenSale(1)\n", "mu_shop", false},
        {"MainUI.ShowDialog(nil, 'Will you follow?')\nMainUI.Dialog.Movie = 4\n", "mu_dialog", true},
    };
    for (const auto& c : cases) {
        m_pMgr->ExecuteScriptString(c.open);
        ZGUI::Window* panel = Win(c.panel);
        ASSERT_TRUE(panel && panel->isVisible()) << c.open << Logs();
        m_pMgr->ExecuteScriptString("OnLoginEvent.ReqReconnect()\n");
        m_pMgr->Update(0.05f);
        EXPECT_EQ(panel->isVisible(), c.stays) << c.open;
        m_pMgr->ExecuteScriptString("OnCoreEvent.StartGame()\nMainUI.Dialog = nil\nUiKit.Show('mu_dialog', false)\n");
    }
    Tap(Win("mu_menu_button"));
    EXPECT_TRUE(Win("mu_menu")->isVisible()) << Logs();
    EXPECT_EQ(Logs().find("rror"), std::string::npos) << Logs();
}

// The panels that open left of the role stand beside the game menu's button: each closes by a
// button of its own (the sign-in calendar had none, and while it stood over the menu's button the
// menu stayed out of reach until its Days button was found again), and the menu's button takes a
// tap while the panel is open and after it closed.
TEST_F(SessionInterfaceGlTest, EveryPanelBesideTheMenuButtonClosesByItsOwnButton)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    // The calendar asks the logic's clock and task module, which this interface runs without.
    m_pMgr->ExecuteScriptString("MainUI.Show()\nUiKit.Show('ls_root', false)\nUiKit.Show('mu_bag', false)\n"
                                "SSvrUnixTimeStamp = function() return 1700000000 end\n"
                                "SGetTaskMgr = function() return nil end\n"
                                "SGetCfgAsTab = function() return nil end\n"
                                // The market asks the server and the item mall, which it runs without.
                                "dofile('./scripts/ui/market.lua')\n"
                                "SCallSvr = function() return 1 end\n"
                                "IBMgr = { Search = function() end, GetCurBoxItemCnt = function() return 0 end }\n"
                                "SGetLocalPlayer = SGetLocalPlayer or function() return nil end\n"
                                "dofile('./scripts/ui/friend_list.lua')\n");
    const struct {
        const char* panel;
        std::vector<const char*> taps;  // the buttons a finger opens it by
    } cases[] = {
        {"mu_mail", {"mu_mail_button"}},
        {"mu_signin", {"mu_signin_button"}},
        {"mu_assist", {"mu_mail_button", "mu_mail_assist"}},
        {"mu_market", {"mu_mail_button", "mu_mail_assist", "mu_assist_market"}},
        {"mu_friends", {"mu_friends_button"}},
    };
    ZGUI::Window* menu = Win("mu_menu_button");
    ASSERT_TRUE(menu) << Logs();
    for (const auto& c : cases) {
        for (const char* name : c.taps) {
            ASSERT_TRUE(Win(name)) << c.panel << ": " << name;
            Tap(Win(name));
        }
        ZGUI::Window* panel = Win(c.panel);
        ASSERT_TRUE(panel && panel->isVisible()) << c.panel << Logs();
        const ZGUI::Rect over = menu->getUnclippedOuterRect().getIntersection(panel->getUnclippedOuterRect());
        EXPECT_EQ(over.getWidth() * over.getHeight(), 0.0f) << c.panel << ": the menu button lies under it";
        Tap(menu);
        EXPECT_EQ(Value("LeaveGame.MenuOpen and 1"), 1) << c.panel << ": the menu's button took no tap beside it";
        Tap(menu);
        ZGUI::Window* close = Win((std::string(c.panel) + "_close").c_str());
        ASSERT_TRUE(close && close->isVisible()) << c.panel << ": no button closes it";
        Tap(close);
        EXPECT_FALSE(panel->isVisible()) << c.panel;
        Tap(menu);
        EXPECT_EQ(Value("LeaveGame.MenuOpen and 1"), 1) << c.panel << ": the menu's button took no tap";
        Tap(menu);
    }
    EXPECT_EQ(Logs().find("rror"), std::string::npos) << Logs();
}

// The menu tells the whole time played, however long its text grows ("Played 11 seconds" wrapped
// and its second line lay out of the label's sight).
TEST_F(SessionInterfaceGlTest, TheMenusTimePlayedShowsWhole)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("MainUI.Show()\nUiKit.Show('ls_root', false)\n"
                                "LoginMgr = { GetOnlineTime = function() return PlayedMs end }\n");
    ZGUI::Window* menu = Win("mu_menu_button");
    auto* label = dynamic_cast<ZGUI::SLable*>(Win("mu_menu_time"));
    ASSERT_TRUE(menu && label) << Logs();
    for (const long ms : {1000L, 11000L, 59000L, 59L * 60000L, 999L * 60000L}) {
        m_pMgr->ExecuteScriptString("PlayedMs = " + std::to_string(ms) + "\n");
        Tap(menu);
        ASSERT_NE(label->GetLayout(), nullptr);
        const int height = label->GetLayout()->GetContentRect(true).h;
        EXPECT_GT(height, 0) << TextOf("LeaveGame.Played");
        EXPECT_LE(float(height), label->getPixelSize().d_height) << TextOf("LeaveGame.Played");
        Tap(menu);
    }
    EXPECT_EQ(Logs().find("rror"), std::string::npos) << Logs();
}

// The menu's time played goes on over a lost link taken up again, though the login manager's clock
// of the world starts anew with the reconnect (and reads 0 while the link is down); it starts
// from nothing once the role has left the world.
TEST_F(SessionInterfaceGlTest, TheMenusTimePlayedGoesOnOverAReconnect)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("MainUI.Show()\nUiKit.Show('ls_root', false)\n"
                                "LoginMgr = { GetOnlineTime = function() return PlayedMs end }\n");
    ZGUI::Window* menu = Win("mu_menu_button");
    ASSERT_TRUE(menu) << Logs();
    const struct {
        const char* step;
        long ms;  // the login manager's clock after the step
        const char* played;
    } steps[] = {
        {"", 125000, "Played 2 minutes"},
        {"OnLoginEvent.ReqReconnect()\n", 0, "Played 2 minutes"},
        {"OnLoginEvent.ReqReconnect()\n", 0, "Played 2 minutes"},
        {"OnCoreEvent.StartGame()\n", 61000, "Played 3 minutes"},
        {"OnLoginEvent.ExitGame()\nMainUI.Show()\nUiKit.Show('ls_root', false)\n", 5000, "Played 5 seconds"},
    };
    long clock = 0;
    for (const auto& s : steps) {
        // The step comes while the clock still reads what it read before it.
        m_pMgr->ExecuteScriptString("PlayedMs = " + std::to_string(clock) + "\n" + s.step + "PlayedMs = " +
                                    std::to_string(s.ms) + "\n");
        clock = s.ms;
        Tap(menu);
        EXPECT_EQ(TextOf("LeaveGame.Played"), s.played) << s.step;
        Tap(menu);
    }
    EXPECT_EQ(Logs().find("rror"), std::string::npos) << Logs();
}

// A plain tap on the bag's Split or Drop tab tells in the chat box how the tab is used, once while
// it is the newest line; a stack dropped on the tab is split and tells nothing.
TEST_F(SessionInterfaceGlTest, ATapOnTheBagsSplitOrDropTabTellsHowItIsUsed)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("dofile('./scripts/ui/bag_tools.lua')\n"
                                "MainUI.Show()\nUiKit.Show('ls_root', false)\n"
                                "MainUI.SetUpBag()\nUiKit.Show('mu_bag', true)\n"
                                "UiKit.Win('mu_bag_drag1'):setProperty('ContainerDraggingEnabled', 'True')\n"
                                "UiKit.Win('mu_bag_slot1'):setProperty('ObjImage', 'set:ZnvSession image:Item')\n"
                                "local split = BagTools.OnSplit\n"
                                "function BagTools.OnSplit(args) SplitDrops = (SplitDrops or 0) + 1 return split(args) end\n");
    const struct {
        const char* tab;
        const char* hint;
    } cases[] = {{"mu_bag_split", "Split: drag a stack"}, {"mu_bag_throw", "Drop: drag an item"}};
    const std::string lines = "#MainUI.ChatLines";
    for (const auto& c : cases) {
        ZGUI::Window* tab = Win(c.tab);
        ASSERT_TRUE(tab && tab->isVisible()) << c.tab << Logs();
        const long before = Value(lines);
        Tap(tab);
        EXPECT_EQ(Value(lines), before + 1) << c.tab << ": the tap told nothing";
        EXPECT_EQ(TextOf("MainUI.ChatLines[#MainUI.ChatLines]").rfind(c.hint, 0), 0u) << TextOf("MainUI.ChatLines[#MainUI.ChatLines]");
        Tap(tab);
        EXPECT_EQ(Value(lines), before + 1) << c.tab << ": told again while it is the newest line";
    }
    // The first cell's item carried onto Split over frames of its own and let go there.
    ZGUI::Window* item = Win("mu_bag_drag1");
    ASSERT_TRUE(item) << Logs();
    const ZGUI::Rect from = item->getUnclippedOuterRect(), to = Win("mu_bag_split")->getUnclippedOuterRect();
    const long before = Value(lines);
    Drag(int((from.d_left + from.d_right) / 2), int((from.d_top + from.d_bottom) / 2), int((to.d_left + to.d_right) / 2),
         int((to.d_top + to.d_bottom) / 2));
    EXPECT_EQ(Value("SplitDrops"), 1) << "the stack dropped on Split" << Logs();
    EXPECT_EQ(Value(lines), before) << "a drop is no plain tap";
    EXPECT_EQ(Logs().find("rror"), std::string::npos) << Logs();
}

// A gained level's banner unrolls to its width, rises at an even pace (a whole pixel or more in
// each of its first frames, where an eased start would creep), fades away and rests hidden where
// the layout put it, whole and opaque for the next level.
TEST_F(SessionInterfaceGlTest, TheLevelBannerUnrollsRisesEvenlyAndFadesAway)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("dofile('./scripts/ui/level_banner.lua')\nMainUI.Show()\nUiKit.Show('ls_root', false)\n");
    ZGUI::Window* banner = Win("mu_level_banner");
    ASSERT_TRUE(banner && !banner->isVisible()) << Logs();
    const ZGUI::Rect home = banner->getUnclippedOuterRect();
    for (int level = 2; level <= 3; ++level) {
        m_pMgr->ExecuteScriptString("LevelBanner.Show(" + std::to_string(level) + ")\n");
        ASSERT_TRUE(banner->isVisible());
        float width = banner->getUnclippedOuterRect().getWidth();
        EXPECT_LT(width, 1.0f) << "unrolled from nothing";
        for (int i = 0; i < 40 && Value("LevelBanner.Unrolled") < level - 1; ++i) {
            m_pMgr->Update(0.05f);
            const float now = banner->getUnclippedOuterRect().getWidth();
            EXPECT_GE(now, width) << "frame " << i;
            width = now;
        }
        ASSERT_EQ(Value("LevelBanner.Unrolled"), level - 1) << Logs();
        EXPECT_FLOAT_EQ(width, home.getWidth());
        // A sixth of the rise time covers a sixth of the way (less a pixel's truncation); an
        // eased start would have gone a third of that.
        for (int i = 0; i < 5; ++i) m_pMgr->Update(0.05f);
        const float early = home.d_top - banner->getUnclippedOuterRect().d_top;
        for (int i = 0; i < 80 && Value("LevelBanner.Risen") < level - 1; ++i) m_pMgr->Update(0.05f);
        ASSERT_EQ(Value("LevelBanner.Risen"), level - 1);
        const float rise = home.d_top - banner->getUnclippedOuterRect().d_top;
        EXPECT_GT(rise, 20.0f) << "risen";
        EXPECT_GE(early, rise / 6 - 1.5f) << "after a sixth of the rise time";
        m_pMgr->Update(0.05f);
        EXPECT_LT(banner->getAlpha(), 1.0f) << "fading";
        EXPECT_TRUE(banner->isVisible());
        for (int i = 0; i < 40 && Value("LevelBanner.Faded") < level - 1; ++i) m_pMgr->Update(0.05f);
        ASSERT_EQ(Value("LevelBanner.Faded"), level - 1);
        EXPECT_FALSE(banner->isVisible());
        EXPECT_EQ(banner->getAlpha(), 1.0f);
        EXPECT_EQ(banner->getUnclippedOuterRect().d_top, home.d_top);
        EXPECT_EQ(banner->getUnclippedOuterRect().getWidth(), home.getWidth());
    }
    EXPECT_EQ(Logs().find("rror"), std::string::npos) << Logs();
}

// The chat line tells under it how many characters it can still take; a whisper's "/w Name " does
// not count, so the line takes as much more.
TEST_F(SessionInterfaceGlTest, TheChatLineTellsWhatItCanStillTakeAndAWhisperersNameIsFree)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    KeepTexts();
    m_pMgr->ExecuteScriptString("dofile('./scripts/ui/chat_left.lua')\nMainUI.Show()\nUiKit.Show('ls_root', false)\n");
    ZGUI::Window* line = Win("mu_chat_line");
    ASSERT_NE(line, nullptr) << Logs();
    EXPECT_EQ(TextOf("Texts.mu_chat_left"), "120");
    const struct {
        std::string typed;
        long kept, left;
    } cases[] = {
        {"hi all", 6, 114},
        {std::string(125, 'a'), 120, 0},
        {"/w Guide " + std::string(125, 'b'), 129, 0},
        {"/w Guide where?", 15, 114},
        {std::string(125, 'e'), 120, 0},
    };
    for (const auto& c : cases) {
        m_pMgr->ExecuteScriptString("UiKit.ClearEdit('mu_chat_line')\n");
        TypeInto(line, c.typed);
        m_pMgr->Update(0.02f);
        EXPECT_EQ(Value("#UiKit.EditText('mu_chat_line')"), c.kept) << c.typed;
        EXPECT_EQ(TextOf("Texts.mu_chat_left"), std::to_string(c.left)) << c.typed;
    }
    // A line sent empties the box, which tells no change of its own.
    m_pMgr->ExecuteScriptString("UiKit.ClearEdit('mu_chat_line')\n");
    EXPECT_EQ(TextOf("Texts.mu_chat_left"), "120");
    // The count stands on the line's dark field, so its light grey reads over the sand of the path.
    ZGUI::Window* left = Win("mu_chat_left");
    ASSERT_NE(left, nullptr);
    const ZGUI::Rect r = left->getUnclippedOuterRect();
    const plat::Frame frame = DrawFrame("chat_left.png");
    const int all = int(r.getWidth()) * int(r.getHeight());
    EXPECT_GT(Near(frame, r, "Field"), all / 2) << "the count's ground";
    EXPECT_EQ(Logs().find("rror"), std::string::npos) << Logs();
}

// The chat rooms above the chat box: the sample's room for all first, then the rooms the game
// tells, in their numbers' order whatever order they come in, each once; a row tapped in the open
// list becomes the room lines go to, and a chosen room the game takes away gives the choice back to
// the first.
TEST_F(SessionInterfaceGlTest, TheChatRoomsStandInOrderOnceEachAndARoomTakenAwayGivesBackTheFirst)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("dofile('./scripts/ui/chat_room.lua')\n"
                                "OnChatEvent.AddChannel(3, '')\nOnChatEvent.AddChannel(2, '')\n"
                                "MainUI.Show()\nUiKit.Show('ls_root', false)\n"
                                "OnChatEvent.AddChannel(7, 'Guild Hall')\nOnChatEvent.AddChannel(5, '')\n"
                                "OnChatEvent.AddChannel(3, '')\n"
                                "function Rows()\n"
                                "  local combo, names = ChatRoom.Combo(), {}\n"
                                "  for i = 0, combo:getItemCount() - 1 do names[#names + 1] = combo:getListboxItemFromIndex(i):getAnsiText() end\n"
                                "  return table.concat(names, ',')\n"
                                "end\n"
                                "function Shown() return UiKit.EditText('mu_chat_room__auto_editbox__') end\n"
                                "function RowAt(index)\n"
                                "  local combo = ChatRoom.Combo()\n"
                                "  local list = combo:getDropList()\n"
                                "  local r, area = list:getUnclippedOuterRect(), list:getListRenderArea()\n"
                                "  local y = r.top + area.top\n"
                                "  for i = 0, index - 1 do y = y + combo:getListboxItemFromIndex(i):getPixelSize().height end\n"
                                "  RowX = math.floor(r.left + area.left + 10)\n"
                                "  RowY = math.floor(y + combo:getListboxItemFromIndex(index):getPixelSize().height / 2)\n"
                                "end\n");
    EXPECT_EQ(TextOf("Rows()"), "All,World,Nearby,Team,Guild Hall") << Logs();
    EXPECT_EQ(Value("ChatRoom.Id()"), 1);
    EXPECT_EQ(TextOf("Shown()"), "All");
    ZGUI::Window* box = Win("mu_chat_room__auto_editbox__");
    ZGUI::Window* list = Win("mu_chat_room__auto_droplist__");
    ASSERT_TRUE(box && list) << Logs();
    Tap(box);
    ASSERT_TRUE(list->isVisible(false)) << Logs();
    m_pMgr->ExecuteScriptString("RowAt(2)\n");
    TapAt(int(Global("RowX")), int(Global("RowY")));
    EXPECT_FALSE(list->isVisible(false));
    EXPECT_EQ(Value("ChatRoom.Id()"), 3) << Logs();
    EXPECT_EQ(TextOf("Shown()"), "Nearby");
    // A room the player is not in goes away: nothing changes.
    m_pMgr->ExecuteScriptString("OnChatEvent.RmvChannel(9)\n");
    EXPECT_EQ(TextOf("Rows()"), "All,World,Nearby,Team,Guild Hall");
    EXPECT_EQ(Value("ChatRoom.Id()"), 3);
    m_pMgr->ExecuteScriptString("OnChatEvent.RmvChannel(3)\n");
    EXPECT_EQ(TextOf("Rows()"), "All,World,Team,Guild Hall");
    EXPECT_EQ(Value("ChatRoom.Id()"), 1);
    EXPECT_EQ(TextOf("Shown()"), "All");
    EXPECT_EQ(Value("MainUI.Channels[3]"), 0);
    EXPECT_EQ(Logs().find("rror"), std::string::npos) << Logs();
}

// The places a note tells of, in the toolkit's list box in multi-selection, under a finger: the
// first tap takes one place, the next every place from it to the one tapped, each drawn in the
// selection's colour; a tap inside the range keeps what was taken.
TEST_F(SessionInterfaceGlTest, TheNotesPlacesTakeOneThenARangeAtTheNextTap)
{
    ASSERT_NO_FATAL_FAILURE(OpenHelpPage());
    ZGUI::Window* notes = Win("hp_tabs__auto_TabPane__Buttons__auto_btnhp_tab_notes");
    ASSERT_NE(notes, nullptr) << Logs();
    Tap(notes);
    ASSERT_EQ(Value("HelpPage.Tab == 'hp_tab_notes' and 1"), 1) << Logs();
    auto* list = dynamic_cast<ZGUI::Listbox*>(Win("hp_places"));
    ASSERT_NE(list, nullptr) << Logs();
    ASSERT_TRUE(list->isMultiselectEnabled()) << "set by its layout";
    ASSERT_EQ(list->getItemCount(), 3u);
    // Each row's box on the screen, from the list's own area down.
    const ZGUI::Rect at = list->getUnclippedOuterRect();
    const ZGUI::Rect area = list->getListRenderArea();
    std::vector<ZGUI::Rect> rows;
    float top = at.d_top + area.d_top;
    for (ZGUI::uint i = 0; i < list->getItemCount(); ++i) {
        const float h = list->getListboxItemFromIndex(i)->getPixelSize().d_height;
        rows.emplace_back(at.d_left + area.d_left, top, at.d_left + area.d_right, top + h);
        top += h;
    }
    ASSERT_LE(rows.back().d_bottom, at.d_bottom) << "every place shows";
    const plat::Frame before = DrawFrame("ui_help_places_none.png");
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(Near(before, rows[i], "Item"), 0) << "row " << i;
    auto tapRow = [&](size_t i) {
        TapAt(int((rows[i].d_left + rows[i].d_right) / 2), int((rows[i].d_top + rows[i].d_bottom) / 2));
    };
    struct Step {
        size_t row;
        const char* places;
    };
    const Step steps[] = {{0, "Meadow"}, {2, "Meadow,Glade,Hollow"}, {1, "Meadow,Glade,Hollow"}};
    for (const Step& s : steps) {
        tapRow(s.row);
        EXPECT_EQ(TextOf("HelpPage.Places"), s.places) << "after row " << s.row << Logs();
    }
    const plat::Frame frame = DrawFrame("ui_help_places.png");
    // The selection's brush, a tile of the item colour at its own size, behind each taken place.
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_GT(Near(frame, rows[i], "Item"), 60) << "row " << i;
    EXPECT_EQ(Logs().find("rror"), std::string::npos) << Logs();
}

// A press held on a button well past the toolkit's long press, then lifted on it, is the tap a
// person meant (the toolkit itself gives such a press no tap); lifted elsewhere, or pressed
// elsewhere and lifted on the button, it is none, and it leaves nothing for the next tap. The bag's
// button holds the finger (its release comes to it wherever it is), the mail's does not.
TEST_F(SessionInterfaceGlTest, APressHeldOnAButtonAndLiftedOnItTaps)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    SSetTestMilliSecondes(100000);
    SClearInputTaken();
    struct ClockBack {
        ~ClockBack() { SClearTestMilliSecondes(); }
    } clockBack;
    // No role stands in this interface: the bag shows empty.
    m_pMgr->ExecuteScriptString("SGetLocalPlayer = SGetLocalPlayer or function() return nil end\n"
                                "MainUI.Show()\nUiKit.Show('ls_root', false)\n");
    // Open ground in the middle of the screen, where the player stands.
    const ZGUI::Rect screen = Win("mu_root")->getUnclippedOuterRect();
    const int gx = int(screen.d_right / 2), gy = int(screen.d_bottom * 0.55);
    // A press on the ground is the world's, not the interface's.
    EXPECT_EQ(m_pMgr->TouchDown(6, gx, gy), 0) << "the interface took a press on the ground";
    m_pMgr->Update(0.05f);
    EXPECT_EQ(m_pMgr->TouchClick(6, gx, gy), 0) << "the interface took a release on the ground";
    m_pMgr->Update(0.05f);
    const struct {
        const char *button, *panel, *shut;
    } buttons[] = {{"mu_bag_button", "mu_bag", "UiKit.Show('mu_bag', false)\nMainUI.BagOpen = false\n"},
                   {"mu_mail_button", "mu_mail", "MainUI.ShowPanel(nil)\n"}};
    for (const auto& b : buttons) {
        ZGUI::Window* button = Win(b.button);
        ZGUI::Window* panel = Win(b.panel);
        ASSERT_TRUE(button && panel) << Logs();
        const ZGUI::Rect r = button->getUnclippedOuterRect();
        const int bx = int((r.d_left + r.d_right) / 2), by = int((r.d_top + r.d_bottom) / 2);
        const struct {
            const char* what;
            int x0, y0, x1, y1;
            bool opens;
        } cases[] = {
            {"held and lifted on it", bx, by, bx, by, true},
            {"held on it and lifted on the ground", bx, by, gx, gy, false},
            {"held on the ground and lifted on it", gx, gy, bx, by, false},
        };
        for (const auto& c : cases) {
            m_pMgr->ExecuteScriptString(b.shut);
            HoldAndLift(c.x0, c.y0, c.x1, c.y1);
            EXPECT_EQ(panel->isVisible(), c.opens) << b.button << " " << c.what;
            // A quick tap afterwards opens or shuts the panel once.
            const bool open = panel->isVisible();
            SAdvanceTestMilliSecondes(1000);
            Tap(button);
            EXPECT_EQ(panel->isVisible(), !open) << b.button << " " << c.what << ": the tap after it";
        }
        m_pMgr->ExecuteScriptString(b.shut);
    }
    EXPECT_EQ(Logs().find("rror"), std::string::npos) << Logs();
    EXPECT_EQ(Logs().find("Unable"), std::string::npos) << Logs();
}

// The server list under a press held past the toolkit's long press: lifted on the line it was held
// on, that line's server is chosen, as a tap chooses it; lifted on another line or beside the list,
// or held beside the list and lifted on a line, nothing changes. Held for 1.5 s over frames of
// their own.
TEST_F(SessionInterfaceGlTest, APressHeldOnAServersLineAndLiftedOnItChoosesIt)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    SSetTestMilliSecondes(100000);
    SClearInputTaken();
    struct ClockBack {
        ~ClockBack() { SClearTestMilliSecondes(); }
    } clockBack;
    m_pMgr->ExecuteScriptString("UiKit.Show('mu_root', false)\nLoginScreen.Show(true)\nChosen = {}\n"
                                "local names = { 'Cedar', 'Amber', 'Birch' }\n"
                                "LoginMgr = { GetSvrCnt = function() return 3 end,\n"
                                "  GetSvrInfo = function(self, i)\n"
                                "    return { ServerName = names[i + 1], ServerIP = '127.0.0.1', ServerPort = 7000 + i } end,\n"
                                "  SetSvrId = function(self, i) Chosen[#Chosen + 1] = names[i + 1] end }\n"
                                "LoginScreen.Server = 0\nLoginScreen.Refresh()\n");
    auto* table = Find<ZGUI::STable>("ls_servers");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->GetLineCount(), 3u) << Logs();
    // Sorted by name: Amber, Birch, Cedar, a third of the list each.
    const ZGUI::Rect box = table->getUnclippedOuterRect();
    const int x = int((box.d_left + box.d_right) / 2);
    auto lineY = [&](int i) { return int(box.d_top + box.getHeight() * (i + 0.5f) / 3); };
    const int besideX = int(box.d_left - 40), besideY = lineY(1);
    const struct {
        const char* what;
        int x0, y0, x1, y1;
        const char* chosen;  // the servers chosen since the case began
        const char* selected;
    } cases[] = {
        {"held and lifted on Birch", x, lineY(1), x, lineY(1), "Birch", "Birch"},
        {"held on Amber and lifted on Cedar", x, lineY(0), x, lineY(2), "", "Birch"},
        {"held on Cedar and lifted beside the list", x, lineY(2), besideX, besideY, "", "Birch"},
        {"held beside the list and lifted on Amber", besideX, besideY, x, lineY(0), "", "Birch"},
        {"held and lifted on Cedar", x, lineY(2), x, lineY(2), "Cedar", "Cedar"},
    };
    for (const auto& c : cases) {
        m_pMgr->ExecuteScriptString("Chosen = {}\n");
        HoldAndLift(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(TextOf("table.concat(Chosen, ',')"), c.chosen) << c.what << Logs();
        EXPECT_EQ(TextOf("LoginScreen.Table():GetSelectedLine():GetItem(0):GetAnsiText()"), c.selected) << c.what;
    }
    // A quick tap afterwards chooses as it did.
    SAdvanceTestMilliSecondes(1000);
    m_pMgr->ExecuteScriptString("Chosen = {}\n");
    TapAt(x, lineY(0));
    EXPECT_EQ(TextOf("table.concat(Chosen, ',')"), "Amber") << Logs();
    EXPECT_EQ(Logs().find("rror"), std::string::npos) << Logs();
    EXPECT_EQ(Logs().find("Unable"), std::string::npos) << Logs();
}

// The chat room's and the camera's drop-down boxes under a press held past the toolkit's long
// press, as on the buttons: held and lifted on the box, the list opens; lifted on the ground, it
// stays shut; held and lifted on a row of the open list, that row is chosen and the list closes.
// A quick tap on the box opens the list again afterwards. Held for 1.5 s over frames of their own.
TEST_F(SessionInterfaceGlTest, APressHeldOnADropDownBoxOrItsRowOpensOrChoosesAsATapDoes)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    SSetTestMilliSecondes(100000);
    SClearInputTaken();
    struct ClockBack {
        ~ClockBack() { SClearTestMilliSecondes(); }
    } clockBack;
    m_pMgr->ExecuteScriptString("dofile('./scripts/ui/chat_room.lua')\n"
                                "OnChatEvent.AddChannel(2, '')\nOnChatEvent.AddChannel(3, '')\n"
                                "MainUI.Show()\nUiKit.Show('ls_root', false)\nUiKit.Show('mu_bag', false)\n"
                                "local combo = MainUI.CameraCombo()\n"
                                "for _, s in ipairs({ { 'Slow', 30 }, { 'Normal', 50 }, { 'Fast', 80 } }) do\n"
                                "  combo:addItem(ZGUI.CreateComboBoxItem(s[1], s[2], nil))\n"
                                "end\n"
                                "MainUI.Sensitivity = 50\ncombo:SetItemSelectStateByID(50, true)\n"
                                "MainUI.SettingsOpen = true\nUiKit.Show('mu_settings', true)\n");
    const ZGUI::Rect screen = Win("mu_root")->getUnclippedOuterRect();
    const int gx = int(screen.d_right / 2), gy = int(screen.d_bottom * 0.55);
    const struct {
        const char* combo;
        const char* choice;  // the chosen row's number
        long third;          // the third row's number
    } combos[] = {{"mu_chat_room", "ChatRoom.Id()", 3}, {"mu_camera", "MainUI.Sensitivity", 80}};
    for (const auto& c : combos) {
        const std::string name = c.combo;
        ZGUI::Window* box = Win((name + "__auto_editbox__").c_str());
        auto* list = dynamic_cast<ZGUI::Listbox*>(Win((name + "__auto_droplist__").c_str()));
        ASSERT_TRUE(box && list) << c.combo << Logs();
        ASSERT_EQ(list->getItemCount(), 3u) << c.combo << Logs();
        const long first = Value(c.choice);
        const ZGUI::Rect r = box->getUnclippedOuterRect();
        const int bx = int((r.d_left + r.d_right) / 2), by = int((r.d_top + r.d_bottom) / 2);
        HoldAndLift(bx, by, gx, gy);
        EXPECT_FALSE(list->isVisible(false)) << c.combo << ": held on the box and lifted on the ground";
        HoldAndLift(bx, by, bx, by);
        ASSERT_TRUE(list->isVisible(false)) << c.combo << ": held and lifted on the box" << Logs();
        EXPECT_EQ(Value(c.choice), first) << c.combo;
        // The third row's middle, from the list's own area down.
        const ZGUI::Rect at = list->getUnclippedOuterRect();
        const ZGUI::Rect area = list->getListRenderArea();
        float top = at.d_top + area.d_top;
        for (ZGUI::uint i = 0; i < 2; ++i) top += list->getListboxItemFromIndex(i)->getPixelSize().d_height;
        const float h = list->getListboxItemFromIndex(2)->getPixelSize().d_height;
        const int rx = int(at.d_left + area.d_left + 10), ry = int(top + h / 2);
        ASSERT_LT(ry, int(at.d_bottom)) << c.combo << ": the third row shows";
        HoldAndLift(rx, ry, rx, ry);
        EXPECT_FALSE(list->isVisible(false)) << c.combo << ": held and lifted on a row";
        EXPECT_EQ(Value(c.choice), c.third) << c.combo << Logs();
        SAdvanceTestMilliSecondes(1000);
        Tap(box);
        EXPECT_TRUE(list->isVisible(false)) << c.combo << ": the tap after it";
        TapAt(gx, gy);
        EXPECT_FALSE(list->isVisible(false)) << c.combo << ": a tap beside the open list";
        EXPECT_EQ(Value(c.choice), c.third) << c.combo;
    }
    EXPECT_EQ(Logs().find("rror"), std::string::npos) << Logs();
}

// An open drop-down list shows which of its rows is the choice: that row lies on the selection
// colour and the others do not; after another row is chosen, the mark has moved to it.
TEST_F(SessionInterfaceGlTest, AnOpenDropDownListMarksTheCurrentChoice)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    SSetTestMilliSecondes(100000);
    SClearInputTaken();
    struct ClockBack {
        ~ClockBack() { SClearTestMilliSecondes(); }
    } clockBack;
    m_pMgr->ExecuteScriptString("dofile('./scripts/ui/chat_room.lua')\n"
                                "OnChatEvent.AddChannel(2, '')\nOnChatEvent.AddChannel(3, '')\n"
                                "MainUI.Show()\nUiKit.Show('ls_root', false)\nUiKit.Show('mu_bag', false)\n"
                                // The speeds as the settings file names them, the kept one Normal.
                                "MainUI.CameraSpeeds = { { 'Slow', 30 }, { 'Normal', 50 }, { 'Fast', 80 } }\n"
                                "MainUI.Sensitivity = 50\nMainUI.SetUpCamera()\n"
                                "MainUI.SettingsOpen = true\nUiKit.Show('mu_settings', true)\n");
    for (const char* name : {"mu_chat_room", "mu_camera"}) {
        SCOPED_TRACE(name);
        const std::string combo = name;
        ZGUI::Window* box = Win((combo + "__auto_editbox__").c_str());
        auto* list = dynamic_cast<ZGUI::Listbox*>(Win((combo + "__auto_droplist__").c_str()));
        ASSERT_TRUE(box && list) << Logs();
        ASSERT_GE(list->getItemCount(), 3u) << Logs();
        // Each row's box on the screen, from the list's own area down.
        auto rowBox = [&](ZGUI::uint index) {
            const ZGUI::Rect at = list->getUnclippedOuterRect();
            const ZGUI::Rect area = list->getListRenderArea();
            float top = at.d_top + area.d_top;
            for (ZGUI::uint i = 0; i < index; ++i) top += list->getListboxItemFromIndex(i)->getPixelSize().d_height;
            const float h = list->getListboxItemFromIndex(index)->getPixelSize().d_height;
            return ZGUI::Rect(at.d_left + area.d_left, top + 1, at.d_left + area.d_right, top + h - 1);
        };
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "opened" : "reopened");
            SAdvanceTestMilliSecondes(1000);
            Tap(box);
            ASSERT_TRUE(list->isVisible(false)) << Logs();
            const ZGUI::ListboxItem* chosen = list->getFirstSelectedItem();
            ASSERT_NE(chosen, nullptr);
            const ZGUI::uint at = list->getItemIndex(chosen);
            const plat::Frame frame = DrawFrame(round == 0 ? "ui_combo_open.png" : "ui_combo_reopened.png");
            for (ZGUI::uint i = 0; i < 3; ++i) {
                const ZGUI::Rect r = rowBox(i);
                const int marked = Near(frame, r, "Select");
                if (i == at)
                    EXPECT_GT(marked, int(r.getWidth() * r.getHeight()) / 2) << "the chosen row " << i;
                else
                    EXPECT_EQ(marked, 0) << "row " << i;
            }
            // The third row (or the first, if the third is the choice) becomes the choice.
            const ZGUI::Rect next = rowBox(at == 2 ? 0 : 2);
            SAdvanceTestMilliSecondes(1000);
            TapAt(int(next.d_left + 10), int((next.d_top + next.d_bottom) / 2));
            ASSERT_FALSE(list->isVisible(false));
            ASSERT_EQ(list->getItemIndex(list->getFirstSelectedItem()), at == 2 ? 0u : 2u) << Logs();
        }
    }
    EXPECT_EQ(Logs().find("rror"), std::string::npos) << Logs();
}

// A finger dragged along a typed name chooses part of it, and the part shows under its letters in
// the lists' selection colour; a letter typed then takes its place.
TEST_F(SessionInterfaceGlTest, APartOfATypedTextChosenByADragShows)
{
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_pMgr->ExecuteScriptString("UiKit.Show('mu_root', false)\nLoginScreen.Show(true)\n");
    ZGUI::Window* field = Win("ls_account");
    ASSERT_TRUE(field && field->isVisible()) << Logs();
    TypeInto(field, "wanderer");
    for (int i = 0; i < 3; ++i) m_pMgr->Update(0.05f);
    const ZGUI::Rect r = field->getUnclippedOuterRect();
    EXPECT_EQ(Near(DrawFrame("ui_typed_unchosen.png"), r, "Select"), 0) << "a selection shows before any drag";
    // From the text's start to about its middle, over frames of their own.
    const int y = int((r.d_top + r.d_bottom) / 2);
    Drag(int(r.d_left) + 9, y, int(r.d_left) + 50, y);
    const int chosen = Near(DrawFrame("ui_typed_chosen.png"), r, "Select");
    EXPECT_GT(chosen, 100) << "the chosen part does not show";
    m_pMgr->InjectKeyInput(2, 'W');
    for (int i = 0; i < 3; ++i) m_pMgr->Update(0.05f);
    const std::string text = TextOf("UiKit.EditText('ls_account')");
    EXPECT_EQ(text.back(), 'r') << text;
    EXPECT_EQ(text[0], 'W') << text;
    EXPECT_LT(text.size(), std::string("wanderer").size()) << text;
    EXPECT_EQ(Near(DrawFrame("ui_typed_replaced.png"), r, "Select"), 0) << "the selection stays after the letter";
}
