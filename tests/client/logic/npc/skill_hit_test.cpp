// A skill's hits worked out alone: the knock-up facing and the combat fields of a motion's hit
// entry. The hits in a fight are tested on a started world (tests/client/logic/world).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/logic_math.h"
#include "client/logic/npc/skill_hit.h"

namespace {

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

}  // namespace
