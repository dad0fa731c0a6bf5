// Missile hits on characters over a stand-in map: the hit landing through a fighting caster's
// skill, the missile records and the barrier's body test. Counts, the ring of the last hits,
// vanishing, the reach and homing are tested in a started world (tests/client/logic/world).
#include "tests/client/logic/npc/npc_test_util.h"
#include "tests/client/logic/missle/missle_test_util.h"

#include "client/logic/npc/damage_pre_data.h"
#include "client/core/record_schema.h"
#include "client/logic/player/missle_msg_link.h"
#include "client/logic/player/skill_mgr.h"
#include "tests/support/test_logic_links.h"

namespace {

using missletest::H_MANY;
using missletest::H_ONCE;
using missletest::H_REPEAT;
using missletest::H_SKILL;

// Every live character stands in the missile's region; every character may be hit.
class HitMapLink : public missletest::FakeMapLink {
public:
    // Map and region numbers are ignored and slots 0 to 63 are offered whenever a live character
    // sits there. A missile is therefore offered bystanders too, and a test has to move them far
    // away to keep them from being hit.
    void GetRegionNpcs(int32_t, int32_t, std::vector<int32_t>& out) override
    {
        out.clear();
        for (int32_t i = 0; i < 64; ++i)
            if (SGetLiveNpc(i))
                out.push_back(i);
    }
    bool ShapeTouchesBody(int32_t, const SMissleShape& shape, int32_t npc) override
    {
        // The question is noted before the answer is given, so a test can check who was asked even
        // when the answer is no.
        m_Asked.push_back(npc);
        m_AskedKind = shape.m_Kind;
        return m_Touch;
    }
    // What the map's body test answers, and whom it was asked about.
    bool m_Touch = false;
    // Grows with every question until a test clears it, so the order and the number of questions
    // can both be compared.
    std::vector<int32_t> m_Asked;
    int32_t m_AskedKind = 0;
};

class HitNpcLink : public znvtest::SkillNpcLinkBase {
public:
    // Anyone but the caster itself is a target; the third argument plays no part.
    bool IsTargetable(int32_t caster, int32_t target, int32_t) override { return caster != target; }
    // Walks the same 64 slots and returns the slot index, not the id; -1 means no live character
    // carries the id.
    int32_t FindNpcById(uint32_t id) override
    {
        for (int32_t i = 0; i < 64; ++i)
            if (SGetLiveNpc(i) && static_cast<uint32_t>(SGetLiveNpc(i)->GetId()) == id)
                return i;
        return -1;
    }
};

class MissleHitTest : public npctest::NpcFixture {
protected:
    void RegisterMoreCfgs() override
    {
        // The table is written and the creator pointed at it before it is registered, so the file
        // exists whenever the manager comes to read it.
        const std::vector<std::vector<std::string>> cells = missletest::HitKindRows();
        const std::string path = m_Dir / "missletemplate.txt";
        znvtest::WriteFile(path, skilltest::TableText(m_MissleCreator, cells));
        m_MissleCreator.SetFilePath(path.c_str());
        ASSERT_TRUE(m_Mgr->RegisterCfg("MissleTemplate", &m_MissleCreator, 0));
    }
    void SetUp() override
    {
        // Static, so it outlives each fixture and g_pMathUtility stays valid between tests.
        // IsReady keeps a later test in the same process from running Init again.
        static SLogicMath math;
        if (!math.IsReady()) {
            ASSERT_TRUE(math.Init(65535, 65536, 65536));
        }
        g_pMathUtility = &math;
        npctest::NpcFixture::SetUp();
        znvtest::TestLinks().pMissleMap = &m_Map;
        znvtest::TestLinks().pSkillNpc = &m_Link;
        znvtest::TestLinks().pfnMissleMsg = &SMissleSet::OnSvrMissleMsg;
        SGetLogicWorld()->m_pMissleSet = m_Missles.get();
        m_Caster = Spawn(501);
        m_Victim = Spawn(502);
        ASSERT_GE(m_Caster, 0);
        ASSERT_GE(m_Victim, 0);
        // A missile from Fire starts at x 1000, so the victim stands 50 ahead of it and the caster
        // 100 behind.
        SGetLiveNpc(m_Victim)->SetPos({1050, 1000, 0});
        SGetLiveNpc(m_Caster)->SetPos({900, 1000, 0});
        // Fire stamps H_SKILL on its missiles, so the caster has to own that skill for a hit to be
        // carried through it.
        ASSERT_NE(SGetLiveNpc(m_Caster)->GetSkillList().NewSkill(H_SKILL, 2), nullptr);
    }
    void TearDown() override
    {
        // The missiles go first, while the map and character links are still set; the base fixture
        // is torn down last.
        m_Missles.reset();
        znvtest::TestLinks().pfnMissleMsg = nullptr;
        znvtest::TestLinks().pSkillNpc = nullptr;
        znvtest::TestLinks().pMissleMap = nullptr;
        npctest::NpcFixture::TearDown();
    }
    // A missile of the caster at (1000, 1000) flying along +x at speed.
    SMissle* Fire(int32_t templateId, uint32_t id, int32_t speed)
    {
        // Create gives back a slot, which GetMissle turns into a pointer. The id passed in is a
        // separate number, the one FindMissle searches by. Callers must check the result for null.
        SMissle* m = m_Missles->GetMissle(m_Missles->Create(templateId, 0, {1000, 1000, 0}, id));
        if (!m)
            return nullptr;
        m->SetDir({65536, 0, 0}, true);
        // The caster is named by its id, 501, not by the slot kept in m_Caster.
        m->SetCaster(501);
        m->SetSkillId(H_SKILL);
        m->SetSpeeds(speed, 0);
        return m;
    }

    SMissleTemplateSetCreator m_MissleCreator;
    HitMapLink m_Map;
    HitNpcLink m_Link;
    std::unique_ptr<SMissleSet> m_Missles{new SMissleSet()};
    // Slots returned by Spawn, not the ids 501 and 502; -1 until SetUp has filled them.
    int32_t m_Caster = -1;
    int32_t m_Victim = -1;
};

TEST_F(MissleHitTest, HitLandsThroughTheCastersSkill)
{
    // A fighting caster's skill lands the record's whole result at once, pushes the character
    // into its hurt action and tells the caster's AI; outside a combat unit the skill only marks
    // the record.
    struct Case {
        const char* m_Name;
        bool m_InUnit;
        int32_t m_LifeLoss;
        bool m_Hurt;
    };
    const Case cases[] = {{"fighting", true, 7, true}, {"outside", false, 0, false}};
    SNpc* caster = SGetLiveNpc(m_Caster);
    // The shared victim stands exactly where each case puts its own, so it is moved out of reach
    // or it could take the hit instead.
    SGetLiveNpc(m_Victim)->SetPos({30000, 30000, 0});
    uint32_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_Name);
        // Each case gets a fresh character, 601 and then 602, so the hurt action and lost life of
        // the first cannot leak into the second.
        SNpc* victim = SGetLiveNpc(Spawn(600 + id));
        ASSERT_NE(victim, nullptr);
        victim->SetPos({1050, 1000, 0});
        victim->SetRegionIndex(0);
        victim->SetPosCheck(1);
        victim->SetLife(victim->GetLife() - 20);
        const int32_t life = victim->GetLife();
        caster->SetInCombatUnit(c.m_InUnit, m_Caster);
        // Without this the mark left by the fighting case would still be there when the outside
        // case expects none.
        caster->GetAI().ClearLastAtkHit();
        SDamagePreDataList& list = caster->GetAction().GetDamagePreList();
        // Emptied for each case, so that GetAt(0) below is this case's record.
        list.Reset();
        SDamagePreData record;
        record.SetTarget(SNpcHandle(victim->GetId(), victim->GetIndex()));
        record.SetLauncherIndex(m_Caster);
        record.SetResult(7);
        ASSERT_TRUE(list.Add(record));
        // Speed 0 keeps the missile at x 1000, so the single step tests the victim 50 away with no
        // travel involved.
        SMissle* m = Fire(H_ONCE, id++, 0);
        ASSERT_NE(m, nullptr);
        m->Step();
        EXPECT_TRUE(m->IsEnded());
        // The record is marked in both cases; only the life tells them apart, 7 lost when fighting
        // and 0 outside.
        EXPECT_EQ(1, list.GetAt(0)->GetDamaged());
        EXPECT_EQ(life - c.m_LifeLoss, victim->GetLife());
        EXPECT_EQ(c.m_Hurt, victim->GetDoing() == NPCDO_HURT);
        EXPECT_EQ(c.m_Hurt, caster->GetAI().IsLastAtkHitTgt());
        victim->SetPos({30000, 30000, 0});
    }
}

// A missile record decoded by the skill module's layouts and handed on as the module does.
void DispatchMissle(const std::vector<uint8_t>& bytes, uint32_t length)
{
    SRecordValues v;
    // A failed ASSERT_TRUE leaves only this helper, not the calling test, which then runs on into
    // its own checks.
    ASSERT_TRUE(SDecodeRecord(SGetSkillRecordSchema(), bytes.data(), length, v, nullptr));
    SDispatchMissleMsg(v);
}

// Little-endian record bytes written at offsets.
struct MsgBytes {
    std::vector<uint8_t> m_Bytes;
    // Every byte starts at zero, so a field a test does not Put reads as 0. The category takes
    // byte 0, so n must be at least 1.
    explicit MsgBytes(size_t n, uint8_t category) : m_Bytes(n, 0) { m_Bytes[0] = category; }
    // Writes the low byte first, so -5 in two bytes becomes FB FF and reads back as a signed -5.
    // There is no bounds check: at plus size must not exceed n, and size must not exceed 4.
    MsgBytes& Put(size_t at, uint32_t v, int size)
    {
        for (int i = 0; i < size; ++i)
            m_Bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
        return *this;
    }
};

TEST_F(MissleHitTest, CreateMessagesNeedTheLocalPlayerAndReplaceTheId)
{
    MsgBytes create(47, 80);
    create.Put(1, 900, 4).Put(5, H_MANY, 2).Put(7, H_SKILL, 2);
    create.Put(9, 3000, 4).Put(13, 4000, 4).Put(17, 20, 4);
    create.Put(21, 65536, 4).Put(33, 250, 2).Put(35, static_cast<uint32_t>(-5), 2);
    create.Put(37, 501, 4).Put(41, 502, 4).Put(45, 12, 2);
    // No local player exists yet, so the record must create nothing. The same bytes are sent again
    // below once there is one, which leaves the player as the only difference.
    DispatchMissle(create.m_Bytes, 47);
    EXPECT_EQ(m_Missles->FindMissle(900), nullptr);

    SNpc* me = SGetLiveNpc(m_Set.Create(1, 1, 0, true, 600, 0));
    ASSERT_NE(me, nullptr);
    me->SetPlayerIndex(0);
    me->SetMapIndex(0);
    ASSERT_EQ(SGetLocalPlayerNpc(), me);
    DispatchMissle(create.m_Bytes, 47);
    SMissle* m = m_Missles->FindMissle(900);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetTemplateId(), H_MANY);
    EXPECT_EQ(m->GetSkillId(), H_SKILL);
    EXPECT_EQ(m->GetPos().x, 3000);
    EXPECT_EQ(m->GetPos().y, 4000);
    EXPECT_EQ(m->GetPos().z, 20);
    EXPECT_EQ(m->GetDirVector().x, 65536);
    EXPECT_EQ(m->GetSpeed(), 250);
    EXPECT_EQ(m->GetZSpeed(), -5);
    EXPECT_EQ(m->GetCaster().GetId(), 501);
    // The record carries ids only, so a correct slot here shows that 501 was looked up among the
    // live characters.
    EXPECT_EQ(m->GetCaster().GetIndex(), m_Caster);
    EXPECT_EQ(m->GetTarget().GetIndex(), m_Victim);
    EXPECT_EQ(m->GetTargetFilter(), 0);
    EXPECT_EQ(m->GetStepCounter(), 12);
    EXPECT_TRUE(m->IsCatchUp());
    EXPECT_EQ(m->GetState(), MISSLE_WAITING);

    // 81 for the same id replaces it, placed at its own position and aimed by angle.
    MsgBytes motion(52, 81);
    motion.Put(1, 900, 4).Put(5, H_REPEAT, 2).Put(7, 99, 2).Put(9, 501, 4).Put(17, 3, 4);
    motion.Put(24, 0, 2).Put(30, 5000, 4).Put(34, 6000, 4).Put(38, 7, 4).Put(48, 255, 1).Put(51, 1, 1);
    DispatchMissle(motion.m_Bytes, 52);
    // Still one missile: the one holding id 900 was removed, not joined by a second with the same
    // id.
    EXPECT_EQ(m_Missles->GetCount(), 1);
    m = m_Missles->FindMissle(900);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetTemplateId(), H_REPEAT);
    EXPECT_EQ(m->GetPos().x, 5000);
    EXPECT_EQ(m->GetPos().y, 6000);
    // The angle put at offset 24 is 0, which points along +y, so the whole length of 65536 falls
    // on y and none on x.
    EXPECT_EQ(m->GetDirVector().x, 0);
    EXPECT_EQ(m->GetDirVector().y, 65536);
    EXPECT_EQ(m->GetTargetFilter(), 10);
    EXPECT_EQ(m->GetStepCounter(), 3);
    EXPECT_TRUE(m->IsCatchUp());
    EXPECT_EQ(m->GetMoveLineIndex(), -1) << "255: the template's line, none here";

    // The move line, its place and its rotation come with 81.
    MsgBytes line(52, 81);
    // A new id, so this missile is added beside 900 instead of replacing it.
    line.Put(1, 901, 4).Put(5, H_MANY, 2).Put(7, 99, 2).Put(9, 501, 4);
    line.Put(24, 100, 2).Put(26, 200, 2).Put(28, 300, 2).Put(30, 5000, 4).Put(34, 6000, 4).Put(38, 7, 4);
    line.Put(42, 11, 2).Put(44, static_cast<uint32_t>(-3), 2).Put(46, 5, 2).Put(48, 2, 1).Put(49, 4, 2).Put(51, 1, 1);
    DispatchMissle(line.m_Bytes, 52);
    m = m_Missles->FindMissle(901);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetMoveLineIndex(), 2);
    EXPECT_EQ(m->GetMoveLineSegment(), 4);
    const int32_t offsets[3] = {11, -3, 5};
    const int32_t rot[3] = {100, 200, 300};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(m->GetMoveLineOffset(i), offsets[i]) << i;
        EXPECT_EQ(m->GetMoveLineRot(i), rot[i]) << i;
    }
}

// A character of template 6 is a barrier: its body belongs to the map's geometry.
class MissleBarrierTest : public MissleHitTest {
protected:
    std::vector<npctest::TemplateRow> Templates() override
    {
        std::vector<npctest::TemplateRow> rows = npctest::DefaultTemplates();
        // Copied from a default row so that the wall differs only in name and barrier value, and
        // appended so that the default rows keep their places.
        npctest::TemplateRow wall = rows[2];
        wall.Set(NPCTA_NAME, "Wall").Set(NPCTA_BARRIER, 2);
        rows.push_back(wall);
        return rows;
    }
};

TEST_F(MissleBarrierTest, BarrierIsHitOnlyWhenTheMapSaysTheShapeTouchesItsBody)
{
    const int32_t wall = m_Set.CreateOnMap(6, 5, 0, 100, 200, 0, false, 503, false, nullptr, 0, 0, 0, 0);
    ASSERT_GE(wall, 0);
    // Out of the way, so that only the wall can change the hit count.
    SGetLiveNpc(m_Victim)->SetPos({30000, 1000, 0});
    struct Case {
        SLogicVectorBase m_At;
        bool m_Touch;
        int32_t m_HitsLeft;
    };
    // Within the reach of a round body but not touching; far away but touching.
    const Case cases[] = {{{1050, 1000, 0}, false, 100}, {{20000, 1000, 0}, true, 99}};
    uint32_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_Touch);
        // The two cases pull distance and touch apart. At 50 away with touch false the count stays
        // at 100; at 19000 away with touch true it drops to 99, so distance alone decides nothing
        // for a barrier.
        SGetLiveNpc(wall)->SetPos(c.m_At);
        m_Map.m_Touch = c.m_Touch;
        // The comparison below wants exactly one question, so those of the previous case must be
        // gone.
        m_Map.m_Asked.clear();
        // H_MANY starts with 100 hits, so the missile outlives a hit and its remaining count can
        // still be read.
        SMissle* m = Fire(H_MANY, id++, 0);
        ASSERT_NE(m, nullptr);
        m->Step();
        EXPECT_EQ(m->GetHitsLeft(), c.m_HitsLeft);
        // The caster and the victim are offered by GetRegionNpcs as well, yet neither may reach
        // the map's body test.
        EXPECT_EQ(m_Map.m_Asked, std::vector<int32_t>{wall}) << "only the barrier is asked about";
        EXPECT_EQ(m_Map.m_AskedKind, static_cast<int32_t>(SMissleShape::KIND_SPHERE));
        // With hits left the missile has not ended by itself, so it is removed by slot before the
        // next case fires.
        m_Missles->Destroy(m->GetSlot());
    }
}

}  // namespace
