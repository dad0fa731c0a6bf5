// Engine float math: rotations, matrices, boxes, colours and the typed geometry tests.
#include "engine/core/math.h"

#include <algorithm>
#include <cstring>

// Implements the out-of-line part of the engine's value-type math and pins the memory layouts it
// depends on. Quaternions and row-vector matrices convert into each other: MakeTransform and
// MakeInverseAffine build on ToRotationMatrix, and Decompose goes back through FromRotationMatrix.
// A box carries an extent state that says whether its corners mean anything, so Contains, Merge
// and TransByMatrix test it before they read min and max. The typed geometry tests at the end hand
// member addresses to float-pointer overloads, which is why the asserted sizes matter.
static_assert(sizeof(SVector3) == 12, "points are packed for the array transforms");
static_assert(sizeof(SPlane) == 16, "plane is a, b, c, d");
static_assert(sizeof(SMatrix4) == 64 && alignof(SMatrix4) == 16, "matrix is 16 aligned floats");

// ---- vectors -------------------------------------------------------------------------------------

SVector3 SVector3::GetNonParallel() const
{
    // Expects a unit vector: 0.57 is just under 1/sqrt(3) = 0.577, so at least one component must
    // exceed it. If x and y both stay below, z is at least 0.59 and the X axis cannot be parallel.
    if (std::fabs(x) > 0.57f)
        return SVector3(0, 1, 0);
    if (std::fabs(y) > 0.57f)
        return SVector3(0, 0, 1);
    return SVector3(1, 0, 0);
}

// Uses the half-angle identity instead of trigonometry: with d the cosine of the angle, s =
// sqrt(2(1 + d)) is twice the cosine of the half angle. For a right angle d = 0, s = 1.414, w =
// 0.707, and the cross product is scaled to 0.707 as well. A zero-length input gives d = 0 and a
// zero cross product, which normalises to the identity.
SQuaternion SVector3::GetQuaternionTo(const SVector3& dest, const SVector3& fallbackAxis) const
{
    SVector3 v0 = GetNormalized();
    SVector3 v1 = dest.GetNormalized();
    float d = v0.Dot(v1);
    if (d >= 1.0f)
        return SQuaternion();
    // Near a half turn s approaches 0 and the cross product vanishes, so the axis has to come from
    // elsewhere. fallbackAxis must already have unit length, because FromAngleAxis does not
    // normalise it.
    if (d < -0.999999f) {
        if (fallbackAxis != SVector3())
            return SQuaternion::FromAngleAxis(SMath::PI, fallbackAxis);
        // Crossing with X gives an axis perpendicular to v0. When v0 itself lies along X that
        // product is almost zero, and Y is used instead.
        SVector3 axis = SVector3(1, 0, 0).Cross(v0);
        if (axis.SquaredLength() < 1e-12f)
            axis = SVector3(0, 1, 0).Cross(v0);
        axis.Normalize();
        return SQuaternion::FromAngleAxis(SMath::PI, axis);
    }
    float s = std::sqrt((1.0f + d) * 2.0f);
    float inv = 1.0f / s;
    SVector3 c = v0.Cross(v1);
    SQuaternion q(c.x * inv, c.y * inv, c.z * inv, s * 0.5f);
    q.Normalize();
    return q;
}

// The matrix must give the point a nonzero w, as the divide is not guarded.
SVector3 SVector3::TransformProject(const SMatrix4& m) const
{
    SVector4 v = SVector4(*this, 1.0f).Transform(m);
    float inv = 1.0f / v.w;
    return SVector3(v.x * inv, v.y * inv, v.z * inv);
}

// ---- quaternions ---------------------------------------------------------------------------------

SQuaternion SQuaternion::Inverse() const
{
    float n = Norm();
    // Written as a negated comparison so that a NaN norm also takes this exit.
    if (!(n > 0.0f))
        return SQuaternion(0, 0, 0, 0);
    float inv = 1.0f / n;
    return SQuaternion(-x * inv, -y * inv, -z * inv, w * inv);
}

// The angle is halved because rotating a vector applies the quaternion twice, as q v q*. The
// result has unit length only if axis has.
SQuaternion SQuaternion::FromAngleAxis(float angle, const SVector3& axis)
{
    float s, c;
    SFastSinCos(&s, &c, angle * 0.5f);
    return SQuaternion(axis.x * s, axis.y * s, axis.z * s, c);
}

SQuaternion SQuaternion::FromYawPitchRoll(float yaw, float pitch, float roll, bool fast)
{
    float sy, cy, sp, cp, sr, cr;
    if (fast) {
        SFastSinCos(&sy, &cy, yaw * 0.5f);
        SFastSinCos(&sp, &cp, pitch * 0.5f);
        SFastSinCos(&sr, &cr, roll * 0.5f);
    } else {
        SMath::PolySinCos(yaw * 0.5f, &sy, &cy);
        SMath::PolySinCos(pitch * 0.5f, &sp, &cp);
        SMath::PolySinCos(roll * 0.5f, &sr, &cr);
    }
    // This is the product yaw * pitch * roll multiplied out, with the terms that are zero for
    // single-axis quaternions dropped.
    return SQuaternion(cy * sp * cr + sy * cp * sr, sy * cp * cr - cy * sp * sr,
                       cy * cp * sr - sy * sp * cr, cy * cp * cr + sy * sp * sr);
}

// Expects orthonormal rows, so scale must be divided out first, as Decompose does. For a rotation
// the trace equals 4w^2 - 1, so the root of trace + 1 is 2w, and the differences of mirrored
// entries are 4w times x, y and z.
SQuaternion SQuaternion::FromRotationMatrix(const SMatrix4& m)
{
    float trace = m(0, 0) + m(1, 1) + m(2, 2);
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f);
        float qw = s * 0.5f;
        s = 0.5f / s;
        return SQuaternion((m(1, 2) - m(2, 1)) * s, (m(2, 0) - m(0, 2)) * s, (m(0, 1) - m(1, 0)) * s, qw);
    }
    // With w small, dividing by it would lose precision, so the largest diagonal entry picks the
    // largest of x, y and z as divisor. A half turn about Y has the diagonal (-1, 1, -1): i = 1,
    // root = 2, and the result is (0, 1, 0, 0). The cyclic order i, j, k keeps the sign of qw
    // right.
    static const int next[3] = {1, 2, 0};
    int i = 0;
    if (m(1, 1) > m(0, 0))
        i = 1;
    if (m(2, 2) > m(i, i))
        i = 2;
    int j = next[i];
    int k = next[j];
    float root = std::sqrt(m(i, i) - m(j, j) - m(k, k) + 1.0f);
    float q[3];
    q[i] = root * 0.5f;
    root = 0.5f / root;
    float qw = (m(j, k) - m(k, j)) * root;
    q[j] = (m(j, i) + m(i, j)) * root;
    q[k] = (m(k, i) + m(i, k)) * root;
    return SQuaternion(q[0], q[1], q[2], qw);
}

// Row r is the image of axis r, matching the row-vector convention. Expects a unit quaternion. All
// sixteen entries are written, so the former content of out does not matter; MakeTransform and
// MakeInverseAffine rely on this.
void SQuaternion::ToRotationMatrix(SMatrix4& out) const
{
    float* m = out.m;
    m[0] = 1.0f - 2.0f * (y * y + z * z);
    m[1] = 2.0f * (x * y + w * z);
    m[2] = 2.0f * (x * z - w * y);
    m[3] = 0.0f;
    m[4] = 2.0f * (x * y - w * z);
    m[5] = 1.0f - 2.0f * (x * x + z * z);
    m[6] = 2.0f * (y * z + w * x);
    m[7] = 0.0f;
    m[8] = 2.0f * (x * z + w * y);
    m[9] = 2.0f * (y * z - w * x);
    m[10] = 1.0f - 2.0f * (x * x + y * y);
    m[11] = 0.0f;
    m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
}

// Reads the angles from the matrix entries that ToRotationMatrix would produce, halved where atan2
// needs only the ratio: yaw from entries 8 and 10, pitch from minus entry 9, roll from entries 1
// and 5.
void SQuaternion::ToRotationYawPitchRoll(float& yaw, float& pitch, float& roll) const
{
    yaw = std::atan2(x * z + y * w, 0.5f - x * x - y * y);
    float sp = -2.0f * (y * z - x * w);
    // Rounding can push the sine slightly past 1 in magnitude, where asin would return NaN.
    if (sp <= -1.0f)
        pitch = -SMath::HALF_PI;
    else if (sp >= 1.0f)
        pitch = SMath::HALF_PI;
    else
        pitch = std::asin(sp);
    roll = std::atan2(x * y + z * w, 0.5f - x * x - z * z);
}

SQuaternion SQuaternion::Slerp(float t, const SQuaternion& p, const SQuaternion& q, int shortestPath)
{
    float k = p.Dot(q);
    SQuaternion to = q;
    // q and -q are the same rotation, so flipping the sign when the dot product is negative
    // selects the shorter arc. With shortestPath 0 the long way round is kept.
    if (k < 0.0f && shortestPath != 0) {
        to = -q;
        k = -k;
    }
    // Below 0.999 the sine is large enough to divide by. The absolute value also sends nearly
    // opposite quaternions, possible when shortestPath is 0, to the linear blend.
    if (std::fabs(k) < 1.0f - SMath::SLERP_EPSILON) {
        float angle = SMath::ACos(k);
        float sine = std::sqrt(1.0f - k * k);
        float st, ct;
        SFastSinCos(&st, &ct, t * angle);
        // Expands sin(angle - t * angle), so one sine and cosine lookup serves both weights. For k
        // = 0.5 and t = 0.5 the angle is 60 degrees, s0 = 0.866 * 0.866 - 0.5 * 0.5 = 0.5, and
        // both weights become 0.577.
        float s0 = sine * ct - k * st;  // sin((1 - t) angle)
        float inv = 1.0f / sine;
        return p * (s0 * inv) + to * (st * inv);
    }
    SQuaternion r = p * (1.0f - t) + to * t;
    r.Normalize();
    return r;
}

void SQuaternion::FastSlerpNormQuat(SQuaternion& out, const SQuaternion& p, const SQuaternion& q, float t)
{
    float k = p.Dot(q);
    float a = std::fabs(k);
    float k0, k1;
    // Sine weights are used only when the quaternions are more than about 56.6 degrees apart.
    // Taking the absolute value keeps the angle at or below 90 degrees, so the sine stays above
    // 0.83 and the division is well conditioned. Closer pairs get plain linear weights, corrected
    // in length below.
    if (a < 0.55f) {
        float angle = SMath::ACos(a);
        float inv = 1.0f / SFastSin(angle);
        k0 = SFastSin((1.0f - t) * angle) * inv;
        k1 = SFastSin(t * angle) * inv;
    } else {
        k0 = 1.0f - t;
        k1 = t;
    }
    // Negating the weight of q takes the shorter arc, like negating q itself.
    if (k < 0.0f)
        k1 = -k1;
    SQuaternion r = p * k0 + q * k1;
    // Norm is the squared length, so the limit of 1e-5 corresponds to a length of about 0.0032.
    // The blend is held in r, which lets out be the same object as p or q.
    float sq = r.Norm();
    if (sq >= 1e-5f) {
        double len = std::sqrt(double(r.x) * r.x + double(r.y) * r.y + double(r.z) * r.z + double(r.w) * r.w);
        out = SQuaternion(float(r.x / len), float(r.y / len), float(r.z / len), float(r.w / len));
    } else {
        out = SQuaternion();
    }
}

// ---- matrices ------------------------------------------------------------------------------------

namespace {
// Compiler vector extension: arithmetic works per lane, and a scalar factor applies to all four
// lanes.
typedef float SFloat4 __attribute__((vector_size(16)));

inline SFloat4 LoadRow(const float* p)
{
    SFloat4 v;
    // memcpy reads the floats without breaking aliasing rules or requiring an aligned address.
    std::memcpy(&v, p, sizeof(v));
    return v;
}
}  // namespace

void SM4Multiply(SMatrix4& out, const SMatrix4& a, const SMatrix4& b)
{
    const SFloat4 b0 = LoadRow(b.m), b1 = LoadRow(b.m + 4), b2 = LoadRow(b.m + 8), b3 = LoadRow(b.m + 12);
    SFloat4 r[4];
    for (int i = 0; i < 4; ++i) {
        const float* row = a.m + 4 * i;
        // Row i of the product is the sum of b's rows weighted by row i of a. The rows collect in
        // r because later passes still read a; writing straight to out would spoil them when out
        // is a.
        r[i] = b0 * row[0] + b1 * row[1] + b2 * row[2] + b3 * row[3];
    }
    std::memcpy(out.m, r, sizeof(r));
}

// Works upward one matrix at a time, so out may equal a or b, but an out that starts partway into
// an input would overwrite matrices still to be read.
void SM4MultiplyArray(SMatrix4* out, const SMatrix4* a, const SMatrix4* b, int count)
{
    for (int i = 0; i < count; ++i)
        SM4Multiply(out[i], a[i], b[i]);
}

SMatrix4 SMatrix4::operator*(const SMatrix4& b) const
{
    SMatrix4 r;
    SM4Multiply(r, *this, b);
    return r;
}

// Exact comparison without tolerance: a NaN entry makes a matrix unequal even to itself.
bool SMatrix4::operator==(const SMatrix4& b) const
{
    for (int i = 0; i < 16; ++i) {
        if (m[i] != b.m[i])
            return false;
    }
    return true;
}

void SMatrix4::SetIdentity()
{
    *this = SMatrix4();
}

SMatrix4 SMatrix4::GetTransposed() const
{
    SMatrix4 t;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            t.m[4 * c + r] = m[4 * r + c];
    }
    return t;
}

void SMatrix4::MakeTranslation(const SVector3& t)
{
    SetIdentity();
    SetTranslation(t);
}

void SMatrix4::MakeScale(const SVector3& s)
{
    SetIdentity();
    m[0] = s.x;
    m[5] = s.y;
    m[10] = s.z;
}

void SMatrix4::MakeTransform(const SVector3& position, const SVector3& scale, const SQuaternion& orientation)
{
    // The rotation has to come first because it overwrites the whole matrix, translation included.
    // Scale then multiplies rows, not columns, since with row vectors it acts on the point before
    // the rotation.
    orientation.ToRotationMatrix(*this);
    for (int c = 0; c < 3; ++c) {
        m[c] *= scale.x;
        m[4 + c] *= scale.y;
        m[8 + c] *= scale.z;
    }
    SetTranslation(position);
}

void SMatrix4::MakeInverseAffine(const SVector3& position, const SVector3& scale, const SQuaternion& orientation)
{
    // (S R T)^-1 = T^-1 R^-1 S^-1: the inverse rotation with column j divided by scale j, so that
    // a non-uniform scale is undone too.
    SQuaternion inv = orientation.Inverse();
    inv.ToRotationMatrix(*this);
    // No component of scale may be zero.
    SVector3 invScale(1.0f / scale.x, 1.0f / scale.y, 1.0f / scale.z);
    for (int r = 0; r < 3; ++r) {
        m[4 * r] *= invScale.x;
        m[4 * r + 1] *= invScale.y;
        m[4 * r + 2] *= invScale.z;
    }
    // The translation passes through the same inverse steps. With position (4, 0, 0), scale (2, 1,
    // 1) and no rotation, t.x = -4 * 0.5 = -2; the local point x = 1 is placed at 6, and 6 * 0.5 -
    // 2 returns 1.
    SVector3 t = (inv * -position) * invScale;
    SetTranslation(t);
}

// Gives the same rotation as FromYawPitchRoll followed by ToRotationMatrix, but takes its sines
// and cosines from the standard library.
void SMatrix4::MakeRotationYawPitchRoll(float yaw, float pitch, float roll)
{
    float sy = std::sin(yaw), cy = std::cos(yaw);
    float sp = std::sin(pitch), cp = std::cos(pitch);
    float sr = std::sin(roll), cr = std::cos(roll);
    *this = SMatrix4(cr * cy + sr * sp * sy, sr * cp, sr * sp * cy - cr * sy, 0.0f,
                     cr * sp * sy - sr * cy, cr * cp, sr * sy + cr * sp * cy, 0.0f,
                     cp * sy, -sp, cp * cy, 0.0f,
                     0.0f, 0.0f, 0.0f, 1.0f);
}

// The camera axes fill the columns, which is the transpose and so the inverse of the camera's
// rotation; the last row moves eye to the origin. eye must differ from at, and up must not be
// parallel to the view direction, or GetNormalized returns zero axes. yaxis needs no normalising,
// being the cross product of two perpendicular unit vectors.
void SMatrix4::MakeViewMatrix(const SVector3& eye, const SVector3& at, const SVector3& up)
{
    SVector3 zaxis = (at - eye).GetNormalized();
    SVector3 xaxis = up.Cross(zaxis).GetNormalized();
    SVector3 yaxis = zaxis.Cross(xaxis);
    *this = SMatrix4(xaxis.x, yaxis.x, zaxis.x, 0.0f,
                     xaxis.y, yaxis.y, zaxis.y, 0.0f,
                     xaxis.z, yaxis.z, zaxis.z, 0.0f,
                     -xaxis.Dot(eye), -yaxis.Dot(eye), -zaxis.Dot(eye), 1.0f);
}

// Undoes MakeTransform: its rows are unit rotation rows times scale, so the row lengths give the
// scale back. A row (0, 0, 2) yields scale 2 and the unit row (0, 0, 1).
void SMatrix4::Decompose(SVector3& scale, SQuaternion& rotation, SVector3& translation) const
{
    translation = GetTranslation();
    scale = SVector3(GetRow3(0).Length(), GetRow3(1).Length(), GetRow3(2).Length());
    SMatrix4 rot;
    for (int r = 0; r < 3; ++r) {
        // A zero scale leaves a zero row instead of filling it with infinities or NaN.
        float f = scale[r] == 0.0f ? 0.0f : 1.0f / scale[r];
        for (int c = 0; c < 3; ++c)
            rot.m[4 * r + c] = m[4 * r + c] * f;
    }
    rotation = SQuaternion::FromRotationMatrix(rot);
}

void SM4Inverse(SMatrix4& out, float* determinant, const SMatrix4& mat)
{
    const float* m = mat.m;
    // Receives the cofactors already transposed. Being a local array, it also allows out and mat
    // to be the same matrix.
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];

    // Expands along the first row of mat, whose cofactors sit in the first column of inv. The
    // determinant is stored before the zero test, so a caller can recognise a singular matrix by
    // the 0 it receives.
    float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (determinant != nullptr)
        *determinant = det;
    if (det == 0.0f)
        return;
    float invDet = 1.0f / det;
    for (int i = 0; i < 16; ++i)
        out.m[i] = inv[i] * invDet;
}

// ---- planes and boxes ----------------------------------------------------------------------------

SPlane::SPlane(const SVector3& p0, const SVector3& p1, const SVector3& p2)
{
    // Collinear points give a zero normal and d = 0. For (0, 2, 0), (0, 2, 1), (1, 2, 0) the
    // normal is (0, 1, 0) and d = -2, so GetDistance of (0, 5, 0) is 3.
    normal = (p1 - p0).Cross(p2 - p0).GetNormalized();
    d = -normal.Dot(p0);
}

SPlane::ESide SPlane::GetSide(const SVector3& centre, const SVector3& halfSize) const
{
    // The result is cast directly, so the values of ESide must stay in step with what
    // SPlaneBoxSide returns. Passing the address of normal.x relies on d following the normal in
    // memory.
    return ESide(SPlaneBoxSide(&normal.x, &centre.x, &halfSize.x));
}

bool SBox::Contains(const SVector3& p) const
{
    // The state is tested first because copying a null or infinite box does not copy its corners,
    // so min and max may be stale.
    if (extent == EXTENT_NULL)
        return false;
    if (extent == EXTENT_INFINITE)
        return true;
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}

// A null box is neutral and an infinite one absorbs everything, so finite corners are combined
// only when both boxes are finite.
void SBox::Merge(const SBox& other)
{
    if (other.extent == EXTENT_NULL || extent == EXTENT_INFINITE)
        return;
    if (other.extent == EXTENT_INFINITE) {
        extent = EXTENT_INFINITE;
        return;
    }
    // The corners are replaced, not widened: a default null box holds zeros, which would pull the
    // origin into the result.
    if (extent == EXTENT_NULL) {
        SetExtents(other.min, other.max);
        return;
    }
    min = SVector3(std::min(min.x, other.min.x), std::min(min.y, other.min.y), std::min(min.z, other.min.z));
    max = SVector3(std::max(max.x, other.max.x), std::max(max.y, other.max.y), std::max(max.z, other.max.z));
}

void SBox::Merge(const SVector3& p)
{
    if (extent == EXTENT_INFINITE)
        return;
    if (extent == EXTENT_NULL) {
        SetExtents(p, p);
        return;
    }
    min = SVector3(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
    max = SVector3(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
}

void SBox::TransByMatrix(const SMatrix4& m)
{
    if (extent != EXTENT_FINITE)
        return;
    SVector3 corners[8];
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the corner: i = 5 takes max x, min y and max z.
        corners[i] = SVector3((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
    }
    // Transforms in place, so SVec3ProjectArray must keep accepting the same array for input and
    // output.
    SVec3ProjectArray(m, corners, corners, 8);
    // The box is finite from the first corner on: the rest only widen it, with Merge's own min
    // and max, here without a call and a state test per corner (every particle frame does this).
    SVector3 lo = corners[0], hi = corners[0];
    for (int i = 1; i < 8; ++i) {
        const SVector3& p = corners[i];
        lo = SVector3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = SVector3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    SetExtents(lo, hi);
}

void SBox::TransformAffine(const SMatrix4& m)
{
    STransformBox(&min.x, &max.x, extent, m.m);
}

// For each axis on which the origin lies outside the box, finds the t at which the segment reaches
// the nearer face. The largest t is where the last axis comes into range, and the point there is
// checked against the box. For a box from 0 to 1, origin (-1, 0.5, 0.5) and segment (4, 0, 0), t =
// 1 * 0.25 and the point (0, 0.5, 0.5) hits.
bool SMath::LineBoxIntersection(const SBox& box, const SVector3& origin, const SVector3& end,
                                const SVector3& segment, const SVector3& inverseSegment)
{
    bool inside = true;
    float t[3];
    for (int i = 0; i < 3; ++i) {
        if (origin[i] < box.min[i]) {
            // Moving away from the face or parallel to it can never reach the box. This also keeps
            // inverseSegment from being used on an axis where segment is 0.
            if (segment[i] <= 0.0f)
                return false;
            t[i] = (box.min[i] - origin[i]) * inverseSegment[i];
            inside = false;
        } else if (origin[i] > box.max[i]) {
            if (segment[i] >= 0.0f)
                return false;
            t[i] = (box.max[i] - origin[i]) * inverseSegment[i];
            inside = false;
        } else {
            t[i] = 0.0f;
        }
    }
    if (inside)
        return true;
    float tm = std::max(t[0], std::max(t[1], t[2]));
    // Above 1 the box lies beyond the end of the segment; the negated form rejects NaN too.
    if (!(tm >= 0.0f && tm <= 1.0f))
        return false;
    SVector3 p = origin + segment * tm;
    // The point is rebuilt from a rounded t and may land just off the face. The margin is
    // absolute, in the units of the box.
    const float kSlack = 0.1f;
    for (int i = 0; i < 3; ++i) {
        if (!(p[i] > box.min[i] - kSlack && p[i] < box.max[i] + kSlack))
            return false;
    }
    return true;
}

// ---- colours and angles --------------------------------------------------------------------------

SColor::SColor(const SColorI& c)
    : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f)
{
}

// The SColor operators do not limit their results, so sums and products can leave [0, 1] until
// this is called.
void SColor::Clamp()
{
    r = std::min(std::max(r, 0.0f), 1.0f);
    g = std::min(std::max(g, 0.0f), 1.0f);
    b = std::min(std::max(b, 0.0f), 1.0f);
    a = std::min(std::max(a, 0.0f), 1.0f);
}

SColorI SColorI::operator*(float f) const
{
    // A negative or NaN factor gives 0 rather than an out-of-range conversion.
    float v = f * 255.0f;
    // The upper limit is tested before the conversion, so a huge factor never reaches the cast.
    // For f = 0.5, k is 127 and a byte of 200 becomes 200 * 127 / 255 = 99. Factors of 1 and more
    // leave the colour unchanged.
    uint32_t k = v >= 255.0f ? 255u : (v > 0.0f ? uint32_t(v) : 0u);
    return SColorI(uint8_t(r * k / 255), uint8_t(g * k / 255), uint8_t(b * k / 255), uint8_t(a * k / 255));
}

SColorI SColorI::operator+(const SColorI& c) const
{
    // The sum is formed as int: 200 + 100 gives 300 and then 255, where a byte would wrap to 44.
    auto add = [](uint8_t x, uint8_t y) { return uint8_t(std::min(int(x) + int(y), 255)); };
    return SColorI(add(r, c.r), add(g, c.g), add(b, c.b), add(a, c.a));
}

SVector3 SColorI::GetAsHSL() const
{
    const float kScale = 0.003921569f;
    float fr = r * kScale, fg = g * kScale, fb = b * kScale;
    float mx = std::max(fr, std::max(fg, fb));
    float mn = std::min(fr, std::min(fg, fb));
    float l = (mx + mn) * 0.5f;
    // For a grey delta is 0, so hue and saturation are set to 0 before anything divides by it.
    if (mx == mn)
        return SVector3(0.0f, 0.0f, l);
    float delta = mx - mn;
    float s = l < 0.5f ? delta / (mx + mn) : delta / (2.0f - mx - mn);
    float dr = (mx - fr) / delta, dg = (mx - fg) / delta, db = (mx - fb) / delta;
    float h;
    // Exact comparison works because mx is a copy of one of the three. Red is offset by a full
    // turn to stay positive and wrapped below: (255, 128, 0) gives about 1.084, then 0.084. Pure
    // red stays at 1, since only values above 1 wrap.
    if (fr == mx)
        h = (db - dg) / 6.0f + 1.0f;
    else if (fg == mx)
        h = (dr - db + 2.0f) / 6.0f;
    else
        h = (dg - dr + 4.0f) / 6.0f;
    if (h < 0.0f)
        h += 1.0f;
    if (h > 1.0f)
        h -= 1.0f;
    return SVector3(h, s, l);
}

// This is +Z turned by pitch and then yaw, the same as the third row of MakeRotationYawPitchRoll.
// Roll turns about that direction and so has no effect; positive pitch points down.
SVector3 SEuler::ToVector(int fast) const
{
    float sy, cy, sp, cp;
    if (fast != 0) {
        SFastSinCos(&sy, &cy, yaw);
        SFastSinCos(&sp, &cp, pitch);
    } else {
        SMath::PolySinCos(yaw, &sy, &cy);
        SMath::PolySinCos(pitch, &sp, &cp);
    }
    return SVector3(sy * cp, -sp, cy * cp);
}

namespace {
// Reduces the angle to within a quarter turn of the nearest multiple of pi, where the polynomial
// holds. The input must be finite and small enough for the quadrant number to fit 32 bits.
float PolySin(float a)
{
    float aa = std::fabs(a);
    uint32_t k = uint32_t(aa * 0.63661975f);
    // Rounding an odd k up to even makes the subtracted amount a whole multiple of pi. For a = 2,
    // k = 1 and r = 2 - 3.1416 = -1.1416.
    float r = aa - float(k + (k & 1u)) * 1.5707964f;
    // The sine changes sign for each pi removed, and once more for a negative input. For a = 2 the
    // flip gives 1.1416, whose sine is 0.909, the sine of 2.
    if ((((k & 1u) ^ (k >> 1) ^ (a < 0.0f ? 1u : 0u)) & 1u) != 0)
        r = -r;
    float r2 = r * r;
    return r * (0.9999966f + r2 * (-0.16664831f + r2 * (0.00830636f + r2 * (-0.00018365f))));
}
}  // namespace

void SMath::PolySinCos(float x, float* sine, float* cosine)
{
    *sine = PolySin(x);
    *cosine = PolySin(x + 1.5707964f);
}

// ---- geometry tests ------------------------------------------------------------------------------

SVector3 STriangleNormal(const SVector3& p0, const SVector3& p1, const SVector3& p2)
{
    SVector3 n;
    // The float pointers select the overload from base/fast_math.h, so this does not call itself.
    STriangleNormal(&n.x, &p0.x, &p1.x, &p2.x);
    return n;
}

bool SRayIntersectBox(const SRay& ray, const SBox& box, float* outNear, float* outFar)
{
    // extent goes along because the corners alone do not tell a null or infinite box from a finite
    // one.
    return SRayIntersectBox(&ray.origin.x, &ray.direction.x, &box.min.x, &box.max.x, box.extent, outNear, outFar);
}

bool SRayHitBox(const SRay& ray, const SBox& box, float* distance)
{
    return SRayHitBox(&ray.origin.x, &ray.direction.x, &box.min.x, &box.max.x, box.extent, distance);
}

bool SRayPlane(const SRay& ray, const SPlane& plane, float* distance)
{
    // Only the normal's address is passed; d is reached as the fourth float behind it.
    return SRayPlane(&ray.origin.x, &ray.direction.x, &plane.normal.x, distance);
}

bool SRaySphere(const SRay& ray, const SSphere& sphere, float* distance, bool discardInside)
{
    return SRaySphere(&ray.origin.x, &ray.direction.x, sphere.radius, &sphere.centre.x, distance, discardInside);
}

bool SSegmentHitsSphere(const SRay& ray, const SSphere& sphere, float length)
{
    return SSegmentHitsSphere(&ray.origin.x, &ray.direction.x, sphere.radius, &sphere.centre.x, length);
}

void SVec3TransformCoordArray(const SMatrix4& m, SVector3* out, uint32_t outStride, const SVector3* in,
                              uint32_t inStride, uint32_t count)
{
    SVec3TransformCoordArray(m.m, out, outStride, in, inStride, count);
}

void SVec3ProjectArray(const SMatrix4& m, SVector3* out, const SVector3* in, uint32_t count)
{
    // Treating the points as a flat float array relies on SVector3 being exactly three packed
    // floats, as asserted at the top.
    SVec3ProjectArray(m.m, reinterpret_cast<float*>(out), reinterpret_cast<const float*>(in), count);
}
