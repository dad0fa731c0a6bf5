// Facade operations whose workers need the scene, camera, effects, sound and resources: they answer
// with the value given for a missing object and queue nothing until those parts are linked in.
#include "engine/graphic/graphic.h"

bool SGraphic::OpenMap(const char* mapName)
{
    return false;
}

void SGraphic::CloseMap(const char* mapName)
{}

void SGraphic::SwitchMap(const char* mapName)
{}

void SGraphic::SetViewFocus(int32_t nodeID)
{}

void SGraphic::ChangeViewRotationByAngle(int32_t pitch, int32_t yaw, int32_t timeMs)
{}

void SGraphic::SetViewDistance(int32_t step)
{}

void SGraphic::ChangeViewDistance(float target, int32_t reserved)
{}

void SGraphic::SetViewDistanceModel(int32_t model)
{}

int32_t SGraphic::PlayCameraAction(const char* track, int32_t durationMs, int32_t relative, const SLogicVectorBase place[4], int32_t reserved, int32_t blendMs, const char* mapName)
{
    return 0;
}

void SGraphic::MoveSceneNodeByCameraAction(const char* track, int32_t nodeID, int32_t durationMs, int32_t bind, int32_t reserved)
{}

void SGraphic::StopCameraAction()
{}

void SGraphic::ShakeCamera(const SShakeCameraDesc& shake)
{}

void SGraphic::ShakeNode(int32_t nodeID, const SShakeNodeDesc& shake)
{}

void SGraphic::StopShakeCamera()
{}

int32_t SGraphic::CreateAnimation(int32_t notify)
{
    return -1;
}

void SGraphic::SetSceneNodePos(int32_t nodeID, const SLogicVectorBase& pos)
{}

void SGraphic::MoveSceneNode(int32_t nodeID, const SLogicVectorBase& target, int32_t timeMs)
{}

void SGraphic::EnableUseInputSpeed(int32_t nodeID, int32_t flag)
{}

void SGraphic::MoveSceneNode(int32_t nodeID, int32_t kind, const void* desc)
{}

void SGraphic::SetSceneNodeRotation(int32_t nodeID, const SLogicAngles& angles)
{}

void SGraphic::RotateSceneNode(int32_t nodeID, const SLogicAngles& angles, int32_t timeMs)
{}

void SGraphic::SetSceneNodeScale(int32_t nodeID, float scale)
{}

void SGraphic::SetSceneNodeVisible(int32_t nodeID, int32_t visible, int32_t fade)
{}

void SGraphic::SetSceneNodeProperty(int32_t nodeID, int32_t kind, const void* block)
{}

void SGraphic::SetSceneNodePickFlags(int32_t nodeID, uint32_t flags)
{}

void SGraphic::SetAnimationRes(int32_t nodeID, const char* name)
{}

void SGraphic::DestroySceneNode(int32_t nodeID)
{}

void SGraphic::StopPlayEffect(int32_t effectID)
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

int32_t SGraphic::PlayEffect(const SPlayEffectDesc& desc, SGameNotifyFun callback, uintptr_t user)
{
    return -1;
}

void SGraphic::StopAttachedEffect(int32_t nodeID, int32_t effectID, int32_t attachKind)
{}

INavigation* SGraphic::LoadNavigation(const char* mapName)
{
    return nullptr;
}

void SGraphic::ReleaseNavigation(INavigation* navigation)
{}

void SGraphic::PickScene(SPickResult* hit, const char* mapName, int32_t x, int32_t y, uint32_t mask, int32_t mode, const SLogicVectorBase* reference, const SNodeHandle* candidates, int32_t count)
{
    if (hit) hit->Pos = SLogicVectorBase{0, 0, 0};
}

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

void SGraphic::GetCameraAngles(int32_t kind, SLogicAngles* angles)
{
    if (angles) *angles = SLogicAngles{0, 0, 0};
}

void SGraphic::SetCameraPosition(const SLogicVectorBase& pos, const char* name)
{}

void SGraphic::SetCameraRotation(const SLogicAngles& angles, const char* name)
{}

void SGraphic::MoveCameraTo(const SLogicVectorBase& pos, int32_t timeMs)
{}

void SGraphic::RotCameraTo(const SLogicAngles& angles, int32_t timeMs)
{}

void SGraphic::PauseSceneNode(int32_t nodeID, int32_t timeMs)
{}

void SGraphic::GoOnSceneNode(int32_t nodeID, int32_t value)
{}

void SGraphic::SeekSceneNode(int32_t nodeID, int32_t timeMs)
{}

void SGraphic::SeekScene(int32_t timeMs)
{}

void SGraphic::PauseCamera()
{}

void SGraphic::GoOnMoveCamera()
{}

void SGraphic::SeekCamera(int32_t timeMs)
{}

void SGraphic::StopMapMusic(int32_t fadeMs, int32_t option)
{}

void SGraphic::PlayMapMusic(int32_t fadeMs, int32_t option)
{}

SLogicVectorBase SGraphic::GetSceneNodeLogicPos(SNodeHandle node)
{
    return SLogicVectorBase{-1, -1, -1};
}

SLogicAngles SGraphic::GetSceneNodeLogicRotation(SNodeHandle node)
{
    return SLogicAngles{-1, -1, -1};
}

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

void SGraphic::SetSceneNodeKinematics(int32_t nodeID, const float values[6])
{}

void SGraphic::SetSceneNodeKinematicsTimeK(int32_t nodeID, float factor)
{}

void SGraphic::ForceNodePosition(int32_t nodeID, const SForceNodePositionDesc& desc)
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

void SGraphic::SetCameraControlModel(int32_t model, int32_t blendMs, int32_t option, int32_t placement, int32_t option2)
{}

void SGraphic::YawCamera(int32_t degrees, float speed)
{}

void SGraphic::PitchCamera(int32_t value, float factor)
{}

int32_t SGraphic::CreateImageUnit(const char* texture)
{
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

float SGraphic::GetScreenAngle(const SLogicVectorBase& a, const SLogicVectorBase& b)
{
    return 0.0f;
}

void SGraphic::StartFuzzy()
{}

void SGraphic::StopFuzzy()
{}

void SGraphic::LoadMapCurve(const char* mapName, const char* track)
{}

void SGraphic::UnLoadMapCurve(const char* mapName, const char* track)
{}

void SGraphic::UseVolumeFogImmediately()
{}

void SGraphic::SeekActionByFrame(int32_t nodeID, const SSeekActionFrameDesc& desc)
{}

void SGraphic::SetCameraFocus(int32_t kind, const void* target, int32_t timeMs)
{}

void SGraphic::SeekCameraFocusInterpolation(int32_t timeMs)
{}

void SGraphic::SetBeatenEffectName(int32_t nodeID, const char* name)
{}

void SGraphic::EnableSceneNodeActionLoop(int32_t nodeID, const char* action, int32_t flag)
{}

void SGraphic::ForceNodeRotation(int32_t nodeID, int32_t mode, const SLogicAngles& angles, int32_t time)
{}

bool SGraphic::GetBonePos(SNodeHandle node, const char* bone, SLogicVectorBase* pos)
{
    if (pos) *pos = SLogicVectorBase{0, 0, 0};
    return false;
}

void SGraphic::EnableSceneNodeSound(int32_t nodeID, int32_t flag)
{}

void SGraphic::PlayFacialAction(int32_t nodeID, const char* action, int32_t option1, float option2, int32_t option3)
{}

void SGraphic::StopFacialAction(int32_t nodeID, const char* action)
{}

void SGraphic::SetDefaultFaceAction(int32_t nodeID, const char* action)
{}

void SGraphic::StopCameraInterpolation()
{}

void SGraphic::EnableSceneNodeSoundRollOff(int32_t nodeID, int32_t flag)
{}

void SGraphic::SetSceneNodeSoundVolume(int32_t nodeID, float volume)
{}

bool SGraphic::IsSceneNodeActionDone(SNodeHandle node, const char* action, int32_t flag)
{
    return true;
}

void SGraphic::GetCameraRotation(SLogicAngles* angles)
{
    if (angles) *angles = SLogicAngles{0, 0, 0};
}

void SGraphic::GetCameraLogicPos(SLogicVectorBase* pos)
{
    if (pos) *pos = SLogicVectorBase{0, 0, 0};
}

void SGraphic::SetAmbientWeather(const char* mapName, const char* weather)
{}

void SGraphic::SetWeatherEffect(const char* mapName, const char* effect)
{}

float SGraphic::GetViewDistance()
{
    return 300.0f;
}

void SGraphic::ChangeSceneNodeScale(int32_t nodeID, float scale, float time)
{}

void SGraphic::SetCurrentViewDistance(float distance, int32_t reset)
{}

void SGraphic::SetCameraFollowCurve(const char* track, const char* startKey, const char* endKey, float option)
{}

void SGraphic::SetCurCameraFollowCurveLeftTime(float timeLeft)
{}

void SGraphic::SetCameraCurveModelMaxOffsetAngle(int32_t a, int32_t b, int32_t c, int32_t d)
{}

void SGraphic::PlayFreeControlCurve(const SFreeControlCurveDesc& desc)
{}

void SGraphic::StopCurrentCurve()
{}

void SGraphic::SetCurCurveRelative(int32_t flag, int32_t option, int32_t timeMs, const SLogicVectorBase place[4])
{}

void SGraphic::CacheFreeCotorlCurve()
{}

void SGraphic::ChangeFreeModeCurveScale(float scale, int32_t timeMs)
{}

void SGraphic::RestoreFreeControlCurve(int32_t timeMs)
{}

void SGraphic::ClearFreeControlOffsetAngle(float degreesPerSecond)
{}

void SGraphic::SetSceneNodeOffsetHeight(int32_t nodeID, int32_t height)
{}

void SGraphic::ClearAttackBillboard()
{}

void SGraphic::ClearAllUiPlayOneceEffect()
{}

void SGraphic::ForceLoadResource(const char* path)
{}
