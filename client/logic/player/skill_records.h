// The skill records the skill list and the skills read, and one struct per layout.
#pragma once

#include <cstdint>

#include "client/core/record_schema.h"
#include "client/logic/player/skill_list.h"

namespace SSkillRecords {

using namespace SRecordFields;
inline constexpr SRecordField kCellFields[] = {U16("skill")};
inline constexpr SRecordLayout kCell = SRecordLayoutOf(0, kCellFields);
inline constexpr SRecordField kHeldFields[] = {U16("id"), U8("level"), U8("state"), Skip(1), I32("cooldown")};
inline constexpr SRecordLayout kHeld = SRecordLayoutOf(0, kHeldFields);
// The shortcut grid, then as many whole skills as the record holds (a cut last one is not read).
inline constexpr SRecordField kSkillList[] = {I32("points"), U16("resets"), U16("cap"),
                                              List("cells", kCell, SRecordListCount::Fixed, -1,
                                                   SNpcSkillList::GROUPS * SNpcSkillList::SLOTS),
                                              List("skills", kHeld, SRecordListCount::Whole)};
inline constexpr SRecordField kCastResult[] = {I32("npc"), U8("cancel"), U8("code")};
// The skill's server values: as many whole entries as the record holds (a cut last one is not read).
inline constexpr SRecordField kSkillValueFields[] = {U8("index"), I32("value")};
inline constexpr SRecordLayout kSkillValue = SRecordLayoutOf(0, kSkillValueFields);
inline constexpr SRecordField kSkillValues[] = {U16("skill"), List("values", kSkillValue, SRecordListCount::Whole)};
inline constexpr SRecordField kFormationSlotFields[] = {U8("kind"), I32("id"), Skip(1)};
inline constexpr SRecordLayout kFormationSlot = SRecordLayoutOf(0, kFormationSlotFields);
inline constexpr SRecordField kFormation[] = {U8("value"),
                                              List("slots", kFormationSlot, SRecordListCount::Fixed, -1, 8)};
inline constexpr SRecordField kSkillPoints[] = {I32("points")};

struct SCell {
    static constexpr const auto& kFields = kCellFields;
    uint32_t skill;
};
struct SHeld {
    static constexpr const auto& kFields = kHeldFields;
    uint32_t id, level, state;
    SRecordSkip skipped;
    int32_t cooldown;
};
struct SSkillListMsg {
    static constexpr const auto& kFields = kSkillList;
    int32_t points;
    uint32_t resets, cap;
    SRecordList cells, skills;
};
struct SCastResult {
    static constexpr const auto& kFields = kCastResult;
    int32_t npc;
    uint32_t cancel, code;
};
struct SSkillValue {
    static constexpr const auto& kFields = kSkillValueFields;
    uint32_t index;
    int32_t value;
};
struct SSkillValuesMsg {
    static constexpr const auto& kFields = kSkillValues;
    uint32_t skill;
    SRecordList values;
};
struct SFormationSlot {
    static constexpr const auto& kFields = kFormationSlotFields;
    uint32_t kind;
    int32_t id;
    SRecordSkip skipped;
};
struct SFormation {
    static constexpr const auto& kFields = kFormation;
    uint32_t value;
    SRecordList slots;
};
struct SSkillPoints {
    static constexpr const auto& kFields = kSkillPoints;
    int32_t points;
};

}  // namespace SSkillRecords
