// One missile: a skill's moving hit volume flown by the client at 20 steps a second, tested
// against the characters and missiles of its map, applying its hits through the caster's skill.
#pragma once

#include <cstdint>

#include "base/logic_math.h"
#include "client/core/represent_unit.h"
#include "client/core/tab_config.h"
#include "client/logic/npc/npc_handle.h"

class SMissleSet;

// Missile states.
enum : int32_t { MISSLE_WAITING = 0, MISSLE_FLYING = 1, MISSLE_ENDED = 2 };

// Move kinds (missle_move_kind).
enum : int32_t {
    MISSLE_MOVE_REST = 0,
    MISSLE_MOVE_STRAIGHT = 1,
    MISSLE_MOVE_CIRCLE = 2,
    MISSLE_MOVE_SPIRAL = 3,
    MISSLE_MOVE_HOMING = 4,
    MISSLE_MOVE_LINE = 5,
};

// The hit volume of the last test: a sphere (kind 5) or a capsule (kind 3).
struct SMissleShape {
    enum { KIND_CAPSULE = 3, KIND_SPHERE = 5 };
    int32_t m_Kind = KIND_SPHERE;
    SLogicVectorBase m_Start{0, 0, 0};
    SLogicVectorBase m_Dir{0, 0, 0};
    int32_t m_Pitch = 0;
    int32_t m_HalfLength = 0;
    int32_t m_Radius = 0;
    int32_t m_HalfHeight = 0;
};

// The capsule test: point p against the capsule from start along dir (any length) of squared
// length len2 and squared radius r2 (all in the x-y plane or in 3-D, as the caller gives them).
bool SMissleCapsuleTest(const SLogicVectorBase& p, const SLogicVectorBase& start, const SLogicVectorBase& dir,
                        int64_t len2, int64_t r2);

// A pool element of SMissleSet. Main thread only.
class SMissle {
public:
    enum { HIT_RING = 25, CATCHUP_WAIT = 200, REMOVAL_DELAY = 40, PIECE = 40960 };

    SMissle() = default;
    ~SMissle();
    SMissle(const SMissle&) = delete;
    SMissle& operator=(const SMissle&) = delete;

    // Every value reset, then the template row read; false without the row.
    bool Init(SMissleSet* set, int32_t slot, uint32_t id, int32_t templateId);
    // The effect pair goes.
    void DestroyEffects();

    // --- message handlers and map code ---
    void Start();
    void SetDir(const SLogicVectorBase& dir, bool atOnce);
    void SetCaster(uint32_t id);
    void SetTarget(uint32_t id);
    void AdjustStartWait(int32_t ticks);
    void MarkCatchUp();
    void SetMoveLineRot(int32_t a, int32_t b, int32_t c);
    void AddMoveLineRot(int32_t a, int32_t b, int32_t c);
    void SetMotion(int32_t x, int32_t y, int32_t z, int32_t ox, int32_t oy, int32_t oz, int32_t line, int32_t segment,
                   int32_t speedLimit);
    void PlaceVisual(int32_t x, int32_t y, int32_t z);
    void RefreshRegion();
    void SetSpeed(int32_t speed, int32_t zSpeed, int32_t speedLimit);
    // Mode 2 explodes, 1 ends on the character, 0 ends as blocked unless already ended.
    void ServerEnd(int32_t mode, uint32_t npcId);
    void SetPos(const SLogicVectorBase& pos) { m_Pos = pos; }
    void SetMapRegion(int32_t map, int32_t region)
    {
        m_Map = map;
        m_Region = region;
    }
    void SetSkillId(int32_t id) { m_SkillId = id; }
    void SetTargetFilter(int32_t filter) { m_TargetFilter = filter; }
    void SetStepCounter(int32_t n) { m_Step = n; }
    // The map spawn point that made the missile (-1 none); its map counts it gone when destroyed.
    void SetSpawnPoint(int32_t point) { m_SpawnPoint = point; }
    int32_t GetSpawnPoint() const { return m_SpawnPoint; }
    void SetSpeeds(int32_t speed, int32_t zSpeed)
    {
        m_Speed = speed;
        m_ZSpeed = zSpeed;
    }

    // --- the module's tick ---
    // One 50-ms tick of a missile that has not ended.
    void Tick();
    // One step (expiry, launch, move or resting test).
    void Step();
    // Counts the removal delay of an ended missile down; true when it is to be destroyed.
    bool CountDownRemoval() { return m_RemovalDelay-- <= 0; }
    // Another missile hit this one: it ends when it must vanish, else keeps flying.
    void OnHitByMissle();

    // --- queries ---
    uint32_t GetId() const { return m_Id; }
    int32_t GetTemplateId() const { return m_TemplateId; }
    int32_t GetSlot() const { return m_Slot; }
    int32_t GetState() const { return m_State; }
    bool IsEnded() const { return m_Ended != 0; }
    int32_t GetMapIndex() const { return m_Map; }
    int32_t GetRegionIndex() const { return m_Region; }
    const SLogicVectorBase& GetPos() const { return m_Pos; }
    const SLogicVectorBase& GetDirVector() const { return m_Dir; }
    int32_t GetYaw() const { return m_Yaw; }
    int32_t GetPitch() const { return m_Pitch; }
    int32_t GetStepCounter() const { return m_Step; }
    int32_t GetStartWait() const { return m_StartWait; }
    int32_t GetSpeed() const { return m_Speed; }
    int32_t GetZSpeed() const { return m_ZSpeed; }
    int32_t GetSkillId() const { return m_SkillId; }
    int32_t GetTargetFilter() const { return m_TargetFilter; }
    int32_t GetHitsLeft() const { return m_HitsLeft; }
    // The move-line rotation: 0 yaw, 1 pitch, 2 roll.
    int32_t GetMoveLineRot(int32_t i) const { return i >= 0 && i < 3 ? m_LineRot[i] : 0; }
    // The move line followed: the one set by the server, else the template's; -1 none.
    int32_t GetMoveLineIndex() const;
    // The next point of the move line (-1 before the first) and the line's offsets so far.
    int32_t GetMoveLineSegment() const { return m_Segment; }
    int32_t GetMoveLineOffset(int32_t i) const { return i >= 0 && i < 3 ? m_LineOffset[i] : 0; }
    int32_t GetHitCounter() const { return m_HitCounter; }
    const SNpcHandle& GetCaster() const { return m_Caster; }
    const SNpcHandle& GetTarget() const { return m_Target; }
    bool IsCatchUp() const { return m_CatchUp != 0; }
    const SMissleShape& GetShape() const { return m_Shape; }
    // The range, 80 when it is 0 or less.
    int32_t GetCollideRange() const;
    // The vertical range (the range when -1), at least 48.
    int32_t GetCollideHeight() const;
    bool IsNearGround() const;
    // The template row (unbound when the table lost it).
    STabConfigQueryer Row() const;
    // "OnSkillEvent.MissleHeadShow" with the flight unit's node and the show flag.
    void RaiseHeadShow(int32_t show);

private:
    // Characters are looked up by pool index and id on every use.
    bool EndTest();
    void Launch();
    void Expire();
    void Move();
    // One piece of a move: 0 on, 1 the missile ended, 2 it hit; moved tells whether it moved.
    int32_t MovePiece(int32_t dist, int32_t dz, bool tests, bool& moved);
    // The displacement of kind 1, 4 or 5 for a piece; of kinds 2 and 3 for the whole distance.
    SLogicVectorBase Displacement(int32_t dist, int32_t dz, bool& none);
    // The move line's displacement of this tick (the next point), plus dz.
    SLogicVectorBase LineDisplacement(int32_t dz);
    // A line offset scaled and turned into map axes.
    SLogicVectorBase LinePoint(const int64_t (&offset)[3]) const;
    // Tries the new position; false when refused.
    bool TryMoveTo(const SLogicVectorBase& target);
    void UpdateRegion();
    // The hit test along the displacement; the number of hits.
    int32_t CollisionTest(int32_t dx, int32_t dy, int32_t dz);
    bool TestNpc(int32_t npc, const SLogicVectorBase& disp, int32_t r, int32_t lo, int32_t hi, int32_t filter,
                 int64_t& dist2);
    // The hit on a character; false when the test is to stop.
    void HitNpc(int32_t npc);
    // Counts a hit; true when the test must stop (the last remaining hit was used).
    bool CountHit();
    bool MustVanish() const;
    // Ends once: head-show 0, effects destroyed.
    void End(bool withSubSkills);
    void EndBlocked();
    void RebuildDirFromYaw();
    // After a hit: the yaw turns by the change-angle list's entry for this hit.
    void TurnAfterHit();
    // A free effect (2..5) at pos; an empty name plays nothing.
    void PlayEffect(int32_t col, const SLogicVectorBase& pos) const;
    void CreateFlightEffect(int32_t col);
    int32_t RangeScale() const;
    bool IsLocalCaster() const;
    int32_t LiveCaster();
    int32_t LiveTarget() const;
    int32_t GetFlag(int32_t col) const;

    SMissleSet* m_Set = nullptr;
    int32_t m_TemplateId = 0;
    uint32_t m_Id = 0;
    int32_t m_MoveKind = 0;
    SLogicVectorBase m_Dir{0, 0, 0};
    int32_t m_Yaw = 0;
    int32_t m_Pitch = 0;
    int32_t m_SkillId = 0;
    int32_t m_TargetFilter = 10;
    int32_t m_Step = 0;
    int32_t m_StartWait = 0;
    SLogicVectorBase m_Pos{0, 0, 0};
    SLogicVectorBase m_StartPos{0, 0, 0};
    SNpcHandle m_Target;
    SNpcHandle m_Caster;
    int32_t m_State = MISSLE_WAITING;
    int32_t m_Ended = 0;
    int32_t m_Slot = -1;
    int32_t m_Map = -1;
    int32_t m_Region = -1;
    int32_t m_Phase = 0;
    // -1: no limit of hits.
    int32_t m_HitsLeft = -1;
    int32_t m_HitRing[HIT_RING] = {};
    int32_t m_HitCursor = 0;
    int32_t m_Speed = 0;
    int32_t m_ZSpeed = 0;
    int32_t m_ZAccel = 0;
    int32_t m_Accel = 0;
    int32_t m_Range = 0;
    int32_t m_ZRange = -1;
    int32_t m_Lifetime = -1;
    int32_t m_Flown = 0;
    int32_t m_MaxDist = 0;
    int32_t m_MaxReached = 0;
    int32_t m_SpeedLimit = 1;
    int32_t m_Collide = 1;
    int32_t m_LineIndex = -1;
    int32_t m_Segment = -1;
    int32_t m_LineOffset[3] = {};
    int32_t m_LineScale[3] = {100, 100, 100};
    int32_t m_LineRot[3] = {};
    SLogicVectorBase m_AttachOffset{0, 0, 0};
    int32_t m_NextHitTick = 0;
    int32_t m_Stopped = 0;
    int32_t m_HitCounter = 0;
    int32_t m_FollowTicks = 0;
    SMissleShape m_Shape;
    int32_t m_CatchUp = 0;
    int32_t m_TargetWait = CATCHUP_WAIT;
    int32_t m_EndWait = CATCHUP_WAIT;
    int32_t m_RemovalDelay = REMOVAL_DELAY;
    int32_t m_SpawnPoint = -1;
    SEffectUnit m_FlightUnit;
    SEffectUnit m_SecondUnit;
};
