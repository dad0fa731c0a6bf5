// The missile module: creation and its refusals, ids, destruction, the tick and the messages.
#include "tests/client/logic/missle/missle_test_util.h"

#include "client/core/record_schema.h"
#include "client/logic/player/missle_msg_link.h"
#include "client/logic/player/skill_mgr.h"

namespace {

using missletest::MissleRow;

// A missile record decoded by the skill module's layout and handed on as the module does.
bool DispatchMissle(const uint8_t* bytes, uint32_t length)
{
    SRecordValues v;
    // EXPECT is used because ASSERT needs a function returning void. After a failed decode the
    // dispatch below still runs; the printed first byte is the message number.
    EXPECT_TRUE(SDecodeRecord(SGetSkillRecordSchema(), bytes, length, v, nullptr)) << int(bytes[0]);
    return SDispatchMissleMsg(v);
}

class MissleSetTest : public missletest::MissleFixture {};

TEST_F(MissleSetTest, TemplateTableHasItsColumnsAndRowsById)
{
    EXPECT_EQ(m_MissleCreator.GetCols().size(), static_cast<size_t>(MISSLET_COLUMN_COUNT));
    EXPECT_EQ(m_MissleCreator.GetCols()[MISSLET_FOLLOW_CHGANGLE_LIMIT].m_Name, "missle_follow_chgangle_limit");
    EXPECT_STREQ(m_MissleCreator.GetPath() + std::string(m_MissleCreator.GetPath()).rfind('/') + 1,
                 "missletemplate.txt");
    EXPECT_TRUE(SGetMissleTemplateRow(1).IsValid());
    EXPECT_STREQ(SGetMissleTemplateRow(1).GetStr(MISSLET_DESC), "missle1");
    // 101 comes from the fixture's row, which stores 100 + id as its revive time; ids without a
    // row give -1.
    EXPECT_EQ(SMissleSet::GetMissleReviveTime(1), 101);
    for (int32_t id : {0, 2, -1}) {
        EXPECT_FALSE(SGetMissleTemplateRow(id).IsValid()) << id;
        EXPECT_EQ(SMissleSet::GetMissleReviveTime(id), -1) << id;
    }
}

TEST_F(MissleSetTest, CreationIsRefusedWithoutMapTemplateFreeIdOrFreeSlot)
{
    EXPECT_EQ(m_Set->Create(1, 3, {10, 10, 0}, 5), -1);        // no such map
    EXPECT_EQ(m_Set->Create(2, 0, {10, 10, 0}, 5), -1);        // no template row
    EXPECT_EQ(m_Set->Create(1, 0, {-10, 10, 0}, 5), -1);       // outside the grid
    // The position is good here, so only the map link's refusal makes Create fail. A failed
    // creation must leave neither a counted missile nor id 5 behind.
    m_Map.m_Refuse = true;
    EXPECT_EQ(m_Set->Create(1, 0, {10, 10, 0}, 5), -1);
    m_Map.m_Refuse = false;
    EXPECT_EQ(m_Set->GetCount(), 0);
    EXPECT_EQ(m_Set->FindMissleIndex(5), -1);

    for (uint32_t id = 1; id <= SMissleSet::MAX_MISSLES; ++id)
        ASSERT_GE(m_Set->Create(1, 0, {10, 10, 0}, id), 0) << id;
    EXPECT_EQ(m_Set->Create(1, 0, {10, 10, 0}, 3), -1);
    // 99 is a new id, so the full pool alone turns it away.
    EXPECT_EQ(m_Set->Create(1, 0, {10, 10, 0}, 99), -1);
    EXPECT_EQ(m_Set->GetCount(), SMissleSet::MAX_MISSLES);

    const int32_t slot = m_Set->FindMissleIndex(4);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(m_Set->FindMissle(4)->GetId(), 4u);
    // Destroy must give up the id, the map's entry under this slot, and the slot itself, which
    // lets id 99 in below.
    m_Set->Destroy(slot);
    EXPECT_EQ(m_Set->FindMissle(4), nullptr);
    EXPECT_EQ(m_Map.m_Regions.count(slot), 0u);
    EXPECT_GE(m_Set->Create(1, 0, {10, 10, 0}, 99), 0);
}

TEST_F(MissleSetTest, LocalIdCounterNeverYieldsZero)
{
    // A 16-bit counter has 65535 nonzero values, so the next call must wrap to 1 and skip 0. Init
    // then restarts the count; without that the last line would get 2.
    std::set<uint16_t> seen;
    for (int i = 0; i < 65535; ++i) {
        const uint16_t id = m_Set->NextLocalId();
        EXPECT_NE(id, 0);
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 65535u);
    EXPECT_EQ(m_Set->NextLocalId(), 1);
    ASSERT_TRUE(m_Set->Init());
    EXPECT_EQ(m_Set->NextLocalId(), 1);
}

TEST_F(MissleSetTest, EndedMissileIsDestroyedOnTheFortyFirstTick)
{
    SMissle* m = Make(1, 7);
    ASSERT_NE(m, nullptr);
    m->ServerEnd(2, 0);
    EXPECT_TRUE(m->IsEnded());
    // Ticks 1 to 40 must still find the ended missile; the next one destroys it and clears its map
    // entry.
    for (int i = 0; i < 40; ++i) {
        m_Set->TimeTrigger20FPSInvoker();
        ASSERT_NE(m_Set->FindMissle(7), nullptr) << i;
    }
    m_Set->TimeTrigger20FPSInvoker();
    EXPECT_EQ(m_Set->FindMissle(7), nullptr);
    EXPECT_TRUE(m_Map.m_Regions.empty());
}

TEST_F(MissleSetTest, MessagesReachTheirMissileThroughTheSkillModule)
{
    // Messages carry the id low byte first after the message number: 4, 3, 2, 1 reads as
    // 0x01020304.
    SMissle* m = Make(1, 0x01020304);
    ASSERT_NE(m, nullptr);
    // 84: speeds and speed-limit flag.
    uint8_t speed[22] = {84, 4, 3, 2, 1};
    speed[17] = 0x2c;
    speed[18] = 0x01;  // 300
    // 0xfff6 as a signed 16-bit value is 65526 - 65536 = -10.
    speed[19] = 0xf6;
    speed[20] = 0xff;  // -10
    speed[21] = 0;
    EXPECT_TRUE(DispatchMissle(speed, sizeof speed));
    EXPECT_EQ(m->GetSpeed(), 300);
    EXPECT_EQ(m->GetZSpeed(), -10);
    // A message for another id changes nothing; 80 without a local player creates nothing.
    uint8_t other[22] = {84, 9, 9, 9, 9};
    DispatchMissle(other, sizeof other);
    EXPECT_EQ(m->GetSpeed(), 300);
    uint8_t create[47] = {80, 1, 0, 0, 0, 1, 0};
    DispatchMissle(create, sizeof create);
    EXPECT_EQ(m_Set->FindMissle(1), nullptr);
    // 83 mode 2 explodes.
    uint8_t end[6] = {83, 4, 3, 2, 1, 2};
    DispatchMissle(end, sizeof end);
    EXPECT_TRUE(m->IsEnded());
    // With the module gone the same bytes still decode, but the dispatch must report false.
    m_Set.reset();
    EXPECT_FALSE(DispatchMissle(end, sizeof end));
}

}  // namespace
