// The player's item boxes as far as the player logic reads them: the money and bound money of
// each box. The bags' cells come with the item boxes; until then every box has no free cell.
#pragma once

#include <cstdint>

// Main thread only.
class SPlayerItemList {
public:
    enum { BOXES = 10, MONEY_MAX = 2000000000 };

    void Init(int32_t owner)
    {
        m_Owner = owner;
        for (int32_t b = 0; b < BOXES; ++b)
            m_Money[b] = m_BindMoney[b] = 0;
    }
    void Reset() { Init(-1); }

    // A negative amount is ignored; at most MONEY_MAX is kept.
    void SetItemboxMoney(int32_t box, int32_t money)
    {
        if (box >= 0 && box < BOXES && money >= 0)
            m_Money[box] = money < MONEY_MAX ? money : MONEY_MAX;
    }
    void SetItemboxBindMoney(int32_t box, int32_t money)
    {
        if (box >= 0 && box < BOXES && money >= 0)
            m_BindMoney[box] = money < MONEY_MAX ? money : MONEY_MAX;
    }
    int32_t GetItemboxMoney(int32_t box) const { return box >= 0 && box < BOXES ? m_Money[box] : 0; }
    int32_t GetItemboxBindMoney(int32_t box) const { return box >= 0 && box < BOXES ? m_BindMoney[box] : 0; }
    // Changes the bag's money; false (nothing changed) when it would go below 0.
    bool ModifyMoney(int32_t delta)
    {
        const int64_t money = static_cast<int64_t>(m_Money[0]) + delta;
        if (money < 0)
            return false;
        m_Money[0] = money < MONEY_MAX ? static_cast<int32_t>(money) : MONEY_MAX;
        return true;
    }
    int32_t GetFreeCells(int32_t /*box*/) const { return 0; }
    void RefreshBackpackSize() {}
    int32_t GetOwner() const { return m_Owner; }

private:
    int32_t m_Owner = -1;
    int32_t m_Money[BOXES] = {};
    int32_t m_BindMoney[BOXES] = {};
};
