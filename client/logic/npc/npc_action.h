// The action machine of a character: what it does now (stand, run, cast, hurt, ...), which
// requests it takes, and the 50 ms steps of game time (scaled by the action speed) in which the
// mover plays the motion, the action steps and the ground under the character is re-checked.
#pragma once

#include <cstdint>
#include <string>

#include "base/logic_math.h"
#include "client/logic/npc/damage_pre_data.h"
#include "client/logic/npc/npc_mover.h"

class SNpc;
class SSkill;

// The run motion chosen for a run direction and a facing: the motion, its side (0 forward, 1
// backward, 2 and 3 sideways) and whether the figure has both sideways and the backward motion.
struct SNpcRunChoice {
    int32_t m_Motion = 0;
    int32_t m_Side = 0;
    int32_t m_Sideways = 0;
    int32_t m_Backward = 0;
};

// Action kinds (npcdo_*; scripts know 0..7 and npcdo_num).
enum SNpcActKind : int32_t {
    NPCDO_NONE = 0,
    NPCDO_STAND = 1,
    NPCDO_RUN = 2,
    NPCDO_SKILL = 3,
    NPCDO_HURT = 4,
    NPCDO_DEATH = 5,
    NPCDO_REVIVE = 6,
    NPCDO_SPECIALACTION = 7,
    NPCDO_NOACTION = 8,
    NPCDO_ATTACH = 9,
    NPCDO_NAMEDACT = 10,
    NPCDO_JUMP = 11,
    NPCDO_LYING = 12,
    NPCDO_DODGE = 13,
    NPCDO_GLIDE = 14,
    NPCDO_TURN = 15,
    NPCDO_NUM = 16,
};

// Main thread only. Lives in the character's pool slot and allocates nothing per step.
class SNpcAction {
public:
    struct SNpcActionCmd {
        int32_t m_Kind = 0;
        int32_t m_Param[4] = {};
        std::string m_Name;
        void Clear()
        {
            m_Kind = 0;
            m_Param[0] = m_Param[1] = m_Param[2] = m_Param[3] = 0;
            m_Name.clear();
        }
    };
    enum { STATE_WORDS = 20, STEP_MS = 50 };
    // Motions the machine itself asks for.
    enum { MOTION_STAND = 0, MOTION_FIGHT_STAND = 1, MOTION_LOW_LIFE = 2, MOTION_FALL = 18, MOTION_TARGET_STAND = 94,
           MOTION_MODEL_STAND = 137, MOTION_NONE = 140 };

    SNpcAction() = default;
    SNpcAction(const SNpcAction&) = delete;
    SNpcAction& operator=(const SNpcAction&) = delete;

    void Init(int32_t owner);
    void Uninit() { m_Mover.Uninit(); }

    // Entries.
    void DoCmd(int32_t kind, int32_t p1, int32_t p2, int32_t p3, int32_t p4);
    void ForceStand();
    void Stand();
    void RunTo(int32_t x, int32_t y, int32_t mode, int32_t flags);
    // ---- cast (kind 3) ----
    // p2 -1: p3 the target's pool index (p4 yaw << 16); -2: p3 yaw, p4 pitch; else the point
    // (p2, p3, p4). False when refused (dead, no region, negative p3, skill not held).
    bool StartCast(int32_t skill, int32_t p2, int32_t p3, int32_t p4);
    // Marks the cast cancelled; unless keepMotion the motion jumps past its first hold.
    void CancelCast(int32_t keepMotion = 0);
    // Reason 1 moving, 2 hurt, 64 turning, others against the skill's interrupt mode: 1 when the
    // cast was cancelled.
    int32_t InterruptCast(int32_t reason);
    void ChkCancelSkill();
    // A follow-up cast that keeps the present target (only during a cast).
    void ContiCast(int32_t skillId);
    // Channel 1 during a cast (map units), limited to distance when above 0.
    void SetCastPush(const SLogicVectorBase& vel, const SLogicVectorBase& acc, int32_t distance);
    void SetCastDir(int32_t yaw, int32_t pitch, int32_t mode);
    void RequestCastTurn(int32_t yaw, int32_t pitch, int32_t third);
    bool IsCastType1Skill(bool needId = false) const;
    SNpc* GetCastTargetNpc() const;
    // False outside a cast.
    bool GetCastTargetPoint(SLogicVectorBase& out) const;
    int32_t GetCastPitch() const;
    int32_t GetMiniStunResist() const;
    bool IsJumpCast() const;
    // Raised by one for each cast of the same skill right after itself.
    // Units a cast may turn each step (the skill's turn limit in degrees per second); 0 none.
    int32_t GetCastTurnStep() const;
    int32_t GetComboCount() const { return m_Cur.m_Kind == NPCDO_SKILL ? m_State[16] : 0; }
    // The motion's skill-done trigger fired.
    void OnSkillDone();

    // ---- hurt, jump, fall, dodge (kinds 4, 11, 12, 13) ----
    // type 1 flinch (y the facing to take), 2 knock-back (x, y, vz per step under gravity), 3
    // push (x a distance along angle y); gravity 0 takes the default gravity.
    void Hurt(int32_t variant, int32_t type, int32_t x, int32_t y, int32_t vz, int32_t gravity, int32_t motionSel,
              int32_t topRate, int32_t extra);
    // type 0..2; flags not 0 start the motion at frame 2.
    void Jump(int32_t x, int32_t y, int32_t z, int32_t type, int32_t flags);
    // Falls on with the present velocity of channel 0 (under the default gravity when it has none).
    void StartFall();
    void LieDown();
    void SetJumpVelocity(int32_t x, int32_t y, int32_t z);
    // Flags: 1 replaces the velocity, 4 the acceleration, 2 seeks the motion to frame and shows it.
    void SetChannels(int32_t flags, int32_t frame, const SLogicVectorBase& vel, const SLogicVectorBase& acc);
    bool IsHurtInAir() const;
    int32_t GetLandedFlag() const;
    bool CanJump() const;

    // ---- death, appear, special act, attach, named act (kinds 5, 6, 7, 9, 10) ----
    // a the gravity (0 default), b kept in bits 24-27; the template's lie frame goes in param4.
    void Die(int32_t p1, int32_t p2, int32_t p3, int32_t a, int32_t b);
    void Appear();
    // showMode 0..2; repeat 255 loops until replaced; facing -1 keeps the present one.
    void SpecialAct(int32_t motion, int32_t showMode, int32_t unused, int32_t repeat, int32_t facing, int32_t moveFlags,
                    int32_t interruptible, int32_t rate, int32_t flagByte);
    // While attached: the act ends two steps later.
    void Release();
    int32_t GetAttachHost() const;
    bool IsAttached() const { return m_Cur.m_Kind == NPCDO_ATTACH && m_State[1] == -1; }
    void NamedAct(const char* name, int32_t count, int32_t backwards, int32_t duration);
    void ClientEndNormalActLoop();
    void ShowTilt(int32_t tilt, int32_t atOnce);
    // Glides toward (x, y, z) by distance units per step; refused for a distance of 0 or less.
    void Glide(int32_t x, int32_t y, int32_t z, int32_t distance);
    // The server's glide control: steps -1 only sets the sync mode (2 finishes the glide); mode 1
    // catches up on the steps the server is ahead.
    void GlideSync(int32_t mode, int32_t steps);
    // Dodge (kind 13) toward direction 0..3 in mode.
    void Dodge(int32_t direction, int32_t mode) { DoCmd(NPCDO_DODGE, direction, mode, 0, 0); }
    // When running, the run ends after its next step.
    void StopRunSoon();
    // Action state word i (0..19); other words read 0 and are not written.
    int32_t GetState(int32_t i) const { return i >= 0 && i < STATE_WORDS ? m_State[i] : 0; }
    void SetState(int32_t i, int32_t v)
    {
        if (i >= 0 && i < STATE_WORDS)
            m_State[i] = v;
    }
    // The vector of the current jump (kept in its parameters).
    void SetJumpVector(const SLogicVectorBase& v)
    {
        if (m_Cur.m_Kind == NPCDO_JUMP) {
            m_Cur.m_Param[0] = v.x;
            m_Cur.m_Param[1] = v.y;
            m_Cur.m_Param[2] = v.z;
        }
    }
    // The run's catch-up ratio (1.0 outside a run).
    float GetRunRatio() const;
    void Update(int32_t elapsed);
    void PauseAction(int32_t ticks);
    void StopPauseAction();
    void LockTurn(uint32_t ms);
    void EndAction();
    void Restart();
    void RefreshModel();

    // Queries.
    int32_t GetCurKind() const { return m_Cur.m_Kind; }
    const SNpcActionCmd& GetCurCmd() const { return m_Cur; }
    void GetCurCmd(int32_t& kind, int32_t& p1, int32_t& p2, int32_t& p3, int32_t& p4) const;
    int32_t GetCurAct() const;
    int32_t GetCurCastSkillID() const { return m_Cur.m_Kind == NPCDO_SKILL ? m_Cur.m_Param[0] : 0; }
    int32_t GetStandTicks() const { return m_Cur.m_Kind == NPCDO_STAND ? m_State[0] : 0; }
    bool IsBusy() const { return m_Cur.m_Kind != NPCDO_SKILL && !m_Interruptible; }
    // Standing with its stand motion shown, nothing queued, paused or to check, nothing pushing:
    // a step changes nothing until an order comes.
    bool IsAtRest() const;
    bool IsMoving() const;
    int32_t GetMoveDir() const;
    SLogicVectorBase GetMoveTarget() const;
    int32_t GetMotionFrame() const { return m_Mover.GetMotion() < 0 ? -1 : m_Mover.GetFrame(); }
    bool CanInterrupt() const;
    bool CanChgDir() const;
    bool IsCastTriggered() const;
    // The predicted position after ms of game time; dir gets the direction of the movement.
    SLogicVectorBase PredictPos(int32_t ms, int32_t& dir) const;
    int32_t IsInterruptible() const { return m_Interruptible; }
    int32_t GetPauseTicks() const { return m_PauseTicks; }
    int32_t GetCarriedTime() const { return m_CarriedTime; }
    int32_t GetDeathLatch() const { return m_DeathLatch; }
    int32_t GetStepInterval() const { return m_StepInterval; }
    int32_t GetHurtCount() const { return m_HurtCount; }
    bool IsGroundCheckNeeded() const { return m_GroundCheck != 0; }
    void SetGroundCheckNeeded() { m_GroundCheck = 1; }
    const SNpcActionCmd& GetDeferredCmd() const { return m_New; }
    // Drops the command waiting for the current one to end.
    void ClearDeferredCmd() { m_New.Clear(); }

    SNpcMover& GetMover() { return m_Mover; }
    const SNpcMover& GetMover() const { return m_Mover; }
    SDamagePreDataList& GetDamagePreList() { return m_DamagePre; }

    // Mover hooks.
    void OnMotionHit(int32_t hitIndex);
    void OnCollide(int32_t flags, int32_t landed);
    void OnFallTop();
    void OnFallBegin();

private:
    SNpc* Owner() const;
    // Leaves the current action and takes the new command as current (the common beginning).
    void Begin(int32_t kind, const int32_t* params, int32_t interruptible);
    void Leave(int32_t newKind, int32_t newParam1);
    bool HasMotion(int32_t motion) const;
    int32_t ChooseStandMotion() const;
    void ShowStand();
    // The local player's character while local control aims by the screen; false for others.
    bool IsLocalScreenAiming() const;
    // The local player's model follows the camera's turn while it stands and aims by the screen;
    // the god viewer's hidden player is left alone.
    void LocalFacingHook(bool standing);
    void StepKind();
    void GroundUpdate();
    // Puts a character that is in the air on the floor below it.
    static void DropToGround(SNpc& npc);
    // A jump without a vector: the fall from a ledge.
    void BeginFall() { Jump(0, 0, 0, 1, 1); }
    bool IsLowLife() const;
    // Run, turn and glide.
    void StartRun();
    bool RunSetup(int32_t x, int32_t y, int32_t speed, int32_t turnMode, int32_t walk, int32_t* run,
                  int32_t expected, int32_t flags);
    int32_t RunStep(int32_t turnMode, int32_t* run);
    void StepRun();
    void BeginTurn(const int32_t* params);
    void StepTurn();
    void StepGlide();
    bool GlideMove(int32_t distance);
    // Answers the effective walk flag.
    int32_t ChooseRunMotion(int32_t walk, int32_t direction, int32_t facing, bool fight, SNpcRunChoice& choice) const;
    // The stop motion of a run (-1 none); side gets 4 + the fallen-back side when a missing
    // sideways stop fell back to forward or backward.
    int32_t ChooseStopMotion(int32_t direction, int32_t facing, bool fight, bool lowLife, int32_t& side) const;
    // The run's display: motion, lower and upper body facings, rate and the model's speed use.
    void ShowRun(const int32_t* run, int32_t twist, bool turnMode1, float ratio);
    int32_t RunTwist(int32_t turnMode, const SNpcRunChoice& choice) const;
    void BeginStopMotion(int32_t motion, int32_t facing);
    int32_t RunTurnMode(int32_t walk) const;
    const int32_t* MoveRunState() const;
    // The motion has finished: reported done by the model, or played to its end by the logic
    // when there is no model to report it.
    bool MotionEnded() const;
    // Cast.
    void BeginCast();
    void StepCast();
    void EndCast();
    void TrackCastFacing();
    bool MoveCast(int32_t x, int32_t y, int32_t walk, int32_t expected);
    SSkill* CastSkill() const;
    // A run request during a cast or a special act: true when the act took it.
    bool TakeRunInCast(const int32_t* request);
    bool TakeRunInSpecial(const int32_t* request);
    // Hurt, jump, lying, dodge.
    void BeginHurt();
    void StepHurt();
    void BeginJump(const int32_t* params);
    // The jump landing check over the jump state (words 0..4 at state); 0 once landed.
    int32_t LandingCheck(int32_t* state, bool show);
    void StepJump();
    void StepLying();
    void BeginDodge(const int32_t* params);
    void StepDodge();
    void OnFallNotice(bool top);
    // Death, appear, special act, attach, named act.
    void BeginDeath(const int32_t* params);
    void StepDeath();
    void BeginAppear();
    void StepAppear();
    void EndAppear();
    void BeginSpecial(const int32_t* params);
    void StepSpecial();
    void EndSpecialAct();
    void SpecialShow(int32_t facing);
    void BeginAttach(const int32_t* params);
    void StepAttach();
    void BeginNamedAct(const int32_t* params, const std::string& name);
    void StepNamedAct();
    // The common gravity (map units per step per step).
    static int32_t DefaultGravity();

    int32_t m_Owner = -1;
    SNpcActionCmd m_Cur;
    SNpcActionCmd m_New;
    int32_t m_State[STATE_WORDS] = {};
    int32_t m_PauseTicks = 0;
    int32_t m_CarriedTime = 0;
    int32_t m_Interruptible = 1;
    SNpcMover m_Mover;
    int32_t m_GroundCheck = 0;
    int32_t m_StepInterval = 1;
    int32_t m_DeathLatch = 0;
    SDamagePreDataList m_DamagePre;
    uint32_t m_TurnLockTime = 0;
    int32_t m_HurtCount = 0;
};
