// IGraphic: the one entry through which the game drives the 3D engine, with its argument records.
#pragma once

#include <cstdint>

#include "base/logic_math.h"
#include "engine/core/object.h"

class IUiRenderer;
class IAudioSystem;
class INavigation;
class SOutput;
struct SGraphicParts;

// 32-bit handle of a scene node as the game sees it (node notification, queries 71, 72, 135,
// 153, picking candidates): a serial from the facade's handle table, 0 = none. Never a pointer.
typedef uint32_t SNodeHandle;

// Logic units at this boundary: positions are map units (SLogicVectorBase), angle triples are
// 65535 units per turn in the same three-int record, times are milliseconds.
typedef SLogicVectorBase SLogicAngles;

// Start-up stage texts: "Adapter Init", "Display Init", "Engine Init".
typedef void (*SGraphicProgressFun)(const char* stage, void* user);
// Runs one script line on the game thread.
typedef void (*SGraphicScriptFun)(const char* text);
// Called on the game thread with (1, 0, 0) when a map finished its asynchronous load.
typedef void (*SGraphicCallBackFun)(int32_t code, int32_t a, int32_t b);
// Node notification, game thread: (0, const SNodeNotifyInfo*) when a node created with the notify
// flag exists, (1, const int32_t* node id) when it is destroyed.
typedef void (*SNodeCallbackFun)(int32_t event, const void* info);
// Game notification callback carried by animation, trigger and effect records:
// (code, user word, payload or null, value); runs on the game thread.
typedef void (*SGameNotifyFun)(int32_t code, uintptr_t user, const void* data, int32_t value);

// Trigger records handed to IGraphic::SetTriggerProperty. Native layout: they stay in this
// process and carry callbacks and user words at full pointer width.

// Kind 1: the hit registration of an action: callback trigger (mode bit 0, answered through the
// action's notify trigger) and direct callback (mode bit 2). The node keeps it as it comes.
struct SCallBackTriggerDesc {
    SGameNotifyFun pfnCallback;
    SGameNotifyFun pfnEndCallback;  // the direct callback
    uintptr_t nUser;
    int32_t nExtra;
    char szTrigger[64];             // the action name
    int32_t nValues[3];             // target node id, the value kept with the notify, notify index
    int32_t nMode;
    uint32_t nNotifyFlags;          // bit 0: no hit effect at the target
};

// Kind 3: the end of one action; the engine calls pfnCallback(code, nUser, action name, 1).
struct SActionEndTriggerDesc {
    SGameNotifyFun pfnCallback;
    uintptr_t nUser;
    char szAction[64];
};

// Kind 5: the end of a skill's action sequence.
struct SSkillDoneTriggerDesc {
    SGameNotifyFun pfnCallback;
    uintptr_t nUser;
    char szName[64];
};
// Kind 8: the skill-side callbacks of one playing action (the key frames of its skill trigger and
// its logic-notify texts). They live on the channel that plays the action, which forgets them
// when its next action starts. The key-frame callback answers whether the hit's effect is shown.
typedef int32_t (*SGameKeyFrameFun)(int32_t code, uintptr_t user, const void* data, int32_t value);
struct SSkillKeyFrameTriggerDesc {
    SGameKeyFrameFun pfnKeyFrame;
    SGameNotifyFun pfnLogic;
    uintptr_t nUser;
    uintptr_t nExtra;
    char szAction[64];
};
// Logic-notify trigger callback: (word, payload, word, word).
typedef void (*SLogicNotifyFun)(int32_t a, const void* data, int32_t b, int32_t c);
// Launcher shader pre-compilation progress: {done, total}.
typedef void (*SShaderProgressFun)(const uint32_t* doneTotal);

struct SNodeNotifyInfo {
    int32_t nNodeID;
    SNodeHandle hNode;
};

// Argument of Init.
struct SGraphicInitParam {
    void* pRenderView = nullptr;      // platform view carrying the drawable
    uint32_t nWidth = 0;
    uint32_t nHeight = 0;
    int32_t nMultiThread = 0;         // non-zero: render thread plus command rings
    int32_t nDisplayOption = 1;
    int32_t nDisplayValue2 = 0;
    int32_t nLowMemState = 0;
    int32_t nLowPixelDensity = 0;
    SGraphicProgressFun pfnProgress = nullptr;
    void* pProgressUser = nullptr;
    SGraphicScriptFun pfnScript = nullptr;
};

// Result of PickScene. Kind: 0 node, 1 ground, 3 nothing.
struct SPickResult {
    int32_t nKind;
    SLogicVectorBase Pos;
    int32_t nNodeID;
};
static_assert(sizeof(SPickResult) == 20, "pick result is 20 bytes");

// Argument of PlayEffect: 34 words.
struct SPlayEffectDesc {
    char szName[64];
    int32_t nPlaceKind;      // 0 free, 1 attached
    int32_t nLoop;
    int32_t nAttachNode;     // kind 1: node to attach to; kind 0: missile option word
    int32_t nAttachKind;     // 0..3 follow modes, 4 hand to the character
    SLogicVectorBase Pos;    // start (kind 0) or offset (kind 1)
    int32_t nMissile;
    int32_t nTargetNode;     // -1 none
    int32_t nUnused25;
    SLogicVectorBase TargetPos;
    int32_t nSize;
    int32_t nOption;
    int32_t nBone[2];
    int32_t nUnused33;
};
static_assert(sizeof(SPlayEffectDesc) == 136, "effect description is 136 bytes");

// Argument of PlayUiEffect: 31 words.
struct SUiEffectDesc {
    char szName[64];
    int32_t nMode;           // 0 placed, 1 flying, 2 placed on the upper layer
    int32_t nLoop;
    int32_t nTargetNode;     // -1 none
    int32_t nStartX, nStartY;
    int32_t nMove;
    int32_t nDestX, nDestY;
    int32_t nUnused24;
    int32_t nMoveOption;
    int32_t nScale;          // hundredths
    int32_t nRotation;       // degrees
    int32_t nMoveWords[2];
    uint32_t nPickFlags;
};
static_assert(sizeof(SUiEffectDesc) == 124, "UI effect description is 124 bytes");

// Argument of PlaySceneNodeAction.
struct SSceneNodeActionDesc {
    int32_t nNodeID;
    char szAction[64];
    int32_t nOptions[4];
    int32_t nPlayAtOnce;
    int32_t nOptions2[3];
    SLogicAngles Rotation;
};
static_assert(sizeof(SSceneNodeActionDesc) == 112, "action description is 112 bytes");

// Argument of PlayFreeControlCurve.
struct SFreeControlCurveDesc {
    char szTrack[256];
    char szMap[256];
    int32_t nDurationMs;     // <= 0: the track's own duration
    int32_t nRelative;
    SLogicVectorBase Place[4];
    int32_t nBlendMs;
    float fScale;
    int32_t nLoop;
    int32_t nReserved;
    char szStartKey[256];
    char szEndKey[256];
};
static_assert(sizeof(SFreeControlCurveDesc) == 1096, "free-control curve description is 1096 bytes");

struct SShakeCameraDesc {
    int32_t nDurationMs;
    int32_t nOffsetStrength;
    int32_t nAngleStrength;
    int32_t nBlur;
};
static_assert(sizeof(SShakeCameraDesc) == 16, "camera shake is 16 bytes");

struct SShakeNodeDesc {
    int32_t nDurationMs;
    int32_t nReserved;
    int32_t nStrength;
};

// SetCameraFocus kind 1 target.
struct SCameraFocusNode {
    int32_t nNodeID;
    int32_t nFlag;
    char szBone[256];
};
static_assert(sizeof(SCameraFocusNode) == 264, "camera focus target is 264 bytes");

struct SForceNodePositionDesc {
    char szAction[64];
    SLogicVectorBase Pos;
    int32_t nWord;
};
static_assert(sizeof(SForceNodePositionDesc) == 80, "forced position is 80 bytes");

struct SNodeMoveTypeDesc {
    char szAction[64];
    SLogicVectorBase Pos;
    int32_t nWord;
    int32_t nMoveType;
};
static_assert(sizeof(SNodeMoveTypeDesc) == 84, "move type description is 84 bytes");

struct SNodeCollisionDesc {
    int32_t nWords[21];
};
static_assert(sizeof(SNodeCollisionDesc) == 84, "collision description is 84 bytes");

struct SNodeActionLoopingDesc {
    char szAction[64];
    int32_t nWords[6];
};
static_assert(sizeof(SNodeActionLoopingDesc) == 88, "looping description is 88 bytes");

// A frame counted at 20 per second, or mode 1 / 2 for the skill's key frames; restart blends into
// the new moment instead of jumping.
struct SSeekActionFrameDesc {
    char szAction[64];
    int32_t nFrame;
    int32_t nMode;
    int32_t nRestart;
};
static_assert(sizeof(SSeekActionFrameDesc) == 76, "frame description is 76 bytes");

struct SCallBackEffectDesc {
    int32_t nNodeID;         // -1: nothing
    int32_t nWords[6];
    char szName[64];
};
static_assert(sizeof(SCallBackEffectDesc) == 92, "callback effect description is 92 bytes");

// The graphics facade. Thread rules: Update runs on the render thread (or inline in single-threaded
// mode); ProcessCallbacks and every other operation on the game thread. State-changing operations
// are queued in multithreaded mode and return before they take effect.
// Pure interface: tests substitute a recording facade (derive from SNullGraphic).
class IGraphic : public IZenvor {
public:
    // 3..12: creation, frame, maps
    virtual bool Init(const SGraphicInitParam& param) = 0;
    virtual IUiRenderer* GetUiRenderer() = 0;
    virtual void* Reserved5() = 0;
    virtual IAudioSystem* GetAudioSystem() = 0;
    virtual void SetRenderQuality(int32_t level) = 0;
    virtual void Update() = 0;
    virtual void ResetDisplaySetting(uint32_t width, uint32_t height, int32_t displayOption, int32_t reserved) = 0;
    virtual bool OpenMap(const char* mapName) = 0;
    virtual void CloseMap(const char* mapName) = 0;
    virtual void SwitchMap(const char* mapName) = 0;
    // 13..23: view and camera
    virtual void SetViewFocus(int32_t nodeID) = 0;
    virtual void ChangeViewRotationByAngle(int32_t pitch, int32_t yaw, int32_t timeMs) = 0;
    virtual void SetViewDistance(int32_t step) = 0;
    virtual void ChangeViewDistance(float target, int32_t reserved) = 0;
    virtual void SetViewDistanceModel(int32_t model) = 0;
    virtual int32_t PlayCameraAction(const char* track, int32_t durationMs, int32_t relative,
                                     const SLogicVectorBase place[4], int32_t reserved, int32_t blendMs,
                                     const char* mapName) = 0;
    virtual void MoveSceneNodeByCameraAction(const char* track, int32_t nodeID, int32_t durationMs, int32_t bind,
                                             int32_t reserved) = 0;
    virtual void StopCameraAction() = 0;
    virtual void ShakeCamera(const SShakeCameraDesc& shake) = 0;
    virtual void ShakeNode(int32_t nodeID, const SShakeNodeDesc& shake) = 0;
    virtual void StopShakeCamera() = 0;
    // 24..54: scene nodes, effects, navigation, picking
    virtual int32_t CreateAnimation(int32_t notify) = 0;
    virtual void SetSceneNodePos(int32_t nodeID, const SLogicVectorBase& pos) = 0;
    virtual void MoveSceneNode(int32_t nodeID, const SLogicVectorBase& target, int32_t timeMs) = 0;
    virtual void EnableUseInputSpeed(int32_t nodeID, int32_t flag) = 0;
    // desc: 36, 44, 40 or 24 bytes for kinds 0..3.
    virtual void MoveSceneNode(int32_t nodeID, int32_t kind, const void* desc) = 0;
    virtual void SetSceneNodeRotation(int32_t nodeID, const SLogicAngles& angles) = 0;
    virtual void RotateSceneNode(int32_t nodeID, const SLogicAngles& angles, int32_t timeMs) = 0;
    virtual void SetSceneNodeScale(int32_t nodeID, float scale) = 0;
    virtual void SetSceneNodeVisible(int32_t nodeID, int32_t visible, int32_t fade) = 0;
    // block: 12, 4, 4, 8, 4 or 8 bytes for kinds 2..7; kind 8, the hurt flash of a character,
    // takes 16: colour 0xAARRGGBB, time, rise and fall in ms.
    virtual void SetSceneNodeProperty(int32_t nodeID, int32_t kind, const void* block) = 0;
    virtual void SetSceneNodePickFlags(int32_t nodeID, uint32_t flags) = 0;
    virtual void SetAnimationRes(int32_t nodeID, const char* name) = 0;
    virtual void DestroySceneNode(int32_t nodeID) = 0;
    virtual void StopPlayEffect(int32_t effectID) = 0;
    virtual void PlaySceneNodeAction(const SSceneNodeActionDesc& desc) = 0;
    virtual void SetSceneNodeActionRotation(int32_t nodeID, const SLogicAngles& angles, int32_t time,
                                            int32_t modeBits) = 0;
    virtual void ChangeSceneNodeActionRotation(int32_t nodeID, const SLogicAngles& angles, int32_t time,
                                               int32_t option, int32_t modeBits) = 0;
    virtual void SetSceneNodeActionRate(int32_t nodeID, float rate, const char* action, int32_t option) = 0;
    virtual void StopSceneNodeAction(int32_t nodeID, const char* action, int32_t option) = 0;
    virtual int32_t PlayEffect(const SPlayEffectDesc& desc, SGameNotifyFun callback, uintptr_t user) = 0;
    virtual void StopAttachedEffect(int32_t nodeID, int32_t effectID, int32_t attachKind) = 0;
    virtual INavigation* LoadNavigation(const char* mapName) = 0;
    virtual void ReleaseNavigation(INavigation* navigation) = 0;
    virtual void PickScene(SPickResult* hit, const char* mapName, int32_t x, int32_t y, uint32_t mask, int32_t mode,
                           const SLogicVectorBase* reference, const SNodeHandle* candidates, int32_t count) = 0;
    virtual void WakeUpSceneNodeTrigger(int32_t nodeID, int32_t flag, const char* trigger, const char* value) = 0;
    virtual void SleepSceneNodeTrigger(int32_t nodeID, int32_t flag, const char* trigger, const char* value) = 0;
    // desc: 112, 80, 80, 148 bytes for kinds 1, 3, 5, 6; kind 7: name (64) and three words.
    virtual void SetTriggerProperty(int32_t nodeID, int32_t kind, const void* desc) = 0;
    virtual void SceneNodeAttach(int32_t nodeID, const char* name, const char* second) = 0;
    virtual void SceneNodeDetach(int32_t nodeID, const char* name) = 0;
    virtual void AttachSceneNodeTo(int32_t childID, int32_t parentID, const char* bone, int32_t mode,
                                   const char* second) = 0;
    virtual void DetachSceneNodeFrom(int32_t nodeID, int32_t otherID, int32_t destroy) = 0;
    // 55..72: camera, scene time, music, queries
    virtual void GetCameraAngles(int32_t kind, SLogicAngles* angles) = 0;
    virtual void SetCameraPosition(const SLogicVectorBase& pos, const char* name) = 0;
    virtual void SetCameraRotation(const SLogicAngles& angles, const char* name) = 0;
    virtual void MoveCameraTo(const SLogicVectorBase& pos, int32_t timeMs) = 0;
    virtual void RotCameraTo(const SLogicAngles& angles, int32_t timeMs) = 0;
    virtual void PauseSceneNode(int32_t nodeID, int32_t timeMs) = 0;
    virtual void GoOnSceneNode(int32_t nodeID, int32_t value) = 0;
    virtual void SeekSceneNode(int32_t nodeID, int32_t timeMs) = 0;
    virtual void PauseScene() = 0;
    virtual void SeekScene(int32_t timeMs) = 0;
    virtual void GoOnScene() = 0;
    virtual void PauseCamera() = 0;
    virtual void GoOnMoveCamera() = 0;
    virtual void SeekCamera(int32_t timeMs) = 0;
    virtual void StopMapMusic(int32_t fadeMs, int32_t option) = 0;
    virtual void PlayMapMusic(int32_t fadeMs, int32_t option) = 0;
    virtual SLogicVectorBase GetSceneNodeLogicPos(SNodeHandle node) = 0;
    virtual SLogicAngles GetSceneNodeLogicRotation(SNodeHandle node) = 0;
    // 73: engine-to-game notifications, game thread
    virtual void ProcessCallbacks() = 0;
    // 74..79: UI effects
    virtual int32_t PlayUiEffect(const SUiEffectDesc& desc, SGameNotifyFun callback, uintptr_t user) = 0;
    virtual void StopUiEffect(int32_t id) = 0;
    virtual void SetUiEffectPos(int32_t id, int32_t x, int32_t y) = 0;
    virtual void MoveUiEffect(int32_t id, int32_t dx, int32_t dy, int32_t timeMs, int32_t speed, int32_t word1,
                              int32_t word2) = 0;
    virtual void SetUiEffectScale(int32_t id, int32_t scale) = 0;
    virtual void SetHideUiEffect(int32_t id, int32_t flag) = 0;
    // 80..97
    virtual void EnableSceneFog(int32_t flag) = 0;
    virtual void SetTimeDeltaDilation(float scale) = 0;
    virtual void EnableAmbientEffect(int32_t value) = 0;
    virtual void EnableRender(int32_t flag) = 0;
    virtual void ResetSceneNodeCollision(int32_t nodeID, int32_t a, int32_t b) = 0;
    virtual void SetSceneNodeKinematics(int32_t nodeID, const float values[6]) = 0;
    virtual void SetSceneNodeKinematicsTimeK(int32_t nodeID, float factor) = 0;
    virtual void ForceNodePosition(int32_t nodeID, const SForceNodePositionDesc& desc) = 0;
    virtual void SeekControlAction(int32_t nodeID, const char* action, int32_t option1, int32_t option2,
                                   const SLogicVectorBase& vec, int32_t option3, int32_t option4,
                                   int32_t option5) = 0;
    virtual void PlayCallBackEffect(const SCallBackEffectDesc& desc) = 0;
    virtual void SetSceneNodeCollisionState(int32_t nodeID, const SNodeCollisionDesc& desc) = 0;
    virtual void SetSceneNodeMoveType(int32_t nodeID, const SNodeMoveTypeDesc& desc) = 0;
    virtual void StartNodeActionLooping(int32_t nodeID, const SNodeActionLoopingDesc& desc) = 0;
    virtual void EndNodeActionLooping(int32_t nodeID, const SNodeActionLoopingDesc& desc) = 0;
    virtual void EnableNodeEnvironmentEffect(int32_t nodeID, int32_t flag) = 0;
    virtual void SetCameraControlModel(int32_t model, int32_t blendMs, int32_t option, int32_t placement,
                                       int32_t option2) = 0;
    virtual void YawCamera(int32_t degrees, float speed) = 0;
    virtual void PitchCamera(int32_t value, float factor) = 0;
    // 98..112: image units
    virtual int32_t CreateImageUnit(const char* texture) = 0;
    virtual void SetImageUnitType(int32_t id, int32_t type) = 0;
    virtual void SetImageUnitPos(int32_t id, int32_t x, int32_t y, int32_t word1, int32_t word2) = 0;
    virtual void ChangeImageUnitPos(int32_t id, int32_t w0, int32_t w1, int32_t w2, int32_t w3, int32_t w4) = 0;
    virtual void SetImageUnitRot(int32_t id, int32_t angle) = 0;
    virtual void ChangeImageUnitRot(int32_t id, int32_t angle, int32_t timeMs) = 0;
    virtual void SetImageUnitAlpha(int32_t id, float alpha) = 0;
    virtual void ChangeImageUnitAlpha(int32_t id, float alpha, int32_t timeMs) = 0;
    virtual void DestoryImageUnit(int32_t id) = 0;
    virtual void SetImageUnitScale(int32_t id, float sx, float sy) = 0;
    virtual void ChangeImageUnitScale(int32_t id, float sx, float sy, int32_t timeMs) = 0;
    virtual void SetImageUnitPivot(int32_t id, int32_t pivot) = 0;
    virtual void SeekImageUnitImage(int32_t id, int32_t frame) = 0;
    virtual void PauseImageUnit(int32_t id, int32_t flag) = 0;
    virtual void SetImageUnitBaseCoordinate(int32_t x, int32_t y) = 0;
    // 113..132
    virtual void GetViewportSize(uint32_t* width, uint32_t* height) = 0;
    virtual void SetPostRenderFlag(int32_t value) = 0;
    virtual float GetScreenAngle(const SLogicVectorBase& a, const SLogicVectorBase& b) = 0;
    virtual void StartFuzzy() = 0;
    virtual void StopFuzzy() = 0;
    virtual void LoadMapCurve(const char* mapName, const char* track) = 0;
    virtual void UnLoadMapCurve(const char* mapName, const char* track) = 0;
    virtual void UseVolumeFogImmediately() = 0;
    virtual void SetScreenShotsPath(const char* path) = 0;
    virtual void ScreenShots() = 0;
    virtual void SeekActionByFrame(int32_t nodeID, const SSeekActionFrameDesc& desc) = 0;
    // kind 0 none, 1 target = SCameraFocusNode, 2 target = SLogicVectorBase
    virtual void SetCameraFocus(int32_t kind, const void* target, int32_t timeMs) = 0;
    virtual void SeekCameraFocusInterpolation(int32_t timeMs) = 0;
    virtual void DisableAmbientSound(int32_t value) = 0;
    virtual void SetAttachColorByName(int32_t nodeID, const char* name, const char* color) = 0;
    virtual void SetAttachColorByValue(int32_t nodeID, const char* name, uint32_t color) = 0;
    virtual void DisableAttachColor(int32_t nodeID, const char* name) = 0;
    virtual void SetBeatenEffectName(int32_t nodeID, const char* name) = 0;
    virtual void EnableSceneNodeActionLoop(int32_t nodeID, const char* action, int32_t flag) = 0;
    virtual void EnableViewFocusRotByCamera(int32_t value) = 0;
    // 133..160
    virtual int32_t Reserved133() = 0;
    virtual void ForceNodeRotation(int32_t nodeID, int32_t mode, const SLogicAngles& angles, int32_t time) = 0;
    // World position of a bone of a character node in logic units; false when there is none.
    virtual bool GetBonePos(SNodeHandle node, const char* bone, SLogicVectorBase* pos) = 0;
    virtual void EnableSceneNodeVisibleAlpha(int32_t nodeID, int32_t flag, float alpha) = 0;
    virtual void SetMouseControlSensitivity(float value) = 0;
    virtual void EnableSceneNodeSound(int32_t nodeID, int32_t flag) = 0;
    virtual void SetCallBackTriggerFrame(const char* motion, const char* action, int32_t hitIndex, int32_t timeB,
                                         int32_t timeA) = 0;
    virtual void PlayFacialAction(int32_t nodeID, const char* action, int32_t option1, float option2,
                                  int32_t option3) = 0;
    virtual void StopFacialAction(int32_t nodeID, const char* action) = 0;
    virtual void SetDefaultFaceAction(int32_t nodeID, const char* action) = 0;
    virtual void SetGraphicCallBackFun(SGraphicCallBackFun callback) = 0;
    virtual void EnableFullScreenDialogMode(int32_t flag) = 0;
    virtual int32_t GetRenderLevel() = 0;
    virtual int32_t Reserved146() = 0;
    virtual void StopCameraInterpolation() = 0;
    virtual void SetReservedFlag(int32_t value) = 0;
    virtual void SetSceneNodeLogicCollsion(int32_t nodeID, int32_t a, int32_t b) = 0;
    virtual void EnableSceneNodeSoundRollOff(int32_t nodeID, int32_t flag) = 0;
    virtual void SetSceneNodeSoundVolume(int32_t nodeID, float volume) = 0;
    virtual void SetNodeCallback(SNodeCallbackFun callback) = 0;
    virtual bool IsSceneNodeActionDone(SNodeHandle node, const char* action, int32_t flag) = 0;
    virtual void GetCameraRotation(SLogicAngles* angles) = 0;
    virtual void GetCameraLogicPos(SLogicVectorBase* pos) = 0;
    virtual int32_t IsRenderEnabled() = 0;
    virtual void SetSceneNodeCollisionFlag(int32_t nodeID, int32_t value) = 0;
    virtual void SetScreenLog(int32_t line, const char* text) = 0;
    virtual void ClearScreenLog() = 0;
    virtual void SetAmbientWeather(const char* mapName, const char* weather) = 0;
    // 161..192
    virtual void SetWeatherEffect(const char* mapName, const char* effect) = 0;
    virtual void SetLightingPower(float power) = 0;
    virtual float GetViewDistance() = 0;
    virtual void ChangeSceneNodeScale(int32_t nodeID, float scale, float time) = 0;
    virtual void SetCurrentViewDistance(float distance, int32_t reset) = 0;
    virtual void SetCameraFollowCurve(const char* track, const char* startKey, const char* endKey, float option) = 0;
    virtual void SetCurCameraFollowCurveLeftTime(float timeLeft) = 0;
    virtual void SetCameraCurveModelMaxOffsetAngle(int32_t a, int32_t b, int32_t c, int32_t d) = 0;
    virtual void PlayFreeControlCurve(const SFreeControlCurveDesc& desc) = 0;
    virtual void StopCurrentCurve() = 0;
    virtual void SetCurCurveRelative(int32_t flag, int32_t option, int32_t timeMs, const SLogicVectorBase place[4]) = 0;
    virtual void CacheFreeCotorlCurve() = 0;
    virtual void ChangeFreeModeCurveScale(float scale, int32_t timeMs) = 0;
    virtual void RestoreFreeControlCurve(int32_t timeMs) = 0;
    virtual void ClearFreeControlOffsetAngle(float degreesPerSecond) = 0;
    virtual void SetSceneNodeOffsetHeight(int32_t nodeID, int32_t height) = 0;
    virtual void SetPowerMode(int32_t mode) = 0;
    virtual void ClearAttackBillboard() = 0;
    virtual void ClearAllUiPlayOneceEffect() = 0;
    virtual void Reserved180() = 0;
    virtual void Reserved181() = 0;
    virtual void Reserved182() = 0;
    virtual int32_t GetMaxRenderLevel() = 0;
    virtual void EnableSavePowerRender(int32_t flag) = 0;
    virtual void ForceLoadResource(const char* path) = 0;
    virtual void Reserved186() = 0;
    virtual void DiscardCommands() = 0;
    virtual void Reserved188() = 0;
    virtual void UpdateClientViewport(uint32_t width, uint32_t height) = 0;
    virtual void EnableRenderNow(int32_t flag) = 0;
    virtual void HandleWindowTerm() = 0;
    virtual void EnableLowMemState(int32_t state) = 0;
    // 193: the engine's cut-scene flag, 1 while a movie plays.
    virtual void SetMovieMode(int32_t flag) = 0;

    // The commands written from BeginCommandGroup to the matching EndCommandGroup reach the engine
    // in one frame: what one step of the game asks for is not split by a frame drawn in between.
    // Groups nest; while one is open the game must not wait for the engine to carry its commands out.
    virtual void BeginCommandGroup() = 0;
    virtual void EndCommandGroup() = 0;

protected:
    ~IGraphic() = default;
};

// Holds one step of the game's commands together for as long as it lives.
class SGraphicCommandGroup {
public:
    explicit SGraphicCommandGroup(IGraphic* graphic) : m_pGraphic(graphic)
    {
        if (m_pGraphic) m_pGraphic->BeginCommandGroup();
    }
    ~SGraphicCommandGroup()
    {
        if (m_pGraphic) m_pGraphic->EndCommandGroup();
    }
    SGraphicCommandGroup(const SGraphicCommandGroup&) = delete;
    SGraphicCommandGroup& operator=(const SGraphicCommandGroup&) = delete;

private:
    IGraphic* m_pGraphic;
};

// The facade singleton: the first call stores the sink as the engine log and builds the facade on
// a copy of its table of parts (engine/graphic/graphic_parts.h), refusing a table that lacks one
// ("missing part: <name>" in the log); every call adds a reference, and the facade keeps the first
// call's table. Null when it cannot be created.
IGraphic* SCreateGraphic(SOutput* log, const SGraphicParts& parts);

// Launcher thread, before the facade exists: pre-compiles the shader set on a temporary adapter.
void SPreInitGraphicShaders(SOutput* log, int32_t option, SShaderProgressFun progress);
