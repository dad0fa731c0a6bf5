// The missile records (categories 78..84): the skill module decodes them by these layouts and the
// missile module above reads them through their structs.
#pragma once

#include <cstdint>

#include "client/core/record_schema.h"

namespace SMissleRecords {

using namespace SRecordFields;
// Describes the wire form of the missile records and the structs they are read into. Each field
// array lists a record's fields in order with their widths, and the struct below it points back to
// its array through kFields and declares its members in that same order. Narrow fields are
// widened: 8-bit and 16-bit values land in 32-bit members, signed or unsigned as the field is. An
// array and its struct therefore have to be changed together, member for member.
inline constexpr SRecordField kMisslePlace[] = {U32("missile"), I32("x"), I32("y"), I32("z")};
// The twelve skipped bytes still need a place in the struct: SMissleCast keeps a SRecordSkip
// between missile and target.
inline constexpr SRecordField kMissleCast[] = {U32("missile"), Skip(12),       I32("target"), U32("target id"),
                                               I32("param"),   U16("param 2"), U8("param 3")};
// Here step is an unsigned 16-bit field, while the moving variant below carries it as a signed
// 32-bit one, so the two records cannot share a layout.
inline constexpr SRecordField kMissleCreate[] = {U32("missile"), U16("template"), U16("skill"),   I32("x"),
                                                 I32("y"),       I32("z"),        I32("dir x"),   I32("dir y"),
                                                 I32("dir z"),   I16("speed"),    I16("z speed"), U32("caster"),
                                                 U32("target"),  U16("step")};
inline constexpr SRecordField kMissleCreateMoving[] = {
    U32("missile"), U16("template"), U16("skill"),    U32("caster"),   U32("target"),      I32("step"),
    Skip(3),        U16("rotate a"), U16("rotate b"), U16("rotate c"), I32("x"),           I32("y"),
    I32("z"),       I16("motion x"), I16("motion y"), I16("motion z"), U8("motion kind"),  U16("motion time"),
    U8("motion flag")};
inline constexpr SRecordField kMissleMotion[] = {U32("missile"),  I32("x"),           I32("y"),
                                                 I32("z"),        I16("motion x"),    I16("motion y"),
                                                 I16("motion z"), U8("motion kind"),  U16("motion time"),
                                                 U8("motion flag")};
// Kind 1 carries a value of four bytes after it.
inline constexpr SRecordField kMissleEnd[] = {U32("missile"), U8("kind"), Rest("value")};
// Second stage for the open tail of kMissleEnd: the bytes that SMissleEnd holds as value are read
// by this layout only once kind has been found to be 1.
inline constexpr SRecordField kMissleEndValueFields[] = {U32("value")};
inline constexpr SRecordLayout kMissleEndValue = SRecordLayoutOf(0, kMissleEndValueFields);
inline constexpr SRecordField kMissleSpeed[] = {U32("missile"), Skip(12), I16("speed"), I16("z speed"), U8("flag")};

struct SMisslePlace {
    static constexpr const auto& kFields = kMisslePlace;
    uint32_t missile;
    int32_t x, y, z;
};
struct SMissleCast {
    static constexpr const auto& kFields = kMissleCast;
    uint32_t missile;
    SRecordSkip skipped;
    int32_t target;
    uint32_t targetId;
    int32_t param;
    uint32_t param2, param3;
};
struct SMissleCreate {
    static constexpr const auto& kFields = kMissleCreate;
    uint32_t missile, templateId, skill;
    int32_t x, y, z, dirX, dirY, dirZ, speed, zSpeed;
    uint32_t caster, target, step;
};
struct SMissleCreateMoving {
    static constexpr const auto& kFields = kMissleCreateMoving;
    uint32_t missile, templateId, skill, caster, target;
    int32_t step;
    SRecordSkip skipped;
    uint32_t rotateA, rotateB, rotateC;
    int32_t x, y, z, motionX, motionY, motionZ;
    uint32_t motionKind, motionTime, motionFlag;
};
struct SMissleMotion {
    static constexpr const auto& kFields = kMissleMotion;
    uint32_t missile;
    int32_t x, y, z, motionX, motionY, motionZ;
    uint32_t motionKind, motionTime, motionFlag;
};
struct SMissleEnd {
    static constexpr const auto& kFields = kMissleEnd;
    uint32_t missile, kind;
    // Raw remainder of the record, whose meaning depends on kind, so kind has to be tested before
    // it is decoded.
    SRecordArea value;
};
struct SMissleEndValue {
    static constexpr const auto& kFields = kMissleEndValueFields;
    uint32_t value;
};
struct SMissleSpeed {
    static constexpr const auto& kFields = kMissleSpeed;
    uint32_t missile;
    SRecordSkip skipped;
    int32_t speed, zSpeed;
    uint32_t flag;
};

}  // namespace SMissleRecords
