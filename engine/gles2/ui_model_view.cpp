// Model views: a UI window shows a live character by drawing a quad with a texture bound to it;
// for each such quad the renderer draws the character into the quad's rectangle with a camera
// of its own, over a cleared depth buffer.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/frustum.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/scene_batch.h"
#include "engine/core/scene_character.h"
#include "engine/core/scene_node.h"
#include "engine/gles2/ui_renderer.h"
#include "engine/graphic/graphic.h"
#include "engine/core/graphic_log.h"
#include "engine/graphic/graphic_ops.h"
#include "engine/graphic/irender_interface.h"
#include "engine/graphic/texture.h"

namespace {

// Shows characters inside UI quads by keeping view settings in an SUiSceneNodeTexture per handle
// and drawing from them each time such a quad comes up. Public calls pack their values into
// argument structs that a worker applies, directly or through SGraphicOps. DrawModelViewElement
// then splits a batch into quads, and DrawModelView finds the node by its stored ID, fits a camera
// to the part's box and renders. Angles arrive in degrees and are kept in radians, converted with
// this factor.
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
// Every model view sees 40 degrees across, whatever its shape.
constexpr float kHalfHorizontalFov = 20.0f * kDegToRad;

struct SModelViewCreateArgs {
    uint32_t nHandle;
    int32_t nNodeID;
    SAnimRenderData Data;
};
struct SModelViewDataArgs {
    uint32_t nHandle;
    SAnimRenderData Data;
};
struct SModelViewClipArgs {
    uint32_t nHandle;
    SUiClipRect Rect;
};
// Shared by three commands. The three angles are speeds in mode 0 and a target rotation in modes 1
// and 2; fSeconds matters only in mode 2.
struct SModelViewRotationArgs {
    uint32_t nHandle;
    int32_t nFlag;
    float fYaw, fPitch, fRoll;
    float fSeconds;
    int32_t nMode;  // 0 auto-rotation speeds, 1 set at once, 2 blend
};

void CreateWorker(SGraphic*, const SModelViewCreateArgs& a)
{
    if (SUiRenderer* r = SUiRenderer::Instance()) r->DoCreateAnimRenderTarget(a.nHandle, a.nNodeID, a.Data);
}

void DataWorker(SGraphic*, const SModelViewDataArgs& a)
{
    if (SUiRenderer* r = SUiRenderer::Instance()) r->DoSetAnimRenderData(a.nHandle, a.Data);
}

void ClipWorker(SGraphic*, const SModelViewClipArgs& a)
{
    if (SUiRenderer* r = SUiRenderer::Instance()) r->DoSetAnimClipRect(a.nHandle, a.Rect);
}

void RotationWorker(SGraphic*, const SModelViewRotationArgs& a)
{
    SUiRenderer* r = SUiRenderer::Instance();
    if (!r) return;
    if (a.nMode == 0)
        r->DoEnableAnimAutoRotation(a.nHandle, a.nFlag, a.fYaw, a.fPitch, a.fRoll);
    else
        r->DoSetAnimNodeRotation(a.nHandle, a.nFlag, a.fYaw, a.fPitch, a.fRoll, a.fSeconds, a.nMode == 2);
}

// Runs at once without a facade or render thread, else crosses the ring.
template <class Args, void (*Worker)(SGraphic*, const Args&)>
void Send(SGraphic* graphic, const Args& args, const char* name)
{
    // Calling the worker with a null graphic works because the workers ignore that argument and go
    // through SUiRenderer::Instance().
    if (graphic)
        SGraphicOps::Dispatch<Args, Worker>(graphic, args, name);
    else
        Worker(nullptr, args);
}

void TakeRenderData(SUiSceneNodeTexture* t, const SAnimRenderData& data)
{
    t->m_fZoom = data.fZoom;
    // The length is bounded by the array, so a name that fills it without a terminating zero is
    // still read correctly.
    t->m_strPartName.assign(data.szPartName, strnlen(data.szPartName, sizeof(data.szPartName)));
    t->m_fPitch = data.fPitch * kDegToRad;
    t->m_fYaw = data.fYaw * kDegToRad;
}

// The rectangle a model view draws into: the quad, cut at the screen's left and top edges.
struct SModelViewRect {
    float left, top, right, bottom;   // the whole quad
    float visLeft, visTop;            // where the visible part starts
    int32_t x, y, width, height;      // the visible part, whole pixels
    bool cut;
};

// Returns false for a quad that is wholly off the screen or rounds to no pixels; the caller may
// use out only on true. The right and bottom edges are not cut. A quad from -30 to 70 gives
// visLeft 0, width 70 and cut set.
bool PlaceRect(float left, float top, float right, float bottom, float screenW, float screenH, SModelViewRect* out)
{
    if (left >= screenW || right <= 0.0f || top >= screenH || bottom <= 0.0f) return false;
    SModelViewRect& r = *out;
    r.left = left;
    r.top = top;
    r.right = right;
    r.bottom = bottom;
    r.visLeft = std::max(left, 0.0f);
    r.visTop = std::max(top, 0.0f);
    r.cut = left < 0.0f || top < 0.0f;
    r.x = static_cast<int32_t>(r.visLeft + 0.5f);
    r.y = static_cast<int32_t>(r.visTop + 0.5f);
    // Edges are rounded, not the size, so quads that share an edge meet without gap or overlap.
    // From 10.6 to 20.4 gives x = 11 and width 9.
    r.width = static_cast<int32_t>(right + 0.5f) - r.x;
    r.height = static_cast<int32_t>(bottom + 0.5f) - r.y;
    return r.width > 0 && r.height > 0;
}

// Maps the whole quad's clip space onto the visible part's, so that the model keeps the place and
// size it has in the whole quad (row vectors: clip' = clip × M).
SMatrix4 CutAdjustment(const SModelViewRect& r)
{
    const float w = r.right - r.left, h = r.bottom - r.top;
    // Neither can be zero: PlaceRect has already refused a quad without a visible part.
    const float vw = r.right - r.visLeft, vh = r.bottom - r.visTop;
    const float sx = w / vw, sy = h / vh;
    // For a quad from -30 to 70, sx is 100/70 and ox is -30/70. The screen's left edge lies at
    // -0.4 in the whole quad and maps to -0.571 - 0.429 = -1, while the right edge stays at 1. The
    // y offset has the opposite sign because clip space points upwards.
    const float ox = (r.left - r.visLeft) / vw;
    const float oy = (r.visTop - r.top) / vh;
    // The offsets sit in the last row, where they are multiplied by w, so they remain a constant
    // shift after the perspective divide.
    return SMatrix4(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, ox, oy, 0, 1);
}

}  // namespace

// ---- Commands ------------------------------------------------------------------------------------

int32_t SUiRenderer::CreateAnimRenderTarget(uint32_t handle, int32_t nodeID, const SAnimRenderData* data)
{
    if (!data) return 0;
    // Run directly, the worker's real result comes back. Dispatched, 1 only says that the command
    // was sent; a missing node shows up later in the log.
    if (!m_bMultiThread) return DoCreateAnimRenderTarget(handle, nodeID, *data);
    SModelViewCreateArgs a;
    memset(&a, 0, sizeof(a));
    a.nHandle = handle;
    a.nNodeID = nodeID;
    // The settings are copied, so the command does not depend on the caller's data afterwards.
    a.Data = *data;
    Send<SModelViewCreateArgs, &CreateWorker>(m_pGraphic, a, "CreateAnimRenderTarget");
    return 1;
}

void SUiRenderer::SetAnimRenderData(uint32_t handle, const SAnimRenderData* data)
{
    if (!data) return;
    SModelViewDataArgs a;
    memset(&a, 0, sizeof(a));
    a.nHandle = handle;
    a.Data = *data;
    Send<SModelViewDataArgs, &DataWorker>(m_pGraphic, a, "SetAnimRenderData");
}

void SUiRenderer::SetAnimClipRect(uint32_t handle, const SUiClipRect* rect)
{
    if (!rect) return;
    Send<SModelViewClipArgs, &ClipWorker>(m_pGraphic, SModelViewClipArgs{handle, *rect}, "SetAnimClipRect");
}

void SUiRenderer::EnableAnimTextureAutoRotation(uint32_t handle, int32_t flag, float speedX, float speedY,
                                                float speedZ)
{
    // The X, Y and Z values become yaw, pitch and roll, in that order, here and in the two calls
    // below.
    Send<SModelViewRotationArgs, &RotationWorker>(
        m_pGraphic, SModelViewRotationArgs{handle, flag, speedX, speedY, speedZ, 0.0f, 0},
        "EnableAnimTextureAutoRotation");
}

void SUiRenderer::SetAnimTextureSceneNodeRot(uint32_t handle, int32_t flag, float angleX, float angleY, float angleZ)
{
    Send<SModelViewRotationArgs, &RotationWorker>(
        m_pGraphic, SModelViewRotationArgs{handle, flag, angleX, angleY, angleZ, 0.0f, 1}, "SetAnimTextureSceneNodeRot");
}

void SUiRenderer::ChangeAnimTextureSceneNodeRot(uint32_t handle, int32_t flag, float angleX, float angleY,
                                                float angleZ, float duration)
{
    Send<SModelViewRotationArgs, &RotationWorker>(
        m_pGraphic, SModelViewRotationArgs{handle, flag, angleX, angleY, angleZ, duration, 2},
        "ChangeAnimTextureSceneNodeRot");
}

// ---- Workers (render thread) ---------------------------------------------------------------------

SUiSceneNodeTexture* SUiRenderer::FindModelView(uint32_t handle) const
{
    SMaterial* m = FindTexture(handle);
    // Handles of all texture sorts share one table, so the class is checked before the cast; any
    // other sort counts as not found.
    return m && m->IsKindOf(SUiSceneNodeTexture::StaticClass()) ? static_cast<SUiSceneNodeTexture*>(m) : nullptr;
}

// Creates the view or, if the handle already has one, points it at another node and part. A handle
// bound to a different sort of texture is refused.
int32_t SUiRenderer::DoCreateAnimRenderTarget(uint32_t handle, int32_t nodeID, const SAnimRenderData& data)
{
    SMaterial* bound = FindTexture(handle);
    if (bound && !bound->IsKindOf(SUiSceneNodeTexture::StaticClass())) return 0;
    SSceneNode* node = m_pGraphic ? m_pGraphic->FindSceneNode(nodeID) : nullptr;
    if (!node) {
        SGraphicLogLine() << "Zenvor Graphic Warning: Node " << nodeID << " Is Not Founded! ";
        return 0;
    }
    // Other nodes are accepted here as well, but DrawModelView draws nothing for a node that is
    // not an ISceneCharacter.
    if (ISceneCharacter* character = dynamic_cast<ISceneCharacter*>(node)) character->MarkShownInView();
    // The class was checked above, and a null pointer stays null through the cast, which leads to
    // creation below.
    SUiSceneNodeTexture* texture = static_cast<SUiSceneNodeTexture*>(bound);
    if (!texture) {
        SObject* made = SCRuntime::CreateObject(SUiSceneNodeTexture::StaticClass());
        if (!made) return 0;
        texture = static_cast<SUiSceneNodeTexture*>(made);
        texture->SetLoaded(true);
        m_Textures[handle] = texture;
    }
    texture->m_fYaw = data.fYaw * kDegToRad;
    texture->m_fPitch = data.fPitch * kDegToRad;
    // Only the ID is kept. Each use looks the node up again, so a node that has gone leads to no
    // drawing, not to a stale pointer.
    texture->m_nID = nodeID;
    texture->m_nKeptValue = data.nKeptValue;
    texture->m_strPartName.assign(data.szPartName, strnlen(data.szPartName, sizeof(data.szPartName)));
    return 1;
}

void SUiRenderer::DoSetAnimRenderData(uint32_t handle, const SAnimRenderData& data)
{
    if (SUiSceneNodeTexture* t = FindModelView(handle)) TakeRenderData(t, data);
}

void SUiRenderer::DoSetAnimClipRect(uint32_t handle, const SUiClipRect& rect)
{
    SUiSceneNodeTexture* t = FindModelView(handle);
    if (!t) return;
    t->m_ClipRect[0] = rect.left;
    t->m_ClipRect[1] = rect.top;
    t->m_ClipRect[2] = rect.right;
    t->m_ClipRect[3] = rect.bottom;
    // From here on DrawModelView limits each draw to this rectangle; later calls replace the
    // rectangle but leave clipping on.
    t->m_nClip = 1;
}

void SUiRenderer::DoEnableAnimAutoRotation(uint32_t handle, int32_t flag, float yaw, float pitch, float roll)
{
    SUiSceneNodeTexture* t = FindModelView(handle);
    SSceneNode* node = t && m_pGraphic ? m_pGraphic->FindSceneNode(t->m_nID) : nullptr;
    if (!node) return;
    // Switching off keeps the speeds the node had.
    if (flag)
        node->SetSpin(true, yaw * kDegToRad, pitch * kDegToRad, roll * kDegToRad);
    else
        node->StopSpin();
}

void SUiRenderer::DoSetAnimNodeRotation(uint32_t handle, int32_t flag, float yaw, float pitch, float roll,
                                        float seconds, bool blend)
{
    SUiSceneNodeTexture* t = FindModelView(handle);
    if (!t) return;
    // Stored even when the node is missing. With a flag of 0 the call ends below without turning
    // the node, and the next draw resets its rotation unless it is spinning.
    t->m_nHoldOrientation = flag;
    SSceneNode* node = flag && m_pGraphic ? m_pGraphic->FindSceneNode(t->m_nID) : nullptr;
    if (!node) return;
    const SQuaternion target =
        SQuaternion::FromYawPitchRoll(yaw * kDegToRad, pitch * kDegToRad, roll * kDegToRad, true);
    if (!blend) {
        node->SetRotation(target);
        return;
    }
    SClientRotBlend* b = node->GetClientRotBlend(true);
    // Starting from the current rotation avoids a jump, also when an earlier blend is still under
    // way. The elapsed time goes back to zero for the new duration.
    b->start = node->GetRotation();
    b->target = target;
    b->duration = seconds;
    b->elapsed = 0.0f;
}

// ---- Drawing -------------------------------------------------------------------------------------

void SUiRenderer::DrawModelViewElement(IRenderInterface* render, SUiVertexStream& stream, const SUiBatchElement& e,
                                       SUiSceneNodeTexture* texture, float w, float h)
{
    // Model views are quads of two triangles.
    if (e.nKind != 0 || !m_pFrameView) return;
    const std::vector<_SUiVertex>& vertices = stream.GetArray();
    bool drew = false;
    // Whole groups of six vertices only: a count of 13 gives two quads and the last vertex is
    // ignored.
    for (uint32_t q = 0; q + 6 <= e.nCount; q += 6) {
        const size_t first = size_t(e.nFirst) + q;
        // Stops before reading past the end of the stream if the batch claims more vertices than
        // there are.
        if (first + 6 > vertices.size()) break;
        // The rectangle is the bounds of all six vertices, so the order of the corners does not
        // matter.
        float left = vertices[first].x, right = left, top = vertices[first].y, bottom = top;
        for (size_t i = first + 1; i < first + 6; ++i) {
            left = std::min(left, vertices[i].x);
            right = std::max(right, vertices[i].x);
            top = std::min(top, vertices[i].y);
            bottom = std::max(bottom, vertices[i].y);
        }
        drew |= DrawModelView(render, texture, left, top, right, bottom, m_pFrameView);
    }
    // Drawing a character replaces the transforms and other state of the UI pass, so they are set
    // again, but only if something was drawn.
    if (drew) ApplyUiState(render, stream, w, h);
}

// Returns true only if the character was rendered. It also changes the node itself: its rotation,
// its flags and, if it has none, its scene.
bool SUiRenderer::DrawModelView(IRenderInterface* render, SUiSceneNodeTexture* texture, float left, float top,
                                float right, float bottom, SViewport* screen)
{
    if (!m_pGraphic || !texture || !screen || !m_pGraphic->IsCurrentMapLoaded()) return false;
    SSceneNode* node = m_pGraphic->FindSceneNode(texture->m_nID);
    ISceneCharacter* character = dynamic_cast<ISceneCharacter*>(node);
    // Covers a missing node too, since dynamic_cast of a null pointer gives null.
    if (!character) return false;
    // Marked before the mesh check, so a character that is still loading counts as shown as well.
    character->MarkShownInView();
    if (!character->IsMeshLoaded()) {
        // A load that failed is not requested again; until the mesh is there the quad stays
        // without a character.
        if (!character->IsMeshLoadFailed()) character->RequestMeshLoad();
        return false;
    }
    SModelViewRect rect;
    if (!PlaceRect(left, top, right, bottom, static_cast<float>(screen->m_nWidth),
                   static_cast<float>(screen->m_nHeight), &rect))
        return false;

    // The camera is made for the whole quad; a cut only shifts what is shown.
    SViewport view;
    view.m_nX = static_cast<uint32_t>(rect.x);
    view.m_nY = static_cast<uint32_t>(rect.y);
    view.m_nWidth = static_cast<uint32_t>(rect.width);
    view.m_nHeight = static_cast<uint32_t>(rect.height);
    SCamera& camera = view.m_Camera;
    const float aspect = (right - left) / (bottom - top);
    // The width angle is fixed, so the height angle follows from the shape: a square quad gets 40
    // degrees, one twice as high as wide about 72. PlaceRect has ruled out quads without area, so
    // the divisions hold.
    const float fovY = 2.0f * std::atan(std::tan(kHalfHorizontalFov) / aspect);
    camera.SetProjectionType(SFrustum::PROJECTION_PERSPECTIVE);
    camera.SetFarClip(100000.0f);
    camera.SetNearClip(2.0f);
    camera.SetAspectRatio(aspect);
    camera.SetFOVy(fovY);

    // Without a spin or a held orientation the character is put back to its unrotated pose on
    // every draw, so a rotation set elsewhere does not last.
    if (!node->IsSpinning() && !texture->m_nHoldOrientation) node->SetRotation(SQuaternion());

    // The position is only provisional. The orientation must be in the matrices first, because the
    // final position is found by stepping back along the camera's direction.
    camera.SetPosition(SVector3(0, 0, 0));
    camera.SetOrientation(
        SQuaternion::FromYawPitchRoll(texture->m_fYaw - SMath::PI, texture->m_fPitch, texture->m_fRoll, true));
    camera.UpdateMatrices();

    SBox box;
    // A unit cube is the starting value, so the camera still gets a usable size if GetPartBox
    // leaves the box as it is.
    box.SetExtents(SVector3(-0.5f, -0.5f, -0.5f), SVector3(0.5f, 0.5f, 0.5f));
    character->GetPartBox(texture->m_strPartName.c_str(), &box);
    // The box is the character's own; the character stands where the game put it.
    const SVector3 centre = box.GetCenter() + node->GetPosition();
    // At this distance the box's height just fills the view. Height 2 in a square quad gives 1 /
    // 0.364 = 2.75.
    float distance = (box.max.y - box.min.y) * 0.5f / std::tan(fovY * 0.5f);
    // Zoom 2 halves the distance to 1.37. Values near zero or below are ignored, which also keeps
    // the division valid.
    if (texture->m_fZoom > 0.001f) distance /= texture->m_fZoom;
    // Added after the zoom so that the distance counts from the front of the box, not its centre;
    // a depth of 1 adds 0.5.
    distance += (box.max.z - box.min.z) * 0.5f;
    camera.SetPosition(centre - camera.GetDirection(0) * distance);
    // Needed a second time: the view matrix set below must contain the new position.
    camera.UpdateMatrices();

    SMatrix4 projection = camera.GetProjectionMatrix();
    // Applied to a copy, so the camera keeps the projection of the whole quad.
    if (rect.cut) projection = projection * CutAdjustment(rect);

    // A node outside any scene is added to the current map's scene and stays there after the draw.
    if (node->GetScene() == nullptr) {
        if (SOctreeSceneManager* scene = m_pGraphic->GetCurrentMapSlot().pScene) scene->AddSceneNode(node);
    }
    node->SetNodeFlags(static_cast<uint8_t>(node->GetNodeFlags() & ~1u));
    // Comes after the rotation change above and before the attachments are refreshed, so that they
    // are refreshed against the new transform.
    node->MarkTransformChanged();
    character->RefreshAttachments();

    // Every way out below this point has to pop the state again, as the empty clip case does.
    if (!render->PushState()) return false;
    const int32_t screenH = static_cast<int32_t>(screen->m_nHeight);
    bool scissor = rect.cut;
    int32_t sx0 = rect.x, sy0 = rect.y, sx1 = rect.x + rect.width, sy1 = rect.y + rect.height;
    if (texture->m_nClip) {
        // Intersects the view with the clip rectangle; negative clip values count as 0. A view
        // from 100 to 300 with a clip from 150 to 250 leaves 150 to 250, and an empty result draws
        // nothing.
        sx0 = std::max(sx0, std::max(texture->m_ClipRect[0], 0));
        sy0 = std::max(sy0, std::max(texture->m_ClipRect[1], 0));
        sx1 = std::min(sx1, std::max(texture->m_ClipRect[2], 0));
        sy1 = std::min(sy1, std::max(texture->m_ClipRect[3], 0));
        if (sx1 <= sx0 || sy1 <= sy0) {
            render->PopState();
            return false;
        }
        scissor = true;
    }
    // UI rows count from the top, the render interface's from the bottom. On a screen 720 high,
    // rows 100 to 300 become 420 to 620; the viewport below is flipped the same way.
    if (scissor) render->SetScissor(1, screenH - sy1, screenH - sy0, sx0, sx1);
    render->SetViewport(rect.x, screenH - (rect.y + rect.height), rect.width, rect.height);
    // Only depth is cleared, so nothing drawn earlier hides the character while the UI behind it
    // stays visible.
    render->Clear(false, 0, true, 1.0f, false, 0);
    render->SetTransform(2, projection);
    render->SetTransform(1, camera.GetViewMatrix());

    // Effects on the character join the emitter batches, drawn right after it.
    ISceneBatch* emitters = m_pGraphic ? m_pGraphic->GetSceneBatches().pSlots[SCENE_BATCH_EMITTERS] : nullptr;
    // Emptied before the character renders, so that the batch drawn below holds this view's
    // effects.
    if (emitters) emitters->BeginFrame();
    character->RenderInView(render, &view);
    if (emitters) {
        const int32_t buffer = SSceneBatchBuffer(SCENE_BATCH_EMITTERS);
        emitters->PreRender(render, &view, buffer);
        emitters->Render(render, &view, buffer);
    }

    // Switched off only if it was switched on here, so that later UI drawing is not cut to this
    // view.
    if (scissor) render->SetScissor(0, 0, 0, 0, 0);
    render->PopState();
    return true;
}
