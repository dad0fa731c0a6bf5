// SPlayerCombat: the local player's part for turn combat: two formations of eight slots holding
// the player's own character and companion creatures, the fight value they add, the strategies
// chosen while this client judges a fight, an optional partner, the robot flag and the capability
// effect. A member of the player, holding its pool index.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "client/logic/combat/combat_arranger.h"

// Main thread only, like the player.
class SPlayerCombat {
public:
    enum { FORMATIONS = 2, SLOTS = 8, UNIT_EMPTY = 0, UNIT_PLAYER = 1, UNIT_CREATURE = 2 };
    enum { PARTNER_ALLY = 0, PARTNER_ENEMY = 1, PARTNER_NAME_OFFSET = 71 };
    // Task value whose low byte counts the capability-skill resets used.
    enum { TASK_CAPSKILL_RESETS = 58 };

    struct SStrategy {
        int32_t m_Unit;
        uint32_t m_Skill;
        int32_t m_Step;
    };
    // The partner's combat data block (a player combat data record); size 0 means none. Its
    // bytes live in the part's own buffer, the only one the part frees: a pointer that a script
    // copies into the block is never freed here.
    using SPartner = SCombatUnitBinaryData;

    SPlayerCombat() = default;
    SPlayerCombat(const SPlayerCombat&) = delete;
    SPlayerCombat& operator=(const SPlayerCombat&) = delete;

    // Slot 0 of formation 0 becomes the player's own character.
    void Init(int32_t owner);
    void Reset();
    int32_t GetOwner() const { return m_Owner; }

    // Slot s of formation f; the defaults (0, attend id -1) outside 0..7 and 0..1.
    int32_t GetCombatUnitType(int32_t s, int32_t f) const;
    uint32_t GetCombatUnitID(int32_t s, int32_t f) const;
    int32_t GetCombatUnitPos(int32_t s, int32_t f) const;
    int32_t GetCombatAttendId(int32_t s, int32_t f) const;
    void SetCombatAttendId(int32_t s, int32_t value, int32_t f);
    void ClearAllCombatAttendId(int32_t f);
    // The first slot of f holding id; -1 when none.
    int32_t SearchUnitID(uint32_t id, int32_t f) const;
    bool IsCreatureJoin(uint32_t id) const;
    // -1 for f > 1.
    int32_t GetCombatVal(int32_t s, int32_t f) const;
    // The fight value the creatures of formation f add; 0 for f > 1.
    int32_t CalcCombatVal(int32_t f) const;

    void ArrangeMatrix(int32_t s, int32_t position, int32_t f);
    void ChgMatrix(int32_t s, int32_t type, uint32_t id, int32_t f);
    void OnCreatureChged();
    void RefreshCapEF(int32_t f);
    uint32_t GetCapEF() const { return m_CapEF; }

    // 0 when stored; -1 while a partner exists already.
    int32_t AddPartner(const void* data, int32_t size, int32_t kind = PARTNER_ALLY);
    const SPartner* GetPartner(int32_t i) const;
    const char* GetPartnerName(int32_t i) const;
    void RmvPartner(int32_t i);
    void RmvAllPartner();

    int32_t GetCapSkillResetCost() const;
    void ClearCapSkillTimes();
    int32_t GetLeftSkillResetFreetimes() const;
    void ReqResetCapSkill() {}

    void ReqUseSkill(int32_t unit, uint32_t skill);
    // Sends the strategies chosen while judging, then forgets them.
    void PreparePlay();
    // Forgets the chosen strategies without sending them.
    void PrepareCombat() { m_Strategies.clear(); }
    // "ReqProcGame" with the result, step and identity sum of the map's combat and the chosen
    // strategies, ensured and without time-out; nothing unless the player's character is on a map.
    void ReqStep();
    void ReqAcptCapSkill(int32_t a, uint32_t b);
    void ReqArrangeCurMatrix(int32_t s, int32_t position, int32_t f);
    void ReqChgCurMatrixSlot(int32_t s, int32_t type, uint32_t id, int32_t f);
    void ReqRobot(int32_t flag);
    bool IsRobotEnabled() const { return m_Robot != 0; }
    int32_t GetRobotFlag() const { return m_Robot; }
    const std::list<SStrategy>& GetPendingStrategies() const { return m_Strategies; }

private:
    struct SSlot {
        int32_t m_Type;
        uint32_t m_UnitId;
        int32_t m_AttendId;
        int32_t m_Pos;
    };
    static bool IsSlot(int32_t s, int32_t f) { return s >= 0 && s < SLOTS && f >= 0 && f < FORMATIONS; }
    void FreePartner();

    int32_t m_Robot = 0;
    uint32_t m_CapEF = 0;
    std::list<SStrategy> m_Strategies;
    int32_t m_Owner = -1;
    SSlot m_Slots[FORMATIONS][SLOTS] = {};
    std::vector<uint8_t> m_PartnerBlock;
    SPartner m_Partner;
};
