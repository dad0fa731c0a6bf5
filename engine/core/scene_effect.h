// What scene moves ask of an effect node. The effect class (SEffect) lives in a layer above the
// scene code and implements this beside its SSceneNode base; scene code finds it with
// dynamic_cast.
#pragma once

#include <cstdint>

class ISceneEffect {
public:
    // Beams and socket aiming run only for a loaded effect.
    virtual bool IsEffectLoaded() = 0;
    // Stops spawning and fades the effect out with its default fade time.
    virtual void StopEffect() = 0;
    // Once, when an automatic move of the effect arrives.
    virtual void OnMoveArrived() = 0;
    // Fires the hit marks passed since arrival; 0 once the last (or, with final set, at once).
    virtual int32_t StepHitMarks(float sinceArrival, int32_t final) = 0;
    virtual void SetEndAfterHits(int32_t on) = 0;
    // The length a scale of 1 along z spans; beams divide their length by it.
    virtual float GetBeamLength() = 0;
    virtual const char* GetStartSocketName() = 0;
    virtual uint32_t GetStartSocketFlags() = 0;
    virtual const char* GetTargetSocketName() = 0;
    virtual uint32_t GetTargetSocketFlags() = 0;
    // ---- The callback (hit) effect a node plays on itself ----
    virtual void SetEffectResource(const char* name) = 0;
    // The effect's own scale, kept within its limits.
    virtual void SetEffectScale(float scale) = 0;
    // Starts the effect where it is placed.
    virtual void RestartEffect() = 0;
    // ---- The camera's effect ----
    // Stops spawning; the particles play out.
    virtual void StopEffectSpawn() = 0;
    // Finished: the camera releases it.
    virtual bool IsEffectEnded() = 0;
    // Spawning stopped: its name is no longer reported.
    virtual bool IsEffectStopping() = 0;

protected:
    ~ISceneEffect() = default;
};
