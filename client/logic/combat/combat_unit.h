// One fighter of a turn fight: binds a character to a side and a formation slot, carries the
// fighter's action value and seeds, and plays its act (prepare a skill against targets, run to
// them, deliver the hits, come back) over the manager's 20-per-second ticks or, in processing
// mode, at once. Fighters come from the manager's fixed pool and belong to its side maps.
#pragma once

#include <cstdint>

#include "base/logic_math.h"
#include "client/logic/npc/npc_handle.h"

class SCombatMgr;
class SNpc;
class SSkill;

// Act states.
enum : int32_t {
    COMBAT_ACT_NONE = 0,
    COMBAT_ACT_PREPARED = 1,
    COMBAT_ACT_BEGUN = 2,
    COMBAT_ACT_DELIVERING = 3,
    COMBAT_ACT_RETURNING = 4,
};

// What the fighters need of modules above them (cut-scenes, effects, local control); the logic
// world installs the implementation before any module runs.
class ICombatUnitLink {
public:
    virtual ~ICombatUnitLink() = default;
    // A combat cut-scene is moving.
    virtual bool IsCombatMoving() = 0;
    // Plays a combat cut-scene focused on the character, steps it once and resumes it.
    virtual void PlayCombatMovie(int32_t movieId, SNpc* npc) = 0;
    // Plays the named effect at the place, facing dir.
    virtual void PlayEffect(const char* name, const SLogicVectorBase& place, int32_t dir) = 0;
    // The local control's screen effect.
    virtual void ShowTransitionEffect(bool on) = 0;
    // The character's slow-down flag.
    virtual bool NeedsSlowDown(const SNpc* npc) = 0;
};
// The current logic world's link; none is a wiring fault that stops the client, naming it.
ICombatUnitLink& SGetCombatUnitLink();

// Main thread only.
class SCombatUnit {
public:
    enum { NAME_LEN = 32, SKIP_ACT_VAL = 800, SEED_RANGE = 20000 };
    // SearchNpc kinds.
    enum {
        SEARCH_NEAREST_ENEMY = 0,
        SEARCH_WEAKEST_ENEMY = 1,
        SEARCH_SELF = 3,
        SEARCH_NEAREST_ALLY = 4,
        SEARCH_WEAKEST_ALLY = 5,
        SEARCH_ALLY_BY_COMBAT_TYPE = 6,
        SEARCH_ENEMY_BY_COMBAT_TYPE = 7,
        SEARCH_ALLY_WITH_STATUS = 8,
        SEARCH_ENEMY_WITH_STATUS = 9,
        SEARCH_ENEMY_LOW_PRIORITY = 10,
        SEARCH_RANDOM_ENEMY = 11,
        SEARCH_ALLY_LOWEST_LIFE_P = 12,
        SEARCH_LINKED = 13,
        SEARCH_ENEMY_PLAYER = 14,
        SEARCH_ENEMY_LOWEST_LIFE_P = 15,
        SEARCH_ALLY_HIGH_PRIORITY = 16,
        SEARCH_SCRIPT = 17,
    };

    SCombatUnit() = default;
    SCombatUnit(const SCombatUnit&) = delete;
    SCombatUnit& operator=(const SCombatUnit&) = delete;

    // Binds the live character of the pool index; false (nothing changed) otherwise. mgr may be
    // null: the seeds then come from the global logic generator.
    bool Init(int32_t poolIndex, int32_t side, int32_t matrixPos, SCombatMgr* mgr, uint32_t unitId,
              int32_t unused = 0);
    // Clears the character handle; the map index becomes -1.
    void Unit();
    // The character while its handle is valid on the stored map; otherwise null (and the
    // handle is cleared).
    SNpc* GetNpc();

    // --- life ---
    // The character's precalculated life; 0 without a character.
    int32_t GetCurLife();
    bool IsDead() { return GetCurLife() == 0; }
    // True without a character.
    bool IsCombatDead();
    bool IsAlmostDead() { return IsCombatDead(); }

    // --- who ---
    bool IsClientPlayer();
    bool IsAllyPartner() const;
    bool IsEnemyPlayer() const;
    bool IsAllyCreature() const;
    bool IsEnemyCreature() const;
    // Fighters with a living (not combat-dead) character: on side 2 for side 1, else on side 1.
    int32_t CalcCnt(int32_t side);
    const char* GetName() const { return m_Name; }
    uint32_t GetUnitId() const { return m_UnitId; }
    int32_t GetSide() const { return m_Side; }
    int32_t GetOtherSide() const { return m_Side == 1 ? 2 : 1; }
    int32_t GetMatrixPos() const { return m_MatrixPos; }
    int32_t GetNpcType() const { return m_NpcType; }
    int32_t GetTemplateId() const { return m_TemplateId; }
    SCombatMgr* GetMgr() const { return m_Mgr; }
    const SNpcHandle& GetHandle() const { return m_Handle; }
    int32_t GetMapIndex() const { return m_MapIndex; }

    // --- queue values ---
    int32_t GetActVal() const { return m_ActVal; }
    void SetActVal(int32_t v) { m_ActVal = v; }
    // The character's current action value; the stored one without a character.
    int32_t GetOrgActVal();
    int32_t GetPriority() const { return m_Priority; }
    void SetPriority(int32_t p) { m_Priority = p; }
    int32_t GetArrangePos() const { return m_ArrangePos; }
    void SetArrangePos(int32_t p) { m_ArrangePos = p; }
    int32_t GetOrgLifeUplimit() const { return m_OrgLifeUplimit; }
    int32_t GetOrgCombatVal() const { return m_OrgCombatVal; }
    const SLogicVectorBase& GetOrgPos() const { return m_OrgPos; }
    // Settling a small formation moves the fighter's place forward.
    void SetOrgPos(const SLogicVectorBase& pos) { m_OrgPos = pos; }
    int32_t GetOrgDir() const { return m_OrgDir; }
    int32_t GetGiftSeed() const { return m_GiftSeed; }
    int32_t GetOrgGiftSeed() const { return m_OrgGiftSeed; }
    int32_t GetSeed() const { return m_Seed; }
    void ResetSeed(int32_t seed) { m_Seed = seed; }
    int32_t GetCameraDistance() const { return m_CameraDistance; }
    void SetCameraDistance(int32_t d) { m_CameraDistance = d; }

    // --- random numbers on the fighter's seed; refused inside a combat calculation without
    // an acting unit ("Invalid CombatRand", 0, seed unchanged) ---
    int32_t CombatRand(int32_t n);
    bool CombatRandP(int32_t percent);

    // --- act ---
    uint32_t CurCastSkillID() const { return m_CastSkill; }
    bool IsActing() const { return m_CastSkill != 0; }
    int32_t GetActState() const { return m_ActState; }
    bool IsWaiting() const { return m_ActState == COMBAT_ACT_PREPARED; }
    bool IsActDoing() const { return m_ActState > COMBAT_ACT_PREPARED; }
    bool IsDelayed() const { return m_Delayed != 0; }
    int32_t GetActEndFrame() const { return m_ActEnd; }
    int32_t GetActDmgStartFrames() const { return m_DmgStart; }
    int32_t GetActDmgEndFrame() const { return m_CastSkill != 0 ? m_DmgEnd : 0; }
    int32_t GetActTick() const { return m_ActTick; }
    int32_t GetActDir() const { return m_ActDir; }
    const SLogicVectorBase& GetTargetPoint() const { return m_TargetPoint; }
    const SLogicVectorBase& GetTargetCentre() const { return m_TargetCentre; }
    int32_t GetTargetRadius() const { return m_TargetRadius; }

    // --- strategy ---
    int32_t GetStrategySkill() const { return m_Strategy; }
    int32_t GetPendingStrategy() const { return m_PendingStrategy; }
    bool IsStrategyWaiting() const { return m_Strategy != 0 || m_PendingStrategy != 0; }
    bool IsStrategyBusing() const { return m_PendingStrategy != 0; }
    bool ChgStrategy(int32_t skillId);
    void StopStrategyWait();

    // Adds n to the action value and resorts the queue; refused inside a combat calculation.
    void Delay(int32_t n);
    bool PrepareTrigger();
    bool ChkTrigger();
    void Trigger();
    void CancelAct();
    // The round step: hook "UnitStep", then the pending strategy becomes the strategy.
    void OnStep();
    // One manager tick (native only).
    void TimeTrigger20FPS();

    // The act's steps and the round hooks, run by the manager as well.
    void UnitAcBegin();
    void UnitAcDone();
    void UnitAcEnd();
    void UnitRoundBegin();
    void UnitRoundEnd();
    // Clears the delayed flag, raises the AI's combat schedule event, clears it again.
    void RaiseCombatSchule();
    void FaceOpposingSide();

    bool IsActTargeting(const SNpc* npc);
    bool NeedActSlowDown();
    bool IsRefTo(SCombatUnit* other);
    SNpc* SearchNpc(int32_t kind, int32_t arg);
    void CastEF(int32_t placeKind, int32_t dirKind, int32_t distance, const char* name);

    // Calls the "SCombatEnv" hook as a method with this fighter; true when the script handled
    // the step (first result the number 1).
    bool CallHook(const char* hook);

private:
    // The skill the next act uses: the strategy skill, else the basic skill.
    int32_t ActSkillId();
    SSkill* FindActSkill(SNpc* npc, int32_t skillId);
    void ClearActBlock();
    void NotifyAI();
    void Deliver(SNpc* npc);
    void CountDown();
    // The presentation part of the tick (unless the "Rp" hook handled it).
    void RpCheck();
    SNpc* SearchNearest(int32_t side, bool skipSelf);
    SNpc* SearchByPriority(int32_t side, bool highest);
    SNpc* SearchLowestLifeP(int32_t side);
    SNpc* SearchByCombatType(int32_t side, int32_t type);
    bool AddFallbackTarget(SNpc* npc, bool ownSide);

    int32_t m_ActTick = 0;
    // The act block: from here to the delayed flag.
    int32_t m_ActEnd = 0;
    int32_t m_DmgStart = 0;
    int32_t m_DmgEnd = 0;
    uint32_t m_CastSkill = 0;
    int32_t m_ActDir = 0;
    int32_t m_SavedSeed = 0;
    int32_t m_SavedMgrSeed = 0;
    int32_t m_ActState = COMBAT_ACT_NONE;
    SLogicVectorBase m_TargetPoint{-1, -1, -1};
    SLogicVectorBase m_TargetCentre{0, 0, 0};
    int32_t m_TargetRadius = 0;
    int32_t m_Delayed = 0;
    // End of the act block.
    int32_t m_Strategy = 0;
    int32_t m_PendingStrategy = 0;
    int32_t m_MatrixPos = -1;
    int32_t m_ActVal = 0;
    int32_t m_Priority = 0;
    uint32_t m_UnitId = 0;
    char m_Name[NAME_LEN] = {};
    SNpcHandle m_Handle;
    int32_t m_MapIndex = -1;
    int32_t m_NpcType = 2;
    int32_t m_TemplateId = 0;
    int32_t m_OrgLifeUplimit = 0;
    int32_t m_OrgCombatVal = 0;
    SLogicVectorBase m_OrgPos{0, 0, 0};
    int32_t m_OrgDir = 0;
    int32_t m_ArrangePos = 0;
    int32_t m_Seed = 0;
    int32_t m_GiftSeed = 0;
    int32_t m_OrgGiftSeed = 0;
    int32_t m_CameraDistance = 0;
    int32_t m_Side = 1;
    SCombatMgr* m_Mgr = nullptr;
};
