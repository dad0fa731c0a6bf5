// SUiRenderer: the engine's renderer of the user interface. For now a headless body that accepts
// every texture, queue and batch request and draws nothing, so the UI runs without a GPU.
#pragma once

#include <cstdint>

#include "engine/graphic/iui_renderer.h"

class SUiRenderer final : public IUiRenderer {
public:
    SUiRenderer() = default;

    int AddRef() override { return ++m_nRef; }
    int Release() override;
    int GetRef() const override { return m_nRef; }

    void SetDeviceLostCallback(SUiDeviceLostFun callback) override { m_pfnDeviceLost = callback; }
    void SetDisplaySizeCallback(SUiDisplaySizeFun callback) override { m_pfnDisplaySize = callback; }
    int32_t CreateTexture(uint32_t handle, const char* name, int32_t flag) override { return 1; }
    int32_t TestTransparent(uint32_t handle, int32_t x, int32_t y) override { return 0; }
    void Reserved7(int32_t value) override {}
    int32_t CreateAnimRenderTarget(uint32_t handle, int32_t nodeID, const SAnimRenderData* data) override { return 1; }
    void SetAnimRenderData(uint32_t handle, const SAnimRenderData* data) override {}
    void SetAnimRenderTargetVisible(uint32_t handle, int32_t flag) override {}
    void SetAnimVisibleByID(int32_t id, int32_t flag) override {}
    int32_t CreateEmptyTexture(uint32_t handle, int32_t width, int32_t height, int32_t flag) override { return 1; }
    int32_t CreateTextureFromMemory(uint32_t handle, const void* pixels, int32_t width, int32_t height, int32_t pixelFormat) override { return 1; }
    int32_t CreateSceneNodeHeadTexture(uint32_t handle, int32_t width, int32_t height, int32_t nodeID, int32_t kind, int32_t placement) override { return 1; }
    int32_t CreateScenNodeInteractiveTexture(uint32_t handle, int32_t width, int32_t height, int32_t nodeID, int32_t kind) override { return 1; }
    void DestroyAnimRenderTarget(int32_t nodeID, uint32_t handle) override {}
    void DestorySceneNodeHeadTexture(int32_t nodeID, uint32_t handle) override {}
    void HideSceneNodeHeadTexture(int32_t nodeID, uint32_t handle) override {}
    void DestroyTexture(uint32_t handle) override {}
    void AddRenderQueue(uint32_t bufferID) override {}
    void AddRenderEffect(uint32_t bufferID, int32_t effectID, float value1, float value2) override {}
    void RemoveRenderEffect(uint32_t bufferID) override {}
    void BeginAddRenderTargetQueue(uint32_t handle, int32_t offsetX, int32_t offsetY) override {}
    void AddRenderTargetQueue(uint32_t handle, uint32_t bufferID) override {}
    void EndAddRenderTargetQueue(uint32_t handle) override {}
    void ClearRenderQueue() override {}
    void GetFontTextureSize(uint32_t* size) override
    {
        if (size) *size = m_nFontTextureSide;
    }
    void CreateFontTexture(uint32_t handle) override {}
    int32_t DrawBatchTexToFont(uint32_t handle, const uint16_t* pixels, int32_t x, int32_t y, int32_t width, int32_t height) override { return 1; }
    void Reserved30(int32_t value) override {}
    void DoRender() override { ++m_nRenders; }
    void AddBatchRenderData(const SUiBatchRecordHead* record) override {}
    void ClearBatchRenderData(uint32_t bufferID) override {}
    void DestoryGeomeBuffer(uint32_t bufferID) override {}
    void UpdateBatchRenderVerticesTransform(uint32_t bufferID, const SVector3& translation, const SVector3& rotation, const SVector3& pivot) override {}
    void UnprojectPoint(SVector3* point, const SVector3& translation, const SVector3& rotation, const SVector3& pivot) override {}
    void Reserved37() override {}
    void StopMovie(int32_t id) override {}
    void PlayMovie(int32_t id) override {}
    void SetHeadInfoVisible(int32_t flag) override { m_nHeadInfoVisible = flag; }
    void BegineCreateInteractiveTexture() override {}
    void EndCreateInteractiveTexture() override {}
    void SetAnimClipRect(uint32_t handle, const SUiClipRect* rect) override {}
    void Reserved44(int32_t a, int32_t b) override {}
    void AddEffectToHeadInfo(int32_t effectID, int32_t nodeID, int32_t ignored, int32_t x, int32_t y) override {}
    void ClearEffectFromHeadInfo(int32_t nodeID, int32_t ignored) override {}
    void Reserved47(int32_t value) override {}
    void EnableAnimTextureAutoRotation(uint32_t handle, int32_t flag, float speedX, float speedY, float speedZ) override {}
    void SetAnimTextureSceneNodeRot(uint32_t handle, int32_t flag, float angleX, float angleY, float angleZ) override {}
    void ChangeAnimTextureSceneNodeRot(uint32_t handle, int32_t flag, float angleX, float angleY, float angleZ, float duration) override {}

    uint32_t GetRenderCount() const { return m_nRenders; }
    int32_t IsHeadInfoVisible() const { return m_nHeadInfoVisible; }

private:
    ~SUiRenderer() = default;

    int m_nRef = 0;
    SUiDeviceLostFun m_pfnDeviceLost = nullptr;
    SUiDisplaySizeFun m_pfnDisplaySize = nullptr;
    uint32_t m_nFontTextureSide = 1024;
    int32_t m_nHeadInfoVisible = 1;
    uint32_t m_nRenders = 0;
};

// A new renderer holding one reference (the facade's); the facade's GetUiRenderer calls it once
// registered.
IUiRenderer* SCreateUiRendererObject();
