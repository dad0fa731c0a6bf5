// SEffectTrigger: stored body and the actions of an effect on itself.
#include "engine/effect/effect_trigger.h"

#include "engine/effect/effect.h"
#include "engine/effect/effect_random.h"
#include "engine/effect/particle_emitter.h"
#include "engine/effect/particle_sound.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/iaudio_system.h"

// Answers one type of effect event by running one action on the effect that raised it. Serialize
// and Clone fill the fields, and Triggered matches the event and then acts on them. The sound is
// the one counted member: SetSound keeps its count right, while loading takes over the reference
// of the object it has read.
ZNV_IMPLEMENT_CLASS(SEffectTrigger)

SEffectTrigger::~SEffectTrigger() { SetSound(nullptr); }

void SEffectTrigger::SetSound(SParticleSound* sound)
{
    // The new sound is referenced before the old one is released. In the other order, setting the
    // sound already held could destroy it before it is stored again.
    if (sound)
        sound->AddRef();
    if (m_Sound)
        m_Sound->Release();
    m_Sound = sound;
}

void SEffectTrigger::Serialize(SArchive& ar)
{
    if (ar.IsStoring()) {
        // The value is stored before the action, unlike the order of the members. The read below
        // must follow the same order, with the sound last.
        ar << m_EventType << m_Value << m_Action << m_EmitterIndex;
        SWriteEmbeddedObject(ar, m_Sound);
        return;
    }
    // Reading stops at the first field that fails: the fields before it keep their new values and
    // the old sound stays.
    if (!(SArRead(ar, m_EventType) && SArRead(ar, m_Value) && SArRead(ar, m_Action) && SArRead(ar, m_EmitterIndex)))
        return;
    SGraphicObject* sound = nullptr;
    SReadEmbeddedObject(ar, &sound);
    SetSound(nullptr);
    // The reference that came with the read object is kept as the trigger's own, so there is no
    // AddRef. An object of another kind is released instead.
    if (sound && sound->IsKindOf(&ZNV_RUNTIME_CLASS(SParticleSound)))
        m_Sound = static_cast<SParticleSound*>(sound);
    else if (sound)
        sound->Release();
}

// Returns 1 even when out is null, this trigger or of another kind, so the result does not tell
// whether anything was copied.
int SEffectTrigger::Clone(SGraphicObject* out)
{
    if (out == nullptr || out == this || !out->IsKindOf(GetClass()))
        return 1;
    SEffectTrigger* t = static_cast<SEffectTrigger*>(out);
    t->m_EventType = m_EventType;
    t->m_Action = m_Action;
    t->m_Value = m_Value;
    t->m_EmitterIndex = m_EmitterIndex;
    // The copy gets a sound object of its own, so later changes to one do not show in the other.
    // It stays null when there is no sound, and SetSound then clears the target's old one.
    SParticleSound* copy = nullptr;
    if (m_Sound) {
        SObject* made = SCRuntime::CreateObject(&ZNV_RUNTIME_CLASS(SParticleSound));
        if (made) {
            copy = static_cast<SParticleSound*>(made);
            copy->m_SoundPath = m_Sound->m_SoundPath;
            copy->m_RangeMax = m_Sound->m_RangeMax;
            copy->m_RangeMin = m_Sound->m_RangeMin;
            copy->m_VolumeMax = m_Sound->m_VolumeMax;
            copy->m_VolumeMin = m_Sound->m_VolumeMin;
            copy->m_ChanceMax = m_Sound->m_ChanceMax;
            copy->m_ChanceMin = m_Sound->m_ChanceMin;
            copy->m_Reserved = m_Sound->m_Reserved;
            copy->m_RollOff = m_Sound->m_RollOff;
            copy->m_MaxDistance = m_Sound->m_MaxDistance;
            copy->m_SoundLoop = m_Sound->m_SoundLoop;
        }
    }
    t->SetSound(copy);
    if (copy)
        copy->Release();
    return 1;
}

int SEffectTrigger::Triggered(STriggerType type, SSceneNode* node, unsigned)
{
    if (type < 0 || static_cast<uint32_t>(type) != m_EventType || node == nullptr ||
        !node->IsKindOf(&ZNV_RUNTIME_CLASS(SEffect)))
        return 0;
    SEffect* effect = static_cast<SEffect*>(node);
    SParticleEmitter* emitter = nullptr;
    // An index outside the list, such as the default -1, leaves the emitter null. Show and hide
    // then do nothing, while retrigger still starts an effect that is not running.
    if (m_EmitterIndex >= 0 && m_EmitterIndex < effect->GetEmitterCount())
        emitter = effect->GetEmitter(m_EmitterIndex);
    switch (m_Action) {
    case ACTION_REPLAY:
        effect->ReplayEmitters();
        break;
    case ACTION_FIRE:
        effect->Fire();
        break;
    case ACTION_RETRIGGER:
        if (!effect->IsStarted())
            effect->Start();
        if (emitter) {
            emitter->m_pOwner = effect;
            emitter->Retrigger();
        }
        break;
    case ACTION_SHOW_EMITTER:
        if (emitter)
            emitter->m_bHidden = 0;
        break;
    case ACTION_HIDE_EMITTER:
        if (emitter)
            emitter->m_bHidden = 1;
        break;
    case ACTION_SOUND:
        if (m_Sound) {
            IAudioSystem* audio = SGraphic::GetExistingAudioSystem();
            SGraphic* graphic = SGraphic::Instance();
            const float scale = graphic ? graphic->GetWorldScale() : 1.0f;
            const SParticleSound* s = m_Sound;
            // Picks a point between the two bounds and scales it to the world: bounds 10 and 30, a
            // draw of 0.5 and scale 2 give 2 x (10 + 20 x 0.5) = 40. Range and volume use separate
            // draws, taken even without an audio system, so the random sequence does not depend on
            // one.
            const float range = scale * (s->m_RangeMin + (s->m_RangeMax - s->m_RangeMin) * SEffectRandUnit());
            const float volume = s->m_VolumeMin + (s->m_VolumeMax - s->m_VolumeMin) * SEffectRandUnit();
            if (audio)
                audio->PlaySceneSound(effect, s->m_SoundPath.c_str(), 0, range, volume,
                                      effect->GetWorldMatrix().GetTranslation(), s->m_RollOff, s->m_MaxDistance);
        }
        break;
    case ACTION_FINISH:
        effect->Finish();
        break;
    // An unknown action, such as 6, changes nothing but still counts as handled.
    default:
        break;
    }
    return 1;
}
