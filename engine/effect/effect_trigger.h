// SEffectTrigger: an action of an effect on itself (replay, fire, retrigger or show and hide an
// emitter, play a sound, finish) when an event of the effect is offered to it. Kept in effect
// resources only.
#pragma once

#include <cstdint>

#include "engine/skeletal/triggers/mesh_anim_trigger.h"

class SParticleSound;

class SEffectTrigger : public STrigger {
    ZNV_DECLARE_CLASS(SEffectTrigger)
public:
    // The events an effect offers the triggers of its resource, with the value it passes.
    enum : STriggerType {
        EVENT_START = 0,         // the effect starts playing (value 0)
        EVENT_PARTICLE_HIT = 1,  // a colliding particle met the world (value: the emitter's index)
    };
    enum {
        ACTION_REPLAY = 0,
        ACTION_FIRE = 1,
        ACTION_RETRIGGER = 2,
        ACTION_SHOW_EMITTER = 3,
        ACTION_HIDE_EMITTER = 4,
        ACTION_SOUND = 5,
        ACTION_FINISH = 7,
    };

    ~SEffectTrigger() override;
    void Serialize(SArchive& archive) override;
    void PostLoad() override {}
    int Clone(SGraphicObject* out) override;
    // 0 unless type is the trigger's event type and node an SEffect; then acts and returns 1.
    int Triggered(STriggerType type, SSceneNode* node, unsigned value) override;
    // Takes a reference; null clears.
    void SetSound(SParticleSound* sound);

    uint32_t m_EventType = 0;
    uint32_t m_Action = ACTION_REPLAY;
    float m_Value = 10.0f;
    int32_t m_EmitterIndex = -1;
    SParticleSound* m_Sound = nullptr;  // one reference
};
