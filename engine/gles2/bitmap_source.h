// The engine's bitmap materials (textures, cube maps, render targets) as texture upload sources.
#pragma once

#include "engine/gles2/gles2_resource.h"

class SBitmapMaterial;

// Reads one bitmap material for the upload; lives for one FindTexture call.
class SGLES2MaterialBitmapSource final : public SGLES2BitmapSource {
public:
    explicit SGLES2MaterialBitmapSource(SBitmapMaterial* material);

    int32_t GetKind() const override { return m_nKind; }
    const char* GetName() const override;
    uint64_t GetCacheID() const override;
    uint32_t GetCacheRevision() const override;
    int32_t IsDataReady() const override;
    int32_t IsLoadingOrFailed() const override;
    void RequestAsyncLoad() override;
    uint32_t GetWidth() const override;
    uint32_t GetHeight() const override;
    uint32_t GetMips() const override;
    uint32_t GetPixelFormat() const override;
    const void* GetTextureData(uint32_t face, uint32_t mip, uint32_t* width, uint32_t* height) override;
    uint32_t GetAddressU() const override;
    uint32_t GetAddressV() const override;
    uint32_t GetMinFilter() const override;
    uint32_t GetMagFilter() const override;
    void FreeData() override;
    int32_t IsHasDepth() const override;

private:
    SBitmapMaterial* m_pMaterial;
    int32_t m_nKind;
};
