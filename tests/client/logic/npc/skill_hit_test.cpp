// A skill's hits in turn combat: the damage pre-calculation from the fixture tables with a
// seeded fighter generator, the share of a hit, the hit mask, the cast action's hit frame and
// the knock-up facing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/logic_math.h"
#include "client/logic/npc/damage_pre_data.h"
#include "client/logic/npc/npc_anicfg.h"
#include "client/logic/npc/npc_cfg.h"
#include "client/logic/npc/npc_figure.h"
#include "client/logic/npc/npc_motion.h"
#include "client/logic/npc/skill_combat_link.h"
#include "client/logic/npc/skill_hit.h"
#include "client/logic/npc/npc_upper_hooks.h"
#include "client/logic/player/skill_link.h"
#include "client/logic/player/skill_mgr.h"
#include "client/logic/player/skill_tables.h"
#include "tests/client/logic/npc/npc_motion_util.h"
#include "tests/client/logic/npc/npc_status_util.h"
#include "tests/client/logic/npc/npc_test_util.h"
#include "tests/support/test_logic_links.h"

namespace {

// The fighters' generator: s = s * 214013 + 2531011, r = (s >> 16) & 0x7FFF, a draw below n is
// r * n / 32768 in 64 bits; a bound of 0 draws nothing. Every draw is logged with its bound.
class SeededCombat : public znvtest::SkillCombatLinkBase {
public:
    explicit SeededCombat(int32_t seed) : m_Seed(static_cast<uint32_t>(seed)) {}
    int32_t Rand(int32_t n)
    {
        if (n == 0)
            return 0;
        m_Seed = m_Seed * 214013u + 2531011u;
        m_LastR = static_cast<int32_t>((m_Seed >> 16) & 0x7FFF);
        return static_cast<int32_t>(int64_t{m_LastR} * n / 32768);
    }
    int32_t CombatRand(int32_t npc, int32_t n) override
    {
        m_Draws.push_back(n);
        m_Drawers.push_back(npc);
        return Rand(n);
    }
    uint32_t m_Seed;
    int32_t m_LastR = 0;
    std::vector<int32_t> m_Draws;
    std::vector<int32_t> m_Drawers;
};

// Common values: explode and break within 0..1000, explode extra 500 (0..1000), broken takes
// 300 per mille, the minimum damage fix 200 per mille.
std::string HitCommonVars()
{
    return "[NpcCommonVar]\r\nnpc_def_explode_p=0\r\nnpc_min_explode_p=0\r\nnpc_max_explode_p=1000\r\n"
           "npc_def_break_p=0\r\nnpc_min_break_p=0\r\nnpc_max_break_p=1000\r\nnpc_def_explode_v=500\r\n"
           "npc_min_explode_v=0\r\nnpc_max_explode_v=1000\r\nnpc_dmg_rist_p=300\r\nnpc_min_damage_fix=200\r\n"
           "npc_hel_damage_explode_p=0\r\nnpc_hel_damage_explode_c=0\r\nnpc_hel_explode_append_p=0\r\n"
           "npc_dec_dmg_rate=-1\r\n";
}

constexpr int32_t kPhysical = 1;  // skill 1: 100 physical damage, 1000 per mille, cast action 0
constexpr int32_t kHeal = 2;      // skill 2: -50 physical damage
constexpr int32_t kCastMotion = 43;

class SkillHitTest : public npctest::NpcFixture {
protected:
    SkillHitTest()
        : m_Ani((m_Dir.path() + "/settings/npc/res/").c_str()),
          m_Motions((m_Dir.path() + "/settings/npc/").c_str()),
          m_Numeric0(0), m_Numeric1(1), m_Combat(1)
    {
    }
    std::vector<skilltest::SkillRow> SkillRows() override
    {
        std::vector<skilltest::SkillRow> rows;
        for (int id = 1; id <= 10; ++id)
            rows.emplace_back(id);
        for (auto& r : rows)
            r.Set(SKILLT_STYLE, 2).Set(SKILLT_NOTIFY_TRIGGER_FLAG, -1).Set(SKILLT_CASTACION, 0);
        rows[kPhysical - 1].Set(SKILLT_DAMAGE_VAL_0, 100).Set(SKILLT_NPCDAMAGE_PERCENT, 1000);
        rows[kHeal - 1].Set(SKILLT_DAMAGE_VAL_0, -50).Set(SKILLT_NPCDAMAGE_PERCENT, 1000);
        rows[3 - 1].Set(SKILLT_NOTIFY_TRIGGER_FLAG, 0x2);  // only hit 1 counts
        rows[4 - 1].Set(SKILLT_COMBAT_APPLYSEL_FUNC, 7).Set(SKILLT_COMBAT_TARGETSEL_FUNC, 8);
        return rows;
    }
    void RegisterMoreCfgs() override
    {
        static SLogicMath math;
        if (!math.IsReady()) {
            ASSERT_TRUE(math.Init(65535, 65536, 65536));
        }
        g_pMathUtility = &math;

        const std::string ini = m_Dir / "npccfg.ini";
        znvtest::WriteFile(ini, HitCommonVars());
        m_Common.SetFilePath(ini.c_str());
        ASSERT_TRUE(m_Mgr->RegisterCfg("NpcCfg", &m_Common, 0));

        // Level 5 rows (row 4): table 0 gives the attacker's explode 5 (a4), table 1 the
        // target's break 600 (t4).
        std::vector<std::vector<std::string>> rows0(5, std::vector<std::string>(10, "0"));
        std::vector<std::vector<std::string>> rows1 = rows0;
        rows0[4][4] = "500000";
        rows1[4][4] = "60000000";
        const std::string n0 = m_Dir / "numeric_0.txt";
        const std::string n1 = m_Dir / "numeric_1.txt";
        znvtest::WriteFile(n0, skilltest::TableText(m_Numeric0, rows0));
        znvtest::WriteFile(n1, skilltest::TableText(m_Numeric1, rows1));
        m_Numeric0.SetFilePath(n0.c_str());
        m_Numeric1.SetFilePath(n1.c_str());
        ASSERT_TRUE(m_Mgr->RegisterCfg("SkillNumeric_0", &m_Numeric0, 0));
        ASSERT_TRUE(m_Mgr->RegisterCfg("SkillNumeric_1", &m_Numeric1, 0));

        // Figure 1 casts with motion 43: hit 0 takes half the result, hit 1 all of it.
        npctest::WriteAniTables(m_Dir.path());
        npctest::WriteFigures(m_Dir.path(), {"wolf"});
        m_Figures.SetFilePath((m_Dir.path() + "/settings/npc/npcfigures.txt").c_str());
        ASSERT_TRUE(m_Mgr->RegisterCfg("NpcFigure", &m_Figures, 0));
        npctest::MotionBody cast;
        cast.m_Frames = 20;
        cast.m_Flags7 = 0;
        cast.Hit(4, 4).Hit(8, 8);
        cast.m_Hits[0][SSkillHitEntry::OFS_SHARE] = 50;
        cast.m_Hits[1][SSkillHitEntry::OFS_SHARE] = 100;
        npctest::WriteSct(m_Dir.path(), "wolf",
                          npctest::FigureFile(2, "body", {npctest::Entry("act" + std::to_string(kCastMotion),
                                                                         cast.Bytes(2))}));
        ASSERT_TRUE(m_Mgr->RegisterCfg("Anicfgs", &m_Ani, 0));
        ASSERT_TRUE(m_Mgr->RegisterCfg("MotionCfg", &m_Motions, 0));
    }
    void SetUp() override
    {
        npctest::NpcFixture::SetUp();
        SSkillMgr::ResetCombatScopes();
        znvtest::TestLinks().pSkillCombat = &m_Combat;
    }
    void TearDown() override
    {
        znvtest::TestLinks().pSkillCombat = nullptr;
        npctest::NpcFixture::TearDown();
        g_pMathUtility = nullptr;
    }
    // A level-5 fighter of figure 1 on map 0 with the given attack, defence and life.
    SNpc* Fighter(int32_t attack = 200, int32_t defence = 50)
    {
        SNpc* npc = SGetLiveNpc(Spawn());
        if (!npc)
            return nullptr;
        npc->SetActAccPercent(NPC_NUM_FIGUREID, 1);
        npc->SetInCombatUnit(true, npc->GetIndex());
        npc->SetCompoundAttr(NPC_CA_ATTACK_BEGIN, COMPOUND_BASE, attack);
        npc->SetCompoundAttr(NPC_CA_DEFENSE_BEGIN, COMPOUND_BASE, defence);
        return npc;
    }
    SDamagePreData Record(SNpc* attacker, SNpc* target, int32_t result)
    {
        SDamagePreData d;
        d.SetTarget(SNpcHandle(target->GetId(), target->GetIndex()));
        d.SetLauncherIndex(attacker->GetIndex());
        d.SetResult(result);
        return d;
    }
    SSkill* SkillOf(SNpc* npc, int32_t id)
    {
        npc->GetSkillList().NewSkill(id, SKILL_STATE_USABLE);
        return npc->GetSkillList().FindSkill(id);
    }

    SNpcCfgCreator m_Common;
    SNpcAniCfgCreator m_Ani;
    SNpcMotionSetCreator m_Motions;
    SNpcFigureSetCreator m_Figures;
    SSkillNumericCreator m_Numeric0;
    SSkillNumericCreator m_Numeric1;
    SeededCombat m_Combat;
};

TEST(SkillHitGenerator, SeedOneGivesTheKnownFirstDraws)
{
    SeededCombat a(1);
    EXPECT_EQ(0, a.Rand(0));
    EXPECT_EQ(1u, a.m_Seed);  // a bound of 0 leaves the state
    EXPECT_EQ(0, a.Rand(100));
    EXPECT_EQ(41, a.m_LastR);
    EXPECT_EQ(214013u + 2531011u, a.m_Seed);
    SeededCombat b(1);
    EXPECT_EQ(1, b.Rand(1000));
}

TEST_F(SkillHitTest, PreCalcDamageGoldenFromTheTablesAndTheSeededRolls)
{
    SNpc* a = Fighter(200, 0);
    SNpc* t = Fighter(0, 50);
    ASSERT_TRUE(a && t);
    SSkill* skill = SkillOf(a, kPhysical);
    ASSERT_NE(skill, nullptr);
    SDamagePreData rec = Record(a, t, 0);
    skill->PreCalcDamage(rec, a->GetIndex());

    // X = 100 + 200 - 50 (not below the 200 per-mille floor) at 1000 per mille: 250. Explode 5,
    // break 600, explode extra 500. Rolls 1 (< 5: exploded), 563 (< 600: broken), then
    // CombatRand(6) = 1. S = 250 * (1000 + 500 - 300) / 1000 = 300; 300 * (97 + 0) / 100 = 291.
    EXPECT_EQ(250, rec.Get(0));
    EXPECT_EQ(5, rec.GetExplode());
    EXPECT_EQ(600, rec.GetBreak());
    EXPECT_EQ(500, rec.GetExplodeVal());
    EXPECT_EQ(291, rec.GetResult());
    EXPECT_TRUE(rec.IsExploeded());
    EXPECT_TRUE(rec.IsBreaked());
    EXPECT_EQ((std::vector<int32_t>{1000, 1000, 6}), m_Combat.m_Draws);
    EXPECT_EQ((std::vector<int32_t>{a->GetIndex(), a->GetIndex(), a->GetIndex()}), m_Combat.m_Drawers);
}

TEST_F(SkillHitTest, PreCalcDamageEdgeCases)
{
    struct Case {
        const char* name;
        int32_t skill;
        int32_t attack;
        int32_t defence;
        int32_t result;
        uint32_t flags;
    };
    // Defence 280 leaves 20, below 300 * 200 / 1000: 300 * 300 * 200 * 800 / (280 * 10^6) = 51,
    // then 51 * 1200 / 1000 = 61 and 61 * 97 / 100 = 59. A heal (-50 + 200 attack) ignores the
    // defence, takes its explode from the heal keys (0), is never broken, and whatever its total
    // above -100 it ends at -1.
    const Case cases[] = {
        {"floor", kPhysical, 200, 280, 59, 3},
        {"heal", kHeal, 200, 50, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Combat = SeededCombat(1);
        SNpc* a = Fighter(c.attack, 0);
        SNpc* t = Fighter(0, c.defence);
        ASSERT_TRUE(a && t);
        SDamagePreData rec = Record(a, t, 0);
        SkillOf(a, c.skill)->PreCalcDamage(rec, a->GetIndex());
        EXPECT_EQ(c.result, rec.GetResult());
        EXPECT_EQ(c.flags, rec.GetFlags());
    }
}

TEST_F(SkillHitTest, PreCalcDamageNeedsFightersAndSkipsOthers)
{
    SNpc* a = Fighter();
    SNpc* t = Fighter();
    SNpc* outside = Fighter();
    ASSERT_TRUE(a && t && outside);
    outside->SetInCombatUnit(false);
    SDamagePreDataList& list = a->GetAction().GetDamagePreList();
    list.Reset();
    ASSERT_TRUE(list.Add(Record(a, t, 0)));
    ASSERT_TRUE(list.Add(Record(a, outside, 0)));
    SkillOf(a, kPhysical)->PreCalcDamageAll(list, a->GetIndex());
    EXPECT_GT(list.GetAt(0)->GetResult(), 0);
    EXPECT_EQ(0, list.GetAt(1)->GetResult());
    EXPECT_EQ(3u, m_Combat.m_Draws.size());

    // An attacker outside a combat unit works nothing out and draws nothing.
    a->SetInCombatUnit(false);
    SDamagePreData rec = Record(a, t, 0);
    SkillOf(a, kPhysical)->PreCalcDamage(rec, a->GetIndex());
    EXPECT_EQ(0, rec.GetResult());
    EXPECT_EQ(3u, m_Combat.m_Draws.size());
}

TEST_F(SkillHitTest, HitShareOfTheResult)
{
    // Hit 0 takes 50 percent: 10 gives 5; a small positive result still gives 1, a small
    // negative one -1. Hit 1 takes all of it.
    struct Case {
        int32_t hit;
        int32_t result;
        int32_t change;
    };
    const Case cases[] = {{0, 10, -5}, {0, 1, -1}, {0, -1, 1}, {1, 10, -10}, {1, 0, 0}};
    SNpc* a = Fighter();
    ASSERT_NE(a, nullptr);
    SSkill* skill = SkillOf(a, kPhysical);
    ASSERT_NE(skill, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hit * 1000 + c.result);
        SNpc* t = Fighter();
        ASSERT_NE(t, nullptr);
        t->SetLife(t->GetLife() - 20);
        const int32_t before = t->GetLife();
        SDamagePreDataList& list = a->GetAction().GetDamagePreList();
        list.Reset();
        ASSERT_TRUE(list.Add(Record(a, t, c.result)));
        skill->ApplyHit(list, a->GetIndex(), -2, 0, 0, -1, c.hit);
        EXPECT_EQ(before + c.change, t->GetLife());
        EXPECT_EQ(1, list.GetAt(0)->GetDamaged());
    }
}

TEST_F(SkillHitTest, HitMaskAndFighterGateTheHit)
{
    SNpc* a = Fighter();
    SNpc* t = Fighter();
    ASSERT_TRUE(a && t);
    t->SetLife(t->GetLife() - 100);
    SSkill* onlyHit1 = SkillOf(a, 3);
    ASSERT_NE(onlyHit1, nullptr);
    SDamagePreDataList& list = a->GetAction().GetDamagePreList();
    list.Reset();
    ASSERT_TRUE(list.Add(Record(a, t, 4)));
    const int32_t life = t->GetLife();
    onlyHit1->ApplyHit(list, a->GetIndex(), -2, 0, 0, -1, 0);
    EXPECT_EQ(life, t->GetLife());
    EXPECT_EQ(0, list.GetAt(0)->GetDamaged());
    onlyHit1->ApplyHit(list, a->GetIndex(), -2, 0, 0, -1, -1);
    EXPECT_EQ(life, t->GetLife());
    // Hits above 31 are not masked; without a hit entry the whole result lands.
    onlyHit1->ApplyHit(list, a->GetIndex(), -2, 0, 0, -1, 40);
    EXPECT_EQ(life - 4, t->GetLife());
    // Outside a combat unit nothing happens.
    a->SetInCombatUnit(false);
    onlyHit1->ApplyHit(list, a->GetIndex(), -2, 0, 0, -1, 1);
    EXPECT_EQ(life - 4, t->GetLife());
}

TEST_F(SkillHitTest, CastActionHitFrameAppliesTheHit)
{
    SNpc* a = Fighter();
    SNpc* t = Fighter();
    ASSERT_TRUE(a && t);
    a->SetRegionIndex(0);
    a->SetPosCheck(1);
    t->SetLife(t->GetLife() - 100);
    ASSERT_NE(SkillOf(a, kPhysical), nullptr);
    a->GetAction().DoCmd(NPCDO_SKILL, kPhysical, -2, 0, 0);
    ASSERT_TRUE(a->IsCasting());
    SDamagePreDataList& list = a->GetAction().GetDamagePreList();
    list.Reset();
    ASSERT_TRUE(list.Add(Record(a, t, 6)));
    const int32_t life = t->GetLife();
    // The damage shows when the cast's animation reaches the same hit.
    SNpcCombatEFHelper& ef = a->GetCombatEF();
    a->GetAction().OnMotionHit(0);
    EXPECT_EQ(life, t->GetLife());
    ef.OnHitFrame(ef.GetCurGroup(), 0, t->GetId());
    EXPECT_EQ(life - 3, t->GetLife());
    a->GetAction().OnMotionHit(1);
    ef.OnHitFrame(ef.GetCurGroup(), 1, t->GetId());
    EXPECT_EQ(life - 9, t->GetLife());
}

TEST_F(SkillHitTest, SelectorUserFunctionsDecideTheTargets)
{
    ASSERT_TRUE(m_Env->DoString("UserFunc = {\n"
                                "  [7] = function(npc, sel, skill, h) LOG[#LOG + 1] = 'apply' .. h end,\n"
                                "  [8] = function(npc, sel, skill) LOG[#LOG + 1] = 'select' end }\n"));
    SNpc* a = Fighter();
    SNpc* t = Fighter();
    ASSERT_TRUE(a && t);
    t->SetLife(t->GetLife() - 100);
    TakeLog();
    SSkill* skill = SkillOf(a, 4);
    ASSERT_NE(skill, nullptr);
    SDamagePreDataList& list = a->GetAction().GetDamagePreList();
    list.Reset();
    skill->SelectTargets(list, a->GetIndex(), {-1, -1, -1}, 0, 0, 0);
    EXPECT_EQ("select", TakeLog());
    ASSERT_TRUE(list.Add(Record(a, t, 8)));
    const int32_t life = t->GetLife();
    // The apply function selected nothing: no record takes damage.
    skill->ApplyHit(list, a->GetIndex(), -2, 0, 0, -1, 1);
    EXPECT_EQ("apply1", TakeLog());
    EXPECT_EQ(life, t->GetLife());
    EXPECT_EQ(0, list.GetAt(0)->GetDamaged());
}

TEST(SkillHitFaceDir, KnockUpFacing)
{
    static SLogicMath math;
    if (!math.IsReady()) {
        ASSERT_TRUE(math.Init(65535, 65536, 65536));
    }
    SLogicMath* before = g_pMathUtility;
    g_pMathUtility = &math;
    const SLogicVectorBase o{0, 0, 0};
    struct Case {
        int32_t current;
        SLogicVectorBase to;
        int32_t mode;
        bool keep;
        int32_t face;
    };
    const int32_t up = math.RotByZAxis(0, 500);
    const Case cases[] = {
        {100, {0, 500, 0}, 1, true, 100},      // kept
        {100, {0, 500, 0}, 2, false, 100},     // mode 2 keeps
        {100, {0, 0, 0}, 1, false, 100},       // no direction
        {0, {0, 500, 0}, 1, false, up},        // within a quarter turn
        {0, {-500, 100, 0}, 1, false, 16384},  // beyond: a quarter turn towards it
        {0, {-500, -100, 0}, 1, false, 49152}, // the other way round
        {0, {0, 500, 0}, 0, false, up},        // mode 0 takes the angle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        EXPECT_EQ(c.face, SSkillCalcFaceDir(c.current, o, c.to, c.mode, c.keep));
    }
    g_pMathUtility = before;
}

TEST(SkillHitEntry, ReadsTheCombatFieldsByOffsetAndRefusesShortFrames)
{
    std::vector<uint8_t> bytes(566, 0);
    auto put = [&bytes](size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    };
    put(SSkillHitEntry::OFS_TARGET_FUNC, 77);  // an odd offset
    bytes[SSkillHitEntry::OFS_TARGET_FUNC_ON] = 1;
    bytes[SSkillHitEntry::OFS_SHARE] = 40;
    put(SSkillHitEntry::OFS_ACT_VALUES + 4 * 6, -3);
    SSkillHitEntry e;
    ASSERT_TRUE(e.Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(77, e.m_TargetFunc);
    EXPECT_EQ(1, e.m_TargetFuncOn);
    EXPECT_EQ(40, e.m_Share);
    EXPECT_EQ(-3, e.m_ActValues[6]);
    SSkillHitEntry shortOne;
    EXPECT_FALSE(shortOne.Read(bytes.data(), SSkillHitEntry::END - 1));
    EXPECT_EQ(100, shortOne.m_Share);
}

// The fighters' character for the act in progress, and their formation slot 4.
SNpc* g_HitActingNpc = nullptr;

// Every cast motion has the fixture's two hits.
struct TwoHitCastLink : znvtest::SkillNpcLinkBase {
    SNpc* GetNpc(int32_t npc) override { return SGetLiveNpc(npc); }
    SNpcSkillList* GetSkillList(int32_t npc) override
    {
        SNpc* n = SGetLiveNpc(npc);
        return n ? &n->GetSkillList() : nullptr;
    }
    bool GetCastMotion(int32_t, int32_t, int32_t& hits, int32_t& frames) override
    {
        hits = 2;
        frames = 20;
        return true;
    }
};

// Statuses: 1 shows its removal at the act's last hit, 2 at once; both have icons.
class SkillHitStatusTest : public SkillHitTest {
protected:
    void RegisterMoreCfgs() override
    {
        SkillHitTest::RegisterMoreCfgs();
        std::vector<npcstatustest::StatusRow> rows = npcstatustest::StatusRows();
        rows[0].Set(STATUS_ICON, "one").Set(STATUS_DESTROY_EF, 1);
        rows[1].Set(STATUS_ICON, "two");
        const std::string path = m_Dir / "status.txt";
        znvtest::WriteFile(path, npcstatustest::StatusTableText(m_StatusCreator, rows));
        m_StatusCreator.SetFilePath(path.c_str());
        ASSERT_TRUE(m_Mgr->RegisterCfg("NpcStatus", &m_StatusCreator, 0));
    }
    void SetUp() override
    {
        SkillHitTest::SetUp();
        g_HitActingNpc = nullptr;
        SNpcUpperHooks hooks;
        hooks.CombatUnitNpc = [](SCombatUnit*) { return g_HitActingNpc; };
        hooks.CombatUnitMatrixPos = [](SCombatUnit*) { return 4; };
        m_NpcUpperHooks = hooks;
        znvtest::TestLinks().pNpcHooks = &m_NpcUpperHooks;
        znvtest::TestLinks().pSkillNpc = &m_Link;
        ASSERT_TRUE(m_Env->DoString(
            "local function rec(name) return function(s, pos, npc) LOG[#LOG + 1] = name .. pos end end\n"
            "OnStatusEvent = { CombatAdd = rec('Add'), CombatDel = rec('Del') }"));
        TakeLog();
    }
    void TearDown() override
    {
        znvtest::TestLinks().pSkillNpc = nullptr;
        znvtest::TestLinks().pNpcHooks = nullptr;
        SkillHitTest::TearDown();
    }

    SStatusTemplateSetCreator m_StatusCreator;
    TwoHitCastLink m_Link;
    SNpcUpperHooks m_NpcUpperHooks;
};

TEST_F(SkillHitStatusTest, StatusesOfAnActShowAtItsLastHitAndOtherwiseAtOnce)
{
    SNpc* a = Fighter();
    SNpc* t = Fighter();
    ASSERT_TRUE(a && t);
    SSkill* skill = SkillOf(a, kPhysical);
    ASSERT_NE(skill, nullptr);
    ASSERT_EQ(1, skill->GetLastHitIdx(a->GetIndex()));
    alignas(8) char unit[8] = {};
    SCombatUnit* u = reinterpret_cast<SCombatUnit*>(unit);
    const SLogicVectorBase pos = t->GetPos();
    t->EnterCombatUnit(u);
    m_Maps.AddNpc(0, t->GetIndex(), pos);
    SNpcStatusList& statuses = t->GetStatusList();
    TakeLog();

    // Outside an act both show at once, with the fighter's slot.
    const uint32_t kept = statuses.AddStatus(a->GetIndex(), 1, 0, 0, 0, 0, nullptr, 0, 0, -2);
    ASSERT_NE(0u, kept);
    statuses.AddStatus(a->GetIndex(), 2, 0, 0, 0, 0, nullptr, 0, 0, -2);
    EXPECT_EQ("Add4 Add4", TakeLog());

    SDamagePreDataList& list = a->GetAction().GetDamagePreList();
    list.Reset();
    g_HitActingNpc = a;
    uint32_t added = 0;
    {
        SCombatActingScope acting(u);
        statuses.RmvStatusByID(kept);
        // Status 2 shows its removal at once even in an act.
        statuses.RmvStatusByTemplateID(2);
        EXPECT_EQ("Del4", TakeLog());
        added = statuses.AddStatus(a->GetIndex(), 2, 0, 0, 0, 0, nullptr, 0, 0, -2);
        ASSERT_NE(0u, added);
        // Put on and taken off within the act: shows neither.
        const uint32_t gone = statuses.AddStatus(a->GetIndex(), 1, 0, 0, 0, 0, nullptr, 0, 0, -2);
        ASSERT_NE(0u, gone);
        statuses.RmvStatusByID(gone);
        for (int32_t h = 0; h < 2; ++h)
            skill->ApplyHit(list, a->GetIndex(), -2, 0, 0, -1, h);
    }
    g_HitActingNpc = nullptr;
    EXPECT_EQ("", TakeLog());
    // Two entries a record: the character's second record holds the last two.
    ASSERT_EQ(2, list.GetChangeCount());
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(t->GetId(), list.GetChangeAt(i)->m_Npc.GetId());
        EXPECT_EQ(2, list.GetChangeAt(i)->m_StatusCount);
    }

    // The cast shows them at its last hit, not before.
    skill->ApplyHit(list, a->GetIndex(), -2, 0, 0, -1, 0);
    EXPECT_EQ("", TakeLog());
    skill->ApplyHit(list, a->GetIndex(), -2, 0, 0, -1, 1);
    EXPECT_EQ("Del4 Add4", TakeLog());
    EXPECT_NE(nullptr, statuses.FindStatus(added));
    EXPECT_EQ(nullptr, statuses.FindStatus(kept));
}

}  // namespace
