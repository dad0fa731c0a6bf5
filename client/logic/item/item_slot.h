// Inlay slots: the gem template id set into each slot of an item; all zero is an empty slot.
#pragma once

#include <cstdint>
#include <vector>

#include "client/core/derived_cfg.h"

inline bool SIsZeroTemplateId(const SItemTemplateId& id)
{
    return id.m_Genre == 0 && id.m_Detail == 0 && id.m_Particular == 0 && id.m_Level == 0;
}

inline bool operator==(const SItemTemplateId& a, const SItemTemplateId& b)
{
    return a.m_Genre == b.m_Genre && a.m_Detail == b.m_Detail && a.m_Particular == b.m_Particular &&
           a.m_Level == b.m_Level;
}
inline bool operator!=(const SItemTemplateId& a, const SItemTemplateId& b) { return !(a == b); }

struct SItemSlot {
    SItemTemplateId m_Gem;
    bool IsEmpty() const { return SIsZeroTemplateId(m_Gem); }
};

// The growing slot array every item owns. Main thread only.
class SItemSlotArray {
public:
    void Clear() { m_Slots.clear(); }
    // Appends an empty slot; its index.
    int32_t AddSlot()
    {
        m_Slots.push_back(SItemSlot());
        return static_cast<int32_t>(m_Slots.size()) - 1;
    }
    // No piece carries more slots than this. The count comes from the server (its script call gives a
    // piece its slots): a larger one is refused and the slots stay, so a wild count never makes the
    // client build billions of slots.
    enum { MAX_SLOTS = 64 };
    bool SetSlotCount(int32_t n)
    {
        if (n > MAX_SLOTS)
            return false;
        Clear();
        for (int32_t i = 0; i < n; ++i)
            AddSlot();
        return true;
    }
    int32_t GetCount() const { return static_cast<int32_t>(m_Slots.size()); }
    int32_t GetInlaidCount() const
    {
        int32_t n = 0;
        for (const SItemSlot& s : m_Slots)
            n += s.IsEmpty() ? 0 : 1;
        return n;
    }
    int32_t GetEmptyCount() const { return GetCount() - GetInlaidCount(); }
    bool IsValidIndex(int32_t i) const { return i >= 0 && i < GetCount(); }
    bool IsSlotEmpty(int32_t i) const { return IsValidIndex(i) && m_Slots[static_cast<size_t>(i)].IsEmpty(); }
    // Only into an existing empty slot, and only a gem id that is not all zero.
    bool Inlay(int32_t i, const SItemTemplateId& gem)
    {
        if (!IsSlotEmpty(i) || SIsZeroTemplateId(gem))
            return false;
        m_Slots[static_cast<size_t>(i)].m_Gem = gem;
        return true;
    }
    // All zero for an invalid index.
    SItemSlot GetSlot(int32_t i) const { return IsValidIndex(i) ? m_Slots[static_cast<size_t>(i)] : SItemSlot(); }
    // The gem of slot i, which becomes empty; all zero (and nothing changes) for an invalid index.
    SItemTemplateId TakeOut(int32_t i)
    {
        if (!IsValidIndex(i))
            return SItemTemplateId();
        const SItemTemplateId gem = m_Slots[static_cast<size_t>(i)].m_Gem;
        m_Slots[static_cast<size_t>(i)].m_Gem = SItemTemplateId();
        return gem;
    }

private:
    std::vector<SItemSlot> m_Slots;
};
