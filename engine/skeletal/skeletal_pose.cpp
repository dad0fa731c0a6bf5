// Pose evaluation and blending of the animated node: key-frame sampling per bone, the choice of
// blend, the two-layer body, transitions from the saved pose, the channel 2 cross-fade and the
// upper-body turn. Engine thread only: the scratch buffers are shared by all nodes.
#include <cmath>
#include <cstring>
#include <vector>

#include "base/fast_math.h"
#include "engine/core/graphic_log.h"
#include "engine/graphic/graphic.h"
#include "engine/skeletal/skel_animation.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/skeletal_mesh.h"

namespace {

// Copies the raw bits with memcpy, which keeps to the aliasing rules where a pointer cast would
// not. For example 1.0f gives 0x3F800000 and 2.0f gives 0x40000000, so comparing the integers
// orders the times.
uint32_t FloatBits(float f)
{
    uint32_t u;
    memcpy(&u, &f, sizeof(u));
    return u;
}

// Key times compare as unsigned bit patterns, which orders non-negative floats.
bool TimeBelow(float a, float b) { return FloatBits(a) < FloatBits(b); }

// Returns the last key k whose time is not above s, so the caller blends between k and k + 1. A
// time before the second key gives 0 and a time at or past the last key gives count - 1. Key times
// must ascend and, like s, must not be negative, because TimeBelow compares bit patterns.
uint32_t FindKey(const std::vector<float>& times, float s)
{
    const uint32_t count = static_cast<uint32_t>(times.size());
    if (count < 2)
        return 0;
    // Short tracks are scanned in order. With keys at 0, 0.4 and 0.8, s = 0.5 fails against
    // times[1] and passes against times[2], so the result is 1.
    if (count <= 30) {
        for (uint32_t j = 0; j + 1 < count; ++j)
            if (TimeBelow(s, times[j + 1]))
                return j;
        return count - 1;
    }
    if (TimeBelow(s, times[1]))
        return 0;
    if (!TimeBelow(s, times[count - 1]))
        return count - 1;
    // Search with a halving step. With 41 keys and s between keys 7 and 8, i starts at 20 with
    // step 20 and goes 10 (step 10), 5 (step 5), 7 (step 2), where key 7 fits and is returned.
    const int last = static_cast<int>(count) - 1;
    int i = last / 2;
    int step = last / 2;
    for (int n = 0; n < 32; ++n) {
        if (i >= last)
            return count - 1;
        // The step stops shrinking at 1, so the search can still walk the few keys that rounding
        // in the halvings left over.
        if (step > 1)
            step /= 2;
        if (TimeBelow(s, times[i])) {
            i = i - step < 0 ? 0 : i - step;
        } else if (TimeBelow(s, times[i + 1])) {
            return static_cast<uint32_t>(i);
        } else {
            i = i + step > last ? last : i + step;
        }
    }
    return static_cast<uint32_t>(i);
}

// An index past the end gives the last rotation, so a track with fewer rotations than times holds
// its last one. The identity is static because a reference to it is returned.
const SQuaternion& KeyRotation(const SKeyFrameTrack& t, uint32_t k)
{
    static const SQuaternion identity;
    if (t.m_Rotations.empty())
        return identity;
    return t.m_Rotations[k < t.m_Rotations.size() ? k : t.m_Rotations.size() - 1];
}

// A track with a single position keeps it for all times.
SVector3 KeyPosition(const SKeyFrameTrack& t, uint32_t k)
{
    if (t.m_Positions.empty())
        return SVector3();
    if (t.m_Positions.size() == 1)
        return t.m_Positions[0];
    return t.m_Positions[k < t.m_Positions.size() ? k : t.m_Positions.size() - 1];
}

SQuaternion Slerp(const SQuaternion& a, const SQuaternion& b, float t)
{
    SQuaternion out;
    SQuaternion::FastSlerpNormQuat(out, a, b, t);
    return out;
}

SVector3 Lerp(const SVector3& a, const SVector3& b, float t) { return a + (b - a) * t; }

// With w negated the quaternion stands for the inverse rotation, just as if x, y and z had been
// negated, since q and -q are the same rotation.
SQuaternion Negated(const SQuaternion& q) { return SQuaternion(q.x, q.y, q.z, -q.w); }

// Builds a row-vector matrix: the rows are the rotated axes and the translation sits in the last
// row. A child is therefore multiplied as local * parent.
void BoneMatrix(SMatrix4& m, const SQuaternion& q, const SVector3& t)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    m = SMatrix4(1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), 0,
                 2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x), 0,
                 2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y), 0,
                 t.x, t.y, t.z, 1);
}

bool AnimatesRoot(const SAnimSequence* s) { return s && s->m_AnimatesRoot != 0; }

// Rotation about one axis by an angle, half-angle terms from the sine table.
SQuaternion AxisTurn(int axis, float angle)
{
    // Axis 0 is x, 1 is y and 2 is z; the index below relies on the quaternion's x, y and z lying
    // next to each other in memory.
    float s = 0.0f, c = 1.0f;
    SFastSinCos(&s, &c, angle * 0.5f);
    SQuaternion q(0, 0, 0, c);
    (&q.x)[axis] = s;
    return q;
}

// The upper-body turn: heading and pitch of their own, split into three angles once per call.
struct SUpperTurn {
    float alpha = 0.0f, beta = 0.0f, gamma = 0.0f;

    // Finds the rotation from the node's own heading to the wanted yaw, adds the pitch, and splits
    // the result into turns about y, x and z. The split lets Apply scale the z part for each bone
    // without touching the other two.
    SUpperTurn(const SQuaternion& node, float yaw, float pitch)
    {
        const float x = node.x, y = node.y, z = node.z, w = node.w;
        // The node's heading, flattened into the xy plane. A node turned by an angle h about y
        // gives (-sin h, cos h, 0), the same form that g has for yaw, so equal headings give no
        // turn.
        SVector3 f(2 * (x * z - y * w), 1 - 2 * (x * x + y * y), 0);
        f.Normalize();
        float s = 0.0f, c = 1.0f;
        SFastSinCos(&s, &c, yaw * 0.5f);
        // Double-angle formulas give (-sin yaw, cos yaw, 0) from the half-angle terms. A yaw of 90
        // degrees has s = c = 0.707 and gives (-1, 0, 0).
        SVector3 g(-2 * s * c, 1 - 2 * s * s, 0);
        g.Normalize();
        // If the flattened heading vanishes there is no direction to turn from, and only the pitch
        // remains.
        const SQuaternion turn = f == SVector3() ? SQuaternion() : f.GetQuaternionTo(g, SVector3());
        SQuaternion d = turn * AxisTurn(0, pitch);
        d.Normalize();
        const double dx = d.x, dy = d.y, dz = d.z, dw = d.w;
        // Both arguments are half of the usual terms; atan2 depends on their ratio and signs, so
        // the angle is the same.
        alpha = static_cast<float>(std::atan2(dw * dy + dx * dz, 0.5 - dx * dx - dy * dy));
        const double sb = 2.0 * (dw * dx - dy * dz);
        // Rounding can push the sine slightly past 1 in size, where asin would give NaN, so the
        // ends are mapped to plus or minus 90 degrees directly.
        beta = sb <= -1.0 ? static_cast<float>(-SMath::PI / 2) :
               sb >= 1.0  ? static_cast<float>(SMath::PI / 2) : static_cast<float>(std::asin(sb));
        const double g2 = std::atan2(dw * dz + dx * dy, 0.5 - dx * dx - dz * dz);
        const double twoPi = 2.0 * 3.14159265358979323846;
        gamma = static_cast<float>(g2 - twoPi * std::trunc(g2 / twoPi));
    }

    // Root-space (q, t) of a bone with heading share k, hung from the root (r, rt).
    void Apply(float k, const SQuaternion& r, const SVector3& rt, SQuaternion& q, SVector3& t) const
    {
        // Only the z turn is scaled by k. With gamma at 60 degrees, a bone with k = 0.5 turns by
        // 30 and one with k = 0 not at all, while alpha and beta act in full on both.
        const SQuaternion e = AxisTurn(1, alpha) * AxisTurn(0, beta) * AxisTurn(2, k * gamma);
        const SQuaternion er = e * r;
        q = er * q;
        t = er * t + rt;
    }
};

// Root-space pose to model space for a lower-body bone.
void FromRoot(const SQuaternion& r, const SVector3& rt, SQuaternion& q, SVector3& t)
{
    q = r * q;
    t = r * t + rt;
}

// The six scratch arrays of ComputePose, shared by all nodes; they only grow.
std::vector<SQuaternion> g_PoseRotations[3];
// Index 0 to 2 is the channel whose pose is sampled there. When one body channel is idle, its
// buffers also serve as the upper-body copy in the split blends.
std::vector<SVector3> g_PoseTranslations[3];

}  // namespace

// Samples one bone in local space at a time given as a fraction of the chunk's duration. A track
// index out of range gives a default rotation and translation, so a bone without a track doesn't
// read past the array.
void SampleBoneTrack(const SAnimMoveChunk& chunk, uint16_t track, float time, SQuaternion& rotation,
                     SVector3& translation)
{
    if (track >= chunk.m_Tracks.size()) {
        rotation = SQuaternion();
        translation = SVector3();
        return;
    }
    const SKeyFrameTrack& t = chunk.m_Tracks[track];
    // The negated test also catches NaN, which fails every comparison and would otherwise reach
    // the key search.
    if (!(time >= 0.0f))
        time = 0.0f;
    if (time > 1.0f)
        time = 1.0f;
    // With a duration of 2 and time 0.25, s is 0.5; between keys at 0.4 and 0.8 the blend factor
    // below is (0.5 - 0.4) / 0.4 = 0.25.
    const float s = time * chunk.m_Duration;
    const uint32_t count = static_cast<uint32_t>(t.m_Times.size());
    const uint32_t k = FindKey(t.m_Times, s);
    // At the last key, or without keys, k1 equals k and the key is taken as it is, without
    // blending.
    const uint32_t k1 = k + 1 < count ? k + 1 : k;
    if (k1 != k) {
        const float span = std::fabs(t.m_Times[k1] - t.m_Times[k]);
        // Keys closer together than 0.0001 would make the division blow up, so the later key is
        // taken whole.
        const float f = span <= 0.0001f ? 1.0f : (s - t.m_Times[k]) / span;
        if (f != 0.0f) {
            SQuaternion::FastSlerpNormQuat(rotation, KeyRotation(t, k), KeyRotation(t, k1), f);
            translation = t.m_Positions.size() > 1 ? Lerp(KeyPosition(t, k), KeyPosition(t, k1), f)
                                                   : KeyPosition(t, 0);
            return;
        }
    }
    rotation = KeyRotation(t, k);
    translation = KeyPosition(t, k);
}

// ---- Shared steps ------------------------------------------------------------------------------

const uint16_t* SSkeletalInstance::GetBoneMap(uint32_t* count)
{
    // Without a mesh, an animation or a map between them the result is null and the count is 0, so
    // a caller can test either one.
    uint32_t n = 0;
    const uint16_t* map = nullptr;
    if (m_pMesh && m_pAnimation)
        map = m_pMesh->GetAnimBoneMap(m_pAnimation, &n, 0);
    if (count)
        *count = map ? n : 0;
    return map;
}

// Both arrays need room for every bone of the mesh. The values are local to the parent and stand
// in for sampled ones, so they go through the same composing steps afterwards.
void SSkeletalInstance::FillBindPose(SQuaternion* q, SVector3* v) const
{
    const size_t n = m_pMesh->m_Bones.size();
    for (size_t i = 0; i < n; ++i) {
        q[i] = m_pMesh->m_Bones[i].m_BindPose.m_Rotation;
        v[i] = m_pMesh->m_Bones[i].m_BindPose.m_Position;
    }
}

// Writes the final matrix of a bone and grows the bone box by its position. The box must be null
// before the first bone of a frame, or it would keep the extent of the previous pose.
void SSkeletalInstance::WriteBone(uint32_t index, const SQuaternion& q, const SVector3& t)
{
    std::vector<SMatrix4>& out = m_FrameData[0].m_BoneMatrices;
    if (index >= out.size())
        return;
    BoneMatrix(out[index], q, t);
    // A null box isn't finite and can't be merged into, so the first bone sets both corners.
    if (m_BoneBox.IsFinite())
        m_BoneBox.Merge(t);
    else
        m_BoneBox.SetExtents(t, t);
}

// Bones without a property (no configuration, or too few entries) count as lower body.
bool SSkeletalInstance::IsUpperBody(uint32_t bone) const
{
    // A true result also tells the caller that the configuration exists and has an entry for this
    // bone; the blends read m_YawWeight and m_Value on the strength of that, with no check of
    // their own.
    const SSkeletalMeshCFG* cfg = Config();
    return cfg && bone < cfg->m_BoneProperties.size() && cfg->m_BoneProperties[bone].m_UpperBody != 0;
}

namespace {

struct SPoseSteps {
    const std::vector<SMeshBoneInfo>& bones;
    uint32_t n;

    explicit SPoseSteps(const std::vector<SMeshBoneInfo>& b) : bones(b), n(static_cast<uint32_t>(b.size())) {}

    // A parent counts only if it comes before its child, because Compose walks upwards through the
    // indices and needs the parent finished. Any other index gives -1, and the bone's local pose
    // is then used as it stands.
    int Parent(uint32_t i) const
    {
        const int p = bones[i].m_ParentIndex;
        return (p >= 0 && static_cast<uint32_t>(p) < i) ? p : -1;
    }

    // S1 (model space), or S1' (root space) when rootSpace is set.
    void Compose(SQuaternion* q, SVector3* v, bool rootSpace) const
    {
        // Works in place and must run just once per buffer: a second pass would negate w again and
        // apply the parents twice. The root at index 0 is left as it is, since its rotation isn't
        // held inverted like those of the other bones.
        for (uint32_t i = 1; i < n; ++i) {
            q[i].w = -q[i].w;
            const int p = Parent(i);
            // In root space the root's children keep their local pose and deeper bones hang from
            // them, so the root itself is left out of the result. The caller adds it later through
            // Apply or FromRoot.
            if (p < 0 || (rootSpace && p == 0))
                continue;
            v[i] = q[p] * v[i] + v[p];
            q[i] = q[p] * q[i];
        }
    }
};

}  // namespace

// S3 on one bone in local space.
static void TransitionBone(const SPoseTransHelp& saved, float w, SQuaternion& q, SVector3& t)
{
    // The weight belongs to the current pose: 0 shows the saved pose and 1 the current one.
    q = Slerp(saved.m_Rotation, q, w);
    t = Lerp(saved.m_Position, t, w);
}

// ---- The thirteen members ----------------------------------------------------------------------

void SSkeletalInstance::BlendFullPose(SQuaternion* q, SVector3* v, SMeshAnimChannel* ch)
{
    const uint32_t n = static_cast<uint32_t>(m_pMesh->m_Bones.size());
    // A saved pose with too few bones leaves the current pose unblended rather than reading past
    // its end.
    if (m_SavedPose.size() < n)
        return;
    const float w = m_TransitionWeight.m_Value;
    for (uint32_t i = 1; i < n; ++i)
        TransitionBone(m_SavedPose[i], w, q[i], v[i]);
    // Root: rotation always; translation by rule S3a.
    q[0] = Slerp(m_SavedPose[0].m_Rotation, q[0], w);
    const SAnimSequence* main = ch ? ch->m_pSequence : nullptr;
    const SAnimSequence* prev = m_pTransitionSequence;
    if (main && prev) {
        // Root translation is blended in full only if both sequences animate the root. If both
        // have move type 1 only z is blended: from 10 to 20 at weight 0.25 gives 12.5. In the
        // remaining cases the current translation stands, which avoids a slide between unrelated
        // roots.
        if (AnimatesRoot(main) && AnimatesRoot(prev))
            v[0] = Lerp(m_SavedPose[0].m_Position, v[0], w);
        else if (main->m_MoveType == 1 && prev->m_MoveType == 1)
            v[0].z = m_SavedPose[0].m_Position.z + (v[0].z - m_SavedPose[0].m_Position.z) * w;
    }
}

// The plain case without fade or turn builds matrices directly instead of using Compose. It
// therefore leaves q and v in local space, with the inverted rotations undone on a temporary.
void SSkeletalInstance::BlendSingleSequence(SQuaternion* q, SVector3* v)
{
    SPoseSteps steps(m_pMesh->m_Bones);
    std::vector<SMatrix4>& out = m_FrameData[0].m_BoneMatrices;
    WriteBone(0, q[0], v[0]);
    for (uint32_t i = 1; i < steps.n && i < out.size(); ++i) {
        SMatrix4 local;
        BoneMatrix(local, Negated(q[i]), v[i]);
        const int p = steps.Parent(i);
        // The parent's matrix is already final, as Parent gives only lower indices.
        SMatrix4 m = p >= 0 ? local * out[p] : local;
        out[i] = m;
        const SVector3 t = m.GetTranslation();
        if (m_BoneBox.IsFinite())
            m_BoneBox.Merge(t);
        else
            m_BoneBox.SetExtents(t, t);
    }
}

// The fading root hangs from the main root when the playing action does not move its root by
// itself.
static bool KeepMainRootForFade(SSkeletalInstance* node)
{
    if (node->m_pMesh == nullptr || !node->m_pMesh->IsLoaded())
        return false;
    const SAnimSequence* s = node->GetCurSequence();
    if (s == nullptr)
        return false;
    return s->m_AnimatesRoot == 0 || s->m_IsOffsetTranslation != 0;
}

// One pose for the whole body, optionally faded into channel 2 and with the upper body turned. A
// null args.qo means no fade; if it is set, args.vo must be set too. Both poses come in local
// space and are overwritten.
void SSkeletalInstance::BlendSingle(SQuaternion* q, SVector3* v, const SBlendArgs& args)
{
    SPoseSteps steps(m_pMesh->m_Bones);
    const SUpperTurn turn(GetRotation(), m_fTurnYaw, m_fTurnPitch);
    const bool fade = args.qo != nullptr;
    const float a = args.a;
    // This has to happen before composing, because the faded bones take their positions from this
    // root.
    if (fade && KeepMainRootForFade(this))
        args.vo[0] = v[0];
    // For a turn the main pose stays in root space so that the turn can go between root and bone.
    // The fading pose is always composed to model space, where the two are mixed.
    steps.Compose(q, v, args.upRot);
    if (fade)
        steps.Compose(args.qo, args.vo, false);
    auto write = [&](uint32_t i) {
        if (fade)
            WriteBone(i, Slerp(q[i], args.qo[i], a), Lerp(v[i], args.vo[i], a));
        else
            WriteBone(i, q[i], v[i]);
    };
    // The root is written without the turn; only the upper bones in the loop receive it.
    const SQuaternion r = q[0];
    const SVector3 rt = v[0];
    write(0);
    const SSkeletalMeshCFG* cfg = Config();
    for (uint32_t i = 1; i < steps.n; ++i) {
        if (args.upRot) {
            if (IsUpperBody(i))
                turn.Apply(cfg->m_BoneProperties[i].m_YawWeight, r, rt, q[i], v[i]);
            else
                FromRoot(r, rt, q[i], v[i]);
        }
        write(i);
    }
}

void SSkeletalInstance::BlendSingleSequenceUpRot(SQuaternion* q, SVector3* v)
{
    SBlendArgs args;
    args.upRot = true;
    BlendSingle(q, v, args);
}

void SSkeletalInstance::BlendSingleSequenceAlphaBlend(SQuaternion* q, SVector3* v, SQuaternion* qo, SVector3* vo,
                                                      SMeshAnimChannel* cho)
{
    SBlendArgs args;
    args.qo = qo;
    args.vo = vo;
    // The weight of channel 2: at 0.3 the result is 70 percent main pose and 30 percent channel 2.
    args.a = cho->m_fWeight;
    BlendSingle(q, v, args);
}

void SSkeletalInstance::BlendSingleSequenceAlphaBlendUpRot(SQuaternion* q, SVector3* v, SQuaternion* qo,
                                                           SVector3* vo, SMeshAnimChannel* cho)
{
    SBlendArgs args;
    args.qo = qo;
    args.vo = vo;
    args.a = cho->m_fWeight;
    args.upRot = true;
    BlendSingle(q, v, args);
}

// Rule S3b on the copy's root: the root translation stays where the current pose has it.
static void KeepCurrentRoot(SSkeletalInstance* node, SMeshAnimChannel* ch, const SVector3& current)
{
    const SAnimSequence* main = ch ? ch->m_pSequence : nullptr;
    // Writes into the saved pose itself. With both ends of the following blend equal to the
    // current position, the root translation doesn't move, whatever the weight.
    if (!(AnimatesRoot(main) && AnimatesRoot(node->m_pTransitionSequence)))
        node->m_SavedPose[0].m_Position = current;
}

// The upper-body transition copy: saved pose blended in local space (root by rule S3b).
static void TransitionCopy(SSkeletalInstance* node, uint32_t n, SQuaternion* qs, SVector3* vs,
                           SMeshAnimChannel* ch)
{
    const float w = node->m_TransitionWeight.m_Value;
    // Must come before the loop, which blends the root along with the other bones.
    KeepCurrentRoot(node, ch, vs[0]);
    for (uint32_t i = 0; i < n; ++i)
        TransitionBone(node->m_SavedPose[i], w, qs[i], vs[i]);
}

// The lower-body transition's root under the channel 2 fade.
static void DownFadeRoot(SSkeletalInstance* node, SMeshAnimChannel* ch, float a, const SQuaternion& q0,
                         const SVector3& v0, const SQuaternion& qo0, const SVector3& vo0, SQuaternion* rq,
                         SVector3* rv)
{
    // Expects the root before BlendFullPose has changed it, since the transition is applied here;
    // otherwise it would count twice.
    const float w = node->m_TransitionWeight.m_Value;
    const SPoseTransHelp& saved = node->m_SavedPose[0];
    *rq = Slerp(Slerp(saved.m_Rotation, q0, w), qo0, a);
    const SAnimSequence* main = ch ? ch->m_pSequence : nullptr;
    const SAnimSequence* prev = node->m_pTransitionSequence;
    *rv = v0;
    // Both blends apply only if both sequences animate the root. From saved 0 to current 10 at w =
    // 0.5 gives 5, and fading that to 9 at a = 0.25 gives 6. Otherwise the translation of channel
    // 2 is left out.
    if (main && prev && AnimatesRoot(main) && AnimatesRoot(prev)) {
        *rv = Lerp(Lerp(saved.m_Position, v0, w), vo0, a);
    } else if (main && prev && main->m_MoveType == 1 && prev->m_MoveType == 1) {
        // With move type 1 on both sides only z follows the transition, as in BlendFullPose; x and
        // y stay with the current pose.
        rv->z = saved.m_Position.z + (v0.z - saved.m_Position.z) * w;
    }
}

// The two-layer members: the lower body from the current pose, the upper body from a copy; the
// transition runs on the upper copy (up) or on the lower pose (down); the channel 2 pose fades
// over both when given; the upper copy may be turned.
void SSkeletalInstance::BlendSplit(SQuaternion* q, SVector3* v, SQuaternion* qs, SVector3* vs, SMeshAnimChannel* ch,
                                   const SBlendArgs& args)
{
    SPoseSteps steps(m_pMesh->m_Bones);
    const SUpperTurn turn(GetRotation(), m_fTurnYaw, m_fTurnPitch);
    const bool fade = args.qo != nullptr;
    const float a = args.a;
    SQuaternion* qo = args.qo;
    SVector3* vo = args.vo;
    const bool saved = m_SavedPose.size() >= steps.n;
    // The copy is taken while q and v are still local and untouched. Taken later, it would carry
    // the lower body's transition or be composed twice.
    memcpy(static_cast<void*>(qs), q, steps.n * sizeof(SQuaternion));
    memcpy(static_cast<void*>(vs), v, steps.n * sizeof(SVector3));
    if (!args.down) {
        const SAnimSequence* main = ch ? ch->m_pSequence : nullptr;
        // The fade then changes the root's rotation but not its translation, unless the main and
        // the previous sequence both animate the root.
        if (fade && !(AnimatesRoot(main) && AnimatesRoot(m_pTransitionSequence)))
            vo[0] = v[0];
        if (fade)
            WriteBone(0, Slerp(q[0], qo[0], a), Lerp(v[0], vo[0], a));
        else
            WriteBone(0, q[0], v[0]);
        if (saved)
            TransitionCopy(this, steps.n, qs, vs, ch);
    } else {
        SQuaternion rq = q[0];
        SVector3 rv = v[0];
        // Taken before BlendFullPose overwrites the root that this reads.
        if (fade && saved)
            DownFadeRoot(this, ch, a, q[0], v[0], qo[0], vo[0], &rq, &rv);
        BlendFullPose(q, v, ch);
        if (fade)
            WriteBone(0, rq, rv);
        else
            WriteBone(0, q[0], v[0]);
    }
    // Three separate poses are composed: the lower body, the upper copy and the fading pose. The
    // root was written above, and composing doesn't alter index 0.
    steps.Compose(q, v, false);
    // For a turn the copy stays in root space. Its lower-body bones are then not in model space,
    // which does no harm because the loop takes those from q.
    steps.Compose(qs, vs, args.upRot);
    if (fade)
        steps.Compose(qo, vo, false);
    const SSkeletalMeshCFG* cfg = Config();
    for (uint32_t i = 1; i < steps.n; ++i) {
        const bool upper = IsUpperBody(i);
        if (upper && args.upRot)
            turn.Apply(cfg->m_BoneProperties[i].m_YawWeight, qs[0], vs[0], qs[i], vs[i]);
        SQuaternion* lq = upper ? qs : q;
        SVector3* lv = upper ? vs : v;
        if (fade)
            WriteBone(i, Slerp(lq[i], qo[i], a), Lerp(lv[i], vo[i], a));
        else
            WriteBone(i, lq[i], lv[i]);
    }
}

namespace {

// The fade is switched on by qo, not by the weight: a null qo means no fade and leaves the weight
// at 0.
SSkeletalInstance::SBlendArgs SplitArgs(bool down, bool upRot, SQuaternion* qo = nullptr, SVector3* vo = nullptr,
                                        SMeshAnimChannel* cho = nullptr)
{
    SSkeletalInstance::SBlendArgs args;
    args.down = down;
    args.upRot = upRot;
    args.qo = qo;
    args.vo = vo;
    args.a = cho ? cho->m_fWeight : 0.0f;
    return args;
}

}  // namespace

void SSkeletalInstance::BlendUpPose(SQuaternion* q, SVector3* v, SQuaternion* qs, SVector3* vs, SMeshAnimChannel* ch)
{
    BlendSplit(q, v, qs, vs, ch, SplitArgs(false, false));
}

void SSkeletalInstance::BlendUpPoseUpRot(SQuaternion* q, SVector3* v, SQuaternion* qs, SVector3* vs,
                                         SMeshAnimChannel* ch)
{
    BlendSplit(q, v, qs, vs, ch, SplitArgs(false, true));
}

void SSkeletalInstance::BlendUpPosAlphaBlend(SQuaternion* q, SVector3* v, SQuaternion* qs, SVector3* vs,
                                             SQuaternion* qo, SVector3* vo, SMeshAnimChannel* ch,
                                             SMeshAnimChannel* cho)
{
    BlendSplit(q, v, qs, vs, ch, SplitArgs(false, false, qo, vo, cho));
}

void SSkeletalInstance::BlendUpPosAlphaBlendUpRot(SQuaternion* q, SVector3* v, SQuaternion* qs, SVector3* vs,
                                                  SQuaternion* qo, SVector3* vo, SMeshAnimChannel* ch,
                                                  SMeshAnimChannel* cho)
{
    BlendSplit(q, v, qs, vs, ch, SplitArgs(false, true, qo, vo, cho));
}

void SSkeletalInstance::BlendDownPose(SQuaternion* q, SVector3* v, SQuaternion* qs, SVector3* vs,
                                      SMeshAnimChannel* ch)
{
    BlendSplit(q, v, qs, vs, ch, SplitArgs(true, false));
}

void SSkeletalInstance::BlendDownPoseUpRot(SQuaternion* q, SVector3* v, SQuaternion* qs, SVector3* vs,
                                           SMeshAnimChannel* ch)
{
    BlendSplit(q, v, qs, vs, ch, SplitArgs(true, true));
}

void SSkeletalInstance::BlendDownPosAlphaBlend(SQuaternion* q, SVector3* v, SQuaternion* qs, SVector3* vs,
                                               SQuaternion* qo, SVector3* vo, SMeshAnimChannel* ch,
                                               SMeshAnimChannel* cho)
{
    BlendSplit(q, v, qs, vs, ch, SplitArgs(true, false, qo, vo, cho));
}

void SSkeletalInstance::BlendDownPosAlphaBlendUpRot(SQuaternion* q, SVector3* v, SQuaternion* qs, SVector3* vs,
                                                    SQuaternion* qo, SVector3* vo, SMeshAnimChannel* ch,
                                                    SMeshAnimChannel* cho)
{
    BlendSplit(q, v, qs, vs, ch, SplitArgs(true, true, qo, vo, cho));
}

// ---- Evaluation --------------------------------------------------------------------------------

void SSkeletalInstance::TellSplit(bool turning)
{
    // Logs once for as long as the flag stays set; without it a transition would write a line for
    // each evaluated frame.
    if (m_bSplitTold)
        return;
    m_bSplitTold = true;
    SGraphicLogLine() << (m_nTransitionKind == 0 ? "Upper" : "Lower") << " Body Transition Of Node " << GetID()
                      << (turning || m_bSplitTurning ? " Turning" : "");
}

// Samples the active channels into the three buffer pairs, picks the blend from channels,
// transition and turn, and writes the bone matrices and the bone box. Each buffer needs room for
// all bones of the mesh. A mesh or animation that isn't loaded leaves the previous pose in place.
void SSkeletalInstance::EvaluatePose(SQuaternion* q0, SVector3* v0, SQuaternion* q1, SVector3* v1, SQuaternion* q2,
                                     SVector3* v2)
{
    if (m_pMesh == nullptr || !m_pMesh->IsLoaded() || (m_pAnimation && !m_pAnimation->IsLoaded()))
        return;
    const uint16_t* map = GetBoneMap();
    const uint32_t n = static_cast<uint32_t>(m_pMesh->m_Bones.size());
    if (n == 0)
        return;
    m_FrameData[0].m_BoneMatrices.resize(n);
    SQuaternion* qs[3] = {q0, q1, q2};
    SVector3* vs[3] = {v0, v1, v2};
    bool sampled[3] = {false, false, false};
    for (int k = 0; k < 3; ++k) {
        const SMeshAnimChannel& c = m_Channels[k];
        // Channel 2 is sampled only with a weight above 0, as it would add nothing otherwise.
        if (!c.m_bActive || c.m_pSequence == nullptr || map == nullptr || (k == 2 && !(c.m_fWeight > 0.0f)) ||
            m_pAnimation == nullptr)
            continue;
        // Looked up by name in this node's own animation, so that the tracks and the bone map
        // belong to the same animation even if the channel's pointer came from another one.
        const SAnimSequence* own = m_pAnimation->FindSequence(c.m_pSequence->GetName());
        if (own == nullptr)
            continue;
        for (uint32_t i = 0; i < n; ++i)
            SampleBoneTrack(own->m_Chunk, map[i], c.m_fTime, qs[k][i], vs[k][i]);
        sampled[k] = true;
    }
    m_BoneBox.SetNull();
    if (!sampled[0] && !sampled[1] && !sampled[2]) {
        std::vector<SMatrix4>& out = m_FrameData[0].m_BoneMatrices;
        for (uint32_t i = 0; i < n; ++i) {
            float det = 0.0f;
            SMatrix4 m;
            // With nothing sampled, the bind pose comes from inverting the inverse bind matrices.
            // A missing entry leaves det at 0, just like a matrix that can't be inverted, and both
            // give the identity.
            if (i < m_pMesh->m_InvBindMatrices.size())
                SM4Inverse(m, &det, m_pMesh->m_InvBindMatrices[i]);
            if (det == 0.0f)
                m.SetIdentity();
            out[i] = m;
            const SVector3 t = m.GetTranslation();
            if (m_BoneBox.IsFinite())
                m_BoneBox.Merge(t);
            else
                m_BoneBox.SetExtents(t, t);
        }
        return;
    }
    // A buffer that the blend reads but that was not sampled this frame would show another node's
    // pose: it shows the bind pose instead.
    for (int k = 0; k < 3; ++k)
        if (!sampled[k])
            FillBindPose(qs[k], vs[k]);

    const bool turning = (m_Flags2 & FLAG2_TURNING) != 0;
    // Follows the active flag, not the sampling. An active channel 2 at weight 0 fades in its bind
    // pose with a share of 0, which changes nothing.
    const bool fading = m_Channels[2].m_bActive != 0;
    const bool a0 = m_Channels[0].m_bActive != 0;
    const bool a1 = m_Channels[1].m_bActive != 0;
    const bool transition = m_TransitionWeight.m_bActive != 0 && m_SavedPose.size() >= n;
    // Exactly one body channel is active. If both are, or if neither is but channel 2 was sampled,
    // the two-layer part below runs, with the bind pose in each buffer that wasn't sampled.
    if (a0 != a1) {
        const int mainIndex = a0 ? 0 : 1;
        SMeshAnimChannel* ch = &m_Channels[mainIndex];
        SMeshAnimChannel* cho = &m_Channels[2];
        SQuaternion* q = qs[mainIndex];
        SVector3* v = vs[mainIndex];
        // The idle channel's buffers take the upper-body copy. BlendSplit overwrites them at once,
        // so the bind pose put there is of no account.
        SQuaternion* qsc = qs[1 - mainIndex];
        SVector3* vsc = vs[1 - mainIndex];
        // Transition kind 2 blends the whole body in local space first and then goes on as if
        // there were no transition. Kind 0 works on the upper body and the remaining kinds on the
        // lower body.
        if (!transition || m_nTransitionKind == 2) {
            if (transition)
                BlendFullPose(q, v, ch);
            if (!fading)
                turning ? BlendSingleSequenceUpRot(q, v) : BlendSingleSequence(q, v);
            else if (turning)
                BlendSingleSequenceAlphaBlendUpRot(q, v, q2, v2, cho);
            else
                BlendSingleSequenceAlphaBlend(q, v, q2, v2, cho);
        } else if (m_nTransitionKind == 0) {
            TellSplit(turning);
            if (!fading)
                turning ? BlendUpPoseUpRot(q, v, qsc, vsc, ch) : BlendUpPose(q, v, qsc, vsc, ch);
            else if (turning)
                BlendUpPosAlphaBlendUpRot(q, v, qsc, vsc, q2, v2, ch, cho);
            else
                BlendUpPosAlphaBlend(q, v, qsc, vsc, q2, v2, ch, cho);
        } else {
            TellSplit(turning);
            if (!fading)
                turning ? BlendDownPoseUpRot(q, v, qsc, vsc, ch) : BlendDownPose(q, v, qsc, vsc, ch);
            else if (turning)
                BlendDownPosAlphaBlendUpRot(q, v, qsc, vsc, q2, v2, ch, cho);
            else
                BlendDownPosAlphaBlend(q, v, qsc, vsc, q2, v2, ch, cho);
        }
        return;
    }

    // Two layers: the lower body from channel 0, the upper body from channel 1.
    const SAnimSequence* s0 = m_Channels[0].m_pSequence;
    const SAnimSequence* s1 = m_Channels[1].m_pSequence;
    const SAnimSequence* s2 = m_Channels[2].m_pSequence;
    const SAnimSequence* prev = m_pTransitionSequence;
    if (transition) {
        const float w = m_TransitionWeight.m_Value;
        if (m_nTransitionKind == 0) {
            // The same root rule as in KeepCurrentRoot, here for channel 1: the saved position is
            // replaced by the current one, so the blend below can't move the root.
            if (!(AnimatesRoot(s1) && AnimatesRoot(prev)))
                m_SavedPose[0].m_Position = v1[0];
            for (uint32_t i = 0; i < n; ++i)
                TransitionBone(m_SavedPose[i], w, q1[i], v1[i]);
        } else {
            // Kinds other than 0 blend the lower layer; kind 2 then blends the upper layer as
            // well, with its root handled apart from the other bones.
            BlendFullPose(q0, v0, &m_Channels[0]);
            if (m_nTransitionKind == 2) {
                for (uint32_t i = 1; i < n; ++i)
                    TransitionBone(m_SavedPose[i], w, q1[i], v1[i]);
                q1[0] = Slerp(m_SavedPose[0].m_Rotation, q1[0], w);
                if (AnimatesRoot(s1) && AnimatesRoot(prev))
                    v1[0] = Lerp(m_SavedPose[0].m_Position, v1[0], w);
            }
        }
    }
    // Both layers must hang from the same root position or the body would come apart at the waist.
    // This follows the transition, which may have moved v0[0]; the upper layer keeps its own root
    // rotation.
    v1[0] = v0[0];
    m_BoneBox.SetNull();
    // Done before composing, so that all bones of the fading pose follow the replaced root.
    if (fading && !(AnimatesRoot(s2) && AnimatesRoot(s0)))
        v2[0] = v0[0];
    SPoseSteps steps(m_pMesh->m_Bones);
    steps.Compose(q0, v0, false);
    if (fading)
        steps.Compose(q2, v2, false);
    // Only the turned upper layer stays in root space; Apply brings its bones to model space
    // before they are mixed with the other two poses.
    steps.Compose(q1, v1, turning);
    const float a = m_Channels[2].m_fWeight;
    const SSkeletalMeshCFG* cfg = Config();
    const SUpperTurn turn(GetRotation(), turning ? m_fTurnYaw : 0.0f, turning ? m_fTurnPitch : 0.0f);
    const SQuaternion r1 = q1[0];
    const SVector3 rt1 = v1[0];
    for (uint32_t i = 0; i < n; ++i) {
        if (!IsUpperBody(i)) {
            if (fading)
                WriteBone(i, Slerp(q0[i], q2[i], a), Lerp(v0[i], v2[i], a));
            else
                WriteBone(i, q0[i], v0[i]);
            continue;
        }
        // The lower layer's share in an upper-body bone: 0 follows channel 1 alone, 1 follows
        // channel 0 alone, and values between soften the seam between the layers.
        const float m = cfg->m_BoneProperties[i].m_Value;
        SQuaternion q = q1[i];
        SVector3 t = v1[i];
        if (!turning) {
            q = Slerp(q, q0[i], m);
            t = Lerp(t, v0[i], m);
            if (fading) {
                q = Slerp(q, q2[i], a);
                t = Lerp(t, v2[i], a);
            }
        } else {
            // A root marked as upper body isn't turned: it is already in model space, and Apply
            // would put the root on top of itself.
            if (i != 0)
                turn.Apply(cfg->m_BoneProperties[i].m_YawWeight, r1, rt1, q, t);
            if (fading) {
                q = Slerp(q, q2[i], a);
                t = Lerp(t, v2[i], a);
            }
            // With a turn the lower layer is mixed in after the fade, without one before it, and
            // the order shows. For upper 0, channel 2 at 10, lower 20 and both weights 0.5, this
            // branch gives 5 and then 12.5, while the other gives 10 and then 10.
            q = Slerp(q, q0[i], m);
            t = Lerp(t, v0[i], m);
        }
        WriteBone(i, q, t);
    }
}

// ---- ComputePose (the frame's entry) -------------------------------------------------------------

int SSkeletalInstance::ComputePose(SSkeletalInstance* owner, SSkeletalInstance* source, uint32_t flags, int forceBox)
{
    (void)owner;
    if (m_pMesh == nullptr)
        return 0;
    // Without a loaded animation no pose is computed. The mesh's own bounding box, brought into
    // node space, takes its place, and the result is 0.
    if (m_pAnimation == nullptr || !m_pAnimation->IsLoaded()) {
        SBox box = m_pMesh->m_BoundingBox;
        if (box.IsFinite())
            box.TransByMatrix(m_pMesh->GetLocalMatrix());
        m_BoneBox = box;
        m_bBoneBoxInWorld = 0;
        SetLocalBox(box);
        MarkWorldBoxDirty();
        return 0;
    }
    if (source == nullptr)
        source = this;
    // The time of the first active body channel, or 0 if both are idle. The source supplies only
    // this time; the pose itself is evaluated from this node's channels.
    const float t = source->m_Channels[0].m_bActive ? source->m_Channels[0].m_fTime
                    : source->m_Channels[1].m_bActive ? source->m_Channels[1].m_fTime : 0.0f;
    SGraphic* graphic = SGraphic::Instance();
    const uint32_t frame = graphic ? graphic->GetFrameCount() : 0;
    // Must be worked out before the stamps below are renewed, or each call would look done. Exact
    // comparison is fine here because the stored time is a plain copy of the earlier one.
    const bool done = m_nPoseFrame == frame && source->m_fPoseTime == t;
    // A call with this flag leaves the stamps alone, so it doesn't make a later call in the same
    // frame skip its work.
    if ((flags & 4) == 0) {
        m_nPoseFrame = frame;
        source->m_fPoseTime = t;
    }
    std::vector<SMatrix4>& matrices = m_FrameData[0].m_BoneMatrices;
    const size_t bones = m_pMesh->m_Bones.size();
    // Empty matrices force an evaluation even if the stamps match, as there is no earlier pose to
    // reuse.
    if (matrices.empty()) {
        matrices.assign(bones, SMatrix4());
    } else if (done) {
        return 1;
    }
    for (int k = 0; k < 3; ++k) {
        // Rotations and translations grow together, so checking the size of one is enough. This
        // has to precede the data() calls, since a resize may move the arrays.
        if (g_PoseRotations[k].size() < bones) {
            g_PoseRotations[k].resize(bones);
            g_PoseTranslations[k].resize(bones);
        }
    }
    EvaluatePose(g_PoseRotations[0].data(), g_PoseTranslations[0].data(), g_PoseRotations[1].data(),
                 g_PoseTranslations[1].data(), g_PoseRotations[2].data(), g_PoseTranslations[2].data());
    // The frame record shows which sequences this pose was taken from: the camera waits for it
    // after an action change, so left empty it would wait for ever.
    for (int k = 0; k < 2; ++k)
        m_FrameData[0].m_ChannelStates[k].m_pSequence = m_Channels[k].m_bActive ? m_Channels[k].m_pSequence : nullptr;
    const bool scaled = std::fabs(m_fScale - 1.0f) > 1e-4f;
    // The bone box spans joint positions only, so a mesh with few bones would get a poor one; a
    // single bone gives just a point. Such meshes use a stored box unless forceBox is set.
    if (bones > 5 || forceBox) {
        SBox box = m_BoneBox;
        if (box.IsFinite()) {
            box.TransByMatrix(m_pMesh->GetLocalMatrix());
            // The lower edge is held at 0 or above in node space, before scaling, so bones below
            // the origin don't pull the box down.
            if (box.min.y < 0.0f)
                box.min.y = 0.0f;
            if (scaled) {
                box.min *= m_fScale;
                box.max *= m_fScale;
            }
        }
        m_BoneBox = box;
    } else {
        SBox box = m_pMesh->m_SavedBox;
        const SVector3 size = box.max - box.min;
        // The saved box counts only if it is finite and has some size; otherwise the mesh's
        // bounding box is used.
        if (!box.IsFinite() || size.IsNearlyZero())
            box = m_pMesh->m_BoundingBox;
        if (box.IsFinite()) {
            box.TransByMatrix(m_pMesh->GetLocalMatrix());
            if (scaled) {
                box.min *= m_fScale;
                box.max *= m_fScale;
            }
        }
        m_BoneBox = box;
    }
    // The box is in node space at this point, so the flag is cleared and the world box is marked
    // for renewal after the local one has been set.
    m_bBoneBoxInWorld = 0;
    SetLocalBox(m_BoneBox);
    MarkWorldBoxDirty();
    return 1;
}
