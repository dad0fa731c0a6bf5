// SGraphic: the views (main and secondary viewport, the view controller), the scene services it
// installs for scene code, coordinate conversions, and the camera and view operations.
#include <cmath>
#include <cstring>

#include "base/crc32.h"
#include "base/assert.h"
#include "engine/core/camera_action.h"
#include "engine/core/frustum.h"
#include "engine/core/graphic_log.h"
#include "engine/core/inavigation.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/scene_node.h"
#include "engine/core/scene_services.h"
#include "engine/core/view_controller.h"
#include "engine/core/volume.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/graphic_hooks.h"
#include "engine/graphic/iaudio_system.h"
#include "engine/graphic/irender_interface.h"
#include "engine/graphic/graphic_units.h"
#include "engine/graphic/graphic_ops.h"
#include "engine/graphic/mesh_edge_material.h"

namespace {

using SGraphicUnits::LOGIC_TURN;
using SGraphicUnits::DEG_TO_RAD;
using SGraphicUnits::Reduce;
using SGraphicUnits::ToVector;

// Turns the logic's camera requests into work on the view controller, the main camera and the
// current map's curve tracks. An operation packs its arguments into a flat record and hands it to
// Dispatch, which runs the matching Do... worker at once or on the render thread; camera queries
// skip that path and read the main camera under a mutex. CreateViews must run first: it makes the
// viewports, installs the services scene code calls back through, and binds the controller to the
// main camera. Most workers return quietly when the controller, map or track they need is absent.
constexpr uint32_t VIEW_RENDER_FLAGS = 0x0111117F;
// One of the bits set in VIEW_RENDER_FLAGS. Clearing it turns 0x0111117F into 0x0101117F and
// leaves the other passes as they were.
constexpr uint32_t VIEW_PROJECTOR_PASS = 0x100000;
constexpr float SHAKE_FREQUENCY = 9.887846f;

// The facade as scene code sees it.
class SGraphicSceneServices final : public ISceneServices {
public:
    // Keeps the facade's address without owning it, so the facade has to outlive the services
    // object.
    explicit SGraphicSceneServices(SGraphic* g) : m_G(g) {}

    SSceneNode* FindSceneNode(int32_t id) override { return m_G->FindSceneNode(id); }
    void DestroySceneNode(int32_t id) override { m_G->DestroySceneNode(id); }
    float GetDilatedFrameTime() override { return m_G->GetScaledTime(); }
    bool IsScenePaused() override { return m_G->IsScenePaused(); }
    // Answers -1 when nothing is focused, the same id UpdateView uses for "no focus".
    int32_t GetFocusNodeID() override { return m_G->GetFocusNode() ? m_G->GetFocusNode()->GetID() : -1; }
    SVector3 LogicToEnginePos(const SVector3& logic) override { return m_G->LogicToEnginePos(logic); }
    SVector3 EngineToLogicPosOrZero(const SVector3& engine) override { return m_G->EngineToLogicPosOrZero(engine); }
    float GetWorldScale() override { return m_G->GetWorldScale(); }
    // Scene code gets the pass camera, which belongs to the secondary viewport once that exists;
    // the main camera is only the fallback.
    SCamera* GetCamera() override { return m_G->GetPassCamera(); }
    SViewport* GetViewport() override { return m_G->GetPassViewport(); }
    void NotifyClient(void (*callback)(int32_t, uintptr_t, const void*, int32_t), uintptr_t user) override
    {
        m_G->NotifyClient(callback, user);
    }
    SOctreeSceneManager* GetCameraScene() override
    {
        // A slot can already hold a scene while its map is still loading, so the scene is handed
        // out only after the map reports itself loaded.
        return m_G->IsCurrentMapLoaded() ? m_G->GetCurrentMapSlot().pScene : nullptr;
    }
    bool EngineToLogicPos(const SVector3& engine, SVector3* logic) override
    {
        return m_G->EngineToLogicPos(engine, logic);
    }
    SViewController* GetWorldViewController() override { return m_G->GetViewController(); }
    bool IsCameraPaused() override { return m_G->IsCameraPaused(); }
    bool IsMultiThread() override { return m_G->IsMultiThread(); }
    void SetRunningCameraAction(SCameraAction* track) override
    {
        // Goes through SetSlotTrack rather than writing the slot, because the track may live in
        // the scene instead, and the slot's reference counts must stay balanced.
        SGraphic::SetSlotTrack(m_G->GetCurrentMapSlot(), track);
    }
    // Converts the point to logic space, asks the navigation for the height there, and converts
    // back with only the height replaced. Height is z in logic space and y in engine space. On
    // failure the output is left untouched.
    bool GetGroundHeight(const SVector3& engine, float* height) override
    {
        INavigation* nav = m_G->GetCurrentNavigation();
        if (!nav) return false;
        SLogicVectorF l;
        nav->EngineToLogicF(&l, engine);
        SNavResult hit;
        int32_t logicHeight = 0;
        // The query takes whole logic units, so the casts drop the fraction toward zero: 12.9 asks
        // at 12. The fractional x and y stay in l for the conversion back.
        if (!nav->GetGroundHeight(int32_t(l.x), int32_t(l.y), int32_t(l.z), &hit, &logicHeight)) return false;
        l.z = float(logicHeight);
        SVector3 ground;
        nav->LogicToEngineF(&ground, l);
        *height = ground.y;
        return true;
    }
    void SetSceneFog(IRenderInterface* ri, int32_t enable, float start, float end, uint32_t colour) override
    {
        if (ri) ri->SetFog(enable, start, end, colour);
    }
    void PlayAmbientSound(SSceneNode* owner, const char* path, float volume, float fadeSeconds) override
    {
        // Takes the audio system only if there already is one; an ambient sound does not bring it
        // into being.
        IAudioSystem* audio = SGraphic::GetExistingAudioSystem();
        if (!audio || !path || !*path) return;
        // With a fade the sound starts at volume 0 and is then raised to the wanted volume over
        // fadeSeconds; without one it starts at full volume. The raise is skipped if the sound did
        // not start.
        const bool fade = fadeSeconds > 0.0f;
        // Flags: looping, at the listener.
        if (!audio->PlaySceneSound(owner, path, 1 | 8, 1.0f, fade ? 0.0f : volume, SVector3(), 0.0f, 0.0f)) return;
        if (fade) audio->IncreaseNodeSound(path, owner, volume, fadeSeconds, false);
    }
    void FadeOutAmbientSound(SSceneNode* owner, const char* path, float fadeSeconds) override
    {
        IAudioSystem* audio = SGraphic::GetExistingAudioSystem();
        if (!audio || !path || !*path) return;
        // The fade picks out the sound by path and owner. The immediate stop passes a null path,
        // so there the owner alone selects what is stopped.
        if (fadeSeconds > 0.0f)
            audio->IncreaseNodeSound(path, owner, 0.0f, fadeSeconds, true);
        else
            audio->StopMatchedSound(owner, nullptr, -1);
    }
    void StopAmbientSound(SSceneNode* owner) override
    {
        if (IAudioSystem* audio = SGraphic::GetExistingAudioSystem()) audio->StopMatchedSound(owner, nullptr, -1);
    }
    void PushOutline(int32_t id) override
    {
        if (SMeshEdgeOutline* outline = m_G->GetOutline()) outline->Push(id);
    }
    bool HasOutlineWork() override { return m_G->GetOutline() && m_G->GetOutline()->HasWork(); }
    void RenderOutline(IRenderInterface* ri, SViewport* viewport) override
    {
        if (SMeshEdgeOutline* outline = m_G->GetOutline()) outline->Composite(ri, viewport);
    }
    // Makes the node through the runtime class registry, by name, so this code needs no effect
    // type. The reference from creation passes to the caller; null means an empty name or a failed
    // creation.
    SSceneNode* CreateEffectNode(const char* name) override
    {
        if (!name || !*name) return nullptr;
        SObject* made = SCRuntime::CreateObjectByName("SEffect");
        if (!made) return nullptr;
        // The registry returns a plain SObject, so its kind is checked before the static_cast
        // below. An object of another kind is released here, or its reference would leak.
        if (!made->IsKindOf(SSceneNode::StaticClass())) {
            made->Release();
            return nullptr;
        }
        SSceneNode* effect = static_cast<SSceneNode*>(made);
        SGetEffectFacade()->SetEffectRes(effect, name);
        return effect;
    }
    bool IsAmbientEffectOn() override { return m_G->GetAmbientEffect() != 0; }

private:
    SGraphic* m_G;
};

}  // namespace

// Returns null when memory runs out instead of throwing. The result must be given back through
// SDestroySceneServices.
ISceneServices* SCreateGraphicSceneServices(SGraphic* graphic)
{
    return new (std::nothrow) SGraphicSceneServices(graphic);
}

// The cast is valid only for objects from SCreateGraphicSceneServices, as the concrete type is
// assumed without a check. Null is accepted, since deleting it does nothing.
void SDestroySceneServices(ISceneServices* services) { delete static_cast<SGraphicSceneServices*>(services); }

// ---- Views ---------------------------------------------------------------------------------------

bool SGraphic::CreateViews()
{
    // The viewport comes first because everything below reads it: the pass viewport copies its
    // render target, and the controller is given the address of its camera.
    m_pMainViewport = new (std::nothrow) SViewport;
    if (!m_pMainViewport) return false;
    m_pMainViewport->m_nRenderFlags = VIEW_RENDER_FLAGS;
    // A shadow target without a size leaves no tile anything to project.
    const SShadowProjectorHooks* shadow = SGetShadowProjectorHooks();
    // Both the hook table and its entry are optional; without them the projector pass stays on.
    if (shadow && shadow->pfnTargetUnsized && shadow->pfnTargetUnsized())
        m_pMainViewport->m_nRenderFlags &= ~VIEW_PROJECTOR_PASS;
    m_pMainViewport->m_nWidth = m_nScreenWidth;
    m_pMainViewport->m_nHeight = m_nScreenHeight;
    // A height of zero would divide by zero, so the camera then keeps the aspect ratio it had. For
    // 1280 by 720 the ratio is 1.78.
    if (m_nScreenHeight) m_pMainViewport->m_Camera.SetAspectRatio(float(m_nScreenWidth) / float(m_nScreenHeight));
    m_pMainViewport->m_Camera.UpdateMatrices();
    // Before the pass viewport: map tracks the loader thread read already take their camera from
    // the services when it is made, and a track left without one would never turn the view.
    if (!m_pSceneServices) m_pSceneServices = SCreateGraphicSceneServices(this);
    SSetSceneServices(m_pSceneServices);
    ResetPostViewport();
    SObject* made = SCRuntime::CreateObjectByName("SViewController");
    // A missing class and an object of the wrong kind both fail here, the second after being
    // released. The viewports and services made above stay in place when false is returned.
    if (!made || !made->IsKindOf(SViewController::StaticClass())) {
        if (made) made->Release();
        return false;
    }
    m_pViewController = static_cast<SViewController*>(made);
    // The controller drives the camera embedded in the main viewport, so the viewport must not be
    // freed while the controller can still use it.
    m_pViewController->SetCamera(&m_pMainViewport->m_Camera);
    return true;
}

// Can be called again, for instance after a change of size: the first call creates the viewport,
// later ones refresh its size, flags and targets. Without a main viewport it does nothing.
void SGraphic::ResetPostViewport()
{
    if (!m_pMainViewport) return;
    // Noted before the allocation, because afterwards the pointer no longer tells a first call
    // from a later one.
    const bool created = m_pPostViewport == nullptr;
    if (created) m_pPostViewport = new (std::nothrow) SViewport;
    if (!m_pPostViewport) return;
    const SRenderQualityLinks* quality = SGetRenderQualityLinks();
    if (quality) {
        // Power saving halves both sides with integer division: 1280 by 720 becomes 640 by 360,
        // and an odd 721 becomes 360. Without quality links the previous size is kept.
        const bool half = quality->pfnGetSavePower() != 0;
        m_nPostWidth = half ? m_nScreenWidth / 2 : m_nScreenWidth;
        m_nPostHeight = half ? m_nScreenHeight / 2 : m_nScreenHeight;
    }
    m_pPostViewport->m_nRenderTarget = m_pMainViewport->m_nRenderTarget;
    m_pPostViewport->m_nWidth = m_nPostWidth;
    m_pPostViewport->m_nHeight = m_nPostHeight;
    m_pPostViewport->m_nRenderFlags = VIEW_RENDER_FLAGS;
    if (m_nPostHeight) m_pPostViewport->m_Camera.SetAspectRatio(float(m_nPostWidth) / float(m_nPostHeight));
    RemakePostTargets();
    // Curves read before this viewport existed have had no camera to bind to, so they are finished
    // now. The test for a first call keeps a later resize from doing it again.
    if (created && m_MapCurves.state.load(std::memory_order_acquire) != SMapCurveTable::NOT_LOADED)
        m_MapCurves.PostLoadAll();
}

SCamera* SGraphic::GetMainCamera() const { return m_pMainViewport ? &m_pMainViewport->m_Camera : nullptr; }

// Prefers the secondary viewport's camera. Null is possible only before CreateViews has made
// either viewport, so callers check for it.
SCamera* SGraphic::GetPassCamera() const
{
    if (m_pPostViewport) return &m_pPostViewport->m_Camera;
    return GetMainCamera();
}

SViewport* SGraphic::GetPassViewport() const { return m_pPostViewport ? m_pPostViewport : m_pMainViewport; }

// An empty slot counts as not loaded, so callers need no null check of their own on the map before
// asking.
bool SGraphic::IsCurrentMapLoaded() const
{
    const SGraphicObject* map = m_MapSlots[m_nCurrentSlot].pMap;
    return map && map->IsLoaded();
}

// Runs once a focus request made during loading can be honoured: the focus is set again first, so
// that the controller update below already follows the node.
void SGraphic::UpdateView(float sceneTime)
{
    if (IsCurrentMapLoaded() && m_nRefocusPending) {
        // Cleared before the call, because DoSetViewFocus may set the flag itself; clearing it
        // afterwards would lose such a request.
        m_nRefocusPending = 0;
        DoSetViewFocus(m_pFocusNode ? m_pFocusNode->GetID() : -1);
    }
    if (m_pViewController) m_pViewController->Update(sceneTime);
}

// ---- Coordinates ---------------------------------------------------------------------------------

SVector3 SGraphic::LogicToEnginePos(const SVector3& logic) const
{
    // Starts as a copy of the input, so without a navigation the position comes back unconverted,
    // unlike LogicToEnginePosOrZero, which then gives the default vector.
    SVector3 out = logic;
    LogicToEnginePosIfMap(logic, &out);
    return out;
}

// Returns false and leaves the output alone when there is no navigation. Both wrappers rely on
// that: the value they put there beforehand becomes their answer.
bool SGraphic::LogicToEnginePosIfMap(const SVector3& logic, SVector3* engine) const
{
    INavigation* nav = GetCurrentNavigation();
    if (!nav) return false;
    SLogicVectorF l;
    l.x = logic.x;
    l.y = logic.y;
    l.z = logic.z;
    nav->LogicToEngineF(engine, l);
    return true;
}

SVector3 SGraphic::LogicToEnginePosOrZero(const SLogicVectorBase& logic) const
{
    SVector3 out;
    LogicToEnginePosIfMap(ToVector(logic), &out);
    return out;
}

// As in the other direction, false means there is no navigation and the output was not written.
// The result keeps its fraction; rounding to whole units is left to the caller.
bool SGraphic::EngineToLogicPos(const SVector3& engine, SVector3* logic) const
{
    INavigation* nav = GetCurrentNavigation();
    if (!nav) return false;
    SLogicVectorF l;
    nav->EngineToLogicF(&l, engine);
    *logic = SVector3(l.x, l.y, l.z);
    return true;
}

SVector3 SGraphic::EngineToLogicPosOrZero(const SVector3& engine) const
{
    SVector3 out;
    EngineToLogicPos(engine, &out);
    return out;
}

void SGraphic::SetToMapBaseHeight(SVector3* logic) const
{
    INavigation* nav = GetCurrentNavigation();
    if (!nav || !logic) return;
    // The navigation box's floor is logic height 0.
    logic->z = 0.0f;
}

// The result's x comes from the logic y angle plus a quarter turn, its y from the logic x angle,
// its z from the negated logic z angle, each reduced to one turn. A logic y of 0 gives 1.571, and
// 16384 gives about 3.142. ToLogicAngles takes the quarter turn off again.
SVector3 SGraphic::FromLogicAngles(const SLogicAngles& angles)
{
    const float k = SMath::TWO_PI / LOGIC_TURN;
    return SVector3(Reduce(float(angles.y) * k + SMath::HALF_PI), Reduce(float(angles.x) * k),
                    Reduce(-float(angles.z) * k));
}

// Takes radians in any range. Reduce brings each into one turn before scaling, and the cast drops
// the fraction: a yaw of π loses a quarter turn, leaves π/2, and becomes 16383 from 16383.75.
SLogicAngles SGraphic::ToLogicAngles(float yaw, float pitch, float roll)
{
    const float k = LOGIC_TURN / SMath::TWO_PI;
    auto unit = [k](float a) {
        int32_t v = int32_t(Reduce(a) * k);
        if (v < 0) v += 65535;
        return v;
    };
    return SLogicAngles{unit(pitch), unit(yaw - SMath::HALF_PI), unit(-roll)};
}

void SGraphic::SetViewControllerPosition(const SVector3& position)
{
    if (m_pViewController) m_pViewController->SetViewPosition(position);
}

void SGraphic::SetViewControllerRotation(const SQuaternion& rotation, int32_t flag)
{
    if (m_pViewController) m_pViewController->SetViewRotation(rotation, flag);
}

// A slot's track has two possible homes: the scene, if it says it has a map track, otherwise the
// slot itself. No reference is added, so the caller only borrows the pointer.
SCameraAction* SGraphic::GetSlotTrack(const SMapSlot& slot)
{
    return slot.pScene && slot.pScene->HasMapTrack() ? slot.pScene->GetMapTrack() : slot.pRunningTrack;
}

// Stores the track in the same home GetSlotTrack reads from. A null track clears the slot's own
// entry.
void SGraphic::SetSlotTrack(SMapSlot& slot, SCameraAction* track)
{
    if (slot.pScene && slot.pScene->HasMapTrack()) {
        slot.pScene->SetMapTrack(track);
        return;
    }
    // The new track gains its reference before the old one loses its own. If both are the same
    // object, the other order could destroy it before it is stored again.
    if (track) track->AddRef();
    if (slot.pRunningTrack) slot.pRunningTrack->Release();
    slot.pRunningTrack = track;
}

// Tells whether the slot's own pointer is the one in use, which is also the one whose reference
// SetSlotTrack counts.
bool SGraphic::IsSlotTrackOwn(const SMapSlot& slot) { return !(slot.pScene && slot.pScene->HasMapTrack()); }

// Looks up the map, then the track within it, each by the CRC32 of its name. Null names and a
// table that is not yet loaded fail silently; a name that is not found is logged. The table keeps
// its reference, so the result is borrowed.
SCameraAction* SGraphic::FindMapCameraAction(const char* mapName, const char* trackName)
{
    // The acquire load pairs with a release store of the state, so that a thread that sees the
    // table as loaded also sees the maps filled before that store.
    if (!mapName || !trackName || m_MapCurves.state.load(std::memory_order_acquire) == SMapCurveTable::NOT_LOADED)
        return nullptr;
    auto map = m_MapCurves.maps.find(SToCrc32(mapName, int(strlen(mapName))));
    if (map == m_MapCurves.maps.end()) {
        SGraphicLogLine() << "Warning MapCurve " << mapName << " Is Not Found!";
        return nullptr;
    }
    auto track = map->second.find(SToCrc32(trackName, int(strlen(trackName))));
    if (track == map->second.end()) {
        SGraphicLogLine() << "Warning Curve " << trackName << " In Map " << mapName << " Is Not Found!";
        return nullptr;
    }
    return static_cast<SCameraAction*>(track->second);
}

// ---- Camera and view workers ---------------------------------------------------------------------

namespace {

using namespace SGraphicOps;

// Null when the slot holds no map; FindMapCameraAction accepts that and finds nothing.
const char* CurrentMapName(SGraphic* g)
{
    SGraphicObject* map = g->GetCurrentMapSlot().pMap;
    return map ? map->GetName() : nullptr;
}

// The small records from here on exist because Dispatch carries exactly one trivially copyable
// argument. Operations without arguments send this one with a zero the worker ignores.
struct SIntArg {
    int32_t v;
};
struct SFloatArg {
    float v;
};
struct STwoInt {
    int32_t a, b;
};
struct SThreeInt {
    int32_t a, b, c;
};
struct SFloatInt {
    float f;
    int32_t i;
};
struct SIntFloat {
    int32_t i;
    float f;
};
// The names are held inline because a queued record outlives the caller's strings. Each field
// keeps at most 63 characters plus the terminator. An empty szMap stands for the current map.
struct SPlayTrackArgs {
    char szTrack[64];
    char szMap[64];
    int32_t nDurationMs, nRelative, nBlendMs;
    SLogicVectorBase Place[4];
};
struct SNodeTrackArgs {
    char szTrack[64];
    int32_t nNodeID, nDurationMs, nBind;
};
// Also carries angles for the rotation operations, in the same three integers. The operations that
// act at once fill nTimeMs with 0 and their workers do not read it.
struct SPosArgs {
    SLogicVectorBase Pos;
    int32_t nTimeMs;
};
struct SModelArgs {
    int32_t nModel, nBlendMs, nOption, nPlacement, nOption2;
};
// nKind decides which of Node and Point is meaningful; the other one stays zero.
struct SFocusArgs {
    int32_t nKind, nTimeMs;
    SCameraFocusNode Node;
    SLogicVectorBase Point;
};
struct SFollowCurveArgs {
    char szTrack[256], szStart[256], szEnd[256];
    float fOption;
};
struct SRelativeArgs {
    int32_t nFlag, nOption, nTimeMs;
    SLogicVectorBase Place[4];
};

// The start transform of a track from the four placement vectors: reference position, reference
// angles, current position (the anchor), current angles.
void StartTransform(SCameraAction* track, const SLogicVectorBase place[4], SVector3* position, SQuaternion* rotation)
{
    // The order of the arguments differs from that of the array: both positions go first, entries
    // 0 and 2, then both angles, entries 1 and 3. The positions are only cast to float here, so
    // they arrive in logic units.
    track->GetStartTransform(ToVector(place[0]), ToVector(place[2]), SGraphic::FromLogicAngles(place[1]),
                             SGraphic::FromLogicAngles(place[3]), position, rotation);
}

// Turns pitch and yaw by the given logic angles over a time, at constant speed. With 16384 units
// over 500 ms, the angle is 1.571 radians, t is 0.5 and the speed 3.142 radians per second, with
// no acceleration.
void DoChangeViewRotation(SGraphic* g, const SThreeInt& a)
{
    SViewController* vc = g->GetViewController();
    // -1 stands for a missing controller. It has to stay distinct from the three models tested
    // next, since that test is what keeps the null pointer from being used below.
    const int32_t model = vc ? vc->GetCameraControlModel() : -1;
    if (model != SViewController::MODEL_FOLLOW && model != SViewController::MODEL_FREE &&
        model != SViewController::MODEL_FOLLOW_CURVE)
        return;
    // A time of zero or less becomes a microsecond, so the divisions below stay finite and the
    // turn is done practically at once.
    const float t = a.c > 0 ? float(a.c) * 0.001f : 0.000001f;
    const float k = SMath::TWO_PI / LOGIC_TURN;
    const float pitch = float(a.a) * k, yaw = float(a.b) * k;
    const bool follow = model == SViewController::MODEL_FOLLOW;
    if (pitch != 0.0f) {
        // The follow model turns the view angle itself; the free and curve models turn an offset
        // on top of it, so the two need different calls.
        if (follow)
            vc->AddPitchInterpolation(pitch / t, 0.0f, t, pitch);
        else
            vc->AddPitchOffsetInterpolation(pitch / t, 0.0f, t, pitch);
    }
    if (yaw != 0.0f) {
        if (follow)
            vc->AddYawInterpolation(yaw / t, 0.0f, t, yaw);
        else
            vc->AddYawOffsetInterpolation(yaw / t, 0.0f, t, yaw);
    }
}

// The step is a change, not a distance, and its sign is turned round: a step of 50 asks for a
// change of -50. In the orbit model the step's size is not used; the view is only marked for
// recalculation.
void DoSetViewDistance(SGraphic* g, const SIntArg& a)
{
    SViewController* vc = g->GetViewController();
    // A direct move in progress owns the camera, so a step that arrives meanwhile is dropped
    // rather than kept for later.
    if (!vc || vc->GetDirectMove().m_bActive || !g->IsCurrentMapLoaded() || a.v == 0) return;
    if (vc->GetCameraControlModel() == SViewController::MODEL_FOLLOW)
        vc->SetViewDistance(0.3f, -float(a.v), 1);
    else if (vc->GetCameraControlModel() == SViewController::MODEL_ORBIT)
        vc->Invalidate();
}

void DoChangeViewDistance(SGraphic* g, const SFloatArg& a)
{
    SViewController* vc = g->GetViewController();
    // SetViewDistance takes a change, so the target is made relative to the present distance: a
    // target of 300 at distance 500 gives -200.
    if (vc && vc->GetCameraControlModel() == SViewController::MODEL_FOLLOW)
        vc->SetViewDistance(0.3f, a.v - vc->GetDistance(), 1);
}

void DoSetViewDistanceModel(SGraphic* g, const SIntArg& a)
{
    if (SViewController* vc = g->GetViewController()) vc->SwitchDistanceModel(a.v);
}

// Returns 1 when the track was started and 0 when the controller, the loaded map or the track is
// missing. Only a caller in single-threaded mode sees that result.
int32_t DoPlayCameraAction(SGraphic* g, const SPlayTrackArgs& a)
{
    SViewController* vc = g->GetViewController();
    if (!vc || !g->IsCurrentMapLoaded()) return 0;
    const char* map = a.szMap[0] ? a.szMap : CurrentMapName(g);
    SCameraAction* track = g->FindMapCameraAction(map, a.szTrack);
    if (!track) return 0;
    SVector3 position;
    SQuaternion rotation;
    // Only a relative track needs a start transform; otherwise position and rotation are passed on
    // as constructed.
    if (a.nRelative) StartTransform(track, a.Place, &position, &rotation);
    float duration = float(a.nDurationMs) * 0.001f;
    // Zero or a negative time means the track's own length. Prepare comes before the length is
    // read, as in the other workers that ask for it.
    if (a.nDurationMs <= 0) {
        track->Prepare();
        duration = track->GetTotalDuration();
    }
    const SVector3 anchor = g->LogicToEnginePosOrZero(a.Place[2]);
    vc->PlayCameraAction(track, a.nRelative, position, rotation, duration, float(a.nBlendMs) * 0.001f, 0, 0, 1.0f,
                         0.0f, 1, anchor);
    return 1;
}

// Dispatch accepts only workers that return nothing, so this drops the result.
void DoPlayCameraActionQueued(SGraphic* g, const SPlayTrackArgs& a) { DoPlayCameraAction(g, a); }

// Binds a node to a track of the current map, or frees it when nBind is zero. Either way the map
// must be loaded, so a request to unbind is also ignored before that.
void DoMoveSceneNodeByCameraAction(SGraphic* g, const SNodeTrackArgs& a)
{
    if (!g->IsCurrentMapLoaded()) return;
    if (!a.nBind) {
        if (SSceneNode* node = g->FindSceneNode(a.nNodeID)) node->SetCameraTrack(nullptr, 0.0f);
        return;
    }
    SCameraAction* track = g->FindMapCameraAction(CurrentMapName(g), a.szTrack);
    if (!track) return;
    SSceneNode* node = g->FindSceneNode(a.nNodeID);
    if (!node) return;
    // The old binding is removed only after both track and node are known to exist, so a failed
    // lookup leaves the node on the track it was following.
    node->SetCameraTrack(nullptr, 0.0f);
    node->SetCameraTrack(track, float(a.nDurationMs) * 0.001f);
    track->BuildPath();
}

void DoStopCameraAction(SGraphic* g, const SIntArg&)
{
    if (g->IsCurrentMapLoaded() && g->GetViewController()) g->GetViewController()->StopCameraAction();
}

// Strengths arrive in tenths, blur in hundredths and time in milliseconds: a strength of 15
// becomes 1.5, a blur of 50 becomes 0.5, and 2000 ms become 2 seconds. One strength serves all
// three axes.
void DoShakeCamera(SGraphic* g, const SShakeCameraDesc& s)
{
    SCamera* camera = g->GetMainCamera();
    if (!camera) return;
    const float angle = float(s.nAngleStrength) * 0.1f, offset = float(s.nOffsetStrength) * 0.1f;
    camera->Shake(float(s.nDurationMs) / 1000.0f, SVector3(SHAKE_FREQUENCY, SHAKE_FREQUENCY, SHAKE_FREQUENCY),
                  SVector3(angle, angle, angle), SVector3(offset, offset, offset), 10.0f, SVector3(), 1, 0, 0.0f, 0.0f,
                  0.0f, float(s.nBlur) / 100.0f);
}

struct SShakeNodeArgs {
    int32_t nNodeID;
    SShakeNodeDesc Shake;
};

// Uses the same scales as the camera shake: strength 20 over 1500 ms shakes each axis by 2.0 for
// 1.5 seconds. An unknown node is ignored.
void DoShakeNode(SGraphic* g, const SShakeNodeArgs& a)
{
    SSceneNode* node = g->FindSceneNode(a.nNodeID);
    if (!node) return;
    const float s = float(a.Shake.nStrength) * 0.1f;
    node->StartShake(float(a.Shake.nDurationMs) / 1000.0f, SVector3(30, 30, 30), SVector3(s, s, s));
}

void DoStopShakeCamera(SGraphic* g, const SIntArg&)
{
    if (SCamera* camera = g->GetMainCamera()) camera->StopShake();
}

// Places the camera at once, both in the controller and in the pass camera. A missing map is only
// logged; the work goes on.
void DoSetCameraPosition(SGraphic* g, const SPosArgs& a)
{
    const SVector3 p = g->LogicToEnginePosOrZero(a.Pos);
    SMapSlot& slot = g->GetCurrentMapSlot();
    if (!g->IsCurrentMapLoaded()) SGraphicLogLine() << "Warning: Map Is Not Loaded When SetCameraPosition";
    // A playing map track has priority, so the new position is dropped while it runs.
    if (slot.pMap && SGraphic::GetSlotTrack(slot) && SGraphic::GetSlotTrack(slot)->IsPlaying()) return;
    SViewController* vc = g->GetViewController();
    if (vc) vc->SetCameraPosition(p);
    // The pass camera is written directly as well, with its matrices, so code that reads it before
    // the controller's next update already finds the new place.
    if (SCamera* camera = g->GetPassCamera()) {
        camera->SetPosition(p);
        camera->UpdateMatrices();
    }
    // Ends a direct move still under way, which would otherwise carry the camera off from the
    // position just set.
    if (vc) vc->GetDirectMove().m_bActive = 0;
}

void DoSetCameraRotation(SGraphic* g, const SPosArgs& a)
{
    const SVector3 r = SGraphic::FromLogicAngles(a.Pos);
    if (SViewController* vc = g->GetViewController()) vc->SetCameraRotation(SQuaternion::FromYawPitchRoll(r.y, r.x, r.z));
}

void DoMoveCameraTo(SGraphic* g, const SPosArgs& a)
{
    if (SViewController* vc = g->GetViewController())
        vc->MoveCameraTo(g->LogicToEnginePosOrZero(a.Pos), float(a.nTimeMs) * 0.001f);
}

void DoRotCameraTo(SGraphic* g, const SPosArgs& a)
{
    const SVector3 r = SGraphic::FromLogicAngles(a.Pos);
    if (SViewController* vc = g->GetViewController())
        vc->RotCameraTo(SVector3(r.y, r.x, r.z), float(a.nTimeMs) * 0.001f);
}

// Serves both PauseCamera with 1 and GoOnMoveCamera with 0. Only the paused marks change, while
// the active marks stay, so an interrupted move or turn can go on where it stood.
void DoPauseCamera(SGraphic* g, const SIntArg& a)
{
    g->SetCameraPaused(a.v != 0);
    if (SViewController* vc = g->GetViewController()) {
        vc->GetDirectMove().m_bPaused = a.v;
        vc->GetDirectTurn().m_bPaused = a.v;
    }
}

// Seeks the current map's track if there is one, and otherwise whatever the controller is playing.
void DoSeekCamera(SGraphic* g, const SIntArg& a)
{
    if (!g->IsCurrentMapLoaded()) return;
    const float t = float(a.v) * 0.001f;
    SMapSlot& slot = g->GetCurrentMapSlot();
    if (SCameraAction* track = SGraphic::GetSlotTrack(slot)) {
        track->Prepare();
        const float total = track->GetTotalDuration();
        // The time becomes a fraction of the track, held between 0 and 1: 1500 ms of a 6 second
        // track give 0.25, and 9000 ms give 1. A track without length counts as finished, which
        // also avoids the division.
        float f = total > 0.0f ? t / total : 1.0f;
        f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
        track->ApplyAt(f);
        // Applying the pose does not move the playback position, so progress and elapsed time are
        // set too; otherwise the next update would continue from the old place. Past the end, the
        // elapsed time is the track's total.
        track->SetProgress(f);
        track->SetElapsed(f >= 1.0f ? total : t);
        return;
    }
    if (SViewController* vc = g->GetViewController()) vc->SeekCamera(t);
}

void DoSetCameraControlModel(SGraphic* g, const SModelArgs& a)
{
    SViewController* vc = g->GetViewController();
    if (!vc) return;
    // A switch to a loaded map is applied at the next frame's start, and its camera placement
    // leaves a free camera alone: a camera freed before that frame (a slow frame takes the game's
    // map change and what it did next at once) would stay where closing the old map left it, level
    // at the origin. The switch is applied first and the view takes it, as that frame would.
    if (a.nModel == SViewController::MODEL_FREE && vc->GetCameraControlModel() != SViewController::MODEL_FREE &&
        g->GetPendingSwitch() >= 0) {
        g->ApplyPendingMapSwitch();
        // A switch that is still pending was not applied, and the controller is then left alone.
        // The zero time lets it take the new map's view without advancing any motion.
        if (g->GetPendingSwitch() < 0) vc->Update(0.0f);
    }
    // With placement on, the starting angles come from the volume around the focus node, or around
    // the main camera when nothing is focused. If no volume contains that point, the angles stay
    // as they are.
    if (a.nPlacement && g->IsCurrentMapLoaded()) {
        SVector3 at = g->GetMainCamera()->GetPosition(0);
        if (SSceneNode* focus = g->GetFocusNode()) at = g->LogicToEnginePos(focus->GetLogicPosition());
        SOctreeSceneManager* scene = g->GetCurrentMapSlot().pScene;
        if (SVolume* volume = scene ? scene->FindVolume(at) : nullptr) {
            // The volume stores degrees, so 90 becomes 1.571 radians, and -90 is brought into the
            // turn as 4.712.
            const float pitch = Reduce(volume->m_fSettingF2 * DEG_TO_RAD);
            const float yaw = Reduce(volume->m_fSettingF3 * DEG_TO_RAD);
            // If the model stays the same, the angles are written straight into the controller,
            // after stopping every motion that would change them again. If it changes, they are
            // left as a snapshot, which has to be set before the switch below.
            if (a.nModel == vc->GetCameraControlModel()) {
                vc->ClearInterpolations();
                vc->GetDirectMove().m_bActive = vc->GetDirectMove().m_bPaused = 0;
                vc->GetDirectTurn().m_bActive = vc->GetDirectTurn().m_bPaused = 0;
                vc->m_fYaw = yaw;
                vc->m_fPitch = pitch;
                vc->Invalidate();
            } else {
                vc->SetSnapshotAngles(yaw, pitch, 0.0f);
            }
        }
    }
    float blend = float(a.nBlendMs) * 0.001f;
    // Without placement, a blend of zero is replaced by one millisecond, so the switch still
    // passes through a very short blend. With placement, zero stays zero.
    if (!a.nPlacement && a.nBlendMs == 0) blend = 0.001f;
    vc->SetCameraControlModel(a.nModel, a.nOption, blend, a.nOption2);
    // Brings the camera to its placed position now rather than at the next frame, with no time
    // passing.
    if (a.nPlacement) vc->Update(0.0f);
}

// Turns by whole degrees the shorter way round, at a speed in degrees per second. Yaw turns
// already under way are dropped first, even when the new one comes to nothing.
void DoYawCamera(SGraphic* g, const SIntFloat& a)
{
    SViewController* vc = g->GetViewController();
    if (!vc) return;
    float angle = Reduce(float(a.i) * DEG_TO_RAD);
    // Brings the angle from one full turn into the range from -π to π: 270 degrees reduce to 4.712
    // and end as -1.571, a quarter turn the other way.
    if (angle > SMath::PI) angle -= SMath::TWO_PI;
    vc->ClearYawInterpolations();
    const float speed = a.f * DEG_TO_RAD;
    // The duration follows the size of the turn, so a turn the other way turns too; a turn without
    // speed or size ends at once.
    const float t = speed != 0.0f ? std::fabs(angle / speed) : 0.0f;
    // The turn starts from rest, so its pace comes from the acceleration, which takes the sign of
    // the angle. For 90 degrees at 45 per second, t is 2 and the acceleration 4 * 0.785 / 2 =
    // 1.571; for -90 it is -1.571.
    const float acceleration = t > 0.0f ? 4.0f * std::fabs(speed) / t * (angle < 0.0f ? -1.0f : 1.0f) : 0.0f;
    if (angle != 0.0f) vc->AddYawInterpolation(0.0f, acceleration, t, angle);
}

void DoPitchCamera(SGraphic* g, const SIntFloat& a)
{
    SViewController* vc = g->GetViewController();
    if (!vc) return;
    const float x = a.f * SMath::PI;
    const float b = float(a.i) * 0.08f * DEG_TO_RAD;
    if (b == 0.0f) return;
    if (x == 0.0f) {
        vc->AddPitchInterpolation(0.0f, 0.0f, 0.0f, b);  // no speed: the change ends at once
        return;
    }
    // Slowing evenly from x to zero covers x * t / 2, so t = 2b / x makes that exactly b. A value
    // of 100 is 0.1396 radians; with factor 0.5, x is 1.571, t is 0.178 seconds and the
    // acceleration -8.84.
    const float t = 2.0f * b / x;
    // Value and factor of opposite sign give a negative time. The change is then made at once,
    // with the sign of the value. The negated test also catches a time that is not a number.
    if (!(t > 0.0f)) {
        vc->AddPitchInterpolation(0.0f, 0.0f, 0.0f, b);
        return;
    }
    vc->AddPitchInterpolation(x, -x / t, t, b);
}

// Unpacks the record into the form the controller expects for each kind. A kind that is none of
// the three does nothing.
void DoSetCameraFocus(SGraphic* g, const SFocusArgs& a)
{
    SViewController* vc = g->GetViewController();
    if (!vc) return;
    if (a.nKind == SViewController::FOCUS_NONE) {
        vc->SetCameraFocus(SViewController::FOCUS_NONE, nullptr, 0);
    } else if (a.nKind == SViewController::FOCUS_NODE) {
        SViewController::SFocusNodeTarget t;
        t.nodeID = a.Node.nNodeID;
        t.wholeNode = a.Node.nFlag;
        // The bone name came over as raw bytes from the caller's struct, so its terminator is not
        // assured. The copy gets one by force; the record itself is const.
        char bone[sizeof(a.Node.szBone)];
        memcpy(bone, a.Node.szBone, sizeof(bone));
        bone[sizeof(bone) - 1] = 0;
        t.bone = bone;
        vc->SetCameraFocus(SViewController::FOCUS_NODE, &t, a.nTimeMs);
    } else if (a.nKind == SViewController::FOCUS_POINT) {
        // The point is only cast to float, so the controller receives it in logic units, not
        // engine ones.
        const SVector3 p = ToVector(a.Point);
        vc->SetCameraFocus(SViewController::FOCUS_POINT, &p, a.nTimeMs);
    }
}

void DoSeekCameraFocus(SGraphic* g, const SIntArg& a)
{
    if (SViewController* vc = g->GetViewController()) vc->SeekCameraFocusInterpolation(float(a.v) * 0.001f);
}

// Stops both sources of motion: the controller's interpolations and, if the map is loaded, the
// track of its slot.
void DoStopCameraInterpolation(SGraphic* g, const SIntArg&)
{
    if (SViewController* vc = g->GetViewController()) vc->StopCameraInterpolation();
    SMapSlot& slot = g->GetCurrentMapSlot();
    if (g->IsCurrentMapLoaded() && SGraphic::GetSlotTrack(slot)) SGraphic::GetSlotTrack(slot)->Stop();
}

void DoSetCurrentViewDistance(SGraphic* g, const SFloatInt& a)
{
    if (SViewController* vc = g->GetViewController()) vc->SetCurrentViewDistance(a.f, a.i);
}

// Puts the view on a curve of the current map between two named key points. Each failure is logged
// by itself, so an empty name, an unloaded map and an unknown curve can be told apart.
void DoSetCameraFollowCurve(SGraphic* g, const SFollowCurveArgs& a)
{
    SViewController* vc = g->GetViewController();
    if (!vc) return;
    if (!a.szTrack[0]) {
        SGraphicLogLine() << "CurveName Is NULL ";
        return;
    }
    if (!g->IsCurrentMapLoaded()) {
        SGraphicLogLine() << "When SetCameraCurv " << a.szTrack << "Map Is Not Loaded! ";
        return;
    }
    SCameraAction* track = g->FindMapCameraAction(CurrentMapName(g), a.szTrack);
    if (!track) {
        SGraphicLogLine() << "Warning: Curv " << a.szTrack << " is not found!";
        return;
    }
    // Key names are turned into indices here, after the track has been found, because only the
    // track knows its key points.
    vc->SetCameraFollowCurve(track, track->FindKeyPoint(a.szStart), track->FindKeyPoint(a.szEnd), a.fOption,
                             a.fOption, 0.0f);
}

void DoSetCurCameraFollowCurveLeftTime(SGraphic* g, const SFloatArg& a)
{
    if (SViewController* vc = g->GetViewController()) vc->SetCurCameraFollowCurveLeftTime(a.v);
}

struct SFourInt {
    int32_t a, b, c, d;
};

// The four limits arrive in logic angle units and leave in radians: 8192 becomes 0.785, about 45
// degrees. They are not reduced to one turn, so a negative limit stays negative.
void DoSetCameraCurveModelMaxOffsetAngle(SGraphic* g, const SFourInt& a)
{
    const float k = SMath::TWO_PI / LOGIC_TURN;
    if (SViewController* vc = g->GetViewController())
        vc->SetOffsetLimits(float(a.a) * k, float(a.b) * k, float(a.c) * k, float(a.d) * k);
}

// Plays a curve from the map named in the description. Unlike DoPlayCameraAction, it does not fall
// back to the current map when that name is empty.
void DoPlayFreeControlCurve(SGraphic* g, const SFreeControlCurveDesc& d)
{
    SViewController* vc = g->GetViewController();
    if (!vc || !g->IsCurrentMapLoaded()) return;
    char track[sizeof(d.szTrack)], map[sizeof(d.szMap)], startKey[sizeof(d.szStartKey)], endKey[sizeof(d.szEndKey)];
    // The description crosses as a raw copy of the caller's struct, so its text fields may lack a
    // terminator. CopyText reads at most one byte less than the field and always ends the copy.
    CopyText(track, d.szTrack);
    CopyText(map, d.szMap);
    CopyText(startKey, d.szStartKey);
    CopyText(endKey, d.szEndKey);
    SCameraAction* t = g->FindMapCameraAction(map, track);
    if (!t) {
        SGraphicLogLine() << "Play Curve Failed! ";
        SGraphicLogLine() << "ActionName: " << track;
        SGraphicLogLine() << "CurveMapName: " << map;
        return;
    }
    SVector3 position;
    SQuaternion rotation;
    if (d.nRelative) StartTransform(t, d.Place, &position, &rotation);
    float duration = float(d.nDurationMs) * 0.001f;
    if (d.nDurationMs <= 0) {
        t->Prepare();
        duration = t->GetTotalDuration();
    }
    // A negative index means the key was not found; a missing start key falls back to key 0 in the
    // call below.
    const int32_t startIndex = t->FindKeyPoint(startKey);
    const int32_t endIndex = t->FindKeyPoint(endKey);
    t->Prepare();
    SCameraKeyPoint* end = endIndex >= 0 ? t->GetKeyPoint(endIndex) : nullptr;
    const float startTime = end ? duration * end->m_fEndFraction : 0.0f;
    const SVector3 anchor = g->LogicToEnginePosOrZero(d.Place[2]);
    vc->PlayCameraAction(t, d.nRelative, position, rotation, duration, float(d.nDurationMs) * 0.001f, d.nLoop,
                         startIndex >= 0 ? startIndex : 0, d.fScale, startTime, 1, anchor);
}

void DoStopCurrentCurve(SGraphic* g, const SIntArg&)
{
    if (SViewController* vc = g->GetViewController()) vc->StopCameraAction();
}

// Changes a curve that is already playing, so without a controller or a current curve there is
// nothing to do. The start transform is worked out only when the flag turns relative mode on.
void DoSetCurCurveRelative(SGraphic* g, const SRelativeArgs& a)
{
    SViewController* vc = g->GetViewController();
    SCameraAction* track = vc ? vc->GetCurrentCurveAction() : nullptr;
    if (!track) return;
    SVector3 position;
    SQuaternion rotation;
    if (a.nFlag) StartTransform(track, a.Place, &position, &rotation);
    vc->SetCurCurveRelative(a.nFlag, position, rotation, a.nOption, float(a.nTimeMs) * 0.001f);
}

void DoCacheFreeControlCurve(SGraphic* g, const SIntArg&)
{
    if (SViewController* vc = g->GetViewController()) vc->CacheFreeControlCurve();
}

void DoChangeFreeModeCurveScale(SGraphic* g, const SFloatInt& a)
{
    if (SViewController* vc = g->GetViewController()) vc->ChangeFreeModeCurveScale(a.f, float(a.i) * 0.001f);
}

void DoRestoreFreeControlCurve(SGraphic* g, const SIntArg& a)
{
    if (SViewController* vc = g->GetViewController()) vc->RestoreFreeControlCurve(float(a.v) * 0.001f);
}

void DoClearFreeControlOffsetAngle(SGraphic* g, const SFloatArg& a)
{
    // The caller's speed is in degrees per second and the controller is given radians: 90 becomes
    // 1.571.
    if (SViewController* vc = g->GetViewController()) vc->ClearFreeControlOffsetAngle(a.v * DEG_TO_RAD);
}

// Dispatch takes a free function, so this one forwards to the member function, which needs the
// facade's private state.
void DoSetViewFocusWorker(SGraphic* g, const SIntArg& a) { g->DoSetViewFocus(a.v); }

}  // namespace

// Runs on the thread that owns the scene; SetViewFocus is the queued way in. An id that finds no
// node, such as -1, clears the focus in both facade and controller.
void SGraphic::DoSetViewFocus(int32_t nodeID)
{
    if (!m_pViewController) return;
    SSceneNode* node = FindSceneNode(nodeID);
    if (node) {
        m_pViewController->SetViewFocus(node);
        m_pFocusNode = node;
        SGetCharacterFacade()->ClearMapSwitchFlag(node);
        // The focus is set now but must be repeated after loading; UpdateView sees this mark once
        // the map is loaded and calls here again.
        if (!IsCurrentMapLoaded()) m_nRefocusPending = 1;
        return;
    }
    m_pFocusNode = nullptr;
    m_pViewController->SetViewFocus(nullptr);
    m_pViewController->SetDirty(0);
}

// ---- Operations ----------------------------------------------------------------------------------

void SGraphic::SetViewFocus(int32_t nodeID) { Dispatch<SIntArg, DoSetViewFocusWorker>(this, {nodeID}, "SetViewFocus"); }

void SGraphic::ChangeViewRotationByAngle(int32_t pitch, int32_t yaw, int32_t timeMs)
{
    Dispatch<SThreeInt, DoChangeViewRotation>(this, {pitch, yaw, timeMs}, "ChangeViewRotationByAngle");
}

void SGraphic::SetViewDistance(int32_t step) { Dispatch<SIntArg, DoSetViewDistance>(this, {step}, "SetViewDistance"); }

void SGraphic::ChangeViewDistance(float target, int32_t)
{
    Dispatch<SFloatArg, DoChangeViewDistance>(this, {target}, "ChangeViewDistance");
}

void SGraphic::SetViewDistanceModel(int32_t model)
{
    Dispatch<SIntArg, DoSetViewDistanceModel>(this, {model}, "SetViewDistanceModel");
}

// In single-threaded mode the result tells whether the track really started. Otherwise 1 only
// means that the request was queued, and the worker may still find no map or track.
int32_t SGraphic::PlayCameraAction(const char* track, int32_t durationMs, int32_t relative,
                                   const SLogicVectorBase place[4], int32_t, int32_t blendMs, const char* mapName)
{
    if (!track || !track[0]) return 0;
    SPlayTrackArgs a;
    // Null placement leaves these zeros in place. The padding is cleared as well, so equal
    // requests give equal bytes.
    memset(&a, 0, sizeof(a));
    CopyText(a.szTrack, track);
    // A null map name becomes an empty field, which the worker reads as the current map.
    CopyText(a.szMap, mapName);
    a.nDurationMs = durationMs;
    a.nRelative = relative;
    a.nBlendMs = blendMs;
    if (place) memcpy(a.Place, place, sizeof(a.Place));
    // Calls the worker directly instead of through Dispatch, which would lose its return value.
    if (!IsMultiThread()) return DoPlayCameraAction(this, a);
    Dispatch<SPlayTrackArgs, DoPlayCameraActionQueued>(this, a, "PlayCameraAction");
    return 1;
}

// The track name may be null when unbinding, since the worker does not look at it while nBind is
// zero.
void SGraphic::MoveSceneNodeByCameraAction(const char* track, int32_t nodeID, int32_t durationMs, int32_t bind,
                                           int32_t)
{
    SNodeTrackArgs a;
    memset(&a, 0, sizeof(a));
    CopyText(a.szTrack, track);
    a.nNodeID = nodeID;
    a.nDurationMs = durationMs;
    a.nBind = bind;
    Dispatch<SNodeTrackArgs, DoMoveSceneNodeByCameraAction>(this, a, "MoveSceneNodeByCameraAction");
}

void SGraphic::StopCameraAction() { Dispatch<SIntArg, DoStopCameraAction>(this, {0}, "StopCameraAction"); }

void SGraphic::ShakeCamera(const SShakeCameraDesc& shake)
{
    Dispatch<SShakeCameraDesc, DoShakeCamera>(this, shake, "ShakeCamera");
}

void SGraphic::ShakeNode(int32_t nodeID, const SShakeNodeDesc& shake)
{
    Dispatch<SShakeNodeArgs, DoShakeNode>(this, {nodeID, shake}, "ShakeNode");
}

void SGraphic::StopShakeCamera() { Dispatch<SIntArg, DoStopShakeCamera>(this, {0}, "StopShakeCamera"); }

void SGraphic::SetCameraPosition(const SLogicVectorBase& pos, const char*)
{
    Dispatch<SPosArgs, DoSetCameraPosition>(this, {pos, 0}, "SetCameraPosition");
}

void SGraphic::SetCameraRotation(const SLogicAngles& angles, const char*)
{
    Dispatch<SPosArgs, DoSetCameraRotation>(this, {angles, 0}, "SetCameraRotation");
}

void SGraphic::MoveCameraTo(const SLogicVectorBase& pos, int32_t timeMs)
{
    Dispatch<SPosArgs, DoMoveCameraTo>(this, {pos, timeMs}, "MoveCameraTo");
}

void SGraphic::RotCameraTo(const SLogicAngles& angles, int32_t timeMs)
{
    Dispatch<SPosArgs, DoRotCameraTo>(this, {angles, timeMs}, "RotCameraTo");
}

void SGraphic::PauseCamera() { Dispatch<SIntArg, DoPauseCamera>(this, {1}, "PauseCamera"); }

void SGraphic::GoOnMoveCamera() { Dispatch<SIntArg, DoPauseCamera>(this, {0}, "GoOnMoveCamera"); }

void SGraphic::SeekCamera(int32_t timeMs) { Dispatch<SIntArg, DoSeekCamera>(this, {timeMs}, "SeekCamera"); }

void SGraphic::SetCameraControlModel(int32_t model, int32_t blendMs, int32_t option, int32_t placement,
                                     int32_t option2)
{
    Dispatch<SModelArgs, DoSetCameraControlModel>(this, {model, blendMs, option, placement, option2},
                                                  "SetCameraControlModel");
}

void SGraphic::YawCamera(int32_t degrees, float speed)
{
    Dispatch<SIntFloat, DoYawCamera>(this, {degrees, speed}, "YawCamera");
}

void SGraphic::PitchCamera(int32_t value, float factor)
{
    Dispatch<SIntFloat, DoPitchCamera>(this, {value, factor}, "PitchCamera");
}

// The type behind target depends on kind: a SCameraFocusNode for a node, a SLogicVectorBase for a
// point, and nothing for none. It is copied before the call returns, so the caller may free it at
// once. A null target for the first two, or an unknown kind, sends nothing.
void SGraphic::SetCameraFocus(int32_t kind, const void* target, int32_t timeMs)
{
    SFocusArgs a;
    memset(&a, 0, sizeof(a));
    a.nKind = kind;
    a.nTimeMs = timeMs;
    if (kind == SViewController::FOCUS_NODE) {
        if (!target) return;
        memcpy(&a.Node, target, sizeof(a.Node));
    } else if (kind == SViewController::FOCUS_POINT) {
        if (!target) return;
        memcpy(&a.Point, target, sizeof(a.Point));
    } else if (kind != SViewController::FOCUS_NONE) {
        return;
    }
    Dispatch<SFocusArgs, DoSetCameraFocus>(this, a, "SetCameraFocus");
}

void SGraphic::SeekCameraFocusInterpolation(int32_t timeMs)
{
    Dispatch<SIntArg, DoSeekCameraFocus>(this, {timeMs}, "SeekCameraFocusInterpolation");
}

void SGraphic::StopCameraInterpolation()
{
    Dispatch<SIntArg, DoStopCameraInterpolation>(this, {0}, "StopCameraInterpolation");
}

// Read directly rather than queued, so a distance request still waiting in the queue is not
// reflected yet. Before the controller exists, the answer is 300.
float SGraphic::GetViewDistance() { return m_pViewController ? m_pViewController->GetDesiredViewDistance() : 300.0f; }

void SGraphic::SetCurrentViewDistance(float distance, int32_t reset)
{
    Dispatch<SFloatInt, DoSetCurrentViewDistance>(this, {distance, reset}, "SetCurrentViewDistance");
}

void SGraphic::SetCameraFollowCurve(const char* track, const char* startKey, const char* endKey, float option)
{
    SFollowCurveArgs a;
    memset(&a, 0, sizeof(a));
    CopyText(a.szTrack, track);
    CopyText(a.szStart, startKey);
    CopyText(a.szEnd, endKey);
    a.fOption = option;
    Dispatch<SFollowCurveArgs, DoSetCameraFollowCurve>(this, a, "SetCameraFollowCurve");
}

void SGraphic::SetCurCameraFollowCurveLeftTime(float timeLeft)
{
    Dispatch<SFloatArg, DoSetCurCameraFollowCurveLeftTime>(this, {timeLeft}, "SetCurCameraFollowCurveLeftTime");
}

void SGraphic::SetCameraCurveModelMaxOffsetAngle(int32_t a, int32_t b, int32_t c, int32_t d)
{
    Dispatch<SFourInt, DoSetCameraCurveModelMaxOffsetAngle>(this, {a, b, c, d}, "SetCameraCurveModelMaxOffsetAngle");
}

// The description is sent whole, unchecked; its text fields are terminated in the worker.
void SGraphic::PlayFreeControlCurve(const SFreeControlCurveDesc& desc)
{
    Dispatch<SFreeControlCurveDesc, DoPlayFreeControlCurve>(this, desc, "PlayFreeControlCurve");
}

void SGraphic::StopCurrentCurve() { Dispatch<SIntArg, DoStopCurrentCurve>(this, {0}, "StopCurrentCurve"); }

// A null place sends four zero vectors, which the worker reads only if flag is set.
void SGraphic::SetCurCurveRelative(int32_t flag, int32_t option, int32_t timeMs, const SLogicVectorBase place[4])
{
    SRelativeArgs a;
    memset(&a, 0, sizeof(a));
    a.nFlag = flag;
    a.nOption = option;
    a.nTimeMs = timeMs;
    if (place) memcpy(a.Place, place, sizeof(a.Place));
    Dispatch<SRelativeArgs, DoSetCurCurveRelative>(this, a, "SetCurCurveRelative");
}

void SGraphic::CacheFreeCotorlCurve()
{
    Dispatch<SIntArg, DoCacheFreeControlCurve>(this, {0}, "CacheFreeCotorlCurve");
}

void SGraphic::ChangeFreeModeCurveScale(float scale, int32_t timeMs)
{
    Dispatch<SFloatInt, DoChangeFreeModeCurveScale>(this, {scale, timeMs}, "ChangeFreeModeCurveScale");
}

void SGraphic::RestoreFreeControlCurve(int32_t timeMs)
{
    Dispatch<SIntArg, DoRestoreFreeControlCurve>(this, {timeMs}, "RestoreFreeControlCurve");
}

void SGraphic::ClearFreeControlOffsetAngle(float degreesPerSecond)
{
    Dispatch<SFloatArg, DoClearFreeControlOffsetAngle>(this, {degreesPerSecond}, "ClearFreeControlOffsetAngle");
}

// ---- Camera queries (at once) --------------------------------------------------------------------

void SGraphic::GetCameraAngles(int32_t kind, SLogicAngles* angles)
{
    ZNV_ASSERT(angles != nullptr, "a camera query writes into the caller's angles", "kind %d", static_cast<int>(kind));
    // Held until the return, so the three axes read below belong to the same camera state as far
    // as writers take this mutex too.
    std::lock_guard<std::mutex> lock(m_CameraMutex);
    SCamera* camera = GetMainCamera();
    // The caller's angles keep their old content in this case, so they should be initialized
    // beforehand.
    if (!camera) return;
    const SVector3 d = camera->GetDirection(0), r = camera->GetRight(0), u = camera->GetUp(0);
    SVector3 v;
    // The kind picks a direction relative to the view: back, left, right, up, down, then the four
    // diagonals. Kind 10 asks the camera for its direction with argument 1 instead of 0, and other
    // values give plain forward.
    switch (kind) {
    case 1: v = -d; break;
    case 2: v = -r; break;
    case 3: v = r; break;
    case 4: v = u; break;
    case 5: v = -u; break;
    case 6: v = d - r; break;
    case 7: v = d + r; break;
    case 8: v = -d - r; break;
    case 9: v = r - d; break;
    case 10: v = camera->GetDirection(1); break;
    default: v = d; break;
    }
    // Diagonals are sums of two unit vectors, about 1.41 long, hence the scaling. With forward (0,
    // 0, 1) and right (1, 0, 0), kind 7 gives a yaw of 0.785; less a quarter turn and reduced that
    // is 5.498, or 57343 in logic units.
    v.Normalize();
    *angles = ToLogicAngles(std::atan2(v.x, v.z), -std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z)), 0.0f);
}

// Gives the full orientation, roll included, where GetCameraAngles always reports a roll of zero.
// Without a camera the output is not written.
void SGraphic::GetCameraRotation(SLogicAngles* angles)
{
    ZNV_ASSERT(angles != nullptr, "a camera query writes into the caller's angles");
    std::lock_guard<std::mutex> lock(m_CameraMutex);
    SCamera* camera = GetMainCamera();
    if (!camera) return;
    SQuaternion q = camera->GetOrientation(0);
    // Normalized on the local copy, since the conversion to angles expects a unit quaternion; the
    // camera's own orientation is not changed.
    q.Normalize();
    float yaw, pitch, roll;
    q.ToRotationYawPitchRoll(yaw, pitch, roll);
    *angles = ToLogicAngles(yaw, pitch, roll);
}

// Unlike the two angle queries, this one writes its output even without a camera, from the default
// vector. Fractions are cut toward zero, so 12.9 becomes 12 and -0.9 becomes 0.
void SGraphic::GetCameraLogicPos(SLogicVectorBase* pos)
{
    ZNV_ASSERT(pos != nullptr, "a camera query writes into the caller's position");
    std::lock_guard<std::mutex> lock(m_CameraMutex);
    SCamera* camera = GetMainCamera();
    const SVector3 l = camera ? EngineToLogicPosOrZero(camera->GetPosition(0)) : SVector3();
    *pos = SLogicVectorBase{int32_t(l.x), int32_t(l.y), int32_t(l.z)};
}
