// Showing a turn fight: the combat camera row choice and the focus point.
#include <gtest/gtest.h>

#include "base/logic_math.h"
#include "client/logic/combat/combat_show.h"

namespace {

TEST(CombatShowTest, CameraRowSteps)
{
    struct Case {
        int32_t row;
        bool wide;
        int32_t seed;
        bool start, selfBig, otherBig;
        int32_t want;
    } cases[] = {
        // Without the wide flag even rows gain 1 whatever the seed; odd rows step by +-2.
        {4, false, 10, false, false, false, 5},
        {4, false, 11, false, false, false, 5},
        {5, false, 10, false, false, false, 7},
        {5, false, 11, false, false, false, 3},
        // With it odd rows gain 1 and even rows step.
        {5, true, 10, false, false, false, 6},
        {4, true, 11, false, false, false, 2},
        // Wrapping: 11 + 2 is 1; 1 - 2 is -1, raised by 2 to 1; 12 + 2 is 2.
        {11, false, 10, false, false, false, 1},
        {1, false, 11, false, false, false, 1},
        {12, true, 10, false, false, false, 2},
        // Wide own fighters push rows 1..6 away; wide opponents push 11 and 12.
        {2, false, 10, false, true, false, 7},
        {9, false, 10, false, false, true, 1},
        {3, false, 11, false, true, true, 9},
        // Start rows stay in 21..24.
        {21, false, 10, true, false, false, 23},
        {23, false, 10, true, false, false, 21},
        {24, false, 11, true, false, false, 21},
        {22, true, 11, true, false, false, 22},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.want, SCombatShow::NextCameraRow(c.row, c.wide, c.seed, c.start, c.selfBig, c.otherBig))
            << "row " << c.row << " wide " << c.wide << " seed " << c.seed << " start " << c.start;
}

TEST(CombatShowTest, FocusPointAndZoom)
{
    static SLogicMath math;
    if (!math.IsReady()) {
        ASSERT_TRUE(math.Init(65535, 65536, 65536));
    }
    g_pMathUtility = &math;
    const SLogicVectorBase centre{5, 6, 7};
    const SLogicVectorBase a{0, 0, 0};
    const SLogicVectorBase b{1000, 0, 100};
    // Side radii of 0 leave the combat centre.
    const SLogicVectorBase p0 = SCombatShow::ActingFocus(centre, a, 0, b, 0);
    EXPECT_EQ(5, p0.x);
    EXPECT_EQ(7, p0.z);
    EXPECT_EQ(5, SCombatShow::ActingFocus(centre, a, 100, b, 0).x);
    // Meeting circles: the midpoint.
    const SLogicVectorBase p1 = SCombatShow::ActingFocus(centre, a, 600, b, 400);
    EXPECT_EQ(500, p1.x);
    EXPECT_EQ(50, p1.z);
    // Apart: between the near edges (100 and 700).
    const SLogicVectorBase p2 = SCombatShow::ActingFocus(centre, SLogicVectorBase{0, 0, 0}, 100,
                                                         SLogicVectorBase{1000, 0, 0}, 300);
    EXPECT_NEAR(400, p2.x, 1);
    EXPECT_EQ(0, p2.y);
    EXPECT_FLOAT_EQ(0.8f, SCombatShow::ActingZoom(0.8f, a, SLogicVectorBase{3000, 0, 0}));
    EXPECT_FLOAT_EQ(0.375f, SCombatShow::ActingZoom(1.0f, a, SLogicVectorBase{100, 0, 0}));
    EXPECT_NEAR(0.5f, SCombatShow::ActingZoom(1.0f, a, SLogicVectorBase{500, 0, 0}), 0.002f);
    g_pMathUtility = nullptr;
}

}  // namespace
