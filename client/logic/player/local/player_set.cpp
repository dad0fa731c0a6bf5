// The player module and the player messages 4..22.
#include "client/logic/player/local/player_set.h"

#include <lua.hpp>

#include <cstring>
#include <string>

#include "client/core/client_core.h"
#include "client/core/client_log.h"
#include "client/core/client_login_mgr.h"
#include "client/core/client_scene.h"
#include "client/core/logic_random.h"
#include "client/core/logic_world.h"
#include "client/core/record_schema.h"
#include "client/logic/item/item_events.h"
#include "client/logic/item/obj_set.h"
#include "client/logic/map/logic_map.h"
#include "client/logic/map/map_set.h"
#include "client/logic/movie/movie_cfg.h"
#include "client/logic/movie/movie_scene_mgr.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_player_link.h"
#include "client/logic/npc/npc_pools.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/player/local/player.h"
#include "client/logic/player/player_cfg.h"
#include "client/logic/player/player_ctr_mgr.h"
#include "client/logic/task/task_mgr.h"
#include "script/script_call.h"
#include "script/script_env.h"
#include "system/time.h"
#include "client/core/wire_fields.h"

namespace {

using SWireFields::U32;
using SWireFields::U16;

// Run once by Init and again by ReloadScripts, so the script has to tolerate running a second time
// in the same script environment.
const char* const kPreloadScript = "./scripts/player/znv_preload_c.lua";

// What the characters ask of the local player.
class SPlayerNpcLink final : public INpcPlayerLink {
public:
    // Reports for a player index other than 0 are dropped. The value handed on is read back from
    // the player, since the callback carries none.
    void OnCombatValChanged(int32_t playerIndex) override
    {
        SPlayer* player = SGetLocalPlayer();
        if (player && playerIndex == 0)
            player->OnCombatValChanged(player->GetCombatVal());
    }
    // The task module keeps the template of the guarding character, whose name shows.
    int32_t GetNameShowTemplate() override
    {
        const SClientLogicWorld* world = SGetLogicWorld();
        const STaskMgr* tasks = world ? world->m_pTaskMgr : nullptr;
        return tasks ? static_cast<int32_t>(tasks->GetCurGuardNpcId()) : 0;
    }
    // Answers -1 both when there is no local player and when that player has no last dialog
    // partner; OnDialogTarget sets that partner.
    int32_t GetLastDlgerIndex() override
    {
        SPlayer* player = SGetLocalPlayer();
        SNpc* npc = player ? player->GetLastDlger() : nullptr;
        return npc ? npc->GetIndex() : -1;
    }
    // Ties a character to the local player: the player keeps the pool index and the caller gets
    // the player's id back. With no player nothing is stored and the answer is 0.
    uint32_t TakeCharacter(int32_t poolIndex) override
    {
        SPlayer* player = SGetLocalPlayer();
        if (!player)
            return 0;
        player->SetNpcIndex(poolIndex);
        return player->GetID();
    }
    bool IsPlayerFlagSet(int32_t playerIndex) override
    {
        SPlayer* player = SGetPlayerByIndex(playerIndex);
        // An absent player counts as flagged, so callers get true for an index that finds nobody.
        return !player || player->ChkFlags(0x01);
    }
    // The answer is true only when a cut-scene was started here and is still running after
    // DirectPlay. Every other path gives false, including a movie that is unknown or lacks the
    // MOVIE_FLAG_NPC flag.
    bool OnTransfer(int32_t movieId, int32_t hideControl) override
    {
        SClientLogicWorld* world = SGetLogicWorld();
        SClientPlayerCtrMgr* ctr = world ? world->m_pClientPlayerCtrMgr : nullptr;
        SMovieSceneMgr* movies = world ? world->m_pMovieSceneMgr : nullptr;
        // Following ends first, whichever branch is taken below.
        if (ctr)
            ctr->ClearFollow();
        if (movieId != 0) {
            const SMovieCfg* table = SGetMovieTable();
            if (!movies || !table || (table->GetFlags(movieId) & MOVIE_FLAG_NPC) == 0)
                return false;
            movies->DirectPlay(movieId);
            return movies->IsProcess() != 0;
        }
        // Reached only with movieId 0. The interface comes back if the transfer had hidden the
        // controls, unless a cut-scene is in progress: hideControl 1 with no movie running shows
        // it, hideControl 0 leaves it alone.
        if (ctr && hideControl != 0 && !(movies && movies->IsProcess() != 0))
            ctr->ShowPlayerUI();
        return false;
    }
    void ShowPlayerOnNode(int32_t node, uint32_t playerId, const char* name) override
    {
        // The viewer asks the server by name: a player given by id is named by its character in
        // view.
        SPlayer* player = SGetLocalPlayer();
        if (!player)
            return;
        // A name given by the caller wins over the id. An id with no character in view leaves the
        // name null, and then no request is sent.
        if (!name && playerId != 0) {
            const SClientLogicWorld* world = SGetLogicWorld();
            const SNpc* npc = world && world->m_pNpcSet ? world->m_pNpcSet->FindPlayerNpc(playerId) : nullptr;
            name = npc ? npc->GetName() : nullptr;
        }
        if (name && *name)
            player->GetItemViewer().ReqViewEquipByName(name, 2, node);
    }
    void OnLevelUp(int32_t level) override
    {
        if (SPlayer* player = SGetLocalPlayer())
            player->OnLevelUp(level);
    }
    void OnChgMapReady(uint32_t playerId) override
    {
        SPlayer* player = SGetLocalPlayer();
        // The readiness of another player's character is ignored; only the id the local player
        // holds now counts.
        if (player && player->GetID() == playerId)
            player->OnChgMapReady();
    }
    void OnMoved(const SLogicVectorBase& pos) override
    {
        if (SPlayer* player = SGetLocalPlayer())
            player->OnCharacterMoved(pos);
    }
    void OnPlayerDeath(int32_t playerIndex) override
    {
        SPlayer* player = SGetLocalPlayer();
        if (player && playerIndex == 0)
            player->OnDeath();
    }
    void OnPlayerKill(int32_t victimIndex) override
    {
        if (SPlayer* player = SGetLocalPlayer())
            player->OnKillExpContributed(SGetLiveNpc(victimIndex));
    }
};
// Holds no state and looks its target up on every call, so one object can serve across players
// coming and going.
SPlayerNpcLink g_PlayerNpcLink;


// A record shorter than the fields a handler reads is refused with one line.
bool Fits(const uint8_t* msg, uint32_t len, uint32_t need)
{
    // The length is checked before a handler reads fixed offsets, so need must be the end of the
    // last field read: a 32-bit value at offset 56 needs 60.
    if (len >= need)
        return true;
    SRefuseRecordBytes("Player", msg, len, "length");
    return false;
}

// A NUL-terminated text inside a field; the field's end ends it when no NUL does.
std::string TextIn(const uint8_t* p, size_t n)
{
    // The search stops after n bytes, so a full field without a NUL is still read within its
    // bounds: an 18-byte field gives at most 18 characters, and one whose third byte is NUL gives
    // 2.
    const void* nul = std::memchr(p, 0, n);
    return std::string(reinterpret_cast<const char*>(p), nul ? static_cast<const uint8_t*>(nul) - p : n);
}


SClientLoginMgr* LoginMgr()
{
    SClientLogicWorld* w = SGetLogicWorld();
    return w ? w->m_pClientLoginMgr : nullptr;
}

// Plain function for the timer, which cannot take a member function; self is the pointer Init
// registers with it.
void OnSecond(void* self) { static_cast<SPlayerSet*>(self)->TimeTrigger1FPSInvoker(); }

}  // namespace

// Indexed by the category minus FIRST_CATEGORY, so the order is the protocol. With the first
// category at 4, category 12 takes slot 8, OnEnterMap. The dispatcher calls a slot without a null
// test, so a category with nothing to do still needs an entry.
const SPlayerSet::Handler SPlayerSet::s_Handlers[LAST_CATEGORY - FIRST_CATEGORY + 1] = {
    &SPlayerSet::OnRoleEnter,     &SPlayerSet::OnDataVersions, &SPlayerSet::OnSyncInfo,
    &SPlayerSet::OnExp,           &SPlayerSet::OnFatigue,      &SPlayerSet::OnNothing,
    &SPlayerSet::OnAccountResult, &SPlayerSet::OnExchange,     &SPlayerSet::OnEnterMap,
    &SPlayerSet::OnTimerUpdate,   &SPlayerSet::OnClearWorld,   &SPlayerSet::OnDelayedAction,
    &SPlayerSet::OnScoreRank,     &SPlayerSet::OnScorePercent, &SPlayerSet::OnAttr,
    &SPlayerSet::OnShortcuts,     &SPlayerSet::OnDialogTarget, &SPlayerSet::OnWorldGifts,
    &SPlayerSet::OnStartGame,
};

// The characters reach the local player from the module's making on; the link stays installed
// past the module, answering for an absent player itself, since characters outlive it.
SPlayerSet::SPlayerSet() : m_Cursor(m_Players.end()) { SSetNpcPlayerLink(&g_PlayerNpcLink); }

SPlayerSet::~SPlayerSet()
{
    // A player left in the pool would outlive its module.
    while (!m_Players.empty())
        Destroy(m_Players.begin()->second);
}

bool SPlayerSet::Init()
{
    if (IScriptEnv* env = SGetClientScriptEnv()) {
        // The object must be reachable as G_PlayerSet before the preload script runs. A failure
        // here ends Init before the timer is registered; without a script environment the scripts
        // are skipped and Init still succeeds.
        if (!env->PushObject(SSCRIPTOBJARG{this, "SPlayerSet"}) || !env->SetByPath("G_PlayerSet"))
            return false;
        env->DoFile(kPreloadScript);
    }
    SRegTimeTrigger(STTL_1FPS, OnSecond, this);
    ClearServerState();
    SSetNpcPlayerLink(&g_PlayerNpcLink);
    return true;
}

void SPlayerSet::Unit() {}

void SPlayerSet::ClearServerState()
{
    // A server time of 0 marks the clock as not yet set, and GetSvrUnixTimeStamp then falls back
    // on the local clock.
    m_SvrTime = 0;
    m_SvrTimeStamp = 0;
    for (int32_t& v : m_DataVersions)
        v = 0;
}

bool SPlayerSet::ReloadScripts()
{
    IScriptEnv* env = SGetClientScriptEnv();
    return env && env->DoFile(kPreloadScript);
}

void SPlayerSet::CallSelf(const char* function)
{
    SCallScriptNames(SGetClientScriptEnv(), SScriptFuncPath("G_PlayerSet", function), true, nullptr, 0);
}

// Publishes the player as the script global Me, or clears it when given null. It does nothing
// without a script environment.
void SPlayerSet::SetMe(SPlayer* player)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return;
    // Set past the global guard, as its modification mode would, without touching the mode.
    lua_State* L = env->GetLuaState();
    if (!L)
        return;
    // The stack height is restored at the end, which also drops the key when the push of the value
    // fails; Me then keeps its former value.
    const int top = lua_gettop(L);
    lua_pushstring(L, "Me");
    const bool pushed = player ? env->PushObject(SSCRIPTOBJARG{player, "SPlayer"}) : env->PushNil();
    if (pushed)
        lua_rawset(L, LUA_GLOBALSINDEX);
    lua_settop(L, top);
}

void SPlayerSet::OnExit()
{
    // One Destroy is enough because Create admits a single player at a time. Me is cleared last,
    // after the script's own OnExit has run.
    if (!m_Players.empty())
        Destroy(m_Players.begin()->second);
    SGetClientScene().Camera().ClearFocus();
    ClearServerState();
    CallSelf("OnExit");
    SetMe(nullptr);
}

void SPlayerSet::TimeTrigger1FPSInvoker()
{
    // The loop stands on a live iterator, so a player's tick must not remove its own entry from
    // m_Players. The script's tick comes after the players' ticks.
    for (const auto& e : m_Players) {
        if (SPlayer* p = SGetPlayerByIndex(e.second))
            p->TimeTrigger1FPS();
    }
    CallSelf("TimeTrigger1FPS");
}

// ---- the players ----

bool SPlayerSet::Create(uint32_t id, const char* name, const uint8_t* feel)
{
    // Refuses an id of 0, an empty name and an id already registered, before a pool slot is taken.
    if (id == 0 || !name || !*name || m_Players.count(id))
        return false;
    SMtFLArray<SPlayer>& pool = SGetPlayerPool();
    // Whole pages hold more elements than the one player the pool is for.
    const int32_t index = pool.GetUsedCount() == 0 ? pool.Require() : -1;
    if (index < 0)
        return false;
    // The player is initialised with its own pool index before the map makes it findable by id.
    pool.Get(index)->Init(id, name, feel, index);
    m_Players[id] = index;
    return true;
}

// Takes a pool index, not a player id. An index without a player is ignored.
void SPlayerSet::Destroy(int32_t index)
{
    SMtFLArray<SPlayer>& pool = SGetPlayerPool();
    SPlayer* p = SGetPlayerByIndex(index);
    if (!p)
        return;
    const auto it = m_Players.find(p->GetID());
    if (it != m_Players.end()) {
        // The cursor steps off the entry first, because erasing invalidates every iterator to it.
        if (m_Cursor == it)
            ++m_Cursor;
        m_Players.erase(it);
    }
    // Reset comes after the map lookup, which needs the player's id, and before the slot goes back
    // to the pool.
    p->Reset();
    pool.Release(index);
}

int32_t SPlayerSet::FindPlayerIdx(uint32_t id) const
{
    const auto it = m_Players.find(id);
    return it == m_Players.end() ? -1 : it->second;
}

// An unknown id reaches SGetPlayerByIndex as -1, so this depends on that function giving null for
// it.
SPlayer* SPlayerSet::FindPlayer(uint32_t id) const { return SGetPlayerByIndex(FindPlayerIdx(id)); }

SPlayer* SPlayerSet::FindPlayerByName(const char* name) const
{
    if (!name || !*name)
        return nullptr;
    for (const auto& e : m_Players) {
        SPlayer* p = SGetPlayerByIndex(e.second);
        if (p && std::strcmp(p->GetName(), name) == 0)
            return p;
    }
    return nullptr;
}

int32_t SPlayerSet::BeginInterator()
{
    // The walk uses one cursor held by the module, so two walks cannot be interleaved. Both steps
    // return pool indices, with -1 for the end.
    m_Cursor = m_Players.begin();
    return m_Cursor == m_Players.end() ? -1 : m_Cursor->second;
}

int32_t SPlayerSet::NextIterator()
{
    // Guards against stepping past the end; further calls after the end keep giving -1.
    if (m_Cursor == m_Players.end())
        return -1;
    ++m_Cursor;
    return m_Cursor == m_Players.end() ? -1 : m_Cursor->second;
}

uint32_t SPlayerSet::GetSvrUnixTimeStamp() const
{
    if (m_SvrTime == 0)
        return SUnixTimeStamp();
    // Server time at the last role record plus the whole seconds elapsed locally since then. With
    // a server time of 1000000 and 2500 ms gone by, the result is 1000002, as the division drops
    // the half second.
    return m_SvrTime + (SGetMilliSecondes() - m_SvrTimeStamp) / 1000;
}

void SPlayerSet::ApplyPlayerBaseAttr(SNpc* npc)
{
    if (!npc)
        return;
    const SPlayerLvCfg* table = SGetPlayerLvCfg(npc->GetProfession(), 0);
    // Rows count from 0 and levels from 1: level 1 reads row 0, and level 0 gives -1 and is
    // refused. A level beyond the table leaves the attributes as they were.
    const int32_t row = npc->GetLevel() - 1;
    if (!table || row < 0 || row >= table->GetRowNum())
        return;
    // Each pair is the character's attribute, then the table column that fills it.
    static const int32_t kAttrs[][2] = {
        {NPC_CA_LIFEUPLIMIT, LV_LIFEUPLIMIT}, {NPC_CA_EXPLODERESIST, LV_EXPLODERESIST},
        {NPC_CA_EXPLODE, LV_EXPLODE},        {NPC_CA_MINISTUN, LV_MINISTUN},
        {NPC_CA_MINISTUNRESIST, LV_MINISTUNRESIST}, {NPC_CA_ATTACK_BEGIN, LV_ATTACK},
        {NPC_CA_ATTACK_END, LV_MAGATTACK},   {NPC_CA_DEFENSE_BEGIN, LV_DEFENSE},
        {NPC_CA_DEFENSE_END, LV_MAGDEFENSE}, {NPC_CA_BREAK, LV_BREAK},
        {NPC_CA_BREAK_RST, LV_BREAK_RST}};
    for (const auto& a : kAttrs)
        npc->SetCompoundAttr(a[0], 0, table->GetInt(row, a[1]));
}

// ---- messages ----

void SPlayerSet::ProcessSvrMsg(const uint8_t* data, uint32_t length)
{
    // The first byte is the category. Empty records and categories outside the table are dropped
    // silently; checking the rest of the length is left to each handler or the object it forwards
    // to.
    if (!data || length == 0 || data[0] < FIRST_CATEGORY || data[0] > LAST_CATEGORY)
        return;
    (this->*s_Handlers[data[0] - FIRST_CATEGORY])(data, length);
}

void SPlayerSet::OnRoleEnter(const uint8_t* msg, uint32_t len)
{
    if (!Fits(msg, len, 60))
        return;
    const uint32_t id = U32(msg + 1);
    const std::string name = TextIn(msg + 38, 18);
    // The clock is taken before the ids are compared, so a repeated record for the same role still
    // resynchronises it.
    m_SvrTime = U32(msg + 56);
    m_SvrTimeStamp = SGetMilliSecondes();
    if (SPlayer* p = SGetLocalPlayer()) {
        const uint32_t old = p->GetID();
        if (old == id || id == 0)
            return;
        // The same player object carries on under a new id. Going from id 5 to 9, entry 5 leaves
        // the map and the character set, the player takes 9, and entry 9 points at the unchanged
        // pool index. Me needs no update since the object is the same.
        m_Players.erase(old);
        if (SNpcSet* npcs = SNpcSet::GetInstance())
            npcs->UnregisterPlayerId(old);
        p->SetID(id);
        m_Players[id] = p->GetIndex();
        return;
    }
    if (Create(id, name.c_str(), msg + 5)) {
        SetMe(FindPlayer(id));
        SClientLogLine(("Player: role " + std::to_string(id) + " entered the game").c_str());
    }
}

void SPlayerSet::OnDataVersions(const uint8_t* msg, uint32_t len)
{
    // Each entry names one of the eight versions; an index past them is dropped.
    for (uint32_t pos = 1; pos + 3 <= len; pos += 3) {
        const uint8_t index = msg[pos];
        if (index < DATA_VERSIONS)
            m_DataVersions[index] = U16(msg + pos + 1);
    }
}

void SPlayerSet::OnSyncInfo(const uint8_t* msg, uint32_t len)
{
    if (SPlayer* p = SGetLocalPlayer())
        p->OnSyncInfo(msg, len);
}

void SPlayerSet::OnExp(const uint8_t* msg, uint32_t len)
{
    if (SPlayer* p = SGetLocalPlayer())
        p->OnExpChged(msg, len);
}

void SPlayerSet::OnFatigue(const uint8_t* msg, uint32_t len)
{
    if (SPlayer* p = SGetLocalPlayer())
        p->GetFatigue().OnFatigueSync(msg, len);
}

void SPlayerSet::OnAccountResult(const uint8_t* msg, uint32_t len)
{
    if (!Fits(msg, len, 2))
        return;
    // Result 9 is the one that also tells the scripts, through OnLoginEvent; all other results go
    // straight to SExit.
    if (msg[1] == 9) {
        SExcExit(1);
        SRaiseScriptEvent("OnLoginEvent", "LoginAccountRet", 21);
    } else {
        SExit(2);
    }
}

void SPlayerSet::OnExchange(const uint8_t* msg, uint32_t len)
{
    if (SClientLoginMgr* login = LoginMgr())
        login->HandlePlayerRecord(msg, len);
}

void SPlayerSet::OnEnterMap(const uint8_t* msg, uint32_t len)
{
    // The owner's name starts at 22 and runs to the end of the record, so 23 guarantees it at
    // least one byte and keeps len - 22 below from wrapping round.
    if (!Fits(msg, len, 23))
        return;
    const int32_t templateId = U16(msg + 1);
    const int32_t instanceId = static_cast<int32_t>(U32(msg + 3));
    const SLogicVectorBase pos{static_cast<int32_t>(U32(msg + 8)), static_cast<int32_t>(U32(msg + 12)),
                               static_cast<int32_t>(U32(msg + 16))};
    SClientLogicWorld* world = SGetLogicWorld();
    SMapSet* maps = world ? world->m_pMapSet : nullptr;
    SClientLoginMgr* login = LoginMgr();
    const SLMap* current = maps ? maps->GetClientMap() : nullptr;
    SClientPlayerCtrMgr* ctr = world ? world->m_pClientPlayerCtrMgr : nullptr;
    // Template and instance must both match: another instance of the same template is loaded
    // afresh. The position in the record is not applied on this path.
    if (current && current->GetTemplateID() == templateId && current->GetInstanceId() == instanceId) {
        // The map is loaded already: only the confirmation.
        if (SPlayer* p = SGetLocalPlayer())
            p->MapLoadReady();
        if (ctr)
            ctr->MarkLoadEnd();
        // The login state is set directly here, as this path returns before the record could reach
        // the login manager.
        if (login)
            login->SetLoginState(kLoginStateInGame);
        return;
    }
    if (maps) {
        SPlayer* p = SGetLocalPlayer();
        SNpc* npc = p ? p->GetNpc() : nullptr;
        const bool hadPos = npc != nullptr;
        // Taken before the reload, for the last step of the placing below. Without a character the
        // -1 values are mere filler, and hadPos keeps them from being used.
        const SLogicVectorBase before = npc ? npc->GetPos() : SLogicVectorBase{-1, -1, -1};
        maps->ReloadCilent(templateId, pos, msg[20], 0);
        if (SLMap* map = SGetLMap(maps->GetClientMapIndex())) {
            map->SetOwnerName(TextIn(msg + 22, len - 22).c_str());
            // The comparison at the top of this handler reads this instance id when the next
            // record arrives; without it the same map would be loaded again.
            map->SetInstanceId(instanceId);
        }
        // With no map loaded, the handler stops before the player is told the map is ready and
        // before the login manager sees the record.
        if (maps->GetClientMapIndex() == -1)
            return;
        // The map module may have run scripts: look the player up again.
        p = SGetLocalPlayer();
        npc = p ? p->GetNpc() : nullptr;
        SNpcSet* npcs = SNpcSet::GetInstance();
        if (npc && npcs)
            npcs->AddNpcToMap(npc->GetIndex(), maps->GetClientMapIndex(), pos.x, pos.y, pos.z);
        if (p)
            p->MapLoadReady();
        // Fetched anew after MapLoadReady rather than carried across the call.
        npc = p ? p->GetNpc() : nullptr;
        if (npc)
            npc->FixInvalidPos();
        if (ctr)
            ctr->OnPlayerPlaced(SGIsTiny() ? 1 : 0, 0);
        // Only the representation is sent to the old position; the character itself stays where it
        // was placed on the map. A character that did not exist before the reload is left out.
        if (npc && hadPos)
            npc->GetRepresent().MoveTo(before, 1);
    } else if (SPlayer* p = SGetLocalPlayer()) {
        p->MapLoadReady();
    }
    // Once in the game, a change of map is no longer the login manager's business; before that,
    // this record moves the login along.
    if (login && login->GetLoginState() != kLoginStateInGame)
        login->HandlePlayerRecord(msg, len);
}

void SPlayerSet::OnTimerUpdate(const uint8_t* msg, uint32_t len)
{
    if (Fits(msg, len, 9))
        SRaiseScriptEvent("OnMapEvent", "OnTimerUpdate", U32(msg + 1), U32(msg + 5));
}

void SPlayerSet::OnClearWorld(const uint8_t*, uint32_t)
{
    // The payload is not read. Characters go first, except the client's own, then the objects
    // lying on the ground.
    if (SNpcSet* npcs = SNpcSet::GetInstance())
        npcs->DestroyAllExceptClient();
    SClientLogicWorld* world = SGetLogicWorld();
    if (world && world->m_pObjSet)
        world->m_pObjSet->RemoveAllObj();
}

void SPlayerSet::OnDelayedAction(const uint8_t* msg, uint32_t len)
{
    if (!Fits(msg, len, 6))
        return;
    // The action is read for each kind, so even a cancel must carry all 6 bytes, though its event
    // passes 0 instead of the action.
    const uint32_t action = U32(msg + 2);
    switch (msg[1]) {
    case 0: SRaiseScriptEvent("OnDlyAction", "New", action, 0, 0); break;
    case 1: SRaiseScriptEvent("OnDlyAction", "Dly", action, 0, 0); break;
    case 2: SRaiseScriptEvent("OnDlyAction", "Cancel", 0); break;
    default: break;
    }
}

void SPlayerSet::OnScoreRank(const uint8_t* msg, uint32_t len)
{
    if (!Fits(msg, len, 3))
        return;
    // One record feeds two events; the second is the same one OnScorePercent raises by itself.
    SRaisePlayerEvent("ChgScoreRank", static_cast<int>(msg[1]));
    SRaisePlayerEvent("ChgScorePercent", static_cast<int>(msg[2]));
}

void SPlayerSet::OnScorePercent(const uint8_t* msg, uint32_t len)
{
    if (Fits(msg, len, 2))
        SRaisePlayerEvent("ChgScorePercent", static_cast<int>(msg[1]));
}

void SPlayerSet::OnAttr(const uint8_t* msg, uint32_t len)
{
    if (!Fits(msg, len, 6))
        return;
    if (SPlayer* p = SGetLocalPlayer())
        p->SetAttr(msg[1], U32(msg + 2));
}

void SPlayerSet::OnShortcuts(const uint8_t* msg, uint32_t len)
{
    if (SPlayer* p = SGetLocalPlayer())
        p->GetShortCut().OnShortcutSync(msg, len);
}

void SPlayerSet::OnDialogTarget(const uint8_t* msg, uint32_t len)
{
    if (!Fits(msg, len, 5))
        return;
    SPlayer* p = SGetLocalPlayer();
    SNpc* self = p ? p->GetNpc() : nullptr;
    SNpcSet* npcs = SNpcSet::GetInstance();
    // The target is looked up only if the local character exists, so the single null test below
    // covers the player, its character and the target together.
    SNpc* npc = self && npcs ? npcs->FindNpcByID(U32(msg + 1)) : nullptr;
    if (!npc)
        return;
    // The run is stopped before turning, and the target is then remembered as the partner
    // GetLastDlgerIndex reports.
    self->StopRun();
    self->TurnToPos(npc->GetPos(), 1, 0);
    p->SetLastDlger(npc);
}

void SPlayerSet::OnWorldGifts(const uint8_t* msg, uint32_t len)
{
    if (SPlayer* p = SGetLocalPlayer())
        p->OnWorldGiftLs(msg, len);
}

void SPlayerSet::OnStartGame(const uint8_t* msg, uint32_t len)
{
    if (SPlayer* p = SGetLocalPlayer()) {
        // Scripts learn that the item sync has ended before the login manager handles the record.
        // StartGame is raised last, and even when there is no local player.
        SRaiseScriptEvent("OnItemEvent", "SyncEnd");
        if (SNpc* npc = p->GetNpc())
            npc->GetRepresent().ResetPickFlag(0);
    }
    if (SClientLoginMgr* login = LoginMgr())
        login->HandlePlayerRecord(msg, len);
    SRaiseScriptEvent("OnCoreEvent", "StartGame");
}
