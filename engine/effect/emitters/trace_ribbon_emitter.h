// STraceRibbonEmitter: the path of its single particle drawn as one or more ribbons, with points
// laid at fixed steps of particle time by re-running the particle from its last laid state.
#pragma once

#include <vector>

#include "engine/effect/emitter_draw.h"
#include "engine/effect/emitters/strip_emitter.h"
#include "engine/effect/particle_emitter.h"

struct STraceRibbonPoint {
    SVector3 m_Position;
    SVector3 m_Axis;  // unit length or zero
    float m_Width = 0.0f;
    float m_Age = 0.0f;
};

class STraceRibbonVertexStream : public SEmitterVertexStream {
public:
    uint32_t GetStride() const override { return sizeof(SStripVertex); }
    uint32_t GetCount() const override { return m_nPoints * m_nStrips * 2; }
    bool GetData(void* dst) const override;
    int GetComponents(SVertexComponent* out) const override { return SStripVertexComponents(out); }

    uint32_t m_nPoints = 0;
    uint32_t m_nStrips = 0;
};

class STraceRibbonIndexStream : public SEmitterIndexStream {
public:
    uint32_t GetCount() const override { return m_nPoints < 2 ? 0 : m_nStrips * (m_nPoints - 1) * 6; }
    bool GetData(void* dst) const override;

    uint32_t m_nPoints = 0;
    uint32_t m_nStrips = 0;
};

class STraceRibbonEmitter : public SStripEmitter<STraceRibbonVertexStream, STraceRibbonIndexStream> {
    ZNV_DECLARE_CLASS(STraceRibbonEmitter)
public:
    // Bounds on what a file can ask for: kept points, strips, and particle re-runs per update.
    enum { MAX_POINTS = 4096, MAX_STRIPS = 64, MAX_SUBSTEPS = 1024 };

    STraceRibbonEmitter();

    void Serialize(SArchive& archive) override;
    int Clone(SGraphicObject* target) override;
    uint32_t GetMemBytes() override;
    void Restart() override;
    void Init(int capacity) override;
    void ClearParticles() override;
    void Scale(float factor) override { SParticleEmitter::Scale(factor); }
    void SpawnParticle(int slot, float time, uint32_t flags, uint32_t options, const SVector3& offset) override;
    void Update(float dt) override;
    void Render(IRenderInterface* ri, SViewport* viewport) override;

    // Position, axis and width of a point laid now; false without particle capacity.
    virtual bool GetTracePoint(SVector3& position, SVector3& axis, float& width);
    virtual float GetWidthScale(float lifeFraction);
    virtual float GetPointWidthScale() { return 1.0f; }

    // Strips in use (max(1, m_StripCount) at Init, at most MAX_STRIPS).
    int32_t m_nStrips = 1;

    // Stored.
    float m_MaxAge = 0.0f;
    float m_StepTime = 0.0f;
    int32_t m_MaxPoints = 100;
    float m_Width = 5.0f;
    uint32_t m_AxisMode = 5;
    SVector3 m_Axis = SVector3(0, 0, 1);  // not in the body
    float m_Pivot = 0.5f;
    uint32_t m_UseAgeCurve = 0;
    std::vector<SDecayRateScale> m_AgeCurve;
    float m_CurveRepeat = 0.0f;
    float m_EmitTime = 0.0f;
    float m_TexScaleU = 0.9f;
    float m_TexScaleV = 0.9f;
    uint32_t m_TexByLength = 0;
    int32_t m_StripCount = 1;
    uint32_t m_UseStripWidths = 0;
    std::vector<float> m_StripWidths;
    // Run-time.
    std::vector<STraceRibbonPoint> m_TracePoints;  // newest first
    SParticle m_SavedParticle = SParticle();
    SVector3 m_StartOwnerPos;

private:
    // Most points kept, within 2 .. MAX_POINTS.
    size_t PointLimit() const;
};
