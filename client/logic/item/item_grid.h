// SItemGrid: one box of the player's item list: a row-major grid of cells holding item-pool
// indexes, with the box's money, bound money and open size. Knows nothing of places or events.
#pragma once

#include <cstdint>
#include <vector>

#include "client/logic/item/item_slot.h"

// What a search for room looks for; m_Item is the item being placed, when there is one.
struct SItemStackReq {
    int32_t m_Genre = 0;
    int32_t m_Detail = 0;
    int32_t m_Particular = 0;
    int32_t m_Level = 0;
    int32_t m_MaxStack = 0;
    int32_t m_Count = 0;
    const class SItem* m_Item = nullptr;
};

// One crafting ingredient matched against a box: the entry's descriptor and count in, the id of
// the item found out (0 when none).
struct SItemIngredient {
    const SCompoundItemDesc* m_Desc = nullptr;
    int32_t m_Count = 0;
    uint32_t m_FoundId = 0;
};

// Main thread only.
class SItemGrid {
public:
    enum : int32_t { MONEY_MAX = 2000000000, MATCH_CELLS_MAX = 1024 };

    void Create(int32_t width, int32_t rows);
    // n = -1: the cell count.
    void Reset(int32_t n);
    void Clear();
    bool GrowOpenSize(int32_t d);
    bool SetOpenSize(int32_t n);
    bool SetMoney(int64_t v) { return SetCapped(m_Money, v); }
    bool SetBindMoney(int64_t v) { return SetCapped(m_BindMoney, v); }
    bool AddMoney(int64_t d) { return AddBounded(m_Money, d); }
    bool AddBindMoney(int64_t d) { return AddBounded(m_BindMoney, d); }
    int32_t GetMoney() const { return m_Money; }
    int32_t GetBindMoney() const { return m_BindMoney; }

    int32_t GetWidth() const { return m_Width; }
    int32_t GetRows() const { return m_Rows; }
    int32_t GetCellCount() const { return m_CellCount; }
    int32_t GetOpenSize() const { return m_OpenSize; }
    int32_t GetUsed() const { return m_Used; }

    bool IsValidCell(int32_t c, int32_t r) const;
    // The pool index in a usable cell when it names a live item, else -1.
    int32_t GetItemAt(int32_t c, int32_t r) const;
    // The raw entry of cell i (any cell, open or not), -1 outside.
    int32_t GetCell(int32_t i) const { return i >= 0 && i < m_CellCount ? m_Cells[static_cast<size_t>(i)] : -1; }
    // Puts the item into the cell, or merges it into the cell's stack of the same kind; on a
    // merge the arriving item is taken off the owner's list and destroyed and *merged is set.
    bool PutItem(int32_t c, int32_t r, int32_t index, int32_t ownerIndex, bool* merged = nullptr);
    bool RemoveFromCell(int32_t index, int32_t c, int32_t r);
    int32_t FreeCells() const { return m_CellCount > 0 ? m_OpenSize - m_Used : 0; }
    bool AreLastCellsFree(int32_t n) const;

    // Index of the first match (l = -1: any level), with its column and row; -1 when none.
    int32_t FindByTemplate(int32_t g, int32_t d, int32_t p, int32_t l, int32_t* c = nullptr, int32_t* r = nullptr) const;
    // Every value -1 matches anything.
    int32_t FindByMask(int32_t g, int32_t d, int32_t p, int32_t l, int32_t* c = nullptr, int32_t* r = nullptr) const;
    int64_t CountByTemplate(int32_t g, int32_t d, int32_t p) const;
    int64_t CountUnlocked(int32_t g, int32_t d, int32_t p, int32_t l, int32_t colour) const;
    bool HasRoomFor(const SItemStackReq& req) const;
    // A cell for the request, with the count already there; false (c = r = -1) when none.
    bool FindFreeCell(const SItemStackReq* req, int32_t& c, int32_t& r, int32_t* present = nullptr) const;
    void MatchIngredients(SItemIngredient* list, int32_t n) const;

private:
    static bool SetCapped(int32_t& field, int64_t v);
    static bool AddBounded(int32_t& field, int64_t d);
    int32_t Usable() const { return m_OpenSize < m_CellCount ? m_OpenSize : m_CellCount; }
    bool Matches(const SItemStackReq& req, const class SItem& item) const;
    int32_t Find(int32_t g, int32_t d, int32_t p, int32_t l, bool mask, int32_t* c, int32_t* r) const;

    std::vector<int32_t> m_Cells;
    int32_t m_Width = 0;
    int32_t m_Rows = 0;
    int32_t m_CellCount = 0;
    int32_t m_Money = 0;
    int32_t m_BindMoney = 0;
    int32_t m_OpenSize = 0;
    int32_t m_MinSize = 0;
    int32_t m_Used = 0;
};
