// What the characters need of the logic maps. The maps sit above the characters in the layers,
// so the map module installs its implementation here; while none is installed (no map pool) no
// map is valid, characters cannot be put on a map, and map-bound handle checks fail.
#pragma once

#include <cstdint>
#include <vector>

#include "base/logic_math.h"

class SNpc;
struct SNpcCollideRecord;

// A patrol path of the path table as the character AI walks it: the path's map template, end
// type (1 back and forth, 0 loop, other stay), common point operation with its two parameters,
// and per way point its revive id, operation, parameter, position and direction.
struct SNpcPatrolPath {
    enum { MAX_POINTS = 20 };
    struct SPoint {
        int32_t m_ReviveId = 0;
        int32_t m_Op = 0;
        int32_t m_Param = 0;
        SLogicVectorBase m_Pos{0, 0, 0};
        int32_t m_Dir = 0;
    };
    int32_t m_MapTemplate = 0;
    int32_t m_EndType = 0;
    int32_t m_OpType = 0;
    int32_t m_OpParam[2] = {};
    int32_t m_Count = 0;
    SPoint m_Points[MAX_POINTS];
};

// Main thread only.
class INpcMapLink {
public:
    virtual ~INpcMapLink() = default;
    // mapIndex names a valid logic map of the map pool.
    virtual bool IsValidMap(int32_t mapIndex) = 0;
    // The grade a map passes to character creation.
    virtual int32_t GetGrade(int32_t mapIndex) = 0;
    // Puts the character on the map (its map index becomes mapIndex); false when refused.
    virtual bool AddNpc(int32_t mapIndex, int32_t npcIndex, const SLogicVectorBase& pos) = 0;
    // Takes the character off the map and runs its map-leave handling (map index -1).
    virtual void RemoveNpc(int32_t mapIndex, int32_t npcIndex) = 0;
    // The map's template id; 0 for no valid map.
    virtual int32_t GetTemplateId(int32_t mapIndex) = 0;
    // The region of pos on the map; -1 outside its grid or without a map.
    virtual int32_t CalcRegionIndex(int32_t mapIndex, const SLogicVectorBase& pos) = 0;
    // Moves the character between two regions of the map.
    virtual void ChgNpcRegion(int32_t mapIndex, int32_t npcIndex, int32_t from, int32_t to) = 0;
    // Where a move of the character from `from` by delta ends on the map's geometry.
    virtual SLogicVectorBase MoveTest3D(int32_t mapIndex, int32_t npcIndex, const SLogicVectorBase& from,
                                        const SLogicVectorBase& delta) = 0;
    // The pool index of the client's current map; -1 for none.
    virtual int32_t GetClientMapIndex() = 0;
    // The map's type; 0 without a valid map.
    virtual int32_t GetMapType(int32_t mapIndex) = 0;
    // The instance level of an instance map; -1 for other maps and without a valid map.
    virtual int32_t GetInstanceLevel(int32_t mapIndex) = 0;
    // A three-dimensional sweep of the character by delta: end gets the reachable point; answers
    // the hit flags (1 and 2 the collision world's contact bits, 4 the vertical part stopped).
    // Without a collision world the move is free.
    virtual int32_t SweepNpc3D(int32_t mapIndex, int32_t npcIndex, const SLogicVectorBase& from,
                               const SLogicVectorBase& delta, SLogicVectorBase& end) = 0;
    // A horizontal move by (dx, dy); true when it was blocked. end gets where it ends.
    virtual bool MoveNpc2D(int32_t mapIndex, int32_t npcIndex, const SLogicVectorBase& from, int32_t dx,
                           int32_t dy, SLogicVectorBase& end) = 0;
    // A horizontal move of at most length units towards to; true when it was blocked.
    virtual bool MoveNpcTo(int32_t mapIndex, int32_t npcIndex, const SLogicVectorBase& from,
                           const SLogicVectorBase& to, int32_t length, SLogicVectorBase& end) = 0;
    // The floor height under pos searched down from pos.z; false when none is found.
    virtual bool FindFloor(int32_t mapIndex, int32_t npcIndex, const SLogicVectorBase& pos,
                           int32_t& height) = 0;
    // pos dropped onto the map's ground (z only); false when the ground test fails or there is
    // no valid map. A map without a collision world keeps pos.
    virtual bool SnapToGround(int32_t mapIndex, const SLogicVectorBase& pos, SLogicVectorBase& out) = 0;
    // What the character at pos stands on: 0 nothing, 1 something, 2 inside a body or without a
    // collision world. bodyNpc gets the pool index of the character whose body was touched (-1).
    virtual int32_t CheckGround(int32_t mapIndex, int32_t npcIndex, const SLogicVectorBase& pos,
                                int32_t& bodyNpc) = 0;
    // After a move of a character that triggers traps: leaves and enters traps as the move says.
    virtual void CheckTrap(int32_t mapIndex, int32_t npcIndex, const SLogicVectorBase& from,
                           const SLogicVectorBase& to, bool walk) = 0;
    // The map shows player characters (its flag bit 14).
    virtual bool ShowsPlayers(int32_t mapIndex) = 0;
    // The map's spawn table exists.
    virtual bool HasSpawnTable(int32_t mapIndex) = 0;
    // A cell of the map's spawn table (rows 1-based); 0 and "" outside it or without a table.
    virtual int32_t GetSpawnInt(int32_t mapIndex, int32_t row, int32_t column) = 0;
    virtual const char* GetSpawnStr(int32_t mapIndex, int32_t row, int32_t column) = 0;
    // Where the character may stand at pos: false when pos is not walkable or no free spot is
    // found near it. Without the map's tests pos itself.
    virtual bool FindFreeSpot(int32_t mapIndex, int32_t npcIndex, const SLogicVectorBase& pos,
                              SLogicVectorBase& spot) = 0;
    // Revive point n of the map (1-based); false without it.
    virtual bool GetRevivePos(int32_t mapIndex, int32_t n, SLogicVectorBase& out) = 0;
    // The map's template flags (column 30) hold any bit of mask.
    virtual bool TestMapFlag(int32_t mapIndex, uint32_t mask) = 0;
    // The character's collision body enters or leaves the map's geometry; false when refused.
    virtual bool RegisterBody(int32_t mapIndex, SNpcCollideRecord* record) = 0;
    virtual void UnregisterBody(int32_t mapIndex, SNpcCollideRecord* record) = 0;
    // The map's collision mask; every bit without a map.
    virtual int32_t GetCollideMask(int32_t mapIndex) = 0;
    // The patrol path of pathId; false when the path table has no such row.
    virtual bool GetPatrolPath(int32_t pathId, SNpcPatrolPath& out) = 0;
    // The plain trap (style 0) of the map nearest to pos in 2D within range (any distance for
    // range <= 0): its position and its trap range; false when there is none.
    virtual bool FindNearestPlainTrap(int32_t mapIndex, const SLogicVectorBase& pos, int32_t range,
                                      SLogicVectorBase& trapPos, int32_t& trapRange) = 0;
    // The characters of the region holding pos and of the neighbouring regions whose borders lie
    // within distance of it (at most 9 regions), region by region in the map's order.
    virtual void GetNearNpcs(int32_t mapIndex, const SLogicVectorBase& pos, int32_t distance,
                             std::vector<int32_t>& out) = 0;
    // A boss of the map died.
    virtual void OnBossDead(int32_t mapIndex, int32_t npcIndex) = 0;
    // The live character of that id on the map; null without one or without a valid map.
    virtual SNpc* FindNpcOnMap(int32_t mapIndex, int32_t id) = 0;
    // Whether a route for the character leads from `from` to `to`; false without route data.
    virtual bool BuildRoute(int32_t npcIndex, const SLogicVectorBase& from, const SLogicVectorBase& to) = 0;
};

// The 6-byte packed position of the server: x and y 17 bits each, a 14-bit extra value.
void SUnpackNpcPos(const uint8_t* bytes, int32_t& x, int32_t& y, int32_t& extra);
// The 5-byte variant: the same x and y, a 6-bit extra value.
void SUnpackNpcPos5(const uint8_t* bytes, int32_t& x, int32_t& y, int32_t& extra);

// A horizontal move of at most length units towards to where nothing blocks (a map without
// collision geometry): end gets where it ends (from's height); never blocked.
void SNpcFreeMoveTo(const SLogicVectorBase& from, const SLogicVectorBase& to, int32_t length, SLogicVectorBase& end);

// The current logic world's link; null while there is no world.
INpcMapLink* SGetNpcMapLink();
// False without a link.
bool SIsValidNpcMap(int32_t mapIndex);
