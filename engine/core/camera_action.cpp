/*
 * Moves the camera, or a scene node, along a track of key points. BuildSegments samples the
 * stretch between two neighbours and stores it on the key point that ends it; BuildPath turns
 * durations into fractions of the whole track. Locate maps a fraction to such a segment, and
 * PositionAt and RotationAt read the pose there for playing, evaluating and moving nodes alike.
 * Play has to come before Update, which advances the time, applies the pose and subtracts what is
 * left of the blend from the earlier view. m_bPrepared tells whether the samples can be used.
 */
#include "engine/core/camera_action.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/frustum.h"
#include "engine/core/scene_services.h"
#include "engine/core/view_controller.h"

// The runtime class records: storing a marker writes its class name from them, and loading checks
// the objects it reads against them.
ZNV_IMPLEMENT_CLASS(SCameraSubKeyAction)
ZNV_IMPLEMENT_CLASS(SCameraKeyPoint)
ZNV_IMPLEMENT_CLASS(SCameraAction)

namespace {

// A NaN (a track of damaged durations) counts as 0: it later becomes a sample index.
float Clamp01(float f) { return f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f; }

// Without scene services the position passes through unchanged, as if both coordinate systems were
// the same.
SVector3 LogicToEngine(const SVector3& logic)
{
    ISceneServices* s = SGetSceneServices();
    return s ? s->LogicToEnginePos(logic) : logic;
}

SVector3 EngineToLogic(const SVector3& engine)
{
    ISceneServices* s = SGetSceneServices();
    return s ? s->EngineToLogicPosOrZero(engine) : engine;
}

// A float stored little-endian as its 32 bits.
void WriteVector(SArchive& archive, const SVector3& v) { archive << v.x << v.y << v.z; }

// Must read in the order in which WriteVector writes. Callers look for a failure with SArFailed,
// not at each value.
void ReadVector(SArchive& archive, SVector3& v)
{
    SArRead(archive, v.x);
    SArRead(archive, v.y);
    SArRead(archive, v.z);
}

}  // namespace

// ---- Shared angle helpers -----------------------------------------------------------------------

float SCameraMath::NormalizeAngle(float a)
{
    // Takes off all whole turns in one step, then lifts a negative rest by one turn: 7 pi becomes
    // pi, and -pi/2 becomes 3 pi/2.
    a -= SMath::TWO_PI * std::trunc(a / SMath::TWO_PI);
    if (a < 0.0f) a += SMath::TWO_PI;
    return a;
}

// Corrects by one turn at most, which is enough for the difference of two normalized angles. In
// degrees, 350 - 10 = 340 becomes -20, the short way round.
float SCameraMath::WrapDifference(float d)
{
    if (d > SMath::PI) return d - SMath::TWO_PI;
    if (d < -SMath::PI) return d + SMath::TWO_PI;
    return d;
}

// The quaternion is taken by value, so normalizing it leaves the caller's untouched.
void SCameraMath::AnglesOf(SQuaternion q, float* yaw, float* pitch, float* roll)
{
    q.Normalize();
    q.ToRotationYawPitchRoll(*yaw, *pitch, *roll);
}

SQuaternion SCameraMath::RotationFrom(float yaw, float pitch, float roll)
{
    SQuaternion q = SQuaternion::FromYawPitchRoll(yaw, pitch, roll, true);
    q.Normalize();
    return q;
}

// ---- Markers and key points ---------------------------------------------------------------------

void SCameraSubKeyAction::Serialize(SArchive& archive)
{
    // The base class's data comes first in both directions. The fields after it must keep the same
    // order in the two branches.
    SGraphicObject::Serialize(archive);
    if (archive.IsStoring()) {
        archive << m_fTimeOffset << m_fDuration;
        return;
    }
    SArRead(archive, m_fTimeOffset);
    SArRead(archive, m_fDuration);
}

// Gives the key point an extent of 200 units along each axis, since LineCheck tests against the
// node's box.
SCameraKeyPoint::SCameraKeyPoint()
{
    SetLocalBox(SBox(SVector3(-100, -100, -100), SVector3(100, 100, 100)));
}

// The key point holds one reference to each marker. Slots may be null, for instance after a marker
// could not be read.
SCameraKeyPoint::~SCameraKeyPoint()
{
    for (SCameraSubKeyAction* m : m_Markers)
        if (m) m->Release();
}

// The markers sit in the middle of the layout, between the handles and the curve settings, so a
// field added to one branch needs the same place in the other.
void SCameraKeyPoint::Serialize(SArchive& archive)
{
    SSceneNode::Serialize(archive);
    if (archive.IsStoring()) {
        archive << m_fSegmentDuration << m_nSettingA << m_nSettingB << m_fSettingC;
        WriteVector(archive, m_OutHandle);
        WriteVector(archive, m_InHandle);
        archive << uint32_t(m_Markers.size());
        for (SCameraSubKeyAction* m : m_Markers) {
            if (!m) {
                // An empty slot is stored as a lone 0, so the markers after it keep their slot
                // numbers when loaded.
                archive << 0u;
                continue;
            }
            archive << 1u << m->GetClass()->m_pszClassName << m->GetName();
            m->Serialize(archive);
        }
        archive << m_nCurved << m_nSampleCount << m_nRotationMode << m_nLinearRotation;
        return;
    }
    SArRead(archive, m_fSegmentDuration);
    SArRead(archive, m_nSettingA);
    SArRead(archive, m_nSettingB);
    SArRead(archive, m_fSettingC);
    ReadVector(archive, m_OutHandle);
    ReadVector(archive, m_InHandle);
    uint32_t count = 0;
    SArRead(archive, count);
    // Every slot takes at least its present word.
    if (count > SArLeft(archive) / 4) {
        // Refused before the slots are allocated, so a damaged count cannot ask for a huge array:
        // with 40 bytes left, at most 10 slots are accepted.
        SArFail("Camera Key Marker Count");
        return;
    }
    // The object may already hold markers from earlier use; their references have to go before the
    // slots are overwritten.
    for (SCameraSubKeyAction* m : m_Markers)
        if (m) m->Release();
    m_Markers.assign(count, nullptr);
    for (uint32_t i = 0; i < count && !SArFailed(); ++i) {
        SGraphicObject* object = nullptr;
        SReadEmbeddedObject(archive, &object);
        // An object of another class is released at once and its slot stays null, so the cast only
        // ever sees a marker or a class derived from it.
        if (object && object->IsKindOf(&ZNV_RUNTIME_CLASS(SCameraSubKeyAction)))
            m_Markers[i] = static_cast<SCameraSubKeyAction*>(object);
        else if (object)
            object->Release();
    }
    SArRead(archive, m_nCurved);
    SArRead(archive, m_nSampleCount);
    SArRead(archive, m_nRotationMode);
    SArRead(archive, m_nLinearRotation);
}

// Tests the stretch from start to end, not an endless ray, and reports the distance from start.
// With the box 50 units ahead, a line of 40 misses and one of 60 hits at 50.
int SCameraKeyPoint::LineCheck(const SVector3& start, const SVector3& end, uint32_t, SVector3* hitPoint,
                               float* distance)
{
    SVector3 d = end - start;
    const float length = d.Normalize();
    float entry = 0.0f;
    if (!SRayIntersectBox(SRay(start, d), GetBox(), &entry, nullptr) || entry > length) return 0;
    if (hitPoint) *hitPoint = start + d * entry;
    if (distance) *distance = entry;
    return 1;
}

// ---- Blend timer and Bezier ---------------------------------------------------------------------

void SCameraInterpolator::Start(float duration)
{
    m_bDone = 0;
    m_fDuration = duration;
    // A duration of zero or less is finished at once. This also keeps the division below away from
    // zero.
    if (duration <= 0.0f) {
        m_bDone = 1;
        return;
    }
    m_fProgress = 0.0f;
    m_fSpeed = 0.0f;
    // Chosen so that speeding up for half the duration and slowing down for the other half covers
    // a way of 1. For a duration of 2 the acceleration is 1, the top speed is 1 and each half
    // covers 0.5.
    m_fAcceleration = 1.0f / (duration * duration / 4.0f);
    m_fRemaining = duration;
}

void SCameraInterpolator::Work(float dt)
{
    if (m_bDone) return;
    m_fRemaining -= dt;
    // The remaining time is already reduced here, so a step that crosses the middle counts wholly
    // as slowing down.
    if (m_fRemaining >= m_fDuration / 2.0f)
        m_fSpeed += m_fAcceleration * dt;
    else
        m_fSpeed -= m_fAcceleration * dt;
    m_fProgress += m_fSpeed * dt;
    m_bDone = m_fRemaining < 0.0f ? 1 : 0;
}

// Appends to samples without clearing them and returns the length of the line through the samples,
// which comes out shorter than a true curve.
float SBezier::Calc(const SVector3 p[4], uint32_t count, std::vector<SVector3>& samples)
{
    // A count of 0 or 1 leaves no step to divide by, so the result is the start point alone, with
    // length 0.
    if (count <= 1) {
        samples.push_back(p[0]);
        return 0.0f;
    }
    // Forward differences of B(t) = a t^3 + b t^2 + c t + p0 with step h.
    const float h = 1.0f / float(count - 1);
    const SVector3 a = p[3] - p[0] + (p[1] - p[2]) * 3.0f;
    const SVector3 b = (p[0] - p[1] * 2.0f + p[2]) * 3.0f;
    const SVector3 c = (p[1] - p[0]) * 3.0f;
    SVector3 point = p[0];
    // The first, second and third differences at the start let each later sample be reached by
    // additions alone. With control values 0, 1, 2, 3 and a count of 4, a and b are 0, c is 3 and
    // h is 1/3, so d1 is 1 and the samples are 0, 1, 2, 3.
    SVector3 d1 = a * (h * h * h) + b * (h * h) + c * h;
    SVector3 d2 = a * (6.0f * h * h * h) + b * (2.0f * h * h);
    const SVector3 d3 = a * (6.0f * h * h * h);
    float length = 0.0f;
    samples.push_back(point);
    for (uint32_t i = 1; i < count; ++i) {
        SVector3 next = point + d1;
        // The last sample is the end point itself, whatever the rounding of the differences.
        if (i == count - 1) next = p[3];
        length += (next - point).Length();
        samples.push_back(next);
        point = next;
        // The order matters: d1 needs the second difference of the current step, before d2 itself
        // moves on.
        d1 += d2;
        d2 += d3;
    }
    return length;
}

// ---- The track ----------------------------------------------------------------------------------

SCameraAction::SCameraAction() = default;

SCameraAction::~SCameraAction()
{
    for (SCameraKeyPoint* k : m_KeyPoints)
        if (k) k->Release();
    // The list is moved aside first, so a RemoveBoundNode call made while a node is being detached
    // cannot change the list being walked. Bound nodes are not owned and so not released.
    std::vector<SSceneNode*> bound;
    bound.swap(m_BoundNodes);
    // A node that has since been given another track keeps it.
    for (SSceneNode* node : bound)
        if (node->GetCameraTrack() == this) node->SetCameraTrack(nullptr, 0.0f);
}

void SCameraAction::Serialize(SArchive& archive)
{
    SGraphicObject::Serialize(archive);
    if (archive.IsStoring()) {
        // The stored logic position is worked out anew from where the first key point stands now.
        // GetStartTransform relies on it after loading.
        SCameraKeyPoint* first = GetKeyPoint(0);
        m_FirstKeyLogicPos = first ? EngineToLogic(first->GetPosition()) : SVector3();
        WriteVector(archive, m_FirstKeyLogicPos);
        archive << uint32_t(m_KeyPoints.size());
        for (SCameraKeyPoint* k : m_KeyPoints)
            SWriteEmbeddedObject(archive, k);
        archive << m_nSettingD << m_nSettingE << m_nSettingF;
        return;
    }
    ReadVector(archive, m_FirstKeyLogicPos);
    uint32_t count = 0;
    SArRead(archive, count);
    // The same bound as for the markers: a slot takes at least four bytes, so a larger count
    // cannot be genuine.
    if (count > SArLeft(archive) / 4) {
        SArFail("Camera Key Point Count");
        return;
    }
    for (SCameraKeyPoint* k : m_KeyPoints)
        if (k) k->Release();
    // Slots start as null, so a read that fails part way leaves empty slots and no stray pointers.
    // The other methods therefore check each key point for null.
    m_KeyPoints.assign(count, nullptr);
    for (uint32_t i = 0; i < count && !SArFailed(); ++i) {
        SGraphicObject* object = nullptr;
        SReadEmbeddedObject(archive, &object);
        if (object && object->IsKindOf(&ZNV_RUNTIME_CLASS(SCameraKeyPoint))) {
            SCameraKeyPoint* k = static_cast<SCameraKeyPoint*>(object);
            k->m_pOwner = this;
            m_KeyPoints[i] = k;
        } else if (object) {
            object->Release();
        }
    }
    // The first key point's count is never sampled: segments end at key points 1..n-1.
    uint64_t samples = 0;
    // Added up in 64 bits so that large counts cannot wrap round and slip under the limit.
    for (size_t i = 1; i < m_KeyPoints.size(); ++i)
        if (m_KeyPoints[i]) samples += m_KeyPoints[i]->m_nSampleCount;
    // Checked at load, before BuildSegments would allocate a vector for each sample.
    if (samples > MAX_TRACK_SAMPLES) {
        SArFail("Camera Key Sample Count");
        // Nothing of the refused track can be prepared by mistake.
        for (SCameraKeyPoint* k : m_KeyPoints)
            if (k) k->Release();
        m_KeyPoints.clear();
        return;
    }
    const int version = archive.Version();
    // An older archive ends before some of these settings, and the members then keep the values
    // they had. Storing writes all three, in this order.
    if (version >= VERSION_SETTING_D) SArRead(archive, m_nSettingD);
    if (version >= VERSION_SETTING_E) SArRead(archive, m_nSettingE);
    if (version >= VERSION_SETTING_F) SArRead(archive, m_nSettingF);
}

// Until the camera is known, RotationAt returns a default rotation in every mode, and the updates
// leave the camera alone.
void SCameraAction::PostLoad()
{
    if (ISceneServices* s = SGetSceneServices()) m_pCamera = s->GetCamera();
}

// Counts the reserved capacity of the arrays and not just the part in use. Markers are not
// included.
uint32_t SCameraAction::GetMemBytes()
{
    uint32_t bytes = uint32_t(sizeof(*this) + m_KeyPoints.capacity() * sizeof(void*));
    for (SCameraKeyPoint* k : m_KeyPoints)
        if (k) bytes += uint32_t(sizeof(*k) + k->m_Samples.capacity() * sizeof(SVector3));
    return bytes;
}

// An index outside the track is pulled to its nearest end: -5 gives the first key point and 99 the
// last of ten. The result is null for an empty track or an empty slot.
SCameraKeyPoint* SCameraAction::GetKeyPoint(int32_t index) const
{
    if (m_KeyPoints.empty()) return nullptr;
    index = std::max(0, std::min(index, int32_t(m_KeyPoints.size()) - 1));
    return m_KeyPoints[size_t(index)];
}

// A null argument gives -1 even when the track has empty slots, so those are never taken for a
// match.
int32_t SCameraAction::IndexOfKeyPoint(const SCameraKeyPoint* keyPoint) const
{
    for (size_t i = 0; i < m_KeyPoints.size(); ++i)
        if (m_KeyPoints[i] == keyPoint && keyPoint) return int32_t(i);
    return -1;
}

// Null can mean the first key point, one that is not on this track, or an empty slot before it.
SCameraKeyPoint* SCameraAction::GetPrevKeyPoint(const SCameraKeyPoint* keyPoint) const
{
    int32_t i = IndexOfKeyPoint(keyPoint);
    return i > 0 ? m_KeyPoints[size_t(i - 1)] : nullptr;
}

SCameraKeyPoint* SCameraAction::GetNextKeyPoint(const SCameraKeyPoint* keyPoint) const
{
    int32_t i = IndexOfKeyPoint(keyPoint);
    return i >= 0 && size_t(i + 1) < m_KeyPoints.size() ? m_KeyPoints[size_t(i + 1)] : nullptr;
}

// The comparison is exact, including case, and the first match wins when names repeat.
int32_t SCameraAction::FindKeyPoint(const char* name) const
{
    if (!name) return -1;
    for (size_t i = 0; i < m_KeyPoints.size(); ++i)
        if (m_KeyPoints[i] && strcmp(m_KeyPoints[i]->GetName(), name) == 0) return int32_t(i);
    return -1;
}

// Takes over the caller's reference: none is added here, and the destructor releases one. Clearing
// m_bPrepared makes the next use build the samples again.
void SCameraAction::AddKeyPoint(SCameraKeyPoint* keyPoint)
{
    if (keyPoint) keyPoint->m_pOwner = this;
    m_KeyPoints.push_back(keyPoint);
    m_bPrepared = 0;
}

// A node is entered at most once, so a single RemoveBoundNode is enough to take it out.
void SCameraAction::AddBoundNode(SSceneNode* node)
{
    if (node && std::find(m_BoundNodes.begin(), m_BoundNodes.end(), node) == m_BoundNodes.end())
        m_BoundNodes.push_back(node);
}

void SCameraAction::RemoveBoundNode(SSceneNode* node)
{
    auto it = std::find(m_BoundNodes.begin(), m_BoundNodes.end(), node);
    if (it != m_BoundNodes.end()) m_BoundNodes.erase(it);
}

void SCameraAction::BuildSegments()
{
    for (size_t i = 1; i < m_KeyPoints.size(); ++i) {
        SCameraKeyPoint* p = m_KeyPoints[i - 1];
        SCameraKeyPoint* k = m_KeyPoints[i];
        if (!p || !k) continue;
        // SBezier::Calc appends, so old samples would otherwise stay in front of the new ones.
        k->m_Samples.clear();
        SVector3 c[4];
        c[0] = p->GetPosition();
        c[3] = k->GetPosition();
        if (k->m_nCurved) {
            // The handles are offsets from their own key points: the curve leaves the earlier one
            // by its out handle and reaches the later one by its in handle.
            c[1] = c[0] + p->m_OutHandle;
            c[2] = c[3] + k->m_InHandle;
        } else {
            SVector3 d = c[3] - c[0];
            const float length = d.Length();
            // Two key points in the same place have no direction; a zero vector avoids the
            // division and keeps all four control points together.
            SVector3 u = length < 1e-8f ? SVector3() : d / length;
            // Control points at one and two thirds of the way make the samples evenly spaced. On a
            // stretch of 9 units they lie at 3 and 6, and the curve becomes 9t.
            c[1] = c[0] + u * (length / 3.0f);
            c[2] = c[3] - u * (length / 3.0f);
        }
        k->m_fSegmentLength = SBezier::Calc(c, k->m_nSampleCount, k->m_Samples);
    }
    m_bPrepared = 1;
}

void SCameraAction::BuildPath()
{
    if (!m_bPrepared) BuildSegments();
    m_fTotalDuration = 0.0f;
    // A duration belongs to the segment that ends at its key point, so the first key point's own
    // duration is not counted.
    for (size_t i = 1; i < m_KeyPoints.size(); ++i)
        if (m_KeyPoints[i]) m_fTotalDuration += m_KeyPoints[i]->m_fSegmentDuration;
    m_fElapsed = 0.0f;
    const float total = m_fTotalDuration;
    float t0 = 0.0f;
    for (size_t i = 1; i < m_KeyPoints.size(); ++i) {
        SCameraKeyPoint* k = m_KeyPoints[i];
        SCameraKeyPoint* p = m_KeyPoints[i - 1];
        if (!k) continue;
        // Fractions are shares of the total time, not of the distance. Durations of 2, 3 and 5
        // give 0 to 0.2, 0.2 to 0.5 and 0.5 to 1.
        k->m_fStartFraction = t0 / total;
        // The last end is set to exactly 1, since a rounded sum just below it would leave Locate
        // without a segment at the end of the track.
        k->m_fEndFraction = i + 1 == m_KeyPoints.size() ? 1.0f : (t0 + k->m_fSegmentDuration) / total;
        k->m_fFractionLength = k->m_fEndFraction - k->m_fStartFraction;
        for (SCameraSubKeyAction* m : k->m_Markers) {
            if (!m) continue;
            m->m_nState = 0;
            // A marker's offset counts from the start of its segment. With t0 = 2, an offset of 1,
            // a duration of 1 and a total of 10, it spans 0.3 to 0.4. It may reach beyond its
            // segment.
            const float start = t0 + m->m_fTimeOffset;
            m->m_fStartFraction = start / total;
            m->m_fEndFraction = (start + m->m_fDuration) / total;
            m->m_fFractionLength = m->m_fEndFraction - m->m_fStartFraction;
        }
        if (p) {
            float a[3], b[3];  // yaw, pitch, roll
            SCameraMath::AnglesOf(p->GetRotation(), &a[0], &a[1], &a[2]);
            SCameraMath::AnglesOf(k->GetRotation(), &b[0], &b[1], &b[2]);
            SQuadraticInterpolation<float>* change[3] = {&k->m_YawChange, &k->m_PitchChange, &k->m_RollChange};
            const float duration = k->m_fSegmentDuration;
            for (int j = 0; j < 3; ++j) {
                float delta = SCameraMath::NormalizeAngle(b[j]) - SCameraMath::NormalizeAngle(a[j]);
                // Turns the short way round: in degrees, from 350 to 10 the difference is -340,
                // which becomes 20.
                if (delta > SMath::PI) delta -= SMath::TWO_PI;
                if (delta < -SMath::PI) delta += SMath::TWO_PI;
                SQuadraticInterpolation<float>& q = *change[j];
                q.Start(delta, duration);
                // Roll is never made linear, even when the key point asks for linear rotation.
                const bool linear = j != 2 && k->m_nLinearRotation != 0;
                if (linear) {
                    // Replaces what Start has set with a constant speed that covers the whole
                    // change in the segment's duration.
                    q.m_Speed = duration > 0.0f ? delta / duration : 0.0f;
                    q.m_Acceleration = 0.0f;
                    q.m_bDecelerate = 0;
                } else {
                    q.m_bDecelerate = 1;
                }
            }
        }
        t0 += k->m_fSegmentDuration;
    }
}

// Does nothing while the samples are valid. A rebuild also sets m_fElapsed back to 0, through
// BuildPath.
void SCameraAction::Prepare()
{
    if (m_bPrepared) return;
    BuildSegments();
    BuildPath();
}

// Takes the first segment that ends at or after the fraction, so a boundary belongs to the earlier
// one. With segments ending at 0.2, 0.5 and 1, a fraction of 0.35 gives the second at 0.5. When
// the result is null, *segment is not written.
SCameraKeyPoint* SCameraAction::Locate(float fraction, float* segment) const
{
    const float f = Clamp01(fraction);
    for (size_t i = 1; i < m_KeyPoints.size(); ++i) {
        SCameraKeyPoint* k = m_KeyPoints[i];
        if (!k || k->m_fEndFraction < f) continue;
        // A segment without duration would divide by zero; dividing by 1 is harmless there.
        const float length = k->m_fFractionLength == 0.0f ? 1.0f : k->m_fFractionLength;
        *segment = Clamp01((f - k->m_fStartFraction) / length);
        return k;
    }
    return nullptr;
}

SVector3 SCameraAction::PositionAt(SCameraKeyPoint* k, float s) const
{
    const std::vector<SVector3>& samples = k->m_Samples;
    if (samples.empty()) return SVector3();
    const size_t n = samples.size();
    // The share runs over sample intervals. With 5 samples and s = 0.6, x is 2.4, which is 40
    // percent of the way from sample 2 to sample 3.
    const float x = s * float(n - 1);
    size_t i = std::min(size_t(x), n - 1);
    if (i + 1 >= n) return samples[i];
    const float f = x - float(i);
    return samples[i] + (samples[i + 1] - samples[i]) * f;
}

SQuaternion SCameraAction::RotationAt(SCameraKeyPoint* k, float s) const
{
    if (!k || !m_pCamera) return SQuaternion();
    const uint32_t mode = k->m_nRotationMode;
    if (mode == SCameraKeyPoint::ROTATION_LOOK_AT) {
        if (!m_BlendRecord.target) return m_pCamera->GetOrientation(0);
        // Aims from where the camera stands at the moment of the call, not from the point on the
        // path that belongs to s.
        const SVector3 d = m_BlendRecord.target->GetPosition() - m_pCamera->GetPosition(0);
        const float yaw = std::atan2(d.x, d.z);
        const float pitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
        // Yaw 0 looks along +z. The pitch is negated because a target above the camera needs a
        // negative pitch in this convention.
        return SQuaternion::FromYawPitchRoll(yaw, -pitch, 0.0f, true);
    }
    SCameraKeyPoint* prev = GetPrevKeyPoint(k);
    if (mode == SCameraKeyPoint::ROTATION_PATH) {
        const std::vector<SVector3>& samples = k->m_Samples;
        const size_t n = samples.size();
        SVector3 t;
        if (n >= 2) {
            const float x = s * float(n - 1);
            const size_t i = size_t(x);
            // The last interval has no following one to blend with, so its own direction is used
            // as it is.
            if (i + 2 >= n) {
                t = samples[n - 1] - samples[n - 2];
            } else {
                const SVector3 t1 = samples[i + 1] - samples[i];
                const SVector3 t2 = samples[i + 2] - samples[i + 1];
                const float f = x - float(i);
                // Blends the directions of two neighbouring intervals, so the view turns gradually
                // and not in a jump at each sample.
                t = t1 + (t2 - t1) * f;
            }
        }
        const float yaw = std::atan2(t.x, t.z);
        const float pitch = std::atan2(t.y, std::sqrt(t.x * t.x + t.z * t.z));
        SQuaternion q = SQuaternion::FromYawPitchRoll(yaw, -pitch, 0.0f, true);
        SCameraKeyPoint* next = GetNextKeyPoint(k);
        // Next to a segment that turns by key rotations, the view is eased over so that it does
        // not jump at the joint. The earlier neighbour is looked at first, so when both are of
        // that kind only the entry is blended.
        if (prev && prev->m_nRotationMode == SCameraKeyPoint::ROTATION_KEY)
            return SQuaternion::Slerp(s, prev->GetRotation(), q, 1);
        if (next && next->m_nRotationMode == SCameraKeyPoint::ROTATION_KEY)
            return SQuaternion::Slerp(s, q, k->GetRotation(), 1);
        return q;
    }
    if (mode == SCameraKeyPoint::ROTATION_KEY) {
        if (!prev) return k->GetRotation();
        float yaw, pitch, roll;
        SCameraMath::AnglesOf(prev->GetRotation(), &yaw, &pitch, &roll);
        // The changes were set up in the segment's own seconds. Since s is a share, this also
        // holds when the playing time is overridden: s = 0.5 of a 4 second segment gives 2.
        const double t = double(s) * double(k->m_fSegmentDuration);
        yaw += k->m_YawChange.GetValueByTime(t);
        pitch += k->m_PitchChange.GetValueByTime(t);
        roll += k->m_RollChange.GetValueByTime(t);
        return SQuaternion::FromYawPitchRoll(yaw, pitch, roll, false);
    }
    // Any other mode leaves the camera's orientation as it is.
    return m_pCamera->GetOrientation(0);
}

void SCameraAction::PlaceRelative(const SVector3& origin, const SQuaternion& rotation, SVector3* position,
                                  SQuaternion* orientation) const
{
    SCameraKeyPoint* first = GetKeyPoint(0);
    // The track turns about its first key point, which itself lands at origin + f.
    // GetStartTransform subtracts that same position to make up for it.
    const SVector3 f = first ? first->GetPosition() : SVector3();
    *position = origin + f + rotation * (*position - f);
    *orientation = rotation * *orientation;
}

void SCameraAction::FollowWithViewController(const SVector3& position, const SQuaternion& rotation)
{
    ISceneServices* s = SGetSceneServices();
    if (SViewController* vc = s ? s->GetWorldViewController() : nullptr) {
        vc->SetViewRotation(rotation, m_bRelative ? 0 : 1);
        vc->SetViewPosition(position);
    }
}

void SCameraAction::ApplyAt(float fraction)
{
    // Only the samples are rebuilt here. Prepare would also run BuildPath and so rewind the
    // elapsed time in the middle of playing.
    if (!m_bPrepared) BuildSegments();
    float s = 0.0f;
    SCameraKeyPoint* k = Locate(fraction, &s);
    m_pCurrentKeyPoint = k;
    if (!k) return;
    SVector3 position = PositionAt(k, s);
    SQuaternion rotation = RotationAt(k, s);
    m_Offset = SVector3();
    if (m_bRelative) PlaceRelative(m_StartPosition, m_StartRotation, &position, &rotation);
    if (m_pCamera) {
        m_pCamera->SetOrientation(rotation);
        m_pCamera->SetPosition(position);
    }
    FollowWithViewController(position, rotation);
    if (m_pCamera) m_pCamera->UpdateMatrices();
}

// Returns a pose without moving the camera. Here length is the time in which the whole track is
// covered, so a time of 3 in a length of 12 is a fraction of 0.25.
void SCameraAction::EvaluateAt(float length, float time, int32_t relative, const SQuaternion& originRotation,
                               const SVector3& originPosition, SVector3* outPosition, SQuaternion* outRotation)
{
    Prepare();
    SCameraKeyPoint* first = GetKeyPoint(0);
    SVector3 position;
    SQuaternion rotation;
    // A length near zero cannot be divided by, so the first key point's own pose stands in.
    if (std::fabs(length) <= 1e-5f) {
        if (first) {
            position = first->GetPosition();
            rotation = first->GetRotation();
        }
    } else {
        float s = 0.0f;
        if (SCameraKeyPoint* k = Locate(Clamp01(time / length), &s)) {
            position = PositionAt(k, s);
            rotation = RotationAt(k, s);
        }
    }
    if (relative) PlaceRelative(originPosition, originRotation, &position, &rotation);
    *outPosition = position;
    *outRotation = rotation;
}

void SCameraAction::EvaluateBetween(int32_t fromIndex, int32_t toIndex, float time, float duration,
                                    SVector3* outPosition, SQuaternion* outRotation)
{
    Prepare();
    *outPosition = SVector3();
    *outRotation = SQuaternion();
    if (m_KeyPoints.empty()) return;
    const int32_t last = int32_t(m_KeyPoints.size()) - 1;
    // -1 stands for the open end: the first key point for the start, the last one for the end.
    if (fromIndex == -1) fromIndex = 0;
    if (toIndex == -1) toIndex = last;
    fromIndex = std::max(0, std::min(fromIndex, last));
    toIndex = std::max(0, std::min(toIndex, last));
    SCameraKeyPoint* from = m_KeyPoints[size_t(fromIndex)];
    SCameraKeyPoint* to = m_KeyPoints[size_t(toIndex)];
    // A key point's place on the track is the end of the segment that ends there (0 for the first).
    const float a = fromIndex == 0 || !from ? 0.0f : from->m_fEndFraction;
    const float b = toIndex == 0 || !to ? 0.0f : to->m_fEndFraction;
    // A stretch without duration stays at its start.
    const float t = duration > 1e-5f ? Clamp01(time / duration) : 0.0f;
    // Between places 0.2 and 1, half the time gives 0.6. A start that lies later on the track than
    // the end runs it backwards.
    const float f = a + (b - a) * t;
    // The very start is answered with the first key point's own rotation, whatever rotation mode
    // the first segment has.
    if (f <= 0.0f && m_KeyPoints[0]) {
        *outPosition = m_KeyPoints[0]->GetPosition();
        *outRotation = m_KeyPoints[0]->GetRotation();
        return;
    }
    float s = 0.0f;
    if (SCameraKeyPoint* k = Locate(f, &s)) {
        *outPosition = PositionAt(k, s);
        *outRotation = RotationAt(k, s);
    }
}

void SCameraAction::MoveNode(SSceneNode* node, float fraction)
{
    if (!node) return;
    Prepare();
    float s = 0.0f;
    SCameraKeyPoint* k = Locate(fraction, &s);
    if (!k) return;
    SVector3 position = PositionAt(k, s);
    SQuaternion rotation = RotationAt(k, s);
    // Uses the start pose and the relative flag that the latest Play left behind.
    if (m_bRelative) PlaceRelative(m_StartPosition, m_StartRotation, &position, &rotation);
    node->SetRotation(rotation);
    // The track works in engine coordinates and the node takes a logic position, hence the
    // conversion at the end.
    node->SetLogicPosition(EngineToLogic(position));
}

// Works out the origin and rotation that make a relative track, laid out around the reference
// pose, run around the current pose instead.
int SCameraAction::GetStartTransform(const SVector3& referencePos, const SVector3& currentPos,
                                     const SVector3& referenceAngles, const SVector3& currentAngles,
                                     SVector3* outPosition, SQuaternion* outRotation)
{
    // The angles are held with pitch in x, yaw in y and roll in z.
    const SVector3 d = currentAngles - referenceAngles;
    const SQuaternion rotation = SQuaternion::FromYawPitchRoll(d.y, d.x, d.z, true);
    // Subtracting the converted zero takes out the offset between the two coordinate systems,
    // leaving a displacement that can be rotated.
    const SVector3 offset = LogicToEngine(m_FirstKeyLogicPos - referencePos) - LogicToEngine(SVector3());
    SCameraKeyPoint* first = GetKeyPoint(0);
    const SVector3 firstPos = first ? first->GetPosition() : SVector3();
    *outPosition = rotation * offset + LogicToEngine(currentPos) - firstPos;
    *outRotation = rotation;
    return 1;
}

void SCameraAction::Play(float durationOverride, int32_t relative, const SVector3& startPosition,
                         const SQuaternion& startRotation)
{
    // A track that is already playing goes on undisturbed; call Stop first to start it afresh.
    if (m_bPlaying) return;
    BuildPath();
    m_fPlayFactor = 1.0f;
    m_pCurrentKeyPoint = nullptr;
    m_bPlaying = 1;
    m_bPrepared = 0;
    // Makes the next Update place the camera at the start before any time is counted.
    m_bStarted = 0;
    m_fDurationOverride = durationOverride;
    m_bRelative = relative;
    m_StartPosition = startPosition;
    m_StartRotation = startRotation;
    m_BlendRecord = SBlendRecord();
    m_BlendTimer.Start(0.0f);
    if (ISceneServices* s = SGetSceneServices()) s->SetRunningCameraAction(this);
}

void SCameraAction::Stop()
{
    m_bPlaying = m_bStarted = 0;
    // Has to go with the clearing of the samples below: a track still marked as prepared would
    // yield the origin from empty samples.
    m_bPrepared = 0;
    m_fPoseFloat = 0.0f;
    for (SCameraKeyPoint* k : m_KeyPoints)
        if (k) k->m_Samples.clear();
    if (ISceneServices* s = SGetSceneServices()) s->SetRunningCameraAction(nullptr);
}

void SCameraAction::StopBlends()
{
    m_BlendPosition.m_bActive = 0;
    m_BlendPitch.m_bActive = 0;
    m_BlendYaw.m_bActive = 0;
    m_BlendRoll.m_bActive = 0;
}

void SCameraAction::LiftCamera()
{
    if (m_pCamera) SViewController::LiftCameraAboveGround(m_pCamera);
}

void SCameraAction::Update(float dt)
{
    ISceneServices* services = SGetSceneServices();
    // While the camera is paused no time is added, so the track goes on from the same point
    // afterwards.
    if ((services && services->IsCameraPaused()) || !m_bPlaying) return;
    // Without a duration the fractions have no meaning, so the track is ended before they are
    // used.
    if (m_KeyPoints.empty() || m_fTotalDuration == 0.0f) {
        Stop();
        return;
    }
    if (!m_bStarted) {
        // Samples anew even when they exist, so key points moved since the last build are taken
        // into account.
        BuildSegments();
        SCameraKeyPoint* first = GetKeyPoint(0);
        SVector3 position = first ? first->GetPosition() : SVector3();
        SQuaternion rotation = first ? first->GetRotation() : SQuaternion();
        if (m_bRelative) PlaceRelative(m_StartPosition, m_StartRotation, &position, &rotation);
        if (m_pCamera) {
            if (m_bBlendFromCamera) {
                const SVector3 cameraPos = m_pCamera->GetPosition(0);
                float a[3], b[3];  // yaw, pitch, roll
                SCameraMath::AnglesOf(rotation, &a[0], &a[1], &a[2]);
                SCameraMath::AnglesOf(m_pCamera->GetOrientation(0), &b[0], &b[1], &b[2]);
                float diff[3];
                for (int j = 0; j < 3; ++j)
                    diff[j] = SCameraMath::WrapDifference(SCameraMath::NormalizeAngle(a[j]) -
                                                          SCameraMath::NormalizeAngle(b[j]));
                const float t = m_fBlendDuration;
                auto start = [t](auto& q, const auto& total) {
                    q.Start(total, t);
                    q.m_Speed = t > 0.0f ? total / t : total;
                    // Multiplying by zero gives a zero of the right type, since the lambda serves
                    // both the vector and the angles.
                    q.m_Acceleration = total * 0.0f;
                    q.m_bDecelerate = 0;
                    // A blend without duration has nothing to hide.
                    if (t <= 0.0f) q.m_bActive = 0;
                };
                // What is blended is the gap between the track's start pose and the camera's
                // present one; it shrinks to nothing at an even speed.
                start(m_BlendPosition, position - cameraPos);
                start(m_BlendYaw, diff[0]);
                start(m_BlendPitch, diff[1]);
                start(m_BlendRoll, diff[2]);
                // Asked for once: the next start does not blend unless the flag is set again.
                m_bBlendFromCamera = 0;
            }
            m_pCamera->SetOrientation(rotation);
            m_pCamera->SetPosition(position);
        }
        FollowWithViewController(position, rotation);
        if (m_pCamera) m_pCamera->UpdateMatrices();
        LiftCamera();
        m_bStarted = 1;
    } else {
        m_BlendTimer.Work(dt);
        m_fElapsed += dt;
    }
    // An override stretches or squeezes the whole track: with 5 seconds in place of 10, an elapsed
    // 2.5 is the middle.
    const float duration = m_fDurationOverride > 0.0f ? m_fDurationOverride : m_fTotalDuration;
    m_fProgress = m_fElapsed / duration;
    // Beyond the end Locate holds the fraction at 1, so the camera rests on the last pose until
    // Stop is called.
    ApplyAt(m_fProgress);
    if (!m_pCamera) return;
    const SVector3 remainingPos = m_BlendPosition.Interpolation(dt) ? m_BlendPosition.GetRemaining() : SVector3();
    const float remainingPitch = m_BlendPitch.Interpolation(dt) ? m_BlendPitch.GetRemaining() : 0.0f;
    const float remainingYaw = m_BlendYaw.Interpolation(dt) ? m_BlendYaw.GetRemaining() : 0.0f;
    const float remainingRoll = m_BlendRoll.Interpolation(dt) ? m_BlendRoll.GetRemaining() : 0.0f;
    // The pose on the track minus the remaining gap: with the full gap left this is the old camera
    // position, with none left the track itself. If 5 units of a gap of 10 remain, the camera is 5
    // short of the track.
    m_pCamera->SetPosition(m_pCamera->GetPosition(0) - remainingPos);
    float yaw, pitch, roll;
    SCameraMath::AnglesOf(m_pCamera->GetOrientation(0), &yaw, &pitch, &roll);
    m_pCamera->SetOrientation(
        SQuaternion::FromYawPitchRoll(yaw - remainingYaw, pitch - remainingPitch, roll - remainingRoll, true));
    // ApplyAt updated the matrices for the pose without the blend, so they are brought up to date
    // again.
    m_pCamera->UpdateMatrices();
    LiftCamera();
}
