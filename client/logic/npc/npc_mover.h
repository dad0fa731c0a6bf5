// The mover of a character's action machine: plays one motion of the character's figure frame
// by frame (move keys, key frames, hit frames), integrates up to four velocity channels in
// 1/1024 map units per 50 ms step, and moves the character through the map's collision tests.
#pragma once

#include <cstdint>

#include "base/logic_math.h"

class SNpc;
class SNpcAction;
struct SNpcMotion;
struct SMotionSkillDmgKeyFrame;

// One velocity channel: velocity and acceleration in 1/1024 units per step (and per step
// squared); a limited channel stops after its remaining distance in map units.
struct SNpcMoveChannel {
    int32_t m_Vel[3];
    int32_t m_Acc[3];
    int32_t m_Limited;
    int32_t m_Remain;
};

// Main thread only. Every query on a mover without a live owner answers its "missing" value
// (IsFinished 1, IsChannelIdle 1, others 0); setters then do nothing.
class SNpcMover {
public:
    enum { CHANNELS = 4, STEP_MS = 50 };

    SNpcMover() { Init(-1); }
    void Init(int32_t owner);
    void Uninit() { m_Owner = -1; }

    void Start(int32_t motion, float rate, int32_t send, int32_t hold, int32_t noRootMotion);
    void Stop();
    void Step(int32_t ms);

    // Channels 0..3 (others ignored); unless raw, the six values are map units (times 1024).
    void SetChannel(int32_t i, const SLogicVectorBase& vel, const SLogicVectorBase& acc, int32_t limited,
                    int32_t distance, int32_t raw);
    void SetChannel0(const SLogicVectorBase& vel, const SLogicVectorBase& acc, int32_t raw = 0)
    {
        SetChannel(0, vel, acc, 0, 0, raw);
    }
    // distance -1: no limit.
    void SetChannel0Limited(const SLogicVectorBase& vel, const SLogicVectorBase& acc, int32_t distance,
                            int32_t raw = 0)
    {
        SetChannel(0, vel, acc, distance >= 0 ? 1 : 0, distance >= 0 ? distance : 0, raw);
    }
    void SetChannelMotion(int32_t i, const SLogicVectorBase& vel, const SLogicVectorBase& acc, int32_t raw);
    void GetChannel(int32_t i, SLogicVectorBase& vel, SLogicVectorBase& acc, int32_t raw) const;
    int32_t GetChannelRemain(int32_t i) const { return i >= 0 && i < CHANNELS ? m_Channels[i].m_Remain : 0; }
    bool IsChannelIdle(int32_t i) const;
    bool ArePushesIdle() const { return IsChannelIdle(2) && IsChannelIdle(3); }
    void SetMoveTarget(const SLogicVectorBase& point) { m_MoveTarget = point; }
    const SLogicVectorBase& GetMoveTarget() const { return m_MoveTarget; }
    void SetRate(float rate);
    float GetRate() const { return m_Rate; }
    void SetChannelsOn(int32_t v);
    void SetCollisionMode(int32_t v);
    int32_t GetCollisionMode() const { return m_CollisionMode; }
    int32_t GetChannelsOn() const { return m_ChannelsOn; }

    int32_t GetMotion() const { return m_Motion; }
    int32_t GetFrame() const { return m_Frame; }
    int32_t GetReachedFrame() const { return m_ReachedFrame; }
    int32_t GetActiveKey() const { return m_ActiveKey; }
    bool IsFinished() const;
    bool IsPastCancel() const;
    int32_t GetFrameCount() const;
    int32_t HasRootMotion(int32_t motion) const;
    bool IsMovingKey() const;
    bool HasAirHold() const;
    const SMotionSkillDmgKeyFrame* GetHitFrame(int32_t i) const;
    bool IsHitNear() const;
    int32_t GetKeyStart(int32_t i) const;
    int32_t EarlyFrames() const { return Record() ? 4 : 0; }
    int32_t IsDone() const { return m_Done; }

    void Seek(int32_t frame);
    void SkipHold();
    void SeekShown(int32_t mode, int32_t frame);
    int32_t JumpToHoldKey(int32_t flags, int32_t mode, int32_t last, int32_t blend);
    void JumpToFirstHold(int32_t flags, int32_t mode);
    void GetMoveOffset(SLogicVectorBase& out) const;
    void OnActDone(uint16_t serial)
    {
        if (serial == m_Serial)
            m_Done = 1;
    }
    uint16_t GetSerial() const { return m_Serial; }
    void SendVelocities(int32_t on);
    // The position after ms of game time, without changing the mover.
    void Predict(int32_t ms, SLogicVectorBase& out) const;

private:
    SNpc* Owner() const;
    SNpcAction* Action() const;
    const SNpcMotion* Record() const;
    void AdvanceReached();
    SLogicVectorBase OwnDisplacement(SNpc& npc);
    SLogicVectorBase IntegrateChannels(int32_t ms);
    int32_t CollisionMove(SLogicVectorBase& d);
    void VerticalResponse(SLogicVectorBase& d);
    int32_t NextFrame(int32_t frame, int32_t c);
    int32_t KeyStep(int32_t i, int32_t frame, int32_t c);
    void Resync();

    int32_t m_Motion = -1;
    float m_Rate = 1.0f;
    int32_t m_ReachedFrame = 0;
    int32_t m_Frame = 0;
    int32_t m_CarriedTime = 0;
    int32_t m_LastMoveKey = -1;
    int32_t m_Accum[3] = {};
    int32_t m_ActiveKey = -1;
    int32_t m_CollisionMode = 1;
    int32_t m_ChannelsOn = 1;
    int32_t m_FigureVariant = -1;
    int32_t m_FallNotices = 0;
    int32_t m_NoRootMotion = 1;
    int32_t m_StoppedAtStart = 1;
    SLogicVectorBase m_MoveTarget{-1, -1, -1};
    int32_t m_Hold = 0;
    int32_t m_Done = 0;
    int32_t m_Send = 0;
    uint16_t m_Serial = 0;
    SNpcMoveChannel m_Channels[CHANNELS] = {};
    int32_t m_Fraction[3] = {};
    int32_t m_Owner = -1;
};
