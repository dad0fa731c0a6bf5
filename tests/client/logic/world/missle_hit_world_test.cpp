// Missile hits in a started world: the role's missiles among the characters of the role's map,
// found through the map's regions and the program's targeting: counts, the ring of the last hits,
// vanishing, the reach, the caster's record and a homing missile without speed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/logic_world.h"
#include "client/logic/combat/combat_world.h"
#include "client/logic/missle/missle.h"
#include "client/logic/missle/missle_set.h"
#include "client/logic/npc/damage_pre_data.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/player/missle_template.h"
#include "client/logic/player/skill_template.h"
#include "client/logic/world/logic_modules.h"
#include "tests/client/logic/missle/missle_test_util.h"
#include "tests/support/started_world.h"

namespace {

using missletest::H_HOMING;
using missletest::H_MANY;
using missletest::H_ONCE;
using missletest::H_REPEAT;
using missletest::H_REST;
using missletest::H_SKILL;

// The role's missiles, fired from just ahead of him at wolves of the role's map; his own
// skill 7 lands their records.
class MissleHitWorldTest : public znvtest::StartedFightTest {
protected:
    // The rows of HitKindRows go into the world's data directory at the path the missile creator
    // itself names. These rows define the H_ templates that the tests fire.
    void WriteData() override
    {
        const std::vector<std::vector<std::string>> cells = missletest::HitKindRows();
        const SMissleTemplateSetCreator creator;
        znvtest::WriteFile(m_World.Dir() / creator.GetPath(), skilltest::TableText(creator, cells));
        // The missiles' skill, 7, in place of the session's skill table.
        std::vector<skilltest::SkillRow> skills;
        // Ids 1 to 10 are filled without a gap, so the missiles' skill 7 has a row, and all ten
        // rows get the same style and trigger flag.
        for (int id = 1; id <= 10; ++id)
            skills.emplace_back(id);
        for (auto& r : skills)
            r.Set(SKILLT_STYLE, 2).Set(SKILLT_NOTIFY_TRIGGER_FLAG, -1);
        znvtest::WriteFile(m_World.Dir() / SSkillTemplateSetCreator().GetPath(), skilltest::TemplateText(skills));
    }
    // The base starts the world; after that the role is taken as caster, given the missiles' skill
    // and faced with one wolf. Caster and victim are kept as indices and looked up again through
    // SGetLiveNpc at each use, so no test depends on a character pointer from here.
    void SetUp() override
    {
        znvtest::StartedFightTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function. Without this check
        // the lines below would go on with a world that did not start.
        ASSERT_FALSE(HasFatalFailure());
        m_Missles = SGetLogicWorld()->m_pMissleSet;
        ASSERT_NE(m_Missles, nullptr);
        m_Map = SGetCombatWorld().GetClientMapIndex();
        SNpc* me = SGetLocalPlayerNpc();
        ASSERT_NE(me, nullptr);
        m_Caster = me->GetIndex();
        ASSERT_NE(me->GetSkillList().NewSkill(H_SKILL, 2), nullptr);
        // Taken once as the origin: wolves, missiles and expected positions are offsets from this
        // point, not from where the role stands later.
        m_At = me->GetPos();
        // Missiles start 100 ahead of the role, so a wolf at 150 is 50 away from a fresh missile,
        // well inside the reach of 100 that the reach test works with.
        SNpc* victim = WolfAt(150);
        ASSERT_NE(victim, nullptr);
        m_Victim = victim->GetIndex();
    }
    // A wolf of the role's map dx ahead of the role along +x.
    SNpc* WolfAt(int32_t dx)
    {
        return SGetLiveNpc(
            SGetNpcSet()->CreateOnMap(3, 5, m_Map, m_At.x + dx, m_At.y, 0, false, 0, false, nullptr, 0, 0, 0, 0));
    }
    // Offsets count from the role's starting point, and a negative z stands for his own height.
    // The assertion leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
    // the test as well.
    void Place(int32_t npc, int32_t dx, int32_t dy, int32_t z = -1)
    {
        SNpc* n = SGetLiveNpc(npc);
        ASSERT_NE(n, nullptr);
        n->SetPos({m_At.x + dx, m_At.y + dy, z < 0 ? m_At.z : z});
    }
    // A missile of the role 100 ahead of him flying along +x at speed.
    SMissle* Fire(int32_t templateId, int32_t speed)
    {
        // Create hands back a slot, which GetMissle turns into the missile. The id counter moves
        // on with each shot, so two missiles of one test never share an id.
        SMissle* m = m_Missles->GetMissle(m_Missles->Create(templateId, m_Map, {m_At.x + 100, m_At.y, m_At.z}, m_NextId++));
        if (!m)
            return nullptr;
        m->SetDir({65536, 0, 0}, true);
        // The caster is given by character id, not by the index kept in m_Caster. The id and the
        // skill must be set before the first Step, because a missile without a caster hits
        // nothing.
        m->SetCaster(static_cast<uint32_t>(SGetLiveNpc(m_Caster)->GetId()));
        m->SetSkillId(H_SKILL);
        m->SetSpeeds(speed, 0);
        return m;
    }

    SMissleSet* m_Missles = nullptr;
    int32_t m_Map = -1;
    int32_t m_Caster = -1;
    int32_t m_Victim = -1;
    SLogicVectorBase m_At{0, 0, 0};
    uint32_t m_NextId = 900001;
};

TEST_F(MissleHitWorldTest, FirstHitEndsAMissileWithOneHitThatVanishes)
{
    SMissle* m = Fire(H_ONCE, 10);
    ASSERT_NE(m, nullptr);
    // The missile flies from 100 to 110 in this step while the wolf stands at 150, so the wolf is
    // in reach both before and after the move. The single hit is used up and the missile ends in
    // the same step.
    m->Step();
    EXPECT_EQ(m->GetHitsLeft(), 0);
    EXPECT_TRUE(m->IsEnded());
}

TEST_F(MissleHitWorldTest, CharacterInTheRingIsNotHitAgainUnlessRepeatsAreAllowed)
{
    struct Case {
        int32_t m_Template;
        int32_t m_HitsAfterThree;
    };
    // With speed 0 the wolf stays in reach for all three steps. A missile that remembers him
    // spends one hit of 100 and keeps 99; one that may hit him again spends a hit on each step and
    // keeps 97.
    const Case cases[] = {{H_MANY, 99}, {H_REPEAT, 97}, {H_REST, 97}};
    for (const Case& c : cases) {
        SMissle* m = Fire(c.m_Template, 0);
        ASSERT_NE(m, nullptr);
        for (int i = 0; i < 3; ++i)
            m->Step();
        EXPECT_EQ(m->GetHitsLeft(), c.m_HitsAfterThree) << c.m_Template;
        EXPECT_FALSE(m->IsEnded());
        // The missile still has hits left and would stay in the world, so it is removed before the
        // next template is fired at the same wolf.
        m_Missles->Destroy(m->GetSlot());
    }
}

TEST_F(MissleHitWorldTest, NoHitWithoutCasterOrOutsideTheReach)
{
    SMissle* m = Fire(H_MANY, 0);
    ASSERT_NE(m, nullptr);
    const uint32_t caster = static_cast<uint32_t>(SGetLiveNpc(m_Caster)->GetId());
    // The wolf is in reach here, so the unchanged count of 100 comes from the missing caster
    // alone.
    m->SetCaster(0);
    m->Step();
    EXPECT_EQ(m->GetHitsLeft(), 100);
    m->SetCaster(caster);
    // Measured from the role: 100 to the missile, 100 of reach, the wolf's own radius, and 1 more
    // to put him just outside. The radius counts in the wolf's favour as a target, so leaving it
    // out would place him within reach.
    ASSERT_NO_FATAL_FAILURE(Place(m_Victim, 100 + 100 + SGetLiveNpc(m_Victim)->GetR() + 1, 0));
    m->Step();
    EXPECT_EQ(m->GetHitsLeft(), 100);
    // Above the vertical band.
    ASSERT_NO_FATAL_FAILURE(Place(m_Victim, 100, 0, m_At.z + 1000));
    m->Step();
    EXPECT_EQ(m->GetHitsLeft(), 100);
    // The same missile now hits the wolf at the role's height. This shows that the misses above
    // came from the caster, the distance and the height, and not from a missile that had already
    // ended.
    ASSERT_NO_FATAL_FAILURE(Place(m_Victim, 100, 0));
    m->Step();
    EXPECT_EQ(m->GetHitsLeft(), 99);
}

TEST_F(MissleHitWorldTest, HitAppliesTheCastersRecordForTheCharacter)
{
    SNpc* caster = SGetLiveNpc(m_Caster);
    SNpc* victim = SGetLiveNpc(m_Victim);
    // The list belongs to the caster's action, not to the missile. It is emptied first so that the
    // record added below is the only one the hit can find.
    SDamagePreDataList& list = caster->GetAction().GetDamagePreList();
    list.Reset();
    SDamagePreData record;
    // The handle joins the victim's id with his index, and the lookup after the hit goes by the
    // id.
    record.SetTarget(SNpcHandle(victim->GetId(), victim->GetIndex()));
    record.SetLauncherIndex(m_Caster);
    record.SetResult(7);
    ASSERT_TRUE(list.Add(record));
    SMissle* m = Fire(H_ONCE, 0);
    ASSERT_NE(m, nullptr);
    m->Step();
    const SDamagePreData* r = list.FindByNpcId(victim->GetId());
    ASSERT_NE(r, nullptr);
    // The step found the record through the caster and marked it as damaged, while the record
    // itself stays in the list.
    EXPECT_EQ(r->GetDamaged(), 1);
    EXPECT_TRUE(m->IsEnded());
}

TEST_F(MissleHitWorldTest, HomingMissileWithoutSpeedStaysOnItsTarget)
{
    SMissle* m = Fire(H_HOMING, 0);
    ASSERT_NE(m, nullptr);
    m->SetTarget(static_cast<uint32_t>(SGetLiveNpc(m_Victim)->GetId()));
    // The first step already takes the missile from 100 to the wolf at 150 although its speed is
    // 0, and the five after it must keep it there without drifting or ending it.
    for (int i = 0; i < 6; ++i) {
        m->Step();
        EXPECT_EQ(m->GetPos().x, m_At.x + 150) << i;
        EXPECT_EQ(m->GetPos().y, m_At.y);
    }
    // The wolf jumps 250 along x and 200 along y. One step is enough for the missile to be on him
    // again, so it follows the target's present position and not the one it first reached.
    ASSERT_NO_FATAL_FAILURE(Place(m_Victim, 400, 200));
    m->Step();
    EXPECT_EQ(m->GetPos().x, m_At.x + 400);
    EXPECT_EQ(m->GetPos().y, m_At.y + 200);
    EXPECT_FALSE(m->IsEnded());
}

}  // namespace
