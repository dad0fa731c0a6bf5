// Frustum projection and culling planes, camera shakes and look-at, viewport conversions.
#include "engine/core/frustum.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/fast_math.h"
#include "engine/core/graphic_log.h"
#include "engine/core/scene_effect.h"
#include "engine/core/scene_node.h"
#include "engine/core/scene_services.h"

namespace {
// One switch for the whole process. UpdateView reads it when it rebuilds a view, so a frustum
// whose view is not dirty keeps its matrix until something marks it dirty.
bool g_ViewAdjust = false;

// Projection types 1 to 4 share the orthographic formulas; PROJECTION_PERSPECTIVE is tested apart
// from them.
bool IsOrtho(int32_t type) { return type >= 1 && type <= 4; }

// Points are row vectors here, with translation in the last row, so the dot product of a point (w
// = 1) and column k gives clip component k. That is what lets UpdatePlanes build planes from
// columns.
SVector4 Column(const SMatrix4& c, int k) { return SVector4(c.m[k], c.m[4 + k], c.m[8 + k], c.m[12 + k]); }

SPlane PlaneOf(const SVector4& v)
{
    // Exact normalisation: the engine needs no hardware estimate here.
    const float sq = v.x * v.x + v.y * v.y + v.z * v.z;
    // A zero normal scales everything to zero instead of dividing by zero. The resulting plane
    // measures distance 0 and radius 0 for each box, so ClassifyCentreHalf never rejects a box
    // because of it.
    const float k = sq > 0.0f ? 1.0f / std::sqrt(sq) : 0.0f;
    return SPlane(SVector3(v.x * k, v.y * k, v.z * k), v.w * k);
}
}  // namespace

// ---- SFrustum -----------------------------------------------------------------------------------

SFrustum::SFrustum()
{
    // Fills the near window from the default fields, so that it holds usable values before a
    // projection is set.
    UpdateNearWindow();
}

void SFrustum::SetViewAdjustEnabled(bool on) { g_ViewAdjust = on; }

void SFrustum::SetOrientation(const SQuaternion& q)
{
    m_Orientation = q;
    MarkViewDirty();
}

void SFrustum::SetPosition(const SVector3& p)
{
    m_Position = p;
    MarkViewDirty();
}

// UpdateView folds the shake into the view through GetOrientation(0) and GetPosition(0), so the
// view must be rebuilt after any change here. Callers that pass a nonzero localOnly to the getters
// still see the unshaken camera.
void SFrustum::SetShake(int32_t shaking, const SQuaternion& rotation, const SVector3& localOffset,
                        const SVector3& worldOffset)
{
    m_bShaking = shaking;
    m_ShakeRotation = rotation;
    m_ShakeLocalOffset = localOffset;
    m_ShakeWorldOffset = worldOffset;
    MarkViewDirty();
}

SQuaternion SFrustum::GetOrientation(int localOnly) const
{
    if (m_bShaking && !localOnly)
        return m_Orientation * m_ShakeRotation;
    return m_Orientation;
}

SVector3 SFrustum::GetPosition(int localOnly) const
{
    // The world offset is added along the world axes, while the local offset is first turned by
    // the already shaken orientation, so it follows the camera's own right, up and forward.
    if (m_bShaking && !localOnly)
        return m_Position + m_ShakeWorldOffset + (m_Orientation * m_ShakeRotation) * m_ShakeLocalOffset;
    return m_Position;
}

SVector3 SFrustum::GetDirection(int localOnly) const { return GetOrientation(localOnly) * SVector3(0, 0, 1); }
SVector3 SFrustum::GetUp(int localOnly) const { return GetOrientation(localOnly) * SVector3(0, 1, 0); }
SVector3 SFrustum::GetRight(int localOnly) const { return GetOrientation(localOnly) * SVector3(1, 0, 0); }

void SFrustum::UpdateView()
{
    if (!m_bViewDirty)
        return;
    // Normalises the stored orientation in place, so that rounding drift from repeated rotations
    // does not scale or skew the view axes.
    m_Orientation.Normalize();
    const SQuaternion r = GetOrientation(0);
    const SVector3 eye = GetPosition(0);
    const SVector3 target = eye + (r * SVector3(0, 0, 1)) * 10000.0f;
    m_View.MakeViewMatrix(eye, target, r * SVector3(0, 1, 0));
    // Multiplied on the right, the adjustment acts after the world has been brought into view
    // space, so it works along the camera's axes.
    if (g_ViewAdjust)
        m_View = m_View * m_ViewAdjustment;
    m_bViewDirty = 0;
}

void SFrustum::UpdateProjection()
{
    if (!m_bProjectionDirty)
        return;
    const float n = m_fNear, f = m_fFar, a = m_fAspect;
    if (m_nProjectionType == PROJECTION_PERSPECTIVE) {
        // t is half the view height at distance 1. With a 90 degree vertical field, t is about 1,
        // so y is scaled by 1, and at aspect 2 x is scaled by 0.5. The 1 in the third row copies
        // view depth into w for the perspective divide.
        const float t = SFastTan(m_fFovY * 0.5f);
        m_Projection = SMatrix4(1.0f / (a * t), 0, 0, 0,
                                0, 1.0f / t, 0, 0,
                                0, 0, (f + n) / (f - n), 1.0f,
                                0, 0, -2.0f * f * n / (f - n), 0);
    } else if (IsOrtho(m_nProjectionType)) {
        // The height is in world units and w stays 1. With height 10 and aspect 2, x = 10 lands on
        // 1, the right edge. Depth runs from 0 at near to 1 at far: with n = 1 and f = 101, z = 51
        // gives 0.5.
        const float h = m_fOrthoHeight;
        m_Projection = SMatrix4(2.0f / (a * h), 0, 0, 0,
                                0, 2.0f / h, 0, 0,
                                0, 0, 1.0f / (f - n), 0,
                                0, 0, -n / (f - n), 1.0f);
    }
    m_bProjectionDirty = 0;
}

// Stores the window's edges in the order left, right, top, bottom. An off-centre offset is given
// at the focal distance and is scaled by near / focal to reach the near plane, so the focal length
// must not be zero. The orthographic case does not use the offset.
void SFrustum::UpdateNearWindow()
{
    if (m_nProjectionType == PROJECTION_PERSPECTIVE) {
        const float t = SFastTan(m_fFovY * 0.5f);
        const float halfH = t * m_fNear, halfW = halfH * m_fAspect;
        const float ox = m_FrustumOffset.x * m_fNear / m_fFocalLength;
        const float oy = m_FrustumOffset.y * m_fNear / m_fFocalLength;
        m_NearWindow[0] = ox - halfW;
        m_NearWindow[1] = ox + halfW;
        m_NearWindow[2] = oy + halfH;
        m_NearWindow[3] = oy - halfH;
    } else if (IsOrtho(m_nProjectionType)) {
        const float w = m_fAspect * m_fOrthoHeight * 0.5f;
        m_NearWindow[0] = -w;
        m_NearWindow[1] = w;
        m_NearWindow[2] = m_fOrthoHeight * 0.5f;
        m_NearWindow[3] = -m_fOrthoHeight * 0.5f;
    }
}

void SFrustum::UpdatePlanes()
{
    // Both matrices are refreshed before the planes flag is tested, so callers such as
    // GetViewProjMatrix can rely on m_View and m_Projection being current even when the planes
    // need no work.
    UpdateView();
    UpdateProjection();
    if (!m_bPlanesDirty)
        return;
    const SMatrix4 c = m_View * m_Projection;
    const SVector4 c0 = Column(c, 0), c1 = Column(c, 1), c2 = Column(c, 2), c3 = Column(c, 3);
    // Each plane restates a clip test as a sum of columns: x >= -w becomes column 3 plus column 0
    // for the left side, x <= w becomes column 3 minus column 0 for the right. The normals
    // therefore point into the frustum, and a negative distance means outside.
    m_Planes[PLANE_NEAR] = PlaneOf(c2);
    m_Planes[PLANE_FAR] = PlaneOf(c3 - c2);
    m_Planes[PLANE_LEFT] = PlaneOf(c3 + c0);
    m_Planes[PLANE_RIGHT] = PlaneOf(c3 - c0);
    m_Planes[PLANE_TOP] = PlaneOf(c3 - c1);
    m_Planes[PLANE_BOTTOM] = PlaneOf(c3 + c1);
    m_bPlanesDirty = 0;
}

// Returns 0 for outside, 1 for crossing and 2 for fully inside. It reads m_Planes as they stand,
// so the caller must run UpdatePlanes first. A box near a frustum corner can get 1 without
// touching the frustum, because each plane is tested alone.
int SFrustum::ClassifyCentreHalf(const SVector3& centre, const SVector3& half) const
{
    bool inside = true;
    for (const SPlane& p : m_Planes) {
        const float dist = p.normal.Dot(centre) + p.d;
        // r is the box's reach along the plane normal. With normal (0.6, 0, 0.8) and half size (5,
        // 5, 5) it is 3 + 4 = 7, so a centre at distance -8 is outside, at 3 crossing and at 7
        // inside.
        const float r = std::fabs(p.normal.x) * half.x + std::fabs(p.normal.y) * half.y + std::fabs(p.normal.z) * half.z;
        if (dist < -r)
            return 0;
        if (dist < r)
            inside = false;
    }
    return inside ? 2 : 1;
}

int SFrustum::ClassifyBox(const SBox& box)
{
    if (box.IsNull())
        return 0;
    // An infinite box has no usable centre or half size for the plane tests; it cannot fit inside,
    // so it is reported as crossing.
    if (box.IsInfinite())
        return 1;
    UpdatePlanes();
    return ClassifyCentreHalf(box.GetCenter(), box.GetHalfSize());
}

// A yes or no version of ClassifyBox that stops at the first plane with the whole box behind it.
// Boxes that cross a plane count as visible, and so does an infinite box.
bool SFrustum::IsVisible(const SBox& box)
{
    if (box.IsNull())
        return false;
    if (box.IsInfinite())
        return true;
    UpdatePlanes();
    const SVector3 c = box.GetCenter(), h = box.GetHalfSize();
    for (const SPlane& p : m_Planes) {
        if (p.GetSide(c, h) == SPlane::NEGATIVE_SIDE)
            return false;
    }
    return true;
}

// ---- SCameraShake -------------------------------------------------------------------------------

void SCameraShake::Update(float dt)
{
    elapsed += dt;
    // A duration of zero or less counts as already finished, which avoids the division;
    // UpdateShakes then ends such a shake after its first step.
    const float k = duration > 0.0f ? std::min(elapsed / duration, 1.0f) : 1.0f;
    const float base = 1.0f + decay * k;
    // The strength falls with the inverse square of 1 + decay * k. With decay 1 it goes from 1 at
    // the start through 1 / 2.25 at half time to 1 / 4 at the end; decay 0 keeps it constant.
    const float w = 1.0f / (base * base);
    currentRotationAmplitude = rotationAmplitude * w;
    currentTranslationAmplitude = translationAmplitude * w;
    // The phase is added to the time, so it is in seconds, and the frequency is in cycles per
    // second. One sine per axis drives both rotation and translation: x gives pitch and sideways
    // shift, y yaw and height, z roll and depth.
    const float sx = SFastSin(SMath::TWO_PI * frequency.x * (elapsed + phase.x));
    const float sy = SFastSin(SMath::TWO_PI * frequency.y * (elapsed + phase.y));
    const float sz = SFastSin(SMath::TWO_PI * frequency.z * (elapsed + phase.z));
    const float pitch = currentRotationAmplitude.x * sx * SMath::DEG_TO_RAD;
    const float yaw = currentRotationAmplitude.y * sy * SMath::DEG_TO_RAD;
    const float roll = currentRotationAmplitude.z * sz * SMath::DEG_TO_RAD;
    matrix.MakeRotationYawPitchRoll(yaw, pitch, roll);
    const SVector3 t(currentTranslationAmplitude.x * sx, currentTranslationAmplitude.y * sy,
                     currentTranslationAmplitude.z * sz);
    // A translation in the matrix becomes the local offset in SetShake and follows the camera's
    // axes. Otherwise it goes to offset, which ends up as the world offset.
    if (translationInMatrix) {
        matrix.SetTranslation(t);
    } else {
        offset = t;
    }
}

// ---- SCamera ------------------------------------------------------------------------------------

SCamera::SCamera() : m_Shakes(MAX_SHAKES) {}

SCamera::~SCamera() = default;

void SCamera::SetOrientation(const SQuaternion& q)
{
    m_Orientation = q;
    MarkViewDirty();
}

void SCamera::SetPosition(const SVector3& p)
{
    m_Position = p;
    MarkViewDirty();
}

// Turns the camera towards target without moving it. The up vector must not be parallel to the
// view direction, since their cross product would then be zero and give no right axis.
void SCamera::LookAt(const SVector3& target, const SVector3& up)
{
    m_LookAt = target;
    SVector3 dir = target - m_Position;
    // A target at the camera's own position has no direction, so the orientation stays as it was,
    // though m_LookAt has already been stored.
    if (dir.x == 0.0f && dir.y == 0.0f && dir.z == 0.0f)
        return;
    dir.Normalize();
    const SVector3 right = up.Cross(dir).GetNormalized();
    const SVector3 up2 = dir.Cross(right).GetNormalized();
    const SMatrix4 m(right.x, up2.x, dir.x, 0,
                     right.y, up2.y, dir.y, 0,
                     right.z, up2.z, dir.z, 0,
                     0, 0, 0, 1);
    // With the axes in its columns, the matrix takes world vectors into camera space. The
    // orientation has to turn camera axes into world ones, hence the inverse.
    m_Orientation = SQuaternion::FromRotationMatrix(m).Inverse();
    MarkViewDirty();
}

void SCamera::UpdateMatrices()
{
    UpdatePlanes();
    m_bViewProjStale = 1;
}

const SMatrix4& SCamera::GetViewProjMatrix()
{
    UpdatePlanes();
    // The product is cached between calls; UpdateMatrices and Tick mark it stale, and the next
    // request rebuilds it.
    if (m_bViewProjStale) {
        m_ViewProj = m_View * m_Projection;
        m_bViewProjStale = 0;
    }
    return m_ViewProj;
}

void SCamera::Tick(float dt)
{
    // Runs before the shake is recomputed, so the effect is placed with the shake state left by
    // the previous tick.
    PlaceEffect(dt);
    bool anyActive = false;
    for (const SCameraShake& s : m_Shakes)
        anyActive = anyActive || s.active;
    // Cleared on each tick and set again by SetShake while a shake is active, so the camera
    // returns to its unshaken pose on the tick after the last shake ends.
    m_bShaking = 0;
    if (anyActive) {
        UpdateShakes(dt);
        SVector3 scale, translation;
        SQuaternion rotation;
        m_ShakeMatrix.Decompose(scale, rotation, translation);
        SetShake(1, rotation, translation, m_ShakeOffset);
    }
    // Keeps the unshaken position, so that shaking does not show up in GetDisplacementSinceTick.
    m_LastTickPosition = m_Position;
    // Set directly because a shake that has just ended does not pass through SetShake, yet its
    // offset must still leave the view.
    m_bViewDirty = 1;
    m_bPlanesDirty = 1;
    UpdatePlanes();
    m_bViewProjStale = 1;
}

void SCamera::UpdateShakes(float dt)
{
    m_ShakeMatrix = SMatrix4();
    m_ShakeOffset = SVector3(0, 0, 0);
    for (SCameraShake& s : m_Shakes) {
        if (!s.active)
            continue;
        s.Update(dt);
        m_ShakeMatrix = m_ShakeMatrix * s.matrix;
        m_ShakeOffset = m_ShakeOffset + s.offset;
        // Tested after the shake's matrix and offset were added, so a shake still contributes on
        // the step in which it runs out.
        if (s.elapsed >= s.duration)
            s.active = 0;
    }
    // The summed shake is limited per axis, so many overlapping shakes cannot throw the camera
    // far: with a limit of 2, a sum of -5 becomes -2. The matrix translation and the world offset
    // are limited separately, so together they can reach twice the limit.
    SVector3 t = m_ShakeMatrix.GetTranslation();
    for (int i = 0; i < 3; ++i) {
        t[i] = std::max(-m_MaxOffset[i], std::min(m_MaxOffset[i], t[i]));
        m_ShakeOffset[i] = std::max(-m_MaxOffset[i], std::min(m_MaxOffset[i], m_ShakeOffset[i]));
    }
    float yaw, pitch, roll;
    SQuaternion::FromRotationMatrix(m_ShakeMatrix).ToRotationYawPitchRoll(yaw, pitch, roll);
    // m_MaxAngle is read in the order yaw, pitch, roll, and in radians, whereas a shake's
    // rotationAmplitude is in degrees with pitch in x.
    yaw = std::max(-m_MaxAngle.x, std::min(m_MaxAngle.x, yaw));
    pitch = std::max(-m_MaxAngle.y, std::min(m_MaxAngle.y, pitch));
    roll = std::max(-m_MaxAngle.z, std::min(m_MaxAngle.z, roll));
    // The matrix is rebuilt from the limited angles, so the limited translation has to be written
    // back after it.
    m_ShakeMatrix.MakeRotationYawPitchRoll(yaw, pitch, roll);
    m_ShakeMatrix.SetTranslation(t);
}

// Reuses the first inactive slot and gives up silently when each slot is busy, so a running shake
// is never replaced. The four unnamed floats have no effect.
void SCamera::Shake(float duration, const SVector3& frequency, const SVector3& rotationAmplitude,
                    const SVector3& translationAmplitude, float decay, const SVector3& phase,
                    int32_t translationInMatrix, int32_t randomPhase, float, float, float, float)
{
    SCameraShake* entry = nullptr;
    for (SCameraShake& s : m_Shakes) {
        if (!s.active) {
            entry = &s;
            break;
        }
    }
    if (entry == nullptr)
        return;
    // One line when the camera starts to shake, not one for each shake added to a running one.
    if (ActiveShakeCount() == 0)
        SGraphicLogLine() << "Camera Shake: " << static_cast<int32_t>(duration * 1000.0f) << " ms";
    entry->elapsed = 0.0f;
    entry->duration = duration;
    entry->frequency = frequency;
    entry->rotationAmplitude = rotationAmplitude;
    entry->translationAmplitude = translationAmplitude;
    entry->decay = decay;
    entry->phase = phase;
    entry->translationInMatrix = translationInMatrix;
    entry->randomPhase = randomPhase;
    // A slot may still hold the offset of its previous shake. UpdateShakes adds it even when the
    // translation goes into the matrix, so it has to start at zero.
    entry->offset = SVector3(0, 0, 0);
    if (randomPhase) {
        for (int i = 0; i < 3; ++i) {
            const float r = float(std::rand()) / 2147483648.0f;
            // A random phase replaces the one passed in. An axis with frequency 0 does not swing,
            // and phase 0 avoids dividing by it.
            entry->phase[i] = frequency[i] != 0.0f ? (SMath::TWO_PI / frequency[i]) * r : 0.0f;
        }
    }
    entry->active = 1;
}

void SCamera::StopShake()
{
    for (SCameraShake& s : m_Shakes)
        s.active = 0;
}

int SCamera::ActiveShakeCount() const
{
    int n = 0;
    for (const SCameraShake& s : m_Shakes)
        n += s.active ? 1 : 0;
    return n;
}

// Gives the last tick's position minus the current one, turned into view space without
// translation. An unshaken camera that moved 2 units forward since the tick therefore gets z = -2.
SVector3 SCamera::GetDisplacementSinceTick()
{
    UpdateView();
    return (m_LastTickPosition - m_Position).TransformNormal(m_View);
}

void SCamera::SEffectRef::Reset()
{
    if (p)
        p->Release();
    p = nullptr;
}

namespace {
// Null for a null node and also for a node that is not an ISceneEffect; such a node is still
// placed and rendered but cannot be asked to stop.
ISceneEffect* AsSceneEffect(SSceneNode* node) { return node ? dynamic_cast<ISceneEffect*>(node) : nullptr; }
}  // namespace

// Turns the waiting name into a node, whose reference m_Effect holds until Reset. The waiting name
// is cleared even when creation fails, so PlaceEffect does not try again on each tick.
void SCamera::MakeEffect()
{
    ISceneServices* services = SGetSceneServices();
    m_Effect.Reset();
    m_Effect.p = services ? services->CreateEffectNode(m_strEffectName.c_str()) : nullptr;
    m_strEffectMade = m_Effect.p ? m_strEffectName : std::string();
    m_strEffectName.clear();
}

// With now set, the old effect is dropped and the new one made at once; an empty name just removes
// it. Otherwise the old effect stops spawning and the new name waits until PlaceEffect sees the
// old one end.
void SCamera::SetEffect(const char* name, float forwardDistance, float height, int now)
{
    m_fEffectForward = forwardDistance;
    m_fEffectHeight = height;
    if (now) {
        m_Effect.Reset();
        m_strEffectMade.clear();
        if (name == nullptr || name[0] == 0)
            return;
        m_strEffectName = name;
        MakeEffect();
        return;
    }
    if (ISceneEffect* e = AsSceneEffect(m_Effect.p))
        e->StopEffectSpawn();
    if (name && name[0])
        m_strEffectName = name;
}

void SCamera::StopEffect(int now)
{
    if (now) {
        m_Effect.Reset();
        m_strEffectMade.clear();
        m_strEffectName.clear();
        return;
    }
    // A name waiting for the next tick would start once the stopped effect ends.
    m_strEffectName.clear();
    if (ISceneEffect* e = AsSceneEffect(m_Effect.p))
        e->StopEffectSpawn();
}

// A waiting name wins over the running effect, and an effect that is stopping counts as none. The
// pointer belongs to the camera's strings, so it must not be kept across calls that change the
// effect.
const char* SCamera::GetEffectName() const
{
    if (!m_strEffectName.empty())
        return m_strEffectName.c_str();
    ISceneEffect* e = AsSceneEffect(m_Effect.p);
    if (!m_Effect.p || (e && e->IsEffectStopping()) || m_strEffectMade.empty())
        return nullptr;
    return m_strEffectMade.c_str();
}

void SCamera::PlaceEffect(float dt)
{
    ISceneServices* services = SGetSceneServices();
    // While ambient effects are off, the node is kept but neither moved nor updated, and a waiting
    // name keeps waiting.
    if (services && !services->IsAmbientEffectOn())
        return;
    ISceneEffect* e = AsSceneEffect(m_Effect.p);
    // The ended effect must be released before the check for a waiting name, so that its successor
    // can start in the same tick.
    if (e && e->IsEffectEnded()) {
        m_Effect.Reset();
        m_strEffectMade.clear();
    }
    if (!m_strEffectName.empty() && !m_Effect.p)
        MakeEffect();
    if (!m_Effect.p)
        return;
    SVector3 d = GetDirection(0);
    // Dropping the height keeps the effect at its set distance on the horizontal plane even when
    // the camera looks up or down. Looking straight down leaves no direction, and the effect then
    // sits over the camera position.
    d.y = 0.0f;
    d = SUnitOrZero(d);
    m_Effect.p->SetPosition(GetPosition(0) + d * m_fEffectForward + SVector3(0, m_fEffectHeight, 0));
    m_Effect.p->MarkTransformChanged();
    m_Effect.p->Update(dt);
}

void SCamera::RenderEffect(IRenderInterface* ri, SViewport* viewport)
{
    ISceneServices* services = SGetSceneServices();
    if (!m_Effect.p || !ri || !viewport || (services && !services->IsAmbientEffectOn()))
        return;
    m_Effect.p->Render(ri, viewport);
}

// ---- SViewport ----------------------------------------------------------------------------------

SViewport::~SViewport()
{
    m_nWord = 0;
    m_nRenderFlags = 0xFFFFFFFFu;
    m_nFlags2 = 541990;
    m_nSwitch = 1;
}

SVector3 SViewport::Unproject(SViewport* viewport, const SVector3& screenPoint)
{
    SMatrix4 inv;
    float det = 0.0f;
    SM4Inverse(inv, &det, viewport->m_Camera.GetViewProjMatrix());
    // A matrix without an inverse is replaced by the identity, so the caller gets the normalised
    // screen point itself back.
    if (det == 0.0f)
        inv = SMatrix4();
    const float hw = viewport->m_nWidth * 0.5f, hh = viewport->m_nHeight * 0.5f;
    // Maps viewport pixels to -1..1 with y pointing up: in an 800 by 600 viewport, (600, 150)
    // becomes (0.5, 0.5). The input is measured from the viewport's own corner and its z is
    // ignored; the depth is fixed at 0.
    const SVector3 ndc((screenPoint.x - hw) / hw, (hh - screenPoint.y) / hh, 0.0f);
    return ndc.TransformProject(inv);
}

SRay SViewport::ScreenToRay(SViewport* viewport, float x, float y, int localOnly)
{
    const SVector3 p = Unproject(viewport, SVector3(x, y, 0));
    SCamera& cam = viewport->m_Camera;
    // Orthographic rays are parallel, so each starts at its own unprojected point and takes the
    // camera direction. Perspective rays share the camera position and differ in direction.
    if (IsOrtho(cam.GetProjectionType()))
        return SRay(p, cam.GetDirection(localOnly).GetNormalized());
    const SVector3 origin = cam.GetPosition(localOnly);
    return SRay(origin, (p - origin).GetNormalized());
}

// Includes the viewport's origin: a clip point (0.5, 0.5) in an 800 by 600 viewport at (10, 20)
// gives (610, 170). The z result is the projected depth, not a pixel value.
SVector3 SViewport::WorldToScreen(SViewport* viewport, const SVector3& point)
{
    const SVector3 c = point.TransformProject(viewport->m_Camera.GetViewProjMatrix());
    return SVector3(viewport->m_nX + viewport->m_nWidth * 0.5f * (c.x + 1.0f),
                    viewport->m_nY + viewport->m_nHeight * 0.5f * (1.0f - c.y), c.z);
}
