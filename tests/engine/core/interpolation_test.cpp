// Interpolators: accelerate-decelerate runs end exactly on their total; linear and rotation blends.
#include "engine/core/interpolation.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Drives the accelerate-decelerate, linear and quaternion interpolators step by step and checks
// the values on the way and at the end. A run is set up by Start, or by filling the fields
// directly, and then advanced by calling Interpolation with time steps. The call that reaches the
// end still returns true and sets the final value exactly; the one after it returns false. The
// split cases cut the same 2 s run in different ways, to show that the end does not depend on the
// steps.
struct SplitCase {
    const char* name;
    std::vector<double> steps;  // sums to at least the duration (2 s)
};

std::vector<SplitCase> Splits()
{
    std::vector<SplitCase> cases;
    cases.push_back({"one step past the end", {5.0}});
    cases.push_back({"exactly the duration", {2.0}});
    // Twenty tenths make 2 s; the spare step covers a rounded sum that falls just short. The 1/60
    // s case has 121 steps for the same reason.
    cases.push_back({"tenths", std::vector<double>(21, 0.1)});
    cases.push_back({"frames of 1/60 s", std::vector<double>(121, 1.0 / 60.0)});
    cases.push_back({"ending on the midpoint", {0.4, 0.6, 1.0}});
    // The steps add up to 2.193, and the zero step at 1.663 must neither end the run nor upset it.
    cases.push_back({"uneven", {0.013, 0.7, 0.05, 0.9, 0.0, 0.33, 0.2}});
    cases.push_back({"crossing the midpoint late", {0.999, 0.002, 0.999, 0.5}});
    std::vector<double> tiny(4000, 0.0005);
    tiny.push_back(1.0);
    cases.push_back({"many tiny steps", tiny});
    return cases;
}

TEST(SQuadraticInterpolationTest, RunEndsExactlyOnTotalForAnySplit)
{
    for (const SplitCase& c : Splits()) {
        SQuadraticInterpolation<float> it;
        it.Start(1.0f, 2.0);
        it.m_strLabel = "camera move";
        bool running = true;
        size_t i = 0;
        for (; i < c.steps.size() && running; ++i) {
            // The expected result is the active flag from before the call, so the step that
            // finishes the run is still expected to return true.
            running = it.m_bActive != 0;
            bool r = it.Interpolation(c.steps[i]);
            EXPECT_EQ(r, running) << c.name << " step " << i;
        }
        // The call that finished the run returned true; the next one returns false.
        EXPECT_EQ(it.m_bActive, 0) << c.name;
        // Compared exactly, as the end must be the total itself and not a rounded sum; the speed
        // needs only to come near 0.
        EXPECT_EQ(it.m_Accumulated, 1.0f) << c.name;
        EXPECT_NEAR(it.m_Speed, 0.0f, 1e-5f) << c.name;
        EXPECT_TRUE(it.m_strLabel.empty()) << c.name;
        EXPECT_FALSE(it.Interpolation(0.1)) << c.name;
        EXPECT_EQ(it.m_Accumulated, 1.0f) << c.name;
    }
}

TEST(SQuadraticInterpolationTest, LastCallTrueThenFalse)
{
    SQuadraticInterpolation<float> it;
    // Set up by hand: half the total in half the time needs a = 4 * total / duration^2 = 1, since
    // 1 * 1^2 / 2 = 0.5 at the midpoint.
    it.m_Acceleration = 4.0f / (2.0f * 2.0f);
    it.m_Total = 1.0f;
    it.m_fDuration = 2.0;
    it.m_bActive = 1;
    // One step jumps over the midpoint at 1 s. With 0.5 s left, the value is 1 - 0.5^2 / 2 =
    // 0.875.
    EXPECT_TRUE(it.Interpolation(1.5));
    EXPECT_NEAR(it.m_Accumulated, 1.0f - 0.5f * 0.5f * 0.5f, 1e-6f);  // mirrored after the midpoint
    EXPECT_TRUE(it.Interpolation(0.5));
    EXPECT_EQ(it.m_Accumulated, 1.0f);
    EXPECT_FALSE(it.Interpolation(0.5));
    EXPECT_FALSE(SQuadraticInterpolation<float>().Interpolation(1.0));  // never started
}

TEST(SQuadraticInterpolationTest, WithoutDecelerationKeepsAccelerating)
{
    SQuadraticInterpolation<float> it;
    it.m_Speed = 1.0f;
    it.m_Acceleration = 2.0f;
    it.m_Total = 1.0f * 2.0f + 2.0f * 2.0f * 2.0f * 0.5f;  // v t + a t^2 / 2 over 2 s
    it.m_fDuration = 2.0;
    it.m_bDecelerate = 0;
    it.m_bActive = 1;
    // After 1 s, 1 * 1 + 2 * 1 / 2 = 2. Asking for a value does not advance the run: the step
    // below still starts from 0 and arrives at the same 2.
    EXPECT_FLOAT_EQ(it.GetValueByTime(1.0), 2.0f);
    EXPECT_TRUE(it.Interpolation(1.0));
    EXPECT_FLOAT_EQ(it.m_Accumulated, 2.0f);
    EXPECT_FLOAT_EQ(it.m_Speed, 3.0f);
    EXPECT_TRUE(it.Interpolation(1.0));
    EXPECT_EQ(it.m_Accumulated, 6.0f);
}

TEST(SQuadraticInterpolationTest, ValueByTime)
{
    SQuadraticInterpolation<float> it;
    it.Start(3.0f, 2.0);
    EXPECT_FLOAT_EQ(it.GetValueByTime(0.0), 0.0f);
    // The acceleration is 4 * 3 / 2^2 = 3, so 0.5 s gives 3 * 0.25 / 2 = 0.375. At 1.5 s the same
    // amount is missing from the total, and past the end the value stays at 3.
    EXPECT_FLOAT_EQ(it.GetValueByTime(0.5), 3.0f * 0.125f);
    EXPECT_FLOAT_EQ(it.GetValueByTime(1.0), 1.5f);
    EXPECT_FLOAT_EQ(it.GetValueByTime(1.5), 3.0f * 0.875f);
    EXPECT_EQ(it.GetValueByTime(2.0), 3.0f);
    EXPECT_EQ(it.GetValueByTime(9.0), 3.0f);
}

TEST(SQuadraticInterpolationTest, VectorRunNegatesWholeAcceleration)
{
    SQuadraticInterpolation<SVector3> it;
    const SVector3 total(2.0f, -1.0f, 0.5f);
    it.Start(total, 1.0);
    double dt = 0.07;
    int calls = 0;
    while (it.Interpolation(dt))
        ++calls;
    // Fourteen steps reach 0.98 s and the fifteenth passes 1 s, so the finishing call is counted
    // too.
    EXPECT_EQ(calls, 15);
    EXPECT_EQ(it.m_Accumulated, total);
    EXPECT_NEAR(it.m_Speed.Length(), 0.0f, 1e-5f);

    SQuadraticInterpolation<SVector2> flat;
    flat.Start(SVector2(1.0f, 4.0f), 0.5);
    while (flat.Interpolation(0.03)) {
    }
    EXPECT_EQ(flat.m_Accumulated, SVector2(1.0f, 4.0f));
}

TEST(SVLinearInterpolationTest, BlendsAndStopsAtEnd)
{
    SVLinearInterpolation<float> it;
    it.Start(10.0f, 20.0f, 2.0);
    EXPECT_TRUE(it.Interpolation(0.5));
    EXPECT_FLOAT_EQ(it.m_Value, 12.5f);
    it.m_bPaused = 1;
    // A paused run returns false as well, so false alone does not mean that the run has ended; the
    // value and the time are kept.
    EXPECT_FALSE(it.Interpolation(0.5));
    EXPECT_FLOAT_EQ(it.m_Value, 12.5f);
    it.m_bPaused = 0;
    // The elapsed time would be 0.5 + 2.0 = 2.5, but it is held at the duration of 2.
    EXPECT_TRUE(it.Interpolation(2.0));
    EXPECT_EQ(it.m_Value, 20.0f);
    EXPECT_EQ(it.m_fElapsed, 2.0);
    EXPECT_EQ(it.m_bActive, 0);
    EXPECT_FALSE(it.Interpolation(0.5));

    SVLinearInterpolation<SVector3> v;
    v.Start(SVector3(0, 0, 0), SVector3(4, 8, -4), 1.0);
    EXPECT_TRUE(v.Interpolation(0.25));
    EXPECT_EQ(v.m_Value, SVector3(1, 2, -1));
}

TEST(SVLinearInterpolationTest, ZeroDurationEndsAtOnce)
{
    SVLinearInterpolation<float> it;
    it.Start(1.0f, 5.0f, 0.0);
    // With no duration, elapsed over duration would be 0 / 0; the first call must go straight to
    // the end value and still return true.
    EXPECT_TRUE(it.Interpolation(0.0));
    EXPECT_EQ(it.m_Value, 5.0f);
    EXPECT_EQ(it.m_bActive, 0);

    SQuaternionInterpolation q;
    q.Start(SQuaternion(), SQuaternion(0, 1, 0, 0), 0.0f);
    EXPECT_TRUE(q.Interpolation(0.0f));
    EXPECT_EQ(q.m_Value, SQuaternion(0, 1, 0, 0));
}

TEST(SQuaternionInterpolationTest, TakesTheShortArc)
{
    SQuaternion from = SQuaternion::FromAngleAxis(0.0f, SVector3(0, 1, 0));
    // The negated quaternion is the same rotation with its sign turned, so blending without
    // allowing for the sign would go the long way round.
    SQuaternion to = -SQuaternion::FromAngleAxis(1.0f, SVector3(0, 1, 0));
    SQuaternionInterpolation it;
    it.Start(from, to, 1.0f);
    EXPECT_TRUE(it.Interpolation(0.5f));
    // Halfway is a turn of 0.5 rad about y, which takes +z to (sin 0.5, 0, cos 0.5).
    SVector3 dir = it.m_Value * SVector3(0, 0, 1);
    EXPECT_NEAR(dir.x, std::sin(0.5f), 1e-3f);
    EXPECT_NEAR(dir.z, std::cos(0.5f), 1e-3f);
    EXPECT_TRUE(it.Interpolation(0.75f));
    // The end value is the target with the sign it was given, not the turned copy that makes the
    // short arc.
    EXPECT_EQ(it.m_Value, to);
    EXPECT_FALSE(it.Interpolation(0.1f));
}

}  // namespace
