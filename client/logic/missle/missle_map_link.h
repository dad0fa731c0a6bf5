// What the missiles need of the logic maps. The maps sit above the missiles in the layers, so
// the logic world installs the implementation before any module runs.
#pragma once

#include <cstdint>
#include <vector>

#include "base/logic_math.h"

struct SMissleShape;

// Main thread only. Missiles are named by their pool slot.
class IMissleMapLink {
public:
    virtual ~IMissleMapLink() = default;

    virtual bool IsValidMap(int32_t map) = 0;
    // The region of pos; -1 outside the map's grid or without a map.
    virtual int32_t CalcRegionIndex(int32_t map, const SLogicVectorBase& pos) = 0;
    // Column and row of a region in the map's grid; false outside it.
    virtual bool GetRegionColRow(int32_t map, int32_t region, int32_t& col, int32_t& row) = 0;
    // Enters the missile in the region of pos: the region, or -1 when the map refuses.
    virtual int32_t AddMissle(int32_t map, int32_t slot, const SLogicVectorBase& pos) = 0;
    virtual void RemoveMissle(int32_t map, int32_t slot, int32_t region) = 0;
    virtual bool ChgMissleRegion(int32_t map, int32_t slot, int32_t from, int32_t to) = 0;
    // The regions whose borders lie within distance of pos, at most capacity; their count.
    virtual int32_t GetNearRegions(int32_t map, const SLogicVectorBase& pos, int32_t* list,
                                   int32_t capacity, int32_t distance) = 0;
    // The pool indices of the live characters, and the pool slots of the missiles, of a region.
    virtual void GetRegionNpcs(int32_t map, int32_t region, std::vector<int32_t>& out) = 0;
    virtual void GetRegionMissles(int32_t map, int32_t region, std::vector<int32_t>& out) = 0;
    // A straight move tested against the map's collision in steps: end gets the reachable point.
    virtual void MoveTestTo(int32_t map, const SLogicVectorBase& from, const SLogicVectorBase& to,
                            int32_t step, SLogicVectorBase& end) = 0;
    // pos dropped onto the ground into out; false when the projection fails (out untouched).
    virtual bool ProjectPos(int32_t map, const SLogicVectorBase& pos, SLogicVectorBase& out) = 0;
    // The ground test at pos reports something under it.
    virtual bool RayTestHit(int32_t map, const SLogicVectorBase& pos) = 0;
    // The floor height under pos; false when none is found.
    virtual bool GetGroundHeight(int32_t map, const SLogicVectorBase& pos, int32_t& height) = 0;
    // The map's geometry reports that the hit shape touches the collision body of the character
    // (pool index).
    virtual bool ShapeTouchesBody(int32_t map, const SMissleShape& shape, int32_t npc) = 0;
    // A missile made by spawn point `point` of the map has gone.
    virtual void OnSpawnGone(int32_t map, int32_t point) = 0;
    // The camera shakes (forced) for a hit test of the local player's missile.
    virtual void ShakeCamera(int32_t duration, int32_t offset, int32_t angle, int32_t blur) = 0;
};

// The current logic world's link; none is a wiring fault that stops the client, naming it.
IMissleMapLink& SGetMissleMapLink();
