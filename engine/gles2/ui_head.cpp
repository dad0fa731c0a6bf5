// Head textures: information plates above characters, recorded from the toolkit's buffers and
// drawn every frame as screen sprites that follow the characters' heads, far plates first.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/frustum.h"
#include "engine/core/scene_character.h"
#include "engine/core/scene_node.h"
#include "engine/gles2/ui_renderer.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/graphic_hooks.h"
#include "engine/graphic/graphic_ops.h"
#include "engine/graphic/irender_interface.h"

// Keeps, for each scene node, a table of plate handles with their kind, and turns the plates into
// screen rectangles once per frame. Public calls run their Do method directly, or go through
// Dispatch to a small worker when the renderer is multi-threaded. The Do methods keep m_HeadInfos
// (node to handles) and m_Textures (handle to object) in step, and the update advances the grow
// and fade runs. Drawing then collects the plates in range, sorts them, places each one and
// appends its recorded vertices to one shared stream. Kind 0 plates differ throughout: they reach
// further, carry the effects and skip the grow animation.
ZNV_IMPLEMENT_CLASS(SSceneNodeHeadInfoTexture)

namespace {

// Effects drawn over the plates in one frame; later ones are left out.
constexpr size_t HEAD_EFFECTS_LIMIT = 256;

// Dispatch hands its worker a single argument object, so the parameters of a call are packed into
// structs like this one.
struct SUiArgHead {
    uint32_t nHandle;
    int32_t nWidth;
    int32_t nHeight;
    int32_t nNodeID;
    int32_t nKind;
    int32_t nPlacement;
};
// Serves three operations: destroy uses both fields, hide reads only the handle, and clearing
// effects reads only the node.
struct SUiArgNodeHandle {
    int32_t nNodeID;
    uint32_t nHandle;
};
struct SUiArgHeadEffect {
    int32_t nEffectID;
    int32_t nNodeID;
    int32_t nX;
    int32_t nY;
};

void CreateHeadWorker(SGraphic*, const SUiArgHead& a)
{
    // The renderer is looked up when the worker runs. If there is no instance by then, the call is
    // dropped.
    if (SUiRenderer* r = SUiRenderer::Instance())
        r->DoCreateHeadTexture(a.nHandle, a.nWidth, a.nHeight, a.nNodeID, a.nKind, a.nPlacement);
}

void DestroyHeadWorker(SGraphic*, const SUiArgNodeHandle& a)
{
    if (SUiRenderer* r = SUiRenderer::Instance()) r->DoDestroyHeadTexture(a.nNodeID, a.nHandle);
}

void HideHeadWorker(SGraphic*, const SUiArgNodeHandle& a)
{
    if (SUiRenderer* r = SUiRenderer::Instance()) r->DoHideHeadTexture(a.nHandle);
}

void AddHeadEffectWorker(SGraphic*, const SUiArgHeadEffect& a)
{
    if (SUiRenderer* r = SUiRenderer::Instance()) r->DoAddEffectToHeadInfo(a.nEffectID, a.nNodeID, a.nX, a.nY);
}

void ClearHeadEffectsWorker(SGraphic*, const SUiArgNodeHandle& a)
{
    if (SUiRenderer* r = SUiRenderer::Instance()) r->DoClearEffectFromHeadInfo(a.nNodeID);
}

SVector3 Unit(const SVector3& v)
{
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A vector this short has no usable direction; returning zero avoids the division and makes
    // TowardCamera leave its point where it was.
    if (len < 1e-8f) return SVector3(0, 0, 0);
    return SVector3(v.x / len, v.y / len, v.z / len);
}

SVector3 TowardCamera(const SVector3& p, const SVector3& camera, float amount)
{
    // The step follows the line of sight, so under a perspective view from this camera the point
    // keeps its screen position and only its depth changes.
    return p + Unit(camera - p) * amount;
}

}  // namespace

// ---- Placement rules ------------------------------------------------------------------------------

void SUiHalveHeadRect(int32_t mode, SUiHeadRect* rect)
{
    // Mode 4 plates keep their full size.
    if (mode == 4) return;
    // w and h are already the halved sizes, which is why the centred cases below take half of them
    // again. For a rectangle 100..300 by 40..80 they are 100 and 20: mode 1 gives 200..300 by
    // 50..70, mode 5 gives 150..250 by 50..70, and mode 0 gives 150..250 by 60..80.
    const float w = (rect->right - rect->left) * 0.5f, h = (rect->bottom - rect->top) * 0.5f;
    if (mode == 1) {
        rect->left = rect->right - w;
    } else if (mode == 2) {
        rect->right = rect->left + w;
    } else {
        const float c = (rect->left + rect->right) * 0.5f;
        rect->left = c - w * 0.5f;
        rect->right = c + w * 0.5f;
    }
    if (mode == 1 || mode == 2 || mode == 5) {
        const float c = (rect->top + rect->bottom) * 0.5f;
        rect->top = c - h * 0.5f;
        rect->bottom = c + h * 0.5f;
    } else {
        // The remaining modes keep the bottom edge, so the plate still stands on its anchor.
        rect->top = rect->bottom - h;
    }
}

void SUiPlaceHeadOnScreen(int32_t kind, int32_t mode, float viewWidth, float viewHeight, SUiHeadRect* rect)
{
    // Kind 0 plates, and plates of modes 0, 4 and 5, may run off the screen; the others are pushed
    // back in.
    if (kind == 0 || mode == 0 || mode == 4 || mode == 5) return;
    // Both edges move by the same amount, so the size is kept: -30..90 becomes 0..120, and
    // 710..830 in a view 800 wide becomes 680..800. The left edge is tested first, so a plate
    // wider than the view that sticks out on the left ends with its left edge at 0.
    if (rect->left < 0.0f) {
        const float d = -rect->left;
        rect->left += d;
        rect->right += d;
    } else if (rect->right > viewWidth) {
        const float d = rect->right - viewWidth;
        rect->left -= d;
        rect->right -= d;
    }
    if (rect->top < 0.0f) {
        const float d = -rect->top;
        rect->top += d;
        rect->bottom += d;
    } else if (rect->bottom > viewHeight) {
        const float d = rect->bottom - viewHeight;
        rect->top -= d;
        rect->bottom -= d;
    }
}

bool SUiHeadInRange(int32_t kind, bool fromFocusNode, float distanceSquared)
{
    // The limits are squared, so no root is needed: 8000 units for kind 0 and 4000 for the others.
    // At exactly the limit kind 0 is still in range and the others are out. Measured from the
    // camera, both squares are 2560000 larger, which gives about 8158 and 4308 units.
    if (fromFocusNode) return kind == 0 ? distanceSquared <= 64000000.0f : distanceSquared < 16000000.0f;
    return kind == 0 ? distanceSquared <= 66560000.0f : distanceSquared < 18560000.0f;
}

// ---- Main-thread operations -------------------------------------------------------------------

int32_t SUiRenderer::CreateSceneNodeHeadTexture(uint32_t handle, int32_t width, int32_t height, int32_t nodeID,
                                                int32_t kind, int32_t placement)
{
    // The result is 1 on both paths and says only that the request was passed on; what
    // DoCreateHeadTexture returns is not reported.
    if (!m_bMultiThread) {
        DoCreateHeadTexture(handle, width, height, nodeID, kind, placement);
        return 1;
    }
    SGraphicOps::Dispatch<SUiArgHead, CreateHeadWorker>(
        m_pGraphic, SUiArgHead{handle, width, height, nodeID, kind, placement}, "CreateSceneNodeHeadTexture");
    return 1;
}

void SUiRenderer::DestorySceneNodeHeadTexture(int32_t nodeID, uint32_t handle)
{
    if (!m_bMultiThread) return DoDestroyHeadTexture(nodeID, handle);
    SGraphicOps::Dispatch<SUiArgNodeHandle, DestroyHeadWorker>(m_pGraphic, SUiArgNodeHandle{nodeID, handle},
                                                               "DestorySceneNodeHeadTexture");
}

void SUiRenderer::HideSceneNodeHeadTexture(int32_t nodeID, uint32_t handle)
{
    // The plate is found by its handle alone; the node id travels along but is not used.
    if (!m_bMultiThread) return DoHideHeadTexture(handle);
    SGraphicOps::Dispatch<SUiArgNodeHandle, HideHeadWorker>(m_pGraphic, SUiArgNodeHandle{nodeID, handle},
                                                            "HideSceneNodeHeadTexture");
}

void SUiRenderer::AddEffectToHeadInfo(int32_t effectID, int32_t nodeID, int32_t ignored, int32_t x, int32_t y)
{
    if (!m_bMultiThread) return DoAddEffectToHeadInfo(effectID, nodeID, x, y);
    SGraphicOps::Dispatch<SUiArgHeadEffect, AddHeadEffectWorker>(m_pGraphic, SUiArgHeadEffect{effectID, nodeID, x, y},
                                                                 "AddEffectToHeadInfo");
}

void SUiRenderer::ClearEffectFromHeadInfo(int32_t nodeID, int32_t ignored)
{
    if (!m_bMultiThread) return DoClearEffectFromHeadInfo(nodeID);
    // The 0 only fills the handle field, which this worker does not read.
    SGraphicOps::Dispatch<SUiArgNodeHandle, ClearHeadEffectsWorker>(m_pGraphic, SUiArgNodeHandle{nodeID, 0},
                                                                    "ClearEffectFromHeadInfo");
}

// ---- Workers ------------------------------------------------------------------------------------

SSceneNodeHeadInfoTexture* SUiRenderer::FindHeadTexture(uint32_t handle) const
{
    // The handle table also holds other materials, so the class is checked before the cast. Null
    // can mean an unbound handle or one bound to something else; callers that must tell these
    // apart ask FindTexture as well.
    SMaterial* m = FindTexture(handle);
    return m && m->IsKindOf(SSceneNodeHeadInfoTexture::StaticClass()) ? static_cast<SSceneNodeHeadInfoTexture*>(m)
                                                                       : nullptr;
}

int32_t SUiRenderer::DoCreateHeadTexture(uint32_t handle, int32_t width, int32_t height, int32_t nodeID, int32_t kind,
                                         int32_t placement)
{
    // A plate can only belong to an existing skeletal instance that also offers the character
    // interface; anything else is refused before a table is touched.
    SSceneNode* node = m_pGraphic ? m_pGraphic->FindSceneNode(nodeID) : nullptr;
    if (!node || !node->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance)) || !dynamic_cast<ISceneCharacter*>(node))
        return 0;
    SMaterial* bound = FindTexture(handle);
    SSceneNodeHeadInfoTexture* texture = FindHeadTexture(handle);
    // The handle belongs to a material that is not a plate, and overwriting the binding would lose
    // it.
    if (bound && !texture) return 0;
    // The lookup adds an empty table for a node seen for the first time, so the failure path below
    // has to take it out again.
    SHeadInfoDesc& desc = m_HeadInfos[static_cast<uint32_t>(nodeID)];
    auto elem = desc.find(handle);
    if (elem != desc.end() && texture) {
        // The node already has this plate, so the object stays and the new size and placement are
        // not applied. A repeated request of the same kind does clear its effects.
        if (elem->second.nKind == kind) StopHeadEffects(texture);
        return 0;
    }
    SObject* made = SCRuntime::CreateObject(SSceneNodeHeadInfoTexture::StaticClass());
    if (!made) {
        if (desc.empty()) m_HeadInfos.erase(static_cast<uint32_t>(nodeID));
        return 0;
    }
    // An earlier plate under the handle is replaced; the binding's reference goes with it.
    if (texture) texture->Release();
    texture = static_cast<SSceneNodeHeadInfoTexture*>(made);
    m_Textures[handle] = texture;
    desc[handle] = SUiHeadElem{kind};
    texture->FileOverlapAsynComplete(nullptr, 1);
    texture->m_Effects.clear();
    texture->m_nPlacement = placement;
    texture->m_fFade = 1.0f;
    texture->m_nWidth = static_cast<uint32_t>(width);
    texture->m_nHeight = static_cast<uint32_t>(height);
    // Near plates start at size 0 and run up to 1. Kind 0 keeps the m_fGrow it was constructed
    // with, because the update never advances it, yet PlaceHead still multiplies by it in most
    // modes.
    if (kind != 0) {
        texture->m_fGrow = 0.0f;
        texture->m_GrowRun.Start(1.0f, 0.8);
    }
    return 1;
}

void SUiRenderer::DoHideHeadTexture(uint32_t handle)
{
    // Only the flag changes. The binding and the node's element stay, so the handle remains taken.
    if (SSceneNodeHeadInfoTexture* t = FindHeadTexture(handle)) t->m_nVisible = 0;
}

void SUiRenderer::DoDestroyHeadTexture(int32_t nodeID, uint32_t handle)
{
    auto entry = m_HeadInfos.find(static_cast<uint32_t>(nodeID));
    if (entry == m_HeadInfos.end()) return;
    SHeadInfoDesc& desc = entry->second;
    for (auto it = desc.begin(); it != desc.end();) {
        const uint32_t e = it->first;
        SMaterial* bound = FindTexture(e);
        SSceneNodeHeadInfoTexture* t = FindHeadTexture(e);
        // The handle lost its texture elsewhere, so only the stale element is left to remove.
        if (!bound) {
            it = desc.erase(it);
            continue;
        }
        if (t && it->second.nKind != 0) {
            // A plate of the near range shrinks away; the update drops its element.
            m_Textures.erase(e);
            // The run covers just the size reached so far: a plate caught at 0.4 gets a run of
            // -0.4 and so shrinks to 0 without a jump.
            const float x = t->m_fGrow;
            t->m_GrowRun.Start(-x, 0.5);
            t->m_nRetiring = 1;
            // A second plate retired under one handle would be lost: it is released.
            if (!m_Retiring.count(handle))
                m_Retiring[handle] = t;
            else
                t->Release();
            // The element is left in the table on purpose, so desc is not empty and the node's
            // entry survives the check at the end.
            break;
        }
        if (t) {
            // Effects and buffers go first, because their ids are stored in the texture and could
            // not be read once it is destroyed.
            StopHeadEffects(t);
            for (uint32_t id : t->m_BufferIDs) DoDestoryGeomeBuffer(id);
            DoDestroyTexture(e);
        } else {
            DoDestroyTexture(handle);
        }
        it = desc.erase(it);
    }
    if (desc.empty()) m_HeadInfos.erase(entry);
}

void SUiRenderer::DoAddEffectToHeadInfo(int32_t effectID, int32_t nodeID, int32_t x, int32_t y)
{
    auto entry = m_HeadInfos.find(static_cast<uint32_t>(nodeID));
    if (entry == m_HeadInfos.end()) return;
    for (auto& elem : entry->second) {
        // Effects belong to kind 0 plates, and the first one with a live texture takes the effect.
        // If the node has none, the call does nothing.
        if (elem.second.nKind != 0) continue;
        SSceneNodeHeadInfoTexture* t = FindHeadTexture(elem.first);
        if (!t) continue;
        // An effect id appears once per plate: adding it again only moves the existing entry and
        // keeps its running instance.
        for (STargetUiEffect& e : t->m_Effects)
            if (e.nEffectID == static_cast<uint32_t>(effectID)) {
                e.x = x;
                e.y = y;
                return;
            }
        IUiEffectPlayer* player = EffectPlayer();
        // Without a player the entry is still stored, with instance -1, which both drawing and
        // stopping skip.
        const int32_t instance = player ? player->CloneEffect(effectID) : -1;
        t->m_Effects.push_back(STargetUiEffect{static_cast<uint32_t>(effectID), x, y, instance});
        return;
    }
}

void SUiRenderer::DoClearEffectFromHeadInfo(int32_t nodeID)
{
    auto entry = m_HeadInfos.find(static_cast<uint32_t>(nodeID));
    if (entry == m_HeadInfos.end()) return;
    // Every kind 0 plate of the node is cleared, although an add reaches only one of them.
    for (auto& elem : entry->second)
        if (elem.second.nKind == 0)
            if (SSceneNodeHeadInfoTexture* t = FindHeadTexture(elem.first)) StopHeadEffects(t);
}

void SUiRenderer::StopHeadEffects(SSceneNodeHeadInfoTexture* texture)
{
    IUiEffectPlayer* player = EffectPlayer();
    for (const STargetUiEffect& e : texture->m_Effects)
        if (player && e.nInstance != -1) player->StopEffect(e.nInstance);
    // The list is emptied even when no player exists to stop the instances.
    texture->m_Effects.clear();
}

void SUiRenderer::UpdateHeadTextures()
{
    for (auto entry = m_HeadInfos.begin(); entry != m_HeadInfos.end();) {
        SHeadInfoDesc& desc = entry->second;
        for (auto it = desc.begin(); it != desc.end();) {
            // Kind 0 has no grow or fade to advance, and its stale elements are not removed here.
            if (it->second.nKind == 0) {
                ++it;
                continue;
            }
            SSceneNodeHeadInfoTexture* t = FindHeadTexture(it->first);
            // The handle is no longer bound, as happens when DoDestroyHeadTexture retires a plate,
            // so the element goes now.
            if (!t) {
                it = desc.erase(it);
                continue;
            }
            if (t->m_GrowRun.Interpolation(m_fLastFrameTime)) {
                t->m_fGrow += t->m_GrowRun.m_Step;
                // Summed steps can miss the end value by a rounding error, so a finished run is
                // set exactly to 1, or to 0 for a retiring plate.
                if (!t->m_GrowRun.m_bActive) t->m_fGrow = t->m_nRetiring ? 0.0f : 1.0f;
            }
            if (t->m_FadeRun.Interpolation(m_fLastFrameTime)) t->m_fFade += t->m_FadeRun.m_Step;
            ++it;
        }
        // Nodes without plates are removed, which lets CollectHeads return early once the table is
        // empty.
        entry = desc.empty() ? m_HeadInfos.erase(entry) : std::next(entry);
    }
}

// ---- Placement and drawing --------------------------------------------------------------------------

bool SUiRenderer::PlaceHead(const SUiHeadElem& elem, SSceneNode* node, SSceneNodeHeadInfoTexture* t, SViewport* view,
                            SHeadInfoRenderElem* out)
{
    // Works in three stages: a world anchor is chosen from the character's box and the mode,
    // projected to pixels, and turned into a rectangle from which scale and corner are derived. On
    // false, out has not been written.
    const float vw = static_cast<float>(view->m_nWidth), vh = static_cast<float>(view->m_nHeight);
    SCamera& camera = view->m_Camera;
    const float bonus = elem.nKind == 0 ? 10.0f : 5.0f;
    SSceneNode* attachedTo = node->GetAttachedTo();
    // A node attached to another, such as a rider, takes its anchor from the one that carries it.
    SSceneNode* followed = attachedTo ? attachedTo : node;
    ISceneCharacter* s = followed->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance))
                             ? dynamic_cast<ISceneCharacter*>(followed)
                             : nullptr;
    // Lift of the anchor above the followed node, and the side distance of modes 1 and 2.
    float lift = 0.0f, side = 0.0f;
    SBox meshBox;
    SMatrix4 meshMatrix;
    const bool loaded = s && s->IsMeshLoaded() && s->GetMeshBox(&meshBox, &meshMatrix) && meshBox.IsFinite();
    if (loaded) {
        SBox b = meshBox;
        // After this transform the box carries the character's scale, so the sizes taken from it
        // below do too.
        b.TransformAffine(s->GetScaledMeshMatrix());
        const float hs = s->GetStandHeight();
        // Two fifths of the box's width: a box 50 wide moves a side plate 20 units out.
        side = 0.4f * (b.max.x - b.min.x);
        meshBox = b;
        if (s->IsSimpleSkeleton()) {
            // The box takes in the bones' reference point, then grows by half its first extent.
            SBox grown = b;
            SVector3 reference;
            if (s->GetBoneReferencePoint(&reference)) {
                const SVector3 local = reference.TransformCoord(followed->GetInverseWorldMatrix());
                const SVector3 half = (b.max - b.min) * 0.5f;
                for (int i = 0; i < 3; ++i) {
                    // With a box from 0 to 200 in height and the reference point inside it, the
                    // grown box runs from -100 to 300, so its height of 400 enters the lift.
                    grown.min[i] = std::min(grown.min[i], local[i]) - half[i];
                    grown.max[i] = std::max(grown.max[i], local[i]) + half[i];
                }
            }
            lift = (grown.max.y - grown.min.y) - hs + bonus;
        } else {
            // A moving character's sequence may carry it up (a leap): the box's top goes with it.
            SVector3 offset;
            // Only the copy b is raised. meshBox was stored before, so the mid-height used by mode
            // 5 does not follow the leap.
            if (s->GetMoveType() == 1 && s->GetSequenceOffset(&offset)) b.max.y += offset.y;
            const float raised = b.max.y - b.min.y;
            // A box 200 tall with a stand height of 190 and kind 0 gives a lift of 20, or 30 when
            // the node is attached.
            lift = raised - hs + bonus + (attachedTo ? 10.0f : 0.0f);
            // When the stand height is less than 10 above the box's bottom it is left out of the
            // sum; for kind 0 the lift is then just the box height.
            if (hs < b.min.y + 10.0f) lift = raised - 10.0f + bonus;
        }
    } else {
        const SBox& box = node->GetBox();
        float auxiliary = 0.0f;
        // Until the mesh is loaded the auxiliary height stands in, then half of the node's own
        // box; with neither, the lift stays 0.
        if (s && s->GetAuxiliaryHeight(&auxiliary)) {
            lift = auxiliary + 20.0f;
        } else if (box.IsFinite()) {
            lift = (box.max.y - box.min.y) * 0.5f;
        }
        if (box.IsFinite()) side = 0.4f * (box.max.x - box.min.x);
    }
    // The followed node's place seen from straight above at the lift.
    SVector3 anchor = followed->GetPlacedPosition() + SVector3(0.0f, lift, 0.0f);
    // A character carried by another stands over its own root bone.
    if (loaded && attachedTo && !s->IsSimpleSkeleton() && node->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance))) {
        if (ISceneCharacter* carried = dynamic_cast<ISceneCharacter*>(node)) {
            // Only x and z come from the bone; the height worked out above is kept.
            const SVector3 root = carried->GetBonePosByIndex(0, SVector3(0, 0, 0));
            anchor.x = root.x;
            anchor.z = root.z;
        }
    }
    const SVector3 eye = camera.GetPosition(0);
    const SVector3 right = camera.GetRight(1), up = camera.GetUp(1);
    const int32_t mode = t->m_nPlacement;
    switch (mode) {
    case 1:
        // Moves the anchor to the camera's left by the side distance, or by 5 when no width is
        // known, and 40 down before the step toward the eye.
        anchor = TowardCamera(anchor - right * (side > 0.0f ? side : 5.0f) - up * 40.0f, eye, 50.0f);
        break;
    case 2:
        anchor = TowardCamera(anchor + right * (side < 0.0f ? 5.0f : side) - up * 40.0f, eye, 50.0f);
        break;
    case 4: anchor = TowardCamera(anchor + Unit(right) * 50.0f, eye, 50.0f); break;
    case 5:
        // Aims at the middle of the body and takes no step toward the camera. If no box is usable,
        // the lifted anchor stays.
        if (loaded)
            anchor = followed->GetPlacedPosition() + SVector3(0.0f, (meshBox.max.y - meshBox.min.y) * 0.5f, 0.0f);
        else if (s && followed->GetBox().IsFinite())
            anchor = followed->GetBox().GetCenter();
        break;
    default: anchor = TowardCamera(anchor, eye, 50.0f); break;
    }
    const SVector3 p = anchor.TransformProject(camera.GetViewProjMatrix());
    // A point that cannot be projected would spoil the vertices, so the plate is skipped for this
    // frame.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    // Maps -1..1 to pixels and flips y, as screen rows count downward: (0, 0.5) in an 800 by 600
    // view lands at (400, 150).
    const float sx = (p.x + 1.0f) * 0.5f * vw, sy = (1.0f - p.y) * 0.5f * vh;
    const float w = static_cast<float>(t->m_nWidth), h = static_cast<float>(t->m_nHeight);
    const float ox = static_cast<float>(t->m_nOffsetX), oy = static_cast<float>(t->m_nOffsetY);
    const float g = t->m_fGrow;
    SUiHeadRect r;
    switch (mode) {
    case 1:
        // Modes 1 and 2 leave out m_fGrow, so these plates show at full size at once. With sx 400,
        // w 200 and ox 40 the plate spans 280 to 480.
        r.right = sx + (w - ox) * 0.5f;
        r.left = r.right - w;
        r.top = sy - (h + oy) * 0.5f;
        r.bottom = r.top + h;
        break;
    case 2:
        r.left = sx - (w - ox) * 0.5f;
        r.right = r.left + w;
        r.top = sy - (h + oy) * 0.5f;
        r.bottom = r.top + h;
        break;
    case 4:
    case 5:
        // With zero offsets the plate grows evenly around its anchor: w 200 at grow 0.5 and sx 400
        // spans 350 to 450.
        r.left = sx - (w - ox) * g * 0.5f;
        r.right = r.left + w * g;
        r.bottom = sy + (h - oy) * g * 0.5f;
        r.top = r.bottom - h * g;
        break;
    default:
        // The bottom edge stays on the anchor while the plate grows upward and to both sides.
        r.left = sx - w * g * 0.5f;
        r.right = sx + w * g * 0.5f;
        r.top = sy - h * g;
        r.bottom = sy;
        break;
    }
    const SRenderQualityLinks* quality = SGetRenderQualityLinks();
    // Halving comes before the screen check, so that check sees the size really drawn.
    if (quality && quality->pfnGetSavePower && quality->pfnGetSavePower()) SUiHalveHeadRect(mode, &r);
    SUiPlaceHeadOnScreen(elem.nKind, mode, vw, vh, &r);
    // Taken from the final rectangle, the scale carries growth and halving together: a 200 wide
    // plate halved to 100 gets 0.5. An empty plate gets 0 instead of a division by zero.
    out->fScaleX = w > 0.0f ? (r.right - r.left) / w : 0.0f;
    out->fScaleY = h > 0.0f ? (r.bottom - r.top) / h : 0.0f;
    out->fLeft = r.left;
    out->fTop = r.top;
    out->fDepth = std::isfinite(p.z) ? p.z : 0.0f;
    return true;
}

void SUiRenderer::CollectHeads(SViewport* frameView)
{
    // Cleared before the early return, so RenderHeads finds an empty list rather than last frame's
    // plates.
    m_HeadFrame.clear();
    if (m_HeadInfos.empty() || !m_nHeadInfoVisible || !m_pGraphic || !frameView) return;
    SSceneNode* focus = m_pGraphic->GetFocusNode();
    SCamera& camera = frameView->m_Camera;
    for (auto& entry : m_HeadInfos) {
        SSceneNode* node = m_pGraphic->FindSceneNode(static_cast<int32_t>(entry.first));
        if (!node || !node->GetScene() || !(node->GetNodeFlags() & SSceneNode::NODE_FLAG_DRAWN)) continue;
        if (!camera.IsVisible(node->GetBox())) continue;
        if (node->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance)) && !dynamic_cast<ISceneCharacter*>(node)) continue;
        const SVector3 from = focus ? focus->GetPlacedPosition() : camera.GetPosition(0);
        const SVector3 to = focus ? node->GetPlacedPosition() : node->GetPlacedPosition();
        const SVector3 d = to - from;
        const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
        for (auto& elem : entry.second) {
            // Tested per element, as plates of one node can have different ranges.
            if (!SUiHeadInRange(elem.second.nKind, focus != nullptr, d2)) continue;
            SSceneNodeHeadInfoTexture* t = FindHeadTexture(elem.first);
            // Effects alone are enough to keep a plate; without them it must be ready and have
            // recorded buffers.
            if (!t || !(!t->m_Effects.empty() || (t->m_nReady && !t->m_BufferIDs.empty()))) continue;
            SHeadInfoRenderElem r;
            // This points into m_HeadInfos, so elements must not be removed until RenderHeads is
            // done with the list.
            r.pElem = &elem.second;
            r.pNode = node;
            r.pTexture = t;
            r.fDistanceSquared = d2;
            m_HeadFrame.push_back(r);
        }
    }
    std::stable_sort(m_HeadFrame.begin(), m_HeadFrame.end(),
                     [](const SHeadInfoRenderElem& a, const SHeadInfoRenderElem& b) {
                         // Plates of one node share the same distance value, so for them the kind
                         // decides: the lower kind comes first and the higher is drawn over it.
                         if (a.fDistanceSquared != b.fDistanceSquared) return a.fDistanceSquared > b.fDistanceSquared;
                         return a.pElem->nKind < b.pElem->nKind;
                     });
}

void SUiRenderer::RenderHeads(IRenderInterface* render, SViewport* frameView)
{
    CollectHeads(frameView);
    // Visibility was judged with frameView, but placement uses the post viewport if there is one,
    // else the main one.
    SViewport* view = m_pGraphic ? (m_pGraphic->GetPostViewport() ? m_pGraphic->GetPostViewport()
                                                                  : m_pGraphic->GetMainViewport())
                                 : nullptr;
    if (m_HeadFrame.empty() || !view) return;
    std::vector<_SUiVertex>& out = m_SpriteStream.GetArray();
    out.clear();
    m_SpriteBatches.clear();
    m_EffectItems.clear();
    // Declared outside the loops, so AppendRuns receives the same open batch from buffer to buffer
    // and plate to plate.
    SUiBatchElement* open = nullptr;
    std::vector<_SUiVertex> moved;
    // The player's depth from a plate's: its camera's depth scale and offset undone, then its
    // distance from the plane.
    IUiEffectPlayer* player = EffectPlayer();
    SViewport* effectView = player ? player->GetViewport() : nullptr;
    const SMatrix4* effectProjection = effectView ? &effectView->m_Camera.GetProjectionMatrix() : nullptr;
    for (SHeadInfoRenderElem& r : m_HeadFrame) {
        if (!PlaceHead(*r.pElem, r.pNode, r.pTexture, view, &r)) continue;
        for (const STargetUiEffect& e : r.pTexture->m_Effects) {
            // Plates come far to near, so once the limit is reached it is the nearer plates that
            // go without effects.
            if (!effectProjection || m_EffectItems.size() >= HEAD_EFFECTS_LIMIT) break;
            if (e.nInstance == -1) continue;
            const float s = effectProjection->m[10], o = effectProjection->m[14];
            SUiEffectItem item;
            // Adding 0.5 before the cast rounds non-negative positions to the nearest pixel: left
            // 350, scale 0.5 and x 21 give 360.5, which becomes 361.
            item.x = static_cast<int32_t>(r.fLeft + r.fScaleX * static_cast<float>(e.x) + 0.5f);
            item.y = static_cast<int32_t>(r.fTop + r.fScaleY * static_cast<float>(e.y) + 0.5f);
            // With scale 0.5 and offset 0.25, a depth of 0.75 gives 1, and so z is -999. A zero
            // scale falls back to -1000.
            item.z = s != 0.0f ? (r.fDepth - o) / s - 1000.0f : -1000.0f;
            // The player is given the cloned instance here, not the effect id the caller used.
            item.nEffectID = static_cast<uint32_t>(e.nInstance);
            m_EffectItems.push_back(item);
        }
        SMatrix4 place;
        place.m[0] = r.fScaleX;
        place.m[5] = r.fScaleY;
        // Scale and corner from PlaceHead come on top of each buffer's own translation, rotation
        // and pivot.
        place.SetTranslation(SVector3(r.fLeft, r.fTop, r.fDepth));
        for (uint32_t id : r.pTexture->m_BufferIDs) {
            auto it = m_Buffers.find(id);
            if (it == m_Buffers.end()) continue;
            const SGeomeBufferRenderData& b = it->second;
            // The recorded vertices stay untouched and the moved copies go to a scratch array, so
            // the same recording can be placed anew next frame.
            moved.resize(b.Source.size());
            // The stream's upload puts the colours into the GPU's byte order.
            SUiTransformVertices(SUiBufferMatrix(b.Translation, b.Rotation, b.Pivot) * place, b.Source.data(),
                                 moved.data(), b.Source.size());
            AppendRuns(b, moved.data(), out, m_SpriteBatches, open);
        }
    }
    // The plates' effects first, all in one hand-over, then the plates.
    if (!m_EffectItems.empty()) {
        UploadEffectItems(render);
        render->PushState();
        // player cannot be null here: items are added only when effectProjection is set, which
        // needs a player with a viewport.
        player->RenderEffects(render, m_EffectItems.data(), static_cast<int>(m_EffectItems.size()));
        render->PopState();
        // The dynamic modes are set explicitly after the pop, ready for the plates' own stream.
        render->SetDynamicVertexMode(0, 5);
        render->SetDynamicIndexMode(0, 5);
    }
    if (m_SpriteBatches.empty()) return;
    // The array was filled in place, so the revision is raised to mark the stream as changed
    // before it is drawn.
    m_SpriteStream.IncRevision();
    DrawBatchList(render, m_SpriteStream, m_SpriteBatches, static_cast<float>(view->m_nWidth),
                  static_cast<float>(view->m_nHeight));
    // Passes enable as 0 so that no depth-function override is left on for whatever is drawn next.
    render->SetZFunction(0, 7);
}
