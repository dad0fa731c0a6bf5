// The box grid: placing, merging, finding and counting items, and the box's sizes and money.
#include "client/logic/item/item_grid.h"

#include "client/logic/item/item.h"
#include "client/logic/item/item_mgr.h"
#include "client/logic/item/player_item_list.h"

// Keeps a box as a flat array of item indices, row after row, where cell (c, r) is c + r * m_Width
// and -1 means empty. Create sets the dimensions, with a negative one giving an empty grid, and
// Reset then sets the open size and clears the money. The grid holds no items itself: each index
// is resolved through SGetItem, and one that no longer resolves is treated as no item by the
// searches and counts. Placing and removing keep m_Used in step with the cells, while the room
// checks only look and leave the placing to the caller.
void SItemGrid::Create(int32_t width, int32_t rows)
{
    if (width < 0 || rows < 0)
        width = rows = 0;
    m_Width = width;
    m_Rows = rows;
    m_CellCount = width * rows;
    m_Cells.assign(static_cast<size_t>(m_CellCount), -1);
    m_Used = 0;
}

// An n of -1 opens all cells, so Create must have run first. The value also becomes the minimum,
// and SetOpenSize will not go below it afterwards.
void SItemGrid::Reset(int32_t n)
{
    Clear();
    m_Money = m_BindMoney = 0;
    if (n == -1)
        n = m_CellCount;
    m_OpenSize = m_MinSize = n;
}

// Only forgets the indices; the items themselves are not destroyed here.
void SItemGrid::Clear()
{
    for (int32_t& c : m_Cells)
        c = -1;
    m_Used = 0;
}

// A negative d shrinks the open part, down to m_MinSize at the lowest.
bool SItemGrid::GrowOpenSize(int32_t d) { return SetOpenSize(static_cast<int32_t>(static_cast<int64_t>(m_OpenSize) + d)); }

// Both bounds are allowed: with 40 cells and a minimum of 20, sizes 20 to 40 are accepted. A
// refused size changes nothing.
bool SItemGrid::SetOpenSize(int32_t n)
{
    if (n > m_CellCount || n < m_MinSize)
        return false;
    m_OpenSize = n;
    return true;
}

// A value above MONEY_MAX is cut to it and still reported as success; only a negative one is
// refused.
bool SItemGrid::SetCapped(int32_t& field, int64_t v)
{
    if (v < 0)
        return false;
    field = v > MONEY_MAX ? static_cast<int32_t>(MONEY_MAX) : static_cast<int32_t>(v);
    return true;
}

// Unlike SetCapped, refuses a sum above MONEY_MAX and leaves the field as it was. The sum is made
// in 64 bits so that it can be checked before it is narrowed.
bool SItemGrid::AddBounded(int32_t& field, int64_t d)
{
    const int64_t v = static_cast<int64_t>(field) + d;
    if (v < 0 || v > MONEY_MAX)
        return false;
    field = static_cast<int32_t>(v);
    return true;
}

bool SItemGrid::IsValidCell(int32_t c, int32_t r) const
{
    // The column needs its own check: c equal to m_Width would otherwise name the first cell of
    // the next row.
    if (c < 0 || c >= m_Width || r < 0)
        return false;
    const int64_t i = static_cast<int64_t>(c) + static_cast<int64_t>(r) * m_Width;
    // The limit can fall inside a row. With width 6 and 20 usable cells, (1, 3) is index 19 and
    // valid, while (2, 3) is index 20 and not.
    return i < Usable();
}

int32_t SItemGrid::GetItemAt(int32_t c, int32_t r) const
{
    if (!IsValidCell(c, r))
        return -1;
    const int32_t index = m_Cells[static_cast<size_t>(c + r * m_Width)];
    return SGetItem(index) ? index : -1;
}

// Puts the item in an empty cell or merges it into the stack already there. After a merge the item
// is gone from its owner and handed over for destruction, so a caller must check merged before
// using index again. The owner must exist even when the cell is empty.
bool SItemGrid::PutItem(int32_t c, int32_t r, int32_t index, int32_t ownerIndex, bool* merged)
{
    if (merged)
        *merged = false;
    SPlayerItemList* owner = SGetOwnerItemList(ownerIndex);
    SItem* item = SGetItem(index);
    if (!owner || !IsValidCell(c, r) || !item)
        return false;
    int32_t& cell = m_Cells[static_cast<size_t>(c + r * m_Width)];
    if (cell == -1) {
        cell = index;
        ++m_Used;
        return true;
    }
    SItem* there = SGetItem(cell);
    // Without the check for the same item, putting a stack on its own cell would add its count to
    // itself and then remove it.
    if (!there || there == item || !there->IsSameKind(*item))
        return false;
    const int32_t maxStack = there->GetMaxStackCount();
    const int64_t sum = static_cast<int64_t>(there->GetCount()) + item->GetCount();
    // A merge takes the whole stack or nothing: with a maximum of 20, 15 + 5 fits and 15 + 6 is
    // refused. A maximum below 2 means the item does not stack.
    if (maxStack < 2 || sum > maxStack)
        return false;
    there->SetCount(static_cast<int32_t>(sum));
    // Must come before DestoryItem, because the id is read from the item. The cell keeps the index
    // of the stack that grew, so m_Used does not change.
    owner->RemoveItem(item->GetItemId(), ITEM_RMV_MERGED);
    if (SItemMgr* mgr = SGetWorldItemMgr())
        mgr->DestoryItem(index);
    if (merged)
        *merged = true;
    return true;
}

// The cell must hold exactly this index, so an outdated position cannot empty another item's cell.
// The item lives on; only its place is freed.
bool SItemGrid::RemoveFromCell(int32_t index, int32_t c, int32_t r)
{
    if (!IsValidCell(c, r) || !SGetItem(index))
        return false;
    int32_t& cell = m_Cells[static_cast<size_t>(c + r * m_Width)];
    if (cell != index)
        return false;
    cell = -1;
    --m_Used;
    return true;
}

bool SItemGrid::AreLastCellsFree(int32_t n) const
{
    if (n <= 0)
        return false;
    const int32_t end = Usable();
    // If n exceeds the usable cells, i starts below 0 and those steps are skipped. With 4 usable
    // cells and n = 6, cells 0 to 3 are checked.
    for (int32_t i = end - n; i < end; ++i)
        if (i >= 0 && SGetItem(m_Cells[static_cast<size_t>(i)]))
            return false;
    return true;
}

// Returns the first match in row order over all cells, not just the usable ones. With mask, -1
// stands for any value in all four numbers; without it, only in the level. The position outputs
// are written only on a match.
int32_t SItemGrid::Find(int32_t g, int32_t d, int32_t p, int32_t l, bool mask, int32_t* c, int32_t* r) const
{
    for (int32_t i = 0; i < m_CellCount; ++i) {
        const SItem* item = SGetItem(m_Cells[static_cast<size_t>(i)]);
        if (!item)
            continue;
        const bool match = mask ? (g == -1 || item->GetGenre() == g) && (d == -1 || item->GetDetailType() == d) &&
                                      (p == -1 || item->GetParticular() == p) && (l == -1 || item->GetLevel() == l)
                                : item->GetGenre() == g && item->GetDetailType() == d && item->GetParticular() == p &&
                                      (l == -1 || item->GetLevel() == l);
        if (!match)
            continue;
        if (c)
            *c = i % m_Width;
        if (r)
            *r = i / m_Width;
        return m_Cells[static_cast<size_t>(i)];
    }
    return -1;
}

int32_t SItemGrid::FindByTemplate(int32_t g, int32_t d, int32_t p, int32_t l, int32_t* c, int32_t* r) const
{
    return Find(g, d, p, l, false, c, r);
}

int32_t SItemGrid::FindByMask(int32_t g, int32_t d, int32_t p, int32_t l, int32_t* c, int32_t* r) const
{
    return Find(g, d, p, l, true, c, r);
}

// Adds up stack counts, not cells, and ignores level and lock.
int64_t SItemGrid::CountByTemplate(int32_t g, int32_t d, int32_t p) const
{
    int64_t n = 0;
    for (int32_t index : m_Cells) {
        const SItem* item = SGetItem(index);
        if (item && item->GetGenre() == g && item->GetDetailType() == d && item->GetParticular() == p)
            n += item->GetCount();
    }
    return n;
}

// Each argument of -1 matches anything. Items whose lock attribute is above 0 are left out.
int64_t SItemGrid::CountUnlocked(int32_t g, int32_t d, int32_t p, int32_t l, int32_t colour) const
{
    int64_t n = 0;
    for (int32_t index : m_Cells) {
        const SItem* item = SGetItem(index);
        if (item && (g == -1 || item->GetGenre() == g) && (d == -1 || item->GetDetailType() == d) &&
            (p == -1 || item->GetParticular() == p) && (l == -1 || item->GetLevel() == l) &&
            (colour == -1 || item->GetColor() == colour) && item->GetAttr(ITEM_ATTR_LOCK) <= 0)
            n += item->GetCount();
    }
    return n;
}

// When the request names an item, CanStackWith must agree as well as the four numbers.
bool SItemGrid::Matches(const SItemStackReq& req, const SItem& item) const
{
    if (req.m_Item && !item.CanStackWith(*req.m_Item))
        return false;
    return item.GetGenre() == req.m_Genre && item.GetParticular() == req.m_Particular &&
           item.GetDetailType() == req.m_Detail && item.GetLevel() == req.m_Level;
}

// An empty usable cell is enough by itself. Otherwise one single stack must take the full amount;
// room is not added up over several stacks.
bool SItemGrid::HasRoomFor(const SItemStackReq& req) const
{
    const int32_t end = Usable();
    for (int32_t i = 0; i < end; ++i) {
        const SItem* item = SGetItem(m_Cells[static_cast<size_t>(i)]);
        if (!item)
            return true;
        if (item->GetMaxStackCount() > 0 && Matches(req, *item) &&
            static_cast<int64_t>(item->GetMaxStackCount()) - item->GetCount() - req.m_Count >= 0)
            return true;
    }
    return false;
}

// First looks for a stack that can take the whole request, then for empty cells. On failure c and
// r are -1. A present count above 0 tells the caller that the cell is a stack to merge into, not
// an empty one.
bool SItemGrid::FindFreeCell(const SItemStackReq* req, int32_t& c, int32_t& r, int32_t* present) const
{
    c = r = -1;
    if (present)
        *present = 0;
    const int32_t end = Usable();
    if (req && req->m_MaxStack > 1 && req->m_Count > 0) {
        for (int32_t i = 0; i < end; ++i) {
            const SItem* item = SGetItem(m_Cells[static_cast<size_t>(i)]);
            if (!item || item->GetMaxStackCount() <= 0 || !Matches(*req, *item))
                continue;
            if (item->GetMaxStackCount() != req->m_MaxStack || item->GetCount() <= 0 ||
                static_cast<int64_t>(item->GetMaxStackCount()) - item->GetCount() - req->m_Count < 0)
                continue;
            c = i % m_Width;
            r = i / m_Width;
            if (present)
                *present = item->GetCount();
            return true;
        }
    }
    int32_t need = 1;
    // Rounds up to the number of cells needed: 45 items at 20 per stack give 44 / 20 + 1 = 3.
    if (req && req->m_MaxStack > 0)
        need = (req->m_Count - 1) / req->m_MaxStack + 1;
    for (int32_t i = 0; i < end; ++i) {
        if (SGetItem(m_Cells[static_cast<size_t>(i)]))
            continue;
        // Returns the last of the needed cells, not the first. With need at 3 and cells 2, 5 and 9
        // empty, the result is cell 9; with only two empty cells the search fails.
        if (--need <= 0) {
            c = i % m_Width;
            r = i / m_Width;
            return true;
        }
    }
    return false;
}

// Entries are served in list order, each taking the first fitting cell not yet taken, so an
// earlier entry can use up what a later one needs. One stack must cover the entry's full count. An
// entry without a match keeps its old m_FoundId, so set it beforehand.
void SItemGrid::MatchIngredients(SItemIngredient* list, int32_t n) const
{
    if (!list)
        return;
    // Cells from MATCH_CELLS_MAX on are not searched.
    const int32_t tracked = m_CellCount < MATCH_CELLS_MAX ? m_CellCount : MATCH_CELLS_MAX;
    std::vector<bool> used(static_cast<size_t>(tracked), false);
    for (int32_t e = 0; e < n; ++e) {
        SItemIngredient& entry = list[e];
        if (!entry.m_Desc)
            continue;
        for (int32_t i = 0; i < tracked; ++i) {
            const int32_t index = m_Cells[static_cast<size_t>(i)];
            const SItem* item = SGetItem(index);
            if (used[static_cast<size_t>(i)] || !item || !SIsCompoundItemDescMatch(*entry.m_Desc, index, false) ||
                item->GetCount() < entry.m_Count)
                continue;
            entry.m_FoundId = item->GetItemId();
            used[static_cast<size_t>(i)] = true;
            break;
        }
    }
}
