// SMap: one map's static world: the nodes placed in it, its light maps, bounds and map-wide render
// parameters; at run time the lookup of nodes by name and the static-mesh batches.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "base/stl_allocator.h"
#include "engine/core/graphic_object.h"
#include "engine/core/math.h"
#include "engine/world/static_mesh_batch.h"

class IRenderInterface;
class SCameraAction;
class SLightMap;
class SLightMapResource;
class SSceneNode;
class SStaticMeshBatch;
class SStaticMeshInstance;
class SViewport;
struct SMapSlot;

class SMap : public SGraphicObject {
    ZNV_DECLARE_CLASS(SMap)
public:
    // Longest wait for a pending load when the map is cleared.
    static constexpr uint32_t CLEAR_WAIT_MS = 10000;
    // Batched instances nearer the camera than this show their leaves and vegetation.
    static constexpr float BILL_DISTANCE = 18000.0f;

    SMap();
    ~SMap() override;

    void Serialize(SArchive& archive) override;
    // End of the asynchronous load: fills the slot's scene, builds the batches, tells the game.
    void FileOverlapAsynComplete(const void* data, uint32_t result) override;

    // Null without a light-map resource, while it loads or when light maps are off; the first
    // request starts its load.
    SLightMap* GetLightMap(uint32_t index);
    // By the CRC-32 of the name (the later of two nodes of one name); null before the load.
    SSceneNode* FindNode(const char* name) const;
    // First node of that object name.
    SSceneNode* FindNodeByName(const char* name) const;

    // Rebuilds the static-mesh batches from the nodes.
    void RebuildBatches();
    // 1 when the node joined the batches.
    int AddInstanceToBatches(SSceneNode* instance);
    void RenderBatches(IRenderInterface* ri, SViewport* viewport, int32_t pass);
    // A batched instance seen this frame: its sections join their batches' visible lists.
    void AddVisibleInstance(SStaticMeshInstance* instance, SViewport* viewport);

    void UpdateCameraAction(float seconds);
    void StopCameraAction();
    // The map's running track (null clears it); one reference held.
    void SetCameraAction(SCameraAction* track);
    bool IsCameraFree() const { return m_CameraAction == nullptr; }
    // The named camera track of this map, of the tracks the facade loaded for maps; null for a
    // null name or a track the map does not have. The second form names the map.
    SCameraAction* FindCurve(const char* curveName) const { return FindCurve(GetName(), curveName); }
    static SCameraAction* FindCurve(const char* mapName, const char* curveName);
    int LoadCurve(const char* name) { return 1; }
    void UnloadCurve(const char* name) {}

    // Empties the map as its destruction does: waits (bounded) for its load, empties its scene,
    // releases nodes and light maps, stops the sounds and frees the batches.
    void ClearMap();

    std::vector<SSceneNode*> m_Nodes;  // owned
    uint32_t m_Setting1 = 3;
    uint32_t m_Setting2 = 0;
    uint32_t m_Setting3 = 0;
    SBox m_Bounds = SBox(SVector3(-50000, -50000, -50000), SVector3(50000, 50000, 50000));
    SLightMapResource* m_LightMapResource = nullptr;  // one reference
    float m_LightParam1 = 0.0f;
    float m_LightParam2 = 1.0f;
    float m_EffectLightScale = 1.0f;
    SCameraAction* m_CameraAction = nullptr;
    // Filled by the load, a node at a time, and emptied by the close: its entries come from the
    // size pools.
    std::map<uint32_t, SSceneNode*, std::less<uint32_t>, STLAllocator<std::pair<const uint32_t, SSceneNode*>>>
        m_NodeByNameCrc;
    uint32_t m_CharacterGroupFlag = 0;
    std::vector<SSceneNode*> m_Fluids;  // not owned
    float m_BloomParams[6] = {1.3f, 0.85f, 1.0f, 1.0f, 0.55f, 2.0f};
    uint32_t m_DOFEnable = 0;
    float m_DOFParams[5] = {40.0f, 100.0f, 28000.0f, 2.0f, 1.5f};
    std::vector<SStaticMeshBatch*> m_Batches;  // owned
    std::vector<uint32_t> m_BatchUsed;
    std::vector<SElementDesc> m_BatchDescs;
    std::vector<SStaticMeshInstance*> m_VisibleInstances;
    uint32_t m_VisibleCount = 0;

private:
    // The facade slot holding this map, or null.
    SMapSlot* FindSlot() const;
    void NotifyLoaded();
    void FreeBatches();
};

// The current map of the facade when it is loaded, else null.
SMap* SGetCurrentMap();
