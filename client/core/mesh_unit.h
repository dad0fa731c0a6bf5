// Mesh units: animated character nodes with a client-side record of their two action channels.
#pragma once

#include <string>

#include "client/core/represent_unit.h"

// What one action channel of the mesh plays.
struct SActionChannel {
    std::string Name;      // empty = nothing
    float fRate = 1.0f;    // without the speed factor
    int32_t nValue = 0;    // channel value of PlayAction
    int32_t nPitch = -1;   // action rotation; -1 = unset
    int32_t nYaw = -1;
    int32_t nRoll = -1;
    int32_t nLoop = 0;

    // Empty action, rate 1.0, value 0, loop off; the rotation stays.
    void ResetAction();
    // ResetAction and rotation unset.
    void Reset();
};

// Channel-changing operations take a part: 0 channel 0, 1 channel 1, anything else both.
// Every operation does nothing while the facade is null or the unit has no node, unless stated.
// Main thread only.
class SMeshUnit : public SRepresentUnit {
public:
    // Event code handed to the done callback when the done action ends.
    enum { kActionDoneEvent = 3 };

    SMeshUnit() = default;
    ~SMeshUnit() override;

    void SetRotation(int32_t yaw, int32_t pitch, int32_t roll) override;
    void Rotate(int32_t yaw, int32_t pitch, int32_t roll, int32_t timeMs) override;
    void Destroy() override;
    void Detach() override;

    bool Create(int32_t pickFlags, const SUnitOwner* owner, int32_t kind);
    void SetAnimationRes(int32_t kind, const char* name);
    void PlayAction(const char* name, int32_t mode, int32_t loops, float rate, int32_t part, int32_t value,
                    int32_t flag, int32_t a, int32_t yaw);
    void StopAction(const char* name);
    void StopChannelAction(int32_t channel, bool onlyWhenDifferent);
    void SetActionRate(const char* name, float rate);
    void SetSpeedFactor(float factor);
    void EnableActionLoop(const char* name, int32_t on);
    int32_t IsActionLooping(const char* name) const;
    bool IsPlayingAction(const char* name) const;
    // True also without node.
    bool IsActionFree(const char* name, int32_t value) const;
    // Null for none.
    const char* GetActionName(int32_t part) const;
    int32_t GetActionYaw(int32_t part) const;
    bool IsFacing(int32_t yaw) const;
    void SetActionRotation(int32_t part, int32_t yaw, int32_t pitch, int32_t roll, int32_t mask);
    void ForceActionRotation(int32_t part, int32_t yaw, int32_t pitch, int32_t roll, int32_t timeMs, int32_t mask);
    void ChangeActionRotation(int32_t part, int32_t yaw, int32_t pitch, int32_t roll, int32_t timeMs, int32_t mask);
    void EnableUseInputSpeed(int32_t on);
    void SetLogicCollision(int32_t a, int32_t b);
    // The callback gets (kActionDoneEvent, data, null, 1) when the named action ends.
    void SetActionDoneCallback(const char* name, SGameNotifyFun fn, uintptr_t data);

    // Called by the action-end notification: clears the channel and reports the done action.
    void OnActionEnd(const char* name);
    // Clears the channel that plays name; the cleared channel's value (0 when none matched).
    int32_t ClearActionChannel(const char* name);

    const SActionChannel& GetChannel(int32_t index) const { return m_Channel[index != 0 ? 1 : 0]; }
    float GetSpeedFactor() const { return m_fSpeedFactor; }

    // Pitch sent to the facade, limited to +-30 degrees.
    static int32_t LimitPitch(int32_t pitch);

private:
    // Caches the masked angles in the addressed channels; true when one of them changed.
    bool CacheRotation(int32_t part, int32_t yaw, int32_t pitch, int32_t roll, int32_t mask);
    void SendRate(IGraphic* g, const SActionChannel& channel, float rate);

    SActionChannel m_Channel[2];
    std::string m_DoneAction;
    SGameNotifyFun m_pfnDone = nullptr;
    uintptr_t m_nDoneUser = 0;
    float m_fSpeedFactor = 1.0f;
    int32_t m_nUseInputSpeed = 1;
    int32_t m_nLogicCollision[2] = {0, -1};
};

// Action-end callback registered with every PlayAction: user word = node id, data = action name.
void SMeshUnitActionEnd(int32_t code, uintptr_t user, const void* data, int32_t value);
