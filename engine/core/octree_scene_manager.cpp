// Scene manager: octree insertion and removal, update, render collection, lights, segment queries,
// volumes and the character grid.
#include "engine/core/octree_scene_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/collision_epoch.h"
#include "engine/core/frustum.h"
#include "engine/core/graphic_log.h"
#include "engine/core/light.h"
#include "engine/core/render_pass.h"
#include "engine/core/scene_batch.h"
#include "engine/core/scene_character.h"
#include "engine/core/scene_node.h"
#include "engine/core/scene_services.h"
#include "engine/core/volume.h"

namespace {
// Centre of the root cell's cube. Collect and LineCheck start their walks from this value and
// WORLD_HALF and derive child centres on the way down, so it must stay the value MakeRoot stores
// in the root.
const SVector3 kRootCentre(0.0f, -1000.0f, 0.0f);
constexpr float kUnbounded = std::numeric_limits<float>::infinity();

// Builds a childless root; the caller takes ownership. Cells below it appear when Store splits a
// full one.
SOctreeCell* MakeRoot()
{
    SOctreeCell* root = new SOctreeCell();
    root->centre = kRootCentre;
    root->half = SOctreeSceneManager::WORLD_HALF;
    // The limits hold ancestor centres, not cube faces. The root has no ancestor, so its limits
    // are infinite and a finite box passes DescentPasses for it, even one that sticks out of the
    // cube.
    root->lower = SVector3(-kUnbounded, -kUnbounded, -kUnbounded);
    root->upper = SVector3(kUnbounded, kUnbounded, kUnbounded);
    return root;
}

// Whether the descent from the root would pass through `cell` with this box: on every axis the
// box lies wholly on the cell's side of each ancestor centre, as the descent compares them.
bool DescentPasses(const SOctreeCell& cell, const SBox& box)
{
    // The comparisons match Descend: the high side needs min strictly above the centre, the low
    // side takes max equal to it. With a centre of 0, a box from -5 to 0 belongs to the low child,
    // while one from 0 to 5 straddles and stays in the parent. The negated form also makes a NaN
    // minimum fail.
    for (int axis = 0; axis < 3; ++axis)
        if (!(box.min[axis] <= box.max[axis]) || !(box.min[axis] > cell.lower[axis]) ||
            box.max[axis] > cell.upper[axis])
            return false;
    return true;
}

// Applies the change to the cell and its ancestors, so count is the number of nodes in the whole
// subtree. CollectCell and Visit skip a branch whose count is zero, so a missed update here would
// hide nodes from drawing and from segment queries.
void AddCount(SOctreeCell* cell, int delta)
{
    // The sum is made in signed 64 bits because delta may be negative while the stored count is
    // unsigned.
    for (; cell != nullptr; cell = cell->parent)
        cell->count = uint32_t(int64_t(cell->count) + delta);
}

// Chooses among boxes holding a point: the first is the reference; a later one wins when it lies
// inside the reference, else when its centre is nearer than the current choice's.
template <class Pred>
SVolume* ChooseVolume(const std::vector<SVolume*>& volumes, const SVector3& point, Pred accept)
{
    // The reference stays the first accepted box for the whole loop, so nesting is judged against
    // that one and not against the current choice. If B and C both lie inside A and the order is
    // A, B, C, then C wins even when B is smaller. The result therefore depends on the order of
    // the list; it is null when no accepted box holds the point.
    SVolume* reference = nullptr;
    SVolume* choice = nullptr;
    for (SVolume* v : volumes) {
        if (!accept(v))
            continue;
        const SBox& b = v->GetBox();
        if (!b.Contains(point))
            continue;
        if (reference == nullptr) {
            reference = choice = v;
            continue;
        }
        const SBox& rb = reference->GetBox();
        // Containment is judged by the two corners, which has a meaning only for a finite box.
        const bool inside = b.IsFinite() && rb.Contains(b.min) && rb.Contains(b.max);
        if (inside) {
            choice = v;
            continue;
        }
        const SBox& cb = choice->GetBox();
        if ((b.GetCenter() - point).SquaredLength() < (cb.GetCenter() - point).SquaredLength())
            choice = v;
    }
    return choice;
}
}  // namespace

// State of one segment query, made by LineCheck and handed by reference through the recursion of
// Visit. dir is the full, unnormalised step from start to end, so positions along the segment run
// from 0 to 1.
struct SOctreeSceneManager::Segment {
    SLineCheckResult* result;
    uint32_t flags;
    SVector3 start, dir, inv;
    SSceneNode* ignored;
    bool stop = false;

    // Slab test of the segment against centre +- half.
    bool Hits(const SVector3& centre, const SVector3& half) const
    {
        // The interval starts as the whole segment and shrinks axis by axis. On x, a start of 0, a
        // step of 100 and a box of 50 +- 10 give t0 = 0.4 and t1 = 0.6; the box is hit when the
        // three intervals still overlap.
        float lo = 0.0f, hi = 1.0f;
        for (int i = 0; i < 3; ++i) {
            // Without movement on this axis there is no crossing to compute and inv holds 0, so
            // the start itself must lie between the two faces. Lying exactly on a face counts as a
            // hit.
            if (dir[i] == 0.0f) {
                if (std::fabs(start[i] - centre[i]) > half[i])
                    return false;
                continue;
            }
            float t0 = (centre[i] - half[i] - start[i]) * inv[i];
            float t1 = (centre[i] + half[i] - start[i]) * inv[i];
            // A segment running in the negative direction meets the far face first.
            if (t0 > t1)
                std::swap(t0, t1);
            lo = std::max(lo, t0);
            hi = std::min(hi, t1);
            // The comparison is strict, so a segment that just touches an edge or a corner still
            // hits.
            if (lo > hi)
                return false;
        }
        return true;
    }
};

SOctreeSceneManager::SOctreeSceneManager() : SOctreeSceneManager(SSceneParts()) {}

// The corona exists only if the parts supply a creator for it, which is why its users in this
// class test m_pCorona first.
SOctreeSceneManager::SOctreeSceneManager(const SSceneParts& parts)
    : m_Parts(parts),
      m_pCorona(parts.pfnCreateCorona ? parts.pfnCreateCorona() : nullptr),
      m_Grid(new GridCell[GRID_CELLS])
{
}

// Clear has to run while the members still exist: taking the nodes out touches the render groups,
// the light lists, the corona and the ambient sound.
SOctreeSceneManager::~SOctreeSceneManager() { Clear(); }

// ---- nodes --------------------------------------------------------------------------------------

SSceneNode* SOctreeSceneManager::CreateSceneNode(const char* className)
{
    // The new object arrives with a count of 1. AddSceneNode adds the node map's reference and the
    // Release below gives back the first one, so the caller gets a borrowed pointer that lasts
    // until the node is removed. If adding fails, that same Release destroys the node and null is
    // returned.
    SObject* object = SCRuntime::CreateObjectByName(className);
    if (object == nullptr)
        return nullptr;
    // The name may belong to any registered class, so the kind must be confirmed before the
    // static_cast.
    if (!object->IsKindOf(&ZNV_RUNTIME_CLASS(SSceneNode))) {
        object->Release();
        return nullptr;
    }
    SSceneNode* node = static_cast<SSceneNode*>(object);
    const bool added = AddSceneNode(node);
    node->Release();
    return added ? node : nullptr;
}

bool SOctreeSceneManager::AddSceneNode(SSceneNode* node)
{
    if (node == nullptr || node->IsRemoved())
        return false;
    // The root is made on first use, and again after Clear has dropped it.
    if (!m_pRoot)
        m_pRoot.reset(MakeRoot());
    // Adding a node that is already placed takes it out first, which also drops the node map's
    // reference, so the caller must hold a reference of its own. If the world test below then
    // refuses the node, it ends up in neither the tree nor the map.
    if (node->GetCell() != nullptr)
        RemoveSceneNode(node);
    const SBox& box = node->GetBox();
    // Refused are finite boxes lying wholly beyond one face on some axis; a box that partly
    // overlaps the world is accepted. A box that is not finite skips the test and is kept in the
    // root, because Descend does not move it down.
    if (box.IsFinite() && (box.max.x < -WORLD_HALF || box.min.x > WORLD_HALF || box.max.y < -WORLD_HALF ||
                           box.min.y > WORLD_HALF || box.max.z < -WORLD_HALF || box.min.z > WORLD_HALF)) {
        SGraphicLogLine() << "Warning: SceneNode " << node->GetName() << " Is Outside the world!!";
        return false;
    }
    Insert(m_pRoot.get(), node, kRootCentre, WORLD_HALF);
    if (node->GetCell() == nullptr) {
        SGraphicLogLine() << "Warning: SceneNode " << node->GetName() << " Add Scene Failed! ";
        return false;
    }
    // One walk of the map finds the node's place and files it there when it is new.
    if (m_Nodes.emplace(node->GetID(), node).second) {
        // The map's reference is the one that keeps the node alive for the scene. Cells, render
        // groups, light lists and m_Volumes hold plain pointers, so RemoveSceneNode has to strip
        // those before it gives this reference back.
        node->AddRef();
        // Tells a running Update that the pointers in its snapshot may be out of date.
        ++m_nNodeMapEdits;
        // Done inside the branch for new entries, so a volume is not listed twice.
        if (node->IsKindOf(&ZNV_RUNTIME_CLASS(SVolume)))
            m_Volumes.push_back(static_cast<SVolume*>(node));
    }
    // The epoch moves when a node that answers world line picks is added, removed or changed;
    // effects and other nodes that cannot be picked leave it alone.
    if (node->CanPick(WORLD_LINE_PICK))
        SBumpCollisionEpoch();
    return true;
}

// centre and half must be those of cell. Store may split the cell and call back here for the nodes
// it hands down, so the two recurse together.
void SOctreeSceneManager::Insert(SOctreeCell* cell, SSceneNode* node, const SVector3& centre, float half)
{
    SVector3 at = centre;
    cell = Descend(cell, node, &at, &half);
    Store(cell, node, at, half);
}

// Finds the deepest existing cell that takes the box whole, without creating cells or touching
// lists. centre and size go in as those of the starting cell and come out as those of the returned
// one, ready for Store.
SOctreeCell* SOctreeSceneManager::Descend(SOctreeCell* cell, SSceneNode* node, SVector3* centre, float* size)
{
    // The box is asked for once and the descent is a loop: a map's load inserts every node.
    const SBox& box = node->GetBox();
    // A box that is not finite belongs to no octant, so it stays in the cell where the descent
    // starts.
    const bool finite = box.IsFinite();
    SVector3 at = *centre;
    float half = *size;
    while (finite && cell->children) {
        // Bit 4 stands for the high side in x, 2 for y and 1 for z. From the centre (0, -1000, 0),
        // a box from (10, -900, -50) to (20, -800, -40) is high in x and y and low in z: octant 6.
        int octant = 0;
        bool straddles = false;
        for (int axis = 0; axis < 3 && !straddles; ++axis) {
            if (box.min[axis] > at[axis])
                octant |= 4 >> axis;
            else if (box.max[axis] > at[axis])
                straddles = true;
        }
        // A box that crosses a centre plane fits in no child and remains with this cell.
        if (straddles)
            break;
        cell = &cell->children[octant];
        // SOctantCentre takes the parent's half size, so half may be halved only after this call.
        at = SOctantCentre(at, half, octant);
        half *= 0.5f;
    }
    *centre = at;
    *size = half;
    return cell;
}

void SOctreeSceneManager::Store(SOctreeCell* cell, SSceneNode* node, const SVector3& centre, float half)
{
    // The fifth node splits a cell, provided the children's half size stays above 100: a cell of
    // half 400 splits, one of half 200 does not and simply grows. A cell that already has children
    // also grows, since it keeps the boxes that straddle its centre.
    if (cell->nodes.size() >= 4 && !cell->children && half * 0.5f > 100.0f) {
        cell->children.reset(new SOctreeCell[8]);
        for (int i = 0; i < 8; ++i) {
            SOctreeCell& child = cell->children[i];
            child.parent = cell;
            child.centre = SOctantCentre(centre, half, i);
            child.half = half * 0.5f;
            // A child inherits its parent's limits and then replaces one per axis with the
            // parent's centre, using the same bits as Descend. Child 6 of the root gets lower x =
            // 0, lower y = -1000 and upper z = 0. DescentPasses relies on these values.
            child.lower = cell->lower;
            child.upper = cell->upper;
            for (int axis = 0; axis < 3; ++axis) {
                if (i & (4 >> axis))
                    child.lower[axis] = centre[axis];
                else
                    child.upper[axis] = centre[axis];
            }
        }
        // The list is emptied before the nodes are inserted again, because the straddling ones
        // come back into this same cell.
        std::vector<SSceneNode*> taken;
        taken.swap(cell->nodes);
        // Each reinsertion below counts its node again on the way up, so the old counts must go
        // first or the ancestors would count these nodes twice.
        AddCount(cell, -int(taken.size()));
        for (SSceneNode* n : taken) {
            n->SetCell(nullptr, nullptr);
            Insert(cell, n, centre, half);
        }
        // The children exist by now, so this call goes down or lands in this cell without
        // splitting it again. A child that receives all five nodes may split in its turn, until
        // the size limit stops it.
        Insert(cell, node, centre, half);
        return;
    }
    // A cell splits at four: room for them at once, not by doubling from one.
    if (cell->nodes.capacity() == 0) cell->nodes.reserve(4);
    // The cell's list, the counts up to the root and the node's own cell pointer must agree; these
    // three lines are where a node becomes placed.
    cell->nodes.push_back(node);
    AddCount(cell, 1);
    node->SetCell(cell, this);
}

// Undoes AddSceneNode: takes the node out of its cell and out of the plain-pointer lists, then
// drops the map's reference. That may destroy the node, so a caller that still needs it must hold
// a reference. A null or unplaced node is ignored.
void SOctreeSceneManager::RemoveSceneNode(SSceneNode* node)
{
    if (node == nullptr || node->GetCell() == nullptr)
        return;
    SOctreeCell* cell = node->GetCell();
    auto it = std::find(cell->nodes.begin(), cell->nodes.end(), node);
    if (it == cell->nodes.end()) {
        SGraphicLogLine() << "Warning: Node Error";
    } else {
        // The counts go down only when the list really held the node; otherwise the ancestors
        // would lose a node they still have.
        cell->nodes.erase(it);
        AddCount(cell, -1);
    }
    node->SetCell(nullptr, nullptr);
    if (node->CanPick(WORLD_LINE_PICK))
        SBumpCollisionEpoch();
    if (node->IsKindOf(&ZNV_RUNTIME_CLASS(SVolume))) {
        SVolume* v = static_cast<SVolume*>(node);
        m_Volumes.erase(std::remove(m_Volumes.begin(), m_Volumes.end(), v), m_Volumes.end());
        if (m_pFogVolume == v)
            m_pFogVolume = nullptr;
        // Without a source, the next ApplySceneFog takes the new volume's values at once instead
        // of blending from this one.
        if (m_pFogSource == v)
            m_pFogSource = nullptr;
        // The audio system must not keep playing for a node that may go away: the sound of a
        // volume the camera left may still be fading out.
        if (m_pSoundVolume == v || !v->m_strSoundName.empty()) {
            if (ISceneServices* services = SGetSceneServices())
                services->StopAmbientSound(v);
        }
        if (m_pSoundVolume == v)
            m_pSoundVolume = nullptr;
        if (m_pSkyVolume == v)
            m_pSkyVolume = nullptr;
    }
    // The frame lists may still point at it.
    for (auto& group : m_Groups)
        group.erase(std::remove(group.begin(), group.end(), node), group.end());
    m_ShadowCasters.erase(std::remove(m_ShadowCasters.begin(), m_ShadowCasters.end(), node), m_ShadowCasters.end());
    // Render passes this list to the corona after the nodes are drawn, so a stale entry would be a
    // dangling pointer there.
    m_Coronas.erase(std::remove(m_Coronas.begin(), m_Coronas.end(), node), m_Coronas.end());
    if (m_pCorona)
        m_pCorona->ForgetSource(node);
    // The slot is emptied in place: the other lights do not shift and the counts stay, which is
    // why both GetLights functions skip null entries.
    for (SLight** list : {m_SceneLights, m_CharacterLights}) {
        for (int i = 0; i < MAX_FRAME_LIGHTS; ++i) {
            // Compared as plain addresses, since the node being removed need not be a light.
            if (list[i] == static_cast<const void*>(node))
                list[i] = nullptr;
        }
    }
    // The map entry goes last because its Release may free the node, and the steps above still
    // read it.
    auto entry = m_Nodes.find(node->GetID());
    if (entry != m_Nodes.end()) {
        SSceneNode* held = entry->second;
        if (held == nullptr || held != node) {
            SGraphicLogLine line;
            line << "Warning: ID Error " << node->GetID();
            if (held == nullptr)
                line << "Octree Node Is SNULL!";
        }
        m_Nodes.erase(entry);
        ++m_nNodeMapEdits;
        if (held)
            held->Release();
    }
}

// To be called after a placed node's box or position changed; it moves the node to the cell that
// now fits. The node map is not touched, so the node's reference and the snapshot of a running
// Update stay valid.
void SOctreeSceneManager::UpdateSceneNode(SSceneNode* node)
{
    SOctreeCell* cell = node ? node->GetCell() : nullptr;
    if (cell == nullptr || !m_pRoot)
        return;
    // Counted even if the node stays in its cell, so Update reports the scene as animating when
    // something moved during its walk.
    ++m_nNodeChanges;
    if (node->CanPick(WORLD_LINE_PICK))
        SBumpCollisionEpoch();
    // A box that still lies where its cell is descends from that cell as it would from the root.
    const SBox& box = node->GetBox();
    // Starting at the current cell saves the walk down from the root. A box that left the cell's
    // limits, or is no longer finite, has to start at the root.
    SOctreeCell* from = box.IsFinite() && DescentPasses(*cell, box) ? cell : m_pRoot.get();
    SVector3 at = from->centre;
    float half = from->half;
    SOctreeCell* target = Descend(from, node, &at, &half);
    auto it = std::find(cell->nodes.begin(), cell->nodes.end(), node);
    if (it != cell->nodes.end() && target == cell) {
        // Most moves and box changes (an effect's box at every frame) stay in their cell: the node
        // goes to the end of the cell's list, as a new placement puts it, and no count changes.
        std::rotate(it, it + 1, cell->nodes.end());
        return;
    }
    // Taken out of the old cell before Store runs, because Store may split the target and counts
    // the node afresh on the way up.
    if (it != cell->nodes.end()) {
        cell->nodes.erase(it);
        AddCount(cell, -1);
    }
    node->SetCell(nullptr, nullptr);
    Store(target, node, at, half);
}

// The returned pointer is borrowed: no reference is added for the caller.
SSceneNode* SOctreeSceneManager::FindSceneNode(int32_t id) const
{
    auto it = m_Nodes.find(id);
    return it == m_Nodes.end() ? nullptr : it->second;
}

void SOctreeSceneManager::Clear()
{
    // Gathered first because RemoveSceneNode erases from m_Nodes, which would upset a walk over
    // the map itself.
    std::vector<SSceneNode*> inTree;
    for (auto& e : m_Nodes) {
        if (e.second && e.second->GetCell())
            inTree.push_back(e.second);
    }
    for (SSceneNode* n : inTree) {
        // The node map's reference is dropped below; keep the node alive across its removal.
        n->AddRef();
        RemoveSceneNode(n);
        n->Release();
    }
    // The cells go after the nodes have left them, so no removed node keeps a pointer into a freed
    // cell.
    m_pRoot.reset();
    // Entries that were not in the tree remain. They are swapped out before being released, so the
    // member map is already empty if a destructor looks at it.
    SNodeMap rest;
    rest.swap(m_Nodes);
    ++m_nNodeMapEdits;
    for (auto& e : rest) {
        if (e.second)
            e.second->Release();
    }
    ClearRenderGroups();
    m_Removal.clear();
    m_Volumes.clear();
    m_Coronas.clear();
    if (m_pCorona)
        m_pCorona->Clear();
    m_ShadowCasters.clear();
    m_nSceneLights = m_nCharacterLights = 0;
    m_pFogVolume = m_pSkyVolume = m_pFogSource = m_pSoundVolume = nullptr;
    m_strWeather.clear();
}

// ---- per-frame update ---------------------------------------------------------------------------

void SOctreeSceneManager::Update(float seconds, SCamera& camera)
{
    // Steps before the camera position is read, so a change it makes to the camera already counts
    // in this frame.
    if (m_pMapTrack)
        m_pMapTrack->pfnStep(m_pMapTrackUser, seconds);
    AdvanceFog(seconds);
    const SVector3 eye = camera.GetPosition(0);
    UpdateAmbientSound(eye);
    UpdateWeather(camera);
    m_CameraPos = eye;
    // The character grid follows the camera: 6400 units on a side, which is 8 cells of 800 per
    // axis.
    m_GridBox.SetExtents(eye - SVector3(3200, 3200, 3200), eye + SVector3(3200, 3200, 3200));
    // Emptying just the cells filled last frame avoids walking the whole grid.
    for (uint16_t cell : m_GridFilled)
        m_Grid[cell].spheres.clear();
    m_GridFilled.clear();
    ISceneServices* services = SGetSceneServices();
    // Object ids start at 1, so -1 matches no node when there are no services.
    const int32_t focus = services ? services->GetFocusNodeID() : -1;
    const uint64_t changesBefore = m_nNodeChanges;
    const size_t countBefore = m_Nodes.size();
    bool playing = false, raising = false;
    // A node's update can add or remove nodes: walk a snapshot, and once the node map changed,
    // re-check each id that follows.
    std::vector<std::pair<int32_t, SSceneNode*>> walk;
    walk.swap(m_UpdateWalk);
    walk.clear();
    walk.reserve(m_Nodes.size());
    for (const auto& e : m_Nodes)
        walk.emplace_back(e.first, e.second);
    const uint64_t editsBefore = m_nNodeMapEdits;
    for (const auto& entry : walk) {
        const int32_t id = entry.first;
        // The snapshot holds no references, so its pointers are used only as long as the map has
        // not been edited. After the first edit each id is looked up again, and a node that has
        // gone comes back as null.
        SSceneNode* node = m_nNodeMapEdits == editsBefore ? entry.second : FindSceneNode(id);
        if (node == nullptr)
            continue;
        if (node->IsRemoved()) {
            // Removal waits until the walk is over; done here it would edit the map and force
            // lookups for the rest of the walk.
            m_Removal.push_back(node);
            continue;
        }
        // Whether it is a character is asked only where a character enters the grid: most nodes
        // (effects, meshes) never do, and the class walk is per node and frame.
        const SSceneNode* carrier = node->GetAttachedTo();
        // The focus node and nodes attached to a driving carrier get no Update call from this
        // walk. They still enter the grid and still count towards the two result flags.
        if (id == focus || (carrier && carrier->DrivesAttachedNodes())) {
            if (node->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance)))
                EnterGrid(node);
            playing = playing || node->IsAnimating();
            raising = raising || node->RaisesEvents();
            continue;
        }
        // Distant nodes are skipped unless they carry the any-distance flag or need to breathe. A
        // skipped node also keeps its collected flag from before and adds nothing to playing or
        // raising.
        if ((node->GetNodeFlags() & SSceneNode::NODE_FLAG_ANY_DISTANCE) == 0 && !node->IsNeedBreathe() &&
            (node->GetPosition() - eye).SquaredLength() >= UPDATE_DISTANCE_SQ)
            continue;
        // AddVisibleNode sets the flag again when the node is next collected. GetVolumeAt reads it
        // to consider only volumes that were collected.
        node->SetNodeFlags(node->GetNodeFlags() & ~SSceneNode::NODE_FLAG_COLLECTED);
        node->Update(seconds);
        playing = playing || node->IsAnimating();
        raising = raising || node->RaisesEvents();
        // Asked after Update so that the sphere comes from the node's new box, and the cheap flag
        // test comes before the class walk.
        if ((node->GetNodeFlags() & SSceneNode::NODE_FLAG_LOGIC) &&
            node->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance)))
            EnterGrid(node);
    }
    // The snapshot's room serves the next frame (an update that ran a frame of its own found it
    // empty).
    walk.clear();
    if (walk.capacity() > m_UpdateWalk.capacity())
        walk.swap(m_UpdateWalk);
    std::vector<SSceneNode*> removal;
    // The member list is emptied before any removal runs, so a node queued meanwhile waits for the
    // next frame.
    removal.swap(m_Removal);
    for (SSceneNode* node : removal) {
        // Nodes with the logic flag are destroyed through the services by id; the others, or all
        // of them when there are no services, are taken out directly.
        if ((node->GetNodeFlags() & SSceneNode::NODE_FLAG_LOGIC) == 0 || services == nullptr)
            RemoveSceneNode(node);
        else
            services->DestroySceneNode(node->GetID());
    }
    bool blending = false;
    for (const SFogBlend& b : m_FogBlends)
        blending = blending || b.elapsed < b.duration;
    // A node placed again (its box grew with what it plays) shows in the picture only; one that
    // came or went is heard of.
    const bool cameOrWent = m_Nodes.size() != countBefore || !removal.empty();
    m_bAnimating = playing || blending || IsSkyMoving() || m_nNodeChanges != changesBefore || cameOrWent;
    m_bRaisingEvents = raising || cameOrWent;
}

bool SOctreeSceneManager::IsSkyMoving() const
{
    SGraphicObject* sky = m_pSkyVolume ? m_pSkyVolume->GetSky() : nullptr;
    if (!sky) return false;
    // A sky no part can judge may turn its dome or clouds or play its own effects.
    const SSkyHooks* hooks = m_Parts.pSky;
    // In doubt the sky counts as moving, so Update keeps m_bAnimating set as long as such a sky is
    // chosen.
    return !hooks || !hooks->pfnIsMoving || hooks->pfnIsMoving(sky);
}

// Files a bounding sphere for the node in each grid cell its extent reaches, so that GetGridCell
// can answer for a point by reading a single cell.
void SOctreeSceneManager::EnterGrid(SSceneNode* node)
{
    const SBox& box = node->GetBox();
    SVector3 half;
    if (box.IsFinite())
        half = box.GetHalfSize();
    else if (box.IsInfinite())
        half = SVector3(SMath::POS_INFINITY, SMath::POS_INFINITY, SMath::POS_INFINITY);
    const SVector3 centre = box.IsFinite() ? box.GetCenter() : node->GetPosition();
    // Limiting the height keeps a tall box from inflating the sphere in all directions.
    half.y = std::min(half.y, 200.0f);
    // A half size of (30, 40, 120) has length 130 and gives a radius of 156. The upper limit also
    // turns an infinite box into a radius of 320.
    const float radius = std::min(1.2f * half.Length(), 320.0f);
    // The centre decides: a node centred outside the grid is left out even if its sphere would
    // reach in.
    if (!m_GridBox.Contains(centre))
        return;
    int lo[3], hi[3];
    for (int i = 0; i < 3; ++i) {
        // With radius 156, a centre 1500 from the grid's minimum covers 1344 to 1656, which is
        // cells 1 and 2. Clamping to 0..7 handles spheres that stick out of the grid.
        lo[i] = std::max(0, std::min(7, int((centre[i] - radius - m_GridBox.min[i]) / 800.0f)));
        hi[i] = std::max(0, std::min(7, int((centre[i] + radius - m_GridBox.min[i]) / 800.0f)));
    }
    for (int x = lo[0]; x <= hi[0]; ++x)
        for (int y = lo[1]; y <= hi[1]; ++y)
            for (int z = lo[2]; z <= hi[2]; ++z) {
                const int at = std::min(64 * x + 8 * y + z, GRID_CELLS - 1);
                GridCell& c = m_Grid[at];
                // A cell is noted when it gets its first sphere, so it is listed once. Update
                // clears exactly the listed cells; an unlisted one would carry its spheres into
                // later frames.
                if (c.spheres.empty())
                    m_GridFilled.push_back(static_cast<uint16_t>(at));
                // A full cell drops further spheres, so the nodes that come first in the walk win.
                if (c.spheres.size() < GRID_CELL_SPHERES)
                    c.spheres.emplace_back(radius, centre);
            }
}

// The pointer leads into the grid itself and holds until the next Update clears the cells. For a
// point outside the grid or an empty cell the result is null and count is left unwritten.
const SSphere* SOctreeSceneManager::GetGridCell(const SVector3& point, int* count) const
{
    if (!m_GridBox.Contains(point))
        return nullptr;
    int idx[3];
    for (int i = 0; i < 3; ++i)
        idx[i] = std::max(0, std::min(7, int((point[i] - m_GridBox.min[i]) / 800.0f)));
    // Must use the same index formula as EnterGrid: x counts 64, y 8 and z 1, so cell (7, 7, 7) is
    // 511.
    const GridCell& c = m_Grid[std::min(64 * idx[0] + 8 * idx[1] + idx[2], GRID_CELLS - 1)];
    if (c.spheres.empty())
        return nullptr;
    if (count)
        *count = int(c.spheres.size());
    return c.spheres.data();
}

// ---- render collection --------------------------------------------------------------------------

void SOctreeSceneManager::ClearRenderGroups()
{
    for (auto& g : m_Groups)
        g.clear();
}

// Rebuilds the frame lists from the tree. The order matters: the planes and m_CameraPos must be
// current before the walk, and SelectLights and ChooseFogAndSky read groups 9 and 8, which the
// walk fills.
void SOctreeSceneManager::Collect(SCamera& camera)
{
    ClearRenderGroups();
    m_Coronas.clear();
    m_ShadowCasters.clear();
    camera.UpdatePlanes();
    m_CameraPos = camera.GetPosition(0);
    m_nStartingNode = -1;
    if (m_pRoot)
        CollectCell(m_pRoot.get(), kRootCentre, WORLD_HALF, camera, false);
    SelectLights();
    ChooseFogAndSky(m_CameraPos);
}

void SOctreeSceneManager::CollectCell(const SOctreeCell* cell, const SVector3& centre, float half, SCamera& camera,
                                      bool inside)
{
    if (cell->count == 0)
        return;
    // The root is not tested because its list also holds boxes that are not finite, which its cube
    // says nothing about. Once a cell is found to be fully inside, neither its nodes nor its
    // children are tested again.
    if (cell != m_pRoot.get() && !inside) {
        const int c = camera.ClassifyCentreHalf(centre, SVector3(half, half, half));
        if (c == 0)
            return;
        inside = c == 2;
    }
    for (SSceneNode* node : cell->nodes) {
        if (!node->IsVisible())
            continue;
        if (!inside) {
            // The planes are current for the whole walk.
            const SBox& box = node->GetBox();
            // A null box is left out, an infinite one is kept without a test, and a finite one
            // must touch the view.
            if (box.IsNull() || (box.IsFinite() && camera.ClassifyCentreHalf(box.GetCenter(), box.GetHalfSize()) == 0))
                continue;
        }
        const uint8_t f = node->GetNodeFlags();
        // A node whose two lowest flag bits hold the logic bit alone is not collected, unless it
        // is fading out and must still be drawn.
        if ((f & 3) == SSceneNode::NODE_FLAG_LOGIC && (node->GetFadeFlags() & SSceneNode::FADE_OUT) == 0)
            continue;
        AddVisibleNode(node, camera);
    }
    if (cell->children) {
        for (int i = 0; i < 8; ++i)
            CollectCell(&cell->children[i], SOctantCentre(centre, half, i), half * 0.5f, camera, inside);
    }
}

SSceneNode* SOctreeSceneManager::GetStartingNode() const
{
    // The node is remembered by id because it may have been removed since it was collected; the
    // lookup then gives null instead of a dangling pointer.
    SSceneNode* node = m_nStartingNode >= 0 ? FindSceneNode(m_nStartingNode) : nullptr;
    return node && !node->IsRemoved() && node->IsStarting() ? node : nullptr;
}

void SOctreeSceneManager::AddVisibleNode(SSceneNode* node, SCamera& camera)
{
    // The first starting node in walk order is kept; later ones do not replace it.
    if (m_nStartingNode < 0 && node->IsStarting())
        m_nStartingNode = node->GetID();
    const int group = std::max(0, std::min(RENDER_GROUPS - 1, node->GetRenderGroup()));
    m_Groups[group].push_back(node);
    node->SetNodeFlags(node->GetNodeFlags() | SSceneNode::NODE_FLAG_COLLECTED);
    // Terrain is also listed in group 8, where ChooseFogAndSky looks for volumes. Render does not
    // draw that group, so the terrain is still drawn once, through its own group.
    if (node->IsKindOf(&ZNV_RUNTIME_CLASS(STerrain)) && group != 8)
        m_Groups[8].push_back(node);
    const float distSq = (node->GetPosition() - m_CameraPos).SquaredLength();
    if (node->IsKindOf(&ZNV_RUNTIME_CLASS(SLight)))
        static_cast<SLight*>(node)->CollectForCamera(camera, m_CameraPos);
    // A visible distance of zero switches the corona off. When the list is full, further nodes are
    // dropped in walk order, not by distance.
    if (node->IsCoronaEnabled() && node->GetCoronaVisibleDistance() > 0.0f &&
        distSq <= node->GetCoronaVisibleDistance() * node->GetCoronaVisibleDistance() &&
        m_Coronas.size() < size_t(MAX_CORONAS))
        m_Coronas.push_back(node);
    if (node->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance))) {
        // A skeletal instance need not implement the character interface. One that does not casts
        // a shadow whenever it is near enough and shadows are on, but gets no outline.
        ISceneCharacter* character = dynamic_cast<ISceneCharacter*>(node);
        if (distSq <= SHADOW_DISTANCE_SQ && m_bShadows && (!character || character->CastsShadow()))
            m_ShadowCasters.push_back(node);
        const uint8_t shown = SSceneNode::NODE_FLAG_DRAWN | SSceneNode::NODE_FLAG_LOGIC;
        if (character && (node->GetNodeFlags() & shown) == shown && character->WantsOutline()) {
            // Pushed during collection, so Render already knows about the outlines when it decides
            // where the sky goes.
            if (ISceneServices* services = SGetSceneServices())
                services->PushOutline(node->GetID());
        }
    }
    (void)camera;
}

void SOctreeSceneManager::SelectLights()
{
    std::vector<SSceneNode*>& lights = m_Groups[9];
    std::vector<SLight*> sorted;
    for (SSceneNode* n : lights) {
        if (n->IsKindOf(&ZNV_RUNTIME_CLASS(SLight)))
            sorted.push_back(static_cast<SLight*>(n));
    }
    // Visible lights come first, then smaller sort keys. The sort is stable, so equal lights keep
    // their collection order and the choice among them does not depend on the sorting algorithm.
    std::stable_sort(sorted.begin(), sorted.end(), [](const SLight* a, const SLight* b) {
        if (a->m_Visible != b->m_Visible)
            return a->m_Visible > b->m_Visible;
        return a->m_SortKey < b->m_SortKey;
    });
    m_nSceneLights = m_nCharacterLights = 0;
    for (SLight* l : sorted) {
        if (m_nSceneLights >= MAX_FRAME_LIGHTS && m_nCharacterLights >= MAX_FRAME_LIGHTS)
            break;
        const float dist = (l->GetPosition() - m_CameraPos).Length();
        // What counts is how close the light's reach comes to the camera: at distance 5000 with
        // range 1000, the value compared is 4000. A directional light has no such limit.
        const bool nearLight = l->m_LightType == SLight::TYPE_DIRECTIONAL || dist - l->m_Range <= NEAR_LIGHT_DISTANCE;
        if (!nearLight)
            continue;
        if (m_nSceneLights < MAX_FRAME_LIGHTS)
            m_SceneLights[m_nSceneLights++] = l;
        // Both lists come from the same sorted order and a light can be in both. A character light
        // can still enter its list after the scene list is full.
        if (l->m_bCharacter && m_nCharacterLights < MAX_FRAME_LIGHTS)
            m_CharacterLights[m_nCharacterLights++] = l;
    }
}

SLight* SOctreeSceneManager::GetShadowLight(const SVector3& point) const
{
    SLight* nearest = nullptr;
    // Squared, so without a directional light nothing 10000 units or farther from the point is
    // chosen.
    float best = 1e8f;
    for (int i = 0; i < m_nSceneLights; ++i) {
        SLight* l = m_SceneLights[i];
        // A directional light ends the search at once, even if a nearer lamp has already been
        // found.
        if (l->m_LightType == SLight::TYPE_DIRECTIONAL)
            return l;
        const SVector3 to = point - l->GetPosition();
        const float d2 = to.SquaredLength();
        if (d2 >= best || d2 > l->m_Range * l->m_Range)
            continue;
        // The outer angle spans the whole cone, so the point may lie at most half of it away from
        // the light's axis.
        if (l->m_LightType == SLight::TYPE_SPOT &&
            SMath::ACos(SUnitOrZero(to).Dot(SUnitOrZero(l->GetDirection()))) > l->m_OuterAngle * 0.5f)
            continue;
        best = d2;
        nearest = l;
    }
    return nearest;
}

// which = 0 reads the scene lights, any other value the character lights. At most capacity entries
// are written; the return value tells how many, and it is 0 while dynamic lighting is off.
int SOctreeSceneManager::GetLights(SLight** out, int which, int capacity) const
{
    if (!m_bDynamicLighting)
        return 0;
    SLight* const* list = which == 0 ? m_SceneLights : m_CharacterLights;
    const int n = which == 0 ? m_nSceneLights : m_nCharacterLights;
    int count = 0;
    for (int i = 0; i < n && count < capacity; ++i) {
        if (list[i] && list[i]->m_Enabled)
            out[count++] = list[i];
    }
    return count;
}

int SOctreeSceneManager::GetLights(const SVector3& centre, float radius, SLight** out, int which, int capacity) const
{
    if (!m_bDynamicLighting)
        return 0;
    SLight* const* list = which == 0 ? m_SceneLights : m_CharacterLights;
    const int n = which == 0 ? m_nSceneLights : m_nCharacterLights;
    int count = 0;
    for (int i = 0; i < n && count < capacity; ++i) {
        SLight* l = list[i];
        if (l == nullptr || !l->m_Enabled)
            continue;
        // Keeps lights whose range overlaps the sphere: a light 900 away with range 500 leaves
        // 400, so it is skipped for radius 300 and kept for radius 400. Directional lights and an
        // infinite radius skip the test.
        if (l->m_LightType != SLight::TYPE_DIRECTIONAL && !std::isinf(radius) &&
            (l->GetPosition() - centre).Length() - l->m_Range > radius)
            continue;
        out[count++] = l;
    }
    return count;
}

void SOctreeSceneManager::ChooseFogAndSky(const SVector3& eye)
{
    std::vector<SVolume*> collected;
    for (SSceneNode* n : m_Groups[8]) {
        if (n->IsKindOf(&ZNV_RUNTIME_CLASS(SVolume)))
            collected.push_back(static_cast<SVolume*>(n));
    }
    // Fog and sky are chosen separately, so they may come from different volumes, and either may
    // be null.
    m_pFogVolume = ChooseVolume(collected, eye, [](SVolume* v) { return v->m_bFogEnabled != 0; });
    m_pSkyVolume = ChooseVolume(collected, eye, [](SVolume* v) { return v->GetSky() != nullptr; });
}

void SOctreeSceneManager::Render(IRenderInterface* ri, SViewport* viewport)
{
    Collect(viewport->m_Camera);
    // The shadow part gets its casters before the first node is drawn; its pfnFinish runs after
    // the batches have gone out.
    if (m_Parts.pShadow && m_Parts.pShadow->pfnPrepare)
        m_Parts.pShadow->pfnPrepare(m_ShadowCasters, ri, viewport);
    ApplySceneFog(ri, viewport);
    // Opened before the nodes render and drawn by SRenderSceneBatches after the last group, so
    // what nodes put into the batches appears behind none of the group passes in order.
    if (m_Parts.pBatches) SBeginSceneBatches(*m_Parts.pBatches);
    const SSkyHooks* skyHooks = m_Parts.pSky;
    SGraphicObject* sky = m_pSkyVolume && skyHooks ? m_pSkyVolume->GetSky() : nullptr;
    ISceneServices* services = SGetSceneServices();
    // With outlines this frame the sky and the halo go in before the characters, which then
    // cover the halo's middle; otherwise the sky follows the other nodes.
    const bool outline = services && services->HasOutlineWork();
    for (int g = 0; g < RENDER_GROUPS; ++g) {
        if (outline && g == 2) {
            if (sky && skyHooks->pfnRender)
                skyHooks->pfnRender(sky, ri, viewport);
            // outline is true only when services exist, so the pointer needs no second test. The
            // sky is drawn either here or at group 4, not twice.
            services->RenderOutline(ri, viewport);
        }
        if (!outline && g == 4 && sky && skyHooks->pfnRender)
            skyHooks->pfnRender(sky, ri, viewport);
        if (g == TERRAIN_GROUP) SMarkRenderPass("terrain");
        if (g != 8) {
            for (SSceneNode* node : m_Groups[g]) {
                // A character's attachments are drawn by their holder.
                const SSceneNode* carrier = node->GetAttachedTo();
                if (carrier && carrier->DrivesAttachedNodes())
                    continue;
                node->Render(ri, viewport);
            }
        }
        // Emptied as soon as it is drawn, so the groups keep no node pointers between frames.
        m_Groups[g].clear();
        if (g == TERRAIN_GROUP) SMarkRenderPass("scene");
        if (g == 0 && m_pfnStaticGeometry)
            m_pfnStaticGeometry(m_pStaticGeometryUser, ri, viewport);
    }
    if (m_Parts.pBatches) SRenderSceneBatches(*m_Parts.pBatches, ri, viewport);
    if (m_Parts.pShadow && m_Parts.pShadow->pfnFinish)
        m_Parts.pShadow->pfnFinish(ri, viewport);
    if (m_pCorona) {
        for (SSceneNode* light : m_Coronas)
            m_pCorona->AddSource(light);
        m_pCorona->Build(this, viewport);
        m_pCorona->Render(this, ri);
    }
    if (sky && skyHooks->pfnRenderPost)
        skyHooks->pfnRenderPost(sky, ri, viewport);
    // Switches off the fog that ApplySceneFog switched on, so that drawing after the scene is not
    // fogged.
    if (m_pFogSource && services)
        services->SetSceneFog(ri, 0, 0.0f, 0.0f, 0);
}

// ---- fog ----------------------------------------------------------------------------------------

void SOctreeSceneManager::AdvanceFog(float seconds)
{
    for (SFogBlend& b : m_FogBlends)
        b.elapsed += seconds;
}

void SOctreeSceneManager::UpdateAmbientSound(const SVector3& eye)
{
    SVolume* v = FindVolume(eye);
    // Sounds are touched only when the camera crosses into another volume; within one, nothing is
    // restarted.
    if (v == m_pSoundVolume)
        return;
    ISceneServices* services = SGetSceneServices();
    if (services && m_pSoundVolume)
        services->FadeOutAmbientSound(m_pSoundVolume, m_pSoundVolume->m_strSoundName.c_str(),
                                      m_pSoundVolume->m_fSoundFadeTime);
    // Without map music no new sound starts, though the old one above is still faded out. Outside
    // any volume v is null and only the fade happens.
    if (services && v && m_nMapMusic)
        services->PlayAmbientSound(v, v->m_strSoundName.c_str(), v->m_fSoundVolume, v->m_fSoundFadeTime);
    // Remembered even while the music is off, so that PlayMapMusic can start the sound of the
    // volume the camera is already in.
    m_pSoundVolume = v;
}

void SOctreeSceneManager::PlayMapMusic(float fadeSeconds)
{
    // Stored before the early return, so a repeated call still changes the fade time.
    m_fMapMusicFade = fadeSeconds;
    if (m_nMapMusic)
        return;
    m_nMapMusic = 1;
    ISceneServices* services = SGetSceneServices();
    if (services && m_pSoundVolume)
        services->PlayAmbientSound(m_pSoundVolume, m_pSoundVolume->m_strSoundName.c_str(),
                                   m_pSoundVolume->m_fSoundVolume, m_pSoundVolume->m_fSoundTime);
}

void SOctreeSceneManager::StopMapMusic(float fadeSeconds)
{
    m_fMapMusicFade = fadeSeconds;
    if (!m_nMapMusic)
        return;
    m_nMapMusic = 0;
    ISceneServices* services = SGetSceneServices();
    // Uses the caller's fade time, not the volume's own. m_pSoundVolume is kept, so a later
    // PlayMapMusic can pick the sound up again.
    if (services && m_pSoundVolume)
        services->FadeOutAmbientSound(m_pSoundVolume, m_pSoundVolume->m_strSoundName.c_str(), fadeSeconds);
}

void SOctreeSceneManager::UpdateWeather(SCamera& camera)
{
    SVolume* v = FindVolume(camera.GetPosition(0));
    // A volume's own effect takes precedence over the scene-wide weather, which is used with 10
    // for both parameters.
    const bool own = v && !v->m_strWeatherEffect.empty();
    const std::string& name = own ? v->m_strWeatherEffect : m_strWeather;
    if (name.empty()) {
        camera.StopEffect(0);
        return;
    }
    const char* shown = camera.GetEffectName();
    // An effect that is already running is left alone; setting it again in each frame would
    // restart it.
    if (shown && name == shown)
        return;
    camera.SetEffect(name.c_str(), own ? v->m_fWeather1 : 10.0f, own ? v->m_fWeather2 : 10.0f, 0);
}

uint32_t SOctreeSceneManager::GetFogColor() const
{
    uint32_t c = 0;
    for (int i = FOG_A; i <= FOG_B; ++i) {
        // Clamped before packing so that no channel spills into its neighbour; the added 0.5
        // rounds, so 127.6 becomes 128. The values 255, 16, 32 and 64 pack to 0xFF102040, the
        // order in which ApplySceneFog takes a colour apart.
        const float v = std::max(0.0f, std::min(255.0f, m_FogBlends[i].Value()));
        c = (c << 8) | static_cast<uint32_t>(v + 0.5f);
    }
    return c;
}

void SOctreeSceneManager::ApplySceneFog(IRenderInterface* ri, SViewport* viewport)
{
    enum { VIEW_SCENE_FOG = 0x10000 };
    if (!ri || !viewport || (viewport->m_nRenderFlags & VIEW_SCENE_FOG) == 0)
        return;
    SVolume* v = m_pFogVolume;
    if (!v) {
        // No volume supplies fog here.
        m_pFogSource = nullptr;
        return;
    }
    // A blend starts when the volume changes or an immediate change was asked for; in other frames
    // the running blend just goes on.
    if (v != m_pFogSource || m_bFogImmediately) {
        const uint32_t c = v->m_nFogColor;
        const float target[FOG_VALUES] = {float(c >> 24),        float((c >> 16) & 0xFF), float((c >> 8) & 0xFF),
                                          float(c & 0xFF),       v->m_fFogStart,          v->m_fFogEnd};
        // Fog that was off, or a request to apply it at once, takes the volume's values without a blend.
        const bool atOnce = m_pFogSource == nullptr || m_bFogImmediately;
        for (int i = 0; i < FOG_VALUES; ++i) {
            SFogBlend& b = m_FogBlends[i];
            // Must be read before the fields below are overwritten. Starting from the current
            // value avoids a jump: a blend that has reached 150 on its way from 100 to 200 starts
            // the next one from 150.
            b.from = atOnce ? target[i] : b.Value();
            b.to = target[i];
            b.elapsed = 0;
            b.duration = atOnce ? 0.0f : std::max(0.0f, v->m_fFogTransitionTime);
        }
        m_pFogSource = v;
        m_bFogImmediately = false;
    }
    // Sent in each frame, since a running blend changes the values between frames.
    if (ISceneServices* services = SGetSceneServices())
        services->SetSceneFog(ri, 1, GetFogStart(), GetFogEnd(), GetFogColor());
}

// ---- volumes ------------------------------------------------------------------------------------

bool SOctreeSceneManager::GetVolumeAt(const SVector3& point, uint32_t* colour, int kind) const
{
    std::vector<SVolume*> collected;
    for (SVolume* v : m_Volumes) {
        // Only volumes with ambient light that carry the collected flag take part, so the answer
        // depends on the last collection.
        if (v->m_bAmbientEnabled && (v->GetNodeFlags() & SSceneNode::NODE_FLAG_COLLECTED))
            collected.push_back(v);
    }
    SVolume* v = ChooseVolume(collected, point, [](SVolume*) { return true; });
    // A colour is written even when the function returns false; the caller then gets the default
    // grey.
    if (colour)
        *colour = v ? (kind == 0 ? v->m_nAmbientColor : v->m_nAmbientColor2) : 0xFF4D4D4Du;
    return v != nullptr;
}

// Unlike ChooseVolume, nesting is judged against the current choice and distance plays no part. If
// A holds B and B holds C, the result is C; of two boxes that merely overlap, the first in
// m_Volumes wins.
SVolume* SOctreeSceneManager::FindVolume(const SVector3& point) const
{
    SVolume* choice = nullptr;
    for (SVolume* v : m_Volumes) {
        const SBox& b = v->GetBox();
        if (!b.Contains(point))
            continue;
        if (choice == nullptr) {
            choice = v;
            continue;
        }
        const SBox& cb = choice->GetBox();
        if (b.IsFinite() && cb.Contains(b.min) && cb.Contains(b.max))
            choice = v;
    }
    return choice;
}

// ---- segment queries ----------------------------------------------------------------------------

std::unique_ptr<SLineCheckResult> SOctreeSceneManager::LineCheck(const SVector3& start, const SVector3& end,
                                                                 uint32_t flags, SSceneNode* ignored)
{
    // Gives this query a number of its own; Visit stamps it on the nodes it has tested, so older
    // stamps need no clearing.
    ++m_nQueryCounter;
    std::unique_ptr<SLineCheckResult> result(new SLineCheckResult());
    Segment seg;
    seg.result = result.get();
    seg.flags = flags;
    seg.start = start;
    seg.dir = end - start;
    // An axis without movement gets 0 in place of a division by zero; Hits looks at dir first and
    // does not use inv there.
    for (int i = 0; i < 3; ++i)
        seg.inv[i] = seg.dir[i] != 0.0f ? 1.0f / seg.dir[i] : 0.0f;
    seg.ignored = ignored;
    if (m_pRoot)
        Visit(m_pRoot.get(), kRootCentre, WORLD_HALF, seg);
    // No hit is reported as null, not as an empty result, so callers can test the pointer alone.
    if (result->hits.empty())
        return nullptr;
    if (flags & LINE_NEAREST_ONLY) {
        // Copied out first, because assign overwrites the list the hit lives in.
        SLineHit nearest = result->hits[size_t(result->nearest)];
        result->hits.assign(1, nearest);
        result->nearest = 0;
    }
    return result;
}

void SOctreeSceneManager::Visit(const SOctreeCell* cell, const SVector3& centre, float half, Segment& seg)
{
    // Here the root is tested like any other cell, so a segment that misses the world cube finds
    // nothing.
    if (cell->count == 0 || !seg.Hits(centre, SVector3(half, half, half)))
        return;
    SLineCheckResult& r = *seg.result;
    // After a first hit the remaining cells are still entered, but their nodes are no longer
    // tested.
    if (!((seg.flags & LINE_FIRST_HIT) && !r.hits.empty())) {
        for (SSceneNode* node : cell->nodes) {
            if (node->m_nLastQueryMark == m_nQueryCounter)
                continue;
            if (!node->CanPick(seg.flags))
                continue;
            node->m_nLastQueryMark = m_nQueryCounter;
            if (node == seg.ignored)
                continue;
            const SBox& box = node->GetBox();
            // The box test is cheap and spares most of the node's own LineCheck calls; an infinite
            // box goes straight to that call.
            if (box.IsNull() || (box.IsFinite() && !seg.Hits(box.GetCenter(), box.GetHalfSize())))
                continue;
            SLineHit hit;
            hit.node = node;
            if (!node->LineCheck(seg.start, seg.start + seg.dir, seg.flags, &hit.point, &hit.distance))
                continue;
            // New hits go to the front, which moves the nearest one back by a place: index 1
            // becomes 2, and then 0 if the new hit is closer. At equal distance the earlier hit
            // stays nearest.
            r.hits.insert(r.hits.begin(), hit);
            if (r.nearest >= 0)
                ++r.nearest;
            if (r.nearest < 0 || hit.distance < r.hits[size_t(r.nearest)].distance)
                r.nearest = 0;
            if (seg.flags & LINE_FIRST_HIT)
                break;
        }
    }
    if (cell->children) {
        for (int i = 0; i < 8; ++i)
            Visit(&cell->children[i], SOctantCentre(centre, half, i), half * 0.5f, seg);
    }
}

std::string SOctreeSceneManager::GetGroundSound(const SVector3& point)
{
    // Looks at most 500 units straight down. The nearest hit must be terrain; anything else lying
    // on top of the ground gives an empty name.
    std::unique_ptr<SLineCheckResult> hits = LineCheck(point, point - SVector3(0, 500.0f, 0), 257, nullptr);
    const SLineHit* hit = hits ? hits->Nearest() : nullptr;
    if (!hit || !hit->node || !hit->node->IsKindOf(&ZNV_RUNTIME_CLASS(STerrain)))
        return std::string();
    // hit points into the result that hits owns, so it must not be used beyond this function.
    return static_cast<SVolume*>(hit->node)->GetSurfaceSound(hit->point);
}

bool SOctreeSceneManager::IsLineBlocked(const SVector3& point)
{
    // The segment comes down onto the point: the ground (one-sided, hit from above) reports only a
    // point beneath it. Running it from the point downwards would report every point above the
    // ground, so the camera would step in to its minimum distance and a lift would never end.
    return LineCheck(point + SVector3(0, 10000000.0f, 0), point, 769, nullptr) != nullptr;
}
