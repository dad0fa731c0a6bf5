// The NPC module's character records after their category byte (the category picks the layout),
// and one struct per layout for the module and the character that read them.
#pragma once

#include <cstdint>
#include <string>

#include "base/logic_math.h"
#include "client/core/record_schema.h"

namespace SNpcRecords {

using namespace SRecordFields;
// Every record but the enter and appear ones names its character by the id after the category.
inline constexpr SRecordField kEnter[] = {U32("npc"),    U16("template"), U8("level"),          U16("life"),
                                          I32("life limit"), I32("attack"), I32("magic attack"), I32("explode"),
                                          I32("explode resist"), I32("ministun"), Skip(4),        I32("defense"),
                                          I32("magic defense"), CText("name"), CText("append")};
// The name takes its 17 bytes whole; the rest goes to the script's "ProcessSync".
inline constexpr SRecordField kAppear[] = {U32("npc"),     Bytes("position", 6), U16("direction"), U8("speed"),
                                           U8("level"),    U16("turn"),          U8("action"),      I32("param 1"),
                                           I32("param 2"), I32("param 3"),       I32("param 4"),    U16("flags"),
                                           U8("figure"),   Bytes("name", 17),    Rest("script")};
// Thirteen bytes stand before the script (4 + 6 + 2 + 1), and Rest takes what remains. The skipped
// byte is in the place where the appear record has its speed, so direction and position sit at the
// same offsets in both.
inline constexpr SRecordField kAppearAtSpawn[] = {U32("npc"), Bytes("position", 6), U16("direction"), Skip(1),
                                                  Rest("script")};
// Five bytes: the id and a one-byte effect, which SLeave widens to 32 bits.
inline constexpr SRecordField kLeave[] = {U32("npc"), U8("effect")};
// The record length table fixes 21 bytes, 8 more than the fields: the table holds (as with the
// status record 91) and the rest is not read. The same goes for 28, 39, 49 and 50.
inline constexpr SRecordField kLifeMana[] = {U32("npc"), I32("life"), I32("mana"), Skip(8)};
// For records that say all they have to say by their category and the character's id.
inline constexpr SRecordField kIdOnly[] = {U32("npc")};
// The three bytes are named as a skip so that the layout still adds up to the record's length: 4 +
// 3, plus the category byte.
inline constexpr SRecordField kIgnoredWithId[] = {U32("npc"), Skip(3)};
// One entry is 5 bytes, the step by which the list below walks. With 13 bytes after the id it
// finds two entries and leaves 3 bytes unread.
inline constexpr SRecordField kNumericFields[] = {U8("key"), I32("value")};
inline constexpr SRecordLayout kNumeric = SRecordLayoutOf(0, kNumericFields);
// As many whole entries as the record holds; a cut last one is not read.
inline constexpr SRecordField kNumerics[] = {U32("npc"), List("entries", kNumeric, SRecordListCount::Whole)};
// Entries {key, mask, one int32 per set bit}: walked and checked whole by SNpcWalkMaskedEntries.
inline constexpr SRecordField kMasked[] = {U32("npc"), Rest("entries")};
// 35 bytes after the category. The vector's parts are signed 16-bit and so stay within
// -32768..32767, while x, y and z are full 32-bit values; SHurt holds both as int32_t, with the
// sign kept.
inline constexpr SRecordField kHurt[] = {U32("npc"),      I32("x"),        I32("y"),        I32("z"),
                                         I16("vector x"), I16("vector y"), I16("vector z"), U16("param"),
                                         U8("value 1"),   U8("kind"),      U8("value 2"),   U8("value 3"),
                                         U32("attacker"), U16("skill"),    U8("hit")};
// The killer comes straight after the character's id, unlike the hurt record's attacker, which
// comes near the end. The stretch from x to param is the same in both.
inline constexpr SRecordField kDeath[] = {U32("npc"),      U32("killer"),   I32("x"),     I32("y"),
                                          I32("z"),        I16("vector x"), I16("vector y"), I16("vector z"),
                                          U16("param"),    U16("direction"), U8("kind")};
// The turn-action layout below with one more byte at its end: 21 bytes against 20. A change to the
// common part belongs in both.
inline constexpr SRecordField kDodge[] = {U32("npc"), U16("direction"), U8("param 1"), U8("param 2"),
                                          I32("x"),   I32("y"),         I32("z"),       U8("param 3")};
inline constexpr SRecordField kTurnAction[] = {U32("npc"), U16("direction"), U8("param 1"), U8("param 2"),
                                               I32("x"),   I32("y"),         I32("z")};
// The position is 5 packed bytes here and 6 in the checked run, so the two areas can't be unpacked
// by the same rule. The fields leave it as raw bytes for the reader to unpack.
inline constexpr SRecordField kRun[] = {U32("npc"), U16("direction"), Bytes("position", 5)};
// Same fields as kRun, at the same offsets, with 3 unread bytes that make it 14 bytes long instead
// of 11.
inline constexpr SRecordField kRunLong[] = {U32("npc"), U16("direction"), Bytes("position", 5), Skip(3)};
// The run with the 6-byte position, the size that the appear and cast records use too.
inline constexpr SRecordField kRunChecked[] = {U32("npc"), U16("direction"), Bytes("position", 6)};
// z comes as a full int32 of its own beside the packed position, so the character's place is put
// together from two fields.
inline constexpr SRecordField kCastAt[] = {U32("npc"), Skip(1), I32("param 1"), I32("param 2"), I32("param 3"),
                                           I32("z"),   Bytes("position", 6)};
// z travels times 256 with four flag bits below it.
inline constexpr SRecordField kCastAtTarget[] = {U32("npc"), U16("param 1"), U16("param 2"), I32("z"),
                                                 Bytes("position", 6)};
// The cast-at record with a jump put in before the position: the first 21 bytes match kCastAt,
// then come 7 bytes of jump, then the 6 of the position.
inline constexpr SRecordField kJumpCast[] = {U32("npc"),      Skip(1),          I32("param 1"),  I32("param 2"),
                                             I32("param 3"),  I32("z"),         I16("jump x"),   I16("jump y"),
                                             I16("jump z"),   U8("jump param"), Bytes("position", 6)};
// Both angles are unsigned 16-bit, so one can run from 0 to 65535 and a negative pitch can't show
// as a negative number here.
inline constexpr SRecordField kCastDir[] = {U32("npc"), U16("direction"), U16("pitch")};
// kCastDir followed by a position in three plain int32 values, so nothing has to be unpacked.
inline constexpr SRecordField kCastDirAt[] = {U32("npc"), U16("direction"), U16("pitch"),
                                              I32("x"),   I32("y"),         I32("z")};
// Only the id and the position are read out of 40 bytes. The two skips need a member each in
// SSkillHitAt, hence its skipped and skipped2.
inline constexpr SRecordField kSkillHitAt[] = {U32("npc"), Skip(14), I32("x"), I32("y"), I32("z"), Skip(10)};
// Nothing but the id is read; the 24 skipped bytes keep the layout as long as the record.
inline constexpr SRecordField kSkillHit[] = {U32("npc"), Skip(24)};
// The push has x and y but no z. Its distance is only 16 bits wide, unlike the 32-bit distance of
// a glide's move.
inline constexpr SRecordField kCastPush[] = {U32("npc"),    I32("x"),      I32("y"),       I32("z"),
                                             I32("push x"), I32("push y"), I16("distance")};
// What follows the glide's mode depends on it: SNpc::ApplyGlide reads it by the mode's layout.
inline constexpr SRecordField kGlide[] = {U32("npc"), U8("mode"), Rest("glide")};
// The two split values run in opposite orders: high byte first for param, low byte first for
// value. Whoever joins them has to go by the names and not by the places; bytes 1, 2 make 258 as
// high-low but 513 as low-high.
inline constexpr SRecordField kSpecialAct[] = {U32("npc"),      U8("action"),     U8("param high"), U8("param low"),
                                               U8("value low"), U8("value high"), U16("direction"), U8("extra"),
                                               I32("x"),        I32("y"),         I32("z")};
// The target is signed here, so it can hold a negative number, whereas the cast effect's target is
// unsigned.
inline constexpr SRecordField kAttach[] = {U32("npc"), I32("target"), U8("param 1"), U8("param 2")};
inline constexpr SRecordField kPosOnly[] = {U32("npc"), I32("x"), I32("y"), I32("z")};
// The start position is 32-bit and the jump's own three values are signed 16-bit, so a jump part
// can be negative but can't go beyond -32768..32767.
inline constexpr SRecordField kJump[] = {U32("npc"),    U16("direction"), I32("x"),      I32("y"), I32("z"),
                                         I16("jump x"), I16("jump y"),    I16("jump z"), U8("type")};
// The position comes before the map it belongs to, so the reader has to have the whole record
// before it can use x, y and z.
inline constexpr SRecordField kTransfer[] = {U32("npc"), I32("x"), I32("y"), I32("z"), U16("map"), U8("kind")};
inline constexpr SRecordField kCastEffect[] = {U32("npc"), U16("effect"), U32("target")};
inline constexpr SRecordField kBodyEffect[] = {U32("npc"), U8("on"), U16("effect")};
// One entry is 2 bytes, a part and its figure. A figure number here can't go beyond 255.
inline constexpr SRecordField kFigureFields[] = {U8("part"), U8("figure")};
inline constexpr SRecordLayout kFigure = SRecordLayoutOf(0, kFigureFields);
// Twelve fixed bytes, then 2-byte figures up to the record's end. A record with 15 bytes left
// gives seven figures, and the odd last byte is not read.
inline constexpr SRecordField kLook[] = {U32("npc"),       U16("effect 0"), U16("effect 1"), U16("effect 2"),
                                         U16("effect 3"), List("figures", kFigure, SRecordListCount::Whole)};
// Rest takes whatever length comes, and there is no id: code that works on a record through its
// npc member can't be used with SIgnored.
inline constexpr SRecordField kIgnored[] = {Rest("ignored")};
inline constexpr SRecordField kDirection[] = {U32("npc"), U16("direction")};
// Direction starts at byte 6 after the category instead of byte 4, so this record can't be read
// with kDirection: that would give the two skipped bytes as the direction.
inline constexpr SRecordField kDirectionLate[] = {U32("npc"), Skip(2), U16("direction")};
// The three turn values differ in width: x and y are single unsigned bytes, z a signed int32. The
// position is only 16-bit here, unlike the other records with a plain x, y and z.
inline constexpr SRecordField kMoverChannel[] = {U32("npc"), I16("limit"),  U8("channel"),  I16("x"), I16("y"),
                                                 I16("z"),   U8("turn x"), U8("turn y"), I32("turn z")};
inline constexpr SRecordField kType[] = {U32("npc"), U32("type")};
// The vector is 16-bit as in the hurt and death records, but no param follows it; the record ends
// there, after 24 bytes.
inline constexpr SRecordField kActionFix[] = {U32("npc"),      U8("action"),    U8("seek"),     I32("x"), I32("y"),
                                              I32("z"),        I16("vector x"), I16("vector y"), I16("vector z")};
inline constexpr SRecordField kLevel[] = {U32("npc"), U8("level")};

// What follows a glide's mode: a move (mode 0) or a sync value (mode 1); mode 2 needs nothing.
inline constexpr SRecordField kGlideMoveFields[] = {I32("x"),    I32("y"),    I32("z"),       I32("to x"),
                                                    I32("to y"), I32("to z"), I32("distance")};
// A glide in mode 1 is only this one value, against the 28 bytes of a move, so the mode has to be
// known before the rest can be read.
inline constexpr SRecordField kGlideSyncFields[] = {I32("value")};
// The first value of each layout is the mode it serves. Mode 2 is written out with a null pointer
// and 0 fields because C++ has no empty array to hand to SRecordLayoutOf. Other modes have no
// layout in this table.
inline constexpr SRecordLayout kGlideModes[] = {SRecordLayoutOf(0, kGlideMoveFields),
                                                SRecordLayoutOf(1, kGlideSyncFields), SRecordLayout{2, nullptr, 0}};

// One masked entry's head, and each value its mask asks for.
inline constexpr SRecordField kMaskHeadFields[] = {U8("key"), U8("mask")};
// The head tells how long its entry is: 2 bytes plus 4 for each set bit. Mask 0x05 has two bits
// set, so the entry takes 10 bytes; mask 0 takes 2 and mask 0xFF takes 34. Because of this the
// masked record can't be a List of equal entries.
inline constexpr SRecordLayout kMaskHead = SRecordLayoutOf(0, kMaskHeadFields);
// Read once for each set bit of the mask, so its size is the step between the values.
inline constexpr SRecordField kMaskValueFields[] = {I32("value")};
inline constexpr SRecordLayout kMaskValue = SRecordLayoutOf(0, kMaskValueFields);

// This and the following structs hold one member for each field of their table, skips included, in
// the table's order, so change the two together. Unsigned fields widen to uint32_t, signed ones to
// int32_t, text goes to std::string, and Bytes and Rest go to an SRecordArea. kFields is a
// reference to the array, which keeps the number of fields in its type; a plain auto would leave
// only a pointer.
struct SEnter {
    static constexpr const auto& kFields = kEnter;
    uint32_t npc, templateId, level, life;
    int32_t lifeLimit, attack, magicAttack, explode, explodeResist, ministun;
    SRecordSkip skipped;
    int32_t defense, magicDefense;
    std::string name, append;
};
struct SAppear {
    static constexpr const auto& kFields = kAppear;
    uint32_t npc;
    SRecordArea position;
    uint32_t direction, speed, level, turn, action;
    int32_t param1, param2, param3, param4;
    uint32_t flags, figure;
    SRecordArea name, script;
};
struct SAppearAtSpawn {
    static constexpr const auto& kFields = kAppearAtSpawn;
    uint32_t npc;
    SRecordArea position;
    uint32_t direction;
    SRecordSkip skipped;
    SRecordArea script;
};
struct SLeave {
    static constexpr const auto& kFields = kLeave;
    uint32_t npc, effect;
};
struct SLifeMana {
    static constexpr const auto& kFields = kLifeMana;
    uint32_t npc;
    int32_t life, mana;
    SRecordSkip skipped;
};
struct SIdOnly {
    static constexpr const auto& kFields = kIdOnly;
    uint32_t npc;
};
struct SIgnoredWithId {
    static constexpr const auto& kFields = kIgnoredWithId;
    uint32_t npc;
    SRecordSkip skipped;
};
// One entry of SNumerics::entries, not a record of its own, so it has no npc; the character is
// named once, by the list's record.
struct SNumeric {
    static constexpr const auto& kFields = kNumericFields;
    uint32_t key;
    int32_t value;
};
struct SNumerics {
    static constexpr const auto& kFields = kNumerics;
    uint32_t npc;
    SRecordList entries;
};
// The entries stay raw here because their lengths depend on their masks. SMaskHead and SMaskValue
// are the pieces they are read with.
struct SMasked {
    static constexpr const auto& kFields = kMasked;
    uint32_t npc;
    SRecordArea entries;
};
struct SHurt {
    static constexpr const auto& kFields = kHurt;
    uint32_t npc;
    int32_t x, y, z, vectorX, vectorY, vectorZ;
    uint32_t param, value1, kind, value2, value3, attacker, skill, hit;
};
struct SDeath {
    static constexpr const auto& kFields = kDeath;
    uint32_t npc, killer;
    int32_t x, y, z, vectorX, vectorY, vectorZ;
    uint32_t param, direction, kind;
};
struct SDodge {
    static constexpr const auto& kFields = kDodge;
    uint32_t npc, direction, param1, param2;
    int32_t x, y, z;
    uint32_t param3;
};
struct STurnAction {
    static constexpr const auto& kFields = kTurnAction;
    uint32_t npc, direction, param1, param2;
    int32_t x, y, z;
};
struct SRun {
    static constexpr const auto& kFields = kRun;
    uint32_t npc, direction;
    SRecordArea position;
};
struct SRunLong {
    static constexpr const auto& kFields = kRunLong;
    uint32_t npc, direction;
    SRecordArea position;
    SRecordSkip skipped;
};
struct SRunChecked {
    static constexpr const auto& kFields = kRunChecked;
    uint32_t npc, direction;
    SRecordArea position;
};
struct SCastAt {
    static constexpr const auto& kFields = kCastAt;
    uint32_t npc;
    SRecordSkip skipped;
    int32_t param1, param2, param3, z;
    SRecordArea position;
};
struct SCastAtTarget {
    static constexpr const auto& kFields = kCastAtTarget;
    uint32_t npc, param1, param2;
    int32_t z;
    SRecordArea position;
};
struct SJumpCast {
    static constexpr const auto& kFields = kJumpCast;
    uint32_t npc;
    SRecordSkip skipped;
    int32_t param1, param2, param3, z, jumpX, jumpY, jumpZ;
    uint32_t jumpParam;
    SRecordArea position;
};
struct SCastDir {
    static constexpr const auto& kFields = kCastDir;
    uint32_t npc, direction, pitch;
};
struct SCastDirAt {
    static constexpr const auto& kFields = kCastDirAt;
    uint32_t npc, direction, pitch;
    int32_t x, y, z;
};
struct SSkillHitAt {
    static constexpr const auto& kFields = kSkillHitAt;
    uint32_t npc;
    SRecordSkip skipped;
    int32_t x, y, z;
    SRecordSkip skipped2;
};
struct SSkillHit {
    static constexpr const auto& kFields = kSkillHit;
    uint32_t npc;
    SRecordSkip skipped;
};
struct SCastPush {
    static constexpr const auto& kFields = kCastPush;
    uint32_t npc;
    int32_t x, y, z, pushX, pushY, distance;
};
// The glide area is meaningful only together with mode: it holds an SGlideMove for 0 and an
// SGlideSync for 1.
struct SGlide {
    static constexpr const auto& kFields = kGlide;
    uint32_t npc, mode;
    SRecordArea glide;
};
struct SSpecialAct {
    static constexpr const auto& kFields = kSpecialAct;
    uint32_t npc, action, paramHigh, paramLow, valueLow, valueHigh, direction, extra;
    int32_t x, y, z;
};
struct SAttach {
    static constexpr const auto& kFields = kAttach;
    uint32_t npc;
    int32_t target;
    uint32_t param1, param2;
};
struct SPosOnly {
    static constexpr const auto& kFields = kPosOnly;
    uint32_t npc;
    int32_t x, y, z;
};
struct SJump {
    static constexpr const auto& kFields = kJump;
    uint32_t npc, direction;
    int32_t x, y, z, jumpX, jumpY, jumpZ;
    uint32_t type;
};
struct STransfer {
    static constexpr const auto& kFields = kTransfer;
    uint32_t npc;
    int32_t x, y, z;
    uint32_t map, kind;
};
struct SCastEffect {
    static constexpr const auto& kFields = kCastEffect;
    uint32_t npc, effect, target;
};
struct SBodyEffect {
    static constexpr const auto& kFields = kBodyEffect;
    uint32_t npc, on, effect;
};
// One entry of SLook::figures, read with the kFigure layout.
struct SFigure {
    static constexpr const auto& kFields = kFigureFields;
    uint32_t part, figure;
};
struct SLook {
    static constexpr const auto& kFields = kLook;
    uint32_t npc, effect0, effect1, effect2, effect3;
    SRecordList figures;
};
struct SIgnored {
    static constexpr const auto& kFields = kIgnored;
    SRecordArea ignored;
};
struct SDirection {
    static constexpr const auto& kFields = kDirection;
    uint32_t npc, direction;
};
struct SDirectionLate {
    static constexpr const auto& kFields = kDirectionLate;
    uint32_t npc;
    SRecordSkip skipped;
    uint32_t direction;
};
struct SMoverChannel {
    static constexpr const auto& kFields = kMoverChannel;
    uint32_t npc;
    int32_t limit;
    uint32_t channel;
    int32_t x, y, z;
    uint32_t turnX, turnY;
    int32_t turnZ;
};
struct SType {
    static constexpr const auto& kFields = kType;
    uint32_t npc, type;
};
struct SActionFix {
    static constexpr const auto& kFields = kActionFix;
    uint32_t npc, action, seek;
    int32_t x, y, z, vectorX, vectorY, vectorZ;
};
struct SLevel {
    static constexpr const auto& kFields = kLevel;
    uint32_t npc, level;
};
struct SGlideMove {
    static constexpr const auto& kFields = kGlideMoveFields;
    int32_t x, y, z, toX, toY, toZ, distance;
};
struct SGlideSync {
    static constexpr const auto& kFields = kGlideSyncFields;
    int32_t value;
};
// Only the low 8 bits of key and mask can be set, since each comes from a single byte.
struct SMaskHead {
    static constexpr const auto& kFields = kMaskHeadFields;
    uint32_t key, mask;
};
struct SMaskValue {
    static constexpr const auto& kFields = kMaskValueFields;
    int32_t value;
};

// An unsigned field as the characters' values take it.
inline int32_t Int(uint32_t value) { return static_cast<int32_t>(value); }

// The position a record's x, y and z give.
template <class R>
SLogicVectorBase Pos(const R& r)
{
    // Works for the records that have signed members x, y and z. One that carries a packed
    // position area instead, such as SCastAt, has no x and y and won't compile here.
    return {r.x, r.y, r.z};
}

}  // namespace SNpcRecords
