// What the facade asks of the engine parts that sit above it: the effect node and the UI effect
// player and image units (engine/effect), the animated character (engine/skeletal), the
// post-render processor and the quality table (engine/world); the UI renderer's frame has its own
// hooks (iui_renderer.h). The facade's Init keeps every piece from its table (graphic_parts.h);
// reaching the effect or character piece before that is a wiring fault that stops the client
// naming it. The map resource needs no hook: the facade creates it by class name ("SMap") and
// drives it through SGraphicObject.
#pragma once

#include <cstdint>

#include "engine/core/math.h"
#include "engine/core/scene_node.h"
#include "engine/graphic/engine_capability.h"
#include "engine/graphic/igraphic.h"

class IAdapter;
class IRenderInterface;
class SViewport;
struct SSceneBatches;

// ---- Effects (class SEffect) ----------------------------------------------------------------------

// A world effect's placement as PlayEffect works it out, in engine units.
struct SEffectPlacement {
    int32_t nType = 1;               // 1 free, 2 attached
    int32_t nTargetMode = 1;         // 1 aim at a point, 2 aim at a node
    int32_t nTargetNode = -1;
    float TargetBox[6] = {0, 0, 0, 0, 0, 0};  // minimum and maximum of x, y, z
    int32_t nOption = 0;             // description word 30
    float fSize = 0.0f;
    // Attached (type 2).
    int32_t nFollowedNode = -1;
    int32_t nBones[2] = {-1, -1};
    int32_t nFollowMode = 0;
    SVector3 Offset;
    int32_t bIdentityRotation = 0;
    int32_t bHasScale = 0;           // the attach node is a character: its scale goes to the effect
    float fScale = 1.0f;
    // Free (type 1).
    int32_t bMissile = 0;
    int32_t nMissileTarget = -1;
    SVector3 MissileTargetPos;
    int32_t bMissileHasTarget = 0;
    int32_t nMissileOption = 0;
    SVector3 FlightStart;
};

// A UI effect's placement as PlayUiEffect works it out, in the UI effect player's plane.
struct SUiEffectPlacement {
    int32_t nType = 6;               // 6 placed, 7 flying
    int32_t bUpperLayer = 0;
    uint32_t nPickFlags = 0;
    SVector3 Start;
    SVector3 Destination;
    SVector3 StartDirection;
    int32_t bMoving = 0;
    int32_t nMoveWords[3] = {0, 0, 0};  // description words 28, 29 and 25
    float fSize = 0.0f;
    float fScale = 1.0f;
    float fRotationDegrees = 0.0f;
    SGameNotifyFun pfnCallback = nullptr;
    uintptr_t nUser = 0;
};

// The facade's side of SEffect.
class IEffectFacade {
public:
    // Links the effect resource of that name (loaded at once).
    virtual void SetEffectRes(SSceneNode* effect, const char* name) = 0;
    virtual void SetLoop(SSceneNode* effect, int32_t loop) = 0;
    // Whether the player asked for a loop (the effect's loop word), whatever its resource does.
    virtual bool HasLoopWord(SSceneNode* effect) = 0;
    // Stores the placement and restarts the effect.
    virtual void Place(SSceneNode* effect, const SEffectPlacement& placement) = 0;
    virtual void PlaceUi(SSceneNode* effect, const SUiEffectPlacement& placement) = 0;
    // Stops spawning and fades the effect out.
    virtual void Stop(SSceneNode* effect) = 0;
    // The effect's fade-out time in seconds.
    virtual float GetFadeValue(SSceneNode* effect) = 0;
    // The effect's own scale, kept within its limits.
    virtual void SetScale(SSceneNode* effect, float scale) = 0;
    virtual void ScaleTo(SSceneNode* effect, float target, float seconds) = 0;
    // A UI effect's move by offset (player plane) over seconds with a speed and a size factor.
    virtual void MoveUi(SSceneNode* effect, const SVector3& offset, float seconds, float speed, float sizeFactor,
                        int32_t word1, int32_t word2) = 0;
    // ForceLoadResource of an effect resource: its emitters' textures get their GPU copies.
    virtual void ForceLoadTextures(SGraphicObject* effectResource) = 0;
    // 1 for the effects the sky places: their emitters collect into the first emitter batch list.
    virtual void SetSkyFlag(SSceneNode* effect, uint32_t flag) = 0;

protected:
    ~IEffectFacade() = default;
};

// The engine's one UI effect player (SUiEffectMgr). Without one, UI effects are not made.
// One effect the UI renderer hands to the player: a screen point, a depth and an effect id.
struct SUiEffectItem {
    int32_t x;
    int32_t y;
    float z;
    uint32_t nEffectID;
};
static_assert(sizeof(SUiEffectItem) == 16, "UI effect item is 16 bytes");

class IUiEffectPlayer {
public:
    virtual ~IUiEffectPlayer() = default;
    virtual void SetScreenSize(uint32_t width, uint32_t height) = 0;
    virtual uint32_t GetScreenWidth() const = 0;
    virtual uint32_t GetScreenHeight() const = 0;
    // A new effect node of that effect resource under the id (the player holds it), or null.
    virtual SSceneNode* CreateEffect(int32_t id, const char* name) = 0;
    virtual SSceneNode* FindEffect(int32_t id) = 0;
    // Releases the effect without notification (deferred while the player updates); 0 when the id
    // names no effect.
    virtual int32_t StopEffect(int32_t id) = 0;
    virtual void ClearPlayOnce() = 0;
    virtual void Update(float sceneTime) = 0;
    // Draws the effects of that layer key with the player's camera.
    virtual void RenderLayer(IRenderInterface* ri, int32_t layerKey) = 0;
    // After the frame: forgets the scene effects that asked to be drawn over the UI.
    virtual void ClearDeferred() = 0;
    // Whether an effect still plays, so the next frame differs from the last one.
    virtual bool IsAnimating() const = 0;
    // A second effect like the active one under a new id, or -1.
    virtual int32_t CloneEffect(int32_t id) = 0;
    // Moves, updates and draws the named effects (in the facade's dynamic-buffer pass their
    // streams only go into the shared buffers); the count, or 0 without a viewport.
    virtual int RenderAt(IRenderInterface* ri, const SUiEffectItem* items, int count) = 0;
    // Draws the named effects where they are, from the shared dynamic buffers.
    virtual void RenderEffects(IRenderInterface* ri, const SUiEffectItem* items, int count) = 0;
    // The viewport whose camera the effects are drawn with, or null.
    virtual SViewport* GetViewport() const = 0;
};

// The one set of screen-space image units (SImageUnit). Without one, image units do nothing.
class IImageUnits {
public:
    virtual ~IImageUnits() = default;
    virtual void CreateImageUnit(int32_t id, const char* texture) = 0;
    virtual void DestoryImageUnit(int32_t id) = 0;
    virtual void SetImageUnitPos(int32_t id, int32_t x, int32_t y, int32_t word1, int32_t word2) = 0;
    virtual void ChangeImageUnitPos(int32_t id, int32_t w0, int32_t w1, int32_t w2, int32_t w3, int32_t w4) = 0;
    virtual void SetImageUnitType(int32_t id, int32_t type) = 0;
    virtual void SetImageUnitRot(int32_t id, float radians) = 0;
    virtual void ChangeImageUnitRot(int32_t id, float radians, int32_t timeMs) = 0;
    virtual void SetImageUnitAlpha(int32_t id, float alpha) = 0;
    virtual void ChangeImageUnitAlpha(int32_t id, float alpha, int32_t timeMs) = 0;
    virtual void SetImageUnitScale(int32_t id, float sx, float sy) = 0;
    virtual void ChangeImageUnitScale(int32_t id, float sx, float sy, int32_t timeMs) = 0;
    virtual void SetImageUnitPivot(int32_t id, int32_t pivot) = 0;
    virtual void SeekImageUnitImage(int32_t id, int32_t frame) = 0;
    virtual void PauseImageUnit(int32_t id, int32_t flag) = 0;
    virtual void SetBaseCoordinate(int32_t x, int32_t y) = 0;
    virtual void Update(float sceneTime) = 0;
    // Layer key 1 draws before the UI, 0 after it.
    virtual void Render(IRenderInterface* ri, SViewport* viewport, int32_t layerKey) = 0;
    // Whether a unit shows, so the next frame may differ from the last one.
    virtual bool IsAnimating() const = 0;
};

typedef IUiEffectPlayer* (*SUiEffectPlayerCreator)();
typedef IImageUnits* (*SImageUnitsCreator)();
// The started facade's effect part (its table's); without one the client stops naming it.
IEffectFacade* SGetEffectFacade();

// ---- Animated characters (class SSkeletalInstance) ------------------------------------------------

// The skeletal commands of the facade, each with the arguments copied from its record.
class ICharacterFacade {
public:
    virtual void SetAnimationRes(SSceneNode* character, const char* name) = 0;
    // rotation: from the description's logic angles; blend 0.2 s.
    virtual void PlayAction(SSceneNode* character, const SSceneNodeActionDesc& desc, const SQuaternion& rotation) = 0;
    virtual void StopAction(SSceneNode* character, const char* action, int32_t option) = 0;
    virtual void SetActionRate(SSceneNode* character, float rate, const char* action, int32_t option) = 0;
    // Angles in radians (yaw with its quarter turn added, pitch); time in seconds.
    virtual void SetActionRotation(SSceneNode* character, float yaw, float pitch, float seconds, int32_t modeBits) = 0;
    virtual void ChangeActionRotation(SSceneNode* character, float yaw, float pitch, float seconds, int32_t option,
                                      int32_t modeBits) = 0;
    virtual void SeekActionByFrame(SSceneNode* character, const SSeekActionFrameDesc& desc) = 0;
    virtual void SeekControlAction(SSceneNode* character, const char* action, int32_t option1, int32_t option2,
                                   const SLogicVectorBase& vec, int32_t option3, int32_t option4, int32_t option5) = 0;
    virtual void StartNodeActionLooping(SSceneNode* character, const SNodeActionLoopingDesc& desc) = 0;
    virtual void EndNodeActionLooping(SSceneNode* character, const SNodeActionLoopingDesc& desc) = 0;
    virtual void EnableActionLoop(SSceneNode* character, const char* action, int32_t flag) = 0;
    virtual void PlayFacialAction(SSceneNode* character, const char* action, int32_t option1, float option2,
                                  int32_t option3) = 0;
    virtual void StopFacialAction(SSceneNode* character, const char* action) = 0;
    virtual void SetDefaultFaceAction(SSceneNode* character, const char* action) = 0;
    virtual void WakeUpTrigger(SSceneNode* character, const char* trigger, const char* value) = 0;
    virtual void SleepTrigger(SSceneNode* character, const char* trigger, const char* value) = 0;
    // Kinds 1, 3, 5, 6, 7 and 8 with their descriptions (sizes as SetTriggerProperty copies them).
    virtual void SetTriggerProperty(SSceneNode* character, int32_t kind, const void* desc) = 0;
    virtual void AddAutoAttach(SSceneNode* character, const char* name, const char* second) = 0;
    virtual void RemoveAutoAttach(SSceneNode* character, const char* name) = 0;
    // AttachSceneNodeTo mode 1: the character hangs other on its bone.
    virtual void AttachNodeToPoint(SSceneNode* character, SSceneNode* other, const char* bone, const char* second) = 0;
    // AttachSceneNodeTo mode 0: the character takes other at the bone.
    virtual void AttachSelfTo(SSceneNode* character, SSceneNode* other, const char* bone, const char* second) = 0;
    virtual void DetachNode(SSceneNode* character, SSceneNode* other) = 0;
    // An effect attached by name; its id.
    virtual int32_t AddAutoAttachedEffect(SSceneNode* character, const char* name, int32_t loop, int32_t id) = 0;
    virtual void RemoveAttachedEffect(SSceneNode* character, int32_t id) = 0;
    virtual void SetScale(SSceneNode* character, float scale) = 0;
    virtual float GetScale(SSceneNode* character) = 0;
    virtual void ChangeScale(SSceneNode* character, float scale, float seconds) = 0;
    virtual void SetMoveType(SSceneNode* character, int32_t moveType) = 0;
    virtual void EnableEnvironmentEffect(SSceneNode* character, int32_t flag) = 0;
    // SetSceneNodeProperty kinds 2, 4, 5 and 7.
    virtual void SetProperty(SSceneNode* character, int32_t kind, const void* block) = 0;
    virtual void SeekAnimation(SSceneNode* character, float seconds) = 0;
    // The damage description handed back by the game (two 256-byte texts, position, rotation, float).
    virtual void ShowDamage(SSceneNode* character, const void* description) = 0;
    virtual bool IsActionDone(SSceneNode* character, const char* action, int32_t flag) = 0;
    // Clears bit 0x00100000 of the character's flag word (the map switch and close do it for
    // the focus node).
    virtual void ClearMapSwitchFlag(SSceneNode* character) = 0;

protected:
    ~ICharacterFacade() = default;
};

// The started facade's skeletal part (its table's); without one the client stops naming it.
ICharacterFacade* SGetCharacterFacade();

// ---- World (post-render processor) -----------------------------------------------------------------

// The post-render processor (SRenderPostProcessor). Without one there is no post pass.
class IPostRenderProcessor {
public:
    virtual ~IPostRenderProcessor() = default;
    virtual void ReleaseTargets() = 0;
    // 1 when the targets were made.
    virtual uint32_t CreateTargets(uint32_t width, uint32_t height) = 0;
    virtual void ResetState() = 0;
    virtual void UpdateFuzzy(float sceneTime) = 0;
    // The continuous blur switch (StartFuzzy / StopFuzzy).
    virtual void SetFuzzy(int32_t on) = 0;
    virtual void SetStateFlag(int32_t value) = 0;
    // 1 when the scene goes into an off-screen target.
    virtual uint32_t BeginScene(IRenderInterface* ri) = 0;
    virtual void EndScene(IRenderInterface* ri, SViewport* viewport) = 0;
    virtual void Render(IRenderInterface* ri, SViewport* viewport) = 0;
    // The timed blur that camera shakes and blur triggers start (mode 1).
    virtual void SetFuzzyMode(uint32_t mode) = 0;
    virtual void SetFuzzyHoldTime(float seconds) = 0;
    virtual void SetFuzzyFadeIn(uint32_t enabled, float seconds) = 0;
    virtual void SetFuzzyFadeOut(uint32_t enabled, float seconds) = 0;
    virtual void SetFuzzyStrength(float strength) = 0;
    // Whether the timed blur is under way, so the next frame differs from the last one.
    virtual bool IsAnimating() const = 0;
};
typedef IPostRenderProcessor* (*SPostRenderCreator)();

// The world's one dynamic shadow projector (SShadowProject), made with the scene batches. Without
// it the facade has no shadow to reset and keeps the terrain's projector pass.
struct SShadowProjectorHooks {
    // The map switch resets the projector.
    void (*pfnResetForMapSwitch)();
    // True when the device gave the projector's target no size.
    bool (*pfnTargetUnsized)();
};
// The started facade's (its table's), or null before a facade started.
const SShadowProjectorHooks* SGetShadowProjectorHooks();

// The world's scene batches (engine/core/scene_batch.h): made into the facade's slots when it
// initialises, freed and the slots emptied at its shutdown. Without them the scene draws no
// vegetation or tree billboards.
typedef void (*SSceneBatchesFun)(SSceneBatches& batches);

// The current render-quality level (the quality table's active row), as the facade reads it; a
// null row reads the level's defaults.
typedef const SEngineCapability* (*SCurrentCapabilityFun)();

// The quality table and the shader pre-configuration as the facade's start-up and its quality
// switches reach them (engine/world). Engine thread. Without them the facade starts with no
// pre-configured programs, keeps the level in a number and never changes the post viewport.
struct SPreShaderConfigList;
struct SRenderQualityLinks {
    // The pre-configured shader records (never null) and their release.
    SPreShaderConfigList* (*pfnLoadPreShaders)();
    void (*pfnFreePreShaders)(SPreShaderConfigList* list);
    // Adjusts the levels from the card file's section of that GPU.
    void (*pfnLoadGPUCard)(const char* gpuName, bool renderThread, bool allowDownSample, uint32_t width,
                           uint32_t height);
    // Undoes the last card's adjustments, leaving the levels as they were before that start.
    void (*pfnForgetGPUCard)();
    // Makes the level active (force 1 re-applies it); 1 when the display must be reset.
    int32_t (*pfnSetRenderLevel)(uint32_t level, int force, IAdapter* adapter);
    // 1 when the flag changed.
    int32_t (*pfnSetSavePower)(uint32_t on);
    uint32_t (*pfnGetSavePower)();
    uint32_t (*pfnGetLevel)();
    uint32_t (*pfnGetMaxLevel)();
};
// The started facade's (its table's), or null before a facade started.
const SRenderQualityLinks* SGetRenderQualityLinks();
