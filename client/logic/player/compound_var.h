// Compound values: a base, an added value and a per-mille factor combined into a saturated
// result; and the integer level curve of template values.
#pragma once

#include <cstdint>

// Component indexes (script constants compound_base_idx .. compound_current_idx).
enum { COMPOUND_BASE = 0, COMPOUND_APPEND = 1, COMPOUND_PERCENT = 2, COMPOUND_CURRENT = 3, COMPOUND_NUM = 4 };

// result = (base + added) * (1000 + per-mille) / 1000, computed in 64 bits and saturated to
// -2147483647..2147483647. The result may be written directly; it then holds until the next
// change of a component 0..2.
class SCompoundVar {
public:
    SCompoundVar() = default;
    ~SCompoundVar() = default;

    // Stores a changed component; for 0..2 recomputes and answers the new result. Indexes 4 and
    // above change nothing.
    int32_t Set(int32_t index, int32_t value);
    int32_t Get(int32_t index) const;
    // Adds delta saturated to -2147483647..2147483647; recomputes when a component 0..2 changed.
    void Modify(int32_t index, int32_t delta);

private:
    void Recalc();

    int32_t m_Var[COMPOUND_NUM] = {0, 0, 0, 0};
};

// ((a * level + b) * level + c) * percent / 100 in 64 bits, truncated toward zero; a product at
// or above 50 * 2^32 gives 2147483647. No lower bound: the low 32 bits of the quotient are kept.
int32_t SCalcQuadCurve(int32_t level, int32_t percent, int32_t a, int32_t b, int32_t c);
