// SBeamEmitter: its body, beam shaping at spawn and every frame, bounds and strip drawing.
#include "engine/effect/emitters/beam_emitter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/fast_math.h"
#include "engine/core/frustum.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/effect/body_io.h"
#include "engine/effect/effect.h"
#include "engine/effect/effect_random.h"
#include "engine/graphic/graphic.h"

// Turns each live particle into a beam, a line of points from a start to a chosen target, and
// draws it as camera-facing strips. SpawnParticle picks the target, lays coarse noise points and
// then finer beam points between them; target modes 6 and 8 are laid again on every running
// update. Render puts the counts into the two streams, and the vertex stream calls back into
// BuildVertices, which also drifts the stored points. Both point lists hold one stretch per
// particle slot, so they must be sized before anything is laid.
ZNV_IMPLEMENT_CLASS(SBeamEmitter)

namespace {

// Depth of spawning along beams that spawn along beams.
int s_BeamSpawnDepth = 0;

SVector3 BeamUnit(const SVector3& v)
{
    // Near-zero vectors give zero instead of a division by almost nothing, so a degenerate
    // direction cannot spread NaN into the points.
    const float len = v.Length();
    return len < 1e-8f ? SVector3(0, 0, 0) : v / len;
}

// Min + (Max - Min) x r.
float BeamPick(float max, float min) { return SValuePair(max, min).Pick(); }

// Scale of the keys at x (wrapped to 0..1); false when no key lies at or after it.
bool BeamKeyScale(const std::vector<SBeamVector3Noise>& keys, float x, SVector3* out)
{
    const float f = x - std::floor(x);
    // Takes the first key at or after f, so keys are expected in rising time order. With keys at
    // 0.2 (scale 1) and 0.6 (scale 3), f = 0.3 has weight 0.25 and gives 1.5.
    for (size_t i = 0; i < keys.size(); ++i) {
        const SBeamVector3Noise& key = keys[i];
        if (!(key.time >= f))
            continue;
        SBeamVector3Noise prev;
        if (i > 0)
            prev = keys[i - 1];
        float w = 1.0f;
        // Equal key times would divide by zero: the key itself is taken.
        if (key.time != 0.0f && key.time != prev.time)
            w = (f - prev.time) / (key.time - prev.time);
        *out = SVector3(prev.x + w * (key.x - prev.x), prev.y + w * (key.y - prev.y), prev.z + w * (key.z - prev.z));
        return true;
    }
    return false;
}

float BeamSpan(const SRangeVector& r)
{
    // The widest of the three axis ranges. The absolute difference makes the order of a pair's
    // ends irrelevant: -1 and 1 give 2 either way.
    float m = 0.0f;
    for (int i = 0; i < 3; ++i)
        m = std::max(m, std::fabs(r[i].first - r[i].second));
    return m;
}

// The effect's forward direction on the ground plane.
SVector3 BeamForward(const SEffect* owner)
{
    SVector3 d = owner->GetRotation() * SVector3(0, 0, 1);
    // Height is dropped before normalising, so a tilted effect still gets a full-length direction;
    // one facing straight up or down gets a zero vector.
    d.y = 0.0f;
    return BeamUnit(d);
}

}  // namespace

SBeamEmitter::SBeamEmitter()
{
    m_MaxParticles = 1;
    m_Respawn = 1;
    m_Life = SValuePair(1.0f, 1.0f);
    m_VelocityRange = SRangeVector(SValuePair(-1, 1), SValuePair(-1, 1), SValuePair(-1, 1));
}

void SBeamEmitter::Serialize(SArchive& archive)
{
    SParticleEmitter::Serialize(archive);
    SBodyIO io(archive);
    // The order of these calls is the stored layout. Moving a field or a key list would read
    // existing data into the wrong members.
    io.Fields(m_LengthMax, m_LengthMin, m_TargetRange, m_TargetMode, m_TexRepeat, m_TexV, m_StripCount, m_BeamOption,
              m_NoiseRange, m_NoiseCount, m_JitterRange, m_PointCount);
    io.Keys(m_NoiseKeys);
    io.Keys(m_JitterKeys);
    io.Fields(m_NoiseKeyRepeat, m_JitterKeyRepeat, m_UseJitterKeys, m_UseNoiseKeys, m_NoisyEnd, m_DriftRange,
              m_DriftFrom, m_DriftTo, m_DriftPeriodMax, m_DriftPeriodMin, m_CircleRadius, m_CircleRadiusStep,
              m_SpawnAlong, m_SpawnChanceMax, m_SpawnChanceMin, m_SpawnFrom, m_SpawnTo, m_SpawnEmitter, m_SpawnCountMax,
              m_SpawnCountMin, m_SpawnInheritLife);
}

int SBeamEmitter::Clone(SGraphicObject* target)
{
    // The point lists are not copied below; the clone sizes its own in Init or at its next spawn.
    if (!SParticleEmitter::Clone(target) || !target->IsKindOf(&ZNV_RUNTIME_CLASS(SBeamEmitter)))
        return 0;
    SBeamEmitter* to = static_cast<SBeamEmitter*>(target);
    to->m_LengthMax = m_LengthMax;
    to->m_LengthMin = m_LengthMin;
    to->m_TargetRange = m_TargetRange;
    to->m_TargetMode = m_TargetMode;
    to->m_TexRepeat = m_TexRepeat;
    to->m_TexV = m_TexV;
    to->m_StripCount = m_StripCount;
    to->m_BeamOption = m_BeamOption;
    to->m_NoiseRange = m_NoiseRange;
    to->m_NoiseCount = m_NoiseCount;
    to->m_JitterRange = m_JitterRange;
    to->m_PointCount = m_PointCount;
    to->m_NoiseKeys = m_NoiseKeys;
    to->m_JitterKeys = m_JitterKeys;
    to->m_NoiseKeyRepeat = m_NoiseKeyRepeat;
    to->m_JitterKeyRepeat = m_JitterKeyRepeat;
    to->m_UseJitterKeys = m_UseJitterKeys;
    to->m_UseNoiseKeys = m_UseNoiseKeys;
    to->m_NoisyEnd = m_NoisyEnd;
    to->m_DriftRange = m_DriftRange;
    to->m_DriftFrom = m_DriftFrom;
    to->m_DriftTo = m_DriftTo;
    to->m_DriftPeriodMax = m_DriftPeriodMax;
    to->m_DriftPeriodMin = m_DriftPeriodMin;
    to->m_CircleRadius = m_CircleRadius;
    to->m_CircleRadiusStep = m_CircleRadiusStep;
    to->m_SpawnAlong = m_SpawnAlong;
    to->m_SpawnChanceMax = m_SpawnChanceMax;
    to->m_SpawnChanceMin = m_SpawnChanceMin;
    to->m_SpawnFrom = m_SpawnFrom;
    to->m_SpawnTo = m_SpawnTo;
    to->m_SpawnEmitter = m_SpawnEmitter;
    to->m_SpawnCountMax = m_SpawnCountMax;
    to->m_SpawnCountMin = m_SpawnCountMin;
    to->m_SpawnInheritLife = m_SpawnInheritLife;
    return 1;
}

uint32_t SBeamEmitter::GetMemBytes()
{
    const size_t lists = (m_NoiseKeys.size() + m_JitterKeys.size()) * sizeof(SBeamVector3Noise) +
                         m_BeamPoints.size() * sizeof(SVector4) + m_NoisePoints.size() * sizeof(SVector3);
    return SParticleEmitter::GetMemBytes() + static_cast<uint32_t>(sizeof(*this) + lists);
}

uint32_t SBeamEmitter::StripCount() const
{
    if (m_StripCount <= 0)
        return 1;
    return m_StripCount > MAX_STRIPS ? uint32_t(MAX_STRIPS) : static_cast<uint32_t>(m_StripCount);
}

bool SBeamEmitter::HasBeams() const
{
    // Two beam points are the minimum because LayPoints divides by the count less one and
    // BuildVertices reads the second point. A single noise point is allowed and handled in
    // LayPoints.
    if (m_NoiseCount < 1 || m_PointCount < 2 || m_NoiseCount > MAX_POINTS || m_PointCount > MAX_POINTS)
        return false;
    const size_t slots = m_Particles.size();
    // Widened to size_t before multiplying, so the product is compared with the limit without
    // overflowing an int.
    return slots * static_cast<size_t>(m_PointCount) <= MAX_LIST_POINTS &&
           slots * static_cast<size_t>(m_NoiseCount) <= MAX_LIST_POINTS;
}

bool SBeamEmitter::SizePointLists()
{
    if (!HasBeams())
        return false;
    // Slots run up to the pool's size, which may exceed m_MaxParticles.
    const size_t slots = m_Particles.size();
    // This runs at every spawn. While the counts stay the same, resizing leaves the points of
    // other live beams in place.
    m_BeamPoints.resize(slots * static_cast<size_t>(m_PointCount));
    m_NoisePoints.resize(slots * static_cast<size_t>(m_NoiseCount));
    return true;
}

void SBeamEmitter::Init(int capacity)
{
    SParticleEmitter::Init(capacity);
    // The strip count is fixed here and Render uses this copy, so a later change to m_StripCount
    // shows only after the next Init.
    m_nStripsInUse = StripCount();
    SizePointLists();
}

void SBeamEmitter::ClearParticles()
{
    // Emptied here; the next spawn sizes the lists again.
    m_BeamPoints.clear();
    SParticleEmitter::ClearParticles();
}

void SBeamEmitter::Scale(float factor)
{
    SParticleEmitter::Scale(factor);
    ScaleBeam(factor);
}

void SBeamEmitter::ScaleBeam(float factor)
{
    m_LengthMax *= factor;
    m_LengthMin *= factor;
    for (int i = 0; i < 3; ++i) {
        m_NoiseRange[i].first *= factor;
        m_NoiseRange[i].second *= factor;
        m_JitterRange[i].first *= factor;
        m_JitterRange[i].second *= factor;
    }
}

// Sets T to the vector from the beam's start to its far end. E, the exact end point, is written
// only when the result is true, so callers must not read it otherwise. Where no target is found T
// stays zero and the beam gathers around its start.
bool SBeamEmitter::ChooseTarget(SParticle& p, bool rebuild, SVector3* T, SVector3* E)
{
    *T = SVector3(0, 0, 0);
    const SVector3 P = p.m_Position;
    SEffect* owner = m_pOwner;
    if (rebuild && m_TargetMode != 6 && m_TargetMode != 8)
        return false;
    switch (m_TargetMode) {
    // The path the particle would cover in its whole life at its present velocity: speed 3 and
    // life 2 give a length of 6.
    case 0: *T = p.m_Velocity * p.m_Life; return false;
    case 1:
    case 6: {
        // Normalised on the particle itself, so its velocity is a pure direction from here on and
        // the length comes from the min and max pair.
        p.m_Velocity = BeamUnit(p.m_Velocity);
        *T = p.m_Velocity * BeamPick(m_LengthMax, m_LengthMin);
        // Mode 6 also scales the length by the particle's size, reading x at spawn and y on each
        // rebuild.
        if (m_TargetMode == 6)
            *T = *T * (rebuild ? p.m_Size.y : p.m_Size.x);
        return false;
    }
    case 2: {
        // The range is an offset from the particle here but a position in mode 5. On one axis,
        // with the particle at 10 and a pick of 3, the beam ends at 13 in mode 2 and at 3 in mode
        // 5.
        const SVector3 R = m_TargetRange.GetRand();
        *T = R;
        *E = P + R;
        return true;
    }
    case 5:
        *E = m_TargetRange.GetRand();
        *T = *E - P;
        return true;
    case 7: {
        const uint32_t mode = owner->GetTargetMode();
        if (mode == 1) {
            const SRangeVector box(SValuePair(owner->m_TargetBox[0], owner->m_TargetBox[1]),
                                   SValuePair(owner->m_TargetBox[2], owner->m_TargetBox[3]),
                                   SValuePair(owner->m_TargetBox[4], owner->m_TargetBox[5]));
            *E = box.GetRand();
        } else if (mode == 2 && owner->GetScene() != nullptr) {
            SSceneNode* node = owner->GetScene()->FindSceneNode(owner->m_nTargetNode);
            if (node == nullptr)
                return false;
            *E = node->GetBox().GetCenter();
        } else {
            return false;
        }
        *T = *E - P;
        return true;
    }
    case 8: {
        const SVector3 D = BeamForward(owner);
        // Mode 8 uses the middle of the two lengths instead of a random pick, so the beam does not
        // change length from frame to frame: 10 and 6 give 8.
        float length = (m_LengthMax + m_LengthMin) * 0.5f;
        const SVector3 from = owner->GetPosition();
        const SVector3 to = from + D * length;
        SGraphic* graphic = SGraphic::Instance();
        if (graphic != nullptr) {
            const SLineCheckStamp stamp = graphic->GetLineCheckStamp();
            SLineMemo& m = m_LineMemo;
            // The line check is repeated only when an end of the line or the graphic's stamp has
            // changed; otherwise the remembered answer serves, including one that found nothing.
            if (!m.valid || !(m.stamp == stamp) || !(m.from == from) || !(m.to == to)) {
                m.hit = SVector3(0, 0, 0);
                m.found = graphic->LineCheck(from, to, &m.hit);
                m.from = from;
                m.to = to;
                m.stamp = stamp;
                m.valid = true;
            }
        }
        if (graphic != nullptr && m_LineMemo.found) {
            const SVector3 hit = m_LineMemo.hit;
            // A hit shortens the beam to end there; without one it runs its full length.
            length = from.Distance(hit);
            *E = hit;
        } else {
            *E = to;
        }
        *T = D * length;
        return true;
    }
    default: return false;
    }
}

// Spreads the noise points evenly from Q along T and adds an offset to each but the first. With N
// = 5 the second point lies a quarter of the way. With N = 1 the loop does not run, so N - 1 is
// not used as a divisor.
void SBeamEmitter::LayNoise(int slot, const SVector3& Q, const SVector3& T, bool circle)
{
    const int N = m_NoiseCount;
    SVector3* noise = NoisePoints(slot);
    // Each slot gets its own ring: radius 2 and step 0.5 give slot 3 a radius of 3.5.
    const float rho = m_CircleRadius + static_cast<float>(slot) * m_CircleRadiusStep;
    noise[0] = circle ? Q + SVector3(rho, 0, 0) : Q;
    SVector3 O(0, 0, 0);
    for (int n = 1; n < N; ++n) {
        const float along = static_cast<float>(n) / static_cast<float>(N - 1);
        if (circle) {
            // The N - 1 steps make one full turn, so the last point returns to the angle of the
            // first. A T other than zero stretches the ring into a spiral.
            float s, c;
            SFastSinCos(&s, &c, static_cast<float>(n) * 6.2831f / static_cast<float>(N - 1));
            O = SVector3(rho * c, 0, rho * s);
        } else if (!m_UseNoiseKeys) {
            O = m_NoiseRange.GetRand();
        } else {
            const SVector3 R = m_NoiseRange.GetRand();
            SVector3 scale;
            // Dividing by N keeps x below the repeat count plus one. With N = 4 and a repeat of 1,
            // x is 0.5, 1 and 1.5, which BeamKeyScale wraps to 0.5, 0 and 0.5.
            const float x = static_cast<float>(n) / static_cast<float>(N) * (m_NoiseKeyRepeat + 1.0f);
            // O outlives the pass, so a point that no key covers takes over the offset of the
            // point before it.
            if (BeamKeyScale(m_NoiseKeys, x, &scale))
                O = R * scale;
        }
        noise[n] = Q + T * along + O;
    }
}

void SBeamEmitter::LayPoints(int slot, bool spawn, float time)
{
    const int N = m_NoiseCount, S = m_PointCount;
    const SVector3* noise = NoisePoints(slot);
    SVector4* point = BeamPoints(slot);
    // The fourth component is the share of the beam's length, 0 at the start and 1 at the end;
    // BuildVertices turns it into the texture coordinate.
    point[0] = SVector4(noise[0], 0.0f);
    const float step = 1.0f / static_cast<float>(S - 1);
    // With one noise point the span is infinite and j < N fails at once, so every point sits at
    // that noise point plus jitter.
    const float span = N > 1 ? 1.0f / static_cast<float>(N - 1) : std::numeric_limits<float>::infinity();
    int j = 1;
    SVector3 cursor = noise[0];
    float a = step;
    SVector3 J(0, 0, 0);
    for (int s = 1; s < S; ++s) {
        if (!m_UseJitterKeys) {
            J = m_JitterRange.GetRand();
        } else {
            const SVector3 R = m_JitterRange.GetRand();
            SVector3 scale;
            const float x = static_cast<float>(s) / static_cast<float>(S) * (m_JitterKeyRepeat + 1.0f);
            if (BeamKeyScale(m_JitterKeys, x, &scale))
                J = R * scale;
        }
        SVector3 at;
        if (j < N) {
            // a is the distance covered within the current noise segment and g its share of that
            // segment. With N = 3 and S = 5 the step is 0.25 and the span 0.5, so point 1 has g =
            // 0.5, midway between noise points 0 and 1.
            const float g = a * static_cast<float>(N - 1);
            at = cursor * (1.0f - g) + noise[j] * g + J;
        } else {
            at = cursor + J;
        }
        point[s] = SVector4(at, static_cast<float>(s) * step);
        // Both ends of the range count, compared with the point's index. Rebuilds pass spawn as
        // false, so laying a beam again adds no particles.
        if (spawn && m_SpawnAlong && m_SpawnFrom <= static_cast<float>(s) && static_cast<float>(s) <= m_SpawnTo)
            SpawnAlong(slot, at, time);
        a += step;
        // A spawn moves on when it reaches a noise point, a rebuild only once past it. Landing
        // exactly on one gives the same place either way, as g = 0 of the next segment or g = 1 of
        // the old one.
        const bool advance = spawn ? (a >= span && s < S - 2) : a > span;
        if (advance) {
            a -= span;
            const int old = j++;
            if (old < N)
                cursor = noise[old];
        }
    }
}

void SBeamEmitter::SpawnAlong(int slot, const SVector3& point, float time)
{
    const float c = BeamPick(m_SpawnChanceMax, m_SpawnChanceMin);
    const float u = SEffectRandUnit();
    // The chance is drawn per beam point: 0.3 passes when the random number is at most 0.3. An
    // emitter index outside the effect's list spawns nothing.
    if (!(c >= u) || m_SpawnEmitter < 0 || m_SpawnEmitter >= m_pOwner->GetEmitterCount())
        return;
    SParticleEmitter* other = m_pOwner->GetEmitter(m_SpawnEmitter);
    if (other == nullptr || !other->m_bStarted || other == this || s_BeamSpawnDepth >= MAX_SPAWN_DEPTH)
        return;
    other->m_pOwner = m_pOwner;
    // More than the pool holds would only overwrite the same slots again.
    const int n = std::min(STruncToInt(BeamPick(m_SpawnCountMax, m_SpawnCountMin)), other->m_nCapacity);
    const SParticle& beam = m_Particles[static_cast<size_t>(slot)];
    // A spawned particle may itself be a beam whose points spawn again and come back here. The
    // shared depth count ends such chains.
    ++s_BeamSpawnDepth;
    for (int i = 0; i < n; ++i) {
        const int target = other->m_nNextSlot;
        other->SpawnParticle(target, time, 0, SPAWN_NO_SHIFT | SPAWN_ABSOLUTE, point);
        // Age is copied along with life, so the new particle has as much time left as the beam:
        // age 1 of life 4 leaves 3.
        if (m_SpawnInheritLife && target >= 0 && target < static_cast<int>(other->m_Particles.size())) {
            other->m_Particles[static_cast<size_t>(target)].m_Age = beam.m_Age;
            other->m_Particles[static_cast<size_t>(target)].m_Life = beam.m_Life;
        }
        // The slot bookkeeping is done here for the other emitter. The next slot wraps round, so
        // in a pool of 8 slot 7 is followed by slot 0.
        other->m_nHighWater = std::max(other->m_nHighWater, target + 1);
        if (other->m_nCapacity > 0)
            other->m_nNextSlot = (target + 1) % other->m_nCapacity;
    }
    --s_BeamSpawnDepth;
}

void SBeamEmitter::SpawnParticle(int slot, float time, uint32_t flags, uint32_t options, const SVector3& offset)
{
    // Asked before the base call; when no particle would be spawned into this slot, the beam
    // already there keeps its shape.
    const bool runs = SpawnWouldRun(slot);
    SParticleEmitter::SpawnParticle(slot, time, flags, options, offset);
    if (!runs || m_pOwner == nullptr || !SizePointLists())
        return;
    SParticle& p = m_Particles[static_cast<size_t>(slot)];
    SVector3 T, E;
    const bool exact = ChooseTarget(p, false, &T, &E);
    const bool circle = m_CircleRadius > 0.0f;
    LayNoise(slot, p.m_Position, T, circle);
    const int N = m_NoiseCount, S = m_PointCount;
    // Takes the noise off the far end. It has to happen before LayPoints, which blends towards
    // this point.
    if (exact && !m_NoisyEnd)
        NoisePoints(slot)[N - 1] = E;
    LayPoints(slot, true, time);
    // LayPoints has jittered the last point too, so it is put back on the exact end, or on the
    // last noise point for a circle. Its share of the length is kept.
    SVector4& last = BeamPoints(slot)[S - 1];
    if (circle)
        last = SVector4(NoisePoints(slot)[N - 1], last.w);
    else if (exact && !m_NoisyEnd)
        last = SVector4(E, last.w);
}

void SBeamEmitter::RebuildBeams(float dt)
{
    if (!SizePointLists())
        return;
    const int32_t slots = std::min<int32_t>(m_nHighWater, static_cast<int32_t>(m_Particles.size()));
    for (int32_t k = 0; k < slots; ++k) {
        SParticle& p = m_Particles[static_cast<size_t>(k)];
        if (!(p.m_Flags & SParticle::FLAG_ALIVE))
            continue;
        SVector3 T, E;
        ChooseTarget(p, true, &T, &E);
        // Mode 8 starts at the effect's present position, the same start its line check used, so
        // the beam moves along with the effect.
        const SVector3 Q = m_TargetMode == 8 ? m_pOwner->GetPosition() : p.m_Position;
        LayNoise(k, Q, T, false);
        LayPoints(k, false, 0.0f);
    }
}

void SBeamEmitter::Update(float dt)
{
    if (m_bHidden || m_pOwner == nullptr)
        return;
    // An index past the end falls back to the last emitter; in an effect without emitters it
    // becomes -1, which SpawnAlong rejects.
    if (m_SpawnEmitter >= 0)
        m_SpawnEmitter = std::min(m_SpawnEmitter, m_pOwner->GetEmitterCount() - 1);
    SParticleEmitter::Update(dt);
    if (m_fDelayLeft > 0.0f || m_nSlotCount == 0)
        return;
    // Time gathers here and is used up by BuildVertices, so drift owed from updates without a draw
    // is made up at the next build.
    m_fDriftClock += dt;
    if (m_TargetMode == 6 || m_TargetMode == 8)
        RebuildBeams(dt);
    // The list may be empty after ClearParticles or too short after a change of counts; reading it
    // by slot would then run past its end.
    if (!HasBeams() || m_BeamPoints.size() < m_Particles.size() * static_cast<size_t>(m_PointCount))
        return;
    SBox box;
    const int32_t slots = std::min<int32_t>(m_nHighWater, static_cast<int32_t>(m_Particles.size()));
    for (int32_t k = 0; k < slots; ++k) {
        if (!(m_Particles[static_cast<size_t>(k)].m_Flags & SParticle::FLAG_ALIVE))
            continue;
        const SVector4* point = BeamPoints(k);
        // Only the two ends are merged; the widening below allows for the points between them.
        box.Merge(point[0].XYZ());
        box.Merge(point[m_PointCount - 1].XYZ());
    }
    if (box.IsNull())
        return;
    // Jitter from -1 to 1 adds 2, noise from -3 to 3 adds 6 and a largest size of 0.5 brings the
    // margin to 8.5, which the largest extent then multiplies.
    const float m = BeamSpan(m_JitterRange) + BeamSpan(m_NoiseRange) + m_SizeRange.x.Max();
    const SVector3 widen = m_LargestExtent * m;
    box.SetExtents(box.min - widen, box.max + widen);
    m_pOwner->MergeLocalBox(box);
}

uint32_t SBeamEmitter::BuildVertices(void* dst, SViewport* viewport, uint32_t beams)
{
    // The counts come from the vertex stream, which Render has to fill first. Two beams of 3
    // strips with 10 points need 2 x 3 x 10 x 2 = 120 vertices.
    const uint32_t St = m_VertexStream.m_nStrips, S = m_VertexStream.m_nPoints;
    const uint32_t count = beams * St * S * 2;
    if (dst == nullptr || viewport == nullptr || count == 0)
        return 0;
    SStripVertex* out = static_cast<SStripVertex*>(dst);
    // Cleared first because the full count is reported even when fewer beams are built; vertices
    // left over collapse to one point and draw nothing.
    std::memset(out, 0, count * sizeof(SStripVertex));
    if (!HasBeams() || S != static_cast<uint32_t>(m_PointCount) ||
        m_BeamPoints.size() < m_Particles.size() * static_cast<size_t>(S))
        return count * sizeof(SStripVertex);
    SEffect* owner = m_pOwner;
    SVector3 C = viewport->m_Camera.GetPosition(0);
    // The camera has to be in the same space as the points, as the side vector is computed from
    // both. M takes the finished vertices to world space.
    if (m_LocalSpace == 1 && owner != nullptr)
        C = C.TransformProject(owner->GetInverseWorldMatrix());
    const SMatrix4 M = SEmitterParticleToWorld(this);

    // Drift steps owed since the last build.
    const float period = m_DriftPeriodMin + (m_DriftPeriodMax - m_DriftPeriodMin) * SEffectRandUnit();
    int32_t steps = 1;
    if (period != 0.0f) {
        // Whole periods become steps and the rest stays on the clock: 0.25 with a period of 0.1
        // gives 2 steps and leaves about 0.05. A zero period means one step per build.
        steps = STruncToInt(m_fDriftClock / period);
        m_fDriftClock = std::fmod(m_fDriftClock, period);
    }
    const float n = static_cast<float>(steps);

    const int32_t slots = std::min<int32_t>(m_nHighWater, static_cast<int32_t>(m_Particles.size()));
    uint32_t built = 0;
    for (int32_t k = 0; k < slots && built < beams; ++k) {
        const SParticle& p = m_Particles[static_cast<size_t>(k)];
        if (!(p.m_Flags & SParticle::FLAG_ALIVE))
            continue;
        ++built;
        float c[4];
        SEmitterVertexColour(this, p.m_Color, c);
        const uint32_t colour = SPackVertexColour(c);
        const float h = p.m_Size.x;
        SVector4* point = BeamPoints(k);
        for (uint32_t j = 0; j < St; ++j) {
            // Half the turn of strip j about the beam, for the quaternion rotation below. Strips
            // are spread over half a circle, so two stand at right angles.
            float sinHalf = 0.0f, cosHalf = 1.0f;
            if (j != 0)
                SFastSinCos(&sinHalf, &cosHalf, static_cast<float>(j) * SMath::PI / static_cast<float>(St) * 0.5f);
            // Point 0 has no predecessor, so one is mirrored from point 1; the first direction
            // then equals that of the first segment.
            SVector3 prev = point[0].XYZ() * 2.0f - point[1].XYZ();
            for (uint32_t s = 0; s < S; ++s) {
                const float fs = static_cast<float>(s);
                // Both bounds are exclusive: 2 and 5 move points 3 and 4. The move is written back
                // to the stored points, so drift builds up until the beam is laid again.
                if (steps != 0 && m_DriftFrom < fs && fs < m_DriftTo) {
                    const SVector3 moved = point[s].XYZ() + m_DriftRange.GetRand() * n;
                    point[s] = SVector4(moved, point[s].w);
                }
                const SVector3 cur = point[s].XYZ();
                const SVector3 d = cur - prev;
                // Perpendicular to both the beam and the line to the camera, which turns the
                // strip's flat side to the viewer.
                SVector3 side = BeamUnit(d.Cross(prev - C));
                if (j != 0) {
                    const SVector3 qv = BeamUnit(d) * sinHalf;
                    const SVector3 t = qv.Cross(side);
                    side = side + t * (2.0f * cosHalf) + qv.Cross(t) * 2.0f;
                }
                const float u = point[s].w * m_TexRepeat;
                SStripVertex* v = out++;
                // h is half the strip's width. The index stream relies on this order, the plus
                // side first and the minus side second for each point.
                const SVector3 a = (cur + side * h).TransformProject(M);
                const SVector3 b = (cur - side * h).TransformProject(M);
                v[0] = SStripVertex{{a.x, a.y, a.z}, colour, {u, 0.0f}};
                SStripVertex* w = out++;
                w[0] = SStripVertex{{b.x, b.y, b.z}, colour, {u, m_TexV}};
                prev = cur;
            }
        }
    }
    return count * sizeof(SStripVertex);
}

bool SBeamEmitterVertexStream::GetData(void* dst) const
{
    SBeamEmitter* e = static_cast<SBeamEmitter*>(m_pEmitter);
    if (e == nullptr || dst == nullptr || m_pViewport == nullptr)
        return false;
    e->BuildVertices(dst, m_pViewport, m_nBeams);
    return true;
}

bool SBeamIndexStream::GetData(void* dst) const
{
    uint16_t* out = static_cast<uint16_t*>(dst);
    if (out != nullptr && m_nPoints >= 2) {
        const uint32_t S = m_nPoints;
        for (uint32_t i = 0; i < m_nBeams; ++i)
            for (uint32_t j = 0; j < m_nStrips; ++j)
                for (uint32_t k = 0; k + 1 < S; ++k) {
                    // Each strip owns 2 x S vertices in a row, so neighbouring strips are not
                    // joined. For the first strip with S = 3 the segments start at 0 and 2, and
                    // the first uses 0, 1, 2 and 1, 3, 2.
                    const uint32_t v = m_nBase + (i * m_nStrips + j) * 2 * S + 2 * k;
                    const uint32_t pattern[6] = {v, v + 1, v + 2, v + 1, v + 3, v + 2};
                    for (uint32_t x : pattern)
                        *out++ = static_cast<uint16_t>(x);
                }
    }
    // The base holds for one fill only and must be set again before the next.
    m_nBase = 0;
    return true;
}

void SBeamEmitter::Render(IRenderInterface* ri, SViewport* viewport)
{
    if (m_bHidden || !m_bVisible || m_nSlotCount == 0 || m_nHighWater < 1)
        return;
    // Beams without a shape count nothing.
    const uint32_t L = HasBeams() ? static_cast<uint32_t>(SCountLiveParticles(this)) : 0;
    // With no live beams the streams still get zero counts, so they do not keep those of an
    // earlier frame.
    const uint32_t St = m_nStripsInUse, S = L == 0 ? 0 : static_cast<uint32_t>(m_PointCount);
    m_VertexStream.m_pEmitter = this;
    m_VertexStream.m_pViewport = viewport;
    m_VertexStream.m_nBeams = L;
    m_VertexStream.m_nStrips = St;
    m_VertexStream.m_nPoints = S;
    m_IndexStream.m_pEmitter = this;
    m_IndexStream.m_nBeams = L;
    m_IndexStream.m_nStrips = St;
    m_IndexStream.m_nPoints = S;
    if (L == 0)
        return;
    if (m_Distortion)
        SAddDistortEmitter(this);
    // Three indices make a triangle, so the count passed on is triangles: one strip of 10 points
    // has 54 indices and 18 triangles.
    DrawBand(ri, viewport, static_cast<int32_t>(m_IndexStream.GetCount() / 3));
}
