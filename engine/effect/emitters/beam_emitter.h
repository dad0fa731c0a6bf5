// SBeamEmitter: for every live particle a jagged beam from the particle toward a target, laid over
// noise points and drawn as camera-facing strips turned about the beam.
#pragma once

#include <vector>

#include "engine/core/collision_epoch.h"
#include "engine/effect/emitter_draw.h"
#include "engine/effect/emitters/strip_emitter.h"
#include "engine/effect/particle_emitter.h"

// A key of the noise or jitter scale along the beam: scale per axis at a time 0..1.
struct SBeamVector3Noise {
    enum { VALUES = 3 };
    float x = 1.0f, y = 1.0f, z = 1.0f, time = 0.0f;
    const float* Values() const { return &x; }
};
static_assert(sizeof(SBeamVector3Noise) == 16, "beam keys are four floats");

class SBeamEmitterVertexStream : public SEmitterVertexStream {
public:
    uint32_t GetStride() const override { return sizeof(SStripVertex); }
    uint32_t GetCount() const override { return m_nBeams * m_nStrips * m_nPoints * 2; }
    bool GetData(void* dst) const override;
    int GetComponents(SVertexComponent* out) const override { return SStripVertexComponents(out); }

    uint32_t m_nBeams = 0;
    uint32_t m_nStrips = 0;
    uint32_t m_nPoints = 0;
};

class SBeamIndexStream : public SEmitterIndexStream {
public:
    uint32_t GetCount() const override { return m_nPoints < 2 ? 0 : m_nBeams * m_nStrips * (m_nPoints - 1) * 6; }
    bool GetData(void* dst) const override;

    uint32_t m_nBeams = 0;
    uint32_t m_nStrips = 0;
    uint32_t m_nPoints = 0;
};

class SBeamEmitter : public SStripEmitter<SBeamEmitterVertexStream, SBeamIndexStream> {
    ZNV_DECLARE_CLASS(SBeamEmitter)
public:
    enum {
        // Counts from a file beyond these make the beams empty (nothing is built or drawn).
        MAX_POINTS = 1024,
        MAX_STRIPS = 64,
        // Largest point list over all slots, for beam and for noise points alike.
        MAX_LIST_POINTS = 1 << 20,
        // Beams spawned along beams spawn along themselves this deep at most.
        MAX_SPAWN_DEPTH = 8,
    };

    SBeamEmitter();

    void Serialize(SArchive& archive) override;
    int Clone(SGraphicObject* target) override;
    uint32_t GetMemBytes() override;
    void Init(int capacity) override;
    void ClearParticles() override;
    void Scale(float factor) override;
    // The beam's own lengths, noise and jitter times factor: its part of Scale, and what the owning
    // effect's scale change multiplies.
    void ScaleBeam(float factor);
    void SpawnParticle(int slot, float time, uint32_t flags, uint32_t options, const SVector3& offset) override;
    void Update(float dt) override;
    void Render(IRenderInterface* ri, SViewport* viewport) override;

    // Re-aims every live beam (target modes 6 and 8).
    void RebuildBeams(float dt);
    // Builds the strips of the first `beams` live beams for the viewport into dst; bytes written.
    uint32_t BuildVertices(void* dst, SViewport* viewport, uint32_t beams);
    // Whether beams have a shape: at least one noise point, two beam points, counts within bounds.
    bool HasBeams() const;
    // Sizes the point lists for every slot of the pool; false when the beams are empty.
    bool SizePointLists();
    // Strips per beam: m_StripCount, 1 for 0, at most MAX_STRIPS.
    uint32_t StripCount() const;
    SVector4* BeamPoints(int slot) { return &m_BeamPoints[static_cast<size_t>(slot) * static_cast<size_t>(m_PointCount)]; }
    SVector3* NoisePoints(int slot) { return &m_NoisePoints[static_cast<size_t>(slot) * static_cast<size_t>(m_NoiseCount)]; }

    float m_LengthMax = 50.0f;
    float m_LengthMin = 50.0f;
    SRangeVector m_TargetRange = SRangeVector(SValuePair(0, 0), SValuePair(50, 50), SValuePair(0, 0));
    uint32_t m_TargetMode = 2;
    float m_TexRepeat = 1.0f;
    float m_TexV = 1.0f;
    int32_t m_StripCount = 1;
    uint32_t m_BeamOption = 0;
    SRangeVector m_NoiseRange = SRangeVector(SValuePair(3, -3), SValuePair(3, -3), SValuePair(3, -3));
    int32_t m_NoiseCount = 5;
    SRangeVector m_JitterRange = SRangeVector(SValuePair(0.5f, -0.5f), SValuePair(0.5f, -0.5f), SValuePair(0.5f, -0.5f));
    int32_t m_PointCount = 10;
    std::vector<SBeamVector3Noise> m_NoiseKeys;
    std::vector<SBeamVector3Noise> m_JitterKeys;
    float m_NoiseKeyRepeat = 0.0f;
    float m_JitterKeyRepeat = 0.0f;
    uint32_t m_UseJitterKeys = 0;
    uint32_t m_UseNoiseKeys = 0;
    uint32_t m_NoisyEnd = 0;
    SRangeVector m_DriftRange = SRangeVector(SValuePair(0.1f, -0.1f), SValuePair(0.1f, -0.1f), SValuePair(0.1f, -0.1f));
    float m_DriftFrom = 2.0f;
    float m_DriftTo = 4.0f;
    float m_DriftPeriodMax = 0.1f;
    float m_DriftPeriodMin = 0.1f;
    float m_CircleRadius = 0.0f;
    float m_CircleRadiusStep = 0.0f;
    uint32_t m_SpawnAlong = 0;
    float m_SpawnChanceMax = 0.5f;
    float m_SpawnChanceMin = 0.5f;
    float m_SpawnFrom = 1.0f;
    float m_SpawnTo = 4.0f;
    int32_t m_SpawnEmitter = -1;
    float m_SpawnCountMax = 4.0f;
    float m_SpawnCountMin = 4.0f;
    uint32_t m_SpawnInheritLife = 1;

    // ---- Run-time state ----
    std::vector<SVector4> m_BeamPoints;  // position and parameter t, m_PointCount per slot
    std::vector<SVector3> m_NoisePoints;  // m_NoiseCount per slot
    float m_fDriftClock = 0.0f;
    uint32_t m_nStripsInUse = 1;

private:
    // Target mode 8's last line check, kept while its line and the world it consults stay as they
    // were: the beam is re-aimed at every frame, the world seldom changes under it.
    struct SLineMemo {
        SVector3 from, to, hit;
        SLineCheckStamp stamp;
        int found = 0;
        bool valid = false;
    };
    SLineMemo m_LineMemo;

    // The offset T along which a beam runs; true with its exact end point E.
    bool ChooseTarget(SParticle& p, bool rebuild, SVector3* T, SVector3* E);
    // Noise points of a slot from start Q along T; the circle only at spawn.
    void LayNoise(int slot, const SVector3& Q, const SVector3& T, bool circle);
    // Beam points of a slot over its noise points; spawning along the beam at spawn only.
    void LayPoints(int slot, bool spawn, float time);
    void SpawnAlong(int slot, const SVector3& point, float time);
};
