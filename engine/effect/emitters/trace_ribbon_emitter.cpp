// STraceRibbonEmitter: its body, laying points by re-running the particle, ageing, bounds, the
// ribbon strips and drawing.
#include "engine/effect/emitters/trace_ribbon_emitter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/frustum.h"
#include "engine/effect/body_io.h"
#include "engine/effect/effect.h"

// Builds a ribbon from points laid along the path of a single particle. Update advances the live
// particle, then re-runs a saved earlier copy in fixed steps and lays one point per step, so the
// spacing does not depend on the frame rate. The points are kept newest first, with entry 0
// following the live particle, and are trimmed by age and by number. Render passes their count to
// the streams, whose GetData turns them into one or more crossed strips. A restart, a clear or a
// new spawn empties the points, and the next Update that may emit seeds them again.
ZNV_IMPLEMENT_CLASS(STraceRibbonEmitter)

namespace {

// Returns an exact zero vector for lengths below 1e-8, which callers compare against to detect a
// missing direction.
SVector3 TraceUnit(const SVector3& v)
{
    const float len = v.Length();
    return len < 1e-8f ? SVector3(0, 0, 0) : v * (1.0f / len);
}

}  // namespace

STraceRibbonEmitter::STraceRibbonEmitter()
{
    m_MaxParticles = 1;
    m_LocalSpace = 0;
    m_SizeRange = SRangeVector(1.0f);
    m_ShrinkWithAge = 0;
    m_RateFromLife = 0;
    m_Rate = 10000.0f;
}

// ---- Body, cloning, memory -----------------------------------------------------------------------

void STraceRibbonEmitter::Serialize(SArchive& archive)
{
    SParticleEmitter::Serialize(archive);
    SBodyIO io(archive);
    io.Fields(m_MaxAge, m_StepTime, m_MaxPoints, m_Width, m_AxisMode, m_Pivot, m_UseAgeCurve);
    uint32_t count = 0;
    // Each key takes 8 bytes, two 4-byte floats. When loading, the array is sized first, so the
    // same loop then reads or writes the keys.
    if (io.Count(count, m_AgeCurve.size(), 8)) {
        if (!io.Storing())
            m_AgeCurve.assign(count, SDecayRateScale());
        for (SDecayRateScale& key : m_AgeCurve) {
            io.Fields(key.value, key.key);
        }
    }
    io.Fields(m_CurveRepeat, m_EmitTime, m_TexScaleU, m_TexScaleV, m_TexByLength, m_StripCount, m_UseStripWidths);
    // Reset so that the key count above cannot carry over into the strip widths.
    count = 0;
    if (io.Count(count, m_StripWidths.size(), 4)) {
        if (!io.Storing())
            m_StripWidths.assign(count, 0.0f);
        for (float& w : m_StripWidths)
            io.F32(w);
    }
}

int STraceRibbonEmitter::Clone(SGraphicObject* target)
{
    if (!SParticleEmitter::Clone(target) || !target->IsKindOf(&ZNV_RUNTIME_CLASS(STraceRibbonEmitter)))
        return 0;
    // The laid points and the saved particle are not copied, so a clone starts without a ribbon.
    STraceRibbonEmitter* to = static_cast<STraceRibbonEmitter*>(target);
    to->m_MaxAge = m_MaxAge;
    to->m_StepTime = m_StepTime;
    to->m_MaxPoints = m_MaxPoints;
    to->m_Width = m_Width;
    to->m_AxisMode = m_AxisMode;
    to->m_Axis = m_Axis;
    to->m_Pivot = m_Pivot;
    to->m_UseAgeCurve = m_UseAgeCurve;
    to->m_AgeCurve = m_AgeCurve;
    to->m_CurveRepeat = m_CurveRepeat;
    to->m_EmitTime = m_EmitTime;
    to->m_TexScaleU = m_TexScaleU;
    to->m_TexScaleV = m_TexScaleV;
    to->m_TexByLength = m_TexByLength;
    to->m_StripCount = m_StripCount;
    to->m_UseStripWidths = m_UseStripWidths;
    to->m_StripWidths = m_StripWidths;
    return 1;
}

uint32_t STraceRibbonEmitter::GetMemBytes()
{
    return SParticleEmitter::GetMemBytes() + sizeof(*this) +
           static_cast<uint32_t>(m_AgeCurve.size() * sizeof(SDecayRateScale) + m_StripWidths.size() * sizeof(float) +
                                 m_TracePoints.size() * sizeof(STraceRibbonPoint));
}

// ---- Particle and points -------------------------------------------------------------------------

void STraceRibbonEmitter::Restart()
{
    SParticleEmitter::Restart();
    m_TracePoints.clear();
}

void STraceRibbonEmitter::Init(int capacity)
{
    // The requested capacity is ignored: points, saved copy and drawing all work on slot 0 alone.
    m_MaxParticles = 1;
    SParticleEmitter::Init(1);
    if (m_MaxPoints < 2)
        m_MaxPoints = 2;
    m_nStrips = std::min<int32_t>(std::max<int32_t>(1, m_StripCount), MAX_STRIPS);
}

void STraceRibbonEmitter::ClearParticles()
{
    SParticleEmitter::ClearParticles();
    m_TracePoints.clear();
}

void STraceRibbonEmitter::SpawnParticle(int slot, float time, uint32_t flags, uint32_t options, const SVector3& offset)
{
    if (!SpawnWouldRun(slot))
        return;
    SParticleEmitter::SpawnParticle(slot, time, flags, options, offset);
    // The slot starts a new life elsewhere, and keeping the old points would stretch the ribbon
    // from the old path to the new one. A refused spawn has returned earlier and keeps them.
    m_TracePoints.clear();
}

size_t STraceRibbonEmitter::PointLimit() const
{
    // Clamped at each use, because m_MaxPoints can be changed after Init. A value of 0 still gives
    // 2, the fewest points that form a strip.
    return static_cast<size_t>(std::min<int32_t>(std::max<int32_t>(m_MaxPoints, 2), MAX_POINTS));
}

// Samples whatever particle is in slot 0. Update relies on this by placing the re-run particle
// there before calling it.
bool STraceRibbonEmitter::GetTracePoint(SVector3& position, SVector3& axis, float& width)
{
    if (m_nCapacity == 0 || m_Particles.empty())
        return false;
    const SParticle& p = m_Particles[0];
    width = m_Width;
    const SQuaternion rotation = m_pOwner ? m_pOwner->GetRotation() : SQuaternion();
    switch (m_AxisMode) {
    case 0: axis = rotation * SVector3(1, 0, 0); break;
    case 1: axis = rotation * SVector3(0, 1, 0); break;
    case 2: axis = rotation * SVector3(0, 0, 1); break;
    case 3: axis = TraceUnit(m_Axis); break;
    case 4:
        // The axis of revolution; it becomes zero when the particle does not orbit, and Update
        // then does not seed or move the head.
        axis = m_UseRevolution ? TraceUnit(p.m_OrbitSpeed * p.m_OrbitSpeedMultiplier) : SVector3(0, 1, 0);
        break;
    // Mode 5 also lands here and gets +Y for now; with a single strip the vertex stream replaces
    // it with the camera's up vector.
    default: axis = SVector3(0, 1, 0); break;
    }
    position = p.m_Position + m_Offset;
    return true;
}

float STraceRibbonEmitter::GetWidthScale(float lifeFraction)
{
    // The scale comes from the particle's current size, so it widens or narrows the whole ribbon
    // at once rather than point by point.
    return m_UseSizeCurve && !m_Particles.empty() ? m_Particles[0].m_Size.x : 1.0f;
}

void STraceRibbonEmitter::Update(float dt)
{
    if (m_bHidden)
        return;
    SParticleEmitter::Update(dt);
    if (m_fDelayLeft > 0.0f || m_pOwner == nullptr)
        return;
    float S = std::max(m_SizeRange.x.first, m_SizeRange.x.second);
    if (!m_UniformSize)
        S = std::max(S, std::max(m_SizeRange.y.first, m_SizeRange.y.second));
    if (m_nCapacity == 0 || m_Particles.empty() || !(m_Particles[0].m_Flags & SParticle::FLAG_ALIVE))
        return;

    SBox box;
    for (STraceRibbonPoint& point : m_TracePoints) {
        // The same two edges the vertex stream builds, before strip scaling. With width 10 and
        // pivot 0.25 they lie 7.5 along the axis and 2.5 against it.
        box.Merge(point.m_Position + point.m_Axis * (point.m_Width * (1.0f - m_Pivot)));
        box.Merge(point.m_Position - point.m_Axis * (point.m_Width * m_Pivot));
        point.m_Age += dt;
    }
    if (!m_TracePoints.empty() && box.IsFinite()) {
        const SVector3 grow = m_LargestExtent * S;
        box.SetExtents(box.min - grow, box.max + grow);
    }

    SParticle& particle = m_Particles[0];
    // An emit time of zero or less means points are laid for the particle's whole life.
    const float emitLimit = m_EmitTime > 0.0f ? m_EmitTime : particle.m_Life;
    if (particle.m_Age <= emitLimit) {
        SVector3 position, axis;
        float width = 0.0f;
        if (!GetTracePoint(position, axis, width) || axis == SVector3(0, 0, 0))
            return;
        const bool wasEmpty = m_TracePoints.empty();
        if (wasEmpty) {
            m_TracePoints.emplace_back();
            m_StartOwnerPos = m_pOwner->GetPosition();
        }
        // How far the owner has moved since the ribbon was seeded. Adding it to the particle's
        // position makes the points record the owner's motion as well.
        const SVector3 shift = m_pOwner->GetPosition() - m_StartOwnerPos;
        STraceRibbonPoint& head = m_TracePoints[0];
        head.m_Position = position + shift;
        head.m_Axis = axis;
        head.m_Width = width;
        head.m_Age = 0.0f;
        if (wasEmpty) {
            // Copied by value before the insert, which may move the array's storage and leave head
            // dangling.
            STraceRibbonPoint first = head;
            first.m_Age = particle.m_Age;
            m_TracePoints.insert(m_TracePoints.begin(), first);
            // Puts the head back in entry 0 and the first laid point behind it, so a fresh ribbon
            // already has the two points a strip needs.
            std::swap(m_TracePoints[0], m_TracePoints[1]);
            m_SavedParticle = particle;
        } else {
            const SParticle live = particle;
            // The saved particle takes over slot 0, because the base Update and GetTracePoint both
            // work on the pool. The live one waits in a local copy.
            particle = m_SavedParticle;
            const float step = m_StepTime > 0.0f ? m_StepTime : 0.1f;
            // A particle that stops ageing (it died in a re-run) or a tiny step cannot hold the
            // update: the re-runs per update are bounded.
            for (int run = 0; run < MAX_SUBSTEPS && step < live.m_Age - m_SavedParticle.m_Age; ++run) {
                // Calls the base version explicitly; this class's own Update would start the
                // re-runs again from within.
                SParticleEmitter::Update(step);
                if (!GetTracePoint(position, axis, width))
                    break;
                const STraceRibbonPoint copy = m_TracePoints[0];
                // Duplicates the head at the front, so the former entry 0 moves to index 1 and can
                // be overwritten as the new laid point.
                m_TracePoints.insert(m_TracePoints.begin(), copy);
                STraceRibbonPoint& laid = m_TracePoints[1];
                laid.m_Position = position + m_pOwner->GetPosition() - m_StartOwnerPos;
                laid.m_Axis = TraceUnit(axis);
                laid.m_Width = width;
                // One step younger than the point laid before it, so ages stay evenly spaced
                // within one update. If that neighbour is 0.30 old, two re-runs give 0.20 and
                // 0.10.
                laid.m_Age = m_TracePoints.size() >= 3 ? m_TracePoints[2].m_Age - step : 0.0f;
                // Keeps the array bounded during the loop; the one extra point is cut by the final
                // limit below.
                if (m_TracePoints.size() > PointLimit() + 1)
                    m_TracePoints.pop_back();
                const float before = m_SavedParticle.m_Age;
                m_SavedParticle = m_Particles[0];
                if (!(m_SavedParticle.m_Age > before))
                    break;
            }
            // Both breaks and the normal loop end arrive here, so the live particle always returns
            // to its slot before trimming and drawing.
            m_Particles[0] = live;
        }
    }

    const SParticle& p = m_Particles[0];
    float maxAge = m_MaxAge > 0.0f ? m_MaxAge : p.m_Life;
    if (m_UseAgeCurve) {
        // The particle's life stays the limit if no key reaches x. Otherwise the curve's value is
        // itself the age limit, not a factor on the life.
        maxAge = p.m_Life;
        if (p.m_Life != 0.0f) {
            const float f = std::min(std::max(p.m_Age / p.m_Life, 0.0f), 1.0f);
            const float scaled = f * (m_CurveRepeat + 1.0f);
            // The curve plays m_CurveRepeat + 1 times over the life. With a repeat of 1, a
            // particle at 0.75 of its life gives 1.5 and reads the curve at 0.5.
            const float x = scaled - std::floor(scaled);
            for (size_t i = 0; i < m_AgeCurve.size(); ++i) {
                const SDecayRateScale& key = m_AgeCurve[i];
                // Takes the first key at or after x, so the keys must be in ascending order.
                // Between value 0.5 at key 0 and value 0.1 at key 1, x = 0.5 gives 0.3.
                if (key.key < x)
                    continue;
                const SDecayRateScale previous = i == 0 ? SDecayRateScale{1.0f, 0.0f} : m_AgeCurve[i - 1];
                // Equal keys read the upper value rather than dividing by zero.
                const float r = key.key == 0.0f || key.key == previous.key ? 1.0f
                                                                          : (x - previous.key) / (key.key - previous.key);
                maxAge = previous.value + (key.value - previous.value) * r;
                break;
            }
        }
    }
    for (size_t i = 0; i < m_TracePoints.size(); ++i) {
        // Ages grow toward the tail, so everything behind the first point that is too old can go
        // with it. Once emission ends the head ages too, and the ribbon can vanish completely.
        if (m_TracePoints[i].m_Age > maxAge) {
            m_TracePoints.resize(i);
            break;
        }
    }
    if (m_TracePoints.size() > PointLimit())
        m_TracePoints.resize(PointLimit());

    // Unless the emitter is in local space, the box is brought into the owner's space before it is
    // merged there.
    if (m_LocalSpace != 1 && box.IsFinite())
        box.TransByMatrix(m_pOwner->GetInverseWorldMatrix());
    // With no points to bound yet, a 100-unit cube stands in for the box.
    if (box.IsNull())
        box = SBox(SVector3(-50, -50, -50), SVector3(50, 50, 50));
    m_pOwner->MergeLocalBox(box);
}

// ---- Strips --------------------------------------------------------------------------------------

bool STraceRibbonVertexStream::GetData(void* dst) const
{
    STraceRibbonEmitter* e = static_cast<STraceRibbonEmitter*>(m_pEmitter);
    const uint32_t size = GetDataSize();
    if (dst == nullptr || m_pViewport == nullptr || e == nullptr || size == 0 || e->m_Particles.empty())
        return false;
    std::vector<STraceRibbonPoint>& points = e->m_TracePoints;
    // Points may have been trimmed since Render counted them, so the smaller number is used. The
    // buffer is cleared first, which leaves unfilled vertices collapsed at zero.
    const uint32_t N = std::min<uint32_t>(m_nPoints, static_cast<uint32_t>(points.size()));
    const uint32_t S = m_nStrips;
    SStripVertex* out = static_cast<SStripVertex*>(dst);
    std::memset(out, 0, size);
    if (N < 2)
        return true;
    const SParticle& p = e->m_Particles[0];
    float colour[4];
    SEmitterVertexColour(e, p.m_Color, colour);
    const uint32_t packed = SPackVertexColour(colour);
    const float w0 = e->GetWidthScale(p.m_Life != 0.0f ? p.m_Age / p.m_Life : 0.0f);
    if (e->m_AxisMode == 5 && S == 1) {
        const SVector3 up = m_pViewport->m_Camera.GetUp(0);
        // This overwrites the axes stored in the emitter, so the next Update also computes its box
        // from the camera-facing axis.
        for (STraceRibbonPoint& point : points)
            point.m_Axis = up;
    }
    const SMatrix4 M = SEmitterParticleToWorld(e);
    for (uint32_t j = 0; j < S; ++j) {
        float wj = w0;
        // The widths repeat when there are more strips than entries: with two widths, the third
        // strip uses the first one again.
        if (e->m_UseStripWidths && !e->m_StripWidths.empty())
            wj *= e->m_StripWidths[j % e->m_StripWidths.size()];
        SStripLayout strip(out + 2 * N * j, N, packed, e->m_TexScaleU, e->m_TexScaleV, e->m_TexByLength != 0);
        for (uint32_t k = 0; k < N; ++k) {
            const STraceRibbonPoint& point = points[k];
            SVector3 a = point.m_Axis;
            if (S >= 2) {
                // The first point has no predecessor and borrows the direction toward the second,
                // so both get the same rotation.
                const SVector3 d = TraceUnit(k == 0 ? points[1].m_Position - points[0].m_Position
                                                    : point.m_Position - points[k - 1].m_Position);
                if (d != SVector3(0, 0, 0)) {
                    // The strips are spread over half a turn, since a full turn would lay strips
                    // back on the same planes. Two strips stand at 0 and 90 degrees, three at 0,
                    // 60 and 120.
                    const float angle = static_cast<float>(j) * 3.14159265f / static_cast<float>(S);
                    const float c = std::cos(angle), s = std::sin(angle);
                    // Rotates the axis around the path direction by Rodrigues' formula, which
                    // needs d to be of unit length. Coincident points have no direction and keep
                    // their axis unrotated.
                    a = a * c + d.Cross(a) * s + d * (d.Dot(a) * (1.0f - c));
                }
            }
            const float w = wj * point.m_Width;
            const SVector3 A = point.m_Position + a * (w * (1.0f - e->m_Pivot));
            const SVector3 B = point.m_Position - a * (w * e->m_Pivot);
            // Runs from 0 at the head to exactly 1 at the tail; with five points the middle one
            // gets 0.5.
            const float along = k == 0 ? 0.0f : (k == N - 1 ? 1.0f : static_cast<float>(k) / static_cast<float>(N - 1));
            strip.Put(k, A.TransformProject(M), B.TransformProject(M), along, A, B);
        }
        strip.Finish();
    }
    return true;
}

bool STraceRibbonIndexStream::GetData(void* dst) const
{
    uint16_t* out = static_cast<uint16_t*>(dst);
    if (out != nullptr && m_nPoints >= 2) {
        // Each strip owns two vertices per point, so strip j starts 2 * m_nPoints * j after the
        // base.
        for (uint32_t j = 0; j < m_nStrips; ++j)
            out = SFillStripIndices(out, m_nBase + 2 * m_nPoints * j, m_nPoints);
    }
    // An offset set through SetIndexOffset serves one fill only; the next starts from zero unless
    // it is set again.
    m_nBase = 0;
    return true;
}

void STraceRibbonEmitter::Render(IRenderInterface* ri, SViewport* viewport)
{
    m_VertexStream.m_pEmitter = this;
    m_VertexStream.m_pViewport = viewport;
    // The counts are zeroed before the early returns, so a ribbon that is not drawn now leaves no
    // triangles for a later RenderFast.
    m_VertexStream.m_nPoints = 0;
    m_VertexStream.m_nStrips = static_cast<uint32_t>(m_nStrips);
    m_IndexStream.m_pEmitter = this;
    m_IndexStream.m_nPoints = 0;
    m_IndexStream.m_nStrips = static_cast<uint32_t>(m_nStrips);
    if (m_bHidden || !m_bVisible || m_nCapacity == 0 || m_Particles.empty())
        return;
    if (m_TracePoints.size() < 2 || !(m_Particles[0].m_Flags & SParticle::FLAG_ALIVE))
        return;
    const uint32_t n = static_cast<uint32_t>(m_TracePoints.size());
    m_VertexStream.m_nPoints = n;
    m_IndexStream.m_nPoints = n;
    // Each gap between neighbouring points is a quad of two triangles: 4 strips of 11 points make
    // 80.
    DrawBand(ri, viewport, static_cast<int32_t>(2 * m_nStrips * (n - 1)));
}
