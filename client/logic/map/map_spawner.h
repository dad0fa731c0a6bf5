// The map's spawner: brings the locally simulated characters of the map's spawn points onto the
// map, and brings them back a while after they are gone. Points whose characters the server
// creates (styles 0 and 1) are left alone.
#pragma once

#include <cstdint>
#include <vector>

#include "base/logic_math.h"

// Main thread only.
class SMapSpawner {
public:
    // One record per spawn table row (record i is row i + 1).
    struct SSpawnPointListInfo {
        int32_t m_Row;
        SLogicVectorBase m_LastPos;
        int32_t m_Spawned;
        int32_t m_Wanted;
        // Unix seconds before which the point does not spawn; 0 means now.
        uint32_t m_NextTime;
        int32_t m_Enabled;
    };

    // The map's template id is given by the map, which marks itself live only after its Init.
    void Init(int32_t mapIndex, int32_t templateId);
    void Clear();
    // Also lets go of the map's missiles' points: missiles outlive the map, and a later map in
    // the same slot must not hear of them.
    void Reset();
    // One spawn pass: the points of npcta_type 4 characters first, then the others.
    void Update();
    // Spawns what point i lacks; level < 1 takes the point's own level.
    void Spawn(int32_t i, int32_t creatorArg, int32_t level);
    // A thing of point i went away: re-arms the point's timer.
    void OnSpawnGone(int32_t i);
    void EnableSpawn(const char* name, bool enable, int32_t creatorArg, int32_t level);

    int32_t GetMapIndex() const { return m_MapIndex; }
    int32_t GetRecordCount() const { return static_cast<int32_t>(m_Records.size()); }
    // Null for an index out of range.
    SSpawnPointListInfo* GetRecord(int32_t i)
    {
        return i >= 0 && i < GetRecordCount() ? &m_Records[static_cast<size_t>(i)] : nullptr;
    }

private:
    // The delay of the point's kind in 50-ms frames.
    int32_t GetDelay(int32_t row) const;
    void SpawnNpc(int32_t i, int32_t k, int32_t batch, const SLogicVectorBase& pos, int32_t level);
    void SpawnMissle(int32_t i, int32_t k, const SLogicVectorBase& pos);

    std::vector<SSpawnPointListInfo> m_Records;
    int32_t m_MapIndex = -1;
    int32_t m_TemplateId = 0;
};
