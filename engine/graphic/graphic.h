// SGraphic: the one implementation of IGraphic (engine-internal header; the game includes igraphic.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/collision_epoch.h"
#include "engine/core/scene_batch.h"
#include "engine/graphic/file_loader.h"
#include "engine/graphic/graphic_callbacks.h"
#include "engine/graphic/graphic_hooks.h"
#include "engine/graphic/graphic_parts.h"
#include "engine/graphic/handle_table.h"
#include "engine/graphic/iadapter.h"
#include "engine/graphic/igraphic.h"
#include "engine/graphic/iui_renderer.h"
#include "engine/graphic/thread_param_data.h"
#include "system/thread.h"

class INavigation;
class IRenderInterface;
class ISceneServices;
class SCamera;
class SCameraAction;
class SFontCharacterTable;
class SGraphicObject;
class SMeshEdgeOutline;
class SOctreeSceneManager;
class SResourceCache;
class SSceneNode;
class SViewController;
class SViewport;
struct SQuaternion;
struct SVector3;

// One of the four map slots: the scene, navigation and map resource of an open map.
struct SMapSlot {
    SOctreeSceneManager* pScene = nullptr;
    INavigation* pNavigation = nullptr;
    SGraphicObject* pMap = nullptr;  // the map resource (class SMap), one reference
    int32_t nState = -1;             // -1: free
    // The camera track played before the map holds the scene's track (see SGraphic::GetSlotTrack).
    SCameraAction* pRunningTrack = nullptr;
};

// One projector of the pool; in use while its index is active.
struct SProjectEntry {
    SSceneNode* pProject = nullptr;  // one reference
    int32_t bValid = 0;
};

struct STimeDilation {
    float fElapsed;
    float fDuration;
    float fFactor;
};

class SGraphic final : public IGraphic {
public:
    enum {
        COMMAND_RING_SIZE = 4194304,
        COMMAND_RECORD_MAX = 131104,
        CALLBACK_RING_SIZE = 524288,
        CALLBACK_RECORD_MAX = 1152,
        FRAME_GAP_MS = 40,
        SAVE_POWER_FRAME_GAP_MS = 75,
        MAX_TIME_DILATIONS = 5,
        SCRIPT_TEXT_SIZE = 512,
        // EnableRender(0) waits at most this many 1 ms pauses for the render thread.
        RENDER_OFF_WAIT_MS = 5000,
        MAP_SLOTS = 4,
        PROJECTOR_POOL = 64,
        // Frames still drawn after the last change before unchanged ones are skipped.
        QUIET_FRAMES_DRAWN = 2,
        // A render thread whose last frame changed nothing sleeps this long unless the game wakes it.
        REST_FRAME_GAP_MS = 1000,
    };

    // The table is required and kept: the facade's parts reach each other through its copy.
    explicit SGraphic(const SGraphicParts& parts);
    ~SGraphic();
    SGraphic(const SGraphic&) = delete;
    SGraphic& operator=(const SGraphic&) = delete;

    // The singleton made by SCreateGraphic, or null.
    static SGraphic* Instance();

    int AddRef() override;
    int Release() override;
    int GetRef() const override;
    bool Init(const SGraphicInitParam& param) override;
    IUiRenderer* GetUiRenderer() override;
    void* Reserved5() override;
    IAudioSystem* GetAudioSystem() override;
    // Engine thread: the audio system when one was made, without a reference; never creates it.
    static IAudioSystem* GetExistingAudioSystem();
    void SetRenderQuality(int32_t level) override;
    void Update() override;
    void ResetDisplaySetting(uint32_t width, uint32_t height, int32_t displayOption, int32_t reserved) override;
    bool OpenMap(const char* mapName) override;
    void CloseMap(const char* mapName) override;
    void SwitchMap(const char* mapName) override;
    void SetViewFocus(int32_t nodeID) override;
    void ChangeViewRotationByAngle(int32_t pitch, int32_t yaw, int32_t timeMs) override;
    void SetViewDistance(int32_t step) override;
    void ChangeViewDistance(float target, int32_t reserved) override;
    void SetViewDistanceModel(int32_t model) override;
    int32_t PlayCameraAction(const char* track, int32_t durationMs, int32_t relative, const SLogicVectorBase place[4], int32_t reserved, int32_t blendMs, const char* mapName) override;
    void MoveSceneNodeByCameraAction(const char* track, int32_t nodeID, int32_t durationMs, int32_t bind, int32_t reserved) override;
    void StopCameraAction() override;
    void ShakeCamera(const SShakeCameraDesc& shake) override;
    void ShakeNode(int32_t nodeID, const SShakeNodeDesc& shake) override;
    void StopShakeCamera() override;
    int32_t CreateAnimation(int32_t notify) override;
    void SetSceneNodePos(int32_t nodeID, const SLogicVectorBase& pos) override;
    void MoveSceneNode(int32_t nodeID, const SLogicVectorBase& target, int32_t timeMs) override;
    void EnableUseInputSpeed(int32_t nodeID, int32_t flag) override;
    void MoveSceneNode(int32_t nodeID, int32_t kind, const void* desc) override;
    void SetSceneNodeRotation(int32_t nodeID, const SLogicAngles& angles) override;
    void RotateSceneNode(int32_t nodeID, const SLogicAngles& angles, int32_t timeMs) override;
    void SetSceneNodeScale(int32_t nodeID, float scale) override;
    void SetSceneNodeVisible(int32_t nodeID, int32_t visible, int32_t fade) override;
    void SetSceneNodeProperty(int32_t nodeID, int32_t kind, const void* block) override;
    void SetSceneNodePickFlags(int32_t nodeID, uint32_t flags) override;
    void SetAnimationRes(int32_t nodeID, const char* name) override;
    void DestroySceneNode(int32_t nodeID) override;
    void StopPlayEffect(int32_t effectID) override;
    void PlaySceneNodeAction(const SSceneNodeActionDesc& desc) override;
    void SetSceneNodeActionRotation(int32_t nodeID, const SLogicAngles& angles, int32_t time, int32_t modeBits) override;
    void ChangeSceneNodeActionRotation(int32_t nodeID, const SLogicAngles& angles, int32_t time, int32_t option, int32_t modeBits) override;
    void SetSceneNodeActionRate(int32_t nodeID, float rate, const char* action, int32_t option) override;
    void StopSceneNodeAction(int32_t nodeID, const char* action, int32_t option) override;
    int32_t PlayEffect(const SPlayEffectDesc& desc, SGameNotifyFun callback, uintptr_t user) override;
    void StopAttachedEffect(int32_t nodeID, int32_t effectID, int32_t attachKind) override;
    INavigation* LoadNavigation(const char* mapName) override;
    void ReleaseNavigation(INavigation* navigation) override;
    void PickScene(SPickResult* hit, const char* mapName, int32_t x, int32_t y, uint32_t mask, int32_t mode, const SLogicVectorBase* reference, const SNodeHandle* candidates, int32_t count) override;
    void WakeUpSceneNodeTrigger(int32_t nodeID, int32_t flag, const char* trigger, const char* value) override;
    void SleepSceneNodeTrigger(int32_t nodeID, int32_t flag, const char* trigger, const char* value) override;
    void SetTriggerProperty(int32_t nodeID, int32_t kind, const void* desc) override;
    void SceneNodeAttach(int32_t nodeID, const char* name, const char* second) override;
    void SceneNodeDetach(int32_t nodeID, const char* name) override;
    void AttachSceneNodeTo(int32_t childID, int32_t parentID, const char* bone, int32_t mode, const char* second) override;
    void DetachSceneNodeFrom(int32_t nodeID, int32_t otherID, int32_t destroy) override;
    void GetCameraAngles(int32_t kind, SLogicAngles* angles) override;
    void SetCameraPosition(const SLogicVectorBase& pos, const char* name) override;
    void SetCameraRotation(const SLogicAngles& angles, const char* name) override;
    void MoveCameraTo(const SLogicVectorBase& pos, int32_t timeMs) override;
    void RotCameraTo(const SLogicAngles& angles, int32_t timeMs) override;
    void PauseSceneNode(int32_t nodeID, int32_t timeMs) override;
    void GoOnSceneNode(int32_t nodeID, int32_t value) override;
    void SeekSceneNode(int32_t nodeID, int32_t timeMs) override;
    void PauseScene() override;
    void SeekScene(int32_t timeMs) override;
    void GoOnScene() override;
    void PauseCamera() override;
    void GoOnMoveCamera() override;
    void SeekCamera(int32_t timeMs) override;
    void StopMapMusic(int32_t fadeMs, int32_t option) override;
    void PlayMapMusic(int32_t fadeMs, int32_t option) override;
    SLogicVectorBase GetSceneNodeLogicPos(SNodeHandle node) override;
    SLogicAngles GetSceneNodeLogicRotation(SNodeHandle node) override;
    void ProcessCallbacks() override;
    int32_t PlayUiEffect(const SUiEffectDesc& desc, SGameNotifyFun callback, uintptr_t user) override;
    void StopUiEffect(int32_t id) override;
    void SetUiEffectPos(int32_t id, int32_t x, int32_t y) override;
    void MoveUiEffect(int32_t id, int32_t dx, int32_t dy, int32_t timeMs, int32_t speed, int32_t word1, int32_t word2) override;
    void SetUiEffectScale(int32_t id, int32_t scale) override;
    void SetHideUiEffect(int32_t id, int32_t flag) override;
    void EnableSceneFog(int32_t flag) override;
    void SetTimeDeltaDilation(float scale) override;
    void EnableAmbientEffect(int32_t value) override;
    void EnableRender(int32_t flag) override;
    void ResetSceneNodeCollision(int32_t nodeID, int32_t a, int32_t b) override;
    void SetSceneNodeKinematics(int32_t nodeID, const float values[6]) override;
    void SetSceneNodeKinematicsTimeK(int32_t nodeID, float factor) override;
    void ForceNodePosition(int32_t nodeID, const SForceNodePositionDesc& desc) override;
    void SeekControlAction(int32_t nodeID, const char* action, int32_t option1, int32_t option2, const SLogicVectorBase& vec, int32_t option3, int32_t option4, int32_t option5) override;
    void PlayCallBackEffect(const SCallBackEffectDesc& desc) override;
    void SetSceneNodeCollisionState(int32_t nodeID, const SNodeCollisionDesc& desc) override;
    void SetSceneNodeMoveType(int32_t nodeID, const SNodeMoveTypeDesc& desc) override;
    void StartNodeActionLooping(int32_t nodeID, const SNodeActionLoopingDesc& desc) override;
    void EndNodeActionLooping(int32_t nodeID, const SNodeActionLoopingDesc& desc) override;
    void EnableNodeEnvironmentEffect(int32_t nodeID, int32_t flag) override;
    void SetCameraControlModel(int32_t model, int32_t blendMs, int32_t option, int32_t placement, int32_t option2) override;
    void YawCamera(int32_t degrees, float speed) override;
    void PitchCamera(int32_t value, float factor) override;
    int32_t CreateImageUnit(const char* texture) override;
    void SetImageUnitType(int32_t id, int32_t type) override;
    void SetImageUnitPos(int32_t id, int32_t x, int32_t y, int32_t word1, int32_t word2) override;
    void ChangeImageUnitPos(int32_t id, int32_t w0, int32_t w1, int32_t w2, int32_t w3, int32_t w4) override;
    void SetImageUnitRot(int32_t id, int32_t angle) override;
    void ChangeImageUnitRot(int32_t id, int32_t angle, int32_t timeMs) override;
    void SetImageUnitAlpha(int32_t id, float alpha) override;
    void ChangeImageUnitAlpha(int32_t id, float alpha, int32_t timeMs) override;
    void DestoryImageUnit(int32_t id) override;
    void SetImageUnitScale(int32_t id, float sx, float sy) override;
    void ChangeImageUnitScale(int32_t id, float sx, float sy, int32_t timeMs) override;
    void SetImageUnitPivot(int32_t id, int32_t pivot) override;
    void SeekImageUnitImage(int32_t id, int32_t frame) override;
    void PauseImageUnit(int32_t id, int32_t flag) override;
    void SetImageUnitBaseCoordinate(int32_t x, int32_t y) override;
    void GetViewportSize(uint32_t* width, uint32_t* height) override;
    void SetPostRenderFlag(int32_t value) override;
    float GetScreenAngle(const SLogicVectorBase& a, const SLogicVectorBase& b) override;
    void StartFuzzy() override;
    void StopFuzzy() override;
    void LoadMapCurve(const char* mapName, const char* track) override;
    void UnLoadMapCurve(const char* mapName, const char* track) override;
    void UseVolumeFogImmediately() override;
    void SetScreenShotsPath(const char* path) override;
    void ScreenShots() override;
    void SeekActionByFrame(int32_t nodeID, const SSeekActionFrameDesc& desc) override;
    void SetCameraFocus(int32_t kind, const void* target, int32_t timeMs) override;
    void SeekCameraFocusInterpolation(int32_t timeMs) override;
    void DisableAmbientSound(int32_t value) override;
    void SetAttachColorByName(int32_t nodeID, const char* name, const char* color) override;
    void SetAttachColorByValue(int32_t nodeID, const char* name, uint32_t color) override;
    void DisableAttachColor(int32_t nodeID, const char* name) override;
    void SetBeatenEffectName(int32_t nodeID, const char* name) override;
    void EnableSceneNodeActionLoop(int32_t nodeID, const char* action, int32_t flag) override;
    void EnableViewFocusRotByCamera(int32_t value) override;
    int32_t Reserved133() override;
    void ForceNodeRotation(int32_t nodeID, int32_t mode, const SLogicAngles& angles, int32_t time) override;
    bool GetBonePos(SNodeHandle node, const char* bone, SLogicVectorBase* pos) override;
    void EnableSceneNodeVisibleAlpha(int32_t nodeID, int32_t flag, float alpha) override;
    void SetMouseControlSensitivity(float value) override;
    void EnableSceneNodeSound(int32_t nodeID, int32_t flag) override;
    void SetCallBackTriggerFrame(const char* motion, const char* action, int32_t hitIndex, int32_t timeB, int32_t timeA) override;
    void PlayFacialAction(int32_t nodeID, const char* action, int32_t option1, float option2, int32_t option3) override;
    void StopFacialAction(int32_t nodeID, const char* action) override;
    void SetDefaultFaceAction(int32_t nodeID, const char* action) override;
    void SetGraphicCallBackFun(SGraphicCallBackFun callback) override;
    void EnableFullScreenDialogMode(int32_t flag) override;
    int32_t GetRenderLevel() override;
    int32_t Reserved146() override;
    void StopCameraInterpolation() override;
    void SetReservedFlag(int32_t value) override;
    void SetSceneNodeLogicCollsion(int32_t nodeID, int32_t a, int32_t b) override;
    void EnableSceneNodeSoundRollOff(int32_t nodeID, int32_t flag) override;
    void SetSceneNodeSoundVolume(int32_t nodeID, float volume) override;
    void SetNodeCallback(SNodeCallbackFun callback) override;
    bool IsSceneNodeActionDone(SNodeHandle node, const char* action, int32_t flag) override;
    void GetCameraRotation(SLogicAngles* angles) override;
    void GetCameraLogicPos(SLogicVectorBase* pos) override;
    int32_t IsRenderEnabled() override;
    void SetSceneNodeCollisionFlag(int32_t nodeID, int32_t value) override;
    void SetScreenLog(int32_t line, const char* text) override;
    void ClearScreenLog() override;
    void SetAmbientWeather(const char* mapName, const char* weather) override;
    void SetWeatherEffect(const char* mapName, const char* effect) override;
    void SetLightingPower(float power) override;
    float GetViewDistance() override;
    void ChangeSceneNodeScale(int32_t nodeID, float scale, float time) override;
    void SetCurrentViewDistance(float distance, int32_t reset) override;
    void SetCameraFollowCurve(const char* track, const char* startKey, const char* endKey, float option) override;
    void SetCurCameraFollowCurveLeftTime(float timeLeft) override;
    void SetCameraCurveModelMaxOffsetAngle(int32_t a, int32_t b, int32_t c, int32_t d) override;
    void PlayFreeControlCurve(const SFreeControlCurveDesc& desc) override;
    void StopCurrentCurve() override;
    void SetCurCurveRelative(int32_t flag, int32_t option, int32_t timeMs, const SLogicVectorBase place[4]) override;
    void CacheFreeCotorlCurve() override;
    void ChangeFreeModeCurveScale(float scale, int32_t timeMs) override;
    void RestoreFreeControlCurve(int32_t timeMs) override;
    void ClearFreeControlOffsetAngle(float degreesPerSecond) override;
    void SetSceneNodeOffsetHeight(int32_t nodeID, int32_t height) override;
    void SetPowerMode(int32_t mode) override;
    void ClearAttackBillboard() override;
    void ClearAllUiPlayOneceEffect() override;
    void Reserved180() override;
    void Reserved181() override;
    void Reserved182() override;
    int32_t GetMaxRenderLevel() override;
    void EnableSavePowerRender(int32_t flag) override;
    void ForceLoadResource(const char* path) override;
    void Reserved186() override;
    void DiscardCommands() override;
    void BeginCommandGroup() override;
    void EndCommandGroup() override;
    void Reserved188() override;
    void UpdateClientViewport(uint32_t width, uint32_t height) override;
    void EnableRenderNow(int32_t flag) override;
    void HandleWindowTerm() override;
    void EnableLowMemState(int32_t state) override;
    void SetMovieMode(int32_t flag) override;
    // Render thread: the cut-scene flag in force.
    int32_t GetMovieMode() const { return m_nMovieMode; }
    // ---- Command transport (engine code; see thread rules) ----
    bool IsMultiThread() const { return m_nMultiThread != 0; }
    // Render thread: while set, an emitter drawing alone only hands its streams to the render
    // interface's shared dynamic buffers, to be drawn later from them (the UI's effects).
    bool IsDynamicBufferPass() const { return m_bDynamicBufferPass; }
    void SetDynamicBufferPass(bool on) { m_bDynamicBufferPass = on; }
    bool IsInitialised() const { return m_nInitialised != 0; }
    SThreadParamData& GetCommandRing() { return m_CommandRing; }
    SThreadParamData& GetCallbackRing() { return m_CallbackRing; }
    // Game thread: writes a command record (first field SCommandHeader) to the command ring.
    template <class R>
    int QueueCommand(const R& record, const char* desc, int blocking = 0)
    {
        static_assert(std::is_trivially_copyable<R>::value, "commands are flat copies");
        const int taken = m_CommandRing.Write(&record, static_cast<int>(sizeof(R)), blocking, desc);
        WakeRestingFrame();
        return taken;
    }
    // Any thread: the next engine frame is drawn and presented even when nothing in it changed (a
    // capture or a probe that wants a fresh frame).
    void RequestFrame()
    {
        m_nFrameWanted.store(1, std::memory_order_release);
        WakeRestingFrame();
    }
    // Any thread: the render thread rests (its last frame changed nothing and ran no command that
    // changes what is drawn).
    bool IsRestingFrame() const { return m_nResting.load() != 0; }
    // Any thread: a render thread resting after a frame that changed nothing runs its next frame now.
    void WakeRestingFrame()
    {
        if (!m_nResting.load()) return;
        if (SThread* t = m_pFrameThread.load(std::memory_order_acquire)) t->Wake();
    }
    // Engine thread: a command just run changed nothing the next frame draws (the UI's geometry
    // shows only through its rebuild), so it alone does not make the frame draw again.
    void CountInertCommand() { ++m_nInertCommands; }
    // Any thread: frames that drew nothing as nothing had changed.
    uint64_t GetUnchangedFrames() const { return m_nUnchangedFrames.load(std::memory_order_acquire); }
    // Any thread: frames drawn for what the game did (its commands, a wanted frame, loads), not
    // only for what plays by itself; the game is busy while these come.
    uint64_t GetPromptedFrames() const { return m_nPromptedFrames.load(std::memory_order_acquire); }
    // Where the game and the engine stand now: the commands queued and the frames finished.
    struct SLoadMark {
        uint64_t nCommands = 0;
        uint64_t nFrames = 0;
    };
    // Any thread.
    SLoadMark GetLoadMark() const;
    // Any thread: whether the current scene still loads, as the last finished frame left it: its
    // map loading, loads queued on the loader or not yet completed, a load the frame started or
    // completed (the scene asks for what it draws as it draws it). With since: also while no
    // whole frame ran after the mark, or commands queued before it had not run when the frame
    // began. what: the first of these.
    bool IsSceneLoading(std::string* what = nullptr, const SLoadMark* since = nullptr) const;
    // Any thread: whether the engine has carried out what the game asked until the mark: the
    // commands queued by then have run and a frame that began after them finished (on one
    // thread at once: the game runs them itself). A busy machine's render thread can run seconds
    // behind the game thread.
    bool HasCaughtUp(const SLoadMark& since) const;
    // Any thread: the node whose first showing the last finished frame still waited for, when that
    // is what it left loading (-1 otherwise).
    int32_t GetStartingNodeId() const;
    // Any thread: whether the main camera moved in the last finished frame (a blend, a follow
    // camera easing to its place, a track).
    bool IsCameraMoving() const;
    // The last frame drew a node fading in or out (its name in *what).
    bool IsNodeFading(std::string* what) const;
    // Render thread: writes a notification record to the callback ring.
    template <class R>
    int PostCallback(const R& record, const char* desc)
    {
        static_assert(std::is_trivially_copyable<R>::value, "callbacks are flat copies");
        return m_CallbackRing.Write(&record, static_cast<int>(sizeof(R)), 0, desc);
    }
    // Render thread: runs every queued command (end of the engine frame).
    void ExecuteCommands();
    // Game thread: runs every notification record.
    void ExecuteCallbacks();

    // ---- Services for engine code (render thread, or inline in single-threaded mode) ----
    void ExecScript(const char* text);
    // False when five dilations are queued already.
    bool AddTimeDilation(float duration, float factor);
    float GetWorldScale() const { return m_fWorldScale; }
    // Live particles and updated effects of this frame (reset every frame).
    void AddParticleCount(uint32_t n) { m_nParticleCount += n; }
    uint32_t GetParticleCount() const { return m_nParticleCount; }
    void AddEffectCount() { ++m_nEffectCount; }
    uint32_t GetEffectCount() const { return m_nEffectCount; }
    SSceneNode* FindSceneNode(int32_t nodeID) const;
    void NotifyCreatedNodes();
    // Reports the display size to the UI renderer on the game thread ("Init",
    // "_ResetDisplaySetting", "UpdateClientViewport").
    void NotifyDisplaySize(uint32_t width, uint32_t height, const char* desc);
    // The UI renderer's display-size callback, set by the UI renderer.
    void SetUiDisplaySizeCallback(SUiDisplaySizeFun callback) { m_pfnUiDisplaySize = callback; }

    // ---- Notifications to the game (engine thread; see graphic_callbacks.h) ----
    // Kinds A, D and F wait in the posted lists without a render thread; the other kinds run at
    // once there.
    void PostAnimEndCallback(const SAnimEndCallback& c, const char* desc);
    void PostClientCallback(const SClientCallback& c, const char* desc);
    void PostUiNotifyCallback(const SUiNotifyCallback& c, const char* desc);
    void PostTriggerCallback(const STriggerCallback& c, const char* desc);
    void PostLogicNotifyCallback(const SLogicNotifyCallback& c, const char* desc);
    void PostClientNotifyCallback(const SClientNotifyCallback& c, const char* desc);
    void PostSkillKeyCallback(const SSkillKeyCallback& c, const char* desc);
    void PostDamageCallback(const SDamageCallback& c, const char* desc);
    // The map resource's asynchronous load is complete: graphic callback (1, 0, 0).
    void PostFileOverlapAsynComplete();
    // Single-threaded mode, after the frame: trigger list, then animation ends, then client
    // notifications, each oldest first.
    void RunPostedCallbacks();
    size_t GetPostedCallbackCount() const
    {
        return m_PostedTriggers.size() + m_PostedAnimEnds.size() + m_PostedClientNotifies.size();
    }
    // Game thread: a damage description the game wants shown goes back to the render thread.
    void SendDamageToNode(int32_t nodeID, const SDamageDescription& desc);
    void DoShowDamage(int32_t nodeID, const SDamageDescription& desc);

    // ---- Projector pool (engine thread) ----
    // A free projector's index, or -1.
    int32_t AllocProject();
    void AddActiveProject(int32_t index);
    void RemoveActiveProject(int32_t index);
    // The projector at an index (null outside the pool).
    SSceneNode* GetProject(int32_t index) const;
    size_t GetProjectCount() const { return m_Projects.size(); }
    const std::vector<int32_t>& GetActiveProjects() const { return m_ActiveProjects; }

    // ---- Engine parts above the facade (graphic_hooks.h) ----
    IUiEffectPlayer* GetUiEffectPlayer() const { return m_pUiEffects; }
    IImageUnits* GetImageUnits() const { return m_pImageUnits; }
    IPostRenderProcessor* GetPostRender() const { return m_pPostRender; }
    // The one outline object (made with the engine parts); null before Init.
    SMeshEdgeOutline* GetOutline() const { return m_pOutline; }
    int32_t IsFuzzyOn() const { return m_nFuzzy; }
    int32_t GetAmbientEffect() const { return m_nAmbientEffect; }
    int32_t GetPostRenderFlag() const { return m_nPostRenderFlag; }
    int32_t GetScreenShotRequest() const { return m_nScreenShotRequest; }
    const std::string& GetScreenShotPath() const { return m_strScreenShotPath; }
    // The main viewport's render flags (bit 0x00010000: scene fog).
    uint32_t GetRenderFlags() const;
    // Workers of the effect operations (render thread, or inline).
    int32_t DoPlayEffect(int32_t id, const SPlayEffectDesc& desc, SGameNotifyFun callback, uintptr_t user);
    int32_t DoPlayUiEffect(int32_t id, const SUiEffectDesc& desc, SGameNotifyFun callback, uintptr_t user);
    void DoSetFuzzy(int32_t on);
    // ClearAttackBillboard: the UI renderer drops its interactive textures.
    void ClearInteractiveTextures();
    void DoUpdateClientViewport(uint32_t width, uint32_t height);
    void DoSetPowerMode(int32_t mode);

    // ---- Views, maps and coordinates (engine thread) ----
    SViewport* GetMainViewport() const { return m_pMainViewport; }
    SViewport* GetPostViewport() const { return m_pPostViewport; }
    SCamera* GetMainCamera() const;
    // The camera of the 3D pass: the secondary viewport's, else the main one's; null before Init.
    SCamera* GetPassCamera() const;
    SViewport* GetPassViewport() const;
    SViewController* GetViewController() const { return m_pViewController; }
    SMapSlot& GetMapSlot(int32_t index) { return m_MapSlots[index]; }
    SMapSlot& GetCurrentMapSlot() { return m_MapSlots[m_nCurrentSlot]; }
    int32_t GetCurrentSlotIndex() const { return m_nCurrentSlot; }
    int32_t GetPendingSwitch() const { return m_nPendingSwitch; }
    // The current slot holds a map resource that is loaded.
    bool IsCurrentMapLoaded() const;
    INavigation* GetCurrentNavigation() const { return m_MapSlots[m_nCurrentSlot].pNavigation; }
    // Logic to engine through the current navigation; without one the position is copied.
    SVector3 LogicToEnginePos(const SVector3& logic) const;
    // The same, false (output untouched) without navigation.
    bool LogicToEnginePosIfMap(const SVector3& logic, SVector3* engine) const;
    SVector3 LogicToEnginePosOrZero(const SLogicVectorBase& logic) const;
    bool EngineToLogicPos(const SVector3& engine, SVector3* logic) const;
    SVector3 EngineToLogicPosOrZero(const SVector3& engine) const;
    // The height component becomes the current navigation's base height; nothing without one.
    void SetToMapBaseHeight(SVector3* logic) const;
    int TestCameraPoint(const SVector3&) const { return 0; }
    // The world's collision along the segment (engine units): the current map's navigation
    // objects. 1 with the nearest hit point, 0 when nothing is hit or no map has collision.
    int LineCheck(const SVector3& from, const SVector3& to, SVector3* hit) const;
    // Read before a line check: a later check of the same points under an equal stamp answers
    // the same, so a caller that asks one line at every frame may keep its answer.
    SLineCheckStamp GetLineCheckStamp() const;
    void SetViewControllerPosition(const SVector3& position);
    void SetViewControllerRotation(const SQuaternion& rotation, int32_t flag);
    SCameraAction* FindMapCameraAction(const char* mapName, const char* trackName);
    // A slot's running camera track: held by its map once the map has filled the slot's scene,
    // else by the slot itself.
    static SCameraAction* GetSlotTrack(const SMapSlot& slot);
    static void SetSlotTrack(SMapSlot& slot, SCameraAction* track);
    // True when the slot's own track runs from the facade's frame (no map steps it).
    static bool IsSlotTrackOwn(const SMapSlot& slot);
    // The slot whose map resource has that resource-cache key, or null.
    SMapSlot* FindMapSlotByKey(uint32_t key);
    SSceneNode* GetFocusNode() const { return m_pFocusNode; }
    void SetFocusNode(SSceneNode* node) { m_pFocusNode = node; }
    // A node that goes stops being the camera's focus.
    void DropFocusOf(const SSceneNode* node);
    void SetRefocusPending(bool on) { m_nRefocusPending = on ? 1 : 0; }
    // Set by PauseCamera, cleared by GoOnMoveCamera: camera tracks hold still.
    void SetCameraPaused(bool on) { m_nCameraPaused = on ? 1 : 0; }
    bool IsCameraPaused() const { return m_nCameraPaused != 0; }
    float GetLightingPower() const { return m_fLightingPower; }
    // A scene node's client notification (1, user, null, 1) on the game thread.
    void NotifyClient(void (*callback)(int32_t, uintptr_t, const void*, int32_t), uintptr_t user);
    bool IsRefocusPending() const { return m_nRefocusPending != 0; }
    // Registers a node under its id (the registry holds one reference); its handle, 0 when refused.
    SNodeHandle RegisterSceneNode(SSceneNode* node);
    const std::map<int32_t, SSceneNode*>& GetSceneNodes() const { return m_Nodes; }
    // The registry only (not the fading nodes).
    SSceneNode* FindRegisteredNode(int32_t nodeID) const;
    SNodeHandle GetNodeHandle(int32_t nodeID) const;
    void UnregisterSceneNode(int32_t nodeID);
    // A created node's notification: remembered for NotifyCreatedNodes, or a callback record.
    void PostNodeCreated(int32_t nodeID, const char* desc);
    void DoCreateAnimation(int32_t nodeID, int32_t notify);
    void DoDestroySceneNode(int32_t nodeID);
    void DoRotateSceneNode(int32_t nodeID, const SLogicAngles& angles, int32_t timeMs);
    void FinishRemovedNodes(float sceneTime);
    // Advances the map's track, the scene, the 3D camera and the view in steps of at most 1 s.
    void DoSeekScene(float seconds);
    size_t GetFadingNodeCount() const { return m_FadingNodes.size(); }
    // Logic angles (65535 units a turn) to radians (x pitch + pi/2, y yaw, z -roll) and back.
    static SVector3 FromLogicAngles(const SLogicAngles& angles);
    static SLogicAngles ToLogicAngles(float yaw, float pitch, float roll);
    void ResetPostViewport();
    // Workers shared by several operations.
    void DoSetViewFocus(int32_t nodeID);
    void ApplyPendingMapSwitch();
    void DetachNodesFromMap();
    void AttachNodesToMap(SMapSlot& slot);
    void SetCurrentSlot(int32_t index) { m_nCurrentSlot = index; }
    void SetPendingSwitch(int32_t index) { m_nPendingSwitch = index; }
    SMutex& GetFacadeMutex() { return m_Mutex; }
    void UpdateView(float sceneTime);

    // ---- State (tests and engine code) ----
    // The table Init started with (every entry null before).
    const SGraphicParts& GetParts() const { return m_Parts; }
    const SSceneBatches& GetSceneBatches() const { return m_SceneBatches; }
    // The active render-quality row of the table's quality level (the defaults without one).
    const SEngineCapability& CurrentCapability() const;
    IAdapter* GetAdapter() const { return m_pAdapter; }
    SFileAsynLoader* GetLoader() const { return m_pLoader; }
    SResourceCache* GetResourceCache() const { return m_pResourceCache; }
    const SFontCharacterTable* GetFontCharacters() const { return m_pFontCharacters; }
    SMapCurveTable& GetMapCurves() { return m_MapCurves; }
    // Engine thread: PostLoad on every map camera track once the loader thread has read them.
    void PostLoadMapCurves() { m_MapCurves.PostLoadAll(); }
    int32_t& GetLoaderThrottle() { return m_nLoaderThrottle; }
    uint32_t GetFrameCount() const { return m_nFrameCount; }
    float GetFrameTime() const { return m_fFrameTime; }
    float GetTimeScale() const { return m_fTimeScale; }
    float GetScaledTime() const { return m_fScaledTime; }
    float GetSceneTime() const { return m_fSceneTime; }
    float GetEngineTime() const { return m_fEngineTime; }
    float GetCycleTime() const { return m_fCycleTime; }
    float GetBaseTimeScale() const { return m_fBaseTimeScale; }
    float GetFrameRate() const { return m_fFrameRate; }
    size_t GetTimeDilationCount() const { return m_TimeDilations.size(); }
    int32_t GetPowerMode() const { return m_nPowerMode.load(std::memory_order_acquire); }
    bool IsRenderingOff() const { return m_nRenderOff.load(std::memory_order_acquire) != 0; }
    bool IsAmbientSoundDisabled() const { return m_nAmbientSound != 0; }
    bool IsWindowTerminated() const { return m_nWindowTerminated != 0; }
    bool IsScenePaused() const { return m_nScenePaused.load(std::memory_order_acquire) != 0; }
    const SRenderTargetDesc& GetViewportDesc() const { return m_ViewportDesc; }

private:
    void Clear();
    bool InitEngine(const SGraphicInitParam& param);
    bool CreateResourceServices();
    bool CreateRings();
    bool CreateViews();
    void UpdateFrame(uint32_t now);
    void Render(float sceneTime);
    bool CanDraw() const;
    // Longest wait of a resting render thread: the rest gap, or sooner the sound's next due work.
    uint32_t RestFrameGap() const;
    void Shutdown();
    // Init: the engine's parts reach the started facade's table from here on (SStartedGraphicParts).
    void PublishParts();
    void ForgetParts();
    void CreateEngineParts();
    void DestroyEngineParts();
    // Post-render targets for the secondary viewport's size (none while nothing is drawn).
    void RemakePostTargets();
    // Main viewport, its camera and the UI effect player to a new size.
    void SizeMainViewport(uint32_t width, uint32_t height);

public:
    // Workers of the queued operations (render thread, or inline in single-threaded mode).
    void DoSetRenderQuality(int32_t level);
    bool DoResetDisplaySetting(uint32_t width, uint32_t height, int32_t displayOption);
    void DoEnableRender(int32_t flag);
    void DoEnableSavePowerRender(int32_t flag);
    void DoEnableLowMemState(int32_t state);
    void DoSetMovieMode(int32_t flag) { m_nMovieMode = flag != 0 ? 1 : 0; }
    void DoHandleWindowTerm();
    void DoSetTimeDeltaDilation(float scale);
    void DoSetGraphicCallBackFun(SGraphicCallBackFun callback) { m_pfnGraphicCallBack = callback; }
    void DoEnableSceneFog(int32_t flag);
    void DoEnableAmbientEffect(int32_t value) { m_nAmbientEffect = value; }
    void DoDisableAmbientSound(int32_t value) { m_nAmbientSound = value; }
    void DoSetScreenShotsPath(const char* path);
    void DoScreenShots() { m_nScreenShotRequest = 1; }

    // Game callbacks, read by the callback executors on the game thread.
    SGraphicCallBackFun GetGraphicCallBack() const { return m_pfnGraphicCallBack; }
    SNodeCallbackFun GetNodeCallback() const { return m_pfnNodeCallback.load(std::memory_order_acquire); }
    SGraphicScriptFun GetScriptCallback() const { return m_pfnScript; }
    SUiDisplaySizeFun GetUiDisplaySizeCallback() const { return m_pfnUiDisplaySize; }

private:
    // References are taken and given back from the main and render threads.
    std::atomic<int32_t> m_nRef;
    IAdapter* m_pAdapter;
    SFileAsynLoader* m_pLoader;
    SResourceCache* m_pResourceCache;
    SFontCharacterTable* m_pFontCharacters;
    SMapCurveTable m_MapCurves;
    float m_fWorldScale;
    uint32_t m_nFrameCount;
    int32_t m_nDisplayOption;
    float m_fEngineTime;
    float m_fCycleTime;
    float m_fTimeSinceEnable;
    float m_fBaseTimeScale;
    std::vector<STimeDilation> m_TimeDilations;
    float m_fTimeScale;
    float m_fScaledTime;
    float m_fFrameTime;
    float m_fSceneTime;
    SRenderTargetDesc m_ViewportDesc;
    uint32_t m_nParticleCount;
    uint32_t m_nEffectCount;
    std::map<int32_t, SSceneNode*> m_Nodes;
    SHandleTable<SSceneNode> m_NodeHandles;
    std::deque<uint32_t> m_FrameStamps;
    uint32_t m_nLastFrameTime;
    std::atomic<int32_t> m_nScenePaused;
    SThreadParamData m_CallbackRing;
    SThreadParamData m_CommandRing;
    // What the last finished frame left loading ("" nothing), and the commands run before it began.
    struct SSceneLoadState {
        uint64_t nFrames = 0;
        uint64_t nCommandsRead = 0;
        std::string strLoading;
        int32_t nStartingNode = -1;  // the node whose first showing strLoading names (-1 none)
        bool bCameraMoving = false;
        std::string strFading;  // a drawn node fading in or out ("" none)
    };
    // Engine thread: whether this frame may differ from the last one drawn. With a render thread
    // everything the game changes comes as a command; the rest moves by itself (a camera on its
    // way, loads, fades, a map's scene, the UI's and the overlays' animations).
    bool FrameChanged(uint64_t commandsRead);
    std::atomic<int32_t> m_nFrameWanted{1};
    // The render thread, and whether its last frame changed nothing and ran no changing command: it
    // then waits for the game (a command, a wanted frame) or the rest gap instead of the frame gap.
    std::atomic<SThread*> m_pFrameThread{nullptr};
    std::atomic<int32_t> m_nResting{0};
    std::atomic<uint64_t> m_nUnchangedFrames{0};
    std::atomic<uint64_t> m_nPromptedFrames{0};
    uint64_t m_nDrawnCommands = ~uint64_t(0);
    uint64_t m_nInertCommands = 0;
    uint32_t m_nDrawnLoaderActivity = 0;
    SVector3 m_DrawnCameraPosition{0, 0, 0};
    SVector3 m_DrawnCameraDirection{0, 0, 0};
    SVector3 m_DrawnCameraUp{0, 0, 0};
    // Frames since the last change; a few more are drawn after one (loads the draw started).
    uint32_t m_nQuietFrames = 0;
    // Engine thread: where the main camera stood after the last frame.
    SVector3 m_LastCameraPosition{0, 0, 0};
    SVector3 m_LastCameraDirection{0, 0, 0};
    mutable std::mutex m_LoadStateMutex;
    SSceneLoadState m_LoadState;
    // Engine thread: publishes what the frame that just ended left loading.
    void PublishLoadState(uint64_t commandsReadBefore, uint32_t loaderActivityBefore);
    // Engine thread: a node the last frame drew that is still starting, or null.
    const SSceneNode* FindStartingNode();
    const SSceneNode* FindFadingNode();
    int32_t m_nMultiThread;
    bool m_bDynamicBufferPass = false;
    int32_t m_nInitialised;
    std::atomic<int32_t> m_nRenderOff;
    std::atomic<int32_t> m_nRenderRequested;
    int32_t m_nResumePending;
    SGraphicCallBackFun m_pfnGraphicCallBack;
    std::atomic<SNodeCallbackFun> m_pfnNodeCallback;
    SGraphicScriptFun m_pfnScript;
    SUiDisplaySizeFun m_pfnUiDisplaySize;
    std::vector<int32_t> m_CreatedNodeIDs;
    float m_fFrameRate;
    SMutex m_Mutex;
    // The render thread moves the main camera in UpdateView while the logic asks where it is.
    std::mutex m_CameraMutex;
    std::atomic<int32_t> m_nPowerMode;
    std::atomic<int32_t> m_nWindowClosing;
    int32_t m_nWindowTerminated;
    uint32_t m_nScreenWidth;
    uint32_t m_nScreenHeight;
    uint32_t m_nPostWidth;
    uint32_t m_nPostHeight;
    int32_t m_nLowPixelDensity;
    int32_t m_nLoaderThrottle;
    int32_t m_nTerrainThrottle;
    int32_t m_nLowMemState;
    int32_t m_nCardLoaded;  // the quality links hold this start's card adjustments
    // Written by the render thread (queued quality change), read by the main thread.
    std::atomic<int32_t> m_nRenderLevel;
    uint32_t m_nRenderFlags;
    int32_t m_nAmbientEffect;
    int32_t m_nAmbientSound;
    int32_t m_nPostRenderFlag;
    int32_t m_nReservedFlag;
    int32_t m_nMovieMode;
    int32_t m_nScreenShotRequest;
    std::string m_strScreenShotPath;
    SViewport* m_pMainViewport;
    SViewport* m_pPostViewport;
    SViewController* m_pViewController;
    SMapSlot m_MapSlots[MAP_SLOTS];
    int32_t m_nCurrentSlot;
    int32_t m_nPendingSwitch;
    std::map<int32_t, SSceneNode*> m_FadingNodes;
    std::map<int32_t, SNodeHandle> m_HandleOfNode;
    SSceneNode* m_pFocusNode;
    int32_t m_nRefocusPending;
    int32_t m_nCameraPaused;
    ISceneServices* m_pSceneServices;
    std::list<STriggerCallback> m_PostedTriggers;
    std::list<SAnimEndCallback> m_PostedAnimEnds;
    std::list<SClientNotifyCallback> m_PostedClientNotifies;
    std::vector<SProjectEntry> m_Projects;
    std::vector<int32_t> m_ActiveProjects;
    IUiEffectPlayer* m_pUiEffects;
    IImageUnits* m_pImageUnits;
    IPostRenderProcessor* m_pPostRender;
    SMeshEdgeOutline* m_pOutline = nullptr;
    int32_t m_nFuzzy;
    // Multiplied into light colours and the ambient colour of characters; SetLightingPower leaves it.
    float m_fLightingPower = 1.0f;
    SGraphicParts m_Parts;
    // The log SCreateGraphic installed for this facade, taken down with it.
    SOutput* m_pCreatorLog = nullptr;
    friend IGraphic* SCreateGraphic(SOutput* log, const SGraphicParts& parts);
    // Filled by the table's scene-batch creator; each scene of a map slot draws them.
    SSceneBatches m_SceneBatches;
};

// A bounded wait for the current scene to finish loading (SGraphic::IsSceneLoading), polled from
// the game thread; the bound runs on the engine's millisecond clock from the first poll.
class SSceneLoadWait {
public:
    enum State { LOADING, DONE, TIMED_OUT };
    // cameraAtRest: done only once the main camera also stopped moving and no drawn node fades.
    explicit SSceneLoadWait(uint32_t boundMs, bool cameraAtRest = false)
        : m_nBoundMs(boundMs), m_bCameraAtRest(cameraAtRest)
    {
    }
    // The first poll starts the clock and takes the mark of the commands queued until then.
    State Poll(const SGraphic& graphic);
    // Starts over: the next poll starts the clock again.
    void Reset();
    // Once timed out: "still loading after N ms without a load ending: WHAT" (the bound counts
    // from the loader's last step, or from the start of a node on its way other than the last one:
    // a fight's blows that each start an effect keep a slow machine's frames from settling, and
    // are going on, not stuck).
    const std::string& Failure() const { return m_strFailure; }
    // What the last poll that answered LOADING waited for ("" before one).
    const std::string& Waiting() const { return m_strWaiting; }
    uint32_t BoundMs() const { return m_nBoundMs; }

private:
    uint32_t m_nBoundMs;
    bool m_bCameraAtRest;
    uint32_t m_nStart = 0;
    uint32_t m_nActivity = 0;
    SGraphic::SLoadMark m_Mark;
    int32_t m_nStartingNode = -1;
    bool m_bStarted = false;
    State m_State = LOADING;
    std::string m_strFailure;
    std::string m_strWaiting;
};

// The scene services the facade installs for scene code (graphic_view.cpp).
ISceneServices* SCreateGraphicSceneServices(SGraphic* graphic);
void SDestroySceneServices(ISceneServices* services);
