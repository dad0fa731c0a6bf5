// Scene nodes hung on bones (attach, detach, riding, attach matrices and points, sequence groups)
// and the per-frame placement of everything a character carries.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/fast_math.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/graphic/graphic.h"
#include "engine/skeletal/skel_animation.h"
#include "engine/skeletal/skel_attached.h"
#include "engine/skeletal/skel_classes.h"
#include "engine/skeletal/skel_effect_hooks.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/skeletal_mesh.h"

namespace {

// DetachNode leaves the group that AttachNode selects for a rider, so both must use this one
// string.
const char* const kRideGroup = "Ride";
const char* const kDefaultGroup = "default";
// UpdateAttachments passes this to Pause for the carried nodes in each frame the character is
// paused; an unpaused frame calls GoOn instead.
const float kForever = 1e10f;

// Gives null both for a null node and for a node of another class, so callers need to test only
// the result. The runtime class check is what makes the static_cast valid.
SSkeletalInstance* AsSkeletal(SSceneNode* node)
{
    return node && node->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance)) ? static_cast<SSkeletalInstance*>(node)
                                                                          : nullptr;
}

// True only when the mesh, its config and the animation set have all finished loading. Attaching
// to a mount waits for this on both sides, since it reads the rider's config and the mount's bones
// and starts group actions.
bool AllLoaded(SSkeletalInstance* c)
{
    SSkeletalMesh* mesh = c ? c->m_pMesh : nullptr;
    SSkeletalMeshCFG* cfg = mesh ? mesh->m_Config : nullptr;
    SSkelAnimation* set = c->GetAnimation();
    return mesh && mesh->IsLoaded() && cfg && cfg->IsLoaded() && set && set->IsLoaded();
}

// Rotation with row i scaled by scale i (the scale applies first), offset as translation.
SMatrix4 LocalPlacement(const SQuaternion& rotation, const SVector3& offset, const SVector3& scale)
{
    SMatrix4 l;
    rotation.ToRotationMatrix(l);
    const float s[3] = {scale.x, scale.y, scale.z};
    // Only the upper 3x3 is scaled, so the offset keeps its length: scale (2, 2, 2) with offset
    // (0, 0, 5) doubles the item but still puts it 5 along z.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            l.m[4 * r + c] *= s[r];
    l.SetTranslation(offset);
    return l;
}

void TakeDisplay(SSceneNode* node, SSceneNode* from)
{
    node->SetTransparent(from->GetTransparent());
    // Clamped to 0..1 on the way: an alpha of 1.3 is handed on as 1.0 and -0.2 as 0.0.
    node->SetAlpha(std::min(std::max(from->GetAlpha(), 0.0f), 1.0f));
}

}  // namespace

// ---- Attach rotation and matrices --------------------------------------------------------------

SQuaternion SSkeletalInstance::AttachRotation(const SVector3& degrees)
{
    // Takes degrees and works on half angles. The second angle turns about z and the third about
    // y: (0, 0, 90) gives sy = cy = 0.707 and so q = (0, 0.707, 0, 0.707), a quarter turn about y.
    // Callers that want a yaw must pass it third, as DetachNode does.
    const float k = SMath::PI / 180.0f;
    float sp, cp, sr, cr, sy, cy;
    SFastSinCos(&sp, &cp, degrees.x * k * 0.5f);
    SFastSinCos(&sr, &cr, degrees.y * k * 0.5f);
    SFastSinCos(&sy, &cy, degrees.z * k * 0.5f);
    SQuaternion q;
    q.x = sp * cr * cy + cp * sr * sy;
    q.y = cp * cr * sy - sp * sr * cy;
    q.z = cp * sr * cy - sp * cr * sy;
    q.w = cp * cr * cy + sp * sr * sy;
    return q;
}

// Builds the world placement of something hung on a bone. Matrices multiply left to right, from
// attach space through the bone to the world. An unloaded mesh, an unknown bone and a bone without
// a matrix each have their own fallback, so out is written on each path that ends here.
void SSkeletalInstance::GetAttachMatrix(const char* bone, const SQuaternion& rotation, const SVector3& offset,
                                        const SVector3& scale, SMatrix4& out)
{
    if (m_pMesh == nullptr || !m_pMesh->IsLoaded()) {
        out = SMatrix4();
        return;
    }
    const SMatrix4 l = LocalPlacement(rotation, offset, scale);
    // An instance that borrows its owner's skeleton hands the whole request up, because the bone
    // must be looked up where the pose lives. The recursion ends at the first instance without the
    // flag; with no owner set, the node's own world matrix stands in.
    if (m_Flags & FLAG_USE_OWNER_SKELETON) {
        if (m_pSkeletonOwner)
            m_pSkeletonOwner->GetAttachMatrix(bone, rotation, offset, scale, out);
        else
            out = l * GetWorldMatrix();
        return;
    }
    const int index = FindBoneIndex(bone);
    // Without a bone the mesh scale and m_fScale are applied by hand. The first multiplies the
    // rows and leaves the offset alone, the second is a matrix on the right and scales the offset
    // too: mesh scale 2, m_fScale 3 and offset (1, 0, 0) give a size factor of 6 and an offset of
    // (3, 0, 0).
    if (index < 0) {
        SMatrix4 lm = l;
        const float s[3] = {m_pMesh->m_Scale.x, m_pMesh->m_Scale.y, m_pMesh->m_Scale.z};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                lm.m[4 * r + c] *= s[r];
        if (m_fScale != 1.0f) {
            SMatrix4 u;
            u.MakeScale(SVector3(m_fScale, m_fScale, m_fScale));
            lm = lm * u;
        }
        out = lm * GetWorldMatrix();
        return;
    }
    const SMatrix4* b = GetBoneMatrix(index);
    // The bone exists but has no matrix at present. This falls back to the node's world matrix
    // without the two scales used for an unknown bone.
    if (b == nullptr) {
        out = l * GetWorldMatrix();
        return;
    }
    out = l * *b * *GetMeshWorldMatrix();
}

// Counterpart of GetAttachMatrix that stops at the mesh matrix and leaves out the world.
// PlaceAttachedNode uses it to learn where a child's own attach point lies relative to the child.
// An unknown bone and a bone without a matrix share one fallback here.
void SSkeletalInstance::GetAttachMatrixLocal(const char* bone, const SQuaternion& rotation, const SVector3& offset,
                                             const SVector3& scale, SMatrix4& out)
{
    if (m_pMesh == nullptr || !m_pMesh->IsLoaded()) {
        out = SMatrix4();
        return;
    }
    const SMatrix4 l = LocalPlacement(rotation, offset, scale);
    const SMatrix4 mesh = MeshMatrix();
    if (m_Flags & FLAG_USE_OWNER_SKELETON) {
        if (m_pSkeletonOwner)
            m_pSkeletonOwner->GetAttachMatrixLocal(bone, rotation, offset, scale, out);
        else
            out = l * mesh;
        return;
    }
    const int index = FindBoneIndex(bone);
    const SMatrix4* b = index >= 0 ? GetBoneMatrix(index) : nullptr;
    out = b ? l * *b * mesh : l * mesh;
}

void SSkeletalInstance::GetNotifyAttachMatrix(const char* bone, float angleX, float angleY, float angleZ,
                                              const SVector3& offset, const SVector3& scale, SMatrix4& out)
{
    // Written first so that the early returns below, including a borrowed skeleton with no owner,
    // still leave a defined result.
    out = SMatrix4();
    if (m_pMesh == nullptr || !m_pMesh->IsLoaded())
        return;
    if (m_Flags & FLAG_USE_OWNER_SKELETON) {
        if (m_pSkeletonOwner)
            m_pSkeletonOwner->GetNotifyAttachMatrix(bone, angleX, angleY, angleZ, offset, scale, out);
        return;
    }
    // Here the second angle turns about y and the third about z, while AttachRotation has them the
    // other way round, so the two are not interchangeable for the same three numbers.
    const SQuaternion r = SQuaternion::FromAngleAxis(angleZ, SVector3(0, 0, 1)) *
                          SQuaternion::FromAngleAxis(angleY, SVector3(0, 1, 0)) *
                          SQuaternion::FromAngleAxis(angleX, SVector3(1, 0, 0));
    const int index = FindBoneIndex(bone);
    const SMatrix4* b = index >= 0 ? GetBoneMatrix(index) : nullptr;
    if (b) {
        out = LocalPlacement(r, offset, scale) * *b * *GetMeshWorldMatrix();
        return;
    }
    // With no bone to hang on, the root bone's offset is added so that the placement still goes
    // with the root. GetRootBoneOffset returns zero when it has nothing to add.
    out = LocalPlacement(r, GetRootBoneOffset() + offset, scale) * GetWorldMatrix();
}

// Climbs the owner chain in a loop to the first instance with its own skeleton and reads the bone
// there. An owner without a loaded mesh ends the climb with the world matrix of the last instance
// reached. If this object uses its own skeleton and its mesh is not loaded, out keeps the caller's
// value.
void SSkeletalInstance::GetBoneWorldMatrix(const char* bone, SMatrix4& out)
{
    SSkeletalInstance* source = this;
    while (source->m_Flags & FLAG_USE_OWNER_SKELETON) {
        SSkeletalInstance* owner = source->m_pSkeletonOwner;
        if (owner == nullptr || owner->m_pMesh == nullptr || !owner->m_pMesh->IsLoaded()) {
            out = source->GetWorldMatrix();
            return;
        }
        source = owner;
    }
    if (source->m_pMesh == nullptr || !source->m_pMesh->IsLoaded())
        return;
    const int index = source->FindBoneIndex(bone);
    const SMatrix4* b = index >= 0 ? source->GetBoneMatrix(index) : nullptr;
    out = b ? *b * *source->GetMeshWorldMatrix() : source->GetWorldMatrix();
}

// Position of bone 0 after the mesh matrix, taken from channel 0. It is zero when the mesh is not
// loaded, the channel has no sequence, the sequence animates the root itself, or no bone matrices
// have been computed yet.
SVector3 SSkeletalInstance::GetRootBoneOffset() const
{
    const SMeshAnimChannel& c = m_Channels[0];
    if (m_pMesh == nullptr || !m_pMesh->IsLoaded() || c.m_pSequence == nullptr || c.m_pSequence->m_AnimatesRoot ||
        m_FrameData[0].m_BoneMatrices.empty())
        return SVector3();
    return (m_FrameData[0].m_BoneMatrices[0] * MeshMatrix()).GetTranslation();
}

// ---- Attach points ----------------------------------------------------------------------------------

int SSkeletalInstance::GetAttachPointTransform(const char* pointName, SVector3& outPosition,
                                               SQuaternion& outRotation, SVector3& outScale)
{
    SSkeletalMeshCFG* cfg = Config();
    if (pointName == nullptr || m_pMesh == nullptr || !m_pMesh->IsLoaded() || cfg == nullptr || !cfg->IsLoaded())
        return 0;
    // Points are found by the CRC of their name within the effect group of the config. The out
    // parameters are written only when 1 is returned, which lets FindAttachPointTransform try
    // several instances with the same variables.
    SSkelMeshAttachedInfo* info = cfg->FindAttachedInfo(g_nSkelGroupEffectCRC, SSkelNameCrc(pointName));
    if (info == nullptr)
        return 0;
    SMatrix4 m;
    GetAttachMatrix(info->m_BoneName.c_str(), AttachRotation(info->m_EulerAngles), info->m_Offset,
                    info->m_Scale * info->m_UniformScale, m);
    m.Decompose(outScale, outRotation, outPosition);
    return 1;
}

// The flag bits are tried in the order 1, 2, 4, 8 and the first hit wins. With flags 3, for
// example, the owner-static attachments are asked first, then the effect group, then this
// instance's own points.
int SSkeletalInstance::FindAttachPointTransform(uint32_t flags, const char* pointName, SVector3& outPosition,
                                                SQuaternion& outRotation, SVector3& outScale)
{
    if (pointName == nullptr || m_pMesh == nullptr || !m_pMesh->IsLoaded())
        return 0;
    // Asks each skeletal attachment in one group for the point, in map order. Other node classes
    // are passed over, and a group that does not exist counts as no hit.
    auto tryGroup = [&](uint32_t groupCrc) {
        auto it = m_AttachedGroups.find(groupCrc);
        if (it == m_AttachedGroups.end())
            return 0;
        for (auto& e : it->second) {
            SSkeletalInstance* c = e.second ? AsSkeletal(e.second->m_pNode) : nullptr;
            if (c && c->GetAttachPointTransform(pointName, outPosition, outRotation, outScale))
                return 1;
        }
        return 0;
    };
    if ((flags & 1) && tryGroup(g_nSkelGroupOwnerStaticCRC))
        return 1;
    if ((flags & 2) && (tryGroup(g_nSkelGroupEffectCRC) ||
                        GetAttachPointTransform(pointName, outPosition, outRotation, outScale)))
        return 1;
    // For this bit the point name serves as the group name too: its CRC selects the group, and the
    // same name is then looked up in that group's members.
    if ((flags & 4) && tryGroup(SSkelNameCrc(pointName)))
        return 1;
    if (flags & 8) {
        // Only nodes attached with a tag are asked; an untagged node is skipped even if it has the
        // point.
        for (auto& e : m_AttachedNodes) {
            SSkeletalInstance* c = e.second.m_pTag ? AsSkeletal(e.first) : nullptr;
            if (c && c->GetAttachPointTransform(pointName, outPosition, outRotation, outScale))
                return 1;
        }
    }
    return 0;
}

// ---- Attaching and detaching ------------------------------------------------------------------------

void SSkeletalInstance::AttachNode(SSceneNode* node, const char* bone, const SQuaternion& rotation,
                                   const SVector3& offset, const SVector3& scale, const void* tag, int32_t follow,
                                   int32_t keepTransform, const char* text, int32_t ride)
{
    if (node == nullptr)
        return;
    ISkelEffects& effects = SSkelEffects();
    const bool effect = effects.IsEffect(node);
    if (effect)
        node->SetNodeFlags(static_cast<uint8_t>(node->GetNodeFlags() | NODE_FLAG_ANY_DISTANCE));
    // Must be looked up before the operator[] below, which creates the entry and would make each
    // node seem already attached.
    auto found = m_AttachedNodes.find(node);
    const bool again = found != m_AttachedNodes.end();
    SSceneNodeAttachedInfo& info = m_AttachedNodes[node];
    info.m_BoneName = bone ? bone : "";
    info.m_Rotation = rotation;
    info.m_Offset = offset;
    info.m_Scale = again ? scale * m_fScale : scale;
    info.m_pTag = tag;
    info.m_bFollow = follow;
    info.m_bKeepTransform = keepTransform;
    info.m_bHasText = text != nullptr;
    info.m_bRide = ride;
    info.m_Text = text ? text : "";
    // A new node with a tag starts unstepped, so its first UpdateAttachments places it but passes
    // a time step of zero. An untagged one gets the full step at once. Attaching again leaves the
    // mark as it was.
    if (!again)
        info.m_bStepped = tag == nullptr ? 1 : 0;
    node->SetAttachedTo(this);
    SVector3 placedScale = scale;
    // Places the node right away instead of waiting for the next update. placedScale then holds
    // the scale after bone and world, which the effect branch below needs; with keepTransform it
    // stays the scale passed in.
    if (!keepTransform) {
        SMatrix4 m;
        GetAttachMatrix(bone, rotation, offset, scale, m);
        SVector3 position;
        SQuaternion q;
        m.Decompose(placedScale, q, position);
        node->SetPosition(position);
        node->SetRotation(q);
        node->SetScale(placedScale);
        node->NotifyTransformChanged();
    }
    // Turns and root motion the child gathered while moving by itself are dropped, since this
    // object now decides where it stands.
    if (SSkeletalInstance* child = AsSkeletal(node)) {
        CopyDisplaySettingsTo(child);
        child->m_Flags2 &= static_cast<uint8_t>(~FLAG2_TURNING);
        child->m_YawTurns.clear();
        child->m_PitchTurns.clear();
        child->m_RootMotionOffset = SVector3();
        child->m_RootMotionDelta = SVector3();
        // DetachNode reverts both settings, relying on the m_bRide value stored in the entry.
        if (ride) {
            child->SetFlag(FLAG_SYNC_WITH_PARENT, true);
            child->SetActionGroup(kRideGroup);
        }
    } else if (effect) {
        effects.SetScale(node, SLargestOf(placedScale));
    }
}

// Hangs a node on a named point of this instance's config, or queues the request until the
// resources are loaded. An instance that is itself an attachment takes none, and a name the loaded
// config does not know is dropped without an entry.
void SSkeletalInstance::AttachNodeToPoint(SSceneNode* node, const char* pointName, const char* text)
{
    if (node == nullptr || pointName == nullptr || m_bIsAttachment)
        return;
    if (ResourcesLoaded()) {
        SSkelMeshAttachedInfo* info = Config()->FindAttachedInfo(g_nSkelGroupEffectCRC, SSkelNameCrc(pointName));
        if (info == nullptr)
            return;
        AttachNode(node, info->m_BoneName.c_str(), AttachRotation(info->m_EulerAngles), info->m_Offset,
                   info->m_Scale * info->m_UniformScale, nullptr, 1, 0, text, 0);
        return;
    }
    // A node has at most one queued request. A second one replaces name and text and takes no
    // further reference, so the single Release on flushing stays balanced.
    for (SDelayAttachedDesc& d : m_DelayAttached)
        if (d.m_pNode == node) {
            d.m_Name = pointName;
            d.m_Text = text ? text : "";
            d.m_bHasText = text != nullptr;
            return;
        }
    // The queue owns this reference; FlushDelayedAttach or DetachNode gives it back.
    node->AddRef();
    m_DelayAttached.push_back(SDelayAttachedDesc{pointName, text ? text : "", text != nullptr, node});
}

void SSkeletalInstance::FlushDelayedAttach()
{
    std::vector<SDelayAttachedDesc> pending;
    // Emptied by swap before the loop, because AttachNodeToPoint queues the node again if the
    // resources are still not loaded, and that push_back would otherwise invalidate the iteration.
    pending.swap(m_DelayAttached);
    for (SDelayAttachedDesc& d : pending) {
        AttachNodeToPoint(d.m_pNode, d.m_Name.c_str(), d.m_bHasText ? d.m_Text.c_str() : nullptr);
        // Returns the queue's reference only after the call above, so the node stays alive while
        // it is attached. If it was queued again, that entry took its own reference.
        d.m_pNode->Release();
    }
}

// The rider's side of mounting. It attaches at once when both sides are fully loaded; otherwise
// one request per parent is kept, the latest name winning, until FlushDelayedAttachSelf finds both
// ready.
void SSkeletalInstance::AttachSelfTo(SSceneNode* parent, const char* name)
{
    if (parent == nullptr || name == nullptr)
        return;
    SSkeletalInstance* mount = AsSkeletal(parent);
    if (AllLoaded(this) && mount && AllLoaded(mount)) {
        AttachSelfNow(parent, name);
        return;
    }
    bool found = false;
    for (SDelayAttachSelfDesc& d : m_DelayAttachSelf)
        if (d.m_pParent == parent) {
            d.m_Name = name;
            found = true;
        }
    if (!found) {
        parent->AddRef();
        m_DelayAttachSelf.push_back(SDelayAttachSelfDesc{parent, name});
    }
    SSkeletalMesh* mesh = mount ? mount->m_pMesh : nullptr;
    // Starts loading the mount's mesh only if nothing is under way and no attempt has failed, so
    // repeated calls while waiting neither pile up requests nor retry a failed load.
    if (mesh && !mesh->IsLoaded() && !mesh->IsLoadFailed() && !mesh->IsLoadPending() &&
        !(mesh->m_Config && mesh->m_Config->IsLoadPending()))
        mesh->RequestAsyncLoad();
}

void SSkeletalInstance::AttachSelfNow(SSceneNode* parent, const char* name)
{
    SSkeletalMeshCFG* cfg = Config();
    if (cfg == nullptr || name == nullptr)
        return;
    // The seat is described in the rider's own config, but the bone named there is one of the
    // mount's, because the mount does the attaching below.
    SSkelMeshAttachedInfo* info = cfg->FindAttachedInfo(g_nSkelGroupAttachedToCRC, SSkelNameCrc(name));
    if (info == nullptr)
        return;
    const SQuaternion r = AttachRotation(info->m_EulerAngles);
    SSkeletalInstance* mount = AsSkeletal(parent);
    if (mount == nullptr)
        return;
    // The configured scale goes to the mount, while the rider is attached with scale 1. A uniform
    // scale of 1.2 therefore enlarges the mount by 1.2 and reaches the rider only through the
    // mount's matrices. The qualified call picks the base class version of SetScale.
    mount->SSceneNode::SetScale(info->m_Scale * info->m_UniformScale);
    mount->AttachNode(this, info->m_BoneName.c_str(), r, info->m_Offset, SVector3(1, 1, 1), nullptr, 1, 0, nullptr,
                      1);
}

void SSkeletalInstance::FlushDelayedAttachSelf()
{
    // The index moves on only past entries that stay; after an erase the next entry already sits
    // at i.
    for (size_t i = 0; i < m_DelayAttachSelf.size();) {
        SDelayAttachSelfDesc& d = m_DelayAttachSelf[i];
        SSceneNode* parent = d.m_pParent;
        if (parent == nullptr) {
            m_DelayAttachSelf.erase(m_DelayAttachSelf.begin() + i);
            continue;
        }
        // A count of one means that the queue holds the last reference, so nobody else wants this
        // parent any more. The request is dropped and the reference given back.
        if (parent->GetRef() <= 1) {
            m_DelayAttachSelf.erase(m_DelayAttachSelf.begin() + i);
            parent->Release();
            continue;
        }
        SSkeletalInstance* mount = AsSkeletal(parent);
        if (AllLoaded(this) && mount && AllLoaded(mount)) {
            // Copied because the erase below invalidates d. The entry goes before the attach, and
            // the parent is released after it, so the mount is still held while the rider is hung
            // on it.
            const std::string name = d.m_Name;
            m_DelayAttachSelf.erase(m_DelayAttachSelf.begin() + i);
            AttachSelfNow(parent, name.c_str());
            parent->Release();
            continue;
        }
        ++i;
    }
}

void SSkeletalInstance::AttachEffectToBone(const char* effectName, const char* bone, const SVector3& offset,
                                           const SQuaternion& rotation, float uniformScale)
{
    SOctreeSceneManager* scene = GetScene();
    if (effectName == nullptr || scene == nullptr)
        return;
    SSceneNode* effect = scene->CreateSceneNode("SEffect");
    ISkelEffects& effects = SSkelEffects();
    if (effect == nullptr || !effects.IsEffect(effect))
        return;
    effects.SetEffectRes(effect, effectName);
    effects.SetCallerValue(effect, 1);
    effects.StopSpawn(effect);
    // Attached without a tag, so it steps from its first update on, and DetachByTag reaches it
    // only when called with a null tag.
    AttachNode(effect, bone, rotation, offset, SVector3(uniformScale, uniformScale, uniformScale), nullptr, 1, 0,
               nullptr, 0);
}

void SSkeletalInstance::DetachNode(SSceneNode* node)
{
    if (node == nullptr)
        return;
    // A queued attach is cancelled too; otherwise a later flush would hang the node on again after
    // it was detached.
    for (auto it = m_DelayAttached.begin(); it != m_DelayAttached.end(); ++it)
        if (it->m_pNode == node) {
            m_DelayAttached.erase(it);
            node->Release();
            break;
        }
    SSkeletalInstance* child = AsSkeletal(node);
    if (child) {
        // The child may also have queued itself through AttachSelfTo with this object as parent.
        // That entry lives in the child's list and has to go for the same reason.
        std::vector<SDelayAttachSelfDesc>& pending = child->m_DelayAttachSelf;
        for (auto it = pending.begin(); it != pending.end(); ++it)
            if (it->m_pParent == this) {
                pending.erase(it);
                if (GetRef() > 1)
                    Release();
                break;
            }
    }
    auto found = m_AttachedNodes.find(node);
    if (found != m_AttachedNodes.end()) {
        // Read before the erase, which invalidates the iterator.
        const bool rode = found->second.m_bRide != 0;
        m_AttachedNodes.erase(found);
        if (child) {
            child->SetAfterimage(false);
            child->m_Flags2 &= static_cast<uint8_t>(~FLAG2_TURNING);
            child->m_YawTurns.clear();
            child->m_PitchTurns.clear();
            if (rode) {
                child->LeaveActionGroup(kRideGroup);
                child->SetFlag(FLAG_SYNC_WITH_PARENT, false);
                // After the ride group is left, the first attachment record whose description
                // names an action group decides the child's group; map order settles which is
                // first. The done flag is needed because the inner break leaves only the inner
                // loop.
                for (auto& group : m_AttachedGroups) {
                    bool done = false;
                    for (auto& e : group.second) {
                        SSkelAttached* a = e.second;
                        if (a && a->m_pInfo && !a->m_pInfo->m_ActionGroupName.empty()) {
                            child->SetActionGroup(a->m_pInfo->m_ActionGroupName.c_str());
                            done = true;
                            break;
                        }
                    }
                    if (done)
                        break;
                }
                child->ReplayGroupActions();
            }
            float yaw, pitch, roll;
            GetRotation().ToRotationYawPitchRoll(yaw, pitch, roll);
            // The rider is set upright, facing the way this object faces: pitch and roll are
            // discarded and only the yaw is kept. It goes in as the third angle, which
            // AttachRotation turns about y, after conversion from radians, so pi / 2 becomes 90.
            SQuaternion q = AttachRotation(SVector3(0, 0, yaw * 180.0f / SMath::PI));
            const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
            // The length test avoids a division by zero; a quaternion too short to normalize
            // becomes all zeros.
            q = length < 1e-8f ? SQuaternion(0, 0, 0, 0) : q * (1.0f / length);
            child->SetRotation(q);
        } else if (SSkelEffects().IsEffect(node)) {
            SSkelEffects().ForgetOwner(node);
        }
    }
    // Outside the test above, so the link is cleared even for a node that had no entry here.
    node->SetAttachedTo(nullptr);
}

void SSkeletalInstance::DetachAllNodes()
{
    // DetachNode erases the entry, so the first one is fetched afresh each time and no iterator is
    // kept across the call. The loop ends because AttachNode refuses null nodes, which DetachNode
    // would return from without erasing.
    while (!m_AttachedNodes.empty())
        DetachNode(m_AttachedNodes.begin()->first);
}

// A shorter path than DetachNode: queued requests, the ride group and the child's rotation are
// left alone. Tags are compared as pointers, so a null tag selects all untagged nodes. stopSpawn
// and stopNow work independently, and only on effects.
void SSkeletalInstance::DetachByTag(const void* tag, int stopNow, int stopSpawn)
{
    ISkelEffects& effects = SSkelEffects();
    for (auto it = m_AttachedNodes.begin(); it != m_AttachedNodes.end();) {
        if (it->second.m_pTag != tag) {
            ++it;
            continue;
        }
        SSceneNode* node = it->first;
        // Erased before the node is touched; node was copied out first, and the returned iterator
        // carries the loop on.
        it = m_AttachedNodes.erase(it);
        if (node == nullptr)
            continue;
        node->SetAttachedTo(nullptr);
        if (SSkeletalInstance* child = AsSkeletal(node)) {
            child->SetAfterimage(false);
        } else if (effects.IsEffect(node)) {
            if (stopSpawn)
                effects.StopSpawn(node);
            effects.ForgetOwner(node);
            if (stopNow)
                effects.EndNow(node);
        }
    }
}

int SSkeletalInstance::HasAttachedWithTag(const void* tag) const
{
    for (const auto& e : m_AttachedNodes)
        if (e.first && e.second.m_pTag == tag)
            return 1;
    return 0;
}

// Hides and ends the effects but keeps their entries, so UpdateAttachments goes on placing and
// updating them until they are detached.
void SSkeletalInstance::StopAttachedEffectsNow()
{
    ISkelEffects& effects = SSkelEffects();
    for (auto& e : m_AttachedNodes)
        if (effects.IsEffect(e.first)) {
            e.first->SetVisible(false);
            effects.EndNow(e.first);
        }
}

// ---- Sequence groups --------------------------------------------------------------------------------

void SSkeletalInstance::SetActionGroup(const char* name)
{
    SSkeletalMeshCFG* cfg = Config();
    if (name == nullptr || m_pMesh == nullptr || cfg == nullptr || !cfg->IsLoaded())
        return;
    SSequenceGroupDesc* group = cfg->FindSequenceGroup(name);
    // The group is laid over a table that must already be filled, and choosing the active group
    // again does nothing.
    if (group == nullptr || m_ActiveActionGroup == name || m_SequenceInfos.empty())
        return;
    bool copied = false;
    // Entries with an empty sequence name are skipped, so the group changes only what it defines.
    // If it sets the walk action and leaves idle empty, idle keeps its current sequence.
    for (const auto& e : group->m_Sequences)
        if (!e.second.m_SequenceName.empty()) {
            m_SequenceInfos[e.first] = e.second;
            copied = true;
        }
    m_ActiveActionGroup = name;
    if (copied)
        ReplayGroupActions();
}

void SSkeletalInstance::LeaveActionGroup(const char* name)
{
    SSkeletalMeshCFG* cfg = Config();
    if (m_pMesh == nullptr || m_pAnimation == nullptr || name == nullptr || cfg == nullptr || !cfg->IsLoaded())
        return;
    SSequenceGroupDesc* defaults = cfg->FindSequenceGroup(cfg->m_DefaultGroupName.c_str());
    SSequenceGroupDesc* named = cfg->FindSequenceGroup(name);
    if (defaults == nullptr || named == nullptr || strcmp(name, kDefaultGroup) == 0)
        return;
    // With no default sequences there is nothing to put back, so only the active name changes.
    if (defaults->m_Sequences.empty()) {
        m_ActiveActionGroup = kDefaultGroup;
        return;
    }
    bool changed = false;
    // Side by side; a shorter named group counts as empty entries from its end on.
    auto n = named->m_Sequences.begin();
    for (const auto& d : defaults->m_Sequences) {
        // Pairing goes by position in map order, not by key. With three defaults and a named group
        // of two, the third default counts as not set by the group and is restored only if the
        // current name is empty.
        const bool namedSet = n != named->m_Sequences.end() && !n->second.m_SequenceName.empty();
        if (n != named->m_Sequences.end())
            ++n;
        SSequenceInfo& current = m_SequenceInfos[d.first];
        if ((current.m_SequenceName.empty() || namedSet) && current.m_SequenceName != d.second.m_SequenceName) {
            current.m_SequenceName = d.second.m_SequenceName;
            changed = true;
        }
    }
    m_ActiveActionGroup = kDefaultGroup;
    if (changed)
        ReplayGroupActions();
}

// Switches channels 0 and 1 to the sequence the table now gives for their current action. A
// channel already on that sequence is skipped, so calling this twice in a row does not restart it.
void SSkeletalInstance::ReplayGroupActions()
{
    for (int i = 0; i < 2; ++i) {
        SMeshAnimChannel& c = m_Channels[i];
        if (!c.m_bActive || c.m_pSequence == nullptr)
            continue;
        auto it = m_SequenceInfos.find(c.m_nActionCrc);
        if (it == m_SequenceInfos.end() || it->second.m_SequenceName.empty() ||
            it->second.m_SequenceName == c.m_pSequence->GetName())
            continue;
        // Name and parameter are copied so that they stay valid during DoPlayAction, whatever it
        // does to the table.
        const std::string sequence = it->second.m_SequenceName;
        const std::string action = it->second.m_PlayParam;
        const uint32_t loop = c.m_bLoop;
        // Keeps the channel's pace by dividing speed by step: 30 over 0.5 gives 60. A step of zero
        // would divide by zero, so 100 is used instead.
        const float rate = c.m_fStep != 0.0f ? c.m_fSpeed / c.m_fStep : 100.0f;
        // Cleared before the call so that DoPlayAction meets an inactive channel.
        c.m_bActive = 0;
        DoPlayAction(i == 0 ? 1 : 2, sequence.c_str(), loop, action.c_str(), i == 0 ? 2 : 0, rate, -1.0f, 0, 0.2f, 0,
                     SQuaternion());
    }
}

// ---- Placement per frame ----------------------------------------------------------------------------

void SSkeletalInstance::UpdateAttachments(float scaledStep, float dt)
{
    ISkelEffects& effects = SSkelEffects();
    const bool paused = IsPaused();
    // Placement still runs while paused, so carried nodes follow a character that is moved, but
    // with zero steps neither they nor the afterimages age.
    if (paused)
        scaledStep = dt = 0.0f;
    for (auto& group : m_AttachedGroups) {
        std::map<uint32_t, SSkelAttached*>& records = group.second;
        for (auto it = records.begin(); it != records.end();) {
            SSkelAttached* a = it->second;
            SSceneNode* node = a ? a->m_pNode : nullptr;
            if (node == nullptr) {
                ++it;
                continue;
            }
            // Placed before it is updated, so the node steps from this frame's position and not
            // the last one.
            PlaceAttachment(a);
            a->Update();
            // The carried node steps by the time given here, not the scene's frame time.
            if (paused)
                node->Pause(kForever);
            else
                node->GoOn(1);
            node->Update(scaledStep);
            if (effects.IsEffect(node) && effects.IsFinished(node)) {
                // The record leaves the map before its reference is released, so the map does not
                // keep a pointer to a record that may be gone.
                it = records.erase(it);
                a->Release();
                continue;
            }
            ++it;
        }
    }
    for (auto it = m_Afterimages.begin(); it != m_Afterimages.end();) {
        it->m_fAge += dt;
        // The fade stops at its limit: 0.4 plus a dt of 0.2 with a limit of 0.5 gives 0.5. The age
        // goes on and alone decides when the afterimage is removed.
        it->m_fFade = std::min(it->m_fFade + dt, it->m_fFadeLimit);
        if (it->m_fAge > it->m_fLifetime)
            it = m_Afterimages.erase(it);
        else
            ++it;
    }
    for (auto it = m_AttachedNodes.begin(); it != m_AttachedNodes.end();) {
        SSceneNode* node = it->first;
        if (node == nullptr) {
            it = m_AttachedNodes.erase(it);
            continue;
        }
        PlaceAttachedNode(node, it->second);
        // Hit effects run on dt, all others on scaledStep. With dt 0.016 and scaledStep 0.008 the
        // carried nodes play at half speed while hit effects keep their pace.
        const float step = effects.IsEffect(node) && effects.IsHitEffect(node) ? dt : scaledStep;
        node->Update(it->second.m_bStepped ? step : 0.0f);
        it->second.m_bStepped = 1;
        ++it;
    }
}

// Places one group attachment from its description, copies the display state to it and stores the
// matrix in the record. It passes no time on, so PlaceAllAttachments can call it outside the
// update.
void SSkeletalInstance::PlaceAttachment(SSkelAttached* record)
{
    SSceneNode* node = record ? record->m_pNode : nullptr;
    if (m_pMesh == nullptr || node == nullptr)
        return;
    TakeDisplay(node, this);
    SSkeletalInstance* child = AsSkeletal(node);
    if (child)
        child->m_nLod = m_nLod;
    SMatrix4 m;
    bool atBone = false;
    const SSkelMeshAttachedInfo* info = record->m_pInfo;
    // Without a description, or when the part shares the owner's skeleton, it takes the
    // character's own placement with the mesh scale and no bone.
    if (info == nullptr || info->m_bUseOwnerSkeleton) {
        SMatrix4 s;
        s.MakeScale(m_pMesh->m_Scale);
        m = s * GetWorldMatrix();
    } else {
        SMatrix4 r;
        AttachRotation(info->m_EulerAngles).ToRotationMatrix(r);
        SMatrix4 k;
        k.MakeScale(info->m_Scale * info->m_UniformScale);
        // The scale comes after the rotation here, unlike in LocalPlacement, so it works along the
        // bone's axes. An item long in x and turned 90 degrees about z lies along y, and scale (2,
        // 1, 1) then leaves its length unchanged. The offset is set afterwards and is not scaled.
        SMatrix4 l = r * k;
        l.SetTranslation(info->m_Offset);
        const int index = FindBoneIndex(info->m_BoneName.c_str());
        if (index < 0) {
            m = l * GetWorldMatrix();
        } else {
            const SMatrix4* b = GetBoneMatrix(index);
            // Keeps the last placement when the bone has no matrix, instead of jumping to the
            // character's origin.
            if (b == nullptr)
                return;
            m = l * *b * *GetMeshWorldMatrix();
            atBone = true;
        }
    }
    node->SetCachedWorldMatrix(m);
    record->m_PlaceMatrix = m;
    SVector3 scale, position;
    SQuaternion rotation;
    m.Decompose(scale, rotation, position);
    ISkelEffects& effects = SSkelEffects();
    // Map height and effect scale apply only to effects on a found bone; the fallbacks above leave
    // both alone.
    if (atBone && effects.IsEffect(node)) {
        SGraphic* graphic = SGraphic::Instance();
        if (graphic && effects.UsesMapHeight(node))
            graphic->SetToMapBaseHeight(&position);
        effects.SetScale(node, SLargestOf(scale));
    }
    node->SetPosition(position);
    node->SetScale(scale);
    node->SetRotation(rotation);
}

void SSkeletalInstance::PlaceAttachedNode(SSceneNode* node, SSceneNodeAttachedInfo& info)
{
    // A node that does not follow stays where AttachNode put it.
    if (!info.m_bFollow || node == nullptr)
        return;
    TakeDisplay(node, this);
    // Only the position follows here; the node keeps its own rotation and scale. The offset is
    // added in engine axes and does not turn with the character.
    if (info.m_bKeepTransform) {
        SGraphic* graphic = SGraphic::Instance();
        const SVector3 at = graphic ? graphic->LogicToEnginePos(GetLogicPosition()) : GetLogicPosition();
        node->SetPosition(at + info.m_Offset);
        node->NotifyTransformChanged();
        return;
    }
    SMatrix4 m;
    GetAttachMatrix(info.m_BoneName.c_str(), info.m_Rotation, info.m_Offset, info.m_Scale, m);
    SVector3 scale, p;
    SQuaternion rotation;
    m.Decompose(scale, rotation, p);
    node->SetRotation(rotation);
    node->SetScale(scale);
    SSkeletalInstance* child = AsSkeletal(node);
    // With a text, the child is hung by its own point of that name instead of by its origin, so it
    // is shifted until that point meets the attach position.
    if (info.m_bHasText && child && child->ResourcesLoaded()) {
        SSkelMeshAttachedInfo* point =
            child->Config()->FindAttachedInfo(g_nSkelGroupAttachedToCRC, SSkelNameCrc(info.m_Text.c_str()));
        if (point) {
            SMatrix4 a;
            child->GetAttachMatrixLocal(point->m_BoneName.c_str(), AttachRotation(point->m_EulerAngles),
                                        point->m_Offset, point->m_Scale * point->m_UniformScale, a);
            SMatrix4 upper = m;
            // The translation is cleared so that the point's vector is only turned and scaled.
            // With m at (10, 0, 0), scale 2 and the point at (1, 0, 0), p becomes 10 - 2 = 8, and
            // the point lands on 8 + 2 = 10.
            upper.SetTranslation(SVector3());
            p = p - a.GetTranslation() * upper;
        }
    }
    ISkelEffects& effects = SSkelEffects();
    const bool effect = effects.IsEffect(node);
    if (effect && effects.UsesMapHeight(node))
        if (SGraphic* graphic = SGraphic::Instance())
            graphic->SetToMapBaseHeight(&p);
    node->SetPosition(p);
    node->NotifyTransformChanged();
    node->GetWorldMatrix();
    node->SetCachedWorldMatrix(m);
    if (child) {
        // Copied in each update, so a change of highlight, cover or render switches on the
        // character also reaches what it carries.
        child->SetRenderSwitchB((m_Flags & FLAG_RENDER_SWITCH_B) != 0);
        child->SetHighlightColor(m_HighlightColor);
        child->SetRenderSwitchA((m_Flags & FLAG_RENDER_SWITCH_A) != 0);
        child->SetCoverOn((m_Flags & FLAG_COVER_ON) != 0);
        child->m_CoverColor = m_CoverColor;
    } else if (effect) {
        effects.SetScale(node, SLargestOf(scale));
    }
}

// Places the group attachments only, without a time step; nodes from AttachNode are not touched.
// With clearSkinMark set, skeletal children also lose the mark that their skin matrices are valid.
void SSkeletalInstance::PlaceAllAttachments(int clearSkinMark)
{
    for (auto& group : m_AttachedGroups)
        for (auto& e : group.second) {
            SSkelAttached* a = e.second;
            if (a == nullptr || a->m_pNode == nullptr)
                continue;
            PlaceAttachment(a);
            a->m_pNode->NotifyTransformChanged();
            if (clearSkinMark)
                if (SSkeletalInstance* child = AsSkeletal(a->m_pNode))
                    child->m_Flags &= ~FLAG_SKIN_MATRICES_VALID;
        }
}

void SSkeletalInstance::SetupOwnerStatic()
{
    SSkeletalMeshCFG* cfg = Config();
    std::map<uint32_t, SSkelMeshAttachedInfo>* descs = cfg ? cfg->FindAttachedGroup("OwnerStatic") : nullptr;
    if (descs == nullptr)
        return;
    // References into a std::map survive inserts and the erasing of other elements, so records
    // stays usable across the AttachByName calls below.
    std::map<uint32_t, SSkelAttached*>& records = m_AttachedGroups[g_nSkelGroupOwnerStaticCRC];
    for (auto& d : *descs) {
        auto it = records.find(d.first);
        // The old record is dropped first, so calling this again rebuilds the part instead of
        // doubling it. A part whose condition below no longer holds thereby disappears.
        if (it != records.end()) {
            SSkelAttached* a = it->second;
            records.erase(it);
            if (a)
                a->Release();
        }
        const SSkelMeshAttachedInfo& info = d.second;
        // Zero means the part is always worn. Otherwise it is worn only while one of the first
        // three channels is active with a sequence listed in m_NamedStrings; an empty list keeps
        // it off.
        if (info.m_Option4 == 0) {
            AttachByName("OwnerStatic", info.m_Name.c_str());
            continue;
        }
        if (info.m_NamedStrings.empty())
            continue;
        for (int i = 0; i < 3; ++i) {
            const SMeshAnimChannel& c = m_Channels[i];
            if (c.m_bActive && c.m_pSequence && info.m_NamedStrings.count(SSkelNameCrc(c.m_pSequence->GetName()))) {
                AttachByName("OwnerStatic", info.m_Name.c_str());
                // One matching channel is enough; going on could attach the same part twice.
                break;
            }
        }
    }
}

void SSkeletalInstance::RefreshAttachments()
{
    // A view draws the character and those it carries with skins computed for where it put them.
    PlaceAllAttachments(1);
    // PlaceAllAttachments clears the mark only on the children, so the character's own is cleared
    // here.
    m_Flags &= ~FLAG_SKIN_MATRICES_VALID;
}
