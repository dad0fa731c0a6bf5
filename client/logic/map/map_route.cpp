/*
 * Builds a character's route across a map and hands out its points one by one. Reset names the
 * owner, which Build needs to find the map; NextPoint then moves a cursor through the stored
 * points. BuildSegment tries the stored paths between revive points, then a direct path, then
 * traps that lead within the map, calling itself for the way to each trap.
 */
#include "client/logic/map/map_route.h"

#include <vector>

#include "client/core/logic_world.h"
#include "client/logic/map/logic_map.h"
#include "client/logic/map/map_cfg.h"
#include "client/logic/map/map_set.h"
#include "client/logic/map/map_trap.h"
#include "client/logic/npc/npc.h"
#include "system/time.h"

namespace {

// A path end counts as reaching the target closer than 300 units in the horizontal plane.
constexpr int64_t kReachDistance2 = 90000;

// Height is ignored and the limit itself fails: an offset of (180, 240) is exactly 300 units and
// does not reach.
bool Reaches(const SLogicVectorBase& end, const SLogicVectorBase& to)
{
    const int64_t dx = int64_t{end.x} - to.x, dy = int64_t{end.y} - to.y;
    return dx * dx + dy * dy < kReachDistance2;
}

SLogicVectorBase TrapPos(const SMapTrapCfg* traps, int32_t row)
{
    return SLogicVectorBase{traps->GetIntAttr(row, MTRAP_X), traps->GetIntAttr(row, MTRAP_Y),
                            traps->GetIntAttr(row, MTRAP_Z)};
}

}  // namespace

void SMapRoute::Reset(int32_t owner)
{
    m_TimeStamp = SGetMilliSecondes();
    m_Count = 0;
    m_Cursor = 0;
    m_Owner = owner;
}

bool SMapRoute::IsOwnerValid() const { return SGetLiveNpc(m_Owner) != nullptr; }

bool SMapRoute::NextPoint(SLogicVectorBase& out)
{
    if (m_Cursor > m_Count - 1)
        return false;
    out = m_Points[m_Cursor++];
    m_TimeStamp = SGetMilliSecondes();
    return true;
}

bool SMapRoute::PeekPoint(SLogicVectorBase& out) const
{
    if (m_Cursor < 0 || m_Cursor >= MAX_POINTS)
        return false;
    out = m_Points[m_Cursor];
    return true;
}

void SMapRoute::StampTime() { m_TimeStamp = SGetMilliSecondes(); }

int32_t SMapRoute::EstimateTime(int32_t speed) const
{
    const SNpc* owner = SGetLiveNpc(m_Owner);
    if (m_Count == 0 || !owner || speed < 1 || !g_pMathUtility)
        return 0;
    // The estimate runs from where the owner stands now through all the points, whatever the
    // cursor says.
    SLogicVectorBase prev = owner->GetPos();
    int32_t total = 0;
    for (int32_t i = 0; i < m_Count; ++i) {
        const int64_t dx = int64_t{m_Points[i].x} - prev.x, dy = int64_t{m_Points[i].y} - prev.y;
        const int32_t length = g_pMathUtility->Sqrt(dx * dx + dy * dy);
        // The product is taken in 32 bits, as the timing of the characters expects.
        const int32_t scaled = static_cast<int32_t>(static_cast<uint32_t>(length) * 1000u);
        // Both divisions cut off, leg by leg: length 300 at speed 7 gives 300000 / 7 = 42857, then
        // 2142.
        total += scaled / speed / 20;
        prev = m_Points[i];
    }
    return total;
}

bool SMapRoute::Build(const SLogicVectorBase& from, const SLogicVectorBase& to)
{
    // Emptied before the owner is looked up, so a failed build leaves no old route behind.
    m_Count = 0;
    m_Cursor = 0;
    SNpc* owner = SGetLiveNpc(m_Owner);
    if (!owner)
        return false;
    m_Desc.clear();
    std::set<uint32_t> used;
    // The set starts empty for each build and is shared by all levels of the recursion. Only this
    // outermost call passes m_Desc, so the text names an extra trap chosen at this level, never
    // one used deeper down.
    m_Count = BuildSegment(from, to, m_Points, MAX_POINTS, used, &owner->GetCollideRecord(), &m_Desc);
    m_Cursor = 0;
    return m_Count != 0;
}

// Returns the number of points written to out, or 0, in which case the contents of out mean
// nothing.
int32_t SMapRoute::BuildSegment(const SLogicVectorBase& from, const SLogicVectorBase& to, SLogicVectorBase* out,
                                int32_t capacity, std::set<uint32_t>& used, SNpcCollideRecord* record,
                                std::string* name)
{
    SNpc* owner = SGetLiveNpc(m_Owner);
    SLMap* map = owner ? SGetLMap(owner->GetMapIndex()) : nullptr;
    if (!map || !map->IsValid() || capacity < 1)
        return 0;
    SMapGeometry& geometry = map->GetGeometry();
    const int32_t templateId = map->GetTemplateID();

    // Revive points and the stored paths between them.
    if (const SMapReviveCfg* revive = SGetMapReviveTable(templateId)) {
        const int32_t g = revive->FindNearestPosId(from);
        const int32_t h = revive->FindNearestPosId(to);
        // Both ends lie nearest to the same revive point, which becomes the whole route. With no
        // rows both are 0, GetPos refuses row 0 and the segment fails.
        if (g == h) {
            SLogicVectorBase pos;
            if (!revive->GetPos(g, pos))
                return 0;
            out[0] = pos;
            return 1;
        }
        SMapPathPosDetail detail;
        const SMapPosPathCfg* paths = SGetMapPathTable(templateId);
        if (paths && paths->GetPathDetailExport(g, h, detail)) {
            out[0] = from;
            // The start takes the first place. With a capacity of 1 no room is left and the query
            // is skipped.
            const int32_t room = capacity - 1;
            std::vector<SLogicCameraPoint> points(static_cast<size_t>(room > 0 ? room : 0));
            // The middle one of the three points supplies the texts: the list name, then the names
            // of its two ends.
            const int32_t n = room > 0 ? geometry.QueryNavPath(detail.m_Points[1][0], points.data(), room,
                                                               detail.m_Points[1][1], detail.m_Points[1][2])
                                       : 0;
            if (n > 0) {
                for (int32_t i = 0; i < n && i < room; ++i)
                    out[1 + i] = SLogicVectorBase{points[static_cast<size_t>(i)].x, points[static_cast<size_t>(i)].y,
                                                  points[static_cast<size_t>(i)].height};
                // With capacity 10 the room is 9, so 12 reported points give 9 + 1 = 10.
                return (n < room ? n : room) + 1;
            }
        }
    }

    // The direct path; paths are found into a full-size scratch list so that none is cut short.
    std::vector<SLogicVectorBase> scratch(MAX_POINTS);
    int32_t n = geometry.FindPath(from, to, scratch.data(), MAX_POINTS, record);
    // A path longer than the capacity is refused rather than cut, as a cut one would end short of
    // the target.
    if (n > 0 && n <= capacity && Reaches(scratch[static_cast<size_t>(n - 1)], to)) {
        for (int32_t i = 0; i < n; ++i)
            out[i] = scratch[static_cast<size_t>(i)];
        return n;
    }

    const SMapTrapCfg* traps = SGetMapTrapTable(templateId);
    if (!traps)
        return 0;
    const int32_t rows = traps->GetRowNum();
    SMapReviveCfg* revive = SGetMapReviveTable(templateId);
    // Joins a head from `from` to the entry with a tail from the exit to `to`.
    auto viaTraps = [&](const SLogicVectorBase& entry, const SLogicVectorBase& exit) -> int32_t {
        const int32_t m = geometry.FindPath(exit, to, scratch.data(), MAX_POINTS, record);
        // The tail must leave at least one place for the head: with capacity 10 and a tail of 4,
        // the head gets up to 6.
        if (m <= 0 || m >= capacity || !Reaches(scratch[static_cast<size_t>(m - 1)], to))
            return 0;
        const std::vector<SLogicVectorBase> tail(scratch.begin(), scratch.begin() + m);
        // The head goes straight into out and may itself pass through further traps; the tail is
        // appended behind it.
        const int32_t c = BuildSegment(from, entry, out, capacity - m, used, record, nullptr);
        if (c <= 0 || c + m > capacity)
            return 0;
        for (int32_t i = 0; i < m; ++i)
            out[c + i] = tail[static_cast<size_t>(i)];
        return c + m;
    };
    for (int32_t i = 1; i <= rows; ++i) {
        // Trap rows are marked before they are tried and never released. This ends the recursion,
        // since each call can only use traps not yet tried, but a trap that failed in one branch
        // is not tried again in another.
        if (!used.insert(static_cast<uint32_t>(i)).second)
            continue;
        // Only traps that lead within this map join its parts.
        if (traps->GetIntAttr(i, MTRAP_MAP_ID) != templateId)
            continue;
        SLogicVectorBase exit;
        // The trap's exit is a revive point of this same map.
        if (!revive || !revive->GetPos(traps->GetIntAttr(i, MTRAP_TOREVIVE_ID), exit))
            continue;
        if (const int32_t c = viaTraps(TrapPos(traps, i), exit))
            return c;
    }

    SClientLogicWorld* world = SGetLogicWorld();
    const std::vector<SMapExtraTrap>* extra =
        world && world->m_pMapSet ? world->m_pMapSet->GetExtraTraps(templateId) : nullptr;
    // The entries are copied: a recursion never changes them, but the list belongs to the module.
    const std::vector<SMapExtraTrap> extras = extra ? *extra : std::vector<SMapExtraTrap>();
    for (size_t k = 0; k < extras.size(); ++k) {
        // Keys of extra traps follow the trap rows so that both share one set: with 12 rows the
        // first extra trap has key 13.
        const uint32_t key = static_cast<uint32_t>(rows) + 1 + static_cast<uint32_t>(k);
        if (!used.insert(key).second)
            continue;
        const SMapExtraTrap& e = extras[k];
        // Both numbers are used as rows of the trap table, so they must lie within 1..rows.
        if (e.m_EntryTrap < 1 || e.m_EntryTrap > static_cast<uint32_t>(rows) || e.m_ExitTrap < 1 ||
            e.m_ExitTrap > static_cast<uint32_t>(rows))
            continue;
        const int32_t c = viaTraps(TrapPos(traps, static_cast<int32_t>(e.m_EntryTrap)),
                                   TrapPos(traps, static_cast<int32_t>(e.m_ExitTrap)));
        if (c > 0) {
            // Written only after success, so a failed attempt leaves no name.
            if (name)
                *name = e.m_Name;
            return c;
        }
    }
    return 0;
}
