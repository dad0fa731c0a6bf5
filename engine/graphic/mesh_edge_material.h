// The mesh outline: the silhouettes of marked characters are rendered into a small target,
// blurred twice and added over the finished frame. Render thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/graphic/post_effect_material.h"

class SViewport;

// A screen-copy bitmap: two render targets that swap roles (ping-pong). Alone it renders nothing.
class SExchangeFilter : public SBitmapMaterial {
    ZNV_DECLARE_CLASS(SExchangeFilter)
public:
    SExchangeFilter();

    SRenderTargetTexture* GetRenderInterface() override { return m_Targets.Read(); }
    int IsDataReady() override { return 1; }

    SRenderTargetTexture& GetTarget(int i) { return i == 0 ? m_Targets.A : m_Targets.B; }
    uint32_t GetWriteIndex() const { return m_Targets.nWrite; }
    uint32_t GetReadIndex() const { return m_Targets.nRead; }

protected:
    SPingPongTargets m_Targets;
};

class SMeshEdgeOutline;

class SMeshEdgeMateiral : public SExchangeFilter {
    ZNV_DECLARE_CLASS(SMeshEdgeMateiral)
public:
    // Both targets take the device's small render-target size and its render-target format.
    SMeshEdgeMateiral();
    // Asks the device to drop both targets' GPU objects.
    ~SMeshEdgeMateiral() override;

    // Renders the owner's marked nodes flat-coloured into a target and blurs them along u, then
    // along v; the read target then holds the halo. Runs only with a viewport and an owner.
    void RenderToTexture(IRenderInterface* render) override;

    SViewport* m_pViewport = nullptr;
    SMeshEdgeOutline* m_pOwner = nullptr;

protected:
    SPostRenderVertexStream m_Quad;
};

// The full-screen quad with which the blurred silhouettes are added to the screen.
class SEdgeScreenVertexStream : public SVertexStream {
public:
    struct Vertex {
        float x, y, z, u, v;
    };
    SEdgeScreenVertexStream();
    SEdgeScreenVertexStream(const SEdgeScreenVertexStream&) = delete;
    SEdgeScreenVertexStream& operator=(const SEdgeScreenVertexStream&) = delete;

    uint64_t GetCacheID() const override { return m_nCacheID; }
    uint32_t GetCacheRevision() const override { return m_nRevision; }
    uint32_t GetStride() const override { return sizeof(Vertex); }
    uint32_t GetDataSize() const override { return 6 * sizeof(Vertex); }
    uint32_t GetCount() const override { return 6; }
    bool IsDynamic() const override { return false; }
    bool GetData(void* dst) const override;
    int GetComponents(SVertexComponent* out) const override;

    // Raises the revision when the size or depth changes.
    void Set(float width, float height, float depth);

private:
    float m_fWidth = 0.0f, m_fHeight = 0.0f, m_fDepth = 0.0f;
    uint32_t m_nRevision = 1;
    uint64_t m_nCacheID;
};

// The facade's one outline object: the outline material with the ids of the nodes to outline
// this frame. Filled during scene culling and emptied by each composite.
class SMeshEdgeOutline : public SMeshEdgeMateiral {
public:
    enum { GROW_STEP = 10 };
    SMeshEdgeOutline();

    // Appends a node id; ignored until a viewport has been set.
    void Push(int32_t nodeID);
    // Empties the list, drops both targets' GPU objects, stores the viewport size, sets ready.
    void SetViewport(SViewport* viewport);
    // Adds the blurred silhouettes of the listed nodes over the frame; empties the list. False
    // when nothing was drawn.
    bool Composite(IRenderInterface* render, SViewport* viewport);
    // True when the composite of this frame has work (enabled, ready and a node listed).
    bool HasWork() const { return m_nEnabled && m_nReady && m_nCount > 0; }

    uint32_t GetCount() const { return m_nCount; }
    const int32_t* GetIDs() const { return m_IDs.data(); }
    size_t GetCapacity() const { return m_IDs.size(); }
    bool IsReady() const { return m_nReady != 0; }

    uint32_t m_nEnabled = 1;

private:
    std::vector<int32_t> m_IDs;
    uint32_t m_nCount = 0;
    uint32_t m_anTargetSize[2];
    uint32_t m_nViewportWidth = 0, m_nViewportHeight = 0;
    uint32_t m_nReady = 0;
};
