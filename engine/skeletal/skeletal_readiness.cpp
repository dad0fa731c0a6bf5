// The animated node's readiness (loading of mesh, configuration and animation set, the default
// action), the per-frame preparation of carried characters, the shadow, outline and two-pass entry
// points, the render group and the body queries the draw uses.
#include <cmath>
#include <cstdlib>

#include "base/crc32.h"
#include "engine/core/frustum.h"
#include "engine/core/graphic_log.h"
#include "engine/core/light.h"
#include "engine/core/scene_services.h"
#include "engine/graphic/graphic.h"
#include "engine/skeletal/skel_animation.h"
#include "engine/skeletal/skel_attached.h"
#include "engine/skeletal/skel_effect_hooks.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/skeletal_mesh.h"
#include "engine/skeletal/skeletal_mesh_cfg.h"
#include "engine/world/engine_capability_table.h"
#include "engine/world/map.h"

namespace {

// Load with priority 2 when nothing is in flight, else the wait hook.
void LoadOrWait(SGraphicObject* object)
{
    if (object->IsLoadPending())
        object->WaitLoadHook();
    else
        object->RequestAsyncLoad();
}

}  // namespace

// Walks mesh, configuration, animation set, LOD models and bone map in that order and returns 0 at
// the first that is not there, so repeated calls carry the loading on step by step. requestLoad
// governs only the mesh request; the later resources are asked for even when it is 0. A call that
// gets past the LOD check may also start the default action.
int SSkeletalInstance::CheckResourceReady(int requestLoad)
{
    if (m_pMesh == nullptr)
        return 0;
    const SVector3& logic = GetLogicPosition();
    // A logic node with a negative coordinate on some axis, say (5, 0, -1), is held back before
    // any load is asked for, unless it is set to animate always.
    if ((GetNodeFlags() & NODE_FLAG_LOGIC) && !(m_Flags & FLAG_ALWAYS_ANIMATE) &&
        (logic.x < 0.0f || logic.y < 0.0f || logic.z < 0.0f))
        return 0;
    SSkeletalMeshCFG* cfg = m_pMesh->m_Config;
    const bool cfgPending = cfg && cfg->IsLoadPending();
    if (requestLoad && !m_pMesh->IsLoaded() && !m_pMesh->IsLoadPending() && !cfgPending && !m_pMesh->IsLoadFailed())
        m_pMesh->RequestAsyncLoad();
    if (!m_pMesh->IsLoaded() || m_pMesh->IsLoadFailed()) {
        if (m_pMesh->IsLoadPending() || cfgPending)
            m_pMesh->WaitLoadHook();
        return 0;
    }
    if (cfg == nullptr || cfg->IsLoadFailed())
        return 0;
    if (!cfg->IsLoaded()) {
        LoadOrWait(cfg);
        return 0;
    }
    // The mesh's own set wins if it is loaded; else the fallback set is taken, and only without a
    // fallback is the own set loaded here. A mesh with neither set goes on with a null
    // m_pAnimation.
    if (m_pAnimation == nullptr) {
        SSkelAnimation* set = m_pMesh->m_AnimationSet;
        if (set && set->IsLoaded())
            SetAnimation(set);
        else if (m_pMesh->m_FallbackAnimationSet)
            SetAnimation(m_pMesh->m_FallbackAnimationSet);
        else if (set)
            LoadOrWait(set);
        if (m_pAnimation == nullptr && set)
            return 0;
    }
    if (m_pAnimation) {
        if (m_pAnimation->IsLoadFailed())
            return 0;
        if (!m_pAnimation->IsLoaded()) {
            LoadOrWait(m_pAnimation);
            return 0;
        }
    }
    if (m_pMesh->m_LODModels.empty()) {
        if (!m_bEmptyLodLogged) {
            m_bEmptyLodLogged = 1;
            SGraphicLogLine() << "Mesh " << m_pMesh->GetName() << " LODModel Is Empty";
        }
        return 0;
    }
    if (!(m_Flags & FLAG_SETUP_DONE))
        m_Flags |= FLAG_SETUP_DONE;
    // Waits until m_bPlayDefaultAction is set. The flag goes up before DoPlayAction, so a
    // readiness check made from inside that call would not start the action again.
    if (!(m_Flags & FLAG_DEFAULT_ACTION_STARTED) && m_bPlayDefaultAction) {
        m_Flags |= FLAG_DEFAULT_ACTION_STARTED;
        DoPlayAction(1, m_DefaultAction.c_str(), 1, "", 2, m_fDefaultActionRate, -1.0f, 0, 0.2f, 0, SQuaternion());
        // Division by 2 to the 31st: a rand() of 1073741824 gives a start time of 0.5, so
        // characters begun together need not move in step.
        if (m_bRandomStartTime)
            m_Channels[0].m_fTime = static_cast<float>(std::rand()) / 2147483648.0f;
    }
    // A bone map settles it. Without one, a mesh that has an animation set is not ready yet, and a
    // mesh without a set is ready unless it borrows its owner's skeleton, which
    // ComputeSkinMatrices cannot use without a map.
    if (GetBoneMap() != nullptr)
        return 1;
    if (m_pMesh->m_AnimationSet)
        return 0;
    return (m_Flags & FLAG_USE_OWNER_SKELETON) ? 0 : 1;
}

// Sets m_bReady on the carried characters, which DrawMesh and ForEachReadyChild read, so it has to
// run before them. Further calls return at once until FLAG_ATTACHMENTS_PREPARED is cleared.
void SSkeletalInstance::PrepareAttachments()
{
    if (m_Flags & FLAG_ATTACHMENTS_PREPARED)
        return;
    m_Flags |= FLAG_ATTACHMENTS_PREPARED;
    SGraphic* graphic = SGraphic::Instance();
    const bool focus = graphic && graphic->GetFocusNode() == this;
    for (auto& group : m_AttachedGroups)
        for (auto& e : group.second) {
            SSkelAttached* a = e.second;
            if (a == nullptr || a->m_pNode == nullptr || !a->m_pNode->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance)))
                continue;
            SSkeletalInstance* child = static_cast<SSkeletalInstance*>(a->m_pNode);
            SSkeletalMesh* mesh = child->m_pMesh;
            // This request comes ahead of CheckResourceReady because that can return on a negative
            // logic position before it asks for the mesh; the focus node's characters load all the
            // same.
            if (focus && mesh && !mesh->IsLoaded() && !mesh->IsLoadPending() && !mesh->IsLoadFailed() &&
                !(mesh->m_Config && mesh->m_Config->IsLoadPending()))
                mesh->RequestAsyncLoad();
            a->m_bReady = static_cast<uint32_t>(child->CheckResourceReady(1));
        }
}

// Carried characters are drawn inside DrawShadowCaster; the loop here covers the hung nodes, and
// of those only characters, each through its own readiness check.
void SSkeletalInstance::RenderShadowCaster(IRenderInterface* ri, SViewport* viewport, const SMatrix4& projection)
{
    if (CheckResourceReady(0) != 1)
        return;
    PrepareAttachments();
    DrawShadowCaster(ri, viewport, projection);
    for (auto it = m_AttachedNodes.begin(); it != m_AttachedNodes.end();) {
        if (it->first == nullptr) {
            it = m_AttachedNodes.erase(it);
            continue;
        }
        if (it->first->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance)))
            static_cast<SSkeletalInstance*>(it->first)->RenderShadowCaster(ri, viewport, projection);
        ++it;
    }
}

void SSkeletalInstance::RenderEdge(IRenderInterface* ri, SViewport* viewport)
{
    if (CheckResourceReady(0) != 1)
        return;
    SColorI color(106, 56, 18, 255);
    if (m_nPulseState != 0)
        color = SColorI::FromARGB(m_PulseColor) * m_fPulseIntensity;
    PrepareAttachments();
    DrawOutlineMask(ri, viewport, color);
}

// DrawOutlineMask only hands the viewport on to the carried characters, so a null one, when there
// are no scene services, changes nothing in the draw.
void SSkeletalInstance::RenderOutline(IRenderInterface* ri, SCamera*)
{
    ISceneServices* services = SGetSceneServices();
    RenderEdge(ri, services ? services->GetViewport() : nullptr);
}

// The mesh is drawn after the edge and so over it. DrawEdgePass leaves the z function at (0, 3),
// and DrawMesh relies on that.
void SSkeletalInstance::RenderTwoPass(IRenderInterface* ri, SViewport* viewport, uint32_t lighting,
                                      const SSkelRenderOptions* options)
{
    DrawEdgePass(ri, viewport, lighting, options);
    DrawMesh(ri, viewport, lighting, options);
}

// Carried characters of the configuration are drawn by DrawMesh; these are the hung nodes.
void SSkeletalInstance::RenderAttachedNodes(IRenderInterface* ri, SViewport* viewport)
{
    ISkelEffects& effects = SSkelEffects();
    for (auto it = m_AttachedNodes.begin(); it != m_AttachedNodes.end();) {
        SSceneNode* node = it->first;
        if (node == nullptr) {
            it = m_AttachedNodes.erase(it);
            continue;
        }
        // The iterator moves on before the node is drawn, so the loop holds none to the entry
        // whose node is rendering.
        ++it;
        // Focus-only effects skip the frustum test; other nodes need a viewport and a visible box.
        const bool always = effects.IsEffect(node) && effects.IsFocusOnly(node);
        if (always || (viewport && viewport->m_Camera.IsVisible(node->GetBox())))
            node->Render(ri, viewport);
    }
}

// The order of the tests matters: a half-faded node with FLAG2_ALT_RENDER_GROUP gets 5, not 7, and
// the two-pass flag beats both.
int SSkeletalInstance::GetRenderGroup() const
{
    if (m_Flags & FLAG_TWO_PASS_RENDER)
        return 7;
    if (m_Flags2 & FLAG2_ALT_RENDER_GROUP)
        return 5;
    if (SMap* map = SGetCurrentMap())
        if (map->m_CharacterGroupFlag)
            return 7;
    if ((GetFadeFlags() & FADE_ACTIVE) && GetFadeAlpha() < 1.0f)
        return 7;
    return 2;
}

// The body's box is written first and replaced only if the configuration names the region, so an
// unknown region gives the whole body. A region's box is taken as configured, without the mesh
// matrix: centre y 1.0 and half size 0.5 give 0.5 to 1.5.
void SSkeletalInstance::GetBoundingBox(const char* regionName, SBox& outBox) const
{
    if (m_pMesh && m_pMesh->IsLoaded()) {
        outBox = m_pMesh->m_BoundingBox;
        if (outBox.IsFinite())
            outBox.TransByMatrix(m_pMesh->GetLocalMatrix());
    } else {
        outBox = GetLocalBox();
    }
    if (regionName == nullptr || regionName[0] == 0 || m_pMesh == nullptr)
        return;
    const SSkeletalMeshCFG* cfg = m_pMesh->m_Config;
    if (cfg == nullptr || !cfg->IsLoaded())
        return;
    for (const SRenderUiBoxInfo& box : cfg->m_UiBoxes)
        if (box.m_Name == regionName) {
            outBox.SetExtents(box.m_Center - box.m_HalfSize, box.m_Center + box.m_HalfSize);
            return;
        }
}

// When an owner's skeleton is used, the index counts the owner's bones and must not be applied to
// this mesh's m_Bones.
int SSkeletalInstance::FindBoneIndex(const char* name) const
{
    const SSkeletalInstance* source = this;
    if ((m_Flags & FLAG_USE_OWNER_SKELETON) && m_pSkeletonOwner)
        source = m_pSkeletonOwner;
    return source->GetBoneIndex(name);
}

// Falls back in steps: the node's position while the mesh or the owner's mesh is not loaded, the
// placed position for a logic node when the index lies past the pose, and the box centre for an
// unknown bone or a missing pose. The result alone does not tell these from a real bone position.
SVector3 SSkeletalInstance::GetBonePos(const char* boneName)
{
    if (m_pMesh == nullptr || !m_pMesh->IsLoaded())
        return GetPosition();
    if (m_Flags & FLAG_USE_OWNER_SKELETON) {
        if (m_pSkeletonOwner && m_pSkeletonOwner->m_pMesh && m_pSkeletonOwner->m_pMesh->IsLoaded())
            return m_pSkeletonOwner->GetBonePos(boneName);
        return GetPosition();
    }
    const int index = GetBoneIndex(boneName);
    const std::vector<SMatrix4>& bones = m_FrameData[0].m_BoneMatrices;
    if (index >= 0 && !bones.empty()) {
        if (static_cast<size_t>(index) >= bones.size())
            return (GetNodeFlags() & NODE_FLAG_LOGIC) ? GetPlacedPosition() : GetPosition();
        return bones[static_cast<size_t>(index)].GetTranslation().TransformCoord(*GetMeshWorldMatrix());
    }
    return GetBox().GetCenter();
}

// The index counts this mesh's bones and is turned into a name, because a borrowed skeleton may
// order its bones differently.
SVector3 SSkeletalInstance::GetBonePosByIndex(int32_t index)
{
    if (m_pMesh == nullptr || !m_pMesh->IsLoaded() || index < 0 ||
        static_cast<size_t>(index) >= m_pMesh->m_Bones.size())
        return GetPosition();
    return GetBonePos(m_pMesh->m_Bones[static_cast<size_t>(index)].m_Name);
}

void SSkeletalInstance::RenderUi(IRenderInterface* ri, SViewport* viewport)
{
    if (CheckResourceReady(0) != 1)
        return;
    PrepareAttachments();
    // One light for every UI view, kept for the process.
    static SLight* s_pUiLight = new SLight;
    SEngineCapabilityTable& table = SGetEngineCapabilityTable();
    if (table.Current().m_UseDynamicLighting) {
        s_pUiLight->m_LightType = SLight::TYPE_DIRECTIONAL;
        s_pUiLight->m_Enabled = 1;
        s_pUiLight->m_Colour = SColorI::FromARGB(0xFF6C614Du);
        // One light serves every view, so it takes the present camera's orientation anew on each
        // call; viewport must not be null here.
        s_pUiLight->SetRotation(viewport->m_Camera.GetOrientation(0));
        m_Lights[0] = s_pUiLight;
        m_LightIntensities[0] = 1.0f;
        m_nLightCount = 1;
        m_AmbientColor = 0xFF4F505Bu;
        m_Flags |= FLAG_DYNAMIC_LIGHTING;
    } else {
        m_Flags &= ~FLAG_DYNAMIC_LIGHTING;
    }
    // Lower quality levels show the second LOD model; a mesh without one keeps its first.
    if (table.m_CurLevel > 2 && m_pMesh->m_LODModels.size() > 1)
        m_nLod = 1;
    SSkelRenderOptions options;
    DrawMesh(ri, viewport, (m_Flags & FLAG_DYNAMIC_LIGHTING) ? 1 : 0, &options);
    RenderAttachedNodes(ri, viewport);
}
