// SRingEmitter: every live particle drawn as a flat ring, a band, or both, around its position with
// its size as the outer radius, turned by its rotation or toward the camera.
#pragma once

#include "engine/effect/emitter_draw.h"
#include "engine/effect/emitters/strip_emitter.h"
#include "engine/effect/particle_emitter.h"

class SRingVertexStream : public SEmitterVertexStream {
public:
    uint32_t GetStride() const override { return sizeof(SStripVertex); }
    uint32_t GetCount() const override { return m_nRings * m_nFaces * (m_nSegments + 1) * 2; }
    bool GetData(void* dst) const override;
    int GetComponents(SVertexComponent* out) const override { return SStripVertexComponents(out); }

    uint32_t m_nRings = 0;
    uint32_t m_nFaces = 0;
    uint32_t m_nSegments = 0;
};

class SRingIndexStream : public SEmitterIndexStream {
public:
    uint32_t GetCount() const override { return m_nRings * m_nSegments * m_nFaces * 6; }
    bool GetData(void* dst) const override;

    uint32_t m_nRings = 0;
    uint32_t m_nFaces = 0;
    uint32_t m_nSegments = 0;
};

class SRingEmitter : public SStripEmitter<SRingVertexStream, SRingIndexStream> {
    ZNV_DECLARE_CLASS(SRingEmitter)
public:
    // Segments beyond this are not drawn (the count comes from the file).
    enum { MAX_SEGMENTS = 1024 };

    SRingEmitter() = default;

    void Serialize(SArchive& archive) override;
    int Clone(SGraphicObject* target) override;
    uint32_t GetMemBytes() override;
    void Update(float dt) override;
    void Render(IRenderInterface* ri, SViewport* viewport) override;

    // Faces per ring: 2 for a ring with its band, else 1.
    uint32_t FaceCount() const { return m_RingShape == 1 ? 2 : 1; }
    // Segments in use: 0 when the file's count is not positive, at most MAX_SEGMENTS.
    uint32_t SegmentCount() const;
    // Inner radius of a particle; inner modes above 2 count as mode 0.
    float InnerRadius(const SParticle& p) const;

    uint32_t m_InnerMode = 0;
    uint32_t m_RingShape = 0;  // 0 flat ring, 1 ring and band, 2 band; above 2 as 0
    int32_t m_Segments = 12;
    float m_RingWidth = 10.0f;
    float m_WidthRatio = 0.3f;
    float m_InnerScale = 0.9f;
    uint32_t m_FaceCamera = 0;
};
