// IUiRenderer: the engine's renderer of the user interface, driven by the UI toolkit's bridge.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/core/math.h"
#include "engine/core/object.h"

// Model-view description copied into SetAnimRenderData and CreateAnimRenderTarget.
struct SAnimRenderData {
    uint32_t nWindowValue1;  // the window's own values; the renderer ignores them
    uint32_t nWindowValue2;
    float fPitch;  // degrees
    float fYaw;    // degrees
    uint32_t nKeptValue;
    float fZoom;  // used above 0.001
    char szPartName[256];
};
static_assert(sizeof(SAnimRenderData) == 280, "model-view description is 280 bytes");

// Clip rectangle of a model view, screen pixels.
struct SUiClipRect {
    int32_t left, top, right, bottom;
};

// The UI vertex exchanged with the toolkit: screen pixels from the top left.
struct _SUiVertex {
    float x, y, z;
    uint32_t color;  // 0xAARRGGBB
    float u, v;
};
static_assert(sizeof(_SUiVertex) == 24, "UI vertex is 24 bytes");

// The vertex record the UI hands to AddBatchRenderData: up to 64 vertices of one geometry buffer
// with their primitive kind (0 triangle list, 1 line list), texture handle and grey flag.
struct SUiVertexRecord {
    enum { MAX_VERTICES = 64 };
    uint32_t nReserved;
    uint32_t nBufferID;
    uint32_t nKind;
    _SUiVertex Vertices[MAX_VERTICES];
    uint32_t nCount;  // 0 to 64; 0 is ignored
    uint32_t nTexture;
    uint32_t nGray;
};
static_assert(sizeof(SUiVertexRecord) == 1560, "vertex record is 1560 bytes");

// Texture handle that names no texture.
constexpr uint32_t SUI_NO_TEXTURE = 0xFFFFFFFFu;

typedef void (*SUiDeviceLostFun)();
typedef void (*SUiDisplaySizeFun)(uint32_t width, uint32_t height);

// Texture handles and geometry-buffer ids are 32-bit serials that the renderer hands out
// (NewTextureHandle, NewGeomeBufferID), never truncated addresses. Main thread only, except where
// stated.
class IUiRenderer : public IZenvor {
public:
    // Any thread: a serial never handed out before in this process; never 0 nor all ones.
    virtual uint32_t NewTextureHandle() { return NextSerial(); }
    virtual uint32_t NewGeomeBufferID() { return NextSerial(); }

    virtual void SetDeviceLostCallback(SUiDeviceLostFun callback) = 0;
    virtual void SetDisplaySizeCallback(SUiDisplaySizeFun callback) = 0;
    virtual int32_t CreateTexture(uint32_t handle, const char* name, int32_t flag) = 0;
    virtual int32_t TestTransparent(uint32_t handle, int32_t x, int32_t y) = 0;
    virtual void Reserved7(int32_t value) = 0;
    virtual int32_t CreateAnimRenderTarget(uint32_t handle, int32_t nodeID, const SAnimRenderData* data) = 0;
    virtual void SetAnimRenderData(uint32_t handle, const SAnimRenderData* data) = 0;
    virtual void SetAnimRenderTargetVisible(uint32_t handle, int32_t flag) = 0;
    virtual void SetAnimVisibleByID(int32_t id, int32_t flag) = 0;
    virtual int32_t CreateEmptyTexture(uint32_t handle, int32_t width, int32_t height, int32_t flag) = 0;
    virtual int32_t CreateTextureFromMemory(uint32_t handle, const void* pixels, int32_t width, int32_t height,
                                            int32_t pixelFormat) = 0;
    virtual int32_t CreateSceneNodeHeadTexture(uint32_t handle, int32_t width, int32_t height, int32_t nodeID,
                                               int32_t kind, int32_t placement) = 0;
    virtual int32_t CreateScenNodeInteractiveTexture(uint32_t handle, int32_t width, int32_t height, int32_t nodeID,
                                                     int32_t kind) = 0;
    virtual void DestroyAnimRenderTarget(int32_t nodeID, uint32_t handle) = 0;
    virtual void DestorySceneNodeHeadTexture(int32_t nodeID, uint32_t handle) = 0;
    virtual void HideSceneNodeHeadTexture(int32_t nodeID, uint32_t handle) = 0;
    virtual void DestroyTexture(uint32_t handle) = 0;
    virtual void AddRenderQueue(uint32_t bufferID) = 0;
    virtual void AddRenderEffect(uint32_t bufferID, int32_t effectID, float value1, float value2) = 0;
    virtual void RemoveRenderEffect(uint32_t bufferID) = 0;
    virtual void BeginAddRenderTargetQueue(uint32_t handle, int32_t offsetX, int32_t offsetY) = 0;
    virtual void AddRenderTargetQueue(uint32_t handle, uint32_t bufferID) = 0;
    virtual void EndAddRenderTargetQueue(uint32_t handle) = 0;
    virtual void ClearRenderQueue() = 0;
    virtual void GetFontTextureSize(uint32_t* size) = 0;
    virtual void CreateFontTexture(uint32_t handle) = 0;
    virtual int32_t DrawBatchTexToFont(uint32_t handle, const uint16_t* pixels, int32_t x, int32_t y, int32_t width,
                                       int32_t height) = 0;
    virtual void Reserved30(int32_t value) = 0;
    virtual void DoRender() = 0;
    virtual void AddBatchRenderData(const SUiVertexRecord* record) = 0;
    virtual void ClearBatchRenderData(uint32_t bufferID) = 0;
    virtual void DestoryGeomeBuffer(uint32_t bufferID) = 0;
    virtual void UpdateBatchRenderVerticesTransform(uint32_t bufferID, const SVector3& translation,
                                                    const SVector3& rotation, const SVector3& pivot) = 0;
    virtual void UnprojectPoint(SVector3* point, const SVector3& translation, const SVector3& rotation,
                                const SVector3& pivot) = 0;
    virtual void Reserved37() = 0;
    virtual void StopMovie(int32_t id) = 0;
    virtual void PlayMovie(int32_t id) = 0;
    virtual void SetHeadInfoVisible(int32_t flag) = 0;
    virtual void BegineCreateInteractiveTexture() = 0;
    virtual void EndCreateInteractiveTexture() = 0;
    virtual void SetAnimClipRect(uint32_t handle, const SUiClipRect* rect) = 0;
    virtual void Reserved44(int32_t a, int32_t b) = 0;
    virtual void AddEffectToHeadInfo(int32_t effectID, int32_t nodeID, int32_t ignored, int32_t x, int32_t y) = 0;
    virtual void ClearEffectFromHeadInfo(int32_t nodeID, int32_t ignored) = 0;
    virtual void Reserved47(int32_t value) = 0;
    virtual void EnableAnimTextureAutoRotation(uint32_t handle, int32_t flag, float speedX, float speedY,
                                               float speedZ) = 0;
    virtual void SetAnimTextureSceneNodeRot(uint32_t handle, int32_t flag, float angleX, float angleY,
                                            float angleZ) = 0;
    virtual void ChangeAnimTextureSceneNodeRot(uint32_t handle, int32_t flag, float angleX, float angleY, float angleZ,
                                               float duration) = 0;

protected:
    ~IUiRenderer() = default;

private:
    static uint32_t NextSerial()
    {
        static std::atomic<uint32_t> s_nNext{0};
        uint32_t id;
        do {
            id = s_nNext.fetch_add(1, std::memory_order_relaxed) + 1;
        } while (id == 0 || id == SUI_NO_TEXTURE);
        return id;
    }
};

// The creator the facade's GetUiRenderer calls after Init for its singleton (one reference, the
// facade's); an entry of the facade's table.
typedef IUiRenderer* (*SUiRendererCreator)();

class IRenderInterface;
class SViewport;

// The engine-thread entry points of the UI renderer that the facade's frame calls while a UI
// renderer exists: the frame draw after the scene, the interactive-texture draw of the post-render
// chain and the once-a-frame head-info update. The facade's table carries them beside the
// renderer's creator; a null function is none.
struct SUiRendererEngineHooks {
    void (*pfnRenderFrame)(IRenderInterface* render, SViewport* viewport);
    void (*pfnRenderInteractive)(IRenderInterface* render, SViewport* viewport);
    void (*pfnUpdateHeadInfo)(float elapsed);
    // Whether the next frame draw would differ from the last one with no command in between (head
    // plates, effects, model views, textures still loading); null counts as always.
    bool (*pfnIsAnimating)();
    // The facade's ClearAttackBillboard: the UI renderer drops every interactive texture.
    void (*pfnClearInteractive)();
};
