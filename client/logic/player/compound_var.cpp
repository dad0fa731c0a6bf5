// Compound values and the level curve.
#include "client/logic/player/compound_var.h"

namespace {

// Keeps a result in step with its three components and evaluates a quadratic in the level, both in
// 64-bit steps that are cut back to 32 bits. Set and Modify share one path: they store a component
// and, unless the result itself was written, let Recalc derive the result. This limit is 2^31 *
// 1000, the first product whose thousandth no longer fits an int32_t.
constexpr int64_t kSaturateProduct = 500LL << 32;
constexpr int32_t kMax = 2147483647;

}  // namespace

int32_t SCompoundVar::Set(int32_t index, int32_t value)
{
    // An unchanged value returns early without Recalc, so a result written directly survives it:
    // with base 100 and a result set to 7, Set(COMPOUND_BASE, 100) still answers 7.
    if (index < 0 || index >= COMPOUND_NUM || m_Var[index] == value)
        return m_Var[COMPOUND_CURRENT];
    m_Var[index] = value;
    if (index != COMPOUND_CURRENT)
        Recalc();
    return m_Var[COMPOUND_CURRENT];
}

int32_t SCompoundVar::Get(int32_t index) const
{
    return index >= 0 && index < COMPOUND_NUM ? m_Var[index] : 0;
}

void SCompoundVar::Modify(int32_t index, int32_t delta)
{
    if (delta == 0 || index < 0 || index >= COMPOUND_NUM)
        return;
    // The sum is formed in 64 bits because two int32_t values can exceed 32 bits before the clamp
    // is applied.
    int64_t v = static_cast<int64_t>(m_Var[index]) + delta;
    if (v > kMax)
        v = kMax;
    if (v < -kMax)
        v = -kMax;
    if (v == m_Var[index])
        return;
    m_Var[index] = static_cast<int32_t>(v);
    if (index != COMPOUND_CURRENT)
        Recalc();
}

// Base 100, added 50 and per-mille 200 give 150 * 1200 = 180000, and so a result of 180. The
// division truncates toward zero.
void SCompoundVar::Recalc()
{
    const int64_t sum = static_cast<int64_t>(m_Var[COMPOUND_BASE]) + m_Var[COMPOUND_APPEND];
    // Both factors stay within 33 bits, so the product cannot overflow 64 bits.
    const int64_t product = sum * (1000 + static_cast<int64_t>(m_Var[COMPOUND_PERCENT]));
    if (product >= kSaturateProduct)
        m_Var[COMPOUND_CURRENT] = kMax;
    else if (product <= -kSaturateProduct)
        m_Var[COMPOUND_CURRENT] = -kMax;
    else
        m_Var[COMPOUND_CURRENT] = static_cast<int32_t>(product / 1000);
}

// Evaluated in nested form: level 10, percent 100 and a, b, c of 1, 2, 3 give (1 * 10 + 2) * 10 +
// 3 = 123, then 12300 / 100 = 123.
int32_t SCalcQuadCurve(int32_t level, int32_t percent, int32_t a, int32_t b, int32_t c)
{
    // Wrapping unsigned steps keep a hostile table from overflowing signed arithmetic.
    uint64_t t = static_cast<uint64_t>(static_cast<int64_t>(a)) * static_cast<uint64_t>(static_cast<int64_t>(level)) +
                 static_cast<uint64_t>(static_cast<int64_t>(b));
    t = t * static_cast<uint64_t>(static_cast<int64_t>(level)) + static_cast<uint64_t>(static_cast<int64_t>(c));
    const int64_t p = static_cast<int64_t>(t * static_cast<uint64_t>(static_cast<int64_t>(percent)));
    // 50 * 2^32 equals 2^31 * 100, so this catches the quotients from 2147483648 upward.
    if (p >= (50LL << 32))
        return kMax;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(p / 100)));
}
