// SSimpleEmitter: every live particle drawn as a textured quad (or a star of crossed quads) facing
// one of fifteen ways, with in-plane rotation and texture tile animation. Each vertex carries the
// particle-to-world matrix, so simple emitters of any transform share one batch.
#pragma once

#include "engine/effect/emitter_draw.h"
#include "engine/effect/particle_emitter.h"

class SSimpleEmitter;

// The 96-byte vertex of vertex format 10: the corner in particle space, the four rows of the
// particle-to-world matrix, the colour bytes and two texture coordinate sets.
struct SSimpleVertex {
    float m_Corner[3];
    float m_Rows[16];
    uint32_t m_Colour;
    float m_Tex0[2];
    float m_Tex1[2];
};
static_assert(sizeof(SSimpleVertex) == 96, "format 10 vertices are 96 bytes");

// The 24-byte world-space vertex of the distortion pass.
struct SCompactVertex {
    float m_Position[3];
    uint32_t m_Colour;
    float m_Tex[2];
};
static_assert(sizeof(SCompactVertex) == 24, "distortion vertices are 24 bytes");

class SSimpleEmitterVertexStream : public SEmitterVertexStream {
public:
    uint32_t GetStride() const override { return sizeof(SSimpleVertex); }
    uint32_t GetCount() const override { return m_nParticles * (m_nPlanes + 1) * 4; }
    bool GetData(void* dst) const override;
    int GetComponents(SVertexComponent* out) const override;

    uint32_t m_nParticles = 0;
    uint32_t m_nPlanes = 0;
};

class SSimpleIndexStream : public SEmitterIndexStream {
public:
    uint32_t GetCount() const override { return m_nParticles * (m_nPlanes + 1) * 6; }
    // w, w+2, w+1, w+1, w+2, w+3 per quad, w counted from the base; the base then goes back to 0.
    bool GetData(void* dst) const override;

    uint32_t m_nParticles = 0;
    uint32_t m_nPlanes = 0;
};

// The kind's stored fields, in the order of its body except m_FitToRect, which the body stores last.
struct SSimpleEmitterParams {
    uint32_t m_FacingMode = 0;
    SVector3 m_FacingAxis = SVector3(0, 1, 0);
    uint32_t m_RandomAxis = 0;
    SRangeVector m_AxisRange = SRangeVector(SValuePair(1, 1), SValuePair(0, 0), SValuePair(0, 0));
    float m_PivotX = 0.5f;
    float m_PivotY = 0.5f;
    uint32_t m_TileOrder = 1;
    uint32_t m_PlayOnce = 0;
    uint32_t m_FitToScreen = 0;
    uint32_t m_FitToRect = 0;
    uint32_t m_RandomTile = 0;
    uint32_t m_SizeUVZoom = 0;
    uint32_t m_ReverseAnim = 0;
};

class SSimpleEmitter : public SParticleEmitter, public SSimpleEmitterParams {
    ZNV_DECLARE_CLASS(SSimpleEmitter)
public:
    // Extra planes per particle beyond this are not drawn: the counts must stay within what
    // 16-bit indices address.
    enum { MAX_PLANES = 63 };

    SSimpleEmitter() = default;

    void Serialize(SArchive& archive) override;
    int Clone(SGraphicObject* target) override;
    uint32_t GetMemBytes() override;
    void Init(int capacity) override;
    void SpawnParticle(int slot, float time, uint32_t flags, uint32_t options, const SVector3& offset) override;
    void Update(float dt) override;
    void Render(IRenderInterface* ri, SViewport* viewport) override;
    void RenderFast(IRenderInterface* ri, SViewport* viewport, int32_t vertexBuffer, int32_t indexBuffer) override;
    int GetVertexComponents(SVertexComponent* out) override { return m_VertexStream.GetComponents(out); }
    int GetVertexCount() override { return static_cast<int>(m_VertexStream.GetCount()); }
    int GetVertexStride() override { return sizeof(SSimpleVertex); }
    int FillVertices(void* dst) override;
    int GetVertexDataSize() override { return static_cast<int>(m_VertexStream.GetDataSize()); }
    int GetIndexDataSize() override { return static_cast<int>(m_IndexStream.GetDataSize()); }
    int GetIndexCount() override { return static_cast<int>(m_IndexStream.GetCount()); }
    int FillIndices(void* dst) override;
    void SetIndexOffset(int offset) override { m_IndexStream.m_nBase = static_cast<uint32_t>(offset); }

    // Plane count k of the extra planes, within 0 .. MAX_PLANES.
    uint32_t PlaneCount() const;

    SVector3 m_FacingAxisNorm = SVector3(0, 0, 1);  // refreshed by Init
    SSimpleEmitterVertexStream m_VertexStream;
    SSimpleIndexStream m_IndexStream;
    // The builders' thread: the bone span between two bones was logged once.
    bool m_bSpanLogged = false;
};

// The billboard builders. Both visit the alive particles below the high-water mark in slot order,
// at most `particles` of them (the count of the Render they follow), and return the bytes written.
// The stream fill writes format-10 vertices (corners in particle space); it writes nothing without
// an output, a viewport or slots.
uint32_t SFillSimpleVertices(SSimpleEmitter* emitter, SViewport* viewport, uint32_t particles, SSimpleVertex* out);
// The compact fill writes world-space 24-byte vertices with the particle colour unchanged.
uint32_t SFillSimpleCompactVertices(SSimpleEmitter* emitter, SViewport* viewport, uint32_t particles,
                                    SCompactVertex* out);
