// One skill as a character holds it: a row of the skill template table plus the values that
// belong to this instance (level, state, server-changed values, cooldowns, hit mask). Not
// polymorphic; holds no pointers, only character pool indices. Most operations read the
// template row again on every call.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/logic_math.h"

class SRecordValues;

class SDamagePreData;
class SDamagePreDataList;

// Cast check codes (script constants "skill_string_*").
enum : int32_t {
    SKILL_CAST_SUCCESS = 0,
    SKILL_CAST_COMMONFAILED = 1,
    SKILL_CAST_COOLDOWNING = 2,
    SKILL_CAST_UNUSEABLE = 3,
    SKILL_CAST_COSTMANAFAILED = 4,
    SKILL_CAST_COSTLIFEFAILED = 5,
    SKILL_CAST_TARGETNEEDED = 6,
    SKILL_CAST_WRONGTARGET = 7,
    SKILL_CAST_WEAPONNEED = 8,
    SKILL_CAST_TARGETOBJSTACLE = 9,
    SKILL_CAST_FARAWAY = 10,
    SKILL_CAST_INVALID_PLACE = 11,
    SKILL_CAST_COSTWPENERGYFAILED = 12,
    SKILL_CAST_NUM = 13,
};

// Cast check flags: bit 1 run the checks, bit 2 check the range.
enum : int32_t { SKILL_CHECK_CHECKS = 0x2, SKILL_CHECK_RANGE = 0x4 };

// Server values of a skill.
enum : int32_t {
    SKILL_SV_STATE = 0,
    SKILL_SV_EXTRA_COST = 1,
    SKILL_SV_EXTRA_COST_P = 2,
    SKILL_SV_ENHANCE = 3,
    SKILL_SV_EXTRA_FLAGS = 4,
    SKILL_SV_ENERGY_DELTA = 5,
    SKILL_SV_ENERGY_BASE = 6,
    SKILL_SV_EXTRA_DMG = 7,  // 7, 9, 11: value of damage line 0..2; 8, 10, 12: NPC damage percent
    SKILL_SV_EXTRA_RADIUS = 13,
    SKILL_SV_EXTRA_WIDTH = 14,
    SKILL_SV_EXTRA_ANGLE = 15,
    SKILL_SV_EXTRA_LEVEL = 16,
    SKILL_SV_COUNT = 17,
};

// Extra values that only scripts change (the skill list's ModExtra* calls); nothing in the
// client's own fight rules reads them.
enum : int32_t {
    SKILL_XV_MINISTUN = 0,
    SKILL_XV_MINISTUN_RIST = 1,
    SKILL_XV_MINISTUN_TIME = 2,
    SKILL_XV_HURT_DIST = 3,
    SKILL_XV_HURT_AWAY = 4,  // 4..7: the four knock-away values
    SKILL_XV_COUNT = 8,
};

// Skill states (server value 0).
enum : int32_t { SKILL_STATE_NONE = 0, SKILL_STATE_KNOWN = 1, SKILL_STATE_USABLE = 2 };

// Where a cast out of range wants to go: flag bit 0 set with the point.
struct SSkillCastOut {
    uint32_t m_Flags = 0;
    SLogicVectorBase m_Pos{0, 0, 0};
};

// Main thread only; the hit mask is read and changed atomically.
class SSkill {
public:
    SSkill() = default;
    SSkill(const SSkill&) = delete;
    SSkill& operator=(const SSkill&) = delete;

    // --- life cycle ---
    void Init(int32_t id, int32_t state);
    // Copies the cooldown end, the server values, the level and the extra cast speed.
    void CopyFrom(const SSkill& other);
    // Applies the value entries (index, value) of a decoded category-76 record.
    void ApplySvrValues(int32_t owner, const SRecordValues& msg);

    // --- instance values ---
    int32_t GetTemplateId() const { return m_TemplateId; }
    int32_t GetId() const { return m_TemplateId; }
    int32_t GetLevel() const { return m_Level; }
    void SetLevel(int32_t level) { m_Level = level; }
    int32_t GetExtraLevel() const { return m_SvrValues[SKILL_SV_EXTRA_LEVEL]; }
    // Level plus extra level; the server's extra level may be anything, so the sum wraps.
    int32_t GetTotalLevel() const
    {
        return static_cast<int32_t>(static_cast<uint32_t>(m_Level) + static_cast<uint32_t>(GetExtraLevel()));
    }
    int32_t GetStatus() const { return m_SvrValues[SKILL_SV_STATE]; }
    bool IsUsable() const { return GetStatus() == SKILL_STATE_USABLE; }
    int32_t GetOwner() const { return m_Owner; }
    void SetOwner(int32_t owner) { m_Owner = owner; }
    int32_t GetSvrValue(int32_t i) const { return i >= 0 && i < SKILL_SV_COUNT ? m_SvrValues[i] : 0; }
    uint32_t GetCoolDownEnd() const { return m_CoolDownEnd; }
    void SetCoolDownEnd(uint32_t ms) { m_CoolDownEnd = ms; }
    int32_t GetCoolDownRound() const { return m_CoolDownRound; }
    int32_t GetExtraCastSpeed() const { return m_ExtraCastSpeed; }
    int32_t GetHitMask() const { return m_HitMask.load(std::memory_order_relaxed); }
    int32_t GetThreat() const { return m_Threat; }
    bool IsEnhanced(int32_t i) const { return i >= 0 && i <= 6 && (m_SvrValues[SKILL_SV_ENHANCE] >> i & 1) != 0; }
    int32_t GetEnhancedCount() const;

    // --- template accessors (0, -1 or "" without a row) ---
    bool HasRow() const;
    const char* GetName() const;
    const char* GetTipOrgDesc() const;
    // The tooltip user function's text when the row names one, else the tooltip text.
    const char* GetTipDesc();
    const char* GetUpgradeDesc() const;
    const char* GetCapEfDesc() const;
    const char* GetIcon() const;
    const char* GetUnableImage() const;
    int32_t GetStyle() const;
    bool IsPassive() const;
    bool IsTargetStyle() const;
    bool IsSelfStyle() const;
    bool IsPosStyle() const;
    int32_t GetActStyle() const;
    bool IsPhysical() const;
    int32_t GetTemplateLv() const;
    int32_t GetReqPlayerLv() const;
    int32_t GetMaxLevel() const;
    int32_t GetOrignalMaxLevel() const;
    int32_t GetTargetType() const;
    bool IsGroup(int32_t g) const;
    int32_t GetDefFunc() const;
    const char* GetDefFuncStr() const;
    int32_t GetSpecialFlag() const;
    bool CanUiDragout() const { return (GetSpecialFlag() & 0x2) == 0; }
    bool CanNoFightUse() const;
    int32_t GetQuality() const;
    int32_t GetCostType() const;
    int32_t GetEnergyCost() const;
    int32_t GetUserStatusID() const;
    int32_t GetTeamFunc() const;
    int32_t GetCombatEFId() const;
    int32_t GetActVal() const;
    // ms.
    int32_t GetCoolDown() const;
    int32_t GetCombatExTime() const;
    int32_t GetMixRunType() const;
    int32_t GetAttackRadius() const;
    bool IsRadiusAffect() const { return GetAttackRadius() > 0; }
    int32_t GetCastRange() const;
    bool IsLongRangeTarget() const { return GetStyle() == 0 && GetCastRange() > 1600; }
    int32_t GetSpecialActType() const { return 0; }
    int32_t IsToGuide() const { return 0; }
    int32_t GetEnhanceStatusId(int32_t) const { return 0; }
    int32_t GetEnhanceCost(int32_t) const { return 0; }
    int32_t GetMaxEnhanceCount() const { return 0; }
    int32_t GetEnhanceRelyRoleLevel(int32_t) const { return 0; }
    int32_t GetEnhancePrecond(int32_t) const { return 0; }
    const char* GetEnahnceName(int32_t) const { return ""; }
    const char* GetEnhanceDesc(int32_t) const { return ""; }
    const char* GetEnhanceImage(int32_t) const { return ""; }
    int32_t GetMainSeriesId() const;
    int32_t GetActionId() const;
    int32_t GetChgDirAngleLimit() const;
    bool IsCate(int32_t cate) const;
    // Row exists, the damage percent is 0 or more and the basic type's damage line is 0.
    bool IsNoDamage() const;

    // --- values from the level (L = level + extra level) ---
    int32_t GetDamageVal(int32_t i) const;
    int32_t CalcCurDamageVal(int32_t i) const;
    int32_t ClientShowCurDamageVal(int32_t i) const { return CalcCurDamageVal(i); }
    int32_t GetDamagePercent() const;
    int32_t CalcCurNpcDmgP(int32_t i) const;
    int32_t GetCurUserDataVal(int32_t i) const;
    int32_t ClientShowCurUserVal(int32_t i) const { return GetCurUserDataVal(i); }
    int32_t ClientShowCurUserValType(int32_t i) const;
    int32_t GetCombatVal() const;
    int32_t GetTotalCost() const;
    int32_t GetLvUpReqOnetime(int32_t) const { return 0; }
    int32_t GetLvUpCostExpOnetime(int32_t) const { return 0; }
    int32_t GetLvUpCostMoney(int32_t) const { return 0; }
    int32_t GetLvUpCostProfeciency(int32_t) const { return 0; }
    int32_t GetLvUpLeagueResOnetime(int32_t) const { return 0; }
    int32_t GetLvUpCostContributeOnetime(int32_t) const { return 0; }
    // The skill-point cost of reaching level n (skllrtcfg.txt scaled by skill_attr_lvup_percent).
    int32_t GetLvUpCost(int32_t level) const;

    // --- changes ---
    void SetStatus(int32_t s);
    void ModLevel(int32_t d);
    void ChgExtraDamageV(int32_t i, int32_t v);
    void ChgExtraDamageVP(int32_t i, int32_t p);
    void ModEnergyDeltaCost(int32_t d);
    void ChgHitMaskBit(int32_t i, bool on);
    void ChgExtraFlags(int32_t bits, bool on);
    void ChgExtraRadius(int32_t v);
    void ChgExtraWidth(int32_t v);
    void ChgExtraAngle(int32_t degrees);
    // Adds delta to script-kept extra value i (SKILL_XV_*); 0 outside.
    void ChgScriptExtra(int32_t i, int32_t delta);
    int32_t GetScriptExtra(int32_t i) const { return i >= 0 && i < SKILL_XV_COUNT ? m_ScriptExtra[i] : 0; }
    // ms -1: the template's cooldown.
    void CoolDown(int32_t ms, int32_t baseRound);
    void ClearCoolDown() { m_CoolDownEnd = 0; }
    bool IsCooling() const;

    // --- casting ---
    // The cast check: a SKILL_CAST_* code. For a target style x is -1, y the target's pool index
    // and z yaw << 16 | pitch; for a self style x is -2, y the yaw and z the pitch; for a point
    // style (x, y, z) is the point.
    int32_t CanCast(int32_t caster, int32_t x, int32_t y, int32_t z, int32_t flags, SSkillCastOut* out);
    // True when the cost can be paid; pays it unless only checking.
    bool PayCost(int32_t caster, bool checkOnly);
    // Turns a cast request into the three cast arguments: 0 on success, 6 for a missing target,
    // 1 without a caster or for a point skill without a point. point may be null.
    int32_t ResolveCastTarget(int32_t caster, int32_t target, const SLogicVectorBase* point, int32_t& x, int32_t& y,
                              int32_t& z, int32_t& extra);
    static void CalcCastDir(const SLogicVectorBase& casterPos, int32_t x, int32_t y, int32_t z, int32_t& yaw,
                            int32_t& pitch);
    // The stored extra of a request: x -2 clears it, x -1 keeps only its upper 16 bits.
    static int32_t ResetCastExtra(int32_t x, int32_t extra);
    // The hook before a cast; does nothing.
    bool OnCast(int32_t /*caster*/, int32_t /*target*/, int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) { return true; }
    int32_t GetFirstHitIdx(int32_t caster) const;
    int32_t GetLastHitIdx(int32_t caster) const;
    int32_t GetActNoInterruptTime(int32_t caster) const;
    float GetCastSpeedFactor(int32_t caster) const;
    // Seconds at 20 frames a second; 0 without a motion.
    float CalcTotalActTime(int32_t caster) const;
    bool IsTurnInterruptible() const;
    bool IsMoveInterruptible() const;
    bool CanMoveCast() const;
    bool CanTurnCast() const;
    // Runs the action script with the caster as "CurNpc"; nothing when the row has none.
    void RunActScript(int32_t caster);
    // The in-combat status user function for hit kinds (flags 1..3), when the row names one.
    void ApplyInCombatStatus(int32_t flags, int32_t caster, int32_t target);
    // The automatic target of a target-style skill along yaw; -1 when none.
    int32_t FindAutoTarget(int32_t caster, int32_t yaw) const;

    // --- hits; defined with the characters, which hold the damage lists (npc/skill_hit.cpp) ---
    // The hit volume: height, radius and arc (65536 a full turn); caster -1 for none.
    void CalcAttackShape(int32_t& height, int32_t& radius, int32_t& arc, int32_t caster) const;
    // The target-selection user function fills the attacker's list.
    void SelectTargets(SDamagePreDataList& list, int32_t attacker, const SLogicVectorBase& pos, int32_t a, int32_t b,
                       int32_t c);
    // The hit frame h of a cast with its arguments x, y, z and extra.
    void ApplyHit(SDamagePreDataList& list, int32_t attacker, int32_t x, int32_t y, int32_t z, int32_t extra,
                  int32_t h);
    void PreCalcDamageAll(SDamagePreDataList& list, int32_t attacker);
    void PreCalcDamage(SDamagePreData& record, int32_t attacker);
    // A hit outside the cast's hit frames (a missile's): the record's whole result, with its
    // explode and broken flags, lands on its target at once; the hurt action is the plain push.
    void ApplyRecordHit(SDamagePreData& record, int32_t attacker);

private:
    int32_t RowInt(int32_t col) const;
    // The hit on one record's target with q per mille at hit frame h (-1: no frame).
    void HitTarget(SDamagePreData& record, int32_t attacker, int32_t q, int32_t h);

    int32_t m_TemplateId = 0;
    uint32_t m_CoolDownEnd = 0;
    int32_t m_CoolDownRound = 0;
    int32_t m_SvrValues[SKILL_SV_COUNT] = {};
    int32_t m_Level = 0;
    int32_t m_Owner = -1;
    int32_t m_ExtraCastSpeed = 0;
    int32_t m_ScriptExtra[SKILL_XV_COUNT] = {};
    std::atomic<int32_t> m_HitMask{-1};
    int32_t m_Threat = 0;
};

// The cone test of the automatic target: caster and target positions, the target radius, the
// yaw, offset and width; out gets the doubled deviation. True when accepted.
bool SSkillConeTest(const SLogicVectorBase& caster, const SLogicVectorBase& target, int32_t radius, int32_t yaw,
                    int32_t offset, int32_t width, int32_t& out);
