// The animated character node: binding of mesh and animation set, lookups, its stored body, and
// the playing, stopping and turning of actions on its channels.
#include "engine/skeletal/skeletal_instance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/graphic_log.h"
#include "engine/core/resource_cache.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/iaudio_system.h"
#include "engine/skeletal/skel_animation.h"
#include "engine/skeletal/skel_attached.h"
#include "engine/skeletal/skeletal_mesh.h"
#include "engine/skeletal/triggers/mesh_anim_trigger.h"
#include "system/time.h"

// Holds a character's mesh, animation set and playing state together while resources arrive,
// change and go. SetAnimationRes clears the old state, fetches a mesh from the cache and hands it
// to SetMesh; the animation set is adopted later, by EnsureAnimation or FindSequence, once it has
// loaded. Lookups give an empty answer until then and can be repeated. Mesh, animation set and
// queued attachments are held by counted references, which ClearResources gives back, while Reset
// restores the default values.
ZNV_IMPLEMENT_CLASS(SSkeletalInstance)


SSkeletalInstance::SSkeletalInstance()
{
    // Reset does not touch the channels or the per-frame data, so they get their first state here.
    for (SMeshAnimChannel& c : m_Channels)
        c.Init();
    for (SFrameThreadData& f : m_FrameData)
        f.Init();
    m_BoneBox.min = SVector3(-0.5f, -0.5f, -0.5f);
    m_BoneBox.max = SVector3(0.5f, 0.5f, 0.5f);
    m_BoneBox.extent = SBox::EXTENT_NULL;
    Reset();
}

SSkeletalInstance::~SSkeletalInstance()
{
    // A hung character leaves its carrier while it is still whole (the node base does it for
    // every other kind).
    if (SSceneNode* parent = GetAttachedTo())
        parent->DetachNode(this);
    ClearResources();
    ReleaseAttachRequests();
    // The audio system reads a playing owner's position every frame.
    if (IAudioSystem* audio = SGraphic::GetExistingAudioSystem()) audio->StopMatchedSound(this, nullptr, -1);
}

// Each queued request owns a reference to its parent or node, which is given back here. Clearing
// the vectors alone would leak those references.
void SSkeletalInstance::ReleaseAttachRequests()
{
    std::vector<SDelayAttachSelfDesc> selfRequests;
    // The list is emptied before the first Release, because a release can destroy a node and lead
    // back into this object, which must then not find the same requests again.
    selfRequests.swap(m_DelayAttachSelf);
    for (SDelayAttachSelfDesc& d : selfRequests)
        if (d.m_pParent)
            d.m_pParent->Release();
    std::vector<SDelayAttachedDesc> nodeRequests;
    nodeRequests.swap(m_DelayAttached);
    for (SDelayAttachedDesc& d : nodeRequests)
        if (d.m_pNode)
            d.m_pNode->Release();
    m_AutoAttached.clear();
    m_AutoAttachedEffects.clear();
}

// ---- Binding -------------------------------------------------------------------------------------

void SSkeletalInstance::Reset()
{
    // Just writes defaults and drops queued requests. Mesh, animation set, attached groups and
    // channels are not released here, so a character with a mesh has to pass through
    // ClearResources first.
    m_nLod = 0;
    m_nPoseFrame = 0;
    m_pSkeletonOwner = nullptr;
    m_fPoseTime = 0.0f;
    m_bIsAttachment = 0;
    m_bPlayDefaultAction = 0;
    m_bRandomStartTime = 0;
    m_bCastShadow = 0;
    m_fAfterimageInterval = 0.1f;
    m_nAfterimageCount = 0;
    m_fAfterimageTiming = 0.1f;
    m_AfterimageColor = 0xFFFFFF00u;
    m_Afterimages.clear();
    m_HighlightColor = 0xFFFFFF00u;
    m_PendingCoverColor = 0;
    m_CoverColor = 0;
    m_DelayActions.clear();
    ReleaseAttachRequests();
    m_SequenceInfos.clear();
    m_fLightScale = 1.0f;
    m_fAmbientScale = 1.0f;
    m_RootMotionOffset = SVector3();
    m_RootMotionDelta = SVector3();
    m_MoveType = 0;
    m_fLoopStart = m_fLoopRestart = 0.0f;
    m_LoopMoveOffset = m_LoopMoveOffset2 = SVector3();
    m_TransitionWeight.m_bActive = 0;
    m_pTransitionSequence = nullptr;
    m_nFadeState = 0;
    m_pAttachOwner = nullptr;
    m_FaceTracks.clear();
    m_fTurnYaw = m_fTurnPitch = 0.0f;
    m_YawTurns.clear();
    m_PitchTurns.clear();
    m_DynamicAttachInfos.clear();
    m_nDefaultFaceStopTime = 0;
    m_DefaultFace.clear();
    m_LoopSequence.clear();
    m_DefaultAction.clear();
    m_fDefaultActionRate = 1.0f;
    m_nRenderFrame = 0;
    m_fScale = 1.0f;
    m_ScaleInterp.m_bActive = 0;
    m_fPendingSeekTime = 0.0f;
    m_PendingRateAction.clear();
    m_fPendingRate = 1.0f;
    m_nPulseState = 0;
    m_PulseInterp.m_bActive = 0;
    m_fPulseIntensity = 0.0f;
    m_FlashColor = 0;
    m_fFlashLeft = m_fFlashTotal = m_fFlashRise = m_fFlashFall = 0.0f;
    m_EdgeColor = 0xFFFF0000u;
    m_bLoopOffsetsValid = 0;
    m_bActionLooping = 0;
    // The whole word is replaced, so all flags not named here, such as the one for finished setup,
    // are dropped.
    m_Flags = FLAG_DYNAMIC_LIGHTING | FLAG_USE_LOD | FLAG_FADE_VISIBLE;
    // Here part of the old value survives: the mask clears bits 1 to 5 and keeps 0, 6 and 7. An
    // old value of 0xFF becomes 0xC1.
    m_Flags2 = static_cast<uint8_t>((m_Flags2 | FLAG2_DEFAULT_FACE_ON) & ~0x3Eu);
    // A provisional box, 100 units along each axis, gives the node an extent until SetMesh can
    // take one from a loaded mesh.
    SetLocalBox(SBox(SVector3(-50, -50, -50), SVector3(50, 50, 50)));
    MarkWorldBoxDirty();
}

void SSkeletalInstance::ClearResources()
{
    // Trigger release walks the sequences of the animation set, so it has to come before the set
    // and the mesh are given up.
    if (m_pMesh && m_pAnimation)
        for (auto& e : m_pAnimation->m_Sequences)
            ReleaseSequenceTriggers(e.second);
    if (m_pAnimation)
        m_pAnimation->Release();
    m_pAnimation = nullptr;
    if (m_pMesh)
        m_pMesh->Release();
    m_pMesh = nullptr;
    for (auto& group : m_AttachedGroups)
        for (auto& e : group.second)
            if (e.second) {
                e.second->Release();
                e.second = nullptr;
            }
    m_AttachedGroups.clear();
    m_NodeMaterials.clear();
    ReleaseAttachRequests();
    DetachAllNodes();
    m_fScale = 1.0f;
    m_DefaultAction.clear();
    m_fDefaultActionRate = 1.0f;
    m_DelayActions.clear();
    m_SequenceInfos.clear();
    m_FaceTracks.clear();
    m_YawTurns.clear();
    m_PitchTurns.clear();
    m_DynamicAttachInfos.clear();
    m_DefaultFace.clear();
    // Transition and channels refer to sequences, which may be gone once the set is released, so
    // these pointers must not survive it.
    m_pTransitionSequence = nullptr;
    for (SMeshAnimChannel& c : m_Channels) {
        c.ResetTrigger();
        c.Init();
    }
    for (SFrameThreadData& f : m_FrameData)
        f.Init();
}

// Replaces the mesh by name, and clears and resets even if the same name is given again. An object
// of another class is released and not bound, which leaves the character without a mesh.
void SSkeletalInstance::SetAnimationRes(const char* meshName)
{
    if (m_pMesh) {
        ClearResources();
        Reset();
    }
    SResourceCache* cache = SGetResourceCache();
    SGraphicObject* object = cache ? cache->GetOrCreate("SSkeletalMesh", meshName, 1) : nullptr;
    if (object && object->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalMesh)))
        SetMesh(static_cast<SSkeletalMesh*>(object));
    // Gives back the reference obtained from the cache; SetMesh has already added the character's
    // own.
    if (object)
        object->Release();
}

// Takes its own reference, so the caller keeps and releases the one it holds. A null mesh unbinds
// the current one, and the same mesh again changes nothing.
void SSkeletalInstance::SetMesh(SSkeletalMesh* mesh)
{
    if (mesh == m_pMesh)
        return;
    if (m_pMesh)
        m_pMesh->Release();
    m_pMesh = mesh;
    if (mesh) {
        mesh->AddRef();
        // Just a mesh that loaded successfully has a usable box. Otherwise the present box stays,
        // and the flags cleared at the end leave the setup to be done later.
        if (mesh->IsLoaded() && !mesh->IsLoadFailed()) {
            SMatrix4 meshMatrix;
            SMatrix4 r;
            mesh->m_Rotation.ToRotationMatrix(r);
            SMatrix4 s;
            s.MakeScale(mesh->m_Scale);
            SMatrix4 t;
            t.MakeTranslation(mesh->m_Offset);
            // Same order of factors as in GetScaledMeshMatrix, but without the instance's own
            // scale.
            meshMatrix = r * s * t;
            SBox box;
            box.extent = mesh->m_BoundingBox.extent;
            // The corners are copied and transformed for a finite box alone; for the other extents
            // just the kind is taken over.
            if (box.IsFinite()) {
                box.min = mesh->m_BoundingBox.min;
                box.max = mesh->m_BoundingBox.max;
                box.TransByMatrix(meshMatrix);
            }
            SetLocalBox(box);
            MarkWorldBoxDirty();
        }
    }
    m_Flags &= ~(FLAG_SETUP_DONE | FLAG_BOX_FROM_MESH);
    m_bEmptyLodLogged = 0;
}

SSkelAnimation* SSkeletalInstance::SetAnimation(SSkelAnimation* animation)
{
    if (animation != m_pAnimation) {
        if (m_pAnimation)
            m_pAnimation->Release();
        m_pAnimation = animation;
        if (animation)
            animation->AddRef();
    }
    return m_pAnimation;
}

SSkeletalMeshCFG* SSkeletalInstance::Config() const { return m_pMesh ? m_pMesh->m_Config : nullptr; }

bool SSkeletalInstance::RaisesEvents() const
{
    // What waits for the character's files (queued actions and attachments) is the loader's to
    // report; without an animation set it waits for good.
    if (!ResourcesLoaded() || !m_pAnimation || !m_pAnimation->IsLoaded()) return false;
    // Queued work counts as an event, since it will be carried out as soon as the character is
    // advanced.
    if (!m_DelayActions.empty() || !m_DelayAttached.empty() || !m_DelayAttachSelf.empty() ||
        m_pTransitionSequence || !m_PendingRateAction.empty())
        return true;
    SSkeletalMeshCFG* cfg = Config();
    for (const SMeshAnimChannel& c : m_Channels) {
        if (!c.m_bActive || !c.m_pSequence) continue;
        // Only an action that does not loop reaches its end (and its end callback).
        if (!c.m_bLoop || c.m_bFading || c.m_bHolding) return true;
        // The configuration needs no null test, because ResourcesLoaded has already vouched for
        // it. A looping action counts just when its sequence has triggers.
        uint32_t count = 0;
        if (cfg->FindTriggers(c.m_pSequence->GetName(), &count) && count) return true;
    }
    return false;
}

bool SSkeletalInstance::IsAnimating() const
{
    if (!IsVisible() && !(m_Flags & FLAG_ALWAYS_ANIMATE)) return false;
    if (!ResourcesLoaded()) return false;
    // A flash has to run on even when there is no animation to play, so it is tested before the
    // animation sources.
    if (IsFlashing()) return true;
    return m_pAnimation || m_pMesh->m_AnimationSet || (m_Flags & FLAG_USE_OWNER_SKELETON);
}

bool SSkeletalInstance::ResourcesLoaded() const
{
    // The mesh is tested before its configuration. Callers rely on a true answer to use both
    // pointers without further checks.
    return m_pMesh && m_pMesh->IsLoaded() && Config() && Config()->IsLoaded();
}

// Returns 1 when an animation set is bound and 0 while one is missing or still loading. A 0 can
// also mean that a load was just requested, so the call is meant to be repeated.
int SSkeletalInstance::EnsureAnimation()
{
    if (!ResourcesLoaded())
        return 0;
    if (m_pAnimation)
        return 1;
    SSkelAnimation* set = m_pMesh->m_AnimationSet;
    if (set == nullptr)
        return 0;
    if (set->IsLoaded()) {
        SetAnimation(set);
        return 1;
    }
    if (set->IsLoadPending())
        set->WaitLoadHook();
    else
        set->RequestAsyncLoad();
    return 0;
}

// Searches the bound set first and the mesh's own set second. A bound set that is still loading
// ends the search with null. A hit in neither may still have the side effect of binding the mesh's
// set or asking for its load.
SAnimSequence* SSkeletalInstance::FindSequence(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    if (m_pAnimation) {
        if (!m_pAnimation->IsLoaded())
            return nullptr;
        if (SAnimSequence* s = m_pAnimation->FindSequence(name))
            return s;
    }
    SSkelAnimation* set = (m_pMesh && m_pMesh->IsLoaded()) ? m_pMesh->m_AnimationSet : nullptr;
    if (set == nullptr || set == m_pAnimation)
        return nullptr;
    if (set->IsLoaded()) {
        SetAnimation(set);
        return set->FindSequence(name);
    }
    // A set that failed to load is not requested again, or each lookup would start another
    // attempt.
    if (!set->IsLoadPending() && !set->IsLoadFailed())
        set->RequestAsyncLoad();
    return nullptr;
}

int SSkeletalInstance::HasSequence(const char* name)
{
    return ResourcesLoaded() && m_pAnimation && FindSequence(name) ? 1 : 0;
}

// Maps an action name to a sequence name through the configuration's default group. The returned
// pointer refers to a string inside m_SequenceInfos, so it ends when Reset or ClearResources
// empties that map.
const char* SSkeletalInstance::ResolveAction(const char* actionName)
{
    if (!ResourcesLoaded() || actionName == nullptr)
        return nullptr;
    if (m_SequenceInfos.empty()) {
        SSkeletalMeshCFG* cfg = Config();
        auto it = cfg->m_SequenceGroups.find(SSkelNameCrc(cfg->m_DefaultGroupName.c_str()));
        if (it != cfg->m_SequenceGroups.end()) {
            // The group is copied on first use. If it is absent or empty the map stays empty, and
            // the next call looks again.
            m_SequenceInfos = it->second.m_Sequences;
            m_Flags |= FLAG_SEQUENCE_INFOS_LOADED;
        }
        if (m_SequenceInfos.empty())
            return nullptr;
    }
    auto it = m_SequenceInfos.find(SSkelNameCrc(actionName));
    if (it == m_SequenceInfos.end() || it->second.m_SequenceName.empty())
        return nullptr;
    return it->second.m_SequenceName.c_str();
}

// Channel 0 takes precedence when both are active. The result can be null even for an active
// channel that has no sequence.
SAnimSequence* SSkeletalInstance::GetCurSequence() const
{
    if (m_Channels[0].m_bActive)
        return m_Channels[0].m_pSequence;
    if (m_Channels[1].m_bActive)
        return m_Channels[1].m_pSequence;
    return nullptr;
}

uint32_t SSkeletalInstance::IsPlayingOffsetTranslation() const
{
    if (m_pMesh == nullptr || !m_pMesh->IsLoaded())
        return 0;
    SAnimSequence* s = GetCurSequence();
    return s ? s->m_IsOffsetTranslation : 0;
}

int SSkeletalInstance::GetBoneIndex(const char* name) const
{
    if (m_pMesh == nullptr || !m_pMesh->IsLoaded())
        return -1;
    return m_pMesh->GetBoneIndex(name);
}

// Unlike FindSequence, this neither requests a load nor changes the bound set, which keeps it
// const.
SAnimSequence* SSkeletalInstance::FindSequenceByString(const std::string& name) const
{
    if (name.empty() || m_pAnimation == nullptr || !m_pAnimation->IsLoaded())
        return nullptr;
    return m_pAnimation->FindSequence(name.c_str());
}

void SSkeletalInstance::GetScaledMeshMatrix(SMatrix4& out) const
{
    // The identity is written first, so the caller gets a valid matrix even without a loaded mesh.
    out.SetIdentity();
    if (m_pMesh == nullptr || !m_pMesh->IsLoaded())
        return;
    SMatrix4 r;
    m_pMesh->m_Rotation.ToRotationMatrix(r);
    SMatrix4 s;
    // Both scales multiply: a mesh scale of 2 on an instance scaled by 1.5 gives 3.
    s.MakeScale(m_pMesh->m_Scale * m_fScale);
    SMatrix4 t;
    t.MakeTranslation(m_pMesh->m_Offset);
    out = r * s * t;
}

// ---- Stored body ---------------------------------------------------------------------------------

void SSkeletalInstance::Serialize(SArchive& ar)
{
    SSceneNode::Serialize(ar);
    if (ar.IsStoring()) {
        // The order written here is the order read below, ending with the materials and the mesh
        // reference; a field added to one side must be added to the other.
        ar << m_bIsAttachment << m_DefaultAction << m_fDefaultActionRate << m_bPlayDefaultAction << m_bCastShadow
           << m_bRandomStartTime << m_fLightScale << m_fAmbientScale << static_cast<uint32_t>(m_NodeMaterials.size());
        for (SSkelMeshMaterial& m : m_NodeMaterials)
            m.Serialize(ar);
        SWriteObjectRef(ar, m_pMesh);
        return;
    }
    if (SArFailed())
        return;
    uint32_t count = 0;
    if (!SArRead(ar, m_bIsAttachment) || !SArReadText(ar, m_DefaultAction))
        return;
    // Older archives have no rate, so nothing is read for them and the member keeps its present
    // value.
    if (ar.Version() >= VERSION_DEFAULT_ACTION_RATE && !SArRead(ar, m_fDefaultActionRate))
        return;
    if (!SArRead(ar, m_bPlayDefaultAction) || !SArRead(ar, m_bCastShadow) || !SArRead(ar, m_bRandomStartTime) ||
        !SArRead(ar, m_fLightScale) || !SArRead(ar, m_fAmbientScale) || !SArRead(ar, count))
        return;
    // A material record takes at least its three reference flags.
    if (uint64_t(count) * 12 > SArLeft(ar)) {
        SArFail("Count Too Large");
        return;
    }
    if (count != 0)
        m_NodeMaterials.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        m_NodeMaterials[i].Serialize(ar);
        if (SArFailed())
            return;
    }
    SGraphicObject* object = nullptr;
    SReadObjectRef(ar, &object);
    // A reference to an object of another class is dropped and treated as no mesh, which keeps the
    // cast below valid.
    if (object && !object->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalMesh))) {
        object->Release();
        object = nullptr;
    }
    SetMesh(static_cast<SSkeletalMesh*>(object));
    if (object)
        object->Release();
}

// Tests the segment against the node's box, not against the mesh itself. The output values are
// written on a hit alone, and either pointer may be null.
int SSkeletalInstance::LineCheck(const SVector3& start, const SVector3& end, uint32_t flags, SVector3* hitPoint,
                                 float* distance)
{
    SVector3 dir = end - start;
    // The length is taken before normalizing, which destroys it. The ray has no end, so the length
    // later rejects boxes beyond the segment: for a length of 10, an entry at 4 hits and one at 12
    // does not.
    const float length = dir.Length();
    dir.Normalize();
    float nearDist = 0.0f;
    if (!SRayIntersectBox(SRay(start, dir), GetBox(), &nearDist, nullptr))
        return 0;
    nearDist = std::max(nearDist, 0.0f);  // a segment starting inside hits at once
    if (nearDist > length)
        return 0;
    if (hitPoint)
        *hitPoint = start + dir * nearDist;
    if (distance)
        *distance = nearDist;
    return 1;
}
