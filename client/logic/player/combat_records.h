// The turn-combat records of category 85 by their sub-ids: the skill module decodes them by these
// layouts and the combat above reads them through their structs.
#pragma once

#include <cstdint>

#include "client/core/record_schema.h"

namespace SCombatRecords {

using namespace SRecordFields;
// Pairs tables of record fields with plain structs, so that one description serves both the
// decoder and the code that reads the values. Each struct points back to its table through kFields
// and declares its members in the table's order, with U8 and U16 fields widened to uint32_t. A
// field added to a table therefore needs a member at the same place in its struct. The two nested
// layouts, for a side unit and a sync unit, have to stand before the records whose lists name
// them.
inline constexpr SRecordField kSideUnitFields[] = {U16("length"), Block("unit", 0)};
inline constexpr SRecordLayout kSideUnit = SRecordLayoutOf(0, kSideUnitFields);
// The 6 and 7 are the positions, counted from 0, of count 1 and count 2 in this table, so each
// side is tied to its own count. A field inserted ahead of the counts shifts both numbers.
inline constexpr SRecordField kBeginFight[] = {U32("fight"),  U8("step"),     I32("seed"),   U8("side"),
                                               U32("style"),  U8("sync"),     U8("count 1"), U8("count 2"),
                                               List("side 1", kSideUnit, SRecordListCount::Exact, 6),
                                               List("side 2", kSideUnit, SRecordListCount::Exact, 7), Rest("script")};
inline constexpr SRecordField kPartner[] = {U8("slot"), Rest("partner")};
inline constexpr SRecordField kAct[] = {U8("unit"),     U16("skill"),   I32("seed 1"),
                                        I32("seed 2"),  I32("seed 3"),  I32("seed 4")};
inline constexpr SRecordField kStrategy[] = {U8("unit"), U16("skill")};
inline constexpr SRecordField kSyncUnitFields[] = {U8("unit"), U8("dead"), I32("life"), U16("act")};
inline constexpr SRecordLayout kSyncUnit = SRecordLayoutOf(0, kSyncUnitFields);
// The units list names no count field, unlike the two sides of kBeginFight, and stands last in the
// record.
inline constexpr SRecordField kSync[] = {U16("step"), I32("seed"), I32("current"),
                                         List("units", kSyncUnit, SRecordListCount::Whole)};
inline constexpr SRecordField kResult[] = {I32("result")};
inline constexpr SRecordField kFinishRound[] = {I32("round")};

struct SSideUnit {
    static constexpr const auto& kFields = kSideUnitFields;
    uint32_t length;
    SRecordArea unit;
};
struct SBeginFight {
    static constexpr const auto& kFields = kBeginFight;
    uint32_t fight, step;
    int32_t seed;
    uint32_t side, style, sync, count1, count2;
    SRecordList side1, side2;
    SRecordArea script;
};
struct SPartner {
    static constexpr const auto& kFields = kPartner;
    uint32_t slot;
    SRecordArea partner;
};
struct SAct {
    static constexpr const auto& kFields = kAct;
    uint32_t unit, skill;
    int32_t seed1, seed2, seed3, seed4;
};
struct SStrategy {
    static constexpr const auto& kFields = kStrategy;
    uint32_t unit, skill;
};
struct SSyncUnit {
    static constexpr const auto& kFields = kSyncUnitFields;
    uint32_t unit, dead;
    int32_t life;
    uint32_t act;
};
struct SSync {
    static constexpr const auto& kFields = kSync;
    uint32_t step;
    int32_t seed, current;
    SRecordList units;
};
struct SResult {
    static constexpr const auto& kFields = kResult;
    int32_t result;
};

}  // namespace SCombatRecords
