// The map package on the "Client" state of a map world with a local player: loaded maps and their
// NPC cursor, the map module's answers and entry checks, and the local player's instance choice.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <tolua++.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "client/core/client_communication.h"
#include "client/core/client_core.h"
#include "client/logic/map/instance_cfg.h"
#include "client/logic/map/map_set.h"
#include "client/logic/map/player_instance_choicer.h"
#include "tests/client/logic/map/map_test_util.h"
#include "tests/support/local_player.h"
#include "tests/support/lua_case_kit.h"
#include "tests/support/recording_connection.h"
#include "tests/support/test_logic_links.h"
#include "tests/support/world_login.h"

// Checks loaded maps, the map module and the local player's instance choice through Lua, on a
// small world put together by hand. SetUp publishes the core, the map set, a recording connection
// and the player in that order, opens three maps and stores the objects as Lua globals; TearDown
// detaches them again before they are destroyed. The tests feed state in from C++, by spawning
// NPCs or by a hand-built server message, and let LuaCheckCases compare what scripts see. Requests
// to the server end up in the recording connection, where Sent counts them by name. Cases within a
// list build on each other.
int tolua_client_all_open(lua_State* L);

namespace {

// The local player's pool index; the others are empty slots.
int32_t g_MapBindPlayer = -1;

// The globals that Lua sees point at members of this fixture or at maps held by the base, so they
// are good only between SetUp and TearDown.
class MapBindingsTest : public maptest::MapFixture {
protected:
    // Map 1: 2 x 2 regions; 10 and 11 instances (11 without hero entries); 175 the battle map
    // with flag 0x400.
    std::vector<maptest::MapRow> Templates() override
    {
        std::vector<maptest::MapRow> rows;
        for (int32_t id = 1; id <= 175; ++id) {
            // A region is 40960 units wide. 81920 is exactly two of them, while 40961 passes the
            // first by one unit and so needs a second.
            maptest::MapRow r = maptest::Field(id, id == 1 ? 81920 : 40960, id == 1 ? 40961 : 40960);
            if (id == 10 || id == 11) {
                r.Set(MAPT_INSTANCE_LV + 0, 5);
                // The 0 for map 11 is what makes InstanceChoice's first entry request fail, while
                // map 10 has 3 here.
                r.Set(MAPT_INSTANCE_LV + 5, id == 11 ? 0 : 3);
            }
            // This flag turns CanUseCreature off for map 175 and is found again by
            // HaveSpecialFlagBit(0x400).
            if (id == 175)
                r.Set(MAPT_FLAGS, 0x400);
            // Ids run from 1 to 175 without a gap, so 999 is a map that has no row.
            rows.push_back(r);
        }
        return rows;
    }
    std::vector<npctest::TemplateRow> NpcTemplates() override
    {
        std::vector<npctest::TemplateRow> rows = npctest::DefaultTemplates();
        // Template ids start at 1: index 2 is template 3, the one that the cursor test spawns
        // three times and then looks up by this name.
        rows[2].Set(NPCTA_NAME, "Boar");
        return rows;
    }
    void WriteMapFiles() override
    {
        // Group 1: maps 10, 11; group 2: map 5.
        WriteTable("settings/map/instancechoice.txt", SGetInstanceChoiceCreator(),
                   {maptest::ChoiceGroupRow(1, {{10, 3}, {11, 3}}), maptest::ChoiceGroupRow(2, {{5, 1}})});
    }
    // Makes the group table written in WriteMapFiles readable; both the chooser and
    // SGetInstanceChoice answer from it.
    void RegisterMoreCfgs() override { ASSERT_TRUE(m_Mgr->RegisterCfg("InstanceChoice", &SGetInstanceChoiceCreator(), 0)); }
    void SetUp() override
    {
        // Set before the base SetUp and withdrawn after the base TearDown, so the core can be
        // reached during both.
        SSetClientCore(&m_Core);
        maptest::MapFixture::SetUp();
        // A failed ASSERT in the base SetUp does not stop this function by itself.
        if (HasFatalFailure())
            return;
        // SGetMapSet in the script below has to find this set, so it must be in place before the
        // globals are made.
        World().m_pMapSet = &m_MapSet;
        // From here on requests are stored in m_Conn instead of going out to a server.
        SGetClientCommunication()->SetConnection(&m_Conn);
        m_Login.reset(new znvtest::WorldLogin);
        m_Player.reset(new znvtest::LocalPlayer(7, "Me"));
        g_MapBindPlayer = (*m_Player)->GetIndex();
        // Any event name looked up in this table gives a function that adds one to EVENTS. The
        // instance events therefore need no handler of their own, and a case can count how many
        // were raised.
        ASSERT_TRUE(m_Env->DoString("OnInstanceEvent = setmetatable({}, {__index = function(_, k)\n"
                                    "  return function() EVENTS = (EVENTS or 0) + 1 end end})\n"));
        m_L = m_Env->GetLuaState();
        ASSERT_EQ(1, tolua_client_all_open(m_L));
        m_Map = OpenMap(1);
        ASSERT_NE(m_Map, nullptr);
        m_Battle = OpenMap(175);
        ASSERT_NE(m_Battle, nullptr);
        // The local player's character stands on a map of its own with a fatigue of 100.
        m_Home = OpenMap(2);
        ASSERT_NE(m_Home, nullptr);
        // Spawned on map 2 and not on map 1; otherwise the cursor test would meet this character
        // as a fifth NPC.
        SNpc* me = SpawnLocal(m_Home, 0, 0);
        ASSERT_NE(me, nullptr);
        // Player and character are linked in both directions: the NPC gets the player's index here
        // and the player gets the NPC's index next.
        me->SetPlayerIndex(g_MapBindPlayer);
        (*m_Player)->SetNpcIndex(me->GetIndex());
        (*m_Player)->GetFatigue().SetFatigue(100);
        SetGlobal("MAP", m_Map, "SLMap");
        SetGlobal("BATTLE", m_Battle, "SLMap");
        // ICH is the local player's own chooser, the same object that Record feeds from C++.
        ASSERT_EQ(0, luaL_dostring(m_L, "MapSet = SGetMapSet() ICH = SGetLocalPlayer():GetInstanceChoicer()"));
    }
    void TearDown() override
    {
        // The reverse of SetUp: the player was made after the login and goes before it.
        m_Player.reset();
        g_MapBindPlayer = -1;
        m_Login.reset();
        // The connection is a member of this fixture, so the communication must let go of it
        // before the fixture dies.
        SGetClientCommunication()->SetConnection(nullptr);
        World().m_pMapSet = nullptr;
        maptest::MapFixture::TearDown();
        SSetClientCore(nullptr);
    }
    void SetGlobal(const char* name, void* object, const char* type)
    {
        // The value pushed is a borrowed pointer; collecting it in Lua leaves the map alone. The
        // type name decides which methods a script can call and must fit the object.
        tolua_pushusertype(m_L, object, type);
        lua_setglobal(m_L, name);
    }
    SNpc* SpawnTemplate(int32_t templateId, int32_t x, int32_t y)
    {
        // Always places the NPC on m_Map, at level argument 5 and with the remaining options off.
        const int32_t i = m_Set.CreateOnMap(templateId, 5, m_Map->GetMapIndex(), x, y, 0, false, 0, false, nullptr, 0, 0,
                                            0, 0);
        return SGetLiveNpc(i);
    }
    // A level record of the local player's chooser: star, completions today and in total.
    void Record(uint32_t map, uint8_t level, uint8_t star, uint16_t day, uint16_t total)
    {
        // Builds the 13 bytes of one record by hand. Record(10, 0, 2, 1, 3) becomes 127 0, 10 0,
        // 0, 2, 0, 1 0, 3 0, 0 0.
        std::vector<uint8_t> m{127, 0};
        // Writes the low byte first and drops anything above 16 bits.
        auto u16 = [&m](uint32_t v) {
            m.push_back(uint8_t(v));
            m.push_back(uint8_t(v >> 8));
        };
        u16(map);
        m.push_back(level);
        m.push_back(star);
        // This byte stays zero but has to be there: without it the day count would not start at
        // offset 7.
        m.push_back(0);
        u16(day);
        u16(total);
        u16(0);
        (*m_Player)->GetInstanceChoicer().ProcessSvrMsg(m.data(), uint32_t(m.size()));
    }
    // How many requests of the named remote call were sent since the last look.
    int Sent(const char* name)
    {
        // The pattern is a zero byte followed by the four bytes of the name's checksum, in the
        // machine's own byte order.
        uint8_t call[5] = {0};
        const uint32_t crc = SToCrc32(name, static_cast<int>(std::strlen(name)));
        std::memcpy(call + 1, &crc, 4);
        int n = 0;
        // The pattern may stand anywhere in a packet, and a packet adds at most one however often
        // it contains the call.
        for (const std::vector<uint8_t>& r : m_Conn.m_Sent)
            n += std::search(r.begin(), r.end(), call, call + 5) != r.end() ? 1 : 0;
        // Looking also resets: packets and the communication's requests are both dropped, so the
        // next call counts from zero.
        m_Conn.m_Sent.clear();
        SGetClientCommunication()->ClearRequests();
        return n;
    }

    SClientCore m_Core{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    SMapSet m_MapSet;
    std::unique_ptr<znvtest::WorldLogin> m_Login;
    RecordingConnection m_Conn;
    std::unique_ptr<znvtest::LocalPlayer> m_Player;
    lua_State* m_L = nullptr;
    // The three maps belong to the base fixture. The cases work on m_Map and m_Battle; m_Home only
    // gives the local character a place to stand.
    SLMap* m_Map = nullptr;
    SLMap* m_Battle = nullptr;
    SLMap* m_Home = nullptr;
};

}  // namespace

TEST_F(MapBindingsTest, MapFlagsAndUserData)
{
    // A mask of 0 matches nothing, even on the map that has a flag. Writes to user data 15 and -1
    // are dropped and read as 0. ModUserData adds to the value, so 1 + 5 + 5 gives 11. Texts of
    // 300 characters are cut to 255, and a nil text is stored as an empty one.
    znvtest::LuaCheckCases(
        m_L, {
                 {"battle only 175", "return MAP:IsBattle(), BATTLE:IsBattle(), BATTLE:GetTemplateID()", "0,1,175", nullptr},
                 {"flag mask 0", "return MAP:HaveSpecialFlagBit(0), BATTLE:HaveSpecialFlagBit(0)", "0,0", nullptr},
                 {"creature flag", "return MAP:CanUseCreature(), BATTLE:CanUseCreature(), BATTLE:HaveSpecialFlagBit(0x400)",
                  "1,0,1", nullptr},
                 {"user data outside", "MAP:SetUserData(15, 9) MAP:SetUserData(-1, 9)"
                                       " return MAP:GetUserData(15), MAP:GetUserData(-1)",
                  "0,0", nullptr},
                 {"user data mod", "MAP:SetUserData(2, 1) MAP:ModUserData(2, 5) MAP:ModUserData(2, 5)"
                                   " return MAP:GetUserData(2)",
                  "11", nullptr},
                 {"char data 255", "MAP:SetCharData(0, string.rep('x', 300)) return #MAP:GetCharData(0), MAP:GetCharData(4)",
                  "255,", nullptr},
                 {"char data nil", "MAP:SetCharData(1, nil) return MAP:GetCharData(1)", "", nullptr},
                 {"owner name", "MAP:SetOwnerName(string.rep('y', 300)) return #MAP:GetOwnerName()", "255", nullptr},
                 {"combat manager", "return tolua.type(MAP:GetCombatMgr()), MAP:GetCombatMgr() == MAP:GetCombatMgr()",
                  "SCombatMgr,true", nullptr},
                 {"user data wrong type", "MAP:SetUserData('a', 1)", nullptr, "error in function 'SetUserData'."},
                 {"self nil", "return SLMap.IsBattle(nil)", nullptr, "invalid 'self' in function 'IsBattle'"},
             });
}

TEST_F(MapBindingsTest, NpcCursorWalksEveryRegionOnce)
{
    // Two regions: two boars in the first, a boar and a giant in the last.
    ASSERT_NE(SpawnTemplate(3, 100, 100), nullptr);
    ASSERT_NE(SpawnTemplate(3, 200, 200), nullptr);
    // x = 50000 lies past 40960, so this boar and the giant stand in the second region and the
    // cursor has to cross over to reach them.
    ASSERT_NE(SpawnTemplate(3, 50000, 100), nullptr);
    ASSERT_NE(SpawnTemplate(5, 50100, 100), nullptr);
    // The cursor gives nothing until RestartIterNpc and stays at nil once it is through. The seen
    // table makes a repeated NPC fail the case instead of only raising the count. An empty name
    // filters nothing, just like no name: 4 NPCs, of which 3 are boars.
    znvtest::LuaCheckCases(
        m_L, {
                 {"before restart", "return MAP:IterNpc()", "nil", nullptr},
                 {"all", "MAP:RestartIterNpc() local seen, n = {}, 0\n"
                         "for npc in function() return MAP:IterNpc() end do\n"
                         "  assert(not seen[npc]) seen[npc] = true n = n + 1 end\n"
                         "return n, MAP:IterNpc()",
                  "4,nil", nullptr},
                 {"by name", "MAP:RestartIterNpc() local n = 0\n"
                             "for npc in function() return MAP:IterNpc('Boar') end do n = n + 1 end return n",
                  "3", nullptr},
                 {"empty name", "MAP:RestartIterNpc() local n = 0\n"
                                "for npc in function() return MAP:IterNpc('') end do n = n + 1 end return n",
                  "4", nullptr},
             });
}

TEST_F(MapBindingsTest, MapModuleAnswersAndEntryChecks)
{
    const std::string idx = std::to_string(g_MapBindPlayer);
    // The slot after the local player's is empty.
    const std::string other = std::to_string(g_MapBindPlayer + 1);
    // Kept in a named string because the case only takes the pointer from c_str, which has to stay
    // good during the whole LuaCheckCases call.
    const std::string byIdx = "return MapSet:BasicChkCanEnter(10, " + idx + ", 0), MapSet:BasicChkCanEnter(10, " +
                              other + ", 0)";
    // BasicChkCanEnter has two forms, chosen by the type of the second argument, and they answer
    // differently for the same player: 1 for the player object, 0 for its index. The empty slot
    // gives 1, also when the level is left out. A text fits neither form and raises an error.
    // Unknown maps give an empty name or -1.
    znvtest::LuaCheckCases(
        m_L, {
                 {"same object", "return MapSet == SGetMapSet(), tolua.type(MapSet)", "true,SMapSet", nullptr},
                 {"fixed answers", "return MapSet:GetGroupMapMaxNum(), MapSet:GetInstanceMinLv(10, 1),"
                                   " MapSet:GetReqPlayerCount(10, 1), MapSet:GetRecommendLv(10, 1)",
                  "20,0,0,0", nullptr},
                 {"fatigue lv 3", "return MapSet:GetFatigueCost(10, 3)", "0", nullptr},
                 {"revive row 0", "return MapSet:GetRevPosX(1, 0)", "0", nullptr},
                 {"find map idx", "return MapSet:FindMapIdx(3), MapSet:FindMapIdx(3, 5)", "-1,-1", nullptr},
                 {"names", "return MapSet:GetMapName(5), MapSet:GetMapName(999)", "map5,", nullptr},
                 {"player form", "return MapSet:BasicChkCanEnter(10, SGetLocalPlayer(), 0)", "1", nullptr},
                 {"player form bad lv", "return MapSet:BasicChkCanEnter(10, SGetLocalPlayer(), 3)", "0", nullptr},
                 {"numeric form", byIdx.c_str(), "0,1", nullptr},
                 {"numeric default lv", ("return MapSet:BasicChkCanEnter(10, " + other + ")").c_str(), "1", nullptr},
                 {"bad form", "return MapSet:BasicChkCanEnter(10, 'x')", nullptr, "error in function 'BasicChkCanEnter'."},
                 {"npc reward shared", "local a = MapSet:GetNpcRwder() local b = MapSet:GetNpcRwder()"
                                       " return a == b, tolua.type(a)",
                  "true,SDefPlayerRwder", nullptr},
                 {"seed", "MapSet:SetRandSeed(42) return MapSet:GetRandSeed(), tolua.type(MapSet:GetRandPSeed())",
                  "42,SlPMapSeed", nullptr},
                 {"inst group", "return MapSet:GetInstGroupId(11), MapSet:GetInstSelId(11)", "1,1", nullptr},
                 {"no client map", "return MapSet:GetClientMap(), MapSet:GetClientMapIndex()", "nil,-1", nullptr},
             });
    // The record is emptied on every call.
    SDefPlayerRwder* rwd = m_MapSet.GetNpcRwder();
    // The resource is added from C++ through the object that scripts also receive, so there is
    // something for the next Lua call to empty.
    ASSERT_TRUE(rwd->AddResource(1, 50));
    ASSERT_EQ(50u, rwd->GetRwdResourceCntByIdx(0));
    ASSERT_EQ(0, luaL_dostring(m_L, "MapSet:GetNpcRwder()"));
    // rwd is still the same record: the Lua call cleared it in place and did not replace it.
    EXPECT_EQ(0u, rwd->GetRwdResourceCntByIdx(0));
    EXPECT_EQ(0, rwd->GetRwdResourceByIdx(0));
}

TEST_F(MapBindingsTest, InstanceChoice)
{
    // Must come before the cases: "entered" and "day counts" read this record of map 10 at level
    // 0, with one completion today.
    Record(10, 0, 2, 1, 3);
    // Opening missing group 9 keeps group 1 and the selected index 1. Choosing the level already
    // set succeeds without an event, while a change to 2 raises one. For HasEntered, -1 stands for
    // any level. The map walk goes by map id across both groups, giving 5, 10, 11. It ends with 0,
    // which Lua counts as true, so the loop function turns it into no value to make the for loop
    // stop.
    znvtest::LuaCheckCases(
        m_L, {
                 {"open", "ICH:Open(1) return ICH:GetCurSelIdx(), ICH:GetCurSelLv(), ICH:GetCurSelMode(),"
                          " ICH:GetCurSelGroup()",
                  "-1,0,0,1", nullptr},
                 {"open missing", "ICH:SelInstance(1) ICH:Open(9) return ICH:GetCurSelIdx(), ICH:GetCurSelGroup()", "1,1",
                  nullptr},
                 {"lv out of range", "return ICH:SelLv(3), ICH:SelLv(-1), ICH:GetCurSelLv()", "0,0,0", nullptr},
                 {"lv current", "EVENTS = 0 local a = ICH:SelLv(0) local n = EVENTS"
                                " local b = ICH:SelLv(2) return a, n, b, EVENTS, ICH:GetCurSelLv()",
                  "1,0,1,1,2", nullptr},
                 {"friend points", "return ICH:GetTemplateFrdPoint(-3), ICH:GetTemplateFrdPoint(0),"
                                   " ICH:GetTemplateFrdPoint(1), ICH:GetTemplateFrdPoint(2)",
                  "10,10,5,0", nullptr},
                 {"entered", "return ICH:HasEntered(10, -1), ICH:HasEntered(11, -1), ICH:HasEntered(10, 1)", "1,0,0",
                  nullptr},
                 {"day counts", "return ICH:GetDayCmpTimes(10), ICH:GetDayCmpTimes(10, 1), ICH:GetDayBuyTimes(10)",
                  "1,0,0", nullptr},
                 {"choice maps", "ICH:RestartIterChoiceMap() local t = {}\n"
                                 "for id in function() local v = ICH:NextIterChoiceMap() if v ~= 0 then return v end end do\n"
                                 "  t[#t + 1] = id end return table.concat(t, ' '), ICH:NextIterChoiceMap()",
                  "5 10 11,0", nullptr},
                 {"table", "local c = SGetInstanceChoice() c:BeginIter()"
                           " return c:NextIter(), c:NextIter(), c:NextIter(), c:GetGroupId(11), c:GetGroupSubIdx(11),"
                           " c:GetGroupId(5), c:GetGroupSubIdx(5), c:GetGroupId(7), c:GetGroupId(1000)",
                  "1,2,0,1,1,2,0,0,0", nullptr},
                 {"no assist", "ICH:BeginFrdAssistIter() return ICH:NextFrdAssistIter()", "nil", nullptr},
                 {"clear reward", "return tolua.type(ICH:GetInstClearReward()), ICH:GetInstClearTotalScore()",
                  "SDefPlayerRwder,0", nullptr},
             });
    // Called only to clear what the cases above may have sent; the count is ignored.
    Sent("ReqEnterInst");
    // Index 1 of group 1 is map 11, as sub-indices start at 0. The refused and the accepted
    // request both ask for that map; the second argument goes from 1 to 0, and the accepted one
    // adds a text.
    ASSERT_EQ(0, luaL_dostring(m_L, "ICH:ReqEnterInstance(1, 1, 1)"));
    EXPECT_EQ(0, Sent("ReqEnterInst")) << "map 11 has no hero entries";
    ASSERT_EQ(0, luaL_dostring(m_L, "ICH:ReqEnterInstance(1, 0, 1, 'go')"));
    EXPECT_EQ(1, Sent("ReqEnterInst"));
}
