// The league module, the league tables and configuration, and the player's league part.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/core/client_core.h"
#include "client/core/ini_config.h"
#include "client/core/string_res.h"
#include "client/logic/npc/npc.h"
#include "client/logic/social/league_cfg.h"
#include "client/logic/social/league_mgr.h"
#include "client/logic/social_player/player_league.h"
#include "system/time.h"
#include "tests/client/logic/item/item_test_util.h"
#include "tests/support/local_player.h"

namespace {

// The hook functions set up by the fixture capture nothing, so they reach the league and character
// under test through these globals. A test sets one to null to play the case of no league object
// or no character.
SLeagueMgr* g_LeagueUnderTest = nullptr;
SNpc* g_LeagueTestNpc = nullptr;
// Records channel changes in order, "+7" for joining channel 7 and "-7" for leaving it. SetUp
// empties it for each test.
std::string g_LeagueChannels;
// The server time that the replaced global data reports. SetUp does not reset it, so a test that
// changes it has to put 0 back.
uint32_t g_LeagueSvrTime = 0;

// Writes v lowest byte first and grows the message with zeros when the field lies past its end, so
// fields can be set in any order.
void LgPut(std::vector<uint8_t>& m, size_t at, uint32_t v, int bytes)
{
    if (m.size() < at + size_t(bytes))
        m.resize(at + size_t(bytes), 0);
    for (int i = 0; i < bytes; ++i)
        m[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Makes room for the whole field but copies at most `field` bytes. A shorter text is ended by the
// zero fill of a fresh message; one that fills the field has no terminator, and older bytes behind
// a shorter text would stay.
void LgText(std::vector<uint8_t>& m, size_t at, const char* text, size_t field)
{
    if (m.size() < at + field)
        m.resize(at + field, 0);
    std::memcpy(&m[at], text, std::min(std::strlen(text), field));
}

// The current size is the write position, so appended fields follow each other without gaps.
void LgAppend(std::vector<uint8_t>& m, uint32_t v, int bytes) { LgPut(m, m.size(), v, bytes); }

// The fixed part of the league information message (149 bytes).
std::vector<uint8_t> LeagueInfo(const char* name, uint8_t level, uint8_t state, uint8_t skills, uint32_t block)
{
    std::vector<uint8_t> m(SLeagueMgr::INFO_FIXED_BYTES, 0);
    m[0] = 122;
    LgText(m, 2, name, 17);
    LgText(m, 19, "Second", 17);
    m[36] = level;
    m[37] = state;
    LgPut(m, 38, 12, 2);
    // Five one-byte building values, 1 to 5, at bytes 40 to 44; their difference shows whether the
    // last one is read from the right place.
    for (int i = 0; i < 5; ++i)
        m[size_t(40 + i)] = uint8_t(i + 1);
    LgPut(m, 45, 5000, 4);
    LgPut(m, 49, 10, 4);
    LgPut(m, 53, 11, 4);
    LgPut(m, 57, 12, 4);
    // A single signed byte, so 0xFF must arrive as -1 and not as 255.
    m[61] = 0xFF;  // current building -1
    LgPut(m, 62, 14, 4);
    LgPut(m, 66, 15, 4);
    LgPut(m, 70, 16, 4);
    LgPut(m, 74, 17, 4);
    const char* const posNames[5] = {"Chief", "Vice", "Elder", "Elite", "Member"};
    // Each position takes 13 bytes, a 9-byte name and a 4-byte power. The last starts at 78 + 13 *
    // 4 = 130 and its power ends at byte 142.
    for (int i = 0; i < 5; ++i) {
        LgText(m, size_t(78 + 13 * i), posNames[i], 9);
        LgPut(m, size_t(78 + 13 * i + 9), uint32_t(100 + i), 4);
    }
    // Counts the skill limits that follow the fixed part, 6 bytes each; the field after it gives
    // the length of the block behind them. Both must agree with what is appended, or the message
    // is refused.
    m[144] = skills;
    LgPut(m, 145, block, 4);
    return m;
}

// The full message: the fixed part, the skill limits, the block, the bulletin and declaration.
std::vector<uint8_t> FullLeagueInfo(const char* name, uint8_t state, const char* bulletin, const char* declaration)
{
    // Announces two skill limits and a block of 3 bytes, which the lines below then append: 12
    // bytes of limits, the block, and two texts with their terminators. With "Hello all" and "We
    // hunt" that makes 149 + 12 + 3 + 10 + 8 = 182 bytes.
    std::vector<uint8_t> m = LeagueInfo(name, 3, state, 2, 3);
    LgAppend(m, 501, 4);
    LgAppend(m, 7, 2);
    LgAppend(m, 502, 4);
    LgAppend(m, 9, 2);
    m.insert(m.end(), {1, 2, 3});
    m.insert(m.end(), bulletin, bulletin + std::strlen(bulletin) + 1);
    m.insert(m.end(), declaration, declaration + std::strlen(declaration) + 1);
    return m;
}

// Puts the category 122 and the sub-id before the payload, so payload offset 0 is message offset
// 2.
std::vector<uint8_t> Msg(uint8_t sub, std::vector<uint8_t> rest = {})
{
    std::vector<uint8_t> m{122, sub};
    m.insert(m.end(), rest.begin(), rest.end());
    return m;
}

// Writes every section and key the creator declares, with "1" where no value is given, so a test
// names just the keys it cares about. Values are looked up by key name alone: a key present in two
// sections would get the same value in both.
std::string IniOf(const SIniConfigCreator& c, const std::map<std::string, std::string>& values)
{
    std::string text;
    for (const SIniConfigSectionDec& s : c.GetSections()) {
        text += "[" + s.m_Name + "]\r\n";
        for (const SIniConfigKeyValDec& k : s.m_Keys) {
            const auto it = values.find(k.m_Name);
            text += k.m_Name + "=" + (it != values.end() ? it->second : "1") + "\r\n";
        }
    }
    return text;
}

// A Sunday at 10:30 local time, standard time.
uint32_t LeagueSunday(int32_t hour, int32_t minute)
{
    // The date is fixed because the weekday decides which war applies and the tests compare
    // formatted dates such as "2026-12-13".
    SDateTime dt{2026, 12, 13, hour, minute, 0, 0};
    return SFromDataTime(&dt);
}

// Feeds server messages to a league manager and checks three results: the league object, the local
// player's own league part, and the script events in the log. The part finds the league and its
// character through hooks that lead back to this fixture.
class LeagueTest : public itemtest::ItemFixture {
protected:
    void WriteTables() override
    {
        WriteTable(SGetLeagueTaskSetCreator(), {{"1", "10", "1", "Hunt", "0"}, {"2", "11", "1", "Build", "0"}});
        // War 0 on Sundays at 10:30 for an hour; war 1 on Mondays.
        znvtest::WriteFile(m_Dir / SGetLeagueCfgCreator().GetPath(),
                           IniOf(SGetLeagueCfgCreator(), {{"leaguewar_last_time", "3600"},
                                                          {"warbegin_warrule_type0_time0", "0"},
                                                          {"warbegin_warrule_type1_time0", "10"},
                                                          {"warbegin_warrule_type2_time0", "30"},
                                                          {"warbegin_warrule_type0_time1", "1"}}));
        // Text ids count from 1, so text n is row n - 1. The table is filled up to 2900 with "x",
        // which makes a text taken from a wrong id visible in a comparison.
        std::vector<std::vector<std::string>> texts(2900, std::vector<std::string>{"x"});
        // Plain %d without padding, which is why a course entry at 10:05 is expected as
        // "2026/12/13 10:5".
        texts[921 - 1][0] = "%d/%d/%d %d:%d";
        texts[2406 - 1][0] = "online";
        texts[2407 - 1][0] = "just now";
        texts[2408 - 1][0] = "%dm";
        texts[2409 - 1][0] = "%dh";
        texts[2410 - 1][0] = "%dd";
        texts[2411 - 1][0] = "long ago";
        texts[2412 - 1][0] = "%d-%d-%d";
        texts[2439 - 1][0] = "land %d";
        texts[2440 - 1][0] = "land %d of %d";
        // The two title forms: with the league name alone, as "[Wolves]", and with the position
        // name behind it, as "[Wolf Chief]".
        texts[2846 - 1][0] = "[%s]";
        texts[2847 - 1][0] = "[%s %s]";
        SStringResCreator strings;
        WriteTable(strings, texts);
    }
    void SetUp() override
    {
        itemtest::ItemFixture::SetUp();
        // A failed assertion in the base SetUp returns from that function only, so it has to be
        // checked here before m_Env is used.
        if (HasFatalFailure())
            return;
        // Both tables answer any name with a recorder, so no event has to be declared. Calls on
        // G_LeagueMgr are logged with a "G." prefix and must pass the table itself as their first
        // argument, or the assertion fails.
        ASSERT_TRUE(m_Env->DoString(
            "local function rec(name) return function(...)\n"
            "  local a = {} for i = 1, select('#', ...) do local v = select(i, ...)\n"
            "  a[#a + 1] = type(v) == 'userdata' and 'obj' or tostring(v) end\n"
            "  LOG[#LOG + 1] = name .. '(' .. table.concat(a, ',') .. ')' end end\n"
            "OnLeagueEnv = setmetatable({}, {__index = function(_, k) return rec(k) end})\n"
            "G_LeagueMgr = setmetatable({}, {__index = function(_, k) return function(self, ...)\n"
            "  assert(self == G_LeagueMgr) rec('G.' .. k)(...) end end})\n"));
        g_LeagueUnderTest = &m_League;
        g_LeagueTestNpc = &m_Npc;
        g_LeagueChannels.clear();
        SPlayerLeagueHooks hooks;
        hooks.LeagueObj = []() -> SLeagueObj* { return g_LeagueUnderTest ? &g_LeagueUnderTest->GetLeagueObj() : nullptr; };
        hooks.OwnerNpc = [](int32_t) { return g_LeagueTestNpc; };
        hooks.AddChannel = [](uint32_t c) { g_LeagueChannels += "+" + std::to_string(c); };
        hooks.RmvChannel = [](uint32_t c) { g_LeagueChannels += "-" + std::to_string(c); };
        // The links keep a pointer, so the hooks are copied into a member that outlives this
        // function.
        m_PlayerLeagueHooks = hooks;
        znvtest::TestLinks().pLeagueHooks = &m_PlayerLeagueHooks;
        m_SavedGlobalData = znvtest::TestLinks().pGlobalData;
        // Starts from the regular global data and replaces just the clock; the pointer saved above
        // is put back in TearDown.
        m_GlobalData = SGetLogicGlobalData();
        m_GlobalData.SvrUnixTimeStamp = [] { return g_LeagueSvrTime; };
        znvtest::TestLinks().pGlobalData = &m_GlobalData;
        m_Player.reset(new znvtest::LocalPlayer(7, "Me"));
        ASSERT_TRUE(m_League.Init());
        // Taking the start event here lets each test begin with an empty log.
        EXPECT_EQ(TakeLog(), "G.Init()");
    }
    void TearDown() override
    {
        // The player goes first, while the hooks and global data still stand; the base fixture is
        // torn down last.
        m_Player.reset();
        znvtest::TestLinks().pLeagueHooks = nullptr;
        znvtest::TestLinks().pGlobalData = m_SavedGlobalData;
        g_LeagueUnderTest = nullptr;
        g_LeagueTestNpc = nullptr;
        itemtest::ItemFixture::TearDown();
    }
    void Feed(const std::vector<uint8_t>& m) { m_League.ProcessSvrMsg(m.data(), uint32_t(m.size())); }
    // The local player's own view, with membership, position and powers, kept apart from the
    // league object returned by Obj.
    SPlayerLeague& Part() { return (*m_Player)->GetLeague(); }
    const SLeagueObj& Obj() const { return m_League.GetLeagueObj(); }

    SLeagueMgr m_League;
    SNpc m_Npc;
    const SLogicGlobalData* m_SavedGlobalData = nullptr;
    SLogicGlobalData m_GlobalData;
    std::unique_ptr<znvtest::LocalPlayer> m_Player;
    SPlayerLeagueHooks m_PlayerLeagueHooks;
};

// State 0 means the player is not a member: the league data is filled in, but the player's part
// stays out and OnPlyLgInfoChg is not raised.
TEST_F(LeagueTest, InformationFillsTheLeagueAndRaisesItsFourEvents)
{
    Feed(FullLeagueInfo("Wolves", 0, "Hello all", "We hunt"));
    EXPECT_EQ(TakeLog(), "OnRefBaseInfo() OnRefMemCnt() OnRefBuildLs() OnRefLeagueSkill()");
    EXPECT_STREQ(Obj().LeagueName, "Wolves");
    EXPECT_STREQ(Obj().SecondName, "Second");
    EXPECT_EQ(m_League.GetBaseInfo(LEAGUE_BASE_LEVEL), 3);
    EXPECT_EQ(m_League.GetBaseInfo(LEAGUE_BASE_MEM_CNT), 12);
    EXPECT_EQ(m_League.GetBaseInfo(LEAGUE_BASE_MONEY), 5000);
    EXPECT_EQ(m_League.GetBaseInfo(LEAGUE_BASE_BUILD_LAST), 5);
    EXPECT_EQ(m_League.GetBaseInfo(LEAGUE_BASE_CUR_BUILD), -1);
    EXPECT_EQ(m_League.GetBaseInfo(LEAGUE_BASE_FREE_LAND), 17);
    EXPECT_STREQ(Obj().Positions[4].Name, "Member");
    EXPECT_EQ(Obj().Positions[4].Power, 104);
    EXPECT_EQ(m_League.GetSkillUpLvLmt(501), 7);
    EXPECT_EQ(m_League.GetSkillUpLvLmt(502), 9);
    EXPECT_STREQ(Obj().Bulletin, "Hello all");
    EXPECT_STREQ(Obj().Declaration, "We hunt");
    EXPECT_FALSE(Part().IsInLeague());
}

// A message of exactly the fixed length carries no variable part, so limits and texts from the
// earlier message must survive while the name and level change.
TEST_F(LeagueTest, InformationOf149BytesKeepsTheSkillLimitsAndTexts)
{
    Feed(FullLeagueInfo("Wolves", 0, "Hello all", "We hunt"));
    TakeLog();
    Feed(LeagueInfo("Bears", 4, 0, 0, 0));
    EXPECT_EQ(TakeLog(), "OnRefBaseInfo() OnRefMemCnt() OnRefBuildLs() OnRefLeagueSkill()");
    EXPECT_STREQ(Obj().LeagueName, "Bears");
    EXPECT_EQ(m_League.GetBaseInfo(LEAGUE_BASE_LEVEL), 4);
    EXPECT_EQ(m_League.GetSkillUpLvLmt(501), 7);
    EXPECT_STREQ(Obj().Bulletin, "Hello all");
    EXPECT_STREQ(Obj().Declaration, "We hunt");
    // From 150 bytes on the limits are replaced, here by none.
    std::vector<uint8_t> m = LeagueInfo("Bears", 4, 0, 0, 0);
    // This byte is read as the terminator of an empty bulletin. Nothing is left for a declaration,
    // so the old one stays.
    m.push_back(0);
    Feed(m);
    EXPECT_EQ(m_League.GetSkillUpLvLmt(501), 0);
    EXPECT_STREQ(Obj().Bulletin, "");
    EXPECT_STREQ(Obj().Declaration, "We hunt");
}

// All lengths have to be checked before anything is stored: each bad message carries the name
// "Bears" and level 9, and neither may show up afterwards.
TEST_F(LeagueTest, MalformedInformationIsRefusedAndChangesNothing)
{
    Feed(FullLeagueInfo("Wolves", 0, "Hello all", "We hunt"));
    TakeLog();
    std::vector<uint8_t> shortInfo = LeagueInfo("Bears", 9, 0, 0, 0);
    shortInfo.pop_back();
    // Three skill limits need 18 bytes, but just 12 follow.
    std::vector<uint8_t> tooManySkills = LeagueInfo("Bears", 9, 0, 3, 0);
    tooManySkills.resize(tooManySkills.size() + 12, 0);
    // The block is announced with 50 bytes and 10 are there.
    std::vector<uint8_t> longBlock = LeagueInfo("Bears", 9, 0, 0, 50);
    longBlock.resize(longBlock.size() + 10, 0);
    // A text without its terminator; reading on would leave the message.
    std::vector<uint8_t> openText = LeagueInfo("Bears", 9, 0, 0, 0);
    openText.insert(openText.end(), {'a', 'b'});
    for (const auto* m : {&shortInfo, &tooManySkills, &longBlock, &openText}) {
        Feed(*m);
        EXPECT_EQ(TakeLog(), "");
        EXPECT_STREQ(Obj().LeagueName, "Wolves");
        EXPECT_EQ(m_League.GetBaseInfo(LEAGUE_BASE_LEVEL), 3);
        EXPECT_EQ(m_League.GetSkillUpLvLmt(502), 9);
    }
    EXPECT_NE(ClientLog().find("League: category 122 sub-id 0 record of 148 bytes refused"), std::string::npos);
}

TEST_F(LeagueTest, BaseInformationChangesRaiseTheEventOfTheirIndex)
{
    struct Case {
        uint8_t index;
        int32_t value;
        const char* events;
    } cases[] = {
        {17, 5, "OnRefFreeLand(5)"}, {17, 5, ""},           {15, 99, ""},
        {1, 3, "OnRefMemCnt()"},      {2, 7, "OnRefMoney()"}, {4, 2, "OnRefBuildLs()"},
        {14, 1, "OnRefBuildLs()"},    {10, 1, "OnRefBaseInfo()"}, {19, 1, ""},
        {18, 1, ""},
    };
    // Each message holds one pair of a 1-byte index and a 4-byte value. Sending index 17 with the
    // same value twice raises one event, since nothing changed the second time; index 15 is stored
    // without an event.
    for (const Case& c : cases) {
        std::vector<uint8_t> m = Msg(2, {c.index});
        LgAppend(m, uint32_t(c.value), 4);
        Feed(m);
        EXPECT_EQ(TakeLog(), c.events) << int(c.index);
    }
    EXPECT_EQ(m_League.GetBaseInfo(15), 99);
    EXPECT_EQ(m_League.GetBaseInfo(17), 5);
    // Several pairs in one message; a partial pair at the end is not read.
    Feed(Msg(2, {17, 6, 0, 0, 0, 9, 2, 0, 0, 0, 11, 1}));
    EXPECT_EQ(TakeLog(), "OnRefFreeLand(6) OnRefBaseInfo()");
    // The index 11 came with one byte of its four-byte value, so it was left unread.
    EXPECT_EQ(m_League.GetBaseInfo(11), 0);
}

// Follows one player through joining, becoming leader, state 0, joining again and leaving. The
// steps build on each other: the title needs the position names from the first message, and the
// second flag needs the position set by sub-id 19.
TEST_F(LeagueTest, LeagueStateTakesThePlayerInAndOut)
{
    Feed(FullLeagueInfo("Wolves", 1, "", ""));
    EXPECT_EQ(TakeLog(), "OnPlyLgInfoChg() OnRefBaseInfo() OnRefMemCnt() OnRefBuildLs() OnRefLeagueSkill()");
    EXPECT_TRUE(Part().IsInLeague());
    EXPECT_EQ(g_LeagueChannels, "+7");
    EXPECT_STREQ(m_Npc.GetDesc(), "[Wolves]");
    EXPECT_EQ(Part().GetPosPower(3), 0);  // powers come with the part's set-up and sub-id 8
    // One byte of position and four of power, 0x2A = 42. The power is stored in both the player's
    // part and the league object, so the two must agree.
    Feed(Msg(8, {3, 0x2A, 0, 0, 0}));
    EXPECT_EQ(Part().GetPosPower(3), 42);
    EXPECT_EQ(Obj().Positions[3].Power, 42);
    EXPECT_EQ(TakeLog(), "OnRefPosPower(3)");
    // The leader's title names the position.
    Feed(Msg(19, {0}));
    EXPECT_EQ(Part().GetPosition(), 0);
    // Two 17-byte name fields, "Wolf" and "S". The new name also has to reach the character's
    // title, now with the name of position 0.
    Feed(Msg(1, {'W', 'o', 'l', 'f', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'S', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                 0, 0, 0, 0}));
    EXPECT_EQ(TakeLog(), "OnRefBaseInfo() OnRefTaskLs() OnRefBuildLs()");
    EXPECT_STREQ(m_Npc.GetDesc(), "[Wolf Chief]");
    // State 0 while leader: the second flag, out of the league.
    Feed(Msg(2, {8, 0, 0, 0, 0}));
    EXPECT_EQ(TakeLog(), "OnRefBaseInfo()");
    EXPECT_FALSE(Part().IsInLeague());
    EXPECT_EQ(Part().GetSecondFlag(), 1);
    // Back in, then a server event takes the player out.
    Feed(Msg(2, {8, 1, 0, 0, 0}));
    EXPECT_EQ(TakeLog(), "OnPlyLgInfoChg() OnRefBaseInfo()");
    EXPECT_EQ(Part().GetSecondFlag(), 0);
    Feed(Msg(14, {7, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(TakeLog(), "OnPlyLgInfoChg() OnQuitLgSuc()");
    EXPECT_FALSE(Part().IsInLeague());
    EXPECT_EQ(Part().GetPosition(), -1);
    // State 0 took the leader out without leaving the channel, so joining again adds a second "+7"
    // and the single "-7" comes from the server event.
    EXPECT_EQ(g_LeagueChannels, "+7+7-7");
    EXPECT_STREQ(m_Npc.GetDesc(), "");
}

// With no league object the part still has to clean up what lies outside it, the channel and the
// title, and raises no event.
TEST_F(LeagueTest, LeavingWithoutALeagueObjectStillDropsChannelAndTitle)
{
    g_LeagueUnderTest = nullptr;
    SPlayerLeague part;
    part.Init(0);
    EXPECT_EQ(part.GetLeagueObj(), nullptr);
    m_Npc.SetDesc("[Old]", true);
    part.LeaveLeague();
    EXPECT_EQ(TakeLog(), "");
    EXPECT_EQ(g_LeagueChannels, "-7");
    EXPECT_STREQ(m_Npc.GetDesc(), "");
    // Without a character a title refresh changes nothing.
    g_LeagueTestNpc = nullptr;
    part.RefreshTitle(false);
    part.Reset();
    EXPECT_EQ(part.GetOwner(), -1);
}

// The message carries a 4-byte kind and a 4-byte value. Kind 2 stores the value as the player's
// position without an event, and the kinds after it leave that position alone, as the last check
// shows.
TEST_F(LeagueTest, OwnEventsShowNoticesAndRaiseTheirEvents)
{
    struct Case {
        uint32_t kind;
        int32_t value;
        const char* events;
    } cases[] = {
        {2, 3, ""},
        {3, 0, "OnRespondSuc()"},
        {5, 0, "OnApplyCrtLgSuc()"},
        {6, 0, "OnApplyInLgSuc()"},
        {8, 0, "OnRefBulletin()"},
        {9, 0, "OnRefDeclaration()"},
        {10, 0, "OnModPosNameSuc()"},
        {11, 0, "OnCanUseLeagueFunc()"},
        {13, 0, "OnSetWarLimitSuc()"},
        {14, 0, ""},
        {16, 0, ""},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> m = Msg(14);
        LgAppend(m, c.kind, 4);
        LgAppend(m, uint32_t(c.value), 4);
        Feed(m);
        EXPECT_EQ(TakeLog(), c.events) << c.kind;
    }
    EXPECT_EQ(Part().GetPosition(), 3);
}

TEST_F(LeagueTest, ApplicantsAreRemovedOneByOneOrAllAtOnce)
{
    // Two applicants to join (ids 4 and 5) and one land application (id 9).
    std::vector<uint8_t> in = Msg(29, {1, 2, 2});
    for (uint32_t id : {4u, 5u}) {
        std::vector<uint8_t> e(59, 0);
        LgPut(e, 0, id, 4);
        LgText(e, 4, "Ann", 17);
        LgPut(e, 24, LeagueSunday(10, 0), 4);
        in.insert(in.end(), e.begin(), e.end());
    }
    Feed(in);
    EXPECT_EQ(TakeLog(), "OnRefApplyInLs(1,2)");
    ASSERT_EQ(Obj().ApplyInLs.size(), 2u);
    EXPECT_STREQ(Obj().ApplyInLs[0].Date, "2026-12-13");
    std::vector<uint8_t> land = Msg(30, {0, 0, 1});
    std::vector<uint8_t> e(36, 0);
    LgPut(e, 0, 9, 4);
    // The field at 32 holds 3 and the one at 34 holds 8, yet the text reads "land 8 of 3": the
    // second field is printed first.
    LgPut(e, 32, 3, 2);
    LgPut(e, 34, 8, 2);
    land.insert(land.end(), e.begin(), e.end());
    Feed(land);
    EXPECT_EQ(TakeLog(), "OnRefApplyLandLs(0,0)");
    EXPECT_STREQ(Obj().ApplyLandLs[0].Text, "land 8 of 3");

    Feed(Msg(13, {6, 0, 0, 0, 2}));  // not listed
    Feed(Msg(13, {4, 0, 0, 0, 7}));  // another list
    EXPECT_EQ(TakeLog(), "");
    // Four bytes of id, then the list: 2 for applications to join, 3 for land. Just the matching
    // entry goes, and 5 moves up to index 0.
    Feed(Msg(13, {4, 0, 0, 0, 2}));
    EXPECT_EQ(TakeLog(), "OnReplyApplyInSuc()");
    ASSERT_EQ(Obj().ApplyInLs.size(), 1u);
    EXPECT_EQ(Obj().ApplyInLs[0].Id, 5u);
    // An id of all ones stands for the whole list and raises the clean event instead of the reply
    // event.
    Feed(Msg(13, {0xFF, 0xFF, 0xFF, 0xFF, 3}));
    EXPECT_EQ(TakeLog(), "OnCleanApplyLandSuc()");
    EXPECT_TRUE(Obj().ApplyLandLs.empty());
}

TEST_F(LeagueTest, TasksTakeTheirNamesAndFollowOrderValueAndState)
{
    // A count of 3, then 7 bytes per task: a 2-byte id, one byte and a 4-byte value. The names are
    // not sent but looked up by id in the task table, which knows just 1 and 2.
    Feed(Msg(15, {3, 1, 0, 2, 5, 0, 0, 0, 2, 0, 0, 6, 0, 0, 0, 7, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(TakeLog(), "OnRefTaskLs()");
    ASSERT_EQ(Obj().TaskLs.size(), 3u);
    EXPECT_STREQ(Obj().TaskLs[0].TaskName, "Hunt");
    EXPECT_STREQ(Obj().TaskLs[1].TaskName, "Build");
    EXPECT_STREQ(Obj().TaskLs[2].TaskName, "");  // beyond the table
    EXPECT_EQ(Obj().TaskLs[0].Value, 5);
    // Two task ids whose places are swapped. Both must be listed; otherwise the order stays and no
    // event is raised.
    Feed(Msg(16, {1, 0, 2, 0}));
    EXPECT_EQ(TakeLog(), "OnRefTaskLs()");
    EXPECT_EQ(Obj().TaskLs[0].TaskId, 2);
    Feed(Msg(16, {1, 0, 9, 0}));  // task 9 is not listed
    EXPECT_EQ(TakeLog(), "");
    Feed(Msg(16, {7, 0, 7, 0}));  // the same task twice swaps with itself
    EXPECT_EQ(TakeLog(), "OnRefTaskLs()");
    // Changes go by task id, not by place: task 1 now stands at index 1 after the swap. 0x2C, 0x01
    // is 0x012C = 300.
    Feed(Msg(17, {1, 0, 0x2C, 0x01}));
    Feed(Msg(18, {1, 0, 4}));
    Feed(Msg(18, {9, 0, 4}));
    // Three messages but two events, because task 9 is not listed and its state change is passed
    // over.
    EXPECT_EQ(TakeLog(), "OnRefTaskLs() OnRefTaskLs()");
    EXPECT_EQ(Obj().TaskLs[1].Value17, 300);
    EXPECT_EQ(Obj().TaskLs[1].State, 4);
}

TEST_F(LeagueTest, ListsAreReplacedAndAShortListIsRefused)
{
    // Begins with a 2-byte 3, then 1, 2 and the entry count 2; the event gives them as (1,2,3),
    // with the first field last. Entries are 40 bytes long.
    std::vector<uint8_t> mem = Msg(24, {3, 0, 1, 2, 2});
    for (uint32_t last : {0u, LeagueSunday(8, 0)}) {
        std::vector<uint8_t> e(40, 0);
        LgText(e, 0, "Bob", 17);
        LgPut(e, 17, 300, 2);
        e[19] = 4;
        e[20] = 5;
        // A last time of 0 marks the member as online; any other time is turned into a text.
        LgPut(e, 31, last, 4);
        mem.insert(mem.end(), e.begin(), e.end());
    }
    Feed(mem);
    EXPECT_EQ(TakeLog(), "OnRefMemLs(1,2,3)");
    ASSERT_EQ(Obj().MemLs.size(), 2u);
    EXPECT_EQ(Obj().MemLs[0].Val17, 300);
    EXPECT_EQ(Obj().MemLs[0].Val20, 5);
    EXPECT_TRUE(Obj().MemLs[0].Online);
    EXPECT_STREQ(Obj().MemLs[0].LastOnline, "online");
    EXPECT_FALSE(Obj().MemLs[1].Online);
    // One entry short: refused, the list stays.
    mem.resize(mem.size() - 1);
    Feed(mem);
    EXPECT_EQ(TakeLog(), "");
    EXPECT_EQ(Obj().MemLs.size(), 2u);

    // A 4-byte id, a count of 1 and a 17-byte name. The event passes the id on, not the count.
    Feed(Msg(31, {5, 0, 0, 0, 1, 'C', 'a', 't', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(TakeLog(), "OnOpenApplyLand(5)");
    ASSERT_EQ(Obj().LandAppPlyLs.size(), 1u);
    EXPECT_STREQ(Obj().LandAppPlyLs[0].Name, "Cat");
    std::vector<uint8_t> course = Msg(28, {0, 1, 1});
    std::vector<uint8_t> e(64, 0);
    LgPut(e, 0, LeagueSunday(10, 5), 4);
    LgText(e, 4, "Founded", 60);
    course.insert(course.end(), e.begin(), e.end());
    Feed(course);
    EXPECT_EQ(TakeLog(), "OnRefLgCourse(0,1)");
    EXPECT_STREQ(Obj().CourseLs[0].Time, "2026/12/13 10:5");
    // Leaving must empty the lists, so that nothing of this league remains afterwards.
    m_League.OnExit();
    EXPECT_EQ(TakeLog(), "G.OnExit()");
    EXPECT_TRUE(Obj().MemLs.empty());
    EXPECT_TRUE(Obj().CourseLs.empty());
}

TEST_F(LeagueTest, LastOnlineTextCountsBackFromNow)
{
    // Calendar fields are compared: 20 seconds within one minute is "just now".
    const uint32_t now = LeagueSunday(12, 30) + 30;
    // Each time differs from now in one smaller unit than the case before, and that unit picks the
    // text: 10:30 on the same day gives "2h", 12:25 in the same hour gives "5m".
    struct Case {
        uint32_t last;
        const char* text;
    } cases[] = {
        {0, "online"},
        {now - 400 * 86400u, "long ago"},
        {now - 3 * 86400u, "3d"},
        {now - 2 * 3600u, "2h"},
        {now - 5 * 60u, "5m"},
        {now - 20, "just now"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SLeagueMgr::LastOnlineText(c.last, now), c.text) << c.last;
}

// A notice that fails the word filter is not cut or masked but emptied as a whole, and its event
// is still raised so the display follows.
TEST_F(LeagueTest, NoticesPassTheFilterOrAreCleared)
{
    std::vector<uint8_t> b = Msg(4);
    LgText(b, 2, "Meet at noon", 256);
    Feed(b);
    EXPECT_STREQ(Obj().Bulletin, "Meet at noon");
    std::vector<uint8_t> d = Msg(5);
    LgText(d, 2, "a badword here", 256);
    Feed(d);
    EXPECT_STREQ(Obj().Declaration, "");
    EXPECT_EQ(TakeLog(), "OnRefBulletin() OnRefDeclaration()");
    // A bulletin field cut short is refused.
    b.resize(100);
    Feed(b);
    EXPECT_EQ(TakeLog(), "");
    EXPECT_STREQ(Obj().Bulletin, "Meet at noon");
    // 0xF5, 1 is 0x01F5 = 501, the skill id, followed by its new limit 3; the event carries both.
    Feed(Msg(9, {0xF5, 1, 0, 0, 3, 0, 0, 0}));
    EXPECT_EQ(TakeLog(), "OnSkillUpLvLmt(501,3)");
    Feed(Msg(3, {1, 50, 0, 0, 0, 1, 50, 0, 0, 0, 0, 7, 0, 0, 0, 4, 1, 0, 0, 0}));
    EXPECT_EQ(TakeLog(), "OnRefTax() OnRefBaseInfo()");
    EXPECT_EQ(Obj().Compound[1].Get(COMPOUND_CURRENT), 50);
}

// These sub-ids come with a payload long enough to be mistaken for data, and must neither change
// the league nor raise an event.
TEST_F(LeagueTest, UnusedSubIdsChangeNothing)
{
    Feed(FullLeagueInfo("Wolves", 0, "Hello all", "We hunt"));
    TakeLog();
    for (uint8_t sub : {10, 11, 12, 20, 21, 32, 255})
        Feed(Msg(sub, {1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(TakeLog(), "");
    EXPECT_STREQ(Obj().LeagueName, "Wolves");
    EXPECT_EQ(m_League.GetBaseInfo(LEAGUE_BASE_LEVEL), 3);
}

// War 0 lasts 3600 seconds from 10:30, with the start included and the end not: 10:45 is inside,
// 10:29 is too early and 11:30 already too late. On a day without a war the begin time is 0.
TEST_F(LeagueTest, WarTimesFollowTheServerClock)
{
    const SLeagueCfg* cfg = SGetLeagueCfgObj();
    ASSERT_NE(cfg, nullptr);
    EXPECT_EQ(cfg->GetWarLastTime(), 3600);
    g_LeagueSvrTime = LeagueSunday(10, 45);
    EXPECT_EQ(cfg->GetBeginTimeStamp(0), LeagueSunday(10, 30));
    EXPECT_TRUE(cfg->IsEnterWarTime(0));
    EXPECT_EQ(cfg->GetBeginTimeStamp(1), 0u);  // a Monday war
    EXPECT_FALSE(cfg->IsEnterWarTime(1));
    EXPECT_FALSE(cfg->IsEnterWarTime(3));
    g_LeagueSvrTime = LeagueSunday(11, 30);
    EXPECT_FALSE(cfg->IsEnterWarTime(0));
    g_LeagueSvrTime = LeagueSunday(10, 29);
    EXPECT_FALSE(cfg->IsEnterWarTime(0));
    // Puts the shared clock back, since SetUp leaves it as it finds it.
    g_LeagueSvrTime = 0;
}

}  // namespace
