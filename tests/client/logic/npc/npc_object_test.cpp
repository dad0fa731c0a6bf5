// The character object: templates and level curves, handles, links and the attribute modifier.
#include <gtest/gtest.h>

#include <climits>

#include "tests/client/logic/npc/npc_test_util.h"
#include "tests/support/test_logic_links.h"

namespace {

using npctest::NpcFixture;

// Templates, level curves, handles, links between characters, the attribute modifier and text
// limits are checked on the default template table. Made() gives characters that stand on no map,
// which is enough for templates and curves, while Spawn() puts them on a map, which handles and
// links depend on. Links are resolved again at each read, so the tests destroy or move one side
// and look at what the other side then reports.
class NpcObjectTest : public NpcFixture {
protected:
    // The character gets id 0 and no map. Callers check the pointer for null before use, and a
    // test that makes many gives each one back with DestroyModelNpc.
    SNpc* Made(int32_t templateId, int32_t level, int32_t grade)
    {
        return SGetLiveNpc(m_Set.Create(templateId, level, grade, false, 0, 0));
    }
};

TEST_F(NpcObjectTest, TemplateTableAndRevivFrames)
{
    EXPECT_EQ(5, SGetNpcTemplateCount());
    // Valid ids run from 1 to 5, so 0 and 6 are the first ids outside on either side.
    EXPECT_FALSE(SNpcTemplateQueryer(0).IsValid());
    EXPECT_FALSE(SNpcTemplateQueryer(6).IsValid());
    EXPECT_STREQ("Hero0", SNpcTemplateQueryer(1).GetStr(NPCTA_NAME));
    // Reading a text column as a number gives -1, not 0.
    EXPECT_EQ(-1, SNpcTemplateQueryer(1).GetInt(NPCTA_NAME));
    EXPECT_EQ(0, SNpcSet::GetReviveFrame(3));
    EXPECT_EQ(1, SNpcSet::GetReviveFrame(4));
    // -1 is the value of an existing template, while an unknown one answers 0 just as template 3
    // does. The result therefore cannot tell whether a template exists.
    EXPECT_EQ(-1, SNpcSet::GetReviveFrame(5));
    EXPECT_EQ(0, SNpcSet::GetReviveFrame(99));
}

TEST_F(NpcObjectTest, PlayerTemplatesGiveProfessionAndSex)
{
    SNpc* a = Made(1, 1, -1);
    SNpc* b = Made(2, 1, -1);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(0, a->GetProfession());
    EXPECT_EQ(0, a->GetSex());
    // Templates 1 and 2 share profession 0 and differ only in sex.
    EXPECT_EQ(0, b->GetProfession());
    EXPECT_EQ(1, b->GetSex());
    EXPECT_EQ(NPC_TYPE_PLAYER, a->GetType());
    EXPECT_EQ(1u, a->GetFigurePart(0));
    EXPECT_EQ(0x8, a->GetNumeric(NPC_NUM_BROADCAST) & 0x8);

    // Levels 0 to 255 are accepted. A level outside them or an unknown template returns 0 and
    // leaves the character as it was, which the unchanged level 1 confirms.
    EXPECT_EQ(0, a->SetTemplate(1, 256, 0, 0, 1));
    EXPECT_EQ(0, a->SetTemplate(1, -1, 0, 0, 1));
    EXPECT_EQ(0, a->SetTemplate(7, 1, 0, 0, 1));
    EXPECT_EQ(1, a->GetLevel());
    EXPECT_EQ(1, a->SetTemplate(1, 255, 0, 0, 1));
}

TEST_F(NpcObjectTest, LevelCurvesByGrade)
{
    struct Case {
        int32_t templ, level, grade, lifeLimit, life, decDmg, killExp;
    } cases[] = {
        {3, 5, 0, 150, 150, 5, 25},    // 100 * (10 * 5 + 100) / 100
        {3, 5, -1, 150, 150, 5, 25},   // negative grades read the first block
        {3, 5, 1, 2, 2, 0, 0},         // 200 * 1 / 100
        {3, 5, 3, 0, 0, 0, 0},         // no block above grade 2
        {3, 0, 0, 100, 100, 5, 0},     // level 0 keeps the initial life limit
        {4, 5, 0, 0, 0, 0, 0},         // a first column of 0 gives 0
        {5, 255, 0, INT_MAX, INT_MAX, 0, 0},
    };
    // The last row's curve result exceeds 32 bits and stops at INT_MAX instead of wrapping to a
    // negative life.
    for (const Case& c : cases) {
        SNpc* npc = Made(c.templ, c.level, c.grade);
        ASSERT_NE(nullptr, npc);
        // The trace names the failing row, which the plain comparisons below would not show.
        SCOPED_TRACE(testing::Message() << c.templ << " L" << c.level << " g" << c.grade);
        EXPECT_EQ(c.lifeLimit, npc->GetCompoundAttrVal(NPC_CA_LIFEUPLIMIT));
        EXPECT_EQ(c.life, npc->GetLife());
        EXPECT_EQ(c.life, npc->GetPrecalcLife());
        EXPECT_EQ(c.decDmg, npc->GetCompoundAttrVal(NPC_CA_DEC_DMG));
        EXPECT_EQ(c.killExp, npc->GetKillExp());
        m_Set.DestroyModelNpc(npc);
    }
}

TEST_F(NpcObjectTest, HandlesFailForReusedRemovedAndMovedCharacters)
{
    const int32_t index = Spawn(40);
    SNpc* npc = SGetLiveNpc(index);
    // A handle pairs the id with the slot index, and both must still match the character found in
    // that slot.
    SNpcHandle h(40, index);
    EXPECT_TRUE(h.IsOnMap(0));
    EXPECT_FALSE(h.IsOnMap(1)) << "another map";
    EXPECT_FALSE(h.IsOnMap(9)) << "no such map";
    EXPECT_FALSE(SNpcHandle().IsOnMap(0));
    EXPECT_FALSE(SNpcHandle(40, -1).IsOnMap(0));
    EXPECT_FALSE(SNpcHandle(40, 1024).IsOnMap(0));

    // The character still sits in its slot with id 40, yet handles stop resolving as soon as
    // removal is pending.
    npc->SetPendingRemoval();
    EXPECT_FALSE(h.IsOnMap(0)) << "pending removal";

    // The slot reused by a new character with another id.
    npc->Uninit();
    npc->Init(index, 41);
    // With the map set again, the old handle can fail only because of its id: 40 against 41.
    npc->SetMapIndex(0);
    EXPECT_FALSE(h.IsOnMap(0));
    EXPECT_TRUE(SNpcHandle(41, index).IsOnMap(0));
    npc->Uninit();
    EXPECT_FALSE(npc->IsValid());
    EXPECT_FALSE(SNpcHandle(41, index).IsOnMap(0));

    znvtest::TestLinks().pNpcMap = nullptr;
    const int32_t other = m_Set.Create(3, 1, 0, false, 42, 0);
    SGetLiveNpc(other)->SetMapIndex(0);
    EXPECT_FALSE(SNpcHandle(42, other).IsOnMap(0)) << "no valid map without the map module";
    // The module link is looked up at each check, so the character counts as being on a map again
    // once the link is back. Later tests rely on the link too.
    znvtest::TestLinks().pNpcMap = &m_Maps;
    EXPECT_TRUE(SNpcHandle(42, other).IsOnMapOfNpc(other));
    m_Set.DestroyModelNpc(SGetLiveNpc(other));
}

TEST_F(NpcObjectTest, OwnerTargetAndAttachLinks)
{
    SNpc* pet = SGetLiveNpc(Spawn(60));
    SNpc* master = SGetLiveNpc(Spawn(61));
    SNpc* other = SGetLiveNpc(Spawn(62));
    SNpc* far = SGetLiveNpc(Spawn(63, 1));
    EXPECT_FALSE(pet->SetOwner(nullptr));
    EXPECT_FALSE(pet->SetOwner(far)) << "another map";
    EXPECT_TRUE(pet->SetOwner(master));
    EXPECT_EQ(master, pet->GetOwner());
    // An owner can be replaced only after it is gone. Destroying the master below first empties
    // the link, and then the same call succeeds.
    EXPECT_FALSE(pet->SetOwner(other)) << "the owner is still on the map";
    EXPECT_EQ(master, pet->GetOwner());
    m_Set.Destroy(master->GetIndex());
    EXPECT_EQ(nullptr, pet->GetOwner());
    EXPECT_TRUE(pet->SetOwner(other));

    pet->SetTargetNpc(other);
    EXPECT_EQ(other, pet->GetTargetNpc());
    // The target is not told to let go; the link simply resolves to null and index -1 once the
    // character no longer exists.
    m_Set.Destroy(other->GetIndex());
    EXPECT_EQ(nullptr, pet->GetTargetNpc());
    EXPECT_EQ(-1, pet->GetTargetIndex());

    SNpc* rider = SGetLiveNpc(Spawn(64));
    SNpc* horse = SGetLiveNpc(Spawn(65));
    rider->AttachTo(horse->GetIndex());
    // Attaching twice to the same carrier must not list the rider twice, or one Detach would leave
    // a stale entry.
    rider->AttachTo(horse->GetIndex());
    EXPECT_EQ(1u, horse->GetAttachedList().size());
    EXPECT_EQ(horse->GetIndex(), rider->GetAttachedToIndex());
    // The rider leaves the old carrier even though the new one is on another map and so cannot be
    // reported as its carrier.
    rider->AttachTo(far->GetIndex());
    EXPECT_EQ(0u, horse->GetAttachedList().size());
    EXPECT_EQ(-1, rider->GetAttachedToIndex()) << "carrier on another map";
    rider->Detach();
    EXPECT_EQ(0u, far->GetAttachedList().size());

    rider->SetCastTarget(horse->GetIndex());
    EXPECT_EQ(65, rider->GetCastTarget().GetId());
    // Index -1 clears the cast target. With a valid index the stored handle also takes the
    // character's id, 65 above.
    rider->SetCastTarget(-1);
    EXPECT_TRUE(rider->GetCastTarget().IsEmpty());
}

TEST_F(NpcObjectTest, AttributeModifierTable)
{
    SNpc* npc = SGetLiveNpc(Spawn(70));
    ASSERT_NE(nullptr, npc);
    SNpcAttrModifier& mod = npc->GetAttrModifier();
    ASSERT_EQ(npc, mod.GetNpc());
    // Keys 0 and 33 lie outside the table and change nothing, so the limit stays at 150.
    mod.Apply(0, 50);
    mod.Apply(33, 50);
    EXPECT_EQ(150, npc->GetCompoundAttrVal(NPC_CA_LIFEUPLIMIT));
    mod.Apply(1, 50);  // added life limit
    EXPECT_EQ(200, npc->GetCompoundAttrVal(NPC_CA_LIFEUPLIMIT));
    // The added part counts before the per-mille part: (150 + 50) * (1000 - 500) / 1000 = 100.
    // Scaling the base alone would give 150 / 2 + 50 = 125.
    mod.Apply(2, -500);  // per-mille: the life follows the lowered limit
    EXPECT_EQ(100, npc->GetCompoundAttrVal(NPC_CA_LIFEUPLIMIT));
    EXPECT_EQ(100, npc->GetLife());
    mod.Apply(4, 1000);  // attack begin per-mille
    EXPECT_EQ(1000, npc->GetCompoundAttr(NPC_CA_ATTACK_BEGIN)->Get(COMPOUND_PERCENT));
    // Keys 31 and 32 reach the same attribute, one its added part and the other its per-mille
    // part, so neither may overwrite the other.
    mod.Apply(31, 7);  // attack speed added
    EXPECT_EQ(7, npc->GetCompoundAttr(NPC_CA_ATTACKSPEED)->Get(COMPOUND_APPEND));
    mod.Apply(32, 9);
    EXPECT_EQ(9, npc->GetCompoundAttr(NPC_CA_ATTACKSPEED)->Get(COMPOUND_PERCENT));
}

TEST_F(NpcObjectTest, TextsAreCutAndTerminated)
{
    SNpc* npc = SGetLiveNpc(Spawn(80));
    // The name keeps 31 characters plus the terminator; longer text is cut, and null empties the
    // name.
    npc->SetName(std::string(100, 'x').c_str());
    EXPECT_EQ(31u, std::string(npc->GetName()).size());
    npc->SetName(nullptr);
    EXPECT_STREQ("", npc->GetName());
    npc->SetCoupleName(std::string(40, 'y').c_str());
    EXPECT_EQ(16u, std::string(npc->GetCoupleName()).size());
    // The slots run from 0 to 5. Writes outside them are ignored and reads outside them give -1,
    // so -1 does not prove that a slot was ever set.
    npc->SetValueBuffVal(6, 1);
    npc->SetValueBuffVal(-1, 1);
    EXPECT_EQ(-1, npc->GetValueBuffVal(6));
    npc->SetValueBuffVal(5, 3);
    EXPECT_EQ(3, npc->GetValueBuffVal(5));
}

}  // namespace
