// SOpenGLES2Adapter: the engine's GPU device. For now a headless body: it keeps the display size
// and the capability record and draws nothing, so the facade and the game run without a GPU.
#pragma once

#include <cstdint>

#include "engine/graphic/iadapter.h"

class SOpenGLES2Adapter final : public IAdapter {
public:
    // Words of the capability record GetCapability returns.
    static constexpr int CAPABILITY_WORDS = 64;

    // The singleton with one reference added (created on the first call). Engine thread.
    static SOpenGLES2Adapter* Create();
    // The singleton, or null.
    static SOpenGLES2Adapter* Instance();

    int AddRef() override { return static_cast<int>(++m_nRef); }
    int Release() override;
    int GetRef() const override { return static_cast<int>(m_nRef); }

    int32_t SetPreShaderConfigs(const SPreShaderConfigList* list) override;
    int32_t Init(const SDisplayParam& display, const SAdapterProgress* progress) override;
    int32_t ResetDisplayHandle(const SDisplayParam& display, int32_t b, int32_t c) override;
    const int32_t* GetCapability() override { return m_Capability; }
    int32_t ReleaseResource(uint64_t cacheID) override { return 1; }
    int32_t ReleaseAllResources() override { return 1; }
    int32_t Reserved9() override { return 0; }
    void Present(const SRenderTargetDesc& desc) override;
    void Finish() override {}
    int32_t Reserved12() override { return 0; }
    // No render interface yet: callers skip the frame's drawing.
    IRenderInterface* BeginRender(const SRenderTargetDesc& desc) override { return nullptr; }
    void EndRender(IRenderInterface* render) override {}
    void Tick(float seconds) override;
    int32_t Reserved16() override { return 0; }
    void Reserved17() override {}
    int32_t GetTotalTriangles() override { return 0; }
    void ResetCardMem() override {}
    void Reserved20() override {}
    void FreeBuffer(void* block, int32_t owned) override {}
    void SetEngineCapability(const SEngineCapability* row) override {}
    void GetDeviceName(char* renderer, char* vendor) override;
    int32_t PreConfigMaterial(SMaterial* material, int32_t vertexShaderKind) override { return 1; }
    void ResumeRender() override { m_nRenderEnabled = 1; }
    void HandleWindowTerm() override {}
    void EnableLowMemState(int32_t state, int32_t releaseNow) override { m_nLowMemState = state ? 1 : 0; }
    int32_t HasResource(uint64_t cacheID) override { return 0; }
    void SuspendRender() override { m_nRenderEnabled = 0; }

    uint32_t GetWidth() const { return m_nWidth; }
    uint32_t GetHeight() const { return m_nHeight; }
    uint32_t GetFrameCounter() const { return m_nFrameCounter; }
    float GetTotalTime() const { return m_fTotalTime; }
    int32_t IsRenderEnabled() const { return m_nRenderEnabled; }
    int32_t IsLowMemState() const { return m_nLowMemState; }

private:
    SOpenGLES2Adapter();
    ~SOpenGLES2Adapter() = default;
    // The values the capability check sets on every Init.
    void CheckCapability();

    uint32_t m_nRef = 0;
    int32_t m_Capability[CAPABILITY_WORDS] = {};
    uint32_t m_nFrameSlot = 0;
    uint32_t m_nOtherFrameSlot = 1;
    float m_fTotalTime = 0.0f;
    uint32_t m_nFrameCounter = 0;
    uint32_t m_nWidth = 0;
    uint32_t m_nHeight = 0;
    int32_t m_nMultiThread = 0;
    int32_t m_nLowMemState = 0;
    int32_t m_nRenderEnabled = 1;
};

// The creator the facade's SCreateAdapter calls once registered.
IAdapter* SCreateOpenGLES2Adapter();
