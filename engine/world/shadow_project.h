// SShadowProject: the one dynamic shadow. A parallel projector that looks along the light, fits
// itself each frame to the characters near the camera and to the slice of the world the camera
// sees, draws the casters black into a square target and lets the terrain project that target.
// Render thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/frustum.h"
#include "engine/core/stream.h"
#include "engine/graphic/texture.h"
#include "engine/world/project.h"

class IRenderInterface;
class SShadowProject;

// The shadow image: a render target that draws the casters whenever the renderer binds it.
class SShadowProjectorMaterial : public SRenderTargetTexture {
    ZNV_DECLARE_CLASS(SShadowProjectorMaterial)
public:
    // The device's third render-target size and its shadow-target format; 0 without a device.
    SShadowProjectorMaterial();
    ~SShadowProjectorMaterial() override;

    SRenderTargetTexture* GetRenderInterface() override { return this; }
    // Clears the target and draws the casters into it once after each caster change.
    void RenderToTexture(IRenderInterface* ri) override;

    SShadowProject* m_Owner = nullptr;
    SViewport* m_SceneViewport = nullptr;
    uint32_t m_Dirty = 1;
    // The casters as drawn, before the blur quads spread them over this image: same size and
    // format, added up where it is drawn.
    SRenderTargetTexture m_Sharp;
};

// Blur quads over the shadow target: an N x N grid of shifted copies weighted by a 3 x 3 kernel.
class SDynamicShadowVertexStream : public SVertexStream {
public:
    struct Vertex {
        float x, y, z;
        uint32_t color;  // ARGB
        float u, v;
    };
    static_assert(sizeof(Vertex) == 24, "a blur vertex is 24 bytes");

    SDynamicShadowVertexStream() : m_nCacheID(SNewCacheID(CACHE_KIND_VERTEX)) {}
    SDynamicShadowVertexStream(const SDynamicShadowVertexStream&) = delete;
    SDynamicShadowVertexStream& operator=(const SDynamicShadowVertexStream&) = delete;

    uint64_t GetCacheID() const override { return m_nCacheID; }
    uint32_t GetCacheRevision() const override { return m_nRevision; }
    uint32_t GetStride() const override { return sizeof(Vertex); }
    uint32_t GetDataSize() const override { return GetCount() * sizeof(Vertex); }
    uint32_t GetCount() const override { return GridSize() * GridSize() * 6; }
    bool IsDynamic() const override { return false; }
    // Nothing without a loaded current map.
    bool GetData(void* dst) const override;
    int GetComponents(SVertexComponent* out) const override;

    uint32_t m_Side = 0;      // pixels
    uint32_t m_GridSize = 0;  // N; the kernel has three rows, so larger grids are cut to 3; 0 draws sharp
    // Triangles of all the quads.
    uint32_t GetTriangleCount() const { return GridSize() * GridSize() * 2; }

private:
    uint32_t GridSize() const { return m_GridSize < 3 ? m_GridSize : 3; }
    uint32_t m_nRevision = 1;
    uint64_t m_nCacheID;
};

class SShadowProject : public SProject {
    ZNV_DECLARE_CLASS(SShadowProject)
public:
    SShadowProject();
    ~SShadowProject() override;

    void PostLoad() override;
    uint32_t GetMemBytes() override;
    void Render(IRenderInterface*, SViewport*) override {}
    void Update(float seconds) override;

    void AddCaster(SSceneNode* node);
    void ClearCasters() { m_Casters.clear(); }
    uint32_t GetCasterCount() const { return static_cast<uint32_t>(m_Casters.size()); }
    // Aims the projector along the light at the box of the casters.
    void FitToCasters();
    // Sizes the projection to the casters and sets up the shadow camera, then fits it to the view.
    void UpdateShadow(SViewport* sceneViewport);
    // Aims the shadow camera at the slice of the world the scene camera sees and builds the warp
    // and the texture matrix.
    void FitToView(SViewport* sceneViewport, SViewport* shadowViewport);
    // The trapezoidal warp of the eight slice points (near N0..N3, far F0..F3) under the light's
    // view-projection M; false for a degenerate trapezoid (out is left alone).
    static bool BuildTrapezoidWarp(SMatrix4& out, const SMatrix4& M, const SVector3 points[8]);
    // Draws the casters into the bound target.
    void RenderCasters(IRenderInterface* ri);
    // The target keeps the size it was made with.
    void SetTextureSize(uint32_t) {}
    // The casters and the image belong to the map left behind: the next frame starts over.
    void ResetForMapSwitch();

    uint32_t m_Built = 0;
    SShadowProjectorMaterial m_Target;
    SViewport m_Viewport;
    SDynamicShadowVertexStream m_BlurStream;
    SBox m_FitBox = SBox(SVector3(-0.5f, -0.5f, -0.5f), SVector3(0.5f, 0.5f, 0.5f));
    uint32_t m_TargetSize = 0;
    std::vector<SSceneNode*> m_Casters;

private:
    // Turns the projector onto L (normalised here) and places it half the fit box's diagonal
    // before the box centre.
    void AimAlong(SVector3 L, const SVector3& centre);
};

// The facade's shadow projector while the world's scene parts exist; null otherwise.
SShadowProject* SGetShadowProject();
void SCreateShadowProject();
void SDestroyShadowProject();
// The light the shadow falls from at a point of the current map's scene: the first directional
// light, else the nearest point or spot light that reaches the point; null when none.
class SLight;
SLight* SFindShadowLight(const SVector3& point);
