// The player module: the player messages 4..22, the local player's values, parts, tables and
// requests.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "client/core/c2s_rpc.h"
#include "client/core/client_communication.h"
#include "client/core/client_core.h"
#include "client/core/client_log.h"
#include "client/core/logic_world.h"
#include "client/logic/item/obj_set.h"
#include "client/logic/player_local/player.h"
#include "client/logic/player_local/player_set.h"
#include "client/logic/player/player_cfg.h"
#include "base/output.h"
#include "client/logic/player/push_token.h"
#include "tests/client/logic/npc/npc_test_util.h"
#include "tests/support/recording_connection.h"
#include "tests/support/temp_dir.h"
#include "tests/support/local_player.h"
#include "tests/support/test_logic_links.h"
#include "tests/support/table_text.h"
#include "tests/support/script_list.h"

namespace {

// Records "Function(arg,...)" of every player, core, item and map event and G_PlayerSet method.
const char* const kPlayerEventScript =
    "PLOG = {}\n"
    "local function fmt(v) if type(v) == 'userdata' then return 'obj' else return tostring(v) end end\n"
    "local function rec(name) return function(...) local a = {} for i = 1, select('#', ...) do\n"
    "  a[#a + 1] = fmt(select(i, ...)) end PLOG[#PLOG + 1] = name .. '(' .. table.concat(a, ',') .. ')' end end\n"
    "local function events() return setmetatable({}, {__index = function(t, k) return rec(k) end}) end\n"
    "OnPlayerEvent = events() OnCoreEvent = events() OnItemEvent = events() OnMapEvent = events()\n"
    "OnDlyAction = events() OnCombatEvent = events()\n"
    "G_PlayerSet = {}\n"
    "for _, n in ipairs({'SyncAttrChged', 'OnExit', 'TimeTrigger1FPS'}) do\n"
    "  G_PlayerSet[n] = function(self, ...) rec(n)(...) end end\n";

// A level table: one row per level with "lv_exp_high" and "lv_exp_low" as given.
std::string LevelText(const std::vector<std::pair<int32_t, int32_t>>& rows)
{
    // The heading and the number of cells in a row both come from the creator's own column list,
    // so the text stays in step when columns are added after the first three.
    SPlayerLvCreator creator(0);
    const auto& cols = creator.GetCols();
    std::string out = znvtest::TableHead(cols);
    int32_t level = 1;
    for (const auto& r : rows) {
        // Each pair is {high, low}, but the cells are written as level, low, high. The pair {1, 0}
        // in second place becomes "2, 0, 1" and reads back as 1 * 4294967296 + 0.
        out += std::to_string(level++) + "\t" + std::to_string(r.second) + "\t" + std::to_string(r.first);
        // Starts at 3 because the level and the two experience halves are already written. Columns
        // without a value of their own get 0, so no cell is left empty.
        for (size_t i = 3; i < cols.size(); ++i)
            out += i == LV_TIP ? "\ttip" : (i == LV_LIFEUPLIMIT ? "\t50" : "\t0");
        out += "\r\n";
    }
    return out;
}

// Adds the player module to the NPC fixture. Tests feed raw records in through Receive and look at
// three results: the player's values, the script calls collected in PLOG and the records collected
// by m_Conn.
class PlayerSetTest : public npctest::NpcFixture {
protected:
    // Writes small tables into the temporary directory and registers them. A failing ASSERT_TRUE
    // leaves just this function, which is why SetUp asks HasFatalFailure before it goes on.
    void RegisterMoreCfgs() override
    {
        const std::string lv = m_Dir / "levelup_0_0.txt";
        // Levels 1, 2 and 3 need 100, 4294967296 and 300 experience. The middle row does not fit
        // into 32 bits, so a reader that drops the high half is noticed.
        znvtest::WriteFile(lv, LevelText({{0, 100}, {1, 0}, {0, 300}}));
        m_Lv.SetFilePath(lv.c_str());
        ASSERT_TRUE(m_Mgr->RegisterCfg("PlayerLv00", &m_Lv, 1));
        const std::string fatigue = m_Dir / "fatiguelevelcfg.txt";
        znvtest::WriteFile(fatigue, "fatigue_player_level\tfatigue_value\tfatigue_lvrecovery\r\n0\t0\t0\r\n"
                                    "1\t50\t0\r\n2\t60\t0\r\n");
        m_FatigueLevel.SetFilePath(fatigue.c_str());
        ASSERT_TRUE(m_Mgr->RegisterCfg("FatigueLevelValue", &m_FatigueLevel, 1));
        const std::string price = m_Dir / "fatigueconsumeibcfg.txt";
        // With no purchase set the tests read the price 10, and with 9 purchases the last row, 20.
        // Changing these rows changes the figures expected in the fatigue test.
        znvtest::WriteFile(price, "fatigue_recovery_times\tfatigue_consume_ib\r\n0\t0\r\n1\t10\r\n2\t20\r\n");
        m_Price.SetFilePath(price.c_str());
        ASSERT_TRUE(m_Mgr->RegisterCfg("FatigueConsumeIb", &m_Price, 1));
    }
    void SetUp() override
    {
        npctest::NpcFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function alone. Without this check
        // the lines below would work on a fixture that is half built.
        if (HasFatalFailure())
            return;
        // The core is published and the world gets both sets before Init runs, so that code
        // looking them up through the globals finds this fixture's objects.
        SSetClientCore(&m_Core);
        m_Core.RefreshSecondsClock();
        m_World.m_pPlayerSet = &m_Players;
        m_World.m_pNpcSet = &m_Set;
        ASSERT_TRUE(m_Players.Init());
        // The module publishes itself as "G_PlayerSet": the recording table replaces it.
        ASSERT_TRUE(m_Env->DoString(kPlayerEventScript));
        SGetClientCommunication()->SetConnection(&m_Conn);
        // Taking the log also empties it. Whatever start-up recorded is dropped here, so a test
        // compares just the events it causes itself.
        TakePlayerLog();
    }
    void TearDown() override
    {
        // The connection goes first, so nothing sent during OnExit reaches m_Conn. The core stays
        // set until OnExit is through, and the base comes last because the script environment
        // belongs to it.
        SGetClientCommunication()->SetConnection(nullptr);
        m_Players.OnExit();
        SSetClientCore(nullptr);
        npctest::NpcFixture::TearDown();
    }
    std::string TakePlayerLog()
    {
        return znvtest::TakeScriptList(m_Env, "PLOG");
    }
    void Receive(std::vector<uint8_t> m) { m_Players.ProcessSvrMsg(m.data(), static_cast<uint32_t>(m.size())); }
    // A role-enter record (category 4) for an id, a name and a server time.
    static std::vector<uint8_t> RoleEnter(uint32_t id, const char* name, uint32_t time)
    {
        // Layout: category at 0, id at 1..4, feel record from 5, name at 38..55, time at 56..59.
        // The numbers are copied in host byte order, which has to be little-endian to match the
        // records written out byte by byte.
        std::vector<uint8_t> m(60, 0);
        m[0] = 4;
        std::memcpy(&m[1], &id, 4);
        m[5] = 0xAB;  // feel record
        // The terminator is not copied; it comes from the zero fill. A name may therefore have at
        // most 17 characters, which leaves byte 55 as 0.
        std::memcpy(&m[38], name, std::strlen(name));
        std::memcpy(&m[56], &time, 4);
        return m;
    }
    // Gives the local player a character of template 1 at a level.
    SNpc* GiveCharacter(int32_t level)
    {
        // Needs an existing local player, since the new index is stored in it. Call it after a
        // role-enter record or a successful Create.
        const int32_t index = m_Set.Create(1, level, -1, true, 900, 0);
        SGetLocalPlayer()->SetNpcIndex(index);
        return SGetLiveNpc(index);
    }
    bool MeIsSet()
    {
        // The answer goes through the script global R, so call this while the global guard is
        // open: under a closed guard a script cannot create a new global.
        m_Env->DoString("R = tostring(Me ~= nil)");
        lua_State* L = m_Env->GetLuaState();
        lua_getglobal(L, "R");
        const bool set = std::string(lua_tostring(L, -1)) == "true";
        // Takes the value read by lua_getglobal off again, so repeated calls leave the Lua stack
        // as it was.
        lua_pop(L, 1);
        return set;
    }
    // The named call a record carries: true when it starts with category 0 and the name's CRC.
    static bool IsCall(const std::vector<uint8_t>& r, const char* name)
    {
        // The CRC sits in bytes 1..4 and the arguments follow it. The size is tested before the
        // comparison, so a record shorter than 5 bytes is never read past its end.
        const uint32_t crc = SToCrc32(name, static_cast<int>(std::strlen(name)));
        return r.size() >= 5 && r[0] == 0 && std::memcmp(&r[1], &crc, 4) == 0;
    }

    SPlayerLvCreator m_Lv{0};
    SFatigueLevelCreator m_FatigueLevel;
    SFatigueConsumeIbCreator m_Price;
    // Core and world are both built with SNoModules; SetUp then puts this fixture's player set and
    // NPC set into the world.
    SClientCore m_Core{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    SClientLogicWorld m_World{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    // Declared before m_Players, so it is constructed earlier and destroyed later than the player
    // set.
    znvtest::PlayerLinks m_PlayerLinks;
    SPlayerSet m_Players;
    RecordingConnection m_Conn;
};

TEST_F(PlayerSetTest, RoleEnterCreatesThePlayerAndRekeysItOnTheSecond)
{
    EXPECT_EQ(nullptr, SGetLocalPlayer());
    EXPECT_FALSE(MeIsSet());
    // "Me" is set through the global guard, which stays closed.
    ASSERT_TRUE(m_Env->SetGlobalModiMode(0));
    Receive(RoleEnter(11, "AVeryLongRoleName", 1000));
    // Creating the player has set Me although the guard was closed. This failing script shows that
    // the guard is still closed afterwards and was not left open by that step.
    EXPECT_FALSE(m_Env->DoString("NewGlobal = 1"));
    ASSERT_TRUE(m_Env->SetGlobalModiMode(1));
    SPlayer* p = SGetLocalPlayer();
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(11u, p->GetID());
    EXPECT_STREQ("AVeryLongRoleNam", p->GetName()) << "16 characters and the terminator";
    EXPECT_EQ(0xAB, p->GetFeel()[0]);
    EXPECT_TRUE(MeIsSet());
    EXPECT_EQ(1000u, m_Players.GetSvrTime());
    EXPECT_EQ(1000u, m_Players.GetSvrUnixTimeStamp());

    // A second role-enter record gives the existing player the new id. Its index stays, the old id
    // is no longer found, and the name is kept although the record carries "Other".
    Receive(RoleEnter(12, "Other", 2000));
    EXPECT_EQ(p, SGetLocalPlayer()) << "the same player object";
    EXPECT_EQ(12u, p->GetID());
    EXPECT_EQ(-1, m_Players.FindPlayerIdx(11));
    EXPECT_EQ(p->GetIndex(), m_Players.FindPlayerIdx(12));
    EXPECT_EQ(1, m_Players.GetCount());
    EXPECT_STREQ("AVeryLongRoleNam", p->GetName());

    // TearDown calls OnExit once more, so leaving must also work when the player is already gone.
    m_Players.OnExit();
    EXPECT_EQ(nullptr, SGetLocalPlayer());
    EXPECT_FALSE(MeIsSet());
    EXPECT_EQ(0u, m_Players.GetSvrTime());
    EXPECT_NE(std::string::npos, TakePlayerLog().find("OnExit()"));
}

TEST_F(PlayerSetTest, RefusedCreationsAndShortRecordsChangeNothing)
{
    // Each call has one bad argument: id 0, an empty name, a null name. Had one of them created a
    // player, the good Create below would fail, because the pool has room for one.
    EXPECT_FALSE(m_Players.Create(0, "A", nullptr));
    EXPECT_FALSE(m_Players.Create(5, "", nullptr));
    EXPECT_FALSE(m_Players.Create(5, nullptr, nullptr));
    ASSERT_TRUE(m_Players.Create(5, "A", nullptr));
    EXPECT_FALSE(m_Players.Create(5, "A", nullptr)) << "a known id";
    EXPECT_FALSE(m_Players.Create(6, "B", nullptr)) << "the pool holds one player";
    EXPECT_EQ(nullptr, m_Players.FindPlayerByName(""));
    EXPECT_EQ(SGetLocalPlayer(), m_Players.FindPlayerByName("A"));
    std::vector<uint8_t> shortEnter = RoleEnter(9, "X", 1);
    // At 59 bytes just the last byte of the time is lost, while id 9 and the name are complete.
    // The id stays 5 all the same: a record is taken whole or not at all.
    shortEnter.resize(59);
    Receive(shortEnter);
    EXPECT_EQ(5u, SGetLocalPlayer()->GetID());
    EXPECT_EQ(0u, m_Players.GetSvrTime());
}

TEST_F(PlayerSetTest, DataVersionsTakeWholeEntriesAndExitClearsThem)
{
    // An entry is three bytes, an index and a 16-bit value with the low byte first. Lengths 1 to 3
    // leave no entry, an index alone, and an index with half a value.
    for (uint32_t len = 1; len <= 3; ++len) {
        std::vector<uint8_t> m = {5, 1, 0x22, 0x11};
        m.resize(len);
        Receive(m);
        for (int i = 0; i < SPlayerSet::DATA_VERSIONS; ++i)
            EXPECT_EQ(0, m_Players.GetCurDataVersion(i)) << "length " << len;
    }
    // Two entries in one record. Bytes 0x01, 0x80 give 0x8001, which is 32769; the comparison
    // would fail if the value were read as signed.
    Receive({5, 1, 0x22, 0x11, 7, 0x01, 0x80});
    EXPECT_EQ(0x1122, m_Players.GetCurDataVersion(1));
    EXPECT_EQ(0x8001, m_Players.GetCurDataVersion(7));
    // Indexes 8 and 200 lie outside 0..7. The getter is asked for 8 as well and answers 0 instead
    // of reading past the stored versions.
    Receive({5, 8, 1, 1, 200, 2, 2});
    EXPECT_EQ(0, m_Players.GetCurDataVersion(8)) << "an index past the eight is dropped";
    m_Players.OnExit();
    EXPECT_EQ(0, m_Players.GetCurDataVersion(1));
    EXPECT_EQ(0, m_Players.GetCurDataVersion(7));
}

TEST_F(PlayerSetTest, AttributesRaiseTheirEventsOnlyOnChange)
{
    Receive(RoleEnter(11, "Me", 0));
    SPlayer* p = SGetLocalPlayer();
    ASSERT_NE(nullptr, p);
    TakePlayerLog();
    // The attribute's own event comes first, then the general one with attribute number 4, the
    // earlier value 0 and 30.
    p->SetAttr(PLAYER_ATTR_IB, 30);
    EXPECT_EQ("OnIbChged() SyncAttrChged(4,0,30)", TakePlayerLog());
    p->SetAttr(PLAYER_ATTR_IB, 30);
    EXPECT_EQ("", TakePlayerLog()) << "the stored value raises nothing";
    p->SetAttr(24, 1);
    EXPECT_EQ("", TakePlayerLog());
    // Category 18 carries an attribute number and a 32-bit value with the low byte first. It
    // raises the same kind of event pair as SetAttr, here with two events of its own for attribute
    // 11.
    Receive({18, 11, 5, 0, 0, 0});
    EXPECT_EQ("OnVipScoreChged() VIPChged() SyncAttrChged(11,0,5)", TakePlayerLog());
    Receive({18, 6, 9, 0, 0, 0});
    EXPECT_EQ("EnergyChged(9) SyncAttrChged(6,0,9)", TakePlayerLog());

    // An info sync with the stored IB and bound IB raises no IB event.
    std::vector<uint8_t> sync(62, 0);
    sync[0] = 6;
    sync[45] = 30;
    // Byte 45 repeats the IB of 30 stored above and byte 49 repeats this 4. Storing the 4 raises
    // events itself, so the log is emptied again before the record arrives.
    p->SetAttr(PLAYER_ATTR_BIND_IB, 4);
    sync[49] = 4;
    sync[13] = 1;
    sync[29] = 100;  // money of the bag
    TakePlayerLog();
    Receive(sync);
    const std::string log = TakePlayerLog();
    EXPECT_EQ(std::string::npos, log.find("IbChged")) << log;
    // Fatigue is announced with 0 here, in contrast to the two IB values, which stay silent when
    // unchanged.
    EXPECT_NE(std::string::npos, log.find("FatigueChged(0)")) << log;
    EXPECT_EQ(1u, p->GetGMFlag());
    EXPECT_EQ(100, p->GetMoneyInBox());
    // 100 - 60 leaves 40. The second payment of 60 is more than that and takes nothing, and a
    // negative amount cannot be earned, so 40 remains at the end.
    EXPECT_TRUE(p->Pay(60));
    EXPECT_FALSE(p->Pay(60)) << "the bag's money never goes below 0";
    EXPECT_FALSE(p->Earn(-1));
    EXPECT_EQ(40, p->GetMoneyInBox());
}

TEST_F(PlayerSetTest, ClientCostIBSpendsIBFirst)
{
    ASSERT_TRUE(m_Players.Create(5, "A", nullptr));
    SPlayer* p = SGetLocalPlayer();
    // IB, bound IB, IB total, cost -> IB, bound IB, IB total.
    const struct {
        uint32_t ib, bound, total;
        int32_t cost;
        uint32_t ib2, bound2, total2;
    } kCases[] = {
        {10, 5, 100, 0, 10, 5, 100},   // nothing to spend
        {10, 5, 100, 4, 6, 5, 96},     // IB alone
        {10, 5, 100, 12, 0, 3, 88},    // IB, then bound IB
        {10, 5, 100, 10, 0, 5, 90},    // exactly the IB
        {10, 5, 100, 16, 10, 5, 100},  // more than both: nothing
    };
    // ClientCostIB changes the stored values, so every case sets them anew. For a cost of 12 the
    // IB pays 10 and the bound IB 2, leaving 0 and 3, and the total falls to 88. A cost of 16
    // exceeds 10 + 5 and leaves everything alone.
    for (const auto& c : kCases) {
        p->SetAttr(PLAYER_ATTR_IB, c.ib);
        p->SetAttr(PLAYER_ATTR_BIND_IB, c.bound);
        p->SetAttr(PLAYER_ATTR_IB_TOTAL, c.total);
        p->ClientCostIB(c.cost);
        EXPECT_EQ(c.ib2, p->GetSyncAttr(PLAYER_ATTR_IB)) << c.cost;
        EXPECT_EQ(c.bound2, p->GetSyncAttr(PLAYER_ATTR_BIND_IB)) << c.cost;
        EXPECT_EQ(c.total2, p->GetSyncAttr(PLAYER_ATTR_IB_TOTAL)) << c.cost;
    }
}

TEST_F(PlayerSetTest, ShortcutsWorldGiftsDelayedActionsAndStartGame)
{
    Receive(RoleEnter(11, "Me", 0));
    SPlayer* p = SGetLocalPlayer();
    TakePlayerLog();
    // One category byte and 56 slots of nine bytes, 505 in all. Slot 3 starts at 1 + 9 * 3 = 28
    // with its kind, followed by the id with the low byte first: 0x34, 0x12 is 0x1234, or 4660.
    std::vector<uint8_t> shortcuts(SPlayerShortCut::SYNC_BYTES, 0);
    shortcuts[0] = 19;
    shortcuts[1 + 9 * 3] = 2;
    shortcuts[1 + 9 * 3 + 1] = 0x34;
    shortcuts[1 + 9 * 3 + 2] = 0x12;
    Receive(shortcuts);
    const std::string log = TakePlayerLog();
    size_t events = 0;
    // The log is one string, so events are counted by searching on from one past the last hit.
    for (size_t at = log.find("RecvShortcut("); at != std::string::npos; at = log.find("RecvShortcut(", at + 1))
        ++events;
    EXPECT_EQ(56u, events) << "one per slot, also the empty ones";
    EXPECT_NE(std::string::npos, log.find("RecvShortcut(3,2,4660,0,0,0)"));
    EXPECT_EQ(4660, p->GetShortCut().GetShortcutId(3, 0));
    EXPECT_EQ(0, p->GetShortCut().GetShortcutId(0, 4));
    // With 504 bytes just the last slot is cut. The 55 whole slots before it are not applied
    // either, as the empty log shows.
    shortcuts.pop_back();
    Receive(shortcuts);
    EXPECT_EQ("", TakePlayerLog()) << "a short record is refused";

    std::vector<uint8_t> gifts = {21, 9, 0, 0, 0, 1};
    // Six bytes of head and one gift of 20 bytes make 26. Within the gift the genre starts at its
    // first byte and the count at its byte 16, which is byte 22 of the record.
    gifts.resize(26, 0);
    gifts[6] = 7;
    gifts[22] = 3;
    Receive(gifts);
    ASSERT_EQ(1, p->GetWorldGiftCnt());
    EXPECT_EQ(7, p->GetWorldGifts()[0].m_Genre);
    EXPECT_EQ(3, p->GetWorldGifts()[0].m_Count);
    EXPECT_EQ(nullptr, p->GetWorldGiftByIdx(-1));
    EXPECT_EQ(nullptr, p->GetWorldGiftByIdx(1));
    EXPECT_EQ("OnWorldGiftLs(9)", TakePlayerLog());
    // Two gifts would need 6 + 2 * 20 = 46 bytes and the record has 26. The list received before
    // stays in place.
    gifts[5] = 2;
    Receive(gifts);
    EXPECT_EQ(1, p->GetWorldGiftCnt()) << "a count past the record is refused";

    // Seven bytes, as the record length table fixes; the last is not read.
    Receive({15, 0, 5, 0, 0, 0, 0});
    Receive({15, 2, 5, 0, 0, 0, 0});
    Receive({15, 3, 5, 0, 0, 0, 0});
    // Three records give two events, so one of the action bytes 0, 2 and 3 raises nothing. Cancel
    // reports 0, not the 5 its record carried.
    EXPECT_EQ("New(5,0,0) Cancel(0)", TakePlayerLog());
    Receive({16, 3, 40});
    Receive({17, 41});
    EXPECT_EQ("ChgScoreRank(3) ChgScorePercent(40) ChgScorePercent(41)", TakePlayerLog());
    // The category byte is the whole record, and it raises both events in this order.
    Receive({22});
    EXPECT_EQ("SyncEnd() StartGame()", TakePlayerLog());
}

TEST_F(PlayerSetTest, ExperienceLevelsAndFatigueFollowTheTables)
{
    // Just the table for 0, 0 is registered. Other pairs give null instead of falling back to it,
    // so callers have to check the result.
    EXPECT_EQ(nullptr, SGetPlayerLvCfg(4, 0));
    EXPECT_EQ(nullptr, SGetPlayerLvCfg(0, 1));
    const SPlayerLvCfg* table = SGetPlayerLvCfg(0, 0);
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(4294967296LL, table->GetLvExp(2)) << "high 1, low 0";

    Receive(RoleEnter(11, "Me", 0));
    SPlayer* p = SGetLocalPlayer();
    // Level, experience limit and fatigue limit depend on the character's level, so the character
    // must exist before they are asked for. Level 1 gives the first row, 100.
    ASSERT_NE(nullptr, GiveCharacter(1));
    EXPECT_EQ(1, p->GetLevel());
    EXPECT_EQ(100, p->GetExpMan().GetLvMaxExp());
    EXPECT_EQ(4294967296LL, p->GetExpMan().GetSelLvMaxExp(2));
    TakePlayerLog();
    Receive({7, 50, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ("ExpChged(50)", TakePlayerLog());
    // The record carries the new total, not a gain, as a low and a high 32-bit half. The event
    // carries the difference: 20 - 50 = -30.
    Receive({7, 20, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ("ExpChged(-30)", TakePlayerLog()) << "a smaller experience: only the event, with the drop";
    EXPECT_EQ(20, p->GetExp());

    // A negative value is stored as 0. The limit is the level's 50 from the table, and the change
    // of 5 is added on top to make 55.
    p->GetFatigue().SetFatigue(-5);
    EXPECT_EQ(0, p->GetTotalFatigue());
    EXPECT_EQ(50, p->GetCurFatigueMax());
    p->GetFatigue().ModDeltaLimit(5);
    EXPECT_EQ(55, p->GetCurFatigueMax());
    EXPECT_EQ(10, p->GetFatigue().Price());
    p->GetFatigue().SetBuyedTimes(9);
    EXPECT_EQ(20, p->GetFatigue().Price()) << "past the table: its last row";
    TakePlayerLog();
    // Three 32-bit values: fatigue 7, purchases 2 and waiting time 30. The number of purchases
    // replaces the 9 set above without an event of its own.
    Receive({8, 7, 0, 0, 0, 2, 0, 0, 0, 30, 0, 0, 0});
    EXPECT_EQ("FatigueChged(7) OnFatigueWaitTimeChged(30)", TakePlayerLog());
    EXPECT_EQ(2, p->GetFatigue().GetBuyedTimes());
}

TEST_F(PlayerSetTest, RequestsGoOutAsNamedCallsAndTheCheckRecordIsRaw)
{
    ASSERT_TRUE(m_Players.Create(5, "A", nullptr));
    SPlayer* p = SGetLocalPlayer();
    // Longer than the token field, to make the cut visible. The text is a global, so it is cleared
    // below to keep it out of later tests.
    g_PushTokenText = std::string(300, 't');
    ASSERT_TRUE(p->OnChkSys());
    ASSERT_EQ(1u, m_Conn.m_Sent.size());
    const std::vector<uint8_t>& r = m_Conn.m_Sent.back();
    // Byte 0 is the category, 1..256 come before the token, and the token takes 257..512. Of the
    // 300 characters 255 fit, and the last byte stays 0 as the terminator.
    ASSERT_EQ(513u, r.size());
    EXPECT_EQ(19, r[0]);
    EXPECT_EQ(0, r[256]);
    EXPECT_EQ('t', r[257]);
    EXPECT_EQ('t', r[511]);
    EXPECT_EQ(0, r[512]) << "the token is cut to 255 characters";
    g_PushTokenText.clear();

    // r refers to an element of this list, so it must not be used after the clear.
    m_Conn.m_Sent.clear();
    // Slots run from 0 to 55, so 56 is the first number past the end. Nothing is sent for it.
    p->GetShortCut().SetShortCut(56, 1, 1, 1, 1, 1);
    EXPECT_TRUE(m_Conn.m_Sent.empty()) << "slot 56 does not exist";
    p->GetShortCut().SetShortCut(2, 1, 9, 0, 0, 0);
    ASSERT_EQ(1u, m_Conn.m_Sent.size());
    EXPECT_TRUE(IsCall(m_Conn.m_Sent.back(), "SetShtct"));
    p->GetCreatureViewer().ReqViewCreatureByName("Bob", 3);
    ASSERT_EQ(2u, m_Conn.m_Sent.size());
    EXPECT_TRUE(IsCall(m_Conn.m_Sent.back(), "ViewCrtN"));
    // ReqChgNewroleFlag sends only new bits, then raises the change once.
    TakePlayerLog();
    p->SetAttr(PLAYER_ATTR_NEWROLE, 1);
    TakePlayerLog();
    m_Conn.m_Sent.clear();
    // Bit 1 is already held, so nothing changes and no event is raised.
    p->ReqChgNewroleFlag(1);
    EXPECT_EQ("", TakePlayerLog());
    p->ReqChgNewroleFlag(2);
    // The event carries attribute 2, the earlier value 1 and the 2 just asked for. The stored
    // value becomes 1 | 2 = 3, so a script must not take the last argument for the stored flags.
    EXPECT_EQ("OnNewroleFlagChged() SyncAttrChged(2,1,2)", TakePlayerLog());
    EXPECT_EQ(3u, p->GetSyncAttr(PLAYER_ATTR_NEWROLE));
}

TEST_F(PlayerSetTest, GodViewerFollowsTheViewedCharacterOnItsMap)
{
    ASSERT_TRUE(m_Players.Create(5, "A", nullptr));
    SPlayer* p = SGetLocalPlayer();
    SNpc* self = GiveCharacter(3);
    ASSERT_NE(nullptr, self);
    m_Maps.m_Regions = true;
    ASSERT_TRUE(m_Set.AddNpcToMap(self->GetIndex(), 0, 10, 10, 0));
    const int32_t other = Spawn(777, 0);
    SNpc* viewed = SGetLiveNpc(other);
    ASSERT_NE(nullptr, viewed);
    // Focus is given the character's id, not its index. The index is looked up by the one-second
    // tick, so it is checked after that tick.
    p->GetGodViewer().Focus(viewed->GetId());
    EXPECT_TRUE(p->GetGodViewer().IsActive());
    // The tick finds the character and moves the player's own character to its position.
    p->TimeTrigger1FPS();
    EXPECT_EQ(other, p->GetGodViewer().GetViewedIndex());
    EXPECT_EQ(viewed->GetPos().x, self->GetPos().x);
    EXPECT_EQ(viewed->GetPos().y, self->GetPos().y);
    // Gone from the map: the search starts again at the next tick.
    viewed->SetMapIndex(1);
    p->TimeTrigger1FPS();
    EXPECT_EQ(-1, p->GetGodViewer().GetViewedIndex());
    p->GetGodViewer().StopView();
    EXPECT_FALSE(p->GetGodViewer().IsActive());
}

TEST_F(PlayerSetTest, CharacterMovesRaiseStepAndMovedOnceBeyondTheWatchPoint)
{
    ASSERT_TRUE(m_Players.Create(5, "A", nullptr));
    SPlayer* p = SGetLocalPlayer();
    SNpc* self = GiveCharacter(3);
    ASSERT_NE(nullptr, self);
    // The character has to name its player, and the flag below has to be set before the moves, or
    // the position changes would not reach the player's events.
    self->SetPlayerIndex(0);
    m_Maps.m_Regions = true;
    ASSERT_TRUE(m_Set.AddNpcToMap(self->GetIndex(), 0, 1000, 1000, 0));
    self->SetRegionIndex(0);
    p->SetAttr(PLAYER_ATTR_FLAGS, 0x20);
    // Registers the current position, x = 1000, as the watch point from which the following moves
    // are measured.
    p->RegUIPos();
    TakePlayerLog();
    // 512 away from the watch point is still within the limit, so there is a step but no Moved.
    // The next move, to 1600, is 600 away and passes it.
    self->ChgPos({1512, 1000, 0}, 1, 1);
    EXPECT_EQ("Step()", TakePlayerLog());
    self->ChgPos({1600, 1000, 0}, 1, 1);
    EXPECT_EQ("Step() Moved()", TakePlayerLog());
    EXPECT_EQ(-1, p->GetRegisteredPos().x);
    // Moved has cleared the watch point to -1, so even this move of 1000 gives just the step.
    // RegUIPos would have to be called again for another Moved.
    self->ChgPos({2600, 1000, 0}, 1, 1);
    EXPECT_EQ("Step()", TakePlayerLog());
    // Without state flag 0x20 nothing is watched.
    p->SetAttr(PLAYER_ATTR_FLAGS, 0);
    TakePlayerLog();
    self->ChgPos({2700, 1000, 0}, 1, 1);
    EXPECT_EQ("", TakePlayerLog());
}

TEST_F(PlayerSetTest, ArrivalOnTheClientMapCompletesTheLocalPlayersMapChange)
{
    ASSERT_TRUE(m_Players.Create(5, "A", nullptr));
    SNpc* self = GiveCharacter(3);
    ASSERT_NE(nullptr, self);
    // Index 0 and id 5 tie the character to the local player. Together with client map 0, the map
    // it is added to below, this makes the arrival count as the player's own.
    self->SetPlayerIndex(0);
    self->SetPlayerId(5);
    m_Maps.m_ClientMap = 0;
    TakePlayerLog();
    ASSERT_TRUE(m_Set.AddNpcToMap(self->GetIndex(), 0, 10, 10, 0));
    EXPECT_NE(std::string::npos, TakePlayerLog().find("ChgMapReady()"));
}

TEST_F(PlayerSetTest, PicksGoOutByObjectKindAndBagSpace)
{
    ASSERT_TRUE(m_Players.Create(5, "A", nullptr));
    SPlayer* p = SGetLocalPlayer();
    ASSERT_TRUE(SCreateObjPool());
    const int32_t kinds[] = {1, 2, 3, 4};
    int32_t index[4];
    for (int i = 0; i < 4; ++i) {
        // Pick takes the pool index, while the server is sent the object's id. The ids start at
        // 100 so that the two cannot be confused.
        index[i] = SGetObjPool()->Require();
        SObj* obj = SGetObj(index[i]);
        ASSERT_NE(nullptr, obj);
        obj->m_Kind = kinds[i];
        obj->m_Id = 100 + static_cast<uint32_t>(i);
    }
    ASSERT_GT(p->GetBagSpace(), 0);
    for (int i = 0; i < 4; ++i)
        p->Pick(index[i]);
    // -1 and the pool's count lie just outside the valid indexes on either side and are ignored.
    p->Pick(-1);
    p->Pick(SGetObjPool()->GetCount());
    ASSERT_EQ(3u, m_Conn.m_Sent.size()) << "kinds 1 to 3";
    EXPECT_TRUE(IsCall(m_Conn.m_Sent[0], "Pick"));
    const uint32_t id = 100;
    // The object id is the call's last argument, so it is compared with the final four bytes of
    // the record.
    EXPECT_EQ(0, std::memcmp(m_Conn.m_Sent[0].data() + m_Conn.m_Sent[0].size() - 4, &id, 4));
    // A full bag: the dropped item is not asked for.
    m_Conn.m_Sent.clear();
    // Resetting box 0 to size 0 leaves no bag space. Kind 1 then sends nothing, while kind 3, at
    // index[2], is still asked for because it does not depend on the bag.
    p->GetItemList().GetBox(0)->Reset(0);
    ASSERT_EQ(0, p->GetBagSpace());
    p->Pick(index[0]);
    EXPECT_TRUE(m_Conn.m_Sent.empty());
    p->Pick(index[2]);
    EXPECT_EQ(1u, m_Conn.m_Sent.size());
    // The pool is global, so it is destroyed here and not left to the following tests.
    SDestroyObjPool();
}

TEST_F(PlayerSetTest, ExtendedNewroleFlagsLiveInTaskValue53)
{
    ASSERT_TRUE(m_Players.Create(5, "A", nullptr));
    SPlayer* p = SGetLocalPlayer();
    TakePlayerLog();
    p->ReqChgNewroleFlagEx(4);
    ASSERT_EQ(1u, m_Conn.m_Sent.size());
    EXPECT_TRUE(IsCall(m_Conn.m_Sent[0], "ReqSetNewroleFlag"));
    // Every task value change is announced after the flag's own event.
    EXPECT_EQ("OnNewroleFlagExChged() OnTaskValChged(53,4)", TakePlayerLog());
    EXPECT_EQ(4, p->GetTask().GetTaskVal(53));
    // One shared bit is enough: 6 & 4 is 4, so the answer is yes, while 2 & 4 is 0.
    EXPECT_TRUE(p->ChkNewroleFlagEx(6));
    EXPECT_FALSE(p->ChkNewroleFlagEx(2));
    p->ReqChgNewroleFlagEx(4);
    EXPECT_EQ(1u, m_Conn.m_Sent.size()) << "bits already set send nothing";
    EXPECT_EQ("", TakePlayerLog());
    p->GetTask().ChgTaskVal(53, 4);
    EXPECT_EQ("", TakePlayerLog()) << "an unchanged value raises nothing";
}

TEST_F(PlayerSetTest, PartsTakeTheirOwnerAndTheCombatPartHoldsThePlayer)
{
    ASSERT_TRUE(m_Players.Create(5, "A", nullptr));
    SPlayer* p = SGetLocalPlayer();
    // The parts are given the player's index in the pool, not its id 5.
    const int32_t owner = p->GetIndex();
    EXPECT_EQ(owner, p->GetBuySell().GetOwner());
    EXPECT_EQ(owner, p->GetItemViewer().GetOwner());
    EXPECT_EQ(owner, p->GetInstanceChoicer().GetPlayerIndex());
    EXPECT_EQ(0, p->GetInstanceChoicer().GetCurGroup());
    EXPECT_EQ(owner, p->GetCompound().GetOwner());
    EXPECT_EQ(owner, p->GetLeague().GetOwner());
    EXPECT_EQ(owner, p->GetDailySignup().GetOwner());
    EXPECT_EQ(owner, p->GetIBProvider().GetOwner());
    EXPECT_EQ(owner, p->GetEmptyPart().GetOwner());
    EXPECT_EQ(owner, p->GetReward().GetOwner());
    const SPlayerCombat& combat = p->GetCombat();
    // The first place holds the player itself, with type 1 and id 5. The other places asked for,
    // among them number 8, answer 0.
    EXPECT_EQ(1, combat.GetCombatUnitType(0, 0));
    EXPECT_EQ(5u, combat.GetCombatUnitID(0, 0));
    EXPECT_EQ(0, combat.GetCombatUnitType(1, 0));
    EXPECT_EQ(0, combat.GetCombatUnitType(0, 1));
    EXPECT_EQ(0, combat.GetCombatUnitType(8, 0));
    EXPECT_EQ(0u, combat.GetCombatUnitID(0, 2));
    // Without a map, a map module or items the queries answer no.
    EXPECT_FALSE(p->ObjAround());
    EXPECT_FALSE(p->CanTrans(1));
    EXPECT_FALSE(p->HaveItemEquiped(0, 1, 0, 0));
    EXPECT_EQ(0, p->CountItemInAllBox(1, 1, 0, 0));
    // Without a character on a gaming instance the step request sends nothing.
    EXPECT_EQ(0, p->ReqInstStep(3));
    p->GetCombat().ReqStep();
    EXPECT_TRUE(m_Conn.m_Sent.empty());
}

TEST_F(PlayerSetTest, HoldSendGuardDropsRawSendsWhileItLives)
{
    const uint8_t record[2] = {19, 0};
    {
        // The inner braces matter: the hold ends when the guard is destroyed at the closing one.
        // Until then a send returns true although nothing goes out, so the result does not prove
        // delivery.
        SHoldSendGuard hold(7);
        EXPECT_EQ(7, hold.GetValue());
        EXPECT_TRUE(SSendToSvr(record, 2, false, 10000, true)) << "reported as sent";
        EXPECT_TRUE(m_Conn.m_Sent.empty());
    }
    EXPECT_TRUE(SSendToSvr(record, 2, false, 10000, true));
    // Exactly one record: the one dropped during the hold is not sent later.
    EXPECT_EQ(1u, m_Conn.m_Sent.size());
}

// Records off their layouts change nothing and leave one line naming the field that failed.
TEST_F(PlayerSetTest, RecordsOffTheirLayoutsAreRefusedWithOneLine)
{
    SStrOutput log;
    SSetClientLog(&log);
    // A good record first, giving id 11 and time 7. The checks after the loop compare with these
    // to show that none of the refused records got through.
    Receive(RoleEnter(11, "Me", 7));
    SPlayer* p = SGetLocalPlayer();
    ASSERT_NE(nullptr, p);
    GiveCharacter(1);
    TakePlayerLog();
    std::vector<uint8_t> unnamed = RoleEnter(12, "Me", 8);
    // Fills all 18 bytes of the name, so it has no terminator. The length of 60 is right, and the
    // name alone causes the refusal.
    std::fill(unnamed.begin() + 38, unnamed.begin() + 56, 'x');
    std::vector<uint8_t> shortcuts(SPlayerShortCut::SYNC_BYTES + 1, 0);
    shortcuts[0] = 19;
    // The line names the field at which the bytes ran out, or "end" when bytes are left over.
    // Category 6 with 4 bytes has three of the four bytes of exp low; category 8 with 14 bytes has
    // one more than its 13.
    const struct {
        std::vector<uint8_t> record;
        const char* line;
    } kCases[] = {
        {unnamed, "Player: category 4 sub-id 0 record of 60 bytes refused at name\n"},
        {{6, 1, 0, 0}, "Player: category 6 sub-id 0 record of 4 bytes refused at exp low\n"},
        {{7, 1, 0, 0, 0, 2, 0, 0}, "Player: category 7 sub-id 0 record of 8 bytes refused at exp high\n"},
        {{8, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0}, "Player: category 8 sub-id 0 record of 14 bytes refused at end\n"},
        {{3, 1}, "Player: category 3 sub-id 0 record of 2 bytes refused at category\n"},
        {{10}, "Player: category 10 sub-id 0 record of 1 bytes refused at result\n"},
        {{13, 1, 0, 0, 0, 2, 0, 0}, "Player: category 13 sub-id 0 record of 8 bytes refused at second\n"},
        {{15, 0, 5, 0, 0, 0}, "Player: category 15 sub-id 0 record of 6 bytes refused at field\n"},
        {{16, 3}, "Player: category 16 sub-id 0 record of 2 bytes refused at percent\n"},
        {{18, 6, 9, 0, 0}, "Player: category 18 sub-id 0 record of 5 bytes refused at value\n"},
        {shortcuts, "Player: category 19 sub-id 0 record of 506 bytes refused at end\n"},
        {{20, 1, 0, 0}, "Player: category 20 sub-id 0 record of 4 bytes refused at npc\n"},
        {{21, 9, 0, 0, 0, 1, 7}, "Player: category 21 sub-id 0 record of 7 bytes refused at genre\n"},
        {{22, 0}, "Player: category 22 sub-id 0 record of 2 bytes refused at end\n"},
    };
    for (const auto& c : kCases) {
        // Emptied for each case, so the comparison also fails if a record leaves two lines.
        log.Clear();
        Receive(c.record);
        EXPECT_EQ(c.line, log.GetString());
    }
    EXPECT_EQ("", TakePlayerLog()) << "no handler ran";
    EXPECT_EQ(11u, p->GetID());
    EXPECT_EQ(7u, m_Players.GetSvrTime());
    // The log is a local object, so the global pointer to it has to be reset before the test
    // returns.
    SSetClientLog(nullptr);
}

}  // namespace
