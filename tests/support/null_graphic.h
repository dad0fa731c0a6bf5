// SNullGraphic: a facade that does nothing, the base of the tests' recording facades (the program
// always runs the engine's facade). Header-only, so tests need not link the engine.
#pragma once

#include "engine/graphic/igraphic.h"

// Every operation does nothing; queries answer zeros, creators and node queries -1.
// Override single operations to record calls.
class SNullGraphic : public IGraphic {
public:
    // Virtual, so that deleting a derived recording facade through an SNullGraphic pointer runs
    // the derived destructor too. Release never deletes, so whoever created the object also has to
    // destroy it.
    virtual ~SNullGraphic() = default;

    // No count is kept: AddRef, Release and GetRef answer 0 at any time. Unbalanced pairs
    // therefore go unnoticed, and a 0 from Release does not mean that the object is gone.
    int AddRef() override { return 0; }
    int Release() override { return 0; }
    int GetRef() const override { return 0; }
    // Reports failure without reading param. Code that carries on only after a successful start
    // needs an override that returns true.
    bool Init(const SGraphicInitParam& param) override { return false; }
    // Null, like the audio system below, so the code under test must either check the pointer or
    // be given a facade that overrides the getter.
    IUiRenderer* GetUiRenderer() override { return nullptr; }
    void* Reserved5() override { return nullptr; }
    IAudioSystem* GetAudioSystem() override { return nullptr; }
    void SetRenderQuality(int32_t level) override {}
    void Update() override {}
    void ResetDisplaySetting(uint32_t width, uint32_t height, int32_t displayOption, int32_t reserved) override {}
    // No map name is remembered, so CloseMap and SwitchMap accept any name, in any order, whatever
    // this call answered.
    bool OpenMap(const char* mapName) override { return false; }
    void CloseMap(const char* mapName) override {}
    void SwitchMap(const char* mapName) override {}
    void SetViewFocus(int32_t nodeID) override {}
    void ChangeViewRotationByAngle(int32_t pitch, int32_t yaw, int32_t timeMs) override {}
    void SetViewDistance(int32_t step) override {}
    void ChangeViewDistance(float target, int32_t reserved) override {}
    void SetViewDistanceModel(int32_t model) override {}
    // The result is 0, not the -1 of CreateAnimation and PlayEffect, so a caller that tests for a
    // negative value does not see a failure here. Despite the [4], place is a plain pointer: the
    // language checks neither its length nor null, so an override must test it before reading four
    // elements.
    int32_t PlayCameraAction(const char* track, int32_t durationMs, int32_t relative, const SLogicVectorBase place[4], int32_t reserved, int32_t blendMs, const char* mapName) override { return 0; }
    void MoveSceneNodeByCameraAction(const char* track, int32_t nodeID, int32_t durationMs, int32_t bind, int32_t reserved) override {}
    void StopCameraAction() override {}
    void ShakeCamera(const SShakeCameraDesc& shake) override {}
    void ShakeNode(int32_t nodeID, const SShakeNodeDesc& shake) override {}
    void StopShakeCamera() override {}
    // Each call answers the same -1, so nodes cannot be told apart by id. A test with several
    // nodes overrides this and hands out distinct values.
    int32_t CreateAnimation(int32_t notify) override { return -1; }
    // The position is not stored. After setting (100, 200, 0), GetSceneNodeLogicPos still answers
    // (-1, -1, -1); a test that reads positions back has to override both functions.
    void SetSceneNodePos(int32_t nodeID, const SLogicVectorBase& pos) override {}
    void MoveSceneNode(int32_t nodeID, const SLogicVectorBase& target, int32_t timeMs) override {}
    void EnableUseInputSpeed(int32_t nodeID, int32_t flag) override {}
    // MoveSceneNode has two overloads. A derived class that overrides just one hides the other for
    // calls made through the derived type, unless it adds a using-declaration; calls through
    // IGraphic still reach both.
    void MoveSceneNode(int32_t nodeID, int32_t kind, const void* desc) override {}
    void SetSceneNodeRotation(int32_t nodeID, const SLogicAngles& angles) override {}
    void RotateSceneNode(int32_t nodeID, const SLogicAngles& angles, int32_t timeMs) override {}
    void SetSceneNodeScale(int32_t nodeID, float scale) override {}
    void SetSceneNodeVisible(int32_t nodeID, int32_t visible, int32_t fade) override {}
    void SetSceneNodeProperty(int32_t nodeID, int32_t kind, const void* block) override {}
    void SetSceneNodePickFlags(int32_t nodeID, uint32_t flags) override {}
    void SetAnimationRes(int32_t nodeID, const char* name) override {}
    void DestroySceneNode(int32_t nodeID) override {}
    void StopPlayEffect(int32_t effectID) override {}
    void PlaySceneNodeAction(const SSceneNodeActionDesc& desc) override {}
    void SetSceneNodeActionRotation(int32_t nodeID, const SLogicAngles& angles, int32_t time, int32_t modeBits) override {}
    void ChangeSceneNodeActionRotation(int32_t nodeID, const SLogicAngles& angles, int32_t time, int32_t option, int32_t modeBits) override {}
    void SetSceneNodeActionRate(int32_t nodeID, float rate, const char* action, int32_t option) override {}
    void StopSceneNodeAction(int32_t nodeID, const char* action, int32_t option) override {}
    // The callback is dropped and never invoked, so code that waits for an effect's notification
    // keeps waiting. An override can store callback and user and let the test fire them when it
    // chooses.
    int32_t PlayEffect(const SPlayEffectDesc& desc, SGameNotifyFun callback, uintptr_t user) override { return -1; }
    void StopAttachedEffect(int32_t nodeID, int32_t effectID, int32_t attachKind) override {}
    // ReleaseNavigation ignores its argument, so passing this null back to it has no effect.
    INavigation* LoadNavigation(const char* mapName) override { return nullptr; }
    void ReleaseNavigation(INavigation* navigation) override {}
    // A null hit is allowed. Otherwise only Pos is written, and whatever else the structure holds
    // keeps the caller's values, so it should be initialised before the call. The reference and
    // candidates pointers are not read and may be null with any count.
    void PickScene(SPickResult* hit, const char* mapName, int32_t x, int32_t y, uint32_t mask, int32_t mode, const SLogicVectorBase* reference, const SNodeHandle* candidates, int32_t count) override { if (hit) hit->Pos = SLogicVectorBase{0, 0, 0}; }
    void WakeUpSceneNodeTrigger(int32_t nodeID, int32_t flag, const char* trigger, const char* value) override {}
    void SleepSceneNodeTrigger(int32_t nodeID, int32_t flag, const char* trigger, const char* value) override {}
    void SetTriggerProperty(int32_t nodeID, int32_t kind, const void* desc) override {}
    void SceneNodeAttach(int32_t nodeID, const char* name, const char* second) override {}
    void SceneNodeDetach(int32_t nodeID, const char* name) override {}
    void AttachSceneNodeTo(int32_t childID, int32_t parentID, const char* bone, int32_t mode, const char* second) override {}
    void DetachSceneNodeFrom(int32_t nodeID, int32_t otherID, int32_t destroy) override {}
    // The angles are zeroed for any kind, so a caller that passes an uninitialised variable still
    // reads defined values afterwards.
    void GetCameraAngles(int32_t kind, SLogicAngles* angles) override { if (angles) *angles = SLogicAngles{0, 0, 0}; }
    // Nothing is kept of the camera's placement: GetCameraLogicPos goes on answering (0, 0, 0)
    // after this call, and the angle getters likewise ignore SetCameraRotation.
    void SetCameraPosition(const SLogicVectorBase& pos, const char* name) override {}
    void SetCameraRotation(const SLogicAngles& angles, const char* name) override {}
    void MoveCameraTo(const SLogicVectorBase& pos, int32_t timeMs) override {}
    void RotCameraTo(const SLogicAngles& angles, int32_t timeMs) override {}
    void PauseSceneNode(int32_t nodeID, int32_t timeMs) override {}
    void GoOnSceneNode(int32_t nodeID, int32_t value) override {}
    void SeekSceneNode(int32_t nodeID, int32_t timeMs) override {}
    void PauseScene() override {}
    void SeekScene(int32_t timeMs) override {}
    void GoOnScene() override {}
    void PauseCamera() override {}
    void GoOnMoveCamera() override {}
    void SeekCamera(int32_t timeMs) override {}
    void StopMapMusic(int32_t fadeMs, int32_t option) override {}
    void PlayMapMusic(int32_t fadeMs, int32_t option) override {}
    // The same value comes back for any handle, so it cannot serve to check whether a node exists.
    // It also differs from the origin that GetBonePos writes.
    SLogicVectorBase GetSceneNodeLogicPos(SNodeHandle node) override { return SLogicVectorBase{-1, -1, -1}; }
    SLogicAngles GetSceneNodeLogicRotation(SNodeHandle node) override { return SLogicAngles{-1, -1, -1}; }
    // PlayEffect, PlayUiEffect and the callback setters keep nothing, so there is nothing to run
    // here. A fake that stores callbacks can deliver them from its override, at the point where
    // the code under test pumps the facade.
    void ProcessCallbacks() override {}
    // The callback is dropped as in PlayEffect. The -1 may be handed on to StopUiEffect,
    // MoveUiEffect and the other calls that take the id, which ignore it.
    int32_t PlayUiEffect(const SUiEffectDesc& desc, SGameNotifyFun callback, uintptr_t user) override { return -1; }
    void StopUiEffect(int32_t id) override {}
    void SetUiEffectPos(int32_t id, int32_t x, int32_t y) override {}
    void MoveUiEffect(int32_t id, int32_t dx, int32_t dy, int32_t timeMs, int32_t speed, int32_t word1, int32_t word2) override {}
    void SetUiEffectScale(int32_t id, int32_t scale) override {}
    void SetHideUiEffect(int32_t id, int32_t flag) override {}
    void EnableSceneFog(int32_t flag) override {}
    void SetTimeDeltaDilation(float scale) override {}
    void EnableAmbientEffect(int32_t value) override {}
    void EnableRender(int32_t flag) override {}
    void ResetSceneNodeCollision(int32_t nodeID, int32_t a, int32_t b) override {}
    // The [6] is not enforced, since values is passed as a pointer to float. An override that
    // records the call must copy the six numbers, not the pointer, if it reads them after the call
    // has returned.
    void SetSceneNodeKinematics(int32_t nodeID, const float values[6]) override {}
    void SetSceneNodeKinematicsTimeK(int32_t nodeID, float factor) override {}
    void ForceNodePosition(int32_t nodeID, const SForceNodePositionDesc& desc) override {}
    void SeekControlAction(int32_t nodeID, const char* action, int32_t option1, int32_t option2, const SLogicVectorBase& vec, int32_t option3, int32_t option4, int32_t option5) override {}
    void PlayCallBackEffect(const SCallBackEffectDesc& desc) override {}
    void SetSceneNodeCollisionState(int32_t nodeID, const SNodeCollisionDesc& desc) override {}
    void SetSceneNodeMoveType(int32_t nodeID, const SNodeMoveTypeDesc& desc) override {}
    void StartNodeActionLooping(int32_t nodeID, const SNodeActionLoopingDesc& desc) override {}
    void EndNodeActionLooping(int32_t nodeID, const SNodeActionLoopingDesc& desc) override {}
    void EnableNodeEnvironmentEffect(int32_t nodeID, int32_t flag) override {}
    void SetCameraControlModel(int32_t model, int32_t blendMs, int32_t option, int32_t placement, int32_t option2) override {}
    void YawCamera(int32_t degrees, float speed) override {}
    void PitchCamera(int32_t value, float factor) override {}
    // Units share the id -1 whatever the texture. The image unit calls below ignore the id, so a
    // test that follows a single unit has to return its own ids here.
    int32_t CreateImageUnit(const char* texture) override { return -1; }
    void SetImageUnitType(int32_t id, int32_t type) override {}
    void SetImageUnitPos(int32_t id, int32_t x, int32_t y, int32_t word1, int32_t word2) override {}
    void ChangeImageUnitPos(int32_t id, int32_t w0, int32_t w1, int32_t w2, int32_t w3, int32_t w4) override {}
    void SetImageUnitRot(int32_t id, int32_t angle) override {}
    void ChangeImageUnitRot(int32_t id, int32_t angle, int32_t timeMs) override {}
    void SetImageUnitAlpha(int32_t id, float alpha) override {}
    void ChangeImageUnitAlpha(int32_t id, float alpha, int32_t timeMs) override {}
    void DestoryImageUnit(int32_t id) override {}
    void SetImageUnitScale(int32_t id, float sx, float sy) override {}
    void ChangeImageUnitScale(int32_t id, float sx, float sy, int32_t timeMs) override {}
    void SetImageUnitPivot(int32_t id, int32_t pivot) override {}
    void SeekImageUnitImage(int32_t id, int32_t frame) override {}
    void PauseImageUnit(int32_t id, int32_t flag) override {}
    void SetImageUnitBaseCoordinate(int32_t x, int32_t y) override {}
    // Each pointer is tested on its own, so a caller may ask for one dimension and pass null for
    // the other. The size is 0 by 0; code that divides by it, for instance to get an aspect ratio,
    // needs an override with a real size.
    void GetViewportSize(uint32_t* width, uint32_t* height) override { if (width) *width = 0; if (height) *height = 0; }
    void SetPostRenderFlag(int32_t value) override {}
    // The angle does not depend on the points: swapping a and b, or passing the same point twice,
    // still gives 0.
    float GetScreenAngle(const SLogicVectorBase& a, const SLogicVectorBase& b) override { return 0.0f; }
    void StartFuzzy() override {}
    void StopFuzzy() override {}
    void LoadMapCurve(const char* mapName, const char* track) override {}
    void UnLoadMapCurve(const char* mapName, const char* track) override {}
    void UseVolumeFogImmediately() override {}
    void SetScreenShotsPath(const char* path) override {}
    void ScreenShots() override {}
    void SeekActionByFrame(int32_t nodeID, const SSeekActionFrameDesc& desc) override {}
    void SetCameraFocus(int32_t kind, const void* target, int32_t timeMs) override {}
    void SeekCameraFocusInterpolation(int32_t timeMs) override {}
    void DisableAmbientSound(int32_t value) override {}
    void SetAttachColorByName(int32_t nodeID, const char* name, const char* color) override {}
    void SetAttachColorByValue(int32_t nodeID, const char* name, uint32_t color) override {}
    void DisableAttachColor(int32_t nodeID, const char* name) override {}
    void SetBeatenEffectName(int32_t nodeID, const char* name) override {}
    void EnableSceneNodeActionLoop(int32_t nodeID, const char* action, int32_t flag) override {}
    void EnableViewFocusRotByCamera(int32_t value) override {}
    int32_t Reserved133() override { return 0; }
    void ForceNodeRotation(int32_t nodeID, int32_t mode, const SLogicAngles& angles, int32_t time) override {}
    // The zero position is written although the result is false. The result, not the position, is
    // what tells a bone that was not found from one that lies at the origin.
    bool GetBonePos(SNodeHandle node, const char* bone, SLogicVectorBase* pos) override { if (pos) *pos = SLogicVectorBase{0, 0, 0}; return false; }
    void EnableSceneNodeVisibleAlpha(int32_t nodeID, int32_t flag, float alpha) override {}
    void SetMouseControlSensitivity(float value) override {}
    void EnableSceneNodeSound(int32_t nodeID, int32_t flag) override {}
    void SetCallBackTriggerFrame(const char* motion, const char* action, int32_t hitIndex, int32_t timeB, int32_t timeA) override {}
    void PlayFacialAction(int32_t nodeID, const char* action, int32_t option1, float option2, int32_t option3) override {}
    void StopFacialAction(int32_t nodeID, const char* action) override {}
    void SetDefaultFaceAction(int32_t nodeID, const char* action) override {}
    // The function pointer is not kept, so the facade never calls back through it; the same holds
    // for SetNodeCallback.
    void SetGraphicCallBackFun(SGraphicCallBackFun callback) override {}
    void EnableFullScreenDialogMode(int32_t flag) override {}
    int32_t GetRenderLevel() override { return 0; }
    int32_t Reserved146() override { return 0; }
    void StopCameraInterpolation() override {}
    void SetReservedFlag(int32_t value) override {}
    void SetSceneNodeLogicCollsion(int32_t nodeID, int32_t a, int32_t b) override {}
    void EnableSceneNodeSoundRollOff(int32_t nodeID, int32_t flag) override {}
    void SetSceneNodeSoundVolume(int32_t nodeID, float volume) override {}
    void SetNodeCallback(SNodeCallbackFun callback) override {}
    // No action ever counts as done, including one that was never played. A loop that polls until
    // the action has finished would not end with this facade, so such a test overrides the answer.
    bool IsSceneNodeActionDone(SNodeHandle node, const char* action, int32_t flag) override { return false; }
    void GetCameraRotation(SLogicAngles* angles) override { if (angles) *angles = SLogicAngles{0, 0, 0}; }
    void GetCameraLogicPos(SLogicVectorBase* pos) override { if (pos) *pos = SLogicVectorBase{0, 0, 0}; }
    // No flag is stored behind this: the answer stays 0 after EnableRender(1).
    int32_t IsRenderEnabled() override { return 0; }
    void SetSceneNodeCollisionFlag(int32_t nodeID, int32_t value) override {}
    void SetScreenLog(int32_t line, const char* text) override {}
    void ClearScreenLog() override {}
    void SetAmbientWeather(const char* mapName, const char* weather) override {}
    void SetWeatherEffect(const char* mapName, const char* effect) override {}
    void SetLightingPower(float power) override {}
    // The distance setters leave no trace, so after SetCurrentViewDistance(500, 0) this still
    // answers 0.
    float GetViewDistance() override { return 0.0f; }
    void ChangeSceneNodeScale(int32_t nodeID, float scale, float time) override {}
    void SetCurrentViewDistance(float distance, int32_t reset) override {}
    void SetCameraFollowCurve(const char* track, const char* startKey, const char* endKey, float option) override {}
    void SetCurCameraFollowCurveLeftTime(float timeLeft) override {}
    void SetCameraCurveModelMaxOffsetAngle(int32_t a, int32_t b, int32_t c, int32_t d) override {}
    void PlayFreeControlCurve(const SFreeControlCurveDesc& desc) override {}
    void StopCurrentCurve() override {}
    void SetCurCurveRelative(int32_t flag, int32_t option, int32_t timeMs, const SLogicVectorBase place[4]) override {}
    void CacheFreeCotorlCurve() override {}
    void ChangeFreeModeCurveScale(float scale, int32_t timeMs) override {}
    void RestoreFreeControlCurve(int32_t timeMs) override {}
    void ClearFreeControlOffsetAngle(float degreesPerSecond) override {}
    void SetSceneNodeOffsetHeight(int32_t nodeID, int32_t height) override {}
    void SetPowerMode(int32_t mode) override {}
    void ClearAttackBillboard() override {}
    void ClearAllUiPlayOneceEffect() override {}
    void Reserved180() override {}
    void Reserved181() override {}
    void Reserved182() override {}
    // The maximum equals the 0 of GetRenderLevel, so a value clamped between 0 and this maximum
    // always comes out as 0.
    int32_t GetMaxRenderLevel() override { return 0; }
    void EnableSavePowerRender(int32_t flag) override {}
    void ForceLoadResource(const char* path) override {}
    void Reserved186() override {}
    // No call of this class queues a command, so discarding does not undo or hide anything. A fake
    // that records calls has to decide in its override whether to clear its record.
    void DiscardCommands() override {}
    void Reserved188() override {}
    void UpdateClientViewport(uint32_t width, uint32_t height) override {}
    void EnableRenderNow(int32_t flag) override {}
    void HandleWindowTerm() override {}
    void EnableLowMemState(int32_t state) override {}
    void SetMovieMode(int32_t flag) override {}
    // No nesting depth is tracked, so a begin without its end passes unnoticed. A test that checks
    // the pairing has to count in overrides of both functions.
    void BeginCommandGroup() override {}
    void EndCommandGroup() override {}
};

// The process-wide do-nothing facade.
inline IGraphic* SGetNullGraphic()
{
    // A function-local static is built on the first call, and because the function is inline, all
    // translation units of a program share the one object. Callers must not delete it; having no
    // state of its own, it carries nothing over from one test to the next.
    static SNullGraphic s_Null;
    return &s_Null;
}

// The facade to call through: the given one, or the null facade while it is null.
inline IGraphic* SGraphicOrNull(IGraphic* graphic)
{
    // The choice is made anew on each call and the caller's own pointer stays null, so a facade
    // installed later is picked up by the next call. Ownership does not change hands, and the
    // result is never null.
    return graphic ? graphic : SGetNullGraphic();
}
