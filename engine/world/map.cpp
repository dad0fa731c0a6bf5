// SMap: its stored body by version, the load completion that fills the map's scene and tells the
// game, node lookup, light maps and clearing.
#include "engine/world/map.h"

#include <algorithm>
#include <cstring>

#include "base/crc32.h"
#include "engine/core/camera_action.h"
#include "engine/core/frustum.h"
#include "engine/core/graphic_log.h"
#include "engine/core/navigation.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/resource_cache.h"
#include "engine/core/scene_node.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/graphic_hooks.h"
#include "engine/graphic/iaudio_system.h"
#include "engine/graphic/irender_interface.h"
#include "engine/graphic/material.h"
#include "engine/graphic/texture.h"
#include "engine/world/light_map.h"
#include "engine/world/static_mesh.h"
#include "engine/world/static_mesh_instance.h"
#include "system/thread.h"

// Loads and stores a map's nodes and settings, then turns the loaded nodes into a running world.
// Serialize fills m_Nodes and the parameters; FileOverlapAsynComplete then hands the nodes to the
// slot's scene, the navigation and the name index, and RebuildBatches merges the static meshes
// that qualify. For drawing, AddVisibleInstance collects visible elements per batch, and
// RenderBatches, which the scene gets as DrawMapBatches, draws and resets those lists. m_Batches,
// m_BatchUsed and m_BatchDescs share one index, also stored in the instances' m_BatchRefs, so they
// must grow and clear together.
ZNV_IMPLEMENT_CLASS(SMap)

namespace {

// The viewport pass flag that shows vegetation.
constexpr uint32_t VIEW_VEGETATION = 0x10;

// Version gates for reading in Serialize: 302 has the skipped block and none of the gated fields,
// 303 to 311 have neither, 312 has the group flag, 317 adds bloom and 323 adds depth of field.
enum {
    VERSION_SKIP_BLOCK = 302,  // this version and older carry 48 bytes after the light floats
    VERSION_CHARACTER_GROUP = 312,
    VERSION_BLOOM = 317,
    VERSION_DOF = 323,
    SKIPPED_BYTES = 48,
};

// File order of the bloom and depth-of-field values.
const int kBloomOrder[6] = {1, 2, 0, 3, 4, 5};
// Maps a place in the file to an index in m_DOFParams: the first float goes to [4], the last to
// [0]. In the bloom table the first float goes to [1] and the third to [0]. Reading and storing
// walk the same tables, so a change here alters both.
const int kDOFOrder[5] = {4, 3, 2, 1, 0};

// Carries the callback from NotifyLoaded to ExecMapLoaded through the facade's callback queue.
struct SCbMapLoaded {
    SCommandHeader h;
    SGraphicCallBackFun pfnCallBack;
};

void ExecMapLoaded(void*, const void* data)
{
    // The callback travels in the record, so the one set when the load ended is called.
    // NotifyLoaded posts even when none is set, hence the null test.
    const SCbMapLoaded r = SLoadRecord<SCbMapLoaded>(data);
    if (r.pfnCallBack) r.pfnCallBack(1, 0, 0);
}

void DrawMapBatches(void* user, IRenderInterface* ri, SViewport* viewport)
{
    SMap* map = static_cast<SMap*>(user);
    // The scene keeps this callback with the raw map pointer until ClearMap removes it, so a draw
    // may come while the map is not loaded.
    if (map->IsLoaded()) map->RenderBatches(ri, viewport, 2);
}

// The load fills m_NodeByNameCrc and FindNode searches it with this one key function; both must
// hash the same bytes, without the terminating zero.
uint32_t NameKey(const char* name) { return SToCrc32(name, static_cast<int>(strlen(name))); }

}  // namespace

SMap::SMap() = default;

// This can block, because ClearMap waits for a pending load.
SMap::~SMap() { ClearMap(); }

// ---- Body ----------------------------------------------------------------------------------------

void SMap::Serialize(SArchive& archive)
{
    SGraphicObject::Serialize(archive);
    if (archive.IsStoring()) {
        // Storing writes every field without looking at the version, so the sequence here has to
        // match what the reading half expects from the newest version.
        archive << static_cast<uint32_t>(m_Nodes.size());
        for (SSceneNode* node : m_Nodes) SWriteEmbeddedObject(archive, node);
        SWriteObjectRef(archive, m_LightMapResource);
        archive << m_Setting3 << m_Bounds.min.x << m_Bounds.min.y << m_Bounds.min.z << m_Bounds.max.x
                << m_Bounds.max.y << m_Bounds.max.z << static_cast<uint32_t>(m_Bounds.extent) << m_Setting1
                << m_Setting2 << m_LightParam1 << m_LightParam2 << m_EffectLightScale << m_CharacterGroupFlag;
        for (int i : kBloomOrder) archive << m_BloomParams[i];
        archive << m_DOFEnable;
        for (int i : kDOFOrder) archive << m_DOFParams[i];
        return;
    }

    // Reading into a map that already has nodes drops the old references first.
    for (SSceneNode* node : m_Nodes)
        if (node) node->Release();
    m_Nodes.clear();
    uint32_t count = 0;
    if (!SArRead(archive, count)) return;
    // Every entry takes at least its presence word.
    if (count > SArLeft(archive) / 4) {
        SArFail("Map Node Count");
        return;
    }
    // All entries start as null, so an early return leaves a list whose unread places are null,
    // which the loops over m_Nodes skip. An object of another class also leaves its place null,
    // which keeps the later nodes at their index; the collision ids depend on that index.
    m_Nodes.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        SGraphicObject* object = nullptr;
        SReadEmbeddedObject(archive, &object);
        if (object && object->IsKindOf(&ZNV_RUNTIME_CLASS(SSceneNode)))
            m_Nodes[i] = static_cast<SSceneNode*>(object);
        else if (object)
            object->Release();
        // Tested after the object was stored or released, so one that came with a failing read is
        // not leaked.
        if (SArFailed()) return;
    }

    SGraphicObject* ref = nullptr;
    SReadObjectRef(archive, &ref);
    // The new reference is read before the old one is dropped, so a resource that is both old and
    // new survives the exchange. Its owner is cleared first and set again below; the other order
    // would leave it without an owner, and BuildPath would fail.
    if (m_LightMapResource) {
        m_LightMapResource->m_OwnerMap = nullptr;
        m_LightMapResource->Release();
    }
    m_LightMapResource = nullptr;
    if (ref && ref->IsKindOf(&ZNV_RUNTIME_CLASS(SLightMapResource))) {
        m_LightMapResource = static_cast<SLightMapResource*>(ref);
        m_LightMapResource->m_OwnerMap = this;
    } else if (ref) {
        ref->Release();
    }

    // The box goes through a local and is taken over once the last of its values, the extent kind,
    // has been read. An archive that ends inside it leaves m_Bounds as it was.
    SBox bounds;
    uint32_t kind = 0;
    SArRead(archive, m_Setting3);
    SArRead(archive, bounds.min.x);
    SArRead(archive, bounds.min.y);
    SArRead(archive, bounds.min.z);
    SArRead(archive, bounds.max.x);
    SArRead(archive, bounds.max.y);
    SArRead(archive, bounds.max.z);
    if (SArRead(archive, kind)) {
        m_Bounds.min = bounds.min;
        m_Bounds.max = bounds.max;
        m_Bounds.extent = static_cast<int32_t>(kind);
    }
    SArRead(archive, m_Setting1);
    SArRead(archive, m_Setting2);
    SArRead(archive, m_LightParam1);
    SArRead(archive, m_LightParam2);
    SArRead(archive, m_EffectLightScale);
    const int version = archive.Version();
    if (version <= VERSION_SKIP_BLOCK) {
        // Read and dropped to bring the archive to the end of the block.
        std::vector<uint8_t> skipped;
        SArReadBytes(archive, skipped, SKIPPED_BYTES);
    }
    // Fields newer than the archive are not touched, so a new map keeps the defaults from its
    // declaration. Version 317, for example, reads the flag and bloom but keeps the default depth
    // of field.
    if (version >= VERSION_CHARACTER_GROUP) SArRead(archive, m_CharacterGroupFlag);
    if (version >= VERSION_BLOOM)
        for (int i : kBloomOrder) SArRead(archive, m_BloomParams[i]);
    if (version >= VERSION_DOF) {
        SArRead(archive, m_DOFEnable);
        for (int i : kDOFOrder) SArRead(archive, m_DOFParams[i]);
    }
}

// ---- Load completion -----------------------------------------------------------------------------

namespace {
// These three let the scene manager step, read and replace the map's camera track through an
// untyped pointer; FileOverlapAsynComplete registers them with this map as the user.
void StepMapTrack(void* map, float seconds) { static_cast<SMap*>(map)->UpdateCameraAction(seconds); }
SCameraAction* GetMapTrack(void* map) { return static_cast<SMap*>(map)->m_CameraAction; }
void SetMapTrack(void* map, SCameraAction* track) { static_cast<SMap*>(map)->SetCameraAction(track); }
const SOctreeSceneManager::SMapTrackLinks kMapTrackLinks = {&StepMapTrack, &GetMapTrack, &SetMapTrack};
}  // namespace

SMapSlot* SMap::FindSlot() const
{
    SGraphic* graphic = SGraphic::Instance();
    if (!graphic) return nullptr;
    for (int32_t i = 0; i < SGraphic::MAP_SLOTS; ++i) {
        SMapSlot& slot = graphic->GetMapSlot(i);
        // Compares names, not pointers, so the slot found may hold another map object of the same
        // name. Callers that change the slot's scene on behalf of this object must compare pMap as
        // well, as ClearMap does.
        if (slot.pMap && strcmp(slot.pMap->GetName(), GetName()) == 0) return &slot;
    }
    return nullptr;
}

void SMap::FileOverlapAsynComplete(const void* data, uint32_t result)
{
    SGraphicObject::FileOverlapAsynComplete(data, result);
    SMapSlot* slot = FindSlot();
    // Without a slot or its navigation the completion ends here: no nodes are placed, no batches
    // built and no callback sent.
    if (!slot || !slot->pNavigation) return;
    static_cast<SNavigation*>(slot->pNavigation)->SetReady(true);
    static_cast<SNavigation*>(slot->pNavigation)->EnsureCollisionTable();

    // Nodes enter the world only after a successful load; the navigation was made ready above for
    // either result.
    if (result == 1) {
        SNavigation* nav = static_cast<SNavigation*>(slot->pNavigation);
        uint32_t solids = 0;
        for (size_t i = 0; i < m_Nodes.size(); ++i) {
            SSceneNode* node = m_Nodes[i];
            if (!node) continue;
            node->PostLoad();
            if (slot->pScene) slot->pScene->AddSceneNode(node);
            // The navigation outlives the map (the logic keeps it per map), so an object's id is
            // its place in the map: a map opened again replaces its objects instead of doubling them.
            SCollisionData collision;
            // Ids start at 1: the node at index 0 gets id 1, the one at index 7 gets id 8. Null
            // entries still use up their number, so ids stay the same from one load of the same
            // map to the next.
            if (node->IsKindOf(&ZNV_RUNTIME_CLASS(SStaticMeshInstance)) &&
                static_cast<SStaticMeshInstance*>(node)->GetCollisionData(&collision) &&
                nav->AddCollisionObject(int32_t(i + 1), collision, 0))
                ++solids;
            if (node->IsKindOf(&ZNV_RUNTIME_CLASS(SFluid))) m_Fluids.push_back(node);
            // A map's own effects draw through the map-effect emitter batch.
            if (node->IsKindOf(&ZNV_RUNTIME_CLASS(SEffect))) SGetEffectFacade()->SetSkyFlag(node, 1);
            if (node->IsKindOf(&ZNV_RUNTIME_CLASS(SStaticMeshInstance))) {
                SStaticMesh* mesh = static_cast<SStaticMeshInstance*>(node)->m_Mesh;
                // A mesh requested here may still be loading when RebuildBatches runs below; its
                // instance then stays unregistered.
                if (mesh && !mesh->IsLoaded() && !mesh->IsLoadPending()) mesh->RequestAsyncLoad();
            }
            // Assignment, not insertion: a later node with the same key replaces the earlier one.
            m_NodeByNameCrc[NameKey(node->GetName())] = node;
        }
        if (slot->pScene) {
            slot->pScene->SetStaticGeometry(&DrawMapBatches, this);
            slot->pScene->SetMapTrackLinks(&kMapTrackLinks, this);
            // A track started before the load completed goes on as the map's.
            if (slot->pRunningTrack) {
                // SetCameraAction takes the map's own reference before the slot gives up its one,
                // so the count goes from 1 to 2 and back to 1 and the track is not destroyed in
                // between.
                SetCameraAction(slot->pRunningTrack);
                slot->pRunningTrack->Release();
                slot->pRunningTrack = nullptr;
            }
        }
        if (SGraphic* graphic = SGraphic::Instance()) graphic->PostLoadMapCurves();
        SGraphicLogLine() << "Map " << GetName() << " Collision Objects: " << solids;
    }
    // Batches come before the notice, so the game's callback finds them already built.
    RebuildBatches();
    NotifyLoaded();
}

void SMap::NotifyLoaded()
{
    SGraphic* graphic = SGraphic::Instance();
    if (!graphic) return;
    SGraphicCallBackFun callback = graphic->GetGraphicCallBack();
    // Without multithreading the callback runs right here, inside the load completion; otherwise
    // it is posted as a record and run by ExecMapLoaded.
    if (!graphic->IsMultiThread()) {
        if (callback) callback(1, 0, 0);
        return;
    }
    SCbMapLoaded r;
    memset(&r, 0, sizeof(r));
    r.h.pfnExec = &ExecMapLoaded;
    r.pfnCallBack = callback;
    graphic->PostCallback(r, "FileOverlapAsynComplete");
}

// ---- Lookups -------------------------------------------------------------------------------------

SSceneNode* SMap::FindNode(const char* name) const
{
    if (!name || !IsLoaded()) return nullptr;
    // The hash alone decides; the node's text is not compared. FindNodeByName compares the text
    // and also works before the load completes, at the cost of a walk over all nodes.
    auto it = m_NodeByNameCrc.find(NameKey(name));
    return it == m_NodeByNameCrc.end() ? nullptr : it->second;
}

SSceneNode* SMap::FindNodeByName(const char* name) const
{
    if (!name) return nullptr;
    for (SSceneNode* node : m_Nodes)
        if (node && strcmp(node->GetName(), name) == 0) return node;
    return nullptr;
}

SCameraAction* SMap::FindCurve(const char* mapName, const char* curveName)
{
    SGraphic* graphic = SGraphic::Instance();
    return graphic && curveName ? graphic->FindMapCameraAction(mapName, curveName) : nullptr;
}

SLightMap* SMap::GetLightMap(uint32_t index)
{
    if (!m_LightMapResource) return nullptr;
    if (m_LightMapResource->IsLoaded()) return m_LightMapResource->GetLightMap(index);
    // A load that failed is not tried again: RequestAsyncLoad returns at once when m_nLoadFailed
    // is set. Callers get null until the resource is loaded and have to ask again.
    if (!m_LightMapResource->IsLoadPending()) m_LightMapResource->RequestAsyncLoad();
    return nullptr;
}

// ---- Camera track --------------------------------------------------------------------------------

void SMap::UpdateCameraAction(float seconds)
{
    if (IsLoaded() && m_CameraAction) m_CameraAction->Update(seconds);
}

void SMap::StopCameraAction()
{
    // The local pointer carries the map's reference through the calls below, so the track lives
    // until the final Release.
    SCameraAction* track = m_CameraAction;
    if (!track) return;
    // Stopping reports the end to the facade, which lets go of the map's track: let go first.
    m_CameraAction = nullptr;
    if (track->IsPlaying()) track->Stop();
    track->StopBlends();
    track->Release();
}

void SMap::SetCameraAction(SCameraAction* track)
{
    // AddRef comes before Release so that setting the track that is already set cannot destroy it
    // when the map holds the last reference.
    if (track) track->AddRef();
    if (m_CameraAction) m_CameraAction->Release();
    m_CameraAction = track;
}

// ---- Batches -------------------------------------------------------------------------------------

void SMap::FreeBatches()
{
    for (SStaticMeshBatch* b : m_Batches) {
        if (SGraphic* graphic = SGraphic::Instance())
            if (IAdapter* adapter = graphic->GetAdapter()) {
                // The cache ids live inside the batch, so the device copies have to go before the
                // delete. Without a facade or adapter just the batch object is freed.
                adapter->ReleaseResource(b->m_VertexStream.GetCacheID());
                adapter->ReleaseResource(b->m_IndexBuffer.GetCacheID());
            }
        delete b;
    }
    // Batch indices held in m_BatchRefs mean nothing after this; RebuildBatches clears them on
    // each instance before it adds that instance again.
    m_Batches.clear();
    m_BatchUsed.clear();
    m_BatchDescs.clear();
    m_VisibleInstances.clear();
    m_VisibleCount = 0;
}

void SMap::RebuildBatches()
{
    // A rebuild starts from empty batches, so nothing is batched twice.
    FreeBatches();
    m_VisibleInstances.assign(m_Nodes.size(), nullptr);
    for (SSceneNode* node : m_Nodes) {
        if (!node || !node->IsKindOf(&ZNV_RUNTIME_CLASS(SStaticMeshInstance))) continue;
        SStaticMeshInstance* instance = static_cast<SStaticMeshInstance*>(node);
        instance->m_BatchRefs.clear();
        // Zero marks the instance as undecided. AddInstanceToBatches sets it to 1 once the
        // instance has joined or is ruled out, and leaves it when a mesh or material still has to
        // load.
        instance->m_BatchRegistered = 0;
        if (!instance->IsSpinning()) AddInstanceToBatches(instance);
    }
}

int SMap::AddInstanceToBatches(SSceneNode* node)
{
    if (!node || !node->IsKindOf(&ZNV_RUNTIME_CLASS(SStaticMeshInstance))) return 0;
    SStaticMeshInstance* instance = static_cast<SStaticMeshInstance*>(node);
    SStaticMesh* mesh = instance->m_Mesh;
    // A return of 0 has two meanings, told apart by m_BatchRegistered: 1 is a final refusal, as
    // here, while an unchanged 0 means a later call may still succeed.
    if (instance->IsSpinning() || instance->GetRenderGroup() == 5 || !mesh) {
        instance->m_BatchRegistered = 1;
        return 0;
    }
    if (!mesh->IsLoaded()) return 0;
    if (instance->m_NoBatch || !mesh->m_Batchable || !instance->UsesLightMap()) {
        instance->m_BatchRegistered = 1;
        return 0;
    }
    // All materials are checked before anything is added, so an instance never ends up with some
    // sections batched because a later material was not ready. The loop stops at the first
    // unloaded material, so several missing ones are requested over several calls.
    const uint32_t sections = uint32_t(mesh->m_Sections.size());
    for (uint32_t j = 0; j < sections; ++j) {
        SMaterial* material = instance->GetMaterial(j);
        if (!material) return 0;
        if (material->IsLoadFailed()) {
            instance->m_BatchRegistered = 1;
            return 0;
        }
        if (!material->IsLoaded()) {
            if (!material->IsLoadPending()) material->RequestAsyncLoad();
            return 0;
        }
        // Blended materials draw sorted, never merged.
        if (material->NeedSorting()) {
            instance->m_BatchRegistered = 1;
            return 0;
        }
    }
    const uint32_t lightMap = instance->GetLightMapIndex();
    instance->m_BatchRefs.assign(sections, SStaticMeshBatchReference());
    for (uint32_t j = 0; j < sections; ++j) {
        SMaterial* material = instance->GetMaterial(j);
        const uint32_t vertices = mesh->m_Sections[j].m_VertexCount;
        size_t k = 0;
        // First fit: a section joins the earliest batch with the same material and light map that
        // can take its vertices. If batch 0 matches but is too full and batch 1 has another
        // material, the section opens batch 2. Batches are only appended here, so indices already
        // handed out stay valid.
        while (k < m_Batches.size() && !(m_Batches[k]->m_Material == material &&
                                         m_Batches[k]->m_LightMapIndex == lightMap && m_Batches[k]->CanTake(vertices)))
            ++k;
        if (k == m_Batches.size()) {
            m_Batches.push_back(new SStaticMeshBatch(material, lightMap));
            m_BatchDescs.push_back(SElementDesc());
            m_BatchUsed.push_back(0);
        }
        SStaticMeshBatch* batch = m_Batches[k];
        const int32_t element = batch->AddElement(instance, j);
        if (element < 0) continue;
        instance->m_BatchRefs[j].m_Batch = uint32_t(k);
        instance->m_BatchRefs[j].m_Element = uint32_t(element);
        // The visible list gets one place per element of the batch, so it can hold the case where
        // all of them are seen.
        m_BatchDescs[k].m_Elements.resize(batch->m_Elements.size(), 0);
        // A new element changes both vertices and indices, so both revisions move on and the index
        // buffer is marked as not built before RenderBatches calls Build.
        ++batch->m_VertexStream.m_Revision;
        batch->m_IndexBuffer.IncRevision();
        batch->m_IndexBuffer.m_Built = 0;
    }
    instance->m_BatchRegistered = 1;
    return 1;
}

void SMap::AddVisibleInstance(SStaticMeshInstance* instance, SViewport* viewport)
{
    SBox box = instance->GetBox();
    // From here on the box is in view space, so the merged batch bounds and the distance below are
    // relative to the camera. A box that is not finite is left untransformed.
    if (box.IsFinite()) box.TransformAffine(viewport->m_Camera.GetViewMatrix());
    for (const SStaticMeshBatchReference& ref : instance->m_BatchRefs) {
        if (ref.m_Batch >= m_Batches.size() || ref.m_Element == 0xFFFFFFFFu) continue;
        SElementDesc& desc = m_BatchDescs[ref.m_Batch];
        // The first visible element since the last draw resets the list. RenderBatches clears the
        // used flag but leaves the count, so this reset is what removes the old elements.
        if (!m_BatchUsed[ref.m_Batch]) {
            m_BatchUsed[ref.m_Batch] = 1;
            desc.m_Count = 0;
            desc.m_Bounds.SetNull();
        }
        desc.m_Bounds.Merge(box);
        // The count stops at the list's size, so adding an instance twice before a draw cannot
        // write past the end.
        if (desc.m_Count < desc.m_Elements.size()) desc.m_Elements[desc.m_Count++] = ref.m_Element;
    }
    if (m_VisibleCount >= m_VisibleInstances.size()) m_VisibleInstances.resize(m_VisibleCount + 1, nullptr);
    m_VisibleInstances[m_VisibleCount++] = instance;
    // Squared length from the camera to the minimum corner of the view-space box, not to its
    // centre; a corner at (3, 0, 4) gives 25.
    instance->m_ViewDistanceSq = box.IsFinite() ? box.min.SquaredLength() : 0.0f;
}

namespace {

// Ready to draw with: loaded. A failed material never is; one not yet asked for is requested.
bool BatchMaterialReady(SMaterial* material)
{
    // No material counts as ready, so such a batch goes on to SetMaterial with null.
    if (!material) return true;
    if (material->IsLoaded()) return true;
    if (!material->IsLoadFailed() && !material->IsLoadPending()) material->RequestAsyncLoad();
    return false;
}

}  // namespace

void SMap::RenderBatches(IRenderInterface* ri, SViewport* viewport, int32_t pass)
{
    ri->SetTransform(0, SMatrix4());
    // With nothing collected since the last draw, the pass ends before any dynamic index mode is
    // set.
    if (std::find(m_BatchUsed.begin(), m_BatchUsed.end(), 1u) == m_BatchUsed.end()) {
        m_VisibleCount = 0;
        return;
    }
    // Whether a batch's visible ranges went into this pass's upload.
    std::vector<uint8_t> uploaded(m_Batches.size(), 0);
    // Drawing takes two walks over the batches: the first registers the visible index ranges of
    // all of them, the second binds and draws. Mode 0 at the end closes the sequence.
    ri->SetDynamicIndexMode(1, pass);
    for (size_t k = 0; k < m_Batches.size(); ++k) {
        SStaticMeshBatch* batch = m_Batches[k];
        if (!m_BatchUsed[k] || !batch || batch->m_Disabled) continue;
        batch->m_IndexBuffer.Build(batch);
        if (batch->m_Material && batch->m_Material->IsLoadFailed()) continue;
        const SElementDesc& desc = m_BatchDescs[k];
        // A single element is drawn from the full index buffer and needs no upload. Leaving out 0
        // also keeps m_Count - 1 from wrapping around.
        if (desc.m_Count == 1 || desc.m_Count == 0) continue;
        batch->m_VisibleIndices.m_RangeSet = 0;
        batch->m_VisibleIndices.SetRange(batch, &desc, 0, desc.m_Count - 1);
        uploaded[k] = ri->AddDynamicIndexStream(&batch->m_VisibleIndices, pass) ? 1 : 0;
    }
    ri->SetDynamicIndexMode(2, pass);
    for (size_t k = 0; k < m_Batches.size(); ++k) {
        if (!m_BatchUsed[k]) continue;
        // Cleared before any of the skips below, so a batch that cannot be drawn now does not
        // carry its list into the next pass. It also means that a second call without new visible
        // instances draws nothing.
        m_BatchUsed[k] = 0;
        SStaticMeshBatch* batch = m_Batches[k];
        const SElementDesc& desc = m_BatchDescs[k];
        if (!batch || batch->m_Disabled || desc.m_Count == 0) continue;
        SVertexStream* streams[1] = {&batch->m_VertexStream};
        if (!ri->SetVertexStreams(13, streams, 1)) continue;
        batch->m_IndexBuffer.Build(batch);
        if (!BatchMaterialReady(batch->m_Material)) continue;
        SBitmapMaterial* lightMapTexture = nullptr;
        // 0xFFFFFFFF stands for no light map. GetLightMap may start the resource's load here;
        // until it is loaded the batch is lit with a null light-map texture.
        if (batch->m_LightMapIndex != 0xFFFFFFFFu)
            if (SLightMap* lm = GetLightMap(batch->m_LightMapIndex)) lightMapTexture = lm->GetTexture();
        ri->SetLightingState(0, 1, 0, 0, lightMapTexture, 1);
        if (!ri->SetMaterial(batch->m_Material)) continue;
        if (desc.m_Count != 1 && uploaded[k]) {
            SLightMapBatchIndexBuffer& visible = batch->m_VisibleIndices;
            visible.m_RangeSet = 0;
            visible.SetRange(batch, &desc, 0, desc.m_Count - 1);
            if (ri->SetDynamicIndexStream(&visible, pass)) {
                visible.m_RangeSet = 0;
                // Three indices make a triangle, and the offset is halved to give a start index: a
                // count of 36 at offset 120 draws 12 triangles from index 60.
                ri->DrawPrimitive(3, int32_t(visible.m_MinVertex), int32_t(visible.m_Count / 3),
                                  int32_t(visible.m_Offset / 2));
            }
            continue;
        }
        // One element, or ranges the pass could not take: straight from the full index buffer.
        if (!ri->SetIndexStream(&batch->m_IndexBuffer)) continue;
        for (uint32_t i = 0; i < desc.m_Count; ++i) {
            const SStaticMeshBatchElement& e = batch->m_Elements[desc.m_Elements[i]];
            ri->DrawPrimitive(3, e.m_FirstVertex, int32_t(e.m_TriangleCount), int32_t(e.m_FirstIndex));
        }
    }
    ri->SetDynamicIndexMode(0, pass);
    // Vegetation and leaves of the batched instances near the camera.
    if (viewport->m_nRenderFlags & VIEW_VEGETATION) {
        const SVector3 eye = viewport->m_Camera.GetPosition(0);
        for (uint32_t i = 0; i < m_VisibleCount && i < m_VisibleInstances.size(); ++i) {
            SStaticMeshInstance* instance = m_VisibleInstances[i];
            // Squared lengths are compared to avoid a root: the limit is 18000 * 18000 =
            // 324,000,000.
            if (instance && (instance->GetPosition() - eye).SquaredLength() < BILL_DISTANCE * BILL_DISTANCE)
                instance->AddBillsToBatches();
        }
    }
    // The pointers stay in the array; only the count ends the list, and AddVisibleInstance
    // overwrites from the start.
    m_VisibleCount = 0;
}

// ---- Clearing ------------------------------------------------------------------------------------

void SMap::ClearMap()
{
    // Counted in 1 ms pauses: the engine clock may stand still (paused, or a test clock).
    for (uint32_t waited = 0; IsLoadPending(); ++waited) {
        // Completions are processed from this loop, so the wait can end even when nothing else is
        // driving the loader. The state is tested again right after, which saves a pause once the
        // load is done.
        if (IResourceLoader* loader = SGetResourceLoader()) loader->ProcessCompleted();
        if (!IsLoadPending()) break;
        if (waited >= CLEAR_WAIT_MS) {
            SGraphicLogLine() << "Warning: Map " << GetName() << " Load Still Pending At Clear";
            break;
        }
        SSleep();
    }
    if (SMapSlot* slot = FindSlot())
        if (slot->pMap == this && slot->pScene) {
            slot->pScene->Clear();
            if (slot->pScene->GetStaticGeometryUser() == this) slot->pScene->SetStaticGeometry(nullptr, nullptr);
            if (slot->pScene->GetMapTrackUser() == this) slot->pScene->SetMapTrackLinks(nullptr, nullptr);
        }
    for (SSceneNode* node : m_Nodes)
        if (node) node->Release();
    m_Nodes.clear();
    m_NodeByNameCrc.clear();
    m_Fluids.clear();
    if (m_LightMapResource) {
        // Others may still hold the resource, so its light maps are freed explicitly and its owner
        // pointer cleared rather than left to its destructor.
        m_LightMapResource->ClearLightMaps();
        m_LightMapResource->m_OwnerMap = nullptr;
        m_LightMapResource->Release();
        m_LightMapResource = nullptr;
    }
    if (IAudioSystem* audio = SGraphic::GetExistingAudioSystem()) audio->_StopAllSound(true);
    StopCameraAction();
    FreeBatches();
}

SMap* SGetCurrentMap()
{
    SGraphic* graphic = SGraphic::Instance();
    if (!graphic) return nullptr;
    SGraphicObject* map = graphic->GetCurrentMapSlot().pMap;
    // The slot holds a general graphic object, so its class is checked before the cast; a map
    // still loading gives null.
    return map && map->IsLoaded() && map->IsKindOf(&ZNV_RUNTIME_CLASS(SMap)) ? static_cast<SMap*>(map) : nullptr;
}
