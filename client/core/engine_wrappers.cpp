// Camera and global engine settings: thin wrappers over the graphics facade.
#include "client/core/engine_wrappers.h"

#include <cstring>

#include "client/core/client_graphic.h"
#include "client/core/represent_unit.h"
#include "system/time.h"

namespace {

// Curve offset limits of the follow models: 10, -50, 30 and -30 degrees.
void SetCurveOffsetLimits(IGraphic* g)
{
    // Angles are in units of 65536 to a full turn: 10 degrees is 10 * 65536 / 360 = 1820, and -50
    // degrees is -9102.
    g->SetCameraCurveModelMaxOffsetAngle(1820, -9102, 5461, -5461);
}

// Maps a null unit to -1, the value the focus code below treats as "no node".
int32_t NodeOf(const SRepresentUnit* unit)
{
    return unit ? unit->GetNode() : -1;
}

}  // namespace

// The current control model decides where the node goes. The curve and free models put it in the
// camera focus target; the other models give it to the view focus and leave the target's node at
// -1. A null unit removes the camera focus in both cases.
void SClientCamera::SetFocus(const SRepresentUnit* unit, int32_t timeMs)
{
    IGraphic* g = SGetClientGraphic();
    if (!g) return;
    const int32_t node = NodeOf(unit);
    m_nFocusNode = node;
    SCameraFocusNode target{};
    target.nFlag = 1;
    if (m_nControlModel == kModelFollowCurve || m_nControlModel == kModelFree) {
        target.nNodeID = node;
        if (node != -1)
            g->SetCameraFocus(1, &target, timeMs);
        else
            g->SetCameraFocus(0, nullptr, 0);
        // Only the curve model drops the view focus here; in the free model it stays as it was.
        if (m_nControlModel == kModelFollowCurve) g->SetViewFocus(-1);
    } else {
        target.nNodeID = -1;
        if (node != -1)
            g->SetCameraFocus(1, &target, timeMs);
        else
            g->SetCameraFocus(0, nullptr, 0);
        // Also runs for node -1, so clearing the focus clears the view focus too.
        g->SetViewFocus(node);
    }
}

void SClientCamera::ClearFocus()
{
    SetFocus(nullptr, 0);
}

// Picks the model from the arguments: a non-empty curve wins, even with a null unit; otherwise a
// unit gives node following, and neither gives the free model.
void SClientCamera::SetFollow(const SRepresentUnit* unit, int32_t a, int32_t b, int32_t c, const char* curve,
                              const char* key)
{
    IGraphic* g = SGetClientGraphic();
    if (!g) return;
    m_nFocusNode = NodeOf(unit);
    if (curve && *curve) {
        // Must be set before the SetFocus call below, which branches on it; with an older model
        // stored, the node would go to the view focus instead of the camera target.
        m_nControlModel = kModelFollowCurve;
        g->SetViewFocus(-1);
        g->SetCameraControlModel(kModelFollowCurve, a, 1, b, c);
        // The same key serves as start and end, with a time of 0.
        g->SetCameraFollowCurve(curve, key, key, 0.0f);
        SetCurveOffsetLimits(g);
        SetFocus(unit, a);
    } else if (unit) {
        m_nControlModel = kModelFollowNode;
        g->SetViewFocus(unit->GetNode());
        g->SetCameraControlModel(kModelFollowNode, a, 1, b, c);
    } else {
        m_nControlModel = kModelFree;
        // The argument order differs from the other two branches: c comes right after a, and b is
        // not used.
        g->SetCameraControlModel(kModelFree, a, c, 0, 0);
        SetCurveOffsetLimits(g);
    }
}

// Stores the model as well as applying it, so RestoreControlModel(false) can return to it later.
void SClientCamera::SetControlModel(int32_t model)
{
    IGraphic* g = SGetClientGraphic();
    if (!g) return;
    m_nControlModel = model;
    g->SetCameraControlModel(model, 0, 1, 0, 1);
}

void SClientCamera::RestoreControlModel(bool free)
{
    IGraphic* g = SGetClientGraphic();
    if (!g) return;
    // The stored model is not overwritten when free is true, so a later call with false brings
    // back the earlier one.
    g->SetCameraControlModel(free ? kModelFree : m_nControlModel, 0, 1, 0, 1);
}

void SClientCamera::ResetControlModel()
{
    if (!SGetClientGraphic()) return;
    // Changes only the stored model; the engine is not told here. The new value counts from the
    // next SetFocus or RestoreControlModel(false).
    m_nControlModel = kModelFree;
}

void SClientCamera::ExitCamera()
{
    IGraphic* g = SGetClientGraphic();
    if (!g) return;
    // The camera focus target and the control model are left as they are; only the node and the
    // view focus are reset.
    m_nFocusNode = -1;
    g->SetViewFocus(-1);
}

void SClientCamera::Shake(bool force, const SShakeCameraDesc& shake)
{
    IGraphic* g = SGetClientGraphic();
    if (!g) return;
    const uint32_t now = SGetMilliSecondes();
    // Unsigned subtraction keeps the interval right when the millisecond counter wraps: last
    // 4294967290 and now 10 give 16 ms.
    if (!force && now - m_nLastShake < kShakeIntervalMs) return;
    // Forced shakes also restart the interval, while a suppressed one does not extend it.
    m_nLastShake = now;
    g->ShakeCamera(shake);
}

void SClientCamera::ResetViewDistance()
{
    if (IGraphic* g = SGetClientGraphic()) g->SetCurrentViewDistance(1.0f, 1);
}

void SClientCamera::RotateViewYaw(int32_t a)
{
    if (IGraphic* g = SGetClientGraphic()) g->ChangeViewRotationByAngle(a, 0, 0);
}

void SClientCamera::RotateViewNegYaw(int32_t a)
{
    if (IGraphic* g = SGetClientGraphic()) g->ChangeViewRotationByAngle(-a, 0, 0);
}

void SClientCamera::RotateViewPitch(int32_t a)
{
    if (IGraphic* g = SGetClientGraphic()) g->ChangeViewRotationByAngle(0, a, 0);
}

void SClientCamera::RotateViewNegPitch(int32_t a)
{
    if (IGraphic* g = SGetClientGraphic()) g->ChangeViewRotationByAngle(0, -a, 0);
}

void SClientCamera::YawCameraBy(int32_t a)
{
    if (IGraphic* g = SGetClientGraphic()) g->YawCamera(a, 1000.0f);
}

void SClientCamera::StopAction()
{
    if (IGraphic* g = SGetClientGraphic()) g->StopCameraAction();
}

void SClientCamera::StopInterpolation()
{
    if (IGraphic* g = SGetClientGraphic()) g->StopCameraInterpolation();
}

void SClientCamera::SetCameraPos(int32_t x, int32_t y, int32_t z)
{
    IGraphic* g = SGetClientGraphic();
    if (!g) return;
    g->SetCameraPosition(SLogicVectorBase{x, y, z}, nullptr);
    g->UseVolumeFogImmediately();
}

void SClientCamera::MoveCameraTo(int32_t x, int32_t y, int32_t z, int32_t timeMs)
{
    if (IGraphic* g = SGetClientGraphic()) g->MoveCameraTo(SLogicVectorBase{x, y, z}, timeMs);
}

void SClientCamera::SetCameraRot(int32_t a, int32_t b, int32_t c)
{
    // The first angle goes last: arguments 1, 2, 3 are passed as {2, 3, 1}. SGetCameraRotation
    // undoes this order, so both must change together.
    if (IGraphic* g = SGetClientGraphic()) g->SetCameraRotation(SLogicAngles{b, c, a}, nullptr);
}

void SClientCamera::RotCameraTo(int32_t a, int32_t b, int32_t c, int32_t timeMs)
{
    if (IGraphic* g = SGetClientGraphic()) g->RotCameraTo(SLogicAngles{b, c, a}, timeMs);
}

void SClientCamera::SeekCamera(int32_t timeMs)
{
    if (IGraphic* g = SGetClientGraphic()) g->SeekCamera(timeMs);
}

void SClientCamera::SeekFocusInterpolation(int32_t timeMs)
{
    if (IGraphic* g = SGetClientGraphic()) g->SeekCameraFocusInterpolation(timeMs);
}

void SClientCamera::SetFocusPoint(int32_t x, int32_t y, int32_t z, int32_t timeMs)
{
    const SLogicVectorBase point{x, y, z};
    // The first argument tells the engine what the pointer refers to: 2 for a point, 1 for an
    // SCameraFocusNode, 0 for nothing. m_nFocusNode keeps its old value.
    if (IGraphic* g = SGetClientGraphic()) g->SetCameraFocus(2, &point, timeMs);
}

void SClientCamera::SetFocusName(int32_t a, int32_t timeMs, int32_t c, const char* name)
{
    IGraphic* g = SGetClientGraphic();
    if (!g) return;
    SCameraFocusNode target{};
    target.nNodeID = a;
    target.nFlag = c;
    SCopyUnitName(target.szBone, sizeof(target.szBone), name);
    g->SetCameraFocus(1, &target, timeMs);
}

void SClientCamera::SetFollowCurve(const char* name, const char* startKey, const char* endKey, int32_t timeMs)
{
    IGraphic* g = SGetClientGraphic();
    if (!g || !name || !*name) return;
    // Milliseconds become seconds: 1500 gives 1.5.
    g->SetCameraFollowCurve(name, startKey, endKey, static_cast<float>(timeMs) / 1000.0f);
}

void SClientCamera::LoadCurve(const char* map, const char* curve)
{
    IGraphic* g = SGetClientGraphic();
    if (!g || !curve || !*curve) return;
    g->LoadMapCurve(map, curve);
}

void SClientCamera::ChangeFreeCurveScale(int32_t ignored, float scale, int32_t b)
{
    if (IGraphic* g = SGetClientGraphic()) g->ChangeFreeModeCurveScale(scale, b);
}

void SClientCamera::PlayCameraAction(const char* data, const char* name, int32_t p3, int32_t p4, int32_t p5,
                                     int32_t p6, int32_t p7, int32_t p8, int32_t p9, int32_t p10, int32_t p11,
                                     int32_t p12, int32_t p13, int32_t p14, int32_t p15, int32_t p16)
{
    IGraphic* g = SGetClientGraphic();
    if (!g || !name || !*name) return;
    // The triples do not follow argument order: p9 to p11 come first and p3 to p5 third, while the
    // second and fourth take their lowest-numbered argument last, as in {p13, p14, p12}.
    const SLogicVectorBase place[4] = {{p9, p10, p11}, {p13, p14, p12}, {p3, p4, p5}, {p7, p8, p6}};
    // p16 is passed twice, as a 0/1 switch and as its raw value: 5 gives 1 and 5.
    g->PlayCameraAction(name, 0, p15, place, p16 != 0 ? 1 : 0, p16, data);
}

void SClientCamera::PlayFreeCurve(const char* curve1, const char* curve2, int32_t a, int32_t b,
                                  const SLogicVectorBase& vecA, const SLogicVectorBase& vecB,
                                  const SLogicVectorBase& vecC, const SLogicVectorBase& vecD, int32_t c, int32_t t,
                                  float scale, int32_t d, const char* name3, const char* name4)
{
    IGraphic* g = SGetClientGraphic();
    if (!g) return;
    // Switches the engine to the free model without touching m_nControlModel, so
    // RestoreControlModel(false) can go back to the model used before the curve.
    g->SetCameraControlModel(kModelFree, t, 1, 0, 1);
    SFreeControlCurveDesc desc;
    std::memset(&desc, 0, sizeof(desc));
    // The names cross over: curve2 fills the track and curve1 the map.
    SCopyUnitName(desc.szTrack, sizeof(desc.szTrack), curve2);
    SCopyUnitName(desc.szMap, sizeof(desc.szMap), curve1);
    desc.nDurationMs = a;
    desc.nRelative = b;
    desc.Place[0] = vecA;
    desc.Place[1] = vecB;
    desc.Place[2] = vecC;
    desc.Place[3] = vecD;
    desc.nBlendMs = t;
    desc.fScale = scale;
    desc.nLoop = d;
    desc.nReserved = c;
    SCopyUnitName(desc.szStartKey, sizeof(desc.szStartKey), name3);
    SCopyUnitName(desc.szEndKey, sizeof(desc.szEndKey), name4);
    g->PlayFreeControlCurve(desc);
}

void SSetGraphicStateFlag(int32_t value)
{
    if (IGraphic* g = SGetClientGraphic()) g->SetPostRenderFlag(value);
}

// Gives 0, 0, 0 when there is no graphics object, which a caller cannot tell from a camera at the
// origin.
void SGetCameraPos(int32_t& x, int32_t& y, int32_t& z)
{
    SLogicVectorBase pos{0, 0, 0};
    if (IGraphic* g = SGetClientGraphic()) g->GetCameraLogicPos(&pos);
    x = pos.x;
    y = pos.y;
    z = pos.z;
}

void SGetCameraRotation(int32_t& a, int32_t& b, int32_t& c)
{
    SLogicAngles rot{0, 0, 0};
    if (IGraphic* g = SGetClientGraphic()) g->GetCameraRotation(&rot);
    // Inverse of the order used by SetCameraRot, so the three values can be handed straight back
    // to it.
    a = rot.z;
    b = rot.x;
    c = rot.y;
}
