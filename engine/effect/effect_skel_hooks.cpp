// The effect's side of what an animated character asks of the effects it carries, installed when
// the program starts.
#include "engine/effect/effect.h"
#include "engine/skeletal/skel_effect_hooks.h"
#include "engine/skeletal/skeletal_instance.h"

namespace {

SEffect* AsEffect(SSceneNode* node)
{
    return node && node->IsKindOf(&ZNV_RUNTIME_CLASS(SEffect)) ? static_cast<SEffect*>(node) : nullptr;
}

class SEffectsForCharacters : public ISkelEffects {
public:
    SEffectsForCharacters() { SSetSkelEffects(this); }

    bool IsFinished(SSceneNode* node) override
    {
        SEffect* e = AsEffect(node);
        return e && e->IsEnded();
    }
    bool UsesMapHeight(SSceneNode* node) override
    {
        SEffect* e = AsEffect(node);
        return e && e->m_bMapHeight != 0;
    }
    void SetScale(SSceneNode* node, float scale) override
    {
        if (SEffect* e = AsEffect(node))
            e->SetScale(scale);
    }
    void SetEffectRes(SSceneNode* node, const char* name) override
    {
        if (SEffect* e = AsEffect(node))
            e->SetEffectRes(name);
    }
    void SetAttachParams(SSceneNode* node, const SSkelEffectParams& p) override
    {
        SEffect* e = AsEffect(node);
        if (e == nullptr)
            return;
        e->SetAttachName(p.m_AttachName);
        e->SetAttachParam(p.m_AttachParam);
        e->m_AttachOffset[0] = p.m_Offset;
        e->m_AttachOffset[1] = p.m_EffectVector;
        e->m_pSkeletalAttach = p.m_pOwner;
        e->m_AttachDirection[0] = p.m_Direction;
        e->m_AttachDirection[1] = p.m_EffectDirection;
    }
    void StopSpawn(SSceneNode* node) override
    {
        if (SEffect* e = AsEffect(node))
            e->StopSpawn();
    }
    void EndNow(SSceneNode* node) override
    {
        if (SEffect* e = AsEffect(node))
            e->Finish();
    }
    void ForgetOwner(SSceneNode* node) override
    {
        if (SEffect* e = AsEffect(node))
            e->m_pSkeletalAttach = nullptr;
    }
};

SEffectsForCharacters s_EffectsForCharacters;

}  // namespace
