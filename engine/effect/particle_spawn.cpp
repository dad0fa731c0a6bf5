// Particle spawning: pool sizing (Restart, Init), the three ways particles are asked for (rate,
// EmitParticles, Retrigger) and SpawnParticle, which fills one slot from the parameters.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/fast_math.h"
#include "engine/effect/effect.h"
#include "engine/effect/effect_random.h"
#include "engine/effect/emitter_draw.h"
#include "engine/effect/particle_emitter.h"
#include "engine/graphic/graphic.h"
#include "engine/world/static_mesh.h"
#include "engine/world/static_mesh_instance.h"

namespace {

constexpr float kDegToRad = 3.14159265f / 180.0f;

// Multiplies component by component, so a scale can stretch each axis by its own amount.
SVector3 PerAxis(const SVector3& a, const SVector3& b) { return SVector3(a.x * b.x, a.y * b.y, a.z * b.z); }

}  // namespace

// Starts the emitter's run over and resizes the pool. A pending burst is left alone, so particles
// asked for by an earlier Retrigger are still owed afterwards.
void SParticleEmitter::Restart()
{
    m_nHighWater = 0;
    m_nNextSlot = 0;
    m_nSpawnCounter = 0;
    m_bFinished = 0;
    m_fEmptyFor = -1.0f;
    m_bPreWarmed = 0;
    m_bNoSpawn = 0;
    m_fCycleTime = 0.0f;
    m_afNoiseOffset[0] = m_afNoiseOffset[1] = 0.0f;
    m_fNoiseClock = 0.0f;
    m_fDelayLeft = m_StartDelay.Pick();
    m_fLoopWait = m_LoopDelay.Pick();
    const int32_t n = DensityScaledCount();
    m_nCapacity = m_nSlotCount = n;
    // Slots the pool gains are value-initialised: only those it kept carry an earlier use.
    const size_t kept = std::min(m_Particles.size(), static_cast<size_t>(n));
    m_Particles.resize(static_cast<size_t>(n));
    // With m_KeepRotation set, SpawnParticle adds to the rotation left in a used slot. Clearing
    // the mark makes the first spawn after a restart draw a new one.
    for (size_t i = 0; i < kept; ++i)
        m_Particles[i].m_UsedBefore = 0;
    // A zero m_StartHidden changes nothing here: an emitter that is already hidden stays hidden
    // through a restart.
    if (m_StartHidden)
        m_bHidden = m_StartHidden;
}

// Restart has to run first, because it sizes the pool and sets m_nSlotCount, the upper bound for
// the capacity. With 20 slots, a request for 50 gives 20 and a request for 0 gives 1.
void SParticleEmitter::Init(int capacity)
{
    Restart();
    m_CollisionExtentCopy = m_CollisionExtent;
    // The facing test in SpawnParticle compares vertex normals with this normalised copy, not with
    // m_FacingDirection itself.
    m_FacingDirectionCopy = SUnitOrZero(m_FacingDirection);
    m_nCapacity = capacity < 1 ? 1 : capacity;
    // The owner keeps the capacity within the pool; a caller that does not is held to it here.
    if (m_nCapacity > m_nSlotCount)
        m_nCapacity = m_nSlotCount;
    m_bHiddenAtInit = m_bHidden;
    m_bStarted = 1;
    m_fCycleTime = 0.0f;
    m_bFirstFrame = 1;
    m_LastOwnerPosition = SVector3(0, 0, 0);
    // A start age above the shortest life could give a particle that is born expired. Ages 0 to 3
    // with lives 2 to 5 fail the test, since 3 > 2, and the whole age range becomes zero.
    if (m_StartAge.Max() > m_Life.Min())
        m_StartAge = SValuePair(0.0f, 0.0f);
}

// Spawns nothing itself: it adds to m_nPendingBurst, which EmitByRate draws down as its rate
// allows.
void SParticleEmitter::Retrigger()
{
    if (!m_Retrigger)
        return;
    // The restart comes before the toggle because it may set m_bHidden from m_StartHidden; the
    // toggle then flips that result.
    if (m_RetriggerRestarts)
        Restart();
    if (m_RetriggerTogglesHidden)
        m_bHidden = m_bHidden ? 0 : 1;
    // The sum is taken in 64 bits so that it cannot overflow before it is clamped to the pool
    // limit on either side of zero.
    const int64_t burst = int64_t(m_nPendingBurst) + STruncToInt(m_BurstCount.Pick());
    m_nPendingBurst = burst > MAX_POOL_SLOTS ? MAX_POOL_SLOTS : (burst < -MAX_POOL_SLOTS ? -MAX_POOL_SLOTS : int32_t(burst));
    if (m_nPendingBurst != 0)
        m_bFinished = 0;
}

// Fills the slot at the ring cursor and moves on. The cursor and high-water mark advance even when
// SpawnParticle turns the spawn down.
void SParticleEmitter::SpawnNext(float time, uint32_t flags, uint32_t options, const SVector3& offset)
{
    SpawnParticle(m_nNextSlot, time, flags, options, offset);
    // The mark is one past the highest slot handed out: slot 4 makes it 5. A cursor that has
    // wrapped to 0 does not lower it.
    if (m_nNextSlot + 1 > m_nHighWater)
        m_nHighWater = m_nNextSlot + 1;
    if (m_nCapacity > 0)
        m_nNextSlot = (m_nNextSlot + 1) % m_nCapacity;
}

// Spawns at once, with age offset zero, up to one full capacity. The result is the running total
// in m_nPendingEmit, not the number from this call.
int SParticleEmitter::EmitParticles(int count)
{
    int n = count < 0 ? 0 : (count < m_nCapacity ? count : m_nCapacity);
    // A finished emitter is reopened only if m_Respawn is off. With it on, the loop below is
    // skipped, yet the count is still added to m_nPendingEmit.
    if (n > 0 && m_bFinished && !m_Respawn)
        m_bFinished = 0;
    if (!m_bFinished && n > 0)
        for (int i = 0; i < n; ++i)
            SpawnNext(0.0f, 0, 0, SVector3(0, 0, 0));
    m_nPendingEmit += n;
    return m_nPendingEmit;
}

// Spawns the whole part of carry + rate * dt and returns the fraction, to be passed back as the
// next carry. With carry 0.5, rate 20 and dt 0.1 the total is 2.5: two particles now, 0.5 kept.
float SParticleEmitter::EmitByRate(float carry, float rate, float dt)
{
    if (rate <= 0.0f || m_pOwner == nullptr)
        return 0.0f;
    const float total = carry + rate * dt;
    // Room is counted above the high-water mark only, so slots below it are not offered here,
    // whatever state their particles are in.
    const int32_t free = m_nCapacity - m_nHighWater;
    int32_t n = STruncToInt(total);
    n = n < 0 ? 0 : (n > free ? free : n);
    // A pending burst caps this call: 3 pending and 2 due spawns 2 and leaves 1. A negative burst
    // makes the take negative, so nothing spawns and the burst returns to zero.
    if (m_nPendingBurst != 0) {
        const int32_t take = n < 0 ? 0 : (n > m_nPendingBurst ? m_nPendingBurst : n);
        m_nPendingBurst -= take;
        m_nPendingBurst = m_nPendingBurst < 0 ? 0 : (m_nPendingBurst > free ? free : m_nPendingBurst);
        n = take;
    }
    // Taken from the unclamped total, so particles that found no room are dropped rather than
    // owed: a total of 7.25 with 2 free slots still returns 0.25.
    const float newCarry = total - std::trunc(total);
    const SVector3 current = m_pOwner->GetPosition();
    const SVector3 previous = m_pOwner->GetLastPosition();
    const bool moved = (previous - current).Length() > 1.0f && !m_NoSpawnInterpolation;
    for (int32_t i = 0; i < n; ++i) {
        // Time since this particle fell due within the step, oldest first. With carry 0.5, rate 20
        // and dt 0.1, the two get 0.075 and 0.025.
        const float t = dt + (carry - static_cast<float>(i) - 1.0f) / rate;
        const int32_t slot = m_nNextSlot;
        SpawnParticle(slot, t, SParticle::FLAG_RATE_SPAWNED, 0, SVector3(0, 0, 0));
        // Spreads the batch along the owner's last move so that it leaves no clumps. For n = 4 the
        // pull back is 0.75, 0.5, 0.25 and 0 of the move. Local-space positions do not contain the
        // owner's, so they are left out.
        if (moved && !m_LocalSpace && slot < static_cast<int32_t>(m_Particles.size()))
            m_Particles[slot].m_Position += (previous - current) * (1.0f - static_cast<float>(i + 1) / n);
        if (slot + 1 > m_nHighWater)
            m_nHighWater = slot + 1;
        if (m_nCapacity > 0)
            m_nNextSlot = (m_nNextSlot + 1) % m_nCapacity;
    }
    return newCarry;
}

// The gate for SpawnParticle, free of side effects. Writing the life test as a negated comparison
// also rejects a NaN.
bool SParticleEmitter::SpawnWouldRun(int slot) const
{
    if (m_MaxParticles == 0 || m_pOwner == nullptr || m_bNoSpawn || !(m_Life.second > 0.0f) || m_nSlotCount == 0)
        return false;
    return slot >= 0 && slot < static_cast<int>(m_Particles.size());
}

// Builds the position around the emitter's origin, then rotates it, then moves it to the owner.
// Velocity follows the same order, and t is how long ago the particle was due. Steps that add in
// world axes must stay after the rotation.
void SParticleEmitter::SpawnParticle(int slot, float t, uint32_t flags, uint32_t options, const SVector3& offset)
{
    if (!SpawnWouldRun(slot))
        return;
    NotifySpawnParticle(static_cast<uint32_t>(slot));
    SParticle& p = m_Particles[static_cast<size_t>(slot)];
    SEffect* owner = m_pOwner;
    const bool local = m_LocalSpace != 0;
    const float k = local ? 1.0f : m_fSpawnScale;

    SVector3 position = m_Offset;
    // Only the offset is scaled by the owner here; the shapes below are added afterwards and do
    // not get this factor.
    if (owner->IsAttachedNode() && owner->GetTargetMode() == 0)
        position = PerAxis(position, owner->GetScale());
    SVector3 velocity = m_VelocityRange.GetRand();

    // Shape 3 runs the box, sphere and spherical blocks together, and their results add up.
    if (m_Shape == 0 || m_Shape == 3)
        position += m_BoxRange.GetRand() * k;
    if (m_Shape == 1 || m_Shape == 3) {
        const float r = m_SphereRadius.Pick();
        float x, y, z, len;
        // Bounded, so that a scripted source that never lands inside cannot hang the spawn.
        int tries = 0;
        // Points outside the unit ball are rejected so that directions do not favour the cube's
        // corners, and those very near the centre because they are divided by their length. The
        // result lies at distance k * r, not inside it.
        do {
            x = 1.0f - 2.0f * SEffectRandUnit();
            y = 1.0f - 2.0f * SEffectRandUnit();
            z = 1.0f - 2.0f * SEffectRandUnit();
            len = std::sqrt(x * x + y * y + z * z);
        } while ((len < 0.1f || len > 1.0f) && ++tries < 1000);
        if (len > 0.0f)
            position += SVector3(x, y, z) * (k * r / len);
    }
    if (m_Shape == 2 || m_Shape == 3) {
        // x and y are angles in degrees and z is the radius. By index, a start of 0 and a step of
        // 30 put slot 3 at 90 degrees.
        const SVector3 abc = m_SphericalByIndex ? m_SphericalStart + m_SphericalStep * static_cast<float>(slot)
                                                : m_SphericalRange.GetRand();
        float sp, cp, st, ct;
        SFastSinCos(&sp, &cp, k * abc.x * kDegToRad);
        SFastSinCos(&st, &ct, k * abc.y * kDegToRad);
        const float rho = k * abc.z;
        float h = 0.0f;
        if (m_SpiralMode == 0)
            h = k * static_cast<float>(slot) * m_SpiralRise;
        else if (m_SpiralMode == 1)
            h = m_SphericalRange.z.Mean() * SFastSin(static_cast<float>(slot) * m_SphericalRange.y.Mean() * kDegToRad);
        position += SVector3(rho * sp * st, rho * ct + h, rho * cp * st);
    }
    p.m_Tint = SVector3(1, 1, 1);

    if (m_MeshSpawn != 0) {
        SStaticMesh* mesh = nullptr;
        // With m_UseTargetMesh set there is no fallback to m_Mesh: a holder that is not a mesh
        // instance gives no vertex.
        if (m_UseTargetMesh) {
            SSceneNode* holder = owner->GetAttachedTo();
            if (holder && holder->IsKindOf(&ZNV_RUNTIME_CLASS(SStaticMeshInstance)))
                mesh = static_cast<SStaticMeshInstance*>(holder)->GetMesh();
        } else if (m_Mesh && m_Mesh->IsKindOf(&ZNV_RUNTIME_CLASS(SStaticMesh))) {
            mesh = static_cast<SStaticMesh*>(m_Mesh);
        }
        const std::vector<SStaticMeshVertex>* vertices = mesh ? &mesh->m_VertexStream.GetArray() : nullptr;
        // Candidates: every vertex, or the corners of one section's triangles.
        uint32_t count = vertices ? static_cast<uint32_t>(vertices->size()) : 0;
        const SMeshSection* section = nullptr;
        if (mesh && m_UseMeshSection) {
            // The section number wraps, so 5 in a mesh of 3 sections picks section 2.
            section = mesh->m_Sections.empty() ? nullptr : &mesh->m_Sections[m_MeshSection % mesh->m_Sections.size()];
            count = section ? section->m_TriangleCount * 3u : 0u;
        }
        if (count > 0) {
            uint32_t i;
            if (m_MeshSpawn == 1)
                i = static_cast<uint32_t>(m_nVertexCursor++);
            else
                i = static_cast<uint32_t>(static_cast<float>(count) * SEffectRandUnit());
            // Wraps the ever-growing cursor, and also keeps a random draw that rounds up to count
            // in range.
            i %= count;
            if (section) {
                const std::vector<uint8_t>& bytes = mesh->m_IndexStream.GetArray();
                // Indices are two bytes each, low byte first. First index 6 and corner 2 read
                // bytes 16 and 17.
                const size_t at = (static_cast<size_t>(section->m_FirstIndex) + i) * 2;
                // A section that reaches past its index list gives no vertex.
                i = at + 1 < bytes.size() ? static_cast<uint32_t>(bytes[at] | (bytes[at + 1] << 8)) : UINT32_MAX;
            }
            if (i < vertices->size()) {
                const SStaticMeshVertex& v = (*vertices)[i];
                const SVector3 normal(v.nx, v.ny, v.nz);
                // For unit normals, a spread of 0.5 sets the limit at 0 and keeps the half facing
                // the direction; a spread of 1 sets it at -1 and keeps all. A rejected vertex ends
                // the spawn with the slot marked dead.
                if (m_FacingTest && normal.Dot(m_FacingDirectionCopy) < 1.0f - 2.0f * m_FacingSpread.Pick()) {
                    p.m_Flags &= ~uint32_t(SParticle::FLAG_ALIVE);
                    return;
                }
                SVector3 scale = m_VertexScale.GetRand();
                if (m_UniformVertexScale)
                    scale = SVector3(scale.x, scale.x, scale.x);
                position += PerAxis(SVector3(v.x, v.y, v.z), scale);
                if (m_UseNormalSpeed) {
                    SVector3 speed = m_NormalSpeed.GetRand();
                    if (m_UniformNormalSpeed)
                        speed = SVector3(speed.x, speed.x, speed.x);
                    velocity += PerAxis(normal, speed);
                }
            }
        }
    }

    if (m_UsePath && m_PathPoints.size() >= 2) {
        const int32_t pairs = static_cast<int32_t>(m_PathPoints.size() / 2);
        // Points are used in pairs, and the first of the pair is the start. With 8 points, a pick
        // of 0.6 gives 2.4, so pair 2 and point 4; a pick of 1 would give 4 and is clamped to 3.
        int32_t j = STruncToInt(static_cast<float>(pairs) * m_PathRange.Pick());
        j = j > pairs - 1 ? pairs - 1 : (j < 0 ? 0 : j);
        p.m_PathIndex = j;
        p.m_PathPoint = PerAxis(m_PathPoints[static_cast<size_t>(j) * 2], m_PathScale);
        position += p.m_PathPoint;
    }

    ++m_nSpawnCounter;

    if (m_FollowEmitter >= 0 && m_FollowEmitter < owner->GetEmitterCount()) {
        SParticleEmitter* f = owner->GetEmitter(m_FollowEmitter);
        if (f && f->m_nCapacity >= 1 && m_nCapacity != 0) {
            // By ratio, slot 37 of 100 maps to slot 3 of a followed pool of 10; without it, the
            // modulo gives slot 7. The product is 64-bit to avoid overflow.
            int32_t j = m_FollowByRatio ? static_cast<int32_t>((int64_t(f->m_nCapacity) * slot) / m_nCapacity) : slot;
            j %= f->m_nCapacity;
            if (j >= 0 && j < static_cast<int32_t>(f->m_Particles.size())) {
                position += f->m_Particles[static_cast<size_t>(j)].m_Position;
                // A world-space source already contains the owner's position, which is taken out
                // here because the anchor is added later.
                if (!f->m_LocalSpace)
                    position -= owner->GetPosition();
            }
        }
    }

    SQuaternion rotation = owner->GetRotation();
    SVector3 anchor = owner->GetPosition();
    if (local || m_FollowEmitter != -1 || m_InheritEmitter != -1)
        rotation = SQuaternion(0, 0, 0, 1);
    if (m_IgnoreOwnerTransform) {
        rotation = SQuaternion(0, 0, 0, 1);
        anchor = SVector3(0, 0, 0);
    }
    // Rotating before the anchor is added turns the particle about the owner instead of the world
    // origin.
    position = rotation * position;

    p.m_OrbitPivot = m_RevolutionPivot.GetRand();
    p.m_OrbitSpeed = m_RevolutionSpeed.GetRand();
    if (!local) {
        // SPAWN_ABSOLUTE keeps the anchor out of the position only; the orbit pivot still receives
        // it.
        if (!(options & SPAWN_ABSOLUTE))
            position += anchor;
        p.m_OrbitPivot += anchor;
    }
    if (!(options & SPAWN_NO_SHIFT))
        position += m_SpawnShift;
    position += offset;
    // All three start equal, but m_Position is later advanced by velocity * t, so the other two
    // keep the birth point.
    p.m_Position = p.m_PrevPosition = p.m_SpawnPosition = position;
    p.m_Direction = SVector3(0, 0, 0);

    p.m_Tint = PerAxis(p.m_Tint, m_TintRange.GetRand());
    p.m_Life = m_Life.Pick();
    p.m_Age = m_StartAge.Pick() + t;
    p.m_BounceCount = 0;
    // Assigned, not merged, so no flag survives from the slot's previous particle.
    p.m_Flags = flags | SParticle::FLAG_ALIVE;
    p.m_RateFactor = m_RateScale.Pick();
    p.m_OrbitRadialMultiplier = 0.0f;

    SVector3 base = m_SizeRange.GetRand() * k;
    if (m_SizeByIndex)
        base += SVector3(1, 1, 1) * (static_cast<float>(slot) * m_SizeIndexStep);
    if (m_UniformSize)
        base.y = base.z = base.x;
    p.m_BaseSize = base;
    p.m_Size = SVector3(base.x, base.x, base.x);

    velocity = velocity * k + m_Acceleration * t;
    p.m_VelocityMultiplier = SVector3(1, 1, 1);
    p.m_OrbitSpeedMultiplier = SVector3(1, 1, 1);
    velocity = rotation * velocity;

    // Runs after the rotation because d is measured in the rotated frame. At speed 5 and a
    // position along +x from the anchor, mode 1 gives -5 on x and mode 2 gives +5. A particle
    // exactly at the anchor has no direction, so both leave it still.
    if (m_VelocityMode >= 1 && m_VelocityMode <= 4) {
        const SVector3 d = SUnitOrZero(local ? position : position - anchor);
        switch (m_VelocityMode) {
        case 1: velocity = d * -velocity.Length(); break;
        case 2: velocity = d * velocity.Length(); break;
        case 3: velocity += d * m_RadialSpeed.Pick(); break;
        case 4: velocity = SUnitOrZero(velocity) * m_RadialSpeed.Pick(); break;
        }
    }
    if (!local && m_InheritOwnerVelocity)
        velocity += PerAxis(owner->GetEffectVelocity(), m_InheritScale.GetRand());
    if (m_InheritEmitter >= 0 && m_InheritEmitter < owner->GetEmitterCount()) {
        SParticleEmitter* e = owner->GetEmitter(m_InheritEmitter);
        if (e && e->m_nHighWater >= 1 && !e->m_Particles.empty()) {
            // Successive spawns step through the source's slots: counter 7 with a high-water mark
            // of 3 reads slot 1.
            const size_t j = static_cast<size_t>(m_nSpawnCounter % e->m_nHighWater);
            if (j < e->m_Particles.size())
                velocity += PerAxis(e->m_Particles[j].m_Velocity, m_InheritScale.GetRand());
        }
    }
    const float speed = velocity.Length();
    p.m_Position += velocity * t;
    p.m_Direction = speed < 1e-8f ? SVector3(0, 0, 0) : velocity * (1.0f / speed);
    p.m_Velocity = velocity;

    if (m_StretchX || m_StretchY || m_StretchZ) {
        // The speed is capped before it multiplies the size: speed 30, limit 20 and factor 0.1
        // double it, while a particle at rest gets size zero on the stretched axes.
        const float s = speed < m_StretchSpeedLimit ? speed : m_StretchSpeedLimit;
        if (m_StretchX) p.m_Size.x *= s * m_StretchFactor.x;
        if (m_StretchY) p.m_Size.y *= s * m_StretchFactor.y;
        if (m_StretchZ) p.m_Size.z *= s * m_StretchFactor.z;
    }
    // Stored as a reciprocal, so a pick of 4 becomes 0.25; zero stays zero instead of dividing.
    if (p.m_RateFactor != 0.0f)
        p.m_RateFactor = 1.0f / p.m_RateFactor;

    // Carries on from the angle the slot's last particle reached: an initial 30 plus a turned 45
    // gives 75. m_Rotation must therefore not be cleared before this point.
    if (m_KeepRotation && p.m_UsedBefore) {
        p.m_InitialRotation += p.m_Rotation;
    } else {
        const SVector3 r = m_InitialRotation.GetRand();
        if (!m_InitialRotationInWorld) {
            p.m_InitialRotation = r;
        } else {
            const SQuaternion q = rotation * SEulerTurnYXZ(r);
            // Combines the owner's turn with the drawn one and reads the angles back in radians.
            // Rounding can push s just past 1, where asin would return NaN, hence the clamp.
            const float s = 2.0f * (q.w * q.x - q.y * q.z);
            const float x = s <= -1.0f ? -1.5707964f : (s >= 1.0f ? 1.5707964f : std::asin(s));
            const float y = std::atan2(q.x * q.z + q.w * q.y, 0.5f - q.x * q.x - q.y * q.y);
            const float z = std::atan2(q.x * q.y + q.w * q.z, 0.5f - q.x * q.x - q.z * q.z);
            p.m_InitialRotation = SVector3(x, y, z);
        }
    }
    p.m_UsedBefore = 1;

    p.m_SpinSpeed = m_SpinSpeed.GetRand();
    if (m_RandomSpinDirection) {
        if (SEffectRandUnit() < m_SpinFlipChance.x) p.m_SpinSpeed.x = -p.m_SpinSpeed.x;
        if (SEffectRandUnit() < m_SpinFlipChance.y) p.m_SpinSpeed.y = -p.m_SpinSpeed.y;
        if (SEffectRandUnit() < m_SpinFlipChance.z) p.m_SpinSpeed.z = -p.m_SpinSpeed.z;
    }
    // A last frame of 0 selects from the whole atlas: 4 by 4 cells and a draw of 0.5 give frame 8.
    // Otherwise first 4, last 8 and the same draw give 6.
    if (!m_RandomStartFrame)
        p.m_AtlasFrame = -1;
    else if (m_LastFrame == 0)
        p.m_AtlasFrame = STruncToInt(SEffectRandUnit() * static_cast<float>(m_AtlasColumns) *
                                     static_cast<float>(m_AtlasRows));
    else
        p.m_AtlasFrame = STruncToInt(static_cast<float>(m_FirstFrame) +
                                     SEffectRandUnit() * (static_cast<float>(m_LastFrame) - static_cast<float>(m_FirstFrame)));
    p.m_Rotation = SVector3(0, 0, 0);

    // Born more than one life ago: start again with the remainder. Once only, so that a start age
    // that still exceeds the life cannot recurse without end; such a particle dies at the update.
    if (p.m_Life != 0.0f && p.m_Life < p.m_Age && !m_bInRespawn) {
        // Life 2 and age 5 respawn with t = 1. The nested call draws a new life and start age,
        // which could meet the same condition again; the flag stops it there.
        m_bInRespawn = 1;
        SpawnParticle(slot, std::fmod(p.m_Age, p.m_Life), 0, 0, SVector3(0, 0, 0));
        m_bInRespawn = 0;
    }

    if (!m_Sounds.empty())
        PlaySpawnSound(slot, anchor);
    if (!m_Scripts.empty()) {
        if (SGraphic* graphic = SGraphic::Instance())
            for (const SShellScript& line : m_Scripts)
                graphic->ExecScript(line.m_Line.c_str());
    }
    // Reached only by a completed spawn; the early returns above leave m_bFinished as it was.
    m_bFinished = 0;
}
