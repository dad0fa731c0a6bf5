// A character's combat state beyond damage and death: combat life changes, targeting rules, the
// nearest-character search, summons, the after-death reset, casts for scripts and the boss
// report. What a fighter adds is tested in a fight of a started world (tests/client/logic/world).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "client/logic/player/skill_link.h"
#include "system/time.h"
#include "tests/client/logic/npc/npc_status_util.h"
#include "tests/support/test_logic_links.h"

namespace {

// Templates() appends the boss row after the default ones, so this id depends on how many default
// rows come before it.
constexpr int32_t kBossTemplate = 6;
constexpr int32_t kSavedSkill = 3;
constexpr int32_t kSelfSkill = 4;

// Every valid map is one region holding all its characters and has template 10 + its index;
// boss reports are recorded.
class SearchMapLink : public npctest::FakeMapLink {
public:
    // Map 0 gives 10 and map 1 gives 11; an index that is no valid map gives 0.
    int32_t GetTemplateId(int32_t mapIndex) override { return IsValidMap(mapIndex) ? 10 + mapIndex : 0; }
    // The position and the radius are ignored, so any distance limit a search shows comes from the
    // searching code and not from this link.
    void GetNearNpcs(int32_t mapIndex, const SLogicVectorBase&, int32_t, std::vector<int32_t>& out) override
    {
        out.clear();
        // Only indexes 0 to 1023 are scanned; a character in a higher slot would never be offered
        // to a search.
        for (int32_t i = 0; i < 1024; ++i) {
            const SNpc* npc = SGetLiveNpc(i);
            // The asking character is in the list too, which is how a search with the self
            // relation can return it. Moving a character to map 1 takes it out of the list for map
            // 0.
            if (npc && npc->GetMapIndex() == mapIndex)
                out.push_back(i);
        }
    }
    // Reports are kept in the order they come, repeats included, so a boss reported twice would
    // show as two entries.
    void OnBossDead(int32_t mapIndex, int32_t npcIndex) override { m_Bosses.emplace_back(mapIndex, npcIndex); }
    std::vector<std::pair<int32_t, int32_t>> m_Bosses;
};

// The skills reach the real characters for their cast targets.
struct CharacterSkillLink : znvtest::SkillNpcLinkBase {
    // Each answer goes through SGetLiveNpc, so an index without a live character gives null here
    // and the origin or direction 0 below.
    SNpc* GetNpc(int32_t npc) override { return SGetLiveNpc(npc); }
    SNpcSkillList* GetSkillList(int32_t npc) override
    {
        SNpc* n = SGetLiveNpc(npc);
        return n ? &n->GetSkillList() : nullptr;
    }
    SLogicVectorBase GetPos(int32_t npc) override
    {
        const SNpc* n = SGetLiveNpc(npc);
        return n ? n->GetPos() : SLogicVectorBase{0, 0, 0};
    }
    int32_t GetDir(int32_t npc) override
    {
        const SNpc* n = SGetLiveNpc(npc);
        return n ? n->GetDir() : 0;
    }
    // Being alive counts as being on a map; the character's real map index is not looked at.
    bool HasMap(int32_t npc) override { return SGetLiveNpc(npc) != nullptr; }
};

// Runs the status fixture with a fixed clock, a map link that offers every character of a map, and
// a skill link that reads the live characters. The templates and skill rows are extended so that a
// boss, a saved skill and a self skill exist.
class NpcCombatStateTest : public npcstatustest::StatusFixture {
protected:
    void SetUp() override
    {
        // The clock is fixed before the base SetUp, so whatever reads the time while the fixture
        // is built already sees 1000.
        SSetTestMilliSecondes(1000);
        npcstatustest::StatusFixture::SetUp();
        // Both links are set after the base SetUp, so these are the ones in force when the test
        // body starts.
        znvtest::TestLinks().pNpcMap = &m_Search;
        znvtest::TestLinks().pSkillNpc = &m_SkillLink;
    }
    void TearDown() override
    {
        // The link object is a member of this fixture, so the global pointer to it must be cleared
        // before the fixture goes away.
        znvtest::TestLinks().pSkillNpc = nullptr;
        npcstatustest::StatusFixture::TearDown();
        // The clock is released last, so the base teardown still runs on test time.
        SClearTestMilliSecondes();
    }
    std::vector<npctest::TemplateRow> Templates() override
    {
        std::vector<npctest::TemplateRow> rows = npctest::DefaultTemplates();
        // Ids count from 1, so rows[2] is template 3 and the boss differs from the usual monster
        // only in the two columns set below. std::vector allows pushing a copy of its own element
        // even when it has to reallocate.
        rows.push_back(rows[2]);
        rows.back().Set(NPCTA_NAME, "Boss").Set(NPCTA_FUNCTION, 0x100);
        return rows;
    }
    std::vector<skilltest::SkillRow> SkillRows() override
    {
        std::vector<skilltest::SkillRow> rows = npctest::NpcFixture::SkillRows();
        // A skill's row is at its id minus 1: skill 3 is rows[2] and skill 4 is rows[3].
        rows[kSavedSkill - 1].Set(SKILLT_SAVE, 1);
        rows[kSelfSkill - 1].Set(SKILLT_STYLE, SKILL_STYLE_SELF);
        return rows;
    }
    // A monster of template 3 at (x, y) on map 0, with a region and ground under it.
    SNpc* At(int32_t x, int32_t y, int32_t templateId = 3)
    {
        const int32_t index = m_Set.CreateOnMap(templateId, 5, 0, x, y, 0, false, 0, false, nullptr, 0, 0, 0, 0);
        SNpc* npc = SGetLiveNpc(index);
        // ASSERT_NE can't be used in a function that returns a value, so a failure is only
        // recorded here and each caller has to assert the pointer itself.
        EXPECT_NE(npc, nullptr);
        if (npc) {
            npc->SetRegionIndex(0);
            npc->SetPosCheck(1);
        }
        return npc;
    }
    // Percent changes are measured against this limit and not against the current life, so the
    // expected values are built from it.
    int32_t Limit(const SNpc* npc) const { return npc->GetCompoundAttrVal(NPC_CA_LIFEUPLIMIT); }

    SearchMapLink m_Search;
    CharacterSkillLink m_SkillLink;
};

TEST_F(NpcCombatStateTest, CombatLifeChangesByValueAndPercent)
{
    SNpc* attacker = At(100, 200);
    SNpc* victim = At(150, 200);
    ASSERT_TRUE(attacker && victim);
    const int32_t full = victim->GetLife();
    // The test takes 22 points and twice a tenth of the limit, and the victim must outlive all of
    // it. With life and limit both 100 the life goes 90, 85, 75, 68, 58.
    ASSERT_GT(full, 40);
    // Negative values take life.
    victim->CombatModLifeV(-10, attacker, 0, 1, 0);
    EXPECT_EQ(full - 10, victim->GetLife());
    // Kind 2 ignores the usual rules but still lands.
    victim->CombatModLifeV(-5, nullptr, 0, 1, 2);
    EXPECT_EQ(full - 15, victim->GetLife());
    // Percent 0 does nothing; 10 percent of the limit is taken.
    victim->CombatModLifeP(0, attacker, 0, 1, 0);
    EXPECT_EQ(full - 15, victim->GetLife());
    victim->CombatModLifeP(-10, attacker, 0, 1, 0);
    // Integer division drops the remainder: a limit of 105 would lose 10.
    const int32_t afterPercent = full - 15 - Limit(victim) / 10;
    EXPECT_EQ(afterPercent, victim->GetLife());
    // The script forms: kind 1 a value, 2 a percent, others nothing.
    victim->ComModLife(3, -7);
    EXPECT_EQ(afterPercent, victim->GetLife());
    victim->ComModLife(1, -7);
    EXPECT_EQ(afterPercent - 7, victim->GetLife());
    victim->ComModLife(2, -10);
    EXPECT_EQ(afterPercent - 7 - Limit(victim) / 10, victim->GetLife());
}

TEST_F(NpcCombatStateTest, LethalCombatLifeChangeKillsOnce)
{
    SNpc* attacker = At(100, 200);
    SNpc* victim = At(150, 200);
    ASSERT_TRUE(attacker && victim);
    // Status 9 is what writes DeathIn9 to the log when its bearer dies, so the log counts the
    // deaths.
    ASSERT_NE(0u, attacker->AddStatusTo(victim, 9, 0, 0, -2, 0, 0));
    // Drops what adding the status has logged, leaving only the death for the comparison below.
    TakeLog();
    // Each call reads the life again, so the second one also asks for 5 more than is left, this
    // time on a character already dying.
    victim->CombatModLifeV(-(victim->GetLife() + 5), attacker, 0, 1, 0);
    victim->CombatModLifeV(-(victim->GetLife() + 5), attacker, 0, 1, 0);
    EXPECT_EQ("DeathIn9", TakeLog());
    EXPECT_EQ(NPCDO_DEATH, victim->GetDoing());
    // A kill from inside the death action does nothing more.
    victim->KillSelf(attacker);
    EXPECT_EQ(NPCDO_DEATH, victim->GetDoing());
    // The killer index is still -1, so neither the life change nor the later KillSelf has entered
    // the attacker.
    EXPECT_EQ(-1, victim->GetKillerIndex());
}

TEST_F(NpcCombatStateTest, TargetingFollowsRelationsAndFlags)
{
    SNpc* me = At(100, 200);
    SNpc* other = At(150, 200);
    ASSERT_TRUE(me && other);
    // Each row is a mask of relations with the expected answer for the character itself and for an
    // unowned other one. Bit 0x1 accepts the first, 0x2 the second and 0x3 both; 0x4, 0x8, 0x10
    // and an empty mask accept neither.
    struct Case {
        int32_t m_Rules;
        bool m_Self;
        bool m_Other;
    } cases[] = {
        {0x1, true, false}, {0x2, false, true}, {0x4, false, false}, {0x8, false, false},
        {0x10, false, false}, {0x3, true, true}, {0, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.m_Self, me->IsTargetable(me->GetIndex(), c.m_Rules)) << c.m_Rules;
        EXPECT_EQ(c.m_Other, me->IsTargetable(other->GetIndex(), c.m_Rules)) << c.m_Rules;
    }
    // An index of -1 is refused even with the six lowest relation bits set.
    EXPECT_FALSE(me->IsTargetable(-1, 0x3f));
    // Flag 0x2000 on the other character, or 0x2 on either, hides it.
    other->SetBroadcastFlag(0x2000, true);
    EXPECT_FALSE(me->IsTargetable(other->GetIndex(), 0x2));
    // Each condition is undone before the next is tried, so every refusal has a single cause.
    other->SetBroadcastFlag(0x2000, false);
    me->SetBroadcastFlag(0x2, true);
    EXPECT_FALSE(me->IsTargetable(other->GetIndex(), 0x2));
    me->SetBroadcastFlag(0x2, false);
    // Another map.
    other->SetMapIndex(1);
    EXPECT_FALSE(me->IsTargetable(other->GetIndex(), 0x2));
    other->SetMapIndex(0);
    // Dead characters are left out.
    other->SetBroadcastFlag(0x400, true);
    EXPECT_FALSE(me->IsTargetable(other->GetIndex(), 0x2));
}

TEST_F(NpcCombatStateTest, SearchFindsTheNearestMatchingCharacter)
{
    SNpc* me = At(100, 200);
    // Seen from the searcher at x 100, the boss is 100 away, near 200, far 800 and beyond 65536.
    SNpc* far = At(900, 200);
    SNpc* near = At(300, 200);
    SNpc* boss = At(200, 200, kBossTemplate);
    SNpc* beyond = At(100 + 65536, 200);
    ASSERT_TRUE(me && far && near && boss && beyond);
    // The self relation finds the searcher itself, at distance 0.
    EXPECT_EQ(me, me->SearchNearestNpc(NPC_RELATION_SELF | NPC_RELATION_ENEMY, 100000, -1, 0));
    EXPECT_EQ(boss, me->SearchNearestNpc(NPC_RELATION_ENEMY, 100000, -1, 0));
    // The last argument limits the search to one template. With 3 the closer boss, of template 6,
    // is passed over and the monster 200 away wins.
    EXPECT_EQ(near, me->SearchNearestNpc(NPC_RELATION_ENEMY, 100000, -1, 3));
    EXPECT_EQ(nullptr, me->SearchNearestNpc(NPC_RELATION_FRIEND, 100000, -1, 0));
    ASSERT_TRUE(far->SetOwner(me));
    // With 1 as the third argument only the owned character is left, although it is 800 away and
    // two others are closer. With 0, on the next line, the unowned boss wins again.
    EXPECT_EQ(far, me->SearchNearestNpc(NPC_RELATION_ENEMY | NPC_RELATION_FRIEND, 100000, 1, 0));
    EXPECT_EQ(boss, me->SearchNearestNpc(NPC_RELATION_ENEMY, 100000, 0, 0));
    // A character 65536 units away (squared distance 2^32) is never found.
    near->SetPendingRemoval();
    boss->SetPendingRemoval();
    // Now the link's list for map 0 has only the searcher and the far-off character left to
    // consider.
    far->SetMapIndex(1);
    // The radius alone would let it in. 65536 squared is 4294967296, one more than 32 bits can
    // hold; cut to 32 bits it would be 0 and look like the nearest of all.
    EXPECT_EQ(nullptr, me->SearchNearestNpc(NPC_RELATION_ENEMY, 1000000, -1, 0));
}

TEST_F(NpcCombatStateTest, SummonNeedsAPlaceAndRevivesTheCreature)
{
    SNpc* owner = At(100, 200);
    ASSERT_NE(owner, nullptr);
    // This call and the one for the quiet creature differ in the fourth and the last argument. The
    // first creature gets the summoner as its owner, the second none, and both start with full
    // life.
    const int32_t a = owner->Summon(3, 1, SLogicVectorBase{120, 200, 0}, 0, 0, 1);
    SNpc* appearing = SGetLiveNpc(a);
    ASSERT_NE(appearing, nullptr);
    EXPECT_EQ(NPC_TYPE_CREATURE, appearing->GetType());
    EXPECT_EQ(owner, appearing->GetOwner());
    EXPECT_EQ(Limit(appearing), appearing->GetLife());
    SNpc* quiet = SGetLiveNpc(owner->Summon(3, 1, SLogicVectorBase{130, 200, 0}, 1, 0, 0));
    ASSERT_NE(quiet, nullptr);
    EXPECT_EQ(nullptr, quiet->GetOwner());
    EXPECT_EQ(Limit(quiet), quiet->GetLife());

    const int32_t count = m_Set.GetCount();
    // The place asked for below is the same as in the first summon, so the refusal comes from the
    // summoner having no valid position.
    owner->SetPos(SLogicVectorBase{-1, -1, -1});
    EXPECT_EQ(-1, owner->Summon(3, 1, SLogicVectorBase{120, 200, 0}, 0, 0, 1));
    EXPECT_EQ(count, m_Set.GetCount()) << "nothing was created";
}

// The reset is called directly on a living character, so the test covers the clearing itself and
// not the way from death to it.
TEST_F(NpcCombatStateTest, ResetAfterDeathClearsAttributeChanges)
{
    SNpc* npc = At(100, 200);
    ASSERT_NE(npc, nullptr);
    npc->SetActAccPercent(NPC_NUM_SPAWNPOINT, 2);
    npc->SetFightState(true);
    npc->SetCompoundAttr(NPC_CA_ATTACK_BEGIN, COMPOUND_APPEND, 30);
    npc->SetCompoundAttr(NPC_CA_RUNSPEED, COMPOUND_APPEND, 999);
    // The 1 is the key by which the value is read back after the reset.
    npc->SetExtraCompound(0, 1, COMPOUND_PERCENT, 50);
    npc->ResetCombatState();
    EXPECT_FALSE(npc->IsFightState());
    EXPECT_EQ(0, npc->GetCompoundAttr(NPC_CA_ATTACK_BEGIN, COMPOUND_APPEND));
    EXPECT_EQ(0, npc->GetCompoundAttr(NPC_CA_ATTACK_BEGIN, COMPOUND_PERCENT));
    EXPECT_EQ(0, npc->GetExtraCompound(1, COMPOUND_PERCENT));
    SNpcTemplateQueryer q(3);
    // Run speed goes back to the template's value and not to 0, unlike the attack change: the 999
    // added above is gone, but the base has to stay. At() made the character from template 3, the
    // row read here.
    EXPECT_EQ(q.GetInt(NPCTA_RUNSPEED), npc->GetCompoundAttr(NPC_CA_RUNSPEED, COMPOUND_APPEND));
}

TEST_F(NpcCombatStateTest, BossDeathIsReportedToItsMap)
{
    SNpc* boss = At(100, 200, kBossTemplate);
    SNpc* wolf = At(200, 200);
    ASSERT_TRUE(boss && wolf);
    // The wolf goes first to show that an ordinary death leaves the list empty; the single entry
    // below can then only be the boss.
    wolf->KillSelf(nullptr);
    EXPECT_TRUE(m_Search.m_Bosses.empty());
    boss->KillSelf(wolf);
    ASSERT_EQ(1u, m_Search.m_Bosses.size());
    EXPECT_EQ(std::make_pair(0, boss->GetIndex()), m_Search.m_Bosses[0]);
}

TEST_F(NpcCombatStateTest, TabTargetsRankBossesBeforeMonstersNearTheLocalPlayer)
{
    SNpc* boss = At(3100, 200, kBossTemplate);
    SNpc* wolf = At(100, 200);
    ASSERT_TRUE(boss && wolf);
    EXPECT_EQ(-1, boss->GetTabTargetKind()) << "no local player";
    SNpc* me = SGetLiveNpc(m_Set.Create(1, 1, 0, true, 700, 0));
    ASSERT_NE(me, nullptr);
    // Player index 0 makes this character the local player, from whose position the distances are
    // measured.
    me->SetPlayerIndex(0);
    me->SetPos(SLogicVectorBase{100, 200, 0});
    // 3000 units is still near; the wolf's template has the shop function only.
    EXPECT_EQ(1, boss->GetTabTargetKind());
    EXPECT_EQ(-1, wolf->GetTabTargetKind());
    EXPECT_EQ(-1, me->GetTabTargetKind());
    EXPECT_EQ(boss, m_Set.FindBestAutoTarget());
    // One unit further, 3101 - 100 = 3001, and the boss is out of range, so the limit of 3000 is
    // inclusive.
    boss->SetPos(SLogicVectorBase{3101, 200, 0});
    EXPECT_EQ(-1, boss->GetTabTargetKind());
}

TEST_F(NpcCombatStateTest, OwnedCharactersAreTargetedByTheirOwnersRelation)
{
    SNpc* me = At(100, 200);
    SNpc* pet = At(150, 200);
    ASSERT_TRUE(me && pet);
    // Without an owner the same pair would answer the other way round: 0x2 accepts and 0x1
    // refuses.
    ASSERT_TRUE(pet->SetOwner(me));
    // The pet stands for its owner: to its owner it is "self", not an enemy.
    EXPECT_TRUE(me->IsTargetable(pet->GetIndex(), 0x1));
    EXPECT_FALSE(me->IsTargetable(pet->GetIndex(), 0x2));
}

TEST_F(NpcCombatStateTest, CastAimFollowsTheCharacterUnlessTheLocalPlayerAimsByTheScreen)
{
    SNpc* npc = At(100, 200);
    ASSERT_NE(npc, nullptr);
    npc->SetDir(1234);
    // Starting from -1 shows that the pitch of 0 was really written and not left over.
    int32_t direction = -1, pitch = -1, yaw = -1;
    ASSERT_TRUE(npc->GetCastAim(1, direction, pitch, yaw));
    EXPECT_EQ(1234, direction);
    EXPECT_EQ(0, pitch);
    EXPECT_EQ(1234, yaw);
    SNpc* me = SGetLiveNpc(m_Set.Create(1, 1, 0, true, 700, 0));
    ASSERT_NE(me, nullptr);
    me->SetPlayerIndex(0);
    EXPECT_FALSE(me->GetCastAim(1, direction, pitch, yaw)) << "no screen aiming";
}

TEST_F(NpcCombatStateTest, SkillStatusesNeedATargetableCharacterAndTheSkill)
{
    SNpc* npc = At(100, 200);
    ASSERT_NE(npc, nullptr);
    EXPECT_TRUE(npc->CanTakeSkillStatus(-1, 1));
    EXPECT_FALSE(npc->CanTakeSkillStatus(-1, 99)) << "no such skill";
    // This is the flag that also hides a character from targeting, so it blocks statuses even when
    // the skill exists.
    npc->SetBroadcastFlag(0x2, true);
    EXPECT_FALSE(npc->CanTakeSkillStatus(-1, 1));
}

TEST_F(NpcCombatStateTest, ScriptCastLearnsTheSkillUnlessTheTemplateKeepsItOut)
{
    SNpc* npc = At(100, 200);
    ASSERT_NE(npc, nullptr);
    EXPECT_FALSE(npc->DoCastSkill(99, nullptr));
    EXPECT_FALSE(npc->DoCastSkill(kSavedSkill, nullptr));
    // A refused cast must not leave the skill behind in the list.
    EXPECT_EQ(nullptr, npc->GetSkillList().FindSkill(kSavedSkill));
    // The result of the cast is not checked; what matters here is that the skill is in the list
    // afterwards.
    npc->DoCastSkill(kSelfSkill, nullptr);
    SSkill* learned = npc->GetSkillList().FindSkill(kSelfSkill);
    ASSERT_NE(learned, nullptr);
    EXPECT_EQ(2, learned->GetLevel());
    // A body effect without its row plays nothing.
    EXPECT_EQ(0, npc->CastEF(12345, 0, nullptr, 1));
}

}  // namespace
