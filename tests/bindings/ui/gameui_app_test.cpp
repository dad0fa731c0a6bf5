// The application controller's script API through the GameUI package the program registers, with
// a recording platform services object at the edge.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

#include "base/output.h"
#include "tests/support/lua_case_kit.h"
#include "tests/ui/gameui/services/recording_app_helper.h"
#include "bindings/ui/game_ui_packages.h"
#include "ui/gameui/services/app_controller.h"
#include "ui/gameui/services/ui_logger.h"

namespace {

using services_test::RecordingAppHelper;

// The fixture installs a log and a recording helper under the process-wide controller, then opens
// the GameUI package in a fresh Lua state with the controller in global A. Tests run Lua chunks
// through it and compare two ends: the values the script gets back and the calls the helper
// recorded. The helper's canned answers have to be set before the chunk that reads them. Logger
// and controller outlive the fixture, so teardown detaches both before the members they point to
// are destroyed.
class GameUiAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetUiLogger()->SetOutput(&m_Log);
        SUIAppController::Instance()->SetAppServices(&m_Helper);
        L = luaL_newstate();
        luaL_openlibs(L);
        ASSERT_EQ(tolua_GameUI_open(L), 1);
        // Every later chunk reaches the controller through this global, so a failure here stops
        // the test instead of showing up as a nil index in each case.
        ASSERT_EQ(run("A = GameUI.SUIAppController:Instance()"), "");
    }
    void TearDown() override
    {
        // The state closes while the helper and log are still installed, so anything that runs
        // during the close still finds them.
        lua_close(L);
        SUIAppController::Instance()->SetAppServices(nullptr);
        GetUiLogger()->SetOutput(nullptr);
    }
    // Gives an empty string on success and the error text on failure. Values the chunk returns are
    // dropped, so use eval to look at results.
    std::string run(const char* chunk)
    {
        std::string out;
        return znvtest::LuaRun(L, chunk, &out) ? std::string() : out;
    }
    // The success flag is ignored: a failing chunk leaves its error text in the result, which then
    // shows up in the mismatch. Several returned values come back joined by commas, such as "1,1".
    std::string eval(const std::string& chunk)
    {
        std::string out;
        znvtest::LuaRun(L, chunk.c_str(), &out);
        return out;
    }
    // Needs at least one recorded call, since back() on an empty container is undefined.
    const RecordingAppHelper::Call& lastCall() const { return m_Helper.calls.back(); }

    // The logger and the controller hold plain pointers to these two members between SetUp and
    // TearDown.
    SStrOutput m_Log;
    RecordingAppHelper m_Helper;
    lua_State* L = nullptr;
};

TEST_F(GameUiAppTest, ControllerForwardsAndReturnsKeptTexts)
{
    // Slots 1 to 3 come back as width, height and music volume from GetDisplaySettings(1). The
    // call without an argument reads displayWidth instead, so 800 and 1136 tell the two sources
    // apart.
    m_Helper.defaults[1] = 800;
    m_Helper.defaults[2] = 600;
    m_Helper.defaults[3] = 100;
    m_Helper.displayWidth = 1136;
    // Deliberately neither 0 nor 1: IsMute must fold 7 to 1, while IsWeb must hand 3 through
    // unchanged.
    m_Helper.answers["IsMute"] = 7;
    m_Helper.answers["IsWeb"] = 3;
    // Each row is a name, a chunk, the expected results and the expected error, with nullptr for
    // the one that does not apply. Rows share one state and their order matters: the "defaults"
    // row sets the global D that the next two rows read.
    znvtest::LuaCheckCases(
        L, {
               {"one object", "return rawequal(A, GameUI.SUIAppController:Instance()), tolua.type(A)",
                "true,SUIAppController", nullptr},
               {"app break", "return A:AppBreak(41)", "42", nullptr},
               {"escaped text, then the argument", "return A:UrlEscape('a b')", "a%20b,a b", nullptr},
               {"nil kept text is empty", "return select('#', A:SetCursor(nil)), A:SetCursor(nil)", "1,", nullptr},
               {"kept texts in parameter order", "return A:SetStringConfig('s', nil, 'v')", "s,,v", nullptr},
               {"after the result", "return A:OpenInputBox(1, 'txt', 2), A:SetCursorImage('a', 'b')", "txt,a,b",
                nullptr},
               {"voice",
                "return table.concat({A:InitVoice('a', 'u', 'x')}, '|'), A:StartPlay(1, 'v'), A:ClearRecord(2, 't')",
                "a|u|x,v,t", nullptr},
               {"copied and pointer texts come back as nothing",
                "return select('#', A:SetIEWindowURL('u')) + select('#', A:SetIEWindowAccount(nil)) + "
                "select('#', A:CopyStringToClipboard(nil)) + select('#', A:OpenRecharge(nil, 'b'))",
                "0", nullptr},
               {"any non-zero mute reads 1, other numbers pass", "return A:IsMute(), A:IsWeb()", "1,3", nullptr},
               {"defaults", "D = A:GetDisplaySettings(1) return D.uWidth, D.uHeight, D.nMusicVolume", "800,600,100",
                nullptr},
               {"one record, refreshed in place",
                "local d = A:GetDisplaySettings() return rawequal(d, D), D.uWidth, tolua.type(d)",
                "true,1136,SDisplaySettings", nullptr},
               {"a script write keeps a signed quality", "D.enQuality = -1 D.bFullScreen = 1 return D.enQuality",
                "-1", nullptr},
               {"numbers pass on", "A:SetIEWindowRect(1, -2, 3, 4) A:SetViewUpPos(-120)", "", nullptr},
           });
    // Read from the C++ side, because the script row returned nothing; the minus sign has to
    // survive the crossing.
    EXPECT_EQ(SUIAppController::Instance()->GetViewUpPos(), -120);
    bool rect = false, recharge = false;
    // A nil clipboard text must not reach the services at all, whereas a nil first argument of
    // OpenRecharge does reach them, as an empty string.
    for (const RecordingAppHelper::Call& c : m_Helper.calls) {
        EXPECT_NE(c.op, "CopyStringToClipboard");
        if (c.op == "SetIEWindowRect") rect = c.args == std::vector<std::string>{"1", "-2", "3", "4"};
        if (c.op == "OpenRecharge") recharge = c.args == std::vector<std::string>{"", "b"};
    }
    EXPECT_TRUE(rect);
    EXPECT_TRUE(recharge);
}

TEST_F(GameUiAppTest, QualityOfFourOrMoreReadsNormal)
{
    // Values 0 to 3 pass through and the rest read 2. The -1 row shows that a negative answer is
    // treated like one that is too large.
    const struct {
        int64_t services;
        const char* reads;
    } cases[] = {{0, "0"}, {3, "3"}, {4, "2"}, {5, "2"}, {-1, "2"}};
    for (const auto& c : cases) {
        // The answer changes between calls on the same record, so each row also proves that
        // argument 0 fetches the quality afresh.
        m_Helper.answers["GetDisplayQuality"] = c.services;
        EXPECT_EQ(eval("return A:GetDisplaySettings(0).enQuality"), c.reads) << c.services;
    }
    // The defaults leave quality and full screen as they were.
    m_Helper.defaults[0] = 0;
    // The first call loads 1 into both fields and the second applies the defaults. A default
    // written over either field would turn its 1 into the 0 set above.
    m_Helper.answers["GetDisplayQuality"] = 1;
    m_Helper.answers["IsFullScreen"] = 1;
    EXPECT_EQ(eval("A:GetDisplaySettings(0) local d = A:GetDisplaySettings(1) return d.enQuality, d.bFullScreen"),
              "1,1");
}

TEST_F(GameUiAppTest, AccountAndPayment)
{
    // The services receive eleven places whatever the script passed: seven texts leave the last
    // four empty.
    const std::vector<std::string> seven = {"1", "2", "3", "4", "5", "6", "7", "", "", "", ""};
    // The payment row has to stay last in this list, because the checks after it look at the most
    // recent recorded call. Login without an argument returns no value, while login with nil
    // returns one empty string.
    znvtest::LuaCheckCases(
        L, {
               {"login without a text", "return select('#', A:SDKLogin())", "0", nullptr},
               {"login with one", "return A:SDKLogin('x')", "x", nullptr},
               {"login with nil", "return select('#', A:SDKLogin(nil)), A:SDKLogin(nil)", "1,", nullptr},
               {"seven texts", "return A:SDKPayment('1', '2', '3', '4', '5', '6', '7')", "1,2,3,4,5,6,7", nullptr},
           });
    EXPECT_EQ(lastCall().op, "SDKPayment");
    EXPECT_EQ(lastCall().args, seven);
    // Five to eleven texts are accepted, so four and twelve mark both edges. Refused calls raise
    // before the final rows, and the SDKReAuth call in the "store" row remains the last one
    // recorded.
    znvtest::LuaCheckCases(
        L, {
               {"eleven texts", "return select('#', A:SDKPayment('1', '2', '3', '4', '5', '6', '7', '8', '9', '10', '11'))",
                "11", nullptr},
               {"nil in a place", "return A:SDKPayment('1', nil, '3', '4', '5')", "1,,3,4,5", nullptr},
               {"four texts", "return A:SDKPayment('1', '2', '3', '4')", nullptr, "error in function 'SDKPayment'."},
               {"twelve texts", "return A:SDKPayment('1', '2', '3', '4', '5', '6', '7', '8', '9', '10', '11', '12')",
                nullptr, "error in function 'SDKPayment'."},
               {"a table among the first five", "return A:SDKPayment('1', '2', {}, '4', '5', '6')", nullptr,
                "error in function 'SDKPayment'."},
               {"nil self", "return GameUI.SUIAppController.SDKPayment(nil, '1', '2', '3', '4', '5')", nullptr,
                "invalid 'self' in function 'SDKPayment'"},
               {"store and the rest",
                "return table.concat({A:AppStoreSDKUserInit('a', 'b', 'c', 'd')}, '|'), A:SysTriggerURL('u'), "
                "A:SDKReAuth(nil, 'r')",
                "a|b|c|d,u,,r", nullptr},
               {"text for a number", "return A:SetDisplaySize('x', 1)", nullptr, "error in function 'SetDisplaySize'."},
               {"nil object", "return GameUI.SUIAppController.SetDisplaySize(nil, 1, 2)", nullptr,
                "invalid 'self' in function 'SetDisplaySize'"},
           });
    EXPECT_EQ(lastCall().op, "SDKReAuth");
    EXPECT_EQ(lastCall().args, (std::vector<std::string>{"", "r"}));
}

// Before the UI manager installs the services: defaults, kept texts, and one log line for the
// operations that only run after it.
TEST_F(GameUiAppTest, WithoutServices)
{
    // Undoes the installation from SetUp; the helper stays alive but detached, which is why its
    // call list must end up empty.
    SUIAppController::Instance()->SetAppServices(nullptr);
    znvtest::LuaCheckCases(
        L, {
               {"texts and numbers",
                "return A:Account(), A:Password(), A:IsMute(), A:GetAppType(), A:WhetherFirstPlays(), "
                "A:ShowHiddenServer(), A:SDKDeinit(), A:UrlEscape('a b')",
                ",,0,0,0,0,0,,a b", nullptr},
               {"skipped keeps its text", "return A:SetCursor('x'), A:SDKPayment('1', '2', '3', '4', '5')",
                "x,1,2,3,4,5", nullptr},
               {"required operations",
                "A:BeginCapture(1, 2) A:EndCapture() A:SetIME(0) A:SetFullScreen(1) A:SetDisplaySize(1, 2) "
                "A:SetDisplayQuality(1) A:SetMouseSensitivity(1) A:SetMusicVolumeFactor(1) "
                "A:SetSoundVolumeFactor(1) A:ShowIEWindow() A:HideIEWindow() A:SetIEWindowRect(1, 2, 3, 4) "
                "A:SetIEWindowURL('u') A:ScreenShoots() A:SetFPS(1)\n"
                "return A:IsCapturing(), A:GetIMENum(), A:GetIMENameByIdx(0), A:GetCurIME(), A:IsFPS(), "
                "A:SetIMEByName('n'), A:GetDisplaySettings().uWidth, A:SetCursorImage('a', 'b')",
                "0,0,,0,0,n,0,a,b", nullptr},
           });
    // Nothing may bypass the controller and reach the detached helper.
    EXPECT_TRUE(m_Helper.calls.empty());
    const std::string log = m_Log.GetString();
    EXPECT_NE(log.find("SUIAppController::BeginCapture called before the platform services were installed"),
              std::string::npos)
        << log;
    // Looks for a second prefix after the first. If the first were absent, npos + 1 would wrap to
    // 0 and this check would pass on an empty log, so it relies on the BeginCapture check above.
    // BeginCapture is the first required operation called, hence its name in the single line.
    EXPECT_EQ(log.find("SUIAppController::", log.find("SUIAppController::") + 1), std::string::npos) << log;
}

}  // namespace
