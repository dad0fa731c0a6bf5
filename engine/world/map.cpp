// SMap: its stored body by version, the load completion that fills the map's scene and tells the
// game, node lookup, light maps and clearing.
#include "engine/world/map.h"

#include <cstring>

#include "base/crc32.h"
#include "engine/core/camera_action.h"
#include "engine/core/graphic_log.h"
#include "engine/core/navigation.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/resource_cache.h"
#include "engine/core/scene_node.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/iaudio_system.h"
#include "engine/world/light_map.h"
#include "system/thread.h"

ZNV_IMPLEMENT_CLASS(SMap)

namespace {

enum {
    VERSION_SKIP_BLOCK = 302,  // this version and older carry 48 bytes after the light floats
    VERSION_CHARACTER_GROUP = 312,
    VERSION_BLOOM = 317,
    VERSION_DOF = 323,
    SKIPPED_BYTES = 48,
};

// File order of the bloom and depth-of-field values.
const int kBloomOrder[6] = {1, 2, 0, 3, 4, 5};
const int kDOFOrder[5] = {4, 3, 2, 1, 0};

struct SCbMapLoaded {
    SCommandHeader h;
    SGraphicCallBackFun pfnCallBack;
};

void ExecMapLoaded(void*, const void* data)
{
    const SCbMapLoaded r = SLoadRecord<SCbMapLoaded>(data);
    if (r.pfnCallBack) r.pfnCallBack(1, 0, 0);
}

void DrawMapBatches(void* user, IRenderInterface* ri, SViewport* viewport)
{
    SMap* map = static_cast<SMap*>(user);
    if (map->IsLoaded()) map->RenderBatches(ri, viewport, 2);
}

uint32_t NameKey(const char* name) { return SToCrc32(name, static_cast<int>(strlen(name))); }

}  // namespace

SMap::SMap() = default;

SMap::~SMap() { ClearMap(); }

// ---- Body ----------------------------------------------------------------------------------------

void SMap::Serialize(SArchive& archive)
{
    SGraphicObject::Serialize(archive);
    if (archive.IsStoring()) {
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
    m_Nodes.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        SGraphicObject* object = nullptr;
        SReadEmbeddedObject(archive, &object);
        if (object && object->IsKindOf(&ZNV_RUNTIME_CLASS(SSceneNode)))
            m_Nodes[i] = static_cast<SSceneNode*>(object);
        else if (object)
            object->Release();
        if (SArFailed()) return;
    }

    SGraphicObject* ref = nullptr;
    SReadObjectRef(archive, &ref);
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
        std::vector<uint8_t> skipped;
        SArReadBytes(archive, skipped, SKIPPED_BYTES);
    }
    if (version >= VERSION_CHARACTER_GROUP) SArRead(archive, m_CharacterGroupFlag);
    if (version >= VERSION_BLOOM)
        for (int i : kBloomOrder) SArRead(archive, m_BloomParams[i]);
    if (version >= VERSION_DOF) {
        SArRead(archive, m_DOFEnable);
        for (int i : kDOFOrder) SArRead(archive, m_DOFParams[i]);
    }
}

// ---- Load completion -----------------------------------------------------------------------------

SMapSlot* SMap::FindSlot() const
{
    SGraphic* graphic = SGraphic::Instance();
    if (!graphic) return nullptr;
    for (int32_t i = 0; i < SGraphic::MAP_SLOTS; ++i) {
        SMapSlot& slot = graphic->GetMapSlot(i);
        if (slot.pMap && strcmp(slot.pMap->GetName(), GetName()) == 0) return &slot;
    }
    return nullptr;
}

void SMap::FileOverlapAsynComplete(const void* data, uint32_t result)
{
    SGraphicObject::FileOverlapAsynComplete(data, result);
    SMapSlot* slot = FindSlot();
    if (!slot || !slot->pNavigation) return;
    static_cast<SNavigation*>(slot->pNavigation)->SetReady(true);

    if (result == 1) {
        for (SSceneNode* node : m_Nodes) {
            if (!node) continue;
            node->PostLoad();
            if (slot->pScene) slot->pScene->AddSceneNode(node);
            if (node->IsKindOf(&ZNV_RUNTIME_CLASS(SFluid))) m_Fluids.push_back(node);
            m_NodeByNameCrc[NameKey(node->GetName())] = node;
        }
        if (slot->pScene) slot->pScene->SetStaticGeometry(&DrawMapBatches, this);
        if (SGraphic* graphic = SGraphic::Instance()) graphic->PostLoadMapCurves();
    }
    RebuildBatches();
    NotifyLoaded();
}

void SMap::NotifyLoaded()
{
    SGraphic* graphic = SGraphic::Instance();
    if (!graphic) return;
    SGraphicCallBackFun callback = graphic->GetGraphicCallBack();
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

SLightMap* SMap::GetLightMap(uint32_t index)
{
    if (!m_LightMapResource) return nullptr;
    if (m_LightMapResource->IsLoaded()) return m_LightMapResource->GetLightMap(index);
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
    if (!m_CameraAction) return;
    m_CameraAction->Stop();
    m_CameraAction->StopBlends();
    m_CameraAction->Release();
    m_CameraAction = nullptr;
}

// ---- Batches -------------------------------------------------------------------------------------

void SMap::RebuildBatches()
{
    for (SSceneNode* node : m_Nodes)
        if (node && !node->IsSpinning()) AddInstanceToBatches(node);
}

int SMap::AddInstanceToBatches(SSceneNode* instance) { return 0; }

void SMap::RenderBatches(IRenderInterface* ri, SViewport* viewport, int32_t pass) {}

// ---- Clearing ------------------------------------------------------------------------------------

void SMap::ClearMap()
{
    // Counted in 1 ms pauses: the engine clock may stand still (paused, or a test clock).
    for (uint32_t waited = 0; IsLoadPending(); ++waited) {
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
        }
    for (SSceneNode* node : m_Nodes)
        if (node) node->Release();
    m_Nodes.clear();
    m_NodeByNameCrc.clear();
    m_Fluids.clear();
    if (m_LightMapResource) {
        m_LightMapResource->ClearLightMaps();
        m_LightMapResource->m_OwnerMap = nullptr;
        m_LightMapResource->Release();
        m_LightMapResource = nullptr;
    }
    if (IAudioSystem* audio = SGraphic::GetExistingAudioSystem()) audio->_StopAllSound(true);
    StopCameraAction();
}

SMap* SGetCurrentMap()
{
    SGraphic* graphic = SGraphic::Instance();
    if (!graphic) return nullptr;
    SGraphicObject* map = graphic->GetCurrentMapSlot().pMap;
    return map && map->IsLoaded() && map->IsKindOf(&ZNV_RUNTIME_CLASS(SMap)) ? static_cast<SMap*>(map) : nullptr;
}
