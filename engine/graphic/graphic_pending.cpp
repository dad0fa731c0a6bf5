// Facade operations whose workers need scene nodes, effects, image units, sound and resources:
// they answer with the value given for a missing object and queue nothing until those parts are
// linked in.
#include "engine/graphic/graphic.h"

// Gives the facade's scene, effect, sound and image-unit entry points bodies that touch no state:
// arguments are ignored, nothing is queued, and no pointer passed in is kept. An operation without
// a result simply returns. Those with a result answer with a fixed value, chosen so that callers
// can carry on: -1 where an id is asked for, false with a zeroed position for a bone, true for an
// action that is asked whether it has ended. No call depends on an earlier one, so they can come
// in any order and from any thread.
void SGraphic::MoveSceneNode(int32_t nodeID, int32_t kind, const void* desc)
{}

void SGraphic::SetAnimationRes(int32_t nodeID, const char* name)
{}

void SGraphic::PlaySceneNodeAction(const SSceneNodeActionDesc& desc)
{}

void SGraphic::SetSceneNodeActionRotation(int32_t nodeID, const SLogicAngles& angles, int32_t time, int32_t modeBits)
{}

void SGraphic::ChangeSceneNodeActionRotation(int32_t nodeID, const SLogicAngles& angles, int32_t time, int32_t option, int32_t modeBits)
{}

void SGraphic::SetSceneNodeActionRate(int32_t nodeID, float rate, const char* action, int32_t option)
{}

void SGraphic::StopSceneNodeAction(int32_t nodeID, const char* action, int32_t option)
{}

// The callback is neither stored nor called, and the user value is dropped with it, so a caller
// learns the outcome from the return value alone and must not wait for a notification.
int32_t SGraphic::PlayEffect(const SPlayEffectDesc& desc, SGameNotifyFun callback, uintptr_t user)
{
    // The id for "no effect". It can be handed to StopPlayEffect or StopAttachedEffect without a
    // check, since both ignore their arguments.
    return -1;
}

void SGraphic::StopAttachedEffect(int32_t nodeID, int32_t effectID, int32_t attachKind)
{}

void SGraphic::WakeUpSceneNodeTrigger(int32_t nodeID, int32_t flag, const char* trigger, const char* value)
{}

void SGraphic::SleepSceneNodeTrigger(int32_t nodeID, int32_t flag, const char* trigger, const char* value)
{}

void SGraphic::SetTriggerProperty(int32_t nodeID, int32_t kind, const void* desc)
{}

void SGraphic::SceneNodeAttach(int32_t nodeID, const char* name, const char* second)
{}

void SGraphic::SceneNodeDetach(int32_t nodeID, const char* name)
{}

void SGraphic::AttachSceneNodeTo(int32_t childID, int32_t parentID, const char* bone, int32_t mode, const char* second)
{}

void SGraphic::DetachSceneNodeFrom(int32_t nodeID, int32_t otherID, int32_t destroy)
{}

void SGraphic::StopMapMusic(int32_t fadeMs, int32_t option)
{}

void SGraphic::PlayMapMusic(int32_t fadeMs, int32_t option)
{}

// Behaves as PlayEffect does: the callback is not kept and never runs, so state that the caller
// frees in its callback has to be freed on the -1 path instead.
int32_t SGraphic::PlayUiEffect(const SUiEffectDesc& desc, SGameNotifyFun callback, uintptr_t user)
{
    return -1;
}

void SGraphic::StopUiEffect(int32_t id)
{}

void SGraphic::SetUiEffectPos(int32_t id, int32_t x, int32_t y)
{}

void SGraphic::MoveUiEffect(int32_t id, int32_t dx, int32_t dy, int32_t timeMs, int32_t speed, int32_t word1, int32_t word2)
{}

void SGraphic::SetUiEffectScale(int32_t id, int32_t scale)
{}

void SGraphic::SetHideUiEffect(int32_t id, int32_t flag)
{}

void SGraphic::SeekControlAction(int32_t nodeID, const char* action, int32_t option1, int32_t option2, const SLogicVectorBase& vec, int32_t option3, int32_t option4, int32_t option5)
{}

void SGraphic::PlayCallBackEffect(const SCallBackEffectDesc& desc)
{}

void SGraphic::SetSceneNodeCollisionState(int32_t nodeID, const SNodeCollisionDesc& desc)
{}

void SGraphic::SetSceneNodeMoveType(int32_t nodeID, const SNodeMoveTypeDesc& desc)
{}

void SGraphic::StartNodeActionLooping(int32_t nodeID, const SNodeActionLoopingDesc& desc)
{}

void SGraphic::EndNodeActionLooping(int32_t nodeID, const SNodeActionLoopingDesc& desc)
{}

void SGraphic::EnableNodeEnvironmentEffect(int32_t nodeID, int32_t flag)
{}

// The texture name is not read, so null and empty names get the same answer as a valid one.
int32_t SGraphic::CreateImageUnit(const char* texture)
{
    // The other image unit operations accept this -1 like any id and do nothing with it, so
    // callers need no branch around them.
    return -1;
}

void SGraphic::SetImageUnitType(int32_t id, int32_t type)
{}

void SGraphic::SetImageUnitPos(int32_t id, int32_t x, int32_t y, int32_t word1, int32_t word2)
{}

void SGraphic::ChangeImageUnitPos(int32_t id, int32_t w0, int32_t w1, int32_t w2, int32_t w3, int32_t w4)
{}

void SGraphic::SetImageUnitRot(int32_t id, int32_t angle)
{}

void SGraphic::ChangeImageUnitRot(int32_t id, int32_t angle, int32_t timeMs)
{}

void SGraphic::SetImageUnitAlpha(int32_t id, float alpha)
{}

void SGraphic::ChangeImageUnitAlpha(int32_t id, float alpha, int32_t timeMs)
{}

void SGraphic::DestoryImageUnit(int32_t id)
{}

void SGraphic::SetImageUnitScale(int32_t id, float sx, float sy)
{}

void SGraphic::ChangeImageUnitScale(int32_t id, float sx, float sy, int32_t timeMs)
{}

void SGraphic::SetImageUnitPivot(int32_t id, int32_t pivot)
{}

void SGraphic::SeekImageUnitImage(int32_t id, int32_t frame)
{}

void SGraphic::PauseImageUnit(int32_t id, int32_t flag)
{}

void SGraphic::SetImageUnitBaseCoordinate(int32_t x, int32_t y)
{}

void SGraphic::StartFuzzy()
{}

void SGraphic::StopFuzzy()
{}

void SGraphic::UseVolumeFogImmediately()
{}

void SGraphic::SeekActionByFrame(int32_t nodeID, const SSeekActionFrameDesc& desc)
{}

void SGraphic::SetBeatenEffectName(int32_t nodeID, const char* name)
{}

void SGraphic::EnableSceneNodeActionLoop(int32_t nodeID, const char* action, int32_t flag)
{}

void SGraphic::ForceNodeRotation(int32_t nodeID, int32_t mode, const SLogicAngles& angles, int32_t time)
{}

// The position is an optional output: a null pointer is accepted, and the answer is the same with
// or without it.
bool SGraphic::GetBonePos(SNodeHandle node, const char* bone, SLogicVectorBase* pos)
{
    // Written before the failure is returned, so a caller that ignores the result reads the
    // origin, not uninitialized memory.
    if (pos) *pos = SLogicVectorBase{0, 0, 0};
    return false;
}

void SGraphic::PlayFacialAction(int32_t nodeID, const char* action, int32_t option1, float option2, int32_t option3)
{}

void SGraphic::StopFacialAction(int32_t nodeID, const char* action)
{}

void SGraphic::SetDefaultFaceAction(int32_t nodeID, const char* action)
{}

// The answer is the same for each node, null handle included, and for each action name.
bool SGraphic::IsSceneNodeActionDone(SNodeHandle node, const char* action, int32_t flag)
{
    // True ends a loop that polls until the action is over; false would keep such a caller
    // waiting, because no action is ever started here that could finish.
    return true;
}

void SGraphic::SetAmbientWeather(const char* mapName, const char* weather)
{}

void SGraphic::SetWeatherEffect(const char* mapName, const char* effect)
{}

void SGraphic::ChangeSceneNodeScale(int32_t nodeID, float scale, float time)
{}

void SGraphic::ClearAttackBillboard()
{}

void SGraphic::ClearAllUiPlayOneceEffect()
{}

void SGraphic::ForceLoadResource(const char* path)
{}

void SGraphic::StopPlayEffect(int32_t effectID)
{}
