// The parts of a cast motion's hit frame that a skill's hit reads, and the per-character skill
// filter data that the statuses see while a damage record is pre-calculated.
#pragma once

#include <cstdint>

#include "base/logic_math.h"

class SDamagePreData;
struct SMotionSkillDmgKeyFrame;

// The combat fields of a packed hit frame, read by offset (the motion files keep them packed,
// int32 values at odd offsets included).
struct SSkillHitEntry {
    enum {
        OFS_SELF_FUNC = 40,     // int32 user function run on the caster
        OFS_SELF_FUNC_ON = 44,  // uint8
        OFS_TARGET_FUNC = 45,   // int32 user function run on each target
        OFS_TARGET_FUNC_ON = 49,
        OFS_SHARE = 50,         // uint8 share of the result in percent, 0..100
        OFS_HURT = 51,          // uint8 the hit makes its targets act
        OFS_FLAGS = 52,         // uint8; 0x20 pauses the caster at the hit
        OFS_ACT_KIND = 70,      // int32 hurt action kind, then seven int32 action values
        OFS_ACT_VALUES = 74,
        OFS_SHAPE_KIND = 102,   // int32 hit shape kind 0..4, then height, arc, a, b, radius
        OFS_SHAPE_H = 106,
        OFS_SHAPE_ARC = 110,
        OFS_SHAPE_A = 114,
        OFS_SHAPE_B = 118,
        OFS_SHAPE_RADIUS = 122,
        OFS_ATTACK_START = 126,  // int32 first hit from which the radius increment counts
        OFS_ATTACK_RADIUS = 130, // int32 radius increment
        END = 134,
    };
    enum { ACT_VALUES = 7 };

    int32_t m_SelfFunc = 0;
    int32_t m_SelfFuncOn = 0;
    int32_t m_TargetFunc = 0;
    int32_t m_TargetFuncOn = 0;
    int32_t m_Share = 100;
    int32_t m_Hurt = 0;
    int32_t m_Flags = 0;
    int32_t m_ActKind = 0;
    int32_t m_ActValues[ACT_VALUES] = {};
    int32_t m_ShapeKind = 0;
    int32_t m_ShapeH = 0;
    int32_t m_ShapeArc = 0;
    int32_t m_ShapeA = 0;
    int32_t m_ShapeB = 0;
    int32_t m_ShapeRadius = 0;
    int32_t m_AttackStart = 0;
    int32_t m_AttackRadius = 0;

    // False (and the entry left as it was) when the bytes are too short.
    bool Read(const uint8_t* bytes, uint32_t length);
    bool Read(const SMotionSkillDmgKeyFrame& frame);
};

// The facing of a knock-up hurt: current unchanged when keep is set, in mode 2 or when to equals
// from; else the angle from "from" to "to", which mode 1 accepts only within a quarter turn of
// current (otherwise current turns a quarter turn towards it).
int32_t SSkillCalcFaceDir(int32_t current, const SLogicVectorBase& from, const SLogicVectorBase& to, int32_t mode,
                          bool keep);

// The record a character's statuses work on while they hear events 22 and 23 of a damage
// pre-calculation ("GetCurSkillFilterData"); null outside.
SDamagePreData* SGetSkillFilterData(int32_t npc);
