// Combat state and combat effects: damage, protection from death, one death per death, deaths
// timed by the attacker's cast, group ids, split results, expiry, the cast animation's
// damage triggers and missiles' hit effects.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/core/client_graphic.h"
#include "client/logic/npc/npc_anicfg.h"
#include "client/logic/npc/npc_combat_ef.h"
#include "client/logic/npc/npc_missle_link.h"
#include "client/logic/npc/npc_pools.h"
#include "client/logic/player/missle_template.h"
#include "system/time.h"
#include "tests/client/core/recording_graphic.h"
#include "tests/client/logic/npc/npc_status_util.h"
#include "tests/client/logic/player/skill_test_util.h"
#include "tests/support/npc_link_bases.h"
#include "tests/support/test_logic_links.h"

namespace {

// This is also the number of skill rows written below, so a higher id would need more rows.
constexpr int32_t kCastSkill = 5;
constexpr int32_t kPointSkill = 4;

// Puts its own small skill table under the status fixture and fixes the clock. The tests reach the
// combat code either through CombatDamage on the victim or by handing results straight to the
// attacker's SNpcCombatEFHelper.
class NpcCombatTest : public npcstatustest::StatusFixture {
protected:
    void RegisterMoreCfgs() override
    {
        // The base tables are registered first and the skill table is added to them.
        npcstatustest::StatusFixture::RegisterMoreCfgs();
        std::vector<skilltest::SkillRow> rows;
        for (int id = 1; id <= kCastSkill; ++id)
            rows.emplace_back(id);
        // Action 0 gives the skill a cast motion, so a cast of it can open a group for its results
        // to wait in.
        rows[kCastSkill - 1].Set(SKILLT_CASTACION, 0);
        rows[0].Set(SKILLT_CASTACION, 40);  // no cast motion
        rows[kPointSkill - 1].Set(SKILLT_CASTACION, 0);
        rows[kPointSkill - 1].Set(SKILLT_STYLE, SKILL_STYLE_POS);
        const std::string path = m_Dir / "skilltemplate.txt";
        znvtest::WriteFile(path, skilltest::TemplateText(rows));
        // The creator is a member because the manager is handed its address and the table must
        // last as long as the test.
        m_Skills.SetFilePath(path.c_str());
        ASSERT_TRUE(m_Mgr->RegisterCfg("SkillTemplate", &m_Skills, 0));
    }
    void SetUp() override
    {
        // Group expiry is measured on this clock, so it has to stand still unless a test advances
        // it.
        SSetTestMilliSecondes(1000);
        npcstatustest::StatusFixture::SetUp();
    }
    void TearDown() override
    {
        npcstatustest::StatusFixture::TearDown();
        SClearTestMilliSecondes();
    }
    SNpc* Fighter()
    {
        SNpc* npc = SGetLiveNpc(Spawn());
        // Only recorded, as the function returns a value; callers assert the pointer before they
        // use it.
        EXPECT_NE(npc, nullptr);
        // Casts and hurts need a map region and ground under the character.
        if (npc) {
            npc->SetRegionIndex(0);
            npc->SetPosCheck(1);
        }
        return npc;
    }
    // A kind-0, source-0 result of the cast skill for the target.
    static SNpcCombatResultDesc Damage(SNpc* target, int32_t hit, int32_t amount, int32_t split)
    {
        // Kind and source are left at their defaults. The hit says which frame the result waits
        // for, and a split of 0 leaves the amount whole.
        SNpcCombatResultDesc r;
        r.m_HitIndex = hit;
        r.m_TargetId = static_cast<uint32_t>(target->GetId());
        r.m_SkillId = kCastSkill;
        r.m_Amount = amount;
        r.m_Split = split;
        return r;
    }

    SSkillTemplateSetCreator m_Skills;
};

TEST_F(NpcCombatTest, NoDeathCounterKeepsTheCharacterAliveWithoutKillEvents)
{
    SNpc* attacker = Fighter();
    SNpc* victim = Fighter();
    ASSERT_TRUE(attacker && victim);
    ASSERT_NE(0u, attacker->AddStatusTo(victim, 9, 0, 0, -2, 0, 0));
    TakeLog();
    victim->SetNoDeathCounter(1);
    // The damage is 50 more than the victim has. The counter stops its life at 1, and as there is
    // no death, status 9 has nothing to log.
    victim->CombatDamage(attacker->GetIndex(), victim->GetLife() + 50, 0, 0, 1, 0, 0, -1);
    EXPECT_TRUE(victim->IsAlive());
    EXPECT_EQ(0, victim->GetCombatDead());
    EXPECT_EQ(1, victim->GetLife());
    EXPECT_NE(NPCDO_DEATH, victim->GetDoing());
    EXPECT_EQ("", TakeLog());
}

TEST_F(NpcCombatTest, TwoLethalHitsGiveOneDeath)
{
    SNpc* attacker = Fighter();
    SNpc* victim = Fighter();
    ASSERT_TRUE(attacker && victim);
    ASSERT_NE(0u, attacker->AddStatusTo(victim, 9, 0, 0, -2, 0, 0));
    TakeLog();
    // Taken once before the first hit, so the second call deals the same amount to a character
    // that is already dead.
    const int32_t lethal = victim->GetLife() + 10;
    victim->CombatDamage(attacker->GetIndex(), lethal, 0, 0, 1, 0, 0, -1);
    victim->CombatDamage(attacker->GetIndex(), lethal, 0, 0, 1, 0, 0, -1);
    // One entry for two lethal hits: the second neither runs the death action's events again nor
    // raises the dead counter.
    EXPECT_EQ("DeathIn9", TakeLog());
    EXPECT_EQ(1, victim->GetCombatDead());
    EXPECT_EQ(NPCDO_DEATH, victim->GetDoing());
    EXPECT_EQ(static_cast<uint32_t>(attacker->GetId()), victim->GetKillerId());
    EXPECT_EQ(0, victim->GetLife());
    // The status that goes with death has ended.
    EXPECT_FALSE(victim->GetStatusList().HasStatusByTpltID(9));
}

TEST_F(NpcCombatTest, CastingAttackersVictimDiesAtTheCastsHit)
{
    SNpc* attacker = Fighter();
    SNpc* victim = Fighter();
    ASSERT_TRUE(attacker && victim);
    SNpcCombatEFHelper& ef = attacker->GetCombatEF();
    // With -2 in place of a point the cast only follows the caster's facing.
    attacker->GetAction().DoCmd(NPCDO_SKILL, kCastSkill, -2, 0, 0);
    ASSERT_TRUE(attacker->IsCasting());
    // The cast opened its group.
    const uint32_t group = ef.GetCurGroup();
    ASSERT_NE(0u, group);
    // The last argument names the hit the death belongs to. The life drops to 0 at once, but while
    // the attacker is casting, the death itself is held back until that hit is reported.
    victim->CombatDamage(attacker->GetIndex(), victim->GetLife() + 10, 0, 0, 0, 0, 0, 2);
    EXPECT_EQ(0, victim->GetLife());
    EXPECT_NE(NPCDO_DEATH, victim->GetDoing());
    // Hit 1 comes before the awaited hit 2, so the victim must still be standing after it.
    ef.OnHitFrame(group, 1, victim->GetId());
    EXPECT_NE(NPCDO_DEATH, victim->GetDoing());
    ef.OnHitFrame(group, 2, victim->GetId());
    EXPECT_EQ(NPCDO_DEATH, victim->GetDoing());
    EXPECT_EQ(2, ef.GetCurLastHit());
}

TEST_F(NpcCombatTest, BroadcastDeadFlagRunsTheDeathAndItsClearingTheRevive)
{
    SNpc* npc = Fighter();
    ASSERT_NE(npc, nullptr);
    // Setting the flag does more than mark the character: it takes the life to 0, and clearing it
    // brings the character back.
    npc->SetBroadcastFlag(0x400, true);
    EXPECT_TRUE(npc->IsDead());
    EXPECT_EQ(0, npc->GetLife());
    npc->SetBroadcastFlag(0x400, false);
    EXPECT_TRUE(npc->IsAlive());
}

TEST_F(NpcCombatTest, GroupIdsWrapToOneAndSkipZero)
{
    // 0 means no group, so the count goes 65533, 65534, 1 and never gives 0. An id also has to fit
    // the low 16 bits of the value the animation triggers carry.
    EXPECT_EQ(1u, SNpcCombatEFHelper::NextGroupId(0));
    EXPECT_EQ(65534u, SNpcCombatEFHelper::NextGroupId(65533));
    EXPECT_EQ(1u, SNpcCombatEFHelper::NextGroupId(65534));
    SNpc* npc = Fighter();
    ASSERT_NE(npc, nullptr);
    npc->GetCombatEF().SetGroupCounter(65534);
    EXPECT_EQ(1u, npc->GetCombatEF().BeginCast(kCastSkill));
    // Skill 1 has no cast motion, so no hit frame could ever release its results. It gets no
    // group, and the one opened before stays current.
    EXPECT_EQ(0u, npc->GetCombatEF().BeginCast(1));
    EXPECT_EQ(1u, npc->GetCombatEF().GetCurGroup());
}

TEST_F(NpcCombatTest, SplitAmountGivesEveryHitAtLeastOne)
{
    SNpc* attacker = Fighter();
    SNpc* victim = Fighter();
    ASSERT_TRUE(attacker && victim);
    SNpcCombatEFHelper& ef = attacker->GetCombatEF();
    const uint32_t group = ef.BeginCast(kCastSkill);
    // 2 split over 3 hits would be 0 each and is raised to 1, so hits 1, 2 and 3 get 1 each. The
    // negative amount from hit 5 on gives -1 to hits 5, 6 and 7 in the same way.
    ASSERT_TRUE(ef.AddCombatResult(Damage(victim, 1, 2, 3)));
    ASSERT_TRUE(ef.AddCombatResult(Damage(victim, 5, -2, 3)));
    const auto& results = ef.GetGroups().at(group).m_Results;
    std::vector<int32_t> amounts;
    // Each pending result is written as hit * 100 + amount: 1 at hit 1 is 101, and -1 at hit 5 is
    // 499. The comparison also relies on the hits being kept in rising order.
    for (const auto& h : results) {
        for (const SCombatInfoDesc* r : h.second.m_Pending)
            amounts.push_back(h.first * 100 + r->m_Amount);
    }
    EXPECT_EQ((std::vector<int32_t>{101, 201, 301, 499, 599, 699}), amounts);
    const int32_t life = victim->GetLife();
    // A report of hit 2 also releases hit 1, so 2 points land together, while hit 3 and the later
    // ones keep waiting.
    ef.OnHitFrame(group, 2, victim->GetId());
    EXPECT_EQ(life - 2, victim->GetLife());
    // The hit frame has passed for this target: a later result of hit 2 lands at once.
    ASSERT_TRUE(ef.AddCombatResult(Damage(victim, 2, 1, 0)));
    EXPECT_EQ(life - 3, victim->GetLife());
}

// A cast whose hit frame never came (its action never played): after 10 s without a hit report
// its results land rather than being lost.
TEST_F(NpcCombatTest, IdleGroupEndsAfterTenSecondsAndItsResultsLand)
{
    SNpc* attacker = Fighter();
    SNpc* victim = Fighter();
    ASSERT_TRUE(attacker && victim);
    SNpcCombatEFHelper& ef = attacker->GetCombatEF();
    ef.BeginCast(kCastSkill);
    const int32_t life = victim->GetLife();
    // Nothing in this test reports a hit, so only the timeout can release this result.
    ASSERT_TRUE(ef.AddCombatResult(Damage(victim, 0, 5, 0)));
    // Exactly 10000 ms is not yet too long; the group ends at the first Tick after that.
    SAdvanceTestMilliSecondes(10000);
    ef.Tick();
    EXPECT_EQ(1u, ef.GetGroups().size());
    SAdvanceTestMilliSecondes(1);
    // The time has run out but nothing has landed: the clock alone changes nothing, and it takes a
    // Tick to end the group.
    EXPECT_EQ(life, victim->GetLife());
    EXPECT_TRUE(ef.HasPending());
    ef.Tick();
    EXPECT_TRUE(ef.GetGroups().empty());
    EXPECT_EQ(0u, ef.GetCurGroup());
    EXPECT_EQ(life - 5, victim->GetLife());
    EXPECT_FALSE(ef.HasPending());
}

TEST_F(NpcCombatTest, ResultsWithoutTheirCastLandAtOnce)
{
    SNpc* attacker = Fighter();
    SNpc* victim = Fighter();
    ASSERT_TRUE(attacker && victim);
    SNpcCombatEFHelper& ef = attacker->GetCombatEF();
    const int32_t life = victim->GetLife();
    // There was no BeginCast, so there is no group to wait in, and the 7 points are taken inside
    // the call.
    ASSERT_TRUE(ef.AddCombatResult(Damage(victim, 1, 7, 0)));
    EXPECT_EQ(life - 7, victim->GetLife());

    SNpcCombatResultDesc odd;
    odd.m_TargetId = static_cast<uint32_t>(victim->GetId());
    odd.m_Kind = 3;
    odd.m_Source = 1;
    // Of two results that differ only in their code, 0x75 leaves the victim's action alone and
    // 0x13 sends it into the hurt action.
    odd.m_Code = 0x75;
    ASSERT_TRUE(ef.AddCombatResult(odd));
    EXPECT_NE(NPCDO_HURT, victim->GetDoing());
    odd.m_Code = 0x13;
    ASSERT_TRUE(ef.AddCombatResult(odd));
    EXPECT_EQ(NPCDO_HURT, victim->GetDoing());
    // The top four bits of the command's fourth parameter are read: 0x30000000 gives 3. The mask
    // is needed because shifting a negative value right can fill in sign bits.
    EXPECT_EQ(3, (victim->GetAction().GetCurCmd().m_Param[3] >> 28) & 0xF);
}

// Keeps every callback trigger record the facade is handed, with its node.
class TriggerGraphic : public unittest::RecordingGraphic {
public:
    using unittest::RecordingGraphic::RecordingGraphic;
    void SetTriggerProperty(int32_t node, int32_t kind, const void* desc) override
    {
        // The base still records the call, so its own log stays complete.
        unittest::RecordingGraphic::SetTriggerProperty(node, kind, desc);
        // The kind decides which structure the untyped pointer leads to. The bytes are copied
        // because the caller's structure need not outlive the call.
        if (kind == 8) {
            SSkillKeyFrameTriggerDesc k;
            std::memcpy(&k, desc, sizeof k);
            m_KeyFrames.push_back(k);
        }
        if (kind != 1)
            return;
        SCallBackTriggerDesc d;
        std::memcpy(&d, desc, sizeof d);
        // Nodes and triggers are added in pairs, so the same position in both lists belongs to one
        // call.
        m_Nodes.push_back(node);
        m_Triggers.push_back(d);
    }
    // The damage triggers (mode 1), or the damage-end triggers (mode 4).
    std::vector<SCallBackTriggerDesc> OfMode(int32_t mode) const
    {
        // Copies are returned in the order of registration, so a test can keep them while more
        // triggers arrive.
        std::vector<SCallBackTriggerDesc> out;
        for (const SCallBackTriggerDesc& d : m_Triggers)
            if (d.nMode == mode)
                out.push_back(d);
        return out;
    }

    std::vector<int32_t> m_Nodes;
    std::vector<SCallBackTriggerDesc> m_Triggers;
    std::vector<SSkillKeyFrameTriggerDesc> m_KeyFrames;
};

// Casts with models on a recording facade: the cast motion of kCastSkill (action 0) is 43.
class NpcCastTimingTest : public NpcCombatTest {
protected:
    void RegisterMoreCfgs() override
    {
        NpcCombatTest::RegisterMoreCfgs();
        // The names carry their number so that a trigger shows which motion it was set for: motion
        // 43 must come out as ani43.
        std::string names = "name\r\n0\r\n";
        for (int i = 0; i < 80; ++i)
            names += "ani" + std::to_string(i) + "\r\n";
        znvtest::WriteFile(m_Dir / "aniname.txt", names);
        znvtest::WriteFile(m_Dir / "anigroup.txt", "action_group_name\r\n0\r\n");
        // The creator takes the directory as a prefix, hence the slash at the end.
        m_AniCreator = std::make_unique<SNpcAniCfgCreator>((m_Dir.path() + "/").c_str());
        ASSERT_TRUE(m_Mgr->RegisterCfg("Anicfgs", m_AniCreator.get(), 0));
    }
    void SetUp() override
    {
        NpcCombatTest::SetUp();
        SSetClientGraphic(&m_Graphic);
    }
    void TearDown() override
    {
        // The characters are taken down while the recording facade is still set, and only then is
        // the global pointer to this fixture's member cleared.
        NpcCombatTest::TearDown();
        SSetClientGraphic(nullptr);
    }
    SNpc* ModelFighter()
    {
        SNpc* npc = Fighter();
        if (npc) {
            // Triggers are set on the node of a model, so both fighters get a mesh, even if an
            // empty one.
            EXPECT_TRUE(npc->GetRepresent().GetMesh().Create(0, nullptr, 0));
        }
        return npc;
    }
    // What the engine does when the animation reaches the hit of a damage trigger.
    static void Reach(const SCallBackTriggerDesc& d, int32_t reached)
    {
        // The callback gets the hit reached, the hit the trigger was made for and the target's id,
        // the last two read back from the trigger itself.
        const int32_t words[3] = {reached, d.nValues[2], d.nExtra};
        d.pfnCallback(1, d.nUser, words, 0);
    }
    // The attacker casts kCastSkill and hits the victim for 7 at hit 1; the trigger it leaves.
    SCallBackTriggerDesc CastAndHit(SNpc* attacker, SNpc* victim)
    {
        // The cast has to come before the damage. It opens the group, and only a result with the
        // same skill and an open group waits and leaves a trigger.
        attacker->GetAction().DoCmd(NPCDO_SKILL, kCastSkill, -2, 0, 0);
        EXPECT_TRUE(attacker->IsCasting());
        victim->CombatDamage(attacker->GetIndex(), 7, 0, 0, 0, 0, kCastSkill, 1);
        const std::vector<SCallBackTriggerDesc> hits = m_Graphic.OfMode(1);
        // Exactly one damage trigger may exist so far, so this helper works once in each test.
        EXPECT_EQ(1u, hits.size());
        // If there is no trigger, an empty one is returned, and the tests' checks for a null
        // callback stop before calling it.
        return hits.empty() ? SCallBackTriggerDesc{} : hits.back();
    }

    // The log is declared before the facade because the facade is built with a reference to it.
    unittest::CallLog m_Calls;
    TriggerGraphic m_Graphic{m_Calls};
    std::unique_ptr<SNpcAniCfgCreator> m_AniCreator;
};

TEST_F(NpcCastTimingTest, CastOpensAGroupWhoseResultLandsAtItsHitFrame)
{
    SNpc* attacker = ModelFighter();
    SNpc* victim = ModelFighter();
    ASSERT_TRUE(attacker && victim);
    SNpcCombatEFHelper& ef = attacker->GetCombatEF();
    const int32_t life = victim->GetLife();
    const SCallBackTriggerDesc hit = CastAndHit(attacker, victim);
    const uint32_t group = ef.GetCurGroup();
    ASSERT_NE(0u, group);
    EXPECT_EQ(kCastSkill, ef.GetCurSkill());
    // The group is in the low 16 bits and the attacker's index above them: group 1 of index 3
    // gives 0x30001. The callbacks have only this value to find their owner by.
    const uintptr_t cookie = group | static_cast<uintptr_t>(attacker->GetIndex()) << 16;

    // The damage-end trigger of the cast motion, then the hit's damage trigger.
    const std::vector<SCallBackTriggerDesc> ends = m_Graphic.OfMode(4);
    ASSERT_EQ(1u, ends.size());
    EXPECT_STREQ("ani43", ends[0].szTrigger);
    EXPECT_EQ(cookie, ends[0].nUser);
    ASSERT_NE(nullptr, ends[0].pfnEndCallback);
    EXPECT_STREQ("ani43", hit.szTrigger);
    EXPECT_EQ(cookie, hit.nUser);
    EXPECT_EQ(victim->GetId(), hit.nExtra);
    EXPECT_EQ(victim->GetRepresent().GetNodeId(), hit.nValues[0]);
    EXPECT_EQ(1, hit.nValues[2]);
    // The trigger hangs on the attacker's node, as its animation sets the time, while nValues[0]
    // names the victim's node.
    EXPECT_EQ(attacker->GetRepresent().GetNodeId(), m_Graphic.m_Nodes.back());
    ASSERT_NE(nullptr, hit.pfnCallback);

    // Not before its frame: an earlier hit leaves it waiting.
    EXPECT_EQ(life, victim->GetLife());
    // Hit 0 comes before the awaited hit 1, so the result has to stay pending.
    ef.OnHitFrame(group, 0, victim->GetId());
    EXPECT_EQ(life, victim->GetLife());
    Reach(hit, 1);
    EXPECT_EQ(life - 7, victim->GetLife());
    EXPECT_EQ(1, ef.GetCurLastHit());
    // A second answer finds nothing left; the end trigger only looks at its owner.
    Reach(hit, 1);
    ends[0].pfnEndCallback(1, ends[0].nUser, nullptr, 0);
    EXPECT_EQ(life - 7, victim->GetLife());

    // Damage without the cast's skill does not wait.
    victim->CombatDamage(attacker->GetIndex(), 3, 0, 0, 0, 0, 0, 2);
    EXPECT_EQ(life - 10, victim->GetLife());
}

TEST_F(NpcCastTimingTest, CastMotionsKeyFramesShowTheirEffectsWhileTheCasterLives)
{
    SNpc* attacker = ModelFighter();
    SNpc* victim = ModelFighter();
    ASSERT_TRUE(attacker && victim);
    CastAndHit(attacker, victim);
    const uintptr_t cookie = attacker->GetCombatEF().GetCurGroup() | static_cast<uintptr_t>(attacker->GetIndex()) << 16;
    ASSERT_EQ(1u, m_Graphic.m_KeyFrames.size());
    const SSkillKeyFrameTriggerDesc& keys = m_Graphic.m_KeyFrames[0];
    EXPECT_STREQ("ani43", keys.szAction);
    EXPECT_EQ(cookie, keys.nUser);
    ASSERT_NE(nullptr, keys.pfnKeyFrame);
    const uint32_t hit = 0;
    EXPECT_EQ(1, keys.pfnKeyFrame(4, keys.nUser, &hit, 1));
    // A key frame of a caster whose slot holds no live character shows nothing.
    const uintptr_t gone = (cookie & 0xFFFF) | static_cast<uintptr_t>(NPC_POOL_ELEMENTS - 1) << 16;
    EXPECT_EQ(0, keys.pfnKeyFrame(4, gone, &hit, 1));
}

TEST_F(NpcCastTimingTest, PointCastHandsItsPointToTheMotionsCallbackTrigger)
{
    SNpc* caster = ModelFighter();
    ASSERT_TRUE(caster);
    // The skill is put in the caster's list first, and the check below makes sure the cast starts
    // from a known skill.
    caster->GetSkillList().AddSkill(kPointSkill, 0, 1);
    ASSERT_NE(nullptr, caster->GetSkillList().FindSkill(kPointSkill));
    caster->GetAction().DoCmd(NPCDO_SKILL, kPointSkill, 500, 600, 30);
    ASSERT_TRUE(caster->IsCasting());
    const std::vector<SCallBackTriggerDesc> point = m_Graphic.OfMode(512);
    ASSERT_EQ(1u, point.size());
    EXPECT_STREQ("ani43", point[0].szTrigger);
    EXPECT_EQ(500, point[0].nValues[0]);
    EXPECT_EQ(600, point[0].nValues[1]);
    EXPECT_EQ(30, point[0].nValues[2]);
    // There is nothing to call back: this trigger only carries the point's three coordinates.
    EXPECT_EQ(nullptr, point[0].pfnCallback);

    // A facing-only cast of a point-style skill, and a cast of another style, have no point.
    caster->GetAction().DoCmd(NPCDO_SKILL, kPointSkill, -2, 0, 0);
    caster->GetSkillList().AddSkill(kCastSkill, 0, 1);
    caster->GetAction().DoCmd(NPCDO_SKILL, kCastSkill, 500, 600, 30);
    // Still only the trigger of the first cast. The second had the right style but no point, the
    // third a point but not the style.
    EXPECT_EQ(1u, m_Graphic.OfMode(512).size());
}

TEST_F(NpcCastTimingTest, ExpiredGroupLandsItsResultsAndItsLateHitAddsNothing)
{
    SNpc* attacker = ModelFighter();
    SNpc* victim = ModelFighter();
    ASSERT_TRUE(attacker && victim);
    SNpcCombatEFHelper& ef = attacker->GetCombatEF();
    const int32_t life = victim->GetLife();
    const SCallBackTriggerDesc hit = CastAndHit(attacker, victim);
    ASSERT_NE(nullptr, hit.pfnCallback);
    // One millisecond over the limit, so the Tick ends the group and its 7 points land without a
    // hit frame.
    SAdvanceTestMilliSecondes(10001);
    ef.Tick();
    EXPECT_TRUE(ef.GetGroups().empty());
    EXPECT_EQ(life - 7, victim->GetLife());
    // The trigger may still fire after its group has ended. It finds no group under its id, so the
    // damage isn't taken twice.
    Reach(hit, 1);
    EXPECT_EQ(life - 7, victim->GetLife());
}

TEST_F(NpcCastTimingTest, OwnerGoneBeforeItsTriggersFireIsSafe)
{
    SNpc* attacker = ModelFighter();
    SNpc* victim = ModelFighter();
    ASSERT_TRUE(attacker && victim);
    const int32_t life = victim->GetLife();
    const SCallBackTriggerDesc hit = CastAndHit(attacker, victim);
    ASSERT_NE(nullptr, hit.pfnCallback);
    const std::vector<SCallBackTriggerDesc> ends = m_Graphic.OfMode(4);
    ASSERT_EQ(1u, ends.size());
    // The waiting result goes with its owner and does not land: the victim's life stays as it was,
    // even when both triggers fire afterwards.
    m_Set.Destroy(attacker->GetIndex());
    Reach(hit, 1);
    ends[0].pfnEndCallback(1, ends[0].nUser, nullptr, 0);
    EXPECT_EQ(life, victim->GetLife());
}

// Missile 77 is of template 1; whether it is near the ground is set by the test.
class CombatMissleLink : public znvtest::NpcMissleLinkBase {
public:
    // Any other id has no template, which is the case the unknown missile 78 tests.
    int32_t GetTemplateId(uint32_t id) override { return id == 77 ? 1 : -1; }
    bool IsNearGround(uint32_t id) override { return id == 77 && m_Ground; }
    bool m_Ground = false;
};

// Adds one missile template with a different name for each of its effects, so the recorded name
// alone tells which one was chosen. The facade records the calls, and the link answers for the
// missile.
class NpcCombatMissleTest : public NpcCombatTest {
protected:
    void RegisterMoreCfgs() override
    {
        NpcCombatTest::RegisterMoreCfgs();
        // All columns start as 0 and only the ones the test needs are filled in.
        std::vector<std::string> row(MISSLET_COLUMN_COUNT, "0");
        row[MISSLET_ID] = "1";
        row[MISSLET_DESC] = "bolt";
        row[MISSLET_EF_3] = "bolt_hit";
        row[MISSLET_EF_4] = "bolt_air";
        row[MISSLET_EF_5] = "bolt_ground";
        const std::string path = m_Dir / "missletemplate.txt";
        znvtest::WriteFile(path, skilltest::TableText(m_MissleCreator, {row}));
        m_MissleCreator.SetFilePath(path.c_str());
        ASSERT_TRUE(m_Mgr->RegisterCfg("MissleTemplate", &m_MissleCreator, 0));
    }
    void SetUp() override
    {
        NpcCombatTest::SetUp();
        SSetClientGraphic(&m_Graphic);
        znvtest::TestLinks().pNpcMissle = &m_Link;
    }
    void TearDown() override
    {
        // The link and the facade are members of this fixture, so both global pointers are cleared
        // before it goes away, the facade only after the characters are gone.
        znvtest::TestLinks().pNpcMissle = nullptr;
        NpcCombatTest::TearDown();
        SSetClientGraphic(nullptr);
    }
    std::vector<std::string> Effects() const
    {
        std::vector<std::string> out;
        // rfind with position 0 can only match at the very start, so this keeps the entries that
        // begin with the call's name.
        for (const std::string& c : m_Calls)
            if (c.rfind("PlayEffect(", 0) == 0)
                out.push_back(c);
        return out;
    }

    SMissleTemplateSetCreator m_MissleCreator;
    CombatMissleLink m_Link;
    unittest::CallLog m_Calls;
    unittest::RecordingGraphic m_Graphic{m_Calls};
};

TEST_F(NpcCombatMissleTest, MissileHitEffectComesFromItsTemplateByTheTarget)
{
    // A missile's hurt results play its template's effect at the attacker: the hit effect on a
    // character, on a scene object the blocked effect near the ground or in the air. An unknown
    // missile and a result of another kind play nothing of the missile.
    struct Case {
        const char* m_Name;
        uint32_t m_Missle;
        int32_t m_Kind;
        int32_t m_Type;
        bool m_Ground;
        const char* m_Effect;
    };
    // The first case is near the ground on purpose: for a character this must make no difference.
    // A null effect means that no effect at all may be played.
    const Case cases[] = {
        {"character", 77, 5, NPC_TYPE_NORMAL, true, "PlayEffect(bolt_hit)"},
        {"object in the air", 77, 5, NPC_TYPE_SCENEOBJ, false, "PlayEffect(bolt_air)"},
        {"object near the ground", 77, 5, NPC_TYPE_SCENEOBJ, true, "PlayEffect(bolt_ground)"},
        {"unknown missile", 78, 5, NPC_TYPE_NORMAL, false, nullptr},
        {"combat info", 77, 1, NPC_TYPE_NORMAL, false, nullptr},
    };
    SNpc* attacker = Fighter();
    SNpc* victim = Fighter();
    ASSERT_TRUE(attacker && victim);
    // The effect plays on the attacker's model.
    ASSERT_TRUE(attacker->GetRepresent().GetMesh().Create(0, nullptr, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_Name);
        // One victim serves all cases, so its type and the ground answer are set and the log is
        // emptied each time round.
        victim->SetType(c.m_Type);
        m_Link.m_Ground = c.m_Ground;
        m_Calls.clear();
        SNpcCombatResultDesc r;
        r.m_TargetId = static_cast<uint32_t>(victim->GetId());
        r.m_Kind = c.m_Kind;
        r.m_Source = 2;
        // For a result of source 2 this field holds the missile's id and not a skill's. No cast is
        // open, so the result is applied inside AddCombatResult and the log can be read right
        // after it.
        r.m_SkillId = static_cast<int32_t>(c.m_Missle);
        ASSERT_TRUE(attacker->GetCombatEF().AddCombatResult(r));
        const std::vector<std::string> effects = Effects();
        if (c.m_Effect)
            EXPECT_EQ(std::vector<std::string>{c.m_Effect}, effects);
        else
            EXPECT_TRUE(effects.empty());
    }
}


}  // namespace
