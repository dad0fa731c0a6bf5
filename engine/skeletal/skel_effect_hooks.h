// What the character asks of the effect node (SEffect), which lives in a library above this one:
// the effect part's answers are an entry of the facade's parts table. Before a facade started
// with them the least answers hold (SLeastSkelEffects). Engine thread only.
#pragma once

#include <cstdint>

#include "engine/core/math.h"
#include "engine/skeletal/anim_channel.h"

class SSceneNode;
class SSkeletalInstance;
class SStreamerTrigger;

// The values an attach description hands to an effect it creates (and again at every draw when
// the description carries effect parameters).
struct SSkelEffectParams {
    const char* m_AttachName = nullptr;
    const char* m_AttachParam = nullptr;
    SVector3 m_Offset;
    SVector3 m_EffectVector;
    SSkeletalInstance* m_pOwner = nullptr;
    int32_t m_nOwnerId = 0;
    SVector3 m_Direction;
    SVector3 m_EffectDirection;
};

// What a flying callback effect carries to its target: the game's callback and the words of the
// processed-target report it makes on arrival, the node that launched it and the action it played.
struct SSkelFlight {
    SSkelNotifyFun m_pfnCallback = nullptr;
    uintptr_t m_User = 0;
    uintptr_t m_Extra = 0;
    int32_t m_nElement = 0;
    uint32_t m_nNotifyIndex = 0;
    const char* m_Sequence = "";
    int32_t m_nSourceId = -1;
    int32_t m_nTargetId = -1;
};

class ISkelEffects {
public:
    // The node is an SEffect (its class derives from it).
    bool IsEffect(SSceneNode* node) const;

    // Nothing is left to show: the carrier releases it.
    virtual bool IsFinished(SSceneNode* effect) = 0;
    // Hit effects run in real time, not at the action's rate.
    virtual bool IsHitEffect(SSceneNode* effect) = 0;
    // Marks a hit effect and keeps the node it hits and the node that hit.
    virtual void MarkHitEffect(SSceneNode* effect, int32_t targetId, int32_t sourceId) = 0;
    // Starts the effect where it was placed.
    virtual void Restart(SSceneNode* effect) = 0;
    // The effect takes its height from the map.
    virtual bool UsesMapHeight(SSceneNode* effect) = 0;
    virtual void SetScale(SSceneNode* effect, float scale) = 0;
    virtual void SetEffectRes(SSceneNode* effect, const char* name) = 0;
    virtual void SetCallerValue(SSceneNode* effect, uint32_t value) = 0;
    virtual void SetFocusOnly(SSceneNode* effect, uint32_t on) = 0;
    // Drawn whether or not the camera sees it.
    virtual bool IsFocusOnly(SSceneNode* effect) = 0;
    virtual void SetAttachParams(SSceneNode* effect, const SSkelEffectParams& params) = 0;
    virtual void StopSpawn(SSceneNode* effect) = 0;
    virtual void EndNow(SSceneNode* effect) = 0;
    // The effect leaves the character: no owner, and its ribbons trail nothing any more.
    virtual void ForgetOwner(SSceneNode* effect) = 0;
    // Sends a placed effect flying at the flight's target (straight ahead without one); it reports
    // the hit when it arrives.
    virtual void LaunchFlight(SSceneNode* effect, const SSkelFlight& flight) = 0;
    // Adds a ribbon band between the trigger's two bones of the character to the effect, fading
    // after fadeDelay seconds when that is positive. False when no band could be made.
    virtual bool AddStreamer(SSceneNode* effect, const SStreamerTrigger& trigger, SSkeletalInstance* character,
                             float fadeDelay) = 0;

protected:
    ~ISkelEffects() = default;
};

// The answers before a facade started with the effect part: an attached effect is a plain scene
// node that never finishes, is no hit effect and takes no setting.
class SLeastSkelEffects : public ISkelEffects {
public:
    bool IsFinished(SSceneNode* effect) override { return false; }
    bool IsHitEffect(SSceneNode* effect) override { return false; }
    void MarkHitEffect(SSceneNode* effect, int32_t targetId, int32_t sourceId) override {}
    void Restart(SSceneNode* effect) override {}
    bool UsesMapHeight(SSceneNode* effect) override { return false; }
    void SetScale(SSceneNode* effect, float scale) override {}
    void SetEffectRes(SSceneNode* effect, const char* name) override {}
    void SetCallerValue(SSceneNode* effect, uint32_t value) override {}
    void SetFocusOnly(SSceneNode* effect, uint32_t on) override {}
    bool IsFocusOnly(SSceneNode* effect) override { return false; }
    void SetAttachParams(SSceneNode* effect, const SSkelEffectParams& params) override {}
    void StopSpawn(SSceneNode* effect) override {}
    void EndNow(SSceneNode* effect) override {}
    void ForgetOwner(SSceneNode* effect) override {}
    void LaunchFlight(SSceneNode* effect, const SSkelFlight& flight) override {}
    bool AddStreamer(SSceneNode* effect, const SStreamerTrigger& trigger, SSkeletalInstance* character,
                     float fadeDelay) override
    {
        return false;
    }
};

// The started facade's entry, else the least behaviour.
ISkelEffects& SSkelEffects();
