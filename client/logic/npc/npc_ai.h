// The AI of a character: native muscles under a script brain. The scripts decide (events go to
// the script table "NpcAi") and answer through the operations below; the native part keeps their
// data, runs timers, action chains and weighted choices, long actions, short atom operations and
// the movement that drives the action machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/logic_math.h"
#include "client/logic/npc/npc_handle.h"
#include "client/logic/npc/npc_threat.h"
#include "client/logic/player/compound_var.h"

// Declares the state and the script-facing operations of one character's AI. Three blocks describe
// what it is doing, one each for the action, the atom operation and the movement, and TimeTrigger
// advances them. Around them lie the stores that scripts fill and read: numbers, characters,
// strings, timers, chain, weights and statistics. Other characters are kept as handles and looked
// up again at each use, so a lookup may give null. Init comes first, then the type and
// SetTemplate, and limits belong after the start of the action they apply to.
class SNpc;

// One act of an action chain: kind 0 is polled, kind 1 waits for an atom operation's end.
struct SNpcAIAction {
    // Passed to the script's ExeDefFunc when the act begins. PushOneAct does not store an act with
    // id 0.
    int32_t m_Id = 0;
    std::string m_Str[3];
    uint32_t m_Kind = 0;
    // For kind 0, the id that PollChain passes to ExeDefFunc in each slow round until the call is
    // answered with true.
    int32_t m_Param = 0;
};

// An event another character's script sent to this AI.
struct SNpcAIInterEvent {
    // Id and index are kept instead of a pointer, since the sender may be gone by the time the
    // event is delivered.
    uint32_t m_SenderId = 0;
    uint32_t m_SenderIndex = 0;
    int32_t m_Val[5] = {};
};

struct SNpcAITimer {
    int32_t m_Interval = -1;  // in timer ticks; -1 unset
    // Ticks left until the timer fires; at 0 or below RunTimers fires it and loads the interval
    // again.
    int32_t m_Countdown = -1;
    // Handed to OnTimeTrigger so the script can tell its timers apart. A timer with id 0 does not
    // fire.
    int32_t m_Id = 0;
    int32_t m_Enabled = 0;
    // Ticks to let pass before the countdown goes on.
    int32_t m_Sleep = 0;
    // Chooses the RunTimers round that serves the timer, and with it the length of a tick.
    int32_t m_Fast = 0;
};

// Statistic 0 samples the threat sum, 1 the anger.
enum SAIStscType : int32_t { AI_STSC_THREAT = 0, AI_STSC_ANGER = 1, AI_STSC_NUM = 2 };

struct SNpcAIStsc {
    // While this is 0 no samples are taken and no notice is sent.
    int32_t m_Switch = 0;
    // The least time in milliseconds between two samples. As samples are taken in slow rounds, the
    // real gap is rounded up to the next round.
    uint32_t m_Interval = 0;
    uint32_t m_LastTime = 0;
    int32_t m_LastSample = 0;
    // The latest sample minus the one before it; negative when the value fell.
    int32_t m_Inc = 0;
    // The increase from which OnStscNoti is raised; 0 turns the notice off but not the sampling.
    int32_t m_Threshold = 0;
};

// A skill entry of the follow-attack action.
struct SNpcAISkillInfo {
    int32_t m_Skill = 0;
    int32_t m_Life = 100;
    int32_t m_MaxUses = 0;
    int32_t m_Uses = 0;
    int32_t m_Filter[3] = {};
    int32_t m_SelType = 0;
    int32_t m_SelValue = 0;
    int32_t m_LifeStep = 0;
    int32_t m_TrigEvery = 0;
    int32_t m_TrigChance = 0;
    int32_t m_TrigTarget = 0;
    int32_t m_TrigSnap = 0;
    int32_t m_TrigImm = 0;
};

// The state of action 3 (follow and attack).
struct SNpcAIFollowAtk {
    // Matches the five skill and life pairs that ActionFollowAtk takes.
    enum { ENTRIES = 5 };
    int32_t m_State = 0;
    int32_t m_CastChance = 100;
    int32_t m_AtkTime = 3000;
    int32_t m_Mode = 0;
    SNpcAISkillInfo m_Entries[ENTRIES];
    int32_t m_Count = 0;
    int32_t m_Patience = 0;
    int32_t m_Cur = -1;
    int32_t m_LastCast = 0;
    uint32_t m_SelTime = 0;
    uint32_t m_LastCastTime = 0;
    int32_t m_CastLimit = 0;
    uint32_t m_AttemptStart = 0;
    int32_t m_CastCount = 0;
    uint32_t m_Flags = 0;
    int32_t m_Roll = 0;
    int32_t m_DistState = 4;
    int32_t m_Side = 0;
};

// The AI's flags (template "npcta_server_aiflags" plus run-time bits).
enum : uint32_t {
    // Events sent to a dead owner are thrown away. Without this bit they wait in the queue and
    // reach the script once the AI is active again.
    AIF_DROP_EVENTS_DEAD = 0x8,
    // Shortens the fast timer tick from 500 to 100 ms and the action beat from 1000 to 300 ms. The
    // slow round keeps its second.
    AIF_FAST = 0x20,
    AIF_WALK_NEAR = 0x100000,
    // Lets UpdateFacing turn the owner to its target. EndAction switches it on again.
    AIF_FOCUS_TARGET = 0x200000,
    // Set means no, so SetIsRuntoSpawnPos and GetIsRuntoSpawnPos invert it.
    AIF_NO_RUN_TO_SPAWN = 0x400000,
    // Stops damage from changing the anger; OnReciveDamage is raised all the same.
    AIF_NO_DAMAGE_ANGER = 0x800000,
    AIF_KEEP_RUN_ATOM = 0x2000000,
    // Makes EndAction leave the run type as it is instead of setting it back to 2.
    AIF_KEEP_RUN_ACTION = 0x4000000,
};

// Main thread only. A member of every character; does nothing while its type is 0 or its owner
// is dead, keeping data, timers and chains across such periods.
class SNpcAI {
public:
    // Slots 0 to 5 are the scripts' own characters; 6 and 7 serve the atom operations and are left
    // out when the slots are cleared together. MAX_AI_TYPE itself is no valid type, so 1999 is the
    // highest that SetAIType accepts.
    enum { INT_SLOTS = 16, NPC_SLOTS = 8, STR_SLOTS = 2, TIMERS = 5, SEL_ENTRIES = 20, MAX_ACTS = 12,
           SLOT_ATOM_CUR = 6, SLOT_ATOM_TARGET = 7, MAX_AI_TYPE = 2000 };
    // RunAction has a handler for each value but ACT_NONE, and numbers in the gap do nothing
    // there.
    enum { ACT_NONE = 0, ACT_RUNTO = 1, ACT_FOLLOW = 2, ACT_FOLLOWATK = 3, ACT_CAST = 7, ACT_PATROL = 8,
           ACT_RANDRUN = 9 };
    enum { ATOM_NONE = 0, ATOM_TURN = 1, ATOM_RUN = 2, ATOM_FOLLOW = 4, ATOM_FORMATION = 5, ATOM_SPECIAL = 6 };
    // Bits of m_ChainFlags. StopActChain clears them together, so they belong to one chain and
    // must be set after it is begun.
    enum { CHAIN_FORCE = 0x1, CHAIN_INTERRUPT = 0x2, CHAIN_REPORT_ATOM = 0x4 };
    enum { ATK_KEEP_DIST = 0x4, ATK_CIRCLE = 0x8, ATK_CHASE_AFTER = 0x10, ATK_CHASE_HURT = 0x20, ATK_NO_DROP_FAR = 0x80,
           ATK_SKILL_FIXED = 0x100000, ATK_ROLL_FIXED = 0x200000, ATK_CAST_NOW = 0x400000 };

    SNpcAI();

    // Life cycle, from the character.
    void Init(int32_t owner);
    // After the character took its AI type from the template.
    void SetTemplate(int32_t templateId);
    // Drops the threat and the waiting events; the other data stay until the next Init.
    void Uninit();
    // The step, every 50 ms.
    void TimeTrigger();
    bool IsActive() const;
    // Revive, appearance, client creation and ResetAIType: when active, reset and tell the script.
    void OnRevive();
    // Works whether or not the AI is active and raises no event; OnRevive adds both the test and
    // the event.
    void Reset();
    void PushInterActEvent(SNpc* sender, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
    // Index of the attacker, not its id. If that character no longer lives, the damage raises
    // neither anger nor an event.
    void OnReciveDamage(int32_t attackerIndex, int32_t manaDamage, int32_t lifeDamage, int32_t result);
    void OnDeath(int32_t killerIndex);
    void OnSpawnComplete();
    // unit is the character's combat unit, passed as "SCombatUnit".
    void OnCombatSchule(void* unit);
    void OnCombatRoundEnd(void* unit);
    void SetLastAtkHit(SNpc* target, int32_t skillId);
    void ClearLastAtkHit() { m_LastHit = 0; }
    // Limits v to the range from 0 to the current maximum. Setting the value it already has does
    // nothing, so no event is repeated.
    void SetAnger(int32_t v);
    int32_t GetAnger() const { return m_Anger; }
    // The maximum is changed through this reference, which does not touch the anger itself. After
    // the maximum is lowered, the anger stays above it until SetAnger gets a different value.
    SCompoundVar& GetAngerMax() { return m_AngerMax; }
    // With a multiplier of 3 and an addend of 2, damage of 10 raises the anger by 32. Init goes
    // back to 1 and 0.
    void SetAngerFactors(int32_t multiplier, int32_t addend)
    {
        m_AngerMul = multiplier;
        m_AngerAdd = addend;
    }

    // Type and data.
    int32_t GetOwner() const { return m_Owner; }
    uint32_t GetAIType() const { return m_AIType; }
    // From the template; negative counts as 0.
    void SetTypeFromTemplate(int32_t t) { m_AIType = t < 0 ? 0u : static_cast<uint32_t>(t); }
    uint32_t GetAIFlags() const { return m_Flags; }
    // Overwrites the run-time bits along with those from the template, so a caller changing one
    // bit must start from GetAIFlags.
    void SetAIFlags(uint32_t flags) { m_Flags = flags; }
    int32_t GetStepCount() const { return m_Step; }
    int32_t GetAIParam(int32_t i) const;
    // Changes the type alone. Data, timers and chain carry over to the new type, unlike with
    // ResetAIType.
    void SetAIType(int32_t t);
    void ResetAIType(int32_t t);
    int32_t GetState() const { return m_ScriptState; }
    void SetState(int32_t v) { m_ScriptState = v; }
    // An index outside the slots reads as 0, which a script cannot tell from a stored 0.
    int32_t GetAIIntData(int32_t i) const { return i >= 0 && i < INT_SLOTS ? m_IntData[i] : 0; }
    void SetAIIntData(int32_t i, int32_t v);
    void ModAIIntData(int32_t i, int32_t d);
    // The same slots as the signed access, read as unsigned: a stored -1 comes back as 4294967295.
    uint32_t GetAIUIntData(int32_t i) const { return static_cast<uint32_t>(GetAIIntData(i)); }
    void SetAIUIntData(int32_t i, uint32_t v) { SetAIIntData(i, static_cast<int32_t>(v)); }
    void ClearAllAINumData();
    void SetNpcAIIntData(SNpc* npc, int32_t i, int32_t v);
    void ModNpcAIIntData(SNpc* npc, int32_t i, int32_t d);
    void SetAINpcData(int32_t i, SNpc* npc);
    // Null when the slot is empty or its character is no longer alive on the owner's map.
    SNpc* GetAINpcData(int32_t i) const;
    void ClearAllAINpcData();
    // FocusPos takes its point from this slot while an atom operation runs, so it decides where
    // the owner looks.
    void SetCurAtomTarget(SNpc* npc) { SetAINpcData(SLOT_ATOM_CUR, npc); }
    SNpc* GetCurAtomTarget() const { return GetAINpcData(SLOT_ATOM_CUR); }
    void SetAtomOpTarget(SNpc* npc) { SetAINpcData(SLOT_ATOM_TARGET, npc); }
    // The pointer refers to the slot's own string and may become invalid when that slot is set or
    // cleared, so it must not be kept.
    const char* GetAIStrData(int32_t i) const { return i >= 0 && i < STR_SLOTS ? m_StrData[i].c_str() : ""; }
    void SetAIStrData(int32_t i, const char* s);
    // Becomes true with a nonzero skill passed to SetLastAtkHit. ClearLastAtkHit and Init make it
    // false; Reset does not.
    bool IsLastAtkHitTgt() const { return m_LastHit != 0; }
    bool JudgeStscType(int32_t a, int32_t b) const { return a == b; }

    // Timers 0..4.
    void SetTimer(int32_t i, int32_t intervalMs, int32_t id, int32_t fast);
    // Has no effect on a timer whose interval is unset.
    void SetTimerEnable(int32_t i, int32_t on);
    void SetTimerInterval(int32_t i, int32_t intervalMs);
    void SetTimerSleepTime(int32_t i, int32_t ms);
    // Moves the next firing forward; the script call comes from the timer's own round, not from
    // here.
    void TriggerTimer(int32_t i);
    void ClearAllTimer();
    // Points into the AI itself, so the values change with each tick; null for a number outside
    // the timers.
    const SNpcAITimer* GetTimer(int32_t i) const { return i >= 0 && i < TIMERS ? &m_Timers[i] : nullptr; }

    // Action chains.
    void BegCrtActChain(int32_t id, int32_t force, int32_t interruptible);
    void PushOneAct(int32_t id, int32_t kind, int32_t parameter, const char* s1, const char* s2, const char* s3);
    // Needs to do nothing, since PushOneAct keeps the count current.
    void EndCrtActChain() {}
    void CreateActChain(int32_t id, int32_t force, int32_t interruptible, int32_t id1, int32_t kind1, int32_t p1,
                        int32_t id2, int32_t kind2, int32_t p2, int32_t id3, int32_t kind3, int32_t p3, int32_t id4,
                        int32_t kind4, int32_t p4);
    // The first act's script function runs inside this call, so the chain may already have ended
    // when it returns.
    void StartActChain();
    // Ends without telling the script: OnActChainEnd comes from StartActChain and NextAct.
    void StopActChain();
    bool IsActChainRunning() const { return m_ChainRunning != 0; }
    // Gives 0 for a chain still being built, even though its id is already stored.
    int32_t GetCurActChainId() const { return m_ChainRunning ? m_ChainId : 0; }
    // Sets or clears three bits at once, so the caller passes the wanted state of each and not
    // just the one to change.
    void SetActChainFlag(int32_t reportAtomEnds, int32_t force, int32_t interruptible);
    int32_t GetActChainCount() const { return m_ChainCount; }

    // Weighted choice, entries 1..20.
    void BegCrtActSelSys();
    // percent is the part of the weight an entry keeps after it is drawn. 100 leaves the weights
    // as they are, 50 halves the chance, and 0 makes a repeat unlikely until others were drawn.
    void SetActSel(int32_t i, int32_t weight, int32_t percent);
    void EndCrtActSelSys();
    int32_t DoActSel();
    // The current weight, which DoActSel shifts after a draw, not the one given to SetActSel.
    // Divide by GetActSelTotal for the share.
    int32_t GetActSelProb(int32_t i) const { return i >= 1 && i <= SEL_ENTRIES ? m_Sel[i - 1].m_Weight : 0; }
    int32_t GetActSelTotal() const { return m_SelTotal; }

    // Statistics 0..1.
    void SetStscInfo(int32_t i, int32_t intervalMs, int32_t threshold);
    void SetStscSwitch(int32_t i, int32_t on);
    // Keeps the last increase between samples, also while the statistic is switched off.
    int32_t GetStscIncVal(int32_t i) const { return i >= 0 && i < AI_STSC_NUM ? m_Stsc[i].m_Inc : 0; }

    // Flags.
    void SetIsFocusTgt(int32_t on) { SetFlag(AIF_FOCUS_TARGET, on != 0); }
    void SetIsRuntoSpawnPos(int32_t on) { SetFlag(AIF_NO_RUN_TO_SPAWN, on == 0); }
    int32_t GetIsRuntoSpawnPos() const { return (m_Flags & AIF_NO_RUN_TO_SPAWN) ? 0 : 1; }

    // Group operations of the server's AI: nothing here.
    bool FormationGrp(int32_t count) const;
    void SendEventToSpawnGrp() {}
    void SetGrpNpcOwner() {}
    void AddStatusToMapPlayers() {}

    // Atom operations (tag 0 reports nothing).
    void AtomTurnToNpc(int32_t tag, SNpc* npc, int32_t within, int32_t angle);
    void AtomTurnToRevPos(int32_t tag, int32_t revivePoint, int32_t within, int32_t angle);
    void AtomTurnByAngle(int32_t tag, int32_t angle);
    void AtomRunDist(int32_t tag, int32_t angle, int32_t distance);
    void AtomRandRun(int32_t tag = -1, int32_t range = 0);
    void AtomRunToRevPos(int32_t tag, int32_t revivePoint);
    void AtomRunToBack(int32_t tag, SNpc* npc, int32_t angle = -1);
    void AtomRunToNpcFace(int32_t tag, SNpc* npc, int32_t distance = -1, int32_t toFace = 1);
    void AtomRunFollowNpc(int32_t tag, SNpc* npc, int32_t distance = -1);
    void AtomFormationFollow(int32_t tag, SNpc* npc, int32_t angle, int32_t distance);
    void AtomDoSpecial(int32_t tag, int32_t specialId, int32_t p1, int32_t p2 = 1, int32_t p3 = 1, int32_t p4 = 1,
                       int32_t p5 = 1, int32_t p6 = 0);
    void SetAtomOpLmtTime(int32_t ms = -1, int32_t resultOnTimeout = 0, int32_t hold = 0);
    bool IsAtomOpRunning() const { return m_Atom.m_Op != ATOM_NONE; }
    int32_t GetAtomOp() const { return m_Atom.m_Op; }
    int32_t GetDistToNpc(SNpc* npc) const;
    int32_t GetDistToRevPos(int32_t revivePoint) const;
    int32_t GetRelDxToNpc(SNpc* npc) const;
    int32_t GetRelDyToNpc(SNpc* npc) const;
    // Distance in 3-D and bearing from the owner's facing; false without both characters.
    bool GetRelToNpc(SNpc* npc, int32_t& dist, int32_t& bearing) const;
    void NpcTurnAngle(int32_t angle);
    void ForceDodge(int32_t angle, int32_t p1, int32_t p2);
    void ForceStand();

    // Actions.
    void ActionStand();
    void ActionFollow(SNpc* npc);
    void ActionCastSkill(SNpc* npc, int32_t skillId, int32_t exact = 1, int32_t spreadPercent = 100);
    void ActionPatrol(int32_t pathId, int32_t fromNearest = 1, int32_t startIndex = 0, int32_t kind = 0,
                      int32_t param = 0);
    void PatrolStop();
    void PatrolResume();
    void ActionRuntoSpawnPos();
    void ActionRandRunAroundSpawn(int32_t range);
    void RandRun(int32_t range);
    // A random point within the trap range of the nearest plain trap of the map.
    void RunAroundNearestTrap(int32_t range = 1500);
    SNpc* GetCurActionTarget() const;
    void SetCurActionTarget(SNpc* npc);
    bool IsDoAction(int32_t type) const { return type <= 9 && type == m_Act.m_Type; }
    int32_t GetActionType() const { return m_Act.m_Type; }
    // Set this after the action has begun, because BeginAction passes through EndAction, which
    // puts it back to -1, no limit.
    void SetActionLmtTime(int32_t ms = -1) { m_ActTimeLimit = ms; }
    // Like the time limit, this is lost when another action begins. It is measured in the plane,
    // and -1 means no limit.
    void SetActionReachDistLmt(int32_t distance = -1) { m_ActReachLimit = distance; }
    void SetDistToWalk(int32_t distance) { m_WalkDist = distance; }
    void ForceChgRunType(int32_t type = 0, int32_t resetAfterAtomOp = 1, int32_t resetAfterAction = 1);
    int32_t GetRunType() const { return m_RunType; }
    SNpc* FindAtkable(int32_t range, int32_t skipType4 = 0, int32_t nearest = 0) const;
    int32_t GetPatrolIndex() const { return m_Patrol.m_Index; }

    // Follow-attack.
    void ActionFollowAtk(SNpc* npc, int32_t castChance = 100, int32_t mode = 3, int32_t attackTimeMs = 3000,
                         int32_t skill1 = 0, int32_t life1 = 100, int32_t skill2 = 0, int32_t life2 = 100,
                         int32_t skill3 = 0, int32_t life3 = 100, int32_t skill4 = 0, int32_t life4 = 100,
                         int32_t skill5 = 0, int32_t life5 = 100, int32_t patienceMs = 0, int32_t castLimitMs = 0);
    void SetAtkTimeInt(int32_t ms);
    void SetFollowAtkAttr(int32_t b4 = -1, int32_t b8 = -1, int32_t b10 = -1, int32_t b20 = -1);
    void SetSklSelSelfLifeP(int32_t skill, int32_t lifePercent = 100, int32_t step = 0, int32_t maxUses = 0);
    void SetSklStatusFilter(int32_t skill, int32_t a, int32_t b = 0, int32_t c = -2);
    void SetAtkSkillTrig(int32_t skillA, int32_t everyN, int32_t chance, int32_t skillB, int32_t immediate = 0);
    void SetAtkSkillTrigSet(int32_t s1, int32_t s2, int32_t s3 = 0, int32_t s4 = 0, int32_t s5 = 0);
    void AtkImmCastSkill(int32_t skill, int32_t roll = 1);
    // Refers to the live action block, so the values fall back to their defaults when the action
    // ends.
    const SNpcAIFollowAtk& GetFollowAtk() const { return m_Act.m_Atk; }

    // The AI's own movement layer.
    void MoveTo(const SLogicVectorBase& point, uint32_t flags, int32_t kind, int32_t runMode, int32_t glide);
    void UpdateMove();
    int32_t GetMoveKind() const { return m_Move.m_Kind; }
    const SLogicVectorBase& GetMoveTarget() const { return m_Move.m_Target; }
    bool TryCastSkill(int32_t skillId, SNpc* target, int32_t aim, int32_t offset, int32_t spread);
    // Clears the owner's target along with the action, its wait and both limits. It can be called
    // when no action runs.
    void EndAction();
    // SLogicRand while the owner lives, else 0.
    int32_t Rand(int32_t n) const;

private:
    struct SActBlock {
        // One of the ACT values. At ACT_NONE there is nothing to run and FocusPos ignores the
        // owner's target.
        int32_t m_Type = 0;
        // Action beats to let pass before the handler runs. A wait of 2 skips two beats and runs
        // on the third, which is 3 s at the normal pace and 900 ms with AIF_FAST.
        int32_t m_Wait = 0;
        int32_t m_Param[4] = {};
        // Part of the block, so replacing the block at the end of an action also resets the whole
        // follow-attack state.
        SNpcAIFollowAtk m_Atk;
    };
    struct SAtomBlock {
        // Any value but ATOM_NONE makes the next action beat end the running action.
        int32_t m_Op = 0;
        int32_t m_Tag = 0;
        int32_t m_PendTag = 0;
        int32_t m_PendResult = 0;
        uint32_t m_Start = 0;
        int32_t m_Limit = -1;
        uint32_t m_LimitFlags = 0;
        int32_t m_Param[6] = {};
    };
    struct SMoveBlock {
        int32_t m_Kind = 0;
        SLogicVectorBase m_Target{0, 0, 0};
        uint32_t m_Flags = 0;
        int32_t m_Glide = 0;
        int32_t m_RunMode = 0;
    };
    struct SPatrol {
        int32_t m_Path = 0;
        int32_t m_Index = 0;
        int32_t m_Backwards = 0;
        int32_t m_MoveKind = 0;
        int32_t m_MoveParam = 0;
    };
    struct SSelEntry {
        int32_t m_Weight = 0;
        // Applied to the weight with whole-number division: 33 percent of 10 leaves 3.
        int32_t m_Percent = 0;
    };

    // Looked up by index at each call. A script event may kill or remove the owner, so a pointer
    // fetched before such a call should be fetched again.
    SNpc* Owner() const;
    // The owner when it is neither pending removal nor dead.
    SNpc* AvailableOwner() const;
    void SetFlag(uint32_t bit, bool on) { m_Flags = on ? (m_Flags | bit) : (m_Flags & ~bit); }
    // Length of one tick in milliseconds. It must agree with how often TimeTrigger calls RunTimers
    // for the same kind.
    int32_t TimerTick(int32_t fast) const;
    // Serves timers whose m_Fast equals the argument, so 0 and 1 are the values to pass.
    void RunTimers(int32_t fast);
    void DispatchInterAct();
    void UpdateThreat() { m_Threat.Tick(); }
    void UpdateStsc();
    void PollChain();
    // Moves on by one act and runs it, or ends the chain after the last one.
    void NextAct();
    void UpdateFacing();
    // False means there is nothing to look at.
    bool FocusPos(SLogicVectorBase& pos) const;
    void RunAction();
    bool IsActionTimeout() const;
    bool IsOutOfReach(const SLogicVectorBase& point) const;
    // Ends the current action even if the new one has the same type, which restarts its time.
    void BeginAction(int32_t type);
    // NPC slot i as a live character on the owner's map, or null.
    SNpc* SlotNpc(int32_t i) const;

    // Script events: "NpcAi".fn(type, owner, ...). The answer tells whether the call ran.
    template <class... T>
    bool Raise(const char* fn, const T&... args) const;

    // Atom operations.
    void BeginAtomOp();
    void EndAtomOp(int32_t result);
    bool IsAtomOpTimeout() const;
    void PendAtomEnd(int32_t tag, int32_t result);
    void FlushAtomOpEnd();
    void OnAtomOpEnd(int32_t tag, int32_t result);
    void UpdateAtomOp();
    // The common first tests of an atom handler: true when it ended the operation.
    bool AtomEndedByCommon(bool needTarget);
    void AtomTurnToPos(const SLogicVectorBase& point, int32_t within, int32_t angle, int32_t tag);
    void AtomRunToPos(const SLogicVectorBase& point, int32_t tag);
    void SetFollowTarget(SNpc* npc, int32_t distance);
    SLogicVectorBase GetRevPos(int32_t i) const;
    void HandleAtomTurn();
    void HandleAtomRun();
    void HandleAtomFollow();
    void HandleAtomFormation();
    void HandleAtomSpecial();

    // Movement and actions.
    void IssueRun(const SLogicVectorBase& point, int32_t requested, bool turn);
    void IssueGlide(const SLogicVectorBase& point, int32_t parameter, bool turn);
    void RunToSpot(const SLogicVectorBase& point, int32_t walkRequest, bool setWait, int32_t keep);
    void ChaseTarget(SNpc* target, int32_t keep);
    bool RandPointAround(const SLogicVectorBase& center, int32_t range, SLogicVectorBase& out);
    void HandleRunTo();
    void HandleFollow();
    void HandleCast();
    void HandlePatrol();
    void HandleRandRun();

    // Follow-attack.
    void HandleFollowAtk();
    void LoseAtkTarget();
    void AtkApproach(SNpc* target);
    void UpdateAtkState(int32_t requested);
    bool AtkCastAttempt();
    void AtkGiveUp();
    void SetNextSkill(int32_t entry, int32_t roll);
    bool EntryUsable(const SNpcAISkillInfo& e) const;
    int32_t SelectEntry();
    void AtkReposition(SNpc* target);
    void KeepDistance(SNpc* target, int32_t nearDist, int32_t farDist, int32_t wait);
    void Circle(SNpc* target, int32_t side, int32_t nearDist, int32_t farDist);
    void StepAside(SNpc* target);
    int32_t FindEntry(int32_t skill) const;
    // The special act of the owner: started, stopped, or still playing.
    static void StartOwnerSpecial(SNpc& npc, int32_t id, int32_t p1, int32_t p2, int32_t p3, int32_t p4, int32_t p5,
                                  int32_t p6);
    static void EndOwnerSpecial(SNpc& npc);
    static bool IsOwnerInSpecial(const SNpc& npc);

    // 0 means the AI is off.
    uint32_t m_AIType = 0;
    // The character's index, which SGetLiveNpc takes; -1 before Init.
    int32_t m_Owner = -1;
    // Counts 50 ms steps and is compared with the owner's id to find its turn. Reset sets it to 0,
    // which can shift the time to the next round.
    int32_t m_Step = 0;
    uint32_t m_Flags = 0;
    SActBlock m_Act;
    uint32_t m_ActStart = 0;
    int32_t m_ActTimeLimit = -1;
    int32_t m_ActReachLimit = -1;
    int32_t m_IntData[INT_SLOTS] = {};
    // Handles, not pointers, so a character that disappears leaves no dangling address behind.
    SNpcHandle m_NpcData[NPC_SLOTS];
    std::string m_StrData[STR_SLOTS];
    SNpcAITimer m_Timers[TIMERS];
    // Kept for the script, which gives it its meaning; the step does not read it.
    int32_t m_ScriptState = 0;
    int32_t m_LastHit = 0;
    SNpcThreat m_Threat;
    SPatrol m_Patrol;
    int32_t m_Anger = 0;
    SCompoundVar m_AngerMax;
    int32_t m_AngerMul = 1;
    int32_t m_AngerAdd = 0;
    // 2 is the resting value that EndAction goes back to.
    int32_t m_RunType = 2;
    SAtomBlock m_Atom;
    SMoveBlock m_Move;
    int32_t m_WalkDist = 300;
    // Outlives the chain, so the end event can still name it after StopActChain.
    int32_t m_ChainId = 0;
    std::vector<SNpcAIAction> m_Acts;
    uint32_t m_ChainFlags = 0;
    int32_t m_ChainRunning = 0;
    // Equals the size of m_Acts; code that changes the one must change the other.
    int32_t m_ChainCount = 0;
    // The act in progress, or -1 before the first. PollChain does nothing while it lies outside
    // the chain.
    int32_t m_ChainIndex = -1;
    SNpcAIStsc m_Stsc[AI_STSC_NUM];
    SSelEntry m_Sel[SEL_ENTRIES];
    int32_t m_SelCount = 0;
    // The sum taken by EndCrtActSelSys. DoActSel redistributes weights against it without changing
    // it.
    int32_t m_SelTotal = 0;
    // Waits for the next slow round. Events added while a batch is being delivered are discarded
    // with it.
    std::vector<SNpcAIInterEvent> m_InterEvents;
    // Nesting of casts at once: follow-up triggers that link back stop after one round.
    int32_t m_AtkDepth = 0;
};
