// SFluid: a water surface placed in a map: a flat rectangle in the node's local X-Z plane drawn as
// one textured quad with the engine's fluid material, either with one surface material or in the
// environment mode with two materials and a display-sized reflection target.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/scene_node.h"
#include "engine/core/stream.h"
#include "engine/graphic/texture.h"

class SFluid;
class SMaterial;
class STexture;

// The reflection target of the environment mode: the display's size and pixel format, with depth.
class SFluidRenderTarget : public SRenderTargetTexture {
    ZNV_DECLARE_CLASS(SFluidRenderTarget)
public:
    SFluidRenderTarget();
    int IsHasDepth() const override { return 1; }
};

class SFluidEnvironmentMaterial : public SBitmapMaterial {
    ZNV_DECLARE_CLASS(SFluidEnvironmentMaterial)
public:
    SRenderTargetTexture* GetRenderInterface() override { return &m_Target; }
    // An empty target pass: the whole target cleared to colour 0 and depth 1.
    void RenderToTexture(IRenderInterface* render) override;
    // Sizes the target to the display.
    void FitToDisplay();

    SFluid* m_Owner = nullptr;
    SFluidRenderTarget m_Target;
};

// 28 bytes a vertex: position, texture coordinates of channels 0 and 1.
class SFluidVertexStream : public SVertexStream {
public:
    enum { STRIDE = 28 };
    explicit SFluidVertexStream(SFluid* owner) : m_Owner(owner), m_CacheID(SNewCacheID(CACHE_KIND_VERTEX)) {}
    uint64_t GetCacheID() const override { return m_CacheID; }
    uint32_t GetCacheRevision() const override { return m_Revision; }
    uint32_t GetStride() const override { return STRIDE; }
    uint32_t GetDataSize() const override { return GetCount() * STRIDE; }
    // 4 in single-quad mode; the grid's points otherwise (with no data).
    uint32_t GetCount() const override;
    bool IsDynamic() const override { return false; }
    bool GetData(void* dst) const override;
    int GetComponents(SVertexComponent* out) const override;

    SFluid* m_Owner;
    uint32_t m_Revision = 1;
    uint64_t m_CacheID;
};

class SFluidIndexBuffer : public SIndexStream {
public:
    explicit SFluidIndexBuffer(SFluid* owner) : m_Owner(owner), m_CacheID(SNewCacheID(CACHE_KIND_INDEX)) {}
    uint64_t GetCacheID() const override { return m_CacheID; }
    uint32_t GetCacheRevision() const override { return m_Revision; }
    uint32_t GetDataSize() const override { return GetCount() * 2; }
    uint32_t GetCount() const override;
    bool IsDynamic() const override { return false; }
    bool GetData(void* dst) const override;
    void SetOffset(uint32_t offset) override { m_Offset = offset; }
    uint32_t GetOffset() const override { return m_Offset; }

    SFluid* m_Owner;
    uint32_t m_Revision = 1;
    uint64_t m_CacheID;
    uint32_t m_Offset = 0;
};

class SFluid : public SSceneNode {
    ZNV_DECLARE_CLASS(SFluid)
public:
    enum { VERSION_LAST_WORD = 306, RENDER_WATER = 0x20, PICK_FLAG = 0x80 };

    SFluid();
    ~SFluid() override;

    void Serialize(SArchive& archive) override;
    void PostLoad() override;
    void Update(float seconds) override;
    void Render(IRenderInterface* ri, SViewport* viewport) override;
    int GetRenderGroup() const override { return 4; }
    // Its flow only changes the picture.
    bool RaisesEvents() const override { return false; }
    bool CanPick(uint32_t pickFlags) override { return (pickFlags & PICK_FLAG) != 0; }
    int LineCheck(const SVector3& start, const SVector3& end, uint32_t flags, SVector3* hitPoint,
                  float* distance) override;
    uint32_t GetMemBytes() override;

    // m_Colour as the fluid material takes it: alpha, red, green, blue bytes from the top.
    uint32_t PackedColour() const;

    uint32_t m_GridWidth = 48;
    uint32_t m_GridHeight = 48;
    float m_CellSize = 24.0f;
    uint32_t m_SingleQuad = 1;
    float m_UVOffsetU = 0.0f, m_UVOffsetV = 0.0f;
    float m_UVScaleU = 1.0f, m_UVScaleV = 1.0f;
    float m_Depth = 500.0f;
    float m_Height = 5.0f;
    float m_Colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    SMaterial* m_SurfaceMaterial = nullptr;  // counted
    STexture* m_Texture = nullptr;           // owned
    uint32_t m_EnvironmentMode = 0;
    SMaterial* m_EnvMaterialA = nullptr;     // counted
    SMaterial* m_EnvMaterialB = nullptr;     // counted
    float m_FluidParam1 = 1.0f;
    float m_FluidParam2 = 0.0f;
    float m_FluidParam3 = 0.01f;
    uint32_t m_FluidParam4 = 0;
    uint32_t m_FluidParam5 = 6;
    float m_FluidParam6 = 9.0f;
    uint32_t m_FluidParam7 = 2;
    float m_FluidParam8 = 0.01f;
    std::vector<std::string> m_ReflectedNames;
    std::vector<SSceneNode*> m_ReflectedNodes;  // not counted: the map holds its nodes
    SFluidEnvironmentMaterial m_Environment;
    double m_LastRenderTime = 0.0;
    SFluidVertexStream m_VertexStream;
    SFluidIndexBuffer m_IndexBuffer;

    // Settings the file carries that nothing here reads, written back as read.
    struct Stored {
        float f4 = 1.0f;
        uint32_t u5 = 0;
        float f7to12[6] = {0.5f, 170.0f, 60.0f, -70.0f, 70.0f, 50.0f};
        float f17 = 2.0f;
        uint32_t u18to20[3] = {0, 0, 128};
        float f21 = 90.0f;
        float f24[3] = {0, 0, 0};
        float f25[2] = {0, 0};
        float matrix[16] = {};
        uint32_t u41 = 0;
        std::string t42;
        uint32_t u43 = 1;
        float f44[4] = {0, 0, 0, 0};
        uint32_t u45 = 0;
        std::string t46;
        uint32_t u47 = 1;
    } m_Stored;

private:
    void ReleaseAll();
};
