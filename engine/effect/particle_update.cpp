// The per-frame update of an emitter: emission, integration, death and respawn, the curves over
// life, sticking, camera shakes, the owner's bounds, the finished flag and the alpha-test cycle.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/fast_math.h"
#include "engine/effect/effect.h"
#include "engine/effect/effect_random.h"
#include "engine/effect/particle_emitter.h"
#include "engine/core/frustum.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/scene_services.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/special_material.h"

namespace {

// Builds the quaternion of a turn about one axis from the sine and cosine of half its angle, with
// w as the last component. Axis 0 is x, 1 is y and anything else is z.
SQuaternion AxisTurn(float halfSin, float halfCos, int axis)
{
    SQuaternion q(0, 0, 0, halfCos);
    (axis == 0 ? q.x : axis == 1 ? q.y : q.z) = halfSin;
    return q;
}

// The search starts at 1, the value the size curve gives its implicit first key, so the result is
// at least 1: keys of 0.2 and 0.5 give 1, keys of 0.5 and 2.5 give 2.5.
float LargestKey(const std::vector<SVector3Scale>& keys, int axis)
{
    float m = 1.0f;
    for (const SVector3Scale& k : keys)
        if (k.Values()[axis] > m)
            m = k.Values()[axis];
    return m;
}

}  // namespace

// Sends one shake to the scene's camera, scaled by the owner and, if asked for, by distance. It
// gives up quietly when the services or the camera are missing, when an own-only shake finds the
// focus on another node, or when the camera is out of range.
void SParticleEmitter::ShakeCamera(SEffect* owner)
{
    ISceneServices* services = SGetSceneServices();
    if (services == nullptr)
        return;
    if (m_ShakeOwnOnly && services->GetFocusNodeID() != owner->GetID())
        return;
    SCamera* camera = services->GetCamera();
    if (camera == nullptr)
        return;
    const float s = owner->GetShakeScale();
    float post[3] = {0.0f, 0.0f, 0.0f};
    SOctreeSceneManager* scene = owner->GetScene();
    // The post values stay zero unless asked for. An effect with a hit node also needs that node
    // to be found in the scene; -1 stands for no hit node.
    if (m_ShakeUsePost && scene && (owner->m_nHitNodeID == -1 || scene->FindSceneNode(owner->m_nHitNodeID))) {
        post[0] = m_ShakePost2;
        post[1] = m_ShakePost1;
        post[2] = m_ShakePost3;
    }
    float g = s;
    if (m_ShakeByDistance) {
        const float d = (camera->GetPosition(0) - owner->GetPosition()).Length();
        // The negated less-than also leaves on a zero range or a NaN distance, which keeps the
        // division below away from zero.
        if (!(d < m_ShakeRange))
            return;
        // Full strength at the effect itself; at half the range k is 6 and the shake falls to s /
        // 36, and near the limit it approaches s / 121.
        const float k = 1.0f + 10.0f * d / m_ShakeRange;
        g = s / (k * k);
    }
    // Distance weakens the two values multiplied by g; the last argument carries the owner's scale
    // without the falloff.
    camera->Shake(m_ShakeTime, m_ShakeD, m_ShakeC * g, m_ShakeB * g, m_ShakeValue, m_ShakeA,
                  static_cast<int32_t>(m_ShakeKind), static_cast<int32_t>(m_ShakeMode), post[0], post[1], post[2],
                  s * m_ShakeStrength);
}

// Tests the particle's last move against the scene and answers a hit with a bounce, a respawn or
// death. False means the particle died here with its alive flag cleared, so Update must correct
// its counts; a respawn into the same slot returns true.
bool SParticleEmitter::CollideParticle(SParticle& p, int32_t slot, float dt, SGraphic* graphic)
{
    const SVector3 m = p.m_Position - p.m_PrevPosition;
    const SVector3 unit = SUnitOrZero(m);
    // A particle that stood still crosses nothing.
    if (unit.SquaredLength() == 0.0f)
        return true;
    const SVector3 reach = m_CollisionExtentCopy * p.m_Size;
    // The probe runs past the particle's centre by the length of its scaled extent, so a large
    // particle hits before its centre reaches the surface.
    const SVector3 probe = p.m_Position + unit * reach.Length();
    SVector3 hit;
    if (!graphic->LineCheck(p.m_PrevPosition, probe, &hit))
        return true;
    // n points back along the move and is not the normal of the surface, so the bounce below turns
    // the particle back along its path.
    const SVector3 n = -unit;
    // Stopping 0.01 short of the hit lets the next check start in front of the surface instead of
    // on it.
    const SVector3 at = hit - unit * 0.01f;
    SEffect* owner = m_pOwner;
    // The effect offers the hit once its emitters are through the frame: an action may restart them.
    ++m_nPendingHits;
    if (m_HitSpawnEmitter >= 0 && owner && m_HitSpawnEmitter < owner->GetEmitterCount()) {
        SParticleEmitter* e = owner->GetEmitter(m_HitSpawnEmitter);
        if (e && e->m_bStarted && e->m_pOwner && dt != 0.0f && m_HitSpawnCount > 0 && e->m_nCapacity > 0) {
            for (int32_t k = 0; k < m_HitSpawnCount; ++k) {
                // The slot is noted before SpawnNext, which may move the cursor; the push below
                // needs the slot that was filled.
                const int32_t made = e->m_nNextSlot;
                e->SpawnNext(dt, 0, 3, at);
                if (m_HitSpawnPush && made < static_cast<int32_t>(e->m_Particles.size()))
                    e->m_Particles[static_cast<size_t>(made)].m_Velocity += n * m_HitSpawnSpeed.GetRand();
            }
        }
    }
    // The limit is drawn afresh at each hit and cut to a whole number, and the present hit counts:
    // a draw of 3.7 gives 3, which a particle with 2 earlier bounces reaches now.
    if (m_LimitBounces && static_cast<int32_t>(m_BounceCount.Pick()) <= p.m_BounceCount + 1) {
        if (!m_Respawn) {
            p.m_Flags &= ~uint32_t(SParticle::FLAG_ALIVE);
            return false;
        }
        SpawnParticle(slot, dt * 0.5f, 0, 0, SVector3(0, 0, 0));
        return true;
    }
    // Update has already added a full step of acceleration; half of it is taken back so that the
    // bounce works on the mid-step velocity.
    const SVector3 v = p.m_Velocity - m_Acceleration * (dt * 0.5f);
    // Flips the part of v that lies along n, then scales the result. For v = (0, -10, 0) and n =
    // (0, 1, 0) the dot product is -10, the flip gives (0, 10, 0), and a restitution of 0.5 leaves
    // (0, 5, 0).
    p.m_Velocity = (v - n * (2.0f * v.Dot(n))) * m_Restitution.GetRand();
    if (m_ScaleSpinOnBounce)
        p.m_SpinSpeed = p.m_SpinSpeed * m_BounceSpinScale.GetRand();
    p.m_Position = at;
    const SVector3 d = p.m_Position - p.m_PrevPosition;
    // The test is on the squared length, so a move up to about 0.32 units keeps the old direction.
    if (d.SquaredLength() > 0.1f)
        p.m_Direction = SUnitOrZero(d);
    p.m_PrevPosition = p.m_Position;
    ++p.m_BounceCount;
    return true;
}

// Runs one frame in a fixed order: emission, an ageing pass, the main pass over the used slots,
// then the extent, the finished flag, the owner's box and the alpha-test cycle. Spawning comes
// first so that new particles are coloured, sized and bounded in the same frame.
void SParticleEmitter::Update(float dt)
{
    SEffect* owner = m_pOwner;
    if (m_bHidden || owner == nullptr)
        return;
    if (m_Material && m_Material->IsKindOf(&ZNV_RUNTIME_CLASS(SNoiseParticelMaterial))) {
        const SNoiseParticelMaterial* noise = static_cast<const SNoiseParticelMaterial*>(m_Material);
        // The noise clock runs ahead of the delay test, so the noise keeps moving while the
        // emitter still waits to start.
        m_fNoiseClock += dt;
        if (m_fNoiseClock >= 10.0f)
            m_fNoiseClock -= 10.0f;
        const float c = m_fNoiseClock;
        // Noise speeds and accelerations: the material's first four noise values.
        m_afNoiseOffset[0] = noise->m_afNoise[0] * c + 0.5f * noise->m_afNoise[2] * c * c;
        m_afNoiseOffset[1] = noise->m_afNoise[1] * c + 0.5f * noise->m_afNoise[3] * c * c;
    }
    if (m_fDelayLeft > 0.0f)
        return;

    SBox frame;  // empty until a live particle grows it
    if (m_nSlotCount == 0) {
        // Without slots there is nothing to measure, so the owner gets a fixed box 100 units wide.
        owner->MergeLocalBox(SBox(SVector3(-50, -50, -50), SVector3(50, 50, 50)));
        return;
    }
    owner->GrowLocalBox(m_Position);

    const int32_t count = owner->GetEmitterCount();
    // Indices past the end fall back to the last emitter: with three emitters, 7 becomes 2.
    // Negative values mean no emitter and stay as they are.
    if (m_FollowEmitter >= 0 && m_FollowEmitter > count - 1) m_FollowEmitter = count - 1;
    if (m_InheritEmitter >= 0 && m_InheritEmitter > count - 1) m_InheritEmitter = count - 1;
    if (m_HitSpawnEmitter >= 0 && m_HitSpawnEmitter > count - 1) m_HitSpawnEmitter = count - 1;

    const bool local = m_LocalSpace != 0;
    // R turns the drag and the orbit into the owner's frame. It stays the identity when the
    // particles are local or take their placing from elsewhere.
    SQuaternion R = owner->GetRotation();
    if (local || m_IgnoreOwnerTransform || m_FollowEmitter != -1 || m_InheritEmitter != -1)
        R = SQuaternion(0, 0, 0, 1);
    const SVector3 anchor = m_IgnoreOwnerPosition ? SVector3(0, 0, 0) : owner->GetPosition();

    float rate = 0.0f;
    // Dividing the capacity by the mean life keeps the pool about full: 100 slots and lives from 1
    // to 3 give 50 a second. The rate stops once the high-water mark reaches the capacity.
    if (m_nHighWater < m_nCapacity)
        rate = m_RateFromLife ? static_cast<float>(m_nCapacity) / ((m_Life.first + m_Life.second) / 2.0f) : m_Rate;
    if (m_nPendingBurst != 0)
        rate += static_cast<float>(m_nPendingBurst);
    // This overrides the pending burst too. The final rate is read again for the finished flag, so
    // later changes to it would alter when the emitter ends.
    if (m_bNoRateEmission)
        rate = 0.0f;
    if (rate > 0.0f && !m_bNoSpawn)
        m_fRateCarry = EmitByRate(m_fRateCarry, rate, dt);

    // On the first frame the last position is set to the present one, so that delta is zero and
    // nothing is smeared in from an old place.
    if (m_bFirstFrame) {
        m_LastOwnerPosition = anchor;
        m_bFirstFrame = 0;
    }
    // delta points from the new position back to the old one; adding a share of it places a
    // particle on the path between them.
    const SVector3 delta = m_LastOwnerPosition - anchor;
    const bool moved = delta.Length() > 1.0f && !m_NoSpawnInterpolation;
    m_LastOwnerPosition = anchor;

    if (!m_bNoSpawn) {
        if (m_nPendingEmit >= 0) {
            const int32_t n = m_nPendingEmit < m_nCapacity ? m_nPendingEmit : m_nCapacity;
            for (int32_t k = 1; k <= n; ++k) {
                const int32_t slot = m_nNextSlot;
                SpawnNext(0.0f, 0, 0, SVector3(0, 0, 0));
                // Spreads the burst along the owner's path: for n = 4 the shares of delta are
                // 0.75, 0.5, 0.25 and 0, so the last particle sits at the new position.
                if (moved && !local && slot < static_cast<int32_t>(m_Particles.size()))
                    m_Particles[slot].m_Position += delta * (1.0f - static_cast<float>(k) / n);
            }
        }
        m_nPendingEmit = 0;
    }

    // Taken after the spawns, so that slots filled for the first time this frame are visited as
    // well.
    const int32_t n = m_nHighWater < m_nCapacity ? m_nHighWater : m_nCapacity;
    float youngestDeath = std::numeric_limits<float>::infinity();
    // Used as the divisor for stretch by movement, where a zero dt would otherwise divide by zero.
    const float clampedDt = SClampF(dt, 0.001f, 0.15f);
    int32_t dead = 0;
    float largestSpeed = 1.0f;
    bool grew = false;
    SGraphic* graphic = SGraphic::Instance();

    if (!(static_cast<int32_t>(m_Particles.size()) < n || n < 1)) {
        if (m_UseDrag) {
            // The draws read a working copy, so the configured range survives being turned by R.
            // Turning may swap the bounds, which a value pair allows.
            m_DragInUse = m_Drag;
            if (m_DragInEmitterFrame) {
                const SVector3 s(m_Drag.x.Min(), m_Drag.y.Min(), m_Drag.z.Min());
                const SVector3 l(m_Drag.x.Max(), m_Drag.y.Max(), m_Drag.z.Max());
                const SVector3 rs = R * s, rl = R * l;
                m_DragInUse = SRangeVector(SValuePair(rs.x, rl.x), SValuePair(rs.y, rl.y), SValuePair(rs.z, rl.z));
            }
        }
        // This pass ages the particles and counts the expired ones ahead of the main pass, because
        // the spacing of respawns along the owner's path needs the total first.
        int32_t expired = 0;
        for (int32_t i = 0; i < n; ++i) {
            SParticle& p = m_Particles[static_cast<size_t>(i)];
            if (p.m_Flags & SParticle::FLAG_ALIVE) {
                // A particle the rate gave this frame was born with the part of the frame since it
                // was due: a whole frame more would age it twice (slow frames kill it unseen).
                if (!(p.m_Flags & SParticle::FLAG_RATE_SPAWNED))
                    p.m_Age += dt;
                if (m_Respawn && p.m_Life < p.m_Age)
                    ++expired;
            }
        }
        int32_t respawned = 0;
        uint32_t live = 0;
        for (int32_t i = 0; i < n; ++i) {
            SParticle& p = m_Particles[static_cast<size_t>(i)];
            if (!(p.m_Flags & SParticle::FLAG_ALIVE)) {
                ++dead;
                continue;
            }
            ++live;
            bool movable = true;
            if (p.m_Flags & SParticle::FLAG_RATE_SPAWNED) {
                p.m_Flags &= ~uint32_t(SParticle::FLAG_RATE_SPAWNED);
                // A particle born by rate this frame skips motion and collision once, but still
                // gets its size, colour and bounds below.
                movable = false;
            }
            if (p.m_Age <= p.m_Life && movable) {
                p.m_Velocity += m_Acceleration * dt;
                // This is the previous frame's move, so it must be read before m_PrevPosition is
                // overwritten; CollideParticle later relies on the new value as the start of its
                // segment.
                const SVector3 d = p.m_Position - p.m_PrevPosition;
                p.m_PrevPosition = p.m_Position;
                if (d.SquaredLength() > 0.1f)
                    p.m_Direction = SUnitOrZero(d);
                p.m_Position += (p.m_Velocity * p.m_VelocityMultiplier) * dt;
                if (m_UseJitter)
                    p.m_Position += m_Jitter.GetRand() * dt;
                if (m_UseRevolution) {
                    float s[3], c[3];
                    // A quaternion takes half the angle, hence the 0.5: a turn of 0.2 in this step
                    // passes 0.1.
                    for (int a = 0; a < 3; ++a)
                        SFastSinCos(&s[a], &c[a], p.m_OrbitSpeed[a] * p.m_OrbitSpeedMultiplier[a] * dt * 0.5f);
                    SQuaternion q = AxisTurn(s[1], c[1], 1) * AxisTurn(s[0], c[0], 0) * AxisTurn(s[2], c[2], 2);
                    // Wrapping q between R and its inverse makes the orbit turn about the owner's
                    // axes instead of the world's.
                    if (m_RevolutionInEmitterFrame)
                        q = R * q * R.Inverse();
                    const SVector3 rel = q * (p.m_Position - p.m_OrbitPivot);
                    const float step = m_RevolutionRadialSpeed * dt *
                                       (m_UseRevolutionRadiusCurve ? p.m_OrbitRadialMultiplier : 1.0f);
                    SVector3 move = SUnitOrZero(rel) * step;
                    // A pull that would carry the particle past its pivot stops it there.
                    if (m_RevolutionRadialSpeed < 0.0f && rel.Dot(rel + move) < 0.0f)
                        move = -rel;
                    p.m_Position = p.m_OrbitPivot + rel + move;
                }
            }
            if (p.m_Age > p.m_Life) {
                if (!m_Respawn) {
                    // Keeps the smallest overshoot, which belongs to the particle that died last;
                    // it feeds m_fEmptyFor at the end.
                    youngestDeath = std::min(youngestDeath, p.m_Age - p.m_Life);
                    p.m_Flags &= ~uint32_t(SParticle::FLAG_ALIVE);
                    ++dead;
                    --live;
                    continue;
                }
                const float startAge = m_StartAge.Pick();
                // The time lived past death carries into the next life, so looping emitters keep
                // their rhythm at uneven frame rates: life 2, age 2.5 and start age 0.3 give 0.8.
                // A zero life skips the fmod.
                const float t = p.m_Life != 0.0f ? std::fmod(p.m_Age - p.m_Life + startAge, p.m_Life) : 0.0f;
                SpawnParticle(i, t, 0, 0, SVector3(0, 0, 0));
                if (moved && !local && expired > 0)
                    p.m_Position += delta * (1.0f - static_cast<float>(respawned + 1) / expired);
                ++respawned;
            }

            if (movable && !local && m_Collide && graphic && !CollideParticle(p, i, dt, graphic)) {
                ++dead;
                --live;
                continue;
            }

            float color[4] = {1, 1, 1, 1};
            const float f = p.m_Life != 0.0f ? SClampF(p.m_Age / p.m_Life, 0.0f, 1.0f) : 0.0f;

            // True when the life fraction passed m_ShakeAt during this step. With a life of 2 and
            // dt of 0.1 a step covers 0.05, so a mark of 0.5 fires while f lies between 0.5 and
            // 0.55.
            if (m_UseShake && p.m_Life != 0.0f && f - dt / p.m_Life <= m_ShakeAt && m_ShakeAt <= f) {
                if (m_ShakeTarget == 1 && graphic) {
                    if (SSceneNode* node = graphic->FindSceneNode(owner->m_nHitNodeID))
                        node->StartShake(m_ShakeTime, m_ShakeD, m_ShakeB);
                }
                if (m_ShakeTarget == 0)
                    ShakeCamera(owner);
            }

            SVector3 factor(1, 1, 1);
            // Shrinking takes precedence over the size curve: at age 1 the size is a half, at age
            // 3 a quarter.
            if (m_ShrinkWithAge) {
                const float s = 1.0f / (p.m_Age + 1.0f);
                factor = SVector3(s, s, s);
            } else if (m_UseSizeCurve) {
                float v[3];
                if (SEvalCurve(m_SizeCurve, m_SizeCurveByAge ? p.m_Age : f, m_SizeCurveRepeat, m_SizeSpline != 0, 1.0f,
                               v, m_SizeCurveEase))
                    factor = SVector3(v[0], v[1], v[2]);
            }
            // The size is rebuilt from m_BaseSize each frame, so the curve and stretch factors do
            // not pile up.
            p.m_Size = p.m_BaseSize * factor;
            if (m_UseVelocityCurve && p.m_Life != 0.0f) {
                float v[3];
                if (SEvalCurve(m_VelocityCurve, f, m_VelocityCurveRepeat, m_VelocitySpline != 0, 1.0f, v))
                    p.m_VelocityMultiplier = SVector3(v[0], v[1], v[2]);
            }
            if (m_StretchX || m_StretchY || m_StretchZ) {
                const float speed = m_StretchByMovement ? (p.m_Position - p.m_PrevPosition).Length() / clampedDt
                                                        : (p.m_Velocity * p.m_VelocityMultiplier).Length();
                if (speed > largestSpeed)
                    largestSpeed = speed;
                if (m_StretchX) p.m_Size.x *= speed * m_StretchFactor.x;
                if (m_StretchY) p.m_Size.y *= speed * m_StretchFactor.y;
                if (m_StretchZ) p.m_Size.z *= speed * m_StretchFactor.z;
            }
            // A maximum of zero switches off both limits, the minimum included. The clamp follows
            // the stretch so that fast particles are held as well.
            if (m_MaxSize != 0.0f) {
                p.m_Size.x = SClampF(p.m_Size.x, m_MinSize, m_MaxSize);
                p.m_Size.y = SClampF(p.m_Size.y, m_MinSize, m_MaxSize);
                p.m_Size.z = SClampF(p.m_Size.z, m_MinSize, m_MaxSize);
            }
            // The orbit was already applied above, so this multiplier and the radial one below
            // take effect in the next frame.
            if (m_UseRevolutionSpeedCurve && p.m_Life != 0.0f) {
                float v[3];
                if (SEvalCurve(m_RevolutionSpeedCurve, f, m_RevolutionSpeedCurveRepeat, false, 1.0f, v))
                    p.m_OrbitSpeedMultiplier = SVector3(v[0], v[1], v[2]);
            }
            if (m_UseRevolutionRadiusCurve && m_UseRevolution && p.m_Life != 0.0f) {
                float v[1];
                if (SEvalCurve(m_RevolutionRadiusCurve, f, m_RevolutionRadiusCurveRepeat, false, 1.0f, v))
                    p.m_OrbitRadialMultiplier = v[0];
            }

            m_nBlendMode = m_Material ? m_Material->m_nBlendMode : 2;
            if (m_UseColorCurve && p.m_Life != 0.0f && !m_ColorCurve.empty()) {
                float v[4];
                if (SEvalCurve(m_ColorCurve, f, m_ColorCurveRepeat, m_ColorSpline != 0, 1.0f, v)) {
                    color[0] = v[0];
                    color[1] = v[1];
                    color[2] = v[2];
                    // Curve alpha counts just for the blend modes tested here and is 1 otherwise;
                    // the spline form accepts it in mode 2 alone.
                    if (!m_ColorSpline)
                        color[3] = (m_nBlendMode == 0 || m_nBlendMode == 2 || m_Distortion) ? v[3] : 1.0f;
                    else
                        color[3] = m_nBlendMode == 2 ? v[3] : 1.0f;
                }
            }
            color[0] *= p.m_Tint.x;
            color[1] *= p.m_Tint.y;
            color[2] *= p.m_Tint.z;

            const bool fadeOut = m_UseFadeOut && p.m_Age > m_FadeOutStart;
            const bool fading = (fadeOut && p.m_Life != m_FadeOutStart) ||
                                (m_UseFadeIn && p.m_Age < m_FadeInTime && m_FadeInTime != 0.0f);
            if (fading) {
                // Fade-out wins when both fades apply. k grows from 0 to 1 towards death, or falls
                // from 1 to 0 after birth: a fade-in time of 1 at age 0.25 gives 0.75.
                const float k = fadeOut ? (p.m_Age - m_FadeOutStart) / (p.m_Life - m_FadeOutStart)
                                        : (m_FadeInTime - p.m_Age) / m_FadeInTime;
                const float* amount = fadeOut ? m_FadeOutAmount : m_FadeInAmount;
                if (m_nBlendMode == 1) {
                    // In this mode the fade replaces the curve and tint colours with mid grey and
                    // works through alpha.
                    color[0] = color[1] = color[2] = 0.5f;
                    color[3] = 1.0f - k * amount[3];
                } else if (m_nBlendMode == 0 || m_nBlendMode == 2) {
                    color[3] = SClampF(color[3] - k * amount[3], 0.0f, 1.0f);
                } else {
                    if (!m_Distortion)
                        for (int c = 0; c < 3; ++c)
                            color[c] = SClampF(color[c] - k * amount[c], 0.0f, 1.0f);
                    color[3] = SClampF(color[3] - k * amount[3], 0.0f, 1.0f);
                }
            }
            if (m_Opacity < 1.0f && m_nBlendMode != 0) {
                if (m_nBlendMode == 1 || m_nBlendMode == 2) {
                    color[3] *= m_Opacity;
                } else {
                    color[0] *= m_Opacity;
                    color[1] *= m_Opacity;
                    color[2] *= m_Opacity;
                }
            }
            for (int c = 0; c < 4; ++c)
                p.m_Color[c] = color[c];

            frame.Merge(p.m_Position);
            grew = true;

            if (m_UseDrag) {
                for (int a = 0; a < 3; ++a) {
                    float& v = p.m_Velocity[a];
                    v = SClampF(v, -m_MaxSpeed[a], m_MaxSpeed[a]);
                }
                // The clamp lets strong drag stop a particle but not reverse it: a drag of 3 at dt
                // 0.1 keeps 0.7 of the velocity, a drag of 20 gives -1 and so 0.
                for (int a = 0; a < 3; ++a)
                    p.m_Velocity[a] *= SClampF(1.0f - m_DragInUse[a].Pick() * dt, 0.0f, 1.0f);
            }
            if (m_UseRotation) {
                if (!m_UseSpinCurve) {
                    // Without a curve the rotation follows directly from the age; with one the
                    // speed varies, so the turn has to be summed step by step.
                    p.m_Rotation = p.m_SpinSpeed * p.m_Age;
                } else if (p.m_Life != 0.0f) {
                    float v[3];
                    if (SEvalCurve(m_SpinCurve, f, m_SpinCurveRepeat, false, 1.0f, v))
                        p.m_Rotation += p.m_SpinSpeed * SVector3(v[0], v[1], v[2]) * dt;
                }
            }
            if (m_FollowEmitter != -1 && m_StickToFollowed) {
                SParticleEmitter* fe = owner->GetEmitter(m_FollowEmitter);
                if (fe == nullptr || fe->m_nCapacity == 0 || m_nCapacity == 0) {
                    p.m_Flags &= ~uint32_t(SParticle::FLAG_ALIVE);
                    ++dead;
                    --live;
                    continue;
                }
                // By ratio, slot 25 of 40 follows slot 250 / 40 = 6 of 10; the 64-bit product
                // cannot overflow. Otherwise the slots pair by index and the modulo wraps them, 12
                // becoming 2.
                int32_t j = m_FollowByRatio ? static_cast<int32_t>((int64_t(fe->m_nCapacity) * i) / m_nCapacity) : i;
                j %= fe->m_nCapacity;
                if (j < static_cast<int32_t>(fe->m_Particles.size()) &&
                    (fe->m_Particles[static_cast<size_t>(j)].m_Flags & SParticle::FLAG_ALIVE)) {
                    const SVector3 src = fe->m_Particles[static_cast<size_t>(j)].m_Position + m_Offset;
                    // 0 sticks on x, y and z; 1, 2 and 3 on x, y or z alone; 4 on x and y, 5 on y
                    // and z, 6 on x and z.
                    const uint32_t axes = m_StickAxes;
                    const bool cx = axes == 0 || axes == 1 || axes == 4 || axes == 6;
                    const bool cy = axes == 0 || axes == 2 || axes == 4 || axes == 5;
                    const bool cz = axes == 0 || axes == 3 || axes == 5 || axes == 6;
                    if (cx) p.m_Position.x = src.x;
                    if (cy) p.m_Position.y = src.y;
                    if (cz) p.m_Position.z = src.z;
                }
            }
            Breathe(dt, i);
        }
        if (graphic)
            graphic->AddParticleCount(live);
    }

    SVector3 size(1, 1, 1);
    if (m_UseSizeCurve && !m_ShrinkWithAge)
        size = SVector3(LargestKey(m_SizeCurve, 0), LargestKey(m_SizeCurve, 1), LargestKey(m_SizeCurve, 2));
    float s = 1.0f;
    if (m_StretchX || m_StretchY || m_StretchZ) {
        s = 0.0f;
        if (m_StretchX && m_StretchFactor.x > s) s = m_StretchFactor.x;
        if (m_StretchY && m_StretchFactor.y > s) s = m_StretchFactor.y;
        if (m_StretchZ && m_StretchFactor.z > s) s = m_StretchFactor.z;
    }
    // A size multiplier for the frame: a largest key of 2, a speed of 40 and a stretch factor of
    // 0.5 give 40. Without stretch both speed and factor stay 1.
    m_LargestExtent = size * (largestSpeed * s);

    const uint32_t wasFinished = m_bFinished;
    // Finished needs the used slots dead, no rate left and no respawn. An emitter that has not
    // spawned yet has 0 dead and a mark of 0, so it also passes once its rate is zero.
    m_bFinished = ((dead >= m_nCapacity || dead == m_nHighWater) && rate == 0.0f && !m_Respawn) ? 1 : 0;
    // The last particle died inside this step, at most dt ago (more only by rounding).
    const bool diedNow = m_bFinished && !wasFinished && youngestDeath < std::numeric_limits<float>::infinity();
    // Set for the one frame in which the emitter becomes finished, as the time since its last
    // particle died; -1 in other frames.
    m_fEmptyFor = diedNow ? SClampF(youngestDeath, 0.0f, dt) : -1.0f;

    if (local) {
        if (!grew)
            frame.Merge(SBox(SVector3(-50, -50, -50), SVector3(50, 50, 50)));
        owner->MergeLocalBox(frame);
    } else if (frame.IsFinite()) {
        // World-space particles are brought into the owner's space before merging, because the
        // owner's box is a local one.
        frame.TransByMatrix(owner->GetInverseWorldMatrix());
        owner->MergeLocalBox(frame);
    }

    if (m_UseAlphaTestCurve) {
        m_fCycleTime += dt;
        // One cycle serves the whole emitter: lives up to 3 and start delays up to 1 give a period
        // of 4, so a cycle time of 5 wraps to 1 and reads the curve at 0.25.
        const float period = m_Life.Max() + m_StartDelay.Max();
        if (m_fCycleTime > period)
            m_fCycleTime -= period;
        float v[1];
        const float t = period != 0.0f ? SClampF(m_fCycleTime / period, 0.0f, 1.0f) : 0.0f;
        if (SEvalCurve(m_AlphaTestCurve, t, 0.0f, false, 0.0f, v))
            m_fAlphaTestRef = v[0];
    }
}
