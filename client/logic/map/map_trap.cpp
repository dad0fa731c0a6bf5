/*
 * Finds which trap a point or a move enters, from the rows of one map's trap table.
 * SMapTrapChecker turns its map index into a logic map, uses that map's template id to get the
 * table, and asks FindTrapAt about points of the move. Trap numbers are 1-based throughout: row r
 * is reported as r + 1, which leaves 0 free to mean no trap.
 */
#include "client/logic/map/map_trap.h"

#include "client/logic/map/logic_map.h"

int32_t SMapTrapCfg::GetIntAttr(int32_t trap, int32_t column) const
{
    // Trap 1 is row 0, so the bounds are tested before the number is shifted down by one.
    if (trap < 1 || trap > GetRowNum())
        return 0;
    return GetInt(trap - 1, column);
}

const char* SMapTrapCfg::GetStrAttr(int32_t trap, int32_t column) const
{
    if (trap < 1 || trap > GetRowNum())
        return nullptr;
    return GetStr(trap - 1, column);
}

int32_t SMapTrapCfg::FindTrapAt(int32_t x, int32_t y, int32_t z, int32_t style) const
{
    for (int32_t r = 0; r < GetRowNum(); ++r) {
        if (GetInt(r, MTRAP_SHAPE) != 0)
            continue;
        if (style != MTRAP_STYLE_ANY && GetInt(r, MTRAP_STYLE) != style)
            continue;
        // Widened before subtracting, so the difference of two 32-bit coordinates cannot overflow.
        const int64_t dx = static_cast<int64_t>(x) - GetInt(r, MTRAP_X);
        const int64_t dy = static_cast<int64_t>(y) - GetInt(r, MTRAP_Y);
        const int64_t dz = static_cast<int64_t>(z) - GetInt(r, MTRAP_Z);
        const int64_t range = GetInt(r, MTRAP_RANGE);
        // Squares are compared to avoid a root. With range 100, a point off by 60 and 80 gives
        // 10000 < 10000, which is false, so the surface itself is outside.
        if (dx * dx + dy * dy + dz * dz < range * range)
            return r + 1;
    }
    return 0;
}

int32_t SMapTrapCfg::FindNearestTrap(int32_t x, int32_t y, int32_t, int32_t radius, int32_t style) const
{
    // The limit is a 32-bit product; the best starts at INT32_MAX, so traps about 46341 units
    // away or more are never found.
    const int64_t limit = static_cast<int32_t>(static_cast<uint32_t>(radius) * static_cast<uint32_t>(radius));
    int64_t best = 2147483647;
    int32_t found = 0;
    for (int32_t r = 0; r < GetRowNum(); ++r) {
        if (style != MTRAP_STYLE_ANY && GetInt(r, MTRAP_STYLE) != style)
            continue;
        const int64_t dx = static_cast<int64_t>(x) - GetInt(r, MTRAP_X);
        const int64_t dy = static_cast<int64_t>(y) - GetInt(r, MTRAP_Y);
        const int64_t d = dx * dx + dy * dy;
        if (radius > 0 && d > limit)
            continue;
        if (d < best) {
            best = d;
            found = r + 1;
        }
    }
    return found;
}

// The order must match the MTRAP_ column numbers, since rows are read by those numbers: the ninth
// entry, map_trap_traprange, is MTRAP_RANGE = 8.
SMapTrapCfgCreatorImp::SMapTrapCfgCreatorImp()
    : STabConfigCreatorT<SMapTrapCfg>(
          "", {STabInt("map_trap_id"), STabInt("map_trap_shape"), STabInt("map_trap_x"), STabInt("map_trap_y"),
               STabInt("map_trap_z"), STabInt("map_trap_dir"), STabInt("map_trap_pitch"), STabInt("map_trap_rol"),
               STabInt("map_trap_traprange"), STabStr("map_trap_name", 64), STabInt("map_trap_map_id"),
               STabInt("map_trap_torevive_id"), STabInt("map_trap_enter_status_id"),
               STabInt("map_trap_leave_status_id"), STabInt("map_trap_inschoice_id"), STabInt("map_trap_movie_id"),
               STabInt("map_trap_teamwait"), STabInt("map_trap_cube_half_x"), STabInt("map_trap_cube_half_y"),
               STabInt("map_trap_cube_half_z"), STabInt("map_trap_style"), STabInt("map_combat_id")})
{}

int32_t SMapTrapChecker::CheckSegment(const SLogicVectorBase& from, const SLogicVectorBase& to, bool walk) const
{
    const SLMap* map = SGetLMap(m_MapIndex);
    const SMapTrapCfg* traps = map ? SGetMapTrapTable(map->GetTemplateID()) : nullptr;
    if (!traps)
        return 0;
    // A start with a negative coordinate, a move that is no walk or a missing math utility leaves
    // just the end point to test.
    if (from.x >= 0 && from.y >= 0 && from.z >= 0 && walk && g_pMathUtility) {
        const int64_t dx = static_cast<int64_t>(to.x) - from.x;
        const int64_t dy = static_cast<int64_t>(to.y) - from.y;
        const int64_t dz = static_cast<int64_t>(to.z) - from.z;
        const int32_t d = g_pMathUtility->Sqrt(dx * dx + dy * dy + dz * dz);
        if (d > 100) {
            const SLogicVectorBase dir{static_cast<int32_t>(dx), static_cast<int32_t>(dy), static_cast<int32_t>(dz)};
            for (int32_t i = 0; i < d / 100; ++i) {
                // Each point is measured afresh from the start, so the steps do not build on one
                // another.
                SLogicVector p(from);
                p.Extend(dir, 100 * i);
                if (int32_t trap = traps->FindTrapAt(p.x, p.y, p.z, MTRAP_STYLE_MOVE))
                    return trap;
            }
            return 0;
        }
    }
    return traps->FindTrapAt(to.x, to.y, to.z, MTRAP_STYLE_MOVE);
}
