// SShadowProject: caster fit, light-space fit to the view with its zoom or trapezoidal warp, the
// caster draw into the shadow target, and the blur quads.
#include "engine/world/shadow_project.h"

#include <cmath>

#include "base/fast_math.h"
#include "engine/core/light.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/scene_character.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/irender_interface.h"
#include "engine/graphic/material.h"
#include "engine/graphic/post_effect_material.h"
#include "engine/world/engine_capability_table.h"
#include "engine/world/map.h"

// Turns a list of character nodes into a dark image and the matrix that lays it on the world.
// FitToCasters boxes the casters and aims along the light; UpdateShadow measures that box, sets up
// the shadow camera and calls FitToView, which replaces the box with the scene camera's slice and
// stores a warp. When the target is rendered, RenderCasters draws through the warp that also went
// into m_TextureMatrix, so image and lookup agree. The steps share m_FitBox and m_WarpMatrix, so
// the caster fit must precede UpdateShadow, and UpdateShadow the draw.
ZNV_IMPLEMENT_CLASS(SShadowProjectorMaterial)
ZNV_IMPLEMENT_CLASS(SShadowProject)

namespace {

constexpr int CAP_SHADOW_TARGET_SIZE = 28;
constexpr int CAP_SHADOW_TARGET_FORMAT = 32;
constexpr uint32_t SHADOW_VIEW_FLAGS = 0x100;
// Lengths, heights and dot products below this count as zero, because dividing by them would blow
// up the warp.
constexpr float DEGENERATE = 1e-6f;

// Holds the creation reference; SDestroyShadowProject gives it back.
SShadowProject* s_pShadowProject = nullptr;

// The view direction of an Euler (yaw, pitch, 0), from the sine table.
SVector3 EulerVector(float yaw, float pitch) { return SEuler(yaw, pitch, 0.0f).ToVector(1); }

// The yaw of a horizontal direction: atan2(x, z) of v normalised, 0 for a degenerate v.
float YawOf(const SVector3& v)
{
    // The height of v plays no part in the angle: (1, 0, 0) gives a quarter turn, (0, 0, 1) gives
    // 0, and a straight vertical also gives 0.
    const SVector3 n = SUnitOrZero(v);
    return n == SVector3(0, 0, 0) ? 0.0f : std::atan2(n.x, n.z);
}

// A point under M with the divide by w; z set to 0. False when w vanishes.
bool Project2D(const SMatrix4& m, const SVector3& p, SVector3* out)
{
    // Points are row vectors here, so in a product A * B the matrix A acts first. The warp chains
    // below depend on that order.
    const SVector4 h = SVector4(p, 1.0f).Transform(m);
    if (std::fabs(h.w) < 1e-12f) return false;
    *out = SVector3(h.x / h.w, h.y / h.w, 0.0f);
    return true;
}

// Where the line from a along d meets the line through p perpendicular to n; false when parallel.
bool MeetPerpendicular(const SVector3& a, const SVector3& d, const SVector3& p, const SVector3& n, SVector3* out)
{
    // Solves (a + d * t - p) . n = 0 for t. With a = (0, 0), d = (1, 2), p = (0, 4) and n = (0,
    // 1), t is 4 / 2 = 2 and the meeting point is (2, 4).
    const float dn = d.Dot(n);
    if (std::fabs(dn) < DEGENERATE) return false;
    *out = a + d * ((p - a).Dot(n) / dn);
    return true;
}

// The point transformed by m and divided by its w.
SVector3 Through(const SMatrix4& m, const SVector3& p, float* w = nullptr)
{
    const SVector4 h = SVector4(p, 1.0f).Transform(m);
    if (w) *w = h.w;
    // A vanishing w returns the undivided coordinates, so callers get no failure sign and check
    // the values they go on to divide by.
    return std::fabs(h.w) < 1e-12f ? SVector3(h.x, h.y, h.z) : SVector3(h.x / h.w, h.y / h.w, h.z / h.w);
}

SMatrix4 Translation(float x, float y)
{
    SMatrix4 m;
    m.MakeTranslation(SVector3(x, y, 0.0f));
    return m;
}

SMatrix4 Scale(float x, float y, float z)
{
    SMatrix4 m;
    m.MakeScale(SVector3(x, y, z));
    return m;
}

bool CurrentMapLoaded() { return SGetCurrentMap() != nullptr; }

// Black with the alpha weights 19 32 19 / 32 52 32 / 19 32 19 (sum 256).
const uint32_t k_ShadowBlurKernel[3][3] = {
    {0x13000000u, 0x20000000u, 0x13000000u},
    {0x20000000u, 0x34000000u, 0x20000000u},
    {0x13000000u, 0x20000000u, 0x13000000u},
};

}  // namespace

// ---- SShadowProjectorMaterial ----------------------------------------------------------------------

SShadowProjectorMaterial::SShadowProjectorMaterial()
{
    // Without a usable size both images stay 0 x 0, and RenderToTexture and UpdateShadow return
    // early on that.
    const int32_t size = SGetDeviceCapability(CAP_SHADOW_TARGET_SIZE, 0);
    m_nWidth = m_nHeight = size > 0 ? static_cast<uint32_t>(size) : 0u;
    m_nPixelFormat = static_cast<SPixelFormat>(SGetDeviceCapability(CAP_SHADOW_TARGET_FORMAT, 5));
    m_nHasDepth = 0;
    // The sharp image must match this one in size, or RenderToTexture skips the blur and draws the
    // casters straight into this target.
    m_Sharp.m_nWidth = m_nWidth;
    m_Sharp.m_nHeight = m_nHeight;
    m_Sharp.m_nPixelFormat = m_nPixelFormat;
    m_Sharp.m_nHasDepth = 0;
    m_Sharp.m_nBlendMode = 3;
    m_Sharp.m_nDepthWrite = 0;
    m_Sharp.m_nTwoSided = 1;
}

SShadowProjectorMaterial::~SShadowProjectorMaterial()
{
    // Both images have their own cache entry on the device, so both are released.
    SReleaseDeviceResource(m_Sharp.GetCacheID());
    SReleaseDeviceResource(GetCacheID());
}

void SShadowProjectorMaterial::RenderToTexture(IRenderInterface* ri)
{
    // m_SceneViewport serves only as a switch here: while it is null nothing is drawn and m_Dirty
    // stays set.
    if (!m_Dirty || !m_Owner || !m_SceneViewport || m_nWidth == 0) return;
    const int32_t w = static_cast<int32_t>(m_nWidth), h = static_cast<int32_t>(m_nHeight);
    SDynamicShadowVertexStream& quads = m_Owner->m_BlurStream;
    const bool blur = quads.GetTriangleCount() > 0 && m_Sharp.m_nWidth == m_nWidth && m_Sharp.m_nHeight == m_nHeight;
    // A failed push leaves m_Dirty set, so the next call tries again. Once a push succeeds it is
    // matched by a pop, even when the target cannot be bound.
    if (!ri->PushState()) return;
    bool drawn = ri->SetRenderTarget(blur ? &m_Sharp : this);
    if (drawn) {
        ri->SetViewport(0, 0, w, h);
        ri->Clear(true, 0, true, 1.0f, true, 0);
        m_Owner->RenderCasters(ri);
    }
    // Leaves the sharp image as a target before the second pass reads it as a texture; one image
    // cannot serve as both at once.
    ri->PopState();
    // The blur quads add nine shifted copies of the sharp image, weighted by the kernel's alphas,
    // so the shadow's edge fades over a few texels instead of stepping.
    if (blur && drawn && ri->PushState()) {
        if (ri->SetRenderTarget(this)) {
            ri->SetViewport(0, 0, w, h);
            ri->Clear(true, 0, false, 1.0f, false, 0);
            // Pixels 0..side onto the clip square, rows upwards as the image's own.
            const float sx = 2.0f / static_cast<float>(w), sy = 2.0f / static_cast<float>(h);
            ri->SetTransform(0, SMatrix4());
            ri->SetTransform(1, SMatrix4());
            // The z column is zero, so the quads land at depth 0 although their vertices carry z =
            // 1. With w = 1024, pixel 1024 goes to 1024 * 2 / 1024 - 1 = 1.
            ri->SetTransform(2, SMatrix4(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 0, 0, -1, -1, 0, 1));
            ri->SetIndexStream(nullptr);
            ri->SetLightingState(0, 0, 1, 0, nullptr, 0);
            if (ri->SetVertexStream(17, &quads) && ri->SetMaterial(&m_Sharp))
                ri->DrawPrimitive(3, 0, static_cast<int32_t>(quads.GetTriangleCount()), 0);
        }
        ri->PopState();
    }
    m_Dirty = 0;
}

// ---- SDynamicShadowVertexStream --------------------------------------------------------------------

bool SDynamicShadowVertexStream::GetData(void* dst) const
{
    // Writes n * n * 6 vertices, so dst needs GetDataSize() bytes: a grid of 3 makes 54 vertices
    // of 24 bytes, 1296 in total.
    const uint32_t n = GridSize();
    if (!CurrentMapLoaded() || n == 0) return false;
    const float side = static_cast<float>(m_Side);
    const int32_t half = static_cast<int32_t>(n / 2);
    Vertex* v = static_cast<Vertex*>(dst);
    for (uint32_t r = 0; r < n; ++r)
        for (uint32_t c = 0; c < n; ++c) {
            // The quads all cover the same square and only their texture coordinates shift. In a
            // grid of 3 the columns give -1.3, 0 and 1.3 pixels; with a side of 512 the first
            // column's u runs from about -0.0025 to 0.9975.
            const float x0 = 1.3f * static_cast<float>(static_cast<int32_t>(c) - half);
            const float y0 = 1.3f * static_cast<float>(static_cast<int32_t>(r) - half);
            const float u0 = side != 0.0f ? x0 / side : 0.0f, u1 = side != 0.0f ? (side + x0) / side : 0.0f;
            const float v0 = side != 0.0f ? y0 / side : 0.0f, v1 = side != 0.0f ? (side + y0) / side : 0.0f;
            // Indexing starts at the kernel's corner, so only a grid of 3 uses the nine weights
            // whose sum restores full darkness inside the shadow.
            const uint32_t colour = k_ShadowBlurKernel[r][c];
            const Vertex quad[6] = {{0, 0, 1, colour, u0, v0},       {side, 0, 1, colour, u1, v0},
                                    {0, side, 1, colour, u0, v1},    {0, side, 1, colour, u0, v1},
                                    {side, 0, 1, colour, u1, v0},    {side, side, 1, colour, u1, v1}};
            for (const Vertex& q : quad) *v++ = q;
        }
    return true;
}

int SDynamicShadowVertexStream::GetComponents(SVertexComponent* out) const
{
    // The order and sizes must follow Vertex: 12 bytes of position, 4 of colour, 8 of uv. The
    // colours are black, so only their alpha byte carries anything.
    out[0] = SVertexComponent(VCT_FLOAT3, VU_POSITION);
    out[1] = SVertexComponent(VCT_UBYTE4N, VU_COLOR);
    out[2] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD);
    return 3;
}

// ---- SShadowProject ---------------------------------------------------------------------------------

SShadowProject::SShadowProject()
{
    m_FarDistance = 15000.0f;
    m_Parallel = 1;
    // m_Target is a member and already constructed, so its size can be copied into the fields
    // below. The back pointer is not counted and holds as long as this object lives.
    m_Target.m_Owner = this;
    m_TargetSize = m_Target.m_nWidth;
    m_BlurStream.m_Side = m_Target.m_nWidth;
    m_BlurStream.m_GridSize = 3;
    // A null box keeps UpdateShadow from running until FitToCasters has supplied a real one.
    m_FitBox.SetNull();
}

SShadowProject::~SShadowProject() = default;

void SShadowProject::PostLoad()
{
    if (m_Material) m_Material->FileOverlapAsynComplete(nullptr, 1);
}

uint32_t SShadowProject::GetMemBytes()
{
    // Counts the capacity rather than the size, since clearing the casters keeps the vector's
    // storage.
    return SSceneNode::GetMemBytes() + static_cast<uint32_t>(sizeof(*this) + m_Casters.capacity() * sizeof(SSceneNode*));
}

void SShadowProject::Update(float seconds)
{
    SProject::Update(seconds);
    // Refitting on each update also restores the caster box, which FitToView has overwritten with
    // the view slice.
    if (m_Dynamic == 0 && m_Material && m_Material->IsLoaded()) {
        m_Built = 1;
        FitToCasters();
    }
}

void SShadowProject::AddCaster(SSceneNode* node)
{
    // Stores the bare pointer without taking a reference, so the node must outlive its place in
    // the list. Null entries are skipped by the loops; a node added twice is drawn twice.
    m_Casters.push_back(node);
    m_Target.m_Dirty = 1;
}

void SShadowProject::ResetForMapSwitch()
{
    // Drops the pointers before the old map's nodes can be used again. The dirty mark makes the
    // next draw clear the old shadow even if no caster follows.
    ClearCasters();
    m_Target.m_Dirty = 1;
}

SLight* SFindShadowLight(const SVector3& point)
{
    SGraphic* graphic = SGraphic::Instance();
    SOctreeSceneManager* scene = graphic ? graphic->GetCurrentMapSlot().pScene : nullptr;
    return scene ? scene->GetShadowLight(point) : nullptr;
}

void SShadowProject::AimAlong(SVector3 L, const SVector3& centre)
{
    // L is normalised first because it also scales the step back from the centre. A zero L gives
    // yaw and pitch 0 and leaves the projector on the centre itself.
    L = SUnitOrZero(L);
    const float yaw = std::atan2(L.x, L.z);
    const float pitch = std::atan2(L.y, std::sqrt(L.x * L.x + L.z * L.z));
    SetRotation(SQuaternion::FromYawPitchRoll(yaw, -pitch, 0.0f, true));
    const SVector3 diagonal = m_FitBox.IsFinite() ? m_FitBox.max - m_FitBox.min : SVector3(0, 0, 0);
    // Half the diagonal puts the projector outside the box from whatever side the light comes: a
    // cube of side 30 has a diagonal of about 52, so it stands about 26 before the centre.
    SetPosition(centre - L * (diagonal.Length() * 0.5f));
}

void SShadowProject::FitToCasters()
{
    // With no casters the previous box and aim stay as they are.
    if (!CurrentMapLoaded() || m_Casters.empty()) return;
    m_FitBox.SetNull();
    // Takes the same kind of node that RenderCasters draws, so other nodes in the list cannot
    // widen the fit.
    for (SSceneNode* node : m_Casters)
        if (node && node->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance))) m_FitBox.Merge(node->GetBox());
    // The margin of 15 widens the box by 30 along each axis. A list without any usable box gets a
    // cube of side 30 around the origin instead.
    if (m_FitBox.IsFinite())
        m_FitBox.SetExtents(m_FitBox.min - SVector3(15, 15, 15), m_FitBox.max + SVector3(15, 15, 15));
    else if (m_FitBox.IsNull())
        m_FitBox.SetExtents(SVector3(-15, -15, -15), SVector3(15, 15, 15));
    const SVector3 centre = m_FitBox.IsFinite() ? m_FitBox.GetCenter() : SVector3(0, 0, 0);
    const float pitch = 0.3f * SMath::PI;
    SVector3 L = EulerVector(0.0f, pitch);
    // Only the light's heading is used. The pitch stays at 0.3 * 180 = 54 degrees, so a low light
    // cannot stretch the shadow without limit.
    if (SLight* light = SFindShadowLight(centre)) {
        const float yaw = light->m_LightType == SLight::TYPE_DIRECTIONAL ? YawOf(light->GetDirection())
                                                                           : YawOf(centre - light->GetPosition());
        L = EulerVector(yaw, pitch);
    }
    AimAlong(L, centre);
}

void SShadowProject::UpdateShadow(SViewport* sceneViewport)
{
    if (!SGetEngineCapabilityTable().Current().m_UseDynamicShadow || !sceneViewport) return;
    // A target the device gave no size has nothing to draw into.
    if (m_Target.m_nWidth == 0 || m_TargetSize == 0 || !m_FitBox.IsFinite()) return;
    m_FarDistance = 2000.0f;
    // FrameView and BuildVolume read the axes, so they must be brought up to date with the
    // rotation set by AimAlong first.
    UpdateAxes();
    SBox box = m_FitBox;
    box.TransByMatrix(FrameView(m_Right, m_Up, m_Direction, GetPosition()));
    const SVector3 extent = box.max - box.min;
    // The target is square, so the larger side decides and the smaller one gets spare room.
    const float e = extent.x > extent.y ? extent.x : extent.y;
    if (!(e > 0.0f)) return;
    // World units per texel: an extent of 512 on a 1024 target gives 0.5. FitToView replaces this
    // with the value for the view slice.
    m_Scale = e / static_cast<float>(m_TargetSize);
    BuildVolume(e, e);

    m_Viewport.m_nRenderTarget = sceneViewport->m_nRenderTarget;
    m_Viewport.m_nWidth = m_Viewport.m_nHeight = m_Target.m_nWidth;
    m_Viewport.m_nRenderFlags = SHADOW_VIEW_FLAGS;
    SCamera& camera = m_Viewport.m_Camera;
    camera.SetFarClip(1e8f);
    camera.SetNearClip(10.0f);
    camera.SetProjectionType(m_Parallel ? 1 : 0);
    camera.SetAspectRatio(1.0f);
    camera.UpdateMatrices();
    // Replaces the texture matrix and world box that BuildVolume has just set, unless no map is
    // loaded, in which case those stay.
    FitToView(sceneViewport, &m_Viewport);
    camera.UpdateMatrices();
}

void SShadowProject::FitToView(SViewport* sceneViewport, SViewport* shadowViewport)
{
    if (!CurrentMapLoaded() || !sceneViewport || !shadowViewport) return;
    SCamera& scene = sceneViewport->m_Camera;
    const SVector3 P = scene.GetPosition(0), D = scene.GetDirection(0);
    const SVector3 U = scene.GetUp(0), R = scene.GetRight(0);
    const float t = SFastTan(scene.GetFOVy() * 0.5f);
    // The near face of the slice lies 50 units ahead. Its corners run around the rectangle, so 0
    // and 2 are opposite, as are 4 and 6; BuildTrapezoidWarp relies on this to find the face
    // centres.
    const SVector3 C = P + D * 50.0f;
    const float h = 50.0f * t, w = h * scene.GetAspectRatio();
    SVector3 points[8] = {C + U * h - R * w, C + U * h + R * w, C - U * h + R * w, C - U * h - R * w};
    // The far corners lie 6000 units from the eye along the rays through the near ones. That is
    // distance along the ray, so their depth is somewhat less.
    for (int k = 0; k < 4; ++k) points[4 + k] = P + SUnitOrZero(points[k] - P) * 6000.0f;
    m_FitBox.SetExtents(points[0], points[0]);
    for (int k = 1; k < 8; ++k) m_FitBox.Merge(points[k]);

    // The light: a steeper fall than the caster fit, from the view focus when there is one.
    const SVector3 centre = m_FitBox.GetCenter();
    SGraphic* graphic = SGraphic::Instance();
    SSceneNode* focus = graphic ? graphic->GetFocusNode() : nullptr;
    const SVector3 at = focus ? focus->GetPosition() : centre;
    SVector3 L = EulerVector(0.0f, 0.3f * SMath::PI);
    // As in the caster fit, the light gives only the heading; the pitch here is about 70 degrees.
    if (SLight* light = SFindShadowLight(at)) {
        if (light->m_LightType == SLight::TYPE_DIRECTIONAL)
            L = EulerVector(YawOf(light->GetDirection()), 0.38888f * SMath::PI);
        else if (focus)
            L = EulerVector(YawOf(at - light->GetPosition()), 0.388888f * SMath::PI);
        else
            L = EulerVector(YawOf(centre - light->GetPosition()), 0.38888f * SMath::PI);
    }
    AimAlong(L, centre);
    UpdateAxes();
    m_Origin = GetPosition();

    SCamera& camera = shadowViewport->m_Camera;
    camera.SetPosition(m_Origin);
    camera.LookAt(m_Origin + m_Direction, m_Up);
    camera.SetFOVy(m_FovY * SMath::PI / 180.0f);
    // The view matrix must be current before the box is measured in it. The ortho height found
    // from that box then needs a second update before the projection is read.
    camera.UpdateMatrices();
    SBox box = m_FitBox;
    box.TransByMatrix(camera.GetViewMatrix());
    const SVector3 extent = box.max - box.min;
    const float e = extent.x > extent.y ? extent.x : extent.y;
    if (m_TargetSize) m_Scale = e / static_cast<float>(m_TargetSize);
    if (m_Parallel) camera.SetOrthoHeight(e);
    camera.UpdateMatrices();
    const SMatrix4 M = camera.GetViewMatrix() * camera.GetProjectionMatrix();

    const float lengths = D.Length() * m_Direction.Length();
    const float theta = SMath::ACos(D.Dot(m_Direction) / (lengths > 1e-6f ? lengths : 1e-6f));
    bool warped = false;
    // The warp pays off when the light crosses the view, as near and far then lie apart in the
    // image. Looking straight into the light passes this test too, but the face centres then
    // coincide and the build returns false.
    if (theta >= 35.0f * SMath::PI / 180.0f) warped = BuildTrapezoidWarp(m_WarpMatrix, M, points);
    // Near-parallel views, and trapezoids that cannot be built, zoom onto the slice.
    if (!warped) {
        // Starting at 0 ignores casters behind the camera. A deepest centre at 1500 pulls the far
        // corners in from 6000 to 2000, so the image covers less ground and each texel is finer.
        float deepest = 0.0f;
        for (SSceneNode* node : m_Casters) {
            if (!node) continue;
            const SBox& b = node->GetBox();
            if (!b.IsFinite()) continue;
            const float z = b.GetCenter().TransformCoord(scene.GetViewMatrix()).z;
            if (z > deepest) deepest = z;
        }
        if (deepest > 0.0f)
            for (int k = 0; k < 4; ++k) points[4 + k] = P + SUnitOrZero(points[k] - P) * (deepest + 500.0f);
        float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        bool first = true;
        for (int k = 0; k < 8; ++k) {
            SVector3 p;
            if (!Project2D(M, points[k], &p)) continue;
            if (first || p.x < x0) x0 = p.x;
            if (first || p.x > x1) x1 = p.x;
            if (first || p.y < y0) y0 = p.y;
            if (first || p.y > y1) y1 = p.y;
            first = false;
        }
        const float span = (x1 - x0) > (y1 - y0) ? (x1 - x0) : (y1 - y0);
        // Fits the larger side to 1.97 of the clip square's width of 2, leaving a thin border. A
        // span of 0.5 gives a scale of 3.94; a vanishing span keeps 1.
        const float s = span > DEGENERATE ? 1.97f / span : 1.0f;
        m_WarpMatrix = Translation(-(x0 + x1) * 0.5f, -(y0 + y1) * 0.5f) * Scale(s, s, s);
    }
    SMatrix4 B;
    // Maps clip -1..1 to texture 0..1. The 0.5 in the last row is multiplied by w, so it is still
    // a plain half after the perspective divide the warp brings in.
    B(0, 0) = B(1, 1) = 0.5f;
    B(3, 0) = B(3, 1) = 0.5f;
    m_TextureMatrix = M * m_WarpMatrix * B;
    m_WorldBox = m_FitBox;
}

bool SShadowProject::BuildTrapezoidWarp(SMatrix4& out, const SMatrix4& M, const SVector3 points[8])
{
    // Works in the light's clip plane, with z dropped. The result is assigned only at the end, so
    // the caller's matrix survives any early return.
    SVector3 p[8], cn, cf;
    for (int k = 0; k < 8; ++k)
        if (!Project2D(M, points[k], &p[k])) return false;
    if (!Project2D(M, (points[0] + points[2]) * 0.5f, &cn) || !Project2D(M, (points[4] + points[6]) * 0.5f, &cf))
        return false;
    const SVector3 line = cf - cn;
    if (line.Length() < DEGENERATE) return false;
    const SVector3 l = line / line.Length();

    // Base line through the point farthest from the perpendicular through cn, top line through
    // the point farthest from the base.
    int base = 0;
    // Distances are measured along the centre line only. The base normally ends up at the far side
    // of the slice and the top at the eye's side.
    for (int k = 1; k < 8; ++k)
        if (std::fabs((p[k] - cn).Dot(l)) > std::fabs((p[base] - cn).Dot(l))) base = k;
    int top = 0;
    for (int k = 1; k < 8; ++k)
        if (std::fabs((p[k] - p[base]).Dot(l)) > std::fabs((p[top] - p[base]).Dot(l))) top = k;
    const SVector3 T = cn + l * (p[top] - cn).Dot(l);
    const SVector3 Bp = cn + l * (p[base] - cn).Dot(l);
    if ((Bp - T).Length() < DEGENERATE) return false;
    const SVector3 u = SUnitOrZero(Bp - T);
    // The apex sits 0.1 clip units beyond the top edge. Moving it closer would give still more of
    // the image to the near part.
    const SVector3 q = T - u * 0.1f;

    // Legs from the apex through the far point of widest angle on each side of the centre line.
    float widest[2] = {9e6f, 9e6f};
    int kept[2] = {0, 0};
    // The far corners bound the legs. An angle never exceeds pi, so a value above 1000 marks a
    // side that has no point yet; after that, 0.3 replaces 0.2.
    for (int k = 4; k < 8; ++k) {
        const float angle = SMath::ACos(SUnitOrZero(p[k] - q).Dot(u));
        const int side = STriangleNormal(T, Bp, p[k]).z > 0.0f ? 0 : 1;
        if (widest[side] > 1000.0f || angle > widest[side]) {
            widest[side] = angle;
            kept[side] = k;
        }
    }
    SVector3 topCorner[2], baseCorner[2];
    for (int s = 0; s < 2; ++s) {
        const SVector3 d = p[kept[s]] - q;
        if (!MeetPerpendicular(q, d, T, u, &topCorner[s]) || !MeetPerpendicular(q, d, Bp, u, &baseCorner[s]))
            return false;
    }

    // T1: the top edge's centre to the origin; R: the centre line onto +y.
    SMatrix4 warp = Translation(-(topCorner[0].x + topCorner[1].x) * 0.5f, -(topCorner[0].y + topCorner[1].y) * 0.5f);
    // acos gives no sign, so the side comes from u.x. For u = (1, 0) the turn is +90 degrees and
    // the matrix takes u to (0, 1).
    const float angle = SMath::ACos(u.y);
    const float turn = u.x > 0.0f ? angle : -angle;
    const float sine = std::sin(turn), cosine = std::cos(turn);
    warp = warp * SMatrix4(cosine, sine, 0, 0, -sine, cosine, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    // T2: the apex to the origin.
    const SVector3 apex = Through(warp, q);
    warp = warp * Translation(-apex.x, -apex.y);
    // H: the shear that centres the top edge on the y axis.
    const SVector3 topMid = Through(warp, (topCorner[0] + topCorner[1]) * 0.5f);
    // The apex is now the origin and the top edge lies about 0.1 above it, so this height is
    // normally well clear of zero.
    if (std::fabs(topMid.y) < DEGENERATE) return false;
    SMatrix4 shear;
    shear(1, 0) = -topMid.x / topMid.y;
    warp = warp * shear;
    // S1: a top corner to (1, 1), so the legs run at 45 degrees.
    const SVector3 corner = Through(warp, topCorner[0]);
    if (std::fabs(corner.x) < DEGENERATE || std::fabs(corner.y) < DEGENERATE) return false;
    // Brings the top edge to y = 1; the next step, which divides by y, therefore makes both legs
    // vertical, since x / y is 1 in size along them.
    warp = warp * Scale(1.0f / std::fabs(corner.x), 1.0f / corner.y, 1.0f);
    // N: (x, y, z, w) to (x, y + w, z, y).
    warp = warp * SMatrix4(1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0);
    // T3: centre the top and base edges about y = 0; S2: the base edge to y = -1.
    const float topY = Through(warp, (topCorner[0] + topCorner[1]) * 0.5f).y;
    // After the divide a height y becomes 1 + 1 / y. With the top at 1 and the base at 5 these are
    // 2 and 1.2, and the shift of -1.6 puts them at 0.4 and -0.4. Half the image then goes to the
    // nearest sixth of the depth.
    const float baseY = Through(warp, (baseCorner[0] + baseCorner[1]) * 0.5f).y;
    SMatrix4 t3;
    t3(3, 1) = -(topY + baseY) * 0.5f;
    warp = warp * t3;
    const SVector4 b = SVector4((baseCorner[0] + baseCorner[1]) * 0.5f, 1.0f).Transform(warp);
    if (std::fabs(b.y) < DEGENERATE) return false;
    // In that example b.y / b.w is -0.4, so the factor is 2.5 and the edges reach 1 and -1.
    warp = warp * Scale(1.0f, -b.w / b.y, 1.0f);
    // Pulls the edges in to 0.9, which leaves a free border around the trapezoid in the target.
    out = warp * Scale(0.9f, 0.9f, 1.0f);
    return true;
}

void SShadowProject::RenderCasters(IRenderInterface* ri)
{
    SCamera& camera = m_Viewport.m_Camera;
    // The warp comes after the projection, in the same order as in m_TextureMatrix. Changing only
    // one of the two would shift the shadow away from its caster.
    const SMatrix4 projection = camera.GetProjectionMatrix() * m_WarpMatrix;
    SMap* map = SGetCurrentMap();
    // Depth of field is switched off for the casters and set again from the map and the current
    // quality level afterwards, so the scene's own drawing keeps its settings.
    if (map) ri->SetDepthOfField(0, 0.0f, 0.0f, 0.0f);
    for (SSceneNode* node : m_Casters) {
        if (!node || !node->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance))) continue;
        if (ISceneCharacter* character = dynamic_cast<ISceneCharacter*>(node))
            character->RenderShadowCaster(ri, &m_Viewport, projection);
    }
    if (map)
        ri->SetDepthOfField(static_cast<int32_t>(SGetEngineCapabilityTable().Current().m_UseDOF), map->m_DOFParams[0],
                            map->m_DOFParams[1], map->m_DOFParams[2]);
    m_Valid = 1;
}

// ---- The facade's one shadow projector -----------------------------------------------------------

SShadowProject* SGetShadowProject() { return s_pShadowProject; }

void SCreateShadowProject()
{
    // A second call keeps the existing projector, so the casters and the target are not lost.
    if (!s_pShadowProject) s_pShadowProject = new SShadowProject;
}

void SDestroyShadowProject()
{
    // Gives up only this reference. The pointer is cleared either way, so SGetShadowProject
    // returns null afterwards and a new projector can be created.
    if (s_pShadowProject) s_pShadowProject->Release();
    s_pShadowProject = nullptr;
}
