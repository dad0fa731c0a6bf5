// The face the strip kinds (beam, ring, ribbon, trace ribbon, trail) show the renderer and the
// emitter batch: strip vertices from a vertex stream of their own, indices from an index stream of
// their own, drawn as triangles. Engine thread only.
#pragma once

#include <cstdint>

#include "engine/effect/emitter_draw.h"
#include "engine/effect/particle_emitter.h"

template <class VertexStream, class IndexStream>
class SStripEmitter : public SParticleEmitter {
public:
    int GetVertexComponents(SVertexComponent* out) override { return SStripVertexComponents(out); }
    int GetVertexCount() override { return static_cast<int>(m_VertexStream.GetCount()); }
    int GetVertexStride() override { return sizeof(SStripVertex); }
    int FillVertices(void* dst) override
    {
        return m_VertexStream.GetData(dst) ? static_cast<int>(m_VertexStream.GetDataSize()) : 0;
    }
    int GetVertexDataSize() override { return static_cast<int>(m_VertexStream.GetDataSize()); }
    int GetIndexDataSize() override { return static_cast<int>(m_IndexStream.GetDataSize()); }
    int GetIndexCount() override { return static_cast<int>(m_IndexStream.GetCount()); }
    int FillIndices(void* dst) override
    {
        m_IndexStream.GetData(dst);
        return 1;
    }
    void SetIndexOffset(int offset) override { m_IndexStream.m_nBase = static_cast<uint32_t>(offset); }
    // From the shared dynamic buffers, the triangles the index stream counted at the last Render.
    void RenderFast(IRenderInterface* ri, SViewport*, int32_t vertexBuffer, int32_t indexBuffer) override
    {
        const uint32_t triangles = m_IndexStream.GetCount() / 3;
        if (triangles == 0 || ri == nullptr)
            return;
        SDrawEmitterFast(ri, this, STRIP_VERTEX_FORMAT, &m_VertexStream, &m_IndexStream, vertexBuffer, indexBuffer, 3,
                         static_cast<int32_t>(triangles));
    }

    IndexStream m_IndexStream;
    VertexStream m_VertexStream;

protected:
    // The end of a band's Render once the streams know its points: a distortion band that is not
    // also drawn normally waits for the distortion pass; otherwise the band goes to the batch when
    // that collects, or is drawn alone.
    void DrawBand(IRenderInterface* ri, SViewport* viewport, int32_t triangles)
    {
        if (m_Distortion && !m_DrawNormally)
            return;
        if (SCollectEmitter(this, 4, viewport) || ri == nullptr)
            return;
        SDrawEmitterAlone(ri, this, STRIP_VERTEX_FORMAT, &m_VertexStream, &m_IndexStream, 3, triangles);
    }
};
