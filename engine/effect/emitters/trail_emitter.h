// STrailEmitter: every live particle drags a trail of points pinned at a fixed spacing along its
// path, drawn as a strip facing the camera, lying flat or facing away from the orbit centre.
#pragma once

#include <vector>

#include "engine/effect/emitter_draw.h"
#include "engine/effect/emitters/strip_emitter.h"
#include "engine/effect/particle_emitter.h"

struct STrailPoint {
    float m_Position[3];
    float m_Color[4];
    float m_Width;   // from the centre line to each edge
    float m_Expiry;  // seconds on the owner's local time
};

struct STrailHead {
    int32_t m_Head;   // ring slot of the newest point
    int32_t m_Count;  // valid points, at head, head - 1, ... (wrapping)
    float m_LastPinned[3];
    float m_OwnerPosition[3];
};

class STrailEmitterVertexStream : public SEmitterVertexStream {
public:
    uint32_t GetStride() const override { return sizeof(SStripVertex); }
    uint32_t GetCount() const override { return m_nVertices; }
    bool GetData(void* dst) const override;
    int GetComponents(SVertexComponent* out) const override { return SStripVertexComponents(out); }

    uint32_t m_nVertices = 0;
};

class STrailIndexStream : public SEmitterIndexStream {
public:
    uint32_t GetCount() const override { return m_nIndices; }
    bool GetData(void* dst) const override;

    uint32_t m_nIndices = 0;
};

class STrailEmitter : public SStripEmitter<STrailEmitterVertexStream, STrailIndexStream> {
    ZNV_DECLARE_CLASS(STrailEmitter)
public:
    // Bounds on what a file can ask for: points per trail, and points of all trails together.
    enum { MAX_POINTS_PER_TRAIL = 4096, MAX_TOTAL_POINTS = 1 << 20 };

    STrailEmitter() = default;

    void Serialize(SArchive& archive) override;
    int Clone(SGraphicObject* target) override;
    uint32_t GetMemBytes() override;
    void Init(int capacity) override;
    void ClearParticles() override;
    void SpawnParticle(int slot, float time, uint32_t flags, uint32_t options, const SVector3& offset) override;
    void Breathe(float dt, int slot) override;
    void Update(float dt) override;
    void Render(IRenderInterface* ri, SViewport* viewport) override;
    void RenderFast(IRenderInterface* ri, SViewport* viewport, int32_t vertexBuffer, int32_t indexBuffer) override;
    int FillIndices(void* dst) override;
    // Colour of a newly written point.
    virtual void GetPointColor(const float in[4], float out[4]);

    // The trail of a particle slot, or null when the slot has none.
    STrailHead* Trail(int slot);
    STrailPoint& Point(int slot, int ring) { return m_Points[static_cast<size_t>(slot) * m_nRing + static_cast<size_t>(ring)]; }
    // Seconds on the owner's local time (the facade's clock without an owner).
    float Now() const;
    // Every point's width times factor (the owning effect's scale change).
    void ScaleWidths(float factor);

    // Stored.
    uint32_t m_ColorMode = 0;
    uint32_t m_Facing = 0;
    uint32_t m_FollowOwner = 1;
    int32_t m_PointsPerTrail = 30;
    float m_Spacing = 2.0f;
    uint32_t m_Cross = 0;
    float m_Angle = 1.5707964f;
    float m_PointLife = 1.0f;
    // Run-time.
    SBox m_Box;
    int32_t m_TotalPoints = 0;
    std::vector<STrailPoint> m_Points;
    int32_t m_TrailCount = 0;
    std::vector<STrailHead> m_Trails;
    int32_t m_nRing = 0;  // points per trail in use
};
