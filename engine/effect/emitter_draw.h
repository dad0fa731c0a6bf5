// What the drawing emitter kinds share: the particle-to-world matrix, the vertex colour rule, the
// emitters' own vertex and index streams, and the draw of an emitter alone.
#pragma once

#include <cstdint>

#include "engine/core/math.h"
#include "engine/core/stream.h"

class IRenderInterface;
class SParticleEmitter;
class SViewport;
struct SParticle;

// Local space: the emitter's own transform, then the owner's world matrix. World space: the
// owner's inverse world matrix, the emitter's transform, then the owner's world matrix.
SMatrix4 SEmitterParticleToWorld(SParticleEmitter* emitter);

// The particle colour as a vertex shows it: tinted by the owner effect's light colour when the
// emitter asks for it, and faded with the owner node (alpha in blend modes 1 and 2, else colour).
void SEmitterVertexColour(const SParticleEmitter* emitter, const float in[4], float out[4]);

// Bytes red, green, blue, alpha (red in the low byte), each channel x 255 truncated. Channels
// outside 0..1 are clamped so that one cannot spill into its neighbour.
uint32_t SPackVertexColour(const float c[4]);

// Alive particles among the slots below the high-water mark.
int32_t SCountLiveParticles(const SParticleEmitter* emitter);

// Turns about y, then x, then z, by the three angles in radians: q_y * q_x * q_z, from the sine
// table's half angles.
SQuaternion SEulerTurnYXZ(const SVector3& angles);
// A particle's spin: its initial rotation plus its accumulated rotation as SEulerTurnYXZ.
SQuaternion SParticleSpin(const SParticle& particle);

// A model's box size for the mesh-carrying emitters: whole or halved, infinite when the box is,
// zero when it is empty.
SVector3 SEmitterBoxSize(const SBox& box, bool half);
// The largest size bound the particles can reach: the x pair, or all six without uniform size.
float SEmitterLargestSize(const SParticleEmitter* emitter);

// The eye in the frame the particles live in (the owner's frame in local space).
SVector3 SEmitterEyePosition(const SParticleEmitter* emitter, SViewport* viewport);

// The 24-byte strip vertex of the trail, trace ribbon, spark and ribbon emitters.
struct SStripVertex {
    float m_Position[3];
    uint32_t m_Colour;
    float m_Tex[2];
};
static_assert(sizeof(SStripVertex) == 24, "strip vertices are 24 bytes");
// Its layout: position, colour, one texture coordinate set; returns 3.
int SStripVertexComponents(SVertexComponent* out);
// The vertex format strip vertices are drawn as.
enum { STRIP_VERTEX_FORMAT = 1 };

// Lays one strip of point pairs: pair k is edge a (v 0) and edge b (v scaleV) with the colour and
// u = along x scaleU. With texture by length, the inner pairs' u becomes each edge's length so far
// over its whole length (x scaleU) once Finish runs; the end pairs keep theirs. The lengths are
// measured between the measured points given with each pair (the edges before their last move).
// Engine thread only: one strip at a time.
class SStripLayout {
public:
    SStripLayout(SStripVertex* strip, uint32_t points, uint32_t colour, float scaleU, float scaleV, bool byLength);
    void Put(uint32_t k, const SVector3& a, const SVector3& b, float along) { Put(k, a, b, along, a, b); }
    void Put(uint32_t k, const SVector3& a, const SVector3& b, float along, const SVector3& measuredA,
             const SVector3& measuredB);
    void Finish();

private:
    SStripVertex* m_pStrip;
    uint32_t m_nPoints;
    uint32_t m_Colour;
    float m_fScaleU, m_fScaleV;
    bool m_bByLength;
    SVector3 m_PreviousA, m_PreviousB;
};
// The two triangles of every quad between consecutive pairs of a strip whose first vertex is
// first; returns the end of what was written ((points - 1) x 6 indices).
uint16_t* SFillStripIndices(uint16_t* out, uint32_t first, uint32_t points);

// An emitter's vertex stream: a new cache id (kind 15), revision 1, not dynamic until its first
// draw alone. The emitter and viewport are those of the last Render.
class SEmitterVertexStream : public SVertexStream {
public:
    SEmitterVertexStream() : m_nCacheID(SNewCacheID(CACHE_KIND_VERTEX)) {}
    SEmitterVertexStream(const SEmitterVertexStream&) = delete;
    SEmitterVertexStream& operator=(const SEmitterVertexStream&) = delete;

    uint64_t GetCacheID() const override { return m_nCacheID; }
    uint32_t GetCacheRevision() const override { return m_nRevision; }
    uint32_t GetDataSize() const override { return GetCount() * GetStride(); }
    bool IsDynamic() const override { return m_bDynamic != 0; }
    void Touch()
    {
        ++m_nRevision;
        m_bDynamic = 1;
    }

    SParticleEmitter* m_pEmitter = nullptr;
    SViewport* m_pViewport = nullptr;
    uint32_t m_nRevision = 1;
    uint64_t m_nCacheID;
    uint32_t m_bDynamic = 0;
};

// An emitter's 16-bit index stream (cache kind 16). m_nBase is added to every index by the next
// GetData and then goes back to 0.
class SEmitterIndexStream : public SIndexStream {
public:
    SEmitterIndexStream() : m_nCacheID(SNewCacheID(CACHE_KIND_INDEX)) {}
    SEmitterIndexStream(const SEmitterIndexStream&) = delete;
    SEmitterIndexStream& operator=(const SEmitterIndexStream&) = delete;

    uint64_t GetCacheID() const override { return m_nCacheID; }
    uint32_t GetCacheRevision() const override { return m_nRevision; }
    uint32_t GetDataSize() const override { return GetCount() * 2; }
    bool IsDynamic() const override { return m_bDynamic != 0; }
    void SetOffset(uint32_t offset) override { m_nOffset = offset; }
    uint32_t GetOffset() const override { return m_nOffset; }
    bool IsIndex32() const override { return false; }
    void Touch()
    {
        ++m_nRevision;
        m_bDynamic = 1;
    }

    SParticleEmitter* m_pEmitter = nullptr;
    mutable uint32_t m_nBase = 0;
    uint32_t m_nRevision = 1;
    uint64_t m_nCacheID;
    uint32_t m_nOffset = 0;
    uint32_t m_bDynamic = 0;
};

// Hands the emitter's noise offset to its material when that is a noise material (just before the
// material is set).
void SEmitterSetNoiseOffset(SParticleEmitter* emitter);

// Hands the emitter to its emitter batch list when that list is collecting: the first list for the
// effects the sky places, else the other. True when it went there and draws nothing itself.
bool SCollectEmitter(SParticleEmitter* emitter, uint32_t kind, SViewport* viewport);
// Hands an emitter with the distortion switch to the post-render chain's screen distortion of
// this frame (refused unless the chain has its targets and the level allows distortion).
void SAddDistortEmitter(SParticleEmitter* emitter);

// In the facade's dynamic-buffer pass: hands the streams (no index stream for null) to shared
// dynamic buffer 5 and returns true; the owner draws them later with RenderFast.
bool SUploadEmitterInPass(IRenderInterface* ri, SVertexStream* vertices, SIndexStream* indices);

// Draws an emitter's streams alone (in the dynamic-buffer pass only uploads them): identity world
// transform, both streams refreshed and bound (no index stream for null), the noise offset handed
// to a noise material, the emitter's material, then count primitives of the kind (0 points,
// 1 lines, 3 triangles). False at the first failure.
bool SDrawEmitterAlone(IRenderInterface* ri, SParticleEmitter* emitter, int32_t vertexFormat,
                       SEmitterVertexStream* vertices, SEmitterIndexStream* indices, int32_t primitive, int32_t count);
// The same from the shared dynamic buffers (effects drawn with RenderFast).
bool SDrawEmitterFast(IRenderInterface* ri, SParticleEmitter* emitter, int32_t vertexFormat,
                      SEmitterVertexStream* vertices, SEmitterIndexStream* indices, int32_t vertexBuffer,
                      int32_t indexBuffer, int32_t primitive, int32_t count);
