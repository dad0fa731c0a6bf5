// STrailEmitter: its body, the point rings, pinning and expiry, bounds, strip vertices and drawing.
#include "engine/effect/emitters/trail_emitter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/frustum.h"
#include "engine/effect/body_io.h"
#include "engine/effect/effect.h"
#include "engine/effect/effect_random.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/special_material.h"

// Keeps a ring of points for each particle slot and turns the rings into strip vertices and
// indices. Init sizes the rings, SpawnParticle starts a trail as two coincident points, and
// Breathe extends, expires and recolours it as the particle moves. Render counts the vertices and
// indices and leaves the counts in the two streams, which RenderFast and FillIndices then rely on.
// Both GetData methods walk the live trails in the same slot order, so their skip tests have to
// agree with each other and with the counting in Render. Points are read from the head backwards,
// wrapping at m_nRing.
ZNV_IMPLEMENT_CLASS(STrailEmitter)

namespace {

// A vector too short to have a usable direction gives zero instead of a division by almost
// nothing; callers then get a zero cross product, not NaNs.
SVector3 UnitOr0(const SVector3& v)
{
    const float len = v.Length();
    return len < 1e-8f ? SVector3(0, 0, 0) : v * (1.0f / len);
}

SVector3 PointAt(const STrailPoint& p) { return SVector3(p.m_Position[0], p.m_Position[1], p.m_Position[2]); }

void SetPoint(STrailPoint& p, const SVector3& v)
{
    p.m_Position[0] = v.x;
    p.m_Position[1] = v.y;
    p.m_Position[2] = v.z;
}

// The second modulo brings negative slots back into range, since % keeps the sign of i: Wrap(-1,
// 30) is 29. The ring must not be 0, which holds once Trail() has returned a trail, as Init makes
// rings of at least 2.
int Wrap(int i, int ring) { return ((i % ring) + ring) % ring; }

// The strip counts of a trail: nothing below two points.
void CountTrail(int32_t n, uint32_t passes, uint32_t& vertices, uint32_t& indices)
{
    if (n < 2)
        return;
    // Two edge vertices per point and two triangles per gap between points, repeated for each
    // pass. Three points in two passes add 12 vertices and 24 indices.
    vertices += 2u * static_cast<uint32_t>(n) * passes;
    indices += 6u * static_cast<uint32_t>(n - 1) * passes;
}

}  // namespace

// ---- Body, cloning, memory -----------------------------------------------------------------------

void STrailEmitter::Serialize(SArchive& archive)
{
    SParticleEmitter::Serialize(archive);
    SBodyIO io(archive);
    // The argument order is the order of the fields in the body, so moving one changes how
    // existing data is read.
    io.Fields(m_ColorMode, m_Facing, m_FollowOwner, m_PointsPerTrail, m_Spacing, m_Cross, m_Angle, m_PointLife);
}

int STrailEmitter::Clone(SGraphicObject* target)
{
    // The target's type is checked before the cast below. Just the stored settings are copied
    // here; the rings and heads are not.
    if (!SParticleEmitter::Clone(target) || !target->IsKindOf(&ZNV_RUNTIME_CLASS(STrailEmitter)))
        return 0;
    STrailEmitter* to = static_cast<STrailEmitter*>(target);
    to->m_ColorMode = m_ColorMode;
    to->m_Facing = m_Facing;
    to->m_FollowOwner = m_FollowOwner;
    to->m_PointsPerTrail = m_PointsPerTrail;
    to->m_Spacing = m_Spacing;
    to->m_Cross = m_Cross;
    to->m_Angle = m_Angle;
    to->m_PointLife = m_PointLife;
    return 1;
}

uint32_t STrailEmitter::GetMemBytes()
{
    return SParticleEmitter::GetMemBytes() + sizeof(*this) +
           static_cast<uint32_t>(m_Points.size() * sizeof(STrailPoint) + m_Trails.size() * sizeof(STrailHead));
}

// ---- Trails --------------------------------------------------------------------------------------

void STrailEmitter::Init(int capacity)
{
    SParticleEmitter::Init(capacity);
    // A strip needs two points, and SpawnParticle writes ring slots 0 and 1 without checking the
    // ring's length.
    if (m_PointsPerTrail < 2)
        m_PointsPerTrail = 2;
    // One trail per particle slot of the file's count, never more than the pool holds.
    int32_t trails = m_MaxParticles < 0 ? 0 : m_MaxParticles;
    trails = std::min<int32_t>(trails, static_cast<int32_t>(m_Particles.size()));
    int32_t ring = std::min<int32_t>(m_PointsPerTrail, MAX_POINTS_PER_TRAIL);
    // The product is taken in 64 bits so that it can't overflow before the test. With 4096 points
    // asked for and 1000 trails, the ring shrinks to 1048576 / 1000 = 1048 points.
    if (trails > 0 && int64_t(ring) * trails > MAX_TOTAL_POINTS)
        ring = std::max<int32_t>(2, MAX_TOTAL_POINTS / trails);
    m_nRing = ring;
    m_TrailCount = trails;
    m_TotalPoints = ring * trails;
    m_Points.assign(static_cast<size_t>(m_TotalPoints), STrailPoint());
    m_Trails.assign(static_cast<size_t>(m_TrailCount), STrailHead());
}

void STrailEmitter::ClearParticles()
{
    SParticleEmitter::ClearParticles();
    // The vectors keep their storage, but with m_TrailCount at 0 Trail() returns null for every
    // slot, so no trail is updated or drawn until Init sets the counts again.
    m_TotalPoints = 0;
    m_TrailCount = 0;
}

STrailHead* STrailEmitter::Trail(int slot)
{
    // Point() does no checking of its own, so a non-null result here is what allows its use: the
    // last test makes sure the slot's whole ring lies inside m_Points.
    if (slot < 0 || slot >= m_TrailCount || slot >= static_cast<int>(m_Trails.size()) ||
        static_cast<size_t>(slot + 1) * m_nRing > m_Points.size())
        return nullptr;
    return &m_Trails[static_cast<size_t>(slot)];
}

float STrailEmitter::Now() const
{
    if (m_pOwner)
        return m_pOwner->GetLocalTime();
    SGraphic* graphic = SGraphic::Instance();
    return graphic ? graphic->GetEngineTime() : 0.0f;
}

void STrailEmitter::ScaleWidths(float factor)
{
    // Runs over the whole storage, including ring slots that hold no valid point at the moment.
    for (STrailPoint& p : m_Points)
        p.m_Width *= factor;
}

void STrailEmitter::GetPointColor(const float in[4], float out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = in[i];
    // Mode 1 gives each written point a random brightness. Modes 2 to 4 leave the colour as it is
    // here, because Breathe recalculates it for the whole trail at each step.
    if (m_ColorMode != 1)
        return;
    const float a = SEffectRandUnit();
    const uint32_t blend = m_Material ? m_Material->m_nBlendMode : 3;
    // Blend modes 1 and 2 are dimmed through alpha, the others through red, green and blue.
    // Without a material the mode counts as 3, so the colour is scaled.
    if (m_Material && (blend == 1 || blend == 2)) {
        out[3] *= a;
    } else {
        out[0] *= a;
        out[1] *= a;
        out[2] *= a;
    }
}

void STrailEmitter::SpawnParticle(int slot, float time, uint32_t flags, uint32_t options, const SVector3& offset)
{
    // Tested before the base call so that a spawn that won't run leaves the slot's existing trail
    // untouched.
    if (!SpawnWouldRun(slot))
        return;
    SParticleEmitter::SpawnParticle(slot, time, flags, options, offset);
    STrailHead* trail = Trail(slot);
    if (trail == nullptr)
        return;
    const SParticle& p = m_Particles[static_cast<size_t>(slot)];
    const float now = Now();
    // The owner's position at birth is the reference for the first shift in Breathe; a stale one
    // would make the particle jump.
    if (m_FollowOwner == 1 && m_pOwner) {
        const SVector3& o = m_pOwner->GetPosition();
        trail->m_OwnerPosition[0] = o.x;
        trail->m_OwnerPosition[1] = o.y;
        trail->m_OwnerPosition[2] = o.z;
    }
    // Slot 1 is the head, which follows the particle, and slot 0 is the fixed start behind it.
    // Both begin at the particle's position, so the strip has no length until it moves.
    trail->m_Head = 1;
    trail->m_Count = 2;
    trail->m_LastPinned[0] = p.m_Position.x;
    trail->m_LastPinned[1] = p.m_Position.y;
    trail->m_LastPinned[2] = p.m_Position.z;
    for (int k = 0; k < 2; ++k) {
        STrailPoint& point = Point(slot, k);
        SetPoint(point, p.m_Position);
        GetPointColor(p.m_Color, point.m_Color);
        point.m_Width = p.m_Size.x;
        point.m_Expiry = now + m_PointLife;
    }
}

void STrailEmitter::Breathe(float dt, int slot)
{
    if (m_bHidden || m_pOwner == nullptr || m_nCapacity == 0 || m_TrailCount == 0)
        return;
    STrailHead* trail = Trail(slot);
    if (trail == nullptr || slot >= static_cast<int>(m_Particles.size()))
        return;
    SParticle& p = m_Particles[static_cast<size_t>(slot)];
    const float now = Now();
    const int P = m_nRing;
    // Head and count are brought into the ring's range before use, so the Point() calls below stay
    // inside this slot's part of m_Points.
    int h = Wrap(trail->m_Head, P);
    int n = std::min(std::max(trail->m_Count, 0), P);

    if (m_FollowOwner == 1) {
        const SVector3& o = m_pOwner->GetPosition();
        // The particle is moved by the owner's displacement since the last step. Points already
        // laid and m_LastPinned stay put, so the owner's own movement also draws out the trail.
        p.m_Position += o - SVector3(trail->m_OwnerPosition[0], trail->m_OwnerPosition[1], trail->m_OwnerPosition[2]);
        trail->m_OwnerPosition[0] = o.x;
        trail->m_OwnerPosition[1] = o.y;
        trail->m_OwnerPosition[2] = o.z;
    }
    // With spawning off no new points are written and expiry shortens the trail. Once two points
    // are left, the particle's age is pushed past its life to end it. The test comes before the
    // expiry loop, so a trail cut to two points in this step is ended in the next.
    if (m_bNoSpawn && n == 2)
        p.m_Age = p.m_Life + 1.0f;
    // Points are dropped from the old end, and the last two are kept whatever their expiry, so a
    // live trail remains drawable. A life of 0 or less turns expiry off.
    if (m_PointLife > 0.0f)
        while (n >= 3 && Point(slot, Wrap(h - (n - 1), P)).m_Expiry < now)
            --n;

    auto write = [&](int ring, const SVector3& at) {
        STrailPoint& point = Point(slot, ring);
        SetPoint(point, at);
        GetPointColor(p.m_Color, point.m_Color);
        point.m_Width = p.m_Size.x;
        point.m_Expiry = now + m_PointLife;
    };
    if (!m_bNoSpawn) {
        const SVector3 L(trail->m_LastPinned[0], trail->m_LastPinned[1], trail->m_LastPinned[2]);
        const SVector3 d = p.m_Position - L;
        const float D = d.Length();
        const float s = m_Spacing;
        // The test on D > 0 protects the divisions by D when the spacing is 0 and the particle
        // hasn't moved.
        if (D >= s && D > 0.0f) {
            const SVector3 pinned = L + d * (s / D);
            // The head has been following the particle, so it is first pulled back to exactly one
            // spacing from the last pinned point. Only its position changes; colour, width and
            // expiry stay as last written. A new head is then opened in the next slot.
            SetPoint(Point(slot, h), pinned);
            SVector3 last = pinned;
            h = Wrap(h + 1, P);
            write(h, L + d * (2.0f * s / D));
            n = std::min(n + 1, P);
            // Longer moves are filled in at each spacing. Past 100000 units they are not, and the
            // strip spans the jump with one straight segment. The test on s also guards the
            // division by s below.
            if (D >= 2.0f * s && D <= 100000.0f && s > 0.0f) {
                // Only the ring's last P points survive: a spacing from the file far below the move
                // skips to them, instead of writing billions of points (or never ending once a += s
                // no longer moves a).
                const double steps = std::floor((static_cast<double>(D) - 2.0 * s) / s) + 1.0;
                const bool skip = steps > P;
                // For D = 100, s = 1 and P = 30, steps is 99 and a starts at 2 + 69 = 71, so the
                // 30 rounds cover 71 to 100. Without skipping, D = 7 and s = 2 gives a = 4 and 6.
                float a = skip ? static_cast<float>(2.0 * s + (steps - P) * s) : 2.0f * s;
                int left = P;
                do {
                    h = Wrap(h + 1, P);
                    last = L + d * (a / D);
                    write(h, last);
                    a += s;
                    n = std::min(n + 1, P);
                } while (a <= D && (!skip || --left > 0));
            }
            // The spacing is measured from the last multiple of s reached, not from the particle,
            // so the remainder of a move carries over to the next step.
            trail->m_LastPinned[0] = last.x;
            trail->m_LastPinned[1] = last.y;
            trail->m_LastPinned[2] = last.z;
        }
        // The head is rewritten at every step, even when nothing was pinned, so the strip reaches
        // the particle and the head's expiry keeps being renewed.
        write(h, p.m_Position);
    }
    trail->m_Head = h;
    trail->m_Count = n;

    for (int k = 0; k < n; ++k)
        m_Box.Merge(PointAt(Point(slot, Wrap(h - k, P))));

    const uint32_t blend = m_Material ? m_Material->m_nBlendMode : 3;
    // The factor is applied to the particle's current colour, not to the point's stored one, so
    // the fade doesn't build up from step to step. Blend mode 0 is left out.
    if (m_ColorMode >= 2 && blend != 0 && n >= 1) {
        float f = 1.0f;
        for (int k = 0; k < n; ++k) {
            STrailPoint& point = Point(slot, Wrap(h - k, P));
            if (m_ColorMode == 4) {
                if (m_PointLife > 0.0f)
                    f = (point.m_Expiry - now) / m_PointLife;
            } else if (m_ColorMode == 3) {
                // Fades by place in the trail: with n = 4 the factors from the head back are 1,
                // 0.75, 0.5 and 0.25.
                f = 1.0f - static_cast<float>(k) / static_cast<float>(n);
            } else if (m_ColorMode == 2) {
                f = SEffectRandUnit();
            }
            if (blend == 1 || blend == 2) {
                point.m_Color[3] = f * p.m_Color[3];
            } else {
                for (int c = 0; c < 3; ++c)
                    point.m_Color[c] = f * p.m_Color[c];
            }
        }
    }
}

void STrailEmitter::Update(float dt)
{
    if (m_bHidden)
        return;
    // Breathe merges points into this box, so it has to be emptied before a new step or it would
    // keep growing over old positions.
    m_Box.SetNull();
    SParticleEmitter::Update(dt);
    if (m_fDelayLeft > 0.0f || m_pOwner == nullptr)
        return;
    // Points in local space can be merged directly; otherwise they are first taken back through
    // the owner's inverse world matrix.
    if (m_LocalSpace == 1) {
        m_pOwner->MergeLocalBox(m_Box);
    } else {
        SBox box = m_Box;
        box.TransByMatrix(m_pOwner->GetInverseWorldMatrix());
        m_pOwner->MergeLocalBox(box);
    }
    if (!m_pOwner->GetLocalBox().IsNull())
        m_pOwner->LocalBoxExpand(m_LargestExtent);
}

// ---- Strip ---------------------------------------------------------------------------------------

bool STrailEmitterVertexStream::GetData(void* dst) const
{
    STrailEmitter* e = static_cast<STrailEmitter*>(m_pEmitter);
    const uint32_t size = GetDataSize();
    if (dst == nullptr || m_pViewport == nullptr || e == nullptr || size == 0)
        return false;
    SStripVertex* out = static_cast<SStripVertex*>(dst);
    SStripVertex* const end = out + m_nVertices;
    const SVector3 E = SEmitterEyePosition(e, m_pViewport);
    const SMatrix4 M = SEmitterParticleToWorld(e);
    const int32_t slots = std::min<int32_t>(e->m_nHighWater, static_cast<int32_t>(e->m_Particles.size()));
    const int passes = e->m_Cross ? 2 : 1;
    const int P = e->m_nRing;
    for (int32_t i = 0; i < slots; ++i) {
        const SParticle& p = e->m_Particles[static_cast<size_t>(i)];
        STrailHead* trail = e->Trail(i);
        if (!(p.m_Flags & SParticle::FLAG_ALIVE) || trail == nullptr || trail->m_Count < 2)
            continue;
        const int n = std::min(trail->m_Count, P);
        const int h = Wrap(trail->m_Head, P);
        // The buffer size was fixed when Render counted. A trail that no longer fits ends the fill
        // instead of being written past the end.
        if (out + 2 * n * passes > end)
            break;
        for (int pass = 0; pass < passes; ++pass) {
            for (int k = 0; k < n; ++k) {
                const STrailPoint& point = e->Point(i, Wrap(h - k, P));
                const SVector3 C = PointAt(point);
                const SVector3 N = PointAt(e->Point(i, Wrap(h - k + 1, P)));
                const SVector3 O = PointAt(e->Point(i, Wrap(h - k - 1, P)));
                // The direction runs from newer to older points. The head has no newer neighbour
                // and the tail no older one, so N or O may be a stale ring slot there; these two
                // cases use the one valid neighbour.
                const SVector3 t = UnitOr0(k == 0 ? O - C : (k == n - 1 ? C - N : O - N));
                SVector3 s;
                if (e->m_Facing == 0) {
                    s = UnitOr0(C - E).Cross(t);
                } else if (e->m_Facing == 2) {
                    s = (C - p.m_OrbitPivot).Cross(t);
                } else if (e->m_Facing == 1) {
                    s = SVector3(0, 1, 0).Cross(t);
                    // For t = (1, 0, 0), s is (0, 0, -1) and turns into (0, 1, 0), so the second
                    // pass stands upright across the flat strip.
                    if (pass == 1 && e->m_Cross)
                        s = t.Cross(s) + t * t.Dot(s);  // a quarter turn about t
                }
                // If the cross product vanishes, for example a vertical trail with facing 1, the
                // width becomes zero and both edges meet on the centre line.
                s = UnitOr0(s) * point.m_Width;
                float colour[4];
                SEmitterVertexColour(e, point.m_Color, colour);
                const uint32_t packed = SPackVertexColour(colour);
                // The coordinate starts at 0 at the head and stops short of 1 at the tail: 0.75
                // for four points.
                const float u = static_cast<float>(k) * (1.0f / static_cast<float>(n));
                const SVector3 edges[2] = {(C + s).TransformProject(M), (C - s).TransformProject(M)};
                for (int side = 0; side < 2; ++side, ++out) {
                    out->m_Position[0] = edges[side].x;
                    out->m_Position[1] = edges[side].y;
                    out->m_Position[2] = edges[side].z;
                    out->m_Colour = packed;
                    out->m_Tex[0] = u;
                    out->m_Tex[1] = side == 0 ? 1.0f : 0.0f;
                }
            }
        }
    }
    // Unused room is cleared, so no leftover vertex data is drawn.
    if (out < end)
        std::memset(out, 0, static_cast<size_t>(end - out) * sizeof(SStripVertex));
    return true;
}

bool STrailIndexStream::GetData(void* dst) const
{
    STrailEmitter* e = static_cast<STrailEmitter*>(m_pEmitter);
    uint16_t* out = static_cast<uint16_t*>(dst);
    if (out != nullptr && e != nullptr) {
        uint16_t* const end = out + m_nIndices;
        const int32_t slots = std::min<int32_t>(e->m_nHighWater, static_cast<int32_t>(e->m_Particles.size()));
        const int passes = e->m_Cross ? 2 : 1;
        uint32_t c = 0;
        for (int32_t i = 0; i < slots; ++i) {
            STrailHead* trail = e->Trail(i);
            if (!(e->m_Particles[static_cast<size_t>(i)].m_Flags & SParticle::FLAG_ALIVE) || trail == nullptr ||
                trail->m_Count < 2)
                continue;
            const int n = std::min(trail->m_Count, e->m_nRing);
            if (out + 6 * (n - 1) * passes > end)
                break;
            for (int pass = 0; pass < passes; ++pass) {
                for (int j = 0; j < n - 1; ++j) {
                    // Each point has two vertices, and c counts the points of all strips already
                    // written. The first gap of a strip starting at vertex 0 gives 0, 2, 1 and 1,
                    // 2, 3. No indices join one strip to the next.
                    const uint32_t a = m_nBase + 2 * (c + static_cast<uint32_t>(j));
                    const uint32_t pattern[6] = {a, a + 2, a + 1, a + 1, a + 2, a + 3};
                    for (uint32_t v : pattern)
                        *out++ = static_cast<uint16_t>(v);
                }
                c += static_cast<uint32_t>(n);
            }
        }
        // Zero indices make triangles with three equal corners, which cover no pixels.
        if (out < end)
            std::memset(out, 0, static_cast<size_t>(end - out) * sizeof(uint16_t));
    }
    // The base offset holds for a single fill, so it has to be set again before each fill that
    // needs one.
    m_nBase = 0;
    return true;
}

void STrailEmitter::Render(IRenderInterface* ri, SViewport* viewport)
{
    if (m_bHidden || !m_bVisible || m_nCapacity == 0)
        return;
    uint32_t vertices = 0, indices = 0;
    const uint32_t passes = m_Cross ? 2 : 1;
    const int32_t slots = std::min<int32_t>(m_nHighWater, static_cast<int32_t>(m_Particles.size()));
    for (int32_t i = 0; i < slots; ++i) {
        STrailHead* trail = Trail(i);
        if ((m_Particles[static_cast<size_t>(i)].m_Flags & SParticle::FLAG_ALIVE) && trail)
            CountTrail(std::min(trail->m_Count, m_nRing), passes, vertices, indices);
    }
    // The streams are filled in before the empty test so that a later RenderFast sees zero counts
    // and draws nothing.
    m_VertexStream.m_pEmitter = this;
    m_VertexStream.m_pViewport = viewport;
    m_VertexStream.m_nVertices = vertices;
    m_IndexStream.m_pEmitter = this;
    m_IndexStream.m_nIndices = indices;
    if (vertices == 0 || indices == 0)
        return;
    if (m_Distortion)
        SAddDistortEmitter(this);
    // A distorting emitter goes on to the normal draw only when m_DrawNormally is also set.
    if (m_Distortion && !m_DrawNormally)
        return;
    if (SCollectEmitter(this, 4, viewport) || ri == nullptr)
        return;
    SDrawEmitterAlone(ri, this, STRIP_VERTEX_FORMAT, &m_VertexStream, &m_IndexStream, 3,
                      static_cast<int32_t>(indices / 3));
}

void STrailEmitter::RenderFast(IRenderInterface* ri, SViewport* viewport, int32_t vertexBuffer, int32_t indexBuffer)
{
    if (m_VertexStream.m_nVertices == 0 || m_IndexStream.m_nIndices == 0 || ri == nullptr)
        return;
    SDrawEmitterFast(ri, this, STRIP_VERTEX_FORMAT, &m_VertexStream, &m_IndexStream, vertexBuffer, indexBuffer, 3,
                     static_cast<int32_t>(m_IndexStream.m_nIndices / 3));
}

int STrailEmitter::FillIndices(void* dst)
{
    m_IndexStream.GetData(dst);
    return static_cast<int>(m_IndexStream.GetDataSize());
}
