/*
 * Keeps a map's spawn points filled with characters and missiles. Init turns the rows of the map's
 * spawn table into records, and Update runs Spawn on them, which checks a point's state, level
 * limits and timer before creating what it lacks through SpawnNpc or SpawnMissle. Each created
 * thing carries its point's index, and OnSpawnGone takes such an index to lower the count and
 * restart the timer, so that a later pass refills the point. Creation can run scripts that change
 * the records, so record pointers must not be kept across it.
 */
#include "client/logic/map/map_spawner.h"

#include <cstdint>
#include <cstring>

#include "base/logic_math.h"
#include "client/core/client_core.h"
#include "client/core/logic_random.h"
#include "client/core/logic_world.h"
#include "client/logic/map/logic_map.h"
#include "client/logic/map/map_cfg.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_pools.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/npc/npc_template.h"
#include "client/logic/missle/missle.h"
#include "client/logic/missle/missle_set.h"
#include "client/logic/player/missle_template.h"
#include "system/time.h"

namespace {

// The 300 only reserves memory; a table with more rows still gets a record for each.
enum { kReservedPoints = 300, kObjNpc = 0, kObjMissle = 1, kNpcTypeFirst = 4 };
constexpr int32_t kSpecialOnlyOne = 0x10000;
constexpr int32_t kSpecialNoPlaceSearch = 2;

// Seconds until a point may spawn again after a delay of frames (20 a second).
uint32_t DelaySeconds(int32_t frames) { return frames < 20 ? 1u : static_cast<uint32_t>(frames / 20); }

// Target filter of a map-spawned missile, which has no skill behind it.
constexpr int32_t kSpawnedMissleFilter = 10;

// The template a missile point spawns: its own, or one of the template's exchanges drawn by
// weight (k: the place in the batch).
int32_t PickExchangedMissle(int32_t own, int32_t k)
{
    // An invalid row or a switched-off exchange keeps the point's own template, before any random
    // number is drawn.
    const STabConfigQueryer row = SGetMissleTemplateRow(own);
    if (!row.IsValid() || row.GetInt(MISSLET_EXCHG_ENABLE) == 0)
        return own;
    enum { kPairs = 5 };
    int32_t ids[kPairs];
    int32_t weights[kPairs];
    int64_t total = 0;
    int32_t used = 0;
    for (int32_t j = 0; j < kPairs; ++j) {
        ids[j] = row.GetInt(MISSLET_EXCHG_ID_0 + 2 * j);
        weights[j] = row.GetInt(MISSLET_EXCHG_PROB_0 + 2 * j);
        total += weights[j];
        if (ids[j] != 0)
            ++used;
    }
    // Five int32 weights can add up to more than an int32 holds, hence the 64-bit sum and this cap
    // before the draw.
    if (total > INT32_MAX)
        total = INT32_MAX;
    const int32_t pick = SLogicRand(static_cast<int32_t>(total));
    int64_t sum = 0;
    for (int32_t j = 0; j < kPairs; ++j) {
        if (ids[j] == 0)
            continue;
        // Each pair owns the half-open range from sum to sum plus its weight. With weights 70 and
        // 30, a pick of 69 takes the first pair and 75 the second. If all weights are 0, the
        // ranges are empty and the choice falls to the clock below.
        if (pick >= sum && pick < sum + weights[j])
            return ids[j];
        sum += weights[j];
    }
    // Without a filled pair there is nothing to exchange to, and the remainder below would divide
    // by zero.
    if (used == 0)
        return own;
    // Adding k spreads a batch created in the same millisecond. With 3 used pairs and a clock
    // remainder of 1, k = 0, 1, 2 gives j = 1, 2, 0.
    const uint32_t j = (SGetMilliSecondes() + static_cast<uint32_t>(k)) % static_cast<uint32_t>(used);
    return ids[j] != 0 ? ids[j] : own;
}

}  // namespace

// Rebuilds the records from scratch. Without a valid template id or spawn table the list stays
// empty, and later passes have nothing to do.
void SMapSpawner::Init(int32_t mapIndex, int32_t templateId)
{
    m_Records.clear();
    m_Records.reserve(kReservedPoints);
    m_MapIndex = mapIndex;
    m_TemplateId = templateId;
    if (templateId < 1)
        return;
    const SMapSpawnCfg* table = SGetMapSpawnTable(templateId);
    if (!table)
        return;
    // Table rows count from 1 while records count from 0, so the row is stored in the record for
    // later lookups.
    for (int32_t row = 1; row <= table->GetRowNum(); ++row) {
        SSpawnPointListInfo rec;
        rec.m_Row = row;
        rec.m_LastPos = SLogicVectorBase{-1, -1, -1};
        rec.m_Spawned = 0;
        rec.m_Wanted = table->GetIntAttr(row, MSPAWN_COUNT);
        rec.m_NextTime = 0;
        rec.m_Enabled = table->GetIntAttr(row, MSPAWN_INITDISABLE) == 0 ? 1 : 0;
        m_Records.push_back(rec);
    }
}

void SMapSpawner::Clear() { m_Records.clear(); }

void SMapSpawner::Reset()
{
    SClientLogicWorld* world = SGetLogicWorld();
    SMissleSet* missles = world ? world->m_pMissleSet : nullptr;
    // The missiles are matched by map index, so this must run before m_MapIndex is forgotten
    // below.
    if (missles && m_MapIndex >= 0) {
        for (int32_t slot = 0; slot < SMissleSet::MAX_MISSLES; ++slot) {
            SMissle* m = missles->GetMissle(slot);
            if (m && m->GetMapIndex() == m_MapIndex)
                m->SetSpawnPoint(-1);
        }
    }
    Clear();
    m_MapIndex = -1;
    m_TemplateId = 0;
}

void SMapSpawner::Update()
{
    const SMapSpawnCfg* table = SGetMapSpawnTable(m_TemplateId);
    if (!table)
        return;
    // Characters of npcta_type 4 come first on every pass.
    std::vector<char> first(m_Records.size(), 0);
    for (size_t i = 0; i < m_Records.size(); ++i) {
        const int32_t row = m_Records[i].m_Row;
        if (table->GetIntAttr(row, MSPAWN_OBJTYPE) != kObjNpc)
            continue;
        SNpcTemplateQueryer q(table->GetIntAttr(row, MSPAWN_OBJID));
        // Points with an invalid template are left unmarked and go to the second pass, together
        // with the missile points.
        first[i] = q.IsValid() && q.GetInt(NPCTA_TYPE) == kNpcTypeFirst;
    }
    // Spawning can reach scripts that change the records: walk by index and re-check the size.
    for (size_t i = 0; i < first.size() && i < m_Records.size(); ++i)
        if (first[i])
            Spawn(static_cast<int32_t>(i), -1, -1);
    // Both bounds are needed: the marks were sized at the start of the pass, while the records may
    // have shrunk or grown since.
    for (size_t i = 0; i < first.size() && i < m_Records.size(); ++i)
        if (!first[i])
            Spawn(static_cast<int32_t>(i), -1, -1);
}

// Any object type other than a character is timed as a missile. Callers turn the frames into whole
// seconds with DelaySeconds, so 45 frames become 2 and a delay of 0 still becomes 1.
int32_t SMapSpawner::GetDelay(int32_t row) const
{
    const SMapSpawnCfg* table = SGetMapSpawnTable(m_TemplateId);
    if (!table)
        return 0;
    const int32_t objId = table->GetIntAttr(row, MSPAWN_OBJID);
    if (table->GetIntAttr(row, MSPAWN_OBJTYPE) == kObjNpc)
        return SNpcSet::GetReviveFrame(objId);
    return SMissleSet::GetMissleReviveTime(objId);
}

void SMapSpawner::Spawn(int32_t i, int32_t creatorArg, int32_t level)
{
    // The character module's creation takes no creator: the argument stops here.
    (void)creatorArg;
    SLMap* map = SGetLMap(m_MapIndex);
    const SMapSpawnCfg* table = SGetMapSpawnTable(m_TemplateId);
    SSpawnPointListInfo* rec = GetRecord(i);
    if (!map || !map->CanSpawn() || !table || !rec || !rec->m_Enabled)
        return;
    // Only the shortfall is created: 5 wanted with 3 present gives a batch of 2, and a full point
    // stops here without touching its timer.
    const int32_t batch = rec->m_Wanted - rec->m_Spawned;
    if (batch < 1)
        return;
    const int32_t row = rec->m_Row;
    const int32_t lvMin = table->GetIntAttr(row, MSPAWN_INSTANCE_LV_LIMIT);
    const int32_t lvMax = table->GetIntAttr(row, MSPAWN_INSTANCE_LV_LIMIT_MAX);
    // A negative limit leaves that side open, and both limits are inclusive: 2 and 4 admit
    // instance levels 2, 3 and 4.
    if (lvMin >= 0 && map->GetInstanceLv() < lvMin)
        return;
    if (lvMax >= 0 && map->GetInstanceLv() > lvMax)
        return;
    const uint32_t now = SUnixTimeStamp();
    if (rec->m_NextTime != 0 && now < rec->m_NextTime)
        return;
    const int32_t objType = table->GetIntAttr(row, MSPAWN_OBJTYPE);
    if (objType == kObjNpc) {
        const int32_t style = table->GetIntAttr(row, MSPAWN_STYLE);
        if (style == 0 || style == 1)
            return;
    }
    // The timer is armed once for the batch and before any creation, so a creation that fails is
    // not retried on every pass but waits out the delay.
    rec->m_NextTime = now + DelaySeconds(GetDelay(row));

    const int32_t range = table->GetIntAttr(row, MSPAWN_RANGE);
    int32_t pointLevel = table->GetIntAttr(row, MSPAWN_LV);
    if (pointLevel < 1)
        pointLevel = 1;
    // A level given by the caller, as through EnableSpawn, wins over the table's level, which is
    // at least 1.
    if (level >= 1)
        pointLevel = level;
    for (int32_t k = 0; k < batch; ++k) {
        // The first draw sets a reach within the range, and both offsets are then drawn from that
        // reach. Their signs are drawn separately, and z stays as the table has it.
        const int32_t r = SLogicRand(range);
        int32_t dy = SLogicRand(r);
        int32_t dx = SLogicRand(r);
        if (SLogicRandPercent(50))
            dy = -dy;
        if (SLogicRandPercent(50))
            dx = -dx;
        const SLogicVectorBase pos{table->GetIntAttr(row, MSPAWN_X) + dx, table->GetIntAttr(row, MSPAWN_Y) + dy,
                                   table->GetIntAttr(row, MSPAWN_Z)};
        if (objType == kObjNpc)
            SpawnNpc(i, k, batch, pos, pointLevel);
        else if (objType == kObjMissle)
            SpawnMissle(i, k, pos);
        // A script run by a creation may have ended the map or its records.
        rec = GetRecord(i);
        // The record is fetched anew after each creation because a change to the vector can move
        // its elements and leave the old pointer dangling.
        if (!rec || SGetLMap(m_MapIndex) != map)
            return;
    }
    // A point that does not respawn gets one batch and is then switched off. Things leaving it
    // still lower the count, but Spawn refuses it until EnableSpawn turns it on again.
    if (table->GetIntAttr(row, MSPAWN_AUTOREBORN) == 0)
        rec->m_Enabled = 0;
}

void SMapSpawner::SpawnNpc(int32_t i, int32_t /*k*/, int32_t batch, const SLogicVectorBase& pos, int32_t level)
{
    SLMap* map = SGetLMap(m_MapIndex);
    const SMapSpawnCfg* table = SGetMapSpawnTable(m_TemplateId);
    SNpcSet* npcs = SNpcSet::Instance();
    const int32_t row = m_Records[static_cast<size_t>(i)].m_Row;
    const int32_t templateId = table->GetIntAttr(row, MSPAWN_OBJID);
    SNpcTemplateQueryer q(templateId);
    if (!map || !npcs || !q.IsValid())
        return;
    const int32_t special = q.GetInt(NPCTA_SPECIAL_FLAG);
    // The check runs for each member of a batch, so once the first of three can be found, the
    // other two are not created.
    if ((special & kSpecialOnlyOne) && npcs->FindNpcByTemplateID(templateId))
        return;
    SLogicVectorBase at = pos;
    const int32_t range = table->GetIntAttr(row, MSPAWN_RANGE);
    const SLogicVectorBase centre{table->GetIntAttr(row, MSPAWN_X), table->GetIntAttr(row, MSPAWN_Y),
                                  table->GetIntAttr(row, MSPAWN_Z)};
    // The search is skipped only when the template's flag asks for it and the point also lacks
    // just one character or has no range. A flagged point with a batch of 3 and range 100 still
    // searches. When the search fails nothing is counted, so the point still lacks that character.
    if (!((special & kSpecialNoPlaceSearch) && (batch < 2 || range == 0)) &&
        !npcs->FindSpawnPos(templateId, m_MapIndex, centre, at))
        return;
    const int32_t dir = table->GetIntAttr(row, MSPAWN_DIR);
    int32_t camp = table->GetIntAttr(row, MSPAWN_FLAG);
    if (camp < 0)
        camp = 0;
    const int32_t index = npcs->CreateOnMap(templateId, level, m_MapIndex, at.x, at.y, at.z, false, 0, false,
                                            table->GetStrAttr(row, MSPAWN_NAME), camp, 0, dir, 1);
    // The record is looked up only after the creation, since scripts may have changed the list.
    // The count rises only for a character that is really there.
    SNpc* npc = SGetLiveNpc(index);
    SSpawnPointListInfo* rec = GetRecord(i);
    if (!npc || !rec)
        return;
    rec->m_LastPos = at;
    npc->Turn(dir, 1, 1, 1, 0);
    ++rec->m_Spawned;
    npc->RecordSpawnPos();
    // Ties the character to its point through the record index, the same kind of index OnSpawnGone
    // expects.
    npc->SetActAccPercent(NPC_NUM_SPAWNPOINT, i);
    npc->SetSpawnGroupName(table->GetStrAttr(row, MSPAWN_NAME));
    npc->SetCombatCamp(table->GetIntAttr(row, MSPAWN_CAMP));
}

void SMapSpawner::SpawnMissle(int32_t i, int32_t k, const SLogicVectorBase& pos)
{
    SClientLogicWorld* world = SGetLogicWorld();
    SMissleSet* missles = world ? world->m_pMissleSet : nullptr;
    const SMapSpawnCfg* table = SGetMapSpawnTable(m_TemplateId);
    if (!missles || !table)
        return;
    SLMap* map = SGetLMap(m_MapIndex);
    if (!map)
        return;
    const int32_t row = m_Records[static_cast<size_t>(i)].m_Row;
    const int32_t templateId = PickExchangedMissle(table->GetIntAttr(row, MSPAWN_OBJID), k);
    const STabConfigQueryer missleRow = SGetMissleTemplateRow(templateId);
    SLogicVectorBase at = pos;
    if (missleRow.IsValid()) {
        int32_t ground = at.z;
        // A result of 0 means the ground height was found. Templates with another move style, or a
        // failed lookup, keep the table's z; the template's height is added either way.
        if (missleRow.GetInt(MISSLET_MOVE_STYLE) == 0 && !map->GetGeometry().GetGroundHeight(at, ground, nullptr, 3))
            at.z = ground;
        at.z = static_cast<int32_t>(static_cast<int64_t>(at.z) + missleRow.GetInt(MISSLET_HIGHT));
    }
    // Packs the low 4 bits of k at bit 5, the low 4 bits of i at bit 11 and a local id from bit
    // 16. For k = 3 and i = 18 the lower part is 96 + 4096 = 4192. Points 2 and 18 look alike
    // here, so the full index is handed over by SetSpawnPoint.
    const uint32_t flags = ((static_cast<uint32_t>(k) & 15u) << 5) | ((static_cast<uint32_t>(i) & 15u) << 11) |
                           (static_cast<uint32_t>(missles->NextLocalId()) << 16);
    const int32_t slot = missles->Create(templateId, m_MapIndex, at, flags);
    SMissle* missle = missles->GetMissle(slot);
    if (!missle)
        return;
    SSpawnPointListInfo& rec = m_Records[static_cast<size_t>(i)];
    rec.m_LastPos = at;
    const int32_t dir = table->GetIntAttr(row, MSPAWN_DIR);
    if (g_pMathUtility && g_pMathUtility->IsReady()) {
        // The point's facing indexes the direction tables, wrapped into the table.
        const int64_t turn = g_pMathUtility->GetTurn();
        // The remainder keeps the sign of dir, so a negative facing needs one turn added: with a
        // turn of 64, -10 becomes 54.
        int64_t index = dir % turn;
        if (index < 0)
            index += turn;
        const int32_t at = static_cast<int32_t>(index);
        missle->SetDir({g_pMathUtility->AngleCos(at), g_pMathUtility->AngleSin(at), 0}, true);
    }
    missle->AddMoveLineRot(dir, table->GetIntAttr(row, MSPAWN_PITCH), table->GetIntAttr(row, MSPAWN_ROL));
    missle->SetTargetFilter(kSpawnedMissleFilter);
    missle->SetSpawnPoint(i);
    // Started last, once direction, filter and spawn point are set.
    missle->Start();
    ++rec.m_Spawned;
}

// Lowering the count is what gives the next Spawn a batch to create. The timer is overwritten each
// time, so with a 5 second delay, losses at seconds 100 and 103 are both refilled from 108 on.
void SMapSpawner::OnSpawnGone(int32_t i)
{
    SSpawnPointListInfo* rec = GetRecord(i);
    if (!rec || !SGetMapSpawnTable(m_TemplateId))
        return;
    --rec->m_Spawned;
    rec->m_NextTime = SUnixTimeStamp() + DelaySeconds(GetDelay(rec->m_Row));
}

// Switches every point of exactly that name, since several rows may share one. Enabling clears the
// timer and spawns at once if the other checks allow it; disabling only stops further spawning and
// removes nothing already present.
void SMapSpawner::EnableSpawn(const char* name, bool enable, int32_t creatorArg, int32_t level)
{
    const SMapSpawnCfg* table = SGetMapSpawnTable(m_TemplateId);
    if (!name || !*name || !table)
        return;
    for (size_t i = 0; i < m_Records.size(); ++i) {
        SSpawnPointListInfo& rec = m_Records[i];
        if (std::strcmp(table->GetStrAttr(rec.m_Row, MSPAWN_NAME), name) != 0)
            continue;
        rec.m_Enabled = enable ? 1 : 0;
        rec.m_Wanted = table->GetIntAttr(rec.m_Row, MSPAWN_COUNT);
        rec.m_NextTime = 0;
        // This call may run scripts that change the records, so rec must not be used after it, and
        // the loop reads the size again on each turn.
        Spawn(static_cast<int32_t>(i), creatorArg, level);
    }
}
