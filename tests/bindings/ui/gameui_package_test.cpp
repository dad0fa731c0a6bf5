// The GameUI package on the toolkit's state: its registration and re-registration, and the UI
// services' script API through the wrappers the program registers.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <tolua++.h>

#include <string>

#include "base/output.h"
#include "tests/support/lua_case_kit.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/gameui/services/services_fakes.h"
#include "bindings/ui/game_ui_packages.h"
#include "bindings/ui/lua_script_module.h"
#include "bindings/ui/zgui/zgui_open.h"
#include "ui/gameui/chat_msg_center.h"
#include "ui/gameui/services/game_configs.h"
#include "ui/gameui/services/ui_effect_center.h"
#include "ui/gameui/services/ui_logger.h"
#include "ui/gameui/widgets/game_object.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"

namespace {

using znvtest::LuaCase;

// A data-only System whose log is the UI log, as in the program (the UI log is the toolkit's
// logger, so no other logger may exist), and the program's module over a fresh state with the
// toolkit package and then the GameUI package open.
class GameUiPackageTest : public ::testing::Test {
protected:
    // The log output is hooked up first, so whatever is logged during creation lands in m_Log. The
    // Lua state comes before the module and the module before the System, because each is handed
    // to the next. A failed ASSERT here skips the test body, but gtest still runs TearDown.
    void SetUp() override
    {
        GetUiLogger()->SetOutput(&m_Log);
        L = luaL_newstate();
        luaL_openlibs(L);
        m_pModule = ZGUI::LuaScriptModule::create(L);
        ZGUI::System::create(nullptr, m_pModule).setLogSink(GetUiLogger());
        lua_getglobal(L, "ZGUI");
        // The toolkit package is opened just when the global ZGUI is still nil, so a state that
        // already has it is not registered twice here. The pop after it removes the value
        // lua_getglobal pushed and keeps the stack balanced.
        if (lua_isnil(L, -1)) tolua_ZGUI_open(L);
        lua_pop(L, 1);
        ASSERT_EQ(tolua_GameUI_open(L), 1);
    }
    // Goes backwards through SetUp: the System goes while the module it was given still exists,
    // the module while its state is open, then the state. The logger outlives the fixture, so its
    // output is unhooked before m_Log is destroyed.
    void TearDown() override
    {
        ZGUI::System::destroy();
        ZGUI::LuaScriptModule::destroy(m_pModule);
        lua_close(L);
        GetUiLogger()->SetOutput(nullptr);
    }
    // Runs a chunk for its effect and drops its results. An empty string means that it ran,
    // otherwise the text LuaRun stored comes back, so a comparison with "" prints that text when a
    // chunk fails.
    std::string run(const char* chunk)
    {
        std::string out;
        return znvtest::LuaRun(L, chunk, &out) ? std::string() : out;
    }

    // The logger is given the address of this object, so it has to stay alive until TearDown takes
    // the output away again.
    SStrOutput m_Log;
    lua_State* L = nullptr;
    ZGUI::LuaScriptModule* m_pModule = nullptr;
};

// Each row holds a name, a chunk, the expected results joined by commas and the expected error
// text, with one of the last two null. A nil result shows as "nil" and an empty string as nothing,
// so "nil,nil" and "," mean different things.
TEST_F(GameUiPackageTest, RegistrationTable)
{
    // The invalid effect id is 4294967295, or 2^32 - 1, so a script sees a large positive number
    // and not -1. SLT_Num is 14 while SLT_Function is 12, which is how the gap at 13 shows. The
    // two SContainerWindow tables share a short name, but SMovingState_None is found just in the
    // GameUI one.
    znvtest::LuaCheckCases(
        L, {
               {"SUIET_None", "return GameUI.SUIET_None, GameUI.SLT_None", "-1,-1", nullptr},
               {"invalid effect id", "return GameUI.ZNV_INVALID_EFFECT_ID", "4294967295", nullptr},
               {"no label type 13", "return GameUI.SLT_Num, GameUI.SLT_Function", "14,12", nullptr},
               {"no tree item type 3", "return ZGUI.ZNV_TreeItemType_Num", "4", nullptr},
               {"no attack type 0", "return GameUI.ZNV_Attack_Type_RightFly", "1", nullptr},
               {"game events continue the toolkit's",
                "return ZGUI.SUIE_StartEdit == ZGUI.EventUser, ZGUI.SUIE_ContainerChildMove", "true,187", nullptr},
               {"material before skill",
                "return ZGUI.SGameObject.SOT_Material, ZGUI.SGameObject.SOT_Skill, ZGUI.SGameObject.SOLS_Dot",
                "5,4,2", nullptr},
               {"moving states", "return GameUI.SContainerWindow.SMovingState_BottomOrRight", "3", nullptr},
               {"nothing is creatable",
                "return GameUI.SDisplaySettings.new, GameUI.SUIAppController.new_local, "
                "GameUI.SUIChatMsgCenter.delete, GameUI.SUITranslator.SItemType.new",
                "nil,nil,nil,nil", nullptr},
               {"two container windows",
                "return GameUI.SContainerWindow ~= ZGUI.SContainerWindow, GameUI.SContainerWindow.SMovingState_None, "
                "ZGUI.SContainerWindow.SMovingState_None",
                "true,0,nil", nullptr},
               {"shells and nested class",
                "return type(SLayout.SLOElemInfo), type(GameUI.SUITranslator.SItemType), type(ZGUI.Point), "
                "ZGUI.Point ~= ZGUI.Vector2",
                "table,table,table,true", nullptr},
               {"config names",
                "return GameUI.ZNV_CONFIG_ROOT, GameUI.ZNV_IDENTIFY, GameUI.ZNV_CONFIG, GameUI.ZNV_NAME, GameUI.ZNV_VALUE",
                "Root,Section,Key,Name,Value", nullptr},
               {"objects and their types",
                "return tolua.type(GameUI.GetUiLogger()), tolua.type(GameUI.SUIGameConfigs:GetCommonConfigs()), "
                "tolua.type(GameUI.SUITranslator:Instance():GetTmpElem())",
                "IUiLogger,SUIGameConfigs,SLOElemInfo", nullptr},
           });
}

// Re-initialisation registers again on the same state.
TEST_F(GameUiPackageTest, SecondOpenKeepsEntriesBasesAndIdentity)
{
    // Plants state that the second open must leave alone: a function added by a script to
    // ZGUI.Window and the userdata of two singletons. A rebuilt Window table would lose ZnvAdded,
    // and newly made userdata would fail the rawequal checks.
    ASSERT_EQ(run("function ZGUI.Window.ZnvAdded() return 7 end\n"
                  "ZnvChat = GameUI.SUIChatMsgCenter:Instance()\n"
                  "ZnvKeys = GameUI.SInputKeysNameMap:Instance()\n"),
              "");
    ASSERT_EQ(tolua_GameUI_open(L), 1);
    // The factory has to be known before createWindow can make an SGameObject from its type name.
    ZGUI::SRegisterTplWindowFactory<ZGUI::SGameObject>();
    // Pushed under the base type's name, so the script has to cast it to the widget. ZnvAdded
    // lives in Window's table, so calling it on the cast object works only if the link from
    // SGameObject up to Window still holds after the second open.
    tolua_pushusertype(L, ZGUI::WindowManager::getSingleton().createWindow(ZGUI::SGameObject::WidgetTypeName, "slot"),
                       "ZGUI::Window");
    lua_setglobal(L, "ZnvSlot");
    // rawequal compares the userdata themselves, so true means that Instance() returned the very
    // object stored before the second open. In the last row tolua.cast answers nil for an
    // unrelated class; it does not raise an error.
    znvtest::LuaCheckCases(
        L, {
               {"added function", "return ZGUI.Window.ZnvAdded()", "7", nullptr},
               {"same userdata",
                "return rawequal(ZnvChat, GameUI.SUIChatMsgCenter:Instance()), "
                "rawequal(ZnvKeys, GameUI.SInputKeysNameMap:Instance())",
                "true,true", nullptr},
               {"entries", "return type(GameUI.SUIGameConfigs.Load), ZGUI.SUIE_ContainerChildMove", "function,187",
                nullptr},
               {"a derived widget answers the window's functions",
                "return tolua.cast(ZnvSlot, 'ZGUI::SGameObject'):ZnvAdded()", "7", nullptr},
               {"an object of no window class is no game widget",
                "return tolua.cast(GameUI.SUILableParser:Instance(), 'ZGUI::SGameObject')", "nil", nullptr},
           });
}

// The rows run in order on one state and share the global C, so moving one changes what later ones
// see. String arguments come back as extra results after the function's own value: Load('u') gives
// 1 and then u.
TEST_F(GameUiPackageTest, SettingsFile)
{
    znvtest::TempDir dir;
    SUIGameConfigs::SetUserDir(dir.path());
    // A bare root is enough for Load to succeed and holds no keys, so GetString('S', 'K', 'x') has
    // to answer with its default x.
    znvtest::WriteFile(dir / "u.cfg", "<Root/>");
    // The defaults of the GetBool rows are the opposite of the expected answers, so neither answer
    // can come from the default. SetUInt turns -5 into 0 instead of wrapping it round to
    // 4294967291. Once loaded, Load returns 1 even for a name that has no file in the directory.
    znvtest::LuaCheckCases(
        L, {
               {"save before any load", "return GameUI.SUIGameConfigs:GetAccountConfigs():Save()", "0", nullptr},
               {"load", "C = GameUI.SUIGameConfigs:GetUserConfigs() return C:Load('u')", "1,u", nullptr},
               {"loaded: any name answers at once", "return C:Load('missing', '', 0)", "1,missing,", nullptr},
               {"missing key", "return C:GetString('S', 'K', 'x')", "x,S,K,x", nullptr},
               {"nil texts are empty", "return C:GetString(nil, nil, nil)", ",,,", nullptr},
               {"stored 2 is not true", "C:SetBool('S', 'K', 2) return C:GetBool('S', 'K', 1)", "0,S,K", nullptr},
               {"stored 1 is true", "C:SetBool('S', 'K', 1) return C:GetBool('S', 'K', 0)", "1,S,K", nullptr},
               {"negative unsigned", "return C:SetUInt('S', 'N', -5)", "S,N", nullptr},
               {"stores 0", "return C:GetString('S', 'N', 'none')", "0,S,N,none", nullptr},
               {"set string", "return C:SetString('S', 'T', 'v')", "S,T,v", nullptr},
               {"save", "return C:Save()", "1", nullptr},
           });
    // Finding the value in u.cfg also shows that the later Load('missing') did not change which
    // file Save writes.
    EXPECT_NE(znvtest::ReadFile(dir / "u.cfg").find("Value=\"v\""), std::string::npos);
    // The user directory is a static setting that the fixture does not reset, so without this line
    // later tests would still point at this test's temporary directory.
    SUIGameConfigs::SetUserDir("./users");
}

TEST_F(GameUiPackageTest, ChatLogAndKeyNames)
{
    // The message center is a singleton that the fixture does not reset, so the count is compared
    // with its value at the start and not with 0.
    const size_t queued = SUIChatMsgCenter::Instance().GetQueuedCount();
    // Without a label the add calls just hand their texts back, a nil text as an empty one. Key
    // 256 + 1 must have no name: cut to one byte it would become 1 and answer Esc.
    znvtest::LuaCheckCases(
        L, {
               {"chat to no label", "M = GameUI.SUIChatMsgCenter:Instance() return M:AddChatMsg(nil, 'a', 'b')", "a,b",
                nullptr},
               {"to the front, no label", "return M:AddChatMsgToFront(nil, nil, 'b')", ",b", nullptr},
               {"bubble, no label", "return M:AddBubbleMsg(nil, 'a', 3)", "a", nullptr},
               {"search", "return M:AddSearchMsg('hit', 4), M:BeginSearch('h')", "hit,h", nullptr},
               {"keys", "K = GameUI.SInputKeysNameMap:Instance() return K:GetKeyName(1), K:GetKeyName(2), K:GetKeyName(57)",
                "Esc,1,Space", nullptr},
               {"keys without a name", "return K:GetKeyName(300), K:GetKeyName(-1), K:GetKeyName(256 + 1)", ",,",
                nullptr},
               {"system keys", "return K:GetSysKeyName(4), K:GetSysKeyName(3), K:GetSysKeyName(128)", "s,,a", nullptr},
               {"log text is no format", "GameUI.GetUiLogger():WriteLog('%s%n%x') GameUI.GetUiLogger():WriteLog(nil)",
                "", nullptr},
           });
    // Neither the three calls without a label nor AddSearchMsg may add to the queue.
    EXPECT_EQ(SUIChatMsgCenter::Instance().GetQueuedCount(), queued);
    EXPECT_TRUE(SUIChatMsgCenter::Instance().IsSearching());
    // The text has to arrive character by character. Used as a printf format, %s would read an
    // argument that was never passed and %n would write through one.
    EXPECT_NE(m_Log.GetString().find(" | > %s%n%x"), std::string::npos) << m_Log.GetString();
}

TEST_F(GameUiPackageTest, EffectsTranslatorAndLableParser)
{
    // The effect center keeps the address of this local object, so SetGraphic(nullptr) at the end
    // has to run before it goes out of scope.
    services_test::EffectGraphic graphic;
    SUIEffectCenter::Instance()->SetGraphic(&graphic);
    // Longer than the fields it is tried on: of the 600 characters, m_Content keeps 255 for the S
    // tag and 511 for URL. With "/x " in front the command is 603 long and is refused, which
    // leaves the earlier command "say" in place.
    const std::string wide(600, 'a');
    lua_pushstring(L, wide.c_str());
    lua_setglobal(L, "Wide");
    // A failed creation uses up no id: if the first effect gets n, the one with an empty name
    // fails and the next gets n + 1, so b - a is 1. Callbacks are looked up by name when the
    // effect stops, which is why cb can be defined after CreateEffect. Item types are read as
    // hexadecimal, so '1a' is 16 + 10 = 26, and the level left out becomes -1.
    znvtest::LuaCheckCases(
        L, {
               {"no type", "E = GameUI.SUIEffectCenter:Instance() return E:CreateEffect(GameUI.SUIET_None, 'fx', 0, 1, 2, 3, 4)",
                "4294967295", nullptr},
               {"disabled",
                "E:SetEnable(0) local id = E:CreateEffect(GameUI.SUIET_Immobile, 'fx', 0, 1, 2, 3, 4) E:SetEnable(1) "
                "return id",
                "4294967295", nullptr},
               {"consecutive ids across a failure",
                "local a = E:CreateEffect(GameUI.SUIET_Immobile, 'fx', 0, 1, 2, 3, 4, 1, 'cb')\n"
                "local f = E:CreateEffect(GameUI.SUIET_Immobile, '', 0, 1, 2, 3, 4)\n"
                "local b = E:CreateEffect(GameUI.SUIET_Window, 'fx', 0, 1, 2, 3, 4)\n"
                "A = a return b - a, f",
                "1,4294967295", nullptr},
               {"stop runs the callback once",
                "Stopped = '' function cb(id) Stopped = Stopped .. id .. ';' end\n"
                "return E:StopEffect(A), E:StopEffect(A), Stopped == A .. ';'",
                "1,0,true", nullptr},
               {"a failing callback is logged, not raised",
                "local id = E:CreateEffect(GameUI.SUIET_Once, 'fx', 0, 1, 2, 3, 4, 1, 'ZnvNoSuchFunction') "
                "return E:StopEffect(id)",
                "1", nullptr},
               {"callback kept text", "return E:SetEffectScriptCallback(12345, nil)", "", nullptr},
               {"command", "T = GameUI.SUITranslator:Instance() return T:ParseCommand('/say hi x')", "2,/say hi x",
                nullptr},
               {"command and parameter", "return T:GetCommand(), T:GetParam()", "say,hi", nullptr},
               {"over-long command", "local n, t = T:ParseCommand('/x ' .. Wide) return n, #t, T:GetCommand()",
                "0,603,say", nullptr},
               {"item type", "local t = T:ParseItemType('1a|2|3') return t.Genre, t.Detail, t.Particular, t.Level",
                "26,2,3,-1", nullptr},
               {"element of a long tag",
                "local e = T:TextToElemInfo('<I=' .. Wide .. '>') return tolua.type(e), T:GetElemInfoUIntCount(e)",
                "SLOElemInfo,0", nullptr},
               {"plain element",
                "local e = T:TextToElemInfo('ab') return T:GetElemInfoUIntCount(e), T:ElemInfoToUIntByIdx(e), "
                "T:ElemInfoToUIntByIdx(e, 1), T:ElemInfoToUIntByIdx(e, -1), T:GetAnsiContext(e)",
                "2,97,98,0,ab", nullptr},
               {"nil element", "return T:GetElemInfoUIntCount(nil), T:ElemInfoToText(nil)", "0,", nullptr},
               {"data past the end",
                "P = GameUI.SUILableParser:Instance() local i = P:ParseText('<C=1|2>') "
                "return i:GetDataAsInt(6), i:GetDataAsUInt(6), tolua.type(i)",
                "-1,0,SUILableInfo", nullptr},
               {"unknown tag", "local i = P:ParseText('<ZZ=1>') return i.m_Type, i:GetDataAsUInt(0)", "-1,0", nullptr},
               {"long values are cut",
                "local i = P:ParseText('<S=' .. Wide .. '|1|2>') local s = #i.m_Content\n"
                "i = P:ParseText('<URL=' .. Wide .. '>') return s, i.m_Type, #i.m_Content",
                "255,11,511", nullptr},
               {"content is copied", "local i = P:ParseText('') i.m_Content = 'q' return P:ParseText('').m_Content",
                "q", nullptr},
           });
    // StopEffect still returned 1 for this effect, so the log is the place where the missing
    // callback shows.
    EXPECT_NE(m_Log.GetString().find("ZnvNoSuchFunction"), std::string::npos) << m_Log.GetString();
    SUIEffectCenter::Instance()->SetGraphic(nullptr);
}

TEST_F(GameUiPackageTest, BadInput)
{
    // A wrong argument type or count gives "error in function", while a nil self gets past the
    // type check and gives "invalid 'self'". CreateEffect takes at most ten arguments after self,
    // and the 9 is the eleventh. The message for a variable uses the C++ name m_Genre although
    // scripts write Genre.
    znvtest::LuaCheckCases(
        L, {
               {"text for a number", "return GameUI.SInputKeysNameMap:Instance():GetKeyName('a')", nullptr,
                "error in function 'GetKeyName'."},
               {"nil settings object", "return GameUI.SUIGameConfigs.GetString(nil, 'S', 'K', 'x')", nullptr,
                "invalid 'self' in function 'GetString'"},
               {"nil log", "return GameUI.IUiLogger.WriteLog(nil, 'x')", nullptr, "invalid 'self' in function 'WriteLog'"},
               {"one argument too many",
                "local E = GameUI.SUIEffectCenter:Instance() return E:CreateEffect(0, 'fx', 0, 1, 2, 3, 4, 1, 'cb', 1, 9)",
                nullptr, "error in function 'CreateEffect'."},
               {"self of another class",
                "return GameUI.SUITranslator.ParseCommand(GameUI.SUILableParser:Instance(), '/a')", nullptr,
                "error in function 'ParseCommand'."},
               {"variable of no object", "return GameUI.SUITranslator.SItemType.Genre", nullptr,
                "invalid 'self' in accessing variable 'm_Genre'"},
           });
}

}  // namespace
