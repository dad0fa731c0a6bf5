// The patrol path table "./settings/map/pathset.txt" ("PathSet"): each path names up to 20 way
// points by the revive points of one map; the character AI reads it through SMapPathQueryer.
#pragma once

#include <cstdint>

#include "base/logic_math.h"
#include "client/core/tab_config.h"

enum : int32_t {
    MPATHSET_ID = 0,
    MPATHSET_MAP_ID = 1,
    MPATHSET_END_TYPE = 2,
    MPATHSET_POINTOP_TYPE = 3,
    MPATHSET_POINTOP_PARAM0 = 4,
    MPATHSET_POINTOP_PARAM1 = 5,
    MPATHSET_POINT_NUM = 6,
    MPATHSET_POINT_FIRST = 7,  // + 3i: revive id, operation, parameter of way point i
    MPATHSET_POINTS = 20,
    MPATHSET_COLUMN_COUNT = MPATHSET_POINT_FIRST + 3 * MPATHSET_POINTS,
};

class SMapPathSet : public STabConfigHelper {
public:
    explicit SMapPathSet(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
};

class SMapPathSetCreator : public STabConfigCreatorT<SMapPathSet> {
public:
    SMapPathSetCreator();
};
SMapPathSetCreator& SGetMapPathSetCreator();
// The loaded table, or null.
SMapPathSet* SGetMapPathSetTable();

// Path id N is row N. Short-lived: valid while the table stays loaded. Main thread only.
class SMapPathQueryer : public STabConfigQueryer {
public:
    explicit SMapPathQueryer(int32_t pathId);
    int32_t GetPathId() const { return m_PathId; }
    // (0, 0, 0) unless way point i names a revive point of the path's map.
    void GetPointPos(int32_t i, SLogicVectorBase& out) const;
    int32_t GetPointDir(int32_t i) const;
    // The way point nearest in 3-D (closer than a squared distance of 2^31 - 1); -1 for none.
    int32_t FindNearestPoint(const SLogicVectorBase& pos) const;

private:
    // The revive row of way point i on the path's map, with the map's table; 0 when none.
    int32_t PointRevive(int32_t i, int32_t& mapId) const;
    int32_t m_PathId;
};
