// The real client logs in end to end: client interface, core, logic modules, login host and
// binding packages against the fake game server on loopback, with the test clock; and the
// login-scene slot model over the character representation.
#include <gtest/gtest.h>
#include <lua.hpp>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/logic_math.h"
#include "client/core/client_core.h"
#include "client/core/client_graphic.h"
#include "client/core/client_interface.h"
#include "client/core/client_log.h"
#include "client/core/client_scene.h"
#include "client/core/client_login_mgr.h"
#include "client/logic/world/logic_modules.h"
#include "client/logic/world/login_host_impl.h"
#include "client/logic/npc/npc_template.h"
#include "client/logic/player_local/player_set.h"
#include "system/time.h"
#include "tests/client/core/recording_graphic.h"
#include "tests/support/temp_dir.h"
#include "tools/fake-game-server/fake_game_server.h"
#include "tools/sample-data/sample_data.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/started_client.h"
#include "tests/support/test_logic_links.h"

namespace {

const char* kFrameScript =
    "Events = {}\n"
    "local function rec(name) return function(a) if a == nil then Events[#Events + 1] = name "
    "else Events[#Events + 1] = name .. ':' .. tostring(a) end end end\n"
    "OnLoginEvent = {LoginAccountRet = rec('LoginAccountRet'), OnSelectRoleShow = rec('OnSelectRoleShow')}\n"
    "OnPlayerEvent = {StartLoad = rec('StartLoad'), SetVisible = rec('SetVisible')}\n"
    "MainUI = {Show = rec('MainUI.Show')}\n"
    "G_LogicEnv = {}\n"
    "function G_LogicEnv:Init() end\n";

// The recording facade, also noting the node callback the core registers.
class NodeCallbackGraphic : public unittest::RecordingGraphic {
public:
    explicit NodeCallbackGraphic(unittest::CallLog& log) : RecordingGraphic(log) {}
    void SetNodeCallback(SNodeCallbackFun fn) override { m_Callbacks.push_back(fn); }
    std::vector<SNodeCallbackFun> m_Callbacks;
};

std::vector<uint8_t> RoleList(const char* name)
{
    std::vector<uint8_t> r(14 + 55, 0);
    r[0] = 3;
    r[2] = 1;  // may create
    r[3] = 1;  // total
    r[5] = 1;  // on this page
    r[6] = 2;  // server id
    uint8_t* e = &r[14];
    std::strncpy(reinterpret_cast<char*>(e), name, 16);
    e[19] = 10;
    for (int i = 0; i < 4; ++i)
        e[27 + i] = 0xFF;
    e[50] = 7;
    return r;
}

std::vector<uint8_t> Result(uint8_t code) { return {3, 1, code, 0, 0, 0, 0, 0}; }

class LoginRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Math.Init(1024, 65536, 1024));
        ASSERT_TRUE(m_Server.Start());
    }
    // The client started over the folder as it stands.
    IClientInterface* Start()
    {
        EXPECT_TRUE(m_Client.Start(m_Graphic, m_Math)) << m_Log.GetString();
        return m_Client.Client();
    }
    // One client frame 50 ms of test clock later, so the core's time triggers run.
    bool FrameUntil(const std::function<bool()>& pred) { return m_Client.FrameUntil(pred, 50, 3000); }
    bool ServerGot(int sub)
    {
        for (const auto& r : m_Server.GetRecords())
            if (r.m_Category == 2 && r.m_LoginSubId == sub)
                return true;
        return false;
    }
    std::string Events()
    {
        std::string out;
        for (const std::string& e : znvtest::StartedClient::GlobalList("Events"))
            out += (out.empty() ? "" : ";") + e;
        return out;
    }
    bool Logged(const std::string& call) const
    {
        for (const auto& c : m_Calls)
            if (c == call)
                return true;
        return false;
    }
    bool Has(const char* ev) { return (";" + Events() + ";").find(std::string(";") + ev + ";") != std::string::npos; }

    SLogicMath m_Math;
    SFakeGameServer m_Server;
    unittest::CallLog m_Calls;
    NodeCallbackGraphic m_Graphic{m_Calls};
    // Last, so the client ends before the server stops.
    znvtest::StartedClient m_Client{kFrameScript};
    SStrOutput& m_Log = m_Client.Log();
    const znvtest::TempDir& m_Dir = m_Client.Dir();
};

}  // namespace

TEST_F(LoginRoad, RealClientLogsInSelectsARoleAndEntersTheGame)
{
    IClientInterface* ci = Start();
    ASSERT_NE(ci, nullptr);
    ASSERT_EQ(m_Graphic.m_Callbacks.size(), 1u);
    EXPECT_EQ(m_Graphic.m_Callbacks[0], &SRepresentUnitNotify);

    // The logic layer's host is the one the login manager reads.
    EXPECT_NE(dynamic_cast<SClientLoginHost*>(&SGetLoginHost()), nullptr);
    EXPECT_EQ(SGetLoginHost().GetScriptEnv(), SGetClientScriptEnv());
    EXPECT_EQ(SGetLoginHost().GetTransport(), SGetClientTransport());
    SClientLoginMgr* login = SGetClientLoginMgr();
    ASSERT_NE(login, nullptr);

    const std::string start = "LoginMgr:StartLogin('127.0.0.1', " + std::to_string(m_Server.GetPort()) +
                              ", 'Alice', 'pw-Secret')";
    ASSERT_TRUE(SSDo(start.c_str())) << m_Log.GetString();
    EXPECT_EQ(kLoginStateConnecting, login->GetLoginState());
    ASSERT_TRUE(FrameUntil([&] { return ServerGot(0); })) << m_Log.GetString();
    ASSERT_TRUE(FrameUntil([&] { return login->GetLoginState() == kLoginStateWaitLogin; })) << m_Log.GetString();
    ASSERT_TRUE(m_Server.WaitForClient(5000));
    ASSERT_TRUE(m_Server.SendRecord(Result(1)));
    ASSERT_TRUE(FrameUntil([&] { return login->GetLoginState() == kLoginStateWaitRoleList; })) << m_Log.GetString();
    EXPECT_TRUE(Has("LoginAccountRet:1"));

    ASSERT_TRUE(m_Server.SendRecord(RoleList("Hero")));
    ASSERT_TRUE(FrameUntil([&] { return login->GetLoginState() == kLoginStateRoleList; })) << m_Log.GetString();
    EXPECT_TRUE(Has("OnSelectRoleShow"));
    // The role screen switches the camera to its free model through the real host.
    EXPECT_TRUE(Logged(unittest::Call("SetCameraControlModel", 2, 0, 1, 0, 1)));
    ASSERT_TRUE(SSDo("LoginMgr:SelectRole('Hero')"));
    EXPECT_EQ(kLoginStateSelectSent, login->GetLoginState());
    EXPECT_TRUE(Has("StartLoad"));  // no local player yet: the loading state starts
    ASSERT_TRUE(FrameUntil([&] { return ServerGot(3); }));

    std::vector<uint8_t> enter(278, 0);
    enter[0] = 12;
    ASSERT_TRUE(m_Server.SendRecord(enter));
    ASSERT_TRUE(FrameUntil([&] { return Has("MainUI.Show"); })) << m_Log.GetString();
    EXPECT_EQ(kLoginStateInGame, login->GetLoginState());
    EXPECT_TRUE(Has("SetVisible:0")) << Events();
    EXPECT_TRUE(Logged(unittest::Call("SetCurrentViewDistance", 1.0f, 1)));
    EXPECT_EQ(m_Log.GetString().find("pw-Secret"), std::string::npos);

    // Small values reach the login record through the host.
    const uint8_t values[] = {5, 2, 0x34, 0x12};
    ASSERT_TRUE(m_Server.SendRecord(values, sizeof values));
    ASSERT_TRUE(FrameUntil([&] { return SGetLoginHost().GetPlayerValue(2) == 0x1234; }));

    // The server's time comes from the player module, which has none yet: the local clock.
    ASSERT_TRUE(SSDo("SvrTime = SSvrUnixTimeStamp()"));
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    lua_getglobal(L, "SvrTime");
    EXPECT_LE(std::llabs(static_cast<long long>(lua_tointeger(L, -1)) - static_cast<long long>(SUnixTimeStamp())), 1);
    lua_pop(L, 1);
    EXPECT_EQ(SSvrUnixTimeStamp(), SGetPlayerSet()->GetSvrUnixTimeStamp());

    m_Client.Stop();
    ASSERT_EQ(m_Graphic.m_Callbacks.size(), 2u);
    EXPECT_EQ(m_Graphic.m_Callbacks[1], nullptr);
    // The modules are gone and so is their host.
    EXPECT_EQ(SGetLogicWorld(), nullptr);
    EXPECT_EQ(dynamic_cast<SClientLoginHost*>(&SGetLoginHost()), nullptr);
}

// Every script operation of "LoginMgr", the bound string-resource accessors and the text filter
// are reachable from the "Client" environment, and the ones with a sample-data answer give it.
TEST_F(LoginRoad, ScriptsReachTheLoginStringAndFilterOperations)
{
    IClientInterface* ci = Start();
    ASSERT_NE(ci, nullptr);
    IScriptEnv* env = SGetClientScriptEnv();
    lua_State* L = env->GetLuaState();

    const char* const kLoginOps[] = {
        "StartLogin", "StartAuth", "CancelLogin", "IsPlaying", "ForceLogout", "SelectRole", "CreateRole",
        "DelRole", "Rename", "SwitchRoleList", "ReqRolelist", "ReqAccount", "ReqRegister", "ResetAccount",
        "GetAccount", "TransPwd", "GenKey", "GetTotalRoleCnt", "GetTotalPage", "GetCurPage", "IsShowDelInfo",
        "GetSvrId", "SetSvrId", "GetSvrCnt", "GetSvrInfo", "GetSvrName", "ReqDownloadSvrList",
        "ShowStartBackScence", "ShowLoginAccount", "OrderReconnect", "OnExit", "IsGameReconnecting",
        "IsExchgingConnecting", "GetOnlineTime", "PrepareSelRole", "OnPrepareSelRole", "PrepareCreateRole",
        "PreCreateRole", "FadeOutSelRole", "ReturnNewRole", "ShowRole", "ShowNewRole", "TurnRole", "TurnFront",
        "TouchClick", "TouchMove", "ChangeRoleList", "GetCurSelIdx", "GetProfGameTrick", "GetProfHistroy",
        "GetProfNickName", "GetProfIntro", "GetProfSkillDesc", "GetProfDiff", "GetProfDef", "GetNewroleName",
        "GetNewroleTbWordCnt", "GainAllNewroleWord", "HideRole", "RoltateRole", "ReqCreatePwd",
        "ReplyCreatePwd", "CreateNewRole"};
    for (const char* op : kLoginOps) {
        const std::string line = std::string("Found = type(LoginMgr.") + op + ") == 'function'";
        ASSERT_TRUE(env->DoString(line.c_str())) << op;
        lua_getglobal(L, "Found");
        EXPECT_TRUE(lua_toboolean(L, -1)) << "LoginMgr:" << op << " is not bound";
        lua_pop(L, 1);
    }

    // Script line, expected text of the global "R".
    const struct {
        const char* line;
        const char* expected;
    } kCases[] = {
        {"R = tostring(LoginMgr:GetProfDiff(3))", "-1"},        // profession 3 has no texts
        {"R = LoginMgr:GetProfIntro(3)", ""},
        {"R = tostring(LoginMgr:GetNewroleTbWordCnt(1))", "12"},  // sample name table 1: twelve beginnings
        {"R = LoginMgr:GetNewroleName(1, 2)", "Bran"},
        {"R = LoginMgr:GetNewroleName(33, 1)", ""},
        {"LoginMgr:GainAllNewroleWord(1, 'Words') R = Words[1]", "Al"},
        {"LoginMgr:ShowStartBackScence() R = 'shown'", "shown"},
        {"R = tostring(SGetClientLoginMgr() == LoginMgr)", "true"},
        {"R = SGetStringRes():LoginCode2Msg(13)", ""},
        {"R = SGetStringRes():WeaponTypeName(-1)", ""},
        {"R = tostring(SGetStringRes():GetNpcElemAttrTipsId(1))", "0"},
        {"R = tostring(SIsTextPass('a badword here', 0))", "0"},
        {"R = tostring(SIsTextPass('a bad word here', 1))", "1"},
        {"R = tostring(SIsTextPass('', 3))", "1"},
        {"local f, t = SFilterText('my badword!', 42) R = f .. ':' .. t", "0:my *******!"},
        {"R = tostring(SGetMicroSecondesTime() >= 0)", "true"},
    };
    for (const auto& c : kCases) {
        ASSERT_TRUE(env->DoString(c.line)) << c.line << "\n" << m_Log.GetString();
        lua_getglobal(L, "R");
        EXPECT_STREQ(lua_isstring(L, -1) ? lua_tostring(L, -1) : "(no text)", c.expected) << c.line;
        lua_pop(L, 1);
    }
}

TEST(LoginHostAlone, AnswersNotThereWithoutACore)
{
    SClientLoginHost host;
    EXPECT_EQ(host.GetTransport(), nullptr);
    EXPECT_EQ(host.GetScriptEnv(), nullptr);
    EXPECT_TRUE(host.RegTimeTrigger(1, [](void*) {}, nullptr));
    EXPECT_EQ(host.GetNpcTemplateModel(1), -1);
    EXPECT_FALSE(host.HasLocalPlayer());
    EXPECT_EQ(host.GetPlayerValue(0), 0);
    EXPECT_FALSE(host.HasMovie());
    EXPECT_EQ(host.PickSlot(2, 0, 0), -1);
    host.StartLoading(0x80);  // no module: nothing happens, nothing waits
    host.ShowPlayer();
    host.ErrorMessage("x", 0, 0);
    host.Exit(1);
    host.ExcExit(0);
}

class SlotModel : public ::testing::Test {
protected:
    void SetUp() override { SSetClientGraphic(&m_Graphic); }
    void TearDown() override { SSetClientGraphic(nullptr); }
    bool Logged(const std::string& call) const
    {
        for (const auto& c : m_Calls)
            if (c == call)
                return true;
        return false;
    }

    unittest::CallLog m_Calls;
    unittest::RecordingGraphic m_Graphic{m_Calls};
};

TEST_F(SlotModel, CreatePlacesTurnsShowsAndRemovesTheCharacterModel)
{
    SClientLoginHost host;
    std::unique_ptr<ILoginRoleModel> model(host.CreateRoleModel());
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->IsCreated());
    EXPECT_EQ(model->GetNodeId(), -1);
    model->MoveTo(SLogicVectorBase{1, 2, 3});  // without a model: nothing reaches the engine
    EXPECT_TRUE(m_Calls.empty());

    ASSERT_TRUE(model->Create(42, 2));
    EXPECT_TRUE(model->IsCreated());
    const int32_t node = model->GetNodeId();
    ASSERT_GE(node, 0);
    SRepresentUnit* unit = SFindUnitByNode(node);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->GetOwner().nKind, 1);
    EXPECT_EQ(unit->GetOwner().nID, 2);  // the slot number on the representation unit
    EXPECT_EQ(unit->GetPickFlags(), SLoginRoleModel::PICK_FLAG);

    model->MoveTo(SLogicVectorBase{10, 20, 30});
    EXPECT_TRUE(Logged(unittest::Call("SetSceneNodePos", node, 10, 20, 30)));
    model->ResetPickFlag(7);
    EXPECT_EQ(unit->GetPickFlags(), 7);

    auto& rep = static_cast<SLoginRoleModel*>(model.get())->GetRepresent();
    model->TurnTo(16384);
    EXPECT_EQ(rep.GetDirection(), 16384);
    // Without the figure resources no part kind has a name and no body effect has a row.
    model->SetFigurePart(3, 5);
    EXPECT_EQ(rep.GetFigurePart(3), 0);
    model->SetFigurePart(4, 5);  // no fifth part
    EXPECT_EQ(rep.GetFigurePart(4), 0);
    model->AddBodyEF(39);
    EXPECT_FALSE(rep.HasBodyEF(39));
    model->RmvBodyEF(39);

    // The login scene's triples: fade out (1, 0, 1) hides, (1, 1, 1) shows again.
    model->SetVisible(1, 0, 1);
    EXPECT_FALSE(rep.IsShown());
    EXPECT_EQ(unit->IsVisible(), 0);
    model->SetVisible(1, 1, 1);
    EXPECT_TRUE(rep.IsShown());
    EXPECT_EQ(unit->IsVisible(), 1);

    model->Remove();
    EXPECT_FALSE(model->IsCreated());
    EXPECT_EQ(SFindUnitByNode(node), nullptr);
    EXPECT_TRUE(Logged(unittest::Call("DestroySceneNode", node)));

    // Model 0: "created" without a model, as the representation answers for figure 0.
    EXPECT_TRUE(model->Create(0, 1));
    EXPECT_FALSE(model->IsCreated());
}

// The real host reaches the camera, the scene pick and the view distance of the engine wrappers.
TEST_F(SlotModel, LoginHostDrivesCameraPickAndViewDistance)
{
    SClientLoginHost host;
    host.SetCameraControlModel(2);
    EXPECT_EQ(2, SGetClientScene().Camera().GetControlModel());
    EXPECT_TRUE(Logged(unittest::Call("SetCameraControlModel", 2, 0, 1, 0, 1)));
    SGetClientScene().Camera().SetControlModel(1);
    m_Calls.clear();
    host.RestoreCameraControlModel();  // back to the remembered model, not the free one
    EXPECT_TRUE(Logged(unittest::Call("SetCameraControlModel", 1, 0, 1, 0, 1)));
    host.SetViewDistanceFactor(1.0f);
    EXPECT_TRUE(Logged(unittest::Call("SetCurrentViewDistance", 1.0f, 1)));

    std::unique_ptr<ILoginRoleModel> model(host.CreateRoleModel());
    ASSERT_TRUE(model->Create(42, 2));
    const int32_t node = model->GetNodeId();
    // No scene shown yet: nothing to pick in.
    EXPECT_EQ(-1, host.PickSlot(7, 10, 20));
    ASSERT_TRUE(SGetClientScene().LoadScene("login"));
    SGetClientScene().SwitchMap("");
    // Hit kind, node: the slot number on the hit unit, or -1.
    const struct {
        int32_t kind;
        int32_t node;
        int32_t slot;
    } kCases[] = {{0, node, 2}, {1, node, -1}, {3, node, -1}, {0, node + 1000, -1}};
    m_Graphic.m_HasPickHit = true;
    for (const auto& c : kCases) {
        m_Graphic.m_PickHit = SPickResult{c.kind, {0, 0, 0}, c.node};
        EXPECT_EQ(c.slot, host.PickSlot(7, 10, 20)) << c.kind << " " << c.node;
    }
    EXPECT_TRUE(Logged(unittest::Call("PickScene", "login", 10, 20, 7u, 0, 0)));
    // Without a loaded movie nothing is held and no role is found.
    EXPECT_EQ(0, host.GetCurMovieId());
    EXPECT_FALSE(host.HasMovie());
    SLogicVector pos;
    int32_t dir = 0;
    EXPECT_FALSE(host.FindMovieNpcRole("login_scene_movierole_predef0", &pos, &dir));
    model->Remove();
    SGetClientScene().UnloadScene();
}

TEST(NpcTemplate, RowsAreOneBasedAndUnboundWithoutTheTable)
{
    EXPECT_FALSE(SNpcTemplateQueryer(1).IsValid());
    EXPECT_EQ(SNpcTemplateQueryer(0).GetModel(), -1);
    EXPECT_EQ(SNpcTemplateQueryer(-5).GetModel(), -1);
}

// The start-up environment "CfgToolEnv" declares and creates tab and INI configurations through
// the configuration helpers; "Client" reaches the same helpers, the row queryers, the INI and tab
// files, the heap wrappers and the logic math.
TEST_F(LoginRoad, ScriptsReachConfigHelpersFilesHeapAndMath)
{
    znvtest::WriteFile(m_Dir / "settings/hook.txt", "id\tname\r\n0\t0\r\n7\tseven\r\n");
    znvtest::WriteFile(m_Dir / "settings/hook.ini", "[S]\r\nn=9\r\nf=2.5\r\n");
    znvtest::WriteFile(m_Dir / "scripts/base/znv_logic_cfghook.lua",
                       "local c = SCreateAutoDelTabCfgCreator('./settings/hook.txt')\n"
                       "c:DecColInt('id') c:DecColStr('name')\n"
                       "local t = c:DoCreate()\n"
                       "STraceLog('hook tab ' .. t:GetRowNum() .. ' ' .. t:GetInt(0, 0) .. ' ' .. t:GetStr(0, 1))\n"
                       "local i = SCreateAutoDelIniCfgCreator('./settings/hook.ini')\n"
                       "i:BeginDecSection('S') i:DecKeyInt('n') i:DecKeyStr('f', 8) i:EndDecSection()\n"
                       "local ini = i:DoCreate()\n"
                       "STraceLog('hook ini ' .. ini:GetInt(0, 0) .. ' ' .. ini:GetStr(0, 1))\n");
    IClientInterface* ci = Start();
    ASSERT_NE(ci, nullptr);
    EXPECT_NE(m_Log.GetString().find("hook tab 1 7 seven"), std::string::npos) << m_Log.GetString();
    EXPECT_NE(m_Log.GetString().find("hook ini 9 2.5"), std::string::npos) << m_Log.GetString();

    IScriptEnv* env = SGetClientScriptEnv();
    lua_State* L = env->GetLuaState();
    // Script line, expected text of the global "R".
    const struct {
        const char* line;
        const char* expected;
    } kCases[] = {
        {"local t = SGetCfgAsTab('MultiVal') R = tostring(t ~= nil and t:GetRowNum() >= 0)", "true"},
        {"R = tostring(SGetCfgAsTab('NoSuchTable'))", "nil"},
        {"R = tostring(SGetCreatorAsIni('NoSuchIni'))", "nil"},
        {"R = tostring(SGetObjTemplateQueryer(1):IsValid()) .. tostring(SGetObjTemplateQueryer(0):IsValid())",
         "truefalse"},
        {"R = tostring(SGetPlayerLvQueryer(0, 1):GetInt(0)) .. ' ' .. tostring(SGetPlayerMaxLv(4))", "1 0"},
        {"local q = STabConfigQueryer() R = tostring(q:IsValid()) .. q:GetStr(0)", "false"},
        {"local f = SIniFile:new() f:WriteVal('A', 'k', 'v') R = f:GetStr('A', 'k') .. f:GetSecNum() f:delete()",
         "v1"},
        {"local f = STabFile:new() f:WriteVal(2, 2, 'x') R = f:GetStr(2, 2) .. f:GetHeight() f:delete()", "x2"},
        // The seed word of the random steps: 0 steps to 2531011 and draws 0 of 100.
        {"local r, s = SLogicRandBySeed(100, 0) R = r .. ' ' .. s", "0 2531011"},
        {"R = type(SCMalloc) .. type(SCRealloc) .. type(SCReallocKeep) .. type(SCFree)",
         "functionfunctionfunctionfunction"},
        {"R = tostring(g_pMathUtility:Sqrt(16)) .. ' ' .. tostring(g_pMathUtility:GetFactor())", "4 1024"},
        {"local v = SLogicVector(3, 4, 0) R = tostring(g_pMathUtility:Length2D(v))", "5"},
        {"R = tostring(g_pMathUtility:AngleDiff(100, 65500)) .. ' ' .. tostring(SFixAngle(10, 10, 3))", "136 10"},
        // The creature lists; a model's methods are bound for the body effect scripts.
        {"R = G_CreatureMgr:GetCreatureColor(0) .. G_CreatureMgr:GetCreatureName(0) .."
         " G_CreatureMgr:NextCreatureTmpIdIter(3) .. G_CreatureMgr:GetRankLvLimit()",
         "-100"},
        {"R = type(SNpcRepresent.SetVisible) .. type(SNpcRepresent.AddBodyEF)", "functionfunction"},
        // The one math object stays the client's whatever a script assigns.
        {"pcall(function() g_pMathUtility = nil end) R = tostring(g_pMathUtility:Sqrt(25))", "5"},
    };
    for (const auto& c : kCases) {
        ASSERT_TRUE(env->DoString(c.line)) << c.line << "\n" << m_Log.GetString();
        lua_getglobal(L, "R");
        EXPECT_STREQ(lua_isstring(L, -1) ? lua_tostring(L, -1) : "(no text)", c.expected) << c.line;
        lua_pop(L, 1);
    }
    EXPECT_EQ(g_pMathUtility, &m_Math);
}
