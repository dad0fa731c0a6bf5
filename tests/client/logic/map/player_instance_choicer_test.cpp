// The local player's instance part: the category 127 records, the choice screen, the enter rule
// and the requests it sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "base/crc32.h"
#include "client/core/client_communication.h"
#include "client/core/client_core.h"
#include "client/logic/map/instance_cfg.h"
#include "client/logic/map/map_set.h"
#include "client/logic/map/player_instance_choicer.h"
#include "script/script_call.h"
#include "tests/client/logic/map/map_test_util.h"
#include "tests/support/recording_connection.h"
#include "tests/support/test_logic_links.h"
#include "tests/support/world_login.h"
#include "tests/support/script_list.h"

namespace {

// What the hooks answer for the owning player.
struct IchPlayerFacts {
    bool m_Valid = true;
    bool m_CanChoose = true;
    int32_t m_TaskVal6 = 0;
    int32_t m_Leaves = 0;
};
IchPlayerFacts g_IchPlayer;

// Little-endian record builder.
struct IchMsg {
    std::vector<uint8_t> b;
    IchMsg(uint8_t sub) : b{127, sub} {}
    IchMsg& U8(uint32_t v)
    {
        b.push_back(uint8_t(v));
        return *this;
    }
    IchMsg& U16(uint32_t v) { return U8(v).U8(v >> 8); }
    IchMsg& U32(uint32_t v) { return U16(v).U16(v >> 16); }
    IchMsg& Bytes(const void* p, size_t n)
    {
        const uint8_t* c = static_cast<const uint8_t*>(p);
        b.insert(b.end(), c, c + n);
        return *this;
    }
    IchMsg& Name(const char* name)
    {
        char field[17] = {};
        std::strncpy(field, name, 16);
        return Bytes(field, 17);
    }
    // The 38-byte assist entry.
    IchMsg& Assist(const char* name, int32_t combat, uint8_t prof, int32_t kind)
    {
        return Name(name).U32(uint32_t(combat)).U32(2).U32(30).U32(500).U8(prof).U32(uint32_t(kind));
    }
};

class InstanceChoicerTest : public maptest::MapFixture {
protected:
    // Maps 1..21; 10, 11, 20 and 21 are instances with enter limits per level.
    std::vector<maptest::MapRow> Templates() override
    {
        std::vector<maptest::MapRow> rows;
        for (int32_t id = 1; id <= 21; ++id) {
            maptest::MapRow r = maptest::Field(id, 40960, 40960);
            if (id == 10 || id == 11 || id == 20 || id == 21) {
                r.Set(MAPT_INSTANCE_LV + 0, 5);
                r.Set(MAPT_INSTANCE_LV + 5, id == 11 ? 0 : 3);
            }
            rows.push_back(r);
        }
        return rows;
    }
    void WriteMapFiles() override
    {
        // Group 1 (shown first): 10 and 11, both with hero levels. Group 2: 20 (normal only), 21.
        WriteTable("settings/map/instancechoice.txt", SGetInstanceChoiceCreator(),
                   {maptest::ChoiceGroupRow(1, {{10, 3}, {11, 3}}), maptest::ChoiceGroupRow(2, {{20, 1}, {21, 3}})});
    }
    void RegisterMoreCfgs() override { ASSERT_TRUE(m_Mgr->RegisterCfg("InstanceChoice", &SGetInstanceChoiceCreator(), 0)); }
    void SetUp() override
    {
        SSetClientCore(&m_Core);
        maptest::MapFixture::SetUp();
        if (HasFatalFailure())
            return;
        g_IchPlayer = IchPlayerFacts();
        m_SavedHooks = znvtest::TestLinks().pMapSetHooks;
        SMapSetUpperHooks hooks;
        hooks.PlayerFacts = [](int32_t, int32_t& fatigue) {
            fatigue = 100;
            return g_IchPlayer.m_Valid;
        };
        hooks.PlayerValid = [](int32_t) { return g_IchPlayer.m_Valid; };
        hooks.CanChooseInstance = [](int32_t) { return g_IchPlayer.m_CanChoose; };
        hooks.PlayerTaskVal = [](int32_t, int32_t i) { return i == 6 ? g_IchPlayer.m_TaskVal6 : 0; };
        hooks.LeaveInstance = [](int32_t) { ++g_IchPlayer.m_Leaves; };
        hooks.MapRelatedTasks = [](int32_t map, std::vector<uint32_t>& out) {
            if (map == 11)
                out = {7, 9};
        };
        m_Hooks = hooks;
        znvtest::TestLinks().pMapSetHooks = &m_Hooks;
        World().m_pMapSet = &m_MapSet;
        SGetClientCommunication()->SetConnection(&m_Conn);
        m_Login.reset(new znvtest::WorldLogin);
        ASSERT_TRUE(m_Env->DoString(
            "EV = {}\n"
            "local function rec(name) return function(...)\n"
            "  local t = {name} for i = 1, select('#', ...) do t[#t + 1] = tostring((select(i, ...))) end\n"
            "  EV[#EV + 1] = table.concat(t, ',') end end\n"
            "OnInstanceEvent = setmetatable({}, {__index = function(_, k) return rec(k) end})\n"
            "G_MapMgr = {}\n"
            "function G_MapMgr:ProcessSync(...) assert(self == G_MapMgr) rec('ProcessSync')(...) end\n"));
        m_Choicer.Init(0);
    }
    void TearDown() override
    {
        m_Choicer.Reset();
        m_Login.reset();
        SGetClientCommunication()->SetConnection(nullptr);
        znvtest::TestLinks().pMapSetHooks = m_SavedHooks;
        World().m_pMapSet = nullptr;
        maptest::MapFixture::TearDown();
        SSetClientCore(nullptr);
    }

    void Feed(const IchMsg& m) { m_Choicer.ProcessSvrMsg(m.b.data(), uint32_t(m.b.size())); }
    std::string Events()
    {
        return znvtest::TakeScriptList(m_Env, "EV");
    }
    // The named calls sent since the last look.
    std::string Calls()
    {
        static const char* const kNames[] = {"ReqSelIsLv", "ReqEnterInst", "ReqStarRwd", "ReqRecreateIst",
                                             "ReqIsCanE", "ReqEnter"};
        std::string out;
        for (const std::vector<uint8_t>& r : m_Conn.m_Sent) {
            for (const char* name : kNames) {
                uint8_t call[5] = {0};
                const uint32_t crc = SToCrc32(name, static_cast<int>(std::strlen(name)));
                std::memcpy(call + 1, &crc, 4);
                if (std::search(r.begin(), r.end(), call, call + 5) != r.end())
                    out += (out.empty() ? "" : " ") + std::string(name);
            }
        }
        m_Conn.m_Sent.clear();
        SGetClientCommunication()->ClearRequests();
        return out;
    }
    // A star (level record) for the map and level.
    void Star(uint32_t map, uint8_t level, uint8_t star, uint16_t day = 0)
    {
        Feed(IchMsg(0).U16(map).U8(level).U8(star).U8(0).U16(day).U16(1).U16(0));
        Events();
    }

    SClientCore m_Core{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    SMapSet m_MapSet;
    const SMapSetUpperHooks* m_SavedHooks = nullptr;
    SMapSetUpperHooks m_Hooks;
    RecordingConnection m_Conn;
    SPlayerInstanceChoicer m_Choicer;
    std::unique_ptr<znvtest::WorldLogin> m_Login;
};

}  // namespace

TEST_F(InstanceChoicerTest, LevelAndGroupRecordsAreStoredAndAnnounced)
{
    // Map 10 level 1: star 3, day 2, total 4, bought 1, then two script values (numbers 5 and 6).
    IchMsg level(0);
    level.U16(10).U8(1).U8(3).U8(9).U16(2).U16(4).U16(1);
    uint8_t packed[64];
    SScriptValPacker packer;
    packer.SetBuffer(packed, sizeof packed);
    ASSERT_TRUE(packer.PushVal(5, 6));
    level.Bytes(packed, size_t(packer.GetLen()));
    Feed(level);
    EXPECT_EQ(Events(), "ProcessSync,10,1,5,6");
    EXPECT_EQ(m_Choicer.GetStarLv(10, 1), 3u);
    EXPECT_EQ(m_Choicer.GetDayCmpTimes(10, 1), 2u);
    EXPECT_EQ(m_Choicer.GetTotalCmpTimes(10, 1), 4u);
    EXPECT_EQ(m_Choicer.GetDayBuyTimes(10, 1), 1u);
    EXPECT_TRUE(m_Choicer.HasEntered(10, -1));
    EXPECT_TRUE(m_Choicer.HasEntered(10, 1));
    EXPECT_FALSE(m_Choicer.HasEntered(10, 0));
    EXPECT_EQ(m_Choicer.GetStarLv(99, 0), 0u);
    // The hero limit of map 10 is 3, two done today.
    EXPECT_EQ(m_Choicer.GetEnterTimesLimit(10, 1), 3);
    EXPECT_EQ(m_Choicer.GetAvalbleTimes(10, 1), 1);
    EXPECT_EQ(m_Choicer.GetAvalbleTimes(10, 0), 5);
    EXPECT_EQ(m_Choicer.GetAvalbleTimes(11, 1), 0);

    // A record one byte short is refused whole.
    Feed(IchMsg(0).U16(12).U8(0).U8(1).U8(0).U16(1).U16(1).U8(0));
    EXPECT_EQ(Events(), "");
    EXPECT_FALSE(m_Choicer.HasEntered(12, -1));

    Feed(IchMsg(1).U16(2).U8(1).U16(0x2).U16(4));
    EXPECT_EQ(Events(), "GroupOpen,2");
    EXPECT_EQ(m_Choicer.ChkGroupIsOpen(2), 1u);
    EXPECT_EQ(m_Choicer.GetHeroGroupResetTimes(2), 4u);
    EXPECT_TRUE(m_Choicer.ChkHasGotStarReward(2, 1));
    EXPECT_FALSE(m_Choicer.ChkHasGotStarReward(2, 0));
    EXPECT_FALSE(m_Choicer.ChkHasGotStarReward(2, 5));
    EXPECT_FALSE(m_Choicer.ChkHasGotStarReward(7, 1));
}

TEST_F(InstanceChoicerTest, ClearGiftReplacesScoreAndRewardAndShowsTheFriend)
{
    SDefPlayerRwder rwd;
    rwd.m_Money = 250;
    rwd.AddResource(4, 2);
    uint8_t image[SDefPlayerRwder::IMAGE_SIZE];
    rwd.WriteImage(image);
    IchMsg gift(2);
    gift.U32(77).U32(uint32_t(-5)).Bytes(image, sizeof image);
    gift.U32(1).U32(3).U32(500).U32(1200).U32(30).U32(2).U32(0).Name("Ayla");
    ASSERT_EQ(gift.b.size(), 1597u + 45u);
    ASSERT_TRUE(m_Env->DoString("OnInstanceEvent.OnGift = function(v, info) EV[#EV + 1] = 'OnGift,' .. v .. ',' .. type(info) end"));
    Feed(gift);
    EXPECT_EQ(Events(), "OnGift,77,userdata");
    EXPECT_EQ(m_Choicer.GetInstClearTotalScore(), -5);
    EXPECT_EQ(m_Choicer.GetInstClearReward()->m_Money, 250u);
    EXPECT_EQ(m_Choicer.GetInstClearReward()->GetRwdResourceCntByIdx(0), 2u);

    // Without the friend's record the message is refused and nothing changes.
    gift.b.resize(1597 + 44);
    Feed(gift);
    EXPECT_EQ(Events(), "");
    EXPECT_EQ(m_Choicer.GetInstClearTotalScore(), -5);
}

TEST_F(InstanceChoicerTest, AssistListsKeepTheirKindAndStopAtATruncatedEntry)
{
    // An empty list still announces itself.
    Feed(IchMsg(3).U8(1).U32(0));
    EXPECT_EQ(Events(), "RefreshFrdAssist");
    EXPECT_EQ(m_Choicer.GetAssistCount(), 0u);

    // Entries come back in name order; the same name twice keeps the later one.
    Feed(IchMsg(3).U8(1).U32(3).Assist("Mira", 10, 2, 1).Assist("Bo", 20, 3, 1).Assist("Mira", 30, 4, 1));
    EXPECT_EQ(Events(), "RefreshFrdAssist");
    // A single entry of another kind changes the kind the walk shows.
    Feed(IchMsg(4).U8(2).U32(0).Assist("Cid", 40, 1, 2));
    EXPECT_EQ(Events(), "");
    EXPECT_EQ(m_Choicer.GetAssistKind(), 2u);
    m_Choicer.BeginFrdAssistIter();
    const SAssistInfo* a = m_Choicer.NextFrdAssistIter();
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->PlayerName, "Cid");
    EXPECT_EQ(a->bStranger, 0);
    EXPECT_EQ(m_Choicer.NextFrdAssistIter(), nullptr);

    Feed(IchMsg(4).U8(1).U32(0));  // kind only: no entry
    m_Choicer.BeginFrdAssistIter();
    a = m_Choicer.NextFrdAssistIter();
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->PlayerName, "Bo");
    m_Choicer.RemoveFrdAssist("Mira");  // removed while walking
    EXPECT_EQ(m_Choicer.NextFrdAssistIter(), nullptr);

    // The third counted entry is cut: the first two stay and no event fires.
    IchMsg cut(3);
    cut.U8(1).U32(3).Assist("Ann", 1, 1, 1).Assist("Ben", 2, 1, 1).Name("Cal");
    Feed(cut);
    EXPECT_EQ(Events(), "");
    EXPECT_EQ(m_Choicer.GetAssistCount(), 2u);
}

TEST_F(InstanceChoicerTest, SelectionRaisesEventsInItsOrder)
{
    m_Choicer.Open(9);  // no such group
    EXPECT_EQ(m_Choicer.GetCurSelGroup(), 0u);
    EXPECT_EQ(Events(), "");
    EXPECT_TRUE(m_Choicer.SelLv(1));  // no group open: nothing changes
    EXPECT_EQ(m_Choicer.GetCurSelLv(), 0);

    m_Choicer.Open(2);
    EXPECT_EQ(Events(), "InstanceChoiceOpen,2,0,-1,0,0");
    EXPECT_FALSE(m_Choicer.SelInstance(2));  // group 2 has two maps
    EXPECT_FALSE(m_Choicer.SelInstance(-3));
    EXPECT_TRUE(m_Choicer.SelInstance(1));
    EXPECT_EQ(m_Choicer.GetCurSelIdx(), 1);

    // The level event still sees the old level; the mode's likewise.
    static SPlayerInstanceChoicer* s_Seen = nullptr;
    s_Seen = &m_Choicer;
    lua_State* L = m_Env->GetLuaState();
    lua_register(L, "IchCurLv", [](lua_State* l) {
        lua_pushinteger(l, s_Seen->GetCurSelLv());
        return 1;
    });
    ASSERT_TRUE(m_Env->DoString(
        "OnInstanceEvent.InstanceLvSel = function(lv) EV[#EV + 1] = 'Lv,' .. lv .. ',' .. IchCurLv() end"));
    EXPECT_FALSE(m_Choicer.SelLv(3));
    EXPECT_FALSE(m_Choicer.SelLv(-1));
    EXPECT_TRUE(m_Choicer.SelLv(2));
    EXPECT_TRUE(m_Choicer.SelMode(1));
    EXPECT_FALSE(m_Choicer.SelMode(2));
    EXPECT_EQ(Events(), "InstanceSel,1 Lv,2,0 InstanceModSel,1");
    EXPECT_EQ(m_Choicer.GetCurSelLv(), 2);

    m_Choicer.Close();
    EXPECT_EQ(Events(), "InstanceChoiceClose");
    EXPECT_EQ(m_Choicer.GetCurSelGroup(), 2u);  // closing keeps the selection
}

TEST_F(InstanceChoicerTest, EnterRuleLooksBackOneInstance)
{
    // The first sub of the first group asks nothing before the basic check.
    EXPECT_EQ(m_Choicer.CanEnter(1, 0, 0), 0);
    g_IchPlayer.m_Valid = false;
    EXPECT_EQ(m_Choicer.CanEnter(1, 0, 0), SMapSet::ENTER_UNCHECKABLE);
    g_IchPlayer.m_Valid = true;
    EXPECT_EQ(m_Choicer.CanEnter(9, 0, 0), 1);  // not in the table

    // Normal level: the sub before must carry a star; for sub 0 the last map of the group before.
    EXPECT_EQ(m_Choicer.CanEnter(1, 1, 0), 1);
    Star(10, 0, 1);
    EXPECT_EQ(m_Choicer.CanEnter(1, 1, 0), 0);
    EXPECT_EQ(m_Choicer.CanEnter(2, 0, 0), 1);
    Star(11, 0, 2);
    EXPECT_EQ(m_Choicer.CanEnter(2, 0, 0), 0);

    // Hero level: the sub must allow it and have its normal star; sub 1 of group 2 never looks at
    // sub 0 (normal only anyway) but falls back to group 1's last hero sub, map 11.
    EXPECT_EQ(m_Choicer.CanEnter(2, 0, 1), 1);  // map 20 has no hero level
    Star(21, 0, 1);
    EXPECT_EQ(m_Choicer.CanEnter(2, 1, 1), 1);
    Star(11, 1, 1);
    EXPECT_EQ(m_Choicer.CanEnter(2, 1, 1), 0);
}

TEST_F(InstanceChoicerTest, RequestsSendOnlyWhenTheirGuardsPass)
{
    m_Choicer.ReqSelLv(1);
    EXPECT_EQ(Calls(), "ReqSelIsLv");
    g_IchPlayer.m_CanChoose = false;
    m_Choicer.ReqSelLv(1);
    m_Choicer.ReqEnter();
    EXPECT_EQ(Calls(), "");
    m_Choicer.ReqCanEnter();  // no guard
    EXPECT_EQ(Calls(), "ReqIsCanE");
    m_Choicer.ReCreateInst();  // no map
    EXPECT_EQ(Calls(), "");

    // Hero entry needs a time left: map 11's hero limit is 0, map 10's is 3.
    m_Choicer.ReqEnterInstance(1, 1, 1);
    EXPECT_EQ(Calls(), "");
    m_Choicer.ReqEnterInstance(1, 0, 1, "x");
    EXPECT_EQ(Calls(), "ReqEnterInst");
    m_Choicer.ReqEnterInstance(1, 5, 0);  // no map at sub 5
    EXPECT_EQ(Calls(), "");
    m_Choicer.ReqGetStarReward(1, 0);
    EXPECT_EQ(Calls(), "ReqStarRwd");
    g_IchPlayer.m_Valid = false;
    m_Choicer.ReqGetStarReward(1, 0);
    EXPECT_EQ(Calls(), "");
    m_Choicer.ReqAbandon();
    EXPECT_EQ(g_IchPlayer.m_Leaves, 1);
}

TEST_F(InstanceChoicerTest, WalksRelatedTasksChoiceMapsAndFriendPoints)
{
    m_Choicer.RestartGetRelatedTask(1, 1);
    EXPECT_EQ(m_Choicer.GetRelatedTaskCnt(), 2);
    EXPECT_EQ(m_Choicer.IterGetRelatedTask(), 7u);
    EXPECT_EQ(m_Choicer.IterGetRelatedTask(), 9u);
    EXPECT_EQ(m_Choicer.IterGetRelatedTask(), 0u);
    m_Choicer.RestartGetRelatedTask(8, 1);
    EXPECT_EQ(m_Choicer.GetRelatedTaskCnt(), 0);

    std::vector<int32_t> maps;
    m_Choicer.RestartIterChoiceMap();
    for (int32_t m = m_Choicer.NextIterChoiceMap(); m != 0; m = m_Choicer.NextIterChoiceMap())
        maps.push_back(m);
    EXPECT_EQ(maps, (std::vector<int32_t>{10, 11, 20, 21}));

    g_IchPlayer.m_TaskVal6 = 42;
    EXPECT_EQ(m_Choicer.GetSelfFrdPoint(), 42);
    g_IchPlayer.m_Valid = false;
    EXPECT_EQ(m_Choicer.GetSelfFrdPoint(), 0);
    EXPECT_EQ(SPlayerInstanceChoicer::GetTemplateFrdPoint(-1), 10);
    EXPECT_EQ(SPlayerInstanceChoicer::GetTemplateFrdPoint(1), 5);
    EXPECT_EQ(SPlayerInstanceChoicer::GetTemplateFrdPoint(2), 0);

    m_Choicer.MarkCanEnter(10);
    m_Choicer.MarkCanEnter(10);
    EXPECT_EQ(m_Choicer.GetMarkedMaps().size(), 1u);
    m_Choicer.OnCanEnters();
    EXPECT_TRUE(m_Choicer.GetMarkedMaps().empty());
}
