// SCorona: glow sprites over a scene's light sources. Each is a camera-facing textured square that
// fades in while its light is seen from the camera and fades out when the light is hidden behind
// scenery, turned away or gone. SPVertexStream: the particle vertex stream the coronas draw from.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/scene_corona.h"
#include "engine/core/stream.h"

class SMaterial;

struct SParticleVertex {
    float x, y, z;
    uint32_t nColor;  // bytes red, green, blue, alpha
    float u, v;
};
static_assert(sizeof(SParticleVertex) == 24, "particle vertex is 24 bytes");

class SPVertexStream : public SVertexStream {
public:
    SPVertexStream() : m_nCacheID(SNewCacheID(CACHE_KIND_VERTEX)) {}
    uint64_t GetCacheID() const override { return m_nCacheID; }
    uint32_t GetCacheRevision() const override { return m_nRevision; }
    uint32_t GetStride() const override { return sizeof(SParticleVertex); }
    uint32_t GetDataSize() const override { return uint32_t(m_Vertices.size() * sizeof(SParticleVertex)); }
    uint32_t GetCount() const override { return uint32_t(m_Vertices.size()); }
    bool IsDynamic() const override { return m_bDynamic != 0; }
    bool GetData(void* dst) const override;
    int GetComponents(SVertexComponent* out) const override;

    std::vector<SParticleVertex> m_Vertices;
    uint32_t m_nRevision = 1;
    uint32_t m_bDynamic = 0;

private:
    uint64_t m_nCacheID;
};

// Engine thread only. Not registered by class name: each scene makes its own.
class SCorona : public ISceneCorona {
public:
    enum { MAX_ENTRIES = 64, MAX_SOURCES = 64 };
    struct SEntry {
        SSceneNode* pLight = nullptr;  // null: free
        int32_t nLightID = -1;
        float fIntensity = 0.0f;
        double fTestTime = 0.0;
        uint32_t bOccluded = 0;
        uint32_t bDrawn = 0;
    };

    SCorona() { Clear(); }
    ~SCorona() override { Clear(); }

    void Clear() override;
    void AddSource(SSceneNode* light) override;
    void ForgetSource(SSceneNode* light) override;
    // The facade's total time is the clock.
    void Build(SOctreeSceneManager* scene, SViewport* viewport) override;
    void Build(SOctreeSceneManager* scene, SViewport* viewport, double now);
    void Render(SOctreeSceneManager* scene, IRenderInterface* ri) override;
    // 1 when the light's corona must not be seen from the viewport's camera.
    int IsOccluded(SViewport* viewport, SSceneNode* light, double now);
    void ProcessSource(SOctreeSceneManager* scene, SViewport* viewport, SSceneNode* light, double now);

    // The size factor of a light seen from that distance: distance / 1000 within [0.01, 10].
    static float SizeFactor(float distance);

    const SEntry& GetEntry(int i) const { return m_Entries[i]; }
    const SEntry* FindEntry(const SSceneNode* light) const;
    uint32_t GetSourceCount() const { return m_nSourceCount; }
    float GetStep() const { return m_fStep; }
    const SPVertexStream& GetStream() const { return m_Stream; }

private:
    SEntry* Find(const SSceneNode* light);
    // The light an entry holds when the scene still has it under its id; null otherwise.
    static SSceneNode* Resolve(SOctreeSceneManager* scene, const SEntry& entry);

    SEntry m_Entries[MAX_ENTRIES];
    SSceneNode* m_Sources[MAX_SOURCES];
    uint32_t m_nSourceCount = 0;
    double m_fLastTime = 0.0;
    float m_fStep = 0.0f;
    uint32_t m_nFreeCursor = 0;
    // Four vertices per drawn entry, in entry order; the draw list gives each entry's first vertex.
    SPVertexStream m_Stream;
    std::vector<std::pair<SMaterial*, int32_t>> m_Draws;
};
