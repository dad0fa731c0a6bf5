// The NPC module: character pool, ids, registry, creation, destruction and ticks.
#include "client/logic/npc/npc_set.h"

#include <cstring>
#include <memory>
#include <sstream>

#include "client/core/client_core.h"
#include "client/core/client_graphic.h"
#include "client/core/client_log.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_map_link.h"
#include "client/logic/npc/npc_pools.h"
#include "client/logic/npc/npc_template.h"
#include "client/logic/npc/npc_upper_hooks.h"
#include "script/script_call.h"
#include "script/script_env.h"

namespace {

// Keeps the pool of characters, the registry that maps ids and player ids to pool indices, and the
// timers that step them. InitNpcPool must come before SNpcSet::Init, which takes its scratch
// characters from the pool. A character goes from AllocNpcSlot through Create and AddNpcToMap into
// m_Npcs, and Destroy leads it back to its slot. Scripts and steps may destroy characters at many
// points, so code here holds an index and looks the character up again after such calls. Loops
// that may destroy walk with m_Cursor, which EraseNpc moves off a vanishing entry.
std::unique_ptr<SMtFLArray<SNpc>> g_NpcPool;
// The one slot kept out of general allocation, or -1 without a pool. It travels through the
// reserved list instead.
int32_t g_ReservedIndex = -1;
// The number of slots handed out, which may be less than the pool can hold. It survives the pool,
// so SGetNpcSlotCount checks the pool first.
int32_t g_SlotCount = NPC_POOL_ELEMENTS;
std::atomic<uint32_t> g_IdCounter{1};
SNpcSet* g_Instance = nullptr;

// The scheduler passes back the pointer given at registration, so self must be the SNpcSet that
// Init registered.
void On25ms(void* self) { static_cast<SNpcSet*>(self)->TimeTrigger40FPSInvoker(); }
bool Is25msIdle(void* self) { return static_cast<const SNpcSet*>(self)->IsTickIdle(); }
void On200ms(void* self) { static_cast<SNpcSet*>(self)->TimeTrigger5FPSInvoker(); }
void On1000ms(void* self) { static_cast<SNpcSet*>(self)->TimeTrigger1FPSInvoker(); }

}  // namespace

SMtFLArray<SNpc>* SGetNpcPool() { return g_NpcPool.get(); }
int32_t SGetNpcSlotCount() { return g_NpcPool ? g_SlotCount : 0; }
int32_t SGetReservedNpcIndex() { return g_ReservedIndex; }

// ---- pool ----

bool SNpcSet::InitNpcPool(SFLArray<int>& reserved, int32_t slots)
{
    // A second pool is refused while one lives, since indices held elsewhere refer to the first.
    if (g_NpcPool || slots < 1)
        return false;
    auto pool = std::make_unique<SMtFLArray<SNpc>>();
    if (!pool->Init(slots) || !reserved.Create(slots))
        return false;
    // The list is drained completely so that it can later hold nothing but the single index pushed
    // below.
    while (reserved.Pop() >= 0) {
    }
    const int index = pool->Require();
    if (index < 0 || index >= slots) {
        reserved.Clear();
        return false;
    }
    // The globals change only after every step that can fail, so a failed start leaves no
    // half-built pool behind.
    g_NpcPool = std::move(pool);
    // Ids belong to the pool's life: a counter left over from an earlier pool could hand out an
    // id a server character of the new world already holds.
    g_IdCounter.store(1);
    g_ReservedIndex = index;
    g_SlotCount = slots;
    reserved.Push(index);
    return true;
}

void SNpcSet::UninitNpcPool(SFLArray<int>& reserved)
{
    // The list is emptied first, as its index would mean nothing once the pool is gone.
    reserved.Clear();
    if (g_NpcPool) {
        // Every constructed character is destroyed, so no part keeps memory past the pool.
        for (int i = 0; i < g_NpcPool->GetCount(); ++i)
            if (g_NpcPool->Get(i))
                g_NpcPool->Release(i);
    }
    g_NpcPool.reset();
    g_ReservedIndex = -1;
}

// Hands out ids from 1 to MAX_CLIENT_ID and then starts again at 1. It does not check whether an
// id is still in use; AddNpcToMap refuses a duplicate.
uint32_t SNpcSet::NewClientId()
{
    uint32_t id = g_IdCounter.fetch_add(1);
    // Past the limit the counter restarts: a fetched MAX_CLIENT_ID + 1 is dropped, the counter is
    // set to 1, and the caller gets 1 while the counter moves to 2.
    if (id > MAX_CLIENT_ID) {
        g_IdCounter.store(1);
        id = g_IdCounter.fetch_add(1);
    }
    // Id 0 means no id in the lookups, so it is skipped. It can come up after SetIdCounter(0): the
    // first fetch gives 0, the second gives 1.
    if (id == 0) {
        id = g_IdCounter.fetch_add(1);
        if (id > MAX_CLIENT_ID) {
            g_IdCounter.store(1);
            id = g_IdCounter.fetch_add(1);
        }
    }
    return id;
}

void SNpcSet::SetIdCounter(uint32_t next) { g_IdCounter.store(next); }

// Returns a bare slot whose character still needs Init. The id is written only on success, so on
// -1 the caller's variable is unchanged.
int32_t SNpcSet::AllocNpcSlot(bool fromReserved, uint32_t* id)
{
    if (!g_NpcPool)
        return -1;
    int32_t index = -1;
    if (fromReserved) {
        index = SGetNpcReservedList().Pop();
    } else {
        index = g_NpcPool->Require();
        // Whole pages may hold more elements than the slots the module hands out.
        if (index >= g_SlotCount) {
            g_NpcPool->Release(index);
            index = -1;
        }
    }
    if (index < 0)
        return -1;
    const uint32_t newId = NewClientId();
    if (id)
        *id = newId;
    return index;
}

// Only returns the slot. The caller un-initialises the character first and must name the side the
// slot came from.
void SNpcSet::FreeNpcSlot(bool toReserved, int32_t index)
{
    if (!g_NpcPool)
        return;
    if (toReserved)
        SGetNpcReservedList().Push(index);
    else
        g_NpcPool->Release(index);
}

// ---- module ----

SNpcSet::SNpcSet()
    : m_Cursor(m_Npcs.end()), m_PlayerCursor(m_Players.end()), m_RoundRobin(m_Npcs.end())
{
    // -1 marks an empty model slot, because 0 can be a real pool index.
    for (int32_t& s : m_ModelSlots)
        s = -1;
}

SNpcSet::~SNpcSet()
{
    // Destroying a set that is no longer the current one must not clear its successor.
    if (g_Instance == this)
        g_Instance = nullptr;
}

SNpcSet* SNpcSet::Instance() { return g_Instance; }

// The character gets an id but no entry in m_Npcs, so neither the registry lookups nor the
// per-character ticks reach it. Unit frees the two made by Init.
int32_t SNpcSet::MakeScratchNpc()
{
    uint32_t id = 0;
    const int32_t index = AllocNpcSlot(false, &id);
    if (index < 0)
        return -1;
    g_NpcPool->Get(index)->Init(index, static_cast<int32_t>(id));
    return index;
}

bool SNpcSet::Init()
{
    // Set before the scripts load, so that anything they call through Instance() already finds
    // this set.
    g_Instance = this;
    IScriptEnv* env = SGetClientScriptEnv();
    if (env) {
        // With a script environment, failing to publish the set under NpcSet fails the start.
        // Without one this part is skipped.
        if (!env->PushObject(SSCRIPTOBJARG{this, "SNpcSet"}) || !env->SetByPath("NpcSet"))
            return false;
        ReloadScripts();
    }
    // A tick the scheduler refused leaves the characters unstepped: worth a line, not a failed start.
    const struct {
        uint32_t rate;
        STimeTriggerFunc fn;
        const char* name;
        STimeTriggerIdleFunc idle;
    } ticks[] = {{STTL_40FPS, On25ms, "25 ms", Is25msIdle},
                 {STTL_1FPS, On1000ms, "1000 ms", nullptr},
                 {STTL_5FPS, On200ms, "200 ms", nullptr}};
    for (const auto& t : ticks) {
        if (!SRegTimeTrigger(t.rate, t.fn, this, t.idle)) {
            char line[80];
            std::snprintf(line, sizeof line, "SNpcSet: the %s time trigger was not registered", t.name);
            SClientLog(kLogClient, "%s", line);
        }
    }
    m_Cursor = m_Npcs.end();
    m_TickCounter = 0;
    m_DescNpc = MakeScratchNpc();
    m_PreviewNpc = MakeScratchNpc();
    for (int32_t& s : m_ModelSlots)
        s = -1;
    m_RoundRobin = m_Npcs.begin();
    m_BossId = 0;
    m_VisibleForOthers = 1;
    m_MinimapDirty = 0;
    // The result pool is set up only once, so a repeated Init keeps the existing one.
    if (!m_CombatResults.IsInit() && !m_CombatResults.Init(COMBAT_RESULT_SIZE, COMBAT_RESULT_MAX))
        return false;
    m_PlayerCursor = m_Players.end();
    // A world without the client's object pools (tools, tests) runs without scratch characters.
    return !g_NpcPool || (m_DescNpc >= 0 && m_PreviewNpc >= 0);
}

void SNpcSet::Unit()
{
    while (!m_Npcs.empty()) {
        const auto it = m_Npcs.begin();
        // Key and index are copied because Destroy may erase the entry and invalidate the
        // iterator.
        const uint32_t key = it->first;
        const int32_t index = it->second;
        Destroy(index);  // may erase the entry `it` names
        // An entry whose slot no longer holds its character is dropped all the same.
        const auto again = m_Npcs.find(key);
        // Destroy keeps the entry when the character is in the middle of a step or its slot is not
        // live. Erasing it here keeps the loop from meeting the same entry forever.
        if (again != m_Npcs.end() && again->second == index)
            EraseNpc(again);
    }
    // The scratch characters are not in m_Npcs, so the loop above missed them. They are released
    // directly, without the unregistering and scripts of Destroy.
    for (int32_t* scratch : {&m_DescNpc, &m_PreviewNpc}) {
        SNpc* npc = SGetLiveNpc(*scratch);
        if (npc) {
            npc->Uninit();
            FreeNpcSlot(false, *scratch);
        }
        *scratch = -1;
    }
}

uint32_t SNpcSet::GetMemUsed(std::ostringstream& out)
{
    const int32_t used = g_NpcPool ? g_NpcPool->GetUsedCount() : 0;
    // Counts used characters only, not free slots, and not the memory a character holds beyond its
    // own size. The sum is built in 64 bits and cut to 32 for the return value.
    const uint64_t bytes = sizeof(*this) + m_CombatResults.GetMemUsed() + static_cast<uint64_t>(used) * sizeof(SNpc);
    out << "SNpcSet:" << bytes << "\n";
    return static_cast<uint32_t>(bytes);
}

void SNpcSet::CallNpcSetScript(const char* function, SNpc* npc)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return;
    SScriptCallHelper call(env, SScriptFuncPath("G_NpcSet", function), true);
    bool pushed = true;
    if (npc) {
        // If the character cannot be pushed, the call is dropped, so the function never runs
        // without the argument it expects.
        pushed = call.PushArg(SSCRIPTOBJARG{npc, "SNpc"});
    }
    if (pushed)
        call.Call();
}

void SNpcSet::OnExit() { CallNpcSetScript("OnExit", nullptr); }

// ---- creation and destruction ----

int32_t SNpcSet::Create(int32_t templateId, int32_t level, int32_t grade, bool fromReserved, uint32_t serverId,
                        int32_t createModel)
{
    // Template ids run from 1 to the count inclusive. The test comes first so that a bad id uses
    // up neither a slot nor a client id.
    if (templateId < 1 || templateId > SGetNpcTemplateCount())
        return -1;
    uint32_t id = 0;
    const int32_t index = AllocNpcSlot(fromReserved, &id);
    if (index < 0)
        return -1;
    // A server id replaces the client id drawn above, which is then simply skipped.
    if (serverId != 0)
        id = serverId;
    SNpc* npc = g_NpcPool->Get(index);
    // On failure the half-built character is un-initialised before its slot returns to the side it
    // came from. On success it is still on no map and in no registry; the caller must place it or
    // look after it.
    if (!npc->InitWithTemplate(index, static_cast<int32_t>(id), templateId, level, grade, 1, createModel)) {
        npc->Uninit();
        FreeNpcSlot(fromReserved, index);
        return -1;
    }
    return index;
}

int32_t SNpcSet::CreateOnMap(int32_t templateId, int32_t level, int32_t mapIndex, int32_t x, int32_t y, int32_t z,
                             bool fromReserved, uint32_t serverId, bool revive, const char* spawnGroup,
                             int32_t combatSide, int32_t reviveQuiet, int32_t direction, int32_t createModel)
{
    (void)revive;
    (void)reviveQuiet;
    if (!SIsValidNpcMap(mapIndex))
        return -1;
    // The grade comes from the map, which is why the map is checked before anything is created.
    const int32_t index =
        Create(templateId, level, SGetNpcMapLink()->GetGrade(mapIndex), fromReserved, serverId, createModel);
    if (index < 0)
        return -1;
    // Placing can fail on a duplicate id or a refusal by the map, and the new character is then
    // destroyed so that its slot is not lost.
    if (!AddNpcToMap(index, mapIndex, x, y, z)) {
        Destroy(index);
        return -1;
    }
    // The creation script and OnEnterWorld have run by now and may have destroyed the character,
    // so it is looked up again before use.
    SNpc* npc = SGetLiveNpc(index);
    if (!npc)
        return -1;
    npc->RecordSpawnPos();
    if (spawnGroup)
        npc->SetSpawnGroupName(spawnGroup);
    if (combatSide != 0)
        npc->SetCombatSide(combatSide);
    // Directions below 1 mean that none was given. The represent is turned to what GetDir returns,
    // so both follow the stored direction.
    if (direction >= 1) {
        npc->SetDir(direction);
        npc->GetRepresent().Turn(npc->GetDir(), 1, 1, 1, 0);
    }
    return index;
}

bool SNpcSet::AddNpcToMap(int32_t index, int32_t mapIndex, int32_t x, int32_t y, int32_t z)
{
    SNpc* npc = SGetLiveNpc(index);
    // A character can be on one map only; a map index of -1 is the sign that it is on none.
    if (!npc || !SIsValidNpcMap(mapIndex) || npc->GetMapIndex() != -1)
        return false;
    const uint32_t id = static_cast<uint32_t>(npc->GetId());
    // Ids are unique in the registry. A repeated one is refused before the map is touched, so the
    // existing character keeps its entry.
    if (m_Npcs.count(id))
        return false;
    if (!SGetNpcMapLink()->AddNpc(mapIndex, index, SLogicVectorBase{x, y, z}))
        return false;
    // Registered before the script runs, so the script can already find the character by its id.
    m_Npcs[id] = index;
    CallNpcSetScript("CreateScriptNpc", npc);
    // The script may have destroyed it and the slot may have been reused. A reused slot has the
    // same address, so the id is compared as well.
    if (SGetLiveNpc(index) == npc && npc->GetId() == static_cast<int32_t>(id))
        npc->OnEnterWorld();
    return true;
}

// Every erase from m_Npcs has to come through here. A cursor left on the erased entry would be
// invalid, and the loop using it could not go on.
void SNpcSet::EraseNpc(SNpcMap::iterator it)
{
    if (m_Cursor == it)
        ++m_Cursor;
    if (m_RoundRobin == it)
        ++m_RoundRobin;
    m_Npcs.erase(it);
}

void SNpcSet::UnregisterNpc(int32_t index)
{
    SNpc* npc = SGetLiveNpc(index);
    if (!npc)
        return;
    INpcMapLink* link = SGetNpcMapLink();
    // The map index is read afresh in each round, and the loop ends once it is -1. Three tries
    // bound it if the index does not clear.
    for (int i = 0; i < 3 && link && npc->GetMapIndex() != -1; ++i)
        link->RemoveNpc(npc->GetMapIndex(), index);
    const auto it = m_Npcs.find(static_cast<uint32_t>(npc->GetId()));
    // The entry is erased only if it points at this slot, so another character registered under
    // the same id is left alone.
    if (it != m_Npcs.end() && it->second == index)
        EraseNpc(it);
    if (npc->GetType() == NPC_TYPE_PLAYER && npc->GetPlayerId() != 0) {
        const auto p = m_Players.find(npc->GetPlayerId());
        // RegisterPlayerNpc may have given the player id to a newer character; that entry must
        // survive the end of the old one.
        if (p != m_Players.end() && p->second == index) {
            if (m_PlayerCursor == p)
                ++m_PlayerCursor;
            m_Players.erase(p);
        }
    }
    // Runs after the entries are removed, while the character itself is still initialised and can
    // be passed to the script.
    CallNpcSetScript("DestroyScriptNpc", npc);
}

// Takes a character off its map and out of the id registry but leaves it alive in its slot. The
// player entry stays and no script is called, unlike in UnregisterNpc.
void SNpcSet::DetachNpc(int32_t index)
{
    SNpc* npc = SGetLiveNpc(index);
    if (!npc)
        return;
    INpcMapLink* link = SGetNpcMapLink();
    if (link && npc->GetMapIndex() != -1)
        link->RemoveNpc(npc->GetMapIndex(), index);
    const auto it = m_Npcs.find(static_cast<uint32_t>(npc->GetId()));
    if (it != m_Npcs.end() && it->second == index)
        EraseNpc(it);
}

// Accepts any index and ignores one without a live character, so destroying twice does no harm.
// The character may still exist on return if it is being stepped.
void SNpcSet::Destroy(int32_t index)
{
    SNpc* npc = SGetLiveNpc(index);
    if (!npc)
        return;
    if (npc->IsStepping()) {
        // Un-initialising it now would pull its state from under its own running step; whoever
        // runs the step destroys it once the step has returned.
        npc->SetPendingRemoval();
        return;
    }
    // Called while the character is still on its map and in the registry.
    npc->PreDestroy();
    UnregisterNpc(index);
    // Scripts run above may already have destroyed it.
    if (SGetLiveNpc(index) != npc)
        return;
    npc->Uninit();
    // Only the reserved slot goes back to the reserved list, whatever its character claimed to
    // be: another slot there would be handed out twice.
    FreeNpcSlot(index == g_ReservedIndex, index);
}

void SNpcSet::DestroyAllExceptClient()
{
    SNpc* local = SGetLocalPlayerNpc();
    const int32_t keep = local ? local->GetIndex() : -1;
    // The loop walks with the member cursor, advanced before each Destroy. If that call, or a
    // script under it, erases the entry the cursor now stands on, EraseNpc moves it on.
    m_Cursor = m_Npcs.begin();
    while (m_Cursor != m_Npcs.end()) {
        const int32_t index = (m_Cursor++)->second;
        // Without a local player keep is -1 and nobody is spared.
        if (index != keep)
            Destroy(index);
    }
}

void SNpcSet::RmvGroup(const char* group)
{
    if (!group)
        return;
    // Uses m_Cursor for the same reason as DestroyAllExceptClient: scripts run by Destroy may
    // remove further entries.
    m_Cursor = m_Npcs.begin();
    while (m_Cursor != m_Npcs.end()) {
        const int32_t index = (m_Cursor++)->second;
        SNpc* npc = SGetLiveNpc(index);
        if (npc && std::strcmp(npc->GetSpawnGroupName(), group) == 0)
            Destroy(index);
    }
}

// ---- lookup ----

int32_t SNpcSet::FindNpcIndexByID(uint32_t id) const
{
    // The index found is not checked for life; FindNpcByID does that.
    if (id == 0)
        return -1;
    const auto it = m_Npcs.find(id);
    return it == m_Npcs.end() ? -1 : it->second;
}

// Picks the one place where an id is meaningful for the asking character. A miss there returns
// null and does not fall back to the next place.
SNpc* SNpcSet::FindCombatTarget(const SNpc* from, uint32_t id) const
{
    if (!from)
        return nullptr;
    INpcMapLink* link = SGetNpcMapLink();
    // Inside a combat unit only characters on the same map count.
    if (link && from->GetMapIndex() >= 0 && from->IsInCombatUnit())
        return link->FindNpcOnMap(from->GetMapIndex(), static_cast<int32_t>(id));
    // A cut-scene's characters are its roles', outside the id index.
    if (from->IsMovieControlled()) {
        const SNpcUpperHooks& hooks = SGetNpcUpperHooks();
        return hooks.FindMovieNpcRoleById ? hooks.FindMovieNpcRoleById(static_cast<int32_t>(id)) : nullptr;
    }
    return FindNpcByID(id);
}

SNpc* SNpcSet::FindNpcByID(uint32_t id) const
{
    if (id == 0)
        return nullptr;
    // The reserved slot is asked first, so its character is found even without an entry in m_Npcs
    // and wins if an id occurs twice.
    SNpc* reserved = SGetLiveNpc(g_ReservedIndex);
    if (reserved && static_cast<uint32_t>(reserved->GetId()) == id)
        return reserved;
    return SGetLiveNpc(FindNpcIndexByID(id));
}

// A linear search that returns the first live match in registry order, so with several characters
// of one template the caller has no say in which it gets.
SNpc* SNpcSet::FindNpcByTemplateID(int32_t templateId) const
{
    for (const auto& e : m_Npcs) {
        SNpc* npc = SGetLiveNpc(e.second);
        if (npc && npc->GetTemplateId() == templateId)
            return npc;
    }
    return nullptr;
}

SNpc* SNpcSet::FindNpcByName(const char* name) const
{
    if (!name)
        return nullptr;
    for (const auto& e : m_Npcs) {
        SNpc* npc = SGetLiveNpc(e.second);
        if (npc && std::strcmp(npc->GetName(), name) == 0)
            return npc;
    }
    return nullptr;
}

int32_t SNpcSet::FindPlayerNpcIndex(uint32_t playerId) const
{
    const auto it = m_Players.find(playerId);
    return it == m_Players.end() ? -1 : it->second;
}

SNpc* SNpcSet::FindPlayerNpc(uint32_t playerId) const { return SGetLiveNpc(FindPlayerNpcIndex(playerId)); }

// A later registration for the same player replaces the earlier one. Player id 0 and slots without
// a live character are ignored.
void SNpcSet::RegisterPlayerNpc(uint32_t playerId, int32_t index)
{
    if (playerId != 0 && SGetLiveNpc(index))
        m_Players[playerId] = index;
}

void SNpcSet::UnregisterPlayerId(uint32_t playerId)
{
    const auto p = m_Players.find(playerId);
    if (p == m_Players.end())
        return;
    // The player cursor needs the same care as in EraseNpc: it steps off the entry before that is
    // erased.
    if (m_PlayerCursor == p)
        ++m_PlayerCursor;
    m_Players.erase(p);
}

SNpc* SNpcSet::FindNpcByFunctionType(int32_t mask) const
{
    for (const auto& e : m_Npcs) {
        SNpc* npc = SGetLiveNpc(e.second);
        if (npc && npc->ChkFunctionType(mask))
            return npc;
    }
    return nullptr;
}

SNpc* SNpcSet::FindBestAutoTarget() const
{
    SNpc* best = nullptr;
    // Starting at -1 lets priority 0 win but no negative one. The comparison is strict, so among
    // priorities 2, 5 and 5 the first 5 is kept.
    int32_t bestPriority = -1;
    for (const auto& e : m_Npcs) {
        SNpc* npc = SGetLiveNpc(e.second);
        if (npc && npc->GetAutoTargetPriority() > bestPriority) {
            best = npc;
            bestPriority = npc->GetAutoTargetPriority();
        }
    }
    return best;
}

// Considers registered players on the local player's map, leaving out the local player, and
// returns the nearest or null. Squared distances are enough for comparing and are kept in 64 bits.
SNpc* SNpcSet::PickNearbyPlayer() const
{
    const SNpc* self = SGetLocalPlayerNpc();
    if (!self)
        return nullptr;
    SNpc* best = nullptr;
    int64_t bestDistance = 0;
    for (const auto& e : m_Players) {
        SNpc* npc = SGetLiveNpc(e.second);
        if (!npc || npc == self || npc->GetMapIndex() != self->GetMapIndex())
            continue;
        const int64_t d = self->DistanceSquareTo(npc);
        if (!best || d < bestDistance) {
            best = npc;
            bestDistance = d;
        }
    }
    return best;
}

int32_t SNpcSet::GetReviveFrame(int32_t templateId)
{
    SNpcTemplateQueryer q(templateId);
    return q.IsValid() ? q.GetInt(NPCTA_REVIVEFRAME) : 0;
}

// ---- model slots ----

SNpc* SNpcSet::GetModelNpc(int32_t slot) const
{
    return slot >= 0 && slot < MODEL_SLOTS ? SGetLiveNpc(m_ModelSlots[slot]) : nullptr;
}

// Makes a character that is on no map, in no registry and in no model slot, so the ticks here do
// not step it. The caller gives it back through DestroyModelNpc.
SNpc* SNpcSet::CreateModelNpc(int32_t templateId)
{
    return SGetLiveNpc(Create(templateId, 1, -1, false, 0, 1));
}

void SNpcSet::DestroyModelNpc(SNpc* npc)
{
    if (!npc || !npc->IsValid())
        return;
    const int32_t index = npc->GetIndex();
    // A pointer whose slot now holds something else is ignored. The reserved slot is refused as
    // well, because it would be released to the general pool below.
    if (SGetLiveNpc(index) != npc || index == g_ReservedIndex)
        return;
    // A model slot still naming this index would show, and step, whoever gets the pool slot next.
    for (int32_t& s : m_ModelSlots)
        if (s == index)
            s = -1;
    npc->Uninit();
    FreeNpcSlot(false, index);
}

SNpc* SNpcSet::CreateModelNpcAt(int32_t slot, int32_t templateId)
{
    if (slot < 0 || slot >= MODEL_SLOTS)
        return nullptr;
    // A slot that holds a character keeps its index and id: the UI and scripts that hold the id
    // still find the model after it is re-dressed.
    int32_t index = m_ModelSlots[slot];
    SNpc* npc = SGetLiveNpc(index);
    uint32_t id = 0;
    // An existing character is only un-initialised and later initialised again in the same place.
    // In the other branch the slot is cleared first, so a failed allocation leaves it empty.
    if (npc && npc->IsValid() && npc->GetIndex() == index) {
        id = static_cast<uint32_t>(npc->GetId());
        npc->Uninit();
    } else {
        m_ModelSlots[slot] = -1;
        index = AllocNpcSlot(false, &id);
        if (index < 0)
            return nullptr;
        npc = g_NpcPool->Get(index);
        m_ModelSlots[slot] = index;
    }
    npc->Init(index, static_cast<int32_t>(id));
    if (!npc->SetTemplate(templateId, 1, -1, 1, 1)) {
        // An unknown template leaves the slot empty rather than holding a character without one.
        DestroyModelNpcAt(slot);
        return nullptr;
    }
    npc->GetRepresent().SetVisible(0, 0, 1);
    npc->ForceStand();
    return npc;
}

void SNpcSet::DestroyModelNpcAt(int32_t slot)
{
    if (slot < 0 || slot >= MODEL_SLOTS)
        return;
    const int32_t index = m_ModelSlots[slot];
    // The index is taken out and the slot cleared first. If no live character is there,
    // DestroyModelNpc receives null and does nothing.
    m_ModelSlots[slot] = -1;
    DestroyModelNpc(SGetLiveNpc(index));
}

// ---- ticks ----

void SNpcSet::TimeTrigger40FPSInvoker()
{
    // The counter's lowest bit splits the work: each tick steps the characters whose id has the
    // same parity, so at 40 ticks a second each one is stepped 20 times.
    ++m_TickCounter;
    m_Cursor = m_Npcs.begin();
    while (m_Cursor != m_Npcs.end()) {
        const auto it = m_Cursor++;
        // On tick 6, id 3 gives 6 ^ 3 = 5, which is odd, so it waits; id 4 gives 6 ^ 4 = 2 and is
        // stepped.
        if (((m_TickCounter ^ it->first) & 1) != 0)
            continue;
        // Index and id are copied before the step, because the step may erase the entry and
        // invalidate the iterator.
        const int32_t index = it->second;
        const int32_t id = static_cast<int32_t>(it->first);
        SNpc* npc = SGetLiveNpc(index);
        if (!npc || npc->GetId() != id)
            continue;
        // Characters in a combat unit or under a movie's control are not stepped here, but their
        // pending removal is still handled below.
        if (!npc->IsInCombatUnit() && !npc->IsMovieControlled())
            npc->TimeTrigger20FPS();
        // Completes a removal that Destroy put off during the step. The slot and id are compared
        // again in case the step replaced the character.
        if (SGetLiveNpc(index) == npc && npc->GetId() == id && npc->IsPendingRemoval())
            Destroy(index);
    }
    // Model characters have no registry entry, so they are stepped here, on even ticks, after the
    // Active script. That too makes 20 times a second.
    if ((m_TickCounter & 1) == 0) {
        CallNpcSetScript("Active", nullptr);
        for (int32_t slot = 0; slot < MODEL_SLOTS; ++slot) {
            const int32_t index = m_ModelSlots[slot];
            SNpc* npc = SGetLiveNpc(index);
            if (npc && npc->GetIndex() != -1) {
                npc->TimeTrigger20FPS();
                if (SGetLiveNpc(index) == npc && npc->IsPendingRemoval()) {
                    // The step may already have put another character into this model slot, so it
                    // is cleared only if it still names the same index.
                    if (m_ModelSlots[slot] == index)
                        m_ModelSlots[slot] = -1;
                    Destroy(index);
                }
            }
        }
    }
    if (!m_EditorHost)
        CommonUpdateJob();
}

// Tells the scheduler whether the 25 ms tick has nothing to do. One occupied model slot, one
// character not at rest or one script handler that the tick would call is enough to keep it
// running.
bool SNpcSet::IsTickIdle() const
{
    for (const int32_t slot : m_ModelSlots)
        if (slot != -1)
            return false;
    for (const auto& entry : m_Npcs) {
        const SNpc* npc = SGetLiveNpc(entry.second);
        if (npc && !npc->IsAtRest())
            return false;
    }
    if (IScriptEnv* env = SGetClientScriptEnv()) {
        // The lookup only checks that the handlers exist and does not call them. These two are the
        // functions that the tick itself invokes.
        if (SScriptCallHelper(env, SScriptFuncPath("G_NpcSet", "Active"), false).IsFound() ||
            SScriptCallHelper(env, SScriptFuncPath("OnRepresentEvent", "NpcCommonUpdate"), false).IsFound())
            return false;
    }
    return true;
}

void SNpcSet::CommonUpdateJob()
{
    // The start is kept by key: the work below may erase the entry it began on.
    const bool startAtEnd = m_RoundRobin == m_Npcs.end();
    const uint32_t startKey = startAtEnd ? 0 : m_RoundRobin->first;
    // At most eight positions per tick spread the cost of a large registry. The end counts as a
    // position too: with a, b, c and a start at b, the steps are c, end, a, b, and then it stops
    // after a full round.
    for (int step = 0; step < 8; ++step) {
        if (m_RoundRobin == m_Npcs.end())
            m_RoundRobin = m_Npcs.begin();
        else
            ++m_RoundRobin;
        if (m_RoundRobin != m_Npcs.end()) {
            const int32_t index = m_RoundRobin->second;
            SNpc* npc = SGetLiveNpc(index);
            if (npc) {
                npc->CommonUpdate();
                // CommonUpdate may have destroyed the character, and the event must not be raised
                // for one that is gone.
                if (SGetLiveNpc(index) == npc)
                    SRaiseNpcEvent("OnRepresentEvent", "NpcCommonUpdate", npc);
            }
        }
        const bool atEnd = m_RoundRobin == m_Npcs.end();
        // Ends the round when the start comes up again. If the start entry was erased, its key
        // never matches and the limit of eight ends the loop; an empty registry stops after one
        // step.
        if (atEnd ? startAtEnd : (!startAtEnd && m_RoundRobin->first == startKey))
            break;
    }
}

void SNpcSet::TimeTrigger5FPSInvoker()
{
    // Unlike the 25 ms tick this one steps every live character each time, with the shared cursor
    // guarding against erased entries.
    m_Cursor = m_Npcs.begin();
    while (m_Cursor != m_Npcs.end()) {
        SNpc* npc = SGetLiveNpc((m_Cursor++)->second);
        if (npc)
            npc->TimeTrigger5FPS();
    }
    // Several changes within 200 ms lead to a single refresh call. The mark is cleared even
    // without a script environment.
    if (m_MinimapDirty) {
        IScriptEnv* env = SGetClientScriptEnv();
        if (env) {
            SScriptCallHelper call(env, SScriptFuncPath("OnMapEvent", "MiniNeedRefresh"), false);
            call.Call();
        }
        m_MinimapDirty = 0;
    }
}
