// Interactive textures: floating texts pinned above characters, their motions, grouping, the
// render-target recording that fills them, and their sprite drawing.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/frustum.h"
#include "engine/core/graphic_log.h"
#include "engine/core/scene_node.h"
#include "engine/gles2/ui_renderer.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/graphic_ops.h"
#include "engine/graphic/irender_interface.h"

// Creates, animates and draws short-lived texts placed over scene nodes, each one an
// SUiAttackInfoMaterial that carries its own geometry. Public calls run the matching Do worker
// directly, or dispatch it when m_bMultiThread is set. A text is created, its target is begun,
// given buffers and ended; only then does UpdateHeadInfo advance it and RenderInteractive draw it.
// m_Textures and m_Interactive index the same object by handle, so DropInteractive has to clear
// both. While grouping is on, new texts queue in m_Pending, and UpdateHeadInfo starts them one at
// a time once it is off.
ZNV_IMPLEMENT_CLASS(SUiAttackInfoMaterial)

namespace {

struct SUiArgInteractive {
    uint32_t nHandle;
    uint32_t nWidth;
    uint32_t nHeight;
    uint32_t nNodeID;
    int32_t nKind;
};
// Serves both the begin and the end command; the end command passes zero offsets, which its worker
// does not read.
struct SUiArgTarget {
    uint32_t nHandle;
    int32_t nX;
    int32_t nY;
};
struct SUiArgTargetBuffer {
    uint32_t nHandle;
    uint32_t nBufferID;
};
struct SUiArgFlag {
    int32_t nFlag;
};

// The renderer is looked up when the command runs, not when it is issued, so a command that finds
// no instance does nothing. The other workers here follow the same pattern.
void CreateInteractiveWorker(SGraphic*, const SUiArgInteractive& a)
{
    if (SUiRenderer* r = SUiRenderer::Instance())
        r->DoCreateInteractiveTexture(a.nHandle, a.nWidth, a.nHeight, a.nNodeID, a.nKind);
}

void BeginTargetWorker(SGraphic*, const SUiArgTarget& a)
{
    if (SUiRenderer* r = SUiRenderer::Instance()) r->DoBeginTarget(a.nHandle, a.nX, a.nY);
}

void AddTargetWorker(SGraphic*, const SUiArgTargetBuffer& a)
{
    if (SUiRenderer* r = SUiRenderer::Instance()) r->DoAddTarget(a.nHandle, a.nBufferID);
}

void EndTargetWorker(SGraphic*, const SUiArgTarget& a)
{
    if (SUiRenderer* r = SUiRenderer::Instance()) r->DoEndTarget(a.nHandle);
}

void GroupingWorker(SGraphic*, const SUiArgFlag& a)
{
    if (SUiRenderer* r = SUiRenderer::Instance()) r->DoSetGrouping(a.nFlag != 0);
}

// A run with a given start speed and acceleration, mirrored after the midpoint unless decelerate
// is clear, ending after the duration with the change it has made by then.
void StartRun(SQuadraticInterpolation<float>& run, float speed, float acceleration, double duration, bool decelerate)
{
    // Start comes first because the fields below replace whatever speed, acceleration and total it
    // leaves in the run.
    run.Start(0.0f, duration);
    run.m_Speed = speed;
    run.m_Acceleration = acceleration;
    run.m_bDecelerate = decelerate ? 1 : 0;
    const float t = static_cast<float>(duration);
    if (decelerate) {
        const float h = t * 0.5f;
        // With h as half the time, the first half covers speed·h + a·h²/2 and the mirrored half
        // speed·h + 3a·h²/2 - a·h², which is the same again plus the speed gained. The sum is
        // speed·t + a·h².
        run.m_Total = speed * t + acceleration * h * h;
    } else {
        // Constant acceleration over the whole time. For -533.33, 1777.78 and 0.6 s this gives
        // -320 + 320, so about zero: the value ends where it began.
        run.m_Total = speed * t + acceleration * t * t * 0.5f;
    }
}

// Adds the run's step to value; false once the run has stopped.
bool Drive(SQuadraticInterpolation<float>& run, float& value, double dt)
{
    // On false no step is added, so value stays at what the earlier frames left there.
    if (!run.Interpolation(dt)) return false;
    value += run.m_Step;
    return true;
}

SViewport* PassViewport(SGraphic* graphic)
{
    // The post viewport is preferred and the main one is the fallback. The result can be null,
    // which StartInteractive checks.
    if (!graphic) return nullptr;
    return graphic->GetPostViewport() ? graphic->GetPostViewport() : graphic->GetMainViewport();
}

SVector3 Normalised(SVector3 v)
{
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A vector of almost no length becomes zero instead of being divided by it; an offset along
    // such an axis then simply vanishes.
    if (len < 1e-8f) return SVector3(0, 0, 0);
    return SVector3(v.x / len, v.y / len, v.z / len);
}

}  // namespace

// ---- The texture ------------------------------------------------------------------------------------

uint32_t SUiAttackInfoMaterial::GetMemBytes()
{
    // Capacities are counted, not sizes, so vertex memory that is reserved but unfilled is
    // included. Each map entry adds a flat 96 bytes, which makes the total an estimate.
    size_t bytes = sizeof(*this) + m_BufferIDs.capacity() * sizeof(uint32_t) + m_Buffers.size() * 96;
    for (const auto& entry : m_Buffers) {
        const SGeomeBufferRenderData& b = entry.second;
        bytes += b.Source.capacity() * sizeof(_SUiVertex) + b.Transformed.capacity() * sizeof(_SUiVertex) +
                 b.Runs.capacity() * sizeof(SGeomeBufferElemInfo) + b.Effects.capacity() * sizeof(SUiEffectRenderStyle);
    }
    return static_cast<uint32_t>(bytes);
}

// Takes one step of dt seconds through the motion of the text's kind. One state branch runs per
// call, so a state entered here has its runs driven from the next call on. The runs are set up in
// StartInteractive, except for the closing ones, which start here because they depend on the
// values reached.
void SUiAttackInfoMaterial::Advance(float dt)
{
    switch (m_nKind) {
    case 3:
    case 5:
        if (m_nState == STATE_PHASE1) {
            // Both results are stored before the test so that both runs move every frame. Calling
            // Drive inside the && would leave the second run standing while the first is still
            // going.
            const bool s = Drive(m_S1, m_fScale, dt);
            const bool h = Drive(m_H, m_fAnchorY, dt);
            if (!s && !h) m_nState = STATE_PHASE2;
        } else if (m_nState == STATE_PHASE2) {
            if (!Drive(m_S2, m_fScale, dt)) {
                m_nState = STATE_FADING;
                // Starting from minus the current alpha brings it to zero from whatever value it
                // has now.
                m_A.Start(-m_fAlpha, 0.6);
            }
        } else if (m_nState == STATE_FADING) {
            if (!Drive(m_A, m_fAlpha, dt)) m_nState = STATE_FINISHED;
        }
        break;
    case 4:
        if (m_nState == STATE_PHASE1) {
            // Once the fade-in has ended, alpha is pinned to exactly 1, so rounding in the summed
            // steps cannot remain visible.
            if (!Drive(m_A, m_fAlpha, dt)) m_fAlpha = 1.0f;
            if (!Drive(m_H, m_fAnchorY, dt)) m_nState = STATE_FADING;
        } else if (m_nState == STATE_FADING) {
            Drive(m_S3, m_fAlpha, dt);
            // The scale run decides the end. It lasts 0.2 s against 0.16 s for the alpha run, so
            // the text has faded out before it is finished.
            if (!Drive(m_S2, m_fScale, dt)) m_nState = STATE_FINISHED;
        }
        break;
    case 2:
        // Kinds 1 and 2 treat the early states as bits. Here phase 1 is swapped for phase 2,
        // clearing phase 2 leaves zero, and zero is the cue to start the closing runs.
        if (m_nState & STATE_PHASE1) {
            if (!Drive(m_S1, m_fScale, dt)) m_nState = (m_nState & ~STATE_PHASE1) | STATE_PHASE2;
        } else if (m_nState & STATE_PHASE2) {
            const bool s = Drive(m_S2, m_fScale, dt);
            const bool h = Drive(m_H, m_fAnchorY, dt);
            // Phase 2 waits for the longer of its two runs: the scale takes 0.25 s, the climb 0.8
            // s.
            if (!s && !h) m_nState &= ~STATE_PHASE2;
        } else if (m_nState == 0) {
            m_nState = STATE_FADING;
            // The text swells while it disappears: scale goes from about 0.9 towards 2.4 in 0.3 s
            // and alpha reaches zero after 0.2 s. Both must stop before the text is finished.
            m_S3.Start(1.5f, 0.3);
            m_A.Start(-m_fAlpha, 0.2);
        } else if (m_nState == STATE_FADING) {
            const bool s = Drive(m_S3, m_fScale, dt);
            const bool a = Drive(m_A, m_fAlpha, dt);
            if (!s && !a) m_nState = STATE_FINISHED;
        }
        break;
    case 1:
        if (m_nState & STATE_PHASE1) {
            // The wait bit is set together with phase 2, so clearing phase 2 later leaves exactly
            // STATE_WAIT_FADE and the fade can begin.
            if (!Drive(m_S1, m_fScale, dt)) m_nState = (m_nState & ~STATE_PHASE1) | STATE_PHASE2 | STATE_WAIT_FADE;
        } else if (m_nState & STATE_PHASE2) {
            // The result is ignored on purpose: the climb lasts 0.8 s and the scale run only 0.2
            // s, so the rest of the climb is driven during the fade.
            Drive(m_H, m_fAnchorY, dt);
            if (!Drive(m_S2, m_fScale, dt)) m_nState &= ~STATE_PHASE2;
        } else if (m_nState == STATE_WAIT_FADE) {
            m_nState = STATE_FADING;
            m_A.Start(-m_fAlpha, 1.9);
        } else if (m_nState == STATE_FADING) {
            const bool h = Drive(m_H, m_fAnchorY, dt);
            const bool a = Drive(m_A, m_fAlpha, dt);
            if (!h && !a) m_nState = STATE_FINISHED;
        }
        break;
    // A kind without a motion finishes on its first step, and UpdateHeadInfo removes it in the
    // same pass.
    default: m_nState = STATE_FINISHED; break;
    }
}

// ---- Main-thread operations -------------------------------------------------------------------

int32_t SUiRenderer::CreateScenNodeInteractiveTexture(uint32_t handle, int32_t width, int32_t height, int32_t nodeID,
                                                      int32_t kind)
{
    const SUiArgInteractive a{handle, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                              static_cast<uint32_t>(nodeID), kind};
    if (!m_bMultiThread) {
        DoCreateInteractiveTexture(a.nHandle, a.nWidth, a.nHeight, a.nNodeID, a.nKind);
        return 1;
    }
    SGraphicOps::Dispatch<SUiArgInteractive, CreateInteractiveWorker>(m_pGraphic, a,
                                                                      "CreateScenNodeInteractiveTexture");
    // In both modes 1 means that the request was passed on; the worker's own result is not
    // reported.
    return 1;
}

void SUiRenderer::BeginAddRenderTargetQueue(uint32_t handle, int32_t offsetX, int32_t offsetY)
{
    if (!m_bMultiThread) return DoBeginTarget(handle, offsetX, offsetY);
    SGraphicOps::Dispatch<SUiArgTarget, BeginTargetWorker>(m_pGraphic, SUiArgTarget{handle, offsetX, offsetY},
                                                          "BeginAddRenderTargetQueue");
}

void SUiRenderer::AddRenderTargetQueue(uint32_t handle, uint32_t bufferID)
{
    if (!m_bMultiThread) return DoAddTarget(handle, bufferID);
    // The vertices the target takes over must be there before it.
    FlushGeometry();
    SGraphicOps::Dispatch<SUiArgTargetBuffer, AddTargetWorker>(m_pGraphic, SUiArgTargetBuffer{handle, bufferID},
                                                              "AddRenderTargetQueue");
}

void SUiRenderer::EndAddRenderTargetQueue(uint32_t handle)
{
    if (!m_bMultiThread) return DoEndTarget(handle);
    SGraphicOps::Dispatch<SUiArgTarget, EndTargetWorker>(m_pGraphic, SUiArgTarget{handle, 0, 0},
                                                        "EndAddRenderTargetQueue");
}

void SUiRenderer::BegineCreateInteractiveTexture()
{
    if (!m_bMultiThread) return DoSetGrouping(true);
    SGraphicOps::Dispatch<SUiArgFlag, GroupingWorker>(m_pGraphic, SUiArgFlag{1}, "BegineCreateInteractiveTexture");
}

void SUiRenderer::EndCreateInteractiveTexture()
{
    if (!m_bMultiThread) return DoSetGrouping(false);
    SGraphicOps::Dispatch<SUiArgFlag, GroupingWorker>(m_pGraphic, SUiArgFlag{0}, "EndCreateInteractiveTexture");
}

// ---- Workers ------------------------------------------------------------------------------------

SUiAttackInfoMaterial* SUiRenderer::FindInteractive(uint32_t handle) const
{
    auto it = m_Interactive.find(handle);
    return it == m_Interactive.end() ? nullptr : it->second;
}

// The handle is taken by value because ClearInteractiveTextures passes the key of the very entry
// that is erased here.
void SUiRenderer::DropInteractive(uint32_t handle)
{
    m_Interactive.erase(handle);
    auto it = m_Textures.find(handle);
    // The release belongs to the m_Textures entry, so without one there is nothing to release.
    if (it == m_Textures.end()) return;
    SMaterial* material = it->second;
    m_Textures.erase(it);
    // A grouped text that has not started yet must not be started after its release.
    for (auto p = m_Pending.begin(); p != m_Pending.end();)
        p = p->pTexture == material ? m_Pending.erase(p) : p + 1;
    // Released last, when neither the maps nor the pending list still hold the pointer.
    if (material) material->Release();
}

// Returns 0 if the node is unknown, the handle is taken by something that cannot be replaced, or
// no object could be made. A handle whose text is still running is reused: the old text is dropped
// first.
int32_t SUiRenderer::DoCreateInteractiveTexture(uint32_t handle, uint32_t width, uint32_t height, uint32_t nodeID,
                                                int32_t kind)
{
    SSceneNode* node = m_pGraphic ? m_pGraphic->FindSceneNode(static_cast<int32_t>(nodeID)) : nullptr;
    if (!node) return 0;
    if (SMaterial* bound = FindTexture(handle)) {
        SUiAttackInfoMaterial* old = FindInteractive(handle);
        // Refuses a handle bound to another sort of texture, and one whose text has finished but
        // has not yet been removed by UpdateHeadInfo.
        if (bound != old || !old || old->m_nState == SUiAttackInfoMaterial::STATE_FINISHED) return 0;
        DropInteractive(handle);
    }
    // A node that is not being drawn gets no text, yet this counts as success. The check comes
    // after the drop, so the earlier text under this handle is gone either way.
    if (!(node->GetNodeFlags() & SSceneNode::NODE_FLAG_DRAWN)) return 1;
    SObject* made = SCRuntime::CreateObject(SUiAttackInfoMaterial::StaticClass());
    if (!made) return 0;
    SUiAttackInfoMaterial* texture = static_cast<SUiAttackInfoMaterial*>(made);
    texture->FileOverlapAsynComplete(nullptr, 1);
    // Both maps get the same pointer, but it is released only once, through m_Textures.
    m_Textures[handle] = texture;
    m_Interactive[handle] = texture;
    texture->m_nWidth = width;
    texture->m_nHeight = height;
    if (m_nGrouping) {
        texture->m_nState = SUiAttackInfoMaterial::STATE_GROUPED;
        // The queue keeps the node's ID, not its pointer, since the node may be gone by the time
        // the text's turn comes.
        m_Pending.push_back(SGroupedInteractiveDesc{nodeID, kind, texture});
    } else {
        StartInteractive(texture, nodeID, kind);
    }
    return 1;
}

// Gives the text its start values, places it on the screen once from the node's position, and sets
// up the runs that Advance drives. The anchor does not follow the node afterwards.
void SUiRenderer::StartInteractive(SUiAttackInfoMaterial* t, uint32_t nodeID, int32_t kind)
{
    t->m_nStarted = 1;
    // Kind 4 fades in at full size; the other kinds are opaque at once and grow from nothing.
    t->m_fAlpha = kind == 4 ? 0.0f : 1.0f;
    t->m_fScale = kind == 4 ? 1.0f : 0.0f;
    t->m_nKind = kind;
    // The kind is stored before this return, so Advance sees the unknown kind and finishes the
    // text.
    if (kind < 1 || kind > 5) return;
    t->m_nState = SUiAttackInfoMaterial::STATE_PHASE1;
    SSceneNode* node = m_pGraphic ? m_pGraphic->FindSceneNode(static_cast<int32_t>(nodeID)) : nullptr;
    SViewport* viewport = PassViewport(m_pGraphic);
    if (!node || !viewport) return;
    const float vw = static_cast<float>(viewport->m_nWidth), vh = static_cast<float>(viewport->m_nHeight);
    SCamera& camera = viewport->m_Camera;
    const SVector3 right = Normalised(camera.GetRight(0)), up = Normalised(camera.GetUp(0));
    // A node without a finite box starts at its own place.
    const SBox& box = node->GetBox();
    SVector3 p = node->GetPlacedPosition();
    float d = 0.0f;
    if (box.IsFinite()) {
        // The middle of the box's top face. The diagonal sets how far texts scatter; without a
        // finite box d stays zero and there is no scatter.
        p = SVector3((box.min.x + box.max.x) * 0.5f, box.max.y, (box.min.z + box.max.z) * 0.5f);
        const SVector3 diagonal = box.max - box.min;
        d = std::sqrt(diagonal.x * diagonal.x + diagonal.y * diagonal.y + diagonal.z * diagonal.z);
    }
    if (kind == 1) p.y += 50.0f;
    const float r1 = static_cast<float>(rand()) / 2147483648.0f;
    const float r2 = static_cast<float>(rand()) / 2147483648.0f;
    // Scatters texts so that several on one node do not cover each other: up to half the diagonal
    // to either side and up to an eighth of it upwards. With d = 8 that is 4 sideways and 1 up.
    const SVector3 q = p + right * (d * (r1 - 0.5f)) + up * (d * r2 / 8.0f);
    const SMatrix4& viewProj = camera.GetViewProjMatrix();
    // The scattered point gives the place on the screen, the unscattered one the depth, so texts
    // of one node do not differ in depth by chance.
    const SVector3 sq = q.TransformProject(viewProj), sp = p.TransformProject(viewProj);
    // Projected coordinates run from -1 to 1 with y upwards, pixels from the top left. On 1280 by
    // 720, (0.5, 0.5) becomes x = 960 and y = 180.
    t->m_fAnchorX = (sq.x + 1.0f) * 0.5f * vw;
    t->m_fAnchorY = (1.0f - sq.y) * 0.5f * vh;
    t->m_fDepth = std::isfinite(sp.z) ? sp.z : 0.0f;
    // A point at the camera projects nowhere: it is taken as off the screen.
    if (!std::isfinite(t->m_fAnchorX)) t->m_fAnchorX = -1.0f;
    // Comparisons with NaN are false, so such a value would slip through the range checks below;
    // zero is caught by the upper limit.
    if (!std::isfinite(t->m_fAnchorY)) t->m_fAnchorY = 0.0f;
    const float textH = static_cast<float>(t->m_nHeight), textW = static_cast<float>(t->m_nWidth);
    if (kind == 1) t->m_fAnchorY -= 0.15f * textH * 1.5f;
    if (kind == 2) t->m_fAnchorY -= 0.15f * textH * 1.2f;
    // An x outside the range is not moved to the nearest edge but replaced: with vw 1280 and textW
    // 200 it becomes 540.
    if (t->m_fAnchorX < 0.0f || t->m_fAnchorX > vw - textW) t->m_fAnchorX = (vw - textW) * 0.5f;
    // The top fifth stays free for the climb. At a height of 720 the anchor is at least 144, and
    // kind 2 then rises by 108. An anchor too far down goes to half the height instead.
    if (t->m_fAnchorY < 0.2f * vh)
        t->m_fAnchorY = 0.2f * vh;
    else if (t->m_fAnchorY > vh - textH)
        t->m_fAnchorY = vh * 0.5f;
    // Each scale run adds to what the one before reached: kind 1 goes 0, 1.5, 1.0; kind 2 goes 0,
    // 1.2, 0.9; kind 3 goes 0, 1.8, 0.8; kind 5 goes 0, 3.3, 1.54. Climbs are negative because y
    // grows downwards; kinds 1 and 2 scale theirs with the viewport height.
    switch (kind) {
    case 1:
        t->m_S1.Start(1.5f, 0.2);
        t->m_S2.Start(-0.5f, 0.2);
        t->m_H.Start(-0.1f * vh, 0.8);
        break;
    case 2:
        t->m_S1.Start(1.2f, 0.2);
        t->m_S2.Start(-0.3f, 0.25);
        t->m_H.Start(-0.15f * vh, 0.8);
        break;
    case 3:
        t->m_S1.Start(1.8f, 0.2);
        t->m_S2.Start(-1.0f, 0.2);
        t->m_H.Start(-60.0f, 0.2);
        break;
    case 4:
        t->m_A.Start(1.0f, 0.1);
        t->m_S2.Start(0.2f, 0.2);
        t->m_S3.Start(-1.0f, 0.16);
        // Up by 80 at 0.3 s and back where it started at the end.
        StartRun(t->m_H, -533.33f, 1777.78f, 0.6, false);
        break;
    case 5:
        t->m_S1.Start(3.3f, 0.2);
        t->m_S2.Start(-1.76f, 0.2);
        t->m_H.Start(-60.0f, 0.2);
        break;
    default: break;
    }
    SGraphicLogLine() << "Attack Billboard Kind " << kind << " On Node " << nodeID << " At "
                      << static_cast<int32_t>(t->m_fAnchorX) << "," << static_cast<int32_t>(t->m_fAnchorY);
}

void SUiRenderer::DoBeginTarget(uint32_t handle, int32_t offsetX, int32_t offsetY)
{
    if (SSceneNodeHeadInfoTexture* head = FindHeadTexture(handle)) {
        head->m_nOffsetX = static_cast<uint32_t>(offsetX);
        head->m_nOffsetY = static_cast<uint32_t>(offsetY);
        // Clearing the flag opens the target: DoAddTarget accepts buffers only until DoEndTarget
        // sets it again.
        head->m_nReady = 0;
        head->m_BufferIDs.clear();
        return;
    }
    if (SUiAttackInfoMaterial* t = FindInteractive(handle)) {
        t->m_nOffsetX = offsetX;
        t->m_nOffsetY = offsetY;
        t->m_nReady = 0;
        t->m_BufferIDs.clear();
        // A text owns its geometry, so a new recording discards the old vertices too. It is
        // neither advanced nor drawn until the target is ended.
        t->m_Buffers.clear();
    }
}

void SUiRenderer::DoAddTarget(uint32_t handle, uint32_t bufferID)
{
    if (SSceneNodeHeadInfoTexture* head = FindHeadTexture(handle)) {
        // Head textures note only the buffer's ID; the geometry stays in m_Buffers.
        if (!head->m_nReady) head->m_BufferIDs.push_back(bufferID);
        return;
    }
    SUiAttackInfoMaterial* t = FindInteractive(handle);
    if (!t || t->m_nReady) return;
    auto it = m_Buffers.find(bufferID);
    if (it == m_Buffers.end()) return;
    // Must be asked before the move empties the buffer. A buffer in use leaves the renderer's set
    // here, so what was built from that set has to be rebuilt.
    if (InUse(it->second)) m_bDirty = true;
    t->m_Buffers[bufferID] = std::move(it->second);
    m_Buffers.erase(it);
    // RenderInteractive walks this list, so buffers are drawn in the order they were added,
    // whatever the order in the map.
    t->m_BufferIDs.push_back(bufferID);
}

void SUiRenderer::DoEndTarget(uint32_t handle)
{
    if (SSceneNodeHeadInfoTexture* head = FindHeadTexture(handle)) head->m_nReady = 1;
    if (SUiAttackInfoMaterial* t = FindInteractive(handle)) t->m_nReady = 1;
}

void SUiRenderer::DoSetGrouping(bool on)
{
    m_nGrouping = on ? 1 : 0;
    // Starting at -1 delays the first queued text: the timer needs 1.2 s to reach 0.2. It then
    // restarts at zero, so the following ones come at least 0.2 s apart.
    if (!on) m_fGroupTimer = -1.0f;
}

void SUiRenderer::ClearInteractiveTextures()
{
    while (!m_Interactive.empty()) DropInteractive(m_Interactive.begin()->first);
    m_Pending.clear();
}

// ---- Engine thread: update and draw ---------------------------------------------------------------

void SUiRenderer::UpdateHeadInfo(float dt)
{
    m_fLastFrameTime = dt;
    // Handles are collected first because DropInteractive erases from the map this loop walks.
    std::vector<uint32_t> finished;
    for (auto& entry : m_Interactive) {
        SUiAttackInfoMaterial* t = entry.second;
        // Motion stands still until the target is filled, so no part of it passes unseen.
        if (t && !t->m_nReady) continue;
        if (t && t->m_nState != SUiAttackInfoMaterial::STATE_FINISHED) t->Advance(dt);
        if (!t || t->m_nState == SUiAttackInfoMaterial::STATE_FINISHED) finished.push_back(entry.first);
    }
    for (uint32_t handle : finished) DropInteractive(handle);
    UpdateHeadTextures();

    if (!m_nGrouping && !m_Pending.empty()) {
        m_fGroupTimer += dt;
        if (m_fGroupTimer >= 0.2f) {
            m_fGroupTimer = 0.0f;
            // Copied before the erase, which invalidates references into the list. The oldest
            // entry goes first, one per interval.
            const SGroupedInteractiveDesc first = m_Pending.front();
            m_Pending.erase(m_Pending.begin());
            if (m_pGraphic && m_pGraphic->FindSceneNode(static_cast<int32_t>(first.nNodeID)))
                StartInteractive(first.pTexture, first.nNodeID, first.nKind);
            else
                first.pTexture->m_nState = SUiAttackInfoMaterial::STATE_FINISHED;
        }
    }
}

// Gathers the vertices of all ready texts into one stream and draws them with a single batch list.
// The stored vertices are never changed, so every frame starts from the same source.
void SUiRenderer::RenderInteractive(IRenderInterface* render, SViewport* viewport)
{
    if (!render || !viewport || m_Interactive.empty()) return;
    std::vector<_SUiVertex>& out = m_SpriteStream.GetArray();
    out.clear();
    m_SpriteBatches.clear();
    SUiBatchElement* open = nullptr;
    std::vector<_SUiVertex> moved;
    for (auto& entry : m_Interactive) {
        SUiAttackInfoMaterial* t = entry.second;
        if (!t || t->m_nState == SUiAttackInfoMaterial::STATE_FINISHED || !t->m_nReady) continue;
        const float c = t->m_fScale;
        // The anchor is the text's centre, so it grows evenly to all sides: anchor 400, width 200
        // and scale 1.5 put the left edge at 250.
        const float left = t->m_fAnchorX - static_cast<float>(t->m_nWidth) * 0.5f * c;
        const float top = t->m_fAnchorY - static_cast<float>(t->m_nHeight) * 0.5f * c;
        SMatrix4 place;
        place.m[0] = c;
        place.m[5] = c;
        place.SetTranslation(SVector3(left, top, t->m_fDepth));
        float a = t->m_fAlpha * 255.0f + 0.5f;
        // Clamped before the cast, since converting a float outside the target's range is
        // undefined. An alpha of 0.5 becomes 128.
        a = a < 0.0f ? 0.0f : (a > 255.0f ? 255.0f : a);
        const uint32_t alpha = static_cast<uint32_t>(a);
        for (uint32_t id : t->m_BufferIDs) {
            auto it = t->m_Buffers.find(id);
            if (it == t->m_Buffers.end()) continue;
            const SGeomeBufferRenderData& b = it->second;
            moved.resize(b.Source.size());
            // The buffer's own matrix applies first and the text's placement second; swapped, the
            // buffer's offset would escape the text's scale.
            SUiTransformVertices(SUiBufferMatrix(b.Translation, b.Rotation, b.Pivot) * place, b.Source.data(),
                                 moved.data(), b.Source.size());
            // The upload of the stream puts colours into the GPU's byte order; only alpha fades here.
            for (_SUiVertex& v : moved) {
                // The two alphas multiply: 200 under a text alpha of 128 gives 100. The product
                // divided by 255 never exceeds 255, so it fits the top byte.
                const uint32_t va = ((v.color >> 24) * alpha) / 255u;
                v.color = (v.color & 0x00FFFFFFu) | (va << 24);
            }
            AppendRuns(b, moved.data(), out, m_SpriteBatches, open);
        }
    }
    if (m_SpriteBatches.empty()) return;
    // The array was filled through a reference, so the stream has to be told that its contents
    // changed.
    m_SpriteStream.IncRevision();
    DrawBatchList(render, m_SpriteStream, m_SpriteBatches, static_cast<float>(viewport->m_nWidth),
                  static_cast<float>(viewport->m_nHeight));
    render->SetZFunction(0, 7);
}
