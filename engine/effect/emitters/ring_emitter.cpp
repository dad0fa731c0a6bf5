// SRingEmitter: its body, ring geometry, bounds and drawing.
#include "engine/effect/emitters/ring_emitter.h"

#include <algorithm>
#include <cstring>

#include "base/fast_math.h"
#include "engine/core/frustum.h"
#include "engine/effect/body_io.h"
#include "engine/effect/effect.h"

// Turns each live particle into ring geometry whose outer radius is the particle's size. Render
// counts the live particles, copies ring, face and segment counts into both streams and hands over
// to DrawBand; the streams' GetData then build vertices and indices from those stored counts, so
// Render must come before a fill. Vertices and indices share one layout: ring after ring, face
// after face, with S + 1 vertex pairs to a face. Update runs the base simulation and grows the
// effect's box to cover the rings.
ZNV_IMPLEMENT_CLASS(SRingEmitter)

namespace {

// Builds the quaternion of a turn by angle, in radians, about one axis: 0 is x, 1 is y, any other
// value z. A quaternion holds the sine and cosine of half the angle, hence the 0.5.
SQuaternion RingTurn(int axis, float angle)
{
    float s, c;
    SFastSinCos(&s, &c, angle * 0.5f);
    SQuaternion q(0, 0, 0, c);
    (axis == 0 ? q.x : axis == 1 ? q.y : q.z) = s;
    return q;
}

}  // namespace

void SRingEmitter::Serialize(SArchive& archive)
{
    SParticleEmitter::Serialize(archive);
    SBodyIO io(archive);
    // The order of the fields is the stored format; changing it would misread existing data.
    io.Fields(m_InnerMode, m_RingShape, m_Segments, m_RingWidth, m_WidthRatio, m_InnerScale, m_FaceCamera);
}

int SRingEmitter::Clone(SGraphicObject* target)
{
    // The base copy runs before the class check, so a target of another class may already hold the
    // base fields when 0 is returned.
    if (!SParticleEmitter::Clone(target) || !target->IsKindOf(&ZNV_RUNTIME_CLASS(SRingEmitter)))
        return 0;
    SRingEmitter* to = static_cast<SRingEmitter*>(target);
    to->m_InnerMode = m_InnerMode;
    to->m_RingShape = m_RingShape;
    to->m_Segments = m_Segments;
    to->m_RingWidth = m_RingWidth;
    to->m_WidthRatio = m_WidthRatio;
    to->m_InnerScale = m_InnerScale;
    to->m_FaceCamera = m_FaceCamera;
    return 1;
}

uint32_t SRingEmitter::GetMemBytes() { return SParticleEmitter::GetMemBytes() + sizeof(*this); }

uint32_t SRingEmitter::SegmentCount() const
{
    if (m_Segments <= 0)
        return 0;
    return m_Segments > MAX_SEGMENTS ? uint32_t(MAX_SEGMENTS) : static_cast<uint32_t>(m_Segments);
}

// With size 25, width 10, ratio 0.3 and inner scale 0.9: mode 0 gives 25 - 10 = 15, mode 1 gives
// 25 * 0.7 = 17.5, and mode 2 gives 0.9 times the base size, whatever the current size is. In mode
// 0 a particle no larger than the width gets 0 and becomes a full disc.
float SRingEmitter::InnerRadius(const SParticle& p) const
{
    const float size = p.m_Size.x;
    if (m_InnerMode == 1)
        return size * (1.0f - m_WidthRatio);
    if (m_InnerMode == 2)
        return m_InnerScale * p.m_BaseSize.x;
    return m_RingWidth < size ? size - m_RingWidth : 0.0f;
}

void SRingEmitter::Update(float dt)
{
    if (m_bHidden)
        return;
    SParticleEmitter::Update(dt);
    // No growth while the start delay runs, without an owner, or while the box is still null.
    if (m_fDelayLeft > 0.0f || m_pOwner == nullptr || m_pOwner->GetLocalBox().IsNull())
        return;
    const float d = std::max(m_SizeRange.x.first, m_SizeRange.x.second) * m_LargestExtent.x;
    m_pOwner->LocalBoxExpand(SVector3(d, d, d));
}

bool SRingVertexStream::GetData(void* dst) const
{
    SRingEmitter* e = static_cast<SRingEmitter*>(m_pEmitter);
    const uint32_t size = GetDataSize();
    if (dst == nullptr || e == nullptr || size == 0)
        return false;
    SStripVertex* out = static_cast<SStripVertex*>(dst);
    SStripVertex* const end = out + GetCount();
    // Rings counted by Render whose particles have died since stay zero, which makes their
    // triangles degenerate.
    std::memset(out, 0, size);
    const uint32_t S = m_nSegments, F = m_nFaces;
    // The camera's view direction in the frame the particles live in.
    SVector3 view;
    if (e->m_FaceCamera && m_pViewport) {
        view = m_pViewport->m_Camera.GetDirection(0);
        // Local particles are placed in the owner's frame, so the view direction is turned back
        // into it; the owner's matrix is applied again further down.
        if (e->m_LocalSpace == 1 && e->m_pOwner)
            view = e->m_pOwner->GetRotation().Inverse() * view;
        view = view.GetNormalized();
    }
    const SMatrix4 world = e->m_LocalSpace == 1 && e->m_pOwner ? e->m_pOwner->GetWorldMatrix() : SMatrix4();
    const int32_t slots = std::min<int32_t>(e->m_nHighWater, static_cast<int32_t>(e->m_Particles.size()));
    uint32_t rings = 0;
    for (int32_t i = 0; i < slots && rings < m_nRings; ++i) {
        const SParticle& p = e->m_Particles[static_cast<size_t>(i)];
        if (!(p.m_Flags & SParticle::FLAG_ALIVE))
            continue;
        // Stops before a ring that would not fit whole in the buffer.
        if (out + F * (S + 1) * 2 > end)
            break;
        ++rings;
        float c[4];
        SEmitterVertexColour(e, p.m_Color, c);
        const uint32_t colour = SPackVertexColour(c);
        const SVector3 a = p.m_InitialRotation + p.m_Rotation;
        SQuaternion q;
        if (e->m_FaceCamera)
            q = SVector3(0, 1, 0).GetQuaternionTo(-view, SVector3(0, 0, 0)) * RingTurn(1, a.x);
        else
            q = RingTurn(1, a.y) * RingTurn(0, a.x) * RingTurn(2, a.z);
        SMatrix4 m;
        m.MakeTransform(p.m_Position, SVector3(1, 1, 1), q);
        if (e->m_LocalSpace == 1)
            m = m * world;
        const float outer = p.m_Size.x, inner = e->InnerRadius(p);
        // The band stands at the middle radius and is as high as the ring is wide: outer 10 and
        // inner 7 give radius 8.5 and heights from +1.5 to -1.5.
        const float mid = (outer + inner) * 0.5f, half = (outer - inner) * 0.5f;
        const bool band = e->m_RingShape == 2;
        auto put = [&](SStripVertex* v, const SVector3& local, float u, float vv) {
            const SVector3 w = local.TransformProject(m);
            v->m_Position[0] = w.x;
            v->m_Position[1] = w.y;
            v->m_Position[2] = w.z;
            v->m_Colour = colour;
            v->m_Tex[0] = u;
            v->m_Tex[1] = vv;
        };
        // Runs to S inclusive: the last pair repeats the first position with u = 1, so the texture
        // closes without running backwards over the last segment.
        for (uint32_t k = 0; k <= S; ++k) {
            float s, cs;
            SFastSinCos(&s, &cs, static_cast<float>(k) * 6.2831855f / static_cast<float>(S));
            const float u = static_cast<float>(k) / static_cast<float>(S);
            SStripVertex* v = out + 2 * k;
            if (band) {
                put(v, SVector3(mid * cs, half, mid * s), u, 0.0f);
                put(v + 1, SVector3(mid * cs, -half, mid * s), u, 1.0f);
            } else {
                put(v, SVector3(outer * cs, 0, outer * s), u, 0.0f);
                put(v + 1, SVector3(inner * cs, 0, inner * s), u, 1.0f);
            }
            if (F == 2) {
                // The band's vertices follow the whole flat face, 2 * (S + 1) further on, where
                // the index stream expects face 1.
                SStripVertex* b = v + 2 * (S + 1);
                put(b, SVector3(mid * cs, half, mid * s), u, 0.0f);
                put(b + 1, SVector3(mid * cs, -half, mid * s), u, 1.0f);
            }
        }
        out += F * (S + 1) * 2;
    }
    return true;
}

bool SRingIndexStream::GetData(void* dst) const
{
    uint16_t* out = static_cast<uint16_t*>(dst);
    if (out != nullptr) {
        const uint32_t S = m_nSegments, F = m_nFaces;
        for (uint32_t r = 0; r < m_nRings; ++r)
            for (uint32_t f = 0; f < F; ++f)
                for (uint32_t k = 0; k < S; ++k) {
                    // With S = 12 and F = 2 a face has 26 vertices, so ring 1, face 1, segment 0
                    // starts at 52 + 26 = 78 past the base.
                    const uint32_t b = m_nBase + r * F * 2 * (S + 1) + f * 2 * (S + 1) + 2 * k;
                    const uint32_t pattern[6] = {b, b + 2, b + 1, b + 1, b + 2, b + 3};
                    for (uint32_t v : pattern)
                        *out++ = static_cast<uint16_t>(v);
                }
    }
    // The base serves one fill only and is dropped even when there was no output; it has to be set
    // again before the next one.
    m_nBase = 0;
    return true;
}

void SRingEmitter::Render(IRenderInterface* ri, SViewport* viewport)
{
    if (m_bHidden || !m_bVisible || m_nSlotCount == 0 || m_nHighWater < 1)
        return;
    const uint32_t S = SegmentCount(), F = FaceCount();
    // Without segments a ring has no geometry: nothing is counted.
    const uint32_t R = S == 0 ? 0 : static_cast<uint32_t>(SCountLiveParticles(this));
    // The streams are filled in before the early return, so that an empty emitter reports zero
    // counts and not those of an earlier frame.
    m_VertexStream.m_pEmitter = this;
    m_VertexStream.m_pViewport = viewport;
    m_VertexStream.m_nRings = R;
    m_VertexStream.m_nFaces = F;
    m_VertexStream.m_nSegments = S;
    m_IndexStream.m_pEmitter = this;
    m_IndexStream.m_nRings = R;
    m_IndexStream.m_nFaces = F;
    m_IndexStream.m_nSegments = S;
    if (R == 0)
        return;
    if (m_Distortion)
        SAddDistortEmitter(this);
    DrawBand(ri, viewport, static_cast<int32_t>(R * S * F * 2));
}
