// SRibbonEmitter: the band swept between two bones of an animated character (a weapon trail),
// sampled several times between the previous and the current frame; its single particle carries
// only colour, age and life.
#pragma once

#include <string>
#include <vector>

#include "engine/effect/emitter_draw.h"
#include "engine/effect/emitters/strip_emitter.h"
#include "engine/effect/particle_emitter.h"

class SSkeletalInstance;

struct SRibbonPoint {
    SVector3 m_Base;
    SVector3 m_Direction;  // base to tip, unit length or zero
    float m_Distance = 0.0f;
    float m_Age = 0.0f;
    float m_Extra = 0.0f;  // carried, not read
};

// How the ribbon reads its character's bones: the bone's index (-1 when the skeleton lacks it),
// its current rotation and position, and the character's mesh-to-world matrix. The default reads
// the character's own bones (effect_bones.h).
struct SRibbonBoneReader {
    int (*m_pfnBoneIndex)(SSkeletalInstance* character, const char* bone);
    void (*m_pfnBoneFrame)(SSkeletalInstance* character, int bone, SQuaternion* rotation, SVector3* position);
    SMatrix4 (*m_pfnWorldMatrix)(SSkeletalInstance* character);
};
// Engine thread; null restores the default.
void SSetRibbonBoneReader(const SRibbonBoneReader* reader);

class SRibbonVertexStream : public SEmitterVertexStream {
public:
    uint32_t GetStride() const override { return sizeof(SStripVertex); }
    uint32_t GetCount() const override { return m_nPoints * 2; }
    bool GetData(void* dst) const override;
    int GetComponents(SVertexComponent* out) const override { return SStripVertexComponents(out); }

    uint32_t m_nPoints = 0;
};

class SRibbonIndexStream : public SEmitterIndexStream {
public:
    uint32_t GetCount() const override { return m_nPoints < 2 ? 0 : (m_nPoints - 1) * 6; }
    bool GetData(void* dst) const override;

    uint32_t m_nPoints = 0;
};

class SRibbonEmitter : public SStripEmitter<SRibbonVertexStream, SRibbonIndexStream> {
    ZNV_DECLARE_CLASS(SRibbonEmitter)
public:
    // Most points a file can ask to keep.
    enum { MAX_POINTS = 4096 };

    SRibbonEmitter();

    void Serialize(SArchive& archive) override;
    int Clone(SGraphicObject* target) override;
    uint32_t GetMemBytes() override;
    void Init(int capacity) override;
    void ClearParticles() override;
    void Scale(float factor) override { SParticleEmitter::Scale(factor); }
    void Update(float dt) override;
    void Render(IRenderInterface* ri, SViewport* viewport) override;

    // n base and n tip positions between the previous and the current frame, newest first; false
    // when the character has neither bone.
    virtual bool GetRibbonSamples(int n, std::vector<SVector3>& bases, std::vector<SVector3>& tips);
    virtual float GetWidthScale();
    // Taper factor of point k (1 the newest) of n.
    virtual float GetPointWidthScale(float lifeFraction, int k, int n);

    // Stored.
    float m_MaxAge = 0.0f;
    int32_t m_MaxPoints = 60;
    uint32_t m_Reserved1 = 5;
    float m_EmitTime = 10.0f;
    int32_t m_SamplesPerUpdate = 10;
    float m_Length = 10.0f;
    float m_FadeTime = 0.0f;  // milliseconds
    float m_Reserved2 = 0.0f;
    float m_FadeDelay = 0.0f;
    float m_TexScaleU = 1.0f;
    float m_TexScaleV = 1.0f;
    int32_t m_Reserved3 = 1;
    uint32_t m_Reserved4 = 0;
    std::vector<float> m_ReservedList;
    SVector3 m_BaseOffset;
    SVector3 m_TipOffset;
    uint32_t m_TexByLength = 0;
    // Set by the streamer trigger.
    uint32_t m_TaperToTail = 0;
    uint32_t m_TaperToHead = 0;
    SSkeletalInstance* m_Instance = nullptr;  // not owned; the character clears it when it lets go
    std::string m_BoneA;
    std::string m_BoneB;
    // Run-time.
    float m_SavedColor[4] = {1, 1, 1, 1};
    float m_FadeElapsed = 0.0f;
    uint32_t m_Restart = 1;
    std::vector<SRibbonPoint> m_RibbonPoints;  // newest first
    // Frame history per bone (previous, then the frame before it) and of the character's world.
    SQuaternion m_BoneRotation[2][2];
    SVector3 m_BonePosition[2][2];
    SMatrix4 m_World[2];

private:
    size_t PointLimit() const;
};
