// What scene code needs of the graphics facade, which sits in a layer above it. The facade installs
// itself at start-up; code that runs scenes without one (tests, tools) installs SNoSceneServices or
// its own answers.
#pragma once

#include <cstdint>

#include "engine/core/math.h"

class IRenderInterface;
class SCamera;
class SViewport;
class SCameraAction;
class SOctreeSceneManager;
class SSceneNode;
class SViewController;

class ISceneServices {
public:
    // Registered node by id, or null; no reference added.
    virtual SSceneNode* FindSceneNode(int32_t id) = 0;
    // Destroys a logic-driven node that its scene found marked removed.
    virtual void DestroySceneNode(int32_t id) = 0;
    // The time-dilated frame time in seconds.
    virtual float GetDilatedFrameTime() = 0;
    // True while the facade pauses the whole scene.
    virtual bool IsScenePaused() = 0;
    // The view controller's focus node id, or -1.
    virtual int32_t GetFocusNodeID() = 0;
    // Logic (map) position to engine space through the current map's navigation.
    virtual SVector3 LogicToEnginePos(const SVector3& logic) = 0;
    // Engine position to logic through the current map's navigation; zero without a map.
    virtual SVector3 EngineToLogicPosOrZero(const SVector3& engine) = 0;
    // Units per logic speed unit.
    virtual float GetWorldScale() = 0;
    // The camera of the secondary viewport, else of the main one; null without a viewport.
    virtual SCamera* GetCamera() = 0;
    // The viewport GetCamera's camera belongs to; null without one.
    virtual SViewport* GetViewport() = 0;
    // Runs or queues a node's client callback (1, user, null, 1) on the game thread.
    virtual void NotifyClient(void (*callback)(int32_t, uintptr_t, const void*, int32_t), uintptr_t user) = 0;

    // Camera services; without a facade the camera has no world to collide with.
    // The scene of the current map slot when its map resource is loaded, else null.
    virtual SOctreeSceneManager* GetCameraScene() = 0;
    // Engine position to logic through the current map's navigation; false without one.
    virtual bool EngineToLogicPos(const SVector3& engine, SVector3* logic) = 0;
    // The facade's world view controller, or null.
    virtual SViewController* GetWorldViewController() = 0;
    // True while the facade holds the camera's moves and tracks.
    virtual bool IsCameraPaused() = 0;
    // True when the engine frame runs on the render thread.
    virtual bool IsMultiThread() = 0;
    // Makes the track the running track of the shown map (null clears it).
    virtual void SetRunningCameraAction(SCameraAction* track) = 0;
    // Engine height of the ground the current map's navigation finds under an engine point;
    // false without navigation or ground.
    virtual bool GetGroundHeight(const SVector3& engine, float* height) = 0;
    // Hands the scene's fog to the renderer (enable 0 switches it off); colour ARGB.
    virtual void SetSceneFog(IRenderInterface* ri, int32_t enable, float start, float end, uint32_t colour) = 0;
    // The ambient sound of a volume: played looping, rising to volume over the fade (at once when
    // the fade is not positive); faded out and stopped; stopped at once.
    virtual void PlayAmbientSound(SSceneNode* owner, const char* path, float volume, float fadeSeconds) = 0;
    virtual void FadeOutAmbientSound(SSceneNode* owner, const char* path, float fadeSeconds) = 0;
    virtual void StopAmbientSound(SSceneNode* owner) = 0;
    // The facade's outline: a node id to outline this frame (ignored until the outline has a
    // viewport), whether the composite has work this frame, and the composite over what is drawn.
    virtual void PushOutline(int32_t id) = 0;
    virtual bool HasOutlineWork() = 0;
    virtual void RenderOutline(IRenderInterface* ri, SViewport* viewport) = 0;
    // A new effect node with that effect resource loaded, one reference for the caller; null
    // without the effect part.
    virtual SSceneNode* CreateEffectNode(const char* name) = 0;
    // The facade's ambient-effect switch: the camera's effect is updated and drawn only while on.
    virtual bool IsAmbientEffectOn() = 0;

protected:
    ~ISceneServices() = default;
};

// The answers of a process that has no facade: no nodes, no map, no camera, no sound, nothing to
// draw; logic and engine positions are the same. Ambient effects stay on, as the facade starts.
class SNoSceneServices : public ISceneServices {
public:
    SSceneNode* FindSceneNode(int32_t) override { return nullptr; }
    void DestroySceneNode(int32_t) override {}
    float GetDilatedFrameTime() override { return 0.0f; }
    bool IsScenePaused() override { return false; }
    int32_t GetFocusNodeID() override { return -1; }
    SVector3 LogicToEnginePos(const SVector3& logic) override { return logic; }
    SVector3 EngineToLogicPosOrZero(const SVector3& engine) override { return engine; }
    float GetWorldScale() override { return 1.0f; }
    SCamera* GetCamera() override { return nullptr; }
    SViewport* GetViewport() override { return nullptr; }
    void NotifyClient(void (*)(int32_t, uintptr_t, const void*, int32_t), uintptr_t) override {}
    SOctreeSceneManager* GetCameraScene() override { return nullptr; }
    bool EngineToLogicPos(const SVector3&, SVector3*) override { return false; }
    SViewController* GetWorldViewController() override { return nullptr; }
    bool IsCameraPaused() override { return false; }
    bool IsMultiThread() override { return false; }
    void SetRunningCameraAction(SCameraAction*) override {}
    bool GetGroundHeight(const SVector3&, float*) override { return false; }
    void SetSceneFog(IRenderInterface*, int32_t, float, float, uint32_t) override {}
    void PlayAmbientSound(SSceneNode*, const char*, float, float) override {}
    void FadeOutAmbientSound(SSceneNode*, const char*, float) override {}
    void StopAmbientSound(SSceneNode*) override {}
    void PushOutline(int32_t) override {}
    bool HasOutlineWork() override { return false; }
    void RenderOutline(IRenderInterface*, SViewport*) override {}
    SSceneNode* CreateEffectNode(const char*) override { return nullptr; }
    bool IsAmbientEffectOn() override { return true; }
};

// Engine thread only; null when no facade is installed.
ISceneServices* SGetSceneServices();
void SSetSceneServices(ISceneServices* services);

// Installs scene services for a scope (a tool writing resources, a test); the previous ones come
// back after.
class SScopedSceneServices {
public:
    explicit SScopedSceneServices(ISceneServices* services) : m_pPrevious(SGetSceneServices())
    {
        SSetSceneServices(services);
    }
    ~SScopedSceneServices() { SSetSceneServices(m_pPrevious); }
    SScopedSceneServices(const SScopedSceneServices&) = delete;
    SScopedSceneServices& operator=(const SScopedSceneServices&) = delete;

private:
    ISceneServices* m_pPrevious;
};
