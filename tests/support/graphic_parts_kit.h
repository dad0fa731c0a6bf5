// The facade's table for the tests of the layers below the engine parts (graphics, device): the
// test's device and, for every part above the facade, a stand-in that does the least (no effect
// resource, no character mesh, no UI renderer, sound, UI effect player, image units, corona, post
// pass, shadow or sky, carried effects that never finish, one quality flag off and the level kept
// in a number).
#pragma once

#include "engine/graphic/graphic_parts.h"

namespace znvtest {

// An effect is a plain scene node: it is placed and scaled, and stopping fades it out.
class SStandInEffects : public IEffectFacade {
public:
    void SetEffectRes(SSceneNode*, const char*) override {}
    void SetLoop(SSceneNode*, int32_t) override {}
    bool HasLoopWord(SSceneNode*) override { return false; }
    void Place(SSceneNode*, const SEffectPlacement&) override {}
    void PlaceUi(SSceneNode*, const SUiEffectPlacement&) override {}
    void Stop(SSceneNode* effect) override { effect->StartFade(false, 1.0f / FADE_OUT); }
    float GetFadeValue(SSceneNode*) override { return FADE_OUT; }
    void SetScale(SSceneNode*, float) override {}
    void ScaleTo(SSceneNode* effect, float target, float) override { effect->SetScale(SVector3(target, target, target)); }
    void MoveUi(SSceneNode* effect, const SVector3& offset, float, float, float, int32_t, int32_t) override
    {
        effect->SetPosition(effect->GetPosition() + offset);
    }
    void ForceLoadTextures(SGraphicObject*) override {}
    void SetSkyFlag(SSceneNode*, uint32_t) override {}

protected:
    static constexpr float FADE_OUT = 0.5f;
};

// A character has no mesh: it plays nothing and every action is done.
class SStandInCharacters : public ICharacterFacade {
public:
    void SetAnimationRes(SSceneNode*, const char*) override {}
    void PlayAction(SSceneNode*, const SSceneNodeActionDesc&, const SQuaternion&) override {}
    void StopAction(SSceneNode*, const char*, int32_t) override {}
    void SetActionRate(SSceneNode*, float, const char*, int32_t) override {}
    void SetActionRotation(SSceneNode*, float, float, float, int32_t) override {}
    void ChangeActionRotation(SSceneNode*, float, float, float, int32_t, int32_t) override {}
    void SeekActionByFrame(SSceneNode*, const SSeekActionFrameDesc&) override {}
    void SeekControlAction(SSceneNode*, const char*, int32_t, int32_t, const SLogicVectorBase&, int32_t, int32_t,
                           int32_t) override
    {
    }
    void StartNodeActionLooping(SSceneNode*, const SNodeActionLoopingDesc&) override {}
    void EndNodeActionLooping(SSceneNode*, const SNodeActionLoopingDesc&) override {}
    void EnableActionLoop(SSceneNode*, const char*, int32_t) override {}
    void PlayFacialAction(SSceneNode*, const char*, int32_t, float, int32_t) override {}
    void StopFacialAction(SSceneNode*, const char*) override {}
    void SetDefaultFaceAction(SSceneNode*, const char*) override {}
    void WakeUpTrigger(SSceneNode*, const char*, const char*) override {}
    void SleepTrigger(SSceneNode*, const char*, const char*) override {}
    void SetTriggerProperty(SSceneNode*, int32_t, const void*) override {}
    void AddAutoAttach(SSceneNode*, const char*, const char*) override {}
    void RemoveAutoAttach(SSceneNode*, const char*) override {}
    void AttachNodeToPoint(SSceneNode*, SSceneNode*, const char*, const char*) override {}
    void AttachSelfTo(SSceneNode*, SSceneNode*, const char*, const char*) override {}
    void DetachNode(SSceneNode*, SSceneNode*) override {}
    int32_t AddAutoAttachedEffect(SSceneNode*, const char*, int32_t, int32_t) override { return -1; }
    void RemoveAttachedEffect(SSceneNode*, int32_t) override {}
    void SetScale(SSceneNode* character, float scale) override { character->SetScale(SVector3(scale, scale, scale)); }
    float GetScale(SSceneNode* character) override { return character->GetScale().x; }
    void ChangeScale(SSceneNode* character, float scale, float) override { SetScale(character, scale); }
    void SetMoveType(SSceneNode*, int32_t) override {}
    void EnableEnvironmentEffect(SSceneNode*, int32_t) override {}
    void SetProperty(SSceneNode*, int32_t, const void*) override {}
    void SeekAnimation(SSceneNode*, float) override {}
    void ShowDamage(SSceneNode*, const void*) override {}
    bool IsActionDone(SSceneNode*, const char*, int32_t) override { return true; }
    void ClearMapSwitchFlag(SSceneNode*) override {}
};

// Every entry filled; adapter is the test's device. A test replaces the entries it records.
SGraphicParts StandInGraphicParts(SAdapterCreator adapter);

}  // namespace znvtest
