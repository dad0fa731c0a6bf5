// What the scene, the camera, the UI and the game ask the animated node about its body: bone
// positions, heights, boxes, move type, the frame snapshot, its memory; and its PostLoad.
#include <cmath>

#include "engine/skeletal/skel_animation.h"
#include "engine/skeletal/skel_attached.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/skeletal_mesh.h"

namespace {

// The first active of channels 0 and 1 with a sequence; null when none.
const SMeshAnimChannel* FirstActive(const SMeshAnimChannel* channels)
{
    for (int i = 0; i < 2; ++i)
        if (channels[i].m_bActive && channels[i].m_pSequence)
            return &channels[i];
    return nullptr;
}

}  // namespace

bool SSkeletalInstance::MeshLoaded() const { return m_pMesh && m_pMesh->IsLoaded(); }

// Scales within 0.005 of 1 count as unscaled: 1.004 gives the mesh's own local matrix, 1.01 goes
// through GetScaledMeshMatrix. GetBindPoseHeight, GetMeshHeight and GetRootBonePos place their
// points with the result, so they share this threshold.
SMatrix4 SSkeletalInstance::MeshMatrix() const
{
    SMatrix4 m = m_pMesh ? m_pMesh->GetLocalMatrix() : SMatrix4();
    if (m_pMesh && std::fabs(m_fScale - 1.0f) > 0.005f)
        GetScaledMeshMatrix(m);
    return m;
}

bool SSkeletalInstance::IsSimpleSkeleton() { return MeshLoaded() && m_pMesh->m_Bones.size() < 8; }

// Finds the highest bone by comparing y over all of them, and leaves point untouched on false.
// Heights of -3, -1 and -1 give the second bone: the first one seeds the result, so values below
// zero work, and a tie keeps the earlier bone.
bool SSkeletalInstance::GetBoneReferencePoint(SVector3* point)
{
    if (!MeshLoaded() || m_pMesh->m_Bones.empty() || point == nullptr)
        return false;
    for (size_t i = 0; i < m_pMesh->m_Bones.size(); ++i) {
        const SVector3 p = GetBonePosByIndex(static_cast<int32_t>(i));
        if (i == 0 || p.y > point->y)
            *point = p;
    }
    return true;
}

// Without a loaded mesh or an active sequence the answer is 1, not 0, so the root counts as
// animated until a sequence says otherwise.
uint32_t SSkeletalInstance::GetRootMotionFlag() const
{
    const SMeshAnimChannel* c = MeshLoaded() ? FirstActive(m_Channels) : nullptr;
    return c ? c->m_pSequence->m_AnimatesRoot : 1;
}

// Answers from frame slot 0, the posed snapshot, not from the live channels, and needs bone
// matrices there. The first snapshot channel with a sequence decides alone: if the flag of channel
// 0's sequence is 0, channel 1 is not asked.
bool SSkeletalInstance::IsPlayingOffsetTranslationMT()
{
    const SFrameThreadData& slot = m_FrameData[0];
    if (!MeshLoaded() || slot.m_BoneMatrices.empty())
        return false;
    for (int i = 0; i < 2; ++i)
        if (const SAnimSequence* s = slot.m_ChannelStates[i].m_pSequence)
            return s->m_IsOffsetTranslation != 0;
    return false;
}

// One matching channel is enough: if channel 0 has changed its sequence since the snapshot but
// active channel 1 still plays the same one, the snapshot counts as current. Sequences are
// compared by pointer, not by name.
bool SSkeletalInstance::IsSnapshotCurrent()
{
    const SFrameThreadData& slot = m_FrameData[0];
    if (m_Channels[0].m_bActive && m_Channels[0].m_pSequence == slot.m_ChannelStates[0].m_pSequence)
        return true;
    return m_Channels[1].m_bActive && m_Channels[1].m_pSequence == slot.m_ChannelStates[1].m_pSequence;
}

SVector3 SSkeletalInstance::GetLoopMoveOffset() const
{
    return m_bActionLooping && m_bLoopOffsetsValid ? m_LoopMoveOffset : SVector3();
}

SVector3 SSkeletalInstance::GetLoopMoveOffset2() const
{
    return m_bActionLooping && m_bLoopOffsetsValid ? m_LoopMoveOffset2 : SVector3();
}

// Zero asks for the node's stored move type, any other value for that of the playing sequence,
// where 0 also stands for no active sequence.
int32_t SSkeletalInstance::GetMoveType(int fromSequence) const
{
    if (!fromSequence)
        return m_MoveType;
    const SMeshAnimChannel* c = FirstActive(m_Channels);
    return c ? static_cast<int32_t>(c->m_pSequence->m_MoveType) : 0;
}

float SSkeletalInstance::GetBindPoseHeight() const
{
    if (!MeshLoaded() || m_pMesh->m_Bones.empty())
        return 90.0f;
    return m_pMesh->m_Bones[0].m_BindPose.m_Position.TransformCoord(MeshMatrix()).y;
}

// Measures the root's height at time 0 of the stand sequence and keeps it in m_fStandHeight while
// FLAG_STAND_HEIGHT_CACHED is up.
float SSkeletalInstance::GetStandHeight()
{
    const char* sequenceName = ResolveAction("stand");
    SAnimSequence* sequence = sequenceName ? FindSequence(sequenceName) : nullptr;
    if (sequence == nullptr)
        return GetBindPoseHeight();
    // The cache is asked only after the lookup: while no stand sequence is found, the bind pose
    // height is returned without being stored, so a sequence that turns up later is still
    // measured.
    if (m_Flags & FLAG_STAND_HEIGHT_CACHED)
        return m_fStandHeight;
    m_Flags |= FLAG_STAND_HEIGHT_CACHED;
    const SAnimSequence* own = m_pAnimation ? m_pAnimation->FindSequence(sequence->GetName()) : nullptr;
    if (own == nullptr) {
        m_fStandHeight = GetBindPoseHeight();
        return m_fStandHeight;
    }
    SQuaternion rotation;
    SVector3 translation;
    SampleBoneTrack(own->m_Chunk, 0, 0.0f, rotation, translation);
    m_fStandHeight = translation.TransformCoord(m_pMesh->GetLocalMatrix()).y;
    return m_fStandHeight;
}

// The two fallbacks differ: 80 while the mesh is not loaded, 0 when its saved box is not finite.
// The box is a copy, because TransByMatrix changes it in place and the mesh's own must stay as it
// is.
float SSkeletalInstance::GetMeshHeight() const
{
    if (!MeshLoaded())
        return 80.0f;
    SBox box = m_pMesh->m_SavedBox;
    if (!box.IsFinite())
        return 0.0f;
    box.TransByMatrix(MeshMatrix());
    return box.max.y - box.min.y;
}

// A negative index ends with null before the cast to unsigned could matter. For a node on its
// owner's skeleton both the array and the count are the owner's, so index must be an owner's bone
// index.
const SMatrix4* SSkeletalInstance::GetBoneMatrix(int32_t index) const
{
    const SMatrix4* bones = index >= 0 ? GetBoneMatrices() : nullptr;
    return bones && static_cast<uint32_t>(index) < GetBoneMatrixCount() ? bones + index : nullptr;
}

// The result stays in the character's own space: only the mesh matrix is applied, not the node's
// world matrix as in GetBonePos. Sources are tried in order: the owner if its skeleton is used,
// the posed root, then the bind pose.
SVector3 SSkeletalInstance::GetRootBonePos() const
{
    if (!MeshLoaded())
        return SVector3();
    if (m_Flags & FLAG_USE_OWNER_SKELETON)
        return m_pSkeletonOwner ? m_pSkeletonOwner->GetRootBonePos() : SVector3();
    if (!m_FrameData[0].m_BoneMatrices.empty())
        return m_FrameData[0].m_BoneMatrices[0].GetTranslation().TransformCoord(MeshMatrix());
    if (!m_pMesh->m_Bones.empty())
        return m_pMesh->m_Bones[0].m_BindPose.m_Position.TransformCoord(MeshMatrix());
    return SVector3();
}

void SSkeletalInstance::PostLoad()
{
    // GetBoundingBox falls back on this local box while the mesh is not loaded.
    SetLocalBox(SBox(SVector3(-100, -100, -100), SVector3(100, 100, 100)));
    if (GetScene()) {
        MarkWorldBoxDirty();
        MarkTransformChanged();
    }
    if (!MeshLoaded())
        return;
    for (auto& group : m_AttachedGroups)
        for (auto& e : group.second)
            if (e.second)
                e.second->m_pOwner = this;
    if (m_pMesh->m_AnimationSet)
        SetAnimation(m_pMesh->m_AnimationSet);
}

// An estimate: vectors count by capacity, strings by length, map entries by a flat 48 bytes. Two
// groups of three attachments each add (2 + 6) * 48 = 384 bytes besides the attachments' own. The
// mesh and the animation set are not counted.
uint32_t SSkeletalInstance::GetMemBytes()
{
    size_t bytes = SSceneNode::GetMemBytes() + sizeof(*this);
    const size_t mapEntry = 48;  // a tree node of the ordered maps
    for (const SMeshAnimChannel& c : m_Channels)
        bytes += c.m_ActionName.size();
    for (const SFrameThreadData& f : m_FrameData) {
        bytes += f.m_BoneMatrices.capacity() * sizeof(SMatrix4);
        for (const SChannelSnapshot& s : f.m_ChannelStates)
            bytes += s.m_ActionName.size();
    }
    bytes += m_NodeMaterials.capacity() * sizeof(SSkelMeshMaterial);
    for (auto& group : m_AttachedGroups) {
        bytes += mapEntry;
        for (auto& e : group.second)
            bytes += mapEntry + (e.second ? e.second->GetMemBytes() : 0);
    }
    bytes += m_DelayActions.capacity() * sizeof(SDelayPlatAction);
    bytes += m_ActiveActionGroup.size();
    for (auto& e : m_SequenceInfos)
        bytes += mapEntry + e.second.m_SequenceName.size() + e.second.m_PlayParam.size();
    bytes += m_FaceTracks.capacity() * sizeof(SPoseTrackBlendChannel);
    bytes += (m_YawTurns.capacity() + m_PitchTurns.capacity()) * sizeof(SQuadraticInterpolation<float>);
    for (auto& e : m_DynamicAttachInfos)
        bytes += mapEntry + e.second.m_Text.size() + e.second.m_SkinClass.size() + e.second.m_SkinName.size();
    bytes += m_DefaultFace.size() + m_LoopSequence.size() + m_DefaultAction.size();
    bytes += m_SkinMatrices.capacity() * sizeof(SMatrix4);
    return static_cast<uint32_t>(bytes);
}

// ---- The scene's view of the character -----------------------------------------------------------

bool SSkeletalInstance::IsMeshLoaded() { return MeshLoaded(); }

// The cast to const picks the const overload; without it the call would resolve to this method
// again and recurse without end.
bool SSkeletalInstance::IsPlayingOffsetTranslation()
{
    return static_cast<const SSkeletalInstance*>(this)->IsPlayingOffsetTranslation() != 0;
}

int32_t SSkeletalInstance::GetMoveType() { return GetMoveType(0); }

bool SSkeletalInstance::GetSequenceOffset(SVector3* offset)
{
    const SAnimSequence* sequence = MeshLoaded() ? GetCurSequence() : nullptr;
    // Only a sequence that neither moves the node nor translates the root sets the vector from its
    // own offset; otherwise it holds the root's start or nothing.
    if (offset == nullptr || sequence == nullptr || sequence->m_IsOffsetTranslation || sequence->m_AnimatesRoot)
        return false;
    *offset = m_RootMotionOffset;
    return true;
}

// False still fills out, with the node's position. True says only that the bone exists: before
// there is a pose, GetBonePos gives the box centre. The index is looked up first because
// GetBonePos itself reports no failure.
bool SSkeletalInstance::GetBonePos(const char* bone, SVector3* out)
{
    if (out == nullptr)
        return false;
    if (FindBoneIndex(bone) < 0) {
        *out = GetPosition();
        return false;
    }
    *out = GetBonePos(bone);
    return true;
}

SVector3 SSkeletalInstance::GetBonePosByIndex(int32_t index, const SVector3& offset)
{
    return GetBonePosByIndex(index) + offset;
}

SMatrix4 SSkeletalInstance::GetScaledMeshMatrix()
{
    SMatrix4 m;
    GetScaledMeshMatrix(m);
    return m;
}

bool SSkeletalInstance::GetMeshBox(SBox* box, SMatrix4* meshMatrix)
{
    if (!MeshLoaded())
        return false;
    if (box)
        *box = m_pMesh->m_BoundingBox;
    if (meshMatrix)
        *meshMatrix = m_pMesh->GetLocalMatrix();
    return true;
}

// Works on a copy, so m_BoneBox stays in the space m_bBoneBoxInWorld names, while the caller gets
// world space either way.
bool SSkeletalInstance::GetBodyBox(SBox* box)
{
    if (box == nullptr || !MeshLoaded() || !m_BoneBox.IsFinite())
        return false;
    *box = m_BoneBox;
    if (!m_bBoneBoxInWorld)
        box->TransByMatrix(GetWorldMatrix());
    return true;
}

// The bones' box spans only the joints: a skeleton's joints lie in its body's frontal plane, so seen
// from the side that box has no depth and a tap on the drawn figure passes beside it. The pick
// takes the mesh's own box as well, placed as the bone box is, which holds the skin round the bones.
SBox SSkeletalInstance::GetPickBox()
{
    SBox box = GetBox();
    if (!MeshLoaded() || !m_pMesh->m_BoundingBox.IsFinite() || box.IsInfinite())
        return box;
    SBox body = m_pMesh->m_BoundingBox;
    body.TransByMatrix(m_pMesh->GetLocalMatrix());
    // The node's scale is applied by hand between the mesh matrix and the world matrix: a body
    // from y 0 to 1.8 at scale 2 becomes 0 to 3.6.
    if (std::fabs(m_fScale - 1.0f) > 1e-4f) {
        body.min *= m_fScale;
        body.max *= m_fScale;
    }
    body.TransByMatrix(GetWorldMatrix());
    if (box.IsFinite())
        box.Merge(body);
    else
        box = body;
    return box;
}

const char* SSkeletalInstance::GetCurrentSequenceName()
{
    const SAnimSequence* sequence = MeshLoaded() ? GetCurSequence() : nullptr;
    return sequence ? sequence->GetName() : nullptr;
}

// Distance per second for this node: the configured speed times the node's scale times the playing
// rate. A record of 150 at scale 1.2 and rate 1.5 gives 270; 0 is returned when there is no
// record.
float SSkeletalInstance::GetWalkSpeed(const char* sequence)
{
    SSkeletalMeshCFG* cfg = Config();
    const SSequenceSpeed* record = sequence && cfg && cfg->IsLoaded() ? cfg->FindSequenceSpeed(sequence) : nullptr;
    if (record == nullptr)
        return 0.0f;
    // The record is the distance a second at rate 1 covers.
    float rate = 1.0f;
    for (int i = 0; i < 2; ++i) {
        const SMeshAnimChannel& c = m_Channels[i];
        if (c.m_bActive && c.m_pSequence && strcmp(c.m_pSequence->GetName(), sequence) == 0) {
            rate = c.m_fRate;
            break;
        }
    }
    // A paused or backward rate is taken as 1, so the speed is that of normal playback.
    if (rate <= 0.0f)
        rate = 1.0f;
    return record->m_MoveSpeed * m_fScale * rate;
}

bool SSkeletalInstance::FindSocket(const char* name, uint32_t flags, SVector3* position)
{
    SVector3 p, scale;
    SQuaternion rotation;
    if (position == nullptr || !FindAttachPointTransform(flags, name, p, rotation, scale))
        return false;
    *position = p;
    return true;
}

void SSkeletalInstance::GetPartBox(const char* part, SBox* box)
{
    if (box)
        GetBoundingBox(part, *box);
}

// A failed mesh is not asked for again, and one in flight gets only the wait hook, so repeated
// calls start no second load.
void SSkeletalInstance::RequestMeshLoad()
{
    if (m_pMesh == nullptr || m_pMesh->IsLoaded() || m_pMesh->IsLoadFailed())
        return;
    if (m_pMesh->IsLoadPending())
        m_pMesh->WaitLoadHook();
    else
        m_pMesh->RequestAsyncLoad();
}

bool SSkeletalInstance::IsMeshLoadFailed() { return m_pMesh != nullptr && m_pMesh->IsLoadFailed(); }

// Unlike GetMeshHeight this takes m_BoundingBox, not m_SavedBox, and answers 80 also for a box
// that is not finite.
float SSkeletalInstance::GetCharacterHeight()
{
    if (!MeshLoaded())
        return 80.0f;
    SBox box = m_pMesh->m_BoundingBox;
    if (!box.IsFinite())
        return 80.0f;
    SMatrix4 m = m_pMesh->GetLocalMatrix();
    if (std::fabs(m_fScale - 1.0f) > 0.005f)
        GetScaledMeshMatrix(m);
    box.TransByMatrix(m);
    return box.max.y - box.min.y;
}
