// Attached objects of the configuration: pending requests, their creation by class name, the
// carried record, the action choice of attached characters and the display settings they share
// with their owner.
#include <cmath>
#include <cstring>

#include "base/crc32.h"
#include "engine/core/graphic_log.h"
#include "engine/core/resource_cache.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/graphic_parts.h"
#include "engine/skeletal/skel_animation.h"
#include "engine/skeletal/skel_attached.h"
#include "engine/skeletal/skel_classes.h"
#include "engine/skeletal/skel_effect_hooks.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/skeletal_mesh.h"
#include "engine/world/static_mesh.h"
#include "engine/world/static_mesh_instance.h"

namespace {

// Turns the attach descriptions of a character's configuration into carried objects and keeps them
// in step with it. Requests wait in queues until FlushAttachRequests hands them to AttachByName
// and AttachEffect, which find the description, call CreateAttached and file the record under the
// keys of group and name. Carried characters with a skeleton of their own follow the owner's
// actions through action links. Display settings other than the flash are passed on to carried
// characters. A record holds a reference on its node, but points at its owner and description
// without counting them.
const size_t kMaxEffectsPerFlush = 3;
const uint32_t kNoHandle = 0xFFFFFFFFu;

SLeastSkelEffects s_LeastEffects;

// Null for a null node as well as for one of another class, so callers test a single pointer.
SSkeletalInstance* AsCharacterNode(SSceneNode* node)
{
    return node && node->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance)) ? static_cast<SSkeletalInstance*>(node)
                                                                          : nullptr;
}

// Also false when no class is registered under the base name.
bool Derives(const SCRuntime* desc, const char* base)
{
    const SCRuntime* b = SCRuntime::FromName(base);
    return b && SCRuntime::IsDerivedFrom(desc, b);
}

// The direction of three stored angles: an Euler of (third, first, second) in radians.
SVector3 AttachDirection(const SVector3& degrees)
{
    const float k = SMath::PI / 180.0f;
    // The angles are stored in degrees and change places: (0, 90, 0) becomes SEuler(0, 0, 1.5708).
    SEuler e(degrees.z * k, degrees.x * k, degrees.y * k);
    return e.ToVector(1);
}

// The body property of a bone named in a description (0 when the bone is unknown).
uint32_t BoneBodyProperty(SSkeletalInstance* owner, const std::string& bone)
{
    SSkeletalMeshCFG* cfg = owner->m_pMesh ? owner->m_pMesh->m_Config : nullptr;
    const int index = owner->GetBoneIndex(bone.c_str());
    // The bone properties may be fewer than the bones, hence the range test. The 0 returned then
    // cannot be told from a bone whose property is 0.
    if (cfg == nullptr || index < 0 || static_cast<size_t>(index) >= cfg->m_BoneProperties.size())
        return 0;
    return cfg->m_BoneProperties[index].m_UpperBody;
}

}  // namespace

// ---- The effect side ----------------------------------------------------------------------------

bool ISkelEffects::IsEffect(SSceneNode* node) const
{
    // The class is looked up by name because it lives in a library above this one; while it is not
    // registered, no node counts as an effect.
    const SCRuntime* effect = SCRuntime::FromName("SEffect");
    return node && effect && node->IsKindOf(effect);
}

ISkelEffects& SSkelEffects()
{
    // Asked anew at each call, so the answer moves from the least behaviour to the facade's part
    // once that has started. A reference kept from before would stay with the least behaviour.
    const SGraphicParts* parts = SStartedGraphicParts();
    return parts && parts->pSkelEffects ? *parts->pSkelEffects : s_LeastEffects;
}

// ---- SSkelAttached --------------------------------------------------------------------------------

SSkelAttached::~SSkelAttached()
{
    if (m_pNode)
        m_pNode->Release();
    m_pNode = nullptr;
}

// Before drawing, an effect with effect parameters gets the description's present values again, so
// a change to the description shows at the next draw.
void SSkelAttached::Render(IRenderInterface* ri, SViewport* viewport)
{
    if (m_pNode == nullptr)
        return;
    ISkelEffects& effects = SSkelEffects();
    if (m_pInfo && m_pInfo->m_bEffectParams && effects.IsEffect(m_pNode)) {
        SSkelEffectParams p;
        // The names are borrowed from the description's strings, which must outlive the call.
        p.m_AttachName = m_pInfo->m_BoneName.c_str();
        p.m_AttachParam = m_pInfo->m_AttachParam.c_str();
        p.m_Offset = m_pInfo->m_Offset;
        p.m_EffectVector = m_pInfo->m_EffectVector;
        p.m_pOwner = m_pOwner;
        p.m_Direction = AttachDirection(m_pInfo->m_EulerAngles);
        p.m_EffectDirection = AttachDirection(m_pInfo->m_EffectEulerAngles);
        // The owner id was handed over at creation and stays.
        p.m_nOwnerId = -1;
        effects.SetAttachParams(m_pNode, p);
    }
    m_pNode->Render(ri, viewport);
}

void SSkelAttached::SetUseOwnerSkeleton(uint32_t value)
{
    // Written before the node is tested, so the description keeps the switch even when the carried
    // object is no character.
    if (m_pInfo)
        m_pInfo->m_bUseOwnerSkeleton = value;
    SSkeletalInstance* node = AsCharacterNode(m_pNode);
    if (node == nullptr)
        return;
    // A non-zero value without an owner falls through to the node's own skeleton, but starts no
    // default action, since that needs the value 0.
    if (value && m_pOwner) {
        node->SetUseOwnerSkeleton(true);
        node->m_pSkeletonOwner = m_pOwner;
        return;
    }
    node->SetUseOwnerSkeleton(false);
    node->m_pSkeletonOwner = nullptr;
    if (!value && m_pInfo && m_pInfo->m_bPlayDefaultAction)
        node->DoPlayAction(0, m_pInfo->m_DefaultAction.c_str(), 1, "", 2, 1.0f, 0.5f, 0, 0.2f, 0, SQuaternion());
}

void SSkelAttached::ApplySkins()
{
    SSkeletalInstance* node = AsCharacterNode(m_pNode);
    if (node == nullptr || m_pInfo == nullptr)
        return;
    // The position in the description's list is the slot number on the child.
    for (size_t i = 0; i < m_pInfo->m_Skins.size(); ++i)
        node->SetSkin(m_pInfo->m_Skins[i], static_cast<uint32_t>(i));
}

void SSkelAttached::Update()
{
    SSkeletalInstance* node = AsCharacterNode(m_pNode);
    if (node == nullptr || m_pInfo == nullptr || m_pInfo->m_bUseOwnerSkeleton || m_pOwner == nullptr)
        return;
    SSkeletalMesh* ownerMesh = m_pOwner->m_pMesh;
    SSkeletalMeshCFG* cfg = ownerMesh ? ownerMesh->m_Config : nullptr;
    if (!ownerMesh || !ownerMesh->IsLoaded() || cfg == nullptr || !cfg->IsLoaded())
        return;
    // The action links come from the entry found under the link group and this record's name,
    // which need not be the entry m_pInfo points to.
    SSkelMeshAttachedInfo* entry = cfg->FindAttachedInfoByName(m_pInfo->m_LinkGroup.c_str(), GetName());
    if (entry == nullptr)
        return;
    // A child idle on channel 0 is first given its linked or default action, so that the loop
    // below can find a channel to align.
    if (!node->m_Channels[0].m_bActive)
        m_pOwner->SyncAttachedAction(this);
    // Say the owner plays "run" at time 1.2 and the link names "cloak_run": the child's channel
    // playing "cloak_run" is set to time 1.2. Channel 2 takes no part on either side.
    for (int oc = 0; oc < 2; ++oc) {
        const SMeshAnimChannel& from = m_pOwner->m_Channels[oc];
        if (!from.m_bActive || from.m_pSequence == nullptr)
            continue;
        auto link = entry->m_ActionLinks.find(SSkelNameCrc(from.m_pSequence->GetName()));
        if (link == entry->m_ActionLinks.end())
            continue;
        for (int nc = 0; nc < 2; ++nc) {
            SMeshAnimChannel& to = node->m_Channels[nc];
            if (!to.m_bActive || to.m_pSequence == nullptr)
                continue;
            // Times are copied only onto the linked action; a channel playing something else keeps
            // its own timeline.
            if (strcmp(to.m_pSequence->GetName(), link->second.m_ChildAction.c_str()) != 0)
                continue;
            to.m_fEndTime = from.m_fEndTime;
            to.m_fTime = from.m_fTime;
            // The previous time goes along with the current one, so both channels cover the same
            // span in this step.
            to.m_fPrevTime = from.m_fPrevTime;
            break;
        }
    }
}

// ---- Requests -----------------------------------------------------------------------------------

void SSkeletalInstance::AddAutoAttach(const char* group, const char* name)
{
    if (group == nullptr || name == nullptr) {
        SGraphicLogLine() << "Warning: Attached Obj Failed, GroupName Or AttachedName Is NULL ";
        return;
    }
    // One request waits per group, and a later one replaces its name: asking for "a" and then "b"
    // in the same group attaches only "b".
    for (SAutoAttachedDesc& d : m_AutoAttached)
        if (d.m_Group == group) {
            d.m_Name = name;
            return;
        }
    m_AutoAttached.push_back(SAutoAttachedDesc{group, name});
}

void SSkeletalInstance::RemoveAutoAttach(const char* group, const char* name)
{
    if (group == nullptr)
        return;
    for (auto it = m_AutoAttached.begin(); it != m_AutoAttached.end(); ++it)
        if (it->m_Group == group) {
            m_AutoAttached.erase(it);
            return;
        }
    // Nothing was waiting for this group, so the object can only be carried already. A null name
    // removes all objects of the group.
    RemoveAttached(group, name);
}

// Without a name the whole group is emptied. The result is 1 only while the mesh is missing or not
// loaded; it is 0 otherwise, whether or not something was removed.
int SSkeletalInstance::RemoveAttached(const char* group, const char* name)
{
    if (group == nullptr)
        return 0;
    if (m_pMesh == nullptr || !m_pMesh->IsLoaded())
        return 1;
    auto it = m_AttachedGroups.find(SSkelNameCrc(group));
    if (it == m_AttachedGroups.end())
        return 0;
    std::map<uint32_t, SSkelAttached*>& records = it->second;
    const uint32_t only = name ? SSkelNameCrc(name) : 0;
    for (auto r = records.begin(); r != records.end();) {
        if (name && r->first != only) {
            ++r;
            continue;
        }
        SSkelAttached* a = r->second;
        // With FLAG_SYNC_WITH_PARENT the action group is left alone, matching AttachByName, which
        // sets none under that flag.
        if (a && !(m_Flags & FLAG_SYNC_WITH_PARENT)) {
            const bool named = a->m_pInfo && !a->m_pInfo->m_ActionGroupName.empty();
            LeaveActionGroup(named ? a->m_pInfo->m_ActionGroupName.c_str() : "default");
        }
        // Erased before the release, so the map no longer holds the pointer if the record is
        // destroyed; erase also returns the valid next position.
        r = records.erase(r);
        if (a)
            a->Release();
    }
    return 0;
}

// A name already waiting only gets the new parameter. The handle is the key of the name and is
// returned before anything is created, so it does not tell whether the description exists.
uint32_t SSkeletalInstance::AddAutoAttachedEffect(const char* name, uint32_t parameter)
{
    if (name == nullptr)
        return kNoHandle;
    bool found = false;
    for (SAutoAttachedEffectDesc& d : m_AutoAttachedEffects)
        if (d.m_Name == name) {
            d.m_nParameter = parameter;
            found = true;
            break;
        }
    if (!found)
        m_AutoAttachedEffects.push_back(SAutoAttachedEffectDesc{name, parameter});
    return SSkelNameCrc(name);
}

void SSkeletalInstance::RemoveAttachedEffect(uint32_t handle)
{
    // The handle is compared with keys computed from names, so it serves both for an effect still
    // waiting and for one already carried. A match in the queue ends the call.
    for (auto it = m_AutoAttachedEffects.begin(); it != m_AutoAttachedEffects.end(); ++it)
        if (SSkelNameCrc(it->m_Name.c_str()) == handle) {
            m_AutoAttachedEffects.erase(it);
            return;
        }
    if (!ResourcesLoaded())
        return;
    auto group = m_AttachedGroups.find(g_nSkelGroupEffectCRC);
    if (group == m_AttachedGroups.end())
        return;
    for (auto r = group->second.begin(); r != group->second.end(); ++r) {
        SSkelAttached* a = r->second;
        if (a && a->m_pInfo && SSkelNameCrc(a->m_pInfo->m_Name.c_str()) == handle) {
            // The iterator is invalid after the erase, so the loop has to end here.
            group->second.erase(r);
            a->Release();
            return;
        }
    }
}

// The record stays owned by the map and is returned without a further reference. Both steps use
// find, so asking for an unknown group does not create it.
SSkelAttached* SSkeletalInstance::FindAttached(const char* group, const char* name)
{
    if (group == nullptr || name == nullptr || group[0] == '\0' || name[0] == '\0')
        return nullptr;
    auto it = m_AttachedGroups.find(SSkelNameCrc(group));
    if (it == m_AttachedGroups.end())
        return nullptr;
    auto r = it->second.find(SSkelNameCrc(name));
    return r == it->second.end() ? nullptr : r->second;
}

void SSkeletalInstance::FlushAttachRequests()
{
    // Creation can queue new requests (an attached character's own setup): work on copies.
    std::vector<SAutoAttachedDesc> groups;
    // Requests taken here are not put back when they fail. AttachByName refuses while the
    // resources are not loaded, so flush only once they are.
    groups.swap(m_AutoAttached);
    for (const SAutoAttachedDesc& d : groups)
        AttachByName(d.m_Group.c_str(), d.m_Name.c_str());
    // At most three effects are created per call: with seven waiting and none added, three calls
    // take 3, 3 and 1. They leave the queue before creation, so requests added meanwhile line up
    // behind the rest.
    const size_t n = std::min(kMaxEffectsPerFlush, m_AutoAttachedEffects.size());
    std::vector<SAutoAttachedEffectDesc> effects(m_AutoAttachedEffects.begin(), m_AutoAttachedEffects.begin() + n);
    m_AutoAttachedEffects.erase(m_AutoAttachedEffects.begin(), m_AutoAttachedEffects.begin() + n);
    for (const SAutoAttachedEffectDesc& d : effects)
        AttachEffect(d.m_Name.c_str(), d.m_nParameter);
    FlushDelayedAttach();
}

// ---- Creation -----------------------------------------------------------------------------------

SSkelAttached* SSkeletalInstance::CreateAttached(SSkelMeshAttachedInfo* info, uint32_t parameter)
{
    if (info == nullptr)
        return nullptr;
    const SCRuntime* desc = SCRuntime::FromName(info->m_ClassName.c_str());
    // An unregistered class name creates nothing; the warning gives the description's name.
    if (desc == nullptr) {
        SGraphicLogLine() << "Warning Create Attach Failed! Name " << info->m_Name.c_str();
        return nullptr;
    }
    SResourceCache* cache = SGetResourceCache();
    SSceneNode* node = nullptr;
    // The described class decides the node through its base class: a static mesh gets an
    // SStaticMeshInstance, a skeletal mesh an SSkeletalInstance, an effect an SEffect. Other
    // classes are refused with a warning.
    if (Derives(desc, "SStaticMesh")) {
        SGraphicObject* res = cache ? cache->GetOrCreate(info->m_ClassName.c_str(), info->m_ResourceName.c_str(), 1)
                                    : nullptr;
        SObject* made = SCRuntime::CreateObjectByName("SStaticMeshInstance");
        SStaticMeshInstance* instance = static_cast<SStaticMeshInstance*>(made);
        // The instance becomes the node only with a mesh of the right class. Otherwise it is
        // released here, since nothing else holds it.
        if (instance && res && res->IsKindOf(&ZNV_RUNTIME_CLASS(SStaticMesh))) {
            instance->SetMesh(static_cast<SStaticMesh*>(res));
            node = instance;
        } else if (made) {
            made->Release();
        }
        // The reference obtained from the cache is given back whether or not the mesh was used.
        if (res)
            res->Release();
    } else if (Derives(desc, "SSkeletalMesh")) {
        SGraphicObject* res = cache ? cache->GetOrCreate("SSkeletalMesh", info->m_ResourceName.c_str(), 1) : nullptr;
        if (res && res->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalMesh))) {
            SSkeletalInstance* child = static_cast<SSkeletalInstance*>(SCRuntime::CreateObjectByName("SSkeletalInstance"));
            if (child) {
                child->SetMesh(static_cast<SSkeletalMesh*>(res));
                child->m_bIsAttachment = 1;
                child->m_pAttachOwner = this;
                // The child starts with the owner's present settings; later changes reach it
                // through ForEachCarriedCharacter once its record is filed.
                CopyDisplaySettingsTo(child);
                node = child;
            }
        }
        if (res)
            res->Release();
    } else if (Derives(desc, "SEffect")) {
        SObject* made = SCRuntime::CreateObjectByName("SEffect");
        ISkelEffects& effects = SSkelEffects();
        if (made && effects.IsEffect(static_cast<SSceneNode*>(made))) {
            node = static_cast<SSceneNode*>(made);
            effects.SetEffectRes(node, info->m_ResourceName.c_str());
            effects.SetFocusOnly(node, info->m_bFocusOnly);
            effects.SetCallerValue(node, parameter);
            // These are the values Render sends again at each draw, except for the owner's id,
            // which is handed over only here.
            if (info->m_bEffectParams) {
                SSkelEffectParams p;
                p.m_AttachName = info->m_BoneName.c_str();
                p.m_AttachParam = info->m_AttachParam.c_str();
                p.m_Offset = info->m_Offset;
                p.m_EffectVector = info->m_EffectVector;
                p.m_pOwner = this;
                p.m_nOwnerId = GetID();
                p.m_Direction = AttachDirection(info->m_EulerAngles);
                p.m_EffectDirection = AttachDirection(info->m_EffectEulerAngles);
                effects.SetAttachParams(node, p);
            }
        } else if (made) {
            made->Release();
        }
    } else {
        SGraphicLogLine() << "Warning Create Attach Failed Not Support " << desc->m_pszClassName;
        return nullptr;
    }
    if (node == nullptr)
        return nullptr;
    // The record takes over the node's reference. If no record can be made, the node has to be
    // released here.
    SSkelAttached* record = static_cast<SSkelAttached*>(SCRuntime::CreateObjectByName("SSkelAttached"));
    if (record == nullptr) {
        node->Release();
        return nullptr;
    }
    // Description, owner and node must be set before the next two calls, which read them: one
    // writes the switch and may start the default action, the other puts the skins on the node.
    record->m_pInfo = info;
    record->m_pOwner = this;
    record->m_pNode = node;
    record->SetUseOwnerSkeleton(info->m_bUseOwnerSkeleton);
    record->ApplySkins();
    // Update searches the action links under this name, so it must be the description's name.
    record->SetName(info->m_Name.c_str());
    return record;
}

// Returns 1 when the object is carried afterwards, also if it already was, and 0 when a check or
// the creation fails.
int SSkeletalInstance::AttachByName(const char* group, const char* name)
{
    if (group == nullptr || name == nullptr) {
        SGraphicLogLine() << "Warning: Attached Obj Failed, GroupName Or AttachedName Is NULL ";
        return 0;
    }
    if (!ResourcesLoaded())
        return 0;
    const uint32_t groupCrc = SSkelNameCrc(group);
    const uint32_t nameCrc = SSkelNameCrc(name);
    SSkelMeshAttachedInfo* info = Config()->FindAttachedInfo(groupCrc, nameCrc);
    if (info == nullptr)
        return 0;
    // The group is made here if missing and may stay empty when a later step fails. The reference
    // remains valid even if creation adds other groups, since inserting into a std::map moves no
    // elements.
    std::map<uint32_t, SSkelAttached*>& records = m_AttachedGroups[groupCrc];
    if (records.count(nameCrc))
        return 1;
    // A focus-only object is refused while another node has the focus; with no focus node at all
    // it is allowed.
    if (info->m_bFocusOnly) {
        SGraphic* graphic = SGraphic::Instance();
        SSceneNode* focus = graphic ? graphic->GetFocusNode() : nullptr;
        if (focus && focus != this)
            return 0;
    }
    SSkelAttached* record = CreateAttached(info, 0);
    if (record == nullptr)
        return 0;
    // Placed at the model's root instead: say which bone the configuration names in vain.
    if (!info->m_BoneName.empty() && GetBoneIndex(info->m_BoneName.c_str()) < 0)
        SGraphicLogLine() << "Warning: Attached Obj " << name << " Names Missing Bone " << info->m_BoneName.c_str()
                          << " Of " << (m_pMesh ? m_pMesh->GetName() : "");
    // The map takes over the record. It must be filed before SyncAttachedActions, which walks the
    // map and so gives the new object its action too.
    records[nameCrc] = record;
    if (!info->m_ActionGroupName.empty() && !(m_Flags & FLAG_SYNC_WITH_PARENT))
        SetActionGroup(info->m_ActionGroupName.c_str());
    SyncAttachedActions();
    // Hidden wins over visible: m_nVisible 1 with m_bHidden 1 gives 0. A group without an entry
    // keeps the record's default of 1.
    auto dyn = m_DynamicAttachInfos.find(groupCrc);
    if (dyn != m_DynamicAttachInfos.end())
        record->m_bVisible = dyn->second.m_bHidden ? 0 : static_cast<int32_t>(dyn->second.m_nVisible);
    return 1;
}

// Returns the same handle AddAutoAttachedEffect gives for the name. An effect already carried
// keeps its old parameter.
uint32_t SSkeletalInstance::AttachEffect(const char* name, uint32_t parameter)
{
    if (name == nullptr || !ResourcesLoaded())
        return kNoHandle;
    const uint32_t nameCrc = SSkelNameCrc(name);
    SSkelMeshAttachedInfo* info = Config()->FindAttachedInfo(g_nSkelGroupEffectCRC, nameCrc);
    if (info == nullptr)
        return kNoHandle;
    std::map<uint32_t, SSkelAttached*>& records = m_AttachedGroups[g_nSkelGroupEffectCRC];
    if (records.count(nameCrc))
        return nameCrc;
    SSkelAttached* record = CreateAttached(info, parameter);
    if (record == nullptr)
        return kNoHandle;
    records[nameCrc] = record;
    return nameCrc;
}

// ---- Actions of attached characters ---------------------------------------------------------------

void SSkeletalInstance::SyncAttachedActions()
{
    if (!ResourcesLoaded())
        return;
    for (auto& group : m_AttachedGroups)
        for (auto& e : group.second)
            SyncAttachedAction(e.second);
}

void SSkeletalInstance::StopAttachedActions(const char* sequenceName, int fireEnd, int part)
{
    if (sequenceName == nullptr || !ResourcesLoaded())
        return;
    const uint32_t key = SSkelNameCrc(sequenceName);
    // Stopping a child's action can run its own callbacks: collect first, then stop.
    std::vector<std::pair<SSkeletalInstance*, std::string>> stops;
    for (auto& group : m_AttachedGroups)
        for (auto& e : group.second) {
            SSkelAttached* a = e.second;
            SSkeletalInstance* child = a ? AsCharacterNode(a->m_pNode) : nullptr;
            SSkelMeshAttachedInfo* info = a ? a->m_pInfo : nullptr;
            if (child == nullptr || info == nullptr || info->m_bUseOwnerSkeleton)
                continue;
            const uint32_t body = BoneBodyProperty(this, info->m_BoneName);
            // Body property 0 is concerned by parts 1 and 2, property 1 by parts 0 and 1, so part
            // 1 reaches both. Children on a bone with another property are passed over.
            const bool concerned = (body == 0 && (part == 1 || part == 2)) || (body == 1 && (part == 0 || part == 1));
            if (!concerned)
                continue;
            // Only a linked, non-empty child action is stopped; a default action running without a
            // link goes on.
            auto link = info->m_ActionLinks.find(key);
            if (link != info->m_ActionLinks.end() && !link->second.m_ChildAction.empty())
                stops.emplace_back(child, link->second.m_ChildAction);
        }
    for (auto& s : stops) {
        // The extra reference keeps the child alive until its own StopAction has returned, even if
        // a callback drops its record.
        s.first->AddRef();
        s.first->StopAction(s.second.c_str(), 1, fireEnd);
        s.first->Release();
    }
}

// Gives the child the action linked to what this character plays, else its default action, and
// sets the child's channel 0 to the owner's time.
void SSkeletalInstance::SyncAttachedAction(SSkelAttached* attached)
{
    SSkeletalInstance* child = attached ? AsCharacterNode(attached->m_pNode) : nullptr;
    SSkelMeshAttachedInfo* info = attached ? attached->m_pInfo : nullptr;
    if (child == nullptr || info == nullptr || info->m_bUseOwnerSkeleton || !ResourcesLoaded())
        return;
    // Without a valid bone there is no body part to follow, so the default action loops from time
    // 0 whatever the owner plays.
    if (GetBoneIndex(info->m_BoneName.c_str()) < 0) {
        if (!info->m_DefaultAction.empty()) {
            child->DoPlayAction(1, info->m_DefaultAction.c_str(), 1, "", 2, 1.0f, 0.0f, 0, 0.2f, 0, SQuaternion());
            child->m_Channels[0].m_fTime = 0.0f;
        }
        return;
    }
    const SMeshAnimChannel* source = nullptr;
    // Channel 0 leads when both are active, except for an object on a bone with body property 1,
    // which then follows channel 1. With one active channel, that one is used.
    if (m_Channels[0].m_bActive)
        source = m_Channels[1].m_bActive && BoneBodyProperty(this, info->m_BoneName) == 1 ? &m_Channels[1]
                                                                                          : &m_Channels[0];
    else if (m_Channels[1].m_bActive)
        source = &m_Channels[1];
    if (source == nullptr || source->m_pSequence == nullptr)
        return;
    const char* action = info->m_DefaultAction.c_str();
    auto link = info->m_ActionLinks.find(SSkelNameCrc(source->m_pSequence->GetName()));
    // A link with an empty child action also replaces the default, so nothing is started for that
    // sequence and the child keeps what it plays.
    if (link != info->m_ActionLinks.end())
        action = link->second.m_ChildAction.c_str();
    if (action[0] == '\0')
        return;
    // Loop and rate come from the owner's channel so both run at one pace. The time is written
    // after the call, so that starting the action cannot overwrite it.
    child->DoPlayAction(1, action, source->m_bLoop, "", 2, source->m_fRate, 0.0f, 0, 0.2f, 0, SQuaternion());
    child->m_Channels[0].m_fTime = source->m_fTime;
}

// ---- Display settings shared with attached characters ----------------------------------------------

namespace {

// Calls fn on every character carried by node: attached records and hung nodes.
template <class Fn>
void ForEachCarriedCharacter(SSkeletalInstance* node, Fn fn)
{
    // The functions passed in call the same setter on the child, so a value travels on to
    // characters carried by carried characters.
    for (auto& group : node->m_AttachedGroups)
        for (auto& e : group.second)
            if (SSkeletalInstance* child = e.second ? AsCharacterNode(e.second->m_pNode) : nullptr)
                fn(child);
    for (auto& e : node->m_AttachedNodes)
        if (SSkeletalInstance* child = AsCharacterNode(e.first))
            fn(child);
}

}  // namespace

// Switching off also drops the images already collected, here and on the carried characters.
void SSkeletalInstance::SetAfterimage(bool on)
{
    SetFlag(FLAG_AFTERIMAGE_ON, on);
    if (!on)
        m_Afterimages.clear();
    ForEachCarriedCharacter(this, [on](SSkeletalInstance* c) { c->SetAfterimage(on); });
}

// Reaches the characters carried now; one attached later receives the value from
// CopyDisplaySettingsTo.
void SSkeletalInstance::SetAfterimageInterval(float seconds)
{
    m_fAfterimageInterval = seconds;
    ForEachCarriedCharacter(this, [seconds](SSkeletalInstance* c) { c->SetAfterimageInterval(seconds); });
}

void SSkeletalInstance::SetAfterimageCount(uint32_t count)
{
    m_nAfterimageCount = count;
    ForEachCarriedCharacter(this, [count](SSkeletalInstance* c) { c->SetAfterimageCount(count); });
}

void SSkeletalInstance::SetAfterimageTiming(float seconds)
{
    m_fAfterimageTiming = seconds;
    ForEachCarriedCharacter(this, [seconds](SSkeletalInstance* c) { c->SetAfterimageTiming(seconds); });
}

void SSkeletalInstance::SetAfterimageColor(uint32_t colour)
{
    m_AfterimageColor = colour;
    ForEachCarriedCharacter(this, [colour](SSkeletalInstance* c) { c->SetAfterimageColor(colour); });
}

void SSkeletalInstance::SetDisplaySwitchA(bool on)
{
    SetFlag(FLAG_DISPLAY_SWITCH_A, on);
    ForEachCarriedCharacter(this, [on](SSkeletalInstance* c) { c->SetDisplaySwitchA(on); });
}

void SSkeletalInstance::SetDisplaySwitchB(bool on)
{
    SetFlag(FLAG_DISPLAY_SWITCH_B, on);
    ForEachCarriedCharacter(this, [on](SSkeletalInstance* c) { c->SetDisplaySwitchB(on); });
}

void SSkeletalInstance::SetRenderSwitchA(bool on)
{
    SetFlag(FLAG_RENDER_SWITCH_A, on);
    ForEachCarriedCharacter(this, [on](SSkeletalInstance* c) { c->SetRenderSwitchA(on); });
}

void SSkeletalInstance::SetRenderSwitchB(bool on)
{
    SetFlag(FLAG_RENDER_SWITCH_B, on);
    ForEachCarriedCharacter(this, [on](SSkeletalInstance* c) { c->SetRenderSwitchB(on); });
}

void SSkeletalInstance::SetHighlightColor(uint32_t colour)
{
    m_HighlightColor = colour;
    ForEachCarriedCharacter(this, [colour](SSkeletalInstance* c) { c->SetHighlightColor(colour); });
}

// The colour is stored even when the request is switched off.
void SSkeletalInstance::SetCoverRequest(bool on, uint32_t colour)
{
    SetFlag(FLAG_COVER_PENDING, on);
    m_PendingCoverColor = colour;
    ForEachCarriedCharacter(this, [on, colour](SSkeletalInstance* c) { c->SetCoverRequest(on, colour); });
}

// The flash stays on this character and is not passed on. Negative times become 0: seconds 2, rise
// -1 and fall 0.5 give a total and remaining time of 2, a rise of 0 and a fall of 0.5.
void SSkeletalInstance::StartFlash(uint32_t colour, float seconds, float rise, float fall)
{
    m_FlashColor = colour;
    m_fFlashTotal = m_fFlashLeft = seconds > 0.0f ? seconds : 0.0f;
    m_fFlashRise = rise > 0.0f ? rise : 0.0f;
    m_fFlashFall = fall > 0.0f ? fall : 0.0f;
}

void SSkeletalInstance::SetUseLod(bool on)
{
    SetFlag(FLAG_USE_LOD, on);
    // Back to 0 whichever way the switch goes, so no level chosen earlier stays in force.
    m_nLod = 0;
    ForEachCarriedCharacter(this, [on](SSkeletalInstance* c) { c->SetUseLod(on); });
}

// Uses the child's setters, so the values also reach what the child carries; only m_CoverColor is
// written directly and stops at the child. A new shared setting has to be added here too, or
// characters attached after it was set will miss it.
void SSkeletalInstance::CopyDisplaySettingsTo(SSkeletalInstance* child) const
{
    if (child == nullptr)
        return;
    child->SetAfterimage((m_Flags & FLAG_AFTERIMAGE_ON) != 0);
    child->SetAfterimageInterval(m_fAfterimageInterval);
    child->SetAfterimageCount(m_nAfterimageCount);
    child->SetAfterimageTiming(m_fAfterimageTiming);
    child->SetAfterimageColor(m_AfterimageColor);
    child->SetDisplaySwitchA((m_Flags & FLAG_DISPLAY_SWITCH_A) != 0);
    child->SetDisplaySwitchB((m_Flags & FLAG_DISPLAY_SWITCH_B) != 0);
    child->SetRenderSwitchB((m_Flags & FLAG_RENDER_SWITCH_B) != 0);
    child->SetHighlightColor(m_HighlightColor);
    child->SetRenderSwitchA((m_Flags & FLAG_RENDER_SWITCH_A) != 0);
    child->SetCoverRequest((m_Flags & FLAG_COVER_PENDING) != 0, m_PendingCoverColor);
    child->SetUseLod((m_Flags & FLAG_USE_LOD) != 0);
    child->SetCoverOn((m_Flags & FLAG_COVER_ON) != 0);
    child->m_CoverColor = m_CoverColor;
}
