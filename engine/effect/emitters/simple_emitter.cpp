// SSimpleEmitter: its body, cloning, spawn additions, bounds, drawing and streams.
#include "engine/effect/emitters/simple_emitter.h"

#include <cstring>

#include "engine/effect/body_io.h"
#include "engine/effect/effect.h"
#include "engine/effect/effect_random.h"

// Draws live particles as textured quads, k extra planes giving each particle k + 1 quads. Render
// stores the particle and plane counts in both streams, then either a collector takes the emitter
// or it is drawn alone. The size queries, FillVertices, FillIndices and RenderFast work from those
// stored counts, so they depend on the latest Render. Spawning adds a random axis and a random
// tile to what the base sets, and Update widens the owner's box by the largest particle size.
ZNV_IMPLEMENT_CLASS(SSimpleEmitter)

// ---- Streams -------------------------------------------------------------------------------------

bool SSimpleEmitterVertexStream::GetData(void* dst) const
{
    const uint32_t size = GetDataSize();
    if (dst == nullptr || size == 0 || m_pEmitter == nullptr)
        return false;
    SSimpleEmitter* e = static_cast<SSimpleEmitter*>(m_pEmitter);
    const uint32_t written = SFillSimpleVertices(e, m_pViewport, m_nParticles, static_cast<SSimpleVertex*>(dst));
    // Particles that died since the Render leave their share empty rather than undefined.
    if (written < size)
        std::memset(static_cast<uint8_t*>(dst) + written, 0, size - written);
    return true;
}

// Must match SSimpleVertex member by member: 12 bytes of corner, 64 of matrix rows, 4 of colour
// and two sets of 8 make 96. The rows travel as position sets 1 to 4.
int SSimpleEmitterVertexStream::GetComponents(SVertexComponent* out) const
{
    out[0] = SVertexComponent(VCT_FLOAT3, VU_POSITION, 0);
    for (uint32_t i = 1; i <= 4; ++i)
        out[i] = SVertexComponent(VCT_FLOAT4, VU_POSITION, i);
    out[5] = SVertexComponent(VCT_UBYTE4N, VU_COLOR, 0);
    out[6] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD, 0);
    out[7] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD, 1);
    return 8;
}

bool SSimpleIndexStream::GetData(void* dst) const
{
    const uint32_t quads = m_nParticles * (m_nPlanes + 1);
    uint16_t* out = static_cast<uint16_t*>(dst);
    if (out != nullptr) {
        // Quad q owns vertices 4q to 4q + 3 after the base: with base 100, quad 2 starts at 108
        // and gives 108, 110, 109, 109, 110, 111. Both triangles share the edge 109-110.
        for (uint32_t q = 0; q < quads; ++q) {
            const uint32_t w = m_nBase + 4 * q;
            const uint32_t pattern[6] = {w, w + 2, w + 1, w + 1, w + 2, w + 3};
            for (uint32_t k = 0; k < 6; ++k)
                *out++ = static_cast<uint16_t>(pattern[k]);
        }
    }
    m_nBase = 0;
    return true;
}

// ---- Body and cloning ----------------------------------------------------------------------------

void SSimpleEmitter::Serialize(SArchive& archive)
{
    SParticleEmitter::Serialize(archive);
    SBodyIO io(archive);
    io.Fields(m_FacingMode, m_FacingAxis, m_RandomAxis, m_AxisRange, m_PivotX, m_PivotY, m_TileOrder, m_PlayOnce,
              m_FitToScreen, m_RandomTile, m_SizeUVZoom, m_ReverseAnim, m_FitToRect);
}

int SSimpleEmitter::Clone(SGraphicObject* target)
{
    if (!SParticleEmitter::Clone(target) || !target->IsKindOf(&ZNV_RUNTIME_CLASS(SSimpleEmitter)))
        return 0;
    // Assigns just the parameter base, so a field added to SSimpleEmitterParams is cloned without
    // a change here. The normalised axis is not part of it and is worked out by Init.
    static_cast<SSimpleEmitterParams&>(*static_cast<SSimpleEmitter*>(target)) = *this;
    return 1;
}

uint32_t SSimpleEmitter::GetMemBytes() { return SParticleEmitter::GetMemBytes() + sizeof(*this); }

uint32_t SSimpleEmitter::PlaneCount() const
{
    if (m_SegmentCount <= 0)
        return 0;
    // At the limit of 63 a particle has 64 quads, which is 256 vertices.
    return m_SegmentCount > MAX_PLANES ? uint32_t(MAX_PLANES) : static_cast<uint32_t>(m_SegmentCount);
}

// ---- Particles -----------------------------------------------------------------------------------

void SSimpleEmitter::Init(int capacity)
{
    SParticleEmitter::Init(capacity);
    const float len = m_FacingAxis.Length();
    // An axis of nearly no length becomes zero instead of being divided by its length; (0, 2, 0)
    // becomes (0, 1, 0). A later change of m_FacingAxis takes effect at the next Init.
    m_FacingAxisNorm = len < 1e-8f ? SVector3(0, 0, 0) : m_FacingAxis * (1.0f / len);
}

void SSimpleEmitter::SpawnParticle(int slot, float time, uint32_t flags, uint32_t options, const SVector3& offset)
{
    // Asked first, because the additions below write to the slot and must not touch it when the
    // base spawn would do nothing.
    if (!SpawnWouldRun(slot))
        return;
    SParticleEmitter::SpawnParticle(slot, time, flags, options, offset);
    SParticle& p = m_Particles[static_cast<size_t>(slot)];
    if (m_RandomAxis) {
        const SVector3 v = m_AxisRange.GetRand();
        const float len = v.Length();
        const SVector3 axis = len < 1e-8f ? SVector3(0, 0, 0) : v * (1.0f / len);
        // The axis is kept in the particle's kind values, one draw per spawn, so it stays with the
        // particle.
        p.m_KindValues[0] = axis.x;
        p.m_KindValues[1] = axis.y;
        p.m_KindValues[2] = axis.z;
    }
    if (m_RandomTile) {
        const float r = SEffectRandUnit();
        // A last frame of 0 means that no range is set and the whole atlas is used. With frames 4
        // to 8 and r = 0.6 the result is 4 + 2.4, cut to 6; with a 4 by 4 atlas and no range, 9.6
        // is cut to 9.
        if (m_LastFrame != 0)
            p.m_AtlasFrame = STruncToInt(static_cast<float>(m_FirstFrame) +
                                         r * (static_cast<float>(m_LastFrame) - static_cast<float>(m_FirstFrame)));
        else
            p.m_AtlasFrame = STruncToInt(r * static_cast<float>(m_AtlasColumns) * static_cast<float>(m_AtlasRows));
    }
}

void SSimpleEmitter::Update(float dt)
{
    if (m_bHidden)
        return;
    SParticleEmitter::Update(dt);
    if (m_fDelayLeft > 0.0f || m_pOwner == nullptr)
        return;
    // Takes the largest of the four ends of the x and y size ranges, as either end of a range may
    // be the larger.
    float e = m_SizeRange.x.first;
    for (float v : {m_SizeRange.x.second, m_SizeRange.y.first, m_SizeRange.y.second})
        e = v > e ? v : e;
    e *= m_LargestExtent.x;
    if (m_LocalSpace == 1) {
        m_pOwner->LocalBoxExpand(SVector3(e, e, e));
        return;
    }
    // World-space particles have sizes in world units while the box is local, so the extent goes
    // through the inverse world matrix without its translation. For an unrotated owner of scale 2,
    // an extent of 4 becomes 2 on each axis.
    const SMatrix4& m = m_pOwner->GetInverseWorldMatrix();
    m_pOwner->LocalBoxExpand(SVector3(e * (m(0, 0) + m(1, 0) + m(2, 0)), e * (m(0, 1) + m(1, 1) + m(2, 1)),
                                      e * (m(0, 2) + m(1, 2) + m(2, 2))));
}

// ---- Drawing -------------------------------------------------------------------------------------

void SSimpleEmitter::Render(IRenderInterface* ri, SViewport* viewport)
{
    if (m_bHidden || !m_bVisible || m_nSlotCount == 0 || m_nHighWater < 1)
        return;
    const uint32_t n = static_cast<uint32_t>(SCountLiveParticles(this));
    const uint32_t k = PlaneCount();
    // Set even when nothing is alive, so that the size queries then return 0.
    m_VertexStream.m_pEmitter = this;
    m_VertexStream.m_pViewport = viewport;
    m_VertexStream.m_nParticles = n;
    m_VertexStream.m_nPlanes = k;
    m_IndexStream.m_pEmitter = this;
    m_IndexStream.m_nParticles = n;
    m_IndexStream.m_nPlanes = k;
    if (n == 0)
        return;
    // The distortion pass collects its emitters itself; such an emitter is drawn here as well only
    // when it asks for it.
    if (m_Distortion)
        SAddDistortEmitter(this);
    if (m_Distortion && !m_DrawNormally)
        return;
    // A collected emitter is not drawn here; a null render interface still lets it be collected.
    if (SCollectEmitter(this, 3, viewport) || ri == nullptr)
        return;
    // Two triangles per quad: 10 particles with 2 extra planes make 10 * 3 * 2 = 60.
    SDrawEmitterAlone(ri, this, 10, &m_VertexStream, &m_IndexStream, 3, static_cast<int32_t>(n * (k + 1) * 2));
}

void SSimpleEmitter::RenderFast(IRenderInterface* ri, SViewport* viewport, int32_t vertexBuffer, int32_t indexBuffer)
{
    // Uses the count stored by Render and does not count again, so the draw agrees with buffers
    // filled from the same streams.
    const uint32_t n = m_VertexStream.m_nParticles;
    if (n == 0 || ri == nullptr)
        return;
    SDrawEmitterFast(ri, this, 10, &m_VertexStream, &m_IndexStream, vertexBuffer, indexBuffer, 3,
                     static_cast<int32_t>(n * (m_VertexStream.m_nPlanes + 1) * 2));
}

// Returns the bytes of the whole stream, including a zeroed tail, or 0 when nothing was filled.
int SSimpleEmitter::FillVertices(void* dst)
{
    if (!m_VertexStream.GetData(dst))
        return 0;
    return static_cast<int>(m_VertexStream.GetDataSize());
}

// The fill resets the index base, so SetIndexOffset has to be called before each fill that needs
// an offset.
int SSimpleEmitter::FillIndices(void* dst)
{
    m_IndexStream.GetData(dst);
    return 1;
}
