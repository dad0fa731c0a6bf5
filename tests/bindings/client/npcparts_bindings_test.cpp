// The skill-list, player-combat and status package on the "Client" state: a player character's
// skill list with its slots and level-up requests, the local player's combat part with its
// partner slot, statuses on a character and the status module's description status.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <tolua++.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/core/client_core.h"
#include "client/core/client_communication.h"
#include "client/core/logic_world.h"
#include "client/logic/combat/combat_arranger.h"
#include "client/logic/player_local/player.h"
#include "client/logic/player_local/player_combat.h"
#include "client/logic/player_local/player_set.h"
#include "client/logic/player/skill_list.h"
#include "tests/client/logic/npc/npc_status_util.h"
#include "tests/client/logic/player/skill_test_util.h"
#include "tests/support/lua_case_kit.h"
#include "tests/support/named_call_recorder.h"
#include "tests/support/test_logic_links.h"
#include "tests/support/world_login.h"

// Runs short Lua chunks against C++ client objects published as globals, then compares the
// comma-joined results or the error text with what is expected. Two fixtures supply the objects:
// one builds skill lists with a recording connection, the other a local player in a world with a
// status table. Both open the bindings before they push an object, and both clear the global
// client core pointer on the way out. The chunks of one test share a Lua state and the same
// objects, so a later case often depends on what an earlier one left behind. Side effects that Lua
// cannot return are checked through the event log and the recorded connection calls.
int tolua_client_all_open(lua_State* L);

namespace {

// Lua receives only the raw pointer and does not own it, so the object must outlive each chunk
// that uses the global. The type string selects the metatable, which is why the bindings have to
// be opened first.
void NpcPartsSetGlobal(lua_State* L, const char* name, void* object, const char* type)
{
    tolua_pushusertype(L, object, type);
    lua_setglobal(L, name);
}

// Skills 1..300; skill 5 has a maximum level of 200; every level costs 10 points.
class NpcPartsSkillListTest : public skilltest::SkillFixture {
protected:
    // Supplies 300 valid ids, more than the 256 skills a list accepts, so the capacity case is
    // refused for lack of room and not for lack of a template.
    std::vector<skilltest::SkillRow> Templates() override
    {
        std::vector<skilltest::SkillRow> rows;
        for (int id = 1; id <= 300; ++id)
            rows.emplace_back(id);
        // Ids start at 1, so index 4 is skill 5. Its maximum of 200 leaves room above level 120,
        // which the last check of the first test relies on.
        rows[4].Set(SKILLT_MAX_LV, 200);
        return rows;
    }
    // The rows run to level 130, past the highest level used here (120). The 10 in the second
    // column is the price that the 15 points in the request test must cover.
    void RegisterMoreCfgs() override
    {
        std::vector<std::vector<std::string>> costs;
        for (int i = 1; i <= 130; ++i)
            costs.push_back({std::to_string(i), "10", "0", "0"});
        AddTable("SkillRtCfg", m_Rt, "skllrtcfg.txt", costs);
    }
    // The core, connection and login are put in place before a test body runs. Carrier 1 is the
    // client's own player, while carrier 2 is marked as having none, so that the same call can be
    // compared on both lists.
    void SetUp() override
    {
        SkillFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so this one must
        // stop by itself before it uses a half-built environment.
        ASSERT_FALSE(HasFatalFailure());
        m_L = m_Env->GetLuaState();
        ASSERT_EQ(1, tolua_client_all_open(m_L));
        skilltest::FakeNpc& me = m_Link.Add(1);
        me.m_ClientPlayer = true;
        m_List = me.m_List.get();
        m_Other = m_Link.Add(2).m_List.get();
        m_Link.Find(2)->m_HasPlayer = false;
        NpcPartsSetGlobal(m_L, "LIST", m_List, "SNpcSkillList");
        NpcPartsSetGlobal(m_L, "OTHER", m_Other, "SNpcSkillList");
        SSetClientCore(&m_Core);
        SGetClientCommunication()->SetConnection(&m_Conn);
        m_Login.reset(new znvtest::WorldLogin);
        // Discards events logged during set-up, so that a test sees only its own.
        TakeLog();
    }
    // The communication object is reached through a global accessor and holds a pointer to m_Conn,
    // a member of this fixture. Pending requests are dropped and the pointer is cleared before
    // that member is destroyed.
    void TearDown() override
    {
        m_Login.reset();
        if (SGetClientCommunication()) {
            SGetClientCommunication()->ClearRequests();
            SGetClientCommunication()->SetConnection(nullptr);
        }
        SSetClientCore(nullptr);
        SkillFixture::TearDown();
    }

    SSkillLvRtCfgCreator m_Rt;
    lua_State* m_L = nullptr;
    // Both list pointers are borrowed from the carriers held by m_Link and are not freed here.
    SNpcSkillList* m_List = nullptr;
    SNpcSkillList* m_Other = nullptr;
    SClientCore m_Core{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    std::unique_ptr<znvtest::WorldLogin> m_Login;
    RecordingConnection m_Conn;
    // Must be declared after m_Conn, because members are initialised in declaration order and the
    // recorder is built on that connection.
    znvtest::NamedCallRecorder m_Calls{m_Conn, {"SkillLvUp", "ReqSChgSlot", "ReqRmvSkill", "ReqSRst"}};
};

TEST_F(NpcPartsSkillListTest, OwnSkillsLookupsAndPoints)
{
    // Each entry is a name, a chunk, the expected joined results and the expected error, with one
    // of the last two null. Order matters: ids 1 and 5 are added first, then the loop offers 2 to
    // 257 without 5. Id 256 fills the last place, so 257 and 258 are refused. In the walk,
    // BeginInterator already returns the first skill, so n starts at 1 and NextInterator adds the
    // other 255.
    znvtest::LuaCheckCases(m_L, {
        {"held id is refused", "return LIST:AddSkill(1, 2, 3), LIST:AddSkill(1, 2, 5), LIST:FindSkill(1):GetOriginalLv()",
         "1,0,3", nullptr},
        {"level defaults to 1", "return LIST:AddSkill(5, 2), LIST:FindSkill(5):GetOriginalLv()", "1,1", nullptr},
        {"257th skill", "for id = 2, 257 do if id ~= 5 then LIST:AddSkill(id, 1) end end\n"
                        "return LIST:AddSkill(258, 1), LIST:FindSameSubSkill(258), LIST:FindSkill(256) ~= nil",
         "0,nil,true", nullptr},
        {"ids out of range", "return LIST:FindSkill(0), LIST:FindSkill(4001), LIST:FindSkill(4294967295)", "nil,nil,nil",
         nullptr},
        {"walk from the lowest id", "local s = LIST:BeginInterator() local n = s and 1 or 0\n"
                                    "while LIST:NextInterator() do n = n + 1 end return s:GetSkillId(), n",
         "1,256", nullptr},
        {"slots outside the grid", "return LIST:GetUsingSkillId(5, 0), LIST:GetUsingSkillId(0, 6), LIST:GetUsingSkillId(-1, 0)",
         "0,0,0", nullptr},
        {"energy learning", "return LIST:CanEnergyLearn(5), LIST:CanEnergyLearn(5, 3)", "0,0", nullptr},
        {"cap skill both registrations", "LIST:OnCapRandResult(7) return LIST:GetCapSkillId(), LIST:GetRandedCapSkillId()",
         "0,7", nullptr},
        {"status 2 can be learnt", "return LIST:IsCurCanLearn(5), LIST:IsCurCanLearn(2), LIST:IsCurCanLearn(299)", "1,0,0",
         nullptr},
        {"enhance names a held skill", "return LIST:ModEnhance(5, 1), LIST:ModDehance(999, 1)", "1,0", nullptr},
        {"missing arguments", "LIST:AddSkill()", nullptr, "error in function 'AddSkill'."},
        {"both level-up values required", "LIST:CanLevelUpSkill(5)", nullptr, "error in function 'CanLevelUpSkill'."},
        {"nil self", "SNpcSkillList.FindSkill(nil, 1)", nullptr, "invalid 'self' in function 'FindSkill'"},
    });
    // The 256 are ids 1 to 256; the refused 257 and 258 left no entry.
    EXPECT_EQ(256, m_List->GetSkillCount());
    // Empties the log of the earlier cases, so that the next comparison proves a change of zero
    // points raises no event.
    TakeLog();
    znvtest::LuaCheckCases(m_L, {{"no change", "LIST:ModSkillPoint(0) return LIST:GetSkillPoint()", "0", nullptr}});
    EXPECT_EQ("", TakeLog());
    znvtest::LuaCheckCases(m_L, {{"change", "LIST:ModSkillPoint(4) return LIST:GetSkillPoint()", "4", nullptr}});
    EXPECT_EQ("SkillPointChged,4", TakeLog());
    // A skill at original level 120 cannot rise whatever its maximum.
    m_List->FindSkill(5)->SetLevel(120);
    znvtest::LuaCheckCases(m_L, {{"level 120", "return LIST:ChkLevelUpCond(5)", "0", nullptr}});
}

TEST_F(NpcPartsSkillListTest, ScriptKeptExtraValues)
{
    // The extra values are stored on the held skill itself, so it has to be in the list before the
    // scripts add to them.
    ASSERT_TRUE(m_List->AddSkill(5, 2, 1));
    znvtest::LuaCheckCases(m_L, {
        {"add up", "LIST:ModExtraMinistun(5, 3) LIST:ModExtraMinistun(5, -1) LIST:ModExtraMinistunRist(5, 4)\n"
                   "LIST:ModExtraAtkMinistumTime(5, 5) LIST:ModExtraAtkHurtDist(5, 6) LIST:ModExtraAtkHurtAway(5, 7, 8, 9, 10)\n"
                   "LIST:ModExtraAtkHurtAway(5, 1, 1, 1, 1)",
         "", nullptr},
        {"a skill not held", "LIST:ModExtraMinistun(6, 3) LIST:ModExtraAtkHurtAway(6, 1, 2, 3, 4)", "", nullptr},
        {"four knock-away values required", "LIST:ModExtraAtkHurtAway(5, 1, 2, 3)", nullptr,
         "error in function 'ModExtraAtkHurtAway'."},
        {"nil self", "SNpcSkillList.ModExtraMinistun(nil, 5, 1)", nullptr, "invalid 'self' in function 'ModExtraMinistun'"},
    });
    const SSkill* skill = m_List->FindSkill(5);
    ASSERT_NE(skill, nullptr);
    // Calls accumulate instead of overwriting: 3 - 1 = 2, then single calls give 4, 5 and 6, and
    // the knock-away values are 7 + 1, 8 + 1, 9 + 1 and 10 + 1. The call that lacks its fourth
    // value raises an error and adds nothing.
    const int32_t want[SKILL_XV_COUNT] = {2, 4, 5, 6, 8, 9, 10, 11};
    for (int32_t i = 0; i < SKILL_XV_COUNT; ++i)
        EXPECT_EQ(want[i], skill->GetScriptExtra(i)) << i;
    // Modifying a skill that is not held is ignored without an error and must not create an entry
    // for it.
    EXPECT_EQ(nullptr, m_List->FindSkill(6));
}

TEST_F(NpcPartsSkillListTest, SlotsAndRequests)
{
    znvtest::LuaCheckCases(m_L, {
        {"replace", "LIST:DoChgUsingSkill(0, 2, 9) LIST:DoChgUsingSkill(0, 2, 7) return LIST:GetUsingSkillId(0, 2)", "7",
         nullptr},
    });
    // Drops the events of the two replacements, leaving the log to the move that follows.
    TakeLog();
    // Slot 2 holds 7 from the case before. The optional fourth argument names where the occupant
    // goes, so 8 takes slot 2 and 7 lands in slot 4.
    znvtest::LuaCheckCases(m_L, {
        {"move the occupant", "LIST:DoChgUsingSkill(0, 2, 8, 4) return LIST:GetUsingSkillId(0, 2), LIST:GetUsingSkillId(0, 4)",
         "8,7", nullptr},
    });
    // Two events are expected, the slot that was asked for first and the one that received the old
    // occupant second.
    EXPECT_EQ("OnUsingSlotChged,0,2,8 OnUsingSlotChged,0,4,7", TakeLog());

    // An omitted fourth argument is sent as -1, so the first two calls produce identical requests.
    // The three calls with an index outside the grid, including a bad fourth argument of 6, send
    // nothing.
    znvtest::LuaCheckCases(m_L, {
        {"slot request", "LIST:ReqChgUsingSkill(0, 1, 5, -1) LIST:ReqChgUsingSkill(0, 1, 5)", "", nullptr},
        {"slot request outside the grid", "LIST:ReqChgUsingSkill(5, 1, 5) LIST:ReqChgUsingSkill(0, 6, 5)\n"
                                          "LIST:ReqChgUsingSkill(0, 1, 5, 6)",
         "", nullptr},
    });
    EXPECT_EQ("ReqSChgSlot!(i:0,i:1,u:5,i:-1) ReqSChgSlot!(i:0,i:1,u:5,i:-1)", m_Calls.TakeText());

    ASSERT_TRUE(m_List->AddSkill(5, 2, 1));
    znvtest::LuaCheckCases(m_L, {
        {"no points", "return LIST:CanLevelUpSkill(5, 0), LIST:LevelUpSkill(5, 3)", "0,0", nullptr},
    });
    // A refused level-up must stop on the client: it returns 0 and no request reaches the
    // connection.
    EXPECT_EQ("", m_Calls.TakeText());
    // 15 points cover the price of 10 for one level, so the same calls that just failed now
    // succeed and the request carries skill 5 and the argument 3.
    m_List->SetSkillPoints(15);
    znvtest::LuaCheckCases(m_L, {
        {"points cover the level", "return LIST:CanLevelUpSkill(5, 0), LIST:LevelUpSkill(5, 3)", "1,1", nullptr},
    });
    EXPECT_EQ("SkillLvUp!(u:5,i:3)", m_Calls.TakeText());
    // The second list gets the same skill and the same points as the first, so its refusal comes
    // from the carrier having no player.
    ASSERT_TRUE(m_Other->AddSkill(5, 2, 1));
    m_Other->SetSkillPoints(15);
    znvtest::LuaCheckCases(m_L, {
        {"a list without a player", "return OTHER:LevelUpSkill(5, 3)", "0", nullptr},
    });
    EXPECT_EQ("", m_Calls.TakeText());
}

// Reappears as the unit id 5 that the formation case expects in slot 0, so the two must change
// together.
constexpr int32_t kNpcPartsPlayerId = 5;

// The local player of a player module on the character world, with the status table.
class NpcPartsWorldTest : public npcstatustest::StatusFixture {
protected:
    void SetUp() override
    {
        npcstatustest::StatusFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        m_L = m_Env->GetLuaState();
        ASSERT_EQ(1, tolua_client_all_open(m_L));
        // The scripts' side is stubbed before the player is created. The metatable answers any
        // missing handler name with an empty function, so event calls do not fail. GetFightValue
        // returns ten times the id, which makes the creature totals predictable.
        ASSERT_TRUE(m_Env->DoString("OnCombatEvent = setmetatable({}, {__index = function() return function() end end})\n"
                                    "OnSkillEvent = OnCombatEvent OnPlayerEvent = {}\n"
                                    "G_CreatureMgr = {}\n"
                                    "function G_CreatureMgr:SetCombatCreature() end\n"
                                    "function G_CreatureMgr:GetFightValue(id) return id * 10 end\n"
                                    "function G_CreatureMgr:GetManualSkillByID(id) return 0 end\n"));
        SSetClientCore(&m_Core);
        // The world only borrows these sets. They are linked before the player is created, and
        // COMBAT is pushed last because it points inside that player.
        m_World.m_pPlayerSet = &m_Players;
        m_World.m_pNpcSet = &m_Set;
        ASSERT_TRUE(m_Players.Init());
        ASSERT_TRUE(m_Players.Create(kNpcPartsPlayerId, "A", nullptr));
        NpcPartsSetGlobal(m_L, "COMBAT", &SGetLocalPlayer()->GetCombat(), "SPlayerCombat");
    }
    // The players exit while the core is still set; only then is the global pointer cleared, since
    // m_Core dies with the fixture.
    void TearDown() override
    {
        m_Players.OnExit();
        SSetClientCore(nullptr);
        npcstatustest::StatusFixture::TearDown();
    }

    lua_State* m_L = nullptr;
    SClientCore m_Core{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    SClientLogicWorld m_World{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    SPlayerSet m_Players;
};

TEST_F(NpcPartsWorldTest, FormationAndPartnerSlot)
{
    SPlayerCombat& combat = SGetLocalPlayer()->GetCombat();
    // Creature 9 stands in both slot 2 and slot 5, so a search must return the lower slot, 2, and
    // the total is 90 + 90 = 180.
    combat.ChgMatrix(2, SPlayerCombat::UNIT_CREATURE, 9, 0);
    combat.ChgMatrix(5, SPlayerCombat::UNIT_CREATURE, 9, 0);
    std::vector<uint8_t> record(COMBAT_UNIT_DATA_FIXED, 0);
    // Only the three letters are copied; the zero-filled record supplies the terminator after
    // them.
    std::memcpy(&record[SPlayerCombat::PARTNER_NAME_OFFSET], "Kit", 3);
    SCombatUnitBinaryData full;
    full.m_pData = record.data();
    full.m_Size = static_cast<uint32_t>(record.size());
    uint8_t shortBytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    SCombatUnitBinaryData shortBlock;
    shortBlock.m_pData = shortBytes;
    shortBlock.m_Size = sizeof(shortBytes);
    NpcPartsSetGlobal(m_L, "FULL", &full, "SCombatUnitBinaryData");
    NpcPartsSetGlobal(m_L, "SHORT", &shortBlock, "SCombatUnitBinaryData");
    // Sides are 0 and 1, and an omitted side means 0: clearing without an argument leaves the 8 on
    // side 1. The partner cases run as a sequence over slot 0. A filled slot returns -1 and keeps
    // its 10 bytes, so later cases remove the partner before adding again. A claimed size of 100
    // is cut to the 10 bytes the block holds. The optional third argument becomes the partner's
    // Type, 0 by default. The bad-size case leaves the slot empty, which the pointer check after
    // this list needs.
    znvtest::LuaCheckCases(m_L, {
        {"type", "return tolua.type(COMBAT), tolua.type(SGetLocalPlayer():GetCombat())", "SPlayerCombat,SPlayerCombat",
         nullptr},
        {"outside the formation", "return COMBAT:GetCombatUnitType(8), COMBAT:GetCombatAttendId(0, 2),\n"
                                  "  COMBAT:GetCombatUnitID(-1), COMBAT:GetCombatVal(0, 2), COMBAT:SearchUnitID(9, 2)",
         "0,-1,0,-1,-1", nullptr},
        {"the player and the lowest slot", "return COMBAT:GetCombatUnitType(0), COMBAT:GetCombatUnitID(0),\n"
                                           "  COMBAT:SearchUnitID(9), COMBAT:IsCreatureJoin(9), COMBAT:IsCreatureJoin(4)",
         "1,5,2,1,0", nullptr},
        {"creature values", "return COMBAT:CalcCombatVal(), COMBAT:CalcCombatVal(2)", "180,0", nullptr},
        {"clear without a side",
         "COMBAT:SetCombatAttendId(3, 7) COMBAT:SetCombatAttendId(3, 8, 1) COMBAT:ClearAllCombatAttendId()\n"
         "local a, b = COMBAT:GetCombatAttendId(3), COMBAT:GetCombatAttendId(3, 1)\n"
         "COMBAT:SetCombatAttendId(3, 7) COMBAT:ClearAllCombatAttendId(0)\n"
         "return a, b, COMBAT:GetCombatAttendId(3)",
         "0,8,0", nullptr},
        {"free resets", "return COMBAT:GetLeftSkillResetFreetimes() >= 0", "true", nullptr},
        {"empty partner slot", "return COMBAT:GetPartner(0), COMBAT:GetPartnerName(0)", "nil,", nullptr},
        {"short block", "return COMBAT:AddPartner(SHORT.DataBuff, 10), COMBAT:GetPartnerName(0), COMBAT:GetPartner(0).DataSize",
         "0,,10", nullptr},
        {"filled slot refuses", "return COMBAT:AddPartner(FULL.DataBuff, FULL.DataSize), COMBAT:GetPartner(0).DataSize",
         "-1,10", nullptr},
        {"index 1 is nil", "return COMBAT:GetPartner(1), COMBAT:GetPartnerName(1)", "nil,", nullptr},
        {"size bounded by the block", "COMBAT:RmvPartner(0) return COMBAT:AddPartner(SHORT.DataBuff, 100),\n"
                                      "  COMBAT:GetPartner(0).DataSize, COMBAT:GetPartner(0).Type",
         "0,10,0", nullptr},
        {"named partner", "COMBAT:RmvAllPartner() return COMBAT:AddPartner(FULL.DataBuff, FULL.DataSize, 1),\n"
                          "  COMBAT:GetPartnerName(0), COMBAT:GetPartner(0).Type",
         "0,Kit,1", nullptr},
        {"nothing for a bad size", "COMBAT:RmvAllPartner() return COMBAT:AddPartner(FULL.DataBuff, -1),\n"
                                   "  COMBAT:AddPartner(FULL.DataBuff, 0), COMBAT:GetPartner(0)",
         "-1,-1,nil", nullptr},
        {"robot flag", "return COMBAT:IsRobotEnabled()", "0", nullptr},
        {"nil bytes", "COMBAT:AddPartner(nil, 100)", nullptr, "error in function 'AddPartner'."},
        {"nil self", "SPlayerCombat.GetPartner(nil, 0)", nullptr, "invalid 'self' in function 'GetPartner'"},
    });
    // Bytes that no live block holds are not read.
    SPBYTE loose = shortBytes + 1;
    // The global holds the address of the variable loose, not the byte address stored in it, so
    // the variable must stay in scope while the chunk runs.
    NpcPartsSetGlobal(m_L, "LOOSE", &loose, "SPBYTE");
    znvtest::LuaCheckCases(m_L, {{"unknown pointer", "return COMBAT:AddPartner(LOOSE, 4), COMBAT:GetPartner(0)", "-1,nil",
                                  nullptr}});
}

TEST_F(NpcPartsWorldTest, StatusesListsAndTheModule)
{
    SNpc* npc = Carrier();
    ASSERT_NE(npc, nullptr);
    SStatus* plain = nullptr;
    ASSERT_NE(0u, Add(npc, 1, &plain));
    SNpc* empty = Carrier();
    ASSERT_NE(empty, nullptr);
    SStatus orphan;
    // Template 999 has no row, so Init fails and leaves a status whose getters must still answer:
    // nil for the icon and descriptions, an empty name and a duration of 0.
    ASSERT_FALSE(orphan.Init(1, 999));
    NpcPartsSetGlobal(m_L, "NPC", npc, "SNpc");
    NpcPartsSetGlobal(m_L, "EMPTY", empty, "SNpc");
    NpcPartsSetGlobal(m_L, "S", plain, "SStatus");
    NpcPartsSetGlobal(m_L, "ORPHAN", &orphan, "SStatus");
    SStatusMgr mgr;
    NpcPartsSetGlobal(m_L, "MGR", &mgr, "SStatusMgr");
    // Values are 32-bit and shared between both views: 4294967295 reads as -1 when signed, and
    // 2147483647 + 1 wraps to -2147483648. Unlike the skill list, the walk gets its first status
    // from NextIterator, not from the begin call. GetDescStatus refills one record, so after
    // asking for 1 and then 8 the first result also reports template 8; a script must read it
    // before the next request.
    znvtest::LuaCheckCases(m_L, {
        {"identity", "return S:GetTempID(), S:GetName(), S:GetTotalPersist(), S:GetCurPileCount(), S:GetTarget() == NPC",
         "1,status1,5000,1,true", nullptr},
        {"parameters outside 0..2", "return S:GetParam(3), S:GetParam(-1), S:GetParam(0)", "0,0,0", nullptr},
        {"values outside 0..3", "S:SetIntVal(4, 9) return S:GetIntVal(4), S:GetUIntVal(4)", "0,0", nullptr},
        {"unsigned bits read signed", "S:SetUIntVal(0, 4294967295) return S:GetIntVal(0), S:GetUIntVal(0)",
         "-1,4294967295", nullptr},
        {"wrap-around", "S:SetIntVal(1, 2147483647) S:ModIntVal(1, 1) return S:GetIntVal(1)", "-2147483648", nullptr},
        {"without a row", "return ORPHAN:GetIcon(), ORPHAN:GetName(), ORPHAN:GetDesc(), ORPHAN:GetCustomDesc(),\n"
                          "  ORPHAN:GetTotalPersist()",
         "nil,,nil,nil,0", nullptr},
        {"row texts", "return S:GetIcon(), S:GetDesc()", ",", nullptr},
        {"empty walk", "local list = EMPTY:GetStatusList() list:BeginInterator() return list:NextIterator()", "nil",
         nullptr},
        {"walk", "local list = NPC:GetStatusList() list:BeginInterator()\n"
                 "return list:NextIterator() == S, list:NextIterator(), list:FindStatusByTpltID(1) == S",
         "true,nil,true", nullptr},
        {"module categories", "return MGR:IsCate(8, 4), MGR:IsCate(8, 0), MGR:IsCate(999, 4)", "1,0,0", nullptr},
        {"description status", "return MGR:GetDescStatus(0)", "nil", nullptr},
        {"one shared record", "local a = MGR:GetDescStatus(1) local b = MGR:GetDescStatus(8)\n"
                              "return a == b, a:GetTempID(), a:GetID()",
         "true,8,0", nullptr},
        {"nil self", "SNpcStatusList.BeginInterator(nil)", nullptr, "invalid 'self' in function 'BeginInterator'"},
    });
    // Template 8 belongs to category 4, as the module case above shows, and is the only status of
    // that category on this character.
    ASSERT_NE(0u, Add(npc, 8));
    // The second case removes what the first one found. Afterwards the category test and the
    // lookup no longer see the status, yet GetStatusCateCount still returns 1, so that count
    // cannot be used to tell whether one is active.
    znvtest::LuaCheckCases(m_L, {
        {"category 4", "local list = NPC:GetStatusList()\n"
                       "return list:IsHaveStatusByCate(4), list:GetStatusCateCount(4)",
         "1,1", nullptr},
        {"removed keeps counting", "local list = NPC:GetStatusList() list:RmvStatusByCate(4)\n"
                                   "return list:IsHaveStatusByCate(4), list:GetStatusCateCount(4), list:FindStatusByTpltID(8)",
         "0,1,nil", nullptr},
    });
}

}  // namespace
