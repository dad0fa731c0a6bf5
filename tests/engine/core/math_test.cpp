// Engine math value types: rotations, matrices, boxes, colours, angles and the typed geometry tests.
#include "engine/core/math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the engine's math types against hand-worked values and against each other. The helpers
// compare within a tolerance; exact comparison is kept for results that must match to the bit,
// such as identities, clamped values and outputs left untouched. The conventions pinned here hold
// together across the tests: vectors are rows, so p * m applies m and (p * m) * inv undoes it,
// while a quaternion stands on the left, as q * p. Each test builds its own values and shares
// nothing changeable, so they can run in any order.
const float kEps = 1e-5f;

void ExpectNear(const SVector3& a, const SVector3& b, float eps = kEps)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Names the failing element by its flat index, so a report of element 12 means the first value of
// the fourth row.
void ExpectNear(const SMatrix4& a, const SMatrix4& b, float eps = kEps)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], eps) << "element " << i;
}

// Same rotation: q or -q.
void ExpectSameRotation(const SQuaternion& a, const SQuaternion& b, float eps = 1e-4f)
{
    // Both signs describe one rotation, yet their components differ. A negative dot product means
    // the two lie in opposite hemispheres, so b is flipped before the comparison by component.
    float sign = a.Dot(b) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, sign * b.x, eps);
    EXPECT_NEAR(a.y, sign * b.y, eps);
    EXPECT_NEAR(a.z, sign * b.z, eps);
    EXPECT_NEAR(a.w, sign * b.w, eps);
}

SQuaternion Unit(float x, float y, float z, float w)
{
    SQuaternion q(x, y, z, w);
    q.Normalize();
    return q;
}

// Chosen so that converting back from a matrix meets different cases. The trace of the rotation
// part is 4w² - 1 for a unit quaternion: the first, second and last entries have a positive trace,
// and the others a negative one with x, y or z dominant. The seventh entry ties x and y in size.
// Tests index this table directly, so keep the order when adding entries.
const SQuaternion kRotations[] = {
    Unit(0, 0, 0, 1),           Unit(0.1f, 0.2f, 0.3f, 0.9f), Unit(-0.5f, 0.4f, 0.1f, 0.2f),
    Unit(1, 0, 0, 0.01f),       Unit(0, 1, 0, -0.02f),        Unit(0.01f, 0.02f, 1, 0),
    Unit(0.7f, -0.7f, 0.1f, 0), Unit(0.3f, 0.3f, 0.3f, -0.8f),
};

TEST(SMathTest, ViewMatrixFromOriginAlongZIsIdentity)
{
    SMatrix4 view;
    view.m[0] = 5.0f;  // must be overwritten
    view.MakeViewMatrix(SVector3(0, 0, 0), SVector3(0, 0, 1), SVector3(0, 1, 0));
    // A default matrix is the identity, and the comparison is exact: looking along +Z from the
    // origin must leave no rounding residue.
    EXPECT_EQ(view, SMatrix4());
}

TEST(SMathTest, ViewMatrixTakesEyeToOriginAndTargetOntoZ)
{
    SVector3 eye(3, 4, -2), at(-1, 2, 5);
    SMatrix4 view;
    view.MakeViewMatrix(eye, at, SVector3(0, 1, 0));
    ExpectNear(eye * view, SVector3(0, 0, 0), 1e-4f);
    // The offset from eye to target is (-4, -2, 7), so the target must land on the z axis at
    // sqrt(69), about 8.31. The view transform keeps distances and looks along +Z.
    SVector3 t = at * view;
    EXPECT_NEAR(t.x, 0.0f, 1e-4f);
    EXPECT_NEAR(t.y, 0.0f, 1e-4f);
    EXPECT_NEAR(t.z, (at - eye).Length(), 1e-4f);
    // A degenerate direction normalises to zero instead of producing NaN.
    view.MakeViewMatrix(eye, eye, SVector3(0, 1, 0));
    for (float f : view.m)
        EXPECT_FALSE(std::isnan(f));
}

// Ties the two ways of rotating a point together: a sign or transpose error in the matrix would
// turn the point the opposite way from the quaternion. The points have different lengths, so
// unwanted scaling shows up as well.
TEST(SMathTest, QuaternionMatrixRotatesLikeTheQuaternion)
{
    SMatrix4 m;
    SQuaternion().ToRotationMatrix(m);
    EXPECT_EQ(m, SMatrix4());
    const SVector3 points[] = {SVector3(1, 0, 0), SVector3(0, 2, 0), SVector3(-3, 0.5f, 7)};
    for (const SQuaternion& q : kRotations) {
        q.ToRotationMatrix(m);
        for (const SVector3& p : points)
            ExpectNear(p * m, q * p, 1e-4f);
    }
}

TEST(SMathTest, HamiltonProductRotatesRightOperandFirst)
{
    SQuaternion yaw = SQuaternion::FromAngleAxis(SMath::HALF_PI, SVector3(0, 1, 0));
    SQuaternion pitch = SQuaternion::FromAngleAxis(SMath::HALF_PI, SVector3(1, 0, 0));
    SVector3 v(0, 0, 1);
    // The order is visible with these values: pitch first takes +Z to -Y, which yaw leaves alone,
    // giving (0, -1, 0). Yaw first would take +Z to +X, which pitch leaves alone, giving (1, 0,
    // 0).
    ExpectNear((yaw * pitch) * v, yaw * (pitch * v), 1e-4f);
    // A positive pitch turns +Z towards -Y.
    ExpectNear(pitch * v, SVector3(0, -1, 0), 1e-4f);
    // A positive yaw turns +Z towards +X.
    ExpectNear(yaw * v, SVector3(1, 0, 0), 1e-4f);
}

TEST(SMathTest, FromRotationMatrixCoversEveryBranch)
{
    // Positive trace, then each of the largest-diagonal branches (half turns about x, y and z).
    for (const SQuaternion& q : kRotations) {
        SMatrix4 m;
        q.ToRotationMatrix(m);
        // The sign is lost in the matrix, since q and -q produce the same one, so the result can
        // only be compared as a rotation.
        ExpectSameRotation(SQuaternion::FromRotationMatrix(m), q);
    }
}

TEST(SMathTest, InverseOfZeroQuaternionIsZero)
{
    // Dividing by the squared length would give NaN here, so a zero quaternion must come back as
    // zero.
    EXPECT_EQ(SQuaternion(0, 0, 0, 0).Inverse(), SQuaternion(0, 0, 0, 0));
    SQuaternion q(0, 0, 0, 2);
    // The inverse is the conjugate over the squared length: 2 / 4 = 0.5. A plain conjugate would
    // return 2 and be right only for unit quaternions.
    EXPECT_EQ(q.Inverse(), SQuaternion(0, 0, 0, 0.5f));
    ExpectSameRotation(kRotations[2] * kRotations[2].Inverse(), SQuaternion());
}

TEST(SMathTest, YawPitchRollQuaternionMatchesTheMatrix)
{
    // The angles are yaw, pitch and roll in radians. Every pitch stays within a quarter turn and
    // every yaw and roll within half a turn, because outside those ranges the angles read back
    // could differ while the rotation is the same.
    const float angles[][3] = {{0, 0, 0}, {0.3f, 0, 0}, {0, 0.4f, 0}, {0, 0, -0.7f}, {1.2f, -0.5f, 2.0f},
                               {-2.5f, 1.0f, 0.25f}};
    for (const auto& a : angles) {
        SMatrix4 expected;
        expected.MakeRotationYawPitchRoll(a[0], a[1], a[2]);
        // Both variants must agree with the matrix built straight from the angles. The tolerance
        // is wider than elsewhere and applies to both; the angle round trip below uses only the
        // variant with fast off.
        for (bool fast : {true, false}) {
            SMatrix4 m;
            SQuaternion::FromYawPitchRoll(a[0], a[1], a[2], fast).ToRotationMatrix(m);
            ExpectNear(m, expected, 5e-4f);
        }
        float yaw, pitch, roll;
        SQuaternion::FromYawPitchRoll(a[0], a[1], a[2], false).ToRotationYawPitchRoll(yaw, pitch, roll);
        EXPECT_NEAR(yaw, a[0], 1e-4f);
        EXPECT_NEAR(pitch, a[1], 1e-4f);
        EXPECT_NEAR(roll, a[2], 1e-4f);
    }
}

TEST(SMathTest, PitchAtThePoleIsClamped)
{
    // Exactly a quarter turn of pitch: the asin argument reaches 1 (or beyond by rounding).
    SQuaternion q = SQuaternion::FromAngleAxis(-SMath::HALF_PI, SVector3(1, 0, 0)) * 1.0001f;
    float yaw, pitch, roll;
    q.ToRotationYawPitchRoll(yaw, pitch, roll);
    EXPECT_EQ(pitch, -SMath::HALF_PI);
    q = SQuaternion::FromAngleAxis(SMath::HALF_PI, SVector3(1, 0, 0)) * 1.0001f;
    q.ToRotationYawPitchRoll(yaw, pitch, roll);
    EXPECT_EQ(pitch, SMath::HALF_PI);
}

TEST(SMathTest, SlerpPathChoice)
{
    // Quaternions hold half angles: p sits at 0.1 and far at 0.5, so their dot product is
    // cos(0.4), about 0.92, and negating far makes it -0.92.
    SQuaternion p = SQuaternion::FromAngleAxis(0.2f, SVector3(0, 1, 0));
    SQuaternion far = SQuaternion::FromAngleAxis(1.0f, SVector3(0, 1, 0));
    SQuaternion q = -far;  // same rotation, opposite hemisphere: p . q < 0
    ASSERT_LT(p.Dot(q), 0.0f);

    // Shortest path: half way between 0.2 and 1.0 rad.
    SQuaternion shortMid = SQuaternion::Slerp(0.5f, p, q, 1);
    ExpectSameRotation(shortMid, SQuaternion::FromAngleAxis(0.6f, SVector3(0, 1, 0)), 1e-3f);
    // Long way: half way round the other side, 0.6 rad + pi.
    SQuaternion longMid = SQuaternion::Slerp(0.5f, p, q, 0);
    ExpectSameRotation(longMid, SQuaternion::FromAngleAxis(0.6f + SMath::PI, SVector3(0, 1, 0)), 1e-3f);

    // Equal ends take the linear branch and stay put.
    ExpectSameRotation(SQuaternion::Slerp(0.3f, p, p, 1), p, 1e-6f);
    // Opposite zero-sum ends collapse to the zero quaternion rather than NaN.
    SQuaternion z = SQuaternion::Slerp(0.5f, SQuaternion(), -SQuaternion(), 0);
    EXPECT_EQ(z, SQuaternion(0, 0, 0, 0));
}

TEST(SMathTest, FastSlerpNormQuat)
{
    SQuaternion p = SQuaternion::FromAngleAxis(0.0f, SVector3(0, 0, 1));
    SQuaternion q = SQuaternion::FromAngleAxis(2.5f, SVector3(0, 0, 1));  // dot about 0.31: table branch
    SQuaternion out;
    SQuaternion::FastSlerpNormQuat(out, p, q, 0.0f);
    ExpectSameRotation(out, p, 1e-3f);
    SQuaternion::FastSlerpNormQuat(out, p, q, 1.0f);
    ExpectSameRotation(out, q, 1e-3f);
    SQuaternion::FastSlerpNormQuat(out, p, q, 0.5f);
    ExpectSameRotation(out, SQuaternion::FromAngleAxis(1.25f, SVector3(0, 0, 1)), 1e-3f);
    // The blend must come out at unit length, checked more tightly than the angle itself.
    EXPECT_NEAR(out.Length(), 1.0f, 1e-6f);
    // Opposite sign of the dot takes the short way.
    SQuaternion::FastSlerpNormQuat(out, p, -q, 0.5f);
    ExpectSameRotation(out, SQuaternion::FromAngleAxis(1.25f, SVector3(0, 0, 1)), 1e-3f);
    // A collapsed blend gives the identity.
    SQuaternion::FastSlerpNormQuat(out, SQuaternion(0, 0, 0, 0), SQuaternion(0, 0, 0, 0), 0.5f);
    EXPECT_EQ(out, SQuaternion());
}

TEST(SMathTest, ShortestArc)
{
    // The targets of length 2 and 3 show that only direction counts; the arguments need not be
    // unit vectors.
    SVector3 from(1, 0, 0);
    ExpectSameRotation(from.GetQuaternionTo(SVector3(2, 0, 0)), SQuaternion());
    SQuaternion q = from.GetQuaternionTo(SVector3(0, 0, 3));
    ExpectNear(q * from, SVector3(0, 0, 1), 1e-5f);

    // Opposite directions: half a turn about the fallback axis.
    q = from.GetQuaternionTo(SVector3(-1, 0, 0), SVector3(0, 0, 1));
    ExpectNear(q * from, SVector3(-1, 0, 0), 1e-4f);
    // Any axis perpendicular to x would reverse it. Only a half turn about z also leaves z in
    // place, which proves that the given axis was used.
    ExpectNear(q * SVector3(0, 0, 1), SVector3(0, 0, 1), 1e-4f);
    // Without one, an axis of our own; along x it comes from +Y x v.
    q = from.GetQuaternionTo(SVector3(-1, 0, 0));
    ExpectNear(q * from, SVector3(-1, 0, 0), 1e-4f);
    // For a vector along +Y the product with +Y is zero and cannot serve as an axis, so this
    // direction needs a different choice.
    SVector3 up(0, 1, 0);
    ExpectNear(up.GetQuaternionTo(SVector3(0, -1, 0)) * up, SVector3(0, -1, 0), 1e-4f);
}

TEST(SMathTest, NormaliseBelowThresholdGivesZero)
{
    SVector3 tiny(1e-9f, 0, 0);
    // Normalize returns the length from before the change and alters the vector in place. Below
    // the threshold it still reports the true length although the vector becomes zero.
    EXPECT_NEAR(tiny.Normalize(), 1e-9f, 1e-12f);
    EXPECT_EQ(tiny, SVector3(0, 0, 0));
    SVector3 v(3, 0, 4);
    EXPECT_FLOAT_EQ(v.Normalize(), 5.0f);
    ExpectNear(v, SVector3(0.6f, 0, 0.8f));
    SQuaternion q(0, 0, 0, 1e-9f);
    q.Normalize();
    EXPECT_EQ(q, SQuaternion(0, 0, 0, 0));
    // Three points on one line have a zero cross product, so the normal goes through the same
    // threshold and comes out as zero.
    EXPECT_EQ(STriangleNormal(SVector3(0, 0, 0), SVector3(1, 1, 1), SVector3(2, 2, 2)), SVector3(0, 0, 0));
    // The normal follows (b - a) x (c - a): (0, 1, 0) x (1, 0, 0) = (0, 0, -1). Swapping the last
    // two corners would flip it.
    ExpectNear(STriangleNormal(SVector3(0, 0, 0), SVector3(0, 1, 0), SVector3(1, 0, 0)), SVector3(0, 0, -1));
}

TEST(SMathTest, NonParallelAndNearlyZero)
{
    // The components are tested in order by absolute value: a large x picks +Y, otherwise a large
    // y picks +Z, otherwise +X is returned. The cases 0.57 and 0.58 bracket the limit on x. In
    // (-1, 1, 1) all three are large and x wins.
    struct Case {
        SVector3 v, expected;
    } cases[] = {
        {SVector3(0.58f, 0, 0), SVector3(0, 1, 0)},   {SVector3(-1, 1, 1), SVector3(0, 1, 0)},
        {SVector3(0.57f, 0.6f, 0), SVector3(0, 0, 1)}, {SVector3(0, -0.9f, 0), SVector3(0, 0, 1)},
        {SVector3(0.5f, 0.5f, 0.7f), SVector3(1, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.v.GetNonParallel(), c.expected);
    // The limit applies to each component rather than to the length: this vector is about 1.27e-4
    // long and still passes. A component of exactly 1e-4 no longer does.
    EXPECT_TRUE(SVector3(9e-5f, -9e-5f, 0).IsNearlyZero());
    EXPECT_FALSE(SVector3(0, 0, 1e-4f).IsNearlyZero());
}

TEST(SMathTest, InverseAffineUndoesTheNodeTransform)
{
    // The scales differ per axis, so an inverse that undoes scale and rotation in the wrong order
    // fails. They are all positive because two negative scales equal a half turn, and Decompose
    // could not then recover the original parts.
    SVector3 pos(10, -3, 2), scale(2, 0.5f, 4);
    SQuaternion rot = kRotations[1];
    SMatrix4 m, inv;
    m.MakeTransform(pos, scale, rot);
    inv.MakeInverseAffine(pos, scale, rot);
    ExpectNear(m * inv, SMatrix4(), 1e-5f);
    SVector3 p(1, 2, 3);
    ExpectNear((p * m) * inv, p, 1e-4f);

    SVector3 s2, t2;
    SQuaternion r2;
    m.Decompose(s2, r2, t2);
    ExpectNear(s2, scale);
    ExpectNear(t2, pos);
    ExpectSameRotation(r2, rot);
}

TEST(SMathTest, DecomposeOfZeroScaleRowHasNoNaN)
{
    SMatrix4 m;
    // A zero x scale leaves a zero row, and normalising that by its length would be 0 / 0.
    m.MakeTransform(SVector3(1, 2, 3), SVector3(0, 1, 1), SQuaternion());
    SVector3 s, t;
    SQuaternion r;
    m.Decompose(s, r, t);
    EXPECT_EQ(s.x, 0.0f);
    EXPECT_FALSE(std::isnan(r.x) || std::isnan(r.y) || std::isnan(r.z) || std::isnan(r.w));
}

TEST(SMathTest, GeneralInverseAndSingularMatrix)
{
    SMatrix4 m(2, 0, 1, 0, 1, 3, 0, 0, 0, 1, 4, 0, 5, 6, 7, 1);
    SMatrix4 inv;
    float det = 0.0f;
    SM4Inverse(inv, &det, m);
    // The last column is (0, 0, 0, 1), so the determinant is that of the upper 3x3 block: 2 * (3 *
    // 4) + 1 * (1 * 1) = 25.
    EXPECT_NEAR(det, 25.0f, 1e-4f);
    ExpectNear(m * inv, SMatrix4(), 1e-5f);

    // The second row is twice the first, so the determinant is zero. The output must then keep its
    // old contents, which the fill of nines makes visible, and det must be overwritten with 0.
    // Callers can tell failure from det, and may pass null for it.
    SMatrix4 singular(1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 0, 0, 0, 1, 1);
    SMatrix4 out(9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9);
    SMatrix4 before = out;
    det = 1.0f;
    SM4Inverse(out, &det, singular);
    EXPECT_EQ(det, 0.0f);
    EXPECT_EQ(out, before);
    SM4Inverse(out, nullptr, singular);
    EXPECT_EQ(out, before);
}

TEST(SMathTest, MatrixProductMatchesScalarAndMayAlias)
{
    SMatrix4 a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    SMatrix4 b(0.5f, -1, 2, 0, 1, 1, 0, 3, -2, 0, 1, 1, 4, 2, -1, 1);
    // The reference is the plain row by column sum. All inputs are whole numbers or halves, small
    // enough that floats hold every sum exactly, so the order of additions cannot matter and the
    // comparison can be exact.
    SMatrix4 expected;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a(r, k) * b(k, c);
            expected(r, c) = s;
        }
    }
    EXPECT_EQ(a * b, expected);
    SMatrix4 alias = a;
    // The output may be either operand. Writing results as they are computed would break this:
    // element (0, 0) becomes 12.5, and the rest of row 0 would then read 12.5 in place of 1.
    SM4Multiply(alias, alias, b);
    EXPECT_EQ(alias, expected);
    alias = b;
    SM4Multiply(alias, a, alias);
    EXPECT_EQ(alias, expected);
}

TEST(SMathTest, FastSineTable)
{
    // Start values that no sine or cosine can reach, so an output that is never written fails the
    // test.
    float s = 5.0f, c = 5.0f;
    SFastSinCos(&s, &c, 0.0f);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(c, 1.0f);
    // A negative angle counts from the end of the table.
    SFastSinCos(&s, &c, -1e-7f);
    EXPECT_LT(s, 0.0f);
    EXPECT_NEAR(c, 1.0f, 1e-6f);
    EXPECT_EQ(SFastSin(SMath::HALF_PI), 1.0f);
    EXPECT_NEAR(SFastSin(-SMath::HALF_PI), -1.0f, 1e-6f);
}

TEST(SMathTest, PolynomialSineAndCosine)
{
    float worst = 0.0f;
    // The range spans a little over three turns each way, so reducing the angle to one turn is
    // covered for both signs. Keeping only the largest error gives one figure to compare with the
    // limit.
    for (float x = -20.0f; x <= 20.0f; x += 0.0173f) {
        float s, c;
        SMath::PolySinCos(x, &s, &c);
        worst = std::max(worst, std::fabs(s - std::sin(x)));
        worst = std::max(worst, std::fabs(c - std::cos(x)));
    }
    EXPECT_LT(worst, 1e-5f);
    // Input outside -1 to 1 is clamped first, so -1.5 behaves like -1 and gives pi, where
    // std::acos would give NaN.
    EXPECT_EQ(SMath::ACos(-1.5f), SMath::PI);
    EXPECT_EQ(SMath::ACos(1.0f), 0.0f);
    EXPECT_NEAR(SMath::ACos(0.0f), SMath::HALF_PI, 1e-6f);
}

TEST(SMathTest, EulerDirection)
{
    ExpectNear(SEuler(0, 0, 0).ToVector(1), SVector3(0, 0, 1));
    ExpectNear(SEuler(SMath::HALF_PI, 0, 0).ToVector(0), SVector3(1, 0, 0), 1e-5f);
    ExpectNear(SEuler(0, SMath::HALF_PI, 0).ToVector(1), SVector3(0, -1, 0), 1e-5f);
    // The argument selects between two calculations of the same direction. They must agree for
    // mixed angles too, with a roll present.
    SEuler e(0.7f, -0.3f, 5.0f);
    ExpectNear(e.ToVector(1), e.ToVector(0), 1e-4f);
}

TEST(SColorTest, HslOfPrimariesAndGrey)
{
    struct Case {
        SColorI colour;
        // Hue, saturation and lightness, with hue in turns. For (64, 32, 0) the hue is (32 - 0) /
        // 64 / 6 = 1/12, the lightness is the mean of 64 and 0 over 255, and the saturation is
        // full because the smallest channel is 0. Blue has alpha 0 to show that alpha plays no
        // part.
        SVector3 hsl;
    } cases[] = {
        {SColorI(255, 0, 0, 255), SVector3(1.0f, 1.0f, 0.5f)},
        {SColorI(0, 255, 0, 255), SVector3(1.0f / 3.0f, 1.0f, 0.5f)},
        {SColorI(0, 0, 255, 0), SVector3(2.0f / 3.0f, 1.0f, 0.5f)},
        {SColorI(128, 128, 128, 255), SVector3(0.0f, 0.0f, 128 * 0.003921569f)},
        {SColorI(255, 255, 255, 255), SVector3(0.0f, 0.0f, 1.0f)},
        {SColorI(255, 0, 255, 255), SVector3(5.0f / 6.0f, 1.0f, 0.5f)},  // magenta: hue wraps below 1
        {SColorI(64, 32, 0, 255), SVector3(1.0f / 12.0f, 1.0f, 32 * 0.003921569f)},
    };
    for (const Case& c : cases)
        ExpectNear(c.colour.GetAsHSL(), c.hsl, 1e-4f);
    // Red is exactly hue 1, not wrapped to 0.
    EXPECT_EQ(SColorI(255, 0, 0, 255).GetAsHSL().x, 1.0f);
}

TEST(SColorTest, IntegerScalingRoundsDown)
{
    struct Case {
        // The factor first becomes a whole k from 0 to 255, then each channel, alpha included, is
        // c * k / 255 rounded down. With 0.5, k is 127 and 200 gives 25400 / 255 = 99, not 100.
        float f;
        SColorI in, out;
    } cases[] = {
        {1.0f, SColorI(200, 100, 7, 255), SColorI(200, 100, 7, 255)},
        {0.5f, SColorI(255, 200, 1, 255), SColorI(127, 99, 0, 127)},  // k = 127
        {0.2f, SColorI(255, 255, 255, 255), SColorI(51, 51, 51, 51)},
        {2.0f, SColorI(10, 20, 30, 40), SColorI(10, 20, 30, 40)},     // k limited to 255
        {0.999f, SColorI(255, 255, 255, 255), SColorI(254, 254, 254, 254)},
        {-1.0f, SColorI(10, 20, 30, 40), SColorI(0, 0, 0, 0)},
        {0.0f, SColorI(10, 20, 30, 40), SColorI(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ((c.in * c.f).ToARGB(), c.out.ToARGB()) << c.f;
        SColorI v = c.in;
        v *= c.f;
        EXPECT_EQ(v, c.out) << c.f;
    }
    // Sums stop at 255 per channel instead of wrapping: 200 + 100 would otherwise leave 44 in red.
    EXPECT_EQ(SColorI(200, 100, 0, 255) + SColorI(100, 100, 5, 1), SColorI(255, 200, 5, 255));
}

TEST(SColorTest, ByteOrderAndFloatConversion)
{
    SColorI c = SColorI::FromARGB(0x80FF4010u);
    // Looks at the raw memory, because the blue, green, red, alpha layout matters to anything that
    // reads these colours as bytes.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&c);
    EXPECT_EQ(bytes[0], 0x10);  // blue
    EXPECT_EQ(bytes[1], 0x40);  // green
    EXPECT_EQ(bytes[2], 0xFF);  // red
    EXPECT_EQ(bytes[3], 0x80);  // alpha
    EXPECT_EQ(c.ToARGB(), 0x80FF4010u);
    SColor f(c);
    EXPECT_FLOAT_EQ(f.r, 1.0f);
    EXPECT_FLOAT_EQ(f.g, 64 / 255.0f);
    EXPECT_FLOAT_EQ(f.b, 16 / 255.0f);
    EXPECT_FLOAT_EQ(f.a, 128 / 255.0f);
    SColor over(1.5f, -0.5f, 0.5f, 2.0f);
    over.Clamp();
    EXPECT_EQ(over, SColor(1.0f, 0.0f, 0.5f, 1.0f));
}

TEST(SBoxTest, MergeRules)
{
    const SBox finite(SVector3(0, 0, 0), SVector3(1, 1, 1));
    // A box is null, finite or infinite, and a default one is null. Merging null changes nothing,
    // merging into null takes the other box, and infinite absorbs everything, so once reached it
    // survives a later finite merge.
    SBox infinite;
    infinite.SetInfinite();

    SBox b = finite;
    b.Merge(SBox());
    EXPECT_TRUE(b.IsFinite());
    EXPECT_EQ(b.min, finite.min);
    EXPECT_EQ(b.max, finite.max);

    b.Merge(infinite);
    EXPECT_TRUE(b.IsInfinite());
    b.Merge(finite);
    EXPECT_TRUE(b.IsInfinite());

    SBox empty;
    empty.Merge(finite);
    EXPECT_TRUE(empty.IsFinite());
    EXPECT_EQ(empty.max, finite.max);

    b = finite;
    b.Merge(SBox(SVector3(-1, 0.5f, 0.5f), SVector3(0.5f, 3, 0.5f)));
    EXPECT_EQ(b.min, SVector3(-1, 0, 0));
    EXPECT_EQ(b.max, SVector3(1, 3, 1));
}

TEST(SBoxTest, ContainsAndAssignment)
{
    SBox b(SVector3(0, 0, 0), SVector3(1, 2, 3));
    // Both corners belong to the box: the bounds are inclusive on every axis.
    EXPECT_TRUE(b.Contains(SVector3(0, 0, 0)));
    EXPECT_TRUE(b.Contains(SVector3(1, 2, 3)));
    EXPECT_FALSE(b.Contains(SVector3(1.0001f, 1, 1)));
    EXPECT_TRUE(b.Intersects(SVector3(0.5f, 1, 1)));
    EXPECT_FALSE(SBox().Contains(SVector3(0, 0, 0)));
    SBox inf;
    inf.SetInfinite();
    EXPECT_TRUE(inf.Contains(SVector3(1e30f, -1e30f, 0)));

    // Assigning a non-finite box keeps the target's corners.
    SBox target(SVector3(5, 5, 5), SVector3(6, 6, 6));
    target = inf;
    EXPECT_TRUE(target.IsInfinite());
    EXPECT_EQ(target.min, SVector3(5, 5, 5));
}

TEST(SBoxTest, Transforms)
{
    SMatrix4 m;
    m.MakeTransform(SVector3(10, 0, 0), SVector3(1, 1, 1), SQuaternion::FromAngleAxis(SMath::HALF_PI, SVector3(0, 1, 0)));
    SBox a(SVector3(0, 0, 0), SVector3(2, 1, 1));
    SBox b = a;
    a.TransByMatrix(m);
    // Two routes to the same result for an affine matrix. Since z becomes x and x becomes -z, the
    // box spans x 10 to 11 and z -2 to 0. The new minimum is not the image of the old minimum
    // corner, so transforming just the two corners without sorting would fail.
    b.TransformAffine(m);
    // A quarter turn about +Y takes +X to -Z.
    ExpectNear(a.min, SVector3(10, 0, -2), 1e-4f);
    ExpectNear(a.max, SVector3(11, 1, 0), 1e-4f);
    ExpectNear(b.min, a.min, 1e-4f);
    ExpectNear(b.max, a.max, 1e-4f);

    SBox empty;
    empty.TransByMatrix(m);
    EXPECT_TRUE(empty.IsNull());
}

TEST(SGeometryTest, TypedRayTests)
{
    SPlane ground(SVector3(0, 0, 0), SVector3(0, 0, 1), SVector3(1, 0, 0));  // normal +Y
    ExpectNear(ground.normal, SVector3(0, 1, 0));
    EXPECT_FLOAT_EQ(ground.GetDistance(SVector3(3, 2, 1)), 2.0f);

    float t = 7.0f;
    // The ray is almost parallel to the plane, with a y step of 1e-8. It counts as a miss, and the
    // distance is reset to 0 rather than left at 7.
    EXPECT_FALSE(SRayPlane(SRay(SVector3(0, 5, 0), SVector3(1, 1e-8f, 0)), ground, &t));
    EXPECT_EQ(t, 0.0f);
    EXPECT_TRUE(SRayPlane(SRay(SVector3(0, 5, 0), SVector3(0, -1, 0)), ground, &t));
    EXPECT_FLOAT_EQ(t, 5.0f);
    EXPECT_FALSE(SRayPlane(SRay(SVector3(0, 5, 0), SVector3(0, 1, 0)), ground, &t));

    SBox box(SVector3(-1, -1, 4), SVector3(1, 1, 6));
    SRay ray(SVector3(0, 0, 0), SVector3(0, 0, 1));
    float n = 0, f = 0;
    EXPECT_TRUE(SRayIntersectBox(ray, box, &n, &f));
    EXPECT_FLOAT_EQ(n, 4.0f);
    EXPECT_FLOAT_EQ(f, 6.0f);
    EXPECT_TRUE(SRayHitBox(ray, box, &t));
    EXPECT_FLOAT_EQ(t, 4.0f);
    EXPECT_FALSE(SRayHitBox(SRay(SVector3(5, 0, 0), SVector3(0, 0, 1)), box, &t));

    SSphere sphere(1.0f, SVector3(0, 0, 10));
    EXPECT_TRUE(SRaySphere(ray, sphere, &t, false));
    EXPECT_FLOAT_EQ(t, 9.0f);
    // This ray starts inside the sphere. With the last argument true the hit is reported at the
    // origin, distance 0, not at the surface 0.5 ahead.
    EXPECT_TRUE(SRaySphere(SRay(SVector3(0, 0, 10.5f), SVector3(0, 0, 1)), sphere, &t, true));
    EXPECT_EQ(t, 0.0f);
    // The near surface is at distance 9, so a segment of length 10 reaches it and one of length 8
    // ends before it.
    EXPECT_TRUE(SSegmentHitsSphere(ray, sphere, 10.0f));
    EXPECT_FALSE(SSegmentHitsSphere(ray, sphere, 8.0f));

    // The arguments are the centre and half extents of a box. It lies on one side only if its
    // centre is farther from the plane than its reach along the normal, here 1; at 0.5 it
    // straddles.
    EXPECT_EQ(ground.GetSide(SVector3(0, 3, 0), SVector3(1, 1, 1)), SPlane::POSITIVE_SIDE);
    EXPECT_EQ(ground.GetSide(SVector3(0, -3, 0), SVector3(1, 1, 1)), SPlane::NEGATIVE_SIDE);
    EXPECT_EQ(ground.GetSide(SVector3(0, 0.5f, 0), SVector3(1, 1, 1)), SPlane::BOTH_SIDE);
}

TEST(SGeometryTest, LineBoxIntersection)
{
    SBox box(SVector3(0, 0, 0), SVector3(1, 1, 1));
    auto hits = [&box](const SVector3& o, const SVector3& seg) {
        // Zero components give infinite reciprocals on purpose: the axis tests must cope with
        // segments that run parallel to a face.
        SVector3 inv(1.0f / seg.x, 1.0f / seg.y, 1.0f / seg.z);
        return SMath::LineBoxIntersection(box, o, o + seg, seg, inv);
    };
    EXPECT_TRUE(hits(SVector3(0.5f, 0.5f, 0.5f), SVector3(0, 0, 0)));   // origin inside
    EXPECT_TRUE(hits(SVector3(-1, 0.5f, 0.5f), SVector3(2, 0, 0)));
    EXPECT_FALSE(hits(SVector3(-1, 0.5f, 0.5f), SVector3(0.5f, 0, 0)));  // stops short (t > 1)
    EXPECT_FALSE(hits(SVector3(-1, 0.5f, 0.5f), SVector3(-2, 0, 0)));   // heads away
    EXPECT_FALSE(hits(SVector3(-1, 5, 0.5f), SVector3(2, 0, 0)));       // passes above
    // The segment reaches x = 0 at its end, t = 1, where y is -0.5 + 2 = 1.5, beyond the top at 1
    // plus the margin. With 1.55 in the next case y is 1.05, which the margin still accepts.
    EXPECT_FALSE(hits(SVector3(-1, -0.5f, 0.5f), SVector3(1, 2, 0)));   // passes beside the edge
    EXPECT_TRUE(hits(SVector3(-1, -0.5f, 0.5f), SVector3(1, 1.55f, 0)));  // within the 0.1 margin
}

TEST(SGeometryTest, StridedArrayTransforms)
{
    struct Vertex {
        SVector3 pos;
        float extra;
    } in[3] = {{SVector3(1, 0, 0), 7}, {SVector3(0, 1, 0), 8}, {SVector3(0, 0, 1), 9}};
    SMatrix4 m;
    m.MakeTranslation(SVector3(1, 2, 3));
    Vertex out[3] = {};
    // The strides step over the extra field, which must be neither read as position nor copied: it
    // stays 0 in the output although the input holds 8.
    SVec3TransformCoordArray(m, &out[0].pos, sizeof(Vertex), &in[0].pos, sizeof(Vertex), 3);
    EXPECT_EQ(out[0].pos, SVector3(2, 2, 3));
    EXPECT_EQ(out[2].pos, SVector3(1, 2, 4));
    EXPECT_EQ(out[1].extra, 0.0f);

    SMatrix4 w;
    // Makes every transformed point end with w = 2, so the projection must halve it. Source and
    // destination are the same array, so working in place is covered too.
    w.m[15] = 2.0f;
    SVector3 pts[2] = {SVector3(2, 4, 6), SVector3(-2, 0, 8)};
    SVec3ProjectArray(w, pts, pts, 2);
    ExpectNear(pts[0], SVector3(1, 2, 3), 1e-2f);
    ExpectNear(pts[1], SVector3(-1, 0, 4), 1e-2f);
    // With a count of zero the null pointers must never be followed.
    SVec3ProjectArray(w, nullptr, nullptr, 0);
}

}  // namespace
