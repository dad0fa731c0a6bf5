// A skill's hits in a fight of a started world: the damage pre-calculation from the written
// tables with the fighters' own generators, the share of a hit, the hit mask, the cast action's
// hit frame, the selector user functions and the statuses an act shows at its last hit.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "client/logic/combat/combat_mgr.h"
#include "client/logic/combat/combat_unit.h"
#include "client/logic/npc/damage_pre_data.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_cfg.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/npc/skill_hit.h"
#include "client/logic/npc/status.h"
#include "client/logic/player/skill_mgr.h"
#include "client/logic/player/skill_tables.h"
#include "client/logic/player/skill_template.h"
#include "client/logic/world/logic_modules.h"
#include "script/script_env.h"
#include "tests/client/logic/npc/npc_motion_util.h"
#include "tests/client/logic/npc/npc_status_util.h"
#include "tests/client/logic/player/skill_test_util.h"
#include "tests/support/started_world.h"
#include "tools/content/content_writer.h"

namespace {

constexpr int32_t kPhysical = 1;  // skill 1: 100 physical damage, 1000 per mille
constexpr int32_t kHeal = 2;      // skill 2: -50 physical damage
constexpr int32_t kOnlyHit1 = 3;  // skill 3: only hit 1 counts
constexpr int32_t kSelectors = 4; // skill 4: target selection UserFunc[8], damage application UserFunc[7]
// Cast action 1 plays the figures' motion 44, "cast".
constexpr int32_t kCastAction = 1;

// The common values the damage reads: explode and break within 0..1000, explode extra 500
// (0..1000), broken takes 300 per mille, the minimum damage fix 200 per mille.
const std::map<std::string, std::string>& HitCommonVars()
{
    static const std::map<std::string, std::string> vars = {
        {"npc_def_explode_p", "0"},   {"npc_min_explode_p", "0"},        {"npc_max_explode_p", "1000"},
        {"npc_def_break_p", "0"},     {"npc_min_break_p", "0"},          {"npc_max_break_p", "1000"},
        {"npc_def_explode_v", "500"}, {"npc_min_explode_v", "0"},        {"npc_max_explode_v", "1000"},
        {"npc_dmg_rist_p", "300"},    {"npc_min_damage_fix", "200"},     {"npc_hel_damage_explode_p", "0"},
        {"npc_hel_damage_explode_c", "0"}, {"npc_hel_explode_append_p", "0"}, {"npc_dec_dmg_rate", "-1"}};
    return vars;
}

// The ini file's text with the keys' values replaced; every key must be there.
std::string WithIniValues(const std::string& text, const std::map<std::string, std::string>& values)
{
    std::string out;
    size_t replaced = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(at, end - at);
        const size_t eq = line.find('=');
        const auto it = eq == std::string::npos ? values.end() : values.find(line.substr(0, eq));
        if (it != values.end()) {
            line = it->first + "=" + it->second + "\r\n";
            ++replaced;
        }
        out += line;
        at = end;
    }
    EXPECT_EQ(values.size(), replaced) << "keys missing from the common values";
    return out;
}

// Fighters of a fight on the role's map whose figure is the hero's: its cast motion has two hits,
// hit 0 taking half the result, hit 1 all of it.
class SkillHitFightTest : public znvtest::StartedFightTest {
protected:
    void WriteData() override
    {
        const znvtest::TempDir& dir = m_World.Dir();
        std::vector<skilltest::SkillRow> rows;
        for (int id = 1; id <= 10; ++id)
            rows.emplace_back(id);
        for (auto& r : rows)
            r.Set(SKILLT_STYLE, 2).Set(SKILLT_NOTIFY_TRIGGER_FLAG, -1).Set(SKILLT_CASTACION, kCastAction);
        rows[kPhysical - 1].Set(SKILLT_DAMAGE_VAL_0, 100).Set(SKILLT_NPCDAMAGE_PERCENT, 1000);
        rows[kHeal - 1].Set(SKILLT_DAMAGE_VAL_0, -50).Set(SKILLT_NPCDAMAGE_PERCENT, 1000);
        rows[kOnlyHit1 - 1].Set(SKILLT_NOTIFY_TRIGGER_FLAG, 0x2);
        rows[kSelectors - 1].Set(SKILLT_COMBAT_APPLYSEL_FUNC, 7).Set(SKILLT_COMBAT_TARGETSEL_FUNC, 8);
        znvtest::WriteFile(dir / SSkillTemplateSetCreator().GetPath(), skilltest::TemplateText(rows));

        const std::string ini = dir / SNpcCfgCreator().GetPath();
        znvtest::WriteFile(ini, WithIniValues(znvtest::ReadFile(ini), HitCommonVars()));

        // Level 5 rows (row 4): table 0 gives the attacker's explode 5 (a4), table 1 the
        // target's break 600 (t4).
        std::vector<std::vector<std::string>> rows0(5, std::vector<std::string>(10, "0"));
        std::vector<std::vector<std::string>> rows1 = rows0;
        rows0[4][4] = "500000";
        rows1[4][4] = "60000000";
        const SSkillNumericCreator numeric0(0), numeric1(1);
        znvtest::WriteFile(dir / numeric0.GetPath(), skilltest::TableText(numeric0, rows0));
        znvtest::WriteFile(dir / numeric1.GetPath(), skilltest::TableText(numeric1, rows1));

        npctest::MotionBody cast;
        cast.m_Frames = 20;
        cast.m_Flags7 = 0;
        cast.Hit(4, 4).Hit(8, 8);
        cast.m_Hits[0][SSkillHitEntry::OFS_SHARE] = 50;
        cast.m_Hits[1][SSkillHitEntry::OFS_SHARE] = 100;
        npctest::WriteSct(dir.path(), znvcontent::SampleWorld::kCharacter,
                          npctest::FigureFile(2, "body", {npctest::Entry("cast", cast.Bytes(2))}));
        WriteMoreData();
    }
    virtual void WriteMoreData() {}
    void SetUp() override
    {
        znvtest::StartedFightTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        m_Env = SGetClientScriptEnv();
        ASSERT_TRUE(m_Env->DoString("Zenvor.GlobalModiMode(1)"));
        SSkillMgr::ResetCombatScopes();
        m_pFight = BeginFightOnTheRolesMap(znvtest::kGladeMapTemplate);
        ASSERT_NE(m_pFight, nullptr);
    }
    // A level-5 fighter of the hero's figure with the given attack and defence, its generator at
    // seed 1, standing at its initial position around a place inside the fight's map; the fighters
    // take the formation's slots from 3 on.
    SNpc* Fighter(int32_t attack = 200, int32_t defence = 50, int32_t side = 1)
    {
        SNpc* npc = Wolf();
        if (!npc)
            return nullptr;
        npc->SetActAccPercent(NPC_NUM_FIGUREID, 1);
        const SLogicVectorBase place{1000 + 100 * m_Fighters, 1000, 0};
        const int32_t slot = 3 + m_Fighters++;
        if (!m_pFight->RefUnit(side, npc, place, 0, slot) || !npc->GetCombatUnit())
            return nullptr;
        npc->SetPos(place);
        npc->SetCompoundAttr(NPC_CA_ATTACK_BEGIN, COMPOUND_BASE, attack);
        npc->SetCompoundAttr(NPC_CA_DEFENSE_BEGIN, COMPOUND_BASE, defence);
        npc->GetCombatUnit()->ResetSeed(1);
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
    // The seed after `draws` draws from seed 1.
    static int32_t SeedAfter(int draws)
    {
        uint32_t seed = 1;
        for (int i = 0; i < draws; ++i)
            seed = seed * 214013u + 2531011u;
        return static_cast<int32_t>(seed);
    }
    // What the scripts' "LOG" list holds, emptied.
    std::string TakeLog()
    {
        return znvtest::TakeScriptLog(m_Env);
    }

    IScriptEnv* m_Env = nullptr;
    SCombatMgr* m_pFight = nullptr;
    int m_Fighters = 0;
};

TEST_F(SkillHitFightTest, AFightersGeneratorGivesTheKnownFirstDraws)
{
    SNpc* a = Fighter();
    ASSERT_NE(a, nullptr);
    SCombatUnit* unit = a->GetCombatUnit();
    EXPECT_EQ(0, unit->CombatRand(0));
    EXPECT_EQ(1, unit->GetSeed());  // a bound of 0 leaves the state
    EXPECT_EQ(0, unit->CombatRand(100));
    EXPECT_EQ(SeedAfter(1), unit->GetSeed());
    unit->ResetSeed(1);
    EXPECT_EQ(1, unit->CombatRand(1000));
}

TEST_F(SkillHitFightTest, PreCalcDamageGoldenFromTheTablesAndTheSeededRolls)
{
    SNpc* a = Fighter(200, 0);
    SNpc* t = Fighter(0, 50);
    ASSERT_TRUE(a && t);
    SSkill* skill = SkillOf(a, kPhysical);
    ASSERT_NE(skill, nullptr);
    SDamagePreData rec = Record(a, t, 0);
    skill->PreCalcDamage(rec, a->GetIndex());

    // X = 100 + 200 - 50 (not below the 200 per-mille floor) at 1000 per mille: 250. Explode 5,
    // break 600, explode extra 500. The attacker's rolls: 1 of 1000 (< 5: exploded), 563 of 1000
    // (< 600: broken), then 1 of 6. S = 250 * (1000 + 500 - 300) / 1000 = 300;
    // 300 * (97 + 0) / 100 = 291. Other bounds give other figures.
    EXPECT_EQ(250, rec.Get(0));
    EXPECT_EQ(5, rec.GetExplode());
    EXPECT_EQ(600, rec.GetBreak());
    EXPECT_EQ(500, rec.GetExplodeVal());
    EXPECT_EQ(291, rec.GetResult());
    EXPECT_TRUE(rec.IsExploeded());
    EXPECT_TRUE(rec.IsBreaked());
    // Three draws, all from the attacker's generator.
    EXPECT_EQ(SeedAfter(3), a->GetCombatUnit()->GetSeed());
    EXPECT_EQ(1, t->GetCombatUnit()->GetSeed());
}

TEST_F(SkillHitFightTest, PreCalcDamageEdgeCases)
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
        SNpc* a = Fighter(c.attack, 0);
        SNpc* t = Fighter(0, c.defence);
        ASSERT_TRUE(a && t);
        SDamagePreData rec = Record(a, t, 0);
        SkillOf(a, c.skill)->PreCalcDamage(rec, a->GetIndex());
        EXPECT_EQ(c.result, rec.GetResult());
        EXPECT_EQ(c.flags, rec.GetFlags());
    }
}

TEST_F(SkillHitFightTest, PreCalcDamageNeedsFightersAndSkipsOthers)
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
    EXPECT_EQ(SeedAfter(3), a->GetCombatUnit()->GetSeed());

    // An attacker outside a combat unit works nothing out and draws nothing.
    a->SetInCombatUnit(false);
    SDamagePreData rec = Record(a, t, 0);
    SkillOf(a, kPhysical)->PreCalcDamage(rec, a->GetIndex());
    EXPECT_EQ(0, rec.GetResult());
    EXPECT_EQ(SeedAfter(3), a->GetCombatUnit()->GetSeed());
}

TEST_F(SkillHitFightTest, HitShareOfTheResult)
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

TEST_F(SkillHitFightTest, HitMaskAndFighterGateTheHit)
{
    SNpc* a = Fighter();
    SNpc* t = Fighter();
    ASSERT_TRUE(a && t);
    t->SetLife(t->GetLife() - 100);
    SSkill* onlyHit1 = SkillOf(a, kOnlyHit1);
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

TEST_F(SkillHitFightTest, CastActionHitFrameAppliesTheHit)
{
    SNpc* a = Fighter();
    SNpc* t = Fighter();
    ASSERT_TRUE(a && t);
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

TEST_F(SkillHitFightTest, SelectorUserFunctionsDecideTheTargets)
{
    ASSERT_TRUE(m_Env->DoString("LOG = {}\n"
                                "UserFunc = {\n"
                                "  [7] = function(npc, sel, skill, h) LOG[#LOG + 1] = 'apply' .. h end,\n"
                                "  [8] = function(npc, sel, skill) LOG[#LOG + 1] = 'select' end }\n"));
    SNpc* a = Fighter();
    SNpc* t = Fighter();
    ASSERT_TRUE(a && t);
    t->SetLife(t->GetLife() - 100);
    SSkill* skill = SkillOf(a, kSelectors);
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

// Statuses: 1 shows its removal at the act's last hit, 2 at once; both have icons.
class SkillHitStatusTest : public SkillHitFightTest {
protected:
    void WriteMoreData() override
    {
        std::vector<npcstatustest::StatusRow> rows = npcstatustest::StatusRows();
        rows[0].Set(STATUS_ICON, "one").Set(STATUS_DESTROY_EF, 1);
        rows[1].Set(STATUS_ICON, "two");
        const SStatusTemplateSetCreator creator;
        znvtest::WriteFile(m_World.Dir() / creator.GetPath(), npcstatustest::StatusTableText(creator, rows));
    }
    // The fighters' status events shown since the last call, as "Add<slot>" and "Del<slot>".
    std::string TakeShown()
    {
        return znvtest::TakeEvents(m_Seen, "OnStatusEvent.Combat", "");
    }
    size_t m_Seen = 0;
};

TEST_F(SkillHitStatusTest, StatusesOfAnActShowAtItsLastHitAndOtherwiseAtOnce)
{
    SNpc* a = Fighter();
    SNpc* t = Fighter();
    ASSERT_TRUE(a && t);
    SSkill* skill = SkillOf(a, kPhysical);
    ASSERT_NE(skill, nullptr);
    ASSERT_EQ(1, skill->GetLastHitIdx(a->GetIndex()));
    // The target's place in its side's formation, as its fighter holds it.
    const int32_t pos = t->GetCombatUnit()->GetMatrixPos();
    ASSERT_EQ(4, pos);
    const std::string slot = std::to_string(pos);
    SNpcStatusList& statuses = t->GetStatusList();
    TakeShown();

    // Outside an act both show at once, with the fighter's slot.
    const uint32_t kept = statuses.AddStatus(a->GetIndex(), 1, 0, 0, 0, 0, nullptr, 0, 0, -2);
    ASSERT_NE(0u, kept);
    statuses.AddStatus(a->GetIndex(), 2, 0, 0, 0, 0, nullptr, 0, 0, -2);
    EXPECT_EQ("Add" + slot + " Add" + slot, TakeShown());

    SDamagePreDataList& list = a->GetAction().GetDamagePreList();
    list.Reset();
    uint32_t added = 0;
    {
        SCombatActingScope acting(a->GetCombatUnit());
        statuses.RmvStatusByID(kept);
        // Status 2 shows its removal at once even in an act.
        statuses.RmvStatusByTemplateID(2);
        EXPECT_EQ("Del" + slot, TakeShown());
        added = statuses.AddStatus(a->GetIndex(), 2, 0, 0, 0, 0, nullptr, 0, 0, -2);
        ASSERT_NE(0u, added);
        // Put on and taken off within the act: shows neither.
        const uint32_t gone = statuses.AddStatus(a->GetIndex(), 1, 0, 0, 0, 0, nullptr, 0, 0, -2);
        ASSERT_NE(0u, gone);
        statuses.RmvStatusByID(gone);
        for (int32_t h = 0; h < 2; ++h)
            skill->ApplyHit(list, a->GetIndex(), -2, 0, 0, -1, h);
    }
    EXPECT_EQ("", TakeShown());
    // Two entries a record: the character's second record holds the last two.
    ASSERT_EQ(2, list.GetChangeCount());
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(t->GetId(), list.GetChangeAt(i)->m_Npc.GetId());
        EXPECT_EQ(2, list.GetChangeAt(i)->m_StatusCount);
    }

    // The cast shows them at its last hit, not before.
    skill->ApplyHit(list, a->GetIndex(), -2, 0, 0, -1, 0);
    EXPECT_EQ("", TakeShown());
    skill->ApplyHit(list, a->GetIndex(), -2, 0, 0, -1, 1);
    EXPECT_EQ("Del" + slot + " Add" + slot, TakeShown());
    EXPECT_NE(nullptr, statuses.FindStatus(added));
    EXPECT_EQ(nullptr, statuses.FindStatus(kept));
}

}  // namespace
