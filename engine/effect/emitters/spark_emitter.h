// SSparkEmitter: each live particle drawn as a short polyline along its ballistic path back in
// time from its current age, recomputed from where and how fast it was spawned.
#pragma once

#include <vector>

#include "engine/effect/emitter_draw.h"
#include "engine/effect/particle_emitter.h"

struct SParticleSparkData {
    float m_fValue = 0.0f;  // stored for the spark, read by nothing else
    float m_fStep = 0.0f;   // seconds between two samples
    SVector3 m_StartPosition;
    SVector3 m_StartVelocity;
};

class SSparkVertexStream : public SEmitterVertexStream {
public:
    uint32_t GetStride() const override { return sizeof(SStripVertex); }
    uint32_t GetCount() const override { return m_nSparks * m_nSegments * 2; }
    bool GetData(void* dst) const override;
    int GetComponents(SVertexComponent* out) const override { return SStripVertexComponents(out); }

    uint32_t m_nSparks = 0;
    uint32_t m_nSegments = 0;
};

class SSparkEmitter : public SParticleEmitter {
    ZNV_DECLARE_CLASS(SSparkEmitter)
public:
    // More segments per spark than this are not drawn (a spark count comes from the file).
    enum { MAX_SEGMENTS = 1024 };

    SSparkEmitter() = default;

    void Serialize(SArchive& archive) override;
    int Clone(SGraphicObject* target) override;
    uint32_t GetMemBytes() override;
    void Init(int capacity) override;
    void ClearParticles() override;
    void SpawnParticle(int slot, float time, uint32_t flags, uint32_t options, const SVector3& offset) override;
    void Update(float dt) override;
    void Render(IRenderInterface* ri, SViewport* viewport) override;
    void RenderFast(IRenderInterface* ri, SViewport* viewport, int32_t vertexBuffer, int32_t indexBuffer) override;
    int GetVertexComponents(SVertexComponent* out) override { return SStripVertexComponents(out); }
    int GetVertexCount() override { return static_cast<int>(m_VertexStream.GetCount()); }
    int GetVertexStride() override { return sizeof(SStripVertex); }
    int FillVertices(void* dst) override;
    int GetVertexDataSize() override { return static_cast<int>(m_VertexStream.GetDataSize()); }

    // Stored.
    float m_SegmentsMin = 5.0f;
    float m_SegmentsMax = 5.0f;
    float m_SparkValueMax = 0.0f;
    float m_SparkValueMin = 0.0f;
    float m_StepMax = 0.2f;
    float m_StepMin = 0.2f;
    // Run-time.
    int32_t m_SparkCount = 0;
    std::vector<SParticleSparkData> m_Sparks;  // one per particle slot
    int32_t m_Segments = 0;
    SSparkVertexStream m_VertexStream;
};

// The line vertices of the alive sparks below the high-water mark, at most `sparks` of them;
// bytes written. Nothing without an output or a viewport.
uint32_t SFillSparkVertices(SSparkEmitter* emitter, SViewport* viewport, uint32_t sparks, SStripVertex* out);
