// The player records the local player and its parts read, and one struct per layout.
#pragma once

#include <cstdint>

#include "client/core/record_schema.h"
#include "client/logic/player_local/player_parts.h"

namespace SPlayerRecords {

using namespace SRecordFields;
// The entries stand in the order of the members of SSyncInfo, with an SRecordSkip in the place of
// Skip(1). Moving, adding or removing one means changing both. The narrow U8 and U16 fields are
// held in 32-bit members.
inline constexpr SRecordField kSyncInfo[] = {U32("exp low"),   U32("exp high"), I32("fatigue"),  U8("gm"),
                                             U8("series"),     U16("flags"),    I32("new role"), U32("last ip"),
                                             I32("first login"), I32("money"),  I32("box money"), I32("bound money"),
                                             I32("box bound money"), I32("ib"), I32("bound ib"), Skip(1),
                                             I32("chat"),      U32("created")};
inline constexpr SRecordField kExp[] = {U32("exp low"), U32("exp high")};
inline constexpr SRecordField kFatigue[] = {I32("fatigue"), I32("bought"), I32("wait")};
// One entry takes 1 + 4 * 2 = 9 bytes, the figure SPlayerShortCut::ENTRY_BYTES states.
inline constexpr SRecordField kShortcutFields[] = {U8("type"), U16("value 0"), U16("value 1"), U16("value 2"),
                                                   U16("value 3")};
inline constexpr SRecordLayout kShortcut = SRecordLayoutOf(0, kShortcutFields);
// The record carries no count: there are SLOTS entries in every one. 56 entries of 9 bytes make
// 504, and the category byte brings it to SYNC_BYTES, 505.
inline constexpr SRecordField kShortcuts[] = {
    List("slots", kShortcut, SRecordListCount::Fixed, -1, SPlayerShortCut::SLOTS)};
inline constexpr SRecordField kGiftFields[] = {I32("genre"), I32("detail"), I32("particular"), I32("level"),
                                               I32("count")};
inline constexpr SRecordLayout kGift = SRecordLayoutOf(0, kGiftFields);
// The 1 is the position of the "count" field in this array, which tells how many gifts follow; a
// field put before it shifts that number.
inline constexpr SRecordField kWorldGifts[] = {U32("value"), U8("count"),
                                               List("gifts", kGift, SRecordListCount::Exact, 1)};

// The experience arrives as two 32-bit halves, as it does in SExp.
struct SSyncInfo {
    static constexpr const auto& kFields = kSyncInfo;
    uint32_t expLow, expHigh;
    int32_t fatigue;
    uint32_t gm, series, flags;
    int32_t newRole;
    uint32_t lastIp;
    int32_t firstLogin, money, boxMoney, boundMoney, boxBoundMoney, ib, boundIb;
    SRecordSkip skipped;
    int32_t chat;
    uint32_t created;
};
struct SExp {
    static constexpr const auto& kFields = kExp;
    uint32_t expLow, expHigh;
};
struct SFatigue {
    static constexpr const auto& kFields = kFatigue;
    int32_t fatigue, bought, wait;
};
// The values are unsigned 16-bit on the wire, so 65535 stays 65535 here and does not turn into -1
// when OnShortcutSync casts it to int32_t.
struct SShortcut {
    static constexpr const auto& kFields = kShortcutFields;
    uint32_t type, value0, value1, value2, value3;
};
struct SShortcuts {
    static constexpr const auto& kFields = kShortcuts;
    // The entries are not unpacked into members; a reader walks them with Each and the entry
    // struct, here SShortcut.
    SRecordList slots;
};
struct SGift {
    static constexpr const auto& kFields = kGiftFields;
    int32_t genre, detail, particular, level, count;
};
struct SWorldGifts {
    static constexpr const auto& kFields = kWorldGifts;
    uint32_t value, count;
    SRecordList gifts;
};

}  // namespace SPlayerRecords
