/*
 * Runs the client's maps: each map sits in a fixed pool and cuts its area into a grid of pooled
 * regions, and each region lists the indexes of the characters, missiles and ground objects in it.
 * Init builds the grid from the template row, positions are turned into region indexes for adding
 * and moving things, and Uninit empties the regions before it gives them back. Character code
 * reaches the maps by index through one link object, which answers with a fallback when the map is
 * missing. Trap checks, boss deaths and flag changes go out from here to scripts, the user
 * function manager and the upper hooks. The map pool must be created before a lookup can find a
 * map, and a map must pass Init before it takes characters.
 */
#include "client/logic/map/logic_map.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/ef_stat.h"
#include "client/core/client_cfg_data.h"
#include "client/core/client_graphic.h"
#include "client/core/logic_world.h"
#include "client/core/user_func_mgr.h"
#include "client/logic/map/map_cfg.h"
#include "client/logic/map/map_item_pool.h"
#include "client/logic/map/map_path_set.h"
#include "client/logic/map/map_route.h"
#include "client/logic/map/map_set.h"
#include "client/logic/map/map_template.h"
#include "client/logic/map/map_trap.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_map_link.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/player/player_ctr_mgr.h"
#include "script/script_call.h"

namespace {

// Neighbour offsets (dcol, drow) of directions 0..7.
const int32_t kDirCol[MAP_REGION_DIRS] = {0, -1, -1, -1, 0, 1, 1, 1};
// Read together with kDirCol at the same index. Direction d and d + 4 are opposites: 1 is (-1, 1)
// and 5 is (1, -1). Init fills the neighbour table from these arrays and GetNearRegions names
// directions by number, so a reordering must change all of them.
const int32_t kDirRow[MAP_REGION_DIRS] = {1, 1, 0, -1, -1, -1, 0, 1};

constexpr uint32_t kScriptEventCounter = 1;
constexpr int32_t kSpecialNoGround = 2;
constexpr int32_t kInstFightItemSet = 13;

// The script function name is the only thing that varies between events. Callers store the new map
// state first, so a script that reads the map back sees it already changed.
void RaiseMapEvent(const char* function)
{
    SCallScriptNamesTimed(kScriptEventCounter, SGetClientScriptEnv(), SScriptFuncPath("OnMapEvent", function), false,
                          nullptr, 0);
}

// Cuts the text to LMAP_TEXT_LEN - 1 bytes to leave room for the terminator. The target must hold
// LMAP_TEXT_LEN bytes and text must not be null; the callers here check or replace null before the
// call.
void CopyText(char* out, const char* text)
{
    size_t n = strnlen(text, LMAP_TEXT_LEN - 1);
    std::memcpy(out, text, n);
    out[n] = 0;
}

// Null until SCreateLMapPool succeeds and again after SDestroyLMapPool; SGetLMap answers null in
// both states.
std::unique_ptr<SMtFLArray<SLMap>> g_LMapPool;

// What the characters need of the maps.
class SLMapNpcLink final : public INpcMapLink {
public:
    bool IsValidMap(int32_t mapIndex) override
    {
        const SLMap* map = SGetLMap(mapIndex);
        return map && map->IsValid();
    }
    int32_t GetGrade(int32_t mapIndex) override
    {
        const SLMap* map = SGetLMap(mapIndex);
        return map ? map->GetInstanceLv() : 0;
    }
    bool AddNpc(int32_t mapIndex, int32_t npcIndex, const SLogicVectorBase& pos) override
    {
        SLMap* map = SGetLMap(mapIndex);
        return map && map->IsValid() && map->AddNpc(SGetLiveNpc(npcIndex), pos);
    }
    void RemoveNpc(int32_t mapIndex, int32_t npcIndex) override
    {
        SNpc* npc = SGetLiveNpc(npcIndex);
        // When the map is gone there is no region list to edit, so only the character's own map
        // index is cleared. Otherwise it would keep naming a map that cannot be looked up.
        if (SLMap* map = SGetLMap(mapIndex))
            map->RemoveNpc(npc);
        else if (npc)
            npc->SetMapIndex(-1);
    }
    int32_t GetTemplateId(int32_t mapIndex) override
    {
        const SLMap* map = SGetLMap(mapIndex);
        return map ? map->GetTemplateID() : 0;
    }
    int32_t CalcRegionIndex(int32_t mapIndex, const SLogicVectorBase& pos) override
    {
        // The map's CalcRegionIndex returns the column and hands the region index out through its
        // second parameter, so the out value is what counts here. It stays -1 when there is no
        // map.
        int32_t index = -1;
        if (const SLMap* map = SGetLMap(mapIndex))
            map->CalcRegionIndex(pos, index);
        return index;
    }
    void ChgNpcRegion(int32_t mapIndex, int32_t npcIndex, int32_t from, int32_t to) override
    {
        if (SLMap* map = SGetLMap(mapIndex))
            map->ChgNpcRegion(SGetLiveNpc(npcIndex), from, to);
    }
    SLogicVectorBase MoveTest3D(int32_t mapIndex, int32_t npcIndex, const SLogicVectorBase& from,
                                const SLogicVectorBase& delta) override
    {
        SLMap* map = SGetLMap(mapIndex);
        SNpc* npc = SGetLiveNpc(npcIndex);
        SLogicVectorBase end{from.x + delta.x, from.y + delta.y, from.z + delta.z};
        // Without navigation data nothing can block the move, so the end is start plus delta: from
        // (100, 200, 0) by (30, -10, 0) gives (130, 190, 0).
        if (!map || !map->GetGeometry().GetNavigation())
            return end;
        int32_t kind = 0;
        map->GetGeometry().MoveTest3D(from.x, from.y, from.z, delta.x, delta.y, delta.z, end, kind,
                                      npc ? &npc->GetCollideRecord() : nullptr);
        return end;
    }
    int32_t GetMapType(int32_t mapIndex) override
    {
        const SLMap* map = SGetLMap(mapIndex);
        return map && map->IsValid() ? map->GetType() : 0;
    }
    int32_t GetInstanceLevel(int32_t mapIndex) override
    {
        const SLMap* map = SGetLMap(mapIndex);
        // Level 0 is a real instance level, so a map that is no instance answers -1. GetGrade
        // differs: it returns the stored level without asking whether the map is an instance, and
        // 0 when there is no map.
        return map && map->IsValid() && map->IsInstance() ? map->GetInstanceLv() : -1;
    }
    int32_t SweepNpc3D(int32_t mapIndex, int32_t npcIndex, const SLogicVectorBase& from, const SLogicVectorBase& delta,
                       SLogicVectorBase& end) override
    {
        SLMap* map = SGetLMap(mapIndex);
        // With no map or no navigation the full move is granted and the kind is 0, the same value
        // kind starts from before a real test.
        if (!map || !map->GetGeometry().GetNavigation()) {
            end = SLogicVectorBase{from.x + delta.x, from.y + delta.y, from.z + delta.z};
            return 0;
        }
        SNpc* npc = SGetLiveNpc(npcIndex);
        int32_t kind = 0;
        map->GetGeometry().MoveTest3D(from.x, from.y, from.z, delta.x, delta.y, delta.z, end, kind,
                                      npc ? &npc->GetCollideRecord() : nullptr);
        return kind;
    }
    bool MoveNpc2D(int32_t mapIndex, int32_t npcIndex, const SLogicVectorBase& from, int32_t dx, int32_t dy,
                   SLogicVectorBase& end) override
    {
        SLMap* map = SGetLMap(mapIndex);
        if (!map || !map->GetGeometry().GetNavigation()) {
            end = SLogicVectorBase{from.x + dx, from.y + dy, from.z};
            return false;
        }
        SNpc* npc = SGetLiveNpc(npcIndex);
        // The move query answers 1 when the whole move was free, 0 when something stopped it.
        const int result = map->GetGeometry().MoveTest2D(from.x, from.y, from.z, dx, dy, end.x, end.y, end.z,
                                                         npc ? &npc->GetCollideRecord() : nullptr);
        // True means the move was stopped. A zero move is excluded, so standing still is not
        // reported as hitting something whatever the query answers.
        return (dx != 0 || dy != 0) && result == 0;
    }
    bool MoveNpcTo(int32_t mapIndex, int32_t npcIndex, const SLogicVectorBase& from, const SLogicVectorBase& to,
                   int32_t length, SLogicVectorBase& end) override
    {
        SLMap* map = SGetLMap(mapIndex);
        if (!map || !map->GetGeometry().GetNavigation()) {
            SNpcFreeMoveTo(from, to, length, end);
            return false;
        }
        SNpc* npc = SGetLiveNpc(npcIndex);
        // A move with no length or no horizontal distance has no direction to follow, so it ends
        // where it began and counts as not stopped. Height alone does not matter: equal x and y
        // with a different z also ends here.
        if (length <= 0 || (from.x == to.x && from.y == to.y)) {
            end = from;
            return false;
        }
        return map->GetGeometry().MoveTestTo(from, to, length, end, npc ? &npc->GetCollideRecord() : nullptr) == 0;
    }
    bool FindFloor(int32_t mapIndex, int32_t npcIndex, const SLogicVectorBase& pos, int32_t& height) override
    {
        SLMap* map = SGetLMap(mapIndex);
        if (!map || !map->GetGeometry().GetNavigation())
            return false;
        SNpc* npc = SGetLiveNpc(npcIndex);
        // GetGroundHeight returns true on failure, hence the negation: this method answers true
        // when a floor was found.
        return !map->GetGeometry().GetGroundHeight(pos, height, npc ? &npc->GetCollideRecord() : nullptr);
    }
    bool SnapToGround(int32_t mapIndex, const SLogicVectorBase& pos, SLogicVectorBase& out) override
    {
        // The caller gets the unchanged position back when there is no usable map. The map method
        // reports failure as true, so its answer is turned round to mean success.
        out = pos;
        SLMap* map = SGetLMap(mapIndex);
        return map && map->IsValid() && !map->SnapToGround(pos, out);
    }
    int32_t GetClientMapIndex() override
    {
        const SClientLogicWorld* world = SGetLogicWorld();
        const SMapSet* maps = world ? world->m_pMapSet : nullptr;
        return maps ? maps->GetClientMapIndex() : -1;
    }
    int32_t CheckGround(int32_t mapIndex, int32_t npcIndex, const SLogicVectorBase& pos, int32_t& bodyNpc) override
    {
        bodyNpc = -1;
        SLMap* map = SGetLMap(mapIndex);
        if (!map || !map->GetGeometry().GetNavigation())
            return 2;
        SNpc* npc = SGetLiveNpc(npcIndex);
        return map->GetGeometry().RayTest(pos, npc ? &npc->GetCollideRecord() : nullptr);
    }
    void CheckTrap(int32_t mapIndex, int32_t npcIndex, const SLogicVectorBase& from, const SLogicVectorBase& to,
                   bool walk) override
    {
        if (SLMap* map = SGetLMap(mapIndex))
            map->CheckNpcTrap(SGetLiveNpc(npcIndex), from, to, walk);
    }
    bool ShowsPlayers(int32_t mapIndex) override
    {
        const SLMap* map = SGetLMap(mapIndex);
        return map && map->IsValid() && map->TestFlag14();
    }
    bool HasSpawnTable(int32_t mapIndex) override { return SpawnTable(mapIndex) != nullptr; }
    bool FindFreeSpot(int32_t mapIndex, int32_t npcIndex, const SLogicVectorBase& pos, SLogicVectorBase& spot) override
    {
        SLMap* map = SGetLMap(mapIndex);
        return map && map->IsValid() && map->IsPosInMap(pos) && map->FindStandPos(SGetLiveNpc(npcIndex), pos, spot);
    }
    bool BuildRoute(int32_t npcIndex, const SLogicVectorBase& from, const SLogicVectorBase& to) override
    {
        // The route object lives only for this call; the caller gets nothing but Build's answer.
        SMapRoute route;
        route.Reset(npcIndex);
        return route.Build(from, to);
    }
    bool RegisterBody(int32_t mapIndex, SNpcCollideRecord* record) override
    {
        SLMap* map = SGetLMap(mapIndex);
        return map && map->IsValid() && map->GetGeometry().RegisterNpc(record);
    }
    void UnregisterBody(int32_t mapIndex, SNpcCollideRecord* record) override
    {
        if (SLMap* map = SGetLMap(mapIndex))
            map->GetGeometry().UnregisterNpc(record);
    }
    int32_t GetCollideMask(int32_t mapIndex) override
    {
        const SLMap* map = SGetLMap(mapIndex);
        return map && map->IsValid() ? map->GetCollideMask() : -1;
    }
    bool GetRevivePos(int32_t mapIndex, int32_t n, SLogicVectorBase& out) override
    {
        const SLMap* map = SGetLMap(mapIndex);
        return map && map->IsValid() && map->GetRevivePos(n, out);
    }
    bool GetPatrolPath(int32_t pathId, SNpcPatrolPath& out) override
    {
        const SMapPathQueryer q(pathId);
        if (!q.IsValid())
            return false;
        // Cleared only once the path id is known to be valid, so a failed lookup leaves the
        // caller's path as it was, and a good one keeps no points from earlier use.
        out = SNpcPatrolPath{};
        out.m_MapTemplate = q.GetInt(MPATHSET_MAP_ID);
        out.m_EndType = q.GetInt(MPATHSET_END_TYPE);
        out.m_OpType = q.GetInt(MPATHSET_POINTOP_TYPE);
        out.m_OpParam[0] = q.GetInt(MPATHSET_POINTOP_PARAM0);
        out.m_OpParam[1] = q.GetInt(MPATHSET_POINTOP_PARAM1);
        // The table's count is held to 0..MAX_POINTS because it bounds the writes into m_Points
        // below; a larger number in the data drops the surplus points.
        out.m_Count = std::max(0, std::min<int32_t>(q.GetInt(MPATHSET_POINT_NUM), SNpcPatrolPath::MAX_POINTS));
        for (int32_t i = 0; i < out.m_Count; ++i) {
            SNpcPatrolPath::SPoint& p = out.m_Points[i];
            // Each point takes three neighbouring columns, so point 2 reads MPATHSET_POINT_FIRST +
            // 6, + 7 and + 8. Position and direction come from the queryer's own helpers.
            p.m_ReviveId = q.GetInt(MPATHSET_POINT_FIRST + 3 * i);
            p.m_Op = q.GetInt(MPATHSET_POINT_FIRST + 3 * i + 1);
            p.m_Param = q.GetInt(MPATHSET_POINT_FIRST + 3 * i + 2);
            q.GetPointPos(i, p.m_Pos);
            p.m_Dir = q.GetPointDir(i);
        }
        return true;
    }
    bool FindNearestPlainTrap(int32_t mapIndex, const SLogicVectorBase& pos, int32_t range, SLogicVectorBase& trapPos,
                              int32_t& trapRange) override
    {
        const SLMap* map = SGetLMap(mapIndex);
        const SMapTrapCfg* traps = map && map->IsValid() ? SGetMapTrapTable(map->GetTemplateID()) : nullptr;
        // Trap ids start at 1, so 0 can stand for no trap, no table and no map alike. Past the
        // check below, traps is therefore not null. The out values are left alone when nothing is
        // found.
        const int32_t trap = traps ? traps->FindNearestTrap(pos.x, pos.y, pos.z, range, 0) : 0;
        if (trap == 0)
            return false;
        trapPos.x = traps->GetIntAttr(trap, MTRAP_X);
        trapPos.y = traps->GetIntAttr(trap, MTRAP_Y);
        trapPos.z = traps->GetIntAttr(trap, MTRAP_Z);
        trapRange = traps->GetIntAttr(trap, MTRAP_RANGE);
        return true;
    }
    void GetNearNpcs(int32_t mapIndex, const SLogicVectorBase& pos, int32_t distance,
                     std::vector<int32_t>& out) override
    {
        out.clear();
        SLMap* map = SGetLMap(mapIndex);
        if (!map || !map->IsValid())
            return;
        // Room for the own region and one in each direction, the most GetNearRegions can write.
        int32_t regions[MAP_REGION_DIRS + 1];
        const int32_t n = map->GetNearRegions(pos, regions, MAP_REGION_DIRS + 1, distance);
        for (int32_t i = 0; i < n; ++i) {
            SMapRegion* r = map->GetRegion(regions[i]);
            // Whole regions are taken without measuring the characters in them, so the result can
            // hold some farther away than distance, and indexes that are no longer live. A caller
            // that needs either must test for it.
            for (const SMapIndexList::Node* node = r ? r->Npcs().First() : nullptr; node; node = node->m_Next)
                out.push_back(node->m_Index);
        }
    }
    void OnBossDead(int32_t mapIndex, int32_t npcIndex) override
    {
        SLMap* map = SGetLMap(mapIndex);
        if (map && map->IsValid())
            map->OnBossDead(SGetLiveNpc(npcIndex));
    }
    SNpc* FindNpcOnMap(int32_t mapIndex, int32_t id) override
    {
        const SLMap* map = SGetLMap(mapIndex);
        return map && map->IsValid() ? map->FindNpcById(id) : nullptr;
    }
    bool TestMapFlag(int32_t mapIndex, uint32_t mask) override
    {
        const SLMap* map = SGetLMap(mapIndex);
        return map && map->IsValid() && map->HaveSpecialFlagBit(mask);
    }
    int32_t GetSpawnInt(int32_t mapIndex, int32_t row, int32_t column) override
    {
        const SMapSpawnCfg* table = SpawnTable(mapIndex);
        return table ? table->GetIntAttr(row, column) : 0;
    }
    const char* GetSpawnStr(int32_t mapIndex, int32_t row, int32_t column) override
    {
        const SMapSpawnCfg* table = SpawnTable(mapIndex);
        return table ? table->GetStrAttr(row, column) : "";
    }

private:
    // Spawn rows belong to the template, not to the single map, so the map is needed only to find
    // its template id. Null covers both a map that is not valid and a missing table.
    static const SMapSpawnCfg* SpawnTable(int32_t mapIndex)
    {
        const SLMap* map = SGetLMap(mapIndex);
        return map && map->IsValid() ? SGetMapSpawnTable(map->GetTemplateID()) : nullptr;
    }
};

// Holds no state of its own: each call looks its map and character up again by index, so no
// pointer can go stale between calls.
SLMapNpcLink g_NpcLink;

}  // namespace

// ---- index lists ----

void SMapIndexList::Append(int32_t index)
{
    // Duplicates are not looked for: an index appended twice is listed twice, and one Remove takes
    // out only the first. A cursor that has already run off the end does not pick up the new node.
    Node* n = new Node{nullptr, m_Tail, index};
    if (m_Tail)
        m_Tail->m_Next = n;
    else
        m_Head = n;
    m_Tail = n;
}

// Takes out the first node with this index and answers false when there is none. The search runs
// from the head, so its cost grows with the number of entries in the region.
bool SMapIndexList::Remove(int32_t index)
{
    Node* n = m_Head;
    while (n && n->m_Index != index)
        n = n->m_Next;
    if (!n)
        return false;
    // A cursor holds the node it will hand out next. Moving it on before the delete keeps running
    // walks valid: in 5, 7, 9 with 5 just returned, the cursor stands on 7, and removing 7 puts it
    // on 9.
    for (Node*& c : m_Cursors)
        if (c == n)
            c = n->m_Next;
    (n->m_Prev ? n->m_Prev->m_Next : m_Head) = n->m_Next;
    (n->m_Next ? n->m_Next->m_Prev : m_Tail) = n->m_Prev;
    delete n;
    return true;
}

// Cursors are nulled too, so a walk that was under way ends with -1 at its next step instead of
// reading a freed node.
void SMapIndexList::Clear()
{
    while (m_Head) {
        Node* next = m_Head->m_Next;
        delete m_Head;
        m_Head = next;
    }
    m_Tail = nullptr;
    for (Node*& c : m_Cursors)
        c = nullptr;
}

int32_t SMapIndexList::Next(int c)
{
    Node* n = m_Cursors[c];
    if (!n)
        return -1;
    // The cursor moves on before the index is returned, so the caller may remove that very entry
    // during the walk. Since -1 marks the end, it cannot be used as a stored index.
    m_Cursors[c] = n->m_Next;
    return n->m_Index;
}

// Goes on from wherever CURSOR_WALK stands and passes over indexes whose character is no longer
// live, so null means the end of the list and not a gap in it.
SNpc* SMapRegion::NextNpc()
{
    for (int32_t i = m_Npcs.Next(CURSOR_WALK); i != -1; i = m_Npcs.Next(CURSOR_WALK))
        if (SNpc* npc = SGetLiveNpc(i))
            return npc;
    return nullptr;
}

// ---- life cycle ----

void SLMap::ShowNpcsForDialog(int32_t show)
{
    const SMapSetUpperHooks& hooks = SGetMapSetUpperHooks();
    if (!hooks.LocalPlayer || !hooks.LocalPlayer())
        return;
    SNpc* me = SGetLocalPlayerNpc();
    // The partner is looked up only when hiding, since that is when it must stay visible. On
    // showing, it is treated like the others.
    SNpc* partner = !show && hooks.LastDialogPartner ? hooks.LastDialogPartner() : nullptr;
    for (int32_t i = 0; i < m_Count; ++i) {
        SMapRegion* region = m_Regions[i];
        if (!region)
            continue;
        // Its own walk: the region's cursors may be in use by a caller.
        for (const SMapIndexList::Node* n = region->Npcs().First(); n; n = n->m_Next) {
            SNpc* npc = SGetLiveNpc(n->m_Index);
            if (!npc || npc == me || npc->GetType() == 4 || (!show && npc == partner))
                continue;
            npc->GetRepresent().SetVisible(3, show ? 1 : 0, 1);
        }
    }
}

SLMap::SLMap() = default;

// Only gives the region slots back. Characters and ground objects are not taken off the map here;
// Uninit does that and has to run first.
SLMap::~SLMap() { ReleaseRegions(); }

bool SLMap::Init(int32_t mapIndex, int32_t templateId, int32_t instanceLevel, int32_t instanceMode)
{
    // A failed Init leaves a map that is not live and holds no region.
    m_GameStep = 0;
    m_MapIndex = mapIndex;
    m_TemplateId = 0;
    m_TickCount = 0;
    m_Count = 0;
    // m_Count is already 0 at this point and the template id is cleared, so these early returns
    // have nothing to undo in the grid.
    if (!m_Combat.Init(mapIndex))
        return false;
    SMapTemplateQueryer q(templateId);
    if (!q.IsValid())
        return false;
    // Held in 64 bits so that neither the rounding up nor cols * rows can overflow before the
    // limit check, whatever 32-bit sizes the table holds.
    const int64_t width = q.GetInt(MAPT_WIDTH), height = q.GetInt(MAPT_HIGHT);
    // Rounds up so a partly covered strip still gets a region: a width of one region size plus 1
    // gives two columns. A width of 0 gives none, and the map then has no regions.
    const int64_t cols = (width + MAP_REGION_SIZE - 1) / MAP_REGION_SIZE;
    const int64_t rows = (height + MAP_REGION_SIZE - 1) / MAP_REGION_SIZE;
    if (cols < 0 || rows < 0 || cols * rows > MAP_MAX_REGIONS)
        return false;
    SMtFLArray<SMapRegion>* pool = SGetMapItemPool();
    if (!pool)
        return false;
    m_Flags = static_cast<uint32_t>(q.GetInt(MAPT_FLAGS));
    m_Width = static_cast<int32_t>(width);
    m_Height = static_cast<int32_t>(height);
    m_Cols = static_cast<int32_t>(cols);
    m_Rows = static_cast<int32_t>(rows);
    // The old pointers are overwritten, not released. A map that still holds regions must go
    // through Uninit before it is initialised again, or those pool slots stay taken.
    for (SMapRegion*& r : m_Regions)
        r = nullptr;
    for (int32_t row = 0; row < m_Rows; ++row) {
        for (int32_t col = 0; col < m_Cols; ++col) {
            const int slot = pool->Require();
            SMapRegion* region = pool->Get(slot);
            // The pool can run out partway through the grid. The slots taken so far are then given
            // back, so a failed map does not starve later ones.
            if (!region) {
                ReleaseRegions();
                return false;
            }
            // Regions are numbered row by row: with 4 columns, column 1 of row 2 is region 1 + 2 *
            // 4 = 9. CalcRegionIndex uses the same formula and the two must stay in step.
            const int32_t index = col + row * m_Cols;
            m_Regions[index] = region;
            m_Count = index + 1;
            region->m_MapIndex = mapIndex;
            region->m_Col = col;
            region->m_Row = row;
            region->m_Index = index;
            for (int32_t k = 0; k < MAP_REGION_DIRS; ++k) {
                const int32_t c = col + kDirCol[k], r = row + kDirRow[k];
                // A neighbour outside the grid is stored as -1. On a 4 by 4 map, region 9 (column
                // 1, row 2) has column 0 of row 3 in direction 1, which is 12; region 0 has -1
                // there.
                region->m_Neighbours[k] = c < 0 || r < 0 || c >= m_Cols || r >= m_Rows ? -1 : c + r * m_Cols;
            }
        }
    }
    m_Count = m_Cols * m_Rows;
    m_InstanceLevel = instanceLevel;
    m_InstanceMode = instanceMode;
    m_InstanceId = 0;
    // Keeps IterNpc at null until RestartIterNpc has been called.
    m_IterCursor = -1;
    m_BossDead = 0;
    m_GameEnd = 0;
    std::memset(m_UserData, 0, sizeof m_UserData);
    std::memset(m_CharData, 0, sizeof m_CharData);
    m_Spawner.Init(mapIndex, templateId);
    m_TrapChecker.SetMapIndex(mapIndex);
    // When this fails, the regions, spawner and trap checker set up above are undone again, in
    // keeping with the promise that a failed Init holds no region.
    if (!m_Geometry.Init(templateId)) {
        ReleaseRegions();
        m_Spawner.Reset();
        m_TrapChecker.Reset();
        return false;
    }
    // Set last, after each step that can fail, so a map with a template id here is one whose grid
    // and geometry are complete.
    m_TemplateId = templateId;
    return true;
}

// Walks the whole pointer array and not just m_Count entries, so it also serves a grid that was
// only partly built. Calling it twice is harmless, as the pointers are null after the first time.
// Without the item pool the pointers are simply dropped.
void SLMap::ReleaseRegions()
{
    SMtFLArray<SMapRegion>* pool = SGetMapItemPool();
    for (SMapRegion*& r : m_Regions) {
        if (r && pool)
            pool->Release(pool->GetIndex(r));
        r = nullptr;
    }
    m_Count = 0;
}

void SLMap::ClearRegion(SMapRegion* region)
{
    SMapIndexList& npcs = region->m_Npcs;
    // Destroying or removing a character takes its node out of this very list. The walk uses a
    // cursor because Remove keeps cursors valid, where a plain node pointer would be left on freed
    // memory.
    npcs.Rewind(SMapRegion::CURSOR_CLEAR);
    SNpcSet* set = SNpcSet::Instance();
    for (int32_t i = npcs.Next(SMapRegion::CURSOR_CLEAR); i != -1; i = npcs.Next(SMapRegion::CURSOR_CLEAR)) {
        SNpc* npc = SGetLiveNpc(i);
        if (!npc)
            continue;
        // The local player's character outlives the map, so it is only detached while the others
        // are destroyed. With no character set at hand, both are just taken off the map.
        if (npc == SGetLocalPlayerNpc()) {
            if (set)
                set->DetachNpc(i);
            else
                RemoveNpc(npc);
        } else if (set) {
            set->Destroy(i);
        } else {
            RemoveNpc(npc);
        }
    }
    SMapIndexList& objs = region->m_Objs;
    objs.Rewind(SMapRegion::CURSOR_CLEAR);
    // The ground objects are the module above's: it removes them through the world's table.
    const SLogicWorldLinks* links = SGetLogicLinks();
    const SMapObjRemover remove = links ? links->pfnMapObjRemover : nullptr;
    for (int32_t i = objs.Next(SMapRegion::CURSOR_CLEAR); i != -1; i = objs.Next(SMapRegion::CURSOR_CLEAR))
        if (remove)
            remove(i);
    region->m_Col = -1;
    region->m_Row = -1;
    // Entries whose character was no longer live were skipped above and are still listed, so the
    // lists are emptied here before the region goes back to the pool.
    npcs.Clear();
    region->m_Objs.Clear();
    region->m_Missles.Clear();
}

void SLMap::Uninit()
{
    m_Combat.Stop();
    m_Combat.Reset();
    // Must come before the resets below: removing a character reports to the spawner, takes its
    // body out of the map and compares its map index with m_MapIndex, so all of these still have
    // to be in place.
    for (int32_t i = 0; i < m_Count; ++i)
        if (m_Regions[i])
            ClearRegion(m_Regions[i]);
    m_TrapChecker.Reset();
    m_Spawner.Reset();
    m_Geometry.Reset();
    ReleaseRegions();
    m_MapIndex = -1;
    m_TemplateId = 0;
}

void SLMap::Update()
{
    ++m_TickCount;
    m_Spawner.Update();
}

// ---- template columns ----

const char* SLMap::GetName() const { return SMapTemplateQueryer(m_TemplateId).GetStr(MAPT_NAME); }
// The template getters query the row again on each call, so nothing is cached for them on the map.
// The flags are different: Init copies them into m_Flags, where SetSpecialFlags can change them
// for this one map.
const char* SLMap::GetResName() const { return SMapTemplateQueryer(m_TemplateId).GetStr(MAPT_RES_NAME); }
int32_t SLMap::GetType() const { return SMapTemplateQueryer(m_TemplateId).GetInt(MAPT_TYPE); }
bool SLMap::IsInstance() const { return SMapTemplateQueryer(m_TemplateId).GetInt(MAPT_ISINSTANCE) == 1; }
bool SLMap::IsCate(int32_t cate) const { return SMapTemplateQueryer(m_TemplateId).GetInt(MAPT_CATE) == cate; }

int32_t SLMap::GetMapActivityId() const
{
    return SMapTemplateQueryer(m_TemplateId).GetInt(MAPT_ACTIVITY_AUTOCHG_ID);
}

int32_t SLMap::GetUserReviveDetail() const
{
    return SMapTemplateQueryer(m_TemplateId).GetInt(MAPT_USER_REVIVE_DETAIL);
}

int32_t SLMap::GetSkillLimitCate(int32_t i) const
{
    // The five limits lie in neighbouring columns, i = 0..4. Outside that range the answer is -1,
    // not a read of some other column.
    return i >= 0 && i < 5 ? SMapTemplateQueryer(m_TemplateId).GetInt(MAPT_SKILL_LIMIT_CATE + i) : -1;
}

int32_t SLMap::GetItemLimitCate(int32_t i) const
{
    return i >= 0 && i < 5 ? SMapTemplateQueryer(m_TemplateId).GetInt(MAPT_ITEM_LIMIT_CATE + i) : -1;
}

// A parent id of 0 means the template has no parent, and the map then counts as its own, so
// callers can compare parents without a special case.
int32_t SLMap::GetParentTemplateId() const
{
    const int32_t parent = SMapTemplateQueryer(m_TemplateId).GetInt(MAPT_PARENT_ID);
    return parent == 0 ? m_TemplateId : parent;
}

// Counts the filled columns up to the first that is 0 or less, so the fights must be entered
// without gaps: 12, 15, 0, 18, 0 gives 2, not 3.
int32_t SLMap::GetCombatCnt() const
{
    SMapTemplateQueryer q(m_TemplateId);
    for (int32_t i = 0; i < 5; ++i)
        if (q.GetInt(MAPT_INSTANCE_FIGHT + i) <= 0)
            return i;
    return 5;
}

bool SLMap::IsGamingInstance() const
{
    SMapTemplateQueryer q(m_TemplateId);
    const int32_t type = q.GetInt(MAPT_TYPE);
    return q.GetInt(MAPT_ISINSTANCE) == 1 && type >= 1 && type <= 3;
}

// Type 3 forbids it whatever the flags say. On other types it hangs on the current flag, so the
// answer can change while the map is running.
bool SLMap::IsUserReviveForbidden() const
{
    return GetType() == 3 || HaveSpecialFlagBit(LMAP_FLAG_NO_USER_REVIVE);
}

bool SLMap::CanRoll() const
{
    // The level picks one of three neighbouring reward columns, so anything outside 0..2 has to be
    // turned away before it is added to the column number.
    if (!IsGamingInstance() || m_InstanceLevel < 0 || m_InstanceLevel > 2)
        return false;
    const int32_t reward = SMapTemplateQueryer(m_TemplateId).GetInt(MAPT_NORMAL_INSTANCE_RWD_ID + m_InstanceLevel);
    if (reward <= 0)
        return false;
    const auto* fights = dynamic_cast<const STabConfigHelper*>(SGetInstFightSet());
    // Reward ids count from 1 and rows from 0, so reward 7 reads row 6. The cast gives null when
    // the table is not loaded, and the answer is then false.
    return fights && fights->GetInt(reward - 1, kInstFightItemSet) > 0;
}

// ---- script data and events ----

int32_t SLMap::GetUserData(int32_t i) const { return i >= 0 && i < LMAP_USER_DATA ? m_UserData[i] : 0; }

void SLMap::SetUserData(int32_t i, int32_t v)
{
    if (i >= 0 && i < LMAP_USER_DATA)
        m_UserData[i] = v;
}

void SLMap::ModUserData(int32_t i, int32_t delta)
{
    // Added as unsigned so that an overflow wraps instead of being undefined: the largest int32_t
    // plus 1 becomes the smallest.
    if (i >= 0 && i < LMAP_USER_DATA)
        m_UserData[i] = static_cast<int32_t>(static_cast<uint32_t>(m_UserData[i]) + static_cast<uint32_t>(delta));
}

const char* SLMap::GetCharData(int32_t i) const { return i >= 0 && i < LMAP_CHAR_DATA ? m_CharData[i] : ""; }

// A null text leaves the slot as it is, unlike SetOwnerName, where null empties the name. An empty
// string does clear the slot.
void SLMap::SetCharData(int32_t i, const char* text)
{
    if (text && i >= 0 && i < LMAP_CHAR_DATA)
        CopyText(m_CharData[i], text);
}

void SLMap::SetOwnerName(const char* name) { CopyText(m_OwnerName, name ? name : ""); }

void SLMap::SetSpecialFlags(uint32_t flags)
{
    // Setting the same flags again raises no event, so a script handler that writes back what it
    // read does not start itself over and over.
    if (flags == m_Flags)
        return;
    m_Flags = flags;
    RaiseMapEvent("OnSpecialFlagsChg");
}

void SLMap::SetCurGameStep(int32_t step)
{
    // On other maps the step is dropped without notice and keeps the 0 it got in Init.
    if (IsGamingInstance())
        m_GameStep = step;
}

void SLMap::PlaySceneMovie(int32_t movieId)
{
    if (SGetMapSetUpperHooks().PlaySceneMovie)
        SGetMapSetUpperHooks().PlaySceneMovie(movieId);
}

void SLMap::StopSceneMovie()
{
    if (SGetMapSetUpperHooks().StopSceneMovie)
        SGetMapSetUpperHooks().StopSceneMovie();
}

void SLMap::PlayAudio(int32_t a, int32_t b)
{
    const SClientLogicWorld* world = SGetLogicWorld();
    if (world && world->m_pClientPlayerCtrMgr)
        world->m_pClientPlayerCtrMgr->PlayAudio(a, b, 0, 0, 0);
}

void SLMap::StopAudio(int32_t a)
{
    const SClientLogicWorld* world = SGetLogicWorld();
    if (world && world->m_pClientPlayerCtrMgr)
        world->m_pClientPlayerCtrMgr->StopAudio(a);
}

void SLMap::TransLocalPlayerToStepPos()
{
    if (!IsGamingInstance())
        return;
    const SMapReviveCfg* revive = SGetMapReviveTable(m_TemplateId);
    SNpc* npc = SGetLocalPlayerNpc();
    if (!revive || !npc)
        return;
    // Step 0 uses revive point 1; a later step uses the combat position one index lower, so step 3
    // asks for index 2. A point of 0 means there is none, and the player stays put.
    const int32_t point = m_GameStep == 0 ? 1 : revive->GetCombatPosIdByIdx(m_GameStep - 1);
    if (point != 0)
        npc->TransToRevPos(point, 0, 1);
}

void SLMap::OnBossDead(SNpc* npc)
{
    if (!npc)
        return;
    m_BossDead = 1;
    RaiseMapEvent("OnBossDead");
}

bool SLMap::GetRevivePos(int32_t n, SLogicVectorBase& out) const
{
    const SMapReviveCfg* revive = SGetMapReviveTable(m_TemplateId);
    SLogicVectorBase pos{0, 0, 0};
    // A row with a negative coordinate counts as no position at all. The row is read into a local
    // first, so out changes only on success.
    if (!revive || !revive->GetPos(n, pos) || pos.x < 0 || pos.y < 0 || pos.z < 0)
        return false;
    out = pos;
    return true;
}

// ---- region grid ----

void SLMap::CalcRegionCoord(const SLogicVectorBase& pos, int32_t& col, int32_t& row) const
{
    // Negative input is caught before the division, which rounds towards zero and would otherwise
    // place -1 in column 0. The upper edge is not checked here, so col and row can lie past the
    // grid; CalcRegionIndex does that check.
    if (!IsValid() || pos.x < 0 || pos.y < 0 || pos.z < 0) {
        col = row = -1;
        return;
    }
    col = pos.x / MAP_REGION_SIZE;
    row = pos.y / MAP_REGION_SIZE;
}

// The return value is the column; the region index comes back in index, -1 when the position is
// off the grid. The column can be 0 or more while index is -1, so test index and not the result.
int32_t SLMap::CalcRegionIndex(const SLogicVectorBase& pos, int32_t& index) const
{
    int32_t col, row;
    CalcRegionCoord(pos, col, row);
    index = col >= 0 && row >= 0 && col < m_Cols && row < m_Rows ? col + row * m_Cols : -1;
    return col;
}

SMapRegion* SLMap::GetNeighbourRegion(int32_t i, int32_t dir) const
{
    const SMapRegion* region = GetRegion(i);
    return region ? GetRegion(region->GetNeighbour(dir)) : nullptr;
}

// Lists the own region first, then the sides and then the corners that lie within distance of pos.
// Only direct neighbours are looked at, so distance should not exceed MAP_REGION_SIZE. A point 10
// from the low edge on both axes, with distance 50 and far larger regions, gives its own region,
// then directions 4, 2 and 3.
int32_t SLMap::GetNearRegions(const SLogicVectorBase& pos, int32_t* list, int32_t capacity, int32_t distance) const
{
    int32_t own;
    if (!list || capacity < 1)
        return 0;
    CalcRegionIndex(pos, own);
    if (own < 0)
        return 0;
    int32_t n = 0;
    list[n++] = own;
    if (capacity < 2)
        return n;
    const int32_t dx = pos.x % MAP_REGION_SIZE, dy = pos.y % MAP_REGION_SIZE;
    const bool top = MAP_REGION_SIZE - dy < distance, bottom = dy < distance;
    const bool left = dx < distance, right = MAP_REGION_SIZE - dx < distance;
    const struct {
        bool m_When;
        int32_t m_Dir;
    } order[] = {{top, 0},          {bottom, 4},         {left, 2},           {right, 6},
                 {top && left, 1},  {top && right, 7},   {bottom && left, 3}, {bottom && right, 5}};
    const SMapRegion* region = m_Regions[own];
    for (const auto& o : order) {
        if (!o.m_When)
            continue;
        const int32_t neighbour = region->GetNeighbour(o.m_Dir);
        if (neighbour < 0)
            continue;
        list[n++] = neighbour;
        // With a short list the corners are lost first, since they come last in the order.
        if (n >= capacity)
            break;
    }
    return n;
}

bool SLMap::IsPosInMap(const SLogicVectorBase& pos) const
{
    // Tested against the real size as well as the grid: rounding up lets the last column and row
    // reach past the map's edge, so a valid region index alone does not prove the position is
    // inside.
    if (pos.x < 0 || pos.y < 0 || pos.z < 0 || pos.x >= m_Width || pos.y >= m_Height)
        return false;
    int32_t index;
    CalcRegionIndex(pos, index);
    return index >= 0;
}

// ---- membership ----

bool SLMap::AddNpc(SNpc* npc, const SLogicVectorBase& pos)
{
    int32_t index;
    CalcRegionIndex(pos, index);
    if (index < 0 || !npc || !npc->IsValid())
        return false;
    // Append does not notice duplicates, so a character that is still listed somewhere must be
    // removed before it is added here. Region and map index are set next, before the position
    // update and the body registration.
    m_Regions[index]->m_Npcs.Append(npc->GetIndex());
    npc->SetRegionIndex(index);
    npc->SetMapIndex(m_MapIndex);
    // The model is placed where the character enters; players report their move elsewhere.
    npc->UpdatePos(pos, npc->GetRepresent().IsCreated() ? 1 : 0, 0, npc->GetType() != NPC_TYPE_PLAYER ? 1 : 0);
    npc->RegisterBody();
    return true;
}

void SLMap::OnNpcLeaving(SNpc* npc)
{
    // A spawn point of -1 means the character did not come from one. For the others the spawner is
    // told that the spawn has gone.
    const int32_t spawn = npc->GetNumeric(NPC_NUM_SPAWNPOINT);
    if (spawn != -1)
        m_Spawner.OnSpawnGone(spawn);
}

void SLMap::RemoveNpc(SNpc* npc)
{
    if (!npc || !npc->IsValid())
        return;
    // The character's own leave-map handling first: its held drops fly while it still stands
    // here, and it leaves the trap it stands in.
    if (npc->GetMapIndex() == m_MapIndex)
        npc->ReleaseDrops();
    if (const int32_t trap = npc->GetTrapId()) {
        OnNpcLeaveTrap(npc, trap);
        npc->SetTrapId(0);
    }
    // A character that stands on another map has only its trap handled above; its region, body and
    // position belong to that map and are left alone.
    if (npc->GetMapIndex() != m_MapIndex)
        return;
    OnNpcLeaving(npc);
    const int32_t region = npc->GetRegionIndex();
    if (region >= 0 && region < m_Count) {
        // The body is unregistered while the character still has its map index, and only then is
        // the index cleared. The position of -1 on each axis maps to no region, so nothing places
        // the character by its old spot.
        m_Regions[region]->m_Npcs.Remove(npc->GetIndex());
        npc->SetRegionIndex(-1);
        npc->UnregisterBody();
        npc->SetMapIndex(-1);
        npc->SetPos(SLogicVectorBase{-1, -1, -1});
    }
}

// The caller must name the region that really lists the character. Whether the removal found it is
// not checked, so a wrong from would leave the old entry behind and list the character twice.
void SLMap::ChgNpcRegion(SNpc* npc, int32_t from, int32_t to)
{
    if (!npc || !npc->IsValid() || from < 0 || from >= m_Count || to < 0 || to >= m_Count)
        return;
    m_Regions[from]->m_Npcs.Remove(npc->GetIndex());
    m_Regions[to]->m_Npcs.Append(npc->GetIndex());
    npc->SetRegionIndex(to);
}

// Returns the region the missile was filed under, or -1 when it was not added. The caller has to
// keep that number, since RemoveMissle and ChgMissleRegion search only the region they are given.
int32_t SLMap::AddMissle(int32_t missleIndex, const SLogicVectorBase& pos)
{
    int32_t index;
    CalcRegionIndex(pos, index);
    if (index < 0 || missleIndex < 0)
        return -1;
    m_Regions[index]->m_Missles.Append(missleIndex);
    return index;
}

bool SLMap::RemoveMissle(int32_t missleIndex, int32_t regionIndex)
{
    return regionIndex >= 0 && regionIndex < m_Count && m_Regions[regionIndex]->m_Missles.Remove(missleIndex);
}

bool SLMap::ChgMissleRegion(int32_t missleIndex, int32_t from, int32_t to)
{
    // The missile is filed under the new region only if it was found in the old one, so a wrong
    // from changes nothing and cannot list it twice.
    if (from < 0 || from >= m_Count || to < 0 || to >= m_Count || !m_Regions[from]->m_Missles.Remove(missleIndex))
        return false;
    m_Regions[to]->m_Missles.Append(missleIndex);
    return true;
}

int32_t SLMap::AddObj(int32_t objIndex, const SLogicVectorBase& pos)
{
    int32_t index;
    CalcRegionIndex(pos, index);
    if (index < 0 || objIndex < 0)
        return -1;
    m_Regions[index]->m_Objs.Append(objIndex);
    return index;
}

// Only the region's entry goes; the ground object itself is left untouched.
bool SLMap::RemoveObj(int32_t objIndex, int32_t regionIndex)
{
    return regionIndex >= 0 && regionIndex < m_Count && m_Regions[regionIndex]->m_Objs.Remove(objIndex);
}

bool SLMap::FindStandPos(SNpc* npc, const SLogicVectorBase& pos, SLogicVectorBase& out)
{
    out = pos;
    if (!npc || !npc->IsValid() || pos.x < 0 || pos.y < 0 || pos.z < 0)
        return false;
    int32_t index;
    CalcRegionIndex(pos, index);
    if (index < 0)
        return false;
    // Characters with this flag need no ground under them, so any height inside the grid is
    // accepted and out keeps the z that was asked for.
    if (npc->GetSpecialFlags() & kSpecialNoGround)
        return true;
    int32_t height = pos.z;
    // True means no ground was found. out then still holds the position that was passed in, so the
    // return value has to be checked before it is used.
    if (m_Geometry.GetGroundHeight(pos, height, &npc->GetCollideRecord()))
        return false;
    out.z = height;
    return true;
}

// Returns true on failure, the reverse of the link method of the same name. A caller that passes
// no record gets the ground with no character's body named.
bool SLMap::SnapToGround(const SLogicVectorBase& pos, SLogicVectorBase& out, SNpcCollideRecord* record)
{
    out = pos;
    int32_t height = pos.z;
    const bool failed = m_Geometry.GetGroundHeight(pos, height, record);
    out.z = height;
    return failed;
}

SNpc* SLMap::FindNpcById(int32_t id) const
{
    for (int32_t i = 0; i < m_Count; ++i) {
        for (const SMapIndexList::Node* n = m_Regions[i]->m_Npcs.First(); n; n = n->m_Next) {
            SNpc* npc = SGetNpcSlot(n->m_Index);
            if (npc && npc->GetId() == id) {
                // The slot lookup can also give a character that is not valid. Such a match ends
                // the search of this region only, and the remaining regions are still walked.
                if (npc->IsValid())
                    return npc;
                break;
            }
        }
    }
    return nullptr;
}

SNpc* SLMap::FindNpcByTemplateId(int32_t templateId, const char*) const
{
    for (int32_t i = 0; i < m_Count; ++i) {
        for (const SMapIndexList::Node* n = m_Regions[i]->m_Npcs.First(); n; n = n->m_Next) {
            SNpc* npc = SGetNpcSlot(n->m_Index);
            if (npc && npc->GetTemplateId() == templateId) {
                if (npc->IsValid())
                    return npc;
                break;
            }
        }
    }
    return nullptr;
}

void SLMap::RestartIterNpc()
{
    // Only region 0 is rewound here; IterNpc rewinds each further region as it enters it. The
    // position is kept on the map, so two named walks on the same map would disturb each other.
    m_IterCursor = 0;
    if (m_Count > 0)
        m_Regions[0]->m_Npcs.Rewind(SMapRegion::CURSOR_NAME);
}

// Each call resumes after the last character returned, and a null or empty name matches any. The
// returned character may be removed before the next call, since its list keeps the cursor valid.
// Once past the last region it goes on answering null until RestartIterNpc.
SNpc* SLMap::IterNpc(const char* name)
{
    while (m_IterCursor >= 0 && m_IterCursor < m_Count) {
        SMapIndexList& npcs = m_Regions[m_IterCursor]->m_Npcs;
        for (int32_t i = npcs.Next(SMapRegion::CURSOR_NAME); i != -1; i = npcs.Next(SMapRegion::CURSOR_NAME)) {
            SNpc* npc = SGetLiveNpc(i);
            if (npc && (!name || !*name || std::strcmp(npc->GetName(), name) == 0))
                return npc;
        }
        if (++m_IterCursor < m_Count)
            m_Regions[m_IterCursor]->m_Npcs.Rewind(SMapRegion::CURSOR_NAME);
    }
    return nullptr;
}

void SLMap::SetAllNpcVisible(bool show)
{
    for (int32_t i = 0; i < m_Count; ++i) {
        for (const SMapIndexList::Node* n = m_Regions[i]->m_Npcs.First(); n; n = n->m_Next) {
            SNpc* npc = SGetLiveNpc(n->m_Index);
            // Characters in a combat unit are passed over in both directions, so this call neither
            // hides nor shows them.
            if (npc && !npc->IsInCombatUnit())
                npc->GetRepresent().SetVisible(4, show ? 1 : 0, show ? 0 : 1);
        }
    }
}

// ---- traps ----

void SLMap::CheckNpcTrap(SNpc* npc, const SLogicVectorBase& from, const SLogicVectorBase& to, bool walk)
{
    if (!npc || !npc->IsValid())
        return;
    const int32_t trap = m_TrapChecker.CheckSegment(from, to, walk);
    const int32_t current = npc->GetTrapId();
    // Acts only when the trap changes, so walking about inside one trap does not fire it again. Id
    // 0 stands for no trap, and going straight from trap 3 to 5 leaves 3 and then enters 5.
    if (trap == current)
        return;
    if (current)
        OnNpcLeaveTrap(npc, current);
    // Stored before the enter handling, so code called from there already finds the new trap on
    // the character.
    npc->SetTrapId(trap);
    if (trap)
        OnNpcEnterTrap(npc, trap);
}

void SLMap::OnNpcEnterTrap(SNpc* npc, int32_t trapId)
{
    if (!npc || !npc->IsValid() || npc->GetMapIndex() < 0)
        return;
    const SMapTrapCfg* traps = SGetMapTrapTable(m_TemplateId);
    if (!traps || trapId < 1 || trapId > traps->GetRowNum())
        return;
    // Only the local player's own character reacts.
    if (npc != SGetLocalPlayerNpc())
        return;
    // The status column goes first: a trap with both a status and a combat id never asks for the
    // step, not even on a gaming instance, where its status call is left out as well.
    const int32_t status = traps->GetIntAttr(trapId, MTRAP_ENTER_STATUS_ID);
    SClientLogicWorld* world = SGetLogicWorld();
    if (status != 0) {
        // Status traps call nothing on a gaming instance.
        if (!IsGamingInstance() && world && world->m_pUserFuncMgr)
            world->m_pUserFuncMgr->CallNpcFunc(status, npc);
    } else if (traps->GetIntAttr(trapId, MTRAP_COMBAT_ID) != 0 && SGetMapSetUpperHooks().ReqInstStep) {
        // Combat traps stand in gaming instances, the only maps where the step request goes out.
        SGetMapSetUpperHooks().ReqInstStep();
    }
}

void SLMap::OnNpcLeaveTrap(SNpc* npc, int32_t trapId)
{
    const SMapTrapCfg* traps = SGetMapTrapTable(m_TemplateId);
    if (!npc || !traps || trapId < 1 || trapId > traps->GetRowNum())
        return;
}

// ---- packed positions ----

void SLMap::UnpackPos(const uint8_t* b, int32_t& x, int32_t& y, int32_t& extra) { SUnpackNpcPos(b, x, y, extra); }

void SLMap::UnpackPos5(const uint8_t* b, int32_t& x, int32_t& y, int32_t& extra) { SUnpackNpcPos5(b, x, y, extra); }

// ---- pool ----

bool SCreateLMapPool()
{
    // A second call answers false and keeps the existing pool, so maps already in use are not
    // lost.
    if (g_LMapPool)
        return false;
    auto pool = std::make_unique<SMtFLArray<SLMap>>();
    if (!pool->Init(LMAP_POOL_ELEMENTS))
        return false;
    // Published only after its Init succeeded, so other code does not see a pool without elements.
    g_LMapPool = std::move(pool);
    return true;
}

SMtFLArray<SLMap>* SGetLMapPool() { return g_LMapPool.get(); }

// Pointers taken from SGetLMap or SGetLMapPool are dead after this. Later lookups by index give
// null, and the link then answers as it does for a missing map.
void SDestroyLMapPool() { g_LMapPool.reset(); }

INpcMapLink* SLogicNpcMapLink() { return &g_NpcLink; }

SLMap* SGetLMap(int32_t index) { return g_LMapPool ? g_LMapPool->Get(index) : nullptr; }

