// IAdapter: the GPU device as the facade drives it, and the creator hook used by tests.
#pragma once

#include <cstdint>

#include "engine/core/object.h"

class IRenderInterface;
class SMaterial;
struct SPreShaderConfig;
struct SEngineCapability;

struct SPreShaderConfigList {
    const SPreShaderConfig* pConfigs;
    uint32_t nCount;
};

// Display description for Init and ResetDisplayHandle.
struct SDisplayParam {
    void* pView;
    uint32_t nWidth;
    uint32_t nHeight;
    int32_t nMultiThread;
    int32_t nOption;
    int32_t nValue2;
};

struct SAdapterProgress {
    void (*pfnProgress)(const char* stage, void* user);
    void* pUser;
};

// Render-target description handed to BeginRender and Present.
struct SRenderTargetDesc {
    uint32_t nRenderTarget;
    int32_t nX, nY;
    int32_t nWidth, nHeight;
    float fMinZ, fMaxZ;
};

// Only the thread that runs the engine touches the adapter.
class IAdapter : public IZenvor {
public:
    virtual int32_t SetPreShaderConfigs(const SPreShaderConfigList* list) = 0;
    virtual int32_t Init(const SDisplayParam& display, const SAdapterProgress* progress) = 0;
    virtual int32_t ResetDisplayHandle(const SDisplayParam& display, int32_t b, int32_t c) = 0;
    virtual const int32_t* GetCapability() = 0;
    virtual int32_t ReleaseResource(uint64_t cacheID) = 0;
    virtual int32_t ReleaseAllResources() = 0;
    virtual int32_t Reserved9() = 0;
    virtual void Present(const SRenderTargetDesc& desc) = 0;
    virtual void Finish() = 0;
    virtual int32_t Reserved12() = 0;
    virtual IRenderInterface* BeginRender(const SRenderTargetDesc& desc) = 0;
    virtual void EndRender(IRenderInterface* render) = 0;
    virtual void Tick(float seconds) = 0;
    virtual int32_t Reserved16() = 0;
    virtual void Reserved17() = 0;
    virtual int32_t GetTotalTriangles() = 0;
    virtual void ResetCardMem() = 0;
    virtual void Reserved20() = 0;
    virtual void FreeBuffer(void* block, int32_t owned) = 0;
    virtual void SetEngineCapability(const SEngineCapability* row) = 0;
    // Buffers of 256 bytes.
    virtual void GetDeviceName(char* renderer, char* vendor) = 0;
    virtual int32_t PreConfigMaterial(SMaterial* material, int32_t vertexShaderKind) = 0;
    virtual void ResumeRender() = 0;
    virtual void HandleWindowTerm() = 0;
    virtual void EnableLowMemState(int32_t state, int32_t releaseNow) = 0;
    virtual int32_t HasResource(uint64_t cacheID) = 0;
    virtual void SuspendRender() = 0;

protected:
    ~IAdapter() = default;
};

// Makes the adapter singleton with one reference added, or null; the facade's table names it
// (the OpenGL ES 2 device, or a test's).
typedef IAdapter* (*SAdapterCreator)();
