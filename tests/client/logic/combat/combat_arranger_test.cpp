// Formation building: joining arrangers, placing rows, and the player combat data record.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/logic_math.h"
#include "client/logic/combat/combat_arranger.h"

namespace {

// Checks how a formation is built and how a fighter's binary record is read. Characters join an
// arranger, which gathers pointers, radii and row depths; Layout then turns it, with a list of
// radii, a centre and a direction, into places that name their entry. The fixture supplies the
// global math object the direction work needs. The record tests stand apart from it: UnitRecord
// writes values at fixed offsets and Read must bring each back, or refuse the record whole.
class CombatArrangerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static SLogicMath math;
        // The math object is static and outlives each test, so its tables are built for the first
        // test and reused by the later ones.
        if (!math.IsReady()) {
            ASSERT_TRUE(math.Init(65535, 65536, 65536));
        }
        g_pMathUtility = &math;
        m_Arranger.Clear();
    }
    void TearDown() override { g_pMathUtility = nullptr; }
    // Distinct non-null stand-ins: the arranger only stores the pointers.
    SNpc* Fake(int i) { return reinterpret_cast<SNpc*>(&m_Slots[i]); }

    SCombatArranger m_Arranger;
    char m_Slots[16] = {};
};

TEST_F(CombatArrangerTest, JoiningSumsRadiiAndKeepsTheDeepestOfEachRow)
{
    EXPECT_TRUE(SCombatArrange::JoinWithRadius(m_Arranger, Fake(0), 50, 0, 0));
    EXPECT_TRUE(SCombatArrange::JoinWithRadius(m_Arranger, Fake(1), 80, -1, 0));
    EXPECT_TRUE(SCombatArrange::JoinWithRadius(m_Arranger, Fake(2), 30, 3, 2));
    EXPECT_TRUE(SCombatArrange::JoinWithRadius(m_Arranger, Fake(3), 90, -1, 7)) << "a row outside 0..2 is none";
    EXPECT_FALSE(SCombatArrange::JoinWithRadius(m_Arranger, nullptr, 10, 0, 0));
    EXPECT_FALSE(SCombatArrange::Join(m_Arranger, nullptr, 0, 0));
    EXPECT_EQ(4u, m_Arranger.m_Count);
    ASSERT_EQ(4u, m_Arranger.m_Elems.size());
    EXPECT_EQ(Fake(2), m_Arranger.m_Npcs[2]);
    EXPECT_EQ(3, m_Arranger.m_Elems[2].m_MatrixPos);
    EXPECT_EQ(2, m_Arranger.m_Elems[2].m_Row);
    // 50 + 80 + 30 + 90 = 250: the character with row 7 counts in the sum, but its 90 shows up in
    // no row depth.
    EXPECT_EQ(250, m_Arranger.m_RadiusSum);
    // Row 0 holds radii 50 and 80, and the larger one is its depth.
    EXPECT_EQ(80, m_Arranger.m_RowDepth[0]);
    EXPECT_EQ(0, m_Arranger.m_RowDepth[1]);
    EXPECT_EQ(30, m_Arranger.m_RowDepth[2]);
}

TEST_F(CombatArrangerTest, AFourteenthCharacterIsRefused)
{
    for (int i = 0; i < SCombatArranger::kMaxNpc; ++i)
        EXPECT_TRUE(SCombatArrange::JoinWithRadius(m_Arranger, Fake(i), 10, -1, 0));
    // Thirteen characters of radius 10 are in. The refused one must leave the count, the element
    // list and the sum of 130 untouched, or the three would no longer agree.
    EXPECT_FALSE(SCombatArrange::JoinWithRadius(m_Arranger, Fake(13), 10, -1, 0));
    EXPECT_EQ(13u, m_Arranger.m_Count);
    EXPECT_EQ(13u, m_Arranger.m_Elems.size());
    EXPECT_EQ(130, m_Arranger.m_RadiusSum);
}

TEST_F(CombatArrangerTest, LateralDirectionDependsOnSideAndQueueStyle)
{
    struct Case {
        // Directions wrap at 65535, so 81919 becomes 16384. The side and the style each swap the
        // two laterals, so side 2 with style 1 gives the same 49151 as side 1 with style 0.
        int32_t dir, side, style, want;
    } cases[] = {
        {0, 1, 0, 49151},      {0, 1, 1, 81919 % 65535}, {0, 2, 0, 81919 % 65535},
        {0, 2, 1, 49151},      {32768, 2, 1, (32768 + 49151) % 65535}, {65535, 1, 0, (65535 + 49151) % 65535},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, SCombatArrange::LateralDir(c.dir, c.side, c.style)) << c.dir << " " << c.side << " " << c.style;
}

TEST_F(CombatArrangerTest, ThreeOfRadiusFiftyStartTwoHundredEightyAlongTheLateral)
{
    for (int i = 0; i < 3; ++i)
        SCombatArrange::JoinWithRadius(m_Arranger, Fake(i), 50, i, 0);
    const std::vector<SCombatPlace> places =
        SCombatArrange::Layout(m_Arranger, {50, 50, 50}, SLogicVectorBase{0, 0, 7}, 0, 1, 0, 40);
    ASSERT_EQ(3u, places.size());
    // Lateral 49151 points along -y: the start is (0, -280), so the row stands centred; each place
    // steps back 50 along -x.
    const int32_t wantY[3] = {-230, 0, 230};
    // The row is 560 long, three widths of 100 and two gaps of 130, so it starts at -280. The
    // first centre is one radius further, at -230, and the next ones follow 100 + 130 = 230 apart.
    // The tolerances allow for integer rounding.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(i, places[i].m_Entry);
        EXPECT_NEAR(-50, places[i].m_Pos.x, 1);
        EXPECT_NEAR(wantY[i], places[i].m_Pos.y, 2);
        EXPECT_EQ(7, places[i].m_Pos.z);
    }
}

TEST_F(CombatArrangerTest, SmallestGoFirstAndBackRowsStandBehind)
{
    SCombatArrange::JoinWithRadius(m_Arranger, Fake(0), 80, -1, 1);
    SCombatArrange::JoinWithRadius(m_Arranger, Fake(1), 50, -1, 0);
    SCombatArrange::JoinWithRadius(m_Arranger, Fake(2), 50, -1, 0);
    const std::vector<SCombatPlace> places =
        SCombatArrange::Layout(m_Arranger, {80, 50, 50}, SLogicVectorBase{1000, 0, 0}, 0, 1, 0, 40);
    ASSERT_EQ(3u, places.size());
    // m_Entry is the index in joining order, not the place in the result. Both radii of 50 come
    // before the 80, and the two equal ones keep the order they joined in.
    EXPECT_EQ(1, places[0].m_Entry);
    EXPECT_EQ(2, places[1].m_Entry);
    EXPECT_EQ(0, places[2].m_Entry);
    // Two rows: row 0 at 0 - 20, row 1 at 50 + 40 - 20 behind the centre, plus each radius.
    EXPECT_NEAR(1000 - 50 + 20, places[0].m_Pos.x, 1);
    EXPECT_NEAR(1000 - 80 - 70, places[2].m_Pos.x, 1);
    EXPECT_TRUE(SCombatArrange::Layout(SCombatArranger{}, {}, SLogicVectorBase{0, 0, 0}, 0, 1, 0, 40).empty());
}

// A record with distinct values in every field.
std::vector<uint8_t> UnitRecord(uint32_t creatureBytes)
{
    std::vector<uint8_t> r(COMBAT_UNIT_DATA_FIXED + creatureBytes, 0);
    // Both helpers write the low byte first, whatever the byte order of the machine running the
    // test.
    auto put16 = [&r](size_t at, uint16_t v) { r[at] = v & 0xFF; r[at + 1] = v >> 8; };
    auto put32 = [&r](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            r[at + i] = (v >> (8 * i)) & 0xFF;
    };
    r[0] = 2;
    put16(5, 300);
    r[7] = 9;
    for (int i = 0; i < 7; ++i)
        put32(8 + 4 * i, static_cast<uint32_t>(100 + i));
    put32(36, static_cast<uint32_t>(-9));
    put32(40, 10);
    put32(44, 44);
    for (int i = 0; i < 6; ++i)
        r[65 + i] = static_cast<uint8_t>(i + 1);
    // Five bytes take the closing zero along, which Read needs to accept the name.
    std::memcpy(&r[71], "Hero", 5);
    put16(88, 11);
    put16(94, 14);
    r[96] = 2;
    put32(97, 7);
    put32(101, 8);
    put16(105, 501);
    put16(107, 3);
    put16(109, 502);
    put16(111, 4);
    put16(113, 601);
    // The table at 113 has five rows of six entries, four bytes each: a 16-bit id, then a 16-bit
    // level. Entry [4][5] is number 4 * 6 + 5 = 29, so its id stands at 229 and its level at 231,
    // right before the five bytes at 233.
    put16(113 + 4 * 29, 630);
    put16(113 + 4 * 29 + 2, 12);
    for (int i = 0; i < 5; ++i)
        r[233 + i] = static_cast<uint8_t>(i);
    put32(241, creatureBytes ? 1 : 0);
    for (uint32_t i = 0; i < creatureBytes; ++i)
        r[COMBAT_UNIT_DATA_FIXED + i] = static_cast<uint8_t>(0xC0 + i);
    return r;
}

TEST(CombatUnitBinaryDataTest, FieldsAreReadByOffset)
{
    const std::vector<uint8_t> r = UnitRecord(3);
    SCombatUnitBinaryData d;
    ASSERT_TRUE(d.Read(r.data(), static_cast<uint32_t>(r.size())));
    EXPECT_EQ(2, d.m_Prof);
    EXPECT_EQ(300, d.m_Level);
    EXPECT_EQ(9, d.m_VipLv);
    EXPECT_EQ(100, d.m_Base[0]);
    EXPECT_EQ(106, d.m_Base[6]);
    EXPECT_EQ(-9, d.m_Base9);
    EXPECT_EQ(10, d.m_Base10);
    EXPECT_EQ(44, d.m_FightSoul);
    EXPECT_EQ(1, d.m_Figure[0]);
    EXPECT_EQ(6, d.m_Figure[5]);
    EXPECT_STREQ("Hero", d.m_Name);
    EXPECT_EQ(11, d.m_BodyEF[0]);
    EXPECT_EQ(14, d.m_BodyEF[3]);
    EXPECT_EQ(2, d.m_Row);
    EXPECT_EQ(7, d.m_Base7);
    EXPECT_EQ(8, d.m_Base8);
    EXPECT_EQ(501, d.m_Extra[0].m_Id);
    EXPECT_EQ(3, d.m_Extra[0].m_Level);
    EXPECT_EQ(502, d.m_Extra[1].m_Id);
    EXPECT_EQ(4, d.m_Extra[1].m_Level);
    EXPECT_EQ(601, d.m_Using[0][0].m_Id);
    EXPECT_EQ(630, d.m_Using[4][5].m_Id);
    EXPECT_EQ(12, d.m_Using[4][5].m_Level);
    EXPECT_EQ(4, d.m_CreatureRow[4]);
    EXPECT_EQ(1, d.m_HasCreature);
    ASSERT_EQ(3u, d.m_CreatureLen);
    // The creature bytes are not copied: the pointer leads into the caller's buffer, which has to
    // live as long as the pointer is used.
    EXPECT_EQ(r.data() + COMBAT_UNIT_DATA_FIXED, d.m_pCreature);
}

TEST(CombatUnitBinaryDataTest, ShortRecordsAndUnendedNamesAreRefused)
{
    std::vector<uint8_t> r = UnitRecord(0);
    SCombatUnitBinaryData d;
    ASSERT_TRUE(d.Read(r.data(), static_cast<uint32_t>(r.size())));
    EXPECT_EQ(nullptr, d.m_pCreature);
    EXPECT_EQ(0u, d.m_CreatureLen);
    EXPECT_FALSE(d.Read(r.data(), COMBAT_UNIT_DATA_FIXED - 1));
    EXPECT_FALSE(d.Read(nullptr, 300));
    // Fills the whole name field so that no closing zero is left in it.
    std::memset(&r[71], 'x', SCombatUnitBinaryData::NAME_LEN);
    // The profession changes from 2 to 1 as well, so a Read that stored fields before it checked
    // the name would show.
    r[0] = 1;
    EXPECT_FALSE(d.Read(r.data(), static_cast<uint32_t>(r.size())));
    EXPECT_EQ(2, d.m_Prof) << "a refused record changes nothing";
    EXPECT_STREQ("Hero", d.m_Name);
}

}  // namespace
