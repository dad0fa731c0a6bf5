// A started client whose role has entered the sample world: the session's data, the fake game
// server on loopback answering as its world does (the role "Hero" on the meadow), a recording
// facade at the edge and the test clock. What the world's modules do is the program's own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/logic_math.h"
#include "client/core/client_core.h"
#include "client/core/startup_progress.h"
#include "client/logic/combat/combat_mgr.h"
#include "client/logic/map/logic_map.h"
#include "client/logic/map/map_set.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/world/logic_modules.h"
#include "client/logic/npc/npc_template.h"
#include "tests/support/recording_graphic.h"
#include "tests/support/started_client.h"
#include "tests/support/table_text.h"
#include "script/script_env.h"
#include "system/time.h"
#include "tools/fake-game-server/fake_game_server.h"
#include "tools/fake-game-server/fake_world.h"

namespace znvtest {

// What the scripts' "LOG" list holds, emptied.
inline std::string TakeScriptLog(IScriptEnv* env)
{
    std::string out;
    for (const std::string& e : StartedClient::GlobalList("LOG"))
        out += (out.empty() ? "" : " ") + e;
    EXPECT_TRUE(env->DoString("LOG = {}"));
    return out;
}

// The script events of that prefix raised since `seen` (its position in the events list, moved to
// the end), the prefix cut off, each one's colons replaced by `colon` ("" drops them), joined by
// spaces.
inline std::string TakeEvents(size_t& seen, const std::string& prefix, const std::string& colon)
{
    const std::vector<std::string> events = StartedClient::GlobalList("Events");
    std::string out;
    for (size_t i = seen; i < events.size(); ++i) {
        if (events[i].compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string e;
        for (char ch : events[i].substr(prefix.size()))
            e += ch == ':' ? colon : std::string(1, ch);
        out += (out.empty() ? "" : " ") + e;
    }
    seen = events.size();
    return out;
}

// The glade's map template (the meadow's is 1).
constexpr int32_t kGladeMapTemplate = 2;

// Every event table records its calls as "Table.Event:arg:arg" (numbers, texts and booleans) in
// Events; the game's scripts' entry points do nothing.
inline const char* kWorldRecorderScript =
    "Events = {}\n"
    "local function recorder(name)\n"
    "  return setmetatable({}, {__index = function(t, key)\n"
    "    return function(...)\n"
    "      local line = name .. '.' .. tostring(key)\n"
    "      for i = 1, select('#', ...) do\n"
    "        local v = select(i, ...)\n"
    "        if type(v) == 'number' or type(v) == 'string' or type(v) == 'boolean' then\n"
    "          line = line .. ':' .. tostring(v)\n"
    "        end\n"
    "      end\n"
    "      Events[#Events + 1] = line\n"
    "    end\n"
    "  end})\n"
    "end\n"
    "for _, name in ipairs({'OnCoreEvent', 'OnLoginEvent', 'OnPlayerEvent', 'OnMapEvent', 'OnItemEvent',\n"
    "    'OnChatEvent', 'OnSkillEvent', 'OnCombatEvent', 'OnStatusEvent', 'OnDialogEvent', 'DiagEnv',\n"
    "    'MainUI', 'OnTeamEvent', 'OnMailEvent', 'OnFriendEvent'}) do\n"
    "  _G[name] = recorder(name)\n"
    "end\n"
    "G_LogicEnv = {}\n"
    "function G_LogicEnv:Init() end\n"
    "function G_LogicEnv:Exit() end\n";

// Main thread only. The test may change the folder's files (Dir()) before Enter.
// (The sample's scripts refuse new globals; a test whose scripts make their own allows them with
// the environment's own switch, Zenvor.GlobalModiMode(1).)
class StartedWorld {
public:
    StartedWorld()
    {
        m_FakeWorld.SetSendState(true);
        m_Server.SetOnRecord([this](const SFakeRecord& rec) { m_FakeWorld.Answer(m_Server, rec); });
    }
    ~StartedWorld()
    {
        // The server's thread answers through the fake world: it stops before the client ends.
        m_Server.Stop();
        m_Client.Stop();
    }
    StartedWorld(const StartedWorld&) = delete;
    StartedWorld& operator=(const StartedWorld&) = delete;

    // Starts the client, logs in and selects the role, up to the game's main screen; false with
    // the reason in Log().
    bool Enter()
    {
        // 1.0 is 65536, as the application builds the math tables.
        if (!m_Math.Init(65535, 65536, 65536) || !m_Server.Start() || !m_Client.Start(m_Graphic, m_Math))
            return false;
        const std::string start =
            "LoginMgr:StartLogin('127.0.0.1', " + std::to_string(m_Server.GetPort()) + ", 'Alice', 'pw-Secret')";
        return SSDo(start.c_str()) && FrameUntil([&] { return Has("OnLoginEvent.OnSelectRoleShow"); }) &&
               SSDo("LoginMgr:SelectRole('Hero')") &&
               FrameUntil([&] { return Has("MainUI.Show") && Has("OnCoreEvent.StartGame"); });
    }

    // Frames 10 ms of test clock apart until pred holds.
    bool FrameUntil(ConditionRef pred) { return m_Client.FrameUntil(pred, 10); }
    bool Has(const std::string& event) const
    {
        for (const std::string& e : StartedClient::GlobalList("Events"))
            if (e == event)
                return true;
        return false;
    }

    // The named calls of that name the server got so far.
    int NamedCalls(const char* name)
    {
        int n = 0;
        for (const SFakeRecord& r : m_Server.GetRecords())
            n += r.m_IsNamedCall && r.m_NameCrc == SFakeGameServer::NameCrc(name);
        return n;
    }

    // Cells of an NPC template before Enter (row r of the table is template r + 1).
    void SetTemplateCells(int32_t templateId, const std::vector<std::pair<int, std::string>>& cells)
    {
        for (const auto& cell : cells)
            ASSERT_NO_FATAL_FAILURE(SetTableFileCell(Dir() / "settings/npc/npctemplate.txt", templateId - 1,
                                                     cell.first, cell.second));
    }
    // Template 3 made the character tests' "Wolf": a monster without a figure (so without a body
    // size) whose life grows with its level.
    void MakeTemplateThreeTheWolf()
    {
        SetTemplateCells(3, {{NPCTA_NAME, "Wolf"},        {NPCTA_RES, "0"},          {NPCTA_TYPE, "1"},
                             {NPCTA_REVIVEFRAME, "49"},   {NPCTA_FUNCTION, "64"},    {NPCTA_LIFE + 0, "100"},
                             {NPCTA_LIFE + 2, "10"},      {NPCTA_LIFE + 3, "100"},   {NPCTA_LIFE + 4, "200"},
                             {NPCTA_LIFE + 7, "1"},       {NPCTA_DEC_DMG + 0, "100"}, {NPCTA_DEC_DMG + 3, "5"},
                             {NPCTA_KILLEXP + 0, "100"},  {NPCTA_KILLEXP + 1, "1"}});
    }

    const TempDir& Dir() const { return m_Client.Dir(); }
    SStrOutput& Log() { return m_Client.Log(); }
    SLogicMath& Math() { return m_Math; }

private:
    SLogicMath m_Math;
    CallLog m_Calls;
    RecordingGraphic m_Graphic{m_Calls};
    SFakeGameServer m_Server;
    SFakeWorld m_FakeWorld{"Hero"};
    StartedClient m_Client{kWorldRecorderScript, true};
};

// A fight set up in a started world whose template 3 is the wolf; the set-up's frame pumps run on
// the test clock, 100 ms a frame.
class StartedFightTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(m_World.MakeTemplateThreeTheWolf());
        ASSERT_NO_FATAL_FAILURE(WriteData());
        ASSERT_TRUE(m_World.Enter()) << m_World.Log().GetString();
        SSetStartupProgress(
            [](uint32_t) {
                SAdvanceTestMilliSecondes(100);
                return 1;
            },
            0);
    }
    void TearDown() override { SSetStartupProgress(nullptr, 0); }
    // What the test writes into the folder before the world starts.
    virtual void WriteData() {}
    // The combat manager of the role's map, its fight begun on a new map of that template; null
    // (with the failure told) when it cannot begin.
    SCombatMgr* BeginFightOnTheRolesMap(int32_t mapTemplate)
    {
        SLMap* map = SGetMapSet()->GetClientMap();
        if (!map || !map->GetCombatMgr().BeginGen(mapTemplate)) {
            ADD_FAILURE() << "no fight on the role's map\n" << m_World.Log().GetString();
            return nullptr;
        }
        return &map->GetCombatMgr();
    }
    // A new character of template 3 (level 5), on no map yet.
    static SNpc* Wolf() { return SGetLiveNpc(SGetNpcSet()->Create(3, 5, 0, false, 0, 0)); }

    StartedWorld m_World;
};

}  // namespace znvtest
