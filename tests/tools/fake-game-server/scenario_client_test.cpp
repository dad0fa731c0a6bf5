// The scenario against the real client: client interface, core, logic modules and bindings over
// loopback with the test clock. The test stands in for the UI: it answers each step as a player's
// scripts would, and checks what the client's own record handlers made of the server's records,
// the broken ones included.
#include <gtest/gtest.h>
#include <lua.hpp>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/logic_math.h"
#include "client/core/client_communication.h"
#include "client/core/client_core.h"
#include "client/core/client_interface.h"
#include "client/core/client_log.h"
#include "client/core/client_login_mgr.h"
#include "client/core/client_scene.h"
#include "client/core/engine_wrappers.h"
#include "client/core/logic_world.h"
#include "client/core/tab_config.h"
#include "client/core/verify_mgr.h"
#include "client/logic/item/item.h"
#include "client/logic/item/obj_set.h"
#include "client/logic/social/auction_mgr.h"
#include "client/logic/social/friend_mgr.h"
#include "client/logic/social/ib_shop.h"
#include "client/logic/social/league_mgr.h"
#include "client/logic/world/logic_modules.h"
#include "client/logic/map/instance_cfg.h"
#include "client/logic/map/logic_map.h"
#include "client/logic/map/map_cfg.h"
#include "client/logic/map/map_set.h"
#include "client/logic/missle/missle.h"
#include "client/logic/missle/missle_set.h"
#include "client/logic/combat/combat_mgr.h"
#include "client/logic/combat/combat_unit.h"
#include "client/logic/npc/npc.h"
#include "client/logic/movie/movie_scene_mgr.h"
#include "client/logic/npc/npc_represent.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/npc/npc_status_list.h"
#include "client/logic/npc/status.h"
#include "client/logic/npc/status_mgr.h"
#include "client/logic/player_local/player.h"
#include "client/logic/player_local/player_set.h"
#include "client/logic/player/player_ctr_mgr.h"
#include "client/logic/player/skill.h"
#include "client/logic/player/skill_list.h"
#include "client/logic/social/team_mgr.h"
#include "system/time.h"
#include "tests/client/core/recording_graphic.h"
#include "tests/support/fake_navigation.h"
#include "tests/ui/gameui/services/recording_app_helper.h"
#include "tests/support/binding_walk.h"
#include "tests/support/byte_mutations.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/condition_ref.h"
#include "tests/support/lua_case_kit.h"
#include "tests/support/record_samples.h"
#include "tests/support/recording_ui_renderer.h"
#include "tests/support/started_client.h"
#include "tests/support/started_world.h"
#include "tests/support/ui_manager_kit.h"
#include "tests/ui/gameui/services/recording_app_helper.h"
#include "tests/support/temp_dir.h"
#include "tools/fake-game-server/fake_bag_lock.h"
#include "tools/fake-game-server/fake_market.h"
#include "tools/fake-game-server/fake_passwords.h"
#include "tools/fake-game-server/fake_scenario.h"
#include "tools/fake-game-server/fake_social.h"
#include "tools/fake-game-server/fake_world.h"
#include "tools/content/content_writer.h"
#include "tools/sample-data/sample_data.h"
#include "tools/sample-data/sample_lua.h"
#include "ui/gameui/chat_msg_center.h"
#include "ui/gameui/richtext/ilayout.h"
#include "ui/gameui/ui_manager.h"
#include "ui/gameui/widgets/anim_window.h"
#include "ui/gameui/widgets/bill_board.h"
#include "ui/gameui/widgets/lable.h"
#include "zgui/input_event.h"
#include "zgui/system.h"
#include "zgui/window.h"
#include "zgui/window_factory.h"
#include "zgui/window_manager.h"

namespace {

// Every event table records its calls (znvtest::kWorldRecorderScript); S2C 1 and 2 record the
// movie order and the start of the rounds.
const char* kRecorderScript = znvtest::kWorldRecorderScript;
// The rounds start as a game's scripts start them: on the client map's combat manager; 4 takes the
// role back to the role list as the sample's script does.
const char* kS2CScript =
    "S2C = {}\n"
    "S2C[1] = function(movie) Events[#Events + 1] = 'S2C.PlayMovie:' .. tostring(movie) end\n"
    "S2C[2] = function()\n"
    "  Events[#Events + 1] = 'S2C.TriggerPlay'\n"
    "  SGetMapSet():GetClientMap():GetCombatMgr():TriggerPlay()\n"
    "end\n"
    "S2C[4] = function() SExc2Rolelist() end\n";

// A table file of the creator's columns with one data row: the cells given by column number,
// every other cell 0 or empty.
std::string OneRowTable(const STabConfigCreator& c, const std::map<size_t, std::string>& cells)
{
    std::string names, flags, row;
    for (size_t i = 0; i < c.GetCols().size(); ++i) {
        const std::string sep = i ? "\t" : "";
        names += sep + c.GetCols()[i].m_Name;
        flags += sep + "0";
        const auto cell = cells.find(i);
        row += sep + (cell != cells.end() ? cell->second : c.GetCols()[i].m_Type == TABCFG_COL_STR ? "" : "0");
    }
    return names + "\r\n" + flags + "\r\n" + row + "\r\n";
}

// Sets the value of a key wherever "key=" begins a line of an INI file.
void SetIniKey(const std::string& path, const std::string& key, const std::string& value)
{
    std::string text = znvtest::ReadFile(path);
    for (size_t at = text.find(key + "="); at != std::string::npos; at = text.find(key + "=", at + 1)) {
        if (at != 0 && text[at - 1] != '\n')
            continue;
        const size_t end = text.find_first_of("\r\n", at);
        text.replace(at, end - at, key + "=" + value);
    }
    znvtest::WriteFile(path, text);
}

// Sets the cell of a named column in every data row of a table file (name row, flag row, rows).
void SetTableCell(const std::string& path, const std::string& column, const std::string& value)
{
    std::vector<std::vector<std::string>> rows;
    std::string text = znvtest::ReadFile(path), line;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        end = end == std::string::npos ? text.size() : end;
        std::vector<std::string> cells;
        const std::string l = text.substr(at, end - at);
        for (size_t c = 0;;) {
            const size_t tab = l.find('\t', c);
            cells.push_back(l.substr(c, tab == std::string::npos ? std::string::npos : tab - c));
            if (tab == std::string::npos)
                break;
            c = tab + 1;
        }
        rows.push_back(cells);
        at = end + 2;
    }
    ASSERT_GE(rows.size(), 3u) << path;
    const auto col = std::find(rows[0].begin(), rows[0].end(), column);
    ASSERT_NE(col, rows[0].end()) << column;
    text.clear();
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r >= 2)
            rows[r][static_cast<size_t>(col - rows[0].begin())] = value;
        for (size_t c = 0; c < rows[r].size(); ++c)
            text += (c ? "\t" : "") + rows[r][c];
        text += "\r\n";
    }
    znvtest::WriteFile(path, text);
}

// Repeats the first data row of a table file until the table has rows data rows.
void RepeatDataRow(const std::string& path, int rows)
{
    std::string text = znvtest::ReadFile(path);
    const size_t names = text.find("\r\n");
    const size_t flags = names == std::string::npos ? names : text.find("\r\n", names + 2);
    const size_t first = flags == std::string::npos ? flags : text.find("\r\n", flags + 2);
    ASSERT_NE(first, std::string::npos) << path;
    const std::string row = text.substr(flags + 2, first + 2 - (flags + 2));
    text.resize(first + 2);
    for (int r = 1; r < rows; ++r)
        text += row;
    znvtest::WriteFile(path, text);
}

// The fields of a recorded PickScene call (map, x, y, mask, flags, count), none for another call.
std::vector<std::string> SplitPickCall(const std::string& call)
{
    const char kName[] = "PickScene(";
    std::vector<std::string> fields;
    if (call.compare(0, sizeof(kName) - 1, kName) != 0 || call.back() != ')')
        return fields;
    std::string inner = call.substr(sizeof(kName) - 1, call.size() - sizeof(kName));
    for (size_t at = 0;;) {
        const size_t comma = inner.find(',', at);
        fields.push_back(inner.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return fields;
}

class ScenarioClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A bag of 24 cells and stacks of 20, as the scenario's goods need.
        SetIniKey(m_Dir / "settings/player/playercfg.ini", "player_box_initsize", "24");
        SetTableCell(m_Dir / "settings/item/medicine.txt", "item_attr_statck", "20");
        SetTableCell(m_Dir / "settings/item/material.txt", "item_attr_statck", "20");
        // The math tables as the application builds them: 1.0 is 65536, so that a slow walk's
        // velocity does not round to nothing.
        ASSERT_TRUE(m_Math.Init(65535, 65536, 65536));
        m_Out = fopen(m_OutPath.c_str(), "w");
        ASSERT_NE(m_Out, nullptr);
        m_World.SetSendState(true);
        m_Server.SetOnRecord([this](const SFakeRecord& rec) { m_World.Answer(m_Server, rec); });
        ASSERT_TRUE(m_Server.Start());
    }
    // The server answers map transfers and the instance choice's requests, and the rest as before.
    void AnswerTravelAndInstances()
    {
        m_Server.SetOnRecord([&](const SFakeRecord& rec) {
            std::string what;
            uint16_t map = 0;
            if (m_World.AnswerTravel(m_Server, rec, &map) || m_World.AnswerInstance(m_Server, rec, what) ||
                m_World.AnswerInstanceLevel(rec, what) || m_World.AnswerLeaveInstance(m_Server, rec, what) ||
                m_World.AnswerStarReward(m_Server, rec, what) || m_World.AnswerInstanceMode(rec, what) ||
                m_World.AnswerCanEnter(m_Server, rec, what))
                return;
            m_World.Answer(m_Server, rec);
        });
    }
    // The requests of one module (the social or the market one) answered by it, whose records also
    // come with the entry; the rest as the world answers them.
    // The module is the fixture's, so it outlives the server thread that answers through it.
    // With `leaves` the world also answers the role's leaving the game, so it can come back in.
    template <class Module>
    void AnswerThroughOwned(bool leaves = false)
    {
        auto module = std::make_shared<Module>(m_World);
        m_Modules.push_back(module);
        AnswerThrough(*module, leaves);
    }
    template <class Module>
    void AnswerThrough(Module& module, bool leaves = false)
    {
        m_Server.SetOnRecord([this, &module, leaves](const SFakeRecord& rec) {
            std::string what;
            if (module.Answer(m_Server, rec, what) || (leaves && m_World.AnswerLeave(m_Server, rec, what)))
                return;
            m_World.Answer(m_Server, rec, [&] { return module.EntryRecords(); });
        });
    }
    // The role in the world with three herbs and a ruby beside them in its bag, its crafting
    // requests answered by the world's smithy.
    void EnterWithHerbsAndARuby();
    // The role in the world with the Guide come, and the meadow's scene shown as the game's
    // scripts switch to it once it loaded.
    void EnterWithTheGuide()
    {
        StartClient();
        Play({"npc"});
        Enter();
        ASSERT_TRUE(FrameUntil([&] { return SGetNpcSet()->FindNpcByID(kFakeNpcId) != nullptr; })) << m_Log.GetString();
        ASSERT_TRUE(SSDo("G_PlayerCtrl:ReqSwitchScene('meadow')"));
    }
    void TearDown() override
    {
        if (m_Scenario)
            m_Scenario->Stop();
        if (HasFailure()) {
            std::ifstream in(m_OutPath);
            for (std::string l; std::getline(in, l);)
                printf("%s\n", l.c_str());
        }
        m_Server.Stop();
        m_Started.Stop();
        m_Client = nullptr;
        if (m_Out)
            fclose(m_Out);
    }

    // With an audio system (a recording one) where a test hears what the game plays.
    void StartClient(IAudioSystem* audio = nullptr)
    {
        ASSERT_TRUE(m_Started.Start(m_Graphic, m_Math, audio)) << m_Log.GetString();
        m_Client = m_Started.Client();
    }
    void Play(const std::vector<std::string>& steps)
    {
        m_Scenario.reset(new SFakeScenario(m_Server, m_World, steps, m_Out));
        m_Scenario->SetPace(0);
        // A guard only: on a busy machine the client may take long between two steps.
        m_Scenario->SetWaitLimit(120000);
        m_Scenario->Start();
    }
    // Fight 1 on the meadow: its centre is spawn group "centre" of the meadow, no enemies of its
    // own, the players listed by the server (arrange type 1), the fight starting at once
    // (pre-scene mode 2).
    void WriteFightData()
    {
        znvtest::WriteFile(m_Dir / SGetInstFightSetCreator().GetPath(),
                           OneRowTable(SGetInstFightSetCreator(), {{4, "2"}, {15, "1"}, {16, "centre"}, {90, "50"},
                                                                  {92, "1"}}));
        znvtest::WriteFile(m_Dir / "settings/map/spawn/1.txt",
                           OneRowTable(SMapSpawnCfgCreatorImp(), {{MSPAWN_X, "3200"}, {MSPAWN_Y, "3600"},
                                                                  {MSPAWN_NAME, "centre"}}));
        // Fighters wear the player templates 289..291 and the partner templates 471..473.
        RepeatDataRow(m_Dir / "settings/npc/npctemplate.txt", 473);
    }
    // Logs in through the login manager, up to the role screen.
    void LogIn()
    {
        const std::string start = "LoginMgr:StartLogin('127.0.0.1', " + std::to_string(m_Server.GetPort()) +
                                  ", 'Alice', 'pw-Secret')";
        ASSERT_TRUE(SSDo(start.c_str())) << m_Log.GetString();
        ASSERT_TRUE(FrameUntil([&] { return Has("OnLoginEvent.OnSelectRoleShow"); })) << m_Log.GetString();
    }
    // The role records of a sub-id (1 create, 2 delete, 5 rename) the server got so far.
    int LoginRecords(int sub)
    {
        int n = 0;
        for (const SFakeRecord& r : m_Server.GetRecords())
            n += r.m_Category == 2 && r.m_LoginSubId == sub;
        return n;
    }
    // Logs in and selects the role, up to the main screen.
    void Enter()
    {
        ASSERT_NO_FATAL_FAILURE(LogIn());
        ASSERT_TRUE(SSDo("LoginMgr:SelectRole('Hero')"));
        ASSERT_TRUE(FrameUntil([&] { return Has("MainUI.Show") && Has("OnCoreEvent.StartGame"); })) << m_Log.GetString();
    }
    // One client frame 10 ms of test clock later, until pred holds (at most `rounds` frames,
    // however long they take on a busy machine). The test clock runs at most about five times as
    // fast as the real one: the link's keep-alive goes by the real seconds clock, and 60 s of
    // test clock without a record would end the link.
    bool FrameUntil(znvtest::ConditionRef pred, int rounds = 15000)
    {
        for (int round = 0; round < rounds; ++round) {
            SAdvanceTestMilliSecondes(10);
            m_Client->Update();
            if (pred())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return pred();
    }
    // Client frames with the test's clock held, until pred: what the server sent is taken before
    // anything on the client moves on, however late the client's link reads it.
    bool FrameUntilWithTheClockHeld(znvtest::ConditionRef pred, int rounds = 15000)
    {
        for (int round = 0; round < rounds; ++round) {
            m_Client->Update();
            if (pred())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return pred();
    }
    // Frames until the Herald of the "salute" and "carry" steps holds the training Dummy where he
    // stands and those steps are played.
    bool FramesUntilTheHeraldCarriesTheDummy(SNpc*& herald, SNpc*& dummy)
    {
        return FrameUntil([&] {
            herald = SGetNpcSet()->FindNpcByID(kFakeHeraldId);
            dummy = SGetNpcSet()->FindNpcByID(kFakeDummyId);
            return m_Scenario->IsFinished() && herald && dummy && dummy->GetDoing() == NPCDO_ATTACH &&
                   dummy->GetPos().x == herald->GetPos().x && dummy->GetPos().y == herald->GetPos().y;
        });
    }
    std::vector<std::string> EventList()
    {
        lua_State* L = SGetClientScriptEnv()->GetLuaState();
        std::vector<std::string> out;
        lua_getglobal(L, "Events");
        for (int i = 1; lua_istable(L, -1); ++i) {
            lua_rawgeti(L, -1, i);
            if (!lua_isstring(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            out.push_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return out;
    }
    bool Has(const std::string& event)
    {
        for (const std::string& e : EventList())
            if (e == event)
                return true;
        return false;
    }
    // The role entered into the server's "fight" scenario, once its fight plays; none (with the
    // failure told) when it never does.
    SCombatMgr* EnterThePlayingFight()
    {
        WriteFightData();
        StartClient();
        Play({"fight"});
        Enter();
        if (!FrameUntil([&] { return Has("S2C.TriggerPlay"); })) {
            ADD_FAILURE() << m_Log.GetString();
            return nullptr;
        }
        SCombatMgr& combat = SGetMapSet()->GetClientMap()->GetCombatMgr();
        if (!FrameUntil([&] { return combat.IsPlaying(); })) {
            ADD_FAILURE() << combat.GetState();
            return nullptr;
        }
        return &combat;
    }
    bool HasPrefix(const std::string& start)
    {
        for (const std::string& e : EventList())
            if (e.compare(0, start.size(), start) == 0)
                return true;
        return false;
    }
    // The skill choices the server got so far, each by its values.
    std::vector<std::vector<std::string>> SkillChoices()
    {
        std::vector<std::vector<std::string>> out;
        for (const SFakeRecord& r : m_Server.GetRecords())
            if (r.m_IsNamedCall && r.m_NameCrc == SFakeGameServer::NameCrc("ReqCbtChgSkill"))
                out.push_back(r.m_Args);
        return out;
    }
    int Count(const std::string& event)
    {
        int n = 0;
        for (const std::string& e : EventList())
            n += e == event;
        return n;
    }
    // Whether the scenario wrote a line that starts so (its output read apart from its stream).
    bool Said(const std::string& start)
    {
        std::ifstream in(m_OutPath);
        for (std::string l; std::getline(in, l);)
            if (l.compare(0, start.size(), start) == 0)
                return true;
        return false;
    }
    static SItem* BagItem(uint32_t id)
    {
        SPlayer* player = SGetLocalPlayer();
        return player ? player->GetItemList().SearchID(id) : nullptr;
    }
    size_t LogCount(const std::string& text)
    {
        const std::string log = m_Log.GetString();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }

    // The server answers the role's leaving (the role list, a log-out) as well as the world's records.
    void AnswerLeavingToo()
    {
        m_Server.SetOnRecord([this](const SFakeRecord& rec) {
            std::string what;
            if (!m_World.AnswerLeave(m_Server, rec, what))
                m_World.Answer(m_Server, rec);
        });
    }

    // The server answers the client's records with `answer` where it takes them, or says in its
    // text why it refused them, keeping what it said (Answers()); the rest as the world does.
    template <class F>
    void AnswerWith(F answer)
    {
        m_Server.SetOnRecord([this, answer](const SFakeRecord& rec) {
            std::string what;
            if (answer(rec, what) || !what.empty()) {
                std::lock_guard<std::mutex> lock(m_AnswersMutex);
                m_Answers.push_back(what);
                return;
            }
            m_World.Answer(m_Server, rec);
        });
    }
    // The server takes the role through the meadow's gate ("ReqTrans") onto the glade at (x, y),
    // saying "across"; the rest as the world does.
    void AnswerTheGateWithTheGladeAt(uint32_t x, uint32_t y)
    {
        AnswerWith([this, x, y](const SFakeRecord& rec, std::string& what) {
            if (!rec.m_IsNamedCall || rec.m_NameCrc != SFakeGameServer::NameCrc("ReqTrans"))
                return false;
            m_Server.SendRecord(SFakeClearWorld());
            m_Server.SendRecord(SFakeEnterMap(kFakeGladeTemplate, x, y, 0));
            what = "across";
            return true;
        });
    }
    std::vector<std::string> Answers()
    {
        std::lock_guard<std::mutex> lock(m_AnswersMutex);
        return m_Answers;
    }
    // What the server said, once it has said `count` things: it keeps each after its answer went
    // out, so the client may already have read an answer the server has not kept yet.
    std::vector<std::string> AnswersOnceThereAre(size_t count)
    {
        FrameUntil([&] { return Answers().size() >= count; });
        return Answers();
    }
    // How many of the server's records so far are the named call `name`.
    int NamedCallsSent(const char* name)
    {
        int n = 0;
        for (const SFakeRecord& r : m_Server.GetRecords())
            n += r.m_IsNamedCall && r.m_NameCrc == SFakeGameServer::NameCrc(name);
        return n;
    }
    // Frames until the server has read every record the client sent before: a call that means
    // nothing to it, sent after them over the one link that keeps their order, has come. What a
    // test then finds missing was never sent, however late the server's thread ran.
    bool FramesUntilTheServerReadAllSent()
    {
        const uint32_t mark = SFakeGameServer::NameCrc("TestMark");
        const auto marks = [&] {
            int n = 0;
            for (const SFakeRecord& r : m_Server.GetRecords())
                n += r.m_IsNamedCall && r.m_NameCrc == mark;
            return n;
        };
        const int before = marks();
        return SSDo("assert(SCallSvr('TestMark') == 1)") && FrameUntil([&] { return marks() > before; });
    }

    // The sample's data and the session's, with the test's scripts; the working folder.
    znvtest::StartedClient m_Started{kRecorderScript, true, kS2CScript};
    const znvtest::TempDir& m_Dir = m_Started.Dir();
    SStrOutput& m_Log = m_Started.Log();
    SLogicMath m_Math;
    unittest::CallLog m_Calls;
    // Flat ground under every map, for a test that hands it to the facade before the role enters.
    znvtest::FakeNavigation m_Ground;
    unittest::RecordingGraphic m_Graphic{m_Calls};
    IClientInterface* m_Client = nullptr;
    znvtest::TempDir m_OutDir;
    const std::string m_OutPath = m_OutDir / "scenario.out";
    FILE* m_Out = nullptr;
    std::mutex m_AnswersMutex;
    std::vector<std::string> m_Answers;
    SFakeGameServer m_Server;
    // Modules the server answers through, kept until it has stopped.
    std::vector<std::shared_ptr<void>> m_Modules;
    SFakeWorld m_World{"Hero"};
    std::unique_ptr<SFakeScenario> m_Scenario;
};

}  // namespace

// The session's steps as the player meets them, each answered as the UI's scripts would; the
// client's handlers take every record, and the two broken records each cost one link that the
// client gets back with nothing lost.
TEST_F(ScenarioClient, TheClientPlaysTheSessionAndComesBackFromTheFaults)
{
    StartClient();
    Play({"npc", "item", "shop", "chat", "task", "movie", "level", "fault"});
    Enter();
    SClientLoginMgr* login = SGetClientLoginMgr();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(kLoginStateInGame, login->GetLoginState());

    // The Guide appears on the map and walks its route.
    ASSERT_TRUE(FrameUntil([&] { return Said("scenario: step 1 npc Guide walks to 3400,3200 sent"); }));
    ASSERT_TRUE(FrameUntil([&] { return SGetNpcSet()->FindNpcByID(kFakeNpcId) != nullptr; })) << m_Log.GetString();
    EXPECT_TRUE(Has("OnMapEvent.OnPlayerAdded"));
    // The player taps him: local control picks him (the facade answers with his model's node),
    // walks the role up and asks the server to talk, which the task step waits for.
    ASSERT_TRUE(SSDo("G_PlayerCtrl:ReqSwitchScene('meadow')"));
    const SNpc* guide = SGetNpcSet()->FindNpcByID(kFakeNpcId);
    m_Graphic.m_HasPickHit = true;
    m_Graphic.m_PickHit = SPickResult{0, guide->GetPos(), guide->GetRepresent().GetNodeId()};
    ASSERT_TRUE(SSDo("G_PlayerCtrl:LClickScreen(300, 200, 1) G_PlayerCtrl:LClickScreen(300, 200, 0)"));
    m_Graphic.m_HasPickHit = false;

    // The item lands in the bag.
    ASSERT_TRUE(FrameUntil([&] { return BagItem(5001) != nullptr; })) << m_Log.GetString();
    EXPECT_EQ(BagItem(5001)->GetCount(), 3);

    // The shop opens; buying two pieces brings them into the bag and takes the money.
    ASSERT_TRUE(FrameUntil([&] { return Has("OnPlayerEvent.OpenSale:1"); })) << m_Log.GetString();
    ASSERT_TRUE(SSDo("SCallSvr('Buy', 1, 1, 2)"));
    ASSERT_TRUE(FrameUntil([&] { return BagItem(5002) != nullptr; })) << m_Log.GetString();
    EXPECT_EQ(BagItem(5002)->GetCount(), 2);
    EXPECT_TRUE(FrameUntil([&] { return SGetLocalPlayer()->GetMoneyInBox() == 980; }));
    EXPECT_TRUE(Has("OnItemEvent.ItemBought"));

    // A chat line goes out and comes back in its channel, with the Guide's answer.
    ASSERT_TRUE(SSDo("ChatMgr:ReqChatInRoom(3, 'hello meadow')"));
    ASSERT_TRUE(FrameUntil([&] { return Said("scenario: step 4 Guide's answer in channel 3 sent"); })) << m_Log.GetString();
    ASSERT_TRUE(FrameUntil([&] {
        return HasPrefix("OnChatEvent.ShowMsgInChannel:Guide:0:Welcome to the <CT=meadow|40C040|0>, <PL=Hero>! "
                         "Take these: <I=1|1|0|1|1001|5001>:3:");
    })) << m_Log.GetString();
    EXPECT_TRUE(HasPrefix("OnChatEvent.ShowMsgInChannel:Hero:0:hello meadow:3:"));

    // The task is offered in a dialogue, once the role talked to the Guide, and accepted.
    ASSERT_TRUE(FrameUntil([&] { return Said("scenario: step 5 got call"); })) << m_Log.GetString();
    ASSERT_TRUE(FrameUntil([&] { return HasPrefix("DiagEnv.ShowFixDlg:1:Bandits roam the meadow."); })) << m_Log.GetString();
    ASSERT_TRUE(SSDo("SCallSvrET('ReqRcvT', 1, 0, 0)"));
    ASSERT_TRUE(FrameUntil([&] { return SGetLocalPlayer()->GetTask().IsTaskProc(kFakeTaskId); })) << m_Log.GetString();

    // The cut-scene order reaches the scripts; its end goes back to the server.
    ASSERT_TRUE(FrameUntil([&] { return Has("S2C.PlayMovie:" + std::to_string(kFakeMovieId)); })) << m_Log.GetString();
    ASSERT_TRUE(SSDo("SCallSvrET('ReqStopMovie')"));

    // The level gain, with a skill point, the skill's wider reach and the role's score rank.
    ASSERT_TRUE(FrameUntil([&] { return SGetLocalPlayerNpc() && SGetLocalPlayerNpc()->GetLevel() == kFakeLevelGained; }))
        << m_Log.GetString();
    ASSERT_TRUE(FrameUntil([&] { return Has("OnPlayerEvent.ChgScorePercent:" + std::to_string(kFakeScorePercent)); }))
        << m_Log.GetString();
    EXPECT_TRUE(Has("OnPlayerEvent.ChgScoreRank:" + std::to_string(kFakeScoreRank)));
    EXPECT_TRUE(Has("OnSkillEvent.SkillPointChged:" + std::to_string(kFakeSkillPoints)));
    const SSkill* skill = SGetLocalPlayerNpc()->GetSkillList().FindSkill(kFakeSkillId);
    ASSERT_NE(skill, nullptr);
    EXPECT_EQ(skill->GetSvrValue(kFakeSkillRadiusValue), kFakeSkillRadiusGained);

    // The fault step: the cut chat line is refused and the game goes on; both broken records drop
    // the link, the client logs in again on its own and returns to the game, and the held state
    // comes back with each entry.
    ASSERT_TRUE(FrameUntil([&] { return m_Scenario->IsFinished(); })) << m_Log.GetString();
    EXPECT_FALSE(m_Scenario->HasFailed());
    EXPECT_EQ(m_Server.GetAcceptCount(), 3);
    EXPECT_EQ(LogCount("Invalid protocol s2c"), 2u) << m_Log.GetString();
    // The chat line cut short before them was refused with its one line, on the same link.
    EXPECT_EQ(LogCount(" refused at "), 1u) << m_Log.GetString();
    EXPECT_EQ(LogCount("Chat: category 114 sub-id 5 record of "), 1u) << m_Log.GetString();
    ASSERT_TRUE(FrameUntil([&] { return Count("OnCoreEvent.StartGame") == 3; })) << m_Log.GetString();
    EXPECT_EQ(kLoginStateInGame, login->GetLoginState());
    EXPECT_EQ(login->IsGameReconnecting(), 0);
    EXPECT_FALSE(Has("OnLoginEvent.ExitGame"));
    ASSERT_NE(BagItem(5001), nullptr);
    EXPECT_EQ(BagItem(5001)->GetCount(), 3);
    ASSERT_NE(BagItem(5002), nullptr);
    EXPECT_EQ(BagItem(5002)->GetCount(), 2);
    EXPECT_EQ(SGetLocalPlayer()->GetMoneyInBox(), 980);
    EXPECT_TRUE(SGetLocalPlayer()->GetTask().IsTaskProc(kFakeTaskId));
    EXPECT_EQ(SGetLocalPlayerNpc()->GetLevel(), kFakeLevelGained);
    // The player's information, fatigue and shortcut bar came with every entry (the bar's 56
    // slots each told), and the experience and skill point gained stayed.
    EXPECT_EQ(Count("OnPlayerEvent.FatigueChged:" + std::to_string(kFakeFatigue)), 6);
    EXPECT_EQ(Count("OnPlayerEvent.RecvShortcut:0:1:1:0:0:0"), 3);
    EXPECT_EQ(Count("OnPlayerEvent.RecvShortcut:55:0:0:0:0:0"), 3);
    EXPECT_EQ(SGetLocalPlayer()->GetFatigue().GetTotal(), kFakeFatigue);
    EXPECT_EQ(SGetLocalPlayer()->GetShortCut().GetShortcutId(0, 0), static_cast<int32_t>(kFakeSkillId));
    EXPECT_EQ(SGetLocalPlayer()->GetExp(), 12000);
    EXPECT_EQ(SGetLocalPlayerNpc()->GetSkillList().GetSkillPoint(), kFakeSkillPoints);
    EXPECT_EQ(m_Log.GetString().find("pw-Secret"), std::string::npos);
}

// The fight: the start reaches the client map's combat manager, the rounds' start reaches the
// scripts, the role's skill choice goes out, and the server's result, which answers the next
// round's choice, is the fight's result. The role's act runs its skill's damage filter.
TEST_F(ScenarioClient, TheFightEndsWithTheServersResult)
{
    WriteFightData();
    // The session skill's target and apply selectors and its damage filter, as the sample has them.
    znvtest::WriteFile(m_Dir / "scripts/userfunc/preload_c.lua",
                       "UserFunc = {}\n" + SSampleLua("./scripts/userfunc/skill_select.lua"));
    StartClient();
    // The id the client will give the role's status next: other tests in this process may have
    // run its counter on.
    SStatus* probe = SStatusMgr::CreateStatus(kFakeStatusId, 0);
    ASSERT_NE(probe, nullptr);
    const uint32_t serial = probe->GetID() + 1 == 0 ? 1 : probe->GetID() + 1;
    SStatusMgr::ReleaseStatus(probe);
    Play({"fight"});
    m_Scenario->SetStatusSerial(serial);
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return Has("S2C.TriggerPlay"); })) << m_Log.GetString();
    EXPECT_TRUE(Has("OnCombatEvent.NotifyFightStep:1"));
    SCombatMgr& combat = SGetMapSet()->GetClientMap()->GetCombatMgr();
    EXPECT_EQ(combat.GetFightId(), kFakeFightId);
    EXPECT_TRUE(FrameUntil([&] { return combat.IsPlaying(); })) << combat.GetState();
    EXPECT_EQ(combat.GetQueueCnt(), 2) << m_Log.GetString();  // the role and the bandit
    // The world's characters make way for the fighters while the fight scene is up.
    ASSERT_NE(SGetLocalPlayerNpc(), nullptr);
    EXPECT_FALSE(SGetLocalPlayerNpc()->GetRepresent().IsShown());
    // The server decides this fight: no fighter acts before the server's act, whatever the round's
    // start told the fighters' AI.
    ASSERT_TRUE(SSDo("SCombatEnv = SCombatEnv or {}\n"
                     "local prior = SCombatEnv.UnitAcBegin\n"
                     "function SCombatEnv.UnitAcBegin(u)\n"
                     "  Events[#Events + 1] = 'SCombatEnv.UnitAcBegin'\n"
                     "  if prior then return prior(u) end\n"
                     "end"));
    FrameUntil([] { return false; }, 500);
    EXPECT_EQ(Count("SCombatEnv.UnitAcBegin"), 0);
    ASSERT_TRUE(SSDo("SCallSvrET('ReqCbtChgSkill', 0, 1)"));
    // The result answers the next round's choice only, however long the act plays.
    ASSERT_TRUE(FrameUntil([&] { return Said("scenario: step 1 waiting for ReqCbtChgSkill (the next round's choice)"); }))
        << m_Log.GetString();
    EXPECT_FALSE(Has("OnSkillEvent.OnCombatResult:1"));
    // The status laid on the role twice piled in its group (the client numbered it as the server
    // counts); the server then set its life and piles, each told to the interface; its own script
    // heard it added and piled.
    const SNpcStatusList& statuses = SGetLocalPlayerNpc()->GetStatusList();
    ASSERT_TRUE(FrameUntil([&] { return Has("OnStatusEvent.SelfPileChg"); })) << m_Log.GetString();
    const SStatus* status = statuses.FindStatus(serial);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetCurPileCount(), kFakeStatusPiles);
    EXPECT_LE(status->GetPersist(), kFakeStatusLifeLeft);
    EXPECT_GT(status->GetPersist(), kFakeStatusLifeLeft - 5000);
    EXPECT_EQ(Count("OnStatusEvent.SelfAdd"), 1);
    EXPECT_EQ(Count("OnStatusEvent.SelfPersistChg"), 1);
    EXPECT_TRUE(SSDo("assert(StatusEnv.Guard.Added.Hero == 1 and StatusEnv.Guard.Piled.Hero == 1 and "
                     "StatusEnv.Guard.Launcher.Hero == 'Hero')"))
        << m_Log.GetString();
    // The Bandit readies its skill for the next round, as the server told.
    SCombatUnit* bandit = combat.FindUnit(kFakeBanditUnit);
    ASSERT_NE(bandit, nullptr);
    ASSERT_TRUE(FrameUntil([&] { return bandit->GetStrategySkill() == kFakeSkillId; })) << m_Log.GetString();
    EXPECT_TRUE(bandit->IsStrategyWaiting());
    ASSERT_TRUE(SSDo("SCallSvrET('ReqCbtChgSkill', 0, 1)"));
    ASSERT_TRUE(FrameUntil([&] { return Has("OnSkillEvent.OnCombatResult:1"); })) << m_Log.GetString();
    EXPECT_EQ(combat.GetResult(), kFakeFightResult);
    // The role's act ran its skill's damage filter on the Bandit's record before the blow: the
    // record's sum is its three channels', for the Bandit, from the role.
    EXPECT_TRUE(SSDo("local f = SkillSel.Forecast and SkillSel.Forecast['Hero>Bandit']\n"
                     "assert(f and f.Target == 'Bandit' and f.Hit == 'Bandit' and f.Sum == f.Channels and f.Skill == 1, "
                     "f and (tostring(f.Target) .. ',' .. f.Sum .. ',' .. f.Channels .. ',' .. f.Skill))"))
        << m_Log.GetString();
    // The server's synchronise before its result set the fighters' lives: the role keeps its own,
    // the Bandit fell to the result.
    ASSERT_NE(combat.FindUnit(1), nullptr);
    EXPECT_EQ(combat.FindUnit(1)->GetCurLife(), kFakeRoleLifeLeft);
    // The fight's end takes the status off, long before it would run out.
    ASSERT_TRUE(FrameUntil([&] { return Has("OnStatusEvent.SelfRmv"); })) << m_Log.GetString();
    EXPECT_EQ(statuses.FindStatus(serial), nullptr);
    EXPECT_TRUE(SSDo("assert(StatusEnv.Guard.EndedWith.Hero > 0)")) << m_Log.GetString();
    // The act moves the role, the round's end the bandit still queued.
    EXPECT_EQ(Count("SCombatEnv.UnitAcBegin"), 2);
    // Leaving the fight scene, as the session's interface does on the result, brings them back.
    combat.Stop();
    ASSERT_NE(SGetLocalPlayerNpc(), nullptr);
    EXPECT_TRUE(SGetLocalPlayerNpc()->GetRepresent().IsShown());
    EXPECT_EQ(combat.GetResult(), kFakeFightResult);
    ASSERT_TRUE(FrameUntil([&] { return m_Scenario->IsFinished(); }));
    EXPECT_FALSE(m_Scenario->HasFailed());
    EXPECT_EQ(m_Server.GetAcceptCount(), 1);
    EXPECT_EQ(m_Log.GetString().find("refused"), std::string::npos) << m_Log.GetString();
}

// The role's fighter in the server's fight carries the lamp the role walks with (its record's hand
// part), hung on it by the figure's part; the Bandit's record gives it none.
TEST_F(ScenarioClient, TheRolesFighterCarriesTheRolesLamp)
{
    SCombatMgr* fight = EnterThePlayingFight();
    ASSERT_NE(fight, nullptr);
    const struct {
        int32_t unit;
        uint32_t hand;
        bool carries;
    } kCases[] = {{1, kFakeLampPart, true}, {kFakeBanditUnit, 0, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.unit);
        SCombatUnit* unit = fight->FindUnit(c.unit);
        ASSERT_NE(unit, nullptr);
        ASSERT_NE(unit->GetNpc(), nullptr);
        EXPECT_EQ(unit->GetNpc()->GetFigurePart(kFakeHandPart), c.hand);
        // The last the figure was told of its hand part.
        const std::string node = std::to_string(unit->GetNpc()->GetRepresent().GetNodeId());
        const std::string attach = "SceneNodeAttach(" + node + "," + znvcontent::SampleWorld::kCarriedGroup + ",";
        const std::string detach = "SceneNodeDetach(" + node + "," + znvcontent::SampleWorld::kCarriedGroup;
        std::string last;
        for (const std::string& call : m_Calls)
            if (call.compare(0, attach.size(), attach) == 0 || call.compare(0, detach.size(), detach) == 0)
                last = call;
        EXPECT_EQ(last.compare(0, attach.size(), attach) == 0 && last.find(znvcontent::SampleWorld::kCarried) != std::string::npos,
                  c.carries)
            << last;
    }
}

// The robot switch in a fight the server decides: the role's fighter takes the robot's AI and
// gives it back, the interface hears each switch, and no request of its own goes to the server.
// Switched on while the round waits, the robot chooses that round as the player's tap would; the
// next round's choice is the player's again.
TEST_F(ScenarioClient, TheRobotSwitchTurnsTheRolesFighterToTheRobotsAIAndBack)
{
    SCombatMgr* fight = EnterThePlayingFight();
    ASSERT_NE(fight, nullptr);
    SCombatMgr& combat = *fight;
    SCombatUnit* role = combat.FindUnit(1);
    ASSERT_NE(role, nullptr);
    ASSERT_NE(role->GetNpc(), nullptr);
    EXPECT_FALSE(SCombatMgr::IsRobotAI(role->GetNpc()));
    struct Switch {
        const char* flag;
        const char* event;
        bool robot;
    };
    for (const Switch& s : {Switch{"1", "OnCombatEvent.RobotEnabled:1", true},
                            Switch{"0", "OnCombatEvent.RobotEnabled:0", false}}) {
        SCOPED_TRACE(s.flag);
        const std::string call = std::string("SGetLocalPlayer():GetCombat():ReqRobot(") + s.flag + ")";
        ASSERT_TRUE(SSDo(call.c_str()));
        EXPECT_TRUE(Has(s.event));
        EXPECT_EQ(SGetLocalPlayer()->GetCombat().IsRobotEnabled(), s.robot);
        EXPECT_EQ(SCombatMgr::IsRobotAI(role->GetNpc()), s.robot);
        EXPECT_EQ(role->GetNpc()->GetAI().IsActive(), s.robot);
    }
    ASSERT_TRUE(FrameUntil([&] { return Said("scenario: step 1 waiting for ReqCbtChgSkill (the next round's choice)"); }))
        << m_Log.GetString();
    EXPECT_EQ(SkillChoices(), (std::vector<std::vector<std::string>>{{"i:0", "u:" + std::to_string(kFakeSkillId)}}));
    ASSERT_TRUE(SSDo("SCallSvrET('ReqCbtChgSkill', 0, 1)"));
    ASSERT_TRUE(FrameUntil([&] { return Has("OnSkillEvent.OnCombatResult:1"); })) << m_Log.GetString();
    EXPECT_EQ(combat.GetResult(), kFakeFightResult);
    combat.Stop();
    ASSERT_TRUE(FrameUntil([&] { return m_Scenario->IsFinished(); }));
    EXPECT_FALSE(m_Scenario->HasFailed());
    EXPECT_EQ(m_Log.GetString().find("refused"), std::string::npos) << m_Log.GetString();
}

// A fight this client judges: the partner the server names joins the role's side through the
// fight's arrange function; the client asks for the rounds once the fighters stand, plays them out
// with the fighters' own skills (no act of the server's), decides the result and its result
// function reports it to the server; the partner leaves after.
TEST_F(ScenarioClient, TheClientJudgesAFightWithTheRolesPartnerAtItsSide)
{
    znvtest::WriteFile(m_Dir / "scripts/userfunc/preload_c.lua",
                       "UserFunc = {}\n" + SSampleLua("./scripts/userfunc/judge_fight.lua"));
    StartClient();
    Play({"judge"});
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return Has("S2C.TriggerPlay"); })) << m_Log.GetString();
    SCombatMgr& combat = SGetMapSet()->GetClientMap()->GetCombatMgr();
    EXPECT_EQ(combat.GetFightId(), kFakeJudgeFightId);
    EXPECT_TRUE(combat.IsJurger());
    EXPECT_TRUE(SSDo("assert(JudgeFight.Judged == 1 and JudgeFight.Partner == 'Hound' and JudgeFight.Partners == 1)"))
        << m_Log.GetString();
    EXPECT_TRUE(SSDo("assert(JudgeFight.Called == 'Lookout', tostring(JudgeFight.Called))")) << m_Log.GetString();
    // The role and the Hound on the role's side, the Bandit and the lookout the fight's arrange
    // function called in (at full life, its life curve's 1) on the other.
    const auto names = [&](int side) {
        std::vector<std::string> out;
        for (SCombatUnit* u = combat.RestartIter(side); u; u = combat.NextIter())
            out.push_back(u->GetNpc() ? u->GetNpc()->GetName() : "");
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(names(1), (std::vector<std::string>{"Hero", "Hound"}));
    EXPECT_EQ(names(2), (std::vector<std::string>{"Bandit", "Lookout"}));
    SNpc* lookout = nullptr;
    for (SCombatUnit* u = combat.RestartIter(2); u; u = combat.NextIter())
        if (u->GetNpc() && std::string(u->GetNpc()->GetName()) == "Lookout")
            lookout = u->GetNpc();
    ASSERT_NE(lookout, nullptr);
    EXPECT_EQ(lookout->GetTemplateId(), 9);
    EXPECT_EQ(lookout->GetLife(), 1);
    EXPECT_EQ(combat.GetQueueCnt(), 4);
    ASSERT_TRUE(FrameUntil([&] { return Said("scenario: step 1 the client judged result"); })) << m_Log.GetString();
    EXPECT_TRUE(Said("scenario: step 1 the client judged result 1"));
    EXPECT_TRUE(Has("OnSkillEvent.OnCombatResult:1"));
    EXPECT_EQ(combat.GetResult(), 1);
    EXPECT_TRUE(SSDo("assert(JudgeFight.Result == 1, tostring(JudgeFight.Result))")) << m_Log.GetString();
    ASSERT_TRUE(FrameUntil([&] { return m_Scenario->IsFinished(); }));
    EXPECT_FALSE(m_Scenario->HasFailed());
    ASSERT_TRUE(FrameUntil([&] { return SGetLocalPlayer()->GetCombat().GetPartner(0) == nullptr; }));
    combat.Stop();
    EXPECT_EQ(m_Log.GetString().find("refused"), std::string::npos) << m_Log.GetString();
}

// The Archer slays the Scarecrow: the server's cast at it starts his cast, and its death, which
// names him the killer, lets it fall when his blow lands.
TEST_F(ScenarioClient, TheArchersCastSlaysTheScarecrowWhenHisBlowLands)
{
    StartClient();
    Play({"strike", "slay"});
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return Said("scenario: step 2 the Scarecrow slain"); })) << m_Log.GetString();
    SNpc* archer = SGetNpcSet()->FindNpcByID(kFakeArcherId);
    SNpc* scarecrow = SGetNpcSet()->FindNpcByID(kFakeScarecrowId);
    ASSERT_NE(archer, nullptr);
    ASSERT_NE(scarecrow, nullptr);
    ASSERT_TRUE(FrameUntil([&] { return scarecrow->IsDead(); })) << m_Log.GetString();
    EXPECT_EQ(scarecrow->GetKillerId(), kFakeArcherId);
    EXPECT_EQ(scarecrow->GetDoing(), NPCDO_DEATH);
    EXPECT_EQ(scarecrow->GetPos().x, kFakeScarecrowFallX);
    ASSERT_TRUE(FrameUntil([&] { return m_Scenario->IsFinished(); }));
    EXPECT_FALSE(m_Scenario->HasFailed());
}

// The slain Scarecrow rises where it fell when the server says so, with the glow, life limit, life
// and motion speed the server gives it.
TEST_F(ScenarioClient, TheSlainScarecrowRisesWithTheLifeTheServerGivesIt)
{
    StartClient();
    Play({"strike", "slay"});
    Enter();
    SNpc* scarecrow = nullptr;
    // It rises once it fell: its fall waits for the Archer's blow to land.
    ASSERT_TRUE(FrameUntil([&] {
        scarecrow = SGetNpcSet()->FindNpcByID(kFakeScarecrowId);
        return m_Scenario->IsFinished() && scarecrow && scarecrow->IsDead();
    })) << m_Log.GetString();
    Play({"rise"});
    ASSERT_TRUE(FrameUntil([&] { return m_Scenario->IsFinished(); }));
    EXPECT_FALSE(m_Scenario->HasFailed());
    EXPECT_TRUE(Said("scenario: step 1 the Scarecrow rises"));
    // The records come in the order sent, each in whatever frame it arrives: the motion speed, sent
    // last, tells that the earlier ones were read.
    ASSERT_TRUE(FrameUntil([&] {
        return !scarecrow->IsDead() && scarecrow->GetActSpeedPercent() == kFakeScarecrowActSpeed;
    })) << scarecrow->GetDoing();
    EXPECT_EQ(scarecrow->GetPos().x, kFakeScarecrowFallX);
    EXPECT_EQ(scarecrow->GetCompoundAttr(NPC_CA_LIFEUPLIMIT, COMPOUND_BASE), kFakeScarecrowRiseLife);
    EXPECT_EQ(scarecrow->GetCompoundAttr(NPC_CA_LIFEUPLIMIT, COMPOUND_CURRENT), kFakeScarecrowRiseLife);
    EXPECT_EQ(scarecrow->GetLife(), kFakeScarecrowRiseLife);
    EXPECT_EQ(scarecrow->GetActSpeedPercent(), kFakeScarecrowActSpeed);
    EXPECT_TRUE(scarecrow->GetRepresent().HasBodyEF(kFakeRiseGlow));
}

// The server can raise the Scarecrow before the Archer's blow that fells it landed here (a fight
// scene over the map held his cast): the death it sent first lands at the rise, and the Scarecrow
// stands with the life the server gives it, not felled again when the blow's wait runs out.
TEST_F(ScenarioClient, TheScarecrowRisenBeforeTheArchersBlowLandedStaysRisen)
{
    StartClient();
    Play({"strike", "slay"});
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return m_Scenario->IsFinished() && Said("scenario: step 2 the Scarecrow slain"); }))
        << m_Log.GetString();
    SNpc* archer = SGetNpcSet()->FindNpcByID(kFakeArcherId);
    SNpc* scarecrow = SGetNpcSet()->FindNpcByID(kFakeScarecrowId);
    ASSERT_NE(archer, nullptr);
    ASSERT_NE(scarecrow, nullptr);
    // The death read, waiting on the Archer's cast for its hit.
    ASSERT_TRUE(FrameUntil([&] { return scarecrow->GetKillerId() == kFakeArcherId; })) << m_Log.GetString();
    ASSERT_TRUE(archer->GetCombatEF().HasPending());
    ASSERT_FALSE(scarecrow->IsDead());
    Play({"rise"});
    ASSERT_TRUE(FrameUntil([&] {
        return m_Scenario->IsFinished() && scarecrow->GetActSpeedPercent() == kFakeScarecrowActSpeed;
    })) << m_Log.GetString();
    EXPECT_FALSE(m_Scenario->HasFailed());
    // Past the blow's wait, which lands whatever still waits on it.
    ASSERT_TRUE(FrameUntil([&] { return archer->GetCombatEF().GetGroups().empty(); })) << m_Log.GetString();
    ASSERT_TRUE(FrameUntil([&] { return scarecrow->GetDoing() != NPCDO_REVIVE; }));
    EXPECT_FALSE(scarecrow->IsDead()) << scarecrow->GetDoing();
    EXPECT_EQ(scarecrow->GetKillerId(), kFakeArcherId);
    EXPECT_EQ(scarecrow->GetPos().x, kFakeScarecrowFallX) << "the death's place, where it rose";
    EXPECT_EQ(scarecrow->GetLife(), kFakeScarecrowRiseLife);
    EXPECT_TRUE(scarecrow->GetRepresent().HasBodyEF(kFakeRiseGlow));
}

// The Guide takes up his lamp: the server's figure record hangs the figure's hand part on him.
TEST_F(ScenarioClient, TheGuideTakesUpHisLampByTheServersFigureRecord)
{
    StartClient();
    Play({"npc", "lamp"});
    Enter();
    SNpc* guide = nullptr;
    ASSERT_TRUE(FrameUntil([&] {
        guide = SGetNpcSet()->FindNpcByID(kFakeNpcId);
        return m_Scenario->IsFinished() && guide && guide->GetFigurePart(kFakeHandPart) == kFakeLampPart;
    })) << m_Log.GetString();
    EXPECT_FALSE(m_Scenario->HasFailed());
    EXPECT_EQ(guide->GetRepresent().GetFigurePart(kFakeHandPart), kFakeLampPart);
}

// The risen Scarecrow becomes a thing of the scene at the server's word, drifts back to its post
// (the server's glide), looks down the path and is marked there, with the extra value it is given;
// the Guide turns to look at it.
TEST_F(ScenarioClient, TheRisenScarecrowDriftsBackToItsPostAsAThingOfTheScene)
{
    StartClient();
    Play({"npc", "strike", "slay"});
    Enter();
    SNpc* scarecrow = nullptr;
    ASSERT_TRUE(FrameUntil([&] {
        scarecrow = SGetNpcSet()->FindNpcByID(kFakeScarecrowId);
        return m_Scenario->IsFinished() && scarecrow && scarecrow->IsDead();
    })) << m_Log.GetString();
    SNpc* guide = SGetNpcSet()->FindNpcByID(kFakeNpcId);
    ASSERT_NE(guide, nullptr);
    Play({"rise"});
    ASSERT_TRUE(FrameUntil([&] {
        return m_Scenario->IsFinished() && !scarecrow->IsDead() &&
               scarecrow->GetActSpeedPercent() == kFakeScarecrowActSpeed;
    })) << scarecrow->GetDoing();
    ASSERT_EQ(scarecrow->GetType(), NPC_TYPE_NORMAL);
    ASSERT_NE(guide->GetDir(), kFakeWest);
    Play({"post"});
    bool glided = false;
    ASSERT_TRUE(FrameUntil([&] {
        glided = glided || scarecrow->GetDoing() == NPCDO_GLIDE;
        return m_Scenario->IsFinished() && scarecrow->GetDoing() != NPCDO_GLIDE &&
               scarecrow->GetDir() == kFakePostFacing && guide->GetDir() == kFakeWest;
    })) << scarecrow->GetDoing() << " " << scarecrow->GetDir() << " " << guide->GetDir();
    EXPECT_FALSE(m_Scenario->HasFailed());
    EXPECT_TRUE(glided);
    EXPECT_EQ(scarecrow->GetType(), kFakeSceneThing);
    EXPECT_EQ(scarecrow->GetPos().x, kFakeScarecrowPostX);
    EXPECT_EQ(scarecrow->GetPos().y, kFakeStrikeY);
    EXPECT_EQ(scarecrow->GetServerPos().x, kFakeScarecrowPostX);
    EXPECT_EQ(scarecrow->GetServerPos().y, kFakeStrikeY);
    EXPECT_EQ(scarecrow->GetExtraCompound(1, COMPOUND_BASE), kFakeScarecrowExtra);
    EXPECT_EQ(scarecrow->GetExtraCompound(1, COMPOUND_CURRENT), kFakeScarecrowExtra);
    EXPECT_EQ(scarecrow->GetExtraCompound(0, COMPOUND_BASE), 0);
}

// A Herald comes to salute: the server sets him down, he raises his bow (his figure's cast motion
// as a special act) facing west; the server's fix puts the salute at its middle frame a little
// east, drifting north from there, and its push on channel 2 moves him back west while he holds
// it. The Guide turns to watch.
TEST_F(ScenarioClient, AHeraldSalutesWhereTheServerSetsHimAndIsPushedBackAsHeHoldsIt)
{
    StartClient();
    Play({"npc", "salute"});
    Enter();
    SNpc* herald = nullptr;
    ASSERT_TRUE(FrameUntil([&] {
        herald = SGetNpcSet()->FindNpcByID(kFakeHeraldId);
        return herald && herald->GetDoing() == NPCDO_SPECIALACTION;
    })) << m_Log.GetString();
    const SNpcMover& mover = herald->GetAction().GetMover();
    EXPECT_EQ(mover.GetMotion(), kFakeSaluteMotion);
    EXPECT_EQ(herald->GetDir(), kFakeWest);
    SNpc* guide = SGetNpcSet()->FindNpcByID(kFakeNpcId);
    ASSERT_NE(guide, nullptr);
    // While he holds it (its end comes from the scene's animation, which this facade does not
    // play): west of the fix's place, and north of where he was set down, by the fix's velocity.
    ASSERT_TRUE(FrameUntil([&] {
        return m_Scenario->IsFinished() && guide->GetDir() == kFakeGuideWatch && herald->GetPos().x < kFakeSaluteFixX &&
               herald->GetPos().y > kFakeHeraldY;
    })) << herald->GetPos().x << "," << herald->GetPos().y << " " << guide->GetDir();
    EXPECT_FALSE(m_Scenario->HasFailed());
    EXPECT_EQ(herald->GetDoing(), NPCDO_SPECIALACTION);
    SLogicVectorBase velocity{}, acceleration{};
    mover.GetChannel(kFakePushChannel, velocity, acceleration, 0);
    EXPECT_EQ(velocity.x, kFakePushSpeed);
    EXPECT_EQ(herald->GetDir(), kFakeWest);
}

// A training Dummy the Herald picks up goes where he is, caught, until the server sets it down
// at the post's foot, where it stands.
TEST_F(ScenarioClient, TheHeraldCarriesATrainingDummyUntilTheServerSetsItDown)
{
    StartClient();
    Play({"salute", "carry"});
    Enter();
    SNpc* herald = nullptr;
    SNpc* dummy = nullptr;
    ASSERT_TRUE(FramesUntilTheHeraldCarriesTheDummy(herald, dummy)) << m_Log.GetString();
    EXPECT_EQ(dummy->GetAction().GetAttachHost(), herald->GetIndex());
    EXPECT_FALSE(m_Scenario->HasFailed());
    Play({"drop"});
    ASSERT_TRUE(FrameUntil([&] { return m_Scenario->IsFinished() && dummy->GetDoing() == NPCDO_STAND; }))
        << dummy->GetDoing();
    EXPECT_FALSE(m_Scenario->HasFailed());
    EXPECT_EQ(dummy->GetPos().x, kFakeDummyDownX);
    EXPECT_EQ(dummy->GetPos().y, kFakeDummyDownY);
}

// The Herald leaps on the spot; the server steadies his leap in the air (its velocity and frame),
// and its jump cast has him loose his shot from that leap: he does not leap a second time.
TEST_F(ScenarioClient, TheHeraldLoosesHisShotFromHisLeapWithoutLeapingAgain)
{
    StartClient();
    Play({"salute", "leap"});
    Enter();
    SNpc* herald = nullptr;
    ASSERT_TRUE(FrameUntil([&] {
        herald = SGetNpcSet()->FindNpcByID(kFakeHeraldId);
        return m_Scenario->IsFinished() && herald && herald->GetDoing() == NPCDO_JUMP;
    })) << m_Log.GetString();
    const std::string jumpPlay = "PlaySceneNodeAction(" + std::to_string(herald->GetRepresent().GetNodeId()) + ",jump";
    const auto jumps = [&] {
        return std::count_if(m_Calls.begin(), m_Calls.end(),
                             [&](const std::string& c) { return c.compare(0, jumpPlay.size(), jumpPlay) == 0; });
    };
    ASSERT_EQ(jumps(), 1);
    // Each next step is sent whole while the client waits, so that its records come while the leap
    // lasts.
    Play({"steady"});
    ASSERT_TRUE(m_Scenario->WaitFinished(120000));
    ASSERT_TRUE(FrameUntil([&] { return herald->GetAction().GetCurCmd().m_Param[2] == kFakeLeapRise; }))
        << herald->GetDoing();
    ASSERT_EQ(herald->GetDoing(), NPCDO_JUMP);
    EXPECT_GE(herald->GetAction().GetMover().GetFrame(), kFakeLeapFrame);
    EXPECT_GE(herald->GetPos().z, kFakeLeapHeight);
    Play({"loose"});
    ASSERT_TRUE(m_Scenario->WaitFinished(120000));
    ASSERT_TRUE(FrameUntil([&] { return herald->GetDoing() == NPCDO_SKILL; })) << herald->GetDoing();
    EXPECT_FALSE(m_Scenario->HasFailed());
    EXPECT_EQ(herald->GetAction().GetCurCmd().m_Param[0], kFakeArcherSkill);
    EXPECT_EQ(herald->GetDir(), kFakeWest);
    EXPECT_EQ(jumps(), 1);
}

// The Herald's leap as his client may meet it: each step shown before the next comes, or all of
// them, from the salute on, read in one frame as a slow client reads what came during a long one.
// Either way, once the shot from the air is loosed he stays where the server has him: the push of
// his salute does not carry him on through the leap.
class ScenarioClientLeaping : public ScenarioClient, public ::testing::WithParamInterface<const char*> {};

TEST_P(ScenarioClientLeaping, TheHeraldStaysWhereTheServerHasHimThroughTheShotFromTheAir)
{
    const std::string arrival = GetParam();
    StartClient();
    SNpc* herald = nullptr;
    const auto doing = [&](int32_t kind) {
        return FrameUntil([&] {
            herald = SGetNpcSet()->FindNpcByID(kFakeHeraldId);
            return m_Scenario->IsFinished() && herald && herald->GetDoing() == kind;
        });
    };
    if (arrival == "step by step") {
        Play({"salute", "leap"});
        Enter();
        ASSERT_TRUE(doing(NPCDO_JUMP)) << m_Log.GetString();
        Play({"steady"});
        ASSERT_TRUE(m_Scenario->WaitFinished(120000));
        ASSERT_TRUE(FrameUntil([&] { return herald->GetAction().GetCurCmd().m_Param[2] == kFakeLeapRise; }));
        Play({"loose"});
        ASSERT_TRUE(m_Scenario->WaitFinished(120000));
    } else {
        Play({"salute", "carry", "drop", "leap", "steady", "loose"});
        Enter();
    }
    ASSERT_TRUE(doing(NPCDO_SKILL)) << m_Log.GetString();
    EXPECT_FALSE(m_Scenario->HasFailed());
    // A second of his shot from the air.
    int away = 0;
    std::string last;
    FrameUntil([&] {
        const SLogicVectorBase& at = herald->GetPos();
        if (at.x != kFakeLeapX || at.y != kFakeLeapY) {
            ++away;
            last = std::to_string(at.x) + "," + std::to_string(at.y);
        }
        return false;
    }, 100);
    EXPECT_EQ(away, 0) << "frames away from the leap's place, the last at " << last;
    EXPECT_EQ(herald->GetDoing(), NPCDO_SKILL);
    EXPECT_EQ(herald->GetDir(), kFakeWest);
    SLogicVectorBase velocity{}, acceleration{};
    herald->GetAction().GetMover().GetChannel(kFakePushChannel, velocity, acceleration, 0);
    EXPECT_EQ(velocity.x, 0);
}

INSTANTIATE_TEST_SUITE_P(HoweverItsStepsArrive, ScenarioClientLeaping, ::testing::Values("step by step", "in one frame"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "step by step" ? "StepByStep" : "InOneFrame";
                         });

// The Guide throws a purse down beside the role: the player's pick-up asks the server for it
// (the role stands within reach of where it lies, so it does not walk, even where no model of it
// is drawn), and the server's answer that the role picked it up brings its coins and ends the
// asking.
TEST_F(ScenarioClient, APurseThrownDownIsPickedUpByThePlayersRequestAndBringsItsCoins)
{
    ASSERT_NO_FATAL_FAILURE(EnterWithTheGuide());
    ASSERT_TRUE(FrameUntil([&] { return m_Scenario->IsFinished(); }));
    const int32_t money = SGetLocalPlayer()->GetMoneyInBox();
    // The client asks again each scan until the answer is in, and asks sent before it came can
    // reach the server after the client took it: here the server's thread reads on past the first
    // ask only once the client had time to ask twice more, and past the next only once it was
    // counted, so two are still on their way.
    struct Held {
        std::atomic<bool> asked{false};
        std::atomic<bool> counted{false};
        std::atomic<int> read{0};
    };
    const auto held = std::make_shared<Held>();
    m_Server.SetOnRecord([this, held](const SFakeRecord& rec) {
        if (rec.m_IsNamedCall && rec.m_NameCrc == SFakeGameServer::NameCrc("Pick")) {
            const int n = ++held->read;
            const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!(n == 1 ? held->asked.load() : held->counted.load()) && std::chrono::steady_clock::now() < guard)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        m_World.Answer(m_Server, rec);
    });
    Play({"loot"});
    SObjSet* objs = SGetLogicWorld()->m_pObjSet;
    ASSERT_TRUE(FrameUntil([&] { return objs->FindObjIndexByID(kFakePurseId) >= 0; })) << m_Log.GetString();
    const SObj* purse = SGetObj(objs->FindObjIndexByID(kFakePurseId));
    EXPECT_STREQ(purse->GetName(), "Coin purse");
    EXPECT_EQ(purse->GetType(), 1);
    EXPECT_EQ(purse->m_Pos.x, kFakePurseX);
    EXPECT_EQ(purse->m_Pos.y, kFakePurseY);
    // Within 300 units of the role it is the role's focus, and within reach of its pick-up: this
    // facade draws no model, so where the purse lies is its place on the map.
    ASSERT_TRUE(FrameUntil([&] { return HasPrefix("OnPlayerEvent.OnPlayerFocused"); }));
    const SLogicVectorBase start = SGetLocalPlayer()->GetNpc()->GetPos();
    ASSERT_TRUE(SSDo("G_PlayerCtrl:PickupObject(7001)"));
    FrameUntil([] { return false; }, 40);
    held->asked = true;
    ASSERT_TRUE(FrameUntil([&] { return m_Scenario->IsFinished() && Has("OnPlayerEvent.OnPickUp"); }))
        << m_Log.GetString();
    EXPECT_FALSE(m_Scenario->HasFailed());
    EXPECT_EQ(purse->m_Picked, 1);
    EXPECT_TRUE(FrameUntil([&] { return SGetLocalPlayer()->GetMoneyInBox() == money + kFakePurseCoins; }));
    EXPECT_EQ(SGetLocalPlayer()->GetNpc()->GetPos().x, start.x);
    EXPECT_EQ(SGetLocalPlayer()->GetNpc()->GetPos().y, start.y);
    // Picked up, it stays a moment for its flight into the bag, and the pick-up asks no more.
    const auto picks = [&] {
        const uint32_t crc = SFakeGameServer::NameCrc("Pick");
        int n = 0;
        for (const SFakeRecord& r : m_Server.GetRecords())
            n += r.m_IsNamedCall && r.m_NameCrc == crc;
        return n;
    };
    held->counted = true;
    // What the client sent before a request it makes now has reached the server once that has.
    const uint32_t probe = SFakeGameServer::NameCrc("ViewCrt");
    ASSERT_TRUE(SSDo("Me:GetCreatureViewer():ReqViewCreatureById(7, 3)")) << m_Log.GetString();
    ASSERT_TRUE(FrameUntil([&] {
        const auto all = m_Server.GetRecords();
        return std::any_of(all.begin(), all.end(),
                           [&](const SFakeRecord& r) { return r.m_IsNamedCall && r.m_NameCrc == probe; });
    })) << m_Log.GetString();
    const int asked = picks();
    EXPECT_FALSE(FrameUntil([&] { return picks() > asked; }, 50));
    EXPECT_GE(objs->FindObjIndexByID(kFakePurseId), 0);
}

// Once the Scarecrow fell, the Archer runs back to his stand at the server's word, and from there
// looses one last shot east; its glow is cast from him at the Scarecrow.
TEST_F(ScenarioClient, TheArcherGoesBackToHisStandAndHisLastShotGlowsAtTheScarecrow)
{
    StartClient();
    Play({"strike", "slay"});
    Enter();
    SNpc* archer = nullptr;
    SNpc* scarecrow = nullptr;
    ASSERT_TRUE(FrameUntil([&] {
        archer = SGetNpcSet()->FindNpcByID(kFakeArcherId);
        scarecrow = SGetNpcSet()->FindNpcByID(kFakeScarecrowId);
        return m_Scenario->IsFinished() && scarecrow && scarecrow->IsDead() && archer;
    })) << m_Log.GetString();
    // His cast ends with the scene's animation, which this facade does not play: he stands as its
    // end would have him.
    archer->GetAction().ForceStand();
    Play({"back"});
    ASSERT_TRUE(FrameUntil([&] { return archer->GetDoing() == NPCDO_RUN; })) << archer->GetDoing();
    ASSERT_TRUE(FrameUntil([&] { return archer->GetDoing() == NPCDO_STAND; })) << archer->GetDoing();
    // The run ends within its last step of the stand.
    EXPECT_NEAR(archer->GetPos().x, kFakeArcherX, 10);
    EXPECT_NEAR(archer->GetPos().y, kFakeStrikeY, 10);
    ASSERT_TRUE(FrameUntil([&] { return m_Scenario->IsFinished(); }));
    Play({"volley"});
    ASSERT_TRUE(FrameUntil([&] { return archer->GetDoing() == NPCDO_SKILL; })) << archer->GetDoing();
    EXPECT_EQ(archer->GetAction().GetCurCmd().m_Param[0], kFakeArcherSkill);
    EXPECT_EQ(archer->GetAction().GetCurCmd().m_Param[1], -2);
    const auto glow = [&]() -> const SPlayEffectDesc* {
        for (const SPlayEffectDesc& e : m_Graphic.m_Effects)
            if (std::string(e.szName) == znvcontent::SampleWorld::kGladeGlow &&
                e.nAttachNode == archer->GetRepresent().GetNodeId())
                return &e;
        return nullptr;
    };
    ASSERT_TRUE(FrameUntil([&] { return glow() != nullptr; })) << m_Log.GetString();
    EXPECT_EQ(glow()->nTargetNode, scarecrow->GetRepresent().GetNodeId());
    ASSERT_TRUE(FrameUntil([&] { return m_Scenario->IsFinished(); }));
    EXPECT_FALSE(m_Scenario->HasFailed());
    EXPECT_EQ(archer->GetDir(), kFakeEast);
    EXPECT_EQ(archer->GetPos().x, kFakeArcherX);
}

// A Lookout the server brings to the meadow's gate by its spawn point alone takes his template,
// level and facing from the map's spawn table, and stands there.
TEST_F(ScenarioClient, ALookoutComesByTheGatesSpawnPointAsTheMapsSpawnTableHasHim)
{
    StartClient();
    Play({"gate"});
    Enter();
    SNpc* lookout = nullptr;
    ASSERT_TRUE(FrameUntil([&] {
        lookout = SGetNpcSet()->FindNpcByID(kFakeLookoutId);
        return m_Scenario->IsFinished() && lookout;
    })) << m_Log.GetString();
    EXPECT_FALSE(m_Scenario->HasFailed());
    EXPECT_EQ(lookout->GetTemplateId(), kFakeLookoutTemplate);
    EXPECT_EQ(lookout->GetLevel(), kFakeLookoutLevel);
    EXPECT_EQ(lookout->GetNumeric(NPC_NUM_SPAWNPOINT), kFakeGateSpawn);
    EXPECT_EQ(lookout->GetDir(), kFakeNorth);
    EXPECT_EQ(lookout->GetPos().x, kFakeGateX);
    EXPECT_EQ(lookout->GetPos().y, kFakeGateY);
    EXPECT_EQ(lookout->GetDoing(), NPCDO_STAND);
    EXPECT_STREQ(lookout->GetName(), "Lookout");
}

// A Dummy the Herald carries is let go where it is when the server says the carrying is done.
TEST_F(ScenarioClient, TheHeraldLetsGoOfTheDummyWhereHeCarriesIt)
{
    StartClient();
    Play({"salute", "carry"});
    Enter();
    SNpc* herald = nullptr;
    SNpc* dummy = nullptr;
    ASSERT_TRUE(FramesUntilTheHeraldCarriesTheDummy(herald, dummy)) << m_Log.GetString();
    Play({"release"});
    ASSERT_TRUE(FrameUntil([&] { return m_Scenario->IsFinished() && dummy->GetDoing() == NPCDO_STAND; }))
        << dummy->GetDoing();
    EXPECT_FALSE(m_Scenario->HasFailed());
    EXPECT_FALSE(dummy->GetAction().IsAttached());
    // Let go by the Herald, who was still drifting in his salute; he goes on without it.
    EXPECT_NEAR(dummy->GetPos().x, herald->GetPos().x, 20);
    EXPECT_NEAR(dummy->GetPos().y, herald->GetPos().y, 20);
    const SLogicVectorBase down = dummy->GetPos();
    FrameUntil([] { return false; }, 20);
    EXPECT_EQ(dummy->GetPos().x, down.x);
    EXPECT_EQ(dummy->GetPos().y, down.y);
}

// The server refuses the role's cast for an obstacle on its way: the player reads why in the
// sample's words, and the scripts hear the code.
TEST_F(ScenarioClient, TheServersRefusalOfTheRolesCastIsTold)
{
    StartClient();
    Play({"refuse"});
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return Has("OnSkillEvent.CastFailed:9"); })) << m_Log.GetString();
    EXPECT_TRUE(HasPrefix("OnPlayerEvent.RuntimeMessage:The way to the target is blocked"));
}

// The Guide's jump at the end of his round: the server places him where his round ended and his
// figure's jump motion lifts him off the ground. (Its hold in the air needs a collision world to
// tell the air from the ground, which this facade lacks; the session checks the landing.)
TEST_F(ScenarioClient, TheGuideJumpsWithHisFiguresJumpMotionWhereHisRoundEnded)
{
    StartClient();
    Play({"npc", "jump"});
    Enter();
    SNpc* guide = nullptr;
    ASSERT_TRUE(FrameUntil([&] {
        guide = SGetNpcSet()->FindNpcByID(kFakeNpcId);
        return guide && guide->GetDoing() == NPCDO_JUMP;
    })) << m_Log.GetString();
    EXPECT_EQ(guide->GetAction().GetMover().GetMotion(), 17);
    EXPECT_EQ(guide->GetPos().x, 3400);
    EXPECT_EQ(guide->GetPos().y, 3200);
    ASSERT_TRUE(FrameUntil([&] { return guide->GetPos().z >= 40; })) << guide->GetPos().z;
    ASSERT_TRUE(FrameUntil([&] { return m_Scenario->IsFinished(); }));
    EXPECT_FALSE(m_Scenario->HasFailed());
}

// The strike's first blow misses: the server's dodge puts the Archer, where he stands, into the
// dodge action with his figure's dodge motion (the sample's first), which plays through its frames
// while the missile flies (its end comes from the scene's animation, which this facade does not play).
TEST_F(ScenarioClient, TheArcherDodgesTheStrikesFirstBlowWithHisFiguresMotion)
{
    StartClient();
    Play({"strike"});
    Enter();
    SNpc* archer = nullptr;
    ASSERT_TRUE(FrameUntil([&] {
        archer = SGetNpcSet()->FindNpcByID(kFakeArcherId);
        return archer && archer->GetDoing() == NPCDO_DODGE;
    })) << m_Log.GetString();
    const SNpcMover& mover = archer->GetAction().GetMover();
    EXPECT_EQ(mover.GetMotion(), 27 + kFakeDodgeDirection);
    EXPECT_EQ(mover.GetFrameCount(), 60);
    EXPECT_EQ(archer->GetPos().x, kFakeArcherX);
    ASSERT_TRUE(FrameUntil([&] { return mover.GetFrame() >= mover.GetFrameCount(); })) << mover.GetFrame();
    EXPECT_EQ(archer->GetDoing(), NPCDO_DODGE);
    ASSERT_TRUE(FrameUntil([&] { return m_Scenario->IsFinished(); }));
    EXPECT_FALSE(m_Scenario->HasFailed());
}

// The server's mark on the struck Scarecrow: a homing missile of the sample's template 2, without
// caster, speed, hits or life of its own, so nothing ends it but the server's end on him.
TEST_F(ScenarioClient, TheServersMarkOnTheScarecrowEndsWhereTheServerEndsIt)
{
    StartClient();
    Play({"strike"});
    Enter();
    SMissle* mark = nullptr;
    ASSERT_TRUE(FrameUntil([&] { return (mark = SGetMissleSet()->FindMissle(kFakeMarkId)) != nullptr; }))
        << m_Log.GetString();
    EXPECT_EQ(mark->GetTemplateId(), kFakeMarkTemplate);
    ASSERT_TRUE(FrameUntil([&] { return m_Scenario->IsFinished(); }));
    EXPECT_FALSE(m_Scenario->HasFailed());
    ASSERT_TRUE(FrameUntil([&] {
        mark = SGetMissleSet()->FindMissle(kFakeMarkId);
        return mark && mark->IsEnded();
    })) << m_Log.GetString();
    EXPECT_EQ(mark->GetState(), 2);
    // Its end hid its head ("MissleHeadShow" with 0; the node between the id and the name).
    const std::string head = "OnSkillEvent.MissleHeadShow:" + std::to_string(kFakeMarkId) + ":", tail = ":Mark:0";
    const auto events = EventList();
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [&](const std::string& e) {
        return e.compare(0, head.size(), head) == 0 && e.size() > tail.size() &&
               e.compare(e.size() - tail.size(), tail.size(), tail) == 0;
    })) << m_Log.GetString();
}

namespace {

// The node the facade's camera looks at: a camera focus on a node turns the view to it whatever
// the view focus; without one the view follows the view focus node.
int32_t CameraTarget(const unittest::CallLog& calls)
{
    int32_t view = -1;
    int32_t focus = -1;
    for (const std::string& c : calls) {
        if (c.compare(0, 13, "SetViewFocus(") == 0)
            view = std::stoi(c.substr(13));
        else if (c.compare(0, 18, "SetCameraFocus(1,(") == 0)
            focus = std::stoi(c.substr(18));
        else if (c.compare(0, 15, "SetCameraFocus(") == 0)
            focus = -1;
    }
    return focus != -1 ? focus : view;
}

// The last place the facade was given for a scene node.
std::string FacadeNodePos(const unittest::CallLog& calls, int32_t node)
{
    const std::string pos = "SetSceneNodePos(" + std::to_string(node) + ",";
    std::string last;
    for (const std::string& c : calls)
        if (c.compare(0, pos.size(), pos) == 0)
            last = c;
    return last;
}

}  // namespace

// The fight's camera looks at the fight's focus character, put over the fight's centre between
// the fighters, and once the fight scene is left it looks at the role's character again.
TEST_F(ScenarioClient, TheCameraLooksAtTheFightAndComesBackToTheRole)
{
    SCombatMgr* fight = EnterThePlayingFight();
    ASSERT_NE(fight, nullptr);
    SCombatMgr& combat = *fight;
    SNpc* focus = combat.GetCombatFocuse();
    ASSERT_NE(focus, nullptr);
    const int32_t focusNode = focus->GetRepresent().GetMesh().GetNode();
    ASSERT_NE(focusNode, -1);
    EXPECT_EQ(CameraTarget(m_Calls), focusNode);
    // The centre raised by 100.
    EXPECT_EQ(FacadeNodePos(m_Calls, focusNode), unittest::Call("SetSceneNodePos", focusNode, 3200, 3600, 100));
    // Left before any cast (whose cut-scene moves the camera too): the camera follows the role
    // again and nothing turns it to the focus character left standing there.
    combat.Stop();
    ASSERT_NE(SGetLocalPlayerNpc(), nullptr);
    const int32_t roleNode = SGetLocalPlayerNpc()->GetRepresent().GetMesh().GetNode();
    ASSERT_NE(roleNode, -1);
    EXPECT_EQ(CameraTarget(m_Calls), roleNode);
}

namespace {

// The last visibility the facade was given for a scene node: 1 shown, 0 hidden, -1 never set; -2
// once the facade destroyed it (the recording facade never hands a node id out twice).
int FacadeNodeState(const unittest::CallLog& calls, int32_t node)
{
    const std::string visible = "SetSceneNodeVisible(" + std::to_string(node) + ",";
    int state = -1;
    for (const std::string& c : calls) {
        if (c == unittest::Call("DestroySceneNode", node))
            return -2;
        if (c.compare(0, visible.size(), visible) == 0)
            state = c[visible.size()] == '1' ? 1 : 0;
    }
    return state;
}

}  // namespace

// The server's cut-scene as the sample interface plays it (on the client map, stopped at once,
// its end told back; the sample movie builds no scene), then both faults: after each re-entry the
// role's character and the Guide are still on the facade and shown.
TEST_F(ScenarioClient, TheCharactersAreShownAfterTheCutSceneAndTheReentries)
{
    znvtest::WriteFile(m_Dir / "scripts/s2crpc.lua",
                       "S2C = {}\n"
                       "S2C[1] = function(movie)\n"
                       "  Events[#Events + 1] = 'S2C.PlayMovie:' .. tostring(movie)\n"
                       "  -- Movie 1, the sample's movie that builds no scene.\n"
                       "  local map = SGetMapSet():GetClientMap()\n"
                       "  map:PlaySceneMovie(1) map:StopSceneMovie()\n"
                       "  SCallSvrET('ReqStopMovie')\n"
                       "end\n");
    StartClient();
    Play({"npc", "movie", "fault"});
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return Has("S2C.PlayMovie:" + std::to_string(kFakeMovieId)); })) << m_Log.GetString();
    SNpc* guide = SGetNpcSet()->FindNpcByID(kFakeNpcId);
    ASSERT_NE(guide, nullptr);
    const int32_t guideNode = guide->GetRepresent().GetNodeId();
    ASSERT_GE(guideNode, 0);
    // The movie's end gives the world back once the player control's delayed scene request ran.
    EXPECT_TRUE(FrameUntil([&] { return FacadeNodeState(m_Calls, guideNode) == 1; })) << FacadeNodeState(m_Calls, guideNode);
    EXPECT_EQ(SGetMovieSceneMgr()->IsProcess(), 0);

    ASSERT_TRUE(FrameUntil([&] { return m_Scenario->IsFinished(); })) << m_Log.GetString();
    EXPECT_FALSE(m_Scenario->HasFailed());
    ASSERT_TRUE(FrameUntil([&] { return Count("OnCoreEvent.StartGame") == 3; }))
        << Count("OnCoreEvent.StartGame") << " starts\n" << m_Log.GetString();
    // A few frames past the last entry, for the requests it queued.
    FrameUntil([] { return false; }, 150);
    SNpc* me = SGetLocalPlayerNpc();
    ASSERT_NE(me, nullptr);
    const int32_t node = me->GetRepresent().GetNodeId();
    ASSERT_GE(node, 0) << "the role's character has a model on the facade";
    EXPECT_TRUE(me->GetRepresent().IsShown());
    EXPECT_EQ(FacadeNodeState(m_Calls, node), 1);
    // His figure keeps the calm face the sample's common figure settings name.
    const std::string face = std::to_string(node) + ":" + znvcontent::SampleWorld::kFace;
    EXPECT_NE(std::find(m_Graphic.m_DefaultFaces.begin(), m_Graphic.m_DefaultFaces.end(), face),
              m_Graphic.m_DefaultFaces.end());
    guide = SGetNpcSet()->FindNpcByID(kFakeNpcId);
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->GetRepresent().IsShown());
    EXPECT_EQ(FacadeNodeState(m_Calls, guide->GetRepresent().GetNodeId()), 1);
    EXPECT_FALSE(Has("OnLoginEvent.ExitGame"));
}

// The sample's cut-scene, ordered by the server, through the player's movie part: its script builds
// every role, it waits at the Guide's question (the movie dialogue's first line), the answer lets it
// play to its own end, which tells the server, and the role's line then closes the dialogue.
TEST_F(ScenarioClient, TheSampleCutScenePlaysToItsEndAndItsDialogueIsAnswered)
{
    znvtest::WriteFile(m_Dir / "scripts/s2crpc.lua",
                       "S2C = {}\n"
                       "S2C[1] = function(movie) SGetLocalPlayer():PlayMovie(movie) end\n"
                       "function SessionMovieDialogEnd() Events[#Events + 1] = 'DialogEnd' end\n");
    StartClient();
    Play({"movie", "await NtyStopMvDlg"});
    Enter();
    SMovieSceneMgr* movies = SGetMovieSceneMgr();
    ASSERT_NE(movies, nullptr);
    ASSERT_TRUE(FrameUntil([&] { return movies->IsInputWaiting() != 0; })) << m_Log.GetString();
    EXPECT_EQ(movies->GetCurProcessMovieId(), static_cast<int32_t>(kFakeMovieId));
    EXPECT_EQ(movies->GetCurFrame(), 60u);
    EXPECT_EQ(movies->GetEndFrame(), 105u);
    for (const char* role : {"Wide", "Near", "Director", "Hero", "Guide", "Spark", "Music", "Subtitle", "Card", "Pace", "GlobalScript"})
        EXPECT_NE(movies->FindRole(role), nullptr) << role;
    ASSERT_NE(movies->FindNpcRole("Guide"), nullptr);
    EXPECT_EQ(movies->FindNpcRole("Guide")->GetPos().x, 3300);
    EXPECT_TRUE(Has("OnPlayerEvent.SceneSetText:The Guide comes down the meadow."));
    EXPECT_TRUE(Has("OnPlayerEvent.OnShowNpcDlg:5:Did you see the light over the brazier?"));
    // Held, the film stays at its frame however long the player takes.
    FrameUntil([] { return false; }, 300);
    EXPECT_EQ(movies->GetCurFrame(), 60u);
    EXPECT_FALSE(Said("scenario: step 1 got"));

    const auto seeks = [&] { return std::count(m_Calls.begin(), m_Calls.end(), std::string("SeekCamera(550)")); };
    EXPECT_EQ(seeks(), 0);
    ASSERT_TRUE(SSDo("MovieDialogMgr:GotoNextMovieDialog() MovieMgr:OnUserInput()"));
    EXPECT_TRUE(Has("OnPlayerEvent.OnShowNpcDlg:0:I saw it. Let us go on."));
    // On the frame after the question the near camera is seeked to the film's frame: its glide from
    // its key frame at 50 seeked on by the 11 frames since (550 ms), once.
    ASSERT_TRUE(FrameUntil([&] { return movies->GetCurFrame() > 61; })) << m_Log.GetString();
    EXPECT_TRUE(SSDo("assert(MovieEnv.Seen.InStep == 61 and MovieEnv.Seen.Near == 50)")) << m_Log.GetString();
    EXPECT_EQ(seeks(), 1);
    ASSERT_TRUE(FrameUntil([&] { return movies->IsProcess() == 0; })) << m_Log.GetString();
    EXPECT_TRUE(Has("OnPlayerEvent.EndMovie:0:" + std::to_string(kFakeMovieId)));
    ASSERT_TRUE(FrameUntil([&] { return Said("scenario: step 1 got"); })) << m_Log.GetString();
    EXPECT_FALSE(Has("DialogEnd"));

    ASSERT_TRUE(SSDo("MovieDialogMgr:GotoNextMovieDialog()"));
    EXPECT_TRUE(Has("OnPlayerEvent.OnNpcDlgStop"));
    EXPECT_TRUE(Has("DialogEnd"));
    ASSERT_TRUE(FrameUntil([&] { return m_Scenario->IsFinished(); })) << m_Log.GetString();
    EXPECT_FALSE(m_Scenario->HasFailed());

    // The title card's course on the engine's image unit: its first key frame's fragment faded it in
    // over a second, its second one's fragment (the second track) spread it over the screen as it
    // faded out, and the way back that the film took out of the card's course never came.
    EXPECT_TRUE(SSDo("assert(MovieEnv.Seen.Card == 20 and MovieEnv.Seen.CardCover == 70)")) << m_Log.GetString();
    EXPECT_TRUE(SSDo("assert(MovieEnv.CardBackTaken == 1 and MovieEnv.Seen.CardBack == nil)")) << m_Log.GetString();
    std::vector<std::string> card;
    std::string unit;
    int images = 0;
    for (const std::string& call : m_Calls) {
        if (call.rfind("CreateImageUnit(", 0) == 0) {
            // The recording facade hands out image ids in sequence from 7.
            if (call == "CreateImageUnit(n_znv_logo)" && unit.empty())
                unit = std::to_string(7 + images);
            ++images;
        } else if (!unit.empty() && (call.rfind("ChangeImageUnitAlpha(" + unit + ",", 0) == 0 ||
                                   call.rfind("SetImageUnitType(" + unit + ",", 0) == 0 || call.rfind("DestoryImageUnit(" + unit, 0) == 0))
            card.push_back(call);
    }
    EXPECT_EQ(card, (std::vector<std::string>{"ChangeImageUnitAlpha(" + unit + ",1,1000)", "ChangeImageUnitAlpha(" + unit + ",0,1050)",
                                              "SetImageUnitType(" + unit + ",1)", "DestoryImageUnit(" + unit + ")"}));

    // The seal's course: an ember that sweeps up on a curve to the middle over the 20 frames of its
    // first key frame (1050 ms) as it grows; at frame 45 its picture became the logo where its
    // course stood (a new unit set to the key frame of frame 40 and seeked 5 frames, 250 ms, into
    // it), the life of its first key frame shown again; at frame 85 it was put away.
    EXPECT_TRUE(SSDo("assert(MovieEnv.SealTurned == 1 and MovieEnv.Seen.SealTurn == 45)")) << m_Log.GetString();
    EXPECT_TRUE(SSDo("local l = MovieEnv.Seen.SealLife assert(#l == 2 and l[1] == 20 and l[2] == 45)")) << m_Log.GetString();
    EXPECT_TRUE(SSDo("assert(MovieEnv.Seen.SealAway == 85)")) << m_Log.GetString();
    std::string ember, logo;
    std::vector<std::string> seal;
    images = 0;
    for (const std::string& call : m_Calls) {
        const bool create = call.rfind("CreateImageUnit(", 0) == 0;
        const std::string id = std::to_string(7 + images);
        if (create) ++images;
        if (create && call == "CreateImageUnit(ember_dot)" && ember.empty()) {
            ember = id;
            seal.push_back("ember " + call);
        } else if (create && !ember.empty() && logo.empty() && seal.back() == "ember DestoryImageUnit(" + ember + ")") {
            logo = id;
            seal.push_back("logo " + call);
        } else if (!ember.empty() && logo.empty() && call.find("(" + ember + ",") != std::string::npos &&
                   call.rfind("Change", 0) == 0) {
            seal.push_back("ember " + call);
        } else if (!ember.empty() && logo.empty() && call == "DestoryImageUnit(" + ember + ")") {
            seal.push_back("ember " + call);
        } else if (!logo.empty() && (call.rfind("SetImageUnitPos(" + logo + ",", 0) == 0 ||
                                     call.rfind("SeekImageUnitImage(" + logo + ",", 0) == 0 ||
                                     call.rfind("SetImageUnitAlpha(" + logo + ",", 0) == 0)) {
            seal.push_back("logo " + call);
        }
    }
    EXPECT_EQ(seal, (std::vector<std::string>{
                        "ember CreateImageUnit(ember_dot)", "ember ChangeImageUnitPos(" + ember + ",800,450,0,1050,1)",
                        "ember ChangeImageUnitScale(" + ember + ",1,1,1050)", "ember DestoryImageUnit(" + ember + ")",
                        "logo CreateImageUnit(n_znv_logo)", "logo SetImageUnitPos(" + logo + ",800,450,0,0)",
                        "logo SetImageUnitAlpha(" + logo + ",1)", "logo SeekImageUnitImage(" + logo + ",250)",
                        "logo SetImageUnitPos(" + logo + ",800,450,0,0)", "logo SetImageUnitAlpha(" + logo + ",1)",
                        "logo SetImageUnitAlpha(" + logo + ",0)"}));
}

// The sample's login movie on the start screen: the meadow with the three marks where the role
// screen stands the roles, held so the screen can rest; the role screen then builds the role's
// figure at the first mark and moves the held movie to its start frame.
TEST_F(ScenarioClient, TheRoleScreenStandsTheRoleAtTheLoginMoviesFirstMark)
{
    StartClient();
    Play({});
    ASSERT_TRUE(SSDo("LoginMgr:ShowStartBackScence()"));
    SMovieSceneMgr* movies = SGetMovieSceneMgr();
    ASSERT_NE(movies, nullptr);
    EXPECT_EQ(movies->GetCurProcessMovieId(), 2);
    for (const char* mark : {"RoleStand0", "RoleStand1", "RoleStand2"})
        EXPECT_NE(movies->FindNpcRole(mark), nullptr) << mark;
    ASSERT_TRUE(FrameUntil([&] { return movies->IsInputWaiting() != 0; })) << m_Log.GetString();
    EXPECT_EQ(movies->GetCurFrame(), 5u);
    EXPECT_FALSE(HasPrefix("OnLoginEvent.OnRoleNodeCret:"));

    ASSERT_NO_FATAL_FAILURE(LogIn());
    EXPECT_TRUE(HasPrefix("OnLoginEvent.OnRoleNodeCret:"));
    EXPECT_TRUE(HasPrefix("OnLoginEvent.OnSelRole:"));
    EXPECT_EQ(movies->GetCurProcessMovieId(), 2);
}

// The login view sees the three marks side by side: seen from the view's eye, each mark stands
// clear of the next by a figure's breadth with the lamp on its arm (the character is 60 units
// across, the lamp hangs about 50 beyond its side) and some ground, measured across the view at
// the nearer mark's depth. Two roles listed stood in each other before.
TEST_F(ScenarioClient, TheLoginViewSeesTheRoleScreensMarksApart)
{
    StartClient();
    Play({});
    ASSERT_TRUE(SSDo("LoginMgr:ShowStartBackScence()"));
    SMovieSceneMgr* movies = SGetMovieSceneMgr();
    ASSERT_NE(movies, nullptr);
    ASSERT_TRUE(FrameUntil([&] { return movies->IsInputWaiting() != 0; })) << m_Log.GetString();
    SMovieRole* view = movies->FindRole("LoginView");
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(view->GetKeyFrames().empty());
    const int32_t* eye = view->GetKeyFrames().begin()->second.m_Pos;
    struct Seen {
        double across, depth;
    };
    std::vector<Seen> marks;
    for (const char* mark : {"RoleStand0", "RoleStand1", "RoleStand2"}) {
        SNpc* npc = movies->FindNpcRole(mark);
        ASSERT_NE(npc, nullptr) << mark;
        // The view looks along +y.
        marks.push_back({double(npc->GetPos().x - eye[0]), double(npc->GetPos().y - eye[1])});
        ASSERT_GT(marks.back().depth, 0) << mark << " stands behind the view";
    }
    constexpr double kApart = 110;
    for (size_t k = 0; k + 1 < marks.size(); ++k) {
        const Seen& a = marks[k];
        const Seen& b = marks[k + 1];
        const double depth = std::min(a.depth, b.depth);
        const double apart = std::fabs(a.across / a.depth - b.across / b.depth) * depth;
        EXPECT_GE(apart, kApart) << "marks " << k << " and " << k + 1;
    }
}

// A role made on the role screen, as the sample's creation makes it: a calling first, a name the
// server has not seen (whatever its case), and the client goes straight into the game as the new
// role, with the game's interface shown; the server lists it beside the Hero at level 1.
TEST_F(ScenarioClient, ANewRoleGoesStraightIntoTheGameAsItself)
{
    StartClient();
    Play({});
    ASSERT_NO_FATAL_FAILURE(LogIn());
    ASSERT_TRUE(SSDo("LoginMgr:PrepareCreateRole()"));
    EXPECT_TRUE(Has("OnLoginEvent.OnCreateRoleShow"));
    ASSERT_TRUE(SSDo("LoginMgr:CreateRole('Cara')"));  // no calling chosen: nothing is asked
    ASSERT_TRUE(SSDo("LoginMgr:ShowNewRole(2)"));
    EXPECT_TRUE(Has("OnLoginEvent.OnNewRoleSel:2"));
    ASSERT_TRUE(SSDo("LoginMgr:CreateRole('hero')"));
    ASSERT_TRUE(FrameUntil([&] { return Has("OnLoginEvent.CreateRoleRet:8"); })) << m_Log.GetString();
    EXPECT_EQ(LoginRecords(1), 1);

    ASSERT_TRUE(SSDo("LoginMgr:CreateRole('Cara')"));
    ASSERT_TRUE(FrameUntil([&] { return Has("MainUI.Show") && Has("OnCoreEvent.StartGame"); })) << m_Log.GetString();
    EXPECT_TRUE(Has("OnLoginEvent.CreateRoleRet:1"));
    SNpc* me = SGetLocalPlayerNpc();
    ASSERT_NE(me, nullptr);
    EXPECT_STREQ(me->GetName(), "Cara");
    const std::vector<SFakeListedRole> roles = m_World.GetListedRoles();
    ASSERT_EQ(roles.size(), 2u);
    EXPECT_EQ(roles[1].m_Name, "Cara");
    EXPECT_EQ(roles[1].m_Prof, 2);
    EXPECT_EQ(roles[1].m_Level, 1);
    EXPECT_EQ(roles[0].m_Level, 10);
}

// A role's entry with the server's first-login flag (a role just made on the role screen, of the
// third calling) or without it (the listed Hero, of the first): the role plays as its calling,
// in its calling's player template, and the end of its calling's introduction film (137 for the
// third, 135 for the first), run on the test clock, welcomes only the new role, once, before the
// film's end is told, with the sound configured as audio 8 played at the role.
class ScenarioClientIntro : public ScenarioClient, public ::testing::WithParamInterface<bool> {};

TEST_P(ScenarioClientIntro, TheIntroductionFilmWelcomesOnlyARoleAtItsFirstEntry)
{
    const bool made = GetParam();
    unittest::RecordingAudio audio;
    StartClient(&audio);
    Play({});
    if (made) {
        ASSERT_NO_FATAL_FAILURE(LogIn());
        ASSERT_TRUE(SSDo("LoginMgr:PrepareCreateRole()"));
        ASSERT_TRUE(SSDo("LoginMgr:ShowNewRole(2)"));
        ASSERT_TRUE(SSDo("LoginMgr:CreateRole('Cara')"));
        ASSERT_TRUE(FrameUntil([&] { return Has("OnCoreEvent.StartGame"); })) << m_Log.GetString();
    } else {
        ASSERT_NO_FATAL_FAILURE(Enter());
    }
    SPlayer* me = SGetLocalPlayer();
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->IsFirstLogin(), made);
    EXPECT_EQ(me->GetProf(), made ? 2 : 0);
    SNpc* npc = SGetLocalPlayerNpc();
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(npc->GetTemplateId(), made ? 6 : 1);
    EXPECT_EQ(npc->GetProfession(), made ? 2 : 0);
    EXPECT_EQ(npc->GetType(), NPC_TYPE_PLAYER) << "a player's character, walked by no AI";
    EXPECT_EQ(npc->GetAI().GetAIType(), 0u);
    const int32_t intro = made ? 137 : 135;
    const std::string play = "assert(SGetLocalPlayer():PlayMovie(" + std::to_string(intro) + ") == 1)";
    ASSERT_TRUE(SSDo(play.c_str())) << m_Log.GetString();
    ASSERT_EQ(SGetMovieSceneMgr()->GetCurProcessMovieId(), intro) << m_Log.GetString();
    // While it runs, a configured sound plays only when forced.
    const auto chimes = [&] {
        return std::count_if(audio.m_Log.begin(), audio.m_Log.end(),
                             [](const std::string& c) { return c.find("audio/task.ogg") != std::string::npos; });
    };
    ASSERT_TRUE(SSDo("G_PlayerCtrl:PlayAudio(1)"));
    EXPECT_EQ(chimes(), 0) << "unforced, during the film";
    ASSERT_TRUE(SSDo("G_PlayerCtrl:PlayAudio(1, 0, 1)"));
    EXPECT_EQ(chimes(), 1) << "forced, during the film";
    // The film runs its frames and ends by itself.
    const std::string ended = "OnPlayerEvent.EndMovie:0:" + std::to_string(intro);
    ASSERT_TRUE(FrameUntil([&] { return Has(ended); })) << m_Log.GetString();
    const std::vector<std::string> events = EventList();
    const auto welcome = std::find(events.begin(), events.end(), "OnPlayerEvent.NewMovieEnd");
    EXPECT_EQ(Count("OnPlayerEvent.NewMovieEnd"), made ? 1 : 0);
    if (made) {
        EXPECT_LT(welcome - events.begin(), std::find(events.begin(), events.end(), ended) - events.begin())
            << "the welcome before the film's end";
    }
    const auto sounds = std::count_if(audio.m_Log.begin(), audio.m_Log.end(),
                                      [](const std::string& c) { return c.find("audio/welcome.ogg") != std::string::npos; });
    EXPECT_EQ(sounds, made ? 1 : 0) << "the welcome sound";
    if (made) {
        const int32_t node = SGetLocalPlayerNpc()->GetRepresent().GetNodeId();
        EXPECT_NE(std::find(audio.m_Log.begin(), audio.m_Log.end(),
                            unittest::Call("PlayNodeSound", "audio/welcome.ogg", 1.0f, false, node, 1, 2u)),
                  audio.m_Log.end())
            << "the welcome at the role's node " << node;
    }
}

INSTANTIATE_TEST_SUITE_P(MadeOrListed, ScenarioClientIntro, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "ARoleJustMade" : "TheListedHero";
                         });

// A role deleted on the role screen, with the account's password: the server takes it once and
// lists it again with its deletion pending, which the role's text tells; asked again, the client
// itself refuses, and a role the account does not hold is never asked for. The link stays and the
// role can still be played until it goes.
TEST_F(ScenarioClient, ADeletedRoleStaysListedUntilItGoes)
{
    StartClient();
    Play({});
    ASSERT_TRUE(SSDo("LoginMgr:ShowStartBackScence()"));
    ASSERT_NO_FATAL_FAILURE(LogIn());
    const auto figures = [&] {
        int n = 0;
        for (const std::string& e : EventList())
            n += e.compare(0, 28, "OnLoginEvent.OnRoleNodeCret:") == 0;
        return n;
    };
    const int shown = figures();
    EXPECT_GE(shown, 1);
    SClientLoginMgr* login = SGetClientLoginMgr();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(SSDo("LoginMgr:DelRole('Nobody', 'pw-Secret')"));
    ASSERT_TRUE(SSDo("LoginMgr:DelRole('Hero', 'pw-Secret')"));
    ASSERT_TRUE(FrameUntil([&] { return Has("OnLoginEvent.DelRoleRet:1"); })) << m_Log.GetString();
    ASSERT_TRUE(FrameUntil([&] {
        const SClientRoleInfo* hero = login->GetRoleInfo(0);
        return hero && hero->Valid && hero->DestroyTime[0];
    })) << m_Log.GetString();
    EXPECT_STREQ(login->GetRoleInfo(0)->RoleName, "Hero");
    EXPECT_STREQ(login->GetRoleInfo(0)->DestroyTime, "7 days left");
    EXPECT_GT(figures(), shown);  // the role stood again, with its new text
    EXPECT_EQ(LoginRecords(2), 1);
    const std::vector<SFakeListedRole> roles = m_World.GetListedRoles();
    ASSERT_EQ(roles.size(), 1u);
    EXPECT_EQ(roles[0].m_DestroySeconds, kFakeDeleteDelay);

    ASSERT_TRUE(SSDo("LoginMgr:DelRole('Hero', 'pw-Secret')"));
    EXPECT_TRUE(Has("OnLoginEvent.DelRoleRet:9"));
    ASSERT_TRUE(SSDo("LoginMgr:SelectRole('Hero')"));
    ASSERT_TRUE(FrameUntil([&] { return Has("MainUI.Show") && Has("OnCoreEvent.StartGame"); })) << m_Log.GetString();
    EXPECT_EQ(LoginRecords(2), 1);
    EXPECT_FALSE(HasPrefix("OnCoreEvent.Disconnect"));
}

// A role renamed on the role screen: a name another role holds (whatever its case) is refused and
// nothing changes; a free one comes back in the list, after which the client is told the renaming
// is done, and the role plays under its new name.
TEST_F(ScenarioClient, ARenamedRolePlaysUnderItsNewName)
{
    StartClient();
    Play({});
    ASSERT_NO_FATAL_FAILURE(LogIn());
    SClientLoginMgr* login = SGetClientLoginMgr();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(SSDo("LoginMgr:Rename(3, 'Rowan')"));  // no such role: nothing is asked
    ASSERT_TRUE(SSDo("LoginMgr:Rename(0, 'hero')"));
    ASSERT_TRUE(FrameUntil([&] { return LoginRecords(5) == 1; }));
    // The refusal ends the rename it answers: the next is asked once it came, as a player asks
    // again after reading it.
    ASSERT_TRUE(FrameUntil([&] { return HasPrefix("OnPlayerEvent.ErrorMessage"); })) << m_Log.GetString();
    ASSERT_TRUE(SSDo("LoginMgr:Rename(0, 'Rowan')"));
    ASSERT_TRUE(FrameUntil([&] { return Has("OnLoginEvent.OnRenameDone"); })) << m_Log.GetString();
    EXPECT_EQ(LoginRecords(5), 2);
    EXPECT_EQ(Count("OnLoginEvent.OnRenameDone"), 1);
    EXPECT_STREQ(login->GetRoleInfo(0)->RoleName, "Rowan");
    EXPECT_EQ(m_World.GetRole(), "Rowan");

    ASSERT_TRUE(SSDo("LoginMgr:SelectRole('Rowan')"));
    ASSERT_TRUE(FrameUntil([&] { return Has("MainUI.Show") && Has("OnCoreEvent.StartGame"); })) << m_Log.GetString();
    SNpc* me = SGetLocalPlayerNpc();
    ASSERT_NE(me, nullptr);
    EXPECT_STREQ(me->GetName(), "Rowan");
}

// The player's own operations and local control's methods on the running client: results,
// argument errors and nil selves, and the transfer request reaching the server.
TEST_F(ScenarioClient, ScriptsReachThePlayerAndLocalControl)
{
    StartClient();
    Play({"level"});
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return SGetLocalPlayerNpc() && SGetLocalPlayerNpc()->GetLevel() == kFakeLevelGained; }))
        << m_Log.GetString();
    ASSERT_TRUE(FrameUntil([&] { return SGetLocalPlayer()->GetExp() == 12000; })) << m_Log.GetString();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {
        {"level, name and experience", "return Me:GetLevel(), Me:GetName(), Me:GetExp(), Me:GetIndex()", "11,Hero,12000,0",
         nullptr},
        {"truth values are numbers", "return Me:IsInTeam(), Me:ChkFlags(0), Me:CanLevelUp()", "0,0,0", nullptr},
        {"attribute kinds outside 0..23", "return Me:GetSyncAttr(-1), Me:GetSyncAttr(24)", "0,0", nullptr},
        {"IB adds up", "return Me:GetAvalebleIB() == Me:GetIB() + Me:GetBindIB()", "true", nullptr},
        {"parts", "return Me:GetExpMan() ~= nil, Me:GetReward() ~= nil, Me:GetIBProvider() ~= nil", "true,true,true",
         nullptr},
        {"negative money is refused", "return Me:Pay(-1), Me:Earn(-5)", "0,0", nullptr},
        {"the role's character", "local n = Me:GetNpc() local p = n:GetPos()\n"
                                 "return n:GetName(), n:GetLevel(), p.x, p.y, n:IsDead(), n:GetTaskVersion()",
         "Hero,11,3200,3200,0,-1", nullptr},
        {"its player is Me", "return Me:GetNpc():GetRltPlayer() == Me, Me:GetNpc():GetCurCombatTarget()", "true,nil",
         nullptr},
        {"no target yet", "return Me:GetNpc():GetTargetNpc()", "nil", nullptr},
        {"bit helpers", "return G_PlayerCtrl:BitAnd(6, 3), G_PlayerCtrl:BitOr(4, 1), G_PlayerCtrl:BitNot(0),\n"
                        "G_PlayerCtrl:BitShiftLeft(1, 32), G_PlayerCtrl:BitShiftRight(-1, 28)",
         "2,5,-1,0,15", nullptr},
        {"control at rest", "return G_PlayerCtrl:IsAutoPathing(), G_PlayerCtrl:GetCtrlStyle(), G_PlayerCtrl:RClickScreen(),\n"
                            "G_PlayerCtrl:GetCurCameraYawMax(), G_PlayerCtrl:GetCurCameraPitchMin()",
         "0,0,0,5461,-9102", nullptr},
        {"inputs left to other roads", "G_PlayerCtrl:TouchDown(1, 2) G_PlayerCtrl:Catch() G_PlayerCtrl:FreshDisplaySettings()\n"
                                       "return G_PlayerCtrl:CancelCurSkill()",
         "0", nullptr},
        {"nil self of the player", "SPlayer.GetLevel(nil)", nullptr, "invalid 'self' in function 'GetLevel'"},
        {"nil self of local control", "SClientPlayerCtrMgr.TouchClick(nil, 1, 2)", nullptr,
         "invalid 'self' in function 'TouchClick'"},
        {"nil self of a character", "SNpc.GetPos(nil)", nullptr, "invalid 'self' in function 'GetPos'"},
        {"a text that is no number", "Me:GetSyncAttr('x')", nullptr, "error in function 'GetSyncAttr'."},
        {"an argument too many", "G_PlayerCtrl:FollowNpc(1, 2)", nullptr, "error in function 'FollowNpc'."},
        {"control is not a player", "SPlayer.GetLevel(G_PlayerCtrl)", nullptr, "error in function 'GetLevel'."},
        {"a character is not a player", "SPlayer.PlayMovie(Me:GetNpc(), 1)", nullptr, "error in function 'PlayMovie'."},
    });
    // A transfer to the map the role stands on is not asked for; another map is, reliably.
    const uint32_t trans = SFakeGameServer::NameCrc("ReqTrans");
    auto transfers = [&] {
        std::vector<std::string> out;
        for (const SFakeRecord& r : m_Server.GetRecords())
            if (r.m_IsNamedCall && r.m_NameCrc == trans && r.m_ArgsOk)
                out.push_back(r.m_Args.size() == 2 ? r.m_Args[0] + "," + r.m_Args[1] : "?");
        return out;
    };
    ASSERT_TRUE(SSDo("Me:ReqTrans(1) Me:ReqTrans(2)"));
    ASSERT_TRUE(FrameUntil([&] { return !transfers().empty(); })) << m_Log.GetString();
    EXPECT_EQ(transfers(), std::vector<std::string>{"u:2,i:0"});
    EXPECT_NE(SGetLocalPlayer()->GetTransTime(), 0u);
}

// A script asks to view another player's companion creature, by the player's id, by the player's
// name and by the creature's own id: each request reaches the server with its values.
TEST_F(ScenarioClient, ScriptsAskToViewAnotherPlayersCreature)
{
    StartClient();
    Enter();
    ASSERT_TRUE(SSDo("local v = Me:GetCreatureViewer()\n"
                     "v:ReqViewCreatureById(7, 3) v:ReqViewCreatureByName('Bob', 4) v:ReqViewCreatureByUUID('c-17', 'look')"))
        << m_Log.GetString();
    const auto asked = [&](const char* name) {
        std::vector<std::string> out;
        for (const SFakeRecord& r : m_Server.GetRecords())
            if (r.m_IsNamedCall && r.m_ArgsOk && r.m_NameCrc == SFakeGameServer::NameCrc(name))
                for (const std::string& a : r.m_Args)
                    out.push_back(a);
        return out;
    };
    ASSERT_TRUE(FrameUntil([&] { return !asked("ViewCrtU").empty(); })) << m_Log.GetString();
    EXPECT_EQ(asked("ViewCrt"), (std::vector<std::string>{"u:7", "u:3"}));
    EXPECT_EQ(asked("ViewCrtN"), (std::vector<std::string>{"s:Bob", "u:4"}));
    EXPECT_EQ(asked("ViewCrtU"), (std::vector<std::string>{"s:c-17", "s:look"}));
}

// The touch road through local control: a tap on a character reports it to the scripts, which
// make it the role's target; a press held on the ground runs the role toward the finger.
TEST_F(ScenarioClient, TapsPickCharactersAndAHeldPressRunsTheRole)
{
    ASSERT_NO_FATAL_FAILURE(EnterWithTheGuide());
    SNpc* guide = SGetNpcSet()->FindNpcByID(kFakeNpcId);
    SNpc* me = SGetLocalPlayerNpc();
    ASSERT_NE(me, nullptr);
    ASSERT_TRUE(SSDo("function OnPlayerEvent.RayPickResult(kind, npc)\n"
                     "  Events[#Events + 1] = 'RayPickResult:' .. kind .. ':' .. (npc and npc:GetName() or '')\n"
                     "  if npc then Me:GetNpc():SetTargetNpc(npc) end\n"
                     "end\n"
                     "function OnPlayerEvent.OnFetchScreenPos() return 500, 400 end"));

    // A tap on the Guide: the pick reaches the script, which targets him.
    m_Graphic.m_HasPickHit = true;
    m_Graphic.m_PickHit = SPickResult{0, guide->GetPos(), guide->GetRepresent().GetNodeId()};
    ASSERT_TRUE(SSDo("G_PlayerCtrl:EnablePick(1) G_PlayerCtrl:TouchClick(300, 200)"));
    EXPECT_TRUE(Has("RayPickResult:1:Guide"));
    EXPECT_EQ(me->GetTargetNpc(), guide);
    // A tap on the grass: ground, and the target stays.
    m_Graphic.m_PickHit = SPickResult{1, {3200, 3700, 0}, -1};
    ASSERT_TRUE(SSDo("G_PlayerCtrl:TouchClick(500, 400)"));
    EXPECT_TRUE(Has("RayPickResult:2:"));

    // A press held past three seconds runs the role toward the ground under the finger, and the
    // run goes on once the finger lifts.
    ASSERT_TRUE(SSDo("G_PlayerCtrl:LClickScreen(500, 400, 1)"));
    ASSERT_TRUE(FrameUntil([&] { return SGetClientPlayerCtrMgr()->IsHoldMove(); })) << m_Log.GetString();
    ASSERT_TRUE(FrameUntil([&] { return me->GetDoing() == NPCDO_RUN; })) << me->GetDoing();
    ASSERT_TRUE(SSDo("G_PlayerCtrl:LClickScreen(500, 400, 0) G_PlayerCtrl:LReleaseScreen(500, 400)"));
    EXPECT_FALSE(SGetClientPlayerCtrMgr()->IsHoldMove());
    EXPECT_EQ(me->GetDoing(), NPCDO_RUN);
    m_Graphic.m_HasPickHit = false;
}

// The sample interface's touches on the world (its Ctrl, as the UI manager calls it): a finger's
// tap on the Guide asks to talk to him once, and a press held into a walk ends when it lifts.
TEST_F(ScenarioClient, TheSamplesTapOnTheGuideAsksToTalkOnceAndItsHeldPressEndsOnRelease)
{
    ASSERT_NO_FATAL_FAILURE(EnterWithTheGuide());
    ASSERT_TRUE(SSDo("dofile('./scripts/ui/znv_main.lua')")) << m_Log.GetString();
    SNpc* guide = SGetNpcSet()->FindNpcByID(kFakeNpcId);
    const uint32_t dialog = SFakeGameServer::NameCrc("Dialg");
    auto talks = [&] {
        int n = 0;
        for (const SFakeRecord& r : m_Server.GetRecords())
            n += r.m_IsNamedCall && r.m_NameCrc == dialog;
        return n;
    };

    m_Graphic.m_HasPickHit = true;
    m_Graphic.m_PickHit = SPickResult{0, guide->GetPos(), guide->GetRepresent().GetNodeId()};
    ASSERT_TRUE(SSDo("Ctrl.TouchDown(300, 200, 6)"));
    FrameUntil([] { return false; }, 15);
    ASSERT_TRUE(SSDo("Ctrl.TouchClick(300, 200, 6, 0)"));
    ASSERT_TRUE(FrameUntil([&] { return talks() >= 1; })) << m_Log.GetString();
    // Past the talk's half-second guard, and every record the client sent read by the server.
    FrameUntil([] { return false; }, 200);
    ASSERT_TRUE(FramesUntilTheServerReadAllSent()) << m_Log.GetString();
    EXPECT_EQ(talks(), 1);

    m_Graphic.m_PickHit = SPickResult{1, {3200, 3700, 0}, -1};
    ASSERT_TRUE(SSDo("Ctrl.TouchDown(500, 400, 6)"));
    ASSERT_TRUE(FrameUntil([&] { return SGetClientPlayerCtrMgr()->IsHoldMove(); })) << m_Log.GetString();
    FrameUntil([] { return false; }, 15);
    ASSERT_TRUE(SSDo("Ctrl.TouchClick(500, 400, 6, 0)"));
    EXPECT_FALSE(SGetClientPlayerCtrMgr()->IsHoldMove());
    m_Graphic.m_HasPickHit = false;
}

// The sample's touches as a hand gives them: a finger pressed on the world and dragged slowly,
// a move every 100 ms for four seconds, turns the view and leaves the role standing; past three
// seconds the press was taken for a hold and ran the role toward the ground under the finger
// (through the meadow's gate). A press that rests as long still walks.
TEST_F(ScenarioClient, TheSamplesSlowDragTurnsTheViewAndLeavesTheRoleStanding)
{
    ASSERT_NO_FATAL_FAILURE(EnterWithTheGuide());
    // The camera speed as the settings keep it (the test's MainUI records calls, holds no settings).
    ASSERT_TRUE(SSDo("dofile('./scripts/ui/znv_main.lua') MainUI.Sensitivity = 50")) << m_Log.GetString();
    SNpc* me = SGetLocalPlayerNpc();
    ASSERT_NE(me, nullptr);
    const uint32_t trans = SFakeGameServer::NameCrc("ReqTrans");
    auto travels = [&] {
        int n = 0;
        for (const SFakeRecord& r : m_Server.GetRecords())
            n += r.m_IsNamedCall && r.m_NameCrc == trans;
        return n;
    };
    // Whatever the finger points at is the ground far off toward the gate.
    m_Graphic.m_HasPickHit = true;
    m_Graphic.m_PickHit = SPickResult{1, {3700, 4000, 0}, -1};
    const SLogicVectorBase from = me->GetPos();

    ASSERT_TRUE(SSDo("Ctrl.TouchDown(800, 400, 6)"));
    bool held = false;
    for (int step = 0; step < 40; ++step) {
        FrameUntil([] { return false; }, 10);
        ASSERT_TRUE(SSDo("Ctrl.TouchMove(-8, 0, 6)")) << m_Log.GetString();
        held = held || SGetClientPlayerCtrMgr()->IsHoldMove();
    }
    FrameUntil([] { return false; }, 10);
    ASSERT_TRUE(SSDo("Ctrl.TouchClick(480, 400, 6, 0)"));
    FrameUntil([] { return false; }, 100);
    EXPECT_FALSE(held) << "the drag was taken for a hold";
    EXPECT_NE(me->GetDoing(), NPCDO_RUN);
    EXPECT_EQ(me->GetPos().x, from.x);
    EXPECT_EQ(me->GetPos().y, from.y);
    EXPECT_EQ(travels(), 0);

    // The same finger resting as long walks the role.
    ASSERT_TRUE(SSDo("Ctrl.TouchDown(800, 400, 6)"));
    ASSERT_TRUE(FrameUntil([&] { return SGetClientPlayerCtrMgr()->IsHoldMove(); }, 500)) << m_Log.GetString();
    ASSERT_TRUE(FrameUntil([&] { return me->GetDoing() == NPCDO_RUN; }, 100)) << me->GetDoing();
    ASSERT_TRUE(SSDo("Ctrl.TouchClick(800, 400, 6, 0)"));
    EXPECT_FALSE(SGetClientPlayerCtrMgr()->IsHoldMove());
    m_Graphic.m_HasPickHit = false;
}

// Another player's character (a player template come by the appear record) is targeted as a
// player by the sample's tap and walked to, through his player id; once he left, targeting him
// clears the target and no walk to him starts.
TEST_F(ScenarioClient, ATapOnAnotherPlayerTargetsHimByHisPlayerIdUntilHeLeaves)
{
    ASSERT_NO_FATAL_FAILURE(EnterWithTheGuide());
    ASSERT_TRUE(SSDo("dofile('./scripts/ui/znv_main.lua')")) << m_Log.GetString();
    constexpr uint32_t kOther = 2;
    m_Server.SendRecord(SFakeNpcAppear(kOther, SFakeCallingTemplate(1), 10, 3500, 3200, 0, "Bob", 100));
    ASSERT_TRUE(FrameUntil([&] { return SGetNpcSet()->FindNpcByID(kOther) != nullptr; })) << m_Log.GetString();
    SNpc* bob = SGetNpcSet()->FindNpcByID(kOther);
    SNpc* me = SGetLocalPlayerNpc();
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(bob->GetType(), NPC_TYPE_PLAYER);
    EXPECT_EQ(bob->GetTemplateId(), SFakeCallingTemplate(1));

    m_Graphic.m_HasPickHit = true;
    m_Graphic.m_PickHit = SPickResult{0, bob->GetPos(), bob->GetRepresent().GetNodeId()};
    ASSERT_TRUE(SSDo("Ctrl.TouchDown(300, 200, 6)"));
    FrameUntil([] { return false; }, 15);
    ASSERT_TRUE(SSDo("Ctrl.TouchClick(300, 200, 6, 0)"));
    m_Graphic.m_HasPickHit = false;
    ASSERT_TRUE(SSDo("Events[#Events + 1] = 'Targeted:' .. tostring(Ctrl.PlayerTargeted)"));
    EXPECT_TRUE(Has("Targeted:1")) << m_Log.GetString();
    EXPECT_EQ(me->GetTargetNpc(), bob);
    // A tap on another player is no talk and no fight: the role stays where it stood.
    EXPECT_NE(me->GetDoing(), NPCDO_RUN);
    // A walk to him, found by his player id, sets off toward where he stands.
    ASSERT_TRUE(SSDo("Events[#Events + 1] = 'Walk:' .. G_PlayerCtrl:AutoFindPlayer(2)"));
    EXPECT_TRUE(Has("Walk:1")) << m_Log.GetString();
    ASSERT_TRUE(FrameUntil([&] { return me->GetDoing() == NPCDO_RUN; })) << me->GetDoing();
    ASSERT_TRUE(SSDo("G_PlayerCtrl:StopAutoPath()"));

    m_Server.SendRecord(SFakeNpcLeave(kOther, 0));
    ASSERT_TRUE(FrameUntil([&] { return SGetNpcSet()->FindNpcByID(kOther) == nullptr; })) << m_Log.GetString();
    ASSERT_TRUE(SSDo("Events[#Events + 1] = 'Again:' .. G_PlayerCtrl:SetPlayerTarget(2) .. "
                     "G_PlayerCtrl:AutoFindPlayer(2)"));
    EXPECT_TRUE(Has("Again:00"));
    EXPECT_EQ(me->GetTargetNpc(), nullptr);
}

// A member of the role's team whose character comes into view carrying the team's id (after the
// role's join), runs there and leaves is told to the team's scripts as come, moved and gone, by his
// player id; the team finds his character while he is in view. A stranger doing the same is no
// member's news.
TEST_F(ScenarioClient, ATeamMembersCharacterComesMovesAndGoesForTheTeam)
{
    StartClient();
    Enter();
    constexpr uint32_t kBob = 2, kStranger = 3, kTeam = 9;
    SFakeTeamMember bob;
    bob.m_Id = kBob;
    bob.m_Prof = 1;
    bob.m_Name = "Bob";
    m_Server.SendRecord(SFakeTeamJoined(kTeam, 2, 1, {bob}));
    ASSERT_TRUE(FrameUntil([&] { return Has("OnTeamEvent.OnJoin:9"); })) << m_Log.GetString();
    SClientTeamMgr* team = SGetClientTeamMgr();
    ASSERT_NE(team, nullptr);
    // His place in the team's order, beside the role's own record.
    const auto at = team->GetMembers().find(kBob);
    ASSERT_NE(at, team->GetMembers().end());
    const int32_t n = static_cast<int32_t>(std::distance(team->GetMembers().begin(), at));
    int32_t tmpl = 0, index = 0;
    // Out of view: his calling's figure, no character.
    EXPECT_EQ(team->GetMemberNpcByIdx(n, &tmpl, &index), 1);
    EXPECT_EQ(tmpl, 2 * 1 + 1);
    EXPECT_EQ(index, -1);

    const struct {
        uint32_t id;
        const char* name;
        bool member;
    } kComers[] = {{kStranger, "Carl", false}, {kBob, "Bob", true}};
    for (const auto& c : kComers) {
        const std::string id = std::to_string(c.id);
        m_Server.SendRecord(SFakeNpcAppear(c.id, SFakeCallingTemplate(1), 10, 3500, 3200, 0, c.name, 100));
        if (c.member)
            m_Server.SendRecord(SFakeNpcNumerics(c.id, {{kFakeNumericTeamId, static_cast<int32_t>(kTeam)}}));
        ASSERT_TRUE(FrameUntil([&] { return SGetNpcSet()->FindNpcByID(c.id) != nullptr; })) << c.name;
        SNpc* npc = SGetNpcSet()->FindNpcByID(c.id);
        ASSERT_NE(npc, nullptr);
        if (c.member) {
            ASSERT_TRUE(FrameUntil([&] { return Has("OnTeamEvent.OnMembCome:" + id + ":0:0"); })) << m_Log.GetString();
            EXPECT_EQ(team->GetMemberNpcByIdx(n, &tmpl, &index), 1);
            EXPECT_EQ(tmpl, npc->GetTemplateId());
            EXPECT_EQ(index, npc->GetIndex());
        }
        m_Server.SendRecord(SFakeNpcRun(c.id, 0, 3500, 3500));
        ASSERT_TRUE(FrameUntil([&] { return npc->GetPos().y >= 3300; })) << c.name << " " << npc->GetPos().y;
        m_Server.SendRecord(SFakeNpcLeave(c.id, 0));
        ASSERT_TRUE(FrameUntil([&] { return SGetNpcSet()->FindNpcByID(c.id) == nullptr; })) << c.name;
        EXPECT_EQ(Count("OnTeamEvent.OnMembCome:" + id + ":0:0"), c.member ? 1 : 0) << c.name;
        EXPECT_EQ(Count("OnTeamEvent.OnMembLeave:" + id), c.member ? 1 : 0) << c.name;
        EXPECT_EQ(Count("OnTeamEvent.OnMembMove:" + id + ":0:0") > 0, c.member) << c.name;
    }
    // Gone from view, the team keeps him, without a character.
    EXPECT_EQ(team->GetMemberNpcByIdx(n, &tmpl, &index), 1);
    EXPECT_EQ(index, -1);
}

// The character module and a character's AI on the running client: the module's queries, the AI's
// data, and an inter-act event the role's script sends the Guide's AI, answered over its ticks.
TEST_F(ScenarioClient, ScriptsReachTheCharacterModuleAndTheAI)
{
    StartClient();
    Play({"npc"});
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return SGetNpcSet()->FindNpcByID(kFakeNpcId) != nullptr; })) << m_Log.GetString();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {
        {"template queries", "return NpcSet:GetNpcName(5), NpcSet:GetNpcName(0), NpcSet:IsNpcCate(0, 1)", "Guide,,0",
         nullptr},
        {"lookups", "return NpcSet:FindNpcByID(1001):GetName(), NpcSet:FindNpcByTemplateID(5):GetID(),\n"
                    "NpcSet:FindNpcByName('Guide'):GetType(), NpcSet:FindNpcByID(4242)",
         "Guide,1001,2,nil", nullptr},
        {"the AI's data", "local ai = NpcSet:FindNpcByID(1001):GetAICtrl()\n"
                          "ai:SetAIIntData(2, 7) ai:ModAIIntData(2, 3) ai:SetAIIntData(99, 5) ai:SetAIStrData(1, 'watch')\n"
                          "return ai:GetAIIntData(2), ai:GetAIIntData(99), ai:GetAIStrData(1), ai:IsAtomOpRunning(),\n"
                          "ai:IsDoAction(0), ai:JudgeStscType(1, 1)",
         "10,0,watch,0,1,1", nullptr},
        {"the AI's character slots", "local ai = NpcSet:FindNpcByID(1001):GetAICtrl()\n"
                                     "ai:SetAINpcData(0, Me:GetNpc()) return ai:GetAINpcData(0) == Me:GetNpc(), ai:GetAINpcData(6)",
         "true,nil", nullptr},
        {"the characters' models, whose nodes the head plates are recorded for",
         "local guide, me = NpcSet:FindNpcByID(1001):GetRepresent(), Me:GetNpc():GetRepresent()\n"
         "return guide:GetNodeId() >= 0, me:GetNodeId() >= 0, guide:GetNodeId() ~= me:GetNodeId()",
         "true,true,true", nullptr},
        {"nil self of the AI", "SNpcAI.GetState(nil)", nullptr, "invalid 'self' in function 'GetState'"},
        {"nil self of the module", "SNpcSet.GetCount(nil)", nullptr, "invalid 'self' in function 'GetCount'"},
        {"a template id is wanted", "NpcSet:GetNpcName()", nullptr, "error in function 'GetNpcName'."},
        {"a character is wanted", "Me:GetNpc():SendInterActEvent(Me)", nullptr, "error in function 'SendInterActEvent'."},
    });
    ASSERT_TRUE(SSDo("NpcAi = {}\n"
                     "function NpcAi.OnRecvInterAct(aiType, owner, sender, a, b, c, d, e)\n"
                     "  Events[#Events + 1] = 'InterAct:' .. aiType .. ':' .. owner:GetName() .. ':' ..\n"
                     "    (sender and sender:GetName() or '') .. ':' .. a .. b .. c .. d .. e\n"
                     "end\n"
                     "local guide = NpcSet:FindNpcByID(1001)\n"
                     "guide:GetAICtrl():SetAIType(0)\n"
                     "Me:GetNpc():SendInterActEvent(guide, 1, 2, 3, 4, 5)\n"
                     "guide:GetAICtrl():SetAIType(5)\n"
                     "Me:GetNpc():SendInterActEvent(guide, 6, 7, 8, 9, 0)"));
    // Only the event sent while the AI ran (a type set) arrives, at the AI's slow step.
    ASSERT_TRUE(FrameUntil([&] { return Has("InterAct:5:Guide:Hero:67890"); })) << m_Log.GetString();
    EXPECT_FALSE(HasPrefix("InterAct:5:Guide:Hero:12345"));
    EXPECT_EQ(SGetNpcSet()->FindNpcByID(kFakeNpcId)->GetAI().GetAIType(), 5u);
}

// A tap on a foe outside a fight, routed as the game's scripts route it: the pick reports the
// character, the script targets it and asks local control to follow and attack it with the
// role's first skill, which the role then casts at it.
TEST_F(ScenarioClient, ATapOnAFoeStartsTheFollowAttack)
{
    ASSERT_NO_FATAL_FAILURE(EnterWithTheGuide());
    SNpc* me = SGetLocalPlayerNpc();
    ASSERT_NE(me, nullptr);
    me->GetSkillList().AddSkill(1, 2, 1);
    ASSERT_NE(me->GetSkillList().FindSkill(1), nullptr);
    const SLogicVectorBase at = me->GetPos();
    SNpc* foe = SGetNpcSet()->ClientCreateNpc(2, 1, at.x + 300, at.y, at.z);
    ASSERT_NE(foe, nullptr);
    ASSERT_EQ(foe->GetType(), NPC_TYPE_NORMAL);
    ASSERT_TRUE(SSDo("function OnPlayerEvent.RayPickResult(kind, npc)\n"
                     "  if kind ~= 1 or not npc then return end\n"
                     "  Me:GetNpc():SetTargetNpc(npc)\n"
                     "  if npc:GetType() == 1 and npc:IsDead() == 0 then G_PlayerCtrl:FollowAttack(npc:GetID(), 1) end\n"
                     "end"));
    m_Graphic.m_HasPickHit = true;
    m_Graphic.m_PickHit = SPickResult{0, foe->GetPos(), foe->GetRepresent().GetNodeId()};
    ASSERT_TRUE(SSDo("G_PlayerCtrl:EnablePick(1) G_PlayerCtrl:TouchClick(300, 200)"));
    m_Graphic.m_HasPickHit = false;
    EXPECT_EQ(me->GetTargetNpc(), foe);
    EXPECT_EQ(SGetClientPlayerCtrMgr()->GetFollowMode(), SClientPlayerCtrMgr::FOLLOW_ATTACK);
    EXPECT_EQ(SGetClientPlayerCtrMgr()->GetFollowTarget(), static_cast<uint32_t>(foe->GetId()));
    // The follow step casts the skill at the foe (the sample skill reaches it), and goes on with an
    // unlimited count.
    ASSERT_TRUE(FrameUntil([&] { return Has("OnPlayerEvent.SkillOut"); })) << me->GetDoing() << m_Log.GetString();
    EXPECT_EQ(me->GetAction().GetCurCastSkillID(), 1);
    EXPECT_EQ(SGetClientPlayerCtrMgr()->GetFollowMode(), SClientPlayerCtrMgr::FOLLOW_ATTACK);
}

// The Guide's AI on the running client: its setters read back through its getters, and a wrong
// argument or a nil self is refused with the binding's error.
TEST_F(ScenarioClient, TheAIsSettersReadBack)
{
    StartClient();
    Play({"npc"});
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return SGetNpcSet()->FindNpcByID(kFakeNpcId) != nullptr; })) << m_Log.GetString();
    ASSERT_TRUE(SSDo("AI = NpcSet:FindNpcByID(1001):GetAICtrl()"));
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {
        {"state", "AI:SetState(9) return AI:GetState()", "9", nullptr},
        {"a slot as signed and unsigned", "AI:SetAIUIntData(3, 4294967295) return AI:GetAIUIntData(3), AI:GetAIIntData(3)",
         "4294967295,-1", nullptr},
        {"slots outside 0..15", "AI:SetAIIntData(16, 4) AI:ModAIIntData(-1, 4) return AI:GetAIIntData(16), AI:GetAIUIntData(-1)",
         "0,0", nullptr},
        {"numbers cleared", "AI:SetAIIntData(0, 5) AI:ClearAllAINumData() return AI:GetAIIntData(0)", "0", nullptr},
        {"text slots 0 and 1", "AI:SetAIStrData(0, 'a') AI:SetAIStrData(2, 'b') return AI:GetAIStrData(0), AI:GetAIStrData(2)",
         "a,", nullptr},
        {"character slots 0..5 cleared, 6 kept", "AI:SetAINpcData(5, Me:GetNpc()) AI:SetCurAtomTarget(Me:GetNpc())\n"
                                                 "AI:ClearAllAINpcData() return AI:GetAINpcData(5), AI:GetCurAtomTarget() == Me:GetNpc()",
         "nil,true", nullptr},
        {"run back to the spawn point", "AI:SetIsRuntoSpawnPos(0) local a = AI:GetIsRuntoSpawnPos()\n"
                                        "AI:SetIsRuntoSpawnPos(1) return a, AI:GetIsRuntoSpawnPos()",
         "0,1", nullptr},
        {"weighted choice", "AI:BegCrtActSelSys() AI:SetActSel(1, 30, 10) AI:SetActSel(21, 5, 5) AI:EndCrtActSelSys()\n"
                            "return AI:GetActSelProb(1), AI:GetActSelProb(21)",
         "30,0", nullptr},
        {"a chain of id 0 is not begun", "AI:BegCrtActChain(0, 1, 1) return AI:GetCurActChainId(), AI:IsActChainRunning()",
         "0,0", nullptr},
        {"no action", "AI:SetActionLmtTime(500) AI:SetDistToWalk(100) return AI:IsDoAction(0), AI:GetCurActionTarget()",
         "1,nil", nullptr},
        {"a value is wanted", "AI:SetState()", nullptr, "error in function 'SetState'."},
        {"a text is no slot", "AI:SetAIIntData('x', 1)", nullptr, "error in function 'SetAIIntData'."},
        {"a character is wanted", "AI:SetAINpcData(0, AI)", nullptr, "error in function 'SetAINpcData'."},
        {"nil self", "SNpcAI.SetTimer(nil, 0, 1000, 1, 0)", nullptr, "invalid 'self' in function 'SetTimer'"},
    });
    // Types of 2000 and more are refused.
    SNpcAI& ai = SGetNpcSet()->FindNpcByID(kFakeNpcId)->GetAI();
    ASSERT_TRUE(SSDo("AI:SetAIType(1999) AI:SetAIType(2000)"));
    EXPECT_EQ(ai.GetAIType(), 1999u);
}

// The Guide goes his round on the client: patrol path 1 of the session's data, four revive points
// of the meadow in a loop, glided to one after another, each reached in turn and told to the AI's
// script.
TEST_F(ScenarioClient, TheGuidePatrolsHisRound)
{
    StartClient();
    Play({"npc"});
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return Said("scenario: step 1 npc Guide walks to 3400,3200 sent"); }));
    ASSERT_TRUE(FrameUntil([&] { return SGetNpcSet()->FindNpcByID(kFakeNpcId) != nullptr; })) << m_Log.GetString();
    SNpc* guide = SGetNpcSet()->FindNpcByID(kFakeNpcId);
    ASSERT_TRUE(SSDo("NpcAi = NpcAi or {}\n"
                     "function NpcAi.OnReachPathPt(aiType, owner, path, point, index)\n"
                     "  Events[#Events + 1] = 'Reach:' .. owner:GetName() .. ':' .. path .. ':' .. point .. ':' .. index\n"
                     "end\n"
                     "NpcSet:FindNpcByID(1001):GetAICtrl():ActionPatrol(1, 0, 0, 2, 400)"));
    // The round: from the first point on to the second and third, then back to the first.
    for (const char* reach : {"Reach:Guide:1:1:0", "Reach:Guide:1:2:1", "Reach:Guide:1:3:2", "Reach:Guide:1:4:3"})
        ASSERT_TRUE(FrameUntil([&] { return Has(reach); }, 10000)) << reach << " " << guide->GetPos().x << ","
                                                                  << guide->GetPos().y;
    EXPECT_TRUE(guide->GetAI().IsDoAction(8));
    EXPECT_TRUE(FrameUntil([&] { return Count("Reach:Guide:1:1:0") == 2; }, 10000));
}

// The map's tap walks the role to the meadow's gate from wherever he stands: from beyond the Guide's
// round too, where the round's nearest point is also the one nearest the gate.
TEST_F(ScenarioClient, TheAutoPathToTheGladeLeadsToTheMeadowsGateFromBeyondTheRound)
{
    StartClient();
    Enter();
    ASSERT_TRUE(SSDo("G_PlayerCtrl:ReqSwitchScene('meadow')"));
    SNpc* me = SGetLocalPlayerNpc();
    ASSERT_NE(me, nullptr);
    const struct {
        const char* where;
        SLogicVectorBase pos;
    } cases[] = {
        {"at the start", {static_cast<int32_t>(kFakeStartX), static_cast<int32_t>(kFakeStartY), 0}},
        {"east beyond the round", {4300, 3700, 0}},
        {"north of the round", {3700, 3600, 0}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(SSDo("G_PlayerCtrl:StopAutoPath()"));
        me->ChgPos(c.pos, 0, 1);
        // The sample interface's tap: to where travellers arrive on the glade.
        const std::string go = "G_PlayerCtrl:AutoGoto(" + std::to_string(kFakeGladeTemplate) + ", " +
                               std::to_string(kFakeGladeX) + ", " + std::to_string(kFakeGladeY) + ", 1, 0)";
        ASSERT_TRUE(SSDo(go.c_str())) << c.where;
        EXPECT_EQ(SGetClientPlayerCtrMgr()->IsAutoPathing(), 1) << c.where;
        const int64_t dx = int64_t(SGetClientPlayerCtrMgr()->GetCurAutoPathDestX()) - znvcontent::SampleWorld::kGateX;
        const int64_t dy = int64_t(SGetClientPlayerCtrMgr()->GetCurAutoPathDestY()) - znvcontent::SampleWorld::kGateY;
        // Within the gate's trap, which takes the role across.
        EXPECT_LT(dx * dx + dy * dy, 150 * 150) << c.where << ": led to " << SGetClientPlayerCtrMgr()->GetCurAutoPathDestX()
                                                << "," << SGetClientPlayerCtrMgr()->GetCurAutoPathDestY();
    }
}

// A talk asked of the Guide reaches the server while the role stands within his radius, its edge
// included (the talk step stops its walk there), and not a unit beyond.
TEST_F(ScenarioClient, ATalkReachesTheServerFromTheEdgeOfTheCharactersRadius)
{
    StartClient();
    Play({"npc"});
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return SGetNpcSet()->FindNpcByID(kFakeNpcId) != nullptr; })) << m_Log.GetString();
    const SNpc* guide = SGetNpcSet()->FindNpcByID(kFakeNpcId);
    SNpc* me = SGetLocalPlayerNpc();
    ASSERT_NE(me, nullptr);
    const SLogicVectorBase at = guide->GetPos();
    const int32_t r = guide->GetRadius();
    ASSERT_GT(r, 1);
    const auto talks = [&] {
        size_t n = 0;
        for (const SFakeRecord& rec : m_Server.GetRecords())
            n += rec.m_IsNamedCall && rec.m_NameCrc == SFakeGameServer::NameCrc("Dialg");
        return n;
    };
    const struct {
        const char* where;
        int32_t dx, dy;
        bool talks;
    } cases[] = {
        {"inside", r - 1, 0, true},
        {"on the edge along x", r, 0, true},
        {"on the edge along y", 0, -r, true},
        {"a unit beyond", r + 1, 0, false},
    };
    for (const auto& c : cases) {
        me->ChgPos({at.x - c.dx, at.y - c.dy, at.z}, 0, 1);
        const size_t before = talks();
        const std::string ask = "G_PlayerCtrl:DialogNpcByTmplteId(" + std::to_string(kFakeGuideTemplate) + ")";
        ASSERT_TRUE(SSDo(ask.c_str())) << m_Log.GetString();
        // Sent at once from within the radius; the server's thread reads it as late as a busy
        // machine lets it.
        if (c.talks)
            EXPECT_TRUE(FrameUntil([&] { return talks() == before + 1; })) << c.where;
        else
            EXPECT_FALSE(FrameUntil([&] { return talks() != before; }, 20)) << c.where;
    }
}

// The role's death greys the view through the post-render chain's state flag, after the death
// event; his living again clears it. Another character's death leaves the view alone.
TEST_F(ScenarioClient, TheRolesDeathGreysTheViewUntilHeLivesAgain)
{
    StartClient();
    Play({"npc"});
    Enter();
    SNpc* me = SGetLocalPlayerNpc();
    ASSERT_NE(me, nullptr);
    ASSERT_FALSE(me->IsDead());
    ASSERT_TRUE(FrameUntil([&] { return SGetNpcSet()->FindNpcByID(kFakeNpcId) != nullptr; })) << m_Log.GetString();
    SNpc* guide = SGetNpcSet()->FindNpcByID(kFakeNpcId);
    m_Graphic.m_PostRenderFlags.clear();

    guide->SetBroadcastFlag(0x400, true);
    EXPECT_TRUE(guide->IsDead());
    EXPECT_TRUE(m_Graphic.m_PostRenderFlags.empty());

    me->SetBroadcastFlag(0x400, true);
    EXPECT_TRUE(me->IsDead());
    EXPECT_TRUE(Has("OnPlayerEvent.Death"));
    EXPECT_EQ(m_Graphic.m_PostRenderFlags, std::vector<int32_t>{1});

    me->SetBroadcastFlag(0x400, false);
    EXPECT_FALSE(me->IsDead());
    EXPECT_EQ(m_Graphic.m_PostRenderFlags, (std::vector<int32_t>{1, 0}));
}

// The role's character: its attributes read and changed through their named bindings, its fight
// soul kept for the scripts; the module's attribute parameter blocks filled by index.
TEST_F(ScenarioClient, TheAttributesByTheirNames)
{
    StartClient();
    Play({"npc"});
    Enter();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {
        {"added to the result", "local n = Me:GetNpc()\n"
                                "local b, r, s, m = n:GetBreak(), n:GetBreakResist(), n:GetRunSpeed(), n:GetMiniStun()\n"
                                "n:ModBreak(1, 7) n:ModBreakResist(1, 3) n:ModRunSpeed(1, 50) n:ModMiniStun(1, 4)\n"
                                "return n:GetBreak() - b, n:GetBreakResist() - r, n:GetRunSpeed() - s, n:GetMiniStun() - m",
         "7,3,50,4", nullptr},
        {"the other named ones", "local n = Me:GetNpc()\n"
                                 "local a, i, d, t = n:GetAttackSpeed(), n:GetIgnoreRst(), n:GetDecreaseDmg(), n:GetMiniStunRist()\n"
                                 "n:ModAttackSpeed(1, 2) n:ModIgnoreRst(1, 5) n:ModDecreaseDmg(1, 6) n:ModMiniStunRist(1, 8)\n"
                                 "return n:GetAttackSpeed() - a, n:GetIgnoreRst() - i, n:GetDecreaseDmg() - d, n:GetMiniStunRist() - t",
         "2,5,6,8", nullptr},
        {"damage and defence by component", "local n = Me:GetNpc()\n"
                                            "return n:GetPhyDamage() == n:GetPhyDamage(3), n:GetMagDefense(7), n:GetPhyDefense(-1)",
         "true,0,0", nullptr},
        {"fight soul", "Me:GetNpc():SetFightSoulID(12) return Me:GetNpc():GetSoulID()", "12", nullptr},
        {"the module's parameter blocks", "NpcSet:GetModParam().m_Values[3] = 40 NpcSet:GetCompParam().m_Values[27] = -5\n"
                                          "return NpcSet:GetModParam().m_Values[3], NpcSet:GetCompParam().m_Values[3],\n"
                                          "NpcSet:GetCompParam().m_Values[27]",
         "40,0,-5", nullptr},
        {"past the block's end", "NpcSet:GetModParam().m_Values[28] = 1", nullptr, "array indexing out of range."},
        {"nil self", "SNpc.GetBreak(nil)", nullptr, "invalid 'self' in function 'GetBreak'"},
        {"a modifier wants its amount", "Me:GetNpc():ModRunSpeed(1)", nullptr, "error in function 'ModRunSpeed'."},
    });
    SNpc* me = SGetLocalPlayerNpc();
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->GetCompoundAttr(NPC_CA_EXPLODERESIST, COMPOUND_APPEND), 0);
    ASSERT_TRUE(SSDo("Me:GetNpc():ModExplodeRist(1, -9)"));
    EXPECT_EQ(me->GetCompoundAttr(NPC_CA_EXPLODERESIST, COMPOUND_APPEND), -9);
}

// The verify block comes with the enter-game record, last of the entry's packed bundle, and is
// kept whole once the client unpacked it; nothing is refused.
TEST_F(ScenarioClient, TheVerifyBlockOfTheEntryIsKept)
{
    const std::vector<SFakeBytes> entry = m_World.EntryRecords(kFakeStartX, kFakeStartY);
    ASSERT_GE(entry.size(), 2u);
    ASSERT_GE(entry[1].size(), 2u);
    EXPECT_EQ(entry[1][0], 0);
    EXPECT_EQ(entry[1][1], 1);  // packed
    StartClient();
    Enter();
    ASSERT_NE(SGetLogicWorld(), nullptr);
    const SClientVerifyMgr* verify = SGetLogicWorld()->m_pClientVerifyMgr;
    ASSERT_NE(verify, nullptr);
    uint32_t wrong = 0;
    for (uint32_t i = 0; i < SClientVerifyMgr::BLOCK_SIZE; ++i)
        wrong += verify->GetBlock()[i] != SFakeVerifyByte(i);
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(m_Log.GetString().find("refused"), std::string::npos) << m_Log.GetString();
}

// The sample UI's social requests, sent as its scripts send them and answered as the fake server
// answers them: the Guide's invitation answered through the player's invitation part, the
// welcome mail, the sign-in's login reward and the target reward come back through their
// modules; a claim the client refuses goes out no more.
TEST_F(ScenarioClient, TheSocialRequestsComeBackThroughTheirModules)
{
    AnswerThroughOwned<SFakeSocial>();
    StartClient();
    ASSERT_TRUE(SSDo("S2C = S2C or {} S2C[3] = function(kind, from) INVITE = {kind, from} end"));
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return SGetLocalPlayer() && SGetLocalPlayer()->GetTask().GetTaskVal(7) == 1; }))
        << m_Log.GetString();
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(INVITE)"); })) << m_Log.GetString();
    ASSERT_TRUE(SSDo("Me:GetComInviter():ReqRespons(INVITE[1], INVITE[2], 1)\n"
                     "Me:GetReward():ReqLoginReward() Me:GetReward():ReqRcvTargetReward(1)"));
    ASSERT_TRUE(FrameUntil([&] {
        return Has("OnTeamEvent.OnJoin:7") && Has("OnMailEvent.OnMailList:0:1:1") && Has("OnPlayerEvent.OnSignupSuc") &&
               SGetLocalPlayer()->GetReward().ChkHasRcvedTargetReward(1);
    })) << m_Log.GetString();
    EXPECT_EQ(Count("OnTeamEvent.OnAddMember"), 1);
    EXPECT_TRUE(Has("OnMailEvent.OnNewMail"));
    EXPECT_TRUE(Has("OnMailEvent.OnNewMailCount:1"));
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {
        {"the team", "return Me:GetTeamId(), Me:IsInTeam()", "7,1", nullptr},
        {"the sign-in counted, nothing left to claim", "return Me:GetReward():GetSignupTimes(), Me:GetTask():GetTaskVal(7)",
         "1,0", nullptr},
        {"the login reward in the bag", "return Me:GetItemList():GetItemByPlace(1, 2):GetGenre()", "1", nullptr},
        {"the first target's reward taken, no second target",
         "return Me:GetReward():ChkHasRcvedTargetReward(1), Me:GetReward():ChkHasRcvedTargetReward(2)", "1,0", nullptr},
    });
    // The login reward was taken: asked again, the client sends nothing.
    const uint32_t login = SFakeGameServer::NameCrc("ReqLoginRwd");
    auto claims = [&] {
        int n = 0;
        for (const SFakeRecord& r : m_Server.GetRecords())
            n += r.m_IsNamedCall && r.m_NameCrc == login;
        return n;
    };
    ASSERT_TRUE(SSDo("Me:GetReward():ReqLoginReward() SCallSvr('ReqMove', 0, 0, 0, 0)"));
    const uint32_t move = SFakeGameServer::NameCrc("ReqMove");
    ASSERT_TRUE(FrameUntil([&] {
        for (const SFakeRecord& r : m_Server.GetRecords())
            if (r.m_IsNamedCall && r.m_NameCrc == move)
                return true;
        return false;
    }));
    EXPECT_EQ(claims(), 1);

    // A private line to the Guide comes back as said to him and he answers the role alone, which
    // makes him its latest chat partner.
    ASSERT_TRUE(SSDo("ChatMgr:ReqPrivateChat('Guide', 'where is the pond?')"));
    ASSERT_TRUE(FrameUntil([&] { return HasPrefix("OnChatEvent.ShowMsgP2P:Guide:Hero:0:I hear you, Hero."); }))
        << m_Log.GetString();
    EXPECT_TRUE(HasPrefix("OnChatEvent.ShowMsgP2P:Hero:Guide:0:where is the pond?:"));
    znvtest::LuaCheckCases(L, {
        {"the Guide the only chat partner",
         "return SocietyUtility:BeginItrRecentTouch(), SocietyUtility:NextRecentTouch(), "
         "SocietyUtility:GetOnlineState('Guide')",
         "Guide,nil,1", nullptr},
    });
}

// The sample market page's requests, sent as its script sends them and answered as the fake server
// answers them: the auction's page with its lot (the item built from the lot's record) and a bid
// on it, the item mall's ware bought through the purchase box, a question to the game masters
// answered and its answer rated, and the VIP card's direct task and the free transfer, each asked
// of the server only where the player may.
TEST_F(ScenarioClient, TheMarketRequestsComeBackThroughTheirModules)
{
    AnswerThroughOwned<SFakeMarket>();
    StartClient();
    ASSERT_TRUE(SSDo("local function add(s) Events[#Events + 1] = s end\n"
                     "OnAucEvent = {OnSearchRet = function(p, n, q, r) add('Auc:' .. p .. ':' .. n .. ':' .. q .. ':' .. r) end,\n"
                     "  OnSearchReqRet = function(p, n) add('AucWanted:' .. p .. ':' .. n) end}\n"
                     "OnIBEvent = {OnSearchRet = function(a, n, b, kind) add('IB:' .. n .. ':' .. kind) end,\n"
                     "  OnBuySuc = function(d) add('IBBought:' .. d.SellId .. ':' .. d.Name) end,\n"
                     "  OnBuyFinished = function() add('IBDone') end, OnOpRet = function(r) add('IBFailed:' .. r) end}\n"
                     "OnGMEnv = {OnRefQueList = function(v, n) add('GM:' .. v .. ':' .. n) end}\n"
                     "OnLeagueEnv = {OnPlyLgInfoChg = function() add('League:in') end,\n"
                     "  OnRefBulletin = function() add('League:bulletin') end}\n"
                     "S2C[21] = function(result) IBMgr:OnIBOpRet(result) end"));
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return SGetLocalPlayer() != nullptr; })) << m_Log.GetString();

    ASSERT_TRUE(SSDo("SCallSvr('AucSrch', 0)"));
    ASSERT_TRUE(FrameUntil([&] { return Has("Auc:0:1:1:0"); })) << m_Log.GetString();
    const SClientAuctionMgr* auc = SGetLogicWorld()->m_pClientAuctionMgr;
    ASSERT_NE(auc, nullptr);
    ASSERT_EQ(auc->GetAucList().size(), 1u);
    EXPECT_EQ(auc->GetAucList()[0].AuctionId, kFakeLotId);
    EXPECT_STREQ(auc->GetAucList()[0].Seller, "Trader");
    EXPECT_EQ(auc->GetAucList()[0].PriceA, kFakeLotBid);
    EXPECT_EQ(auc->GetAucItem(0).GetTemplateId().m_Genre, 1);
    EXPECT_EQ(auc->GetAucItem(0).GetAttr(ITEM_ATTR_COUNT), 2);
    ASSERT_TRUE(SSDo("SCallSvr('AucReqSrch', 0)"));
    ASSERT_TRUE(FrameUntil([&] { return Has("AucWanted:0:1"); })) << m_Log.GetString();
    ASSERT_EQ(auc->GetReqList().size(), 1u);
    EXPECT_EQ(auc->GetReqList()[0].ReqId, kFakeWantedId);
    EXPECT_EQ(auc->GetReqList()[0].PriceA, kFakeWantedPrice);
    EXPECT_EQ(auc->GetReqItem(0).GetTemplateId().m_Genre, 2);
    ASSERT_TRUE(SSDo("SCallSvr('AucBid', 0, 40)"));
    ASSERT_TRUE(FrameUntil([&] { return Has("Auc:0:1:1:1"); })) << m_Log.GetString();
    EXPECT_EQ(auc->GetAucList()[0].PriceA, 40);

    ASSERT_TRUE(SSDo("IBMgr:Search(0, 0, -1, 0, 0, 0, 0)"));
    ASSERT_TRUE(FrameUntil([&] { return Has("IB:5:1"); })) << m_Log.GetString();
    ASSERT_TRUE(SSDo("IBMgr:AddToBox(IBMgr:GetSellItemByIdx(0).SellId, '') IBMgr:BuyItemsInBox()"));
    ASSERT_TRUE(FrameUntil([&] { return Has("IBDone"); })) << m_Log.GetString();
    EXPECT_TRUE(Has("IBBought:9001:Herb bundle"));

    ASSERT_TRUE(SSDo("GMMgr:ReqCmtQue(0, 'Where is the pond?')"));
    ASSERT_TRUE(FrameUntil([&] { return Has("GM:0:1"); })) << m_Log.GetString();
    // The answer rated: the server keeps the rating and thanks for it; a rating above 3 is never
    // sent, nor one of a question the server does not know answered.
    const auto rated = [&] {
        std::vector<std::string> out;
        for (const SFakeRecord& r : m_Server.GetRecords())
            if (r.m_IsNamedCall && r.m_NameCrc == SFakeGameServer::NameCrc("ReqAssess"))
                out.push_back(r.m_Args.size() == 2 ? r.m_Args[0] + " " + r.m_Args[1] : "?");
        return out;
    };
    ASSERT_TRUE(SSDo("assert(GMMgr:ReqAssess(1, 4) == 0 and GMMgr:ReqAssess(1, 1) == 1)"));
    ASSERT_TRUE(FrameUntil([&] { return !rated().empty(); })) << m_Log.GetString();
    EXPECT_EQ(rated(), std::vector<std::string>{"u:1 i:1"});
    ASSERT_TRUE(FrameUntil([&] {
        const std::vector<std::string> events = EventList();
        return std::any_of(events.begin(), events.end(),
                           [&](const std::string& e) { return e.find(kFakeGmThanks) != std::string::npos; });
    })) << m_Log.GetString();

    const std::string question = std::string("1,Where is the pond?,") + kFakeGmAnswer;
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {
        {"the ware's item", "local g = IBMgr:GetSellItemByIdx(0) return g.Price, g.SellItem:GetGenre(), IBMgr:IsBusy()",
         "20,1,0", nullptr},
        {"the box bought empty", "return IBMgr:GetCurBoxItemCnt(), IBMgr:GetTotalBuyCnt()", "0,0", nullptr},
        {"the question and its answer",
         "local q = GMMgr:GetQueDesc(0) return GMMgr:GetCurQueNum(), q.QuestionDesc, q.AnswerDesc",
         question.c_str(), nullptr},
    });

    // The league's news: the player's league again (still in it) and its bulletin, told in the chat.
    ASSERT_TRUE(SSDo("SCallSvr('ReqLgInfo')"));
    ASSERT_TRUE(FrameUntil([&] { return Has("League:bulletin"); })) << m_Log.GetString();
    EXPECT_EQ(Count("League:in"), 2);
    const std::string told = std::string("League bulletin: ") + kFakeLeagueBulletin;
    const std::vector<std::string> events = EventList();
    EXPECT_TRUE(std::any_of(events.begin(), events.end(),
                            [&](const std::string& e) { return e.find(told) != std::string::npos; }))
        << m_Log.GetString();

    // The VIP card hands out only an activity's task (task 1 is not one); the transfer always goes.
    ASSERT_TRUE(SSDo("Me:GetIBProvider():ReqDirectRcv(1) Me:GetIBProvider():ReqDirectRcv(3)\n"
                     "Me:GetIBProvider():IBTrans(1, 2, 3, 4)"));
    const auto calls = [&](const char* name) {
        std::vector<std::string> out;
        for (const SFakeRecord& r : m_Server.GetRecords())
            if (r.m_IsNamedCall && r.m_NameCrc == SFakeGameServer::NameCrc(name) && !r.m_Args.empty())
                out.push_back(r.m_Args[0]);
        return out;
    };
    ASSERT_TRUE(FrameUntil([&] { return !calls("ReqFreeTrans").empty(); })) << m_Log.GetString();
    EXPECT_EQ(calls("VCardRcvT"), std::vector<std::string>{"u:3"});
    ASSERT_TRUE(FrameUntil([&] { return SGetLocalPlayer()->GetTask().IsTaskProc(kFakeVCardTask); })) << m_Log.GetString();
}

// The questions the role asked the game masters on earlier days, more than a page, counted at entry:
// each page the client does not hold is asked of the server, which sends that page alone with the count of all;
// a page held is shown from the client's own, and a page past the last comes back empty. A new
// question's answer then stands in front of them.
TEST_F(ScenarioClient, TheGameMastersAnswerThePageOfQuestionsAskedAndTheClientKeepsWhatItHolds)
{
    AnswerThroughOwned<SFakeMarket>();
    StartClient();
    ASSERT_TRUE(SSDo("local function add(s) Events[#Events + 1] = s end\n"
                     "OnGMEnv = {OnRefQueList = function(v, n) add('GM:' .. v .. ':' .. n) end}"));
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return SGetLocalPlayer() != nullptr; })) << m_Log.GetString();
    const auto pagesAsked = [&] {
        std::vector<std::string> out;
        for (const SFakeRecord& r : m_Server.GetRecords())
            if (r.m_IsNamedCall && r.m_NameCrc == SFakeGameServer::NameCrc("ReqGetQue"))
                out.push_back(r.m_Args.empty() ? "?" : r.m_Args[0]);
        return out;
    };
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    ASSERT_TRUE(FrameUntil([&] { return Has("GM:0:0"); })) << m_Log.GetString();
    znvtest::LuaCheckCases(
        L, {{"the count of all told at entry, no question held", "return GMMgr:GetPageCnt(), GMMgr:GetCurQueNum()",
             "2,0", nullptr}});

    struct Step {
        uint32_t page;
        const char* event;  // the list event the page raises
        std::vector<std::string> asked;
        const char* held;  // questions held, pages, the first and the last question's ids
    };
    const Step steps[] = {
        {0, "GM:0:10", {"u:0"}, "10,2,111,102"},
        {1, "GM:1:1", {"u:0", "u:1"}, "11,2,111,101"},
        {0, "GM:0:10", {"u:0", "u:1"}, "11,2,111,101"},
        {1, "GM:1:1", {"u:0", "u:1"}, "11,2,111,101"},
        {2, "GM:2:0", {"u:0", "u:1", "u:2"}, "11,2,111,101"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE("page " + std::to_string(step.page));
        const std::string ask = "Events = {} assert(GMMgr:ReqGetQue(" + std::to_string(step.page) + ") == 1)";
        ASSERT_TRUE(SSDo(ask.c_str()));
        ASSERT_TRUE(FrameUntil([&] { return Has(step.event); })) << m_Log.GetString();
        EXPECT_EQ(pagesAsked(), step.asked);
        const std::vector<std::string> events = EventList();
        EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.rfind("GM:", 0) == 0; }),
                  1);
        znvtest::LuaCheckCases(L, {{"what the client holds",
                                    "local n = GMMgr:GetCurQueNum() return n, GMMgr:GetPageCnt(), "
                                    "GMMgr:GetQueDesc(0).QuestionID, GMMgr:GetQueDesc(n - 1).QuestionID",
                                    step.held, nullptr}});
    }
    znvtest::LuaCheckCases(L, {
        {"an earlier question and its answer", "local q = GMMgr:GetQueDesc(10) return q.QuestionDesc, q.AnswerDesc",
         (std::string("Earlier question 1,") + kFakeGmEarlierAnswer).c_str(), nullptr},
        {"nothing past the questions held", "return GMMgr:GetQueDesc(11), GMMgr:GetQueDesc(-1)", "nil,nil", nullptr},
    });

    ASSERT_TRUE(SSDo("Events = {} GMMgr:ReqCmtQue(0, 'Where is the pond?')"));
    ASSERT_TRUE(FrameUntil([&] { return Has("GM:0:1"); })) << m_Log.GetString();
    znvtest::LuaCheckCases(L, {
        {"the new question in front, the earlier behind it",
         "local q = GMMgr:GetQueDesc(0) return q.QuestionID, q.AnswerDesc, GMMgr:GetQueDesc(1).QuestionID, "
         "GMMgr:GetCurQueNum(), GMMgr:GetPageCnt()",
         (std::string("1,") + kFakeGmAnswer + ",111,12,2").c_str(), nullptr},
    });
}

// The item mall's price lists as the sample's market asks them: the list for money, and from its
// event (while the module still counts the first as under way) the list for the mall's currency,
// which goes out once the first settled; the goods of the search stay.
TEST_F(ScenarioClient, TheMallsPriceListsComeOneAfterTheOtherAndLeaveItsGoods)
{
    AnswerThroughOwned<SFakeMarket>();
    StartClient();
    ASSERT_TRUE(SSDo("local function add(s) Events[#Events + 1] = s end\n"
                     "OnIBEvent = {OnSearchRet = function(a, n, b, kind) add('IB:' .. n .. ':' .. kind) end,\n"
                     "  OnSearchMoneyRet = function(a, n, b, c) add('Money:' .. n)\n"
                     "    IBMgr:Search(0, 2, -1, 0, 0, 0, 0) end,\n"
                     "  OnSearchIBRet = function(a, n, b, c) add('Credit:' .. n) end}"));
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return SGetLocalPlayer() != nullptr; })) << m_Log.GetString();
    ASSERT_TRUE(SSDo("IBMgr:Search(0, 0, -1, 0, 0, 0, 0)"));
    ASSERT_TRUE(FrameUntil([&] { return Has("IB:5:1"); })) << m_Log.GetString();
    ASSERT_TRUE(SSDo("IBMgr:Search(0, 1, -1, 0, 0, 0, 0)"));
    ASSERT_TRUE(FrameUntil([&] { return Has("Credit:" + std::to_string(kFakeCreditOffers)); })) << m_Log.GetString();
    EXPECT_TRUE(Has("Money:" + std::to_string(kFakeMoneyOffers)));
    const SClientIBShop* shop = SGetLogicWorld()->m_pClientIBShop;
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(shop->GetMoneyDescCnt(), static_cast<int32_t>(kFakeCreditOffers)) << "the last list is kept";
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {
        {"the goods and the module at rest", "return IBMgr:GetSellItemsCnt(), IBMgr:GetSellItemByIdx(0).SellId, IBMgr:IsBusy()",
         "5,9001,0", nullptr},
    });
    std::vector<std::string> searches;
    for (const SFakeRecord& r : m_Server.GetRecords())
        if (r.m_IsNamedCall && r.m_NameCrc == SFakeGameServer::NameCrc("IBSpSrch") && r.m_Args.size() > 1)
            searches.push_back(r.m_Args[1]);
    EXPECT_EQ(searches, (std::vector<std::string>{"i:0", "i:1", "i:2"}));
}

// A ware tried on from the mall: a copy of its item in the try-on box carries the ware and the price
// the role would pay (the cut of its price); a ware that covers no figure part is not tried on, a
// second try of the same part replaces the first copy, and taking it off empties the box.
TEST_F(ScenarioClient, AWareTriedOnIsACopyCarryingTheWareAndItsPriceUntilTakenOff)
{
    AnswerThroughOwned<SFakeMarket>();
    StartClient();
    ASSERT_TRUE(SSDo("local function add(s) Events[#Events + 1] = s end\n"
                     "OnIBEvent = {OnSearchRet = function(a, n, b, kind) add('IB:' .. n .. ':' .. kind) end}"));
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return SGetLocalPlayer() != nullptr; })) << m_Log.GetString();
    ASSERT_TRUE(SSDo("IBMgr:Search(0, 0, -1, 0, 0, 0, 0)"));
    ASSERT_TRUE(FrameUntil([&] { return Has("IB:5:1"); })) << m_Log.GetString();
    SPlayerItemList& items = SGetLocalPlayer()->GetItemList();
    const auto tried = [&] { return items.GetItemByPlace(ITEM_PLACE_TRYON, 0); };

    ASSERT_TRUE(SSDo("IBMgr:Try(9001)"));
    EXPECT_EQ(tried(), nullptr) << "the herbs cover no figure part";
    ASSERT_TRUE(SSDo("IBMgr:Try(9002)"));
    SItem* hood = tried();
    ASSERT_NE(hood, nullptr);
    EXPECT_EQ(hood->GetMallGoods(), static_cast<int64_t>(kFakeHoodWareId));
    EXPECT_EQ(hood->GetUserPrice(), kFakeHoodPrice * kFakeHoodCut / 100);
    EXPECT_EQ(hood->GetTemplateId().m_Detail, 1);
    ASSERT_TRUE(SSDo("IBMgr:Try(9002)"));
    ASSERT_NE(tried(), nullptr);
    EXPECT_EQ(items.GetItemByPlace(ITEM_PLACE_TRYON, 1), nullptr) << "the same part tried again takes the same cell";
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {
        {"the copy as the scripts read it",
         "local i = Me:GetItemList():GetItemByPlace(11, 0) return i:GetName(), i:GetSellId(), i:GetUserPrice()",
         "Meadow hood,9002,24", nullptr},
    });
    ASSERT_TRUE(SSDo("IBMgr:ClearTryed()"));
    EXPECT_EQ(tried(), nullptr);
    for (const SFakeRecord& r : m_Server.GetRecords())
        EXPECT_FALSE(r.m_IsNamedCall && r.m_NameCrc == SFakeGameServer::NameCrc("IBBuy")) << "a try buys nothing";
}

// The league as the role meets it: its title over the role's head from the entry's league (the
// league's name; its leader's position name after it once the role leads and a new name came;
// nothing once the role left), and its page of members with who is online.
TEST_F(ScenarioClient, TheLeagueTitlesTheRoleAndListsItsMembers)
{
    AnswerThroughOwned<SFakeMarket>();
    StartClient();
    ASSERT_TRUE(SSDo("local function add(s) Events[#Events + 1] = s end\n"
                     "OnLeagueEnv = {OnPlyLgInfoChg = function() add('League:in') end,\n"
                     "  OnRefBaseInfo = function() add('League:base') end,\n"
                     "  OnRefMemLs = function(a, b, c) add('League:members:' .. a .. ':' .. b .. ':' .. c) end}"));
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return Has("League:in") && SGetLocalPlayer() && SGetLocalPlayer()->GetNpc(); }))
        << m_Log.GetString();
    const auto title = [] { return std::string(SGetLocalPlayer()->GetNpc()->GetDesc()); };
    EXPECT_EQ(title(), "Local League");

    // Position 0 (the leader), then the league's new name (a name as a role's may be): the title
    // names the leader's position after it.
    m_Server.SendRecord({122, 19, 0});
    SFakeBytes names(36, 0);
    names[0] = 122;
    names[1] = 1;
    std::memcpy(&names[2], "Meadowfolk", 10);
    m_Server.SendRecord(names);
    ASSERT_TRUE(FrameUntil([&] { return title() == "Meadowfolk Leader"; })) << title();

    ASSERT_TRUE(SSDo("SCallSvr('ReqLgMem')"));
    const std::string listed = "League:members:0:1:" + std::to_string(kFakeLeagueOnline);
    ASSERT_TRUE(FrameUntil([&] { return Has(listed); })) << m_Log.GetString();
    const SLeagueObj& league = SGetLeagueMgr()->GetLeagueObj();
    ASSERT_EQ(league.MemLs.size(), static_cast<size_t>(kFakeLeagueMembers));
    std::vector<std::string> members;
    for (const SLeagueMemInfo& m : league.MemLs)
        members.push_back(std::string(m.Name) + (m.Online ? " on" : " off"));
    EXPECT_EQ(members, (std::vector<std::string>{"Hero on", "Wren on", "Archer on", "Bram off"}));

    // The role quit (own league event 7): no title.
    m_Server.SendRecord({122, 14, 7, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(FrameUntil([&] { return title().empty(); })) << title();
}

// The friend list the server sends at entry, a player asked for as a friend, added by the server's
// answer and coming online, a friend's equipment shown, after which she goes offline, and a friend
// removed, which the server answers with its whole list again.
TEST_F(ScenarioClient, AFriendListedAtEntryAddedAndRemovedByTheServersAnswers)
{
    AnswerThroughOwned<SFakeSocial>();
    StartClient();
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return Has("OnFriendEvent.OnFriendAdded:Wren:1:0"); })) << m_Log.GetString();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const auto online_of = [](const char* name) {
        const SFriendInfo* f = SGetClientFriendMgr()->FindFriend(name);
        return f ? static_cast<int>(f->Rt.Online) : -1;
    };
    EXPECT_EQ(online_of("Wren"), 1);
    znvtest::LuaCheckCases(L, {
        {"Wren a friend at her level",
         "return FrdMgr:GetRealFriendNum(), FrdMgr:HaveFrdInGroup('Wren', 1), FrdMgr:GetFrdLevel('Wren')", "1,1,4",
         nullptr},
        // Refused by the client itself, nothing sent: its own name, a friend already listed.
        {"no request for the role itself or a friend", "return FrdMgr:ReqAddFrd('Hero', 1), FrdMgr:ReqAddFrd('Wren', 1)",
         "0,0", nullptr},
        {"a request for another player sent", "return FrdMgr:ReqAddFrd('Archer', 1)", "1", nullptr},
    });
    ASSERT_TRUE(FrameUntil([&] { return Has("OnFriendEvent.OnFriendOnline:Archer:1"); })) << m_Log.GetString();
    EXPECT_TRUE(Has("OnFriendEvent.OnReplyAddSuc:Archer:0"));
    {
        // Added offline, then online: the state comes after the addition and updates the entry.
        const std::vector<std::string> events = EventList();
        const auto added = std::find(events.begin(), events.end(), "OnFriendEvent.OnFriendAdded:Archer:1:1");
        const auto online = std::find(events.begin(), events.end(), "OnFriendEvent.OnFriendOnline:Archer:1");
        EXPECT_LT(added - events.begin(), online - events.begin());
        EXPECT_EQ(std::count(events.begin(), events.end(), "OnFriendEvent.OnFriendUpdate:Archer:1"), 1);
        EXPECT_EQ(online_of("Archer"), 1);
    }
    const uint32_t add = SFakeGameServer::NameCrc("FAddFrd");
    int adds = 0;
    for (const SFakeRecord& r : m_Server.GetRecords())
        adds += r.m_IsNamedCall && r.m_NameCrc == add;
    EXPECT_EQ(adds, 1);
    // Wren's equipment shown with her look: the charm she wears.
    ASSERT_TRUE(SSDo("Me:GetItemViewer():ReqViewEquipByName('Wren', 0, 0)"));
    ASSERT_TRUE(FrameUntil([&] { return Has("OnItemEvent.RcvEquipView:0"); })) << m_Log.GetString();
    ASSERT_TRUE(FrameUntil([&] { return Has("OnFriendEvent.OnFriendOnline:Wren:0"); })) << m_Log.GetString();
    EXPECT_EQ(online_of("Wren"), 0);
    EXPECT_EQ(Count("OnFriendEvent.OnFriendOnline:Archer:1"), 1);
    znvtest::LuaCheckCases(L, {
        {"the charm she wears",
         "local v = Me:GetItemViewer() return v:GetEquipByPart(3):GetName(), v:GetEquipByPart(0) == nil",
         "Charm of might,true", nullptr},
        // The client computes no set state: the viewer's table stays empty.
        {"a piece of the meadow guard's set",
         "local v = Me:GetItemViewer() local id = v:GetEquipByPart(3):GetArmorsetID() "
         "return id, G_ItemMgr:GetDescArmorset(id):GetName(), v:GetArmorsetState(id) == nil, G_ItemMgr:GetDescArmorset(2)",
         "1,Meadow guard,true,nil", nullptr},
    });
    const int syncs = Count("OnFriendEvent.OnStartSyncFrdInfo");
    znvtest::LuaCheckCases(L, {
        {"two friends", "return FrdMgr:GetRealFriendNum(), FrdMgr:HaveFrdInGroup('Archer', 1)", "2,1", nullptr},
        {"Wren's removal asked for", "return FrdMgr:ReqRmvFrd('Wren')", "1", nullptr},
    });
    ASSERT_TRUE(FrameUntil([&] {
        return Count("OnFriendEvent.OnStartSyncFrdInfo") > syncs && Has("OnFriendEvent.OnFriendAdded:Archer:1:0");
    })) << m_Log.GetString();
    znvtest::LuaCheckCases(L, {
        {"the Archer left alone",
         "return FrdMgr:GetRealFriendNum(), FrdMgr:HaveFrdInGroup('Wren', 1), FrdMgr:HaveFrdInGroup('Archer', 1)", "1,0,1",
         nullptr},
        {"a friend no longer listed is no removal to ask for", "return FrdMgr:ReqRmvFrd('Wren')", "0", nullptr},
    });
    // A private line to her, gone offline, reaches no one: a notice says so, and the line does not
    // come back as said.
    ASSERT_TRUE(SSDo("assert(ChatMgr:ReqPrivateChat('Wren', 'are you there') == 1)")) << m_Log.GetString();
    ASSERT_TRUE(FrameUntil([&] { return HasPrefix("OnPlayerEvent.RuntimeMessage:" + SFakeNotInGame("Wren")); }))
        << m_Log.GetString();
    EXPECT_FALSE(HasPrefix("OnChatEvent.ShowMsgP2P:Hero:Wren:"));
}

namespace {

// The sample's herbs, a stack in the bag's first cell.
SFakeItem Herbs(uint16_t count)
{
    SFakeItem herb;
    herb.m_Id = 5001;
    herb.m_Genre = 1;
    herb.m_Detail = 1;
    herb.m_Level = 1;
    herb.m_Count = count;
    return herb;
}

// Goods of another kind in the cell beside the herbs.
SFakeItem GoodsBeside(const SFakeItem& herb, uint16_t count)
{
    SFakeItem goods = herb;
    goods.m_Id = 5002;
    goods.m_Genre = 2;
    goods.m_Col = 1;
    goods.m_Count = count;
    return goods;
}

void ScenarioClient::EnterWithHerbsAndARuby()
{
    m_World.PutItem(Herbs(3));
    SFakeItem ruby = GoodsBeside(Herbs(1), 1);
    ruby.m_Id = kFakeCraftedId;
    ruby.m_Genre = kFakeRubyGenre;
    m_World.PutItem(ruby);
    AnswerWith([this](const SFakeRecord& rec, std::string& what) {
        return m_World.AnswerCompound(m_Server, rec, what);
    });
    StartClient();
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return BagItem(kFakeCraftedId) != nullptr; })) << m_Log.GetString();
}

}  // namespace

// The bag's move request: a whole stack dragged onto an empty cell is moved by the server's answer,
// which the server keeps for the next entry.
TEST_F(ScenarioClient, TheBagsMoveRequestMovesTheStackWhereTheServerPutsIt)
{
    const SFakeItem herb = Herbs(3);
    m_World.PutItem(herb);
    m_World.PutItem(GoodsBeside(herb, 3));
    AnswerWith([this](const SFakeRecord& rec, std::string& what) {
        return m_World.AnswerItemMove(m_Server, rec, what);
    });
    StartClient();
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return BagItem(5002) != nullptr; })) << m_Log.GetString();
    ASSERT_TRUE(SSDo("Me:GetItemList():ReqMoveItem(1, 1, 1, 3)"));
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(Me:GetItemList():GetItemByPlace(1, 3))"); })) << m_Log.GetString();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {
        {"the second cell emptied", "return Me:GetItemList():GetItemByPlace(1, 1) == nil", "true", nullptr},
        {"the stack whole in the fourth", "return Me:GetItemList():GetItemByPlace(1, 3):GetID(), "
                                          "Me:GetItemList():GetItemByPlace(1, 3):GetItemCount()", "5002,3", nullptr},
        {"the first cell's herbs stay", "return Me:GetItemList():GetItemByPlace(1, 0):GetID()", "5001", nullptr},
    });
    EXPECT_EQ(AnswersOnceThereAre(1), (std::vector<std::string>{"moved item 5002 from bag cell 1,0 to bag cell 3,0"}));
    const std::vector<SFakeItem> held = m_World.GetItems();
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[1].m_Col, 3);
}

// The smithy's recipe read through the crafting tables: two iron ore pressed into a ruby. The
// client's own check refuses what the role cannot pay for or lacks; the request for what it carries
// goes out with the ore's stack, and the server's answer takes the ore and the money and brings
// the ruby.
TEST_F(ScenarioClient, TheSmithysRecipeMakesARubyOfTheOreTheRoleCarries)
{
    const SFakeItem herb = Herbs(3);
    m_World.PutItem(herb);
    m_World.PutItem(GoodsBeside(herb, 2));
    AnswerWith([this](const SFakeRecord& rec, std::string& what) {
        return m_World.AnswerCompound(m_Server, rec, what);
    });
    StartClient();
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return BagItem(5002) != nullptr; })) << m_Log.GetString();
    const int32_t money = SGetLocalPlayer()->GetMoneyInBox();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {
        {"the smithy opened",
         "local c = Me:GetCompound() c:OpenShop(1) return c:GetCurShopName(), c:FilterRules():GetNum()", "Smithy,2",
         nullptr},
        {"its recipe",
         "local r = Me:GetCompound():GetFilterRules() local m = r:GetMaterial(0, 0) "
         "return r:GetRuleIdx(0), r:GetMaterialNum(0), m:GetName(), m:GetItemCount(), r:GetResult(0):GetName(), "
         "r:GetMoneyVal(0, 0), r:GetFatigueCost(0)",
         "0,1,Iron ore,2,Ruby,10,1", nullptr},
        // Once: enough; twice: four ore wanted; never: no crafting at all.
        {"the check by times", "local c = Me:GetCompound() return c:ChkRuleExceptSrc(0, 1), c:ChkRuleExceptSrc(0, 2), "
                               "c:ChkRuleExceptSrc(0, 0)",
         "0,3,1", nullptr},
    });
    EXPECT_TRUE(Has("OnPlayerEvent.OpenCompound:1:1"));
    ASSERT_TRUE(SSDo("Me:GetCompound():ReqCompound(0, 1)"));
    ASSERT_TRUE(FrameUntil([&] { return BagItem(kFakeCraftedId) != nullptr && BagItem(5002) == nullptr; }))
        << m_Log.GetString();
    EXPECT_EQ(AnswersOnceThereAre(1), (std::vector<std::string>{
                                          "crafted a ruby (item 5010) into bag cell 1 from two iron ore of item 5002 "
                                          "for 10 money"}));
    EXPECT_TRUE(FrameUntil([&] { return SGetLocalPlayer()->GetMoneyInBox() == money - kFakeCraftCost; }));
    EXPECT_EQ(BagItem(kFakeCraftedId)->GetGenre(), kFakeRubyGenre);
    EXPECT_FALSE(Has("OnItemEvent.CompoundResult:3"));
    // The ore gone, the client's check refuses another before anything is sent.
    znvtest::LuaCheckCases(L, {{"no ore left", "return Me:GetCompound():ChkRuleExceptSrc(0, 1)", "3", nullptr}});
}

// The smithy's second recipe from items the role chose: the server takes the chosen ruby (the
// request's source), one herb of the herbs beside it and the money, and brings a charm; a request
// that names no ruby of the bag, no herb, more than the herbs, or is of another entry, is refused
// with its reason and changes nothing.
TEST_F(ScenarioClient, TheSmithysChosenItemsRecipeTakesItsRubyAndOneHerbOnly)
{
    ASSERT_NO_FATAL_FAILURE(EnterWithHerbsAndARuby());
    const int32_t money = SGetLocalPlayer()->GetMoneyInBox();
    const char* const kRefused =
        ": no ruby of the bag as its source, not one herb of the bag beside it, or too little money";
    const struct {
        const char* what;
        const char* call;
        std::string answer;
    } kCases[] = {
        {"another entry", "SCallSvr('ReqComp', 2, 5010, 5001, 0, 0, 0, 0, 0, 0, 0, 0)",
         "refused a crafting request that is not one of the smithy's entries 0 and 1"},
        {"the herbs as the source", "SCallSvr('ReqComp', 1, 5001, 5010, 0, 0, 0, 0, 0, 0, 0, 0)",
         std::string("refused to craft a charm from item 5001") + kRefused},
        {"no herb beside the ruby", "SCallSvr('ReqComp', 1, 5010, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
         std::string("refused to craft a charm from item 5010") + kRefused},
        {"the ruby among the materials too", "SCallSvr('ReqComp', 1, 5010, 5001, 5010, 0, 0, 0, 0, 0, 0, 0)",
         std::string("refused to craft a charm from item 5010") + kRefused},
        {"an item the bag lacks", "SCallSvr('ReqComp', 1, 5010, 5001, 0, 7777, 0, 0, 0, 0, 0, 0)",
         std::string("refused to craft a charm from item 5010") + kRefused},
        {"a short request", "SCallSvr('ReqComp', 1, 5010, 5001)",
         "refused a crafting request that is not one of the smithy's entries 0 and 1"},
    };
    std::vector<std::string> said;
    for (const auto& c : kCases) {
        ASSERT_TRUE(SSDo(c.call)) << c.what;
        said.push_back(c.answer);
        EXPECT_EQ(AnswersOnceThereAre(said.size()), said) << c.what;
    }
    const std::vector<SFakeItem> before = m_World.GetItems();
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[0].m_Count, 3);
    EXPECT_EQ(m_World.GetMoney(), money);
    ASSERT_TRUE(SSDo("SCallSvr('ReqComp', 1, 5010, 0, 5001, 0, 0, 0, 0, 0, 0, 0)"));
    ASSERT_TRUE(FrameUntil([&] { return BagItem(kFakeCraftedCharmId) != nullptr && BagItem(kFakeCraftedId) == nullptr; }))
        << m_Log.GetString();
    said.push_back("crafted a charm (item 5011) into bag cell 1 from the ruby of item 5010 and a herb of item 5001 for "
                   "15 money");
    EXPECT_EQ(AnswersOnceThereAre(said.size()), said);
    EXPECT_TRUE(FrameUntil([&] { return SGetLocalPlayer()->GetMoneyInBox() == money - kFakeCharmCost; }));
    EXPECT_TRUE(FrameUntil([&] { return BagItem(5001) && BagItem(5001)->GetCount() == 2; }));
    EXPECT_EQ(BagItem(kFakeCraftedCharmId)->GetGenre(), 0);
}

// Moves the fake bag does not take are refused with a line and answered with nothing.
TEST(FakeItemMove, RefusesWhatTheBagCannotTake)
{
    SFakeWorld world("Hero");
    SFakeItem herb;
    herb.m_Id = 5001;
    world.PutItem(herb);
    SFakeItem goods = herb;
    goods.m_Id = 5002;
    goods.m_Col = 1;
    world.PutItem(goods);
    SFakeGameServer server;
    // 11; source place, column, row; target place, column, row.
    const auto move = [](uint8_t place, uint16_t col, uint8_t toPlace, uint16_t toCol, uint16_t toRow) {
        return std::vector<uint8_t>{11, place, uint8_t(col), uint8_t(col >> 8), 0, 0, toPlace, uint8_t(toCol),
                                    uint8_t(toCol >> 8), uint8_t(toRow), uint8_t(toRow >> 8)};
    };
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* line;
    } cases[] = {
        {"onto a held cell", move(1, 0, 1, 1, 0), "refused the move of place 1 cell 0,0 to place 1 cell 1,0"},
        {"from an empty cell", move(1, 5, 1, 6, 0), "refused the move of place 1 cell 5,0 to place 1 cell 6,0"},
        {"into the warehouse", move(1, 0, 2, 0, 0), "refused the move of place 1 cell 0,0 to place 2 cell 0,0"},
        {"onto a second row", move(1, 0, 1, 2, 1), "refused the move of place 1 cell 0,0 to place 1 cell 2,1"},
        {"past the row's cells", move(1, 0, 1, 300, 0), "refused the move of place 1 cell 0,0 to place 1 cell 300,0"},
        {"a short record", {11, 1, 0, 0, 0, 0, 1, 2, 0, 0}, "refused a move record of 10 bytes"},
        {"another category", {12, 1, 0, 0, 0, 0, 1, 2, 0, 0, 0}, ""},
    };
    for (const auto& c : cases) {
        const SFakeRecord rec = SFakeDecode(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        std::string what;
        EXPECT_FALSE(world.AnswerItemMove(server, rec, what)) << c.what;
        EXPECT_EQ(what, c.line) << c.what;
    }
    const std::vector<SFakeItem> held = world.GetItems();
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].m_Col, 0);
    EXPECT_EQ(held[1].m_Col, 1);
}

// Part of a stack split off into an empty cell, and an item thrown away: the item list sends what
// its checks let through, and the bag holds what the server's answers tell.
// The team changes as the role goes: once it came to the glade the Archer joins its group and the
// server reports where the Guide is; as the role enters the glade's hollow the Archer stays outside
// in a group of his own and leaves the role's list.
TEST_F(ScenarioClient, TeamMembersJoinReportAndChangeGroupAsTheRoleTravels)
{
    SFakeSocial social(m_World);
    std::mutex mutex;
    std::vector<std::string> told;
    // The server's thread answers with the locals above: it stops before they go.
    struct StopServer {
        SFakeGameServer& server;
        ~StopServer() { server.Stop(); }
    } stop{m_Server};
    m_Server.SetOnRecord([&](const SFakeRecord& rec) {
        std::string what;
        uint16_t map = 0;
        if (m_World.AnswerTravel(m_Server, rec, &map)) {
            if (social.Arrived(m_Server, map, what)) {
                std::lock_guard<std::mutex> lock(mutex);
                told.push_back(what);
            }
            return;
        }
        if (m_World.AnswerInstance(m_Server, rec, what)) {
            what.clear();
            if (social.EnteredInstance(m_Server, what)) {
                std::lock_guard<std::mutex> lock(mutex);
                told.push_back(what);
            }
            return;
        }
        if (social.Answer(m_Server, rec, what))
            return;
        m_World.Answer(m_Server, rec, [&] { return social.EntryRecords(); });
    });
    StartClient();
    ASSERT_TRUE(SSDo("S2C = S2C or {} S2C[3] = function(kind, from) INVITE = {kind, from} end\n"
                     "OnInstanceEvent = {} function OnInstanceEvent.GroupOpen(g) OPENED = g end\n"
                     "function OnPlayerEvent.RuntimeMessage(text) if text == '' then EMPTY = true end\n"
                     "  if text == 'Archer' then BARE = true end end"));
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(INVITE)"); })) << m_Log.GetString();
    ASSERT_TRUE(SSDo("Me:GetComInviter():ReqRespons(INVITE[1], INVITE[2], 1)"));
    ASSERT_TRUE(FrameUntil([&] { return Has("OnTeamEvent.OnJoin:7"); })) << m_Log.GetString();
    EXPECT_EQ(Count("OnTeamEvent.OnAddMember"), 1);
    // The join's notice names a text the tables lack: no empty line goes to the chat.
    EXPECT_TRUE(SSDo("assert(not EMPTY)")) << m_Log.GetString();
    SClientTeamMgr* team = SGetClientTeamMgr();
    ASSERT_NE(team, nullptr);

    ASSERT_TRUE(SSDo("Me:ReqTrans(2)"));
    ASSERT_TRUE(FrameUntil([&] { return Count("OnTeamEvent.OnAddMember") == 2 && Has("OnTeamEvent.OnUpdateMember"); }))
        << m_Log.GetString();
    const SClientTeamMemberInfo* archer = team->FindMember(kFakeArcherMemberId);
    ASSERT_NE(archer, nullptr);
    EXPECT_STREQ(archer->Name, "Archer");
    EXPECT_EQ(archer->GroupId, 1);
    const SClientTeamMemberInfo* guide = team->FindMember(kFakeFirstMemberId);
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->Level, kFakeGuideLevel);
    EXPECT_EQ(guide->MapId, static_cast<int32_t>(kFakeMapTemplate));
    EXPECT_EQ(guide->MapLine, 1);
    EXPECT_EQ(guide->PosX, 3400);
    EXPECT_EQ(guide->PosY, 3200);
    // The joiner's notice has no text in the tables: his bare name is no line either.
    EXPECT_TRUE(SSDo("assert(not BARE and not EMPTY)")) << m_Log.GetString();

    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(OPENED == 1)"); })) << m_Log.GetString();
    ASSERT_TRUE(SSDo("C = Me:GetInstanceChoicer() C:Open(1) C:SelInstance(0) C:ReqEnterInstance(1, 0, 0)"));
    ASSERT_TRUE(FrameUntil([&] { return Has("OnTeamEvent.OnMembChgGroup:1"); })) << m_Log.GetString();
    EXPECT_EQ(Count("OnTeamEvent.OnDelMember:-1"), 1);
    EXPECT_EQ(team->FindMember(kFakeArcherMemberId)->GroupId, kFakeOutsideGroup);
    EXPECT_EQ(team->GetMembers().size(), 3u);
    // The server tells what it did once its records went out: the client can have them before.
    EXPECT_TRUE(FrameUntil([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return told.size() >= 2;
    }));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(told, (std::vector<std::string>{"Archer joined the role's team on the glade; Guide reported at level 5 on "
                                              "map 1 line 1 at 3400,3200",
                                              "Archer stays outside the hollow: moved into group 2"}));
}

// An item a chat link names, asked for by its owner's and its own id: the server shows it (record
// 105) and the client keeps it a while, so asking again sends nothing; an item the server does not
// show raises nothing, and one of the role's own shows at once without a request.
TEST_F(ScenarioClient, AnItemALinkNamesIsShownByTheServerOnceAndThenFromTheClientsCache)
{
    SFakeItem herbs = Herbs(3);
    m_World.PutItem(herbs);
    AnswerThroughOwned<SFakeSocial>();
    StartClient();
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return BagItem(herbs.m_Id) != nullptr; })) << m_Log.GetString();
    ASSERT_TRUE(SSDo("VIEWED = {} function OnItemEvent.RcvItemView(item)\n"
                     "  VIEWED[#VIEWED + 1] = item:GetName() .. ' x' .. item:GetItemCount() .. ' ' .. item:GetID() end"));
    const auto viewed = [&] {
        std::string out;
        EXPECT_TRUE(znvtest::LuaRun(SGetClientScriptEnv()->GetLuaState(), "return table.concat(VIEWED, ',')", &out));
        return out;
    };
    const uint32_t view = SFakeGameServer::NameCrc("ViewItem");
    const auto asked = [&] {
        int n = 0;
        for (const SFakeRecord& r : m_Server.GetRecords())
            n += r.m_IsNamedCall && r.m_NameCrc == view;
        return n;
    };
    ASSERT_TRUE(SSDo("Me:GetItemViewer():ReqViewItem(1001, 5001)"));
    ASSERT_TRUE(FrameUntil([&] { return !viewed().empty(); })) << m_Log.GetString();
    EXPECT_EQ(asked(), 1);
    const std::string shown = viewed();
    EXPECT_EQ(shown.substr(0, shown.find(' ', shown.find(" x") + 1)), "Healing herb x3");
    EXPECT_NE(shown.substr(shown.rfind(' ') + 1), "5001") << "a view's item is the client's own, not the bag's";
    ASSERT_TRUE(SSDo("Me:GetItemViewer():ReqViewItem(1001, 5001)"));
    EXPECT_EQ(viewed(), shown + "," + shown);
    EXPECT_EQ(asked(), 1) << "shown again from the cache";
    // An item the server does not show: the request goes, nothing comes.
    ASSERT_TRUE(SSDo("Me:GetItemViewer():ReqViewItem(1001, 4999)"));
    ASSERT_TRUE(FrameUntil([&] { return asked() == 2; })) << m_Log.GetString();
    FrameUntil([] { return false; }, 50);
    EXPECT_EQ(viewed(), shown + "," + shown);
    // The role's own item: shown at once.
    ASSERT_TRUE(SSDo("Me:GetItemViewer():ReqViewItem(Me:GetID(), 5001)"));
    EXPECT_EQ(viewed(), shown + "," + shown + ",Healing herb x3 5001");
    EXPECT_EQ(asked(), 2);
}

// The glade's pilgrims: their spawn group is off on arrival, so the spawner's passes place none;
// called out by a script, both are placed by the client itself around their spot, with the
// point's facing, group and template; the group is spent then, and called out again it places no
// third while both stand.
TEST_F(ScenarioClient, TheGladesPilgrimsArePlacedByTheClientOnceAScriptCallsTheirGroupOut)
{
    AnswerTravelAndInstances();
    StartClient();
    Enter();
    ASSERT_TRUE(SSDo("Me:ReqTrans(2)"));
    ASSERT_TRUE(FrameUntil([&] {
        const SLMap* map = SGetMapSet()->GetClientMap();
        return map && map->GetTemplateID() == 2;
    })) << m_Log.GetString();
    const auto pilgrims = [] {
        std::vector<const SNpc*> out;
        SLMap* map = SGetMapSet()->GetClientMap();
        map->RestartIterNpc();
        for (const SNpc* npc = map->IterNpc(""); npc; npc = map->IterNpc(""))
            if (npc->GetTemplateId() == kPilgrimTemplate)
                out.push_back(npc);
        return out;
    };
    // A few of the spawner's once-a-second passes.
    FrameUntil([] { return false; }, 300);
    EXPECT_TRUE(pilgrims().empty());
    ASSERT_TRUE(SSDo("SGetMapSet():GetClientMap():EnableSpawn('pilgrims', 1)"));
    std::vector<const SNpc*> placed = pilgrims();
    ASSERT_EQ(placed.size(), 2u) << m_Log.GetString();
    for (const SNpc* npc : placed) {
        EXPECT_STREQ(npc->GetName(), "Pilgrim");
        EXPECT_STREQ(npc->GetSpawnGroupName(), kPilgrimGroup);
        EXPECT_EQ(npc->GetDir(), 16384);
        EXPECT_LE(std::abs(npc->GetPos().x - kPilgrimX), kPilgrimRange);
        EXPECT_LE(std::abs(npc->GetPos().y - kPilgrimY), kPilgrimRange);
        EXPECT_EQ(npc->GetNumeric(NPC_NUM_SPAWNPOINT), 0);
        EXPECT_EQ(npc->GetMapIndex(), SGetMapSet()->GetClientMapIndex());
    }
    ASSERT_TRUE(SSDo("SGetMapSet():GetClientMap():EnableSpawn('pilgrims', 1)"));
    FrameUntil([] { return false; }, 300);
    EXPECT_EQ(pilgrims().size(), 2u);
    // A name that is no group calls no one.
    ASSERT_TRUE(SSDo("SGetMapSet():GetClientMap():EnableSpawn('pilgrim', 1)"));
    EXPECT_EQ(pilgrims().size(), 2u);
}

TEST_F(ScenarioClient, TheBagSplitsAStackAndThrowsAnItemAwayAsTheServerAnswers)
{
    const SFakeItem herb = Herbs(6);
    m_World.PutItem(herb);
    m_World.PutItem(GoodsBeside(herb, 2));
    AnswerWith([this](const SFakeRecord& rec, std::string& what) {
        return m_World.AnswerItemSplit(m_Server, rec, what) || m_World.AnswerItemThrow(m_Server, rec, what);
    });
    StartClient();
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return BagItem(5002) != nullptr; })) << m_Log.GetString();
    ASSERT_TRUE(SSDo("Me:GetItemList():ReqMoveItem(1, 0, 1, 3, 3)"));
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(Me:GetItemList():GetItemByPlace(1, 3))"); })) << m_Log.GetString();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {
        {"the herbs in two stacks", "return Me:GetItemList():GetItemByPlace(1, 0):GetItemCount(), "
                                    "Me:GetItemList():GetItemByPlace(1, 3):GetItemCount()", "3,3", nullptr},
        {"the split stack a new item", "return Me:GetItemList():GetItemByPlace(1, 3):GetID()", "5003", nullptr},
    });
    ASSERT_TRUE(SSDo("Me:GetItemList():ReqThrow(5002)"));
    ASSERT_TRUE(FrameUntil([&] { return BagItem(5002) == nullptr; })) << m_Log.GetString();
    EXPECT_TRUE(SSDo("assert(Me:GetItemList():GetItemByPlace(1, 1) == nil)"));
    EXPECT_EQ(AnswersOnceThereAre(2), (std::vector<std::string>{"split 3 of item 5001 in bag cell 0 into item 5003 in bag cell 3",
                                                   "threw away item 5002"}));
    EXPECT_EQ(m_World.GetItems().size(), 2u);
}

// The role's VIP level comes with its state at entry; its level's gift, asked for, is marked taken
// by the server with the money it gives; a level above the role's is not asked for.
TEST_F(ScenarioClient, TheGiftOfTheRolesVipLevelIsTakenOnce)
{
    AnswerWith([this](const SFakeRecord& rec, std::string& what) {
        return m_World.AnswerVipGift(m_Server, rec, what);
    });
    StartClient();
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return SGetLocalPlayer()->GetVipLv() == kFakeVipLevel; })) << m_Log.GetString();
    SPlayerIBProvider& vip = SGetLocalPlayer()->GetIBProvider();
    EXPECT_EQ(vip.GetVipGiftState(kFakeVipLevel), 1);
    EXPECT_EQ(vip.GetVipGiftState(kFakeVipLevel + 1), 0);
    const int32_t money = SGetLocalPlayer()->GetMoneyInBox();
    ASSERT_TRUE(SSDo("Me:GetIBProvider():ReqVipGift(2)"));
    ASSERT_TRUE(SSDo("Me:GetIBProvider():ReqVipGift(1)"));
    ASSERT_TRUE(FrameUntil([&] { return vip.GetVipGiftState(kFakeVipLevel) == 2; })) << m_Log.GetString();
    EXPECT_TRUE(FrameUntil([&] { return SGetLocalPlayer()->GetMoneyInBox() == money + kFakeVipGiftMoney; }));
    EXPECT_EQ(AnswersOnceThereAre(1), (std::vector<std::string>{"gave the gift of VIP level 1: 50 money"}));
}

// The bag's money goes into the warehouse and back: the item list moves it at once and tells the
// server, whose money record keeps it; more than the bag holds is not asked for, and a move the
// server refuses is undone by its record.
TEST_F(ScenarioClient, MoneyGoesIntoTheWarehouseAndBackAsTheServerKeepsIt)
{
    AnswerWith([this](const SFakeRecord& rec, std::string& what) {
        return m_World.AnswerStoreMoney(m_Server, rec, what);
    });
    StartClient();
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return SGetLocalPlayer()->GetMoneyInBox() == 1000; })) << m_Log.GetString();
    SPlayerItemList& list = SGetLocalPlayer()->GetItemList();
    const uint32_t store = SFakeGameServer::NameCrc("StoreG");
    auto sent = [&] {
        int n = 0;
        for (const SFakeRecord& r : m_Server.GetRecords())
            n += r.m_IsNamedCall && r.m_NameCrc == store;
        return n;
    };
    const struct {
        const char* move;
        int32_t result, bag, warehouse, serverWarehouse;
    } kMoves[] = {
        {"return Me:GetItemList():ReqMoveMoney(1, 2, 100)", 1, 900, 100, 100},
        {"return Me:GetItemList():ReqMoveMoney(1, 2, 5000)", 0, 900, 100, 100},
        {"return Me:GetItemList():ReqMoveMoney(2, 1, 40)", 1, 940, 60, 60},
    };
    int asked = 0;
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    for (const auto& m : kMoves) {
        znvtest::LuaCheckCases(L, {{m.move, m.move, std::to_string(m.result).c_str(), nullptr}});
        // Moved at once, before the server answers.
        EXPECT_EQ(list.GetMoneyByPlace(1), m.bag) << m.move;
        EXPECT_EQ(list.GetMoneyByPlace(2), m.warehouse) << m.move;
        asked += m.result;
        ASSERT_TRUE(FrameUntil([&] { return sent() == asked && m_World.GetWarehouseMoney() == m.serverWarehouse; }))
            << m.move << m_Log.GetString();
    }
    ASSERT_TRUE(FrameUntil([&] { return Has("OnItemEvent.MoneyChged:2:60"); })) << m_Log.GetString();
    EXPECT_EQ(list.GetMoneyByPlace(1), 940);
    // The server's bag holds less than the client's: the store it refuses is undone by its record.
    m_World.SetMoney(50);
    ASSERT_TRUE(SSDo("assert(Me:GetItemList():ReqMoveMoney(1, 2, 100) == 1)"));
    ASSERT_TRUE(FrameUntil([&] { return list.GetMoneyByPlace(1) == 50 && list.GetMoneyByPlace(2) == 60; }))
        << m_Log.GetString();
    EXPECT_EQ(AnswersOnceThereAre(3), (std::vector<std::string>{"stored 100 money in the warehouse (bag 900, warehouse 100)",
                                                   "fetched 40 money from the warehouse (bag 940, warehouse 60)",
                                                   "refused the money move u:1 i:100 (bag 50, warehouse 60)"}));
}

// The role wears a charm with one gem slot and keeps a ruby in its gem room; asked to, the server
// takes the ruby and its script call sets it into the charm's slot, where the gem table tells what
// it gives the wearer. A second ask, and a gem the slot does not take, are refused.
TEST_F(ScenarioClient, TheRubyIsSetIntoTheWornCharmAsTheServerSetsIt)
{
    m_World.SetGear(true);
    AnswerWith([this](const SFakeRecord& rec, std::string& what) {
        return m_World.AnswerInlay(m_Server, rec, what);
    });
    StartClient();
    // The script call sets the gem as the sample's scripts do.
    ASSERT_TRUE(SSDo("S2C = S2C or {} S2C[5] = function(id, slot, g, d, p, l)\n"
                     "  INLAID = Me:GetItemList():SearchID(id):Inlay(g, d, p, l, slot)\n"
                     "end"));
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return BagItem(kFakeRubyId) != nullptr && BagItem(kFakeCharmId) != nullptr; }))
        << m_Log.GetString();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {
        {"the charm worn in slot 3, its one slot empty",
         "local c = Me:GetItemList():GetEquipment(3) return c:GetName(), c:GetSlotCount(), c:IsSlotEmpty(0)",
         "Charm of might,1,1", nullptr},
        {"the ruby in the gem room", "return Me:GetItemList():GetItemByPlace(10, 0):GetName()", "Ruby", nullptr},
        {"nothing to take out of the empty slot", "local l = Me:GetItemList() return l:CheckCanDistiInlay(l:GetEquipment(3), 0)",
         "13", nullptr},
    });
    ASSERT_TRUE(SSDo("SCallSvr('ReqInlay', 5005, 0, 5004) SCallSvr('ReqInlay', 5005, 0, 5006)"));
    ASSERT_TRUE(FrameUntil([&] { return BagItem(kFakeRubyId) == nullptr && SSDo("assert(INLAID == 1)"); }))
        << m_Log.GetString();
    znvtest::LuaCheckCases(L, {
        {"the ruby in the charm's slot",
         "local c = Me:GetItemList():GetEquipment(3) return c:GetInlaidGemStr(0), c:GetInlayedCount(), c:GetEmptySlotCount()",
         "5,1,0,1,1,0", nullptr},
        {"what the gem gives (the gem table)",
         "local g = G_ItemMgr:GetDescItemByItemIdStr('5,1,0,1') local a = G_ItemMgr:GetGemAttr(g)\n"
         "return g:GetName(), a.nType, a.nVal, G_ItemMgr:GetGemTipImage(g)",
         "Ruby,0,5,set:ZnvSession image:Item", nullptr},
        {"the gem may be taken out", "local l = Me:GetItemList() return l:CheckCanDistiInlay(l:GetEquipment(3), 0)", "0",
         nullptr},
    });
    EXPECT_TRUE(m_World.GetCharmGemSet());
    ASSERT_TRUE(SSDo("SCallSvr('ReqInlay', 5005, 0, 5006)"));
    const std::vector<std::string> answers = AnswersOnceThereAre(3);
    ASSERT_EQ(answers.size(), 3u) << m_Log.GetString();
    EXPECT_EQ(answers[1], "set the ruby (item 5006) into slot 0 of the charm (item 5005)");
    EXPECT_EQ(answers[0].compare(0, 18, "refused the inlay:"), 0) << answers[0];
    EXPECT_EQ(answers[2].compare(0, 18, "refused the inlay:"), 0) << answers[2];
}

// A named call the client would send, with its arguments as the server reads them.
static SFakeRecord NamedCallRecord(const char* name, std::vector<std::string> args)
{
    SFakeRecord rec;
    rec.m_IsNamedCall = true;
    rec.m_NameCrc = SFakeGameServer::NameCrc(name);
    rec.m_ArgsOk = true;
    rec.m_Args = std::move(args);
    return rec;
}

// Splits and throws the fake bag does not take are refused with a line and answered with nothing.
// The instance level a captain chose is kept for the levels there are; a level out of range or a
// call of another shape is refused and the level chosen before stays.
TEST(FakeInstanceLevel, KeepsTheLevelsThereAreAndRefusesOthers)
{
    SFakeWorld world("Hero");
    const struct {
        const char* what;
        SFakeRecord rec;
        bool taken;
        const char* line;
        int32_t kept;
    } cases[] = {
        {"hero", NamedCallRecord("ReqSelIsLv", {"i:1"}), true, "the instance level chosen: 1 (hero)", 1},
        {"past the levels", NamedCallRecord("ReqSelIsLv", {"i:3"}), false, "refused an instance level choice of 1 value(s) (i:3)", 1},
        {"below them", NamedCallRecord("ReqSelIsLv", {"i:-1"}), false, "refused an instance level choice of 1 value(s) (i:-1)", 1},
        {"no level", NamedCallRecord("ReqSelIsLv", {}), false, "refused an instance level choice of 0 value(s)", 1},
        {"unsigned", NamedCallRecord("ReqSelIsLv", {"u:0"}), false, "refused an instance level choice of 1 value(s) (u:0)", 1},
        {"normal", NamedCallRecord("ReqSelIsLv", {"i:0"}), true, "the instance level chosen: 0 (normal)", 0},
        {"another call", NamedCallRecord("ReqSelIsMd", {"i:1"}), false, "", 0},
    };
    for (const auto& c : cases) {
        std::string what;
        EXPECT_EQ(world.AnswerInstanceLevel(c.rec, what), c.taken) << c.what;
        EXPECT_EQ(what, c.line) << c.what;
        EXPECT_EQ(world.GetChosenInstanceLevel(), c.kept) << c.what;
    }
}

// The instance mode a captain chose is kept for the modes there are and told by the next entry; a
// mode out of range or a call of another shape is refused and the mode chosen before stays.
TEST(FakeInstanceMode, KeepsTheModesThereAreForTheNextEntry)
{
    SFakeWorld world("Hero");
    SFakeGameServer server;
    const struct {
        const char* what;
        SFakeRecord rec;
        bool taken;
        const char* line;
        int32_t kept;
    } cases[] = {
        {"the second", NamedCallRecord("ReqSelIsMd", {"i:1"}), true, "the instance mode chosen: 1", 1},
        {"past the modes", NamedCallRecord("ReqSelIsMd", {"i:2"}), false, "refused an instance mode choice of 1 value(s) (i:2)", 1},
        {"below them", NamedCallRecord("ReqSelIsMd", {"i:-1"}), false, "refused an instance mode choice of 1 value(s) (i:-1)", 1},
        {"no mode", NamedCallRecord("ReqSelIsMd", {}), false, "refused an instance mode choice of 0 value(s)", 1},
        {"unsigned", NamedCallRecord("ReqSelIsMd", {"u:0"}), false, "refused an instance mode choice of 1 value(s) (u:0)", 1},
        {"two values", NamedCallRecord("ReqSelIsMd", {"i:0", "i:0"}), false, "refused an instance mode choice of 2 value(s) (i:0)", 1},
        {"another call", NamedCallRecord("ReqSelIsLv", {"i:0"}), false, "", 1},
    };
    for (const auto& c : cases) {
        std::string what;
        EXPECT_EQ(world.AnswerInstanceMode(c.rec, what), c.taken) << c.what;
        EXPECT_EQ(what, c.line) << c.what;
        EXPECT_EQ(world.GetChosenInstanceMode(), c.kept) << c.what;
    }
    std::string what;
    ASSERT_TRUE(world.AnswerInstance(server, NamedCallRecord("ReqEnterInst", {"u:1", "i:0", "i:0", "s:"}), what));
    EXPECT_EQ(what, "entered instance group 1 (map 2, level 0), entry 1 today, mode 1");
}

// The question which instances the role may enter is answered with the hollow outside it and
// with none inside it; a question with values is refused.
TEST(FakeCanEnter, TellsTheHollowOpenOutsideItOnly)
{
    SFakeWorld world("Hero");
    SFakeGameServer server;
    std::string what;
    EXPECT_FALSE(world.AnswerCanEnter(server, NamedCallRecord("ReqIsCanE", {"i:2"}), what));
    EXPECT_EQ(what, "refused an instance entry question of 1 value(s)");
    what.clear();
    EXPECT_FALSE(world.AnswerCanEnter(server, NamedCallRecord("ReqSelIsMd", {}), what));
    EXPECT_EQ(what, "");
    EXPECT_TRUE(world.AnswerCanEnter(server, NamedCallRecord("ReqIsCanE", {}), what));
    EXPECT_EQ(what, "the instance maps open to the role told: 2, with 2 friends to call");
    ASSERT_TRUE(world.AnswerInstance(server, NamedCallRecord("ReqEnterInst", {"u:1", "i:0", "i:0", "s:"}), what));
    EXPECT_TRUE(world.AnswerCanEnter(server, NamedCallRecord("ReqIsCanE", {}), what));
    EXPECT_EQ(what, "the instance maps open to the role told: none, with 2 friends to call");
    ASSERT_TRUE(world.AnswerLeaveInstance(server, NamedCallRecord("LInst", {}), what));
    EXPECT_TRUE(world.AnswerCanEnter(server, NamedCallRecord("ReqIsCanE", {}), what));
    EXPECT_EQ(what, "the instance maps open to the role told: 2, with 2 friends to call");
}

// The hollow's ranks are answered for its map at the normal level only.
TEST(FakeInstanceRanks, AnswersTheHollowsNormalLevelOnly)
{
    SFakeWorld world("Hero");
    SFakeSocial social(world);
    SFakeGameServer server;
    const struct {
        const char* what;
        SFakeRecord rec;
        bool answered;
        const char* line;
    } cases[] = {
        {"the first kill", NamedCallRecord("ReqFirstK", {"u:2", "i:0"}), true, "the first kill of instance 2: Rook's team of 2"},
        {"the best time", NamedCallRecord("ReqInstT", {"u:2", "i:0"}), true, "the best time of instance 2: 245 s by Wren"},
        {"the hero level", NamedCallRecord("ReqFirstK", {"u:2", "i:1"}), false, ""},
        {"another map", NamedCallRecord("ReqInstT", {"u:1", "i:0"}), false, ""},
        {"no kind", NamedCallRecord("ReqInstT", {"u:2"}), false, ""},
        {"a signed map", NamedCallRecord("ReqFirstK", {"i:2", "i:0"}), false, ""},
        {"a third value", NamedCallRecord("ReqFirstK", {"u:2", "i:0", "i:0"}), false, ""},
    };
    for (const auto& c : cases) {
        std::string what;
        EXPECT_EQ(social.Answer(server, c.rec, what), c.answered) << c.what;
        EXPECT_EQ(what, c.line) << c.what;
    }
}

// A task offer put off is taken for a task id and refused for a call of another shape; nothing
// is sent either way.
TEST(FakeOfferPutOff, TakesATaskIdAndRefusesOtherShapes)
{
    SFakeWorld world("Hero");
    const struct {
        const char* what;
        SFakeRecord rec;
        bool taken;
        const char* line;
    } cases[] = {
        {"the errand", NamedCallRecord("CancelRcv", {"u:5"}), true, "the offer of task 5 put off"},
        {"no task", NamedCallRecord("CancelRcv", {}), false, "refused a put-off offer of 0 value(s)"},
        {"task 0", NamedCallRecord("CancelRcv", {"u:0"}), false, "refused a put-off offer of 1 value(s) (u:0)"},
        {"signed", NamedCallRecord("CancelRcv", {"i:5"}), false, "refused a put-off offer of 1 value(s) (i:5)"},
        {"two values", NamedCallRecord("CancelRcv", {"u:5", "u:1"}), false, "refused a put-off offer of 2 value(s) (u:5)"},
        {"past 32 bits", NamedCallRecord("CancelRcv", {"u:4294967296"}), false,
         "refused a put-off offer of 1 value(s) (u:4294967296)"},
        {"another call", NamedCallRecord("ReqAbandonT", {"u:5"}), false, ""},
    };
    for (const auto& c : cases) {
        std::string what;
        EXPECT_EQ(world.AnswerOfferPutOff(c.rec, what), c.taken) << c.what;
        EXPECT_EQ(what, c.line) << c.what;
    }
}

// The hollow's star reward is given once, for its normal level, after an entry won its star.
TEST(FakeStarReward, GivesTheNormalLevelsRewardOnceAfterAnEntry)
{
    SFakeWorld world("Hero");
    SFakeGameServer server;
    const int32_t money = world.GetMoney();
    std::string what;
    EXPECT_FALSE(world.AnswerStarReward(server, NamedCallRecord("ReqStarRwd", {"u:1", "i:0"}), what));
    EXPECT_EQ(what, "refused a star reward: no star yet");
    ASSERT_TRUE(world.AnswerInstance(server, NamedCallRecord("ReqEnterInst", {"u:1", "i:0", "i:0", "s:"}), what)) << what;
    const struct {
        const char* what;
        SFakeRecord rec;
        bool taken;
        const char* line;
    } cases[] = {
        {"the hero level", NamedCallRecord("ReqStarRwd", {"u:1", "i:1"}), false, "refused a star reward: no such group and level"},
        {"another group", NamedCallRecord("ReqStarRwd", {"u:2", "i:0"}), false, "refused a star reward: no such group and level"},
        {"no kind", NamedCallRecord("ReqStarRwd", {"u:1"}), false, "refused a star reward: no such group and level"},
        {"the normal level", NamedCallRecord("ReqStarRwd", {"u:1", "i:0"}), true, "the hollow's star reward of level 0 taken: 20 money"},
        {"again", NamedCallRecord("ReqStarRwd", {"u:1", "i:0"}), false, "refused a star reward: taken already"},
        {"another call", NamedCallRecord("ReqSelIsMd", {"i:0"}), false, ""},
    };
    for (const auto& c : cases) {
        what.clear();
        EXPECT_EQ(world.AnswerStarReward(server, c.rec, what), c.taken) << c.what;
        EXPECT_EQ(what, c.line) << c.what;
    }
    EXPECT_EQ(world.GetMoney(), money + kFakeStarReward);
}

// A role in no instance is refused its leave, and nothing is sent.
TEST(FakeLeaveInstance, RefusesARoleInNoInstance)
{
    SFakeWorld world("Hero");
    SFakeGameServer server;
    std::string what;
    EXPECT_FALSE(world.AnswerLeaveInstance(server, NamedCallRecord("LInst", {}), what));
    EXPECT_EQ(what, "refused to leave an instance: the role is in none");
}

TEST(FakeItemSplit, RefusesWhatTheBagCannotTake)
{
    SFakeWorld world("Hero");
    SFakeItem herb;
    herb.m_Id = 5001;
    herb.m_Count = 4;
    world.PutItem(herb);
    SFakeItem goods = herb;
    goods.m_Id = 5002;
    goods.m_Col = 1;
    world.PutItem(goods);
    SFakeGameServer server;
    // 12; source place, column, row; target place, column, row; count.
    const auto split = [](uint8_t place, uint16_t col, uint8_t toPlace, uint16_t toCol, int32_t count) {
        const uint32_t n = static_cast<uint32_t>(count);
        return std::vector<uint8_t>{12, place, uint8_t(col), uint8_t(col >> 8), 0, 0, toPlace, uint8_t(toCol),
                                    uint8_t(toCol >> 8), 0, 0, uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16),
                                    uint8_t(n >> 24)};
    };
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* line;
    } cases[] = {
        {"onto a held cell", split(1, 0, 1, 1, 2), "refused the split of 2 from place 1 cell 0,0 to place 1 cell 1,0"},
        {"the whole stack", split(1, 0, 1, 2, 4), "refused the split of 4 from place 1 cell 0,0 to place 1 cell 2,0"},
        {"none of it", split(1, 0, 1, 2, 0), "refused the split of 0 from place 1 cell 0,0 to place 1 cell 2,0"},
        {"a count below none", split(1, 0, 1, 2, -1), "refused the split of -1 from place 1 cell 0,0 to place 1 cell 2,0"},
        {"from an empty cell", split(1, 5, 1, 6, 1), "refused the split of 1 from place 1 cell 5,0 to place 1 cell 6,0"},
        {"into the warehouse", split(1, 0, 2, 0, 1), "refused the split of 1 from place 1 cell 0,0 to place 2 cell 0,0"},
        {"past the bag's cells", split(1, 0, 1, 300, 1), "refused the split of 1 from place 1 cell 0,0 to place 1 cell 300,0"},
        {"a short record", {12, 1, 0, 0, 0, 0, 1, 2, 0, 0, 0, 1, 0, 0}, "refused a split record of 14 bytes"},
        {"a move", {11, 1, 0, 0, 0, 0, 1, 2, 0, 0, 0}, ""},
    };
    for (const auto& c : cases) {
        const SFakeRecord rec = SFakeDecode(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        std::string what;
        EXPECT_FALSE(world.AnswerItemSplit(server, rec, what)) << c.what;
        EXPECT_EQ(what, c.line) << c.what;
    }
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* line;
    } throws[] = {
        {"an item the bag lacks", {13, 0x99, 0x13, 0, 0}, "refused to throw away item 5017, which the bag does not hold"},
        {"a short record", {13, 0x89, 0x13, 0}, "refused a throw record of 4 bytes"},
    };
    for (const auto& c : throws) {
        const SFakeRecord rec = SFakeDecode(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        std::string what;
        EXPECT_FALSE(world.AnswerItemThrow(server, rec, what)) << c.what;
        EXPECT_EQ(what, c.line) << c.what;
    }
    const std::vector<SFakeItem> held = world.GetItems();
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].m_Count, 4);
}

// The bag lock's keeper takes a first password only with no kept one given, a change only with the
// kept one, and opens the lock only by it; calls of another shape are refused, every refusal keeps
// the flags, and other calls are not its own.
TEST(FakeBagLock, TakesOnlyTheKeptPasswordAndRefusesOtherShapes)
{
    SFakeBagLock lock;
    SFakeGameServer server;
    SFakeRecord unread = NamedCallRecord("ReqOpPS", {"s:abc"});
    unread.m_ArgsOk = false;
    const std::string tooLong(kFakeProtectPwdMax + 1, 'x');
    const struct {
        const char* what;
        SFakeRecord rec;
        const char* line;
        int32_t flags;
    } cases[] = {
        {"opened with none set", NamedCallRecord("ReqOpPS", {"s:abc"}), "refused to open the bag's lock: it has no password (flags 0)", 0},
        {"a change with none set", NamedCallRecord("ReqRstBoxPwd", {"s:abc", "s:def"}),
         "refused the bag's new password: there is none to change (flags 0)", 0},
        {"an empty one", NamedCallRecord("ReqRstBoxPwd", {"s:", "s:"}), "refused the bag's new password: empty or longer than 16 (flags 0)", 0},
        {"one too long", NamedCallRecord("ReqRstBoxPwd", {"s:", "s:" + tooLong}),
         "refused the bag's new password: empty or longer than 16 (flags 0)", 0},
        {"a number for a text", NamedCallRecord("ReqRstBoxPwd", {"i:1", "s:abc"}),
         "refused the bag's lock: the call's values are not its texts (flags 0)", 0},
        {"one text only", NamedCallRecord("ReqRstBoxPwd", {"s:abc"}), "refused the bag's lock: the call's values are not its texts (flags 0)", 0},
        {"the first", NamedCallRecord("ReqRstBoxPwd", {"s:", "s:abc"}), "the bag's password set: its lock is on (flags 3)", 3},
        {"a second first one", NamedCallRecord("ReqRstBoxPwd", {"s:", "s:def"}),
         "refused the bag's new password: the kept one was not given (flags 3)", 3},
        {"values that did not read", unread, "refused the bag's lock: the call's values are not its texts (flags 3)", 3},
        {"opened with nothing", NamedCallRecord("ReqOpPS", {}), "refused the bag's lock: the call's values are not its texts (flags 3)", 3},
        {"opened with a part of it", NamedCallRecord("ReqOpPS", {"s:ab"}), "refused to open the bag's lock: the password is wrong (flags 3)", 3},
        {"opened by it", NamedCallRecord("ReqOpPS", {"s:abc"}), "the bag's lock opened by its password (flags 1)", 1},
        {"changed by it", NamedCallRecord("ReqRstBoxPwd", {"s:abc", "s:def"}), "the bag's password changed: its lock is on (flags 3)", 3},
        {"the old one", NamedCallRecord("ReqOpPS", {"s:abc"}), "refused to open the bag's lock: the password is wrong (flags 3)", 3},
    };
    for (const auto& c : cases) {
        std::string what;
        EXPECT_TRUE(lock.Answer(server, c.rec, what)) << c.what;
        EXPECT_EQ(what, c.line) << c.what;
        EXPECT_EQ(lock.GetFlags(), c.flags) << c.what;
    }
    std::string what;
    EXPECT_FALSE(lock.Answer(server, NamedCallRecord("ReqArange", {"i:1"}), what));
    EXPECT_EQ(what, "");
}

// The glade's hollow: the group the server opens on the way into the glade is chosen, let in by
// the entry rules and entered by the request; the server's level record counts the entry, and a
// group the server did not open, or a sub without a map, sends nothing.
TEST_F(ScenarioClient, TheInstanceChoiceEntersTheGladesHollow)
{
    AnswerTravelAndInstances();
    StartClient();
    ASSERT_TRUE(SSDo("OnInstanceEvent = {}\n"
                     "function OnInstanceEvent.GroupOpen(g) OPENED = g end\n"
                     "function OnInstanceEvent.InstanceChoiceOpen(g, a, idx) CHOICE = {g, idx} end\n"
                     "G_MapMgr = {} function G_MapMgr:ProcessSync(map, lv) SYNCED = {map, lv} end"));
    Enter();
    ASSERT_TRUE(SSDo("Me:ReqTrans(2)"));
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(OPENED == 1 and SGetMapSet():GetClientMap():GetTemplateID() == 2)"); }))
        << m_Log.GetString();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    ASSERT_TRUE(SSDo("C = Me:GetInstanceChoicer() C:Open(1) C:SelInstance(0)"));
    znvtest::LuaCheckCases(L, {
        {"the group open on the glade", "return C:ChkGroupIsOpen(1), SGetMapSet():GetInstacneGroupMapID(1)", "1,2", nullptr},
        {"the choice opened on the group", "return CHOICE[1], CHOICE[2], C:GetCurSelGroup()", "1,-1,1", nullptr},
        {"the glade's hollow let in", "return C:GetCurSelIdx(), C:CanEnter(1, 0, 0)", "0,0", nullptr},
        {"not entered yet", "return C:HasEntered(2, 0), C:GetStarLv(2, 0)", "0,0", nullptr},
    });
    const uint32_t enter = SFakeGameServer::NameCrc("ReqEnterInst");
    auto requests = [&] {
        int n = 0;
        for (const SFakeRecord& r : m_Server.GetRecords())
            n += r.m_IsNamedCall && r.m_NameCrc == enter;
        return n;
    };
    // No map at sub 1 of the group: nothing is sent.
    ASSERT_TRUE(SSDo("C:ReqEnterInstance(1, 1, 0) C:ReqEnterInstance(1, 0, 0)"));
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(SYNCED)"); })) << m_Log.GetString();
    EXPECT_EQ(requests(), 1);
    znvtest::LuaCheckCases(L, {
        {"the level record told", "return SYNCED[1], SYNCED[2]", "2,0", nullptr},
        {"entered once today, one star", "return C:HasEntered(2, 0), C:HasEntered(2, -1), C:GetStarLv(2, 0), "
                                         "C:GetDayCmpTimes(2, 0), C:GetTotalCmpTimes(2, 0)", "1,1,1,1,1", nullptr},
        {"still on the glade", "return SGetMapSet():GetClientMap():GetTemplateID()", "2", nullptr},
    });
}

// The sample interface's own scripts over the client: the UI manager shares the client's script
// state as the shell wires it, its layouts drawn by a recording renderer.
class ScenarioClientWithInterface : public ScenarioClient {
protected:
    // The game goes on: after some frames a chat line the server sends still reaches the
    // interface.
    template <class Frame>
    void ExpectTheGameGoesOn(const Frame& frame)
    {
        for (int i = 0; i < 10; ++i)
            frame();
        ASSERT_TRUE(SSDo("MainUI.ChatLines = {}")) << m_Log.GetString();
        const SFakeBytes line = SFakeChatLine("Guide", 0, "still here");
        ASSERT_TRUE(SGetClientCommunication()->Dispatch(line.data(), static_cast<uint32_t>(line.size())));
        for (int i = 0; i < 10; ++i)
            frame();
        EXPECT_TRUE(SSDo("for _, l in ipairs(MainUI.ChatLines) do if l:find('still here', 1, true) then return end end "
                         "error('no line')"))
            << m_Log.GetString();
    }
    void TearDown() override
    {
        m_Ui.reset();
        ScenarioClient::TearDown();
    }
    // The game interface and login screen loaded by their scripts, once the role stands in the
    // world (the recording MainUI gives way to the interface's own) and shown as entering shows it.
    // The login screen with the server that keeps `passwords` ("account password" lines) as the
    // only server of its list: the client started, the game interface up and the login screen shown
    // (with `app` as the platform's helper, when given).
    void StartLoginScreenWithPasswords(const std::string& passwords, IUIAppHelper* app = nullptr)
    {
        znvtest::WriteFile(m_Dir / "login-passwords", passwords);
        auto table = std::make_shared<SFakePasswords>();
        std::string error;
        ASSERT_TRUE(table->Load(m_Dir / "login-passwords", error)) << error;
        AnswerWith([this, table](const SFakeRecord& rec, std::string& what) { return table->Answer(m_Server, rec, what); });
        znvtest::WriteFile(m_Dir / "serverlist.cfg",
                           "<?xml version=\"1.0\" ?>\r\n<ServerList>\r\n  <Area N=\"Local\">\r\n    <Server N=\"Local world\" "
                           "A=\"127.0.0.1\" P=\"" + std::to_string(m_Server.GetPort()) +
                               "\" S=\"1\" F=\"0\"/>\r\n  </Area>\r\n</ServerList>\r\n");
        StartClient();
        SUIStartSettings settings =
            znvtest::UiStartSettings(&m_UiLog, &m_Renderer, SGetClientScriptEnv()->GetLuaState(), nullptr, m_ScreenWidth, 640);
        settings.pApp = app;
        m_Ui.reset(static_cast<SUIManager*>(SCreateUIManager(znvtest::UiScriptLinks())));
        ASSERT_EQ(SStartUIManager(*m_Ui, settings, ""), SUIStartResult::kStarted) << m_UiLog.GetString();
        ASSERT_TRUE(SSDo("MainUI = nil")) << m_Log.GetString();
        m_Ui->ExecuteScriptString(znvtest::SampleInterfaceScript());
        ASSERT_TRUE(SSDo("assert(InterfaceUp == 1) LoginMgr:ShowStartBackScence() UiKit.Show('mu_root', false) "
                         "LoginScreen.Show(true) LoginScreen.Refresh() assert(LoginMgr:GetSvrCnt() == 1)"))
            << m_UiLog.GetString() << m_Log.GetString();
    }
    void StartInterface()
    {
        m_Ui.reset(static_cast<SUIManager*>(SCreateUIManager(znvtest::UiScriptLinks())));
        SUIStartSettings settings =
            znvtest::UiStartSettings(&m_UiLog, &m_Renderer, SGetClientScriptEnv()->GetLuaState(), nullptr, m_ScreenWidth, 640);
        if (m_UseAppServices) settings.pApp = &m_AppServices;
        ASSERT_EQ(SStartUIManager(*m_Ui, settings, ""), SUIStartResult::kStarted) << m_UiLog.GetString();
        ASSERT_TRUE(SSDo("MainUI = nil")) << m_Log.GetString();
        m_Ui->ExecuteScriptString(znvtest::SampleInterfaceScript());
        ASSERT_TRUE(SSDo("assert(InterfaceUp == 1) MainUI.Show()")) << m_UiLog.GetString() << m_Log.GetString();
    }
    // The sample's touch routing, loaded before the interface (whose screens it would load again),
    // then the interface.
    // The role in the world with the interface and its skills panel, once the level the server
    // gives has brought its skill point; the server answers a skill's rise.
    void EnterWithTheSkillsPanelAndTheLevelsPoint()
    {
        AnswerWith([this](const SFakeRecord& rec, std::string& what) {
            return m_World.AnswerSkillLevelUp(m_Server, rec, what) || m_World.AnswerSkillReset(m_Server, rec, what);
        });
        StartClient();
        Play({"level"});
        Enter();
        ASSERT_NO_FATAL_FAILURE(StartInterface());
        m_Ui->ExecuteScriptString("dofile('./scripts/ui/skill_window.lua')");
        // The server's script calls as the sample maps them.
        ASSERT_TRUE(SSDo(SSampleLua("./scripts/s2crpc.lua").c_str())) << m_Log.GetString();
        ASSERT_TRUE(FrameUntil([&] { return SGetLocalPlayerNpc()->GetSkillList().GetSkillPoint() == kFakeSkillPoints; }))
            << m_Log.GetString();
    }
    void StartTouchRoutingAndInterface()
    {
        ASSERT_TRUE(SSDo("local login = LoginMgr LoginMgr = nil dofile('./scripts/ui/znv_main.lua') LoginMgr = login"))
            << m_Log.GetString();
        ASSERT_NO_FATAL_FAILURE(StartInterface());
    }
    // The text a label of the interface shows now is set within it: no line below its foot, none
    // wider than it (a label clips what reaches past it, so the player never reads it).
    void ExpectTextFitsLabel(const char* name, const char* when)
    {
        auto* label = dynamic_cast<ZGUI::SLable*>(ZGUI::WindowManager::getSingleton().getWindow(name));
        ASSERT_TRUE(label && label->GetLayout()) << name;
        const SLORect text = label->GetLayout()->GetContentRect(true);
        const ZGUI::Rect room = label->getUnclippedInnerRect();
        EXPECT_LE(text.h, room.getHeight()) << name << " " << when << ": its text's lines reach below it";
        EXPECT_LE(text.w, room.getWidth()) << name << " " << when << ": its text is wider than it";
    }
    // Logs in with the interface up and waits until the view follows the role.
    void EnterWithTheInterfaceAndTheViewOnTheRole()
    {
        StartClient();
        ASSERT_NO_FATAL_FAILURE(Enter());
        ASSERT_NO_FATAL_FAILURE(StartTouchRoutingAndInterface());
        ASSERT_TRUE(FrameUntil(
            [] { return SGetClientScene().Camera().GetControlModel() == SClientCamera::kModelFollowNode; }, 2000));
    }
    // Client and interface frames of their own between a hand's steps.
    void RestFrames(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            FrameUntil([] { return false; }, 1);
            m_Ui->Update(0.05f);
        }
    }
    // A finger pressed at (x, y), moved by (dx, dy) in eight frames of their own, held `hold` frames
    // more and lifted where it went.
    void DragFinger(int x, int y, int dx, int dy, int hold)
    {
        m_Ui->TouchDown(6, x, y);
        RestFrames(3);
        int px = x, py = y;
        for (int i = 1; i <= 8; ++i) {
            const int nx = x + dx * i / 8, ny = y + dy * i / 8;
            m_Ui->TouchMove(6, nx, ny, px, py);
            px = nx;
            py = ny;
            RestFrames(1);
        }
        RestFrames(hold);
        m_Ui->TouchClick(6, px, py);
    }
    // Frames of their own until the chat store has laid out every page the scripts queued (a
    // page laid out can queue the next: a message lost, one cut above or below it).
    void RestUntilTheChatIsLaidOut()
    {
        RestFrames(1);
        for (int i = 0; i < 40 && SUIChatMsgCenter::Instance().GetQueuedCount() > 0; ++i) RestFrames(1);
        ASSERT_EQ(SUIChatMsgCenter::Instance().GetQueuedCount(), 0u) << "the chat's pages never settled";
    }
    // The rows of the chat's text that stand whole in its box, as a player reads them.
    std::vector<std::string> ChatRowsInView()
    {
        ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
        auto* label = dynamic_cast<ZGUI::SLable*>(wm.getWindow("mu_chat_text"));
        std::vector<std::string> rows;
        if (!label || !label->GetLayout()) return rows;
        const ZGUI::Rect box = wm.getWindow("mu_chat")->getUnclippedInnerRect();
        const ZGUI::Rect at = label->getUnclippedOuterRect();
        std::vector<SLOElemInfo> elems;
        label->GetLayout()->GetElemInfos(elems);
        for (const SLOElemInfo& e : elems) {
            std::string text;
            for (uint32_t i = 0; i < e.m_Content.Length(); ++i)
                text += char(e.m_Content[i] < 128 ? e.m_Content[i] : '?');
            const float top = at.d_top + float(e.m_Rect.y), bottom = top + float(e.m_Rect.h);
            if (text.find_first_not_of(" \n") != std::string::npos && top >= box.d_top && bottom <= box.d_bottom)
                rows.push_back(text);
        }
        return rows;
    }
    // Under the nearest window that holds both, the one whose branch comes later in its draw list
    // is drawn over the other.
    static bool DrawnOver(ZGUI::Window* over, ZGUI::Window* under)
    {
        ZGUI::Window* common = over->getParent();
        while (common && !under->isAncestor(common))
            common = common->getParent();
        if (!common) return false;
        const auto branchUnder = [common](ZGUI::Window* w) {
            while (w && w->getParent() != common)
                w = w->getParent();
            return w;
        };
        const std::vector<ZGUI::Window*>& order = common->getDrawList();
        return std::find(order.begin(), order.end(), branchUnder(over)) >
               std::find(order.begin(), order.end(), branchUnder(under));
    }
    // The chat's first message on its page.
    int ChatFirst()
    {
        lua_State* L = SGetClientScriptEnv()->GetLuaState();
        lua_getglobal(L, "MainUI");
        lua_getfield(L, -1, "ChatFirst");
        const int v = int(lua_tointeger(L, -1));
        lua_pop(L, 2);
        return v;
    }
    // The entry's own notice ("Welcome to the local world") comes with its last records, read
    // before the interface was up (the recorder has it) or after (the chat shows it). Waited for,
    // so it cannot move the chat's page later, however slowly the records are read.
    void WaitForTheEntrysNotice()
    {
        ASSERT_TRUE(FrameUntil([&] {
            return SSDo("local seen = table.concat(Events, '|') .. table.concat(MainUI.ChatLines or {}, '|')\n"
                        "assert(seen:find('Welcome', 1, true))");
        })) << m_Log.GetString();
    }
    // A finger's tap on the middle of a window of the interface.
    void TapWindow(const char* name)
    {
        ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
        ASSERT_TRUE(wm.isWindowPresent(name)) << name;
        const ZGUI::Rect r = wm.getWindow(name)->getUnclippedOuterRect();
        const int x = int((r.d_left + r.d_right) / 2), y = int((r.d_top + r.d_bottom) / 2);
        m_Ui->TouchDown(6, x, y);
        for (int i = 0; i < 3; ++i) m_Ui->Update(0.05f);
        m_Ui->TouchClick(6, x, y);
        m_Ui->Update(0.05f);
    }
    // The market opened as a finger does: the mail button, its assistant, the assistant's market.
    void TapIntoTheMarket()
    {
        TapWindow("mu_mail_button");
        TapWindow("mu_mail_assist");
        TapWindow("mu_assist_market");
    }
    // Travels to a map by the server's transfer and waits until the role stands on it.
    void TravelTo(int map)
    {
        ASSERT_TRUE(SSDo(("Me:ReqTrans(" + std::to_string(map) + ")").c_str()));
        const std::string on = "assert(SGetMapSet():GetClientMap():GetTemplateID() == " + std::to_string(map) + ")";
        ASSERT_TRUE(FrameUntil([&] { return SSDo(on.c_str()); })) << m_Log.GetString();
        FrameUntil([] { return false; }, 20);
    }

    // The hold's ground picks (mask 7) since a call of the recording facade.
    int HoldPicksFrom(size_t from)
    {
        int n = 0;
        for (size_t i = from; i < m_Calls.size(); ++i) {
            const std::string& call = m_Calls[i];
            if (call.rfind("PickScene(", 0) != 0)
                continue;
            // PickScene(map,x,y,mask,mode,count)
            size_t comma = 0;
            for (int field = 0; field < 3 && comma != std::string::npos; ++field)
                comma = call.find(',', comma + 1);
            n += comma != std::string::npos && call.compare(comma + 1, 2, "7,") == 0;
        }
        return n;
    }
    // A press on the meadow held into a walk; the gate takes him to the glade with the finger still
    // down, and it rests there over frames of their own: he walks no further. Gives the facade's
    // call count on his arrival.
    void HoldAWalkThroughTheGate(size_t& arrived)
    {
        m_Graphic.m_HasPickHit = true;
        m_Graphic.m_PickHit = SPickResult{1, {3200, 3700, 0}, -1};
        SNpc* me = SGetLocalPlayerNpc();
        ASSERT_NE(me, nullptr);
        m_Ui->TouchDown(6, 568, 300);
        ASSERT_TRUE(FrameUntil([] { return SGetClientPlayerCtrMgr()->IsHoldMove(); })) << m_Log.GetString();
        ASSERT_TRUE(FrameUntil([&] { return me->GetDoing() == NPCDO_RUN; })) << me->GetDoing();
        ASSERT_GT(HoldPicksFrom(0), 0);

        ASSERT_NO_FATAL_FAILURE(TravelTo(2));
        me = SGetLocalPlayerNpc();
        ASSERT_NE(me, nullptr);
        arrived = m_Calls.size();
        const SLogicVectorBase at = me->GetPos();
        FrameUntil([] { return false; }, 60);
        EXPECT_FALSE(SGetClientPlayerCtrMgr()->IsHoldMove());
        EXPECT_EQ(HoldPicksFrom(arrived), 0) << "the walk aimed on the new map";
        EXPECT_NE(me->GetDoing(), NPCDO_RUN);
        EXPECT_EQ(me->GetPos().x, at.x);
        EXPECT_EQ(me->GetPos().y, at.y);
        m_Ui->TouchClick(6, 568, 300);
        FrameUntil([] { return false; }, 3);
        EXPECT_NE(me->GetDoing(), NPCDO_RUN) << "the lift after the change sends him nowhere";
    }
    // The server's fight begins once the interface is up, and its rounds wait for the player.
    SCombatMgr* EnterTheFightWithTheInterface()
    {
        WriteFightData();
        StartClient();
        Play({"await Dialg", "fight"});
        Enter();
        StartInterface();
        if (::testing::Test::HasFatalFailure() || !SSDo("SCallSvrET('Dialg', 0, 1)"))
            return nullptr;
        SCombatMgr& combat = SGetMapSet()->GetClientMap()->GetCombatMgr();
        if (!FrameUntil([&] { return Has("S2C.TriggerPlay") && combat.IsPlaying(); })) {
            ADD_FAILURE() << m_Log.GetString();
            return nullptr;
        }
        return &combat;
    }

    SStrOutput m_UiLog;
    znvtest::RecordingUiRenderer m_Renderer;
    // The platform services the interface's start installs, when a test asks for them; they
    // outlive the interface.
    services_test::RecordingAppHelper m_AppServices;
    bool m_UseAppServices = false;
    // The screen's pixels across (960 for the 480 by 320 shape), set before the interface starts.
    int m_ScreenWidth = 1136;
    std::unique_ptr<SUIManager> m_Ui;
};

// On the glade the map's tap offers the hollow; "Later" puts the offer aside, so that the next tap
// walks back toward the meadow. Arriving on the glade again, the tap offers the hollow anew.
TEST_F(ScenarioClientWithInterface, LaterOnTheHollowsOfferLetsTheMapWalkBackUntilTheRoleReturns)
{
    AnswerTravelAndInstances();
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    ASSERT_NO_FATAL_FAILURE(TravelTo(2));
    ASSERT_TRUE(SSDo("assert(MainUI.Instance.Groups[2] == 1)")) << "the server opened the hollow's group";
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const char* const offers = "return MainUI.Instance.Opened, MainUI.Instance.Closed, MainUI.AutoPath ~= nil";

    TapWindow("mu_map_path");
    znvtest::LuaCheckCases(L, {{"the first tap offers the hollow", offers, "1,0,false", nullptr},
                               {"in the dialogue", "return UiKit.Win('mu_dialog'):isVisible(false)", "true", nullptr}});
    TapWindow("mu_dialog_no");
    TapWindow("mu_map_path");
    znvtest::LuaCheckCases(L, {{"after Later the tap walks instead of offering again", offers, "1,1,true", nullptr},
                               // The player control is asked for the way (which it finds only over the engine's
                               // navigation, not loaded here).
                               {"the walk asked of the player control", "return MainUI.Travelled ~= nil", "true", nullptr},
                               {"no dialogue", "return UiKit.Win('mu_dialog'):isVisible(false)", "false", nullptr}});

    ASSERT_TRUE(SSDo("MainUI.AutoPath = nil")) << m_Log.GetString();
    ASSERT_NO_FATAL_FAILURE(TravelTo(1));
    ASSERT_NO_FATAL_FAILURE(TravelTo(2));
    TapWindow("mu_map_path");
    znvtest::LuaCheckCases(L, {{"back on the glade the tap offers the hollow again", offers, "2,1,false", nullptr}});
}

// A press held on the world walks the role on while the finger rests, however slowly the frames
// come: the view, which follows the role, is drawn anew once a frame, and until the next one the
// finger lies over the ground it lay over when the last was drawn, 300 units before the role as
// that frame showed it, while the hold aims every tick of the game. The role keeps one run from
// the hold's start to the lift, its run's motion played once, and goes on to the last aim after the
// lift (on slow frames it ran to the ground under the finger and stood there until the next frame,
// its run started anew each frame). A view that does not follow him shows the finger's ground where
// it was: he runs there and stands.
TEST_F(ScenarioClientWithInterface, AHeldWalkKeepsOneRunOverSlowUnevenFrames)
{
    ASSERT_NO_FATAL_FAILURE(EnterWithTheInterfaceAndTheViewOnTheRole());
    SNpc* me = SGetLocalPlayerNpc();
    ASSERT_NE(me, nullptr);
    const std::string runs = "PlaySceneNodeAction(" + std::to_string(me->GetRepresent().GetNodeId()) + ",run,";
    const auto runsPlayed = [&](size_t from) {
        return std::count_if(m_Calls.begin() + static_cast<std::ptrdiff_t>(from), m_Calls.end(),
                             [&](const std::string& c) { return c.compare(0, runs.size(), runs) == 0; });
    };
    // The game's frames, uneven, and the drawn frames' length in ms, taken in turn.
    const int gameFrames[] = {10, 40, 120, 20, 70, 10, 150, 30};
    const struct {
        const char* name;
        int drawnMs[5];  // 0: a view drawn at every frame of the game
        bool follows;
        int32_t ahead;   // where the finger's ground lies from the role, along x
    } cases[] = {
        {"a view drawn at every frame", {0, 0, 0, 0, 0}, true, -300},
        {"slow frames, 0.7 to 2.1 s each", {1300, 700, 2100, 900, 1500}, true, 300},
        {"slow frames of a view that stays", {1300, 700, 2100, 900, 1500}, false, -300},
    };
    m_Graphic.m_HasPickHit = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(FrameUntil([&] { return me->GetDoing() == NPCDO_STAND; })) << me->GetDoing();
        SGetClientScene().Camera().SetControlModel(c.follows ? SClientCamera::kModelFollowNode
                                                             : SClientCamera::kModelFree);
        // The finger's ground as a view drawn now shows it: 300 units from the role.
        const auto draw = [&] {
            m_Graphic.m_PickHit = SPickResult{1, {me->GetPos().x + c.ahead, me->GetPos().y, 0}, -1};
        };
        draw();
        const SLogicVectorBase firstAim = m_Graphic.m_PickHit.Pos;
        const size_t pressed = m_Calls.size();
        m_Ui->TouchDown(6, 700, 200);
        int frame = 0, view = 0, sinceDrawn = 0, ran = 0, stoodWhileHeld = 0;
        const auto step = [&] {
            const int ms = gameFrames[frame++ % 8];
            SAdvanceTestMilliSecondes(static_cast<uint32_t>(ms));
            m_Client->Update();
            m_Ui->Update(ms / 1000.0f);
            sinceDrawn += ms;
            const int drawn = c.drawnMs[view % 5];
            if (sinceDrawn >= drawn) {
                sinceDrawn = 0;
                ++view;
                if (c.follows) draw();
            }
        };
        while (ran == 0 && frame < 2000) {
            step();
            if (SGetClientPlayerCtrMgr()->IsHoldMove() && me->GetDoing() == NPCDO_RUN) ran = 1;
        }
        ASSERT_EQ(ran, 1) << "the hold never ran: " << me->GetDoing();
        // Three seconds of the game with the finger resting.
        for (int held = 0; held < 3000; held += gameFrames[(frame - 1) % 8]) {
            step();
            stoodWhileHeld += me->GetDoing() != NPCDO_RUN;
        }
        m_Ui->TouchClick(6, 700, 200);
        m_Ui->Update(0.05f);
        EXPECT_FALSE(SGetClientPlayerCtrMgr()->IsHoldMove());
        ASSERT_TRUE(FrameUntil([&] { return me->GetDoing() == NPCDO_STAND; }, 300))
            << me->GetDoing() << " at " << me->GetPos().x << "," << me->GetPos().y << " aim " << m_Graphic.m_PickHit.Pos.x;
        if (c.follows) {
            EXPECT_EQ(stoodWhileHeld, 0) << "frames the held role did not run";
            EXPECT_EQ(runsPlayed(pressed), 1) << "the run's motion started anew";
            EXPECT_GT(std::abs(me->GetPos().x - firstAim.x), 1000) << "the role walked on with the finger";
        } else {
            EXPECT_GT(stoodWhileHeld, 0) << "the role stands where the finger points";
            EXPECT_LE(std::abs(me->GetPos().x - firstAim.x), 48) << "at the finger's ground: " << me->GetPos().x;
        }
    }
    m_Graphic.m_HasPickHit = false;
}

// A press held on the glade walks the role onto its gate stone, whose trap takes him back to the
// meadow: he comes out by the meadow's gate he crossed at, past its reach, not at the meadow's
// start where he first entered the game (seen as a walk on the glade that put him back at the start).
TEST_F(ScenarioClientWithInterface, AHeldWalkBackThroughTheGladesGateComesOutByTheMeadowsGate)
{
    AnswerTravelAndInstances();
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartTouchRoutingAndInterface());
    ASSERT_NO_FATAL_FAILURE(TravelTo(2));
    SNpc* me = SGetLocalPlayerNpc();
    ASSERT_NE(me, nullptr);
    m_Graphic.m_HasPickHit = true;
    m_Graphic.m_PickHit = SPickResult{1, {1250, 200, 0}, -1};
    m_Ui->TouchDown(6, 700, 200);
    ASSERT_TRUE(FrameUntil([] { return SGetClientPlayerCtrMgr()->IsHoldMove(); })) << m_Log.GetString();
    ASSERT_TRUE(FrameUntil([&] { return me->GetDoing() == NPCDO_RUN; })) << me->GetDoing();
    m_Ui->TouchClick(6, 700, 200);
    m_Graphic.m_HasPickHit = false;
    FrameUntil([] { return false; }, 3);
    // The gate's trap asks the server to take the role across, as the map's trap asks.
    ASSERT_NO_FATAL_FAILURE(TravelTo(1));
    me = SGetLocalPlayerNpc();
    ASSERT_NE(me, nullptr);
    const SLogicVectorBase at = me->GetPos();
    const auto dist = [&](int32_t x, int32_t y) {
        const double dx = double(at.x) - x, dy = double(at.y) - y;
        return std::sqrt(dx * dx + dy * dy);
    };
    EXPECT_EQ(at.x, int32_t(kFakeFromGladeX));
    EXPECT_EQ(at.y, int32_t(kFakeFromGladeY));
    const int32_t gateX = znvcontent::SampleWorld::kGateX, gateY = znvcontent::SampleWorld::kGateY;
    EXPECT_GT(dist(gateX, gateY), 150.0) << "out of the gate's reach, or it takes him straight back";
    EXPECT_LT(dist(gateX, gateY), 400.0) << "by the gate he came through";
    EXPECT_GT(dist(int32_t(kFakeStartX), int32_t(kFakeStartY)), 500.0) << "not at the meadow's start";
    // Each return from the glade comes out there.
    ASSERT_NO_FATAL_FAILURE(TravelTo(2));
    ASSERT_NO_FATAL_FAILURE(TravelTo(1));
    me = SGetLocalPlayerNpc();
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->GetPos().x, int32_t(kFakeFromGladeX));
    EXPECT_EQ(me->GetPos().y, int32_t(kFakeFromGladeY));
}

// The map's path window draws the way of the map the role stands on: across the gate the meadow's
// marks leave it and the glade's first place is drawn at its middle (the meadow's units would put it
// off the picture); back on the meadow its own
// marks come back with the new place beside them, and leaving the world forgets them all. A finger's
// tap on bare ground notes the place each time.
TEST_F(ScenarioClientWithInterface, TheMapsWayShowsOnlyTheWayOfTheMapTheRoleStandsOn)
{
    m_Server.SetOnRecord([this](const SFakeRecord& rec) {
        std::string what;
        uint16_t map = 0;
        if (!m_World.AnswerTravel(m_Server, rec, &map) && !m_World.AnswerLeave(m_Server, rec, what))
            m_World.Answer(m_Server, rec);
    });
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartTouchRoutingAndInterface());
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const auto tapGround = [&] {
        m_Ui->TouchDown(6, 700, 200);
        RestFrames(3);
        m_Ui->TouchClick(6, 700, 200);
        RestFrames(2);
    };
    // The points drawn, and those lying off the window's picture.
    const char* drawn = "local path = tolua.cast(UiKit.Win('mu_map_path'), 'ZGUI::SPathWindow')\n"
                        "local size, off = path:getPixelSize(), 0\n"
                        "for i = 0, path:GetPointCount() - 1 do\n"
                        "  local p = path:GetPoint(i)\n"
                        "  if p.x < 0 or p.y < 0 or p.x > size.width or p.y > size.height then off = off + 1 end\n"
                        "end\n"
                        "return path:GetPointCount(), off";
    tapGround();
    znvtest::LuaCheckCases(L, {{"the meadow's place where the role entered", drawn, "1,0", nullptr}});
    ASSERT_NO_FATAL_FAILURE(TravelTo(2));
    tapGround();
    znvtest::LuaCheckCases(L, {{"on the glade its own place alone", drawn, "1,0", nullptr},
                               {"the glade's way", "return #MainUI.Trail, MainUI.TrailMap", "1,2", nullptr}});
    ASSERT_NO_FATAL_FAILURE(TravelTo(1));
    tapGround();
    // (The gate lies farther from the meadow's start than the small map's picture reaches.)
    znvtest::LuaCheckCases(L, {{"back on the meadow its way and the gate's place",
                                "return tolua.cast(UiKit.Win('mu_map_path'), 'ZGUI::SPathWindow'):GetPointCount()", "2",
                                nullptr},
                               {"the meadow's way", "return #MainUI.Trail, MainUI.TrailMap", "2,1", nullptr}});
    TapWindow("mu_menu_button");
    TapWindow("mu_menu_roles");
    ASSERT_TRUE(FrameUntil([] { return SGetClientLoginMgr()->GetLoginState() == kLoginStateRoleList; }))
        << m_Log.GetString();
    znvtest::LuaCheckCases(L, {{"out of the world no way is left", drawn, "0,0", nullptr},
                               {"no map's way kept", "return next(MainUI.Trails), #MainUI.Trail", "nil,0", nullptr}});
}

// The glade's wisp, a missile its spawn point places as the role arrives: the interface hears its
// head show, it fades once its lifetime of ticks ran out, and the point then waits the missile's
// revive time (60 frames: three seconds) from the fade before it places the wisp again.
TEST_F(ScenarioClientWithInterface, TheGladesWispFadesAndItsPointWaitsItsReviveTime)
{
    AnswerTravelAndInstances();
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    ASSERT_NO_FATAL_FAILURE(TravelTo(2));
    SLMap* glade = SGetMapSet()->GetClientMap();
    ASSERT_NE(glade, nullptr);
    const SMapSpawner::SSpawnPointListInfo* point = glade->GetSpawner().GetRecord(1);
    ASSERT_NE(point, nullptr);
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.Wisp.Shows == 1)") && point->m_Spawned == 0; }))
        << m_Log.GetString();
    const uint32_t now = SUnixTimeStamp();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    std::string shown;
    ASSERT_TRUE(znvtest::LuaRun(L, "return MainUI.Wisp.Last", &shown)) << shown;
    EXPECT_EQ(SMissleSet::GetMissleReviveTime(kWispTemplate), 60);
    EXPECT_GE(point->m_NextTime, uint32_t(std::stoul(shown)) + 3);
    EXPECT_LE(point->m_NextTime, now + 3);
    znvtest::LuaCheckCases(L, {{"shown once, faded, not back before its time",
                                "local w = MainUI.Wisp return w.Shows, w.Ends >= 1, w.LastGap", "1,true,nil", nullptr},
                               {"the showing kept by the glade",
                                "return MainUI.Wisp.StayShows, SGetMapSet():GetClientMap():GetUserData(0)", "1,1", nullptr}});
    EXPECT_EQ(glade->GetUserData(0), 1);
}

// The hollow's offer has a level button: Hero is chosen and told to the server, but refused while
// the normal level has no star, the offer staying for another level; Normal, chosen again, enters.
TEST_F(ScenarioClientWithInterface, TheHollowsHeroLevelIsRefusedUntilTheNormalLevelIsCleared)
{
    AnswerTravelAndInstances();
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    ASSERT_NO_FATAL_FAILURE(TravelTo(2));
    const auto calls = [&](const char* name) { return NamedCallsSent(name); };
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const char* const choice = "local c = Me:GetInstanceChoicer() return c:GetCurSelLv(), "
                               "MainUI.Instance.LevelName, MainUI.Instance.Levels";
    TapWindow("mu_map_path");
    znvtest::LuaCheckCases(L, {{"offered at the normal level", choice, "0,Normal,nil", nullptr},
                               {"the level button shown", "return UiKit.Win('mu_dialog_level'):isVisible(false)",
                                "true", nullptr}});
    TapWindow("mu_dialog_level");
    ASSERT_TRUE(FrameUntil([&] { return m_World.GetChosenInstanceLevel() == 1; })) << m_Log.GetString();
    znvtest::LuaCheckCases(L, {{"the hero level chosen", choice, "1,Hero,1", nullptr}});
    TapWindow("mu_dialog_yes");
    FrameUntil([] { return false; }, 10);
    ASSERT_TRUE(FramesUntilTheServerReadAllSent()) << m_Log.GetString();
    EXPECT_EQ(calls("ReqEnterInst"), 0);
    znvtest::LuaCheckCases(L, {{"refused, the offer kept",
                                "return MainUI.Instance.HeroRefused, MainUI.Instance.Choosing, "
                                "UiKit.Win('mu_dialog'):isVisible(false), MainUI.ChatLines[#MainUI.ChatLines]",
                                "1,1,true,The hero level opens once the normal level is cleared", nullptr}});
    TapWindow("mu_dialog_level");
    ASSERT_TRUE(FrameUntil([&] { return calls("ReqSelIsLv") == 2 && m_World.GetChosenInstanceLevel() == 0; }))
        << m_Log.GetString();
    TapWindow("mu_dialog_yes");
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.Instance.Entered == true)"); })) << m_Log.GetString();
    EXPECT_EQ(calls("ReqEnterInst"), 1);
    znvtest::LuaCheckCases(L, {{"entered at the normal level", choice, "0,Normal,10", nullptr},
                               {"the level button gone", "return UiKit.Win('mu_dialog_level'):isVisible(false)",
                                "false", nullptr}});
}

// The hollow's offer asks the server whether the role may go in and says what it was told, each
// answer replacing the last; the mode button takes the other mode at each tap, the server hearing
// each, and the entry is made in the mode chosen last.
TEST_F(ScenarioClientWithInterface, TheHollowsOfferIsToldOpenByTheServerAndEnteredInTheModeChosen)
{
    AnswerTravelAndInstances();
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    ASSERT_NO_FATAL_FAILURE(TravelTo(2));
    ASSERT_TRUE(SSDo(SSampleLua("./scripts/s2crpc.lua").c_str())) << m_Log.GetString();
    const auto calls = [&](const char* name) { return NamedCallsSent(name); };
    const auto marks = [] { return SGetLocalPlayer()->GetInstanceChoicer().GetMarkedMaps(); };
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const char* const told = "return MainUI.Instance.CanEnter, MainUI.Instance.OfferOpen, MainUI.Instance.OfferLine";
    EXPECT_TRUE(marks().empty());
    TapWindow("mu_map_path");
    ASSERT_TRUE(FrameUntil([] { return SSDo("assert(MainUI.Instance.OfferOpen ~= nil)"); })) << m_Log.GetString();
    EXPECT_EQ(calls("ReqIsCanE"), 1);
    EXPECT_EQ(marks(), (std::set<int32_t>{2}));
    znvtest::LuaCheckCases(L, {{"told open", told, "2,true,Glade hollow: The hollow, as the Guide found it. Open to you now.", nullptr},
                               {"the mode button shown at the first mode",
                                "return UiKit.Win('mu_dialog_mode'):isVisible(false), Me:GetInstanceChoicer():GetCurSelMode()",
                                "true,0", nullptr},
                               {"the group's picture beside Accept",
                                "return UiKit.Win('mu_dialog_picture_frame'):isVisible(false), "
                                "UiKit.Win('mu_dialog_picture'):getProperty('ObjImage')",
                                "true,set:ZnvSession image:Task", nullptr},
                               {"the group's description and its instance's flag in the chat",
                                "return MainUI.Instance.Picture.Told",
                                "A quiet hollow past the glade's trees. (New)", nullptr}});
    // A later answer replaces the marks: none, then the hollow again.
    m_Server.SendRecord(SFakeScriptCall(kFakeS2CCanEnters, {}));
    ASSERT_TRUE(FrameUntil([] { return SSDo("assert(MainUI.Instance.OfferOpen == false)"); })) << m_Log.GetString();
    EXPECT_TRUE(marks().empty());
    znvtest::LuaCheckCases(L, {{"told closed", told, ",false,Glade hollow: The hollow, as the Guide found it. Closed to you now.", nullptr}});
    m_Server.SendRecord(SFakeScriptCall(kFakeS2CCanEnters, {2}));
    ASSERT_TRUE(FrameUntil([] { return SSDo("assert(MainUI.Instance.OfferOpen == true)"); })) << m_Log.GetString();
    EXPECT_EQ(marks(), (std::set<int32_t>{2}));
    const struct {
        int32_t mode;
        int sent;
    } taps[] = {{1, 1}, {0, 2}, {1, 3}};
    for (const auto& t : taps) {
        TapWindow("mu_dialog_mode");
        ASSERT_TRUE(FrameUntil([&] { return calls("ReqSelIsMd") == t.sent && m_World.GetChosenInstanceMode() == t.mode; }))
            << t.sent << m_Log.GetString();
        EXPECT_EQ(SGetLocalPlayer()->GetInstanceChoicer().GetCurSelMode(), t.mode) << t.sent;
    }
    znvtest::LuaCheckCases(L, {{"the modes chosen and shown",
                                "return MainUI.Instance.Modes, MainUI.Instance.ModeName", "101,Mode B", nullptr}});
    TapWindow("mu_dialog_yes");
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.Instance.Entered == true)"); })) << m_Log.GetString();
    EXPECT_EQ(calls("ReqEnterInst"), 1);
    EXPECT_EQ(m_World.GetChosenInstanceMode(), 1);
    znvtest::LuaCheckCases(L, {{"the mode button gone", "return UiKit.Win('mu_dialog_mode'):isVisible(false)", "false",
                                nullptr}});
}

// Each offer of the hollow tells how many of the three entries a day its template allows are left,
// by the server's level record of the day's entries, and the friends the server lists to call in;
// with the day's entries spent its Accept asks nothing of the server and the offer stays.
TEST_F(ScenarioClientWithInterface, TheHollowsOfferTellsTheEntriesLeftTodayAndTheFriendsToCall)
{
    AnswerTravelAndInstances();
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    ASSERT_NO_FATAL_FAILURE(TravelTo(2));
    ASSERT_TRUE(SSDo(SSampleLua("./scripts/s2crpc.lua").c_str())) << m_Log.GetString();
    const auto calls = [&](const char* name) { return NamedCallsSent(name); };
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const char* const has = "local want = ... for _, l in ipairs(MainUI.ChatLines) do if l == want then return true end end "
                            "return false";
    const auto told = [&](const std::string& line) {
        return std::string("return (function(...) ") + has + " end)('" + line + "')";
    };
    const auto offered = [&](int offers, const char* line) {
        TapWindow("mu_map_path");
        const std::string answered = "assert(MainUI.Instance.HelpersTold == " + std::to_string(offers) + ")";
        ASSERT_TRUE(FrameUntil([&] { return SSDo(answered.c_str()); })) << m_Log.GetString();
        znvtest::LuaCheckCases(L, {{"the entries told", told(line).c_str(), "true", nullptr},
                                   {"the friends to call, by name", "return MainUI.Instance.Helpers", "Archer,Guide", nullptr},
                                   {"told with their power and calls left",
                                    told("Friends to call: Archer (power 140, 2 calls left), Guide (power 300, 1 call left)")
                                        .c_str(),
                                    "true", nullptr}});
    };
    // Each offer entered, then left by the map's tap inside: the server counts the day's entries.
    const char* const lines[] = {"Glade hollow today: 3 of 3 entries left (0 bought); cleared 0 times",
                                 "Glade hollow today: 2 of 3 entries left (0 bought); cleared 1 time",
                                 "Glade hollow today: 1 of 3 entries left (0 bought); cleared 2 times"};
    int offers = 0;
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        ASSERT_NO_FATAL_FAILURE(offered(++offers, line));
        TapWindow("mu_dialog_yes");
        ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.Instance.Inside == true)"); })) << m_Log.GetString();
        TapWindow("mu_map_path");
        ASSERT_TRUE(SSDo("assert(MainUI.Instance.LeaveOffered == true)")) << m_Log.GetString();
        TapWindow("mu_dialog_yes");
        const std::string left = "assert(MainUI.Instance.Left == " + std::to_string(offers) + ")";
        ASSERT_TRUE(FrameUntil([&] { return SSDo(left.c_str()); })) << m_Log.GetString();
    }
    EXPECT_EQ(SGetLocalPlayer()->GetInstanceChoicer().GetAvalbleTimes(kFakeGladeTemplate, 0), 0);
    // The day's entries spent: Accept tells so and keeps the offer; nothing more goes to the server.
    ASSERT_NO_FATAL_FAILURE(offered(++offers, "Glade hollow today: 0 of 3 entries left (0 bought); cleared 3 times"));
    TapWindow("mu_dialog_yes");
    ASSERT_TRUE(FramesUntilTheServerReadAllSent()) << m_Log.GetString();
    EXPECT_EQ(calls("ReqEnterInst"), 3);
    znvtest::LuaCheckCases(L, {{"refused", "return MainUI.Instance.NoEntriesLeft, MainUI.Instance.Inside", "1,nil", nullptr},
                               {"told", told("No entries of Glade hollow left today").c_str(), "true", nullptr},
                               {"the offer stays", "return UiKit.Win('mu_dialog'):isVisible(false)", "true", nullptr}});
}

// A boon laid on the role shows in the self panel marked so, with the boons' piles together, and in
// the buff slot, whose tip follows its piles and names who laid it on; once it is taken off no boon
// is told.
TEST_F(ScenarioClientWithInterface, TheSelfPanelTellsTheBoonsPilesAndTheBuffSlotWhoLaidItOn)
{
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const char* const shown = "return MainUI.Boons, MainUI.BuffTip, UiKit.Win('mu_self_buff_frame'):isVisible(false)";
    const auto piles = [] {
        const SStatus* s = SGetLocalPlayerNpc()->GetStatusList().FindStatusByTpltID(kFakeStatusId);
        return s ? s->GetCurPileCount() : 0;
    };
    const char* const tip1 = "Guard x1: blows glance off, laid by Hero";
    const char* const tip2 = "Guard x2: blows glance off, laid by Hero";
    m_Server.SendRecord(SFakeStatusOnSelf(kFakeRoleId, kFakeStatusId));
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.Buff ~= nil)"); })) << m_Log.GetString();
    znvtest::LuaCheckCases(L, {{"one pile", shown, (std::string("1,") + tip1 + ",true").c_str(), nullptr},
                               {"marked a boon", "return MainUI.StatusSeen.Boon, StatusMgr:IsCate(1, 1), StatusMgr:IsCate(1, 2)",
                                "true,1,0", nullptr}});
    EXPECT_TRUE(SSDo("assert(string.find(MainUI.StatusTip, 'Guard (boon) x1 ', 1, true))")) << m_Log.GetString();
    m_Server.SendRecord(SFakeStatusOnSelf(kFakeRoleId, kFakeStatusId));
    ASSERT_TRUE(FrameUntil([&] { return piles() == 2; })) << m_Log.GetString();
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.Boons == 2)"); })) << m_Log.GetString();
    znvtest::LuaCheckCases(L, {{"piled", shown, (std::string("2,") + tip2 + ",true").c_str(), nullptr}});
    const uint32_t id = SGetLocalPlayerNpc()->GetStatusList().FindStatusByTpltID(kFakeStatusId)->GetID();
    m_Server.SendRecord(SFakeStatusChange(id, 1, 3));
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.Boons == 3)"); })) << m_Log.GetString();
    znvtest::LuaCheckCases(L, {{"the piles the server set", shown,
                                "3,Guard x3: blows glance off, laid by Hero,true", nullptr},
                               {"the tips as the piles grew", "return table.concat(MainUI.BuffTips, ' / ')",
                                (std::string(tip1) + " / " + tip2 + " / Guard x3: blows glance off, laid by Hero").c_str(),
                                nullptr}});
    m_Server.SendRecord(SFakeStatusRemove(kFakeRoleId, id));
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.Buff == nil)"); })) << m_Log.GetString();
    znvtest::LuaCheckCases(L, {{"gone", "return MainUI.Boons, UiKit.Win('mu_self_buff_frame'):isVisible(false), "
                                        "string.find(MainUI.StatusTip, 'Boons', 1, true)",
                                "nil,false,nil", nullptr}});
}

// The ranks page's Hollow button shows the hollow's first kill (its date from the string table)
// and best time as the server sends them; a second tap is answered from the records the ranking
// module keeps, with nothing sent.
TEST_F(ScenarioClientWithInterface, TheRanksHollowButtonShowsItsFirstKillAndBestTimeAskedOnce)
{
    AnswerThroughOwned<SFakeSocial>();
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    const auto calls = [&](const char* name) {
        std::string args;
        for (const SFakeRecord& r : m_Server.GetRecords())
            if (r.m_IsNamedCall && r.m_NameCrc == SFakeGameServer::NameCrc(name))
                for (const std::string& a : r.m_Args)
                    args += a + " ";
        return args;
    };
    TapWindow("mu_mail_button");
    TapWindow("mu_mail_assist");
    TapWindow("mu_assist_row3");
    ASSERT_TRUE(FrameUntil([] { return SSDo("assert(MainUI.RankPages['1:1'] ~= nil)"); })) << m_Log.GetString();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {{"nothing told before the tap", "return MainUI.FirstKillsTold, RankMgr:GetFirstKillData(2, 0)",
                                "nil,nil", nullptr}});
    const char* const shown = "return MainUI.FirstKillsTold, MainUI.InstTimesTold, MainUI.HollowRanks.Text";
    const char* const text = "Glade hollow\nFirst cleared 2026-12-19 by Rook (leader), Wren\nBest time 4:05 by Wren (leader)";
    const std::string once = std::string("1,1,") + text, twice = std::string("2,2,") + text;
    TapWindow("mu_ranks_hollow");
    ASSERT_TRUE(FrameUntil([] { return SSDo("assert(MainUI.FirstKillsTold == 1 and MainUI.InstTimesTold == 1)"); }))
        << m_Log.GetString();
    EXPECT_EQ(calls("ReqFirstK"), "u:2 i:0 ");
    EXPECT_EQ(calls("ReqInstT"), "u:2 i:0 ");
    znvtest::LuaCheckCases(L, {{"shown", shown, once.c_str(), nullptr},
                               {"the first kill kept", "local r = RankMgr:GetFirstKillData(2, 0) return r.MemNum, r.OpTime",
                                "2,1797692400", nullptr}});
    TapWindow("mu_ranks_hollow");
    ASSERT_TRUE(FrameUntil([] { return SSDo("assert(MainUI.FirstKillsTold == 2 and MainUI.InstTimesTold == 2)"); }))
        << m_Log.GetString();
    FrameUntil([] { return false; }, 10);
    EXPECT_EQ(calls("ReqFirstK"), "u:2 i:0 ");
    EXPECT_EQ(calls("ReqInstT"), "u:2 i:0 ");
    znvtest::LuaCheckCases(L, {{"shown again from the records kept", shown, twice.c_str(), nullptr}});
}

// A tap on the calendar's activities signs the role up to the camp fire, the one open (it closes in
// the day's last minute, when the tap signs up to nothing), and the line tells it; a second tap
// signs it off.
TEST_F(ScenarioClientWithInterface, ATapOnTheCalendarsActivitiesSignsUpToTheOpenOneAndOff)
{
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    TapWindow("mu_signin_button");
    ASSERT_TRUE(FrameUntil([] { return SSDo("assert(MainUI.ActivityText ~= nil)"); })) << m_Log.GetString();
    const bool open = SSDo("assert(MainUI.ActivityStates[3].Open)");
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const char* const state = "return SGetTaskMgr():GetCurSignupTaskId(), MainUI.SignupsSeen, MainUI.ActivityText";
    TapWindow("mu_signin_activity");
    FrameUntil([] { return false; }, 5);
    znvtest::LuaCheckCases(L, {{"signed up", state,
                                open ? "3,3,Camp fire from 18:30: joined   Harvest fair: closed"
                                     : "0,nil,Camp fire from 18:30: closed   Harvest fair: closed",
                                nullptr}});
    TapWindow("mu_signin_activity");
    FrameUntil([] { return false; }, 5);
    znvtest::LuaCheckCases(L, {{"signed off", state,
                                open ? "0,30,Camp fire from 18:30: open   Harvest fair: closed"
                                     : "0,nil,Camp fire from 18:30: closed   Harvest fair: closed",
                                nullptr}});
}

// Inside the hollow the map's tap offers the way out: Later keeps the role inside and sends
// nothing; Accept abandons the instance, and the server takes the role back to the glade and opens
// the hollow to it again, which the map's tap then offers, now with the star reward its normal
// level won: its button takes it once, the server marking it taken.
TEST_F(ScenarioClientWithInterface, TheHollowIsAbandonedByTheMapsTapAndItsAccept)
{
    AnswerTravelAndInstances();
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    ASSERT_NO_FATAL_FAILURE(TravelTo(2));
    const auto calls = [&](const char* name) { return NamedCallsSent(name); };
    const auto rested = [&] { FrameUntil([] { return false; }, 10); };
    TapWindow("mu_map_path");
    TapWindow("mu_dialog_yes");
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.Instance.Inside == true)"); })) << m_Log.GetString();
    rested();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const char* const offer = "return MainUI.Instance.LeaveOffered, UiKit.Win('mu_dialog'):isVisible(false), "
                              "UiKit.Win('mu_dialog_level'):isVisible(false), MainUI.Instance.Opened, "
                              "UiKit.Win('mu_dialog_stars'):isVisible(false)";
    TapWindow("mu_map_path");
    znvtest::LuaCheckCases(L, {{"the way out offered, no level to choose, the hollow not offered", offer,
                                "true,true,false,1,false", nullptr}});
    TapWindow("mu_dialog_no");
    rested();
    ASSERT_TRUE(FramesUntilTheServerReadAllSent()) << m_Log.GetString();
    EXPECT_EQ(calls("LInst"), 0) << "Later stays";
    znvtest::LuaCheckCases(L, {{"the offer gone, the role inside", (std::string(offer) + ", MainUI.Instance.Inside").c_str(),
                                "nil,false,false,1,false,true", nullptr}});
    TapWindow("mu_map_path");
    TapWindow("mu_dialog_yes");
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.Instance.Left == 1)"); })) << m_Log.GetString();
    EXPECT_EQ(calls("LInst"), 1);
    znvtest::LuaCheckCases(L, {
        {"outside, back on the glade, told in the chat",
         "return MainUI.Instance.Inside, SGetMapSet():GetClientMap():GetTemplateID(), MainUI.ChatLines[#MainUI.ChatLines]",
         "nil,2,Glade: Golden grass past the meadow's gate", nullptr},
    });
    rested();
    TapWindow("mu_map_path");
    znvtest::LuaCheckCases(L, {{"the hollow offered again, with its level and its star reward", offer, "nil,true,true,2,true",
                                nullptr}});
    const int32_t money = m_World.GetMoney();
    TapWindow("mu_dialog_stars");
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.Instance.StarTaken == 1)"); })) << m_Log.GetString();
    znvtest::LuaCheckCases(L, {
        {"taken, its button gone, told",
         "return Me:GetInstanceChoicer():ChkHasGotStarReward(1, 0), UiKit.Win('mu_dialog_stars'):isVisible(false), "
         "MainUI.ChatLines[#MainUI.ChatLines]",
         "1,false,The star reward of Glade hollow taken", nullptr},
    });
    EXPECT_EQ(calls("ReqStarRwd"), 1);
    ASSERT_TRUE(FrameUntil([&] { return SGetLocalPlayer()->GetItemList().GetMoney(0) == money + kFakeStarReward; }))
        << m_Log.GetString();
    EXPECT_EQ(m_UiLog.GetString().find("Unable to"), std::string::npos) << m_UiLog.GetString();
}

// The map's tap walks the role through the meadow's gate; on the glade it stands where the
// server placed it, as a second role is placed apart from the first, and walks on no further.
TEST_F(ScenarioClientWithInterface, TheMapsWalkEndsWhereTheServerPlacedTheRoleAcross)
{
    const uint32_t placedX = kFakeGladeX - 300, placedY = kFakeGladeY;
    AnswerTheGateWithTheGladeAt(placedX, placedY);
    m_Graphic.m_Navigation = &m_Ground;
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    ASSERT_TRUE(SSDo("G_PlayerCtrl:ReqSwitchScene('meadow')")) << m_Log.GetString();
    FrameUntil([] { return false; }, 20);
    TapWindow("mu_map_path");
    ASSERT_EQ(SGetClientPlayerCtrMgr()->IsAutoPathing(), 1) << m_Log.GetString();
    FrameUntil([] { return false; }, 5);
    // The entry is taken just after the control's 100 ms tick, which switches the scene, so the
    // walk's 41 ms steps on the new map come before the switch's script, as on a slow machine.
    ASSERT_TRUE(SSDo("PlayerGuideEnv = { Ticks = 0 }\n"
                     "function PlayerGuideEnv.OnTime() PlayerGuideEnv.Ticks = PlayerGuideEnv.Ticks + 1 end"));
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    ASSERT_TRUE(FrameUntil([&] {
        std::string ticked;
        return znvtest::LuaRun(L, "return PlayerGuideEnv.Ticks > 0", &ticked) && ticked == "true";
    }, 100));
    const auto onGlade = [] { return SGetMapSet()->GetClientMap()->GetTemplateID() == kFakeGladeTemplate; };
    // The gate's trap asks the server to take the role across.
    ASSERT_TRUE(SSDo("Me:ReqTrans(2)")) << m_Log.GetString();
    for (int round = 0; round < 15000 && !onGlade(); ++round) {
        m_Client->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(onGlade()) << m_Log.GetString();
    // Time enough to have walked the 300 units to the first role's place.
    FrameUntil([] { return false; }, 200);
    SNpc* me = SGetLocalPlayerNpc();
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->GetPos().x, int32_t(placedX));
    EXPECT_EQ(me->GetPos().y, int32_t(placedY));
    znvtest::LuaCheckCases(L, {{"the walk ended on arrival", "return G_PlayerCtrl:IsAutoPathing(), MainUI.AutoPath.Done",
                                "0,true", nullptr},
                               {"the arrival's glow on the role", "return MainUI.Glowing", "true", nullptr}});
}

// A held walk left the role against a stone that stands across his way to the gate (the meadow's
// navigation has no way round it, so the map's walk goes straight at the gate). The map's tap runs
// him into the stone's face: the walk ends there, told, and the next tap walks again instead of
// counting as the walk still running, which a person sees as taps that do nothing.
TEST_F(ScenarioClientWithInterface, AMapWalkAStoneHoldsUpEndsAndTheNextTapWalksAgain)
{
    m_Graphic.m_Navigation = &m_Ground;
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartTouchRoutingAndInterface());
    ASSERT_TRUE(SSDo("G_PlayerCtrl:ReqSwitchScene('meadow')")) << m_Log.GetString();
    FrameUntil([] { return false; }, 20);
    SNpc* me = SGetLocalPlayerNpc();
    ASSERT_NE(me, nullptr);
    const SLogicVectorBase start = me->GetPos();
    m_Ground.m_WallX = start.x + 100;
    m_Graphic.m_HasPickHit = true;
    m_Graphic.m_PickHit = SPickResult{1, {start.x + 600, start.y, 0}, -1};
    m_Ui->TouchDown(6, 568, 300);
    ASSERT_TRUE(FrameUntil([] { return SGetClientPlayerCtrMgr()->IsHoldMove(); })) << m_Log.GetString();
    ASSERT_TRUE(FrameUntil([&] { return me->GetPos().x == m_Ground.m_WallX - 1; }, 400)) << me->GetPos().x;
    m_Ui->TouchClick(6, 568, 300);
    m_Graphic.m_HasPickHit = false;
    ASSERT_TRUE(FrameUntil([&] { return me->GetDoing() != NPCDO_RUN; }, 200)) << me->GetDoing();
    RestFrames(5);
    ASSERT_TRUE(SSDo("MainUI.Ended = 0 local ended = OnPlayerEvent.EndAutoRun\n"
                     "OnPlayerEvent.EndAutoRun = function(...) MainUI.Ended = MainUI.Ended + 1 return ended(...) end"))
        << m_Log.GetString();

    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    for (int tap = 1; tap <= 2; ++tap) {
        SCOPED_TRACE(tap);
        TapWindow("mu_map_path");
        znvtest::LuaCheckCases(L, {{"the tap walks", "return MainUI.Travelled, G_PlayerCtrl:IsAutoPathing()", "1,1", nullptr}});
        ASSERT_TRUE(FrameUntil([] { return SGetClientPlayerCtrMgr()->IsAutoPathing() == 0; }, 300))
            << "the walk runs against the stone at " << me->GetPos().x << "," << me->GetPos().y;
        EXPECT_EQ(me->GetPos().x, m_Ground.m_WallX - 1);
        RestFrames(5);
        EXPECT_NE(me->GetDoing(), NPCDO_RUN) << "the role stands at the stone";
        const std::string told = "return MainUI.Ended >= " + std::to_string(tap) + ", MainUI.AutoPath.Done";
        znvtest::LuaCheckCases(L, {{"the walk's end told", told.c_str(), "true,true", nullptr}});
    }
}

// A press held well past the toolkit's long press and lifted on the map walks the role to the
// other map, and on the target's face watches the target, as a tap does (the toolkit gives such a
// press no tap); lifted beside the window, or pressed beside it and lifted on it, it does nothing,
// and a quick tap afterwards acts as before. Held for 1.5 s over frames of their own on the test
// clock.
TEST_F(ScenarioClientWithInterface, APressHeldOnTheMapOrTheTargetsFaceAndLiftedThereActsAsATapDoes)
{
    AnswerTravelAndInstances();
    ASSERT_NO_FATAL_FAILURE(EnterWithTheGuide());
    ASSERT_NO_FATAL_FAILURE(StartTouchRoutingAndInterface());
    // The Guide tapped: the game's touch road names him to the interface.
    ASSERT_TRUE(SSDo("Ctrl.OnTarget(NpcSet:FindNpcByID(1001))")) << m_Log.GetString();
    ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
    ASSERT_TRUE(wm.isWindowPresent("mu_map_path"));
    const ZGUI::Rect map = wm.getWindow("mu_map_path")->getUnclippedOuterRect();
    // Open ground left of the map, below the target frame and the sky.
    const int gx = int(map.d_left) - 200, gy = int(map.d_bottom) + 150;
    auto frame = [&] {
        SAdvanceTestMilliSecondes(50);
        m_Client->Update();
        m_Ui->Update(0.05f);
    };
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const struct {
        const char *window, *reset, *acted, *yes, *no;
    } windows[] = {
        {"mu_map_path", "G_PlayerCtrl:StopAutoPath() MainUI.AutoPath = nil",
         "return MainUI.AutoPath ~= nil, G_PlayerCtrl:IsAutoPathing()", "true,1", "false,0"},
        {"mu_target_face", "if MainUI.Watching then MainUI.OnWatch() end", "return MainUI.Watching ~= nil", "true",
         "false"},
    };
    for (const auto& w : windows) {
        ASSERT_TRUE(wm.isWindowPresent(w.window)) << w.window;
        const ZGUI::Rect r = wm.getWindow(w.window)->getUnclippedOuterRect();
        const int x = int((r.d_left + r.d_right) / 2), y = int((r.d_top + r.d_bottom) / 2);
        const struct {
            const char* what;
            int x0, y0, x1, y1;
            bool acts;
        } cases[] = {
            {"held and lifted on it", x, y, x, y, true},
            {"held on it and lifted on the ground", x, y, gx, gy, false},
            {"held on the ground and lifted on it", gx, gy, x, y, false},
        };
        for (const auto& c : cases) {
            ASSERT_TRUE(SSDo(w.reset)) << m_Log.GetString();
            m_Ui->TouchDown(6, c.x0, c.y0);
            for (int i = 0; i < 30; ++i)
                frame();
            if (c.x1 != c.x0 || c.y1 != c.y0) {
                m_Ui->TouchMove(6, c.x1, c.y1, c.x0, c.y0);
                frame();
            }
            m_Ui->TouchClick(6, c.x1, c.y1);
            frame();
            const std::string what = std::string(w.window) + ": " + c.what;
            znvtest::LuaCheckCases(L, {{what.c_str(), w.acted, c.acts ? w.yes : w.no, nullptr}});
        }
        ASSERT_TRUE(SSDo(w.reset)) << m_Log.GetString();
        TapWindow(w.window);
        const std::string what = std::string(w.window) + ": a quick tap afterwards";
        znvtest::LuaCheckCases(L, {{what.c_str(), w.acted, w.yes, nullptr}});
        ASSERT_TRUE(SSDo(w.reset)) << m_Log.GetString();
    }
    EXPECT_EQ(m_UiLog.GetString().find("rror"), std::string::npos) << m_UiLog.GetString();
}

// Later on the cut-scene's question: the film cannot be put off, so it plays on as the answer lets
// it; the role no longer stands held in a film whose question is gone.
TEST_F(ScenarioClientWithInterface, LaterOnTheCutScenesQuestionLetsTheFilmPlayOn)
{
    StartClient();
    Play({});
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    ASSERT_TRUE(SSDo(("SGetLocalPlayer():PlayMovie(" + std::to_string(kFakeMovieId) + ")").c_str())) << m_Log.GetString();
    SMovieSceneMgr* movies = SGetMovieSceneMgr();
    ASSERT_NE(movies, nullptr);
    ASSERT_TRUE(FrameUntil([&] { return movies->IsInputWaiting() != 0; })) << m_Log.GetString();
    ASSERT_TRUE(SSDo("assert(UiKit.Win('mu_dialog'):isVisible(false))")) << m_Log.GetString();
    TapWindow("mu_dialog_no");
    ASSERT_TRUE(FrameUntil([&] { return movies->IsProcess() == 0; })) << "the film still held";
    EXPECT_TRUE(SSDo(("assert(MainUI.MovieEnded == " + std::to_string(kFakeMovieId) + ")").c_str())) << m_Log.GetString();
}

// The sample cut-scene's stage after the question: the answer lets it play on, the ground shakes
// (the camera's shake of its duration), a sparkle plays over the screen where the film places it
// until the film stops it, and the curtain it closes on its last frames is drawn back and put away
// by its end.
TEST_F(ScenarioClientWithInterface, TheCutScenesStageShakesSparklesAndDrawsItsCurtainBackAtItsEnd)
{
    StartClient();
    Play({});
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    ASSERT_TRUE(SSDo(("SGetLocalPlayer():PlayMovie(" + std::to_string(kFakeMovieId) + ")").c_str())) << m_Log.GetString();
    SMovieSceneMgr* movies = SGetMovieSceneMgr();
    ASSERT_NE(movies, nullptr);
    ASSERT_TRUE(FrameUntil([&] { return movies->IsInputWaiting() != 0; })) << m_Log.GetString();
    ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
    ZGUI::Window* effect = wm.getWindow("mu_screen_effect");
    ZGUI::Window* curtain = wm.getWindow("mu_curtain");
    const auto shakes = [&] { return std::count(m_Calls.begin(), m_Calls.end(), unittest::Call("ShakeCamera", 700)); };
    // Held at the question, nothing of the stage yet.
    EXPECT_EQ(shakes(), 0);
    EXPECT_FALSE(effect->isUIEffectPlaying(0));
    EXPECT_FALSE(curtain->isVisible());
    TapWindow("mu_dialog_yes");
    // The interface's frames go with the game's: the curtain's fade runs on them.
    const auto frame = [&](znvtest::ConditionRef pred) {
        return FrameUntil([&] {
            m_Ui->Update(0.05f);
            return pred();
        });
    };
    ASSERT_TRUE(frame([&] { return SSDo("assert(MovieEnv.Seen.UiEffect)"); })) << m_Log.GetString();
    EXPECT_EQ(shakes(), 1);
    EXPECT_TRUE(effect->isUIEffectPlaying(0));
    EXPECT_EQ(std::string(effect->getUIEffect(0).c_str()), "sparkle");
    ASSERT_TRUE(frame([&] { return SSDo("assert(MovieEnv.Seen.Curtain)"); })) << m_Log.GetString();
    EXPECT_FALSE(effect->isUIEffectPlaying(0)) << "the sparkle outlived the film's stop";
    EXPECT_TRUE(curtain->isVisible());
    // The curtain closes over its time while the film's last frames play.
    EXPECT_TRUE(frame([&] { return curtain->getAlpha() > 0.5f || movies->IsProcess() == 0; })) << curtain->getAlpha();
    ASSERT_TRUE(frame([&] { return movies->IsProcess() == 0; })) << m_Log.GetString();
    EXPECT_TRUE(frame([&] { return !curtain->isVisible(); })) << "the curtain stayed over the world";
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {
        {"the stage's frames", "local s = MovieEnv.Seen return s.Shake, s.UiEffect, s.UiEffectStop, s.Curtain", "65,70,85,90",
         nullptr},
        {"the sparkle's place", "local a = MainUI.ScreenEffects.At return math.floor(a.x * 100 + 0.5), math.floor(a.y * 100 + 0.5)",
         "50,40", nullptr},
        {"played and stopped once", "return MainUI.ScreenEffects.Played, MainUI.ScreenEffects.Stopped", "1,1", nullptr},
        {"the curtain closed over 300 ms, drawn back", "return MainUI.Curtain.CloseMs[1], MainUI.Curtain.Opens >= 1, MainUI.Curtain.Closed",
         "300,true,false", nullptr},
    });
    EXPECT_EQ(shakes(), 1);
}

// The application takes its interface down before the game's core, and the core's end stops a
// film still playing, whose end events reach the interface's handlers with no windows left.
TEST_F(ScenarioClientWithInterface, AFilmStillPlayingWhenTheGameEndsAfterItsInterfaceRaisesNoScriptError)
{
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    ASSERT_TRUE(SSDo(("SGetLocalPlayer():PlayMovie(" + std::to_string(kFakeMovieId) + ")").c_str())) << m_Log.GetString();
    SMovieSceneMgr* movies = SGetMovieSceneMgr();
    ASSERT_NE(movies, nullptr);
    ASSERT_TRUE(FrameUntil([&] { return movies->IsInputWaiting() != 0; })) << m_Log.GetString();
    m_Ui.reset();
    ASSERT_EQ(SSDo("assert(ZGUI == nil)"), true) << "the interface's going takes its bindings";
    m_Started.Stop();
    m_Client = nullptr;
    const std::string log = m_Log.GetString();
    EXPECT_EQ(log.find("Error:"), std::string::npos) << log;
}

// A film's lines show their speaker's figure beside them; the hollow's offer that the map's tap
// opens on the glade afterwards is no one's line and shows none.
TEST_F(ScenarioClientWithInterface, TheHollowsOfferAfterAFilmShowsNoSpeakersFigure)
{
    AnswerTravelAndInstances();
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    ASSERT_TRUE(SSDo(("SGetLocalPlayer():PlayMovie(" + std::to_string(kFakeMovieId) + ")").c_str())) << m_Log.GetString();
    SMovieSceneMgr* movies = SGetMovieSceneMgr();
    ASSERT_NE(movies, nullptr);
    ASSERT_TRUE(FrameUntil([&] { return movies->IsInputWaiting() != 0; })) << m_Log.GetString();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const char* const shown = "return UiKit.Win('mu_dialog'):isVisible(false), UiKit.Win('mu_dialog_figure'):isVisible(false)";
    znvtest::LuaCheckCases(L, {{"the film's question beside its speaker", shown, "true,true", nullptr}});
    TapWindow("mu_dialog_no");
    ASSERT_TRUE(FrameUntil([&] { return movies->IsProcess() == 0; })) << "the film still held";
    ASSERT_NO_FATAL_FAILURE(TravelTo(2));
    ASSERT_TRUE(SSDo("assert(MainUI.Instance.Groups[2] == 1)")) << "the server opened the hollow's group";
    TapWindow("mu_map_path");
    znvtest::LuaCheckCases(L, {{"the hollow's offer", "return MainUI.Instance.Opened", "1", nullptr},
                               {"in the dialogue, no figure beside it", shown, "true,false", nullptr}});
}

// A finger presses on the Guide, who is talked to, and the server sets a Bandit on the role before
// the finger lifts. From the fight's first moment the frame names no one until the fight's first
// foe stands, and then the Bandit: the release picked the Guide into the frame, in the fight.
TEST_F(ScenarioClientWithInterface, TheTargetFrameLeavesTheCharacterTappedWhenAFightBegins)
{
    WriteFightData();
    StartClient();
    Play({"npc", "await Dialg", "fight"});
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return SGetNpcSet()->FindNpcByID(kFakeNpcId) != nullptr; })) << m_Log.GetString();
    ASSERT_TRUE(SSDo("G_PlayerCtrl:ReqSwitchScene('meadow')"));
    // The sample's touch routing (loaded before the interface, whose screens it would load again).
    ASSERT_TRUE(SSDo("local login = LoginMgr LoginMgr = nil dofile('./scripts/ui/znv_main.lua') LoginMgr = login"))
        << m_Log.GetString();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    ASSERT_TRUE(SSDo("local enter = OnSkillEvent.EnterCombat\n"
                     "OnSkillEvent.EnterCombat = function(...)\n"
                     "  enter(...)\n"
                     "  AtFight = { Shown = UiKit.Win('mu_target'):isVisible(false), Name = MainUI.Target or '' }\n"
                     "end"))
        << m_Log.GetString();
    SNpc* guide = SGetNpcSet()->FindNpcByID(kFakeNpcId);
    ASSERT_NE(guide, nullptr);
    m_Graphic.m_HasPickHit = true;
    m_Graphic.m_PickHit = SPickResult{0, guide->GetPos(), guide->GetRepresent().GetNodeId()};
    // The press on the Guide talks to him, and the server answers the talk with the fight before
    // the finger lifts; the release picks him again.
    m_Ui->TouchDown(6, 568, 300);
    FrameUntil([] { return false; }, 3);
    ASSERT_TRUE(SSDo(("SCallSvrET('Dialg', 0, " + std::to_string(kFakeNpcId) + ")").c_str())) << m_Log.GetString();
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(AtFight)"); })) << m_Log.GetString();
    m_Ui->TouchClick(6, 568, 300);
    FrameUntil([] { return false; }, 3);
    m_Graphic.m_HasPickHit = false;
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {{"as the fight begins", "return AtFight.Name == 'Guide', AtFight.Shown and AtFight.Name == ''",
                                "false,false", nullptr},
                               {"after the release", "return MainUI.Target == 'Guide'", "false", nullptr}});
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.Target == 'Bandit')"); })) << m_Log.GetString();
    EXPECT_TRUE(SSDo("assert(UiKit.Win('mu_target'):isVisible(false))"));
}

// A finger pressed on the ground, held into a walk and then moved over frames of its own: the
// walk aims where the finger rests now. The drag's pixels reach local control only as the view's
// angles, thirty times as large: taken for the finger they aimed the walk far off the screen, at
// the sky, and a role run to the map's edge could not be led back by moving the finger.
TEST_F(ScenarioClientWithInterface, TheSamplesHeldPressWalksWhereTheFingerMovedTo)
{
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartTouchRoutingAndInterface());
    m_Graphic.m_HasPickHit = true;
    m_Graphic.m_PickHit = SPickResult{1, {3200, 3700, 0}, -1};
    // The last ground pick of the hold (mask 7) at a screen point.
    auto lastHoldPick = [&] {
        std::string last;
        for (const std::string& call : m_Calls) {
            if (call.rfind("PickScene(", 0) != 0)
                continue;
            std::vector<std::string> fields;
            std::string field;
            for (char c : call.substr(10)) {
                if (c == ',' || c == ')') {
                    fields.push_back(field);
                    field.clear();
                } else {
                    field += c;
                }
            }
            if (fields.size() >= 4 && fields[3] == "7")
                last = fields[1] + "," + fields[2];
        }
        return last;
    };
    m_Ui->TouchDown(6, 568, 300);
    ASSERT_TRUE(FrameUntil([] { return SGetClientPlayerCtrMgr()->IsHoldMove(); })) << m_Log.GetString();
    FrameUntil([] { return false; }, 15);
    EXPECT_EQ(lastHoldPick(), "568,300") << "the walk aims at the pressed finger";
    for (int step = 1; step <= 4; ++step) {
        m_Ui->TouchMove(6, 568 + 10 * step, 300 - 5 * step, 568, 300);
        FrameUntil([] { return false; }, 3);
    }
    FrameUntil([] { return false; }, 15);
    EXPECT_EQ(lastHoldPick(), "608,280") << "the walk aims where the finger was moved to";
    m_Ui->TouchClick(6, 608, 280);
    FrameUntil([] { return false; }, 3);
    EXPECT_FALSE(SGetClientPlayerCtrMgr()->IsHoldMove()) << "the lift ends the hold";
    m_Graphic.m_HasPickHit = false;
}

// A finger held into a walk and still down when the role changes map: it pointed at a place of the
// map left, and on the new map the same spot is ground nobody chose (held a moment too long on the
// glade's gate stone, it walked the role back through the meadow's gate). The walk ends with the old
// map; a press made anew on the new map walks again.
TEST_F(ScenarioClientWithInterface, AFingerStillHeldWhenTheRoleChangesMapWalksHimNoFurther)
{
    AnswerTravelAndInstances();
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartTouchRoutingAndInterface());
    size_t arrived = 0;
    ASSERT_NO_FATAL_FAILURE(HoldAWalkThroughTheGate(arrived));

    // Pressed again, held past the walk's start: the finger walks him on the glade.
    SNpc* me = SGetLocalPlayerNpc();
    ASSERT_NE(me, nullptr);
    m_Graphic.m_PickHit = SPickResult{1, {800, 900, 0}, -1};
    m_Ui->TouchDown(6, 568, 300);
    ASSERT_TRUE(FrameUntil([] { return SGetClientPlayerCtrMgr()->IsHoldMove(); })) << m_Log.GetString();
    ASSERT_TRUE(FrameUntil([&] { return me->GetDoing() == NPCDO_RUN; })) << me->GetDoing();
    EXPECT_GT(HoldPicksFrom(arrived), 0);
    m_Ui->TouchClick(6, 568, 300);
    FrameUntil([] { return false; }, 3);
    EXPECT_FALSE(SGetClientPlayerCtrMgr()->IsHoldMove());
    m_Graphic.m_HasPickHit = false;
}

// The server sent the role onto the glade and at once back, both records read in one frame: the
// glade's scene was opened for the first and never shown, and stays open. Crossing to it later is
// a change of map all the same (it opened no scene, and the held walk went on there).
TEST_F(ScenarioClientWithInterface, AFingerHeldIntoAMapWhoseSceneStayedOpenWalksHimNoFurther)
{
    AnswerTravelAndInstances();
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartTouchRoutingAndInterface());
    ASSERT_TRUE(FrameUntil([] { return SGetClientScene().GetMapName() == "meadow"; })) << m_Log.GetString();
    for (const SFakeBytes& rec : {SFakeClearWorld(), SFakeEnterMap(kFakeGladeTemplate, kFakeGladeX, kFakeGladeY, 0),
                                  SFakeClearWorld(), SFakeEnterMap(kFakeMapTemplate, kFakeStartX, kFakeStartY, 0)})
        ASSERT_TRUE(SGetClientCommunication()->Dispatch(rec.data(), static_cast<uint32_t>(rec.size())));
    FrameUntil([] { return false; }, 20);
    ASSERT_TRUE(SSDo("assert(SGetMapSet():GetClientMap():GetTemplateID() == 1)")) << m_Log.GetString();
    ASSERT_TRUE(SGetClientScene().IsMapOpened("glade"));
    size_t arrived = 0;
    ASSERT_NO_FATAL_FAILURE(HoldAWalkThroughTheGate(arrived));
    m_Graphic.m_HasPickHit = false;
}

// A finger dragged up over the meadow, whose camera follows the role itself (the map has no follow
// curves): the drag turns that camera's own pitch, and from 15 degrees down 140 pixels of drag took
// it below level with the point it looks at, under the ground, where its collision pulled it into
// the role looking at the sky, and nothing turned it back. It stops level, and once the finger has
// rested three seconds the camera turns back to where the drag found it.
TEST_F(ScenarioClientWithInterface, ADragUpOverTheMeadowStopsTheCameraLevelAndItTurnsBack)
{
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartTouchRoutingAndInterface());
    ASSERT_TRUE(FrameUntil([] { return SGetClientScene().Camera().GetControlModel() == SClientCamera::kModelFollowNode; },
                           2000))
        << SGetClientScene().Camera().GetControlModel();
    m_Graphic.m_CameraRotation = SLogicAngles{2731, 0, 0};
    const size_t from = m_Calls.size();
    // The pitch the view was turned by since the drag began, and the last turn's time.
    auto pitchTurned = [&](int32_t* lastMs) {
        int32_t sum = 0;
        for (size_t i = from; i < m_Calls.size(); ++i) {
            const std::string& call = m_Calls[i];
            if (call.rfind("ChangeViewRotationByAngle(", 0) != 0)
                continue;
            int32_t pitch = 0, yaw = 0, ms = 0;
            if (std::sscanf(call.c_str(), "ChangeViewRotationByAngle(%d,%d,%d)", &pitch, &yaw, &ms) == 3) {
                sum += pitch;
                if (lastMs && pitch != 0)
                    *lastMs = ms;
            }
        }
        return sum;
    };
    m_Ui->TouchDown(6, 300, 200);
    FrameUntil([] { return false; }, 3);
    for (int step = 1; step <= 14; ++step) {
        m_Ui->TouchMove(6, 300, 200 - 10 * step, 300, 200);
        FrameUntil([] { return false; }, 3);
    }
    m_Ui->TouchClick(6, 300, 60);
    FrameUntil([] { return false; }, 3);
    EXPECT_EQ(pitchTurned(nullptr), -2731) << "up to level, no further";
    // The engine's camera shows the drag: the return waits for that.
    m_Graphic.m_CameraRotation = SLogicAngles{0, 0, 0};
    ASSERT_TRUE(FrameUntil([&] { return pitchTurned(nullptr) == 0; }, 400)) << "turned back";
    int32_t ms = 0;
    pitchTurned(&ms);
    EXPECT_EQ(ms, 833) << "at the return's 18 degrees a second";
    EXPECT_EQ(SGetClientPlayerCtrMgr()->GetDragTime(), 0u);
}

// A held press in the close-up, the wheel's zoom in: the walk ignores ground within 100 units of the
// role, which is about where the close-up shows the ground under the finger, so the role barely
// crept. The walk leaves the close-up as it begins, as a path does.
TEST_F(ScenarioClientWithInterface, AHeldPressInTheCloseUpWalksFromTheMapsView)
{
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartTouchRoutingAndInterface());
    // The map's load ended and its camera follows the role.
    ASSERT_TRUE(FrameUntil([] { return SGetClientScene().Camera().GetControlModel() == SClientCamera::kModelFollowNode; },
                           2000));
    m_Ui->InjectMouseInput(0, 300, 200);
    m_Ui->InjectMouseInput(1, -1, 0);
    FrameUntil([] { return false; }, 3);
    ASSERT_EQ(SGetClientPlayerCtrMgr()->GetCurCameraMode(), SClientPlayerCtrMgr::CAMERA_CLOSE);
    m_Graphic.m_HasPickHit = true;
    m_Graphic.m_PickHit = SPickResult{1, {3200, 3700, 0}, -1};
    m_Ui->TouchDown(6, 300, 200);
    ASSERT_TRUE(FrameUntil([] { return SGetClientPlayerCtrMgr()->IsHoldMove(); })) << m_Log.GetString();
    EXPECT_EQ(SGetClientPlayerCtrMgr()->GetCurCameraMode(), SClientPlayerCtrMgr::CAMERA_NORMAL);
    FrameUntil([] { return false; }, 5);
    m_Ui->TouchClick(6, 300, 200);
    FrameUntil([] { return false; }, 3);
    EXPECT_FALSE(SGetClientPlayerCtrMgr()->IsHoldMove());
    m_Graphic.m_HasPickHit = false;
}

// The wheel over the chat box scrolls the chat back and on, a message a notch, over its page and
// over its bar, and the camera stays where it was; over the world the wheel zooms as before.
TEST_F(ScenarioClientWithInterface, TheWheelOverTheChatScrollsItAndLeavesTheCamera)
{
    ASSERT_NO_FATAL_FAILURE(EnterWithTheInterfaceAndTheViewOnTheRole());
    ASSERT_NO_FATAL_FAILURE(WaitForTheEntrysNotice());
    ASSERT_TRUE(SSDo("for i = 1, 12 do MainUI.AddChat('line ' .. i) end")) << m_Log.GetString();
    RestFrames(3);
    ASSERT_NO_FATAL_FAILURE(RestUntilTheChatIsLaidOut());
    const auto at = [](const char* name) {
        const ZGUI::Rect r = ZGUI::WindowManager::getSingleton().getWindow(name)->getUnclippedOuterRect();
        return std::make_pair(int((r.d_left + r.d_right) / 2), int((r.d_top + r.d_bottom) / 2));
    };
    const int newest = ChatFirst();
    ASSERT_GT(newest, 2) << "the page follows the newest lines";
    struct Case {
        const char* over;
        int steps;
        int moved;
    };
    const Case cases[] = {{"mu_chat_text", 1, -1}, {"mu_chat_text", 1, -1}, {"mu_chat_scroll", 1, -1},
                          {"mu_chat_text", -1, 1}, {"mu_chat_scroll", -1, 1}, {"mu_chat_text", -1, 1}};
    int expected = newest;
    for (const Case& c : cases) {
        const auto p = at(c.over);
        m_Ui->InjectMouseInput(0, p.first, p.second);
        RestFrames(2);
        m_Ui->InjectMouseInput(1, c.steps, 0);
        RestFrames(3);
        ASSERT_NO_FATAL_FAILURE(RestUntilTheChatIsLaidOut());
        expected += c.moved;
        EXPECT_EQ(ChatFirst(), expected) << c.over << " " << c.steps;
        EXPECT_EQ(SGetClientPlayerCtrMgr()->GetCurCameraMode(), SClientPlayerCtrMgr::CAMERA_NORMAL) << c.over;
    }
    EXPECT_TRUE(SSDo("assert(MainUI.ChatFollow == true)")) << "back at the newest, the page follows again";
    // Over the world the wheel still zooms in.
    m_Ui->InjectMouseInput(0, 700, 200);
    RestFrames(2);
    m_Ui->InjectMouseInput(1, -1, 0);
    RestFrames(3);
    EXPECT_EQ(SGetClientPlayerCtrMgr()->GetCurCameraMode(), SClientPlayerCtrMgr::CAMERA_CLOSE);
}

// The chat scrolled back by a finger on its bar's thumb, messages coming meanwhile, then wheeled
// on to its end: there the page follows the newest messages again, a line said after shows.
TEST_F(ScenarioClientWithInterface, TheChatScrolledBackByItsThumbFollowsAgainOnceWheeledToItsEnd)
{
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartTouchRoutingAndInterface());
    ASSERT_NO_FATAL_FAILURE(WaitForTheEntrysNotice());
    ASSERT_TRUE(SSDo("for i = 1, 14 do MainUI.AddChat(i % 3 == 0 and ('a long line ' .. i .. ' that wraps over two or three "
                     "rows of the chat box as the fight and the errands tell theirs') or ('line ' .. i)) end"))
        << m_Log.GetString();
    RestFrames(3);
    ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
    const ZGUI::Rect bar = wm.getWindow("mu_chat_scroll")->getUnclippedOuterRect();
    const ZGUI::Rect thumb = wm.getWindow("mu_chat_scroll__auto_thumb__")->getUnclippedOuterRect();
    const int x = int((thumb.d_left + thumb.d_right) / 2), from = int((thumb.d_top + thumb.d_bottom) / 2);
    const int to = int(bar.d_top) + 2;
    DragFinger(x, from, 0, to - from, 2);
    RestFrames(3);
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {{"scrolled back to the first messages", "return MainUI.ChatFirst, MainUI.ChatFollow", "1,false",
                                nullptr}});
    ASSERT_TRUE(SSDo("for i = 1, 6 do MainUI.AddChat('meanwhile ' .. i) end")) << m_Log.GetString();
    RestFrames(3);
    const ZGUI::Rect text = wm.getWindow("mu_chat_text")->getUnclippedOuterRect();
    m_Ui->InjectMouseInput(0, int((text.d_left + text.d_right) / 2), int(bar.d_top + bar.d_bottom) / 2);
    RestFrames(2);
    for (int i = 0; i < 40; ++i) {
        m_Ui->InjectMouseInput(1, -1, 0);
        RestFrames(1);
    }
    RestFrames(3);
    ASSERT_TRUE(SSDo("MainUI.AddChat('ping')")) << m_Log.GetString();
    RestFrames(3);
    znvtest::LuaCheckCases(L, {
        {"at the end the page follows", "return MainUI.ChatFollow, MainUI.ChatLast == #MainUI.Chat", "true,true", nullptr},
        {"the line said last is in the box",
         "return tonumber(UiKit.Win('mu_chat_text'):getUserString('ChatShown')) == #MainUI.Chat, "
         "MainUI.Chat[#MainUI.Chat].Text",
         "true,ping", nullptr},
    });
}

// A page of one long message under the cut end of the one before it, as the days panel's dates
// leave it: a finger's drag over it moves it a message for a row's share of the text, not for the
// box's whole height (it moved nothing under a drag of two thirds of the box).
TEST_F(ScenarioClientWithInterface, AFingerDraggedOverAPageOfOneLongChatMessageScrollsIt)
{
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartTouchRoutingAndInterface());
    ASSERT_NO_FATAL_FAILURE(WaitForTheEntrysNotice());
    ASSERT_TRUE(SSDo("for i = 1, 3 do MainUI.AddChat('Gem room: ' .. (16 + i) .. ' cells, ' .. i .. ' opened') end "
                     "MainUI.AddChat('The camp fire from Monday 21 December 18:30:00, in 16 h 34 min; the harvest fair "
                     "on Friday 1 January 2027, in 11 days, and the camp fire again on the day after') "
                     "MainUI.AddChat('On the way to the camp')"))
        << m_Log.GetString();
    RestFrames(6);
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const char* const page = "return MainUI.ChatLast - MainUI.ChatFirst + 1, MainUI.ChatAbove ~= nil, MainUI.ChatFollow";
    znvtest::LuaCheckCases(L, {{"one whole message, one cut above it", page, "1,true,true", nullptr}});
    const ZGUI::Rect box = ZGUI::WindowManager::getSingleton().getWindow("mu_chat")->getUnclippedOuterRect();
    const int x = int(box.d_left + box.d_right) / 2, top = int(box.d_top) + 8;
    const int drag = int(box.getHeight() * 2 / 3);
    const char* const first = "return MainUI.ChatFirst == #MainUI.Chat - 1, MainUI.ChatFollow";
    struct Case {
        const char* what;
        int from, by;
        const char* after;
    } const cases[] = {{"down", top, drag, "true,false"}, {"up again", top + drag, -drag, "false,true"}};
    for (const Case& c : cases) {
        DragFinger(x, c.from, 0, c.by, 0);
        RestFrames(4);
        znvtest::LuaCheckCases(L, {{c.what, first, c.after, nullptr}});
    }
}

// A finger dragged over the chat's text scrolls its page, as its bar and the wheel do: down brings
// the older messages in, up the newer, and back at the end the page follows again. A move within
// the drag's threshold scrolls nothing; a drag that runs off the box over the world stays the
// chat's: the camera does not turn, the role does not walk, and no tap follows its lift.
TEST_F(ScenarioClientWithInterface, AFingerDraggedOverTheChatsTextScrollsItsPage)
{
    ASSERT_NO_FATAL_FAILURE(EnterWithTheInterfaceAndTheViewOnTheRole());
    ASSERT_NO_FATAL_FAILURE(WaitForTheEntrysNotice());
    ASSERT_TRUE(SSDo("for i = 1, 16 do MainUI.AddChat('line ' .. i) end")) << m_Log.GetString();
    RestFrames(3);
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const int newest = ChatFirst();
    ASSERT_GT(newest, 3) << "the page follows the newest lines";
    const ZGUI::Rect box = ZGUI::WindowManager::getSingleton().getWindow("mu_chat")->getUnclippedOuterRect();
    const int x = int(box.d_left + box.d_right) / 2, top = int(box.d_top) + 8;
    const size_t calls = m_Calls.size();
    struct Case {
        const char* what;
        int fromY, dx, dy;  // the press, and the whole drag, in eight moves
        bool older;         // the page shows older messages than it did
        bool follows;
    };
    const Case cases[] = {
        {"a move within the threshold", top, 0, 4, false, true},
        {"down over the text", top, 0, 90, true, false},
        {"up again, to the end", top + 90, 0, -90, false, true},
        {"down, then off the box over the world", top, 500, 120, true, false},
    };
    for (const Case& c : cases) {
        const int before = ChatFirst();
        DragFinger(x, c.fromY, c.dx, c.dy, 2);
        RestFrames(4);
        if (c.older)
            EXPECT_LT(ChatFirst(), before) << c.what;
        else
            EXPECT_GE(ChatFirst(), before) << c.what;
        lua_getglobal(L, "MainUI");
        lua_getfield(L, -1, "ChatFollow");
        EXPECT_EQ(lua_toboolean(L, -1) != 0, c.follows) << c.what;
        lua_pop(L, 2);
        EXPECT_FALSE(SGetClientPlayerCtrMgr()->IsHoldMove()) << c.what;
        EXPECT_EQ(ZGUI::Window::getCaptureWindow(), nullptr) << c.what << ": the box let the finger go";
    }
    EXPECT_LT(ChatFirst(), newest) << "the last drag left the page scrolled back";
    for (size_t i = calls; i < m_Calls.size(); ++i)
        EXPECT_NE(m_Calls[i].rfind("ChangeViewRotationByAngle(", 0), 0u) << "the camera turned: " << m_Calls[i];
    znvtest::LuaCheckCases(L, {{"drags counted", "return MainUI.ChatDrags", "3", nullptr}});
}

// A finger resting on the chat's text holds its page, and its lift lets it go: the line said
// meanwhile shows, also where the finger slid off the box sideways, short of a drag, and lifted
// over the world (the box never heard that lift, and the page stayed held until the next touch).
TEST_F(ScenarioClientWithInterface, TheChatsPageHeldByAFingerShowsWhatCameOnceItLifts)
{
    ASSERT_NO_FATAL_FAILURE(EnterWithTheInterfaceAndTheViewOnTheRole());
    ASSERT_NO_FATAL_FAILURE(WaitForTheEntrysNotice());
    ASSERT_TRUE(SSDo("for i = 1, 12 do MainUI.AddChat('line ' .. i) end")) << m_Log.GetString();
    RestFrames(3);
    ASSERT_NO_FATAL_FAILURE(RestUntilTheChatIsLaidOut());
    const ZGUI::Rect box = ZGUI::WindowManager::getSingleton().getWindow("mu_chat")->getUnclippedOuterRect();
    const int x = int(box.d_left + box.d_right) / 2, y = int(box.d_top + box.d_bottom) / 2;
    struct Case {
        const char* what;
        int dx;  // the finger's slide, in eight moves of its own, before it lifts
        const char* said;
    } const cases[] = {
        {"lifted where it rested", 0, "said as it rested"},
        {"slid off the box sideways, lifted over the world", 500, "said as it slid off"},
    };
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    for (const Case& c : cases) {
        m_Ui->TouchDown(6, x, y);
        RestFrames(3);
        ASSERT_TRUE(SSDo((std::string("MainUI.AddChat('") + c.said + "')").c_str())) << m_Log.GetString();
        RestFrames(2);
        ASSERT_NO_FATAL_FAILURE(RestUntilTheChatIsLaidOut());
        const std::vector<std::string> held = ChatRowsInView();
        EXPECT_TRUE(std::find(held.begin(), held.end(), c.said) == held.end()) << c.what << ": the page held";
        int px = x;
        for (int i = 1; i <= 8; ++i) {
            const int nx = x + c.dx * i / 8;
            m_Ui->TouchMove(6, nx, y, px, y);
            px = nx;
            RestFrames(1);
        }
        m_Ui->TouchClick(6, px, y);
        RestFrames(3);
        ASSERT_NO_FATAL_FAILURE(RestUntilTheChatIsLaidOut());
        const std::vector<std::string> rows = ChatRowsInView();
        EXPECT_TRUE(std::find(rows.begin(), rows.end(), c.said) != rows.end()) << c.what << ": the line said is not shown";
        znvtest::LuaCheckCases(L, {{c.what, "return MainUI.ChatHeld, MainUI.ChatFollow", "false,true", nullptr}});
    }
}

// The chat's first step back from its newest messages, a wheel's notch or a finger's drag down
// over its text, shows an older message, also where the message before the newest stood whole in
// the box or nearly (the step moved the view by the sliver it hid, nothing new came in and the
// chat stopped following); the step on follows again and the next line said shows.
TEST_F(ScenarioClientWithInterface, TheChatsFirstStepBackShowsAnOlderMessage)
{
    ASSERT_NO_FATAL_FAILURE(EnterWithTheInterfaceAndTheViewOnTheRole());
    ASSERT_NO_FATAL_FAILURE(WaitForTheEntrysNotice());
    const ZGUI::Rect box = ZGUI::WindowManager::getSingleton().getWindow("mu_chat")->getUnclippedOuterRect();
    const int x = int(box.d_left + box.d_right) / 2 - 20, top = int(box.d_top) + 8;
    // The box holds six rows of text whole, and a sliver of a seventh above them: line 7 to 12,
    // the first of them above the newest page of five; messages of one, one, two and three rows,
    // the second above the newest two, whole; messages of one, three and four rows, the second
    // above the newest, hidden but for a sliver of its first row.
    const char* const twelve = "for i = 1, 12 do MainUI.AddChat('line ' .. i) end";
    const char* const wholeAbove = "MainUI.AddChat('the first message') MainUI.AddChat('the second message') "
                                   "MainUI.AddChat('the third message, over two rows') "
                                   "MainUI.AddChat('the newest message, long enough to wrap over three rows')";
    const char* const cutAbove = "MainUI.AddChat('the first message') "
                                 "MainUI.AddChat('the second message, long enough to wrap over three rows') "
                                 "MainUI.AddChat('the newest message, long enough to wrap over four rows of the box "
                                 "as the fight tells its spoils')";
    struct Case {
        const char* what;
        const char* said;
        bool drag;  // else the wheel
    } const cases[] = {
        {"twelve lines, a notch", twelve, false},
        {"twelve lines, a drag", twelve, true},
        {"four messages, the one above the newest two whole in the box, a notch", wholeAbove, false},
        {"four messages, the one above the newest two whole in the box, a drag", wholeAbove, true},
        {"three messages, the one before the newest all but hidden, a notch", cutAbove, false},
    };
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    for (const Case& c : cases) {
        // The box starts empty, as at an entry.
        ASSERT_TRUE(SSDo("MainUI.Chat = {} MainUI.ChatFirst, MainUI.ChatLast, MainUI.ChatFollow = 1, 0, true "
                         "MainUI.QueueChat()"))
            << m_Log.GetString();
        ASSERT_TRUE(SSDo(c.said)) << m_Log.GetString();
        RestFrames(3);
        ASSERT_NO_FATAL_FAILURE(RestUntilTheChatIsLaidOut());
        const std::vector<std::string> before = ChatRowsInView();
        ASSERT_FALSE(before.empty()) << c.what;
        if (c.drag) {
            DragFinger(x, top, 0, 90, 2);
        } else {
            m_Ui->InjectMouseInput(0, x, top + 40);
            RestFrames(2);
            m_Ui->InjectMouseInput(1, 1, 0);
        }
        RestFrames(3);
        ASSERT_NO_FATAL_FAILURE(RestUntilTheChatIsLaidOut());
        const std::vector<std::string> back = ChatRowsInView();
        std::string seen;
        for (const std::string& row : back) {
            if (std::find(before.begin(), before.end(), row) == before.end()) seen += "[" + row + "]";
        }
        EXPECT_NE(seen, "") << c.what << ": no row came into view";
        znvtest::LuaCheckCases(L, {{c.what, "return MainUI.ChatFollow", "false", nullptr}});
        // The step on again, as it came.
        if (c.drag) {
            DragFinger(x, top + 90, 0, -90, 2);
        } else {
            m_Ui->InjectMouseInput(1, -1, 0);
        }
        RestFrames(3);
        ASSERT_NO_FATAL_FAILURE(RestUntilTheChatIsLaidOut());
        EXPECT_EQ(ChatRowsInView(), before) << c.what << ": back at the newest messages";
        ASSERT_TRUE(SSDo("MainUI.AddChat('ping')")) << m_Log.GetString();
        RestFrames(3);
        ASSERT_NO_FATAL_FAILURE(RestUntilTheChatIsLaidOut());
        const std::vector<std::string> after = ChatRowsInView();
        EXPECT_TRUE(!after.empty() && after.back() == "ping") << c.what << ": the line said next shows";
        znvtest::LuaCheckCases(L, {{c.what, "return MainUI.ChatFollow", "true", nullptr}});
    }
}

// The wheel turned over a panel of the interface, one that scrolls with it or not, is the
// interface's: the camera behind the panel stays where it was (it zoomed behind the settings, the
// friends and the help page); over the world beside the panels the wheel zooms in and back out.
TEST_F(ScenarioClientWithInterface, TheWheelOverAPanelLeavesTheCameraBehindIt)
{
    ASSERT_NO_FATAL_FAILURE(EnterWithTheInterfaceAndTheViewOnTheRole());
    RestFrames(3);
    TapWindow("mu_settings_button");
    RestFrames(3);
    ASSERT_TRUE(ZGUI::WindowManager::getSingleton().getWindow("mu_settings")->isVisible());
    const auto middle = [](const char* name) {
        const ZGUI::Rect r = ZGUI::WindowManager::getSingleton().getWindow(name)->getUnclippedOuterRect();
        return std::make_pair(int((r.d_left + r.d_right) / 2), int((r.d_top + r.d_bottom) / 2));
    };
    const auto wheel = [&](std::pair<int, int> at, int steps) {
        m_Ui->InjectMouseInput(0, at.first, at.second);
        RestFrames(2);
        m_Ui->InjectMouseInput(1, steps, 0);
        RestFrames(3);
    };
    const int normal = SClientPlayerCtrMgr::CAMERA_NORMAL, close = SClientPlayerCtrMgr::CAMERA_CLOSE;
    struct Case {
        const char* over;  // a window, or the world (nullptr)
        int steps;
        int mode;  // the camera's mode after the wheel
    };
    const Case cases[] = {{"mu_settings", -1, normal}, {"mu_volume", -1, normal}, {"mu_bag_button", -1, normal},
                          {"mu_task", -1, normal},     {"mu_map", -1, normal},    {"mu_skill1", -1, normal},
                          {nullptr, -1, close},        {"mu_settings", 1, close}, {"mu_task", 1, close},
                          {nullptr, 1, normal}};
    for (const Case& c : cases) {
        if (c.over) {
            ASSERT_TRUE(ZGUI::WindowManager::getSingleton().isWindowPresent(c.over)) << c.over;
        }
        wheel(c.over ? middle(c.over) : std::make_pair(700, 500), c.steps);
        EXPECT_EQ(SGetClientPlayerCtrMgr()->GetCurCameraMode(), c.mode) << (c.over ? c.over : "the world") << " "
                                                                       << c.steps;
    }
}

// A drag turns the view only when the world took its press: one begun on the friends panel's
// title and carried off the panel onto the world, moved a frame a step as a hand moves, leaves
// the camera where it was (it turned behind the panel), while the same drag begun on the world
// beside the panel turns it.
TEST_F(ScenarioClientWithInterface, ADragBegunOnAPanelLeavesTheCameraWhenItGoesOnOverTheWorld)
{
    ASSERT_NO_FATAL_FAILURE(EnterWithTheInterfaceAndTheViewOnTheRole());
    m_Ui->ExecuteScriptString("dofile('./scripts/ui/friend_list.lua')");
    RestFrames(3);
    TapWindow("mu_friends_button");
    RestFrames(3);
    ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
    ASSERT_TRUE(wm.getWindow("mu_friends")->isVisible());
    const ZGUI::Rect title = wm.getWindow("mu_friends_title")->getUnclippedOuterRect();
    const ZGUI::Rect panel = wm.getWindow("mu_friends")->getUnclippedOuterRect();
    const int y = int((title.d_top + title.d_bottom) / 2);
    const auto turns = [&](size_t from) {
        int n = 0;
        for (size_t i = from; i < m_Calls.size(); ++i) {
            int32_t pitch = 0, yaw = 0, ms = 0;
            if (std::sscanf(m_Calls[i].c_str(), "ChangeViewRotationByAngle(%d,%d,%d)", &pitch, &yaw, &ms) == 3 &&
                (pitch != 0 || yaw != 0))
                ++n;
        }
        return n;
    };
    // The ground lies under every point the finger reaches.
    m_Graphic.m_HasPickHit = true;
    m_Graphic.m_PickHit = SPickResult{1, {3200, 3700, 0}, -1};
    SNpc* me = SGetLocalPlayerNpc();
    ASSERT_NE(me, nullptr);
    const SLogicVectorBase at = me->GetPos();
    // And one begun on the world goes on turning the view while the finger crosses the panel.
    const struct {
        const char* name;
        int fromX, step, steps;
        bool turned, turnedOverPanel;
    } cases[] = {
        {"begun on the panel's title", int(title.d_left) + 10, 40, 15, false, false},
        {"begun on the world beside the panel", int(panel.d_right) + 20, 40, 15, true, false},
        {"begun on the world, crossing the panel", int(panel.d_right) + 100, -40, 12, true, true},
    };
    for (const auto& c : cases) {
        const size_t from = m_Calls.size();
        size_t overPanel = 0;
        m_Ui->TouchDown(6, c.fromX, y);
        RestFrames(2);
        int x = c.fromX;
        for (int step = 1; step <= c.steps; ++step) {
            const int to = c.fromX + c.step * step;
            const bool entering = to < int(panel.d_right) && x >= int(panel.d_right);
            m_Ui->TouchMove(6, to, y, x, y);
            x = to;
            RestFrames(1);
            // Counted from the moves after the one that entered, all over the panel.
            if (entering) overPanel = m_Calls.size();
        }
        if (c.step > 0) {
            ASSERT_GT(x, int(panel.d_right) + 100) << c.name << ": the finger left the panel";
        } else {
            ASSERT_GT(overPanel, 0u) << c.name << ": the finger crossed into the panel";
            ASSERT_GT(x, int(panel.d_left)) << c.name << ": the finger ends over the panel";
        }
        RestFrames(2);
        m_Ui->TouchClick(6, x, y);
        RestFrames(3);
        EXPECT_EQ(turns(from) > 0, c.turned) << c.name;
        if (c.turnedOverPanel) {
            EXPECT_GT(turns(overPanel), 0) << c.name << ": the view turned over the panel";
        }
        EXPECT_EQ(wm.getWindow("mu_friends")->getUnclippedOuterRect(), panel) << c.name << ": the panel stays";
        // Nor is its release on the world a tap there: the role stays where it stood.
        EXPECT_NE(me->GetDoing(), NPCDO_RUN) << c.name;
        EXPECT_EQ(me->GetPos().x, at.x) << c.name;
        EXPECT_EQ(me->GetPos().y, at.y) << c.name;
    }
}

// The settings opened while a panel stands at the left edge and the bag is open cover none of
// what a finger needs there: they covered the mail's Inbox and the right half of its Assistant,
// which a tap then missed; placed beside the panel at their old height, the bag's first cells;
// beside the smithy its chosen items and their Make, beside the market its price lists, its pages
// and its box, and the market itself the bag's first cell. The last tap on the Inbox opens it, the
// settings staying open beside it.
TEST_F(ScenarioClientWithInterface, TheSettingsBesideALeftPanelAndTheBagLeaveTheirButtonsWithinReach)
{
    AnswerThroughOwned<SFakeMarket>();
    ASSERT_NO_FATAL_FAILURE(EnterWithTheInterfaceAndTheViewOnTheRole());
    m_Ui->ExecuteScriptString("dofile('./scripts/ui/mail_box.lua')\ndofile('./scripts/ui/market.lua')\n"
                              "dofile('./scripts/ui/crafting.lua')");
    ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
    const struct {
        std::vector<const char*> openers;  // tapped in turn
        const char* panel;
        std::vector<const char*> buttons;  // under the finger where they are drawn, with the settings open
    } cases[] = {
        {{"mu_mail_button"}, "mu_mail", {"mu_mail_inbox", "mu_mail_assist", "mu_mail_close", "mu_mail_body"}},
        {{"mu_signin_button"}, "mu_signin", {"mu_signin_close", "mu_signin_ok", "mu_signin_goal", "mu_signin_activity"}},
        {{"mu_craft_button"},
         "mu_craft",
         {"mu_craft_close", "mu_craft_make", "mu_craft_bench", "mu_craft_chosen_list", "mu_craft_chosen_make"}},
        {{"mu_mail_button", "mu_mail_assist", "mu_assist_market"},
         "mu_market",
         {"mu_market_close", "mu_market_row1", "mu_market_trans", "mu_market_prices", "mu_market_try",
          "mu_market_gmpage", "mu_market_members", "mu_market_boxrow"}},
    };
    const std::vector<const char*> bag = {"mu_bag_drag1", "mu_bag_drag5", "mu_bag_help", "mu_bag_tab1"};
    RestFrames(3);
    TapWindow("mu_bag_button");
    RestFrames(3);
    ASSERT_TRUE(wm.getWindow("mu_bag")->isVisible()) << m_Log.GetString();
    for (const auto& c : cases) {
        for (const char* opener : c.openers) {
            TapWindow(opener);
            RestFrames(3);
        }
        // The smithy opens once the server answered.
        ASSERT_TRUE(FrameUntil([&] { return wm.getWindow(c.panel)->isVisible(); })) << c.panel << m_Log.GetString();
        RestFrames(3);
        TapWindow("mu_settings_button");
        RestFrames(3);
        ASSERT_TRUE(wm.getWindow(c.panel)->isVisible()) << c.panel << m_Log.GetString();
        ASSERT_TRUE(wm.getWindow("mu_settings")->isVisible()) << c.panel;
        std::vector<const char*> reached = c.buttons;
        reached.insert(reached.end(), bag.begin(), bag.end());
        for (const char* name : reached) {
            ASSERT_TRUE(wm.isWindowPresent(name)) << name;
            ZGUI::Window* w = wm.getWindow(name);
            const ZGUI::Rect r = w->getUnclippedOuterRect();
            ZGUI::Window* under = ZGUI::System::getSingleton().getGUISheet()->getTargetChildAtPosition(
                ZGUI::Vector2((r.d_left + r.d_right) / 2, (r.d_top + r.d_bottom) / 2));
            EXPECT_TRUE(under == w || (under && under->isAncestor(w)))
                << c.panel << ": " << name << "'s middle reaches " << (under ? under->getName().c_str() : "nothing");
            const ZGUI::Rect over = r.getIntersection(wm.getWindow("mu_settings")->getUnclippedOuterRect());
            EXPECT_EQ(over.getWidth() * over.getHeight(), 0.0f) << c.panel << ": the settings cover " << name;
        }
        // And the settings' own controls under the finger beside the panel, their title (which lets
        // a press through to the panel it drags) as well.
        ZGUI::Window* settings = wm.getWindow("mu_settings");
        for (const char* name : {"mu_settings_title", "mu_sound_switch", "mu_others_switch", "mu_volume",
                                 "mu_camera__auto_editbox__"}) {
            ZGUI::Window* w = wm.getWindow(name);
            const ZGUI::Rect r = w->getUnclippedOuterRect();
            ZGUI::Window* under = ZGUI::System::getSingleton().getGUISheet()->getTargetChildAtPosition(
                ZGUI::Vector2((r.d_left + r.d_right) / 2, (r.d_top + r.d_bottom) / 2));
            EXPECT_TRUE(under && (under == w || under->isAncestor(w) || (w->isMousePassThroughEnabled() && under == settings)))
                << c.panel << ": " << name << "'s middle reaches " << (under ? under->getName().c_str() : "nothing");
        }
        TapWindow("mu_settings_button");
        RestFrames(3);
        EXPECT_FALSE(wm.getWindow("mu_settings")->isVisible()) << c.panel;
    }
    TapWindow("mu_mail_button");
    RestFrames(3);
    TapWindow("mu_settings_button");
    RestFrames(3);
    ASSERT_TRUE(wm.getWindow("mu_mail")->isVisible());
    TapWindow("mu_mail_inbox");
    RestFrames(3);
    EXPECT_TRUE(wm.getWindow("mu_inbox")->isVisible()) << m_Log.GetString();
    EXPECT_TRUE(wm.getWindow("mu_settings")->isVisible());
}

// The settings open over the self panel and the buttons at the left edge, and dragged by their
// title into the top left corner, a frame a step as a hand moves, they stay where the title can be
// seen and taken again: a press on the title's middle reaches the settings and drags them back.
// Opened beneath those windows, the title dragged there was hidden under the self panel. Each place
// is kept as shares of the screen.
TEST_F(ScenarioClientWithInterface, TheSettingsDraggedIntoACornerKeepTheirTitleWithinReach)
{
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartTouchRoutingAndInterface());
    RestFrames(3);
    TapWindow("mu_settings_button");
    RestFrames(3);
    ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
    ZGUI::Window* settings = wm.getWindow("mu_settings");
    ASSERT_TRUE(settings->isVisible());
    const auto titleMiddle = [&] {
        const ZGUI::Rect t = wm.getWindow("mu_settings_title")->getUnclippedOuterRect();
        return std::make_pair(int((t.d_left + t.d_right) / 2), int((t.d_top + t.d_bottom) / 2));
    };
    const auto drag = [&](std::pair<int, int> from, std::pair<int, int> to) {
        m_Ui->TouchDown(6, from.first, from.second);
        RestFrames(2);
        int x = from.first, y = from.second;
        for (int step = 1; step <= 10; ++step) {
            const int nx = from.first + (to.first - from.first) * step / 10;
            const int ny = from.second + (to.second - from.second) * step / 10;
            m_Ui->TouchMove(6, nx, ny, x, y);
            x = nx;
            y = ny;
            RestFrames(1);
        }
        m_Ui->TouchClick(6, x, y);
        RestFrames(3);
    };
    const ZGUI::Rect home = settings->getUnclippedOuterRect();
    const struct {
        const char* name;
        std::pair<int, int> to;  // where the finger that took the title goes
    } cases[] = {{"the top left corner", {20, 10}}, {"the self panel", {150, 60}}, {"back home", {0, 0}}};
    // Drawn over what it can be dragged onto: the self panel lets a press through to the settings
    // under it, so a title hidden there was still taken though it could not be seen.
    const auto drawnAt = [&](const char* name) {
        const std::vector<ZGUI::Window*>& order = settings->getParent()->getDrawList();
        return std::find(order.begin(), order.end(), wm.getWindow(name)) - order.begin();
    };
    for (const char* below : {"mu_self", "mu_menu_button", "mu_friends_button", "mu_craft_button"}) {
        ASSERT_TRUE(wm.isWindowPresent(below)) << below;
        EXPECT_GT(drawnAt("mu_settings"), drawnAt(below)) << below;
    }
    for (const auto& c : cases) {
        const std::pair<int, int> from = titleMiddle();
        const std::pair<int, int> to = c.to.first == 0 ? std::make_pair(int((home.d_left + home.d_right) / 2),
                                                                         int(home.d_top) + (from.second - int(settings->getUnclippedOuterRect().d_top)))
                                                       : c.to;
        drag(from, to);
        const ZGUI::Rect r = settings->getUnclippedOuterRect();
        EXPECT_GE(r.d_left, 0) << c.name;
        EXPECT_GE(r.d_top, 0) << c.name;
        const std::pair<int, int> title = titleMiddle();
        ZGUI::Window* under = ZGUI::System::getSingleton().getGUISheet()->getTargetChildAtPosition(
            ZGUI::Vector2(float(title.first), float(title.second)));
        EXPECT_TRUE(under == settings || (under && under->isAncestor(settings)))
            << c.name << ": the title's middle reaches " << (under ? under->getName().c_str() : "nothing");
        // Where the finger left them is kept as shares of the screen: no pixels in their area, its
        // scales where they stand.
        const ZGUI::URect area = settings->getArea();
        const ZGUI::Size screen = settings->getParent()->getPixelSize();
        EXPECT_EQ(area.d_min.d_x.d_offset, 0.0f) << c.name;
        EXPECT_EQ(area.d_min.d_y.d_offset, 0.0f) << c.name;
        EXPECT_EQ(area.d_max.d_x.d_offset, 0.0f) << c.name;
        EXPECT_EQ(area.d_max.d_y.d_offset, 0.0f) << c.name;
        EXPECT_NEAR(area.d_min.d_x.d_scale * screen.d_width, r.d_left, 1.0f) << c.name;
        EXPECT_NEAR(area.d_min.d_y.d_scale * screen.d_height, r.d_top, 1.0f) << c.name;
        EXPECT_NEAR(area.d_max.d_x.d_scale * screen.d_width, r.d_right, 1.0f) << c.name;
        EXPECT_NEAR(area.d_max.d_y.d_scale * screen.d_height, r.d_bottom, 1.0f) << c.name;
        EXPECT_TRUE(SSDo("assert(math.abs(MainUI.SettingsPlace.Top - UiKit.Win('mu_settings'):getArea().min.y.scale) < 1e-6)"))
            << c.name << m_Log.GetString();
    }
    const ZGUI::Rect back = settings->getUnclippedOuterRect();
    EXPECT_NEAR(back.d_left, home.d_left, 12);
    EXPECT_NEAR(back.d_top, home.d_top, 12);
}

// Every label's first text, as the screens set it when they load, the task tracker's goal of the
// Guide's task and the assistant's shortcuts lie whole inside their labels at the program's screen
// size: a laid out line that reaches below the label is not drawn at all (the assistant's Close
// and Market buttons showed no name, the tracker no reward's count, a shortcut not when it
// serves), and a word wider than the label breaks onto such a line (the Friends button read
// "Frien").
TEST_F(ScenarioClientWithInterface, EveryLabelsFirstTextFitsItsLabel)
{
    m_World.AddTask(1);
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    ASSERT_TRUE(SSDo("assert(MainUI.TaskGoalShown.Text == 'Bring Iron ore x3\\nGain Healing herb x2')")) << m_Log.GetString();
    // The assistant's shortcuts, each a line of its name, what it does and when.
    TapWindow("mu_mail_button");
    TapWindow("mu_mail_assist");
    ASSERT_TRUE(SSDo("assert(#MainUI.Assist == 3)")) << m_Log.GetString();
    m_Ui->ExecuteScriptString("UiKit.LoadScreen('role_screen.layout')\n"
                              "local names = { 'mu_task_text2', 'mu_assist_row1_text', 'mu_assist_row2_text', "
                              "'mu_assist_row3_text' }\n"
                              "for _, texts in pairs(UiKit.Texts) do\n"
                              "  for _, t in ipairs(texts) do names[#names + 1] = t[1] end\n"
                              "end\n"
                              "LabelNames = table.concat(names, ' ')\n");
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    lua_getglobal(L, "LabelNames");
    const std::string names = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    size_t checked = 0;
    for (size_t at = 0; at < names.size();) {
        size_t end = names.find(' ', at);
        if (end == std::string::npos) end = names.size();
        const std::string name = names.substr(at, end - at);
        at = end + 1;
        ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
        auto* label = wm.isWindowPresent(name) ? dynamic_cast<ZGUI::SLable*>(wm.getWindow(name)) : nullptr;
        ASSERT_TRUE(label && label->GetLayout()) << name;
        const SLORect text = label->GetLayout()->GetContentRect(true);
        const ZGUI::Rect room = label->getUnclippedInnerRect();
        EXPECT_LE(text.h, room.getHeight()) << name << ": its text's lines reach below it";
        EXPECT_LE(text.w, room.getWidth()) << name << ": its text is wider than it";
        ++checked;
    }
    EXPECT_GT(checked, 50u);
}

// Buttons shown side by side, and a title's text beside its panel's buttons, leave each other
// room: none covers another's text or takes its taps. The task panel's Share lay over the end of
// its title's text, and the Goals button over the chat's room chooser.
TEST_F(ScenarioClientWithInterface, ButtonsAndTheTitlesBesideThemDoNotMeet)
{
    m_World.AddTask(1);
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
    // A label's drawn text, else the window's rect.
    const auto drawn = [&](const char* name) {
        ZGUI::Window* w = wm.getWindow(name);
        ZGUI::Rect r = w->getUnclippedOuterRect();
        if (auto* label = dynamic_cast<ZGUI::SLable*>(w); label && label->GetLayout()) {
            const SLORect text = label->GetLayout()->GetContentRect(true);
            const ZGUI::Rect room = label->getUnclippedInnerRect();
            r = ZGUI::Rect(room.d_left + float(text.x), room.d_top + float(text.y), room.d_left + float(text.x + text.w),
                           room.d_top + float(text.y + text.h));
        }
        return r;
    };
    const struct {
        const char *a, *b;
    } kPairs[] = {
        {"mu_task_title", "mu_task_share"},   {"mu_task_title", "mu_task_giveup"}, {"mu_task_share", "mu_task_giveup"},
        {"mu_app_tasks", "mu_chat_room_bg"},  {"mu_app_tasks", "mu_chat_room"},    {"mu_app_tasks", "mu_skills_button"},
        {"mu_app_tasks", "mu_robot_button"},  {"mu_app_tasks", "mu_craft_button"}, {"mu_app_tasks", "mu_chat"},
        {"mu_app_tasks", "mu_task_guide"},    {"mu_app_tasks", "mu_task"},         {"mu_app_tasks", "mu_target"},
    };
    for (const auto& p : kPairs) {
        ASSERT_TRUE(wm.isWindowPresent(p.a) && wm.isWindowPresent(p.b)) << p.a << " " << p.b;
        const ZGUI::Rect a = drawn(p.a), b = drawn(p.b);
        const bool meet = a.d_left < b.d_right && b.d_left < a.d_right && a.d_top < b.d_bottom && b.d_top < a.d_bottom;
        EXPECT_FALSE(meet) << p.a << " (" << a.d_left << "," << a.d_top << "," << a.d_right << "," << a.d_bottom << ") meets "
                           << p.b << " (" << b.d_left << "," << b.d_top << "," << b.d_right << "," << b.d_bottom << ")";
    }
}

// A panel opened at the left edge stands beside the game's bar there: the bar's buttons take their
// taps while it is open, and none of them lies over the panel. The bag's Lock opened beneath them
// once (they hid its labels and took its taps); then the panels lay over them, and a person with
// the mail or a dialogue open had no way to the menu.
TEST_F(ScenarioClientWithInterface, APanelOpenedAtTheLeftEdgeStandsBesideItsButtons)
{
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_Ui->ExecuteScriptString("dofile('./scripts/ui/bag_lock.lua')");
    ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
    const struct {
        std::vector<const char*> taps;
        const char* panel;
    } kCases[] = {
        {{"mu_bag_button", "mu_bag_lock_tab"}, "mu_bag_lock"},
        {{"mu_mail_button"}, "mu_mail"},
    };
    for (const auto& c : kCases) {
        for (const char* tap : c.taps) {
            TapWindow(tap);
            FrameUntil([] { return false; }, 2);
        }
        ZGUI::Window* panel = wm.getWindow(c.panel);
        ASSERT_TRUE(panel->isVisible()) << c.panel;
        for (const char* button : {"mu_menu_button", "mu_friends_button", "mu_craft_button", "mu_skills_button"}) {
            const ZGUI::Rect r = wm.getWindow(button)->getUnclippedOuterRect();
            const ZGUI::Rect over = r.getIntersection(panel->getUnclippedOuterRect());
            EXPECT_EQ(over.getWidth() * over.getHeight(), 0.0f) << c.panel << " over " << button;
            const ZGUI::Vector2 at((r.d_left + r.d_right) / 2, (r.d_top + r.d_bottom) / 2);
            ZGUI::Window* hit = ZGUI::System::getSingleton().getGUISheet()->getTargetChildAtPosition(at);
            EXPECT_TRUE(hit && (hit == wm.getWindow(button) || hit->isAncestor(wm.getWindow(button))))
                << c.panel << " open, " << button << ": the tap reached " << (hit ? hit->getName().c_str() : "nothing");
        }
        // A finger's tap on the menu's button opens the menu with the panel still open, over it (it
        // opened under the panel, whose foot hid its first rows).
        TapWindow("mu_menu_button");
        EXPECT_TRUE(wm.getWindow("mu_menu")->isVisible()) << c.panel << " open: the menu stayed shut";
        EXPECT_TRUE(panel->isVisible()) << c.panel;
        EXPECT_TRUE(DrawnOver(wm.getWindow("mu_menu"), panel)) << c.panel << " is drawn over the menu";
        TapWindow("mu_menu_button");
        FrameUntil([] { return false; }, 2);
        // Closed again by its opener, so the next case opens over the same buttons.
        TapWindow(c.taps.back());
        FrameUntil([] { return false; }, 2);
    }
}

// A cut-scene that starts while the bag's Lock is open: its subtitle, whose start lies over the
// panel's edge, is drawn over the panel, so the line reads whole (the panel hid its first letters).
TEST_F(ScenarioClientWithInterface, ACutScenesSubtitleIsDrawnOverAPanelOpenedBeforeIt)
{
    StartClient();
    Play({});
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_Ui->ExecuteScriptString("dofile('./scripts/ui/bag_lock.lua')");
    for (const char* tap : {"mu_bag_button", "mu_bag_lock_tab"}) {
        TapWindow(tap);
        FrameUntil([] { return false; }, 2);
    }
    ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
    ZGUI::Window* lock = wm.getWindow("mu_bag_lock");
    ASSERT_TRUE(lock->isVisible());
    ASSERT_TRUE(SSDo(("SGetLocalPlayer():PlayMovie(" + std::to_string(kFakeMovieId) + ")").c_str())) << m_Log.GetString();
    ZGUI::Window* subtitle = wm.getWindow("mu_subtitle");
    ASSERT_TRUE(FrameUntil([&] { return subtitle->isVisible(); })) << m_Log.GetString();
    RestFrames(2);
    const ZGUI::Rect s = subtitle->getUnclippedOuterRect(), l = lock->getUnclippedOuterRect();
    ASSERT_LT(s.d_left, l.d_right) << "the subtitle's start lies over the panel's edge";
    EXPECT_TRUE(DrawnOver(subtitle, lock)) << "the Lock is drawn over the subtitle";
}

// The Pick up button a thing thrown down shows is drawn over the bag's Lock opened before it,
// whose panel reaches over its left end (it hid the button's start there).
TEST_F(ScenarioClientWithInterface, ThePickUpButtonIsDrawnOverAPanelOpenedBeforeIt)
{
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_Ui->ExecuteScriptString("dofile('./scripts/ui/bag_lock.lua') dofile('./scripts/ui/ground_loot.lua')");
    for (const char* tap : {"mu_bag_button", "mu_bag_lock_tab"}) {
        TapWindow(tap);
        RestFrames(2);
    }
    ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
    ZGUI::Window* lock = wm.getWindow("mu_bag_lock");
    ASSERT_TRUE(lock->isVisible());
    Play({"loot"});
    ZGUI::Window* pick = wm.getWindow("mu_pick");
    ASSERT_TRUE(FrameUntil([&] { return pick->isVisible(); })) << m_Log.GetString();
    RestFrames(2);
    const ZGUI::Rect p = pick->getUnclippedOuterRect(), l = lock->getUnclippedOuterRect();
    ASSERT_LT(p.d_left, l.d_right) << "the button's start lies under the panel's edge";
    ASSERT_GT(p.d_bottom, l.d_top);
    EXPECT_TRUE(DrawnOver(pick, lock)) << "the Lock is drawn over the Pick up button";
}

// A line cried by the loudspeaker: "/s ..." typed into the chat line and sent with Return goes out
// as the loudspeaker's call, not as a room's line; the server's big-speaker line comes back in the
// loudspeaker's channel and shows once in the chat, under the loudspeaker. A later plain line in
// that channel still shows under the channel. A line in the room for all, which the server never
// names, shows under the name the room chooser gives it (it read "Channel 1" under a chooser that
// reads "All").
TEST_F(ScenarioClientWithInterface, ALineCriedByTheLoudspeakerShowsOnceUnderTheLoudspeaker)
{
    AnswerThroughOwned<SFakeSocial>();
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    const size_t mark = m_Server.GetRecordCount();
    TapWindow("mu_chat_line");
    for (const char c : std::string("/s fair at noon")) {
        m_Ui->InjectKeyInput(2, c);
        m_Ui->Update(0.05f);
    }
    m_Ui->InjectKeyInput(0, ZGUI::Key::Return);
    m_Ui->Update(0.05f);
    m_Ui->InjectKeyInput(1, ZGUI::Key::Return);
    m_Ui->Update(0.05f);
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.BigSpeaker)"); })) << m_Log.GetString();
    FrameUntil([] { return false; }, 20);

    const uint32_t crc = SFakeGameServer::NameCrc("ReqChatBS");
    std::vector<std::vector<std::string>> cried;
    int roomLines = 0;
    const std::vector<SFakeRecord> records = m_Server.GetRecords();
    for (size_t i = mark; i < records.size(); ++i) {
        if (records[i].m_IsNamedCall && records[i].m_NameCrc == crc)
            cried.push_back(records[i].m_Args);
        roomLines += records[i].m_ChatSubId == 0;
    }
    EXPECT_EQ(cried, (std::vector<std::vector<std::string>>{{"s:fair at noon"}}));
    EXPECT_EQ(roomLines, 0) << "the cried line went to no room";

    const SFakeBytes plain = SFakeChatLine("Guide", kFakeSpeakerChannel, "plain in eight");
    ASSERT_TRUE(SGetClientCommunication()->Dispatch(plain.data(), static_cast<uint32_t>(plain.size())));
    // The room chooser's script, loaded after the interface as the game's screens load it.
    m_Ui->ExecuteScriptString("dofile('./scripts/ui/chat_room.lua') ChatRoom.Fill()");
    ASSERT_TRUE(SSDo("assert(ChatRoom.Id() == ChatRoom.All)")) << m_UiLog.GetString() << m_Log.GetString();
    const SFakeBytes toAll = SFakeChatLine("Guide", 1, "said to all");
    ASSERT_TRUE(SGetClientCommunication()->Dispatch(toAll.data(), static_cast<uint32_t>(toAll.size())));
    FrameUntil([] { return false; }, 20);
    ASSERT_TRUE(FrameUntil([&] {
        return SSDo("for _, m in ipairs(MainUI.Chat) do if m.Text == 'said to all' then return end end error('not yet')");
    })) << m_Log.GetString();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {
        {"the big speaker told", "return MainUI.BigSpeaker.Name, MainUI.BigSpeaker.Text, MainUI.BigSpeaker.Count",
         "Hero,fair at noon,1", nullptr},
        {"the cried line shown once, under the loudspeaker",
         "local n, under = 0, nil for _, m in ipairs(MainUI.Chat) do "
         "if m.Text == 'fair at noon' then n = n + 1 under = m.Channel end end return n, under",
         "1,Loudspeaker", nullptr},
        {"the plain line under its channel",
         "for _, m in ipairs(MainUI.Chat) do if m.Text == 'plain in eight' then return m.Channel end end",
         "Channel 8", nullptr},
        {"the room for all's line under the room chooser's name for it",
         "for _, m in ipairs(MainUI.Chat) do if m.Text == 'said to all' then return m.Channel, ChatRoom.Name(1) end end",
         "All,All", nullptr},
        {"the chat line emptied", "return #UiKit.EditText('mu_chat_line')", "0", nullptr},
    });
}

// A chat line of spaces alone, typed and sent with Return as a hand does, says nothing: not to the
// room, nor whispered, said nearby or cried by the loudspeaker with spaces after the command; the
// next line with words goes out as typed. Before, the spaces went out and showed as an empty line
// under the role's name.
TEST_F(ScenarioClientWithInterface, AChatLineOfSpacesAloneSaysNothing)
{
    AnswerThroughOwned<SFakeSocial>();
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    const auto say = [&](const std::string& typed) {
        TapWindow("mu_chat_line");
        for (const char c : typed) {
            m_Ui->InjectKeyInput(2, c);
            m_Ui->Update(0.05f);
        }
        m_Ui->InjectKeyInput(0, ZGUI::Key::Return);
        m_Ui->Update(0.05f);
        m_Ui->InjectKeyInput(1, ZGUI::Key::Return);
        m_Ui->Update(0.05f);
        FrameUntil([] { return false; }, 10);
    };
    const uint32_t cry = SFakeGameServer::NameCrc("ReqChatBS");
    const auto saidSince = [&](size_t mark) {
        std::vector<std::string> said;
        const std::vector<SFakeRecord> records = m_Server.GetRecords();
        for (size_t i = mark; i < records.size(); ++i)
            if (records[i].m_ChatSubId >= 0 || (records[i].m_IsNamedCall && records[i].m_NameCrc == cry))
                said.push_back(records[i].m_IsNamedCall ? "cried" : records[i].m_ChatSubId == 0 ? "room" : "whispered");
        return said;
    };
    for (const char* typed : {"   ", "/w Guide   ", "/n   ", "/s  "}) {
        const size_t mark = m_Server.GetRecordCount();
        say(typed);
        EXPECT_EQ(saidSince(mark), std::vector<std::string>{}) << "'" << typed << "'";
    }
    ASSERT_TRUE(SSDo("MainUI.ChatLines = {}")) << m_Log.GetString();
    const size_t mark = m_Server.GetRecordCount();
    say("  well met");
    ASSERT_TRUE(FrameUntil([&] { return !saidSince(mark).empty(); })) << m_Log.GetString();
    EXPECT_EQ(saidSince(mark), std::vector<std::string>{"room"});
    EXPECT_TRUE(SSDo("for _, m in ipairs(MainUI.Chat) do assert(m.Text:find('%S'), 'an empty line shown') end"))
        << m_Log.GetString();
}

// A chat line's command and the word after it, typed as a hand does: "/w Name text" whispers the
// text to the name, "/n text" says it nearby, "/s text" cries it, "/stat n" goes to no one, and a
// line whose command the chat does not know, or that is not one, goes to the room as typed. (The
// chat lets one line a second through to the server: the first line's record is read there, the
// others' ways from the script, which has chosen them by then.)
TEST_F(ScenarioClientWithInterface, TheChatLinesCommandsSendEachLineWhereItsCommandSays)
{
    AnswerThroughOwned<SFakeSocial>();
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const struct {
        const char* typed;
        const char* way;   // where the line went, and its text
        const char* read;  // the command and the word after it, as the translator read them
    } kLines[] = {
        {"/w Guide where is the pond?", "whispered to Guide: where is the pond?", "w,Guide"},
        {"/n lovely day", "nearby: lovely day", "n,lovely"},
        {"/s fair at noon", "cried: fair at noon", "s,fair"},
        {"/stat 1", "statistics 1", "stat,1"},
        {"/stat 0", "statistics 0", "stat,0"},
        {"/x well met", "room: /x well met", "x,well"},
        {"well met", "room: well met", "x,well"},  // no command: nothing read anew
    };
    const char* const kWay =
        "local m = MainUI if m.Whispered then return 'whispered to ' .. m.Whispered.To .. ': ' .. m.Whispered.Text end "
        "if m.SaidNearby then return 'nearby: ' .. m.SaidNearby end if m.Cried then return 'cried: ' .. m.Cried end "
        "if m.Said then return 'room: ' .. m.Said end return 'statistics ' .. tostring(m.StatMode)";
    const size_t mark = m_Server.GetRecordCount();
    for (const auto& line : kLines) {
        ASSERT_TRUE(SSDo("MainUI.Whispered, MainUI.SaidNearby, MainUI.Cried, MainUI.Said = nil, nil, nil, nil"));
        TapWindow("mu_chat_line");
        for (const char c : std::string(line.typed)) {
            m_Ui->InjectKeyInput(2, c);
            m_Ui->Update(0.05f);
        }
        m_Ui->InjectKeyInput(0, ZGUI::Key::Return);
        m_Ui->Update(0.05f);
        m_Ui->InjectKeyInput(1, ZGUI::Key::Return);
        m_Ui->Update(0.05f);
        znvtest::LuaCheckCases(L, {{line.typed, kWay, line.way, nullptr},
                                   {line.typed, "local c = MainUI.LastCommandRead return c.Command .. ',' .. c.Param", line.read,
                                    nullptr}});
    }
    ASSERT_TRUE(FramesUntilTheServerReadAllSent()) << m_Log.GetString();
    std::vector<std::string> whispered;
    const std::vector<SFakeRecord> records = m_Server.GetRecords();
    for (size_t i = mark; i < records.size(); ++i)
        if (records[i].m_ChatSubId == 1) whispered.push_back(records[i].m_ChatTo + ": " + records[i].m_ChatText);
    EXPECT_EQ(whispered, std::vector<std::string>{"Guide: where is the pond?"});
}

// The interface tells what the logic holds, as the sample's tables give it: the bag's item by its
// template's icon, description and price, the bag's money as the server changes it, the skill's
// cooldown, cost and description, the task's objective, reward and series, and the glade's name
// and description once the role arrives there and again in its hollow, with the instance's level
// (entering the game tells none).
TEST_F(ScenarioClientWithInterface, TheInterfaceTellsItemsMoneySkillTaskAndMapFromTheirTables)
{
    AnswerTravelAndInstances();
    m_World.PutItem(Herbs(3));
    m_World.AddTask(1);
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    TapWindow("mu_bag_button");
    // The first skill slot outside a fight aims its skill.
    TapWindow("mu_skill1");
    ASSERT_TRUE(m_Server.SendRecord(SFakeMoney(700, 0, 0)));
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.Money == 700)"); })) << m_Log.GetString();
    // The tracker as the dialogue's close leaves it.
    ASSERT_TRUE(SSDo("MainUI.RefreshTasks()")) << m_Log.GetString();
    ASSERT_NO_FATAL_FAILURE(TravelTo(2));
    // On the glade the map's tap offers the hollow, and Accept enters it.
    TapWindow("mu_map_path");
    TapWindow("mu_dialog_yes");
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.Arrivals[2])"); })) << m_Log.GetString();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {
        {"the bag's money beside its title", "return MainUI.Money, MainUI.BagTitle", "700,Bag  700", nullptr},
        {"the item's icon from its template", "return UiKit.Win('mu_bag_slot1'):getProperty('ObjImage')",
         "set:ZnvSession image:Item", nullptr},
        {"the item's tooltip: what it is and its price",
         "local t = tostring(UiKit.Win('mu_bag_slot1'):getTooltipText()) "
         "return t:find('Heals a little life', 1, true) ~= nil, t:find('Sells for 5', 1, true) ~= nil",
         "true,true", nullptr},
        {"the aimed skill's cooldown and description", "return MainUI.SkillTold.Cools, MainUI.SkillTold.Desc",
         "30,Strikes every foe, twice", nullptr},
        {"told in the chat box", "local t = MainUI.SkillTold for _, l in ipairs(MainUI.ChatLines) do "
                                 "if l == t.Name .. ': Strikes every foe, twice. Costs ' .. t.Cost .. ', cools 30 s.' "
                                 "then return true end end return false",
         "true", nullptr},
        {"the task's objective and reward", "return MainUI.TaskGoalShown.Text",
         "Bring Iron ore x3\nGain Healing herb x2", nullptr},
        {"the task's series names its branch", "return MainUI.TaskTree():FindTopItemWithID(1000):getText():c_str()",
         "Errands", nullptr},
        {"the series in gold, its task in grey, as colour values",
         "local b = MainUI.TaskTree():FindTopItemWithID(1000) local function argb(i) "
         "return string.format('%08X', i:getTextColours().top_left:getARGB()) end "
         "return argb(b), argb(b:getTreeItemFromIndex(0))",
         "FFE0B030,FFE8E8E8", nullptr},
        {"the glade's arrival told, the entry not", "local a = MainUI.Arrivals return a[1].Name, a[1].Desc, a[1].Instance",
         "Glade,Golden grass past the meadow's gate,0", nullptr},
        {"then the hollow at its level, once", "local a = MainUI.Arrivals return #a, a[2].Name, a[2].Lv", "2,Glade,0", nullptr},
        {"in the chat box", "for _, l in ipairs(MainUI.ChatLines) do if l == \"Glade: Golden grass past the meadow's gate\" "
                            "then return true end end return false",
         "true", nullptr},
    });
}

// Arriving on a map tells what its template gives beside its name (its kind of land, the map it
// lies off, and in an instance its fights, whether its spoils are rolled for and the words of the
// way in its choice opened); the hollow's offer tells where its group stands among the instance
// groups, walking the table's display order, and where its instance stands in the group, as the
// table's index of maps finds it.
TEST_F(ScenarioClientWithInterface, ArrivalsTellTheMapTemplateAndTheOfferItsInstanceGroup)
{
    AnswerTravelAndInstances();
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    // Told as the map is built, before the scene's switch that a later tick applies (with the clock
    // held no tick comes): the records read before that tick, a member coming into sight, follow it.
    ASSERT_TRUE(SSDo("Me:ReqTrans(2)"));
    ASSERT_TRUE(FrameUntilWithTheClockHeld(
        [&] { return SSDo("assert(SGetMapSet():GetClientMap():GetTemplateID() == 2)"); })) << m_Log.GetString();
    znvtest::LuaCheckCases(L, {
        {"the glade told as its map is built, before its scene's switch",
         "return MainUI.Arrivals and #MainUI.Arrivals, MainUI.ChatLines[#MainUI.ChatLines]",
         "1,Glade: Golden grass past the meadow's gate", nullptr},
    });
    FrameUntil([] { return false; }, 20);
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.Arrivals and MainUI.Arrivals[1])"); })) << m_Log.GetString();
    TapWindow("mu_map_path");
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.Instance.Listed)"); })) << m_Log.GetString();
    const char* const has = "local want = ... for _, l in ipairs(MainUI.ChatLines) do if l == want then return true end end "
                            "return false";
    const auto told = [&](const char* line) {
        return std::string("return (function(...) ") + has + " end)('" + line + "')";
    };
    znvtest::LuaCheckCases(L, {
        {"the glade's kind and the map it lies off", "local a = MainUI.Arrivals[1] return a.Kind, a.Parent, a.ParentName",
         "wild land,1,Meadow", nullptr},
        {"told before its own words", told("Glade, wild land off the Meadow").c_str(), "true", nullptr},
        {"the offer's group in the table's order, its instance in the group",
         "local l = MainUI.Instance.Listed return l.Order, l.At, l.MapGroup, l.MapSub", "1,1,1,0", nullptr},
        {"told in the chat", told("Instance groups: Glade hollow; the offer is Glade hollow, group 1 of 1, instance 1").c_str(),
         "true", nullptr},
    });
    TapWindow("mu_dialog_yes");
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.Arrivals[2])"); })) << m_Log.GetString();
    znvtest::LuaCheckCases(L, {
        {"the hollow's fights, roll and activity", "local a = MainUI.Arrivals[2] return a.Fights, a.Roll, a.Activity",
         "1,0,3", nullptr},
        {"told", told("1 fight inside; no roll for its spoils").c_str(), "true", nullptr},
        {"the way in the choice keeps for the glade's mouth, the glade's arrival none",
         "local a = MainUI.Arrivals return a[2].WayIn, a[1].WayIn", "The hollow, as the Guide found it.,nil", nullptr},
        {"told as well", told("The way in: The hollow, as the Guide found it.").c_str(), "true", nullptr},
        {"its own words last", "return MainUI.ChatLines[#MainUI.ChatLines]",
         "Glade (instance, level 0): Golden grass past the meadow's gate", nullptr},
    });
}

// The platform's account service hears the game where a real game's scripts tell it: started once
// as the login screen first shows (the texts it was given come back as it kept them) and asked
// whether the hidden servers show, paused as the game's menu opens, told of the log out and of the
// next login from the login screen.
TEST_F(ScenarioClientWithInterface, ThePlatformAccountServiceHearsTheStartPauseLogOutAndLogin)
{
    AnswerLeavingToo();
    znvtest::WriteFile(m_Dir / "serverlist.cfg",
                       "<?xml version=\"1.0\" ?>\r\n<ServerList>\r\n  <Area N=\"Local\">\r\n    <Server N=\"Local world\" "
                       "A=\"127.0.0.1\" P=\"" + std::to_string(m_Server.GetPort()) +
                           "\" S=\"1\" F=\"0\"/>\r\n  </Area>\r\n</ServerList>\r\n");
    m_UseAppServices = true;
    m_AppServices.answers["ShowHiddenServer"] = 1;
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    SClientLoginMgr* login = SGetClientLoginMgr();
    ASSERT_NE(login, nullptr);
    const std::string account = login->GetAccount();
    const auto told = [&] {
        std::string s;
        for (const auto& c : m_AppServices.calls) {
            if (c.op.rfind("SDK", 0) != 0 && c.op != "ShowHiddenServer") continue;
            s += c.op;
            for (const std::string& a : c.args) s += ":" + a;
            s += " ";
        }
        return s;
    };
    EXPECT_EQ(told(), "") << "nothing before the login screen shows";
    TapWindow("mu_menu_button");
    EXPECT_EQ(told(), "SDKGamePause ");
    TapWindow("mu_menu_logout");
    ASSERT_TRUE(FrameUntil([&] { return login->GetLoginState() == kLoginStateIdle && SSDo("assert(LeaveGame.LoginShown == 1)"); }))
        << m_Log.GetString();
    EXPECT_EQ(told(), "SDKGamePause SDKLogout:" + account + " SDKInit:Zenvor:sample:local:en: ShowHiddenServer ");
    ASSERT_TRUE(SSDo("LoginScreen.Refresh() assert(LoginMgr:GetSvrCnt() == 1)")) << m_Log.GetString();
    TapWindow("ls_account");
    for (const char c : std::string("tester")) {
        m_Ui->InjectKeyInput(2, c);
        m_Ui->Update(0.05f);
    }
    TapWindow("ls_enter");
    ASSERT_TRUE(FrameUntil([&] { return login->GetLoginState() == kLoginStateRoleList; })) << m_Log.GetString();
    EXPECT_EQ(told(), "SDKGamePause SDKLogout:" + account + " SDKInit:Zenvor:sample:local:en: ShowHiddenServer SDKLogin:tester ");
    // Shown again, the login screen starts the service no more.
    ASSERT_TRUE(SSDo("LoginScreen.Show(true) LoginScreen.Show(false)")) << m_Log.GetString();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {
        {"the kept texts and the hidden servers' answer", "local p = LoginScreen.Platform return p.Kept, p.Hidden",
         "Zenvor|sample|local|en|,1", nullptr},
        {"each heard once, the account kept as given",
         "local p = LoginScreen.Platform return p.Pauses, p.LogOuts, p.Logins, p.LoginKept", "1,1,1,tester", nullptr},
    });
    EXPECT_EQ(told(), "SDKGamePause SDKLogout:" + account + " SDKInit:Zenvor:sample:local:en: ShowHiddenServer SDKLogin:tester ");
}

// The way out of the world from the game's menu: Role list takes the role back to the role list
// (the world left with its chat, the menu closed, the role screen shown, the role still listed),
// and the role plays on once chosen; Log out ends the session (the server closes the link) and the
// login screen comes back, from which the account logs in and plays again.
TEST_F(ScenarioClientWithInterface, RolesAndLogOutLeaveTheWorldForTheRoleListAndTheLoginScreen)
{
    AnswerLeavingToo();
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    SClientLoginMgr* login = SGetClientLoginMgr();
    ASSERT_NE(login, nullptr);
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const auto calls = [&](const char* name) { return NamedCallsSent(name); };
    const auto inGame = [&] {
        return login->GetLoginState() == kLoginStateInGame && SGetLocalPlayerNpc() != nullptr &&
               SSDo("assert(MainUI.Shown)");
    };

    // Some 45 seconds in the world (a link stays up through less than a minute of silence), as the
    // menu tells it.
    SAdvanceTestMilliSecondes(45000);
    TapWindow("mu_menu_button");
    EXPECT_TRUE(SSDo("assert(LeaveGame.Played:find('^Played 4[5-9] seconds$'), LeaveGame.Played)")) << m_Log.GetString();
    TapWindow("mu_menu_roles");
    ASSERT_TRUE(FrameUntil([&] { return login->GetLoginState() == kLoginStateRoleList; })) << m_Log.GetString();
    EXPECT_EQ(calls("ReqLgRoLs"), 1);
    EXPECT_EQ(SGetLocalPlayerNpc(), nullptr);
    ASSERT_NE(login->GetRoleInfo(0), nullptr);
    EXPECT_STREQ(login->GetRoleInfo(0)->RoleName, "Hero");
    znvtest::LuaCheckCases(L, {{"the world left for the role list", "return LeaveGame.RoleLists, LeaveGame.LoginShown",
                                "1,0", nullptr},
                               {"the role screen instead of the game's", "return RoleScreen.Shown, MainUI.Shown",
                                "true,false", nullptr},
                               {"the world's chat box emptied", "return #MainUI.Chat, MainUI.ChatLast", "0,0", nullptr},
                               {"the menu closed", "return UiKit.Win('mu_menu'):isVisible(false)", "false", nullptr}});
    ASSERT_TRUE(SSDo("LoginMgr:SelectRole('Hero')"));
    ASSERT_TRUE(FrameUntil(inGame)) << m_Log.GetString();
    // The server counts an entry once all its records went out: the client can be in before.
    EXPECT_TRUE(FrameUntil([&] { return m_World.GetEntryCount() >= 2; }));
    EXPECT_EQ(m_World.GetEntryCount(), 2);

    TapWindow("mu_menu_button");
    TapWindow("mu_menu_logout");
    ASSERT_TRUE(FrameUntil([&] { return login->GetLoginState() == kLoginStateIdle && SSDo("assert(LeaveGame.LoginShown == 1)"); }))
        << m_Log.GetString();
    EXPECT_EQ(calls("ReqLgout"), 1);
    EXPECT_EQ(SGetLocalPlayerNpc(), nullptr);
    EXPECT_EQ(LogCount("ExcExit"), 1u);
    znvtest::LuaCheckCases(L, {{"logged out to the login screen", "return LeaveGame.LogOuts, LeaveGame.Exits", "1,2", nullptr},
                               {"the login screen instead of the game's",
                                "return UiKit.Win('ls_root'):isVisible(false), MainUI.Shown", "true,false", nullptr},
                               {"the account forgotten by the login manager", "return LoginMgr:GetAccount()", "", nullptr},
                               {"no link lost", "return LoginMgr:IsGameReconnecting()", "0", nullptr}});

    const std::string start = "LoginMgr:StartLogin('127.0.0.1', " + std::to_string(m_Server.GetPort()) +
                              ", 'Alice', 'pw-Secret')";
    ASSERT_TRUE(SSDo(start.c_str())) << m_Log.GetString();
    ASSERT_TRUE(FrameUntil([&] { return login->GetLoginState() == kLoginStateRoleList; })) << m_Log.GetString();
    EXPECT_TRUE(SSDo("assert(RoleScreen.Shown)"));
    ASSERT_TRUE(SSDo("LoginMgr:SelectRole('Hero')"));
    ASSERT_TRUE(FrameUntil(inGame)) << m_Log.GetString();
    EXPECT_TRUE(FrameUntil([&] { return m_World.GetEntryCount() >= 3; }));
    EXPECT_EQ(m_World.GetEntryCount(), 3);
    EXPECT_EQ(m_Server.GetAcceptCount(), 2);
}

// A purse the Guide threw down, picked up by the Pick up button's tap, flies into the bag's button:
// its flight ends at the button's middle on the screen, in pixels, wherever the button stands.
TEST_F(ScenarioClientWithInterface, APursePickedUpFliesToTheMiddleOfTheBagsButton)
{
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_Ui->ExecuteScriptString("dofile('./scripts/ui/ground_loot.lua')");
    Play({"loot"});
    // Offered, within the role's reach (its focus), and the role free to go for it: a role still busy
    // with an action takes no pick-up.
    ASSERT_TRUE(FrameUntil([] {
        SNpc* me = SGetLocalPlayerNpc();
        return me && !me->GetAction().IsBusy() &&
               SSDo("assert(GroundLoot.First() == 7001 and GroundLoot.Focused == 7001 and UiKit.Win('mu_pick'):isVisible())");
    })) << m_Log.GetString();
    // The button moved off its place in the layout: the flight goes where it stands now.
    ASSERT_TRUE(SSDo("UiKit.Win('mu_bag_button'):setXPosition(ZGUI.UDim(0.5, 7))"));
    m_Ui->Update(0.05f);
    TapWindow("mu_pick");
    ASSERT_TRUE(FrameUntil([] { return SSDo("assert(GroundLoot.Picked == 1 and GroundLoot.FlewTo)"); })) << m_Log.GetString();
    const ZGUI::Rect r = ZGUI::WindowManager::getSingleton().getWindow("mu_bag_button")->getUnclippedOuterRect();
    const std::string middle = std::to_string(int(std::floor((r.d_left + r.d_right) / 2))) + "," +
                               std::to_string(int(std::floor((r.d_top + r.d_bottom) / 2)));
    znvtest::LuaCheckCases(SGetClientScriptEnv()->GetLuaState(),
                           {{"the flight's end", "return GroundLoot.FlewTo.X, GroundLoot.FlewTo.Y", middle.c_str(), nullptr}});
}

// The chat line's history, by its two buttons as a finger taps them: "^" steps back through the
// lines said and "v" forward again, neither beyond the first or the last line; once the account
// logged out, the next one to log in on the device steps back through nothing of it. (The history
// keeps the lines as typed, whether or not the chat's interval let them through to the server.)
TEST_F(ScenarioClientWithInterface, TheChatHistoryStepsBothWaysAndForgetsTheLinesOfAnAccountLoggedOut)
{
    AnswerLeavingToo();
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    // The chat store lives as long as the process: lines another test said there come first.
    ASSERT_TRUE(SSDo("GameUI.SUIChatMsgCenter:Instance():ClearCachedMsg()")) << m_Log.GetString();
    for (const std::string line : {"first line", "second line", "third line"}) {
        TapWindow("mu_chat_line");
        for (const char c : line) {
            m_Ui->InjectKeyInput(2, c);
            m_Ui->Update(0.05f);
        }
        m_Ui->InjectKeyInput(0, ZGUI::Key::Return);
        m_Ui->Update(0.05f);
        m_Ui->InjectKeyInput(1, ZGUI::Key::Return);
        m_Ui->Update(0.05f);
    }
    const struct {
        const char* button;
        const char* line;  // in the chat line after the tap
    } kSteps[] = {
        {"mu_chat_last", "third line"},  {"mu_chat_last", "second line"}, {"mu_chat_last", "first line"},
        {"mu_chat_last", "first line"},  // nothing before the first
        {"mu_chat_next", "second line"}, {"mu_chat_next", "third line"},
        {"mu_chat_next", "third line"},  // nothing after the last
        {"mu_chat_last", "second line"},
    };
    int step = 0;
    for (const auto& s : kSteps) {
        TapWindow(s.button);
        const std::string name = std::to_string(++step) + ": " + s.button;
        znvtest::LuaCheckCases(L, {{name.c_str(), "return UiKit.EditText('mu_chat_line')", s.line, nullptr}});
    }

    SClientLoginMgr* login = SGetClientLoginMgr();
    ASSERT_NE(login, nullptr);
    TapWindow("mu_menu_button");
    TapWindow("mu_menu_logout");
    ASSERT_TRUE(FrameUntil([&] { return login->GetLoginState() == kLoginStateIdle && SSDo("assert(LeaveGame.LoginShown == 1)"); }))
        << m_Log.GetString();
    const std::string start = "LoginMgr:StartLogin('127.0.0.1', " + std::to_string(m_Server.GetPort()) +
                              ", 'Alice', 'pw-Secret')";
    ASSERT_TRUE(SSDo(start.c_str())) << m_Log.GetString();
    ASSERT_TRUE(FrameUntil([&] { return login->GetLoginState() == kLoginStateRoleList; })) << m_Log.GetString();
    ASSERT_TRUE(SSDo("LoginMgr:SelectRole('Hero')"));
    ASSERT_TRUE(FrameUntil([&] {
        return login->GetLoginState() == kLoginStateInGame && SGetLocalPlayerNpc() != nullptr && SSDo("assert(MainUI.Shown)");
    })) << m_Log.GetString();
    // The line the last step back left unsent in the chat line went with the account.
    znvtest::LuaCheckCases(L, {{"the chat line after the logout", "return UiKit.EditText('mu_chat_line')", "", nullptr}});
    for (const char* button : {"mu_chat_last", "mu_chat_next"}) {
        TapWindow(button);
        znvtest::LuaCheckCases(L, {{button, "return UiKit.EditText('mu_chat_line')", "", nullptr}});
    }
}

// The login screen's banners, each page the layout holds added to the row, go round: tapped as a
// finger does, the arrow beside them shows the next banner and, after the last, the first again,
// each one standing in the row once its slide ended. The welcome, which has no picture, shows its
// words from its page's start; the others keep their words beside their pictures.
TEST_F(ScenarioClientWithInterface, TheLoginBannersGoRoundByTheirArrow)
{
    ASSERT_NO_FATAL_FAILURE(StartLoginScreenWithPasswords("tester meadow-7\n"));
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const auto standing = [&] {
        for (int i = 0; i < 400; ++i) {
            if (SSDo("assert(LoginScreen.BannerStands())"))
                return true;
            m_Ui->Update(0.05f);
        }
        return false;
    };
    ASSERT_TRUE(standing()) << m_UiLog.GetString() << m_Log.GetString();
    znvtest::LuaCheckCases(
        L, {{"the layout's three pages added to the row", "return LoginScreen.Banners.Added", "3", nullptr},
            {"the welcome first, its picture hidden",
             "local p = LoginScreen.BannerPages() return p:GetSelPageIdx(), UiKit.Win('ls_banner1_mark'):isVisible()",
             "0,false", nullptr},
            {"the welcome's words packed from its page's start",
             "return UiKit.Win('ls_banner1_text'):getArea().min.x.offset", "6", nullptr},
            {"the other words beside their pictures",
             "local w, m = UiKit.Win('ls_banner2_text'), UiKit.Win('ls_banner2_mark') "
             "return w:getUnclippedOuterRect().left > m:getUnclippedOuterRect().right, m:isVisible()",
             "true,true", nullptr}});
    const struct {
        const char* what;
        const char* page;
    } kTurns[] = {{"the second banner", "1"}, {"the third", "2"}, {"round to the first", "0"}, {"on to the second", "1"}};
    for (const auto& turn : kTurns) {
        TapWindow("ls_banner_next");
        ASSERT_TRUE(standing()) << turn.what << m_UiLog.GetString();
        znvtest::LuaCheckCases(L, {{turn.what, "return LoginScreen.BannerPages():GetSelPageIdx()", turn.page, nullptr}});
    }
    znvtest::LuaCheckCases(L, {{"the turns", "local b = LoginScreen.Banners return b.Turns, table.concat(b.Seen, ' ')",
                                "4,1 2 0 1", nullptr}});

    // Two quick taps, the second lifted while the row still slides from the first: two turns, the
    // second once the first slide ended, and then the row stands.
    TapWindow("ls_banner_next");
    ASSERT_TRUE(SSDo("assert(UiKit.Win('ls_banners__auto_container_page__'):isAutoMoving())"));
    TapWindow("ls_banner_next");
    ASSERT_TRUE(SSDo("assert(UiKit.Win('ls_banners__auto_container_page__'):isAutoMoving())"));
    ASSERT_TRUE(standing()) << m_UiLog.GetString();
    znvtest::LuaCheckCases(
        L, {{"both quick taps turned the row", "local b = LoginScreen.Banners return b.Turns, table.concat(b.Seen, ' ')",
             "6,1 2 0 1 2 0", nullptr},
            {"the row on the page after both", "return LoginScreen.BannerPages():GetSelPageIdx()", "0", nullptr},
            {"no turn left waiting", "return LoginScreen.Banners.Waiting", "0", nullptr}});
    RestFrames(20);
    znvtest::LuaCheckCases(L, {{"no further turn once it stood", "return LoginScreen.BannerPages():GetSelPageIdx(), "
                                                                  "#LoginScreen.Banners.Seen",
                                "0,6", nullptr}});

    // The back arrow: before the first the last, then back to the first; a back tap lifted while
    // the row still slides turns it back once the slide ended.
    const struct {
        const char* what;
        const char* page;
    } kBacks[] = {{"back round to the last", "2"}, {"back to the second", "1"}};
    for (const auto& turn : kBacks) {
        TapWindow("ls_banner_back");
        ASSERT_TRUE(standing()) << turn.what << m_UiLog.GetString();
        znvtest::LuaCheckCases(L, {{turn.what, "return LoginScreen.BannerPages():GetSelPageIdx()", turn.page, nullptr}});
    }
    TapWindow("ls_banner_next");
    ASSERT_TRUE(SSDo("assert(UiKit.Win('ls_banners__auto_container_page__'):isAutoMoving())"));
    TapWindow("ls_banner_back");
    ASSERT_TRUE(standing()) << m_UiLog.GetString();
    znvtest::LuaCheckCases(
        L, {{"the back taps beside the turns",
             "local b = LoginScreen.Banners return b.Backs, table.concat(b.BackSeen, ' '), b.Turns, b.Seen[#b.Seen]",
             "3,2 1 1,7,2", nullptr},
            {"the row back on the second", "return LoginScreen.BannerPages():GetSelPageIdx(), LoginScreen.Banners.Waiting",
             "1,0", nullptr}});
}

// The login's server table as lists come again: the lines of the servers still listed stay, those
// a list drops are taken out, new ones go in at their place by name; a finger's tap on a line picks
// its server (the login manager's server follows), and the server chosen stays chosen by its name
// while the list moves it to another index. When the chosen server leaves the list, the first line
// is chosen; an empty list leaves no line and nothing selected, and a tap on it chooses nothing.
TEST_F(ScenarioClientWithInterface, TheServerTableFollowsTheListsAndPicksTheTappedServer)
{
    ASSERT_NO_FATAL_FAILURE(StartLoginScreenWithPasswords("tester meadow-7\n"));
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const std::string port = std::to_string(m_Server.GetPort());
    const auto listOf = [&](std::initializer_list<const char*> names) {
        std::string xml = "<?xml version=\"1.0\" ?>\r\n<ServerList>\r\n  <Area N=\"Local\">\r\n";
        for (const char* name : names)
            xml += std::string("    <Server N=\"") + name + "\" A=\"127.0.0.1\" P=\"" + port + "\" S=\"1\" F=\"0\"/>\r\n";
        return xml + "  </Area>\r\n</ServerList>\r\n";
    };
    // A finger's tap on line `row` of the table (a third of its height each).
    const auto tapRow = [&](int row) {
        const ZGUI::Rect r = ZGUI::WindowManager::getSingleton().getWindow("ls_servers")->getUnclippedOuterRect();
        const int x = int((r.d_left + r.d_right) / 2), y = int(r.d_top + r.getHeight() * (row + 0.5f) / 3);
        m_Ui->TouchDown(6, x, y);
        for (int i = 0; i < 3; ++i) m_Ui->Update(0.05f);
        m_Ui->TouchClick(6, x, y);
        m_Ui->Update(0.05f);
    };
    const char* const kState =
        "local t, n = LoginScreen.Table(), {} for k = 0, t:GetLineCount() - 1 do "
        "local l = t:GetLineAtIdx(k) n[#n + 1] = l:GetItem(0):GetAnsiText() .. '#' .. l:GetID() end "
        "local s, r = t:GetSelectedLine(), LoginScreen.Rows "
        "return table.concat(n, ' '), s and s:GetItem(0):GetAnsiText() or 'none', t:GetSelectedLineIdx(), "
        "LoginScreen.Server, LoginMgr:GetSvrId(), r.Put, r.Taken";
    const struct {
        const char* what;
        std::string list;  // the list that comes (empty: none comes)
        int tap;           // the line tapped after it, or -1
        const char* state; // lines (name#id), selected, its index, chosen, login's server, put, taken
    } kSteps[] = {
        {"the first list's one line, chosen", "", -1, "Local world#0,Local world,0,0,0,1,0"},
        {"two servers more go in at their place by name; the chosen one keeps its line",
         listOf({"Birch vale", "Local world", "Amber hill"}), -1,
         "Amber hill#2 Birch vale#0 Local world#1,Local world,2,1,1,3,0"},
        {"the first line tapped: its server picked", "", 0,
         "Amber hill#2 Birch vale#0 Local world#1,Amber hill,0,2,2,3,0"},
        {"the same list again: every line kept", listOf({"Birch vale", "Local world", "Amber hill"}), -1,
         "Amber hill#2 Birch vale#0 Local world#1,Amber hill,0,2,2,3,0"},
        {"the chosen server moved in the list: still chosen by name",
         listOf({"Amber hill", "Birch vale", "Local world"}), -1,
         "Amber hill#0 Birch vale#1 Local world#2,Amber hill,0,0,0,3,0"},
        {"the last line tapped", "", 2, "Amber hill#0 Birch vale#1 Local world#2,Local world,2,2,2,3,0"},
        {"a list without the first server: its line taken out", listOf({"Local world", "Birch vale"}), -1,
         "Birch vale#1 Local world#0,Local world,1,0,0,3,1"},
        {"a list without the chosen one: the first line chosen", listOf({"Birch vale"}), -1,
         "Birch vale#0,Birch vale,0,0,0,3,2"},
        {"an empty list: no line, nothing selected", listOf({}), -1, ",none,0,0,0,3,3"},
        {"a tap on the empty table chooses nothing", "", 0, ",none,0,0,0,3,3"},
    };
    for (const auto& step : kSteps) {
        if (!step.list.empty()) {
            znvtest::WriteFile(m_Dir / "serverlist.cfg", step.list);
            ASSERT_TRUE(SSDo("LoginMgr:ShowStartBackScence()")) << step.what << m_Log.GetString();
            m_Ui->Update(0.05f);
        }
        if (step.tap >= 0)
            tapRow(step.tap);
        znvtest::LuaCheckCases(L, {{step.what, kState, step.state, nullptr}});
    }
    EXPECT_EQ(m_UiLog.GetString().find("rror"), std::string::npos) << m_UiLog.GetString();
}

// The login screen's password, typed by a hand into its masked box after a tap: the server that
// keeps the accounts' passwords refuses a wrong one, and the screen says so in the game's words for
// the refusal's code, the account still in its box and the password box emptied; the right one,
// sent by Return in its box, lists the roles. No log of the client, its interface or the server
// holds a typed password, and the login screen keeps none.
TEST_F(ScenarioClientWithInterface, AWrongPasswordIsRefusedAndToldAndTheRightOneLogsIn)
{
    ASSERT_NO_FATAL_FAILURE(StartLoginScreenWithPasswords("tester meadow-7\n"));
    SClientLoginMgr* login = SGetClientLoginMgr();
    ASSERT_NE(login, nullptr);
    const auto type = [&](const char* box, const std::string& text) {
        ASSERT_TRUE(SSDo("UiKit.KeyboardFor = nil"));
        TapWindow(box);
        EXPECT_TRUE(SSDo(("assert(UiKit.KeyboardFor == '" + std::string(box) + "')").c_str())) << box;
        for (const char c : text) {
            m_Ui->InjectKeyInput(2, c);
            m_Ui->Update(0.05f);
        }
    };
    const auto press = [&](int key) {
        m_Ui->InjectKeyInput(0, key);
        m_Ui->Update(0.05f);
        m_Ui->InjectKeyInput(1, key);
        m_Ui->Update(0.05f);
    };
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {{"the password box masked",
                                "return UiKit.Win('ls_password'):getProperty('MaskText'), "
                                "UiKit.Win('ls_account'):getProperty('MaskText')",
                                "True,False", nullptr}});
    type("ls_account", "tester");

    const struct {
        const char *what, *password;
        bool byReturn;
        SLoginState state;
        const char* screen;  // the answer, refusals, notice and both boxes once it came
        const char* said;    // the server's refusal, or nullptr when it took the login
    } kSteps[] = {
        {"a wrong password is refused", "birch-9", false, kLoginStateWaitLogin,
         "10,1,The account or its password is wrong,tester,", "refused the login of tester: the password is wrong (code 10)"},
        {"the right one logs in", "meadow-7", true, kLoginStateRoleList, "1,1,Login answer 1,tester,", nullptr},
    };
    size_t refusals = 0;
    for (const auto& step : kSteps) {
        ASSERT_TRUE(SSDo("LoginScreen.Answer = nil")) << m_Log.GetString();
        type("ls_password", step.password);
        znvtest::LuaCheckCases(L, {{step.what, "return #UiKit.EditText('ls_password')",
                                    std::to_string(std::string(step.password).size()).c_str(), nullptr}});
        if (step.byReturn)
            press(ZGUI::Key::Return);
        else
            TapWindow("ls_enter");
        ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(LoginScreen.Answer ~= nil)") && login->GetLoginState() == step.state; }))
            << step.what << m_Log.GetString();
        znvtest::LuaCheckCases(L, {{step.what,
                                    "return LoginScreen.Answer, LoginScreen.Refusals, LoginScreen.Told, "
                                    "UiKit.EditText('ls_account'), UiKit.EditText('ls_password')",
                                    step.screen, nullptr}});
        if (step.said) {
            ++refusals;
            EXPECT_EQ(AnswersOnceThereAre(refusals).back(), step.said) << step.what;
        }
        EXPECT_EQ(Answers().size(), refusals) << step.what;
    }
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(RoleScreen.Shown)"); })) << m_Log.GetString();
    EXPECT_EQ(login->GetAccount(), std::string("tester"));
    EXPECT_EQ(m_Server.GetAcceptCount(), 2) << "the second try connected anew";
    std::string described;
    for (const SFakeRecord& r : m_Server.GetRecords()) described += SFakeDescribe(r) + "\n";
    for (const char* typed : {"birch-9", "meadow-7"}) {
        EXPECT_EQ(m_Log.GetString().find(typed), std::string::npos) << typed;
        EXPECT_EQ(m_UiLog.GetString().find(typed), std::string::npos) << typed;
        EXPECT_EQ(described.find(typed), std::string::npos) << typed;
        for (const std::string& a : Answers()) EXPECT_EQ(a.find(typed), std::string::npos) << typed;
        const std::string kept = "for k, v in pairs(LoginScreen) do assert(v ~= '" + std::string(typed) + "', k) end";
        EXPECT_TRUE(SSDo(kept.c_str())) << typed;
    }
}

// A wrong password sent by Return is refused while its emptied box still shows the caret; the
// keyboard, which Return took down, comes up again for it, so the right one typed straight away
// (keys reach a box only while the keyboard is up, as on the device and the desktop) logs in.
// Sent by the Enter button, the try leaves the focus on the button and the keyboard down. Before,
// the keys typed after a refusal by Return were lost under the box's caret.
TEST_F(ScenarioClientWithInterface, AfterAWrongPasswordSentByReturnTheRightOneTypesIntoItsBox)
{
    services_test::RecordingAppHelper keyboard;
    struct UiGoneFirst {
        std::unique_ptr<SUIManager>& ui;
        ~UiGoneFirst() { ui.reset(); }
    } uiGoneFirst{m_Ui};
    ASSERT_NO_FATAL_FAILURE(StartLoginScreenWithPasswords("tester meadow-7\n", &keyboard));
    SClientLoginMgr* login = SGetClientLoginMgr();
    ASSERT_NE(login, nullptr);
    // The keyboard is up once the last word to it was "show" (1), the password's letters (mask 1)
    // for the password box.
    const auto up = [&](const char* mask) {
        for (auto it = keyboard.calls.rbegin(); it != keyboard.calls.rend(); ++it)
            if (it->op == "OpenInputBox") return it->args[0] == "1" && (!mask || it->args[2] == mask);
        return false;
    };
    const auto typeKeys = [&](const std::string& text) {
        for (const char c : text) {
            if (up(nullptr)) m_Ui->InjectKeyInput(2, c);
            m_Ui->Update(0.05f);
        }
    };
    const auto press = [&](int key) {
        if (up(nullptr)) m_Ui->InjectKeyInput(0, key);
        m_Ui->Update(0.05f);
        if (up(nullptr)) m_Ui->InjectKeyInput(1, key);
        m_Ui->Update(0.05f);
    };
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    TapWindow("ls_account");
    typeKeys("tester");

    const struct {
        const char* what;
        bool byReturn;
        bool keyboardAfter;  // the keyboard up again for the password once the refusal came
    } kCases[] = {
        {"sent by the Enter button", false, false},
        {"sent by Return", true, true},
    };
    int refusals = 0;
    for (const auto& c : kCases) {
        TapWindow("ls_password");
        ASSERT_TRUE(up("1")) << c.what;
        typeKeys("birch-9");
        if (c.byReturn)
            press(ZGUI::Key::Return);
        else
            TapWindow("ls_enter");
        EXPECT_FALSE(up(nullptr)) << c.what << ": the try takes the keyboard down";
        ++refusals;
        const std::string refused = "assert(LoginScreen.Refusals == " + std::to_string(refusals) + ")";
        ASSERT_TRUE(FrameUntil([&] { return SSDo(refused.c_str()) && login->GetLoginState() == kLoginStateWaitLogin; }))
            << c.what << m_Log.GetString();
        m_Ui->Update(0.05f);
        EXPECT_EQ(up("1"), c.keyboardAfter) << c.what;
        znvtest::LuaCheckCases(L, {{c.what,
                                    "return UiKit.EditText('ls_account'), UiKit.EditText('ls_password'), "
                                    "UiKit.Win('ls_password'):isActive()",
                                    c.keyboardAfter ? "tester,,true" : "tester,,false", nullptr}});
    }
    // Straight after the refusal by Return, with no tap: the right one goes into the box.
    typeKeys("meadow-7");
    znvtest::LuaCheckCases(L, {{"typed after the refusal", "return UiKit.EditText('ls_password')", "meadow-7", nullptr}});
    press(ZGUI::Key::Return);
    ASSERT_TRUE(FrameUntil([&] { return login->GetLoginState() == kLoginStateRoleList; })) << m_Log.GetString();
    EXPECT_FALSE(up(nullptr)) << "the keyboard stays down on the role list";
}

// A role made on the role list goes straight into the world; back on the list by the game's menu,
// the notice of its making is gone, as the notice of an entry by Enter is.
TEST_F(ScenarioClientWithInterface, BackOnTheRoleListTheNoticeOfTheRoleMadeIsGone)
{
    AnswerLeavingToo();
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_Ui->ExecuteScriptString("UiKit.LoadScreen('role_screen.layout')");
    SClientLoginMgr* login = SGetClientLoginMgr();
    ASSERT_NE(login, nullptr);
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const char* notice = "return RoleScreen.Told";
    const auto toRoleList = [&] {
        TapWindow("mu_menu_button");
        TapWindow("mu_menu_roles");
        return FrameUntil([&] { return login->GetLoginState() == kLoginStateRoleList && SSDo("assert(RoleScreen.Shown)"); });
    };
    ASSERT_TRUE(toRoleList()) << m_Log.GetString();
    TapWindow("rs_new");
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(RoleScreen.CreateShown)"); })) << m_Log.GetString();
    TapWindow("rs_prof3");
    TapWindow("rs_create_random");
    ASSERT_TRUE(SSDo("assert(UiKit.TrimmedText('rs_create_name') ~= '')")) << m_Log.GetString();
    TapWindow("rs_create_ok");
    ASSERT_TRUE(FrameUntil([&] {
        return login->GetLoginState() == kLoginStateInGame && SGetLocalPlayerNpc() != nullptr &&
               std::string(SGetLocalPlayerNpc()->GetName()) != "Hero";
    })) << m_Log.GetString();
    const std::string told = std::string(notice) + ":find(' joins your roles$') ~= nil";
    znvtest::LuaCheckCases(L, {{"the making told", told.c_str(), "true", nullptr}});
    ASSERT_TRUE(toRoleList()) << m_Log.GetString();
    znvtest::LuaCheckCases(L, {{"no notice on the role list", notice, "", nullptr}});
}

// A role renamed on the role list by a hand: the list shows the new name and Enter takes the role
// into the world under it. The rename's event comes before the list it arrives with is stored, so
// the roles stood again from the old list: the row kept the old name, and Enter asked for a role
// the server no longer held.
TEST_F(ScenarioClientWithInterface, ARoleRenamedOnTheListShowsItsNewNameAndEntersUnderIt)
{
    AnswerLeavingToo();
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_Ui->ExecuteScriptString("UiKit.LoadScreen('role_screen.layout')");
    SClientLoginMgr* login = SGetClientLoginMgr();
    ASSERT_NE(login, nullptr);
    TapWindow("mu_menu_button");
    TapWindow("mu_menu_roles");
    ASSERT_TRUE(FrameUntil([&] { return login->GetLoginState() == kLoginStateRoleList && SSDo("assert(RoleScreen.Shown)"); }))
        << m_Log.GetString();
    TapWindow("rs_rename_role");
    TapWindow("rs_rename_name");
    for (const char c : std::string("Rowan")) {
        m_Ui->InjectKeyInput(2, c);
        m_Ui->Update(0.05f);
    }
    TapWindow("rs_rename_ok");
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(RoleScreen.Told == 'Renamed to Rowan')"); })) << m_Log.GetString();
    FrameUntil([] { return false; }, 20);
    EXPECT_EQ(m_World.GetRole(), "Rowan");
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {
        {"the notice", "return RoleScreen.Told", "Renamed to Rowan", nullptr},
        {"the row under its new name", "return RoleScreen.Roles[RoleScreen.Selected].Name", "Rowan", nullptr},
    });
    TapWindow("rs_enter");
    ASSERT_TRUE(FrameUntil([&] {
        return login->GetLoginState() == kLoginStateInGame && SGetLocalPlayerNpc() != nullptr &&
               std::string(SGetLocalPlayerNpc()->GetName()) == "Rowan";
    })) << m_Log.GetString();
}

// A rename by a hand that the server refuses is told on the role screen (its refusal came only as a
// system message to the hidden chat, and the notice went on reading "Renaming Hero to hero"), and
// while a rename waits for a slow server's answer the role screen asks nothing more about the
// roles: a second rename tapped then named the row after it whatever the server took.
TEST_F(ScenarioClientWithInterface, ARenameRefusedIsToldAndNothingMoreIsAskedBeforeTheAnswer)
{
    // The server's handler outlives the body: what it shares is owned by both.
    struct Held {
        std::mutex mutex;
        std::atomic<bool> hold{false};
        std::vector<SFakeRecord> renames;
    };
    const auto held = std::make_shared<Held>();
    m_Server.SetOnRecord([this, held](const SFakeRecord& rec) {
        if (held->hold && rec.m_LoginSubId == 5) {
            std::lock_guard<std::mutex> lock(held->mutex);
            held->renames.push_back(rec);
            return;
        }
        std::string what;
        if (!m_World.AnswerLeave(m_Server, rec, what))
            m_World.Answer(m_Server, rec);
    });
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_Ui->ExecuteScriptString("UiKit.LoadScreen('role_screen.layout')");
    SClientLoginMgr* login = SGetClientLoginMgr();
    ASSERT_NE(login, nullptr);
    TapWindow("mu_menu_button");
    TapWindow("mu_menu_roles");
    ASSERT_TRUE(FrameUntil([&] { return login->GetLoginState() == kLoginStateRoleList && SSDo("assert(RoleScreen.Shown)"); }))
        << m_Log.GetString();
    const auto rename = [&](const std::string& name) {
        TapWindow("rs_rename_role");
        TapWindow("rs_rename_name");
        for (const char c : name) {
            m_Ui->InjectKeyInput(2, c);
            m_Ui->Update(0.05f);
        }
        TapWindow("rs_rename_ok");
    };
    const auto told = [&] {
        lua_State* L = SGetClientScriptEnv()->GetLuaState();
        lua_getglobal(L, "RoleScreen");
        lua_getfield(L, -1, "Told");
        const std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 2);
        return text;
    };
    // A name the account holds already, in other letters' case.
    rename("hero");
    ASSERT_TRUE(FrameUntil([&] { return told() == "The name hero was refused: Hero keeps its name"; }))
        << told() << "\n" << m_Log.GetString();

    held->hold = true;
    rename("Rowan");
    ASSERT_TRUE(FrameUntil([&] {
        std::lock_guard<std::mutex> lock(held->mutex);
        return held->renames.size() == 1;
    })) << m_Log.GetString();
    // Tapped again while the server is slow: no question opens, no entry goes, the player is told.
    TapWindow("rs_rename_role");
    EXPECT_TRUE(SSDo("assert(RoleScreen.RenameShown == nil)")) << m_Log.GetString();
    EXPECT_EQ(told(), "Waiting for the answer about Hero");
    TapWindow("rs_delete_role");
    EXPECT_TRUE(SSDo("assert(RoleScreen.DeleteShown == nil)")) << m_Log.GetString();
    TapWindow("rs_enter");
    FrameUntil([] { return false; }, 10);
    EXPECT_EQ(login->GetLoginState(), kLoginStateRoleList);
    {
        std::lock_guard<std::mutex> lock(held->mutex);
        EXPECT_EQ(held->renames.size(), 1u);
    }

    // The answer comes at last.
    held->hold = false;
    SFakeRecord answer;
    {
        std::lock_guard<std::mutex> lock(held->mutex);
        answer = held->renames.front();
    }
    m_World.Answer(m_Server, answer);
    ASSERT_TRUE(FrameUntil([&] { return told() == "Renamed to Rowan"; })) << told() << "\n" << m_Log.GetString();
    EXPECT_EQ(m_World.GetRole(), "Rowan");
    EXPECT_TRUE(SSDo("assert(RoleScreen.Roles[RoleScreen.Selected].Name == 'Rowan')")) << m_Log.GetString();
}

// A tap on the target's face watches the Guide through the player's god view: the role, unseen and
// no longer turning with the camera, goes where he stands as the camera follows him; the next tap
// ends the watch, the role is seen again and the camera comes back to it. (Left turning with the
// camera, an unseen role kept turning: the stand step leaves it alone while the view is the god
// view's.)
TEST_F(ScenarioClientWithInterface, ATapOnTheTargetsFaceWatchesItUntilTheNextTap)
{
    ASSERT_NO_FATAL_FAILURE(EnterWithTheGuide());
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    SNpc* guide = SGetNpcSet()->FindNpcByID(kFakeNpcId);
    SNpc* me = SGetLocalPlayerNpc();
    ASSERT_NE(guide, nullptr);
    ASSERT_NE(me, nullptr);
    SPlayerGodViewer& viewer = SGetLocalPlayer()->GetGodViewer();
    // The Guide tapped: the game's touch road names him to the interface.
    ASSERT_TRUE(SSDo("Ctrl.OnTarget(NpcSet:FindNpcByID(1001))")) << m_Log.GetString();
    // The role aiming by the screen turns with the camera.
    me->GetRepresent().SetCameraRotation(1);
    FrameUntil([] { return false; }, 3);
    const int32_t mapTarget = CameraTarget(m_Calls);
    const int32_t model = SGetClientScene().Camera().GetControlModel();
    ASSERT_NE(mapTarget, guide->GetRepresent().GetMesh().GetNode());
    TapWindow("mu_target_face");
    ASSERT_TRUE(viewer.IsActive()) << m_Log.GetString();
    EXPECT_FALSE(me->GetRepresent().IsShown());
    EXPECT_EQ(me->GetRepresent().GetCameraRotation(), 0);
    const int32_t guideNode = guide->GetRepresent().GetMesh().GetNode();
    ASSERT_NE(guideNode, -1);
    // Within a second of the watch the camera follows him and the role is where he stands; he walks
    // his round and the role goes along.
    ASSERT_TRUE(FrameUntil([&] {
        return CameraTarget(m_Calls) == guideNode && me->GetPos().x == guide->GetPos().x &&
               me->GetPos().y == guide->GetPos().y && guide->GetDoing() == NPCDO_STAND;
    })) << me->GetPos().x << "," << me->GetPos().y << " " << guide->GetPos().x << "," << guide->GetPos().y;
    EXPECT_EQ(me->GetRepresent().GetCameraRotation(), 0);
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {{"watching", "return MainUI.Watching, MainUI.ChatLines[#MainUI.ChatLines]",
                                "1001,You watch Guide", nullptr}});
    const int32_t roleNode = me->GetRepresent().GetMesh().GetNode();
    ASSERT_NE(roleNode, -1);
    TapWindow("mu_target_face");
    EXPECT_FALSE(viewer.IsActive());
    EXPECT_TRUE(me->GetRepresent().IsShown());
    znvtest::LuaCheckCases(L, {{"the watch ended", "return MainUI.Watching, MainUI.ChatLines[#MainUI.ChatLines]",
                                "nil,You stop watching Guide", nullptr}});
    // The role is seen where the watch took it, where the server has it: its model, hidden where
    // the watch began, stood there again while the role stood beside the Guide.
    EXPECT_EQ(FacadeNodePos(m_Calls, roleNode),
              unittest::Call("SetSceneNodePos", roleNode, me->GetPos().x, me->GetPos().y, me->GetPos().z));
    // The camera comes back to the map's view of the role: left on him, it went on with his round.
    EXPECT_TRUE(FrameUntil([&] { return CameraTarget(m_Calls) == mapTarget; })) << CameraTarget(m_Calls);
    EXPECT_EQ(SGetClientScene().Camera().GetControlModel(), model) << m_Log.GetString();
}

// The target frame's Follow: the role goes after the Guide along his round and comes to rest near
// him where it ends, near enough that the follow runs him no more while he stands; a walk of the
// role's own (a held finger, the map's tap) ends the follow.
TEST_F(ScenarioClientWithInterface, TheTargetsFollowTakesTheRoleAlongTheGuidesRoundUntilAWalkOfItsOwn)
{
    ASSERT_NO_FATAL_FAILURE(EnterWithTheGuide());
    ASSERT_NO_FATAL_FAILURE(StartTouchRoutingAndInterface());
    SNpc* guide = SGetNpcSet()->FindNpcByID(kFakeNpcId);
    SNpc* me = SGetLocalPlayerNpc();
    ASSERT_NE(guide, nullptr);
    ASSERT_NE(me, nullptr);
    SClientPlayerCtrMgr* ctr = SGetClientPlayerCtrMgr();
    ASSERT_TRUE(SSDo("Ctrl.OnTarget(NpcSet:FindNpcByID(1001))")) << m_Log.GetString();
    TapWindow("mu_target_follow");
    EXPECT_EQ(ctr->GetFollowMode(), SClientPlayerCtrMgr::FOLLOW_NPC);
    EXPECT_EQ(ctr->GetFollowTarget(), kFakeNpcId);
    const auto apart = [&] {
        const double dx = double(me->GetPos().x) - guide->GetPos().x, dy = double(me->GetPos().y) - guide->GetPos().y;
        return std::sqrt(dx * dx + dy * dy);
    };
    // He walks his round again, a leg once he stands, and the role runs after him.
    ASSERT_TRUE(FrameUntil([&] { return guide->GetDoing() == NPCDO_STAND; }));
    const struct {
        uint32_t x, y;
        uint16_t dir;
    } legs[] = {{3400, 3500, 0}, {3100, 3500, 49152}};
    double farthest = 0;
    int ran = 0;
    for (const auto& leg : legs) {
        ASSERT_TRUE(m_Server.SendRecord(SFakeNpcRun(kFakeNpcId, leg.dir, leg.x, leg.y)));
        ASSERT_TRUE(FrameUntil([&] {
            farthest = std::max(farthest, apart());
            ran += me->GetDoing() == NPCDO_RUN;
            return guide->GetDoing() == NPCDO_STAND && guide->GetPos().x == int32_t(leg.x) &&
                   guide->GetPos().y == int32_t(leg.y) && me->GetDoing() == NPCDO_STAND;
        })) << me->GetPos().x << "," << me->GetPos().y << " " << guide->GetPos().x << "," << guide->GetPos().y;
        EXPECT_LE(apart(), 330.0) << leg.x << "," << leg.y;
    }
    EXPECT_GT(ran, 0);
    EXPECT_LT(farthest, 600.0) << "the role kept up with him";
    // At rest within the approach's reach: a second of ticks asks no run, which would begin his
    // stand anew each time (his standing motion restarting on the spot).
    const SLogicVectorBase rest = me->GetPos();
    int runs = 0, restarts = 0, ticks = me->GetAction().GetStandTicks();
    FrameUntil(
        [&] {
            runs += me->GetDoing() != NPCDO_STAND;
            restarts += me->GetAction().GetStandTicks() < ticks;
            ticks = me->GetAction().GetStandTicks();
            return false;
        },
        100);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(restarts, 0);
    EXPECT_EQ(me->GetPos().x, rest.x);
    EXPECT_EQ(me->GetPos().y, rest.y);
    EXPECT_EQ(ctr->GetFollowMode(), SClientPlayerCtrMgr::FOLLOW_NPC) << "the follow lasts while he stands";
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {{"told", "return MainUI.Following, MainUI.ChatLines[#MainUI.ChatLines]",
                                "Guide,You follow Guide", nullptr}});
    // A finger held on the ground walks the role his own way, and so does the map's tap.
    m_Graphic.m_HasPickHit = true;
    m_Graphic.m_PickHit = SPickResult{1, {3200, 3700, 0}, -1};
    m_Ui->TouchDown(6, 568, 300);
    ASSERT_TRUE(FrameUntil([&] { return ctr->IsHoldMove() && me->GetDoing() == NPCDO_RUN; })) << m_Log.GetString();
    EXPECT_EQ(ctr->GetFollowMode(), SClientPlayerCtrMgr::FOLLOW_NONE) << "the held walk ended the follow";
    m_Ui->TouchClick(6, 568, 300);
    m_Graphic.m_HasPickHit = false;
    FrameUntil([] { return false; }, 3);
    TapWindow("mu_target_follow");
    ASSERT_EQ(ctr->GetFollowMode(), SClientPlayerCtrMgr::FOLLOW_NPC);
    TapWindow("mu_map_path");
    EXPECT_EQ(ctr->IsAutoPathing(), 1);
    EXPECT_EQ(ctr->GetFollowMode(), SClientPlayerCtrMgr::FOLLOW_NONE) << "the walk ended the follow";
}

// The character in focus under a finger as it lands: control picks characters at the aim point,
// the finger, and the target frame's name lights while the finger is on the one it names; a finger
// on the grass puts it back. Asking the aim point for the focus holds no
// walk: taken for a hold, the release pressed again and asked to talk a second time.
TEST_F(ScenarioClientWithInterface, TheFocusUnderAFingerLightsTheTargetFramesName)
{
    ASSERT_NO_FATAL_FAILURE(EnterWithTheGuide());
    ASSERT_NO_FATAL_FAILURE(StartTouchRoutingAndInterface());
    SNpc* guide = SGetNpcSet()->FindNpcByID(kFakeNpcId);
    SNpc* me = SGetLocalPlayerNpc();
    ASSERT_NE(guide, nullptr);
    ASSERT_NE(me, nullptr);
    ASSERT_TRUE(SSDo("Ctrl.OnTarget(NpcSet:FindNpcByID(1001))")) << m_Log.GetString();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const SPickResult onGuide{0, guide->GetPos(), guide->GetRepresent().GetNodeId()};
    const SPickResult onGrass{1, {3200, 3700, 0}, -1};
    const struct {
        const char* what;
        SPickResult pick;
        const char* focus;  // Ctrl.FocusId, the times the Guide was in focus, the lit count
        bool lit;
    } kCases[] = {
        {"on the Guide the frame names", onGuide, "1001,1,1", true},
        {"on the grass", onGrass, "0,1,1", false},
        {"on the Guide again", onGuide, "1001,2,2", true},
        {"on the grass again", onGrass, "0,2,2", false},
    };
    m_Graphic.m_HasPickHit = true;
    for (const auto& c : kCases) {
        m_Graphic.m_PickHit = c.pick;
        const size_t from = m_Calls.size();
        m_Ui->TouchDown(6, 568, 300);
        m_Ui->Update(0.05f);
        znvtest::LuaCheckCases(
            L, {{c.what, "return Ctrl.FocusId, MainUI.Focus.Seen[1001], MainUI.Focus.Lit", c.focus, nullptr},
                {"no walk held", "return Ctrl.Holding, Ctrl.Focusing", "nil,nil", nullptr}});
        const bool gold = SSDo("assert(UiKit.Win('mu_target_name'):getProperty('LayoutText'):find('E0B030'))");
        EXPECT_EQ(gold, c.lit) << c.what;
        // The aim pick: characters (mask 2) with neither pick flag, where the press picked (its
        // second flag set).
        std::vector<std::string> aims, presses;
        for (size_t i = from; i < m_Calls.size(); ++i) {
            const std::vector<std::string> f = SplitPickCall(m_Calls[i]);
            if (f.size() == 6 && f[3] == "2")
                (f[4] == "0" ? aims : presses).push_back(f[1] + "," + f[2]);
        }
        ASSERT_EQ(aims.size(), 1u) << c.what;
        ASSERT_FALSE(presses.empty()) << c.what;
        EXPECT_EQ(aims[0], presses[0]) << c.what;
        m_Ui->TouchClick(6, 568, 300);
        FrameUntil([] { return false; }, 3);
        EXPECT_FALSE(SGetClientPlayerCtrMgr()->IsHoldMove()) << c.what;
    }
    m_Graphic.m_HasPickHit = false;
    EXPECT_TRUE(SSDo("assert(MainUI.Target == 'Guide')")) << "a press changes no target by itself";
}

namespace {
// Whether the team holds the member where his state's record puts him (its map and place across).
bool TeamPlacesMember(uint32_t id, uint16_t map, int32_t x)
{
    SClientTeamMgr* team = SGetClientTeamMgr();
    const SClientTeamMemberInfo* member = team ? team->FindMember(id) : nullptr;
    return member && member->MapId == int32_t(map) && member->PosX == x;
}
}  // namespace

// The target frame's Follow on another player: outside a team the plain follow; once the server
// put them in one team, he is followed as its member, walked up to where the team says he stands
// and kept near there; gone from the view to the glade, as the team says, he is walked after to the
// meadow's gate.
TEST_F(ScenarioClientWithInterface, TheTargetsFollowOfATeamMateWalksWhereTheTeamSaysHeIs)
{
    m_Graphic.m_Navigation = &m_Ground;
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartTouchRoutingAndInterface());
    ASSERT_TRUE(SSDo("G_PlayerCtrl:ReqSwitchScene('meadow')")) << m_Log.GetString();
    constexpr uint32_t kMate = 2;
    constexpr int32_t kMateX = 3600, kMateY = 3500;
    ASSERT_TRUE(m_Server.SendRecord(SFakeNpcAppear(kMate, SFakeCallingTemplate(1), 10, kMateX, kMateY, 0, "Bob", 100)));
    ASSERT_TRUE(FrameUntil([&] { return SGetNpcSet()->FindNpcByID(kMate) != nullptr; })) << m_Log.GetString();
    SNpc* me = SGetLocalPlayerNpc();
    ASSERT_NE(me, nullptr);
    SClientPlayerCtrMgr* ctr = SGetClientPlayerCtrMgr();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    ASSERT_TRUE(SSDo("Ctrl.OnTarget(NpcSet:FindNpcByID(2))")) << m_Log.GetString();
    const auto state = [&](uint8_t map) {
        SFakeMemberState s;
        s.m_Level = 10;
        s.m_Map = map;
        s.m_Line = 1;
        s.m_X = kMateX;
        s.m_Y = kMateY;
        return SFakeTeamMemberState(kMate, s);
    };

    TapWindow("mu_target_follow");
    EXPECT_EQ(ctr->GetFollowMode(), SClientPlayerCtrMgr::FOLLOW_NPC) << "no team: the plain follow";
    znvtest::LuaCheckCases(L, {{"no member followed", "return MainUI.FollowedMember", "nil", nullptr}});

    ASSERT_TRUE(m_Server.SendRecord(SFakeTeamJoined(9, 2, 1, {{kMate, 1, 0, 0, 1, "Bob"}})));
    ASSERT_TRUE(m_Server.SendRecord(state(kFakeMapTemplate)));
    ASSERT_TRUE(FrameUntil([&] {
        return SSDo("assert(SGetLocalPlayer():IsInTeam() == 1)") && TeamPlacesMember(kMate, kFakeMapTemplate, kMateX);
    })) << m_Log.GetString();
    TapWindow("mu_target_follow");
    znvtest::LuaCheckCases(L, {{"followed as a member", "return MainUI.FollowedMember.Id, MainUI.FollowedMember.Started, "
                                                        "MainUI.ChatLines[#MainUI.ChatLines]",
                                "2,1,You follow Bob of your team", nullptr}});
    EXPECT_EQ(ctr->IsAutoPathing(), 1);
    EXPECT_EQ(ctr->GetCurAutoPathDestX(), kMateX);
    EXPECT_EQ(ctr->GetCurAutoPathDestY(), kMateY);
    ASSERT_TRUE(FrameUntil([&] { return ctr->IsAutoPathing() == 0 && me->GetDoing() == NPCDO_STAND; }))
        << me->GetPos().x << "," << me->GetPos().y;
    EXPECT_EQ(ctr->GetFollowMode(), SClientPlayerCtrMgr::FOLLOW_TEAM) << "kept near him on arrival";
    EXPECT_EQ(ctr->GetFollowTarget(), kMate);
    const int64_t dx = int64_t(me->GetPos().x) - kMateX, dy = int64_t(me->GetPos().y) - kMateY;
    EXPECT_LT(dx * dx + dy * dy, 200 * 200) << me->GetPos().x << "," << me->GetPos().y;

    // He leaves the view and the team says he is on the glade: the follow walks on after him, to
    // the meadow's gate.
    ASSERT_TRUE(m_Server.SendRecord(SFakeNpcLeave(kMate, 0)));
    ASSERT_TRUE(m_Server.SendRecord(state(static_cast<uint8_t>(kFakeGladeTemplate))));
    ASSERT_TRUE(FrameUntil([&] { return ctr->IsAutoPathing() == 1; })) << m_Log.GetString();
    const int64_t gx = int64_t(ctr->GetCurAutoPathDestX()) - znvcontent::SampleWorld::kGateX;
    const int64_t gy = int64_t(ctr->GetCurAutoPathDestY()) - znvcontent::SampleWorld::kGateY;
    EXPECT_LT(gx * gx + gy * gy, 150 * 150) << ctr->GetCurAutoPathDestX() << "," << ctr->GetCurAutoPathDestY();
}

// The target frame's Follow given while the role already stands beside its team mate (as her Go to
// left her) follows him as the team's member all the same: the walk up to him arrives at once, and
// the plain follow, which ends when he leaves the view, must not take its place. When the team says
// he went to the glade, the role walks after him to the meadow's gate, the gate's trap (asked here
// as the map's trap asks) takes it across, and on the glade it walks up to where the team says he stands and keeps near him there.
TEST_F(ScenarioClientWithInterface, AFollowGivenBesideATeamMateTakesTheRoleAfterHimAcrossTheGate)
{
    AnswerTheGateWithTheGladeAt(kFakeGladeX, kFakeGladeY);
    m_Graphic.m_Navigation = &m_Ground;
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartTouchRoutingAndInterface());
    ASSERT_TRUE(SSDo("G_PlayerCtrl:ReqSwitchScene('meadow')")) << m_Log.GetString();
    SNpc* me = SGetLocalPlayerNpc();
    ASSERT_NE(me, nullptr);
    SClientPlayerCtrMgr* ctr = SGetClientPlayerCtrMgr();
    constexpr uint32_t kMate = 2;
    const int32_t mateX = me->GetPos().x + 20, mateY = me->GetPos().y;
    const int32_t gladeX = int32_t(kFakeGladeX) - 300, gladeY = int32_t(kFakeGladeY);
    const auto state = [&](uint8_t map, int32_t x, int32_t y) {
        SFakeMemberState s;
        s.m_Level = 10;
        s.m_Map = map;
        s.m_Line = 1;
        s.m_X = x;
        s.m_Y = y;
        return SFakeTeamMemberState(kMate, s);
    };
    ASSERT_TRUE(m_Server.SendRecord(SFakeNpcAppear(kMate, SFakeCallingTemplate(1), 10, mateX, mateY, 0, "Bob", 100)));
    ASSERT_TRUE(m_Server.SendRecord(SFakeTeamJoined(9, 2, 1, {{kMate, 1, 0, 0, 1, "Bob"}})));
    ASSERT_TRUE(m_Server.SendRecord(state(kFakeMapTemplate, mateX, mateY)));
    // The member's follow walks by where the team places him: his state's record read, not only the team's.
    ASSERT_TRUE(FrameUntil([&] {
        return SGetNpcSet()->FindNpcByID(kMate) != nullptr && SSDo("assert(SGetLocalPlayer():IsInTeam() == 1)") &&
               TeamPlacesMember(kMate, kFakeMapTemplate, mateX);
    })) << m_Log.GetString();
    ASSERT_TRUE(SSDo("Ctrl.OnTarget(NpcSet:FindNpcByID(2))")) << m_Log.GetString();

    TapWindow("mu_target_follow");
    EXPECT_EQ(ctr->GetFollowMode(), SClientPlayerCtrMgr::FOLLOW_TEAM) << "beside him: kept on him as the team's member";
    EXPECT_EQ(ctr->GetFollowTarget(), kMate);
    EXPECT_EQ(ctr->IsAutoPathing(), 0) << "arrived at once";
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {{"told as the team's follow",
                                "return MainUI.FollowedMember.Started, MainUI.ChatLines[#MainUI.ChatLines]",
                                "0,You follow Bob of your team", nullptr},
                               {"no welcome on the meadow", "return MainUI.GladeScene", "nil", nullptr}});

    // He leaves the view for the glade, as the team says: the role walks after him through the gate.
    ASSERT_TRUE(m_Server.SendRecord(SFakeNpcLeave(kMate, 0)));
    ASSERT_TRUE(m_Server.SendRecord(state(static_cast<uint8_t>(kFakeGladeTemplate), gladeX, gladeY)));
    ASSERT_TRUE(FrameUntil([&] { return ctr->IsAutoPathing() == 1; })) << m_Log.GetString();
    const auto onGlade = [] {
        const SLMap* map = SGetMapSet()->GetClientMap();
        return map && map->GetTemplateID() == kFakeGladeTemplate;
    };
    ASSERT_TRUE(FrameUntil([&] {
        const int64_t dx = int64_t(me->GetPos().x) - znvcontent::SampleWorld::kGateX;
        const int64_t dy = int64_t(me->GetPos().y) - znvcontent::SampleWorld::kGateY;
        return dx * dx + dy * dy < 150 * 150;
    })) << me->GetPos().x << "," << me->GetPos().y;
    // The gate's trap asks the server to take the role across.
    ASSERT_TRUE(SSDo("Me:ReqTrans(2)")) << m_Log.GetString();
    ASSERT_TRUE(FrameUntil(onGlade)) << me->GetPos().x << "," << me->GetPos().y << "\n" << m_Log.GetString();
    me = SGetLocalPlayerNpc();
    ASSERT_NE(me, nullptr);
    ASSERT_TRUE(FrameUntil([&] {
        const int64_t dx = int64_t(me->GetPos().x) - gladeX, dy = int64_t(me->GetPos().y) - gladeY;
        return ctr->IsAutoPathing() == 0 && me->GetDoing() == NPCDO_STAND && dx * dx + dy * dy < 200 * 200;
    })) << me->GetPos().x << "," << me->GetPos().y;
    EXPECT_EQ(ctr->GetFollowMode(), SClientPlayerCtrMgr::FOLLOW_TEAM) << "kept near him on the glade";
    EXPECT_EQ(ctr->GetFollowTarget(), kMate);
    // The server keeps its answer once it went out, so the client can stand there before it is kept.
    EXPECT_EQ(AnswersOnceThereAre(1), std::vector<std::string>{"across"}) << "one crossing";
    // Standing beside him there she takes the glade's welcome, as a walk of the map's would give it
    // (before, only that walk's arrival played it, and no pilgrims came out for her).
    znvtest::LuaCheckCases(L, {{"the glade's welcome where she stands",
                                "return MainUI.GladeScene.Id, MainUI.GladeScene.Relative", "4,1", nullptr}});
    // Closing the meadow takes the followed node from the facade's view, as the engine does; the
    // walk went on across the switch, and the view must follow the role on the glade all the same
    // (left without a focus, it showed the sky where the meadow left it, and picked no ground).
    int32_t view = -1;
    size_t closes = 0;
    for (const std::string& c : m_Calls) {
        if (c.compare(0, 9, "CloseMap(") == 0) {
            view = -1;
            ++closes;
        } else if (c.compare(0, 13, "SetViewFocus(") == 0) {
            view = std::stoi(c.substr(13));
        }
    }
    EXPECT_GE(closes, 1u) << "the meadow closed";
    EXPECT_EQ(view, me->GetRepresent().GetNodeId()) << "the view follows the role on the glade";
}

// A fight that begins while the role follows the Guide ends the follow (the fight places the role
// itself), and the target frame offers no Follow in it.
TEST_F(ScenarioClientWithInterface, AFightThatBeginsEndsTheFollow)
{
    WriteFightData();
    StartClient();
    Play({"npc", "await Dialg", "fight"});
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return SGetNpcSet()->FindNpcByID(kFakeNpcId) != nullptr; })) << m_Log.GetString();
    ASSERT_TRUE(SSDo("G_PlayerCtrl:ReqSwitchScene('meadow')"));
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    SClientPlayerCtrMgr* ctr = SGetClientPlayerCtrMgr();
    ASSERT_TRUE(SSDo("Ctrl.OnTarget(NpcSet:FindNpcByID(1001))")) << m_Log.GetString();
    TapWindow("mu_target_follow");
    ASSERT_EQ(ctr->GetFollowMode(), SClientPlayerCtrMgr::FOLLOW_NPC);
    ASSERT_TRUE(SSDo(("SCallSvrET('Dialg', 0, " + std::to_string(kFakeNpcId) + ")").c_str())) << m_Log.GetString();
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.InFight == true)"); })) << m_Log.GetString();
    EXPECT_EQ(ctr->GetFollowMode(), SClientPlayerCtrMgr::FOLLOW_NONE);
    EXPECT_TRUE(SSDo("assert(not UiKit.Win('mu_target_follow'):isVisible(false))")) << m_Log.GetString();
}

// Another player tapped into the target frame who then leaves the view (across a gate, his client
// closed) leaves the frame with him, whether he was only targeted, followed or watched: the frame
// named him on with buttons that asked for no one, and a watch of him kept the role unseen where he
// vanished.
TEST_F(ScenarioClientWithInterface, AnotherPlayerWhoLeavesTheViewLeavesTheTargetFrame)
{
    ASSERT_NO_FATAL_FAILURE(EnterWithTheGuide());
    ASSERT_NO_FATAL_FAILURE(StartTouchRoutingAndInterface());
    constexpr uint32_t kOther = 2;
    SNpc* me = SGetLocalPlayerNpc();
    ASSERT_NE(me, nullptr);
    SPlayerGodViewer& viewer = SGetLocalPlayer()->GetGodViewer();
    SClientPlayerCtrMgr* ctr = SGetClientPlayerCtrMgr();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const struct {
        const char* how;
        const char* button;  // tapped in the frame before he leaves
    } cases[] = {{"targeted", nullptr}, {"followed", "mu_target_follow"}, {"watched", "mu_target_face"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_TRUE(m_Server.SendRecord(SFakeNpcAppear(kOther, SFakeCallingTemplate(1), 10, 3500, 3200, 0, "Bob", 100)));
        ASSERT_TRUE(FrameUntil([&] { return SGetNpcSet()->FindNpcByID(kOther) != nullptr; })) << m_Log.GetString();
        const SNpc* bob = SGetNpcSet()->FindNpcByID(kOther);
        FrameUntil([] { return false; }, 5);
        // A finger's tap on him: pressed, held over frames, lifted.
        m_Graphic.m_HasPickHit = true;
        m_Graphic.m_PickHit = SPickResult{0, bob->GetPos(), bob->GetRepresent().GetNodeId()};
        m_Ui->TouchDown(6, 568, 300);
        FrameUntil([] { return false; }, 3);
        m_Ui->TouchClick(6, 568, 300);
        FrameUntil([] { return false; }, 3);
        m_Graphic.m_HasPickHit = false;
        ASSERT_TRUE(SSDo("assert(MainUI.Target == 'Bob' and UiKit.Win('mu_target'):isVisible(false))")) << m_Log.GetString();
        if (c.button)
            TapWindow(c.button);
        const int32_t mapTarget = CameraTarget(m_Calls);
        if (std::string(c.how) == "watched") {
            ASSERT_TRUE(viewer.IsActive());
            ASSERT_TRUE(FrameUntil([&] { return me->GetPos().x == bob->GetPos().x && me->GetPos().y == bob->GetPos().y; }));
        }
        ASSERT_TRUE(m_Server.SendRecord(SFakeNpcLeave(kOther, 0)));
        ASSERT_TRUE(FrameUntil([&] { return SGetNpcSet()->FindNpcByID(kOther) == nullptr; })) << m_Log.GetString();
        FrameUntil([] { return false; }, 3);
        znvtest::LuaCheckCases(L, {{"the frame", "return MainUI.Target, MainUI.TargetId, UiKit.Win('mu_target'):isVisible(false)",
                                    "nil,nil,false", nullptr},
                                   {"no watch, no follow", "return MainUI.Watching, MainUI.Following", "nil,nil", nullptr}});
        EXPECT_FALSE(viewer.IsActive());
        EXPECT_TRUE(me->GetRepresent().IsShown());
        if (std::string(c.how) == "watched") {
            // Seen again where the watch took it, where he vanished, as the server has it.
            const int32_t node = me->GetRepresent().GetMesh().GetNode();
            EXPECT_EQ(FacadeNodePos(m_Calls, node),
                      unittest::Call("SetSceneNodePos", node, me->GetPos().x, me->GetPos().y, me->GetPos().z));
        }
        // The camera is the role's again, not on the node that went with him.
        EXPECT_TRUE(FrameUntil([&] { return CameraTarget(m_Calls) == mapTarget; })) << CameraTarget(m_Calls);
        // The control lets go of a follow whose character is gone at its next step.
        EXPECT_TRUE(FrameUntil([&] { return ctr->GetFollowMode() == SClientPlayerCtrMgr::FOLLOW_NONE; }));
    }
}

// The menu's stance row asks the server to turn the role over; the server's broadcast flags turn its
// character's fight state, and the local control tells the interface, which names the other stance
// and says it in the chat. Without the control's word the interface never learnt it.
TEST_F(ScenarioClientWithInterface, TheMenusStanceTurnsTheRoleAsTheServerAnswers)
{
    m_Server.SetOnRecord([&](const SFakeRecord& rec) {
        std::string what;
        if (!m_World.AnswerSwFight(m_Server, rec, what))
            m_World.Answer(m_Server, rec);
    });
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    SNpc* me = SGetLocalPlayerNpc();
    ASSERT_NE(me, nullptr);
    EXPECT_FALSE(me->IsFightState());
    // The server's flags are the character's own but for the fight state.
    const int32_t flags = me->GetNumeric(NPC_NUM_BROADCAST);
    EXPECT_EQ(flags, kFakeRoleBroadcast);
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const auto asked = [&] {
        int n = 0;
        for (const SFakeRecord& r : m_Server.GetRecords())
            n += r.m_IsNamedCall && r.m_NameCrc == SFakeGameServer::NameCrc("ReqSwFight");
        return n;
    };
    TapWindow("mu_menu_button");
    TapWindow("mu_menu_stance");
    ASSERT_TRUE(FrameUntil([&] { return me->IsFightState(); })) << m_Log.GetString();
    EXPECT_EQ(asked(), 1);
    znvtest::LuaCheckCases(L, {{"the fight stance told", "return LeaveGame.Fighting, LeaveGame.Stances", "true,1", nullptr},
                               {"said in the chat", "return MainUI.ChatLines[#MainUI.ChatLines]",
                                "You take a fighting stance", nullptr},
                               {"the menu closed", "return UiKit.Win('mu_menu'):isVisible(false)", "false", nullptr}});
    TapWindow("mu_menu_button");
    TapWindow("mu_menu_stance");
    ASSERT_TRUE(FrameUntil([&] { return !me->IsFightState(); })) << m_Log.GetString();
    EXPECT_EQ(asked(), 2);
    znvtest::LuaCheckCases(L, {{"at ease told", "return LeaveGame.Fighting, LeaveGame.Stances", "false,2", nullptr},
                               {"said in the chat", "return MainUI.ChatLines[#MainUI.ChatLines]", "You stand at ease",
                                nullptr}});
    // A style the control already has asks nothing; another asks for the turn.
    ASSERT_TRUE(SSDo("G_PlayerCtrl:ChgCtrlStyle(0) G_PlayerCtrl:ChgCtrlStyle(1)"));
    ASSERT_TRUE(FrameUntil([&] { return me->IsFightState(); })) << m_Log.GetString();
    EXPECT_EQ(asked(), 3);
}

// The menu's Turn round swings the view half round behind the role at control's pace, once a tap,
// and closes the menu; in a fight, whose camera is the fight's, it turns nothing.
TEST_F(ScenarioClientWithInterface, TheMenusTurnRoundSwingsTheViewHalfRoundOutsideAFight)
{
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_Graphic.m_CameraRotation = SLogicAngles{0, 1234, 0};  // the yaw
    const auto turns = [&] { return std::count(m_Calls.begin(), m_Calls.end(), std::string("YawCamera(180,1000)")); };
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    for (int tap = 1; tap <= 2; ++tap) {
        TapWindow("mu_menu_button");
        ASSERT_TRUE(SSDo("assert(UiKit.Win('mu_menu'):isVisible(false))"));
        TapWindow("mu_menu_turn");
        FrameUntil([] { return false; }, 3);
        EXPECT_EQ(turns(), tap);
        const std::string taken = std::to_string(tap) + ",1234";
        znvtest::LuaCheckCases(L, {{"the turn as the menu took it", "return LeaveGame.Turns, LeaveGame.TurnedFrom",
                                    taken.c_str(), nullptr},
                                   {"the menu closed", "return UiKit.Win('mu_menu'):isVisible(false)", "false", nullptr}});
    }
    ASSERT_TRUE(SSDo("MainUI.InFight = true"));
    TapWindow("mu_menu_button");
    TapWindow("mu_menu_turn");
    FrameUntil([] { return false; }, 3);
    EXPECT_EQ(turns(), 2);
    znvtest::LuaCheckCases(L, {{"no turn in a fight", "return LeaveGame.Turns", "2", nullptr}});
}

// The link breaks while the role list shows: the login manager does not take it up there, so the
// login screen comes back and says the link was lost, not that the player logged out; a login from
// it lists the roles again.
TEST_F(ScenarioClientWithInterface, ALinkLostOnTheRoleListBringsTheLoginScreenSayingSo)
{
    AnswerLeavingToo();
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    SClientLoginMgr* login = SGetClientLoginMgr();
    ASSERT_NE(login, nullptr);
    TapWindow("mu_menu_button");
    TapWindow("mu_menu_roles");
    ASSERT_TRUE(FrameUntil([&] { return login->GetLoginState() == kLoginStateRoleList; })) << m_Log.GetString();
    ASSERT_TRUE(SSDo("assert(RoleScreen.Shown)"));
    // The texts the interface sets, by window name.
    ASSERT_TRUE(SSDo("local texts, set = {}, UiKit.SetText UiKit.Texts = texts "
                     "function UiKit.SetText(name, text, ...) texts[name] = text return set(name, text, ...) end"))
        << m_Log.GetString();
    m_Server.CloseClient();
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(LeaveGame.Drops == 1)"); })) << m_UiLog.GetString() << m_Log.GetString();
    znvtest::LuaCheckCases(SGetClientScriptEnv()->GetLuaState(),
                           {{"the link's end told with its code", "return LeaveGame.DropCode", "15", nullptr},
                            {"the login screen instead of the role list",
                             "return UiKit.Win('ls_root'):isVisible(false), RoleScreen.Shown", "true,false", nullptr},
                            {"its notice", "return UiKit.Texts.ls_notice",
                             "The link to the server was lost (15)", nullptr}});
    EXPECT_EQ(LogCount("ExcExit"), 1u);
    const std::string start = "LoginMgr:StartLogin('127.0.0.1', " + std::to_string(m_Server.GetPort()) +
                              ", 'Alice', 'pw-Secret')";
    ASSERT_TRUE(SSDo(start.c_str())) << m_Log.GetString();
    ASSERT_TRUE(FrameUntil([&] { return login->GetLoginState() == kLoginStateRoleList && SSDo("assert(RoleScreen.Shown)"); }))
        << m_Log.GetString();
    EXPECT_EQ(m_Server.GetAcceptCount(), 2);
}

// Left by the game menu's Log out or Role list, the world gives way to the login's backdrop: its
// start movie plays again under the login and role screens (it was unloaded by the cut-scene
// module, which leaves after the login module started it, and the screens stood over the grass at
// the role's last place).
TEST_F(ScenarioClientWithInterface, LeavingTheWorldByTheMenuPlaysTheLoginsBackdropAgain)
{
    AnswerLeavingToo();
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    SClientLoginMgr* login = SGetClientLoginMgr();
    ASSERT_NE(login, nullptr);
    const struct {
        const char* row;
        SLoginState state;
    } cases[] = {{"mu_menu_roles", kLoginStateRoleList}, {"mu_menu_logout", kLoginStateIdle}};
    for (const auto& c : cases) {
        if (c.state == kLoginStateIdle) {
            ASSERT_TRUE(SSDo("LoginMgr:SelectRole('Hero')"));
            ASSERT_TRUE(FrameUntil([&] { return login->GetLoginState() == kLoginStateInGame && SSDo("assert(MainUI.Shown)"); }))
                << m_Log.GetString();
        }
        TapWindow("mu_menu_button");
        TapWindow(c.row);
        ASSERT_TRUE(FrameUntil([&] { return login->GetLoginState() == c.state && SGetLocalPlayerNpc() == nullptr; }))
            << c.row << m_Log.GetString();
        FrameUntil([] { return false; }, 20);
        EXPECT_TRUE(login->IsStartMovie()) << c.row << ": the backdrop's movie";
    }
}

// A shop the server opened stays open when a load ends under it (a busy machine's slow load of a
// scene raises the load's start and end around it): the interface shown again then keeps what
// the player has open, where it closed the shop and the dialogue.
TEST_F(ScenarioClientWithInterface, AShopOpenWhenALoadEndsStaysOpen)
{
    StartClient();
    Play({"await Dialg", "shop"});
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    // The server opens its shop once the role talks to it.
    ASSERT_TRUE(SSDo("SCallSvr('Dialg', 1)"));
    const char* shopShown = "assert(UiKit.Win('mu_shop'):isVisible(false))";
    ASSERT_TRUE(FrameUntil([&] { return SSDo(shopShown); })) << m_Log.GetString();
    ASSERT_TRUE(SSDo("local stop = OnPlayerEvent.StopLoad\n"
                     "OnPlayerEvent.StopLoad = function(...) stop(...) LoadEnded = true end"));
    SClientPlayerCtrMgr* ctr = SGetClientPlayerCtrMgr();
    ASSERT_NE(ctr, nullptr);
    ctr->ApplyLoadFlags(0x80);
    ctr->MarkLoadEnd();
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(LoadEnded)"); })) << m_Log.GetString();
    EXPECT_TRUE(SSDo(shopShown)) << "the shop closed by the load's end";
    EXPECT_TRUE(SSDo("assert(MainUI.Shown and UiKit.Win('mu_root'):isVisible(false))"));
}

// The shop's Sell gives one of the goods just bought back: the server takes it from the stack and
// pays its price, and the shop tells the sale; goods the bag no longer holds are refused by the
// client, a count the bag lacks by the server, and the shop stays open for both until Close.
TEST_F(ScenarioClientWithInterface, TheShopsSellGivesOneOfTheGoodsBoughtBack)
{
    AnswerWith([this](const SFakeRecord& rec, std::string& what) { return m_World.AnswerSell(m_Server, rec, what); });
    StartClient();
    Play({"await Dialg", "shop"});
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    ASSERT_TRUE(SSDo("SCallSvr('Dialg', 1)"));
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(UiKit.Win('mu_shop'):isVisible(false))"); })) << m_Log.GetString();
    const uint32_t sell = SFakeGameServer::NameCrc("Sell");
    const auto sales = [&] {
        int n = 0;
        for (const SFakeRecord& r : m_Server.GetRecords())
            n += r.m_IsNamedCall && r.m_NameCrc == sell;
        return n;
    };
    FrameUntil([] { return false; }, 5);
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const char* const told = "return UiKit.Win('mu_shop_text'):getProperty('LayoutText'):match('>([^<>]*)</E>')";
    // Nothing bought yet: Sell sends nothing, and the shop says why (it answered nothing).
    ASSERT_NO_FATAL_FAILURE(TapWindow("mu_shop_sell"));
    FrameUntil([] { return false; }, 5);
    EXPECT_EQ(sales(), 0);
    znvtest::LuaCheckCases(L, {{"nothing bought to sell", told, "Nothing bought here is left to sell", nullptr}});
    ASSERT_NO_FATAL_FAILURE(TapWindow("mu_shop_buy"));
    ASSERT_TRUE(FrameUntil([&] { return BagItem(5002) != nullptr && SGetLocalPlayer()->GetMoneyInBox() == 990; }))
        << m_Log.GetString();
    EXPECT_TRUE(SSDo("assert(MainUI.BoughtId == 5002 and UiKit.Win('mu_shop'):isVisible(false))")) << m_Log.GetString();

    // More than the bag holds: the server keeps the goods.
    ASSERT_TRUE(SSDo("SGetLocalPlayer():GetBuySell():ReqSell(5002, 2)"));
    EXPECT_EQ(AnswersOnceThereAre(1), (std::vector<std::string>{"refused to buy back 2 of item 5002"}));
    ASSERT_NE(BagItem(5002), nullptr);

    FrameUntil([] { return false; }, 5);
    ASSERT_NO_FATAL_FAILURE(TapWindow("mu_shop_sell"));
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.Sold)"); })) << m_Log.GetString();
    EXPECT_EQ(BagItem(5002), nullptr);
    EXPECT_EQ(SGetLocalPlayer()->GetMoneyInBox(), 993);
    znvtest::LuaCheckCases(L, {
        {"the sale", "return MainUI.Sold.Id, MainUI.Sold.Left, MainUI.Sold.Gained, MainUI.Sold.Told",
         "5002,0,3,Sold for 3 money", nullptr},
        {"the shop still open", "return UiKit.Win('mu_shop'):isVisible(false)", "true", nullptr},
    });
    EXPECT_EQ(AnswersOnceThereAre(2).back(), "bought back 1 of item 5002 for 3 money (0 left, bag 993)");
    EXPECT_EQ(sales(), 2);

    // The goods gone, a second Sell sends nothing.
    FrameUntil([] { return false; }, 5);
    ASSERT_NO_FATAL_FAILURE(TapWindow("mu_shop_sell"));
    FrameUntil([] { return false; }, 10);
    ASSERT_TRUE(FramesUntilTheServerReadAllSent()) << m_Log.GetString();
    EXPECT_EQ(sales(), 2);
    EXPECT_TRUE(SSDo("assert(MainUI.Selling == nil)")) << m_Log.GetString();
    znvtest::LuaCheckCases(L, {{"nothing left to sell", told, "Nothing bought here is left to sell", nullptr}});
    ASSERT_NO_FATAL_FAILURE(TapWindow("mu_shop_close"));
    EXPECT_TRUE(FrameUntil([&] { return SSDo("assert(not UiKit.Win('mu_shop'):isVisible(false))"); }))
        << m_Log.GetString();
}

// What the role throws away the warehouse keeps on its restore list; a tap on the bag's Drop tab
// asks the newest one back into the bag, and the warehouse's cell given back leaves the list. With
// nothing kept the tap only tells how the tab is used, and nothing is asked.
TEST_F(ScenarioClientWithInterface, TheBagsDropTabTakesBackWhatTheWarehouseKeptOfAThrow)
{
    m_World.PutItem(Herbs(3));
    m_World.PutItem(GoodsBeside(Herbs(1), 2));
    m_World.SetKeepsThrown(true);
    AnswerWith([this](const SFakeRecord& rec, std::string& what) {
        return m_World.AnswerItemThrow(m_Server, rec, what) || m_World.AnswerItemMove(m_Server, rec, what) ||
               m_World.AnswerItemSplit(m_Server, rec, what);
    });
    StartClient();
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return BagItem(5002) != nullptr; })) << m_Log.GetString();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_Ui->ExecuteScriptString("dofile('./scripts/ui/bag_tools.lua')");
    TapWindow("mu_bag_button");
    SPlayerItemList& list = SGetLocalPlayer()->GetItemList();
    const auto asked = [&] {
        int n = 0;
        for (const SFakeRecord& r : m_Server.GetRecords()) n += r.m_Category == 11;
        return n;
    };
    ASSERT_NO_FATAL_FAILURE(TapWindow("mu_bag_throw"));
    FrameUntil([] { return false; }, 5);
    ASSERT_TRUE(FramesUntilTheServerReadAllSent()) << m_Log.GetString();
    EXPECT_EQ(asked(), 0);
    EXPECT_TRUE(SSDo("assert(MainUI.ChatLines[#MainUI.ChatLines]:find(BagTools.Hints.Drop, 1, true))")) << m_Log.GetString();

    ASSERT_TRUE(SSDo("SGetLocalPlayer():GetItemList():ReqThrow(5001)"));
    ASSERT_TRUE(FrameUntil([&] { return list.GetRestoreCnt() == 1; })) << m_Log.GetString();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {
        {"the herbs gone from the bag", "return SGetLocalPlayer():GetItemList():GetItemByPlace(1, 0)", "nil", nullptr},
        {"kept in the warehouse's first cell", "return SGetLocalPlayer():GetItemList():GetItemByPlace(2, 0):GetID()",
         "5001", nullptr},
        {"the restore list's entry", "return SGetLocalPlayer():GetItemList():GetRestoreItem(0):GetName(), "
                                     "SGetLocalPlayer():GetItemList():ReqGetRestoreItem(0), BagTools.Kept",
         "Healing herb,0,Healing herb x3", nullptr},
        {"past the list nothing", "return SGetLocalPlayer():GetItemList():GetRestoreItem(1), "
                                  "SGetLocalPlayer():GetItemList():ReqGetRestoreItem(1)", "nil,1", nullptr},
    });
    FrameUntil([] { return false; }, 5);
    ASSERT_NO_FATAL_FAILURE(TapWindow("mu_bag_throw"));
    ASSERT_TRUE(FrameUntil([&] { return list.GetRestoreCnt() == 0; })) << m_Log.GetString();
    znvtest::LuaCheckCases(L, {
        {"back in the bag's first free cell", "return SGetLocalPlayer():GetItemList():GetItemByPlace(1, 0):GetID(), "
                                              "SGetLocalPlayer():GetItemList():GetItemByPlace(1, 0):GetItemCount()",
         "5001,3", nullptr},
        {"the warehouse empty", "return SGetLocalPlayer():GetItemList():GetItemByPlace(2, 0)", "nil", nullptr},
        {"told", "return BagTools.Restores, BagTools.Restored, MainUI.ChatLines[#MainUI.ChatLines]",
         "1,Healing herb,Taken back: Healing herb", nullptr},
    });
    EXPECT_EQ(AnswersOnceThereAre(2), (std::vector<std::string>{"threw away item 5001, kept in warehouse cell 0",
                                                   "moved item 5001 from warehouse cell 0,0 to bag cell 0,0"}));
    EXPECT_EQ(asked(), 1);

    // With a stack of their kind in the bag the herbs given back go onto it, and the warehouse's
    // item goes.
    ASSERT_TRUE(SSDo("SGetLocalPlayer():GetItemList():ReqMoveItem(1, 0, 1, 3, 1)"));
    ASSERT_TRUE(FrameUntil([&] { return BagItem(5003) != nullptr; })) << m_Log.GetString();
    ASSERT_TRUE(SSDo("SGetLocalPlayer():GetItemList():ReqThrow(5001)"));
    ASSERT_TRUE(FrameUntil([&] { return list.GetRestoreCnt() == 1; })) << m_Log.GetString();
    FrameUntil([] { return false; }, 5);
    ASSERT_NO_FATAL_FAILURE(TapWindow("mu_bag_throw"));
    ASSERT_TRUE(FrameUntil([&] { return list.GetRestoreCnt() == 0; })) << m_Log.GetString();
    znvtest::LuaCheckCases(L, {
        {"onto the stack of their kind", "return SGetLocalPlayer():GetItemList():GetItemByPlace(1, 3):GetItemCount(), "
                                         "SGetLocalPlayer():GetItemList():GetItemByPlace(1, 0)", "3,nil", nullptr},
        {"the warehouse empty again", "return SGetLocalPlayer():GetItemList():GetItemByPlace(2, 0)", "nil", nullptr},
        {"told again", "return BagTools.Restores, MainUI.ChatLines[#MainUI.ChatLines]", "2,Taken back: Healing herb",
         nullptr},
    });
    EXPECT_EQ(AnswersOnceThereAre(5).back(), "moved item 5001 from warehouse cell 0,0 onto item 5003 in bag cell 3,0 (3)");
}

// The skills panel's Rise spends the point the level gain brought on the role's second skill: the
// server's answer has the skill list raise it and take the point. The first skill cannot rise for
// the point; at its top the second is not asked for again, and a request sent without the client's
// check is refused by the server.
TEST_F(ScenarioClientWithInterface, TheSkillsPanelsRiseRaisesTheSecondSkillWithTheLevelsPoint)
{
    ASSERT_NO_FATAL_FAILURE(EnterWithTheSkillsPanelAndTheLevelsPoint());
    const SNpcSkillList& skills = SGetLocalPlayerNpc()->GetSkillList();
    EXPECT_FALSE(skills.CanLevelUpSkill(kFakeSkillId)) << "the first skill is at its top";
    const uint32_t rise = SFakeGameServer::NameCrc("SkillLvUp");
    const auto asked = [&] {
        int n = 0;
        for (const SFakeRecord& r : m_Server.GetRecords())
            n += r.m_IsNamedCall && r.m_NameCrc == rise;
        return n;
    };
    FrameUntil([] { return false; }, 5);
    ASSERT_NO_FATAL_FAILURE(TapWindow("mu_skills_button"));
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.Panel == 'mu_skills' and SkillWindow.Shown)"); }))
        << m_Log.GetString();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {
        {"the panel before the rise", "local t = SkillWindow.Shown return t.Name, t.Lv, t.Max, t.Up, t.Points",
         "Rally,1,2,1,1", nullptr},
    });
    FrameUntil([] { return false; }, 5);
    ASSERT_NO_FATAL_FAILURE(TapWindow("mu_skills_rise"));
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(#SkillWindow.Raised == 1)"); })) << m_Log.GetString();
    ASSERT_NE(skills.FindSkill(kFakeRisingSkill), nullptr);
    EXPECT_EQ(skills.FindSkill(kFakeRisingSkill)->GetLevel(), 2);
    EXPECT_EQ(skills.GetSkillPoint(), 0);
    EXPECT_EQ(m_World.GetRisingSkillLevel(), kFakeRisingSkillTop);
    znvtest::LuaCheckCases(L, {
        {"the panel after the rise", "local t = SkillWindow.Shown return t.Lv, t.Up, t.Points, SkillWindow.Raised[1]",
         "2,0,0,4", nullptr},
        {"the tooltips' points", "return MainUI.SkillTip.Points", "0", nullptr},
        // The rise has the role's power told anew in the self panel, as the client reckons it.
        {"the power told anew with the rise",
         "return SkillWindow.PowerRetold, MainUI.Power == SGetLocalPlayer():GetCombatVal(), "
         "string.find(MainUI.StatusTip .. ',', '^Fatigue %d+, Power ' .. MainUI.Power .. ',') ~= nil",
         "1,true,true", nullptr},
        // Beside it the role's calling and sex, in the string table's words.
        {"the role's calling in the self panel",
         "return MainUI.Calling, string.find(MainUI.StatusTip, ', ' .. MainUI.Calling, 1, true) ~= nil, "
         "SGetLocalPlayer():GetProf(), SGetLocalPlayer():GetSex()",
         "Warrior (male),true,0,0", nullptr},
    });
    EXPECT_GT(SGetLocalPlayer()->GetCombatVal(), 0);
    EXPECT_EQ(AnswersOnceThereAre(1), (std::vector<std::string>{"raised skill 4 to level 2 for a skill point (0 left)"}));

    // At its top: the client asks no more.
    FrameUntil([] { return false; }, 5);
    ASSERT_NO_FATAL_FAILURE(TapWindow("mu_skills_rise"));
    FrameUntil([] { return false; }, 10);
    ASSERT_TRUE(FramesUntilTheServerReadAllSent()) << m_Log.GetString();
    EXPECT_EQ(asked(), 1);
    EXPECT_TRUE(SSDo("assert(SkillWindow.Rises == 2 and SkillWindow.Asked == 1)")) << m_Log.GetString();
    // The tap is answered all the same: the chat tells why nothing rose.
    znvtest::LuaCheckCases(L, {{"told at the top", "return MainUI.ChatLines[#MainUI.ChatLines]",
                                "Rally stands at its top level", nullptr}});
    // Sent without the check, the server refuses it and the skill stays.
    ASSERT_TRUE(SSDo("SGetLocalPlayer():GetNpc():GetSkillList():SendReqSkillLevelUp(4, 0)"));
    EXPECT_EQ(AnswersOnceThereAre(2).back(), "refused to raise skill 4 (0 skill point(s))");
    FrameUntil([] { return false; }, 10);
    EXPECT_EQ(skills.FindSkill(kFakeRisingSkill)->GetLevel(), 2);
}

// The charged skill of the third slot: the slot's press casts it on the role, and it gathers (its
// motion held at its wind-up) however long the finger stays; the lift lets it go through local
// control, whose cancel ends only a charged cast, and the blow plays out to the stand. Let go by the
// slot's own lift or by the world's release alike; with no charged cast running the cancel does
// nothing, and a plain cast goes on through it.
TEST_F(ScenarioClientWithInterface, TheChargedSkillsSlotGathersWhileHeldAndStrikesWhenLifted)
{
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartTouchRoutingAndInterface());
    SNpc* me = SGetLocalPlayerNpc();
    ASSERT_NE(me, nullptr);
    ASSERT_TRUE(FrameUntil([&] { return me->GetSkillList().GetUsingSkillId(0, kFakeChargedSkillCell) == kFakeChargedSkill; }))
        << m_Log.GetString();
    ASSERT_TRUE(SSDo("MainUI.RefreshSkillIds() assert(MainUI.SkillIds[3] == 5)")) << m_Log.GetString();
    ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
    const ZGUI::Rect r = wm.getWindow("mu_skill3")->getUnclippedOuterRect();
    const int x = int((r.d_left + r.d_right) / 2), y = int((r.d_top + r.d_bottom) / 2);
    const struct {
        const char* name;
        bool bySlot;
    } kCases[] = {{"lifted on its slot", true}, {"let go by the world's release", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(FrameUntil([&] { return me->GetDoing() == NPCDO_STAND; }));
        FrameUntil([] { return false; }, 10);
        ASSERT_TRUE(SSDo("MainUI.Charge = nil"));
        m_Ui->TouchDown(6, x, y);
        m_Ui->Update(0.05f);
        ASSERT_EQ(me->GetDoing(), NPCDO_SKILL) << m_Log.GetString();
        EXPECT_EQ(me->GetAction().GetCurCastSkillID(), kFakeChargedSkill);
        EXPECT_TRUE(me->GetAction().IsCastType1Skill());
        // Three seconds held: its motion unheld lasts one. The engine has told the end of its
        // animation (the recording facade plays none), and still the hold keeps the cast.
        FrameUntil([] { return false; }, 300);
        SNpcMover& mover = me->GetAction().GetMover();
        mover.OnActDone(mover.GetSerial());
        FrameUntil([] { return false; }, 5);
        ASSERT_EQ(me->GetDoing(), NPCDO_SKILL) << "the charge ended while the finger stayed";
        if (c.bySlot) {
            m_Ui->TouchClick(6, x, y);
            m_Ui->Update(0.05f);
            EXPECT_TRUE(SSDo("assert(MainUI.Charge.Held == true and MainUI.Charge.Released == 1)")) << m_Log.GetString();
        } else {
            // Carried off the slot onto the world and lifted there: the world's release ends it.
            for (int step = 1; step <= 4; ++step) {
                m_Ui->TouchMove(6, x, y - 60 * step, x, y - 60 * (step - 1));
                m_Ui->Update(0.05f);
            }
            m_Ui->TouchClick(6, x, y - 240);
            m_Ui->Update(0.05f);
        }
        // The blow after the hold: half a second of frames, then the stand.
        EXPECT_EQ(me->GetDoing(), NPCDO_SKILL);
        EXPECT_TRUE(FrameUntil([&] { return me->GetDoing() != NPCDO_SKILL; }, 150)) << "the lift did not let it go";
        EXPECT_EQ(me->GetDoing(), NPCDO_STAND);
    }
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {{"no charged cast to end", "return G_PlayerCtrl:CancelCurSkill()", "0", nullptr}});
    // A plain cast (the first slot's skill, cast at the ground ahead) goes on through the cancel.
    m_Graphic.m_HasPickHit = true;
    m_Graphic.m_PickHit = SPickResult{1, {3200, 3500, 0}, -1};
    ASSERT_TRUE(SSDo("assert(G_PlayerCtrl:ForceCastSkill(MainUI.SkillIds[1], 10, 10) == 1)")) << m_Log.GetString();
    m_Graphic.m_HasPickHit = false;
    ASSERT_EQ(me->GetDoing(), NPCDO_SKILL);
    EXPECT_EQ(me->GetAction().GetCurCastSkillID(), kFakeSkillId);
    znvtest::LuaCheckCases(L, {{"a plain cast is not ended", "return G_PlayerCtrl:CancelCurSkill()", "0", nullptr}});
    FrameUntil([] { return false; }, 5);
    EXPECT_EQ(me->GetDoing(), NPCDO_SKILL);
}

// The server's death of the role outside a fight: the Revive button shows, its tap asks the server,
// whose revive brings the role back where it fell with its whole life and takes the button away;
// a living role asks for no revive. The menu's Camp, fallen, tells the role to rise first.
TEST_F(ScenarioClientWithInterface, TheRoleFallenOutsideAFightComesBackByTheReviveButton)
{
    StartClient();
    Play({"await Dialg", "fall"});
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    // The role falls once the interface stands (the role talks to the Guide).
    ASSERT_TRUE(SSDo("SCallSvr('Dialg', 1)"));
    const char* fallen = "assert(MainUI.Death and UiKit.Win('mu_revive'):isVisible(false))";
    ASSERT_TRUE(FrameUntil([&] { return SSDo(fallen); })) << m_Log.GetString();
    SNpc* role = SGetLocalPlayerNpc();
    ASSERT_NE(role, nullptr);
    EXPECT_TRUE(role->IsDead());
    EXPECT_EQ(role->GetLife(), 0) << "the server's fall took the role's life";
    EXPECT_EQ(role->GetStatusList().GetCount(), 0) << "the role's fall laid a status on it";
    // The self panel's life bar shows the fall: empty, as the interface held it when the role fell.
    znvtest::LuaCheckCases(SGetClientScriptEnv()->GetLuaState(),
                           {{"the life bar of the fallen role",
                             "return MainUI.Death.Bar, tonumber(UiKit.Win('mu_self_life'):getProperty('CurrentProgress'))",
                             "0,0", nullptr}});
    const SLogicVectorBase where = role->GetPos();
    const uint32_t revive = SFakeGameServer::NameCrc("Revive");
    const auto asked = [&] {
        int n = 0;
        for (const SFakeRecord& r : m_Server.GetRecords())
            n += r.m_IsNamedCall && r.m_NameCrc == revive;
        return n;
    };
    FrameUntil([] { return false; }, 5);
    ASSERT_TRUE(FramesUntilTheServerReadAllSent()) << m_Log.GetString();
    EXPECT_EQ(asked(), 0);
    // The game menu's Camp while fallen walks nowhere and says why (it said there was no way).
    TapWindow("mu_menu_button");
    TapWindow("mu_menu_camp");
    FrameUntil([] { return false; }, 5);
    EXPECT_EQ(SGetClientPlayerCtrMgr()->IsAutoPathing(), 0);
    znvtest::LuaCheckCases(SGetClientScriptEnv()->GetLuaState(),
                           {{"the camp while fallen", "return MainUI.ChatLines[#MainUI.ChatLines]",
                             "The camp can wait until you are back on your feet", nullptr}});
    ASSERT_NO_FATAL_FAILURE(TapWindow("mu_revive"));
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.Death.Revived == 1)"); })) << m_Log.GetString();
    EXPECT_FALSE(role->IsDead());
    EXPECT_EQ(role->GetLife(), kFakeRoleLife);
    EXPECT_EQ(role->GetPos().x, where.x);
    EXPECT_EQ(role->GetPos().y, where.y);
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {
        {"the revive as the interface heard it", "return MainUI.Death.Asked, MainUI.Death.Life", "1,100", nullptr},
        {"the button gone", "return UiKit.Win('mu_revive'):isVisible(false)", "false", nullptr},
        {"the life bar full again", "return tonumber(UiKit.Win('mu_self_life'):getProperty('CurrentProgress'))", "1",
         nullptr},
    });
    EXPECT_TRUE(FrameUntil([&] { return m_Scenario->IsFinished(); })) << m_Log.GetString();
    EXPECT_FALSE(m_Scenario->HasFailed());
    ASSERT_TRUE(SSDo("G_PlayerCtrl:Revive()"));
    // The server reads the request on its own thread, as late as a busy machine lets it.
    EXPECT_TRUE(FrameUntil([&] { return asked() >= 1; })) << m_Log.GetString();
    FrameUntil([] { return false; }, 10);
    ASSERT_TRUE(FramesUntilTheServerReadAllSent()) << m_Log.GetString();
    EXPECT_EQ(asked(), 1);
}

// The game menu's Camp walks the role by the auto-path to the meadow's camp, the revive point of
// the map named so, and the walk's goal is that point as its row gives it, one unit over the
// ground (a goal below height 1 is refused: the revive rows at height 0 left the walk unstarted).
// A fight holds the role where it stands, and the glade and its hollow have no camp to walk to.
TEST_F(ScenarioClientWithInterface, TheMenusCampWalksTheRoleToTheCampOfItsMap)
{
    AnswerTravelAndInstances();
    m_Graphic.m_Navigation = &m_Ground;
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    ASSERT_TRUE(SSDo("G_PlayerCtrl:ReqSwitchScene('meadow')")) << m_Log.GetString();
    SNpc* me = SGetLocalPlayerNpc();
    ASSERT_NE(me, nullptr);
    SClientPlayerCtrMgr* ctr = SGetClientPlayerCtrMgr();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const auto camp = [&] {
        FrameUntil([] { return false; }, 5);
        TapWindow("mu_menu_button");
        TapWindow("mu_menu_camp");
    };
    const char* const told = "return MainUI.Camp.Map, MainUI.Camp.Id, MainUI.Camp.Started, MainUI.ChatLines[#MainUI.ChatLines]";

    ASSERT_TRUE(SSDo("MainUI.InFight = true"));
    camp();
    znvtest::LuaCheckCases(L, {{"no walk in a fight", "return MainUI.Camp, MainUI.ChatLines[#MainUI.ChatLines]",
                                "nil,The camp can wait until the fight is over", nullptr}});
    EXPECT_EQ(ctr->IsAutoPathing(), 0);
    ASSERT_TRUE(SSDo("MainUI.InFight = nil"));

    camp();
    znvtest::LuaCheckCases(L, {{"the walk to the camp", told, "1,1,1,On the way to the camp", nullptr},
                               {"the menu closed", "return UiKit.Win('mu_menu'):isVisible(false)", "false", nullptr}});
    EXPECT_EQ(ctr->IsAutoPathing(), 1);
    ASSERT_TRUE(FrameUntil([&] { return ctr->IsAutoPathing() == 0; })) << me->GetPos().x << "," << me->GetPos().y;
    const int64_t dx = int64_t(me->GetPos().x) - 3500, dy = int64_t(me->GetPos().y) - 3150;
    EXPECT_LT(dx * dx + dy * dy, 48 * 48) << "at the camp: " << me->GetPos().x << "," << me->GetPos().y;
    EXPECT_EQ(ctr->GetCurAutoPathDestX(), 3500);
    EXPECT_EQ(ctr->GetCurAutoPathDestY(), 3150);
    EXPECT_EQ(ctr->GetCurAutoPathDestZ(), 1) << "one unit over the ground";
    // Camp again there: the role stands at the camp, and is told so (it was told there was no way).
    camp();
    znvtest::LuaCheckCases(L, {{"at the camp already", told, "1,1,0,You are at the camp", nullptr}});
    EXPECT_EQ(ctr->IsAutoPathing(), 0);

    ASSERT_NO_FATAL_FAILURE(TravelTo(2));
    camp();
    znvtest::LuaCheckCases(L, {{"no camp on the glade", told, "2,0,0,No camp on this map", nullptr}});
    EXPECT_EQ(ctr->IsAutoPathing(), 0);

    // Nor in its hollow, entered by the map's tap and the offer's Accept: the menu's Camp says so.
    ASSERT_TRUE(SSDo(SSampleLua("./scripts/s2crpc.lua").c_str())) << m_Log.GetString();
    TapWindow("mu_map_path");
    ASSERT_TRUE(FrameUntil([] { return SSDo("assert(MainUI.Instance.OfferOpen == true)"); })) << m_Log.GetString();
    TapWindow("mu_dialog_yes");
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.Instance.Entered == true)"); })) << m_Log.GetString();
    FrameUntil([] { return false; }, 20);
    ASSERT_TRUE(SSDo("MainUI.Camp = nil MainUI.AddChat('into the hollow')")) << m_Log.GetString();
    camp();
    znvtest::LuaCheckCases(L, {{"no camp in the hollow", told, "2,0,0,No camp on this map", nullptr}});
    EXPECT_EQ(ctr->IsAutoPathing(), 0);
}

// On the game menu's Camp walk, a walk whose goal the game gives, the first skill aimed by its slot
// is cast by a tap at the ground beside the way: the cast goes over the walk (its motion on the
// upper body, mode 2, while the legs walk on toward the camp), and once the engine tells its motion
// ended the role walks on along the path to the camp, where the walk ends. The cast neither ends
// the walk nor leaves the role standing halfway, however long the walk still is.
TEST_F(ScenarioClientWithInterface, ACastOnTheWayToTheCampGoesOverTheWalkAndTheWalkGoesOnToTheCamp)
{
    AnswerTravelAndInstances();
    m_Graphic.m_Navigation = &m_Ground;
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartTouchRoutingAndInterface());
    ASSERT_TRUE(FrameUntil([] { return SGetClientScene().GetMapName() == "meadow"; })) << m_Log.GetString();
    ASSERT_TRUE(SSDo("G_PlayerCtrl:ReqSwitchScene('meadow')")) << m_Log.GetString();
    SNpc* me = SGetLocalPlayerNpc();
    ASSERT_NE(me, nullptr);
    // Far west of the camp (3500,3150).
    me->ChgPos(SLogicVectorBase{2000, 3150, 0}, 0, 1);
    SClientPlayerCtrMgr* ctr = SGetClientPlayerCtrMgr();
    FrameUntil([] { return false; }, 5);
    TapWindow("mu_menu_button");
    TapWindow("mu_menu_camp");
    ASSERT_EQ(ctr->IsAutoPathing(), 1) << m_Log.GetString();
    ASSERT_TRUE(FrameUntil([&] { return me->GetDoing() == NPCDO_RUN; })) << me->GetDoing();
    TapWindow("mu_skill1");
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {{"the slot aims its skill", "return Ctrl.Aiming == MainUI.SkillIds[1]", "true", nullptr}});
    const size_t tapped = m_Calls.size();
    m_Graphic.m_HasPickHit = true;
    m_Graphic.m_PickHit = SPickResult{1, {me->GetPos().x + 150, me->GetPos().y + 150, 0}, -1};
    m_Ui->TouchDown(6, 700, 500);
    for (int i = 0; i < 3; ++i) m_Ui->Update(0.05f);
    m_Ui->TouchClick(6, 700, 500);
    m_Ui->Update(0.05f);
    m_Graphic.m_HasPickHit = false;
    znvtest::LuaCheckCases(L, {{"cast at the tapped point", "return Ctrl.Cast, Ctrl.Aiming", "1,nil", nullptr}});
    ASSERT_EQ(me->GetDoing(), NPCDO_SKILL);
    EXPECT_EQ(me->GetAction().GetCurCastSkillID(), kFakeSkillId);
    const std::string node = std::to_string(me->GetRepresent().GetNodeId());
    const auto played = [&](const std::string& head) {
        return std::any_of(m_Calls.begin() + static_cast<std::ptrdiff_t>(tapped), m_Calls.end(),
                           [&](const std::string& c) { return c.compare(0, head.size(), head) == 0; });
    };
    // The cast's action over the walk (the part mode after its name).
    EXPECT_TRUE(played("PlaySceneNodeAction(" + node + ",cast,2,"));
    // The cast turns the role with its own turn: its upper body turns to the aim over a short
    // blend (part 1, yaw only) while the legs keep to the way.
    const auto upperTurns = [&] {
        const std::string head = "ChangeSceneNodeActionRotation(" + node + ",";
        const std::string tail = ",60,1,2)";
        return std::count_if(m_Calls.begin() + static_cast<std::ptrdiff_t>(tapped), m_Calls.end(),
                             [&](const std::string& c) {
                                 return c.compare(0, head.size(), head) == 0 && c.size() > tail.size() &&
                                        c.compare(c.size() - tail.size(), tail.size(), tail) == 0;
                             });
    };
    EXPECT_GE(upperTurns(), 1) << "the cast's turn to its aim";
    // The legs walk on while the cast goes.
    const int32_t castFromX = me->GetPos().x;
    FrameUntil([] { return false; }, 20);
    ASSERT_EQ(me->GetDoing(), NPCDO_SKILL);
    EXPECT_GT(me->GetPos().x, castFromX + 50);
    EXPECT_GE(upperTurns(), 2) << "the walk's turns along its way go through the cast's turn";
    EXPECT_EQ(ctr->IsAutoPathing(), 1);
    // The engine tells the end of the cast's action; the cast ends with its motion's last frame,
    // and the walk goes on, still to the camp.
    SNpcMover& mover = me->GetAction().GetMover();
    mover.OnActDone(mover.GetSerial());
    ASSERT_TRUE(FrameUntil([&] { return me->GetDoing() != NPCDO_SKILL; }, 300));
    EXPECT_EQ(me->GetDoing(), NPCDO_RUN);
    EXPECT_EQ(ctr->IsAutoPathing(), 1);
    EXPECT_LT(me->GetPos().x, 3300) << "the cast lasted to about the camp";
    // Its action stopped on the walking legs: where the engine blends the upper body back.
    EXPECT_TRUE(played("StopSceneNodeAction(" + node + ",cast,"));
    ASSERT_TRUE(FrameUntil([&] { return ctr->IsAutoPathing() == 0; })) << me->GetPos().x << "," << me->GetPos().y;
    const int64_t dx = int64_t(me->GetPos().x) - 3500, dy = int64_t(me->GetPos().y) - 3150;
    EXPECT_LT(dx * dx + dy * dy, 48 * 48) << "at the camp: " << me->GetPos().x << "," << me->GetPos().y;
    EXPECT_EQ(me->GetDoing(), NPCDO_STAND);
}

// The server asks for the player's input of the bell's key: the Ring button shows, and its taps go
// to the server as that input, but at most one an interval (a tap sooner is lost, as is one before
// the first interval passed); at the last ring the server ends the input and the button goes.
TEST_F(ScenarioClientWithInterface, TheBellsRingButtonSendsItsKeyAtMostOnceAnIntervalUntilTheServerEndsIt)
{
    StartClient();
    Play({"await Dialg", "ring"});
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    // The server's script calls as the sample maps them.
    ASSERT_TRUE(SSDo(SSampleLua("./scripts/s2crpc.lua").c_str())) << m_Log.GetString();
    ASSERT_TRUE(SSDo("SCallSvr('Dialg', 1)"));
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.Ring and UiKit.Win('mu_ring'):isVisible(false))"); }))
        << m_Log.GetString();
    const uint32_t input = SFakeGameServer::NameCrc("ReqSpecialInput");
    const auto rings = [&] {
        int n = 0;
        for (const SFakeRecord& r : m_Server.GetRecords())
            n += r.m_IsNamedCall && r.m_NameCrc == input && r.m_Args == std::vector<std::string>{"i:5"};
        return n;
    };
    const auto rest = [&](int ms) { FrameUntil([] { return false; }, ms / 10); };
    // (the wait for the interval on the test clock, then the number of rings the server has had)
    const struct {
        int restMs;
        int heard;
    } taps[] = {{0, 0}, {kFakeBellIntervalMs + 10, 1}, {0, 1}, {kFakeBellIntervalMs - 100, 1}, {110, 2}};
    // The server reads a ring on its own thread: wait for it on the real clock, with no frame, so
    // the test clock that decides the intervals stands still meanwhile.
    const auto heardOnce = [&](int n) {
        for (int i = 0; i < 5000 && rings() < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return rings();
    };
    for (const auto& t : taps) {
        rest(t.restMs);
        ASSERT_NO_FATAL_FAILURE(TapWindow("mu_ring"));
        rest(30);
        EXPECT_EQ(heardOnce(t.heard), t.heard) << "after a rest of " << t.restMs << " ms";
    }
    rest(kFakeBellIntervalMs + 10);
    ASSERT_NO_FATAL_FAILURE(TapWindow("mu_ring"));
    ASSERT_TRUE(FrameUntil([&] { return m_Scenario->IsFinished(); })) << m_Log.GetString();
    EXPECT_FALSE(m_Scenario->HasFailed());
    // The task handed in after the end is told last.
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.Ring.Ended == 1 and MainUI.TasksDone[6])"); }))
        << m_Log.GetString();
    EXPECT_EQ(rings(), kFakeBellRings);
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {
        {"the taps and the end",
         "local lines = MainUI.ChatLines return MainUI.Ring.Key, MainUI.Ring.Taps, lines[#lines - 1], lines[#lines]",
         "5,6,The bell falls silent,The bell's peal handed in: 1 of 2 left today", nullptr},
        {"the button gone", "return UiKit.Win('mu_ring'):isVisible(false)", "false", nullptr},
    });
    // The input ended, a tap of the key asks nothing more.
    rest(kFakeBellIntervalMs + 10);
    ASSERT_TRUE(SSDo("G_PlayerCtrl:UserInput(5)"));
    rest(30);
    EXPECT_EQ(rings(), kFakeBellRings);
}

// The bell's first ring reaches the Lookout at his post by the gate: his AI runs him after the
// ringer, and once he stands by him (or gave up) back to the revive point of his post, where he
// turns to look down the path again; each atom operation's end comes to his script. A ring while
// he is off his post calls him no more.
TEST_F(ScenarioClientWithInterface, TheBellsRingCallsTheLookoutAfterTheRingerAndBackToHisPost)
{
    StartClient();
    Play({"gate", "await Dialg", "ring"});
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    ASSERT_TRUE(SSDo(SSampleLua("./scripts/s2crpc.lua").c_str())) << m_Log.GetString();
    SNpc* lookout = nullptr;
    ASSERT_TRUE(FrameUntil([&] { return (lookout = SGetNpcSet()->FindNpcByID(kFakeLookoutId)) != nullptr; }))
        << m_Log.GetString();
    // The role rings from 700 units east of the post, along the path he watches: near enough to be
    // caught up with before the chase's time runs out.
    SNpc* me = SGetLocalPlayerNpc();
    me->ChgPos(SLogicVectorBase{kFakeGateX + 700, kFakeGateY, 0}, 0, 1);
    ASSERT_TRUE(SSDo("SCallSvr('Dialg', 1)"));
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.Ring and UiKit.Win('mu_ring'):isVisible(false))"); }))
        << m_Log.GetString();
    ASSERT_NO_FATAL_FAILURE(TapWindow("mu_ring"));
    ASSERT_TRUE(FrameUntil([&] { return lookout->GetAI().GetState() == 1; }, 300)) << m_Log.GetString();
    // Off his post and running: a second call is not heard.
    ASSERT_TRUE(FrameUntil([&] { return lookout->GetPos().x > kFakeGateX + 100; }, 1000)) << m_Log.GetString();
    ASSERT_TRUE(SSDo("SGetLocalPlayer():GetNpc():SendInterActEvent(NpcSet:FindNpcByID(1006), 2)"));
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(NpcAi.Watch.Rounds == 1)"); }, 3000))
        << lookout->GetPos().x << "," << lookout->GetPos().y << " " << m_Log.GetString();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {
        {"who heard the ring", "return MainUI.Ring.Heard, NpcAi.Watch.Calls", "Lookout,1", nullptr},
        {"the chase caught up, then back and turned",
         "local w = NpcAi.Watch return w.Caught, w.Back, w.Turned, w.ChasedTo >= 300", "1,1,1,true", nullptr},
        {"at his post again", "return NpcAi.Watch.Home <= 20, NpcSet:FindNpcByID(1006):GetAICtrl():IsAtomOpRunning()",
         "true,0", nullptr},
    });
    EXPECT_LE(std::min<int>(lookout->GetDir(), 65536 - lookout->GetDir()), 364) << lookout->GetDir();
    EXPECT_EQ(lookout->GetAI().GetState(), 0);
}

// A timed task's row in the tracker tells its time as the server's timer has it: the seconds left
// of the limit its description gives while the timer runs (never below 0, ticking once a second),
// that it was met in time or failed; a task without a timer keeps its plain row. Once no timer runs
// the tracker's clock stops.
TEST_F(ScenarioClientWithInterface, ATimedTasksRowTellsTheTimeLeftUntilTheServersTimerEnds)
{
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    ASSERT_TRUE(m_Server.SendRecord(SFakeTaskAdded(kFakeBellTask)));
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.TaskTree():findFirstItemWithID(6))"); })) << m_Log.GetString();
    // (the timer's value the server sends, the row's text before its seconds, the seconds left, -1 for
    // any within the limit, -2 for a row without seconds, and whether the clock then runs)
    const struct {
        int32_t timer;
        const char* shown;
        int left;
        bool running;
    } cases[] = {{-3, "Task 6", -2, false},
                 {0, "Task 6: Ring the bell, ", -1, true},
                 {70, "Task 6: Ring the bell, ", 0, true},
                 {-2, "Task 6: in time", -2, false},
                 {-1, "Task 6: too late", -2, false}};
    ZGUI::Window* panel = ZGUI::WindowManager::getSingleton().getWindow("mu_task");
    for (const auto& c : cases) {
        ASSERT_TRUE(m_Server.SendRecord(SFakeTaskTimer(kFakeBellTask, 0, c.timer)));
        std::string check = "local r = MainUI.TaskTree():findFirstItemWithID(6) local t = r and r:getText():c_str() or '' ";
        if (c.left == -2)
            check += std::string("assert(t == '") + c.shown + "', t)";
        else
            check += std::string("local n = tonumber(t:match('^") + c.shown + "(%d+) s$')) assert(n and n >= 0 and n <= 60" +
                     (c.left >= 0 ? " and n == " + std::to_string(c.left) : std::string()) + ", t)";
        const auto shown = [&] { return SSDo(check.c_str()); };
        // A task that had no timer yet comes with its plain row: the first case holds at once.
        EXPECT_TRUE(FrameUntil(shown)) << c.timer << ": " << m_Log.GetString();
        if (c.running) {
            ASSERT_TRUE(SSDo("TICKS = MainUI.TaskTimes[6].Ticks"));
            EXPECT_TRUE(FrameUntil([&] {
                m_Ui->Update(0.05f);
                return SSDo("assert(MainUI.TaskTimes[6].Ticks > TICKS)");
            }, 400))
                << c.timer << ": the clock did not tick";
            EXPECT_TRUE(panel->isTimerPresent(1));
        } else if (c.timer != -3) {
            EXPECT_TRUE(FrameUntil([&] {
                m_Ui->Update(0.05f);
                return !panel->isTimerPresent(1);
            }, 400)) << c.timer << ": the clock runs on";
        }
        EXPECT_TRUE(shown()) << c.timer << ": " << m_Log.GetString();
    }
    // A dialogue's close fills the tree anew: the row keeps telling the time.
    ASSERT_TRUE(SSDo("REFILLS = MainUI.TaskRows.Refills"));
    ASSERT_TRUE(m_Server.SendRecord(SFakeCloseDialog()));
    EXPECT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.TaskRows.Refills > REFILLS)"); })) << m_Log.GetString();
    EXPECT_TRUE(SSDo("assert(MainUI.TaskTree():findFirstItemWithID(6):getText():c_str() == 'Task 6: too late')"))
        << m_Log.GetString();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {{"what the row told", "local t = MainUI.TaskTimes[6] return t.Started, t.Limit, t.Met, t.Failed",
                                "1,60,1,1", nullptr}});
    // Handed in, its row goes with it, and the chat tells how often it may be done again today (two
    // times a day, done once).
    ASSERT_TRUE(m_Server.SendRecord(SFakeTaskRemoved(kFakeBellTask, kFakeTaskHandedIn, 1)));
    EXPECT_TRUE(FrameUntil([&] { return SSDo("assert(not MainUI.TaskHeld(6) and MainUI.TaskTree():findFirstItemWithID(6) == nil)"); }))
        << m_Log.GetString();
    znvtest::LuaCheckCases(L, {{"told handed in", "local t = MainUI.TasksDone[6] return t.Max, t.Left, t.Text",
                                "2,1,The bell's peal handed in: 1 of 2 left today", nullptr}});
}

// The smithy's panel turns by Bench to the herbalist's bench, a life-skill shop: opened as one, its
// recipe tells the life skill it asks and the role's standing in it, and its Craft is refused by the
// client while the role lacks the skill, nothing sent; the smithy's recipe stays as it showed it.
TEST_F(ScenarioClientWithInterface, TheHerbalistsBenchAsksALifeSkillTheRoleMustHave)
{
    m_World.PutItem(Herbs(3));
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_Ui->ExecuteScriptString("dofile('./scripts/ui/crafting.lua')");
    TapWindow("mu_craft_button");
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(Crafting.Opened == 1)"); })) << m_Log.GetString();
    TapWindow("mu_craft_bench");
    // The panel hears the bench open as a life-skill shop, not as a smithy.
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(Crafting.LifeOpened == 1 and Crafting.Opened == 1)"); }))
        << m_Log.GetString();
    TapWindow("mu_craft_make");
    const std::string skill = std::to_string(kSampleHerbalismSkill);
    const std::string recipe = "Dry three healing herbs into one that keeps,Healing herb x3 make Healing herb,"
                               "Cost: 5 money, 1 fatigue,Life skill " + skill + " at 1: not learnt, +2";
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {
        {"the bench shown", "return Crafting.LifeShopName, UiKit.Win('mu_craft'):isVisible()", "Herbalist's bench,true",
         nullptr},
        {"its recipe with its life skill", "return (Crafting.LifeText:gsub('\\n', ','))", recipe.c_str(), nullptr},
        {"its Craft refused for the skill", "return table.concat(Crafting.LifeRefused, ','), #Crafting.Refused", "4,0",
         nullptr},
        {"the refusal told", "return MainUI.ChatLines[#MainUI.ChatLines]",
         "You have not learnt the life skill this recipe asks", nullptr},
        {"the smithy's recipes kept apart", "return Crafting.ShopName, Crafting.Rules", "Smithy,2", nullptr},
    });
    auto* label = dynamic_cast<ZGUI::SLable*>(ZGUI::WindowManager::getSingleton().getWindow("mu_craft_text"));
    ASSERT_TRUE(label && label->GetLayout());
    EXPECT_LE(label->GetLayout()->GetContentRect(true).h, label->getUnclippedInnerRect().getHeight())
        << "the recipe's life skill line reaches below its label";
    for (const SFakeRecord& r : m_Server.GetRecords())
        EXPECT_FALSE(r.m_IsNamedCall && r.m_NameCrc == SFakeGameServer::NameCrc(kFakeCraftCall)) << "a request sent";
    // Bench again turns back to the smithy.
    TapWindow("mu_craft_bench");
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(Crafting.Opened == 2 and Crafting.LifeOpened == 1)"); }))
        << m_Log.GetString();
}

// The task tracker follows the tasks however they come and go, not only as a dialogue closes: the
// camp fire's task the VIP card brings (tapped through the mail's assistant and the market), then
// the server's list sent again without the Guide's task, and with it once more; a task picked in
// the tree is picked again when its task comes back.
TEST_F(ScenarioClientWithInterface, TheTaskTrackerFollowsTasksTheVipCardAndTheServersListBring)
{
    AnswerThroughOwned<SFakeMarket>();
    m_World.AddTask(1);
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_Ui->ExecuteScriptString("dofile('./scripts/ui/mail_box.lua')\ndofile('./scripts/ui/market.lua')");
    const auto tracked = [&](const char* ids) {
        return SSDo((std::string("assert(table.concat(MainUI.Tasks or {}, ',') == '") + ids +
                     "' and MainUI.TaskBranch:getItemCount() == #MainUI.Tasks)")
                        .c_str());
    };
    ASSERT_TRUE(FrameUntil([&] { return tracked("1"); })) << "the task held at entry; " << m_Log.GetString();
    ASSERT_TRUE(SSDo("MainUI.TaskFold.Picked = 1")) << m_Log.GetString();

    TapIntoTheMarket();
    TapWindow("mu_market_vip");
    ASSERT_TRUE(FrameUntil([&] { return SGetLocalPlayer()->GetTask().IsTaskProc(kFakeVCardTask); })) << m_Log.GetString();
    // The server's records cross a socket: as many frames as a busy machine needs.
    EXPECT_TRUE(FrameUntil([&] { return tracked("1,3"); })) << m_Log.GetString();
    EXPECT_TRUE(SSDo("assert(MainUI.TaskTree():findFirstItemWithID(3) ~= nil)")) << m_Log.GetString();

    struct Case {
        std::vector<uint32_t> sent;
        const char* shown;
        int picked;
    };
    const Case cases[] = {{{kFakeVCardTask}, "3", 0}, {{1, kFakeVCardTask}, "1,3", 1}};
    for (const Case& c : cases) {
        ASSERT_TRUE(m_Server.SendRecord(SFakeTaskSync(c.sent)));
        EXPECT_TRUE(FrameUntil([&] { return tracked(c.shown); })) << c.shown << "; " << m_Log.GetString();
        const std::string selected = "local s = MainUI.TaskTree():getFirstSelectedItem() assert((s and s:getID() or 0) == " +
                                     std::to_string(c.picked) + ")";
        EXPECT_TRUE(SSDo(selected.c_str())) << c.shown << "; " << m_Log.GetString();
    }
}

// The tracker's Share offers the task the tracker tells of to the role's team: without a team it
// sends nothing and the chat says why; in the Guide's team the server hears the task and the team,
// and the Guide's say on it (the task dialogue's say of his template) comes into the chat. A say
// of no character comes without a name.
TEST_F(ScenarioClientWithInterface, TheTrackersShareOffersTheTaskToTheTeamAndTheGuideSaysSo)
{
    AnswerThroughOwned<SFakeSocial>();
    m_World.AddTask(kFakeTaskId);
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.TaskHeld(1))"); }))
        << m_Log.GetString();
    const uint32_t shareCall = SFakeGameServer::NameCrc(kFakeShareCall);
    const auto shares = [&] {
        std::vector<std::vector<std::string>> out;
        for (const SFakeRecord& r : m_Server.GetRecords())
            if (r.m_IsNamedCall && r.m_NameCrc == shareCall)
                out.push_back(r.m_Args);
        return out;
    };
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    TapWindow("mu_task_share");
    FrameUntil([] { return false; }, 10);
    ASSERT_TRUE(FramesUntilTheServerReadAllSent()) << m_Log.GetString();
    EXPECT_TRUE(shares().empty()) << "a share sent without a team";
    znvtest::LuaCheckCases(L, {{"no team to share with", "return MainUI.TaskShared, MainUI.ChatLines[#MainUI.ChatLines]",
                                "nil,You are in no team to share a task with", nullptr}});

    // The Guide's invitation at the entry answered: his team forms.
    ASSERT_TRUE(SSDo("SGetLocalPlayer():GetComInviter():ReqRespons(1, 1001, 1)"));
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.Team.Id == 7)"); })) << m_Log.GetString();
    TapWindow("mu_task_share");
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.TaskSay)"); })) << m_Log.GetString();
    EXPECT_EQ(shares(), (std::vector<std::vector<std::string>>{{"u:1", "u:7"}}));
    znvtest::LuaCheckCases(L, {
        {"the task shared with the team", "return MainUI.TaskShared.Id, MainUI.TaskShared.Team", "1,7", nullptr},
        {"the Guide's say", "return MainUI.TaskSay.Speaker, MainUI.TaskSay.Who, MainUI.ChatLines[#MainUI.ChatLines]",
         "5,Guide,Guide: I will tell the others of your task.", nullptr},
    });
    // The says the task dialogue brings, as the chat tells them.
    const struct {
        uint16_t speaker;
        const char* text;
        const char* told;
    } says[] = {{kFakeGuideTemplate, "Well met", "Guide: Well met"}, {0, "The wind turns", "The wind turns"}};
    for (const auto& say : says) {
        ASSERT_TRUE(m_Server.SendRecord(SFakeTaskSay(say.speaker, say.text)));
        const std::string told = std::string("assert(MainUI.ChatLines[#MainUI.ChatLines] == '") + say.told + "')";
        EXPECT_TRUE(FrameUntil([&] { return SSDo(told.c_str()); })) << say.told << "; " << m_Log.GetString();
    }
}

// The camp fire is an activity the server switches: switched on, the task module recommends it and
// shows the recommended tasks' entry, the Goals button, pointed out as the first entry shown; its
// tap lists the camp fire in the chat by name, short description and level; switched off, the
// entry goes.
TEST_F(ScenarioClientWithInterface, TheGoalsButtonListsTheActivityTheServerSwitchesOnUntilItIsOff)
{
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    ZGUI::Window* button = ZGUI::WindowManager::getSingleton().getWindow("mu_app_tasks");
    ASSERT_NE(button, nullptr);
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    // (the flag the server sends, whether the entry then shows, the events so far: entries shown
    // and hidden, the one pointed out)
    const struct {
        uint8_t enabled;
        bool shown;
        const char* events;
    } cases[] = {{0, false, "0,0,nil,nil"}, {1, true, "1,0,7,true"}, {1, true, "1,0,7,true"}, {0, false, "1,1,7,nil"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(m_Server.SendRecord(SFakeActivitySwitch(kFakeCampFireActivity, c.enabled)));
        // The switch and a chat line behind it: once the line is in, the switch was handled.
        ASSERT_TRUE(SSDo("MainUI.ChatLines = {}"));
        ASSERT_TRUE(m_Server.SendRecord(SFakeChatLine("Guide", 0, "switched")));
        ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(#MainUI.ChatLines > 0)"); })) << m_Log.GetString();
        EXPECT_EQ(button->isVisible(), c.shown) << int(c.enabled);
        znvtest::LuaCheckCases(L, {{"the entries' events", "return MainUI.Apps.Adds, MainUI.Apps.Rmvs, MainUI.Apps.Guided, MainUI.Apps.On[3]",
                                    c.events, nullptr}});
        if (!c.shown)
            continue;
        TapWindow("mu_app_tasks");
        EXPECT_TRUE(SSDo("assert(table.concat(MainUI.Recommended, ',') == '3')")) << m_Log.GetString();
        const std::string told = "local l = MainUI.ChatLines[#MainUI.ChatLines] assert(l == 'Recommended: Camp fire, Sit by "
                                 "the camp fire at dusk (level ' .. SGetLocalPlayer():GetNpc():GetLevel() .. ')', l)";
        EXPECT_TRUE(SSDo(told.c_str())) << m_Log.GetString();
    }
}

// A task new to the role chimes with the sound configured as audio 1, played at the role; a task
// the server's list brings is not new to it and stays silent.
TEST_F(ScenarioClientWithInterface, ATaskNewToTheRoleChimesWithTheSoundConfiguredForIt)
{
    unittest::RecordingAudio audio;
    m_World.AddTask(1);
    StartClient(&audio);
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    ASSERT_TRUE(FrameUntil([&] { return SSDo("MainUI.RefreshTasks() assert(MainUI.TaskAt(1))"); })) << m_Log.GetString();
    const auto chimes = [&] {
        return std::count_if(audio.m_Log.begin(), audio.m_Log.end(),
                             [](const std::string& c) { return c.find("audio/task.ogg") != std::string::npos; });
    };
    EXPECT_EQ(chimes(), 0) << "the task held at entry";
    struct Case {
        const char* what;
        SFakeBytes record;
        uint32_t task;
        long chimes;
    };
    const Case cases[] = {
        {"a task in the server's list", SFakeTaskSync({1, 4}), 4, 0},
        {"a task added", SFakeTaskAdded(3), 3, 1},
    };
    for (const Case& c : cases) {
        const long before = chimes();
        ASSERT_TRUE(m_Server.SendRecord(c.record));
        const std::string held = "assert(MainUI.TaskAt(" + std::to_string(c.task) + "))";
        ASSERT_TRUE(FrameUntil([&] { return SSDo(held.c_str()); })) << c.what << "; " << m_Log.GetString();
        EXPECT_EQ(chimes() - before, c.chimes) << c.what;
    }
    const int32_t node = SGetLocalPlayerNpc()->GetRepresent().GetNodeId();
    EXPECT_NE(std::find(audio.m_Log.begin(), audio.m_Log.end(),
                        unittest::Call("PlayNodeSound", "audio/task.ogg", 1.0f, false, node, 1, 0u)),
              audio.m_Log.end())
        << "the chime at the role's node " << node;
    EXPECT_TRUE(SSDo("assert(MainUI.TaskChimes == 1)")) << m_Log.GetString();
}

// The Guide's errand by finger taps on the tracker's text: the first walks the role to the giver of
// the task it tells of, the Guide, who offers the errand when talked to; put off by Later, it is
// taken by the next tap, a walk that receives it at his side with no talk; taken, it is picked and
// its text tells its talk; the next tap walks the role to the Herbalist, whose talk the server
// counts; the counted talk finishes the errand and walks the role back to the Guide by itself,
// whose reward is offered and taken by the dialogue's Accept: the errand leaves the list done once.
TEST_F(ScenarioClientWithInterface, TheGuidesErrandIsTakenDoneAndHandedInByTapsOnTheTrackersText)
{
    m_World.AddTask(1);
    m_Graphic.m_Navigation = &m_Ground;
    StartClient();
    Play({"npc", "offer", "tell", "handin"});
    Enter();
    // The dialogues shown by the interface's own table, not the recorder's.
    ASSERT_TRUE(SSDo("DiagEnv = nil")) << m_Log.GetString();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_Ui->ExecuteScriptString("dofile('./scripts/ui/head_info.lua')\n");
    ASSERT_TRUE(SSDo("G_PlayerCtrl:ReqSwitchScene('meadow')")) << m_Log.GetString();
    ASSERT_TRUE(FrameUntil([&] { return Said("scenario: step 2 waiting for Dialg"); })) << m_Log.GetString();
    ASSERT_TRUE(FrameUntil([&] { return SSDo("MainUI.RefreshTasks() assert(MainUI.TaskAt(1))"); })) << m_Log.GetString();
    const int32_t money = m_World.GetMoney();
    const auto calls = [&](const char* name) {
        std::vector<std::vector<std::string>> out;
        for (const SFakeRecord& r : m_Server.GetRecords())
            if (r.m_IsNamedCall && r.m_NameCrc == SFakeGameServer::NameCrc(name))
                out.push_back(r.m_Args);
        return out;
    };
    const auto rested = [&] { FrameUntil([] { return false; }, 20); };

    rested();
    TapWindow("mu_task_text2");
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(UiKit.Win('mu_dialog'):isVisible() and MainUI.Dialog.Id == 5)"); }))
        << m_Log.GetString();
    EXPECT_EQ(calls("Dialg"), (std::vector<std::vector<std::string>>{{"u:1001"}})) << "the walk ended in a talk";
    rested();
    TapWindow("mu_dialog_no");
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.TaskPutOff == 5 and not UiKit.Win('mu_dialog'):isVisible())"); }))
        << m_Log.GetString();
    EXPECT_TRUE(calls("ReqRcvT").empty()) << "put off";
    FrameUntil([&] { return !calls("CancelRcv").empty(); });
    EXPECT_EQ(calls("CancelRcv"), (std::vector<std::vector<std::string>>{{"u:5"}})) << "the server told of the put-off";
    rested();
    TapWindow("mu_task_text2");
    ASSERT_TRUE(FrameUntil([&] {
        return SGetNpcSet()->FindNpcByID(kFakeHerbalistId) != nullptr && SSDo("assert(MainUI.TaskFold.Picked == 5)");
    })) << m_Log.GetString();
    EXPECT_TRUE(SSDo("assert(MainUI.TaskTalkShown.Text == 'Tell the Herbalist 0/1')")) << m_Log.GetString();
    ExpectTextFitsLabel("mu_task_text2", "telling the errand's talk");
    EXPECT_EQ(calls("ReqRcvT"), (std::vector<std::vector<std::string>>{{"u:5", "u:0", "u:0"}}));
    EXPECT_EQ(calls("Dialg").size(), 1u) << "received on the walk's arrival, not by a talk";

    rested();
    TapWindow("mu_task_text2");
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.RewardOffered == 5 and UiKit.Win('mu_dialog'):isVisible())"); }))
        << m_Log.GetString();
    EXPECT_EQ(calls("Dialg").back(), std::vector<std::string>{"u:1008"});
    SNpc* me = SGetLocalPlayerNpc();
    ASSERT_NE(me, nullptr);
    const int64_t dx = int64_t(me->GetPos().x) - 3350, dy = int64_t(me->GetPos().y) - 3200;
    EXPECT_LT(dx * dx + dy * dy, 48 * 48) << "back at the Guide's spot: " << me->GetPos().x << "," << me->GetPos().y;
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {
        {"the talk counted", "return Me:GetTask():GetProcTaskParam(5, 0), Me:GetTask():GetProcTaskQuery(5):GetTaskFinished()",
         "1,1", nullptr},
        {"the tracker tells it done", "return MainUI.TaskTalkShown.Text", "Tell the Herbalist 1/1\nTo the Guide",
         nullptr},
        {"the walks: to the Guide, to him receiving the errand, to the Herbalist, back with the reward asked",
         "local w = MainUI.TaskWalks return #w, w[1].To, w[2].To, w[2].Receive == true, w[3].To, w[4].To, "
         "w[4].Reward == true",
         "4,5,5,true,10,5,true", nullptr},
        {"the way the task kept: to the Herbalist, then back to the Guide",
         "return table.concat(MainUI.TaskPaths[5], ','), Me:GetTask():GetProcTaskQuery(5):GetAutoFindInfo(0, 0)",
         "10,5,1,3,5", nullptr},
    });
    ExpectTextFitsLabel("mu_task_text2", "telling the errand done");
    EXPECT_TRUE(calls("RspRwordT").empty()) << "the reward is the player's to take";
    // Talked to, the Herbalist turned to the role: its last dialogue partner, he shows his name over
    // his head (a dialogue character's plate, without a name or a life bar, is not drawn).
    SNpc* herbalist = SGetNpcSet()->FindNpcByID(kFakeHerbalistId);
    ASSERT_NE(herbalist, nullptr);
    EXPECT_EQ(SGetLocalPlayer()->GetLastDlger(), herbalist);
    const std::string named = "local p = HeadInfo.Plate(NpcSet:FindNpcByID(" + std::to_string(kFakeHerbalistId) +
                              ")) assert(p and p.drawn and p.name == 'Herbalist')";
    ASSERT_TRUE(FrameUntil([&] { return SSDo(named.c_str()); })) << m_Log.GetString();

    rested();
    TapWindow("mu_dialog_yes");
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.TaskRows.Out[5] ~= nil)"); })) << m_Log.GetString();
    EXPECT_EQ(calls("RspRwordT"), (std::vector<std::vector<std::string>>{{"u:5", "i:0", "t{}"}}));
    znvtest::LuaCheckCases(L, {
        {"handed in: no longer held, done once", "return Me:GetTask():IsTaskProc(5), Me:GetTask():GetTaskDoneCnt(5)", "0,1",
         nullptr},
        {"the reason of its leaving", "return MainUI.TaskRows.Out[5].Reason, MainUI.TaskFold.Picked", "1,nil", nullptr},
        {"the Guide's task told again", "return #MainUI.Tasks, MainUI.Tasks[1]", "1,1", nullptr},
        {"no more today, as the chat tells", "local t = MainUI.TasksDone[5] return t.Max, t.Left, t.Text",
         "1,0,Word to the herbalist handed in: 0 of 1 left today", nullptr},
    });
    ASSERT_TRUE(FrameUntil([&] { return SGetLocalPlayer()->GetItemList().GetMoney(0) == money + kFakeErrandReward; }))
        << m_Log.GetString();
    ASSERT_TRUE(m_Scenario->WaitFinished(60000));
    EXPECT_FALSE(m_Scenario->HasFailed());
}

// The meadow's post by the game menu's Post: with no keeper of the post on the meadow no walk
// starts; once the Herbalist, whose template keeps the post, stands there, Post walks the role to
// him and talks to him, and he asks for the letter in the dialogue. Accept with the box empty
// sends nothing; Later puts it off, which the server hears and ends the talk; Post again asks
// again, and the letter typed into the box goes to the server by Accept, which posts it.
TEST_F(ScenarioClientWithInterface, TheMenusPostWalksToTheKeeperOfThePostWhoTakesTheTypedLetter)
{
    m_Graphic.m_Navigation = &m_Ground;
    StartClient();
    Play({"letter"});
    Enter();
    ASSERT_TRUE(SSDo("DiagEnv = nil")) << m_Log.GetString();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_Ui->ExecuteScriptString("dofile('./scripts/ui/post_letter.lua')");
    ASSERT_TRUE(SSDo(SSampleLua("./scripts/s2crpc.lua").c_str())) << m_Log.GetString();
    ASSERT_TRUE(SSDo("G_PlayerCtrl:ReqSwitchScene('meadow')")) << m_Log.GetString();
    ASSERT_TRUE(FrameUntil([&] { return Said("scenario: step 1 waiting for Dialg"); })) << m_Log.GetString();
    const auto calls = [&](const char* name) {
        std::vector<std::vector<std::string>> out;
        for (const SFakeRecord& r : m_Server.GetRecords())
            if (r.m_IsNamedCall && r.m_NameCrc == SFakeGameServer::NameCrc(name))
                out.push_back(r.m_Args);
        return out;
    };
    const auto rested = [&] { FrameUntil([] { return false; }, 20); };
    const auto post = [&] {
        rested();
        TapWindow("mu_menu_button");
        TapWindow("mu_menu_post");
    };
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const char* const counts = "return MailPost.Walks, MailPost.Asked, MailPost.PutOff, MailPost.Sent, MailPost.Empty";

    // Post tapped before the keeper came says so in the chat, once a tap.
    post();
    rested();
    znvtest::LuaCheckCases(L, {{"no keeper of the post here", "return MailPost.Walks, MailPost.NoWalk, "
                                                               "G_PlayerCtrl:IsAutoPathing(), MainUI.ChatLines[#MainUI.ChatLines]",
                                "1,1,0,Nobody keeps the post here yet", nullptr}});
    EXPECT_TRUE(calls("Dialg").empty());

    ASSERT_TRUE(m_Server.SendRecord(SFakeNpcAppear(kFakeHerbalistId, kFakeHerbalistTemplate, 5, kFakeHerbalistX,
                                                   kFakeHerbalistY, kFakeWest, "Herbalist")));
    ASSERT_TRUE(FrameUntil([&] { return SGetNpcSet()->FindNpcByID(kFakeHerbalistId) != nullptr; })) << m_Log.GetString();
    const char* const asked = "assert(MailPost.Asking == 1008 and UiKit.Win('mu_dialog_input_bg'):isVisible() and "
                              "UiKit.Win('mu_dialog'):isVisible())";
    post();
    ASSERT_TRUE(FrameUntil([&] { return SSDo(asked); })) << m_Log.GetString();
    EXPECT_EQ(calls("Dialg"), (std::vector<std::vector<std::string>>{{"u:1008"}})) << "the walk ended in a talk";
    SNpc* me = SGetLocalPlayerNpc();
    ASSERT_NE(me, nullptr);
    const int64_t dx = int64_t(me->GetPos().x) - kFakeHerbalistX, dy = int64_t(me->GetPos().y) - kFakeHerbalistY;
    EXPECT_LT(dx * dx + dy * dy, 400 * 400) << "by the keeper: " << me->GetPos().x << "," << me->GetPos().y;
    const std::string dest = std::to_string(kFakeHerbalistX) + "," + std::to_string(kFakeHerbalistY) + ",0";
    ASSERT_TRUE(FrameUntil([&] {
        m_Ui->Update(0.05f);
        return SSDo("assert(MailPost.Rolled())");
    })) << "his words rolled in";
    znvtest::LuaCheckCases(L, {{"his question", "return MailPost.Keeper", "Herbalist", nullptr},
                               {"the walk's leg ends at his feet, on the ground at height 0",
                                "return MailPost.Dest.x, MailPost.Dest.y, MailPost.Dest.z", dest.c_str(), nullptr},
                               {"asked once", counts, "2,1,0,0,0", nullptr}});

    const struct {
        const char* what;
        const char* tap;
        const char* typed;  // nullptr: nothing typed
        const char* after;  // the counts once tapped
        size_t closes, inputs;
    } kAnswers[] = {
        {"Accept with the box empty", "mu_dialog_yes", nullptr, "2,1,0,0,1", 0, 0},
        {"Later", "mu_dialog_no", nullptr, "2,1,1,0,1", 1, 0},
        {"Accept with the letter", "mu_dialog_yes", "Bandits gone", "3,2,1,1,1", 1, 1},
    };
    for (const auto& a : kAnswers) {
        if (a.typed) {
            post();
            ASSERT_TRUE(FrameUntil([&] { return SSDo(asked) && SSDo("assert(MailPost.Asked == 2)"); })) << a.what;
            TapWindow("mu_dialog_input");
            EXPECT_TRUE(SSDo("assert(UiKit.KeyboardFor == 'mu_dialog_input')")) << a.what;
            const std::string text = a.typed;
            std::vector<uint16_t> wide(text.begin(), text.end());
            wide.push_back(0);
            m_Ui->InjectString(wide.data());
            m_Ui->Update(0.05f);
        }
        rested();
        TapWindow(a.tap);
        rested();
        FrameUntil([&] { return calls("CloseDlg").size() == a.closes && calls("DiaInput").size() == a.inputs; });
        znvtest::LuaCheckCases(L, {{a.what, counts, a.after, nullptr}});
        EXPECT_EQ(calls("CloseDlg").size(), a.closes) << a.what;
        EXPECT_EQ(calls("DiaInput").size(), a.inputs) << a.what;
    }
    EXPECT_EQ(calls("DiaInput"), (std::vector<std::vector<std::string>>{{"s:Bandits gone"}}));
    EXPECT_EQ(calls("Dialg").size(), 2u) << "a talk each time asked";
    ASSERT_TRUE(m_Scenario->WaitFinished(60000));
    EXPECT_FALSE(m_Scenario->HasFailed());
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MailPost.Posted())"); })) << m_Log.GetString();
    znvtest::LuaCheckCases(L, {{"the keeper's word", "return MailPost.Posted()",
                                "Herbalist: Your letter goes with the evening post: Bandits gone", nullptr},
                               {"the box put away", "return UiKit.Win('mu_dialog_input_bg'):isVisible(), "
                                                    "UiKit.Win('mu_dialog'):isVisible()",
                                "false,false", nullptr}});
}

// The tracker's Guide button asks local control for the game's next hint, which calls the task
// scripts' guide with their table as self: a talk asked of the Guide by his template, which the
// server hears with his id and answers in the chat. With no character of that template in the
// world, the hint asks the server nothing.
TEST_F(ScenarioClientWithInterface, TheTrackersGuideAsksTheGuideForATalkByHisKind)
{
    StartClient();
    Play({"guide"});
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    const auto talks = [&] {
        std::vector<std::vector<std::string>> out;
        for (const SFakeRecord& r : m_Server.GetRecords())
            if (r.m_IsNamedCall && r.m_NameCrc == SFakeGameServer::NameCrc("Dialg"))
                out.push_back(r.m_Args);
        return out;
    };
    const auto rested = [&] { FrameUntil([] { return false; }, 20); };
    lua_State* L = SGetClientScriptEnv()->GetLuaState();

    // Before the Guide came: no one of his kind to talk to.
    rested();
    TapWindow("mu_task_guide");
    rested();
    EXPECT_TRUE(talks().empty()) << "no Guide here yet";

    ASSERT_TRUE(m_Server.SendRecord(SFakeNpcAppear(kFakeNpcId, kFakeGuideTemplate, 5, 3400, 3200, 0, "Guide")));
    ASSERT_TRUE(FrameUntil([&] { return SGetNpcSet()->FindNpcByID(kFakeNpcId) != nullptr; })) << m_Log.GetString();
    rested();
    TapWindow("mu_task_guide");
    ASSERT_TRUE(FrameUntil([&] {
        return SSDo("for _, l in ipairs(MainUI.ChatLines or {}) do\n"
                    "  if l:find('Guide: You found me, Hero', 1, true) then return end\n"
                    "end\n"
                    "error('no greeting')");
    })) << m_Log.GetString();
    EXPECT_EQ(talks(), (std::vector<std::vector<std::string>>{{"u:1001"}})) << "the Guide by his template";
    znvtest::LuaCheckCases(L, {{"taps, hints and the guide's self", "return MainUI.GuideSteps.Taps, "
                                                                    "MainUI.GuideSteps.Hints, MainUI.GuideSteps.Self",
                                "2,2,true", nullptr}});
    ASSERT_TRUE(m_Scenario->WaitFinished(60000));
    EXPECT_FALSE(m_Scenario->HasFailed());
}

// The task picked in the tracker shows the way to its place, the meadow's gate, by the guide
// arrow at the role's feet; folding the tracker puts it away, the role come to the gate ends it by
// itself, and on another map the place of the meadow shows none.
TEST_F(ScenarioClientWithInterface, TheTrackersPickedTaskShowsTheWayToItsPlaceOnItsMap)
{
    AnswerTravelAndInstances();
    m_World.AddTask(1);
    // The arrow shows while the role stands on the ground.
    m_Graphic.m_Navigation = &m_Ground;
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    ASSERT_TRUE(FrameUntil([&] { return SSDo("MainUI.RefreshTasks() assert(MainUI.TaskTree():findFirstItemWithID(1))"); }))
        << m_Log.GetString();
    SNpc* role = SGetLocalPlayerNpc();
    ASSERT_NE(role, nullptr);
    const auto arrow = [&] { return role->GetRepresent().HasBodyEF(6); };
    // The row picked as the tree's selection tells it (the session picks it by a finger's tap).
    const char* const pick = "local t = MainUI.TaskTree() local r = t:findFirstItemWithID(1) t:setItemSelectState(r, false) "
                             "t:setItemSelectState(r, true) assert(MainUI.TaskFold.Picked == 1)";
    struct Case {
        const char* what;
        std::function<void()> act;
        bool shown;
    };
    const Case cases[] = {
        {"picked on the meadow", [&] { ASSERT_TRUE(SSDo(pick)) << m_Log.GetString(); }, true},
        {"the tracker folded", [&] { ASSERT_TRUE(SSDo("MainUI.OnTaskTreeClosed()")) << m_Log.GetString(); }, false},
        {"picked again", [&] { ASSERT_TRUE(SSDo("MainUI.OnTaskTreeOpened()") && SSDo(pick)) << m_Log.GetString(); }, true},
        {"the role come to the gate",
         [&] {
             role->ChgPos(SLogicVectorBase{znvcontent::SampleWorld::kGateX - 47, znvcontent::SampleWorld::kGateY, 0}, 0, 1);
         },
         false},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(c.act()) << c.what;
        EXPECT_TRUE(FrameUntil([&] { return arrow() == c.shown; })) << c.what << "; " << m_Log.GetString();
        // The guide's tick comes ten times a second: a second more changes nothing.
        FrameUntil([] { return false; }, 100);
        EXPECT_EQ(arrow(), c.shown) << c.what;
    }
    EXPECT_TRUE(SSDo("assert(MainUI.GuideArrow.Shown == 2 and MainUI.GuideArrow.Refused == 0)")) << m_Log.GetString();
    // Each tick turned the arrow, its own node, toward the gate over 200 ms.
    int turns = 0;
    for (const std::string& call : m_Calls) {
        int node = 0, pitch = 0, yaw = 0, roll = 0, ms = 0;
        if (std::sscanf(call.c_str(), "RotateSceneNode(%d,%d,%d,%d,%d)", &node, &pitch, &yaw, &roll, &ms) == 5 &&
            node != role->GetRepresent().GetNodeId())
            turns += ms == 200 && yaw != 0 && pitch == 0;
    }
    EXPECT_GE(turns, 2) << "the arrow's turns";

    ASSERT_NO_FATAL_FAILURE(TravelTo(2));
    role = SGetLocalPlayerNpc();
    ASSERT_TRUE(SSDo(pick)) << m_Log.GetString();
    FrameUntil([] { return false; }, 100);
    EXPECT_FALSE(role->GetRepresent().HasBodyEF(6)) << "no arrow on the glade";
    EXPECT_TRUE(SSDo("assert(MainUI.GuideArrow.Refused == 1)")) << m_Log.GetString();
}

// The application's Exit runs "SExit()" in the interface without a mode: it logs out as the menu's
// Log out does (the server closes the link, the login screen comes back) instead of failing.
TEST_F(ScenarioClientWithInterface, TheApplicationsExitWithoutAModeLogsOut)
{
    AnswerLeavingToo();
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    SClientLoginMgr* login = SGetClientLoginMgr();
    ASSERT_NE(login, nullptr);
    m_Ui->ExecuteScriptString("SExit()");
    ASSERT_TRUE(FrameUntil([&] { return login->GetLoginState() == kLoginStateIdle && SSDo("assert(LeaveGame.LoginShown == 1)"); }))
        << m_UiLog.GetString() << m_Log.GetString();
    int logouts = 0;
    for (const SFakeRecord& r : m_Server.GetRecords())
        logouts += r.m_IsNamedCall && r.m_NameCrc == SFakeGameServer::NameCrc("ReqLgout");
    EXPECT_EQ(logouts, 1);
    EXPECT_EQ(LogCount("ExcExit"), 1u);
    EXPECT_TRUE(SSDo("assert(LoginMgr:IsGameReconnecting() == 0)"));
}

// The session's calendar activities read through the task module: the camp fire's daily start at
// 18:30 from the activity table, the harvest fair's day long past; the camp fire's window covers
// the day up to its last minute.
TEST_F(ScenarioClient, TheSampleActivitiesFollowTheirOpenTimeRules)
{
    StartClient();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {
        {"the tasks' names", "local t = SGetCfgAsTab('task') return t:GetStr(2, 1) .. '/' .. t:GetStr(3, 1)",
         "Camp fire/Harvest fair", nullptr},
        {"the camp fire's daily start", "local s = SGetTaskMgr():GetActivityStartTime(1) "
                                        "return STaskTimeObj:GetHourByTimeStamp(s), STaskTimeObj:GetMinuteByTimeStamp(s)",
         "18,30", nullptr},
        {"the harvest fair closed, its day not today", "return SGetTaskMgr():IsTaskEnable(4), SGetTaskMgr():GetTaskDayState(4)",
         "0,0", nullptr},
        {"the camp fire's rule", "return SGetTaskMgr():GetTaskDateType(3), SGetTaskMgr():GetTaskTime(3)", "1,00:00-23:59",
         nullptr},
    });
}

// The session's assistant and rank tables as the sample writes them, read through the assistant
// table's and the ranking module's script faces.
TEST_F(ScenarioClient, TheSampleAssistantAndRankTablesReadThroughTheirModules)
{
    StartClient();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {
        {"the assistant's shortcuts", "local a = SGetAssistantCfg() return a:GetAssistantTotalNum(), "
                                      "a:GetAssistantName(0), a:GetAssistantName(2), a:GetAssistantOrder(2)",
         "3,Mail,Rankings,3", nullptr},
        {"a shortcut's callback and time", "local a = SGetAssistantCfg() return a:GetAssistantCallBack(2), a:GetAssistantCD(2)",
         "MainUI.OnRanks,weekly", nullptr},
        {"the ranking module's one list", "return RankMgr:GetRkLsNum(), RankMgr:GetRkLsID(0), RankMgr:GetRkLsName(1)",
         "1,1,Heroes", nullptr},
        {"its two labels", "return RankMgr:GetRkLsLabelCnt(1), RankMgr:GetRkLsLabelDesc(1, 0), RankMgr:GetRkLsLabelDesc(1, 1)",
         "2,Level,Fights", nullptr},
        {"the first label's columns from the column descriptions",
         "return RankMgr:GetRkLsColCnt(1, 1), RankMgr:GetRkLsColDesc(1, 1, 0), RankMgr:GetRkLsColDesc(1, 1, 2), "
         "RankMgr:GetRkLsColWidth(1, 1, 1)",
         "3,Rank,Level,50", nullptr},
        {"the reward and the score kinds", "return SGetCfgAsTab('Rankwrd'):GetStr(0, 1), SGetCfgAsTab('pointrank'):GetRowNum()",
         "A title for the best three,1", nullptr},
    });
}

namespace {

// The records the fake server sends in the game, each with its name: the role's, the Guide's, the
// bag's, a fight's, a missile's, the social modules'.
std::vector<std::pair<const char*, SFakeBytes>> InGameRecords()
{
    const SFakeItem herb = Herbs(3);
    SFakeFighter role;
    role.m_Name = "Hero";
    role.m_Skill = kFakeSkillId;
    SFakeFighter bandit;
    bandit.m_Profession = 1;
    bandit.m_Name = "Bandit";
    bandit.m_Skill = kFakeSkillId;
    SFakeMail mail;
    mail.m_Id = 9;
    mail.m_Sender = "Guide";
    mail.m_Title = "Herbs";
    mail.m_Text = "For you";
    mail.m_Money = 5;
    mail.m_Items = {herb};
    const int32_t seeds[4] = {1, 2, 3, 4};
    const int32_t pos[3] = {3200, 3300, 0};
    const int32_t dir[3] = {65536, 0, 0};
    return {
        {"own character", SFakeOwnCharacter("Hero", 10)},
        {"enter map", SFakeEnterMap(kFakeMapTemplate, kFakeStartX, kFakeStartY, kFakeStartHeight)},
        {"experience", SFakeExperience(12000)},
        {"level", SFakeCharacterLevel(kFakeRoleId, 11)},
        {"info sync", SFakeInfoSync(100, 5, 1000, 1)},
        {"fatigue", SFakeFatigue(5, 1, 60)},
        {"shortcuts", SFakeShortcuts({{1, {kFakeSkillId, 0, 0, 0}}})},
        {"score rank", SFakeScoreRank(3, 40)},
        {"skill list", SFakeSkillList(kFakeSkillId, 1, 2)},
        {"skill values", SFakeSkillValues(kFakeSkillId, {{13, 50}, {2, 7}})},
        {"skill points", SFakeSkillPoints(1)},
        {"bag item", SFakeBagItem(herb, 5)},
        {"money", SFakeMoney(700, 0, 0)},
        {"item moved", SFakeItemMoved(1, 0, 0, 1, 2, 0)},
        {"shop", SFakeShopOpen(kFakeShopId)},
        {"NPC appears", SFakeNpcAppear(1010, kFakeGuideTemplate, 3, 3300, 3300, 0, "Helper")},
        {"NPC runs", SFakeNpcRun(kFakeNpcId, 16384, 3400, 3300)},
        {"player attribute", SFakePlayerAttr(1, 0)},
        {"dialogue target", SFakeDialogTarget(kFakeNpcId)},
        {"chat line", SFakeChatLine("Guide", 0, "a <CT=x|FF0000|0> line")},
        {"speech", SFakeNpcSpeech(kFakeNpcId, "hello")},
        {"private line", SFakePrivateLine("Guide", true, "psst")},
        {"task mark", SFakeTaskMark(kFakeNpcId, 1)},
        {"task dialogue", SFakeTaskDialog(1, kFakeNpcId, "Help me", {"Yes", "No"})},
        {"task added", SFakeTaskAdded(kFakeTaskId)},
        {"task sync", SFakeTaskSync({kFakeTaskId, 2})},
        {"task value", SFakeTaskValue(3, 9)},
        {"task done count", SFakeTaskDoneCount(kFakeTaskId, 1)},
        {"task say", SFakeTaskSay(kFakeGuideTemplate, "I will tell the others")},
        {"task timer", SFakeTaskTimer(kFakeTaskId, 0, 0)},
        {"activity switch", SFakeActivitySwitch(kFakeCampFireActivity, 1)},
        {"fight begins", SFakeFightBegin(77, 5, 1, {role}, {bandit})},
        {"fighter", SFakeFighterRecord(bandit)},
        {"fight act", SFakeFightAct(1, kFakeSkillId, seeds)},
        {"fight strategy", SFakeFightStrategy(2, kFakeSkillId)},
        {"fight sync", SFakeFightSync(1, 5, 0, {{1, false, 60, 0}, {2, false, 30, 0}})},
        {"fight result", SFakeFightResult(1)},
        {"partner", SFakePartner(0, bandit)},
        {"cast result", SFakeCastResult(kFakeRoleId, 1, 9)},
        {"NPC casts", SFakeNpcCastAt(kFakeNpcId, kFakeSkillId, kFakeRoleId, 3300, 3300, 0)},
        {"status on self", SFakeStatusOnSelf(kFakeRoleId, kFakeStatusId)},
        {"status change", SFakeStatusChange(kFakeStatusSerial, 1, 2)},
        {"knock-back", SFakeNpcKnockBack(kFakeNpcId, 3300, 3300, 0, 10, 0, 5, 1)},
        {"dodge", SFakeNpcDodge(kFakeNpcId, 0, 1, 0, 3300, 3300, 0, 0)},
        {"jump", SFakeNpcJump(kFakeNpcId, 0, 3300, 3300, 0, 5, 5, 20, 0x10)},
        {"missile", SFakeMissile(kFakeMissileId, kFakeMissileTemplate, kFakeSkillId, pos, dir, 20, 0, kFakeNpcId,
                                 kFakeRoleId)},
        {"missile end", SFakeMissileEnd(kFakeMissileId, 2, kFakeRoleId)},
        {"instance level", SFakeInstanceLevel(kFakeGladeTemplate, 1, 2, 1, 3)},
        {"instance group", SFakeInstanceGroup(kFakeInstanceGroup, true)},
        {"script call", SFakeScriptCall(9, {1, -2, 3})},
        {"team", SFakeTeamJoined(kFakeTeamId, 2, 1, {{kFakeFirstMemberId, 1, 0, 0, 1, "Mate"}})},
        {"new mail count", SFakeNewMailCount(2)},
        {"new mail", SFakeNewMail("Guide", "Herbs")},
        {"mail list", SFakeMailList(0, 1, {mail})},
        {"mail opened", SFakeMailOpened(mail)},
        {"mail money taken", SFakeMailMoneyTaken(9)},
        {"rank page", SFakeRankPage(1, 0, 0, {{1, "Hero", 11}, {2, "Mate", 9}})},
        {"sign-ins", SFakeSignupMonth(202612, true, false, {1765000000u})},
        {"NPC death", SFakeNpcDeath(1010, kFakeRoleId, 3300, 3300, 0, 0)},
        {"status removed", SFakeStatusRemove(kFakeRoleId, kFakeStatusSerial)},
        {"partner gone", SFakePartnerGone(0)},
    };
}

// Damaged copies of every in-game record (cut, forged counts and lengths, flipped bytes), each
// routed by the game connection's own dispatch, a frame after every few.
size_t DispatchDamagedRecords(const std::function<void()>& frame)
{
    SClientCommunication* comm = SGetClientCommunication();
    if (comm == nullptr)
        return 0;
    const std::vector<std::pair<const char*, SFakeBytes>> records = InGameRecords();
    size_t sent = 0;
    for (size_t r = 0; r < records.size(); ++r) {
        const std::string sound(records[r].second.begin(), records[r].second.end());
        // The category (and the sub-id where it has one) stays, so each copy reaches its handler.
        for (const znvtest::SMutation& m : znvtest::ByteMutations(sound, 7000 + static_cast<uint32_t>(r), 12, 2)) {
            SCOPED_TRACE(std::string(records[r].first) + ": " + m.name);
            // A copy of exactly the record's bytes, so a read past its end shows.
            const std::vector<uint8_t> bytes(m.bytes.begin(), m.bytes.end());
            if (!bytes.empty())
                comm->Dispatch(bytes.data(), static_cast<uint32_t>(bytes.size()));
            if (++sent % 8 == 0)
                frame();
        }
    }
    return sent;
}

// Every native function the client's script packages bind (and the interface's, when it is up),
// found by walking the globals and the class tables the packages registered, and objects of as
// many classes as the getters that take nothing (or an object found before) hand out.
// BindingEntries(left) answers the entries {name, function, class table} whose name `left` does
// not leave out, sorted by name, each class's first object and the list of those objects.
const char* const kBindingEntries = R"lua(
local walk = ...
local native = IsNativeFunction
function BindingEntries(left)
  local entries = walk(native, left, {IsNativeFunction = true, BindingEntries = true})
  -- Objects of each class: the scripts' own (LoginMgr...) and those of the getters that take
  -- nothing. Static getters take their class table; getters of an object found in the first
  -- round give more.
  local objects, anyObject = {}, {}
  local function keep(v)
    local class = type(v) == 'userdata' and getmetatable(v)
    if class and objects[class] == nil then objects[class] = v; anyObject[#anyObject + 1] = v end
  end
  for _, v in pairs(_G) do keep(v) end
  for round = 1, 2 do
    for _, e in ipairs(entries) do
      local ok, v = pcall(e[2])
      if ok then keep(v) end
      if e[3] then
        ok, v = pcall(e[2], objects[e[3]] or e[3])
        if ok then keep(v) end
      end
    end
  end
  return entries, objects, anyObject
end
)lua";

// Every bound function called by a script in the world with wrong and missing arguments: nil,
// negative, huge and not-a-number values, texts and tables where numbers go, its own class's
// object with out-of-range indexes and another class's object as `self`. Any Lua error is a good
// answer; a crash, a sanitizer report or a hang is not. What ends the session or hands out
// objects nobody owns is left out (SApp's host lookup would ask the network's resolver for every
// name it is given).
const char* const kBindingCalls = R"lua(
local function left(name)
  return name == 'new' or name == 'new_local' or name == 'delete' or name:match('^to%u') ~= nil
    or name:match('Exit') ~= nil or name:match('Logout') ~= nil or name:match('Login') ~= nil
    or name:match('Connect') ~= nil or name:match('Rolelist') ~= nil or name:match('Quit') ~= nil
    or name:match('^S?[Cc]reate.*Item$') ~= nil or name == 'SGetHostIP'
end
local entries, objects, anyObject = BindingEntries(left)
local huge, nan = 2^31, 0/0
local plain = {{}, {nil}, {-1}, {huge}, {-huge - 1}, {1e300}, {nan}, {'x'}, {{}}, {-1, -1, -1, -1},
  {huge, 'x', {}, -1}, {string.rep('x', 5000)}}
for _, e in ipairs(entries) do
  local f, self = e[2], e[3] and objects[e[3]]
  for _, args in ipairs(plain) do
    pcall(f, unpack(args, 1, 4))
  end
  if self then
    for _, args in ipairs({{-1}, {huge}, {-huge - 1}, {1e300}, {nan}, {'x'}, {nil, nil}, {{}}, {-1, -1, -1},
        {1e9, 1e9, 1e9, 1e9}, {0, -1, huge}}) do
        pcall(f, self, unpack(args, 1, 4))
    end
  end
  -- Another class's object as self.
  for i = 1, math.min(#anyObject, 3) do
    pcall(f, anyObject[i], 1, 1)
  end
end
return #entries, #anyObject
)lua";

// Runs a chunk after the entries' prelude; its first two results, as counts. With `state`, the
// chunk is given the table *state refers to (if any), and a table it answers third is kept there:
// a bound function may have replaced the globals a later chunk would see.
std::pair<long, long> RunBindingChunk(const char* chunk, int* state = nullptr)
{
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    // The client's scripts have no debug library to tell a native function.
    lua_register(L, "IsNativeFunction", [](lua_State* s) {
        lua_pushboolean(s, lua_iscfunction(s, 1));
        return 1;
    });
    // The walker is the entries' chunk's argument.
    bool loaded = luaL_loadstring(L, znvtest::kBindingWalkLua) == 0 && lua_pcall(L, 0, 1, 0) == 0 &&
                  luaL_loadstring(L, kBindingEntries) == 0;
    if (loaded) {
        lua_insert(L, -2);
        loaded = lua_pcall(L, 1, 0, 0) == 0 && luaL_loadstring(L, chunk) == 0;
    }
    if (!loaded) {
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_pop(L, 1);
        return {0, 0};
    }
    int args = 0;
    if (state && *state != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, *state);
        args = 1;
    }
    if (lua_pcall(L, args, 3, 0) != 0) {
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_pop(L, 1);
        return {0, 0};
    }
    const std::pair<long, long> counts(static_cast<long>(lua_tointeger(L, -3)), static_cast<long>(lua_tointeger(L, -2)));
    if (state && lua_istable(L, -1)) {
        luaL_unref(L, LUA_REGISTRYINDEX, *state);
        *state = luaL_ref(L, LUA_REGISTRYINDEX);
    } else {
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
    return counts;
}

// Runs the calls; the number of functions called and of classes with an object.
std::pair<long, long> CallEveryBindingWrongly() { return RunBindingChunk(kBindingCalls); }

// Objects destroyed under the script's references: every character but the role's and a window of
// each type the interface can make, with what their getters hand out (the Guide's parts, the
// windows' members). The casts are called too (they check the class), and the constructors of
// objects the collector owns.
const char* const kStaleSetup = R"lua(
local function left(name)
  return name == 'new' or name == 'delete' or name:match('Exit') ~= nil
    or name:match('Logout') ~= nil or name:match('Login') ~= nil or name:match('Connect') ~= nil
    or name:match('Rolelist') ~= nil or name:match('Quit') ~= nil or name:match('^S?[Cc]reate.*Item') ~= nil
    or name == 'SGetHostIP'
end
local entries, objects = BindingEntries(left)
local Stale, seen, ofClass = {}, {}, {}
-- At most four of one class besides the windows themselves: the calls grow with the list.
local function add(v, any)
  local class = getmetatable(v)
  if seen[v] or (not any and (ofClass[class] or 0) >= 4) then return end
  seen[v], ofClass[class] = true, (ofClass[class] or 0) + 1
  Stale[#Stale + 1] = v
end
local set = SNpcSet and objects[SNpcSet]
local guide = set and set:FindNpcByID(GuideId)
if guide then add(guide) end
local wm = ZGUI and ZGUI.WindowManager:getSingleton()
local windows = {}
for i, t in ipairs(WindowTypes or {}) do
  local ok, w = pcall(wm.createWindow, wm, t, 'Stale' .. i)
  if ok and w then windows[#windows + 1] = w; add(w, true) end
end
-- What their getters hand out (the parts of the Guide, the members of the windows), two deep.
for depth = 1, 2 do
  for i = 1, #Stale do
    local class = getmetatable(Stale[i])
    for _, e in ipairs(entries) do
      if e[3] == class then
        local ok, v = pcall(e[2], Stale[i])
        if ok and type(v) == 'userdata' then add(v) end
      end
    end
  end
end
if guide then set:DestroyAllExceptClient() end
for _, w in ipairs(windows) do pcall(wm.destroyWindow, wm, w) end
return #entries, #Stale, {entries = entries, objects = objects, stale = Stale}
)lua";

// Every bound function of the state's share (the entries whose place, counted from 0, leaves
// `slice` over `slices`) with the destroyed objects as self and as an argument, with empty and
// huge texts, and its own class's object with numbers past every range.
const char* const kStaleCalls = R"lua(
local state = ...
local HostileEntries, HostileObjects, Stale = state.entries, state.objects, state.stale
local huge = 2^31
local own = {{}, {''}, {'', ''}, {0, ''}, {'', 0, ''}, {-huge - 1, ''}, {string.rep('\255', 70000)},
  {'%s%s%n'}, {2^53}, {-2^53}, {0, 0, 0, 0, 0}, {-1, '', -1, '', -1}}
local calls = 0
for i, e in ipairs(HostileEntries) do
  if (i - 1) % state.slices == state.slice then
    local f, self = e[2], e[3] and HostileObjects[e[3]]
    pcall(f, '')
    pcall(f, '', '')
    for _, s in ipairs(Stale) do
      pcall(f, s)
      pcall(f, s, 0, '')
      if self then pcall(f, self, s) pcall(f, self, 0, s) end
      calls = calls + 1
    end
    if self then
      for _, args in ipairs(own) do pcall(f, self, unpack(args, 1, 5)) end
    end
  end
end
return calls, #Stale
)lua";

}  // namespace

// The client in the world takes or refuses each damaged record, never a crash, and the game goes
// on with the next sound record.
TEST_F(ScenarioClient, DamagedRecordsInTheWorldAreTakenOrRefusedAndTheGameGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(EnterWithTheGuide());
    const size_t sent = DispatchDamagedRecords([&] {
        SAdvanceTestMilliSecondes(10);
        m_Client->Update();
    });
    EXPECT_GT(sent, 400u);
    const SFakeBytes line = SFakeChatLine("Guide", 0, "still here");
    ASSERT_TRUE(SGetClientCommunication()->Dispatch(line.data(), static_cast<uint32_t>(line.size())));
    EXPECT_TRUE(FrameUntil([&] { return HasPrefix("OnChatEvent.ShowMsgInChannel:Guide:0:still here"); }))
        << m_Log.GetString();
}

// Every record kind a module of the world declares, well formed but holding hostile numbers in
// every field: ids of no character or item and of the Guide and the role, indexes past every table,
// negative and huge counts and positions. Each is sent twice (an addition twice, a removal of what
// was never there and again). The client takes or refuses each, never a crash, and the game goes
// on with the next sound record.
TEST_F(ScenarioClient, EveryRecordKindWithHostileNumbersIsTakenOrRefusedAndTheGameGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(EnterWithTheGuide());
    SClientLogicWorld* world = SGetLogicWorld();
    ASSERT_NE(world, nullptr);
    SClientCommunication* comm = SGetClientCommunication();
    const uint32_t numbers[] = {1, kFakeNpcId, 0x7FFF, 0xFFFF, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
    size_t sent = 0;
    for (int category = 0; category < SClientLogicWorld::CATEGORY_COUNT; ++category) {
        IClientLogicModule* m = world->GetCategoryModule(category);
        const SRecordSchema* schema = m ? m->GetRecordSchema() : nullptr;
        if (!schema)
            continue;
        for (uint16_t i = 0; i < schema->count; ++i) {
            const SRecordLayout& layout = schema->layouts[i];
            if (!schema->bySubId && layout.key != category)
                continue;
            // A first field of four bytes is mostly the id of what the record is about: it names
            // nothing, the Guide or the role, the other fields hostile. A frame after every sixteen.
            bool leadsWithId = layout.count > 0 && (layout.fields[0].kind == SRecordFieldKind::U32 ||
                                                    layout.fields[0].kind == SRecordFieldKind::I32);
            for (uint8_t f = 0; f < layout.count; ++f)
                leadsWithId = leadsWithId && layout.fields[f].ref != 0;
            const size_t at = schema->bySubId ? 2 : 1;
            for (const uint32_t number : numbers) {
                for (const uint32_t lead : {number, kFakeNpcId, kFakeRoleId}) {
                    if (lead != number && !leadsWithId)
                        continue;
                    SCOPED_TRACE(std::string(schema->module) + " " + std::to_string(category) + "/" +
                                 std::to_string(layout.key) + " of " + std::to_string(number) + " for " +
                                 std::to_string(lead));
                    znvtest::SSample s =
                        znvtest::Sample(static_cast<uint8_t>(category), schema->bySubId, layout, true, number);
                    for (size_t b = 0; leadsWithId && b < 4; ++b)
                        s.bytes[at + b] = static_cast<uint8_t>(lead >> (8 * b));
                    for (int twice = 0; twice < 2; ++twice)
                        comm->Dispatch(s.bytes.data(), static_cast<uint32_t>(s.bytes.size()));
                    if (++sent % 16 == 0) {
                        SAdvanceTestMilliSecondes(10);
                        m_Client->Update();
                    }
                }
            }
        }
    }
    EXPECT_GT(sent, 200u);
    const SFakeBytes line = SFakeChatLine("Guide", 0, "still here");
    ASSERT_TRUE(comm->Dispatch(line.data(), static_cast<uint32_t>(line.size())));
    EXPECT_TRUE(FrameUntil([&] { return HasPrefix("OnChatEvent.ShowMsgInChannel:Guide:0:still here"); }))
        << m_Log.GetString();
}

namespace {

// Where each field of a layout written by znvtest::WriteLayout (whole, `number` in its fields)
// starts, from `at`; a field past a list of entries of no fixed size is not placed.
std::vector<size_t> FieldOffsets(const SRecordLayout& layout, size_t at, uint32_t number)
{
    std::vector<size_t> offsets;
    for (uint8_t i = 0; i < layout.count; ++i) {
        offsets.push_back(at);
        const SRecordField& f = layout.fields[i];
        if (f.kind == SRecordFieldKind::List || f.kind == SRecordFieldKind::LenText ||
            f.kind == SRecordFieldKind::Block) {
            // The field alone would lose its count: written with the whole layout up to it instead.
            znvtest::SSample upTo, before;
            znvtest::WriteLayout(SRecordLayout{layout.key, layout.fields, static_cast<uint8_t>(i + 1)}, true, upTo,
                                 number);
            znvtest::WriteLayout(SRecordLayout{layout.key, layout.fields, i}, true, before, number);
            at += upTo.bytes.size() - before.bytes.size();
            continue;
        }
        znvtest::SSample one;
        znvtest::WriteLayout(SRecordLayout{layout.key, layout.fields + i, 1}, true, one, number);
        at += one.bytes.size();
    }
    return offsets;
}

// Every record kind a module of the world declares, written whole, then cut after each of its
// bytes, and with each count and length it holds forged large, negative and at its width's
// largest. The client takes or refuses each, never a crash, and the game goes on with the next
// sound record.
// Every record kind a module of the world declares, written whole, then cut after each of its
// bytes, and with each count and length it holds forged large, negative and at its width's
// largest (over the record as written and over one holding every byte it could name), a frame
// after every 64. Answers the records sent and the counts forged.
std::pair<size_t, size_t> DispatchEveryRecordKindCutAndForged(const std::function<void()>& frame)
{
    SClientLogicWorld* world = SGetLogicWorld();
    SClientCommunication* comm = SGetClientCommunication();
    if (world == nullptr || comm == nullptr)
        return {0, 0};
    const uint32_t forged[] = {2, 0x7F, 0xFF, 0x7FFF, 0xFFFF, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
    size_t sent = 0, forgedCounts = 0;
    auto send = [&](const std::vector<uint8_t>& bytes) {
        // A copy of exactly these bytes, so a read past the record's end shows.
        const std::vector<uint8_t> copy(bytes);
        comm->Dispatch(copy.data(), static_cast<uint32_t>(copy.size()));
        if (++sent % 64 == 0)
            frame();
    };
    for (int category = 0; category < SClientLogicWorld::CATEGORY_COUNT; ++category) {
        IClientLogicModule* m = world->GetCategoryModule(category);
        const SRecordSchema* schema = m ? m->GetRecordSchema() : nullptr;
        if (!schema)
            continue;
        for (uint16_t i = 0; i < schema->count; ++i) {
            const SRecordLayout& layout = schema->layouts[i];
            if (!schema->bySubId && layout.key != category)
                continue;
            SCOPED_TRACE(std::string(schema->module) + " " + std::to_string(category) + "/" +
                         std::to_string(layout.key));
            const size_t at = schema->bySubId ? 2 : 1;
            const znvtest::SSample whole =
                znvtest::Sample(static_cast<uint8_t>(category), schema->bySubId, layout, true, 1);
            for (size_t cut = at; cut < whole.bytes.size(); ++cut)
                send(std::vector<uint8_t>(whole.bytes.begin(), whole.bytes.begin() + static_cast<long>(cut)));
            const std::vector<size_t> offsets = FieldOffsets(layout, at, 1);
            for (uint8_t f = 0; f < layout.count; ++f) {
                const int ref = layout.fields[f].ref;
                if (ref < 0 || static_cast<size_t>(ref) >= offsets.size())
                    continue;
                const SRecordField& count = layout.fields[ref];
                const size_t where = offsets[static_cast<size_t>(ref)];
                for (const uint32_t value : forged) {
                    std::vector<uint8_t> bytes = whole.bytes;
                    for (uint16_t b = 0; b < count.width && where + b < bytes.size(); ++b)
                        bytes[where + b] = static_cast<uint8_t>(value >> (8 * b));
                    send(bytes);
                    bytes.resize(std::min<size_t>(bytes.size() + 4096, kSvrRecordMax), 0x7F);
                    send(bytes);
                    ++forgedCounts;
                }
            }
        }
    }
    return {sent, forgedCounts};
}

}  // namespace

// The client in the world takes or refuses every record kind cut short or with its counts
// forged, never a crash, and the game goes on with the next sound record.
TEST_F(ScenarioClient, EveryRecordKindCutAtEachByteOrWithCountsForgedIsTakenOrRefused)
{
    ASSERT_NO_FATAL_FAILURE(EnterWithTheGuide());
    const std::pair<size_t, size_t> sent = DispatchEveryRecordKindCutAndForged([&] {
        SAdvanceTestMilliSecondes(10);
        m_Client->Update();
    });
    EXPECT_GT(sent.first, 1000u);
    EXPECT_GT(sent.second, 50u);
    const SFakeBytes line = SFakeChatLine("Guide", 0, "still here");
    ASSERT_TRUE(SGetClientCommunication()->Dispatch(line.data(), static_cast<uint32_t>(line.size())));
    EXPECT_TRUE(FrameUntil([&] { return HasPrefix("OnChatEvent.ShowMsgInChannel:Guide:0:still here"); }))
        << m_Log.GetString();
}

TEST_F(ScenarioClient, ScriptCallsWithWrongArgumentsNeverCrashTheClient)
{
    ASSERT_NO_FATAL_FAILURE(EnterWithTheGuide());
    const std::pair<long, long> counts = CallEveryBindingWrongly();
    EXPECT_GT(counts.first, 2000);
    // Objects of many classes came from the getters, so methods ran on their own class's objects.
    EXPECT_GT(counts.second, 50);
    for (int i = 0; i < 20; ++i) {
        SAdvanceTestMilliSecondes(10);
        m_Client->Update();
    }
    const SFakeBytes line = SFakeChatLine("Guide", 0, "still here");
    ASSERT_TRUE(SGetClientCommunication()->Dispatch(line.data(), static_cast<uint32_t>(line.size())));
    EXPECT_TRUE(FrameUntil([&] { return HasPrefix("OnChatEvent.ShowMsgInChannel:Guide:0:still here"); }))
        << m_Log.GetString();
}

// The same with the sample interface up: its scripts take what the handlers tell them of damaged
// records, and the interface's own bound functions are called wrongly too; the interface still
// shows the next chat line.
TEST_F(ScenarioClientWithInterface, DamagedRecordsAndWrongScriptCallsLeaveTheInterfaceWorking)
{
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    const auto frame = [&] {
        SAdvanceTestMilliSecondes(10);
        m_Client->Update();
        m_Ui->Update(0.01f);
    };
    EXPECT_GT(DispatchDamagedRecords(frame), 400u);
    const std::pair<long, long> counts = CallEveryBindingWrongly();
    EXPECT_GT(counts.first, 3000);
    EXPECT_GT(counts.second, 80);
    ExpectTheGameGoesOn(frame);
}

// The same with the sample interface up: its scripts take what the handlers tell them of the
// records cut short or with forged counts.
TEST_F(ScenarioClientWithInterface, EveryRecordKindCutOrWithCountsForgedLeavesTheInterfaceWorking)
{
    ASSERT_NO_FATAL_FAILURE(EnterWithTheGuide());
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    const auto frame = [&] {
        SAdvanceTestMilliSecondes(10);
        m_Client->Update();
        m_Ui->Update(0.01f);
    };
    EXPECT_GT(DispatchEveryRecordKindCutAndForged(frame).first, 1000u);
    ExpectTheGameGoesOn(frame);
}

// With the interface up, every bound function meets objects the game destroyed while the script
// kept them (the characters that left, windows of every type), empty and huge texts and numbers
// past every range. Any Lua error is a good answer; the interface still shows the next chat line.
// The functions are called in shares, each in a world of its own: all of them at once took
// minutes under the address sanitizer on a busy machine, and the shares run side by side.
constexpr int kHostileShares = 6;

class ScenarioClientHostileShare : public ScenarioClientWithInterface, public ::testing::WithParamInterface<int> {};

TEST_P(ScenarioClientHostileShare, DestroyedObjectsAndHostileTextsInEveryBindingLeaveTheGameWorking)
{
    const int share = GetParam();
    ASSERT_NO_FATAL_FAILURE(EnterWithTheGuide());
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    lua_newtable(L);
    int n = 0;
    for (const auto& entry : ZGUI::WindowFactoryManager::getSingleton().getFactories()) {
        lua_pushstring(L, entry.first.c_str());
        lua_rawseti(L, -2, ++n);
    }
    lua_setglobal(L, "WindowTypes");
    lua_pushinteger(L, kFakeNpcId);
    lua_setglobal(L, "GuideId");
    const auto frame = [&] {
        SAdvanceTestMilliSecondes(10);
        m_Client->Update();
        m_Ui->Update(0.01f);
    };
    int state = LUA_NOREF;
    const std::pair<long, long> made = RunBindingChunk(kStaleSetup, &state);
    EXPECT_GT(made.first, 3000);
    // The Guide and its parts, and the windows.
    EXPECT_GT(made.second, n / 2 + 3);
    EXPECT_EQ(SGetNpcSet()->FindNpcByID(kFakeNpcId), nullptr);
    for (int i = 0; i < 5; ++i)
        frame();
    ASSERT_NE(state, LUA_NOREF);
    lua_rawgeti(L, LUA_REGISTRYINDEX, state);
    lua_pushinteger(L, share);
    lua_setfield(L, -2, "slice");
    lua_pushinteger(L, kHostileShares);
    lua_setfield(L, -2, "slices");
    lua_pop(L, 1);
    const std::pair<long, long> calls = RunBindingChunk(kStaleCalls, &state);
    luaL_unref(L, LUA_REGISTRYINDEX, state);
    // Every function of the share (the entries share, share + shares, ...) with every object.
    const long inShare = (made.first - share + kHostileShares - 1) / kHostileShares;
    EXPECT_EQ(calls.first, inShare * made.second);
    ExpectTheGameGoesOn(frame);
}

INSTANTIATE_TEST_SUITE_P(ByShare, ScenarioClientHostileShare, ::testing::Range(0, kHostileShares),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Share" + std::to_string(info.param + 1) + "Of" + std::to_string(kHostileShares);
                         });

namespace {

// What the interface and the scripts hold of the Guide while he stands beside the role: his object
// and what its getters hand out (two deep), his speech bubble's window, the role's target, and a
// timer of the interface's root whose handler reads all of them at every tick.
const char* const kHeldSetup = R"lua(
-- The functions of an object's class and its bases, by name.
function ClassFunctions(v)
  local out, c, seen = {}, getmetatable(v), {}
  while type(c) == 'table' and not seen[c] do
    seen[c] = true
    for k, f in pairs(c) do
      if type(k) == 'string' and type(f) == 'function' and not k:match('^__') and k ~= 'new' and k ~= 'delete'
          and k ~= 'new_local' and not out[k] then
        out[k] = f
      end
    end
    c = getmetatable(c)
  end
  return out
end
local Held, seen, ofClass = {}, {}, {}
local function add(v, any)
  local class = getmetatable(v)
  if type(v) ~= 'userdata' or seen[v] or (not any and (ofClass[class] or 0) >= 4) then return end
  seen[v], ofClass[class] = true, (ofClass[class] or 0) + 1
  Held[#Held + 1] = v
end
local guide = SGetNpcSet and SGetNpcSet():FindNpcByID(GuideId) or NpcSet:FindNpcByID(GuideId)
assert(guide, 'no Guide')
add(guide, true)
-- What his getters hand out, two deep.
for depth = 1, 2 do
  for i = 1, #Held do
    for name, f in pairs(ClassFunctions(Held[i])) do
      if name:match('^Get') then
        local ok, v = pcall(f, Held[i])
        if ok then add(v) end
      end
    end
  end
end
Bubbles.Say(guide, 'wait for me')
local live = Bubbles.Live[Bubbles.Node(guide)]
assert(live and live.shown, 'no bubble')
HeldNode = Bubbles.Node(guide)
add(live.root, true)
add(UiKit.Win(live.prefix .. 'sb_text'), true)
local plate = HeadInfo.Plate(guide)
assert(plate, 'no plate')
add(plate.root, true)
add(UiKit.Win(plate.prefix .. 'hi_name'), true)
SGetLocalPlayer():GetNpc():SetTargetNpc(guide)
assert(SGetLocalPlayer():GetNpc():GetTargetNpc() == guide, 'not targeted')
HeldTicks = 0
local root = UiKit.Win('mu_root')
root:subscribeEvent(132, function(args)
  local t = tolua.cast(args, 'const ZGUI::TimerEventArgs')
  if not t or t.id ~= 77 then return end
  HeldTicks = HeldTicks + 1
  pcall(function() return guide:GetPos().x + guide:GetID() end)
  pcall(function() return live.root:getName() .. live.root:getText() end)
  local target = SGetLocalPlayer() and SGetLocalPlayer():GetNpc():GetTargetNpc()
  if target then pcall(function() return target:GetName() end) end
end)
root:setTimer(77, 0.02)
Held.guide = guide
return #Held, 0, Held
)lua";

// Every function of each held object's class called on it, bare and with a number and a text.
const char* const kHeldCalls = R"lua(
local Held = ...
local calls = 0
for _, v in ipairs(Held) do
  for _, f in pairs(ClassFunctions(v)) do
    pcall(f, v)
    pcall(f, v, 0, '')
    pcall(f, v, -1, string.rep('x', 300))
    calls = calls + 1
  end
end
return calls, #Held
)lua";

}  // namespace

// The head plates size their windows by area values (ZGUI.URect of four UDims, of two UVector2s
// with setHeight, and a URect's setSize with numbers): a named plate as wide as its name with the
// life bar under the name, a nameless fighter's plate only the bar's row, the blows' plate 30 high.
TEST_F(ScenarioClientWithInterface, TheHeadPlatesAreSizedByAreaValues)
{
    ASSERT_NO_FATAL_FAILURE(EnterWithTheGuide());
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_Ui->ExecuteScriptString("dofile('./scripts/ui/head_info.lua')\n");
    ASSERT_TRUE(SSDo(("Guide = NpcSet:FindNpcByID(" + std::to_string(kFakeNpcId) + ") assert(HeadInfo.Plate(Guide)) "
                      "function PlateAreas(root, bar) "
                      "  local w = HeadInfo.LastFit.Width "
                      "  local function area(win) return (win:getProperty('UnifiedAreaRect'):gsub('{0,' .. w .. '}', '{0,W}')) end "
                      "  return area(root), bar and area(bar) end")
                         .c_str()))
        << m_Log.GetString();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {
        {"a named plate", "local p = HeadInfo.Plate(Guide) HeadInfo.SetName(p, 'Guide') HeadInfo.Fit(p) "
                          "return PlateAreas(p.root, UiKit.Win(p.prefix .. 'hi_life'))",
         "{{0,0},{0,0},{0,W},{0,44}},{{0,6},{0,31},{1,-6},{0,40}}", nullptr},
        {"a nameless plate, as narrow as a short bar", "local p = HeadInfo.Plate(Guide) HeadInfo.SetName(p, '') HeadInfo.Fit(p) "
                                                       "return HeadInfo.LastFit.Width, PlateAreas(p.root, UiKit.Win(p.prefix .. 'hi_life'))",
         "64,{{0,0},{0,0},{0,W},{0,15}},{{0,6},{0,3},{1,-6},{0,12}}", nullptr},
        {"a long name, cut at the widest plate (Rect:constrainSize)",
         "local p = HeadInfo.Plate(Guide) HeadInfo.SetName(p, string.rep('W', 40)) HeadInfo.Fit(p) "
         "return HeadInfo.LastFit.Width, HeadInfo.LastFit.Want > HeadInfo.MaxWidth, PlateAreas(p.root)",
         "240,true,{{0,0},{0,0},{0,W},{0,44}},nil", nullptr},
        {"the blows' plate", "HeadInfo.ShowHit(Guide, 'Strike!') "
                             "local w = HeadInfo.LineWidth(UiKit.Win(HeadInfo.HitPrefix .. 'hi_name'), 'Strike!', HeadInfo.HitSize) "
                             "return HeadInfo.Hits, (HeadInfo.HitRoot:getProperty('UnifiedAreaRect'):gsub('{0,' .. w .. '}', '{0,W}'))",
         "1,{{0,0},{0,0},{0,W},{0,30}}", nullptr},
    });
}

// The ways a character is taken away: a map change, the link lost and its reconnect followed by the
// server clearing the world, the role list or a log out and back into the world, the server's leave
// record. Each destroys the Guide under everything that held him (his object and parts in the
// scripts, his bubble's and plate's windows, the role's target, a ticking timer's handler); the timer ticks on,
// every function of what was held is called on it, and the game goes on.
class ScenarioClientTakingTheGuide : public ScenarioClientWithInterface,
                                     public ::testing::WithParamInterface<const char*> {};

TEST_P(ScenarioClientTakingTheGuide, LeavesNothingThatHeldHimReachingWhatWent)
{
    const std::string way = GetParam();
    if (way == "map change")
        AnswerTravelAndInstances();
    if (way == "role list" || way == "log out")
        AnswerLeavingToo();
    ASSERT_NO_FATAL_FAILURE(EnterWithTheGuide());
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    // The plates and bubbles over the characters, as the session's scripts add them.
    m_Ui->ExecuteScriptString("dofile('./scripts/ui/head_info.lua')\ndofile('./scripts/ui/speech_bubble.lua')\n");
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    lua_pushinteger(L, kFakeNpcId);
    lua_setglobal(L, "GuideId");
    const auto frame = [&] {
        SAdvanceTestMilliSecondes(10);
        m_Client->Update();
        m_Ui->Update(0.01f);
    };
    int state = LUA_NOREF;
    const std::pair<long, long> held = RunBindingChunk(kHeldSetup, &state);
    ASSERT_GT(held.first, 5) << m_Log.GetString();
    for (int i = 0; i < 5; ++i)
        frame();
    lua_getglobal(L, "HeldTicks");
    const long ticksBefore = static_cast<long>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    EXPECT_GT(ticksBefore, 0);
    lua_getglobal(L, "HeldNode");
    const uint32_t node = static_cast<uint32_t>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    EXPECT_EQ(ZGUI::SBillBoard::Instance().GetBubbles().count(node), 1u) << "no bubble at his node " << node;

    // The UI's frames run beside the client's while it goes.
    const auto until = [&](znvtest::ConditionRef pred) {
        return FrameUntil([&] {
            m_Ui->Update(0.01f);
            return pred();
        });
    };
    if (way == "map change") {
        ASSERT_TRUE(SSDo("Me:ReqTrans(2)"));
        ASSERT_TRUE(until([&] { return SSDo("assert(SGetMapSet():GetClientMap():GetTemplateID() == 2)"); }))
            << m_Log.GetString();
    } else if (way == "reconnect and the world cleared") {
        // The re-entry keeps the characters of the map it comes back to: the server clears them.
        m_Server.CloseClient();
        ASSERT_TRUE(until([&] {
            return SGetClientLoginMgr()->GetLoginState() == kLoginStateInGame && m_Server.GetAcceptCount() == 2;
        })) << m_Log.GetString();
        for (int i = 0; i < 5; ++i)
            frame();
        const SFakeBytes clear = SFakeClearWorld();
        ASSERT_TRUE(m_Server.SendRecord(clear.data(), static_cast<uint32_t>(clear.size())));
        ASSERT_TRUE(until([&] { return SGetNpcSet()->FindNpcByID(kFakeNpcId) == nullptr; })) << m_Log.GetString();
    } else if (way == "leave") {
        const SFakeBytes leave = SFakeNpcLeave(kFakeNpcId, 1);
        ASSERT_TRUE(m_Server.SendRecord(leave.data(), static_cast<uint32_t>(leave.size())));
        ASSERT_TRUE(until([&] { return SGetNpcSet()->FindNpcByID(kFakeNpcId) == nullptr; })) << m_Log.GetString();
    } else {
        // The game's menu takes the role to the role list, or logs out and in again.
        SClientLoginMgr* login = SGetClientLoginMgr();
        TapWindow("mu_menu_button");
        TapWindow(way == "role list" ? "mu_menu_roles" : "mu_menu_logout");
        ASSERT_TRUE(until([&] {
            return login->GetLoginState() == (way == "role list" ? kLoginStateRoleList : kLoginStateIdle);
        })) << m_Log.GetString();
        for (int i = 0; i < 5; ++i)
            frame();
        if (way == "log out") {
            const std::string start = "LoginMgr:StartLogin('127.0.0.1', " + std::to_string(m_Server.GetPort()) +
                                      ", 'Alice', 'pw-Secret')";
            ASSERT_TRUE(SSDo(start.c_str())) << m_Log.GetString();
            ASSERT_TRUE(until([&] { return login->GetLoginState() == kLoginStateRoleList; })) << m_Log.GetString();
        }
        ASSERT_TRUE(SSDo("LoginMgr:SelectRole('Hero')"));
        ASSERT_TRUE(until([&] {
            return login->GetLoginState() == kLoginStateInGame && SGetLocalPlayerNpc() != nullptr &&
                   SSDo("assert(MainUI.Shown)");
        })) << m_Log.GetString();
    }
    EXPECT_EQ(SGetNpcSet()->FindNpcByID(kFakeNpcId), nullptr) << way;
    for (int i = 0; i < 10; ++i)
        frame();
    // Nothing shows him any more: no target, no bubble at his node.
    EXPECT_EQ(ZGUI::SBillBoard::Instance().GetBubbles().count(node), 0u) << node;
    EXPECT_TRUE(SSDo("assert(SGetLocalPlayer():GetNpc():GetTargetNpc() == nil)")) << m_Log.GetString();
    // His bubble's and plate's windows went with him: his node is not used again, and windows kept
    // for it piled up with every entry into the world.
    EXPECT_TRUE(SSDo("assert(Bubbles.Live[HeldNode] == nil and HeadInfo.Plates[HeldNode] == nil)")) << m_Log.GetString();
    EXPECT_TRUE(SSDo("assert(not UiKit.Win('sb' .. HeldNode .. '_sb_text') and not UiKit.Win('hi' .. HeldNode .. '_hi_name'))"))
        << m_Log.GetString();
    lua_getglobal(L, "HeldTicks");
    EXPECT_GT(static_cast<long>(lua_tointeger(L, -1)), ticksBefore) << "the timer stopped";
    lua_pop(L, 1);
    const std::pair<long, long> calls = RunBindingChunk(kHeldCalls, &state);
    luaL_unref(L, LUA_REGISTRYINDEX, state);
    EXPECT_EQ(calls.second, held.first);
    EXPECT_GT(calls.first, 10 * held.first);
    ExpectTheGameGoesOn(frame);
}

INSTANTIATE_TEST_SUITE_P(EachWay, ScenarioClientTakingTheGuide,
                         ::testing::Values("map change", "reconnect and the world cleared", "role list", "log out", "leave"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name;
                             for (const char* c = info.param; *c; ++c)
                                 if (*c != ' ')
                                     name += name.empty() || c[-1] == ' ' ? static_cast<char>(toupper(*c)) : *c;
                             return name;
                         });

// The link lost mid-fight with the sample interface up: back in the game, the interface has left
// the fight, and the game goes on.
TEST_F(ScenarioClientWithInterface, AfterTheLinkLostMidFightTheInterfaceIsOutOfTheFight)
{
    WriteFightData();
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    Play({"fight"});
    const auto frame = [&] {
        SAdvanceTestMilliSecondes(10);
        m_Client->Update();
        m_Ui->Update(0.01f);
    };
    SCombatMgr& combat = SGetMapSet()->GetClientMap()->GetCombatMgr();
    ASSERT_TRUE(FrameUntil([&] {
        m_Ui->Update(0.01f);
        return combat.IsPlaying() && SSDo("assert(MainUI.InFight)");
    })) << m_Log.GetString();
    m_Scenario->Stop();
    m_Server.CloseClient();
    ASSERT_TRUE(FrameUntil([&] {
        m_Ui->Update(0.01f);
        return SGetClientLoginMgr()->GetLoginState() == kLoginStateInGame && m_Server.GetAcceptCount() == 2 &&
               combat.IsIdle();
    })) << m_Log.GetString();
    EXPECT_TRUE(SSDo("assert(not MainUI.InFight)")) << m_Log.GetString();
    ExpectTheGameGoesOn(frame);
}

namespace {

// Scripts that misbehave, each while Misbehave.Case names it: every game event's handler goes on
// and then fails; a tap's handlers recurse in Lua and fire their own event again from inside it;
// they yield outside any coroutine and loop long; a press destroys its window, whose hold, drag
// and release handlers follow; last a tap destroys its window with its parent, and a later
// handler of the same tap still reads it.
const char* const kMisbehavingScripts =
    "Misbehave = { Taps = 0 }\n"
    "local EventTouchClick = 162\n"
    "for _, t in ipairs({'OnChatEvent', 'OnPlayerEvent', 'OnSkillEvent', 'OnMapEvent', 'OnItemEvent',\n"
    "    'OnCoreEvent', 'OnTaskEvent', 'OnStatusEvent', 'OnCombatEvent', 'OnLoginEvent'}) do\n"
    "  local events = _G[t]\n"
    "  if type(events) == 'table' then\n"
    "    for name, fn in pairs(events) do\n"
    "      if type(fn) == 'function' then\n"
    "        events[name] = function(...)\n"
    "          local results = { fn(...) }\n"
    "          if Misbehave.Case == 'errors' then error('misbehaving ' .. t .. '.' .. name) end\n"
    "          if Misbehave.Case == 'loops' then local n = 0 for i = 1, 2000000 do n = n + i end end\n"
    "          return unpack(results)\n"
    "        end\n"
    "      end\n"
    "    end\n"
    "  end\n"
    "end\n"
    "local function dive(n) return dive(n + 1) + 1 end\n"
    "local w = UiKit.Win('mu_menu_button')\n"
    "w:subscribeEvent(EventTouchClick, function(args)\n"
    "  Misbehave.Taps = Misbehave.Taps + 1\n"
    "  local e = tolua.cast(args, 'const ZGUI::WindowEventArgs')\n"
    "  local tapped = e and e.window\n"
    "  if Misbehave.Case == 'errors' then error('misbehaving tap') end\n"
    "  if Misbehave.Case == 'recurses' then\n"
    "    tapped:fireEvent(EventTouchClick, ZGUI.WindowEventArgs:new_local(tapped))\n"
    "    dive(1)\n"
    "  end\n"
    "  if Misbehave.Case == 'loops' then coroutine.yield(1) end\n"
    "  if Misbehave.Case == 'destroys' then\n"
    "    local wm = ZGUI.WindowManager:getSingleton()\n"
    "    local parent = tapped:getParent()\n"
    "    wm:destroyWindow(tapped)\n"
    "    if parent then wm:destroyWindow(parent) end\n"
    "  end\n"
    "end)\n"
    "w:subscribeEvent(EventTouchClick, function(args)\n"
    "  local e = tolua.cast(args, 'const ZGUI::WindowEventArgs')\n"
    "  if Misbehave.Case == 'destroys' and e and e.window then\n"
    "    e.window:setText('after')\n"
    "    Misbehave.Read = e.window:getName() .. (e.window:getParent() and 'p' or '')\n"
    "  end\n"
    "end)\n"
    // The mail button goes at the press of a finger that then holds, drags and lifts.
    "local mail = UiKit.Win('mu_mail_button')\n"
    "mail:subscribeEvent(158, function(args)\n"
    "  if Misbehave.Case ~= 'destroys at the press' then return end\n"
    "  local e = tolua.cast(args, 'const ZGUI::WindowEventArgs')\n"
    "  ZGUI.WindowManager:getSingleton():destroyWindow(e.window)\n"
    "  Misbehave.Pressed = (Misbehave.Pressed or 0) + 1\n"
    "end)\n"
    "for _, id in ipairs({160, 161, 162, 163}) do\n"
    "  mail:subscribeEvent(id, function(args)\n"
    "    local e = tolua.cast(args, 'const ZGUI::WindowEventArgs')\n"
    "    if e and e.window then e.window:setText(tostring(id)) end\n"
    "  end)\n"
    "end\n";

}  // namespace

// Scripts that misbehave in every way a script can: the client plays each through taps, chat lines
// and frames, and the game goes on after each.
TEST_F(ScenarioClientWithInterface, HandlersThatFailRecurseYieldLoopOrDestroyTheirWindowLeaveTheGameGoingOn)
{
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    const auto frame = [&] {
        SAdvanceTestMilliSecondes(10);
        m_Client->Update();
        m_Ui->Update(0.01f);
    };
    ASSERT_TRUE(SSDo(kMisbehavingScripts)) << m_Log.GetString();
    int taps = 0;
    // A finger pressed on the mail button holds, drags and lifts off it.
    const auto pressHoldAndDrag = [&] {
        ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
        ASSERT_TRUE(wm.isWindowPresent("mu_mail_button"));
        const ZGUI::Rect r = wm.getWindow("mu_mail_button")->getUnclippedOuterRect();
        const int x = int((r.d_left + r.d_right) / 2), y = int((r.d_top + r.d_bottom) / 2);
        m_Ui->TouchDown(7, x, y);
        for (int i = 0; i < 30; ++i)
            frame();
        for (int i = 1; i <= 3; ++i) {
            m_Ui->TouchMove(7, x + 10 * i, y, x + 10 * (i - 1), y);
            frame();
        }
        m_Ui->TouchClick(7, x + 30, y);
    };
    for (const char* misbehaviour : {"errors", "recurses", "loops", "destroys at the press", "destroys"}) {
        SCOPED_TRACE(misbehaviour);
        ASSERT_TRUE(SSDo((std::string("Misbehave.Case = '") + misbehaviour + "'").c_str()));
        if (std::string(misbehaviour) == "destroys at the press") {
            ASSERT_NO_FATAL_FAILURE(pressHoldAndDrag());
        } else {
            TapWindow("mu_menu_button");
            ++taps;
        }
        const SFakeBytes line = SFakeChatLine("Guide", 0, std::string("while it ") + misbehaviour);
        ASSERT_TRUE(SGetClientCommunication()->Dispatch(line.data(), static_cast<uint32_t>(line.size())));
        for (int i = 0; i < 5; ++i)
            frame();
        ASSERT_TRUE(SSDo("Misbehave.Case = nil"));
        ExpectTheGameGoesOn(frame);
    }
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const std::string tapped = "return Misbehave.Taps > " + std::to_string(taps);
    znvtest::LuaCheckCases(L, {{"each tap's handler ran, the recursing one again from inside itself", tapped.c_str(),
                                "true", nullptr},
                               {"the window read by the tap's next handler after its destruction",
                                "return Misbehave.Read", "mu_menu_button", nullptr},
                               {"the destroyed window gone", "return UiKit.Win('mu_menu_button') == nil", "true", nullptr},
                               {"the window destroyed at the press gone, pressed once",
                                "return UiKit.Win('mu_mail_button') == nil, Misbehave.Pressed", "true,1", nullptr}});
    // Each failure refused with its reason in a log.
    const std::string logs = m_Log.GetString() + m_UiLog.GetString();
    for (const char* reason : {"misbehaving tap", "misbehaving OnChatEvent.ShowMsgInChannel", "C stack overflow",
                               ": stack overflow", "attempt to yield across"})
        EXPECT_NE(logs.find(reason), std::string::npos) << reason;
}

// A Messenger the server brings runs east along the server's route, stops where the server stops
// him on the way, and goes on as the server's run records have him: a walk, a run along a route
// keeping his course, a walk along a route and a run keeping his course, each to its end; last the
// server turns him on the spot.
TEST_F(ScenarioClient, AMessengerRunsWalksAndStopsAsTheServersRunRecordsHaveHim)
{
    StartClient();
    Play({"errand"});
    Enter();
    SNpc* messenger = nullptr;
    ASSERT_TRUE(FrameUntil([&] {
        messenger = SGetNpcSet()->FindNpcByID(kFakeMessengerId);
        return messenger && messenger->GetDoing() == NPCDO_RUN && messenger->GetPos().y > kFakeMessengerY + 30;
    })) << m_Log.GetString();
    const SNpcAction& action = messenger->GetAction();
    EXPECT_EQ(action.GetCurCmd().m_Param[3], kFakeErrandRoute * 256);
    ASSERT_TRUE(m_Scenario->WaitFinished(120000));
    // The stop lands before the client steps on: he stands where he was.
    Play({"halt"});
    ASSERT_TRUE(m_Scenario->WaitFinished(120000));
    ASSERT_TRUE(FrameUntilWithTheClockHeld([&] { return messenger->GetDoing() == NPCDO_STAND; }))
        << messenger->GetDoing();
    EXPECT_EQ(messenger->GetPos().x, kFakeMessengerX);
    EXPECT_LT(messenger->GetPos().y, kFakeErrandY - 100);
    struct Leg {
        const char* step;
        int32_t walk, flags, x, y;
        uint16_t dir;
    };
    const Leg legs[] = {{"stroll", 1, 0, kFakeMessengerX, kFakeErrandY, kFakeEast},
                        {"hurry", 0, 1 + kFakeHurryRoute * 256, kFakeHurryX, kFakeErrandY, kFakeNorth},
                        {"amble", 1, kFakeHurryRoute * 256, kFakeMessengerX, kFakeErrandY, kFakeSouth},
                        {"dash", 0, 1, kFakeMessengerX, kFakeDashY, kFakeWest}};
    for (const Leg& leg : legs) {
        Play({leg.step});
        ASSERT_TRUE(FrameUntil([&] { return messenger->GetDoing() == NPCDO_RUN; })) << leg.step;
        EXPECT_EQ(action.GetCurCmd().m_Param[2], leg.walk) << leg.step;
        EXPECT_EQ(action.GetCurCmd().m_Param[3], leg.flags) << leg.step;
        ASSERT_TRUE(FrameUntil([&] { return messenger->GetDoing() == NPCDO_STAND; }))
            << leg.step << " " << messenger->GetPos().x << "," << messenger->GetPos().y;
        EXPECT_NEAR(messenger->GetPos().x, leg.x, 10) << leg.step;
        EXPECT_NEAR(messenger->GetPos().y, leg.y, 10) << leg.step;
        // Facing the way he ran, as near as the map's angles give it.
        EXPECT_LE(std::abs(static_cast<int16_t>(messenger->GetDir() - leg.dir)), 2) << leg.step;
        ASSERT_TRUE(m_Scenario->WaitFinished(120000));
        EXPECT_FALSE(m_Scenario->HasFailed());
    }
    // Where he stands the server turns him a quarter to his left, from west to north.
    Play({"look"});
    ASSERT_TRUE(FrameUntil([&] {
        return m_Scenario->IsFinished() && messenger->GetDoing() == NPCDO_STAND && messenger->GetDir() == kFakeNorth;
    })) << messenger->GetDoing() << " " << messenger->GetDir();
    EXPECT_EQ(messenger->GetPos().x, kFakeMessengerX);
    EXPECT_EQ(messenger->GetPos().y, kFakeDashY);
}

// In a fight the server sends the first part of a record and closes the link: the part is dropped
// with the link, and the client logs in again on its own and comes back to the world, where the
// next chat line reaches the scripts.
TEST_F(ScenarioClient, TheServerClosingTheLinkMidRecordInAFightLeavesTheClientComingBack)
{
    StartClient();
    Play({"fight"});
    Enter();
    SCombatMgr& combat = SGetMapSet()->GetClientMap()->GetCombatMgr();
    ASSERT_TRUE(FrameUntil([&] { return combat.IsPlaying(); })) << m_Log.GetString();
    const SFakeBytes line = SFakeChatLine("Guide", 0, "cut short");
    std::vector<uint8_t> frame = {static_cast<uint8_t>(line.size()), static_cast<uint8_t>(line.size() >> 8), 0, 0};
    frame.insert(frame.end(), line.begin(), line.begin() + static_cast<std::ptrdiff_t>(line.size() / 2));
    ASSERT_TRUE(m_Server.SendRaw(frame.data(), static_cast<uint32_t>(frame.size())));
    FrameUntil([] { return false; }, 5);
    m_Server.CloseClient();
    SClientLoginMgr* login = SGetClientLoginMgr();
    ASSERT_TRUE(FrameUntil([&] { return Count("OnCoreEvent.StartGame") == 2; })) << m_Log.GetString();
    EXPECT_EQ(login->GetLoginState(), kLoginStateInGame);
    EXPECT_EQ(m_Server.GetAcceptCount(), 2);
    EXPECT_FALSE(HasPrefix("OnChatEvent.ShowMsgInChannel:Guide:0:cut short"));
    const SFakeBytes next = SFakeChatLine("Guide", 0, "back again");
    ASSERT_TRUE(m_Server.SendRecord(next.data(), static_cast<uint32_t>(next.size())));
    EXPECT_TRUE(FrameUntil([&] { return HasPrefix("OnChatEvent.ShowMsgInChannel:Guide:0:back again"); }))
        << m_Log.GetString();
}

namespace {

// The bytes of a record with its 32-bit length as the server frames it, cut after half of the record.
std::vector<uint8_t> HalfFramed(const SFakeBytes& record)
{
    const uint32_t size = static_cast<uint32_t>(record.size());
    std::vector<uint8_t> out = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                                static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)};
    out.insert(out.end(), record.begin(), record.begin() + static_cast<std::ptrdiff_t>(record.size() / 2));
    return out;
}

}  // namespace

// The server cuts the link at every point of a session: as the login is answered, inside the
// role's entry, inside a chat line, a map change, a dialogue and a purchase, each time within a
// record. The client comes back each time, by its own reconnect or, where the login was not done,
// by the player's next login, and what was cut short is not taken; what the cut interrupted works
// on the new link.
TEST_F(ScenarioClient, TheLinkCutAtEachPointOfTheSessionLeavesTheClientComingBack)
{
    std::mutex mutex;
    std::function<bool(const SFakeRecord&)> cutAt;
    std::vector<SFakeBytes> cutBefore;
    std::atomic<int> cuts{0};
    m_Server.SetOnRecord([&](const SFakeRecord& rec) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (cutAt && cutAt(rec)) {
                cutAt = nullptr;
                // Whole records, then the first half of the last.
                for (size_t i = 0; i + 1 < cutBefore.size(); ++i)
                    m_Server.SendRecord(cutBefore[i]);
                if (!cutBefore.empty()) {
                    const std::vector<uint8_t> half = HalfFramed(cutBefore.back());
                    m_Server.SendRaw(half.data(), static_cast<uint32_t>(half.size()));
                }
                m_Server.CloseClient();
                ++cuts;
                return;
            }
        }
        uint16_t map = 0;
        if (!m_World.AnswerTravel(m_Server, rec, &map))
            m_World.Answer(m_Server, rec);
    });
    const auto arm = [&](std::function<bool(const SFakeRecord&)> at, std::vector<SFakeBytes> before) {
        std::lock_guard<std::mutex> lock(mutex);
        cutAt = std::move(at);
        cutBefore = std::move(before);
    };
    const auto named = [](const char* name) {
        const uint32_t crc = SFakeGameServer::NameCrc(name);
        return [crc](const SFakeRecord& r) { return r.m_IsNamedCall && r.m_NameCrc == crc; };
    };
    const auto login = [](int sub) { return [sub](const SFakeRecord& r) { return r.m_Category == 2 && r.m_LoginSubId == sub; }; };
    SClientLoginMgr* mgr = nullptr;
    // After a cut in the game the client logs in again and selects the role by itself.
    const auto cameBack = [&](int cut) {
        const int starts = Count("OnCoreEvent.StartGame");
        EXPECT_TRUE(FrameUntil([&] { return Count("OnCoreEvent.StartGame") > starts; })) << m_Log.GetString();
        EXPECT_EQ(cuts.load(), cut);
        FrameUntil([] { return false; }, 20);
        EXPECT_EQ(mgr->GetLoginState(), kLoginStateInGame);
        EXPECT_EQ(m_Server.GetAcceptCount(), cut + 1);
        ASSERT_NE(SGetLocalPlayerNpc(), nullptr);
        EXPECT_EQ(SGetMapSet()->GetClientMap()->GetTemplateID(), kFakeMapTemplate);
    };
    // The player taps the Guide: the role walks up to him and asks to talk.
    const auto talkToTheGuide = [&] {
        const SNpc* guide = SGetNpcSet()->FindNpcByID(kFakeNpcId);
        ASSERT_NE(guide, nullptr);
        m_Graphic.m_HasPickHit = true;
        m_Graphic.m_PickHit = SPickResult{0, guide->GetPos(), guide->GetRepresent().GetNodeId()};
        ASSERT_TRUE(SSDo("G_PlayerCtrl:LClickScreen(300, 200, 1)"));
        FrameUntil([] { return false; }, 3);
        ASSERT_TRUE(SSDo("G_PlayerCtrl:LClickScreen(300, 200, 0)"));
        m_Graphic.m_HasPickHit = false;
    };
    const auto chatGoesOn = [&](const std::string& text) {
        const SFakeBytes line = SFakeChatLine("Guide", 0, text);
        ASSERT_TRUE(m_Server.SendRecord(line.data(), static_cast<uint32_t>(line.size())));
        EXPECT_TRUE(FrameUntil([&] { return HasPrefix("OnChatEvent.ShowMsgInChannel:Guide:0:" + text + ":"); }))
            << m_Log.GetString();
    };

    StartClient();
    mgr = SGetClientLoginMgr();
    ASSERT_NE(mgr, nullptr);
    {
        SCOPED_TRACE("as the login is answered");
        arm(login(0), {SFakeLoginResult(1)});
        ASSERT_NO_FATAL_FAILURE(LogIn());
        EXPECT_EQ(cuts.load(), 1);
        EXPECT_EQ(m_Server.GetAcceptCount(), 2);
    }
    {
        SCOPED_TRACE("inside the role's entry");
        std::vector<SFakeBytes> entry = m_World.EntryRecords(kFakeStartX, kFakeStartY);
        entry.resize(2);
        arm(login(3), entry);
        ASSERT_TRUE(SSDo("LoginMgr:SelectRole('Hero')"));
        ASSERT_TRUE(FrameUntil([&] { return cuts.load() == 2 && mgr->GetLoginState() != kLoginStateRoleList &&
                                            m_Server.GetAcceptCount() == 2 && !m_Server.HasClient(); }));
        FrameUntil([] { return false; }, 50);
        // The role list was left for the entry, so no login is under way: the client is back at its
        // start with the half-entered role let go, and the player logs in again.
        EXPECT_FALSE(Has("OnCoreEvent.StartGame")) << m_Log.GetString();
        EXPECT_EQ(mgr->GetLoginState(), kLoginStateIdle);
        EXPECT_EQ(SGetLocalPlayer(), nullptr);
        EXPECT_EQ(m_Server.GetAcceptCount(), 2);
        ASSERT_NO_FATAL_FAILURE(Enter());
        ASSERT_TRUE(FrameUntil([&] { return Count("OnCoreEvent.StartGame") == 1; })) << m_Log.GetString();
        ASSERT_NE(SGetLocalPlayerNpc(), nullptr);
        chatGoesOn("entered");
    }
    {
        SCOPED_TRACE("inside a chat line");
        arm([](const SFakeRecord& r) { return r.m_ChatSubId == 0; }, {SFakeChatLine("Hero", 3, "cut short")});
        ASSERT_TRUE(SSDo("ChatMgr:ReqChatInRoom(3, 'hello meadow')"));
        ASSERT_NO_FATAL_FAILURE(cameBack(3));
        EXPECT_FALSE(HasPrefix("OnChatEvent.ShowMsgInChannel:Hero:0:cut short"));
        chatGoesOn("after the chat");
    }
    {
        SCOPED_TRACE("inside a map change");
        arm(named("ReqTrans"), {SFakeClearWorld(), SFakeEnterMap(kFakeGladeTemplate, kFakeGladeX, kFakeGladeY, 0)});
        ASSERT_TRUE(SSDo("Me:ReqTrans(2)"));
        ASSERT_NO_FATAL_FAILURE(cameBack(4));
        ASSERT_TRUE(SSDo("Me:ReqTrans(2)"));
        EXPECT_TRUE(FrameUntil([&] { return SGetMapSet()->GetClientMap()->GetTemplateID() == kFakeGladeTemplate; }))
            << m_Log.GetString();
        ASSERT_TRUE(SSDo("Me:ReqTrans(1)"));
        EXPECT_TRUE(FrameUntil([&] { return SGetMapSet()->GetClientMap()->GetTemplateID() == kFakeMapTemplate; }))
            << m_Log.GetString();
        chatGoesOn("after the map change");
    }
    {
        SCOPED_TRACE("inside a dialogue");
        Play({"npc", "task"});
        ASSERT_TRUE(FrameUntil([&] { return SGetNpcSet()->FindNpcByID(kFakeNpcId) != nullptr; })) << m_Log.GetString();
        ASSERT_TRUE(SSDo("G_PlayerCtrl:ReqSwitchScene('meadow')"));
        ASSERT_NO_FATAL_FAILURE(talkToTheGuide());
        ASSERT_TRUE(FrameUntil([&] { return HasPrefix("DiagEnv.ShowFixDlg:1:Bandits roam the meadow."); })) << m_Log.GetString();
        m_Scenario->Stop();
        arm(named("ReqRcvT"), {SFakeTaskMark(kFakeNpcId, 1)});
        ASSERT_TRUE(SSDo("SCallSvrET('ReqRcvT', 1, 0, 0)"));
        ASSERT_NO_FATAL_FAILURE(cameBack(5));
        EXPECT_FALSE(SGetLocalPlayer()->GetTask().IsTaskProc(kFakeTaskId));
        // The server starts over on the new link: what the old one got is gone with it.
        m_Server.ClearRecords();
        Play({"task"});
        ASSERT_NO_FATAL_FAILURE(talkToTheGuide());
        ASSERT_TRUE(FrameUntil([&] {
            const std::vector<std::string> events = EventList();
            return std::count_if(events.begin(), events.end(), [](const std::string& e) {
                       return e.rfind("DiagEnv.ShowFixDlg:1:Bandits roam the meadow.", 0) == 0;
                   }) == 2;
        })) << m_Log.GetString();
        ASSERT_TRUE(SSDo("SCallSvrET('ReqRcvT', 1, 0, 0)"));
        EXPECT_TRUE(FrameUntil([&] { return SGetLocalPlayer()->GetTask().IsTaskProc(kFakeTaskId); })) << m_Log.GetString();
        chatGoesOn("after the dialogue");
    }
    {
        SCOPED_TRACE("inside a purchase");
        Play({"shop"});
        ASSERT_TRUE(FrameUntil([&] { return Has("OnPlayerEvent.OpenSale:1"); })) << m_Log.GetString();
        m_Scenario->Stop();
        SFakeItem item;
        item.m_Id = 5002;
        item.m_Genre = 2;
        item.m_Detail = 1;
        item.m_Level = 1;
        item.m_Col = 1;
        item.m_Count = 2;
        arm(named("Buy"), {SFakeBagItem(item, 5)});
        ASSERT_TRUE(SSDo("SCallSvr('Buy', 1, 1, 2)"));
        ASSERT_NO_FATAL_FAILURE(cameBack(6));
        EXPECT_EQ(BagItem(5002), nullptr);
        m_Server.ClearRecords();
        Play({"shop"});
        ASSERT_TRUE(FrameUntil([&] { return Count("OnPlayerEvent.OpenSale:1") == 2; })) << m_Log.GetString();
        ASSERT_TRUE(SSDo("SCallSvr('Buy', 1, 1, 2)"));
        ASSERT_TRUE(FrameUntil([&] { return BagItem(5002) != nullptr; })) << m_Log.GetString();
        EXPECT_EQ(BagItem(5002)->GetCount(), 2);
        chatGoesOn("after the purchase");
    }
}

// The role's entry cut after any number of its bytes: inside a length, right after one, inside
// the role's record, between records and inside the bundle. Before the entry is whole the client
// is back at its start with no half-entered role; with the entry whole it comes back into the
// game by itself. Either way the player's next login (where one is needed) enters and the game
// goes on.
TEST_F(ScenarioClient, TheEntryCutAfterAnyOfItsBytesLeavesTheClientAbleToEnter)
{
    // The entry as the server frames it: each record behind its 32-bit length.
    std::vector<uint8_t> entry;
    std::vector<size_t> ends;
    for (const SFakeBytes& r : m_World.EntryRecords(kFakeStartX, kFakeStartY)) {
        const uint32_t size = static_cast<uint32_t>(r.size());
        for (int k = 0; k < 4; ++k)
            entry.push_back(static_cast<uint8_t>(size >> (8 * k)));
        entry.insert(entry.end(), r.begin(), r.end());
        ends.push_back(entry.size());
    }
    ASSERT_GE(ends.size(), 2u);
    const size_t cuts[] = {0, 2, 4, 9, ends[0] - 1, ends[0], ends[0] + 3, (ends[0] + ends[1]) / 2, ends[1] - 1, ends[1]};
    std::mutex mutex;
    size_t cutAfter = 0;
    bool armed = false;
    m_Server.SetOnRecord([&](const SFakeRecord& rec) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (armed && rec.m_Category == 2 && rec.m_LoginSubId == 3) {
                armed = false;
                if (cutAfter > 0)
                    m_Server.SendRaw(entry.data(), static_cast<uint32_t>(cutAfter));
                m_Server.CloseClient();
                return;
            }
        }
        std::string what;
        if (!m_World.AnswerLeave(m_Server, rec, what))
            m_World.Answer(m_Server, rec);
    });
    StartClient();
    SClientLoginMgr* mgr = SGetClientLoginMgr();
    ASSERT_NE(mgr, nullptr);
    int accepts = 0;
    // The fixture's login waits for events of the first login only: these wait for the next ones.
    const auto logIn = [&] {
        const int shown = Count("OnLoginEvent.OnSelectRoleShow");
        const std::string start = "LoginMgr:StartLogin('127.0.0.1', " + std::to_string(m_Server.GetPort()) +
                                  ", 'Alice', 'pw-Secret')";
        ASSERT_TRUE(SSDo(start.c_str())) << m_Log.GetString();
        ASSERT_TRUE(FrameUntil([&] { return Count("OnLoginEvent.OnSelectRoleShow") > shown; })) << m_Log.GetString();
    };
    const auto enter = [&] {
        const int starts = Count("OnCoreEvent.StartGame");
        ASSERT_NO_FATAL_FAILURE(logIn());
        ASSERT_TRUE(SSDo("LoginMgr:SelectRole('Hero')"));
        ASSERT_TRUE(FrameUntil([&] { return Count("OnCoreEvent.StartGame") > starts; })) << m_Log.GetString();
    };
    for (const size_t cut : cuts) {
        SCOPED_TRACE("entry cut after " + std::to_string(cut) + " of " + std::to_string(entry.size()) + " bytes");
        {
            std::lock_guard<std::mutex> lock(mutex);
            cutAfter = cut;
            armed = true;
        }
        const int starts = Count("OnCoreEvent.StartGame");
        ASSERT_NO_FATAL_FAILURE(logIn());
        ASSERT_TRUE(SSDo("LoginMgr:SelectRole('Hero')"));
        accepts = m_Server.GetAcceptCount();
        // Back at the start, or (the entry whole) in the game again by its own reconnect.
        ASSERT_TRUE(FrameUntil([&] {
            std::lock_guard<std::mutex> lock(mutex);
            return !armed && ((mgr->GetLoginState() == kLoginStateIdle && !m_Server.HasClient()) ||
                              (m_Server.GetAcceptCount() > accepts && mgr->GetLoginState() == kLoginStateInGame &&
                               Count("OnCoreEvent.StartGame") > starts));
        })) << m_Log.GetString();
        FrameUntil([] { return false; }, 20);
        // The role is in the game once its bundle with the map is in.
        EXPECT_EQ(mgr->GetLoginState(), cut >= ends[1] ? kLoginStateInGame : kLoginStateIdle);
        if (mgr->GetLoginState() == kLoginStateIdle) {
            EXPECT_EQ(SGetLocalPlayer(), nullptr);
            EXPECT_EQ(Count("OnCoreEvent.StartGame"), starts);
            ASSERT_NO_FATAL_FAILURE(enter());
        }
        ASSERT_NE(SGetLocalPlayerNpc(), nullptr);
        const std::string text = "after a cut at " + std::to_string(cut);
        const SFakeBytes line = SFakeChatLine("Guide", 0, text);
        ASSERT_TRUE(m_Server.SendRecord(line.data(), static_cast<uint32_t>(line.size())));
        EXPECT_TRUE(FrameUntil([&] { return HasPrefix("OnChatEvent.ShowMsgInChannel:Guide:0:" + text + ":"); }))
            << m_Log.GetString();
        // Out of the game to the start for the next cut, as the player leaves it.
        ASSERT_TRUE(SSDo("SExit()")) << m_Log.GetString();
        ASSERT_TRUE(FrameUntil([&] { return mgr->GetLoginState() == kLoginStateIdle && !m_Server.HasClient(); }))
            << m_Log.GetString();
        FrameUntil([] { return false; }, 10);
    }
}

// Records that come a few bytes at a time, the client reading between the pieces: a chat line a
// byte at a time (its length prefix too) and a compressed bundle of two lines in pieces of three
// bytes. Each is taken once, whole, when its last byte is in, and not before.
TEST_F(ScenarioClient, ARecordSplitAcrossManyReadsIsTakenWholeOnceItsLastByteIsIn)
{
    StartClient();
    Enter();
    const auto framed = [](const SFakeBytes& record) {
        const uint32_t size = static_cast<uint32_t>(record.size());
        std::vector<uint8_t> out = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                                    static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)};
        out.insert(out.end(), record.begin(), record.end());
        return out;
    };
    const struct {
        const char* m_Name;
        std::vector<uint8_t> m_Bytes;
        size_t m_Piece;
        std::vector<std::string> m_Lines;
    } cases[] = {
        {"a chat line a byte at a time", framed(SFakeChatLine("Guide", 0, "one byte at a time")), 1,
         {"one byte at a time"}},
        {"a bundle in pieces of three",
         framed(SFakeGameServer::MakeBundle({SFakeChatLine("Guide", 0, "first of two"), SFakeChatLine("Guide", 0, "second of two")},
                                            true)),
         3, {"first of two", "second of two"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_Name);
        const auto shown = [&](const std::string& text) {
            int n = 0;
            for (const std::string& e : EventList())
                n += e.rfind("OnChatEvent.ShowMsgInChannel:Guide:0:" + text + ":", 0) == 0;
            return n;
        };
        for (size_t at = 0; at < c.m_Bytes.size(); at += c.m_Piece) {
            if (at + c.m_Piece >= c.m_Bytes.size()) {
                FrameUntil([] { return false; }, 5);
                for (const std::string& line : c.m_Lines)
                    EXPECT_EQ(shown(line), 0) << "before the last piece";
            }
            const size_t piece = std::min(c.m_Piece, c.m_Bytes.size() - at);
            ASSERT_TRUE(m_Server.SendRaw(c.m_Bytes.data() + at, static_cast<uint32_t>(piece)));
            FrameUntil([] { return false; }, 1);
        }
        for (const std::string& line : c.m_Lines)
            EXPECT_TRUE(FrameUntil([&] { return shown(line) == 1; })) << line << m_Log.GetString();
        FrameUntil([] { return false; }, 10);
        for (const std::string& line : c.m_Lines)
            EXPECT_EQ(shown(line), 1) << line;
    }
    EXPECT_EQ(m_Server.GetAcceptCount(), 1);
}

// The link is lost while the fight plays: the role's entry on the new link ends what the old link
// left playing (the world and the role come back), and a fight the server starts again then plays
// to its result as any other.
TEST_F(ScenarioClient, AFightTheLinkLostEndsAtTheReentryAndOneTheServerStartsAgainPlaysToItsResult)
{
    WriteFightData();
    StartClient();
    Play({"fight"});
    Enter();
    SCombatMgr& combat = SGetMapSet()->GetClientMap()->GetCombatMgr();
    ASSERT_TRUE(FrameUntil([&] { return combat.IsPlaying(); })) << combat.GetState();
    ASSERT_NE(SGetLocalPlayerNpc(), nullptr);
    EXPECT_FALSE(SGetLocalPlayerNpc()->GetRepresent().IsShown());
    m_Scenario->Stop();
    m_Server.CloseClient();
    ASSERT_TRUE(FrameUntil([&] { return Count("OnCoreEvent.StartGame") == 2; })) << m_Log.GetString();
    FrameUntil([] { return false; }, 20);
    EXPECT_EQ(SGetClientLoginMgr()->GetLoginState(), kLoginStateInGame);
    EXPECT_FALSE(combat.IsPlaying()) << combat.GetState();
    EXPECT_TRUE(combat.IsIdle()) << combat.GetState();
    EXPECT_EQ(combat.GetFightId(), 0u);
    EXPECT_EQ(Count("OnSkillEvent.LeaveCombat"), 1);
    EXPECT_FALSE(Has("OnSkillEvent.OnCombatResult:1"));
    ASSERT_NE(SGetLocalPlayerNpc(), nullptr);
    EXPECT_TRUE(SGetLocalPlayerNpc()->GetRepresent().IsShown());
    EXPECT_NE(m_Log.GetString().find("the fight left by the lost link ends"), std::string::npos) << m_Log.GetString();

    Play({"fight"});
    ASSERT_TRUE(FrameUntil([&] { return combat.IsPlaying(); })) << combat.GetState() << m_Log.GetString();
    EXPECT_EQ(combat.GetFightId(), kFakeFightId);
    ASSERT_TRUE(SSDo("SCallSvrET('ReqCbtChgSkill', 0, 1)"));
    ASSERT_TRUE(FrameUntil([&] { return Said("scenario: step 1 waiting for ReqCbtChgSkill (the next round's choice)"); }))
        << m_Log.GetString();
    ASSERT_TRUE(SSDo("SCallSvrET('ReqCbtChgSkill', 0, 1)"));
    ASSERT_TRUE(FrameUntil([&] { return Has("OnSkillEvent.OnCombatResult:1"); })) << m_Log.GetString();
    EXPECT_EQ(combat.GetResult(), kFakeFightResult);
    EXPECT_FALSE(m_Scenario->HasFailed());
}

// The Archer aims once more: the server puts him east of his stand and pushes him back west as he
// casts, has him a step east of his stand (the push goes on from there), tells of his hit and
// turns his aim north, which he follows at his skill's pace. The Herald's hit puts him where the
// server has him.
TEST_F(ScenarioClient, TheArchersAimIsMovedPushedAndTurnedAsTheServerHasItWhileHeCasts)
{
    StartClient();
    Play({"strike", "slay", "salute"});
    Enter();
    SNpc* archer = nullptr;
    SNpc* herald = nullptr;
    ASSERT_TRUE(FrameUntil([&] {
        archer = SGetNpcSet()->FindNpcByID(kFakeArcherId);
        herald = SGetNpcSet()->FindNpcByID(kFakeHeraldId);
        const SNpc* scarecrow = SGetNpcSet()->FindNpcByID(kFakeScarecrowId);
        return m_Scenario->IsFinished() && scarecrow && scarecrow->IsDead() && archer && herald;
    })) << m_Log.GetString();
    // His cast and the Herald's salute end with the scene's animation, which this facade does not
    // play: they stand as its end would have them.
    archer->GetAction().ForceStand();
    herald->GetAction().ForceStand();
    Play({"aim"});
    const SNpcAction& action = archer->GetAction();
    const int32_t pushedTo = kFakeArcherX + kFakeAimStep + kFakeRecoilDistance * (kFakeRecoilSpeed < 0 ? -1 : 1);
    ASSERT_TRUE(FrameUntil([&] {
        return m_Scenario->IsFinished() && archer->GetDoing() == NPCDO_SKILL && archer->GetPos().x == pushedTo &&
               archer->GetDir() < kFakeEast / 2;
    })) << archer->GetDoing() << " " << archer->GetPos().x << " " << archer->GetDir();
    EXPECT_FALSE(m_Scenario->HasFailed());
    EXPECT_EQ(action.GetCurCmd().m_Param[0], kFakeArcherSkill);
    EXPECT_EQ(archer->GetPos().y, kFakeStrikeY);
    // The push ends at its length.
    FrameUntil([] { return false; }, 20);
    EXPECT_EQ(archer->GetPos().x, pushedTo);
    EXPECT_EQ(herald->GetPos().x, kFakeLeapX - 2 * kFakeAimStep);
    EXPECT_EQ(herald->GetPos().y, kFakeLeapY);
}

// A script kneels a character by the name of an act and keeps the act looping at its first control
// point, at his place, then lets it go: the calls the sample's pilgrim prayer makes. Arguments the
// bindings cannot take are refused by name.
TEST_F(ScenarioClient, AScriptLoopsACharactersNamedActAtItsPlaceAndLetsItGo)
{
    StartClient();
    Play({"npc"});
    Enter();
    SNpc* guide = nullptr;
    ASSERT_TRUE(FrameUntil([&] { return (guide = SGetNpcSet()->FindNpcByID(kFakeNpcId)) != nullptr; }))
        << m_Log.GetString();
    const std::string node = std::to_string(guide->GetRepresent().GetNodeId());
    m_Graphic.m_Loopings.clear();
    ASSERT_TRUE(SSDo("local guide = NpcSet:FindNpcByID(1001)\n"
                     "guide:ClientNormalAct('pray', 1, 0, 0, 0)\n"
                     "guide:EnableActLooping(1)\n"
                     "guide:EnableActLooping(0)"));
    const std::string play = "PlaySceneNodeAction(" + node + ",pray";
    EXPECT_TRUE(std::any_of(m_Calls.begin(), m_Calls.end(),
                            [&](const std::string& c) { return c.compare(0, play.size(), play) == 0; }))
        << m_Log.GetString();
    // Played with its control points asleep (the request's user value 0): only the loop wakes one.
    EXPECT_EQ(std::string(m_Graphic.m_LastAction.szAction), "pray");
    EXPECT_EQ(m_Graphic.m_LastAction.nOptions2[1], 0);
    const SLogicVectorBase at = guide->GetPos();
    const std::string words = node + ":pray:0," + std::to_string(at.x) + "," + std::to_string(at.y) + "," +
                              std::to_string(at.z) + ",0,0";
    EXPECT_EQ(m_Graphic.m_Loopings, (std::vector<std::string>{"start " + words, "end " + words}));
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {
        {"the looping's switch is wanted", "NpcSet:FindNpcByID(1001):EnableActLooping()", nullptr,
         "error in function 'EnableActLooping'."},
        {"the act's name is wanted", "NpcSet:FindNpcByID(1001):ClientNormalAct({}, 0, 0, 0, 0)", nullptr,
         "error in function 'ClientNormalAct'."},
    });
}

// A task the server adds puts its row into the task tree, and a task the player gives up by the
// tracker's Give up leaves it when the server takes it away: the tree changes row by row and is
// never refilled. With nothing picked the newest task goes; the last one leaving names the branch
// "No task". A give-up of a task the role does not hold is refused and changes nothing.
TEST_F(ScenarioClientWithInterface, TasksAddedAndGivenUpChangeTheTaskTreeRowByRow)
{
    AnswerWith([this](const SFakeRecord& rec, std::string& what) { return m_World.AnswerAbandon(m_Server, rec, what); });
    m_World.AddTask(1);
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    ASSERT_TRUE(SSDo("MainUI.RefreshTasks() RefillsBefore = MainUI.TaskRows.Refills")) << m_Log.GetString();
    m_World.AddTask(3);
    ASSERT_TRUE(m_Server.SendRecord(SFakeTaskAdded(3)));
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.TaskTree():findFirstItemWithID(3))"); })) << m_Log.GetString();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const char* const rows = "local b = MainUI.TaskTree():FindTopItemWithID(1000) "
                             "return b:getItemCount(), #MainUI.Tasks, b:getText():c_str()";
    znvtest::LuaCheckCases(L, {
        {"the added task's row under the branch", rows, "2,2,Errands", nullptr},
        {"put in with no refill", "return MainUI.TaskRows.In[3] == RefillsBefore, MainUI.TaskRows.Refills == RefillsBefore",
         "true,true", nullptr},
    });
    ASSERT_TRUE(SSDo("Me:GetTask():ReqAbandonTask(5)"));
    TapWindow("mu_task_giveup");
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.TaskRows.Out[3])"); })) << m_Log.GetString();
    znvtest::LuaCheckCases(L, {
        {"the given-up task's row gone, the other kept", rows, "1,1,Errands", nullptr},
        {"no row of it left", "return MainUI.TaskTree():findFirstItemWithID(3) == nil, MainUI.Tasks[1]", "true,1", nullptr},
        {"taken away for being given up, with no refill",
         "return MainUI.TaskRows.Out[3].Reason, MainUI.TaskRows.Out[3].Refills == RefillsBefore", "2,true", nullptr},
        {"the task no longer held", "return Me:GetTask():IsTaskProc(3) == 0, Me:GetTask():IsTaskProc(1) ~= 0", "true,true",
         nullptr},
    });
    TapWindow("mu_task_giveup");
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.TaskRows.Out[1])"); })) << m_Log.GetString();
    znvtest::LuaCheckCases(L, {{"the last task gone: the branch tells there is none", rows, "0,0,No task", nullptr}});
    EXPECT_EQ(AnswersOnceThereAre(3), (std::vector<std::string>{"refused to take away task u:5: the role holds no such task",
                                                                "took away task 3, given up", "took away task 1, given up"}));
}

// Crafting from items a player chooses in the bag: while the smithy is open a tap on a bag cell
// chooses its item (a second tap lets it go; with the smithy closed a tap chooses nothing). The
// ruby alone makes no recipe; with the herbs it makes the smithy's second, whose cost the panel
// tells; Make sends the request with the ruby as its source, and the server's charm comes into
// the bag. Herbs alone are refused by the client, which tells why, and nothing is sent.
TEST_F(ScenarioClientWithInterface, BagItemsTappedWhileTheSmithyIsOpenAreCraftedByTheRecipeTheyMake)
{
    ASSERT_NO_FATAL_FAILURE(EnterWithHerbsAndARuby());
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_Ui->ExecuteScriptString("dofile('./scripts/ui/crafting.lua')");
    const int32_t money = SGetLocalPlayer()->GetMoneyInBox();
    TapWindow("mu_bag_button");
    TapWindow("mu_bag_drag2");
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const char* const chosen = "return #Crafting.Chosen, Crafting.RowNames(), Crafting.ChosenText";
    const char* const rows = "return Crafting.ChosenList():getItemCount(), Crafting.RowsIn, Crafting.RowsOut";
    znvtest::LuaCheckCases(L, {{"the smithy closed: nothing chosen", "return #Crafting.Chosen", "0", nullptr}});
    TapWindow("mu_craft_button");
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.Panel == 'mu_craft' and Crafting.Rules == 2)"); }))
        << m_Log.GetString();
    znvtest::LuaCheckCases(L, {{"opened: the line under the list asks for a choice", chosen,
                                "0,,Tap bag items to choose them", nullptr}});
    ExpectTextFitsLabel("mu_craft_chosen", "with nothing chosen");
    TapWindow("mu_bag_drag2");
    znvtest::LuaCheckCases(L, {
        {"the ruby alone makes no recipe", chosen, "1,Ruby,No recipe here takes these", nullptr},
        {"the client's match", "return Crafting.ChosenCode ~= 0, Crafting.ChosenCost", "true,nil", nullptr},
    });
    ExpectTextFitsLabel("mu_craft_chosen", "with no recipe for the choice");
    TapWindow("mu_bag_drag1");
    TapWindow("mu_bag_drag1");
    znvtest::LuaCheckCases(L, {
        {"a second tap lets the herbs go", chosen, "1,Ruby,No recipe here takes these", nullptr},
        {"their row put in and taken out", rows, "1,2,1", nullptr},
    });
    TapWindow("mu_bag_drag1");
    znvtest::LuaCheckCases(L, {
        {"with the herbs: the smithy's second recipe, paid from the bag's money; their row before the ruby's", chosen,
         "2,Healing herb,Ruby,Cost: 15 bag money", nullptr},
        {"put in before it, nothing filled anew", rows, "2,3,1", nullptr},
        {"its cost and kind", "return Crafting.ChosenCode, Crafting.ChosenCost.Money, Crafting.ChosenCost.Kind", "0,15,2",
         nullptr},
    });
    // The smithy's two recipes and the three lines of the choice each fit their label.
    ExpectTextFitsLabel("mu_craft_text", "with the recipes");
    ExpectTextFitsLabel("mu_craft_chosen", "with the recipe's cost");
    TapWindow("mu_craft_chosen_make");
    ASSERT_TRUE(FrameUntil([&] { return BagItem(kFakeCraftedCharmId) != nullptr && BagItem(kFakeCraftedId) == nullptr; }))
        << m_Log.GetString();
    EXPECT_EQ(AnswersOnceThereAre(1), (std::vector<std::string>{"crafted a charm (item 5011) into bag cell 1 from the ruby "
                                                                "of item 5010 and a herb of item 5001 for 15 money"}));
    EXPECT_TRUE(FrameUntil([&] { return SGetLocalPlayer()->GetMoneyInBox() == money - kFakeCharmCost; }));
    EXPECT_TRUE(FrameUntil([&] { return SSDo("assert(UiKit.Win('mu_bag_slot1'):GetCount() == 2)"); })) << m_Log.GetString();
    znvtest::LuaCheckCases(L, {
        {"sent once, the ruby its source, the choice let go", "return Crafting.ChosenAsked, Crafting.Source, #Crafting.Chosen",
         "1,5010,0", nullptr},
        {"each row taken out", rows, "0,3,3", nullptr},
        {"the charm in the ruby's cell", "return Me:GetItemList():GetItemByPlace(1, 1):GetName()", "Charm of might", nullptr},
    });
    // The herbs alone: refused by the client's own search, told in the chat, nothing sent.
    TapWindow("mu_bag_drag1");
    TapWindow("mu_craft_chosen_make");
    znvtest::LuaCheckCases(L, {
        {"refused by the client", "return table.concat(Crafting.ChosenRefused, ','), Crafting.ChosenAsked", "1,1", nullptr},
        {"told in the chat", "for _, l in ipairs(MainUI.ChatLines) do if l == 'The materials do not fit the recipe' "
                             "then return true end end return false",
         "true", nullptr},
        {"the smithy's own Craft's refusals untouched", "return #Crafting.Refused", "0", nullptr},
    });
    FrameUntil([] { return false; }, 10);
    ASSERT_TRUE(FramesUntilTheServerReadAllSent()) << m_Log.GetString();
    EXPECT_EQ(Answers().size(), 1u);
}

// The entry's task list sends every task away and back: the rows follow it one by one, and the
// task the player picked stays picked, its row selected again, with no refill.
TEST_F(ScenarioClientWithInterface, TheEntrysTaskListKeepsThePickedTasksRow)
{
    m_World.AddTask(1);
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    ASSERT_TRUE(SSDo("MainUI.RefreshTasks()")) << m_Log.GetString();
    // The row picked as the tree's selection tells it (the session picks it by a finger's tap).
    ASSERT_TRUE(SSDo("local t = MainUI.TaskTree() t:setItemSelectState(t:findFirstItemWithID(1), true)")) << m_Log.GetString();
    ASSERT_TRUE(SSDo("assert(MainUI.TaskFold.Picked == 1) RefillsBefore = MainUI.TaskRows.Refills")) << m_Log.GetString();
    m_World.AddTask(3);
    ASSERT_TRUE(m_Server.SendRecord(SFakeTaskSync({1, 3})));
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.TaskTree():findFirstItemWithID(3))"); })) << m_Log.GetString();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {
        {"both rows under the branch", "return MainUI.TaskTree():FindTopItemWithID(1000):getItemCount(), #MainUI.Tasks",
         "2,2", nullptr},
        {"the pick kept, its row selected", "return MainUI.TaskFold.Picked, MainUI.TaskTree():getFirstSelectedItem():getID()",
         "1,1", nullptr},
        {"no refill, nothing taken away for good", "return MainUI.TaskRows.Refills == RefillsBefore, next(MainUI.TaskRows.Out)",
         "true,nil", nullptr},
    });
}

// A person's every line comes back in its channel, as a server gives it (the local play's server),
// the line a chat step waits for too, once, with the Guide's answer after it.
TEST_F(ScenarioClient, EveryLineSaidComesBackOnceAndTheChatStepAddsTheGuidesAnswer)
{
    // Lines one after the other, without the chat's wait between two.
    SetIniKey(m_Dir / "settings/player/playercfg.ini", "player_chat_mininterval", "0");
    Play({"chat"});
    m_Scenario->SetChatEchoed(true);
    m_Server.SetOnRecord([this](const SFakeRecord& rec) {
        std::string what;
        if (!m_World.AnswerChat(m_Server, rec, what))
            m_World.Answer(m_Server, rec);
    });
    StartClient();
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return Said("scenario: step 1 waiting for a chat line"); })) << m_Log.GetString();
    ASSERT_TRUE(SSDo("ChatMgr:ReqChatInRoom(3, 'hello meadow')"));
    ASSERT_TRUE(FrameUntil([&] { return Said("scenario: step 1 Guide's answer in channel 3 sent"); })) << m_Log.GetString();
    ASSERT_TRUE(FrameUntil([&] { return HasPrefix("OnChatEvent.ShowMsgInChannel:Guide:0:Welcome"); })) << m_Log.GetString();
    ASSERT_TRUE(SSDo("ChatMgr:ReqChatInRoom(3, 'and once more')"));
    ASSERT_TRUE(FrameUntil([&] { return HasPrefix("OnChatEvent.ShowMsgInChannel:Hero:0:and once more:3:"); }))
        << m_Log.GetString();
    int hello = 0;
    for (const std::string& e : EventList())
        hello += e.rfind("OnChatEvent.ShowMsgInChannel:Hero:0:hello meadow:3:", 0) == 0;
    EXPECT_EQ(hello, 1) << "the step's line came back once";
    EXPECT_FALSE(Said("scenario: step 1 the role's line")) << "the server, not the step, sent the role's line";
}

// The glade's glow is the glade's: the role that took it there and walks back to the meadow
// shows it no more.
TEST_F(ScenarioClientWithInterface, TheGladesGlowIsLeftOnTheGlade)
{
    AnswerTravelAndInstances();
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    ASSERT_NO_FATAL_FAILURE(TravelTo(2));
    ASSERT_TRUE(SSDo("MainUI.GladeGlow() assert(MainUI.Glowing)")) << m_Log.GetString();
    ASSERT_NO_FATAL_FAILURE(TravelTo(1));
    EXPECT_TRUE(SSDo("assert(not MainUI.Glowing and not SGetLocalPlayer():GetNpc():GetRepresent():HasBodyEF(1))"))
        << m_Log.GetString();
}

// The glade's pilgrims go with the glade when the role leaves it (the client placed them on that
// map): on every later arrival there they stand again at once, without the welcome that called
// them out the first time. Before, they were called once a stay, and a second visit showed none.
TEST_F(ScenarioClientWithInterface, TheGladesPilgrimsStandThereAgainOnEveryLaterArrival)
{
    AnswerTravelAndInstances();
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    const auto pilgrimsOnTheMap = [] {
        size_t n = 0;
        SLMap* map = SGetMapSet()->GetClientMap();
        if (!map)
            return n;
        map->RestartIterNpc();
        for (const SNpc* npc = map->IterNpc(""); npc; npc = map->IterNpc(""))
            n += npc->GetTemplateId() == kPilgrimTemplate && npc->GetMapIndex() == SGetMapSet()->GetClientMapIndex();
        return n;
    };
    // How the role comes where it stands next: by the gates to a map, or by the map's tap and
    // Accept into the glade's hollow (the glade itself as an instance) and out of it.
    enum class By { kGate, kIntoTheHollow, kOutOfTheHollow };
    struct Visit {
        const char* what;
        By by;
        int map;
        const char* lua;
        size_t pilgrims;
    };
    const Visit visits[] = {
        {"the first arrival, before the welcome ends", By::kGate, 2, "", 0},
        {"the welcome's last frame calls them out", By::kGate, 2, "MainUI.CallPilgrims()", 2},
        {"back on the meadow", By::kGate, 1, "", 0},
        {"on the glade again", By::kGate, 2, "", 2},
        {"into the hollow, where they never stand", By::kIntoTheHollow, 2, "", 0},
        {"out of the hollow, the glade's scene kept", By::kOutOfTheHollow, 2, "", 2},
        {"the meadow once more", By::kGate, 1, "", 0},
        {"the glade a third time", By::kGate, 2, "", 2},
    };
    for (const Visit& v : visits) {
        if (v.by == By::kGate && SGetMapSet()->GetClientMap()->GetTemplateID() != v.map) {
            ASSERT_NO_FATAL_FAILURE(TravelTo(v.map)) << v.what;
        } else if (v.by != By::kGate) {
            TapWindow("mu_map_path");
            TapWindow("mu_dialog_yes");
            const char* const there = v.by == By::kIntoTheHollow ? "assert(MainUI.Instance.Inside == true)"
                                                                  : "assert(MainUI.Instance.Left == 1)";
            ASSERT_TRUE(FrameUntil([&] { return SSDo(there); })) << v.what << "; " << m_Log.GetString();
            FrameUntil([] { return false; }, 20);
        }
        if (v.lua[0]) {
            ASSERT_TRUE(SSDo(v.lua)) << v.what << "; " << m_Log.GetString();
        }
        if (v.pilgrims) {
            EXPECT_TRUE(FrameUntil([&] { return pilgrimsOnTheMap() == v.pilgrims; }, 300))
                << v.what << ": " << pilgrimsOnTheMap() << " pilgrims";
            EXPECT_TRUE(SSDo("assert(MainUI.Pilgrims == 2)")) << v.what;
        } else {
            EXPECT_EQ(pilgrimsOnTheMap(), 0u) << v.what;
        }
    }
}

// A pilgrim who has prayed walks to the glade's shrine, the nearest place of style 0 of its trap
// table (the gate is of another style), and stands within its radius; looking no farther than the
// shrine lies, he stays where he prayed.
TEST_F(ScenarioClientWithInterface, APilgrimWhoPrayedWalksToTheGladesShrineWhenItLiesWithinHisReach)
{
    AnswerTravelAndInstances();
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    ASSERT_TRUE(SSDo("dofile('./scripts/ui/pilgrim_prayer.lua')")) << m_Log.GetString();
    ASSERT_NO_FATAL_FAILURE(TravelTo(2));
    ASSERT_TRUE(SSDo("SGetMapSet():GetClientMap():EnableSpawn('pilgrims', 1)"));
    ASSERT_TRUE(SSDo("local map = SGetMapSet():GetClientMap() map:RestartIterNpc() "
                     "local npc = map:IterNpc('Pilgrim') Pilgrim = npc:GetID()"))
        << m_Log.GetString();
    const char* const prayed = "MainUI.Prayer = { Id = Pilgrim, Bows = 3, LetGo = 3 } MainUI.OnPrayerDone()";
    const char* const atShrine = "assert(MainUI.PrayedAtShrine())";
    const char* const standing = "assert(NpcSet:FindNpcByID(Pilgrim):GetDoing() ~= 2)";
    ASSERT_TRUE(SSDo((std::string("MainUI.ShrineReach = 100 ") + prayed).c_str())) << m_Log.GetString();
    FrameUntil([] { return false; }, 300);
    EXPECT_TRUE(SSDo(standing));
    EXPECT_FALSE(SSDo(atShrine));
    std::string id;
    ASSERT_TRUE(znvtest::LuaRun(SGetClientScriptEnv()->GetLuaState(), "return Pilgrim", &id)) << id;
    const SNpc* pilgrim = SGetNpcSet()->FindNpcByID(static_cast<uint32_t>(std::stoul(id)));
    ASSERT_NE(pilgrim, nullptr);
    EXPECT_LE(std::abs(pilgrim->GetPos().x - kPilgrimX), kPilgrimRange);
    EXPECT_LE(std::abs(pilgrim->GetPos().y - kPilgrimY), kPilgrimRange);
    ASSERT_TRUE(SSDo((std::string("MainUI.ShrineReach = 600 ") + prayed).c_str())) << m_Log.GetString();
    ASSERT_TRUE(FrameUntil([&] { return SSDo(atShrine); })) << m_Log.GetString();
    EXPECT_TRUE(SSDo(standing));
    const int64_t dx = pilgrim->GetPos().x - kShrineX, dy = pilgrim->GetPos().y - kShrineY;
    EXPECT_LE(dx * dx + dy * dy, int64_t(kShrineRange) * kShrineRange);
}

// A pilgrim's prayer sounds as the audio table configures it (rows 9 and 10): as he kneels the
// hymn takes the glade's music, its air stopped, and the map starts the chant at the role; the
// let-go fades the chant; as he rises the hymn fades, and the glade's own air comes back only once
// the prayer's delay (1.5 s) has passed.
TEST_F(ScenarioClientWithInterface, APilgrimsPrayerTakesTheGladesMusicUntilAMomentAfterHeRises)
{
    unittest::RecordingAudio audio(m_Calls);
    AnswerTravelAndInstances();
    StartClient(&audio);
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    ASSERT_TRUE(SSDo("dofile('./scripts/ui/pilgrim_prayer.lua')")) << m_Log.GetString();
    ASSERT_NO_FATAL_FAILURE(TravelTo(2));
    ASSERT_TRUE(SSDo("SGetMapSet():GetClientMap():EnableSpawn('pilgrims', 1) MainUI.Pilgrims = 2"));
    const int32_t node = SGetLocalPlayerNpc()->GetRepresent().GetNodeId();
    const std::string airBack = unittest::Call("DisableAmbientSound", 0);
    struct Step {
        const char* what;
        const char* lua;
        int frames;
        std::vector<std::string> calls;
    };
    const Step steps[] = {
        {"he kneels", "assert(MainUI.StartPrayer())", 0,
         {unittest::Call("StopMapMusic", 2000, 3), unittest::Call("DisableAmbientSound", 1),
          unittest::Call("PlaySound", "music/glade_hymn.ogg", 0.1f, 1.0f, true, 0, -1, 0),
          unittest::Call("PlayNodeSound", "audio/chant.ogg", 1.0f, true, node, 1, 0u)}},
        {"he is let go", "for _ = 1, 3 do MainUI.OnPrayerBeat() end", 0,
         {unittest::Call("IncreaseSound", "audio/chant.ogg", 0.0f, 1500, true, -1)}},
        {"he rises", "MainUI.OnPrayerDone()", 0,
         {unittest::Call("IncreaseSound", "music/glade_hymn.ogg", 0.0f, 1500, true, -1)}},
        {"a moment later", "", 140, {}},
        {"the delay passed", "", 20, {unittest::Call("PlayMapMusic", 3000, 3), airBack}},
    };
    for (const Step& step : steps) {
        const size_t from = m_Calls.size();
        if (step.lua[0]) {
            ASSERT_TRUE(SSDo(step.lua)) << step.what << "; " << m_Log.GetString();
        }
        FrameUntil([] { return false; }, step.frames);
        const std::vector<std::string> made(m_Calls.begin() + static_cast<std::ptrdiff_t>(from), m_Calls.end());
        for (const std::string& want : step.calls)
            EXPECT_NE(std::find(made.begin(), made.end(), want), made.end()) << step.what << ": " << want;
        if (step.calls.empty()) {
            EXPECT_EQ(std::find(made.begin(), made.end(), airBack), made.end()) << step.what;
        }
    }
    EXPECT_TRUE(SSDo("assert(MainUI.Prayer.Sounds == 'hymn chant chant-off hymn-off air')")) << m_Log.GetString();
}

// The market's page shows the role's figure as the mall dresses it (its try-on model, dressed as
// the role) for as long as it is open, and the hood tapped on there puts the hood's body part on that figure, as the hood's
// own figure; tapped off, the figure takes the role's part (none) back. The role itself wears
// nothing of it.
TEST_F(ScenarioClientWithInterface, TheMarketsFigureWearsTheHoodTriedOnUntilItIsTakenOff)
{
    AnswerThroughOwned<SFakeMarket>();
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_Ui->ExecuteScriptString("dofile('./scripts/ui/mail_box.lua')\ndofile('./scripts/ui/market.lua')");
    TapIntoTheMarket();
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(IBMgr:GetSellItemsCnt() == 5 and IBMgr:IsBusy() == 0)"); }))
        << m_Log.GetString();
    SNpc* model = SGetNpcSet()->GetModelNpc(9);
    ASSERT_NE(model, nullptr) << m_Log.GetString();
    const int32_t node = model->GetRepresent().GetNodeId();
    ASSERT_GT(node, 0);
    ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
    auto* view = dynamic_cast<ZGUI::SAnimWindow*>(wm.getWindow("mu_market_model"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetAnimID(), static_cast<uint32_t>(node));
    EXPECT_EQ(model->GetTemplateId(), SGetLocalPlayer()->GetNpc()->GetTemplateId());
    // Dressed as the role: its tunic alone (the body part's first record).
    EXPECT_EQ(model->GetFigurePart(1), 1u);
    const std::string attach = "SceneNodeAttach(" + std::to_string(node) + ",";
    const auto attached = [&](const char* what) {
        return std::count_if(m_Calls.begin(), m_Calls.end(), [&](const std::string& c) {
            return c.compare(0, attach.size(), attach) == 0 && c.find(what) != std::string::npos;
        });
    };
    const auto hoods = attached(znvcontent::SampleWorld::kHood);
    EXPECT_EQ(hoods, 0);

    TapWindow("mu_market_try");
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(Market.ModelWears == 'Meadow hood')"); })) << m_Log.GetString();
    EXPECT_EQ(model->GetFigurePart(1), 2u);
    EXPECT_EQ(attached(znvcontent::SampleWorld::kHood), 1) << m_Log.GetString();
    EXPECT_EQ(SGetLocalPlayer()->GetNpc()->GetFigurePart(1), 1u) << "the role itself wears nothing of it";

    TapWindow("mu_market_try");
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(Market.ModelWears == nil)"); })) << m_Log.GetString();
    EXPECT_EQ(model->GetFigurePart(1), 1u);
    EXPECT_TRUE(SSDo("assert(Market.ModelCleared == '1:1')")) << m_Log.GetString();
    EXPECT_EQ(view->GetAnimID(), static_cast<uint32_t>(node));
    // Closed, the page lets its figure go, and the mall its model.
    TapWindow("mu_market_close");
    EXPECT_EQ(view->GetAnimID(), 0u);
    EXPECT_EQ(SGetNpcSet()->GetModelNpc(9), nullptr);
}

// The market's box: the hood tried on goes into it by the tap under the league's members (out of
// the try-on box and off the figure), its row shows it and a tap there takes it out; taps with
// nothing tried or an empty box do nothing; a hood left in the box is bought with the ware, the
// entry put in first going first, and the row follows the box as the purchase empties it.
TEST_F(ScenarioClientWithInterface, TheMarketsBoxTakesTheTriedHoodAndGivesItBackByItsRow)
{
    AnswerThroughOwned<SFakeMarket>();
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_Ui->ExecuteScriptString("dofile('./scripts/ui/mail_box.lua')\ndofile('./scripts/ui/market.lua')");
    ASSERT_TRUE(SSDo(SSampleLua("./scripts/s2crpc.lua").c_str())) << m_Log.GetString();
    TapIntoTheMarket();
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(IBMgr:GetSellItemsCnt() == 5 and IBMgr:IsBusy() == 0)"); }))
        << m_Log.GetString();
    SPlayerItemList& items = SGetLocalPlayer()->GetItemList();
    SNpc* model = SGetNpcSet()->GetModelNpc(9);
    ASSERT_NE(model, nullptr);
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const char* box = "return IBMgr:GetCurBoxItemCnt(), Market.BoxText, tostring(Market.TriedOn ~= nil), "
                      "UiKit.Win('mu_market_tobox'):isDisabled()";
    znvtest::LuaCheckCases(L, {{"the box at the market's opening", box, "0,Box empty,false,true", nullptr}});
    TapWindow("mu_market_tobox");
    TapWindow("mu_market_boxrow");
    FrameUntil([] { return false; }, 5);
    EXPECT_TRUE(SSDo("assert(Market.Boxed == nil and Market.Unboxed == nil)")) << m_Log.GetString();

    TapWindow("mu_market_try");
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(Market.ModelWears == 'Meadow hood')"); })) << m_Log.GetString();
    TapWindow("mu_market_tobox");
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(Market.Boxed == 1)"); })) << m_Log.GetString();
    EXPECT_EQ(items.GetItemByPlace(ITEM_PLACE_TRYON, 0), nullptr);
    EXPECT_EQ(model->GetFigurePart(1), 1u) << "the figure still wears what went into the box";
    znvtest::LuaCheckCases(L, {
        {"the box holding the hood", box, "1,Box: Meadow hood (1),false,true", nullptr},
        {"its entry for the role", "return IBMgr:GetCurBoxItemToFriend(0), IBMgr:GetCurBoxItemToFriend(1)", ",nil",
         nullptr},
    });
    TapWindow("mu_market_boxrow");
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(Market.Unboxed == 1)"); })) << m_Log.GetString();
    TapWindow("mu_market_boxrow");
    FrameUntil([] { return false; }, 5);
    znvtest::LuaCheckCases(L, {
        {"the box after its row's tap", box, "0,Box empty,false,true", nullptr},
        {"one entry taken out", "return Market.Unboxed", "1", nullptr},
    });

    // Left in the box, the hood goes with the ware's purchase, before it.
    TapWindow("mu_market_try");
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(Market.ModelWears == 'Meadow hood')"); })) << m_Log.GetString();
    TapWindow("mu_market_tobox");
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(Market.Boxed == 2)"); })) << m_Log.GetString();
    TapWindow("mu_market_row2");
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(Market.Bought == 2 and IBMgr:IsBusy() == 0)"); }))
        << m_Log.GetString();
    std::vector<std::string> bought;
    for (const SFakeRecord& r : m_Server.GetRecords())
        if (r.m_IsNamedCall && r.m_NameCrc == SFakeGameServer::NameCrc("IBBuy") && !r.m_Args.empty())
            bought.push_back(r.m_Args[0]);
    EXPECT_EQ(bought, (std::vector<std::string>{"u:" + std::to_string(kFakeHoodWareId),
                                                "u:" + std::to_string(kFakeWareId)}));
    znvtest::LuaCheckCases(L, {{"the box after the purchase", box, "0,Box empty,false,true", nullptr}});
}

// The bag's Lock: what more of the bag's cells cost shows under it. A password typed into its
// masked box and Set locks the bag as the server keeps it; Open with a wrong one is refused and with the right one opens the lock, which the item list
// tells; a change needs the kept password. The texts reach the server as typed, and no log of the
// client, its interface or the server holds one.
TEST_F(ScenarioClientWithInterface, TheBagsLockIsSetOpenedAndChangedByThePasswordTheServerKeeps)
{
    auto keeper = std::make_shared<SFakeBagLock>();
    AnswerWith([this, keeper](const SFakeRecord& rec, std::string& what) { return keeper->Answer(m_Server, rec, what); });
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_Ui->ExecuteScriptString("dofile('./scripts/ui/bag_lock.lua')");
    ASSERT_TRUE(SSDo(SSampleLua("./scripts/s2crpc.lua").c_str())) << m_Log.GetString();
    // The keyboard comes up for each box tapped, whichever was typed into before.
    const auto type = [&](const char* box, const std::string& text) {
        ASSERT_TRUE(SSDo("UiKit.KeyboardFor = nil"));
        TapWindow(box);
        EXPECT_TRUE(SSDo(("assert(UiKit.KeyboardFor == '" + std::string(box) + "')").c_str())) << box;
        std::vector<uint16_t> wide(text.begin(), text.end());
        wide.push_back(0);
        m_Ui->InjectString(wide.data());
        m_Ui->Update(0.05f);
    };
    const auto calls = [&] {
        std::vector<std::string> out;
        for (const SFakeRecord& r : m_Server.GetRecords()) {
            if (!r.m_IsNamedCall || (r.m_NameCrc != SFakeGameServer::NameCrc("ReqRstBoxPwd") &&
                                     r.m_NameCrc != SFakeGameServer::NameCrc("ReqOpPS")))
                continue;
            std::string line;
            for (const std::string& a : r.m_Args) line += (line.empty() ? "" : " ") + a;
            out.push_back(line);
        }
        return out;
    };
    TapWindow("mu_bag_button");
    TapWindow("mu_bag_lock_tab");
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const char* const state = "return BagLock.StateText, Me:GetItemList():IsProtectPwdExist(), BagLock.Answers, "
                              "BagLock.Refusals, BagLock.Switched, UiKit.EditText('mu_bag_lock_pwd'), "
                              "UiKit.EditText('mu_bag_lock_new')";
    znvtest::LuaCheckCases(L, {
        {"opened: no password yet", state, "No password set: type a new one,0,0,0,0,,", nullptr},
        {"both boxes masked", "return UiKit.Win('mu_bag_lock_pwd'):isTextMasked(), "
                              "UiKit.Win('mu_bag_lock_new'):getProperty('MaskText')", "true,True", nullptr},
    });
    // Under the lock, what four more of the bag's 24 open cells cost by the sample's cost table,
    // which charges 20 for each of the next eight cells and 40 for the eight after them.
    const std::string cost = "return Me:GetItemList():GetAddRoomSizeCost(";
    znvtest::LuaCheckCases(L, {
        {"the room's line", "return BagLock.RoomText", "4 more cells: 80 money", nullptr},
        {"eight more", (cost + "1, 8)").c_str(), "160", nullptr},
        {"twelve more, four of them dearer", (cost + "1, 12)").c_str(), "320", nullptr},
        {"more than the table holds", (cost + "1, 20)").c_str(), "480", nullptr},
        {"none", (cost + "1, 0)").c_str(), "0", nullptr},
        {"no such place", (cost + "13, 4)").c_str(), "0", nullptr},
    });
    // Open with no password kept, and Set with no new one, ask nothing.
    type("mu_bag_lock_pwd", "amber7");
    TapWindow("mu_bag_lock_open");
    TapWindow("mu_bag_lock_set");
    FrameUntil([] { return false; }, 5);
    ASSERT_TRUE(FramesUntilTheServerReadAllSent()) << m_Log.GetString();
    EXPECT_TRUE(calls().empty());
    TapWindow("mu_bag_lock_tab");
    TapWindow("mu_bag_lock_tab");
    znvtest::LuaCheckCases(L, {{"closed and opened again: the boxes emptied", state,
                                "No password set: type a new one,0,0,0,0,,", nullptr}});

    const struct {
        const char *what, *pwd, *fresh, *button, *state, *sent;
    } kSteps[] = {
        {"a first password sets the lock", "", "amber7", "mu_bag_lock_set", "Locked by its password,1,1,0,0,,",
         "s: s:amber7"},
        {"a wrong one opens nothing", "birch9", "", "mu_bag_lock_open", "Locked by its password,1,2,1,0,,", "s:birch9"},
        {"the right one opens the lock", "amber7", "", "mu_bag_lock_open", "Open (the password is kept),1,3,1,1,,",
         "s:amber7"},
        {"a change with the kept one locks it again", "amber7", "cedar5", "mu_bag_lock_set",
         "Locked by its password,1,4,1,1,,", "s:amber7 s:cedar5"},
        {"the old one no longer opens it", "amber7", "", "mu_bag_lock_open", "Locked by its password,1,5,2,1,,",
         "s:amber7"},
        {"a change with a wrong one is refused", "birch9", "elm", "mu_bag_lock_set", "Locked by its password,1,6,3,1,,",
         "s:birch9 s:elm"},
        {"the new one opens it", "cedar5", "", "mu_bag_lock_open", "Open (the password is kept),1,7,3,2,,", "s:cedar5"},
    };
    int answers = 0;
    for (const auto& step : kSteps) {
        if (*step.pwd) type("mu_bag_lock_pwd", step.pwd);
        if (*step.fresh) type("mu_bag_lock_new", step.fresh);
        TapWindow(step.button);
        ++answers;
        const std::string done = "assert(BagLock.Answers == " + std::to_string(answers) + ")";
        ASSERT_TRUE(FrameUntil([&] { return SSDo(done.c_str()); })) << step.what << m_Log.GetString();
        znvtest::LuaCheckCases(L, {{step.what, state, step.state, nullptr}});
        const std::vector<std::string> sent = calls();
        ASSERT_EQ(sent.size(), size_t(answers)) << step.what;
        EXPECT_EQ(sent.back(), step.sent) << step.what;
    }
    EXPECT_EQ(keeper->GetFlags(), kFakeProtectPwdExists);
    EXPECT_TRUE(SSDo("for _, want in ipairs({'The bag is locked by its password', 'The password is wrong: the bag "
                     "stays as it was', \"The bag's lock is open\"}) do local found = false for _, l in "
                     "ipairs(MainUI.ChatLines) do found = found or l:find(want, 1, true) ~= nil end assert(found, want) "
                     "end"))
        << m_Log.GetString();
    EXPECT_EQ(AnswersOnceThereAre(7), (std::vector<std::string>{
                                          "the bag's password set: its lock is on (flags 3)",
                                          "refused to open the bag's lock: the password is wrong (flags 3)",
                                          "the bag's lock opened by its password (flags 1)",
                                          "the bag's password changed: its lock is on (flags 3)",
                                          "refused to open the bag's lock: the password is wrong (flags 3)",
                                          "refused the bag's new password: the kept one was not given (flags 3)",
                                          "the bag's lock opened by its password (flags 1)",
                                      }));
    std::string described;
    for (const SFakeRecord& r : m_Server.GetRecords()) described += SFakeDescribe(r) + "\n";
    EXPECT_NE(described.find("call ReqRstBoxPwd(s:(hidden), s:(hidden))"), std::string::npos) << described;
    for (const char* typed : {"amber7", "birch9", "cedar5"}) {
        EXPECT_EQ(m_Log.GetString().find(typed), std::string::npos) << typed;
        EXPECT_EQ(m_UiLog.GetString().find(typed), std::string::npos) << typed;
        EXPECT_EQ(described.find(typed), std::string::npos) << typed;
        for (const std::string& a : Answers()) EXPECT_EQ(a.find(typed), std::string::npos) << typed;
    }
}

// The row under the bag's lock: with every open bag cell held by herbs, Take off finds no cell for
// the worn charm, so nothing is asked and the chat says why; a herb thrown away frees the tenth
// cell, where Take off then moves the charm, and the row's Wear puts it back into its slot, each by
// the move the item list placed and the server made.
TEST_F(ScenarioClientWithInterface, TheRowUnderTheBagsLockTakesTheWornCharmOffIntoTheFirstFreeCellAndPutsItOn)
{
    m_World.SetGear(true);
    for (uint8_t col = 0; col < 24; ++col) {
        SFakeItem herb;
        herb.m_Id = 6000u + col;
        herb.m_Genre = 1;
        herb.m_Detail = 1;
        herb.m_Level = 1;
        herb.m_Col = col;
        m_World.PutItem(herb);
    }
    AnswerWith([this](const SFakeRecord& rec, std::string& what) {
        return m_World.AnswerItemMove(m_Server, rec, what) || m_World.AnswerItemThrow(m_Server, rec, what);
    });
    StartClient();
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return BagItem(kFakeCharmId) != nullptr && BagItem(6023) != nullptr; }))
        << m_Log.GetString();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_Ui->ExecuteScriptString("dofile('./scripts/ui/bag_lock.lua')\ndofile('./scripts/ui/bag_wear.lua')");
    SPlayerItemList& list = SGetLocalPlayer()->GetItemList();
    const std::string name = BagItem(kFakeCharmId)->GetName();
    const auto moves = [&] {
        int n = 0;
        for (const SFakeRecord& r : m_Server.GetRecords()) n += r.m_Category == 11;
        return n;
    };
    TapWindow("mu_bag_button");
    TapWindow("mu_bag_lock_tab");
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const char* const row = "return BagWear.Text, BagWear.Asked, BagWear.Moves, BagWear.Full";
    znvtest::LuaCheckCases(L, {{"the panel opened", row, ("Take off " + name + ",0,0,0").c_str(), nullptr}});
    TapWindow("mu_bag_wear");
    FrameUntil([] { return false; }, 5);
    znvtest::LuaCheckCases(L, {{"a full bag", row, ("Take off " + name + ",1,0,1").c_str(), nullptr}});
    EXPECT_EQ(moves(), 0);
    EXPECT_EQ(list.GetEquipment(3), BagItem(kFakeCharmId));
    EXPECT_TRUE(SSDo("assert(MainUI.ChatLines[#MainUI.ChatLines]:find('The bag has no room for it', 1, true))"))
        << m_Log.GetString();

    ASSERT_TRUE(SSDo("Me:GetItemList():ReqThrow(6009)"));
    ASSERT_TRUE(FrameUntil([&] { return BagItem(6009) == nullptr; })) << m_Log.GetString();
    const struct {
        const char* what;
        int cell;  // the bag cell holding the charm after the tap, -1 for none
        const char* text;
    } kTaps[] = {
        {"taken off into the freed cell", 9, "Wear "},
        {"worn again", -1, "Take off "},
    };
    int asked = 1;
    for (const auto& tap : kTaps) {
        TapWindow("mu_bag_wear");
        ++asked;
        const std::string done = "assert(BagWear.Moves == " + std::to_string(asked - 1) + ")";
        ASSERT_TRUE(FrameUntil([&] { return SSDo(done.c_str()); })) << tap.what << m_Log.GetString();
        EXPECT_EQ(moves(), asked - 1) << tap.what;
        SItem* charm = BagItem(kFakeCharmId);
        ASSERT_NE(charm, nullptr) << tap.what;
        EXPECT_EQ(list.GetItemByPlace(1, 9), tap.cell == 9 ? charm : nullptr) << tap.what;
        EXPECT_EQ(list.GetEquipment(3), tap.cell == -1 ? charm : nullptr) << tap.what;
        znvtest::LuaCheckCases(L, {{tap.what, "return BagWear.Text", (tap.text + name).c_str(), nullptr}});
    }
    EXPECT_EQ(AnswersOnceThereAre(3), (std::vector<std::string>{"threw away item 6009",
                                                               "took the charm (item 5005) off into bag cell 9,0",
                                                               "put the charm (item 5005) on from bag cell 9,0"}));
}

// The fight's Auto button fights: tapped on while the round waits for the player's choice, the
// robot chooses the role's skill for it, as the skill slot's tap would, and the round is played
// without a tap; tapped off again, the robot leaves the next round's choice to the player.
TEST_F(ScenarioClientWithInterface, TheFightsAutoButtonChoosesTheWaitingRoundAndTappedOffLeavesTheNextToThePlayer)
{
    SCombatMgr* fight = EnterTheFightWithTheInterface();
    ASSERT_NE(fight, nullptr);
    SCombatMgr& combat = *fight;
    EXPECT_FALSE(FrameUntil([&] { return !SkillChoices().empty(); }, 20)) << "nothing chosen for a resting player";
    TapWindow("mu_robot_button");
    ASSERT_TRUE(SSDo("assert(SGetLocalPlayer():GetCombat():IsRobotEnabled() == 1)")) << m_Log.GetString();
    // The robot's choice goes at once; the server's thread reads it as late as a busy machine lets it.
    ASSERT_TRUE(FrameUntil([&] { return !SkillChoices().empty(); })) << m_Log.GetString();
    ASSERT_EQ(SkillChoices().size(), 1u);
    EXPECT_EQ(SkillChoices()[0], (std::vector<std::string>{"i:0", "u:" + std::to_string(kFakeSkillId)}));
    TapWindow("mu_robot_button");
    ASSERT_TRUE(SSDo("assert(SGetLocalPlayer():GetCombat():IsRobotEnabled() == 0)")) << m_Log.GetString();
    // The round the robot chose is played: the role's act ends with its skill's cooldown.
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert((MainUI.Cooldowns[1] or 0) > 0)"); })) << m_Log.GetString();
    EXPECT_FALSE(FrameUntil([&] { return SkillChoices().size() > 1; }, 20)) << "the next round chosen without the player";
    EXPECT_LT(combat.GetResult(), 0);
    TapWindow("mu_skill1");
    ASSERT_TRUE(FrameUntil([&] { return combat.GetResult() == kFakeFightResult; })) << m_Log.GetString();
    EXPECT_EQ(SkillChoices().size(), 2u);
    EXPECT_FALSE(m_Scenario->HasFailed());
}

// On a screen of the 480 by 320 shape the target frame is narrower: the foe's line under his life
// keeps to its one line, set smaller, its turn whole ("50 left, turn" had lost its number, which
// wrapped below the line).
TEST_F(ScenarioClientWithInterface, TheFoesFightLineKeepsItsTurnOnANarrowerScreen)
{
    m_ScreenWidth = 960;
    SCombatMgr* fight = EnterTheFightWithTheInterface();
    ASSERT_NE(fight, nullptr);
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.FightLine and MainUI.FightLine.Text:match('turn %d+$'))"); }))
        << m_Log.GetString();
    ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
    auto* label = dynamic_cast<ZGUI::SLable*>(wm.getWindow("mu_target_round"));
    ASSERT_TRUE(label && label->GetLayout());
    std::vector<SLOElemInfo> elems;
    label->GetLayout()->GetElemInfos(elems);
    ASSERT_FALSE(elems.empty());
    for (const SLOElemInfo& e : elems) EXPECT_EQ(e.m_Rect.y, elems[0].m_Rect.y) << "the line broke over two";
    const SLORect text = label->GetLayout()->GetContentRect(true);
    const ZGUI::Rect room = label->getUnclippedInnerRect();
    EXPECT_LE(float(text.w), room.getWidth());
    EXPECT_LE(float(text.h), room.getHeight());
}

// Left on, the Auto button fights the whole fight: the robot chooses each round once its fighter's
// act has ended, and the server's result comes without a single skill tap.
TEST_F(ScenarioClientWithInterface, TheFightsAutoButtonLeftOnFightsToTheServersResult)
{
    SCombatMgr* fight = EnterTheFightWithTheInterface();
    ASSERT_NE(fight, nullptr);
    SCombatMgr& combat = *fight;
    TapWindow("mu_robot_button");
    ASSERT_TRUE(FrameUntil([&] { return combat.GetResult() == kFakeFightResult; })) << m_Log.GetString();
    const auto choices = SkillChoices();
    ASSERT_EQ(choices.size(), 2u);
    for (const auto& c : choices)
        EXPECT_EQ(c, (std::vector<std::string>{"i:0", "u:" + std::to_string(kFakeSkillId)}));
    EXPECT_TRUE(SSDo("assert(SGetLocalPlayer():GetCombat():IsRobotEnabled() == 1 and MainUI.SkillChosen == nil)"))
        << m_Log.GetString();
    EXPECT_FALSE(m_Scenario->HasFailed());
}

// A player asking to be the role's friend waits in the list of requests the server sends at every
// entry. The friends panel shows him in its last row; Yes makes him a friend by the server's
// answer, No turns him down; either way the request is gone, also after the next entry.
class ScenarioClientAnsweringAFriendRequest : public ScenarioClientWithInterface,
                                               public ::testing::WithParamInterface<int> {};

TEST_P(ScenarioClientAnsweringAFriendRequest, FromTheFriendsPanelsLastRow)
{
    const int accept = GetParam();
    AnswerThroughOwned<SFakeSocial>(true);
    StartClient();
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return Has("OnFriendEvent.OnReqAddFrd:Rook:3:0:0"); })) << m_Log.GetString();
    EXPECT_TRUE(SSDo("assert(FrdMgr:GetApplicationNum() == 1 and FrdMgr:HasApplication('Rook'))")) << m_Log.GetString();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    // The panel's handlers take the place of the recording ones; the lists of requests are still
    // counted.
    m_Ui->ExecuteScriptString("dofile('./scripts/ui/friend_list.lua')\n"
                              "local sync = OnFriendEvent.OnStartSyncAppInfo\n"
                              "OnFriendEvent.OnStartSyncAppInfo = function(...)\n"
                              "  Events[#Events + 1] = 'OnFriendEvent.OnStartSyncAppInfo'\n"
                              "  return sync(...)\n"
                              "end");
    // The panel's script came after this entry's requests: the next entry brings them again.
    TapWindow("mu_menu_button");
    TapWindow("mu_menu_roles");
    ASSERT_TRUE(FrameUntil([&] { return SGetClientLoginMgr()->GetLoginState() == kLoginStateRoleList; }))
        << m_Log.GetString();
    ASSERT_TRUE(SSDo("LoginMgr:SelectRole('Hero')"));
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.Shown and FriendList.Asking[1] == 'Rook')"); }))
        << m_Log.GetString();
    TapWindow("mu_friends_button");
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {
        {"the request in the last row",
         "return UiKit.Win('mu_friend_ask'):isVisible(), FriendList.AskText", "true,Rook: be friends?",
         nullptr},
        {"the friend above it", "return UiKit.Win('mu_friend_row1'):isVisible(), UiKit.Win('mu_friend_row3'):isVisible()",
         "true,false", nullptr},
    });
    auto* label = dynamic_cast<ZGUI::SLable*>(ZGUI::WindowManager::getSingleton().getWindow("mu_friend_ask_text"));
    ASSERT_TRUE(label && label->GetLayout());
    const SLORect text = label->GetLayout()->GetContentRect(true);
    EXPECT_GT(text.w, 0);
    EXPECT_LE(text.w, label->getUnclippedInnerRect().getWidth()) << "the request is wider than its row";
    EXPECT_LE(text.h, label->getUnclippedInnerRect().getHeight()) << "the request reaches below its row";
    const uint32_t reply = SFakeGameServer::NameCrc("FRplAddFrd");
    const auto replies = [&] {
        std::vector<std::vector<std::string>> out;
        for (const SFakeRecord& r : m_Server.GetRecords())
            if (r.m_IsNamedCall && r.m_NameCrc == reply)
                out.push_back(r.m_Args);
        return out;
    };
    TapWindow(accept ? "mu_friend_yes" : "mu_friend_no");
    ASSERT_TRUE(FrameUntil([&] { return !replies().empty(); })) << m_Log.GetString();
    EXPECT_EQ(replies()[0], (std::vector<std::string>{"u:" + std::to_string(accept), "s:Rook", "u:1"}));
    if (accept) {
        ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(FriendList.Has('Rook'))"); })) << m_Log.GetString();
    } else {
        // Turned down, the server sends its requests again, now none.
        ASSERT_TRUE(FrameUntil([&] { return Count("OnFriendEvent.OnStartSyncAppInfo") == 3; })) << m_Log.GetString();
    }
    const std::string friends = accept ? "2,Wren,Rook,Rook" : "1,Wren,nil";
    znvtest::LuaCheckCases(L, {
        {"the request gone", "return FrdMgr:GetApplicationNum(), FrdMgr:HasApplication('Rook'), #FriendList.Asking, "
                             "UiKit.Win('mu_friend_ask'):isVisible()",
         "0,0,0,false", nullptr},
        {"the friends", "return FrdMgr:GetRealFriendNum(), table.concat(FriendList.Names, ','), FriendList.Accepted",
         friends.c_str(), nullptr},
    });
    // The next entry brings no request back.
    TapWindow("mu_friends_close");
    TapWindow("mu_menu_button");
    TapWindow("mu_menu_roles");
    ASSERT_TRUE(FrameUntil([&] { return SGetClientLoginMgr()->GetLoginState() == kLoginStateRoleList; }))
        << m_Log.GetString();
    const int syncs = Count("OnFriendEvent.OnStartSyncAppInfo");
    ASSERT_TRUE(SSDo("LoginMgr:SelectRole('Hero')"));
    ASSERT_TRUE(FrameUntil([&] { return Count("OnFriendEvent.OnStartSyncAppInfo") > syncs; })) << m_Log.GetString();
    FrameUntil([] { return false; }, 10);
    EXPECT_TRUE(SSDo("assert(FrdMgr:GetApplicationNum() == 0 and #FriendList.Asking == 0)")) << m_Log.GetString();
    EXPECT_EQ(replies().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(YesAndNo, ScenarioClientAnsweringAFriendRequest, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param ? "Yes" : "No"; });

// The friends panel after a whisper with the Guide: he answered the role alone, so the server
// lists him among its recent contacts, which the panel's last line shows at his level, online. A
// friend added through the panel sends the role the day's fatigue gift once he came into the game;
// his row chosen, Gift sends him the role's and Take collects his, each once a day (the second tap
// is refused by the client and sends nothing), and a friend who sent none gives nothing to take.
// The next entry lists the contact and the gifts as they were left.
TEST_F(ScenarioClientWithInterface, TheFriendsPanelShowsTheWhisperedContactAndTradesTheDaysFatigueGifts)
{
    AnswerThroughOwned<SFakeSocial>(true);
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_Ui->ExecuteScriptString("dofile('./scripts/ui/friend_list.lua')");
    // The panel's script came after this entry's list: the next entry brings it again.
    TapWindow("mu_menu_button");
    TapWindow("mu_menu_roles");
    ASSERT_TRUE(FrameUntil([&] { return SGetClientLoginMgr()->GetLoginState() == kLoginStateRoleList; }))
        << m_Log.GetString();
    ASSERT_TRUE(SSDo("LoginMgr:SelectRole('Hero')"));
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.Shown and FriendList.Names[1] == 'Wren')"); }))
        << m_Log.GetString();
    const auto type = [&](const char* window, const std::string& typed) {
        TapWindow(window);
        for (const char c : typed) {
            m_Ui->InjectKeyInput(2, c);
            m_Ui->Update(0.05f);
        }
    };
    const auto calls = [&](const char* name) {
        std::vector<std::vector<std::string>> out;
        for (const SFakeRecord& r : m_Server.GetRecords())
            if (r.m_IsNamedCall && r.m_NameCrc == SFakeGameServer::NameCrc(name))
                out.push_back(r.m_Args);
        return out;
    };
    type("mu_chat_line", "/w Guide where is the pond?");
    m_Ui->InjectKeyInput(0, ZGUI::Key::Return);
    m_Ui->Update(0.05f);
    m_Ui->InjectKeyInput(1, ZGUI::Key::Return);
    m_Ui->Update(0.05f);
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(FriendList.Partners.Guide)"); })) << m_Log.GetString();
    EXPECT_EQ(calls("FAddFrd"), (std::vector<std::vector<std::string>>{{"s:Guide", "u:3"}}));

    TapWindow("mu_friends_button");
    type("mu_friend_name", "Archer");
    TapWindow("mu_friend_add");
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(FriendList.Gifts.Waiting == 'Archer')"); })) << m_Log.GetString();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {
        {"the Guide a recent contact at his level, online",
         "return FriendList.RecentText, FrdMgr:HaveFrdInGroup('Guide', 3), FrdMgr:HaveFrdInGroup('Guide', 1)",
         "Recent: Guide 5 on,1,0", nullptr},
        {"the friends of the level's twenty places and one bought, no gift taken yet",
         "return FriendList.CountText, FrdMgr:GetFriendLimit(), FrdMgr:GetRealTopFriendLimit()", "Friends 2/21  gifts 0,1,21",
         nullptr},
        {"the friends' rows", "return table.concat(FriendList.Names, ','), UiKit.Win('mu_friend_counts'):isVisible()",
         "Wren,Archer,true", nullptr},
    });
    // The contact leaving the game and coming back, as the server's friend state tells it: the
    // recent line shows him off and on again, and the chat says so.
    for (const uint8_t online : {0, 1}) {
        SFakeFriend contact{"Guide", online, 1, static_cast<uint8_t>(kFakeGuideLevel)};
        contact.m_Group = kFakeRecentKind;
        ASSERT_TRUE(m_Server.SendRecord(SFakeFriendState(contact)));
        const std::string shown = std::string("assert(FriendList.RecentText == 'Recent: Guide 5 ") + (online ? "on" : "off") +
                                  "' and MainUI.ChatLines[#MainUI.ChatLines] == 'Guide " +
                                  (online ? "is online" : "went offline") + "')";
        ASSERT_TRUE(FrameUntil([&] { return SSDo(shown.c_str()); })) << shown << "\n" << m_Log.GetString();
    }

    // Each tap, the calls it sends, and the gifts the panel was told of after it.
    struct Tap {
        const char* what;
        const char* window;
        size_t gives, takes;
        const char* told;
    };
    const Tap taps[] = {
        {"Gift with no friend chosen", "mu_friend_gift", 0, 0, "nil,nil"},
        {"Wren chosen", "mu_friend_row1", 0, 0, "nil,nil"},
        {"Take from Wren, who sent none", "mu_friend_take", 0, 0, "nil,nil"},
        {"the Archer chosen", "mu_friend_row2", 0, 0, "nil,nil"},
        {"Gift to the Archer", "mu_friend_gift", 1, 0, "Archer,nil"},
        {"Gift again the same day", "mu_friend_gift", 1, 0, "Archer,nil"},
        {"Take the Archer's", "mu_friend_take", 1, 1, "Archer,Archer"},
        {"Take again", "mu_friend_take", 1, 1, "Archer,Archer"},
    };
    for (const Tap& t : taps) {
        SCOPED_TRACE(t.what);
        TapWindow(t.window);
        // A gift asked for is told once the server's answer came, however late its thread read the
        // request; after the frames that follow, a call that should not have gone would have come.
        const std::string told = std::string("assert(tostring(FriendList.Gifts.Sent) .. ',' .. "
                                             "tostring(FriendList.Gifts.Taken) == '") + t.told + "')";
        EXPECT_TRUE(FrameUntil([&] {
            return calls("FGiveFat").size() >= t.gives && calls("FRecFat").size() >= t.takes && SSDo(told.c_str());
        })) << m_Log.GetString();
        FrameUntil([] { return false; }, 20);
        ASSERT_TRUE(FramesUntilTheServerReadAllSent()) << m_Log.GetString();
        EXPECT_EQ(calls("FGiveFat").size(), t.gives);
        EXPECT_EQ(calls("FRecFat").size(), t.takes);
        znvtest::LuaCheckCases(L, {{t.what, "return FriendList.Gifts.Sent, FriendList.Gifts.Taken",
                                    t.told, nullptr}});
    }
    EXPECT_EQ(calls("FGiveFat")[0], std::vector<std::string>{"s:Archer"});
    EXPECT_EQ(calls("FRecFat")[0], std::vector<std::string>{"s:Archer"});
    znvtest::LuaCheckCases(L, {
        {"one gift collected today", "return FrdMgr:GetFatigueCnt(), FriendList.CountText", "1,Friends 2/21  gifts 1",
         nullptr},
        {"the taps without a friend told in the chat",
         "for _, l in ipairs(MainUI.ChatLines) do if l:find('Tap a friend, then Gift', 1, true) then return true end end",
         "true", nullptr},
    });

    // The next entry: the contact and the day's gifts as the server keeps them.
    TapWindow("mu_friends_close");
    TapWindow("mu_menu_button");
    TapWindow("mu_menu_roles");
    ASSERT_TRUE(FrameUntil([&] { return SGetClientLoginMgr()->GetLoginState() == kLoginStateRoleList; }))
        << m_Log.GetString();
    ASSERT_TRUE(SSDo("FrdMgr:SetFatigueCnt(0) LoginMgr:SelectRole('Hero')"));
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.Shown and FrdMgr:GetFatigueCnt() == 1)"); }))
        << m_Log.GetString();
    FrameUntil([] { return false; }, 10);
    znvtest::LuaCheckCases(L, {
        {"the Guide still a recent contact", "return FrdMgr:HaveFrdInGroup('Guide', 3), FrdMgr:GetRealFriendNum()", "1,2",
         nullptr},
        {"the Archer's gifts done for the day", "return FrdMgr:ReqGiveFatigue('Archer'), FrdMgr:ReqReceiveFatigue('Archer')",
         "0,0", nullptr},
    });
    EXPECT_EQ(calls("FGiveFat").size(), 1u);
    EXPECT_EQ(calls("FRecFat").size(), 1u);
    EXPECT_EQ(calls("FAddFrd").size(), 2u) << "the Guide and the Archer, each asked for once";
}

// The line under the bag's lock tells what a repair costs: nothing while the charm is whole; once
// the fight wore a fifth of its durability off, its colour's price for the twenty points lost, for
// the piece and for all the gear worn. Taken off into the bag, the charm still costs its own
// repair but no longer counts among the worn gear; worn again it does. The next entry brings the
// charm as worn down as the server keeps it.
TEST_F(ScenarioClientWithInterface, TheRepairLineUnderTheBagsLockCostsWhatTheFightWoreOffTheCharm)
{
    m_World.SetGear(true);
    AnswerWith([this](const SFakeRecord& rec, std::string& what) {
        return m_World.AnswerItemMove(m_Server, rec, what) || m_World.AnswerLeave(m_Server, rec, what);
    });
    StartClient();
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return BagItem(kFakeCharmId) != nullptr; })) << m_Log.GetString();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_Ui->ExecuteScriptString("dofile('./scripts/ui/bag_lock.lua')\ndofile('./scripts/ui/bag_wear.lua')");
    SPlayerItemList& list = SGetLocalPlayer()->GetItemList();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    TapWindow("mu_bag_button");
    TapWindow("mu_bag_lock_tab");
    const char* const line = "return BagWear.RepairText, UiKit.Win('mu_bag_repair'):isVisible()";
    znvtest::LuaCheckCases(L, {{"the charm whole", line, "Repair Charm of might: 0, all worn: 0,true", nullptr}});
    EXPECT_EQ(BagItem(kFakeCharmId)->GetAttr(ITEM_ATTR_MAX_DUR), 100);

    Play({"wear"});
    ASSERT_TRUE(FrameUntil([&] { return BagItem(kFakeCharmId)->GetAttr(ITEM_ATTR_CUR_DUR) == kFakeCharmDurabilityLeft; }))
        << m_Log.GetString();
    FrameUntil([] { return false; }, 5);
    EXPECT_FALSE(m_Scenario->HasFailed());
    // Colour 1 at 0.2 a colour step and 0.3 for the colour and one more: 0.8 a point, 20 points.
    znvtest::LuaCheckCases(L, {{"worn down in the fight", line, "Repair Charm of might: 16, all worn: 16,true", nullptr}});

    const struct {
        const char* what;
        bool worn;  // in its slot after the tap, else in the bag
        const char* text;
    } kTaps[] = {
        {"taken off into the bag", false, "Repair Charm of might: 16, all worn: 0"},
        {"worn again", true, "Repair Charm of might: 16, all worn: 16"},
    };
    int moves = 0;
    for (const auto& tap : kTaps) {
        TapWindow("mu_bag_wear");
        ++moves;
        const std::string done = "assert(BagWear.Moves == " + std::to_string(moves) + ")";
        ASSERT_TRUE(FrameUntil([&] { return SSDo(done.c_str()); })) << tap.what << m_Log.GetString();
        SItem* charm = BagItem(kFakeCharmId);
        ASSERT_NE(charm, nullptr) << tap.what;
        EXPECT_EQ(list.GetEquipment(3) == charm, tap.worn) << tap.what;
        EXPECT_EQ(list.CalcRepairMoney(kFakeCharmId), 16) << tap.what;
        EXPECT_EQ(list.CalcRepaireAllMoney(), tap.worn ? 16 : 0) << tap.what;
        znvtest::LuaCheckCases(L, {{tap.what, "return BagWear.RepairText", tap.text, nullptr}});
    }

    // The next entry: the charm as the server keeps it.
    TapWindow("mu_bag_lock_tab");
    TapWindow("mu_menu_button");
    TapWindow("mu_menu_roles");
    ASSERT_TRUE(FrameUntil([&] { return SGetClientLoginMgr()->GetLoginState() == kLoginStateRoleList; }))
        << m_Log.GetString();
    ASSERT_TRUE(SSDo("LoginMgr:SelectRole('Hero')"));
    ASSERT_TRUE(FrameUntil([&] {
        SItem* charm = BagItem(kFakeCharmId);
        return SSDo("assert(MainUI.Shown)") && charm && SGetLocalPlayer()->GetItemList().GetEquipment(3) == charm;
    })) << m_Log.GetString();
    EXPECT_EQ(BagItem(kFakeCharmId)->GetAttr(ITEM_ATTR_CUR_DUR), kFakeCharmDurabilityLeft);
    EXPECT_EQ(SGetLocalPlayer()->GetItemList().CalcRepaireAllMoney(), 16);
}

// The market opened from the mail's assistant asks the mall's goods, and the line under its rows
// tells the goods of the day by the lists the mall sorts them into: the lantern oil given free,
// the ribbon sold for a day only and the Guide's tea, two to a role; the ware and the hood, of no
// limit, stand in none. Each list gives its goods as the server described them, none past its end.
TEST_F(ScenarioClientWithInterface, TheMarketsLineTellsTheMallsFreeTimedAndLimitedGoods)
{
    AnswerThroughOwned<SFakeMarket>();
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_Ui->ExecuteScriptString("dofile('./scripts/ui/mail_box.lua')\ndofile('./scripts/ui/market.lua')");
    TapIntoTheMarket();
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(IBMgr:GetSellItemsCnt() == 5 and Market.ListsText)"); }))
        << m_Log.GetString();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const std::string day = std::to_string(kFakeRibbonSeconds);
    znvtest::LuaCheckCases(L, {
        {"the line under the rows",
         "return Market.ListsText, UiKit.Win('mu_market_lists'):isVisible()",
         "Free: Lantern oil  Timed: Fair ribbon  Limited: Guide's tea,true", nullptr},
        {"the lists' sizes: free, timed, limited in all, to a role, ranked",
         "return IBMgr:GetFreeCnt(), IBMgr:GetTimeLimitCnt(), IBMgr:GetTotalCntLimitCnt(), "
         "IBMgr:GetPersonalCntLimitCnt(), IBMgr:GetRankCnt()",
         "1,1,0,1,0", nullptr},
        {"the free oil", "local g = IBMgr:GetFreeByIdx(0) return g.SellId, g.Tag, g.SellItem ~= nil", "9003,3,true",
         nullptr},
        {"the ribbon's time", "local g = IBMgr:GetTimeLimitByIdx(0) return g.SellId, g.BuyLimitTime",
         ("9004," + day).c_str(), nullptr},
        {"the tea, two to a role", "local g = IBMgr:GetPersonalCntLimitByIdx(0) return g.SellId, g.Name",
         "9005,Guide's tea", nullptr},
        {"nothing past a list's end",
         "return IBMgr:GetFreeByIdx(1), IBMgr:GetTimeLimitByIdx(-1), IBMgr:GetTotalCntLimitByIdx(0)", "nil,nil,nil",
         nullptr},
    });
    // Opened again, the market asks again and the lists hold the day's goods once each.
    TapWindow("mu_market_close");
    TapIntoTheMarket();
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(Market.Opened == 2 and IBMgr:IsBusy() == 0)"); }))
        << m_Log.GetString();
    FrameUntil([] { return false; }, 10);
    znvtest::LuaCheckCases(L, {
        {"the lists after the second search", "return IBMgr:GetFreeCnt(), IBMgr:GetTimeLimitCnt(), Market.ListsText",
         "1,1,Free: Lantern oil  Timed: Fair ribbon  Limited: Guide's tea", nullptr},
    });
}

// The bag's arrows under its cells turn its pages one at a time and nothing past the first or the
// last, the tab of the page in view chosen with it; its Sort goes back to the first page at once.
// Between them the bag's bound money: what the
// role's state brought, then each bound money record the server sends: a gain told in the chat, a
// loss not, a negative amount refused, an amount past the most a box holds kept at that most.
TEST_F(ScenarioClientWithInterface, TheBagsArrowsTurnItsPagesToItsEndsAndItsLineShowsTheBoundMoney)
{
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    TapWindow("mu_bag_button");
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    ASSERT_TRUE(FrameUntil([&] {
        m_Ui->Update(0.05f);
        return SSDo("assert(MainUI.BagPageStands())");
    })) << m_Log.GetString();
    const struct {
        const char* arrow;
        int page;
        const char* turns;  // the arrows' taps so far, after and before
    } kArrows[] = {
        {"mu_bag_last", 0, "0,1"},  // on the first page already
        {"mu_bag_next", 1, "1,1"},
        {"mu_bag_next", 1, "2,1"},  // on the last page
        {"mu_bag_last", 0, "2,2"},
    };
    for (const auto& tap : kArrows) {
        TapWindow(tap.arrow);
        const std::string at = "assert(MainUI.BagPages():GetSelPageIdx() == " + std::to_string(tap.page) +
                               " and MainUI.BagPageStands())";
        // The pages slide on the interface's frames.
        ASSERT_TRUE(FrameUntil([&] {
            m_Ui->Update(0.05f);
            return SSDo(at.c_str());
        })) << tap.arrow << " " << tap.turns << m_Log.GetString();
        const std::string tab = "return UiKit.Win('mu_bag_tab" + std::to_string(tap.page + 1) + "'):getProperty('Selected')";
        znvtest::LuaCheckCases(L, {
            {tap.turns, "return MainUI.BagTurns.Next .. ',' .. MainUI.BagTurns.Last", tap.turns, nullptr},
            {tap.turns, tab.c_str(), "True", nullptr},
        });
    }

    // Sorted from the second page, the bag shows its first page at once, the pages never sliding,
    // its first tab chosen.
    TapWindow("mu_bag_next");
    ASSERT_TRUE(FrameUntil([&] {
        m_Ui->Update(0.05f);
        return SSDo("assert(MainUI.BagPages():GetSelPageIdx() == 1 and MainUI.BagPageStands())");
    })) << m_Log.GetString();
    m_Ui->ExecuteScriptString("dofile('./scripts/ui/bag_sort.lua')\n");
    TapWindow("mu_bag_sort");
    for (int i = 0; i < 5; ++i) {
        m_Ui->Update(0.05f);
        FrameUntil([] { return false; }, 1);
        EXPECT_TRUE(SSDo("assert(MainUI.BagPages():GetMovingState() == GameUI.SContainerWindow.SMovingState_None)")) << i;
    }
    znvtest::LuaCheckCases(L, {
        {"the sort's jump", "return BagSort.Sorted, BagSort.FromPage, BagSort.ToPage, MainUI.BagPages():GetSelPageIdx()",
         "1,1,0,0", nullptr},
        {"the first tab chosen", "return UiKit.Win('mu_bag_tab1'):getProperty('Selected'), "
                                 "UiKit.Win('mu_bag_tab2'):getProperty('Selected')",
         "True,False", nullptr},
        {"the first page in view", "return MainUI.BagPageStands()", "true", nullptr},
    });

    const char* const line = "return MainUI.BoundText, Me:GetItemList():GetItemboxBindMoney(), MainUI.BoundGained";
    znvtest::LuaCheckCases(L, {{"as the role entered", line, "Bound 30 (no trade),30,nil", nullptr}});
    {
        // On one line between the arrows.
        auto* label = dynamic_cast<ZGUI::SLable*>(ZGUI::WindowManager::getSingleton().getWindow("mu_bag_bound"));
        ASSERT_TRUE(label && label->GetLayout());
        const SLORect text = label->GetLayout()->GetContentRect(true);
        const ZGUI::Rect room = label->getUnclippedInnerRect();
        EXPECT_LE(text.h, room.getHeight()) << "the bound money's line reaches below its label";
        EXPECT_LE(text.w, room.getWidth()) << "the bound money's line is wider than its label";
    }
    ASSERT_TRUE(SSDo("local changed = OnItemEvent.BindMoneyChged\n"
                     "OnItemEvent.BindMoneyChged = function(...) BOUND_EVENTS = (BOUND_EVENTS or 0) + 1 changed(...) end\n"
                     "MainUI.ChatLines = {}"));
    // Each gain told once, as one line with its words (the chat told a bare "20" and the script's
    // own line after it).
    const struct {
        int32_t sent;
        const char* shown;
        const char* chat;  // the chat's lines since the first record, the newest last
    } kRecords[] = {
        {50, "Bound 50 (no trade),50,20", "Gained 20 bound money"},
        {40, "Bound 40 (no trade),40,20", "Gained 20 bound money"},
        {-5, "Bound 40 (no trade),40,20", "Gained 20 bound money"},
        {2100000000, "Bound 2000000000 (no trade),2000000000,1999999980",
         "Gained 20 bound money|Gained 1999999960 bound money"},
    };
    int events = 0;
    for (const auto& rec : kRecords) {
        m_Server.SendRecord(SFakeBindMoney(rec.sent, 0));
        events += 2;  // the bag's and the warehouse's
        const std::string told = "assert(BOUND_EVENTS == " + std::to_string(events) + ")";
        ASSERT_TRUE(FrameUntil([&] { return SSDo(told.c_str()); })) << rec.sent << m_Log.GetString();
        znvtest::LuaCheckCases(L, {
            {rec.shown, line, rec.shown, nullptr},
            {rec.chat, "return table.concat(MainUI.ChatLines, '|')", rec.chat, nullptr},
        });
    }
}

// The smithy's charm comes with two gem slots, the ruby it was made of in the first, which its
// cell's tooltip tells. Tapped with the smithy closed, it is compared with the charm worn in its
// slot; an item that is no gear shows no compare tip, and a tap on the tip puts it away.
TEST_F(ScenarioClientWithInterface, TheSmithysCharmTipsItsGemSlotsAndIsComparedWithTheWornCharm)
{
    m_World.SetGear(true);
    ASSERT_NO_FATAL_FAILURE(EnterWithHerbsAndARuby());
    ASSERT_TRUE(FrameUntil([&] { return BagItem(kFakeCharmId) != nullptr; })) << m_Log.GetString();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_Ui->ExecuteScriptString("dofile('./scripts/ui/crafting.lua')\ndofile('./scripts/ui/gem_setter.lua')");
    // The server's script call of the gem slots as the sample's scripts map it.
    ASSERT_TRUE(SSDo("S2C = S2C or {} S2C[14] = function(...) Gems.Slots(...) end"));
    TapWindow("mu_bag_button");
    TapWindow("mu_craft_button");
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(MainUI.Panel == 'mu_craft' and Crafting.Rules == 2)"); }))
        << m_Log.GetString();
    TapWindow("mu_bag_drag2");
    TapWindow("mu_bag_drag1");
    TapWindow("mu_craft_chosen_make");
    ASSERT_TRUE(FrameUntil([&] { return BagItem(kFakeCraftedCharmId) != nullptr && SSDo("assert(Gems.Slotted)"); }))
        << m_Log.GetString();
    TapWindow("mu_craft_close");
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {
        {"its slots as the server gave them",
         "local s = Gems.Slotted return s.Id, s.Slots, s.Inlaid, s.Empty, Me:GetItemList():SearchID(5011):GetInlaidGemStr(0)",
         "5011,2,1,1,5,1,0,1", nullptr},
        {"its cell's tooltip",
         "return string.find(tostring(UiKit.Win('mu_bag_drag2'):getTooltipText()), 'Gem slots: Ruby +5, empty', 1, true) ~= nil",
         "true", nullptr},
        {"the herbs' tooltip tells no slots",
         "return string.find(tostring(UiKit.Win('mu_bag_drag1'):getTooltipText()), 'Gem slots', 1, true) == nil", "true",
         nullptr},
    });
    const struct {
        const char* window;
        const char* shown;  // visible, and the tip's text
    } kTaps[] = {
        {"mu_bag_drag2", "true,Against the worn Charm of might:\nMight 12, worn 10 (+2)\nGems 1 of 2, worn 0 of 1"},
        {"mu_bag_compare", "false,nil"},
        {"mu_bag_drag2", "true,Against the worn Charm of might:\nMight 12, worn 10 (+2)\nGems 1 of 2, worn 0 of 1"},
        {"mu_bag_drag1", "false,nil"},  // the herbs: no gear
    };
    for (const auto& tap : kTaps) {
        TapWindow(tap.window);
        znvtest::LuaCheckCases(L, {{tap.window,
                                    "return UiKit.Win('mu_bag_compare'):isVisible(), MainUI.Compare and MainUI.Compare.Text",
                                    tap.shown, nullptr}});
    }
    znvtest::LuaCheckCases(L, {{"nothing else apart", "return MainUI.Compared.Apart, MainUI.Compares", "0,2", nullptr}});
}

// A piece of gear's tooltip tells its rules, what its appended attribute set adds and its armour
// set: the charm in the bag fits every calling and can be worn now, and wearing it binds it; its
// set (its template's own value) adds 3 of might and 4 of guard; it is a piece of the meadow
// guard's set, of which the role wears one, with no set bonus; of 12 might, its gear score is
// 1200. What is no gear (the gem room's ruby) has no such lines.
TEST_F(ScenarioClientWithInterface, TheGearsTooltipTellsItsRulesItsAppendedAttributesAndItsArmourSet)
{
    m_World.SetGear(true);
    SFakeItem spare;
    spare.m_Id = kFakeCraftedCharmId;
    spare.m_Genre = 0;
    spare.m_Detail = 3;
    spare.m_Particular = 1;
    spare.m_Level = 1;
    spare.m_Col = 4;
    spare.m_BaseValue = 12;
    m_World.PutItem(spare);
    StartClient();
    Enter();
    ASSERT_TRUE(FrameUntil([&] { return BagItem(kFakeCraftedCharmId) != nullptr && BagItem(kFakeCharmId) != nullptr; }))
        << m_Log.GetString();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    TapWindow("mu_bag_button");
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const std::string rules = "local r = MainUI.GearRules(Me:GetItemList():SearchID(" + std::to_string(kFakeCraftedCharmId) +
                              ")) return r.Mark, r.Fits, r.Usable, r.Binds, table.concat(r.Adds, ', '), r.Set.Name, "
                              "r.Set.Worn, r.Set.Active";
    // Whether the tooltip of the charm's cell holds the line.
    auto tip = [](const char* line) {
        return "return tostring(UiKit.Win('mu_bag_drag5'):getTooltipText()):find('" + std::string(line) + "', 1, true) ~= nil";
    };
    const std::string fits = tip("Fits your calling, wearable now, binds when worn"), adds = tip("Adds +3 Might, +4 Guard"),
                      set = tip("Meadow guard set: 1 worn, no bonus yet"), score = tip("Gear score 1200");
    const std::string scores = "local l = Me:GetItemList() return l:SearchID(" + std::to_string(kFakeCraftedCharmId) +
                               "):GetEquipValue(), l:SearchID(" + std::to_string(kFakeCharmId) +
                               "):GetEquipValue(), l:SearchID(5006):GetEquipValue()";
    znvtest::LuaCheckCases(L, {
        {"the spare charm's rules", rules.c_str(), ",1,1,1,+3 Might, +4 Guard,Meadow guard,1,0", nullptr},
        {"told in its cell's tooltip", fits.c_str(), "true", nullptr},
        {"its appended attributes told", adds.c_str(), "true", nullptr},
        {"its set told", set.c_str(), "true", nullptr},
        {"no gear lines for the ruby", "return MainUI.GearLines(Me:GetItemList():SearchID(5006))", "", nullptr},
        // Its score on the power's scale: its base attribute's value times 100 over the attribute's
        // weight, the worn charm's likewise.
        {"the gear scores", scores.c_str(), "1200,1000,0", nullptr},
        {"the score told in its cell's tooltip", score.c_str(), "true", nullptr},
        // The appended attribute set's slots: two given, the others empty; past the last slot, and
        // sets the table lacks, nothing.
        {"the set's first slot", "return G_ItemMgr:GetAppendAttrId(1, 0), G_ItemMgr:GetAppendAttrName(1, 0), "
                                 "G_ItemMgr:GetAppendAttrVal(1, 0)", "1,Might,3", nullptr},
        {"its second", "return G_ItemMgr:GetAppendAttrId(1, 1), G_ItemMgr:GetAppendAttrName(1, 1), "
                       "G_ItemMgr:GetAppendAttrVal(1, 1)", "2,Guard,4", nullptr},
        {"an empty slot", "return G_ItemMgr:GetAppendAttrId(1, 5), G_ItemMgr:GetAppendAttrName(1, 5), "
                          "G_ItemMgr:GetAppendAttrVal(1, 5)", "0,,0", nullptr},
        {"past the last slot", "return G_ItemMgr:GetAppendAttrId(1, 6), G_ItemMgr:GetAppendAttrName(1, 6), "
                               "G_ItemMgr:GetAppendAttrVal(1, 6)", "-1,,-1", nullptr},
        {"before the first", "return G_ItemMgr:GetAppendAttrId(1, -1), G_ItemMgr:GetAppendAttrVal(1, -1)", "-1,-1", nullptr},
        {"set 0", "return G_ItemMgr:GetAppendAttrId(0, 0), G_ItemMgr:GetAppendAttrName(0, 0)", "-1,", nullptr},
        {"a set past the table", "return G_ItemMgr:GetAppendAttrId(2, 0), G_ItemMgr:GetAppendAttrName(2, 0)", "-1,", nullptr},
        // The armour set's state on the role and on a player viewed: none is kept, so none is told.
        {"the set's state on the role", "return Me:GetItemList():FindArmorSetState(1)", "nil", nullptr},
        {"on a player viewed", "return Me:GetItemViewer():GetArmorsetState(1), Me:GetItemViewer():GetArmorsetState(0)",
         "nil,nil", nullptr},
    });
}

// Under the bag's lock, Store puts ten of the bag's bound money into the warehouse and Take brings
// ten back: the item list moves it at once and tells the server, whose bound money record keeps
// it; a move the bag or the warehouse cannot pay is not asked for, and one the server refuses is
// undone by its record. The gem room's row asks the server for one more cell, which its answer
// opens; the server refuses more than the room has left, and the room grows no further than its
// cells.
TEST_F(ScenarioClientWithInterface, TheBagLocksRowsStoreBoundMoneyTakeItBackAndOpenTheGemRoom)
{
    AnswerWith([this](const SFakeRecord& rec, std::string& what) {
        return m_World.AnswerStoreBindMoney(m_Server, rec, what) || m_World.AnswerGemRoom(m_Server, rec, what);
    });
    StartClient();
    Enter();
    SPlayerItemList& list = SGetLocalPlayer()->GetItemList();
    ASSERT_TRUE(FrameUntil([&] { return list.GetItemboxBindMoney() == kFakeBindMoney; })) << m_Log.GetString();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    m_Ui->ExecuteScriptString("dofile('./scripts/ui/bag_lock.lua')\ndofile('./scripts/ui/bag_store.lua')\n"
                              "dofile('./scripts/ui/gem_setter.lua')");
    ASSERT_TRUE(SSDo(SSampleLua("./scripts/s2crpc.lua").c_str())) << m_Log.GetString();
    TapWindow("mu_bag_button");
    TapWindow("mu_bag_lock_tab");
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const uint32_t storeBG = SFakeGameServer::NameCrc("StoreBG");
    auto sent = [&] {
        int n = 0;
        for (const SFakeRecord& r : m_Server.GetRecords())
            n += r.m_IsNamedCall && r.m_NameCrc == storeBG;
        return n;
    };
    const struct {
        const char* row;
        int32_t bag, warehouse;
        const char* moves;  // stored, taken, refused by the client
        bool asks;          // the server told
        const char* text;
    } kTaps[] = {
        {"mu_bag_bound_store", 20, 10, "1,0,0", true, "Take 10 bound (10 kept)"},
        {"mu_bag_bound_store", 10, 20, "2,0,0", true, "Take 10 bound (20 kept)"},
        {"mu_bag_bound_take", 20, 10, "2,1,0", true, "Take 10 bound (10 kept)"},
        {"mu_bag_bound_take", 30, 0, "2,2,0", true, "Take 10 bound (0 kept)"},
        // The warehouse keeps none: nothing is asked.
        {"mu_bag_bound_take", 30, 0, "2,2,1", false, "Take 10 bound (0 kept)"},
    };
    int asked = 0;
    for (const auto& tap : kTaps) {
        TapWindow(tap.row);
        const std::string moves = "return BagStore.BoundMoves.Stored .. ',' .. BagStore.BoundMoves.Taken .. ',' .. "
                                  "BagStore.BoundMoves.Refused";
        znvtest::LuaCheckCases(L, {{tap.row, moves.c_str(), tap.moves, nullptr}});
        // Moved at once, before the server answers.
        EXPECT_EQ(list.GetBindMoney(0), tap.bag) << tap.row << " " << tap.moves;
        EXPECT_EQ(list.GetBindMoney(1), tap.warehouse) << tap.row << " " << tap.moves;
        asked += tap.asks ? 1 : 0;
        const std::string told = "assert(BagStore.BoundWarehouse == " + std::to_string(tap.warehouse) + ")";
        ASSERT_TRUE(FrameUntil([&] {
            m_Ui->Update(0.05f);
            return sent() == asked && m_World.GetWarehouseBindMoney() == tap.warehouse && SSDo(told.c_str());
        })) << tap.row << " " << tap.moves << m_Log.GetString();
        znvtest::LuaCheckCases(L, {{tap.moves, "return BagStore.BoundText", tap.text, nullptr}});
        // The row's text stands whole on its button: wrapped, its count fell below the button's edge.
        auto* label = dynamic_cast<ZGUI::SLable*>(ZGUI::WindowManager::getSingleton().getWindow("mu_bag_bound_take_text"));
        ASSERT_TRUE(label && label->GetLayout());
        const SLORect text = label->GetLayout()->GetContentRect(true);
        EXPECT_LE(text.h, int(label->getPixelSize().d_height)) << tap.text << ": the text is taller than its label";
        EXPECT_LE(text.w, int(label->getPixelSize().d_width)) << tap.text;
    }
    // The server's bag holds less than the client's: the store it refuses is undone by its record.
    m_World.SetBindMoney(5);
    TapWindow("mu_bag_bound_store");
    ASSERT_TRUE(FrameUntil([&] { return list.GetBindMoney(0) == 5 && list.GetBindMoney(1) == 0 && sent() == asked + 1; }))
        << m_Log.GetString();
    EXPECT_EQ(AnswersOnceThereAre(5),
              (std::vector<std::string>{"stored 10 bound money in the warehouse (bag 20, warehouse 10)",
                                        "stored 10 bound money in the warehouse (bag 10, warehouse 20)",
                                        "fetched 10 bound money from the warehouse (bag 20, warehouse 10)",
                                        "fetched 10 bound money from the warehouse (bag 30, warehouse 0)",
                                        "refused the bound money move u:1 i:10 (bag 5, warehouse 0)"}));

    znvtest::LuaCheckCases(L, {{"the gem room at first", "return Me:GetItemList():GetOpenedGemSpace(), Gems.RoomText",
                                "0,Gem room: 16 cells, 0 opened", nullptr}});
    TapWindow("mu_bag_gem_room");
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(Gems.RoomOpens == 1)"); })) << m_Log.GetString();
    const char* const room = "return Me:GetItemList():GetOpenedGemSpace(), Gems.RoomText, Gems.RoomAsked, Gems.RoomOpens";
    znvtest::LuaCheckCases(L, {{"a cell opened by the server", room, "1,Gem room: 17 cells, 1 opened,1,1", nullptr}});
    // Its answer kept too, so each ask below counts from the answers before it.
    ASSERT_EQ(AnswersOnceThereAre(6).size(), 6u);
    const struct {
        const char* ask;
        const char* after;
    } kAsks[] = {
        {"SCallSvr('ReqGemRoom', 48)", "1,Gem room: 17 cells, 1 opened,1,1"},  // more than is left: refused
        {"SCallSvr('ReqGemRoom', 0)", "1,Gem room: 17 cells, 1 opened,1,1"},  // none: refused
        {"SCallSvr('ReqGemRoom', 47)", "48,Gem room: 64 cells, 48 opened,1,2"},
    };
    for (const auto& a : kAsks) {
        const size_t before = Answers().size();
        ASSERT_TRUE(SSDo(a.ask)) << m_Log.GetString();
        AnswersOnceThereAre(before + 1);
        // The server keeps its answer once it went out; the client reads the cells it opened when
        // its link's thread has run, however many frames that takes on a busy machine.
        std::string seen;
        FrameUntil([&] { return znvtest::LuaRun(L, room, &seen) && seen == a.after; });
        znvtest::LuaCheckCases(L, {{a.ask, room, a.after, nullptr}});
    }
    // The room has no cell past its sixty-four, and opens nothing for fewer than one.
    for (const char* open : {"Me:GetItemList():OpenGemSpace(5)", "Me:GetItemList():OpenGemSpace(0)",
                             "Me:GetItemList():OpenGemSpace(-3)"}) {
        ASSERT_TRUE(SSDo(open)) << m_Log.GetString();
        znvtest::LuaCheckCases(L, {{open, "return Me:GetItemList():GetOpenedGemSpace()", "48", nullptr}});
    }
    const std::vector<std::string> told = AnswersOnceThereAre(9);
    ASSERT_GE(told.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(told.begin() + 5, told.end()),
              (std::vector<std::string>{"opened 1 more gem room cells (1 opened)", "refused to open gem room cells: u:48",
                                        "refused to open gem room cells: i:0", "opened 47 more gem room cells (48 opened)"}));
}

// The fight's end lists its spoils kind by kind from the combat's reward record: the Bandit's drop,
// as the sample's drop rules fill it, gives two moon dust and a stigma beside the experience, money
// and crystal of its drop row. A record that gives every kind lists each, and its getters give nothing past a list's
// count or its size.
TEST_F(ScenarioClientWithInterface, TheFightsEndListsEveryKindOfItsSpoils)
{
    SCombatMgr* fight = EnterTheFightWithTheInterface();
    ASSERT_NE(fight, nullptr);
    SCombatMgr& combat = *fight;
    ASSERT_TRUE(SSDo(SSampleLua("./scripts/userfunc/drop_rules.lua").c_str())) << m_Log.GetString();
    ASSERT_TRUE(SSDo("MainUI.ChatLines = {}"));
    TapWindow("mu_robot_button");
    ASSERT_TRUE(FrameUntil([&] { return combat.GetResult() == kFakeFightResult; })) << m_Log.GetString();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    // The drop rules' record again, as the drop fills it: a cleared record the rule fills.
    ASSERT_TRUE(SSDo("DROP = SkillMgr:GetRwdCache()\n"
                     "DROP.ResourceCnt = 0 DROP.StimataCnt = 0\n"
                     "ShareUtility.GenItemMultiRwd(0, nil, DROP)"))
        << m_Log.GetString();
    const char* const rwd = "local r = DROP ";
    auto with = [&](const char* body) { return std::string(rwd) + body; };
    const std::string resource = with("return r.ResourceCnt, r:GetRwdResourceByIdx(0), r:GetRwdResourceCntByIdx(0)");
    const std::string pastResources = with("return r:GetRwdResourceByIdx(1), r:GetRwdResourceByIdx(-1), r:GetRwdResourceCntByIdx(12)");
    const std::string stigma = with("local s = r:GetRwdStigmataByIdx(0) return r.StimataCnt, s.RwdId, s.Lv, s.Cnt, "
                                    "r:GetRwdStimtaCntByIdx(0)");
    const std::string pastStigmata = with("return r:GetRwdStigmataByIdx(1), r:GetRwdStimtaCntByIdx(1), r:GetRwdStigmataByIdx(-1)");
    znvtest::LuaCheckCases(L, {
        {"the spoils", "return MainUI.FightGain.Exp, MainUI.FightGain.Money, MainUI.FightGain.Spoils",
         "50,30,1 crystal, 2 Moon dust, 1 of stigma 3 (level 1)", nullptr},
        {"told in the chat", "return table.concat(MainUI.ChatLines, '|'):find('Spoils: 1 crystal, 2 Moon dust, 1 of stigma 3 (level 1)', "
                             "1, true) ~= nil", "true", nullptr},
        {"the resource", resource.c_str(), "1,1,2", nullptr},
        {"past the resources", pastResources.c_str(), "0,0,0", nullptr},
        {"the stigma", stigma.c_str(), "1,3,1,1,1", nullptr},
        {"past the stigmata", pastStigmata.c_str(), "nil,0,nil", nullptr},
    });
    // Every kind a reward gives, in one record; a count above a list's size lists no more than its
    // entries.
    ASSERT_TRUE(SSDo("local r = SkillMgr:GetRwdCache()\n"
                     "r.Crystal = 4 r.VipPoint = 2 r.BindIB = 7\n"
                     "r:SetRwdResourceByIdx(0, 1, 3) r.ResourceCnt = 1\n"
                     "r:SetRwdDescItemByIdx(0, 1, 1, 0, 1, 2) r.ItemCnt = 1\n"
                     "r:SetRwdCreatureByIdx(0, 9, 1, 5, 0, 1) r.CreatureCnt = 1\n"
                     "r:SetRwdStimtaByIdx(0, 3, 2, 0, 1) r.StimataCnt = 1\n"
                     "r:SetRwdUpanishadByIdx(0, 6, 1, 2) r.UpanishadCnt = 1\n"
                     "r:SetRwdUserDefinedByIdx(0, 8, 0, 0, 0, 5) r.UserDefinedRwdCnt = 1\n"
                     "EVERY_KIND = table.concat(MainUI.RewardList(r), ', ')\n"
                     "for i = 1, 11 do r:SetRwdResourceByIdx(i, 1, 1) end r.ResourceCnt = 200\n"
                     "MANY = #MainUI.RewardList(r)"))
        << m_Log.GetString();
    znvtest::LuaCheckCases(L, {
        {"every kind", "return EVERY_KIND",
         "4 crystal, 3 Moon dust, 2 Healing herb, 1 of creature 9 (level 5), 1 of stigma 3 (level 2), "
         "2 of upanishad 6 (level 1), 5 of reward 8, 2 VIP points, 7 bound mall money",
         nullptr},
        {"no more than twelve resources", "return MANY", "20", nullptr},
    });
}
// Beside the skills panel's Rise, the skill's series by its icon and name and how it is learned,
// and what the next level brings: before the rise a description of Rally at level 2 without the
// role's extra levels, at its top the role's own Rally as it stands. Numbers past the series table
// name no series.
TEST_F(ScenarioClientWithInterface, TheSkillsPanelShowsTheSkillsSeriesAndWhatTheNextLevelBrings)
{
    ASSERT_NO_FATAL_FAILURE(EnterWithTheSkillsPanelAndTheLevelsPoint());
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    const char* const shown =
        "local t = SkillWindow.Shown return t.Series, t.Icon, t.Learn, t.Cheer.Next, t.Cheer.Lv, t.Cheer.Percent, "
        "UiKit.Win('mu_skills_series_icon'):getProperty('ObjImage'), SkillWindow.SeriesText";
    const struct {
        const char* tap;
        const char* seen;  // the panel's Raised count once the tap is answered
        const char* want;
    } kSteps[] = {
        {"mu_skills_button", "0",
         "Battle arts,set:ZnvSession image:Gold,1,true,2,120,set:ZnvSession image:Gold,By points\nLv 2: 120%"},
        {"mu_skills_rise", "1",
         "Battle arts,set:ZnvSession image:Gold,1,false,2,120,set:ZnvSession image:Gold,By points\nNow: 120%"},
    };
    for (const auto& step : kSteps) {
        FrameUntil([] { return false; }, 5);
        ASSERT_NO_FATAL_FAILURE(TapWindow(step.tap));
        const std::string done = std::string("assert(MainUI.Panel == 'mu_skills' and SkillWindow.Shown and #SkillWindow.Raised == ") +
                                 step.seen + ")";
        ASSERT_TRUE(FrameUntil([&] { return SSDo(done.c_str()); })) << step.tap << m_Log.GetString();
        znvtest::LuaCheckCases(L, {{step.tap, shown, step.want, nullptr}});
        // The series' texts keep inside their labels.
        for (const char* name : {"mu_skills_series_name", "mu_skills_series"}) {
            auto* label = dynamic_cast<ZGUI::SLable*>(ZGUI::WindowManager::getSingleton().getWindow(name));
            ASSERT_TRUE(label && label->GetLayout()) << name;
            const SLORect text = label->GetLayout()->GetContentRect(true);
            const ZGUI::Rect room = label->getUnclippedInnerRect();
            EXPECT_LE(text.h, room.getHeight()) << step.tap << ": " << name << "'s text reaches below it";
            EXPECT_LE(text.w, room.getWidth()) << step.tap << ": " << name << "'s text is wider than it";
        }
    }
    znvtest::LuaCheckCases(L, {
        {"the series' name beside the title",
         "return string.find(UiKit.Win('mu_skills_series_name'):getProperty('LayoutText'), '>Battle arts<', 1, true) ~= nil",
         "true", nullptr},
        {"Rally described at level 1", "local s = SkillMgr:GetClientDsplyOrgLvSkill(4, 1) return s:GetLevel(), s:GetDamagePercent()",
         "1,100", nullptr},
        {"the role's own Rally", "local s = SkillMgr:GetClientDsplySkill(4, 2) return s:GetLevel(), s:GetStatus()", "2,2", nullptr},
        {"no template, no description", "return SkillMgr:GetClientDsplyOrgLvSkill(9999, 1)", "nil", nullptr},
        {"series 0", "local l = Me:GetNpc():GetSkillList() return l:GetMainSeriesName(0), l:GetMainSeriesIcon(0), "
                     "SkillMgr:GetMainSeriesLearnType(0)", ",,-1", nullptr},
        {"past the table", "return Me:GetNpc():GetSkillList():GetMainSeriesName(2), SkillMgr:GetMainSeriesLearnType(2)", ",-1",
         nullptr},
        {"the series' skills", "local l = Me:GetNpc():GetSkillList() return l:GetMainSeriesSkillCnt(1), l:GetMainSeriesSkill(1, 3)",
         "5,4", nullptr},
    });
}

// The skills panel's Reset, after Rally rose to its top: the price the sample's user function names
// comes out of the bag, and the server's answer sets Rally back to level 1 with its point to spend
// again, telling what its next level needs and what a cast costs beside its icon and the series'
// skills the role holds; the point raises Rally again. Once the bag holds less than the next price,
// a tap asks the server nothing and says why.
TEST_F(ScenarioClientWithInterface, TheSkillsPanelsResetPaysItsPriceAndGivesThePointBack)
{
    // The reset's price as the sample names it.
    znvtest::WriteFile(m_Dir / "scripts/userfunc/preload_c.lua",
                       "UserFunc = {}\n" + SSampleLua("./scripts/userfunc/skill_select.lua"));
    ASSERT_NO_FATAL_FAILURE(EnterWithTheSkillsPanelAndTheLevelsPoint());
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    for (const char* tap : {"mu_skills_button", "mu_skills_rise"}) {
        FrameUntil([] { return false; }, 5);
        ASSERT_NO_FATAL_FAILURE(TapWindow(tap));
    }
    ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(#SkillWindow.Raised == 1 and SkillWindow.Shown.Lv == 2)"); }))
        << m_Log.GetString();
    const struct {
        const char* what;
        int32_t money;     // what the server gives the bag before the tap; -1 leaves it
        const char* done;  // the panel's state once the tap is answered
        int asked;         // "ReqSRst" sent so far
        const char* want;  // resets, Rally's level, points, money the tap took, what the chat was told
    } kSteps[] = {
        {"a bag that pays", -1, "SkillWindow.Resets == 1", 1, "1,1,1,5,Skill points reset for 5 money: 1 to spend"},
        {"a bag short of the next price", 7, "SkillWindow.ResetTaps == 2", 1, "1,2,0,0,A reset costs 10 money; the bag holds 7"},
    };
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.what);
        if (step.money >= 0) {
            m_World.SetMoney(step.money);
            m_Server.SendRecord(m_World.MoneyRecord());
            const std::string paid = "assert(Me:GetItemList():GetItemboxMoney() == " + std::to_string(step.money) + ")";
            ASSERT_TRUE(FrameUntil([&] { return SSDo(paid.c_str()); })) << m_Log.GetString();
        }
        ASSERT_TRUE(SSDo("BEFORE = Me:GetItemList():GetItemboxMoney()"));
        FrameUntil([] { return false; }, 5);
        ASSERT_NO_FATAL_FAILURE(TapWindow("mu_skills_reset"));
        const std::string done = std::string("assert(") + step.done + ")";
        ASSERT_TRUE(FrameUntil([&] { return SSDo(done.c_str()); })) << m_Log.GetString();
        ASSERT_TRUE(FramesUntilTheServerReadAllSent());
        EXPECT_EQ(NamedCallsSent("ReqSRst"), step.asked);
        znvtest::LuaCheckCases(L, {
            {"after the tap",
             "local l = Me:GetNpc():GetSkillList() return SkillWindow.Resets, l:FindSkill(4):GetLevel(), l:GetSkillPoint(), "
             "BEFORE - Me:GetItemList():GetItemboxMoney(), SkillWindow.Told or SkillWindow.ResetTold",
             step.want, nullptr},
        });
        if (&step != &kSteps[0])
            continue;
        EXPECT_EQ(m_World.GetRisingSkillLevel(), 1);
        znvtest::LuaCheckCases(L, {
            {"the panel after the reset", "local t = SkillWindow.AfterReset return t.Lv, t.Points, t.NeedsText, t.KinText",
             "1,1,Lv 2 needs role Lv 1, 0 money, 0 exp\nEnergy 6 a cast, reset 10 money,"
             "Battle arts, 3 of 5 held: Whirl, Rally, Gather",
             nullptr},
            {"Rally's icon", "return UiKit.Win('mu_skills_icon'):getProperty('ObjImage')", "set:ZnvSession image:Skill",
             nullptr},
            {"the next reset's price", "return Me:GetNpc():GetSkillList():GetResetCost()", "10", nullptr},
        });
        ExpectTextFitsLabel("mu_skills_needs", "after the reset");
        ExpectTextFitsLabel("mu_skills_kin", "after the reset");
        // The point given back raises Rally again.
        FrameUntil([] { return false; }, 5);
        ASSERT_NO_FATAL_FAILURE(TapWindow("mu_skills_rise"));
        ASSERT_TRUE(FrameUntil([&] { return SSDo("assert(#SkillWindow.Raised == 2 and SkillWindow.Shown.Lv == 2)"); }))
            << m_Log.GetString();
        EXPECT_EQ(m_World.GetRisingSkillLevel(), kFakeRisingSkillTop);
    }
}

// The day signed, the chat tells the activities' dates: the day and time the camp fire's period
// began, as the activity table starts it, and how long to today's start or since it; the harvest
// fair's next 1 January, its weekday and the days until it. All as the device's local calendar has
// them.
TEST_F(ScenarioClientWithInterface, TheDaySignedTellsTheCampFiresStartAndTheDaysToTheFair)
{
    AnswerThroughOwned<SFakeSocial>();
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    TapWindow("mu_signin_button");
    TapWindow("mu_signin_ok");
    ASSERT_TRUE(FrameUntil([] { return SSDo("assert(MainUI.Dates)"); })) << m_Log.GetString();
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    // Daily, the camp fire's period began today at 18:30:00; the fair's 1 January lies whole days
    // after today's midnight.
    znvtest::LuaCheckCases(L, {
        {"the camp fire's start",
         "local f, t = MainUI.Dates.Fire, SGetTaskMgr() return table.concat({ f.Year, f.Month, f.Day, f.Weekday, f.Hour, f.Minute, "
         "f.Second }, ',') == table.concat({ t:GetCurYear(), t:GetCurMonth(), t:GetCurDay(), SGetWeakday(), 18, 30, 0 }, ',')",
         "true", nullptr},
        {"whole minutes to today's start",
         "local d = MainUI.Dates return d.Fire.Left % 60 == 0 and math.abs(d.Fire.Left - (d.Fire.Stamp - d.Now)) < 60", "true",
         nullptr},
        {"the fair's next 1 January",
         "local d = MainUI.Dates local days = (d.Fair.Stamp - d.Fire.Stamp + 66600) / 86400 "
         "return days == math.floor(days) and days == d.Fair.Days and d.Fair.Weekday == (SGetWeakday() + days) % 7 and "
         "STaskTimeObj:GetMonthByTimeStamp(d.Fair.Stamp) .. '/' .. STaskTimeObj:GetDayByTimeStamp(d.Fair.Stamp) == '1/1' and "
         "d.Fair.Year == SGetTaskMgr():GetCurYear() + (days == 0 and 0 or 1)",
         "true", nullptr},
        {"told after the day signed",
         "local n = #MainUI.ChatLines return MainUI.ChatLines[n] == MainUI.DatesLine() and "
         "MainUI.ChatLines[n - 1]:find('Signed in on', 1, true) == 1",
         "true", nullptr},
        {"the line's start", "return MainUI.DatesLine():match('^The camp fire from %a+ %d+ %a+ 18:30:00, ') ~= nil", "true",
         nullptr},
        // The day signed reads as a date and a time of day, not as its numbers run together.
        {"the day signed's date",
         "local t = SGetTaskMgr() local m, d = MainUI.Day.Time:match('^(%d+)/(%d+), %a[%a ]* %d+:%d%d$') "
         "return m == tostring(t:GetCurMonth()) and d == tostring(t:GetCurDay())",
         "true", nullptr},
    });
}

// The game menu's Saver switches the device's power saving over from what the device reports and
// then names what the device reports: a device that keeps no saving stays off.
TEST_F(ScenarioClientWithInterface, TheMenusSaverSwitchesPowerSavingOverAndNamesWhatTheDeviceReports)
{
    m_UseAppServices = true;
    StartClient();
    Enter();
    ASSERT_NO_FATAL_FAILURE(StartInterface());
    const auto sent = [&] {
        std::string s;
        for (const auto& c : m_AppServices.calls)
            if (c.op == "EnergyConservation") s += c.args.at(0);
        return s;
    };
    TapWindow("mu_menu_button");
    lua_State* L = SGetClientScriptEnv()->GetLuaState();
    znvtest::LuaCheckCases(L, {{"opened", "return LeaveGame.SaverText", "Saver: off", nullptr}});
    const struct {
        int64_t reported;  // what the device reports before and after the tap
        const char* sent;  // the flags sent so far
        const char* row;
    } kTaps[] = {
        {0, "1", "Saver: off"},  // the device kept nothing
        {1, "10", "Saver: on"},
        {0, "101", "Saver: off"},
    };
    for (const auto& tap : kTaps) {
        m_AppServices.answers["IsEnergyConservation"] = tap.reported;
        TapWindow("mu_menu_saver");
        EXPECT_EQ(sent(), tap.sent);
        znvtest::LuaCheckCases(L, {{tap.sent, "return LeaveGame.SaverText, UiKit.Win('mu_menu'):isVisible()",
                                    (std::string(tap.row) + ",true").c_str(), nullptr}});
    }
}
