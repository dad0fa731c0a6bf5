// Row lists of list boxes and trees, kept in their items' own order (the items' operator<).
#pragma once

#include <algorithm>
#include <vector>

namespace ZGUI {

template <typename Item>
bool itemPtrLess(const Item* a, const Item* b) {
    return *a < *b;
}

// Sorted: after the items that are not greater, so equal items keep the order they came in.
template <typename Item>
void insertItemInOrder(std::vector<Item*>& items, Item* item, bool sorted) {
    if (sorted)
        items.insert(std::upper_bound(items.begin(), items.end(), item, itemPtrLess<Item>), item);
    else
        items.push_back(item);
}

// Unsorted: before position, or first when there is none; false when position is not in the list.
template <typename Item>
bool insertItemBefore(std::vector<Item*>& items, Item* item, const Item* position) {
    auto at = items.begin();
    if (position) {
        at = std::find(items.begin(), items.end(), position);
        if (at == items.end()) return false;
    }
    items.insert(at, item);
    return true;
}

template <typename Item>
void sortItems(std::vector<Item*>& items) {
    std::sort(items.begin(), items.end(), itemPtrLess<Item>);
}

}  // namespace ZGUI
