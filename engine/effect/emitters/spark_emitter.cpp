// SSparkEmitter: its body, cloning, spark records, line vertices and drawing.
#include "engine/effect/emitters/spark_emitter.h"

#include <algorithm>
#include <cstring>

#include "engine/effect/body_io.h"
#include "engine/effect/effect.h"
#include "engine/effect/effect_random.h"

// Draws each live particle as a chain of line segments sampled backward along a curve computed
// from its spawn state. SpawnParticle records position and velocity per slot, so Init must size
// the records from the particle pool first. Render stores the live count and segment count in the
// vertex stream, then either the batch collects the emitter or it is drawn alone. The vertices are
// built only when GetData is called on the stream, and RenderFast draws with the counts the last
// Render stored.
ZNV_IMPLEMENT_CLASS(SSparkEmitter)

uint32_t SFillSparkVertices(SSparkEmitter* e, SViewport* viewport, uint32_t sparks, SStripVertex* out)
{
    if (out == nullptr || viewport == nullptr)
        return 0;
    const SMatrix4 m = SEmitterParticleToWorld(e);
    // A slot is read only if it lies below the high-water mark and has both a particle and a spark
    // record, so the smallest of the three bounds the loop.
    const int32_t n = std::min<int32_t>(std::min<int32_t>(e->m_nHighWater, static_cast<int32_t>(e->m_Particles.size())),
                                        static_cast<int32_t>(e->m_Sparks.size()));
    const int32_t k = e->m_Segments;
    uint32_t done = 0;
    SStripVertex* v = out;
    // The caller sized the output for a given number of sparks, so the loop stops there even if
    // more particles are alive by now.
    for (int32_t i = 0; i < n && done < sparks; ++i) {
        const SParticle& p = e->m_Particles[static_cast<size_t>(i)];
        if (!(p.m_Flags & SParticle::FLAG_ALIVE))
            continue;
        const SParticleSparkData& r = e->m_Sparks[static_cast<size_t>(i)];
        float c[4];
        SEmitterVertexColour(e, p.m_Color, c);
        const uint32_t colour = SPackVertexColour(c);
        auto at = [&](float t) {
            // Samples from before the spawn collapse onto the start position. With age 0.3 and
            // step 0.2 the first segment runs from 0.3 to 0.1, the second from 0.1 to 0, and later
            // ones have no length.
            t = t > 0.0f ? t : 0.0f;
            return (r.m_StartPosition + r.m_StartVelocity * t + e->m_Acceleration * (t * t)).TransformProject(m);
        };
        for (int32_t j = 0; j < k; ++j) {
            const float coord = static_cast<float>(j) / static_cast<float>(k);
            // Segment j ends where segment j + 1 starts, which keeps the polyline closed although
            // the segments share no vertices.
            const SVector3 ends[2] = {at(p.m_Age - static_cast<float>(j) * r.m_fStep),
                                      at(p.m_Age - static_cast<float>(j + 1) * r.m_fStep)};
            for (int end = 0; end < 2; ++end, ++v) {
                v->m_Position[0] = ends[end].x;
                v->m_Position[1] = ends[end].y;
                v->m_Position[2] = ends[end].z;
                v->m_Colour = colour;
                v->m_Tex[0] = static_cast<float>(end);
                v->m_Tex[1] = coord;
            }
        }
        ++done;
    }
    return static_cast<uint32_t>(reinterpret_cast<uint8_t*>(v) - reinterpret_cast<uint8_t*>(out));
}

// Fills the whole buffer or returns false without touching it. With no viewport the fill writes
// nothing, and the buffer comes back zeroed with a true result.
bool SSparkVertexStream::GetData(void* dst) const
{
    const uint32_t size = GetDataSize();
    if (dst == nullptr || size == 0 || m_pEmitter == nullptr)
        return false;
    SSparkEmitter* e = static_cast<SSparkEmitter*>(m_pEmitter);
    // The segment count of the Render sizes the buffer; Init in between must not overrun it.
    const int32_t saved = e->m_Segments;
    e->m_Segments = static_cast<int32_t>(m_nSegments);
    const uint32_t written = SFillSparkVertices(e, m_pViewport, m_nSparks, static_cast<SStripVertex*>(dst));
    e->m_Segments = saved;
    // Sparks may have died since the count was taken. The unused tail is zeroed so that the fixed
    // line count draws zero-length lines there instead of stale memory.
    if (written < size)
        std::memset(static_cast<uint8_t*>(dst) + written, 0, size - written);
    return true;
}

void SSparkEmitter::Serialize(SArchive& archive)
{
    SParticleEmitter::Serialize(archive);
    SBodyIO io(archive);
    // The argument order is the order in the body: the segment range has its minimum first, the
    // other two ranges their maximum first.
    io.Fields(m_SegmentsMin, m_SegmentsMax, m_SparkValueMax, m_SparkValueMin, m_StepMax, m_StepMin);
}

int SSparkEmitter::Clone(SGraphicObject* target)
{
    // The kind check must pass before the cast below. Only stored settings are copied; the clone
    // gets its segment count and records from its own Init.
    if (!SParticleEmitter::Clone(target) || !target->IsKindOf(&ZNV_RUNTIME_CLASS(SSparkEmitter)))
        return 0;
    SSparkEmitter* to = static_cast<SSparkEmitter*>(target);
    to->m_SegmentsMin = m_SegmentsMin;
    to->m_SegmentsMax = m_SegmentsMax;
    to->m_SparkValueMax = m_SparkValueMax;
    to->m_SparkValueMin = m_SparkValueMin;
    to->m_StepMax = m_StepMax;
    to->m_StepMin = m_StepMin;
    return 1;
}

uint32_t SSparkEmitter::GetMemBytes()
{
    return SParticleEmitter::GetMemBytes() + sizeof(*this) +
           static_cast<uint32_t>(m_Sparks.size() * sizeof(SParticleSparkData));
}

void SSparkEmitter::Init(int capacity)
{
    SParticleEmitter::Init(capacity);
    const float larger = m_SegmentsMin > m_SegmentsMax ? m_SegmentsMin : m_SegmentsMax;
    // The larger bound decides, whichever field holds it: 3 and 7.9 give 7, and anything up to 2
    // gives 2.
    m_Segments = larger > 2.0f ? STruncToInt(larger) : 2;
    if (m_Segments > MAX_SEGMENTS)
        m_Segments = MAX_SEGMENTS;
    // One record per particle slot: the pool, not the file's count, bounds them.
    m_Sparks.assign(m_Particles.size(), SParticleSparkData());
    m_SparkCount = static_cast<int32_t>(m_Sparks.size());
}

void SSparkEmitter::ClearParticles()
{
    SParticleEmitter::ClearParticles();
    m_SparkCount = 0;
}

void SSparkEmitter::SpawnParticle(int slot, float time, uint32_t flags, uint32_t options, const SVector3& offset)
{
    // Asked before the base call, so a refused spawn leaves the slot's existing record as it was.
    if (!SpawnWouldRun(slot))
        return;
    SParticleEmitter::SpawnParticle(slot, time, flags, options, offset);
    if (slot >= static_cast<int>(m_Sparks.size()))
        return;
    // Filled after the base spawn, because it copies the position and velocity that spawn has just
    // given the particle. Later changes to the particle do not reach the record.
    SParticleSparkData& r = m_Sparks[static_cast<size_t>(slot)];
    const SParticle& p = m_Particles[static_cast<size_t>(slot)];
    r.m_fValue = m_SparkValueMin + SEffectRandUnit() * (m_SparkValueMax - m_SparkValueMin);
    r.m_fStep = m_StepMin + SEffectRandUnit() * (m_StepMax - m_StepMin);
    r.m_StartPosition = p.m_Position;
    r.m_StartVelocity = p.m_Velocity;
}

void SSparkEmitter::Update(float dt)
{
    if (m_bHidden)
        return;
    SParticleEmitter::Update(dt);
    if (m_fDelayLeft > 0.0f || m_pOwner == nullptr)
        return;
    // A null box is left alone; only a box that already has bounds is widened.
    if (!m_pOwner->GetLocalBox().IsNull())
        m_pOwner->LocalBoxExpand(m_LargestExtent);
}

void SSparkEmitter::Render(IRenderInterface* ri, SViewport* viewport)
{
    if (m_bHidden || !m_bVisible || m_nCapacity == 0)
        return;
    const uint32_t n = static_cast<uint32_t>(SCountLiveParticles(this));
    // The stream is set before the tests below, so with no live particle its count is zero and
    // RenderFast draws nothing.
    m_VertexStream.m_pEmitter = this;
    m_VertexStream.m_pViewport = viewport;
    m_VertexStream.m_nSparks = n;
    m_VertexStream.m_nSegments = m_Segments > 0 ? static_cast<uint32_t>(m_Segments) : 0;
    if (n == 0 || m_VertexStream.m_nSegments == 0 || SCollectEmitter(this, 1, viewport) || ri == nullptr)
        return;
    // The count is in lines: 3 sparks of 5 segments make 15 lines from 30 vertices.
    SDrawEmitterAlone(ri, this, STRIP_VERTEX_FORMAT, &m_VertexStream, nullptr, 1,
                      static_cast<int32_t>(n * m_VertexStream.m_nSegments));
}

void SSparkEmitter::RenderFast(IRenderInterface* ri, SViewport* viewport, int32_t vertexBuffer, int32_t indexBuffer)
{
    const uint32_t lines = m_VertexStream.m_nSparks * m_VertexStream.m_nSegments;
    if (lines == 0 || ri == nullptr)
        return;
    SDrawEmitterFast(ri, this, STRIP_VERTEX_FORMAT, &m_VertexStream, nullptr, vertexBuffer, indexBuffer, 1,
                     static_cast<int32_t>(lines));
}

int SSparkEmitter::FillVertices(void* dst)
{
    if (!m_VertexStream.GetData(dst))
        return 0;
    // Reports the full stream size, not just the live part, since GetData has zeroed the rest.
    return static_cast<int>(m_VertexStream.GetDataSize());
}
