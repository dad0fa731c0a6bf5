// The item module's server records after their category byte (the category picks the layout),
// and one struct per layout for the parts that read them.
#pragma once

#include <cstdint>
#include <string>

#include "client/core/record_schema.h"
#include "client/logic/item/item.h"
#include "client/logic/item/player_shop_parts.h"

namespace SItemRecords {

using namespace SRecordFields;
// The bag sync: the item's place, template and count, then the fields the item reads itself (a
// record with item id 0 only clears its place and may end before them).
inline constexpr SRecordField kBagSync[] = {
    U8("notify"),     U32("id"),          U8("genre"),       U16("detail"),     U16("particular"), U16("level"),
    U8("place"),      U8("column"),       U8("row"),         I32("max durability"), I32("durability"),
    U8("bind"),       U16("count"),       Rest("item")};
inline constexpr SRecordField kSyncAttr[] = {U32("id"), U8("attribute"), I32("value")};
inline constexpr SRecordField kRemoved[] = {U32("id"), U8("reason")};
inline constexpr SRecordField kCleared[] = {U8("place"), U8("column"), U8("row")};
inline constexpr SRecordField kMoved[] = {U8("place"), U8("column"), U8("row"),
                                          U8("target place"), U8("target column"), U8("target row")};
inline constexpr SRecordField kProficiencyFields[] = {I32("proficiency")};
inline constexpr SRecordLayout kProficiency = SRecordLayoutOf(0, kProficiencyFields);
inline constexpr SRecordField kProficiencies[] = {
    List("slots", kProficiency, SRecordListCount::Fixed, -1, ITEM_EQUIP_PARTS)};
inline constexpr SRecordField kMoney[] = {I32("money 1"), I32("money 2"), I32("money 3")};
inline constexpr SRecordField kBindMoney[] = {I32("money 1"), I32("money 2")};
// One item viewed: its id, the item's head (a byte and its template), then the item's record,
// which the item reads (Rest: its trailing bytes follow it).
inline constexpr SRecordField kItemView[] = {U32("item"),       Skip(1),      U8("genre"), U16("detail"),
                                             U16("particular"), U16("level"), Rest("record")};
// An equipment view: the viewed character's name, profession, level, figure and description, the
// view's kind and value, values packed for the scripts, then the equipment entries to the
// record's end (slot, proficiency and an item each), which the viewer walks.
inline constexpr SRecordField kEquipView[] = {
    NameCut("name", 17), U8("prof"),   U16("level"), U32("figure"),          NameCut("desc", 17), U8("kind"),
    I32("value"),        Skip(8),      I32("extra length"), Block("extra", 8), Rest("entries")};
// The NPC shop's opening: the shop, its header value, the eight page values, then as many whole
// sale entries (entry number, state, value) as the record holds; and one entry's new state.
inline constexpr SRecordField kShopPageFields[] = {U16("value")};
inline constexpr SRecordLayout kShopPage = SRecordLayoutOf(0, kShopPageFields);
inline constexpr SRecordField kShopEntryFields[] = {U16("entry"), U8("state"), U16("value")};
inline constexpr SRecordLayout kShopEntry = SRecordLayoutOf(0, kShopEntryFields);
inline constexpr SRecordField kShopOpen[] = {U16("shop"), U16("header"),
                                             List("pages", kShopPage, SRecordListCount::Fixed, -1, BUYSELL_PAGES),
                                             List("entries", kShopEntry, SRecordListCount::Whole)};
inline constexpr SRecordField kSaleChange[] = {U16("entry"), U8("state")};
inline constexpr SRecordField kCoolDown[] = {Skip(1), I32("group"), U32("value")};

struct SBagSync {
    static constexpr const auto& kFields = kBagSync;
    uint32_t notify, id, genre, detail, particular, level, place, column, row;
    int32_t maxDurability, durability;
    uint32_t bind, count;
    SRecordArea item;
};
struct SSyncAttr {
    static constexpr const auto& kFields = kSyncAttr;
    uint32_t id, attribute;
    int32_t value;
};
struct SRemoved {
    static constexpr const auto& kFields = kRemoved;
    uint32_t id, reason;
};
struct SCleared {
    static constexpr const auto& kFields = kCleared;
    uint32_t place, column, row;
};
struct SMoved {
    static constexpr const auto& kFields = kMoved;
    uint32_t place, column, row, targetPlace, targetColumn, targetRow;
};
struct SProficiency {
    static constexpr const auto& kFields = kProficiencyFields;
    int32_t proficiency;
};
struct SProficiencies {
    static constexpr const auto& kFields = kProficiencies;
    SRecordList slots;
};
struct SMoney {
    static constexpr const auto& kFields = kMoney;
    int32_t money1, money2, money3;
};
struct SBindMoney {
    static constexpr const auto& kFields = kBindMoney;
    int32_t money1, money2;
};
struct SItemView {
    static constexpr const auto& kFields = kItemView;
    uint32_t item;
    SRecordSkip skipped;
    uint32_t genre, detail, particular, level;
    SRecordArea record;
};
struct SEquipView {
    static constexpr const auto& kFields = kEquipView;
    std::string name;
    uint32_t prof, level, figure;
    std::string desc;
    uint32_t kind;
    int32_t value;
    SRecordSkip skipped;
    int32_t extraLength;
    SRecordArea extra, entries;
};
struct SShopPage {
    static constexpr const auto& kFields = kShopPageFields;
    uint32_t value;
};
struct SShopEntry {
    static constexpr const auto& kFields = kShopEntryFields;
    uint32_t entry, state, value;
};
struct SShopOpen {
    static constexpr const auto& kFields = kShopOpen;
    uint32_t shop, header;
    SRecordList pages, entries;
};
struct SSaleChange {
    static constexpr const auto& kFields = kSaleChange;
    uint32_t entry, state;
};
struct SCoolDown {
    static constexpr const auto& kFields = kCoolDown;
    SRecordSkip skipped;
    int32_t group;
    uint32_t value;
};

}  // namespace SItemRecords
