// The effect's side of what an animated character asks of the effects it carries, handed to the
// characters through the facade's parts table.
#include <algorithm>

#include "engine/core/graphic_log.h"
#include "engine/effect/effect.h"
#include "engine/effect/effect_parts.h"
#include "engine/effect/emitters/ribbon_emitter.h"
#include "engine/skeletal/skel_effect_hooks.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/triggers/sound_effect_triggers.h"

namespace {

// Lets characters act on the effects they carry through plain scene nodes. Each method first
// narrows the node with SAsEffect. When that gives null, the queries answer false, AddStreamer
// makes nothing and the other methods return without acting, so a caller need not test the node's
// kind. The class has no state of its own: what one call sets lives on the effect, where a later
// query or ForgetOwner finds it. One static instance serves every caller of SEffectSkelEffects,
// which must not delete it.
class SEffectsForCharacters : public ISkelEffects {
public:
    bool IsFinished(SSceneNode* node) override
    {
        SEffect* e = SAsEffect(node);
        return e && e->IsEnded();
    }
    bool IsHitEffect(SSceneNode* node) override
    {
        SEffect* e = SAsEffect(node);
        return e && e->m_bHitEffect != 0;
    }
    // The source id goes into the second node of the auto-move blend, the same slot LaunchFlight
    // uses for its source, so the later of the two calls wins.
    void MarkHitEffect(SSceneNode* node, int32_t targetId, int32_t sourceId) override
    {
        SEffect* e = SAsEffect(node);
        if (e == nullptr)
            return;
        e->m_bHitEffect = 1;
        e->SetTargetNode(targetId);
        e->GetAutoMoveBlend().secondNode = sourceId;
    }
    void Restart(SSceneNode* node) override
    {
        if (SEffect* e = SAsEffect(node))
            e->RefreshPlacement(0);
    }
    void SetCallerValue(SSceneNode* node, uint32_t value) override
    {
        if (SEffect* e = SAsEffect(node))
            e->m_nCallerValue = value;
    }
    void SetFocusOnly(SSceneNode* node, uint32_t on) override
    {
        if (SEffect* e = SAsEffect(node))
            e->m_bFocusOnly = on;
    }
    bool IsFocusOnly(SSceneNode* node) override
    {
        SEffect* e = SAsEffect(node);
        return e && e->m_bFocusOnly != 0;
    }
    bool UsesMapHeight(SSceneNode* node) override
    {
        SEffect* e = SAsEffect(node);
        return e && e->m_bMapHeight != 0;
    }
    void SetScale(SSceneNode* node, float scale) override
    {
        if (SEffect* e = SAsEffect(node))
            e->SetScale(scale);
    }
    void SetEffectRes(SSceneNode* node, const char* name) override
    {
        if (SEffect* e = SAsEffect(node))
            e->SetEffectRes(name);
    }
    void SetAttachParams(SSceneNode* node, const SSkelEffectParams& p) override
    {
        SEffect* e = SAsEffect(node);
        if (e == nullptr)
            return;
        e->SetAttachName(p.m_AttachName);
        e->SetAttachParam(p.m_AttachParam);
        // In both arrays slot 0 takes the plain value and slot 1 the one named for the effect;
        // offsets and directions must keep the same order.
        e->m_AttachOffset[0] = p.m_Offset;
        e->m_AttachOffset[1] = p.m_EffectVector;
        e->m_pSkeletalAttach = p.m_pOwner;
        // Pointer and id change together. Without an owner the id is -1 whatever m_nOwnerId holds,
        // the same pair of values ForgetOwner writes.
        e->m_nSkeletalAttachId = p.m_pOwner ? p.m_nOwnerId : -1;
        e->m_AttachDirection[0] = p.m_Direction;
        e->m_AttachDirection[1] = p.m_EffectDirection;
    }
    void StopSpawn(SSceneNode* node) override
    {
        if (SEffect* e = SAsEffect(node))
            e->StopSpawn();
    }
    void EndNow(SSceneNode* node) override
    {
        if (SEffect* e = SAsEffect(node))
            e->Finish();
    }
    // The character is reachable from two places: the effect's attachment and the m_Instance that
    // AddStreamer gives each ribbon. Both have to be cleared, or a ribbon would go on pointing at
    // a character that is gone.
    void ForgetOwner(SSceneNode* node) override
    {
        SEffect* e = SAsEffect(node);
        if (e == nullptr)
            return;
        e->m_pSkeletalAttach = nullptr;
        e->m_nSkeletalAttachId = -1;
        for (int i = 0; i < e->GetEmitterCount(); ++i)
            if (SParticleEmitter* emitter = e->GetEmitter(i); emitter && emitter->IsKindOf(&ZNV_RUNTIME_CLASS(SRibbonEmitter)))
                static_cast<SRibbonEmitter*>(emitter)->m_Instance = nullptr;
    }
    void LaunchFlight(SSceneNode* node, const SSkelFlight& f) override
    {
        SEffect* e = SAsEffect(node);
        if (e == nullptr)
            return;
        e->SetNotify(f.m_pfnCallback, f.m_User);
        e->m_NotifyIDs[0] = static_cast<uint32_t>(f.m_nElement);
        e->m_NotifyIDs[1] = f.m_nNotifyIndex;
        e->m_NotifyIDs[2] = static_cast<uint32_t>(f.m_Extra);
        e->m_nHitNodeID = f.m_nSourceId;
        // A null sequence is stored as an empty action name.
        e->m_strHitAction = f.m_Sequence ? f.m_Sequence : "";
        e->m_nType = SEffect::TYPE_TRIGGER;
        // A target id of -1 means there is no node to fly to. Id 7 gives mode 2 with target node
        // 7; id -1 gives mode 1 with target node -1.
        const bool aimed = f.m_nTargetId != -1;
        e->SetTargetMode(aimed ? 2u : 1u);
        e->SetTargetNode(f.m_nTargetId);
        const float noBox[6] = {0, 0, 0, 0, 0, 0};
        e->SetTargetBox(noBox);
        // The flight itself starts when the effect's resource is in (its movement set-up).
        e->GetAutoMoveBlend().secondNode = f.m_nSourceId;
        // Comes last, so that the placement is refreshed with the target, mode and source already
        // set.
        e->RefreshPlacement(0);
    }
    // Builds a ribbon emitter from the trigger's values and adds it to the effect. False means
    // that the node is no effect or the emitter could not be made; the effect is then unchanged.
    bool AddStreamer(SSceneNode* node, const SStreamerTrigger& t, SSkeletalInstance* character,
                     float fadeDelay) override
    {
        SEffect* e = SAsEffect(node);
        SObject* made = e ? SCRuntime::CreateObjectByName("SRibbonEmitter") : nullptr;
        // Creation by name returns only a general object, so its kind is checked before the cast
        // below. An object of another kind is released here, as nobody else holds it.
        if (made == nullptr || !made->IsKindOf(&ZNV_RUNTIME_CLASS(SRibbonEmitter))) {
            if (made)
                made->Release();
            return false;
        }
        SRibbonEmitter* r = static_cast<SRibbonEmitter*>(made);
        r->m_BoneA = t.m_BoneA;
        r->m_BoneB = t.m_BoneB;
        r->m_BaseOffset = t.m_BaseOffset;
        r->m_TipOffset = t.m_TipOffset;
        r->m_SamplesPerUpdate = static_cast<int32_t>(t.m_SamplesPerUpdate);
        r->m_Length = t.m_Length;
        // The limit is applied while the value is still unsigned. A count of 4294967295 becomes
        // MAX_POINTS, where casting first would have made it -1 and let it pass under the limit.
        r->m_MaxPoints = static_cast<int32_t>(std::min<uint32_t>(t.m_MaxPoints, SRibbonEmitter::MAX_POINTS));
        r->m_MaxAge = t.m_MaxAge;
        r->SetMaterial(t.m_Material);
        r->m_TexByLength = t.m_TexByLength;
        r->m_EmitTime = t.m_EmitTime;
        // Both ends of the pair are the same, so the life has no spread.
        r->m_Life = SValuePair(t.m_Life, t.m_Life);
        r->m_Opacity = t.m_Opacity;
        r->m_FadeTime = t.m_FadeTime;
        r->m_Reserved2 = t.m_FadeDelayFrame;
        r->m_TaperToTail = t.m_TaperToTail;
        r->m_TaperToHead = t.m_TaperToHead;
        r->m_Distortion = t.m_Distortion;
        r->m_DrawNormally = t.m_DrawNormally;
        r->m_UseColorCurve = t.m_UseColorCurve;
        r->m_Instance = character;
        // Drops any keys the new emitter came with, so that the curve holds just the trigger's, in
        // the trigger's order.
        r->m_ColorCurve.clear();
        for (const STrigerColorScale& k : t.m_ColorCurve) {
            SParticleColorScale c;
            c.r = k.m_Color[0];
            c.g = k.m_Color[1];
            c.b = k.m_Color[2];
            c.a = k.m_Color[3];
            c.time = k.m_Key;
            r->m_ColorCurve.push_back(c);
        }
        // Zero or a negative delay leaves the emitter's own m_FadeDelay as it was.
        if (fadeDelay > 0.0f)
            r->m_FadeDelay = fadeDelay;
        SGraphicLogLine() << "Ribbon From " << t.m_BoneA.c_str() << " To " << t.m_BoneB.c_str();
        e->AddEmitter(r);
        // Gives up the reference that came with creation. From here the ribbon lives by the
        // effect's hold on it, and r must not be used again.
        r->Release();
        // The band is made here, not copied from an effect file: the effect runs as it stands
        // instead of waiting for a resource of no name.
        e->SetLoaded(true);
        return true;
    }
};

SEffectsForCharacters s_EffectsForCharacters;

}  // namespace

ISkelEffects* SEffectSkelEffects() { return &s_EffectsForCharacters; }
