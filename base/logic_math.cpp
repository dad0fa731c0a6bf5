// Integer math of the game logic: table building and the integer queries over the tables.
#include "base/logic_math.h"

#include <math.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

// SLogicVector's methods use this pointer without a null test, so it must be set, and its tables
// built by Init, before Normalize, Extend or ExtendByAngle is called.
SLogicMath* g_pMathUtility = nullptr;

namespace {

// Single-precision 2*pi; the tables must come out the same on every build.
constexpr float kTwoPi = 6.2831855f;

// Low 32 bits, as the logic's integer conventions cut a 64-bit result.
inline int32_t Low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
// The Wrap helpers compute in unsigned arithmetic, where overflow is defined to wrap; the same
// overflow on signed operands would be undefined behaviour.
inline int64_t WrapMul64(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
inline int64_t WrapAdd64(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
inline int32_t WrapSub32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrapMul32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// Truncating division that cannot trap: a zero divisor gives 0, MIN / -1 wraps.
inline int64_t Div64(int64_t a, int64_t b) {
    if (b == 0) return 0;
    if (b == -1) return static_cast<int64_t>(0ull - static_cast<uint64_t>(a));
    return a / b;
}
// Divides in 64 bits and cuts afterwards: INT32_MIN / -1 becomes 2147483648, whose low 32 bits are
// INT32_MIN again.
inline int32_t Div32(int32_t a, int32_t b) { return Low32(Div64(a, b)); }

// Float to integer: truncate toward zero, saturate at the 32-bit limits, NaN to 0.
inline int32_t TruncSat(float f) {
    // NaN has to be tested first: both range comparisons below are false for it, and it would
    // reach the cast, which is undefined for values outside the integer's range.
    if (std::isnan(f)) return 0;
    if (f >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (f <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(f);
}

// Cannot overflow: the largest result, from INT32_MIN, is 2^62.
inline int64_t Square(int32_t v) { return static_cast<int64_t>(v) * v; }

std::unique_ptr<int32_t[]> AllocTable(uint64_t count) {
    // Always at least one entry so a zero-sized table is still "allocated".
    return std::unique_ptr<int32_t[]>(new (std::nothrow) int32_t[count ? count : 1]);
}

} // namespace

bool SLogicMath::Init(uint32_t sqrtSize, uint32_t turn, uint32_t factor) {
    m_SqrtSize = sqrtSize;
    m_Turn = turn;
    m_HalfTurn = turn >> 1;
    m_Factor = factor;
    // Old tables go even on failure: they no longer match the stored sizes.
    UnInit();
    // The arc tangent search reads entries 1 and half turn - 1, and every lookup divides by the turn.
    if (factor == 0 || turn < 4) return false;

    // The arc sine and arc cosine tables cover the inputs -factor..factor-1. Computed in 64 bits
    // because doubling a large factor would overflow 32.
    const uint64_t twoK = 2ull * factor;
    m_pSqrt = AllocTable(sqrtSize);
    m_pSin = AllocTable(turn);
    m_pCos = AllocTable(turn);
    m_pTan = AllocTable(turn);
    m_pASin = AllocTable(twoK);
    m_pACos = AllocTable(twoK);
    m_pATan = AllocTable(m_HalfTurn);
    if (!m_pSqrt || !m_pSin || !m_pCos || !m_pTan || !m_pASin || !m_pACos || !m_pATan) {
        UnInit();
        return false;
    }

    // Filled through plain pointers: a build without optimisation (the sanitizers' tests) paid a
    // call of the owner's index operator for each of the half a million entries.
    int32_t* const sqrtTable = m_pSqrt.get();
    int32_t* const sinTable = m_pSin.get();
    int32_t* const cosTable = m_pCos.get();
    int32_t* const tanTable = m_pTan.get();
    int32_t* const atanTable = m_pATan.get();
    int32_t* const asinTable = m_pASin.get();
    int32_t* const acosTable = m_pACos.get();
    for (uint32_t i = 0; i < sqrtSize; ++i) sqrtTable[i] = TruncSat(sqrtf(static_cast<float>(i)));

    const float fTurn = static_cast<float>(turn);
    const float fK = static_cast<float>(factor);
    const int64_t quarter = m_HalfTurn >> 1;
    for (uint32_t i = 0; i < turn; ++i) {
        const float twoPiI = static_cast<float>(i) * kTwoPi;
        const float theta = twoPiI / fTurn;
        sinTable[i] = TruncSat(fK * sinf(theta));
        cosTable[i] = TruncSat(fK * cosf(theta));
        tanTable[i] = TruncSat(fK * tanf(theta));
        // The arc tangent table has half as many entries, so each j is written twice with the same
        // value. Entry j holds the scaled tangent of j - quarter steps: with a turn of 65536,
        // entry 16384 is tan 0 and the entries before it are negative angles.
        const uint32_t j = i / 2;
        const float twoPiJ = static_cast<float>(static_cast<int64_t>(j) - quarter) * kTwoPi;
        const float thetaJ = twoPiJ / fTurn;
        atanTable[j] = TruncSat(fK * tanf(thetaJ));
    }
    // -pi/2 itself: the smallest value, so that the whole table ascends.
    atanTable[0] = std::numeric_limits<int32_t>::min();

    // (n - 1) / 2pi rather than n / 2pi: acos(0) lands on 16383, acos(-1) on 32767.
    const float scale = static_cast<float>(turn - 1) / kTwoPi;
    const int64_t k = factor;
    // The input +factor, the value 1.0, has no entry; AngleASin and AngleACos answer it
    // themselves. Arc sines of negative inputs are stored negative and moved into the turn on
    // lookup.
    for (int64_t i = -k; i < k; ++i) {
        const float v = static_cast<float>(i) / fK;
        asinTable[i + k] = TruncSat(asinf(v) * scale);
        acosTable[i + k] = TruncSat(acosf(v) * scale);
    }
    return true;
}

void SLogicMath::UnInit() {
    m_pSqrt.reset();
    m_pSin.reset();
    m_pCos.reset();
    m_pTan.reset();
    m_pASin.reset();
    m_pACos.reset();
    m_pATan.reset();
}

// Below the table size the root is read directly. Above it, x is shifted right by a multiple of 4
// until it fits, the root found there is shifted back by half as much, and one Newton step, the
// mean of guess and x / guess, refines it. With a table of 65536 entries, 1000000 >> 4 = 62500 has
// the root 250, so the guess is 250 << 2 = 1000 and the result (1000 + 1000) / 2 = 1000.
int32_t SLogicMath::Sqrt(int64_t x) const {
    // Negative input does occur: the sums of squares passed in wrap when they exceed 63 bits, and
    // such a length comes out as 0.
    if (x <= 0) return 0;
    const int64_t n = m_SqrtSize;
    if (x < n) return m_pSqrt[x];
    // Shifts past 28 only serve values beyond (N << 28), where a fixed guess of N would be
    // far off; every smaller value gets the guess of the shorter search.
    int64_t guess = n;
    for (int s = 4; s <= 60; s += 4) {
        if ((x >> s) < n) {
            guess = static_cast<int64_t>(m_pSqrt[x >> s]) << (s / 2);
            break;
        }
    }
    if (guess <= 0) guess = 1; // only a degenerate table size gets here
    const uint64_t sum = static_cast<uint64_t>(x / guess) + static_cast<uint64_t>(guess);
    // Roots of values near 2^63 exceed the 32-bit result.
    return static_cast<int32_t>(std::min<uint64_t>(sum / 2, INT32_MAX));
}

// A negative angle reads n + (a mod n) - 1: -1 reads n - 2 and -n reads n - 1.
int32_t SLogicMath::TableIndex(int32_t angle) const {
    const int64_t n = m_Turn;
    const int64_t r = static_cast<int64_t>(angle) % n;
    // The remainder takes the sign of the angle, so for a negative one r lies in -(n - 1)..0 and
    // the index in 0..n - 1, inside the tables.
    return static_cast<int32_t>(angle >= 0 ? r : n + r - 1);
}

int32_t SLogicMath::AngleSin(int32_t angle) const { return m_pSin[TableIndex(angle)]; }
int32_t SLogicMath::AngleCos(int32_t angle) const { return m_pCos[TableIndex(angle)]; }
int32_t SLogicMath::AngeleTan(int32_t angle) const { return m_pTan[TableIndex(angle)]; }

// Takes a sine scaled by the factor and gives an angle in 0..turn-1 for inputs within the table.
// With a turn of 65536, v = -factor reads -16383 and returns 49153, while anything lower returns
// the fixed 3/4 turn, 49152.
int32_t SLogicMath::AngleASin(int32_t v) const {
    const int64_t k = m_Factor;
    const int64_t n = m_Turn;
    if (v < -k) return static_cast<int32_t>(3 * n / 4);
    if (v >= k) return static_cast<int32_t>(n / 4);
    int64_t r = m_pASin[v + k];
    if (r < 0) r += n;
    return static_cast<int32_t>(r);
}

// Arc cosines run from 0 to half a turn, so unlike in AngleASin no negative entry has to be moved
// up. Inputs beyond the table give the ends of that range.
int32_t SLogicMath::AngleACos(int32_t v) const {
    const int64_t k = m_Factor;
    if (v < -k) return static_cast<int32_t>(m_Turn / 2);
    if (v >= k) return 0;
    return m_pACos[v + k];
}

// Searches the ascending tangent table for the entry pair around t and turns its position back
// into an angle by taking off the quarter-turn offset used in Init. The result lies in the first
// or last quarter of the turn, since a tangent alone cannot tell opposite directions apart.
int32_t SLogicMath::AngleAtan(int32_t t) const {
    const int32_t* table = m_pATan.get();
    const int64_t h = m_HalfTurn;
    const int64_t quarter = h / 2;
    if (t > table[h - 1]) return static_cast<int32_t>(quarter);
    if (t <= table[1]) return static_cast<int32_t>(3 * static_cast<int64_t>(m_Turn) / 4);
    // Stops at the lower of two entries enclosing t, so tan 0 gives the angle just below 0.
    int64_t lo = 0;
    // Ends one before the last entry because the loop also reads mid + 1.
    int64_t hi = h - 2;
    int64_t mid = 0;
    while (lo <= hi) {
        mid = lo + (hi - lo) / 2;
        if (table[mid] > t)
            hi = mid - 1;
        else if (table[mid + 1] >= t)
            break;
        else
            lo = mid + 1;
    }
    // For t = 0 and a turn of 65536 the first probe is mid = 16383, whose upper neighbour is the 0
    // entry. That gives r = -1, and so the angle 65535.
    int64_t r = mid - quarter;
    if (r < 0) r += m_Turn;
    return static_cast<int32_t>(r);
}

// Only the ratio dy / dx counts, so (1, 1) and (-1, -1) give the same angle; RotByZAxis tells the
// quadrants apart. A dx of 0 gives 0 whatever dy is.
int32_t SLogicMath::AngleAtan(int32_t dx, int32_t dy) const {
    if (dx == 0) return 0;
    // Saturated rather than cut to 32 bits: a near-vertical ratio must stay near a quarter turn.
    const int64_t t = Div64(static_cast<int64_t>(m_Factor) * dy, dx);
    return AngleAtan(static_cast<int32_t>(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX)));
}

// Direction of (x, y) as an angle from the x axis, found through its cosine. This early return
// also takes x = y = 0, which would otherwise divide by zero below.
int32_t SLogicMath::RotByZAxis(int32_t x, int32_t y) const {
    const int64_t n = m_Turn;
    if (y == 0) return x < 0 ? static_cast<int32_t>(n / 2) : 0;
    // 128-bit so that K * x^2 cannot overflow for coordinates beyond 2^23.
    const __int128 xx = Square(x);
    const __int128 yy = Square(y);
    const int64_t q = static_cast<int64_t>((static_cast<__int128>(m_Factor) * xx) / (xx + yy));
    // q is factor * cos^2, so the root of factor * q is factor * |cos|. For (1, 1) and a factor of
    // 65536, q is 32768 and the root about 46340. Squaring lost the sign of x, which the next line
    // restores.
    int32_t c = Sqrt(WrapMul64(m_Factor, q));
    if (x < 0) c = -c;
    int64_t theta = AngleACos(c);
    // The arc cosine covers only the half turn with y above 0; the other half is its mirror image.
    // With a turn of 65536, 8191 becomes 57344.
    if (y < 0) theta = n - 1 - theta;
    if (theta < 0) theta += n;
    return static_cast<int32_t>(theta);
}

// The cosine is the dot product over both lengths, scaled by the factor; a vector of length 0
// gives the angle 0.
int32_t SLogicMath::AngleBetweenLine(const SLogicVectorBase& u, const SLogicVectorBase& v) const {
    const int64_t lu = Sqrt(DotProduct(u, u));
    const int64_t lv = Sqrt(DotProduct(v, v));
    const int64_t div = lu * lv;
    if (div == 0) return 0;
    const __int128 num = static_cast<__int128>(m_Factor) * DotProduct(u, v);
    // The lengths are rounded integers, so the quotient can pass the factor: for u = v = (1, 1, 0)
    // both lengths are 1 and the dot product 2, giving twice the factor. AngleACos answers such
    // values with the end of its range, here 0.
    return AngleACos(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(num / div))));
}

// The results pass through locals, and x and y go in by value, so out may be the same vector as v.
void SLogicMath::RotVectorByZAxis(const SLogicVectorBase& v, int32_t angle, SLogicVectorBase& out) const {
    int32_t x = 0;
    int32_t y = 0;
    TransDeltaLocalToWorld(v.x, v.y, angle, x, y);
    out.x = x;
    out.y = y;
    out.z = v.z;
}

void SLogicMath::TransDeltaLocalToWorld(int32_t x, int32_t y, int32_t angle, int32_t& outX, int32_t& outY) const {
    const int64_t idx = TableIndex(angle);
    const int64_t s = m_pSin[idx];
    const int64_t c = m_pCos[idx];
    const int64_t k = m_Factor;
    // The products carry the tables' scale, which the division by the factor takes out again,
    // truncating toward zero. With a factor and turn of 65536, (100, 0) turned by 16384 has c = 0
    // and s = 65536 and becomes (0, 100).
    const int64_t nx = (x * c - y * s) / k;
    const int64_t ny = (x * s + y * c) / k;
    outX = Low32(nx);
    outY = Low32(ny);
}

void SLogicMath::TransDeltaLocalToWorld(int32_t x, int32_t y, int32_t z, int32_t angleZ, int32_t angleY,
                                        int32_t angleX, int32_t& outX, int32_t& outY, int32_t& outZ) const {
    // Turns about the x axis first, then y, then z, the reverse of the parameter order. Rotations
    // do not commute, so swapping the stages changes the result. Each stage is divided back to
    // plain units and cut to 32 bits, which keeps the products of the next stage within 64.
    const int64_t k = m_Factor;
    int64_t s = m_pSin[TableIndex(angleX)];
    int64_t c = m_pCos[TableIndex(angleX)];
    const int64_t y1 = Low32((y * c - z * s) / k);
    const int64_t z1 = Low32((y * s + z * c) / k);

    s = m_pSin[TableIndex(angleY)];
    c = m_pCos[TableIndex(angleY)];
    const int64_t x2 = Low32((x * c + z1 * s) / k);
    const int64_t z2 = Low32((z1 * c - x * s) / k);

    s = m_pSin[TableIndex(angleZ)];
    c = m_pCos[TableIndex(angleZ)];
    outX = Low32((x2 * c - y1 * s) / k);
    outY = Low32((x2 * s + y1 * c) / k);
    outZ = static_cast<int32_t>(z2);
}

// The part of w that points along v: v * (v.w) / (v.v). It multiplies before dividing to keep the
// fraction. For v = (2, 0, 0) and w = (3, 4, 0), d is 4 and e is 6, so x = 6 * 2 / 4 = 3 and the
// result is (3, 0, 0).
void SLogicMath::ProjectVector(const SLogicVectorBase& v, const SLogicVectorBase& w, SLogicVectorBase& out) const {
    const int64_t d = DotProduct(v, v);
    if (d == 0) {
        out = SLogicVectorBase{0, 0, 0};
        return;
    }
    const int64_t e = DotProduct(v, w);
    const SLogicVectorBase src = v; // out may alias v
    out.x = Low32(Div64(WrapMul64(e, src.x), d));
    out.y = Low32(Div64(WrapMul64(e, src.y), d));
    out.z = Low32(Div64(WrapMul64(e, src.z), d));
}

// Mirrors in at the plane of the normal by subtracting twice its part along it. The normal may
// have any length but zero, which returns in unchanged. For in = (3, -4, 0) and normal (0, 2, 0),
// dot is -4 and p is -8, so y becomes -4 + 8 = 4.
SLogicVectorBase SLogicMath::ReflectDir(const SLogicVectorBase& in, const SLogicVectorBase& normal) const {
    const float nx = static_cast<float>(normal.x);
    const float ny = static_cast<float>(normal.y);
    const float nz = static_cast<float>(normal.z);
    const float len2 = nx * nx + ny * ny + nz * nz;
    if (len2 == 0.0f) return in;
    const float r = 1.0f / sqrtf(len2);
    const float mx = nx * r;
    const float my = ny * r;
    const float mz = nz * r;
    float dot = mx * static_cast<float>(in.x);
    dot += my * static_cast<float>(in.y);
    dot += mz * static_cast<float>(in.z);
    const float p = 2.0f * dot;
    return SLogicVectorBase{WrapSub32(in.x, TruncSat(mx * p)), WrapSub32(in.y, TruncSat(my * p)),
                            WrapSub32(in.z, TruncSat(mz * p))};
}

// With t = d / speed as the time for the horizontal distance, this is height / t - accel * t / 2.
// From (0, 0, 0) to (100, 0, 50) at speed 10 and accel 2, up is 500 / 100 = 5 and down 200 / 20 =
// 10, giving -5. A speed or horizontal distance of zero gives 0.
int32_t SLogicMath::CaluLastSpeed(const SLogicVectorBase& from, const SLogicVectorBase& to, int32_t speed,
                                  int32_t accel) const {
    if (speed == 0) return 0;
    const int32_t dx = WrapSub32(from.x, to.x);
    const int32_t dy = WrapSub32(from.y, to.y);
    const int32_t d = Sqrt(WrapAdd64(Square(dx), Square(dy)));
    if (d == 0) return 0;
    const int32_t up = Div32(WrapMul32(WrapSub32(to.z, from.z), speed), d);
    const int32_t down = Div32(WrapMul32(accel, d), WrapMul32(2, speed));
    return WrapSub32(up, down);
}

// The shorter way round between two angles, on a fixed turn of 65536 rather than m_Turn. 65000 and
// 100 differ by 64900, which becomes 636. Both angles must lie within one turn: a difference above
// 65536 would come out negative.
int32_t SLogicMath::AngleDiff(int32_t a, int32_t b) const {
    int64_t d = static_cast<int64_t>(a) - b;
    if (d < 0) d = -d;
    if (d > 32768) d = 65536 - d;
    return Low32(d);
}

int32_t SLogicMath::ClampAngle(int32_t a) const {
    const int64_t n = m_Turn;
    int64_t r = static_cast<int64_t>(a) % n;
    if (a < 0) r += n;
    return static_cast<int32_t>(r);
}

// The lower limit is tested first. Limits in the wrong order still give a defined result: lo for a
// v below lo, otherwise hi.
int32_t SLogicMath::Clamp(int32_t v, int32_t lo, int32_t hi) const { return v < lo ? lo : std::min(v, hi); }

// Negated in unsigned arithmetic, so INT32_MIN, which has no positive counterpart, returns itself
// and the result is still negative.
int32_t SLogicMath::Abs(int32_t v) const {
    return v < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v;
}

// The coordinate differences wrap at 32 bits before they are squared, so points further apart than
// that on one axis count as nearer than they are.
int64_t SLogicMath::DistanceSquare2D(const SLogicVectorBase& p, const SLogicVectorBase& q) const {
    return WrapAdd64(Square(WrapSub32(p.x, q.x)), Square(WrapSub32(p.y, q.y)));
}

int64_t SLogicMath::DistanceSquare(const SLogicVectorBase& p, const SLogicVectorBase& q) const {
    return WrapAdd64(DistanceSquare2D(p, q), Square(WrapSub32(p.z, q.z)));
}

int32_t SLogicMath::Distance2D(const SLogicVectorBase& p, const SLogicVectorBase& q) const {
    return Sqrt(DistanceSquare2D(p, q));
}

int32_t SLogicMath::Distance(const SLogicVectorBase& p, const SLogicVectorBase& q) const {
    return Sqrt(DistanceSquare(p, q));
}

int64_t SLogicMath::DotProduct(const SLogicVectorBase& p, const SLogicVectorBase& q) const {
    const int64_t xy = WrapAdd64(static_cast<int64_t>(p.x) * q.x, static_cast<int64_t>(p.y) * q.y);
    return WrapAdd64(xy, static_cast<int64_t>(p.z) * q.z);
}

int32_t SLogicMath::Length2D(const SLogicVectorBase& v) const { return Sqrt(WrapAdd64(Square(v.x), Square(v.y))); }

int32_t SLogicMath::Length(const SLogicVectorBase& v) const { return Sqrt(DotProduct(v, v)); }

double SLogicMath::Pow(double base, int exponent) const { return std::pow(base, static_cast<double>(exponent)); }

double SLogicMath::Pow(int base, double exponent) const { return std::pow(static_cast<double>(base), exponent); }

bool SLogicMath::PointIntersetShape(const SLogicVectorBase& point, const SNavBaseShape* shape) const { return false; }

bool SLogicMath::ShapeIntersetShape(const SNavBaseShape* a, const SNavBaseShape* b) const { return false; }

// Scales to a length of 65536, which stands for 1.0; a zero vector stays as it is. (3, 4, 0) has
// length 5 and becomes (39321, 52428, 0), each part truncated.
void SLogicVector::Normalize() {
    const int32_t len = g_pMathUtility->Length(*this);
    if (len == 0) return;
    x = Low32(Div64(static_cast<int64_t>(x) * 65536, len));
    y = Low32(Div64(static_cast<int64_t>(y) * 65536, len));
    z = Low32(Div64(static_cast<int64_t>(z) * 65536, len));
}

// Moves this point by dist along dir, which need not be normalised; a negative dist moves it
// backwards. With dir (3, 4, 0) and dist 10 it adds (6, 8, 0). A zero dir leaves the point alone.
void SLogicVector::Extend(const SLogicVectorBase& dir, int32_t dist) {
    const int32_t len = g_pMathUtility->Length(dir);
    if (len == 0) return;
    const SLogicVectorBase d = dir; // dir may be this very vector
    x = Low32(WrapAdd64(x, Div64(static_cast<int64_t>(d.x) * dist, len)));
    y = Low32(WrapAdd64(y, Div64(static_cast<int64_t>(d.y) * dist, len)));
    z = Low32(WrapAdd64(z, Div64(static_cast<int64_t>(d.z) * dist, len)));
}

// The shift by 16 divides by 65536, so the step has the length dist only while the tables were
// built with that factor. z is not touched.
void SLogicVector::ExtendByAngle(int32_t angle, int32_t dist) {
    // Arithmetic shift: rounds toward minus infinity, unlike the divisions elsewhere.
    const int64_t dx = (static_cast<int64_t>(g_pMathUtility->AngleCos(angle)) * dist) >> 16;
    const int64_t dy = (static_cast<int64_t>(g_pMathUtility->AngleSin(angle)) * dist) >> 16;
    x = Low32(WrapAdd64(x, Low32(dx)));
    y = Low32(WrapAdd64(y, Low32(dy)));
}

// Gives the angle d away from b, on the side where a is nearer. a = 100, b = 50, d = 10 gives 60,
// and a = 50, b = 100 gives 90. It does not stop at a: a larger d goes past it.
int32_t SFixAngle(int32_t a, int32_t b, int32_t d) {
    if (a == b) return b;
    const int64_t a64 = a;
    const int64_t b64 = b;
    // The wrap corrections use 0xFFFF, not a full turn; callers are tuned to that.
    if (a64 > b64) {
        if (a64 - b64 < 0x8000) return Low32(b64 + d);
        // Here a is nearer by going down through 0: a = 65000, b = 100, d = 200 gives -100 and
        // then 65435.
        int64_t r = b64 - d;
        if (r < 0) r += 0xFFFF;
        return Low32(r);
    }
    if (b64 - a64 < 0x8000) return Low32(b64 - d);
    // The opposite case, up through the end of the turn: a = 100, b = 65400, d = 200 gives 65600
    // and then 65.
    int64_t r = b64 + d;
    if (r >= 0x10000) r -= 0xFFFF;
    return Low32(r);
}

bool SIsDestDirRightSide(int32_t a, int32_t b) {
    const int64_t opposite = b <= 0x8000 ? static_cast<int64_t>(b) + 0x8000 : static_cast<int64_t>(b) - 0x8000;
    if (a == b || a == opposite) return true;
    // The half turn counted up from b, both ends included. For b = 100 it runs to 32868, so 200 is
    // inside and 40000 is not.
    if (b < 0x8000) return b <= a && a <= opposite;
    // Here the half turn passes the end of the circle, so it is two pieces: for b = 60000 the
    // angles from 60000 up and those up to 27232.
    return a >= b || a <= opposite;
}

void SCombatArranger::Clear() {
    // The pointers are only dropped; the NPCs themselves are not deleted.
    for (SNpc*& npc : m_Npcs) npc = nullptr;
    m_Count = 0;
    // Swapping with an empty temporary gives the vector's memory back, whereas clear() would keep
    // its capacity.
    std::vector<SCombatRQueueElem>().swap(m_Elems);
    m_RadiusSum = 0;
    for (int32_t& depth : m_RowDepth) depth = 0;
}
