// What the missiles need of the logic maps. The maps sit above the missiles in the layers, so
// the logic world installs the implementation; without one no map is valid and no missile can
// be created.
#pragma once

#include <cstdint>
#include <vector>

#include "base/logic_math.h"

struct SMissleShape;

// Main thread only. Missiles are named by their pool slot.
class IMissleMapLink {
public:
    virtual ~IMissleMapLink() = default;

    virtual bool IsValidMap(int32_t /*map*/) { return false; }
    // The region of pos; -1 outside the map's grid or without a map.
    virtual int32_t CalcRegionIndex(int32_t /*map*/, const SLogicVectorBase& /*pos*/) { return -1; }
    // Column and row of a region in the map's grid; false outside it.
    virtual bool GetRegionColRow(int32_t /*map*/, int32_t /*region*/, int32_t& /*col*/, int32_t& /*row*/)
    {
        return false;
    }
    // Enters the missile in the region of pos: the region, or -1 when the map refuses.
    virtual int32_t AddMissle(int32_t /*map*/, int32_t /*slot*/, const SLogicVectorBase& /*pos*/) { return -1; }
    virtual void RemoveMissle(int32_t /*map*/, int32_t /*slot*/, int32_t /*region*/) {}
    virtual bool ChgMissleRegion(int32_t /*map*/, int32_t /*slot*/, int32_t /*from*/, int32_t /*to*/)
    {
        return false;
    }
    // The regions whose borders lie within distance of pos, at most capacity; their count.
    virtual int32_t GetNearRegions(int32_t /*map*/, const SLogicVectorBase& /*pos*/, int32_t* /*list*/,
                                   int32_t /*capacity*/, int32_t /*distance*/)
    {
        return 0;
    }
    // The pool indices of the live characters, and the pool slots of the missiles, of a region.
    virtual void GetRegionNpcs(int32_t /*map*/, int32_t /*region*/, std::vector<int32_t>& out) { out.clear(); }
    virtual void GetRegionMissles(int32_t /*map*/, int32_t /*region*/, std::vector<int32_t>& out) { out.clear(); }
    // A straight move tested against the map's collision in steps: end gets the reachable point.
    virtual void MoveTestTo(int32_t /*map*/, const SLogicVectorBase& /*from*/, const SLogicVectorBase& to,
                            int32_t /*step*/, SLogicVectorBase& end)
    {
        end = to;
    }
    // pos dropped onto the ground into out; false when the projection fails (out untouched).
    virtual bool ProjectPos(int32_t /*map*/, const SLogicVectorBase& /*pos*/, SLogicVectorBase& /*out*/)
    {
        return false;
    }
    // The ground test at pos reports something under it.
    virtual bool RayTestHit(int32_t /*map*/, const SLogicVectorBase& /*pos*/) { return false; }
    // The floor height under pos; false when none is found.
    virtual bool GetGroundHeight(int32_t /*map*/, const SLogicVectorBase& /*pos*/, int32_t& /*height*/)
    {
        return false;
    }
    // The map's geometry reports that the hit shape touches the collision body of the character
    // (pool index).
    virtual bool ShapeTouchesBody(int32_t /*map*/, const SMissleShape& /*shape*/, int32_t /*npc*/) { return false; }
    // A missile made by spawn point `point` of the map has gone.
    virtual void OnSpawnGone(int32_t /*map*/, int32_t /*point*/) {}
    // The camera shakes (forced) for a hit test of the local player's missile.
    virtual void ShakeCamera(int32_t /*duration*/, int32_t /*offset*/, int32_t /*angle*/, int32_t /*blur*/) {}
};

// Null uninstalls. The link must outlive its installation.
void SSetMissleMapLink(IMissleMapLink* link);
// Never null: the default link while none is installed.
IMissleMapLink& SGetMissleMapLink();
