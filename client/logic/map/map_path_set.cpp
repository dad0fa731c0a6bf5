/*
 * Declares the columns of the patrol path table and resolves its way points to places. A queryer
 * binds to one row when constructed; a way point then leads from its revive id, through the revive
 * table of the path's map, to a position and direction. PointRevive does the checks for both
 * getters.
 */
#include "client/logic/map/map_path_set.h"

#include <cstdio>

#include "base/int_range.h"
#include "client/core/client_cfg_data.h"
#include "client/core/logic_cfg.h"
#include "client/logic/map/map_cfg.h"
#include "client/logic/map/numbered_cols.h"

SMapPathSetCreator::SMapPathSetCreator() : STabConfigCreatorT<SMapPathSet>("./settings/map/pathset.txt")
{
    static const char* const kHead[] = {"path_id", "path_map_id", "path_end_type", "path_pointop_type",
                                        "path_pointop_param0", "path_pointop_param1", "path_point_num"};
    for (const char* c : kHead)
        DecColInt(c);
    static const SNumberedCol kPoint[] = {SIntCol("path_pointid_%d"), SIntCol("path_pointop_%d"),
                                          SIntCol("path_point%d_param0")};
    // Columns are read by number, so this order must match the enum: 7 head columns, then 3 for
    // each way point, which puts the revive id of way point 2 at 7 + 3 * 2 = 13.
    for (int i = 0; i < MPATHSET_POINTS; ++i)
        SDecNumberedCols(*this, kPoint, i);
}

SMapPathSetCreator& SGetMapPathSetCreator()
{
    static SMapPathSetCreator s_Creator;
    return s_Creator;
}

SMapPathSet* SGetMapPathSetTable()
{
    if (auto* t = dynamic_cast<SMapPathSet*>(SGetMapPathSet()))
        return t;
    return SGetCfgAs<SMapPathSet>("PathSet");
}

SMapPathQueryer::SMapPathQueryer(int32_t pathId) : m_PathId(pathId)
{
    if (const SMapPathSet* t = SGetMapPathSetTable())
        t->GetQueryer(SOneBasedIndex(pathId), *this);
}

int32_t SMapPathQueryer::PointRevive(int32_t i, int32_t& mapId) const
{
    // The row's own point count is data and may exceed the declared columns, hence the second
    // limit.
    if (i < 0 || i >= GetInt(MPATHSET_POINT_NUM) || i >= MPATHSET_POINTS)
        return 0;
    mapId = GetInt(MPATHSET_MAP_ID);
    const SMapReviveCfg* revive = mapId != 0 ? SGetMapReviveTable(mapId) : nullptr;
    if (!revive)
        return 0;
    const int32_t id = GetInt(MPATHSET_POINT_FIRST + 3 * i);
    // A non-zero answer also promises that the map's revive table exists, so the callers use it
    // without a null test.
    return id >= 1 && id <= revive->GetRowNum() ? id : 0;
}

void SMapPathQueryer::GetPointPos(int32_t i, SLogicVectorBase& out) const
{
    out = SLogicVectorBase{0, 0, 0};
    int32_t mapId = 0;
    if (const int32_t id = PointRevive(i, mapId))
        SGetMapReviveTable(mapId)->GetPos(id, out);
}

int32_t SMapPathQueryer::GetPointDir(int32_t i) const
{
    int32_t mapId = 0;
    const int32_t id = PointRevive(i, mapId);
    return id ? SGetMapReviveTable(mapId)->GetDir(id) : 0;
}

int32_t SMapPathQueryer::FindNearestPoint(const SLogicVectorBase& pos) const
{
    const int32_t n = GetInt(MPATHSET_POINT_NUM);
    if (n <= 0)
        return -1;
    // Starting value and limit in one: points 46341 or more units away are never chosen.
    int64_t best = 2147483647;
    int32_t found = -1;
    for (int32_t i = 0; i < n; ++i) {
        SLogicVectorBase p;
        GetPointPos(i, p);
        if (p.x < 0 || p.y < 0 || p.z < 0)
            continue;
        const int64_t dx = int64_t{p.x} - pos.x, dy = int64_t{p.y} - pos.y, dz = int64_t{p.z} - pos.z;
        const int64_t d = dx * dx + dy * dy + dz * dz;
        // Strictly less, so the first of equally near points wins.
        if (d < best) {
            best = d;
            found = i;
        }
    }
    return found;
}
