// SGraphic: the four map slots (open, switch, close), navigation, picking and the node queries.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "base/crc32.h"
#include "base/assert.h"
#include "engine/core/camera_action.h"
#include "engine/core/frustum.h"
#include "engine/core/graphic_log.h"
#include "engine/core/navigation.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/resource_cache.h"
#include "engine/core/scene_node.h"
#include "engine/core/view_controller.h"
#include "engine/core/volume.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/graphic_hooks.h"
#include "engine/graphic/graphic_units.h"
#include "engine/graphic/graphic_ops.h"

using namespace SGraphicOps;

namespace {

// The pick flag a terrain answers to (and nothing else the line check should meet).
constexpr uint32_t TERRAIN_PICK_FLAG = SOctreeSceneManager::WORLD_LINE_PICK;
// The pick flag a map's placed meshes answer to.
constexpr uint32_t MESH_PICK_FLAG = 2;

using SGraphicUnits::DEG_TO_RAD;
using SGraphicUnits::Reduce;

// The cap counts accepted candidates in the caller's order and applies before PickScene sorts
// them, so with more than 256 boxes hit, the caller's order decides which ones compete.
constexpr int32_t PICK_CANDIDATES = 256;
// The pick ray starts this far along its direction, so anything nearer to the viewport is passed
// over, and PickScene measures all its distances from the moved origin.
constexpr float PICK_START_OFFSET = 10.0f;
// Added to the reference point's engine height (y) before its depth along the pick ray is taken.
constexpr float PICK_REFERENCE_LIFT = 80.0f;
// Used when a map switch completes with no focus node: the camera goes this far above the position
// of the volume that was found.
constexpr float CAMERA_VOLUME_LIFT = 550.0f;

// The name is held by value, so an operation that runs later does not depend on the caller's
// string.
struct SMapArgs {
    char szName[64];
};
struct SMapTrackArgs {
    char szMap[64];
    char szTrack[64];
};

// The name "city" gives "Map/city.Nav". DoOpenMap and LoadNavigation both build their key here, so
// they ask SNavigation for the same object.
std::string NavigationPath(const char* mapName) { return std::string("Map/") + mapName + ".Nav"; }

// The comparison is exact and case-sensitive. Slots without a map are skipped, so a closed slot
// does not match, and -1 means that no open map has this name.
int32_t FindSlot(SGraphic* g, const char* name)
{
    for (int32_t i = 0; i < SGraphic::MAP_SLOTS; ++i) {
        SGraphicObject* map = g->GetMapSlot(i).pMap;
        if (map && strcmp(map->GetName(), name) == 0) return i;
    }
    return -1;
}

// Refuses a name that is already open, takes the lowest free slot, fills it and then asks for the
// load. A true result means the load was requested, not that the map is ready;
// ApplyPendingMapSwitch checks IsLoaded for that.
bool DoOpenMap(SGraphic* g, const SMapArgs& a)
{
    if (FindSlot(g, a.szName) >= 0) {
        SGraphicLogLine() << "Error: The Map Has Load. Name : " << a.szName;
        return false;
    }
    int32_t index = -1;
    // The index < 0 condition ends the loop at the first free slot, so with slots 0 and 2 taken
    // the map goes into slot 1.
    for (int32_t i = 0; i < SGraphic::MAP_SLOTS && index < 0; ++i)
        if (!g->GetMapSlot(i).pMap) index = i;
    if (index < 0) {
        SGraphicLogLine() << "Error: Load Map Out Number Max : " << a.szName;
        return false;
    }
    SObject* made = SCRuntime::CreateObjectByName("SMap");
    // The object comes from a lookup by class name, so its type is proved before the cast below.
    // An object of another class is released here because nothing else holds it yet.
    if (!made || !made->IsKindOf(&ZNV_RUNTIME_CLASS(SMap))) {
        if (made) made->Release();
        return false;
    }
    SMapSlot& slot = g->GetMapSlot(index);
    SGraphicObject* map = static_cast<SGraphicObject*>(made);
    map->SetName(a.szName);
    // From here the slot owns the creation reference of the map, and DoCloseMap gives it back.
    slot.pMap = map;
    slot.nState = 0;
    const std::string path = NavigationPath(a.szName);
    SNavigation* nav = SNavigation::GetOrCreate(path.c_str());
    if (nav) {
        nav->Load(path.c_str());
        // The map resource marks its navigation ready when it has placed its collision objects.
        nav->SetReady(false);
    }
    // The old reference is dropped only after the new navigation has been obtained. The slot ends
    // up with null if there was none to get, so readers must test it.
    if (slot.pNavigation) slot.pNavigation->Release();
    slot.pNavigation = nav;
    // A scene already in the slot is kept. The nothrow allocation can leave the pointer null,
    // which is why users of pScene check it first.
    if (!slot.pScene) {
        const SGraphicParts& parts = g->GetParts();
        slot.pScene = new (std::nothrow) SOctreeSceneManager(SSceneParts{parts.pfnCreateCorona, parts.pSceneShadow, parts.pSky, &g->GetSceneBatches()});
    }
    // The load is requested last, when the name, the navigation and the scene are already in place
    // in the slot.
    map->RequestAsyncLoad();
    return true;
}

// Drops the result to fit the void handler that Dispatch takes. A failure on this route shows up
// in the log at most, not at the caller of OpenMap.
void DoOpenMapQueued(SGraphic* g, const SMapArgs& a) { DoOpenMap(g, a); }

// The switch has two halves. This one takes the nodes out of the old scene and records the target
// slot; ApplyPendingMapSwitch puts them into the new scene once its map has loaded.
void DoSwitchMap(SGraphic* g, const SMapArgs& a)
{
    SGraphicLogLine() << "Switch " << a.szName;
    SMapSlot& current = g->GetCurrentMapSlot();
    if (current.pMap && current.pScene) g->DetachNodesFromMap();
    const SShadowProjectorHooks* shadow = SGetShadowProjectorHooks();
    if (shadow && shadow->pfnResetForMapSwitch) shadow->pfnResetForMapSwitch();
    if (SSceneNode* focus = g->GetFocusNode()) SGetCharacterFacade()->ClearMapSwitchFlag(focus);
    const int32_t index = FindSlot(g, a.szName);
    if (index < 0) return;
    // The current slot changes at once, even while its map is still loading. The pending index
    // remains set until the nodes have been attached.
    g->SetCurrentSlot(index);
    g->SetPendingSwitch(index);
    // A zero time step runs the controller's update without moving time forward.
    if (SViewController* vc = g->GetViewController()) vc->Update(0.0f);
}

// Lets a pending load finish, for at most 100000 rounds of the loader, then empties the slot under
// the facade mutex, resets the view and finally purges the caches.
void DoCloseMap(SGraphic* g, const SMapArgs& a)
{
    const int32_t index = FindSlot(g, a.szName);
    if (index < 0) return;
    SMapSlot& slot = g->GetMapSlot(index);
    // A load still in flight finishes before the map goes.
    if (SFileAsynLoader* loader = g->GetLoader())
        for (int guard = 0; slot.pMap->IsLoadPending() && guard < 100000; ++guard) loader->ProcessCompleted();
    if (SSceneNode* focus = g->GetFocusNode()) SGetCharacterFacade()->ClearMapSwitchFlag(focus);
    {
        // The releases and the clearing of the pointers share one lock, so code that holds this
        // mutex does not find a released pointer still in the slot.
        SLockGuard lock(g->GetFacadeMutex());
        if (slot.pNavigation) slot.pNavigation->Release();
        slot.pNavigation = nullptr;
        slot.pMap->Release();
        slot.pMap = nullptr;
        if (slot.pRunningTrack) slot.pRunningTrack->Release();
        slot.pRunningTrack = nullptr;
        // The slot owns the scene outright, so it is deleted, while the map, navigation and track
        // are counted references that are released.
        if (slot.pScene) slot.pScene->Clear();
        delete slot.pScene;
        slot.pScene = nullptr;
    }
    if (SViewController* vc = g->GetViewController()) {
        vc->SetViewFocus(nullptr);
        vc->m_FocusPoint = SVector3();
        vc->m_fYaw = vc->m_fPitch = 0.0f;
        vc->Invalidate();
    }
    slot.nState = -1;
    // Purging comes after the releases above, because until then the map's own objects could still
    // be holding cached resources.
    if (SResourceCache* cache = g->GetResourceCache()) cache->PurgeAll();
    if (IAdapter* adapter = g->GetAdapter()) adapter->ResetCardMem();
}

void DoLoadMapCurve(SGraphic* g, const SMapTrackArgs& a)
{
    // The map resource's track hooks load and unload nothing.
    (void)g;
    (void)a;
}

}  // namespace

// ---- Maps ----------------------------------------------------------------------------------------

bool SGraphic::OpenMap(const char* mapName)
{
    if (!mapName || !mapName[0]) return false;
    SMapArgs a;
    CopyText(a.szName, mapName);
    // Without multithreading the caller gets the real outcome. Otherwise true says only that the
    // request was handed to Dispatch, and a duplicate name or a lack of free slots is reported in
    // the log.
    if (!m_nMultiThread) return DoOpenMap(this, a);
    Dispatch<SMapArgs, DoOpenMapQueued>(this, a, "OpenMap", 1);
    return true;
}

void SGraphic::SwitchMap(const char* mapName)
{
    if (!mapName) {
        SGraphicLogLine() << "Warning: Switch Map Failed!";
        return;
    }
    SMapArgs a;
    CopyText(a.szName, mapName);
    Dispatch<SMapArgs, DoSwitchMap>(this, a, "SwitchMap", 1);
}

void SGraphic::CloseMap(const char* mapName)
{
    if (!mapName || !mapName[0]) return;
    SMapArgs a;
    CopyText(a.szName, mapName);
    Dispatch<SMapArgs, DoCloseMap>(this, a, "CloseMap");
}

void SGraphic::LoadMapCurve(const char* mapName, const char* track)
{
    if (!mapName || !track) return;
    SMapTrackArgs a;
    CopyText(a.szMap, mapName);
    CopyText(a.szTrack, track);
    Dispatch<SMapTrackArgs, DoLoadMapCurve>(this, a, "LoadMapCurve");
}

void SGraphic::UnLoadMapCurve(const char* mapName, const char* track)
{
    if (!mapName || !track) return;
    SMapTrackArgs a;
    CopyText(a.szMap, mapName);
    CopyText(a.szTrack, track);
    Dispatch<SMapTrackArgs, DoLoadMapCurve>(this, a, "UnLoadMapCurve");
}

// Takes every registered node out of its scene but keeps ordinary nodes registered, so that
// AttachNodesToMap can add them to the next map. Looping effects are dropped for good.
void SGraphic::DetachNodesFromMap()
{
    for (auto it = m_Nodes.begin(); it != m_Nodes.end();) {
        SSceneNode* node = it->second;
        const int32_t id = it->first;
        // The iterator moves on before the body runs, because UnregisterSceneNode erases this
        // entry and would invalidate it.
        ++it;
        if (SOctreeSceneManager* scene = node->GetScene()) scene->RemoveSceneNode(node);
        // A looping effect belongs to the map it was played on; nothing would ever end it on the next one.
        if (SGraphicUnits::IsEffect(node) && SGetEffectFacade()->HasLoopWord(node)) {
            // The focus is dropped while the pointer is still valid. Unregistering does not
            // release the node, so the Release that follows gives back the registry's reference.
            DropFocusOf(node);
            UnregisterSceneNode(id);
            node->Release();
        }
    }
}

void SGraphic::AttachNodesToMap(SMapSlot& slot)
{
    if (!slot.pScene) return;
    for (auto& entry : m_Nodes) {
        // The position is refreshed before the scene receives the node, so the scene is not handed
        // a position left over from the previous map.
        entry.second->RefreshPosition();
        slot.pScene->AddSceneNode(entry.second);
    }
}

// Meant to be called repeatedly: while the target map is not loaded it returns with the pending
// index intact, and the next call tries again.
void SGraphic::ApplyPendingMapSwitch()
{
    if (m_nPendingSwitch < 0 || m_nPendingSwitch >= MAP_SLOTS) return;
    // Both throttles are set again on each call while a switch is pending, including the calls
    // that find the map still loading.
    m_nLoaderThrottle = -25;
    m_nTerrainThrottle = -3;
    SMapSlot& slot = m_MapSlots[m_nPendingSwitch];
    if (!slot.pMap || !slot.pMap->IsLoaded()) return;
    AttachNodesToMap(slot);
    // Cleared before the camera work, so the early returns below cannot cause the nodes to be
    // attached a second time.
    m_nPendingSwitch = -1;
    SViewController* vc = m_pViewController;
    if (!vc || !slot.pScene) return;
    SVector3 at;
    // Without a focus node the volume is looked up at the default-constructed position.
    if (m_pFocusNode) at = LogicToEnginePos(m_pFocusNode->GetLogicPosition());
    SVolume* volume = slot.pScene->FindVolume(at);
    if (!volume || vc->GetCameraControlModel() == SViewController::MODEL_FREE) return;
    // With a focus node, a position blend that is already running keeps control of the camera, and
    // the volume's angles are not applied.
    if (m_pFocusNode && vc->IsPositionBlending()) return;
    // Running interpolations and direct moves or turns are stopped first; otherwise they could
    // carry on and overwrite the pose set below.
    vc->ClearInterpolations();
    vc->GetDirectMove().m_bActive = vc->GetDirectMove().m_bPaused = 0;
    vc->GetDirectTurn().m_bActive = vc->GetDirectTurn().m_bPaused = 0;
    if (!m_pFocusNode) vc->SetCameraPosition(volume->GetPosition() + SVector3(0.0f, CAMERA_VOLUME_LIFT, 0.0f));
    // The volume stores its angles in degrees: a setting of 90 becomes about 1.571 radians before
    // Reduce is applied.
    vc->m_fPitch = Reduce(volume->m_fSettingF2 * DEG_TO_RAD);
    vc->m_fYaw = Reduce(volume->m_fSettingF3 * DEG_TO_RAD);
    vc->Invalidate();
}

// Rebuilds each open map's key from its class and name and compares checksums. A class name of
// SMap and a map name of city are hashed as "SMap#city". The text is cut at 299 characters, and
// the first matching slot wins.
SMapSlot* SGraphic::FindMapSlotByKey(uint32_t key)
{
    for (SMapSlot& slot : m_MapSlots) {
        if (!slot.pMap) continue;
        char text[300];
        snprintf(text, sizeof(text), "%s#%s", slot.pMap->GetClass()->m_pszClassName, slot.pMap->GetName());
        if (SToCrc32(text, int(strlen(text))) == key) return &slot;
    }
    return nullptr;
}

// ---- Navigation ----------------------------------------------------------------------------------

INavigation* SGraphic::LoadNavigation(const char* mapName)
{
    if (!mapName) return nullptr;
    const std::string path = NavigationPath(mapName);
    SNavigation* nav = SNavigation::GetOrCreate(path.c_str());
    // A count of 1 means that nobody else holds this navigation, so it still needs its file. One
    // shared with an open map is returned without being loaded again. The caller gives the
    // reference back through ReleaseNavigation.
    if (nav && nav->GetRef() == 1) nav->Load(path.c_str());
    return nav;
}

void SGraphic::ReleaseNavigation(INavigation* navigation)
{
    if (navigation) navigation->Release();
}

// ---- Picking and node queries --------------------------------------------------------------------

void SGraphic::PickScene(SPickResult* hit, const char* mapName, int32_t x, int32_t y, uint32_t mask, int32_t mode,
                         const SLogicVectorBase* reference, const SNodeHandle* candidates, int32_t count)
{
    ZNV_ASSERT(hit != nullptr, "a pick writes into the caller's result", "at (%d, %d) mode %d", static_cast<int>(x),
               static_cast<int>(y), static_cast<int>(mode));
    // Only the position is reset up front. The early returns below leave nKind and nNodeID as the
    // caller passed them.
    hit->Pos = SLogicVectorBase{0, 0, 0};
    // The engine thread moves the camera and the scene's nodes under this lock, as the other
    // camera queries know: the ray and the boxes are read while neither moves.
    std::lock_guard<std::mutex> cameraLock(m_CameraMutex);
    // The camera mutex is taken before this one. Code that needs both must keep the same order, or
    // two threads can block each other.
    SLockGuard lock(m_Mutex);
    if (!m_pMainViewport) return;
    SRay ray = SViewport::ScreenToRay(m_pMainViewport, float(x), float(y), 0);
    ray.origin = ray.origin + ray.direction * PICK_START_OFFSET;
    SMapSlot* slot = &GetCurrentMapSlot();
    if (mapName && mapName[0]) {
        // A name that is not open gives a null slot, hence a null navigation, and the pick ends at
        // the check below.
        const int32_t index = FindSlot(this, mapName);
        slot = index >= 0 ? &m_MapSlots[index] : nullptr;
    }
    SNavigation* nav = slot ? static_cast<SNavigation*>(slot->pNavigation) : nullptr;
    // Past this point slot is known to be non-null, which the later use of slot->pScene relies on.
    if (!nav || !nav->GetRoot()) return;
    const bool withReference = reference && (mode & 3) != 0;
    float referenceKey = 0.0f;
    if (withReference) {
        SVector3 r;
        SLogicVectorF l;
        l.x = float(reference->x);
        l.y = float(reference->y);
        l.z = float(reference->z);
        nav->LogicToEngineF(&r, l);
        r.y += PICK_REFERENCE_LIFT;
        // Projects the reference onto the ray to get a depth comparable with the box distances.
        // With the origin at zero and direction (0, 0, 1), a lifted point (30, 80, 500) has the
        // key 500.
        referenceKey = (r - ray.origin).Dot(ray.direction);
    }
    // The reach of the pick grows with the world scale: a scale of 5 gives 1000. It limits nodes
    // and ground alike.
    const float far = m_fWorldScale * 200.0f;
    struct SCandidate {
        SSceneNode* node;
        SVector3 point;
        float key;
    };
    std::vector<SCandidate> list;
    list.reserve(PICK_CANDIDATES);
    for (int32_t i = 0; candidates && i < count && int32_t(list.size()) < PICK_CANDIDATES; ++i) {
        SSceneNode* node = m_NodeHandles.Find(candidates[i]);
        if (!node || !node->IsVisible() || (node->GetPickFlags() & mask) == 0) continue;
        float d = 1000000.0f;
        if (!SRayHitBox(ray, node->GetPickBox(), &d) || d > far) continue;
        // In this mode only nodes strictly in front of the reference compete; one at exactly the
        // same depth is left out.
        if ((mode & 1) && withReference && !(d < referenceKey)) continue;
        list.push_back(SCandidate{node, ray.origin + ray.direction * d, d});
    }
    // The nearest node comes to the front, and the stable sort keeps the caller's order between
    // nodes at equal distance.
    std::stable_sort(list.begin(), list.end(), [](const SCandidate& a, const SCandidate& b) { return a.key < b.key; });
    SNavCheckResult ground;
    bool groundHit = nav->LineCheckEngine(ray.origin, ray.origin + ray.direction * far, -1, &ground) &&
                     ground.distance < far;
    // A character stands on the drawn terrain where it rises over the navigation's floor (near a
    // map's edge the floor under a hill can lie beyond the map): a ray that misses the floor takes
    // the terrain it meets, so that a press on the ground a person sees is not lost. So too a
    // press on a placed mesh with nothing but sky behind it (a gate stone near the map's edge):
    // the place pressed is where it stands.
    if (!groundHit && slot->pScene) {
        std::unique_ptr<SLineCheckResult> hits = slot->pScene->LineCheck(
            ray.origin, ray.origin + ray.direction * far,
            SOctreeSceneManager::LINE_NEAREST_ONLY | TERRAIN_PICK_FLAG | MESH_PICK_FLAG, nullptr);
        if (const SLineHit* terrain = hits ? hits->Nearest() : nullptr) {
            // The terrain route yields a point, so its distance is worked out here. The code below
            // can then treat both kinds of ground the same way.
            ground.distance = (terrain->point - ray.origin).Length();
            groundHit = ground.distance < far;
        }
    }
    // The reported position is where the ray meets the pick box, not the node's own position.
    auto takeNode = [&](const SCandidate& c) {
        SLogicVectorBase l;
        nav->EngineToLogic(&l, c.point);
        hit->nKind = 0;
        hit->Pos = l;
        hit->nNodeID = c.node->GetID();
    };
    // Ground results leave nNodeID untouched, so callers should look at nKind before reading it.
    auto takeGround = [&](const SVector3& p) {
        SLogicVectorBase l;
        nav->EngineToLogic(&l, p);
        hit->nKind = 1;
        hit->Pos = l;
    };
    if (!groundHit) {
        if (!list.empty())
            takeNode(list.front());
        else
            hit->nKind = 3;
        return;
    }
    const SVector3 groundPoint = ray.origin + ray.direction * ground.distance;
    if ((mode & 1) && withReference) {
        // A reference deeper than the ground means ground, even with a node in front: key 500 and
        // ground 450 give the ground. With ground at 600 and a node at 300, the node is taken;
        // without a node the result is kind 3.
        if (referenceKey > ground.distance)
            takeGround(groundPoint);
        else if (!list.empty())
            takeNode(list.front());
        else
            hit->nKind = 3;
        return;
    }
    // A node at exactly the ground's distance wins the tie.
    if (!list.empty() && list.front().key <= ground.distance)
        takeNode(list.front());
    else
        takeGround(groundPoint);
}

SLogicVectorBase SGraphic::GetSceneNodeLogicPos(SNodeHandle handle)
{
    SSceneNode* node = m_NodeHandles.Find(handle);
    if (!node) return SLogicVectorBase{-1, -1, -1};
    const SVector3& p = node->GetLogicPosition();
    // Adding a half before the cast rounds non-negative coordinates to the nearest integer: 12.4
    // gives 12 and 12.6 gives 13.
    return SLogicVectorBase{int32_t(p.x + 0.5f), int32_t(p.y + 0.5f), int32_t(p.z + 0.5f)};
}

SLogicAngles SGraphic::GetSceneNodeLogicRotation(SNodeHandle handle)
{
    SSceneNode* node = m_NodeHandles.Find(handle);
    if (!node) return SLogicAngles{-1, -1, -1};
    SQuaternion q = node->GetRotation();
    // Normalised on a local copy before the angles are extracted, so the node's own rotation does
    // not change.
    q.Normalize();
    float yaw, pitch, roll;
    q.ToRotationYawPitchRoll(yaw, pitch, roll);
    return ToLogicAngles(yaw, pitch, roll);
}

float SGraphic::GetScreenAngle(const SLogicVectorBase& a, const SLogicVectorBase& b)
{
    SCamera* camera = GetMainCamera();
    if (!camera) return 0.0f;
    // Turns the logic difference into engine axes: logic z becomes height, and logic y becomes
    // depth with its sign reversed.
    SVector3 d(float(b.x - a.x), float(b.z - a.z), float(a.y - b.y));
    const SVector3 dir = camera->GetDirection(0), right = camera->GetRight(0), up = camera->GetUp(0);
    // Removing the part along the view direction leaves the difference as it lies in the screen
    // plane.
    d -= dir * d.Dot(dir);
    // The lower bound avoids a division by zero. Two points that coincide on the screen give a
    // cosine of 0 and so an angle of 90.
    const float c = d.Dot(right) / std::max(d.Length() * right.Length(), 1e-6f);
    float angle = SMath::ACos(c) * 57.29578f;
    // The arc cosine covers only 0 to 180 degrees, so the up axis supplies the sign. A point
    // equally far right and up gives 45, and one right and down gives -45.
    if (d.Dot(up) < 0.0f) angle = -angle;
    return angle;
}

// Takes a reference for the registry and enters the node in all three tables. A null node or an ID
// already in use returns 0 and changes nothing.
SNodeHandle SGraphic::RegisterSceneNode(SSceneNode* node)
{
    if (!node || m_Nodes.count(node->GetID())) return 0;
    node->AddRef();
    m_Nodes[node->GetID()] = node;
    const SNodeHandle handle = m_NodeHandles.Add(node);
    m_HandleOfNode[node->GetID()] = handle;
    return handle;
}

// Combines the collision epoch with the current scene and navigation pointers, so moving to a slot
// with other objects changes the stamp even if the epoch stands still.
SLineCheckStamp SGraphic::GetLineCheckStamp() const
{
    SLineCheckStamp stamp;
    // The epoch first: a change made while the pointers are read moves it past this stamp.
    stamp.nEpoch = SGetCollisionEpoch();
    stamp.pScene = m_MapSlots[m_nCurrentSlot].pScene;
    stamp.pNavigation = GetCurrentNavigation();
    return stamp;
}

int SGraphic::LineCheck(const SVector3& from, const SVector3& to, SVector3* hit) const
{
    // The nearer of the navigation's collision objects and the current map's terrain.
    bool found = false;
    SVector3 nearest;
    SNavigation* nav = static_cast<SNavigation*>(GetCurrentNavigation());
    SNavCheckResult result;
    if (nav && nav->GetRoot() && nav->LineCheckEngine(from, to, -1, &result)) {
        nearest = result.point;
        found = true;
    }
    if (SOctreeSceneManager* scene = m_MapSlots[m_nCurrentSlot].pScene) {
        std::unique_ptr<SLineCheckResult> hits =
            scene->LineCheck(from, to, SOctreeSceneManager::LINE_NEAREST_ONLY | TERRAIN_PICK_FLAG, nullptr);
        const SLineHit* ground = hits ? hits->Nearest() : nullptr;
        // Squared lengths are enough to tell which point is nearer. At equal distance the
        // navigation's point stays.
        if (ground && (!found || (ground->point - from).SquaredLength() < (nearest - from).SquaredLength())) {
            nearest = ground->point;
            found = true;
        }
    }
    // The caller may pass null to ask only whether something is in the way. On a miss its vector
    // is left as it was.
    if (found && hit) *hit = nearest;
    return found ? 1 : 0;
}
