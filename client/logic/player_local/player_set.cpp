// The player module and the player messages 4..22.
#include "client/logic/player_local/player_set.h"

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
#include "client/logic/player_local/player.h"
#include "client/logic/player_local/player_records.h"
#include "client/logic/player/player_cfg.h"
#include "client/logic/player/player_ctr_mgr.h"
#include "client/logic/task/task_mgr.h"
#include "script/script_call.h"
#include "script/script_env.h"
#include "system/time.h"

namespace {

// Run by Init and again by ReloadScripts.
const char* const kPreloadScript = "./scripts/player/znv_preload_c.lua";

// What the characters ask of the local player.
class SPlayerNpcLink final : public INpcPlayerLink {
public:
    void OnCombatValChanged(int32_t playerIndex) override
    {
        // Pool index 0 stands for the local player here and in OnPlayerDeath; calls for other
        // indexes are ignored.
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
    int32_t GetLastDlgerIndex() override
    {
        SPlayer* player = SGetLocalPlayer();
        SNpc* npc = player ? player->GetLastDlger() : nullptr;
        return npc ? npc->GetIndex() : -1;
    }
    // Ties the character at this pool index to the local player and answers the player's id, or 0
    // when there is no player to take it.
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
        // An absent player counts as having the flag set, the opposite of the false that most
        // callers would expect from a failed lookup.
        return !player || player->ChkFlags(0x01);
    }
    // True means that a cut-scene has begun and is running. The follow is cleared first in every
    // case, even when the movie is then refused.
    bool OnTransfer(int32_t movieId, int32_t hideControl) override
    {
        SClientLogicWorld* world = SGetLogicWorld();
        SClientPlayerCtrMgr* ctr = world ? world->m_pClientPlayerCtrMgr : nullptr;
        SMovieSceneMgr* movies = world ? world->m_pMovieSceneMgr : nullptr;
        if (ctr)
            ctr->ClearFollow();
        if (movieId != 0) {
            const SMovieCfg* table = SGetMovieTable();
            // Only movies marked with MOVIE_FLAG_NPC can be started from here; a movie without the
            // mark, or a missing table or manager, answers false and plays nothing.
            if (!movies || !table || (table->GetFlags(movieId) & MOVIE_FLAG_NPC) == 0)
                return false;
            movies->DirectPlay(movieId);
            return movies->IsProcess() != 0;
        }
        // Without a movie of its own the transfer brings the player UI back, but not while another
        // cut-scene is still running.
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
        // A given name wins over the id. With an id only, the character has to be in the set to
        // supply a name; if it isn't, no request is sent.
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
        // The id is compared because the call can concern another player's character, whose map
        // change must not make the local player ready.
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
SPlayerNpcLink g_PlayerNpcLink;


// The player records after their category byte; the category picks the layout.
using namespace SRecordFields;
using namespace SPlayerRecords;
constexpr SRecordField kRoleEnter[] = {U32("id"), Bytes("feel", 33), Name("name", 18), U32("time")};
constexpr SRecordField kVersionFields[] = {U8("index"), U16("value")};
constexpr SRecordLayout kVersion = SRecordLayoutOf(0, kVersionFields);
// As many whole entries as the record holds; a cut last one is not read.
constexpr SRecordField kDataVersions[] = {List("versions", kVersion, SRecordListCount::Whole)};
// Category 9 has no effect: the server sends it, so it is taken whole, not refused.
constexpr SRecordField kIgnored[] = {Rest("ignored")};
constexpr SRecordField kAccountResult[] = {U8("result")};
// The record length table fixes 278 bytes: the owner's name takes the 256 after the fixed fields.
constexpr SRecordField kEnterMap[] = {U16("template"), I32("instance"), Skip(1),      I32("x"), I32("y"),
                                      I32("z"),        U8("reload"),    Skip(1),      Name("owner", 256)};
constexpr SRecordField kTimer[] = {U32("first"), U32("second")};
// The record length table fixes 7 bytes, one more than the fields take: the table decides whether
// the link survives, so it holds, and the last byte is not read (as with the status record 91).
constexpr SRecordField kDelayedAction[] = {U8("kind"), U32("action"), Skip(1)};
constexpr SRecordField kScoreRank[] = {U8("rank"), U8("percent")};
constexpr SRecordField kScorePercent[] = {U8("percent")};
constexpr SRecordField kAttr[] = {U8("kind"), I32("value")};
constexpr SRecordField kDialogTarget[] = {U32("npc")};
// One layout for each category from 4 to 22; 14 and 22 carry no fields. This table settles how a
// record is read and s_Handlers settles who gets it, so a new category needs an entry in both and
// a wider category range.
constexpr SRecordLayout kPlayerLayouts[] = {
    SRecordLayoutOf(4, kRoleEnter),      SRecordLayoutOf(5, kDataVersions), SRecordLayoutOf(6, kSyncInfo),
    SRecordLayoutOf(7, kExp),            SRecordLayoutOf(8, kFatigue),      SRecordLayoutOf(9, kIgnored),
    SRecordLayoutOf(10, kAccountResult),
    SRecordLayoutOf(S2C_EXCHANGE, kExchangeOrderFields),      SRecordLayoutOf(12, kEnterMap),    SRecordLayoutOf(13, kTimer),
    SRecordLayout{14, nullptr, 0},       SRecordLayoutOf(15, kDelayedAction), SRecordLayoutOf(16, kScoreRank),
    SRecordLayoutOf(17, kScorePercent),  SRecordLayoutOf(18, kAttr),        SRecordLayoutOf(19, kShortcuts),
    SRecordLayoutOf(20, kDialogTarget),  SRecordLayoutOf(21, kWorldGifts),  SRecordLayout{22, nullptr, 0}};
constexpr SRecordSchema kPlayerSchema = SRecordSchemaOf("Player", false, kPlayerLayouts);

// As in the shared record structs, the members follow the order of kFields; the handlers get them
// filled by SRecordAs.
struct SRoleEnter {
    static constexpr const auto& kFields = kRoleEnter;
    uint32_t id;
    SRecordArea feel;
    std::string name;
    uint32_t time;
};
struct SVersion {
    static constexpr const auto& kFields = kVersionFields;
    uint32_t index, value;
};
struct SDataVersions {
    static constexpr const auto& kFields = kDataVersions;
    SRecordList versions;
};
struct SAccountResult {
    static constexpr const auto& kFields = kAccountResult;
    uint32_t result;
};
struct SEnterMap {
    static constexpr const auto& kFields = kEnterMap;
    uint32_t templateId;
    int32_t instance;
    SRecordSkip skipped;
    int32_t x, y, z;
    uint32_t reload;
    SRecordSkip skipped2;
    std::string owner;
};
struct STimer {
    static constexpr const auto& kFields = kTimer;
    uint32_t first, second;
};
struct SDelayedAction {
    static constexpr const auto& kFields = kDelayedAction;
    uint32_t kind, action;
    SRecordSkip skipped;
};
struct SScoreRank {
    static constexpr const auto& kFields = kScoreRank;
    uint32_t rank, percent;
};
struct SScorePercent {
    static constexpr const auto& kFields = kScorePercent;
    uint32_t percent;
};
struct SAttr {
    static constexpr const auto& kFields = kAttr;
    uint32_t kind;
    int32_t value;
};
struct SDialogTarget {
    static constexpr const auto& kFields = kDialogTarget;
    uint32_t npc;
};

SClientLoginMgr* LoginMgr()
{
    SClientLogicWorld* w = SGetLogicWorld();
    return w ? w->m_pClientLoginMgr : nullptr;
}

// The time trigger takes a plain function and a pointer, so this turns the pointer given in Init
// back into the SPlayerSet.
void OnSecond(void* self) { static_cast<SPlayerSet*>(self)->TimeTrigger1FPSInvoker(); }

// The role enters again after the link was lost in the game: a fight the lost link left on the
// client map has no rounds or result coming, so it ends here and the world comes back. A server
// that goes on with the fight starts it again after the entry.
void EndFightOfLostLink()
{
    const SClientLoginMgr* login = LoginMgr();
    SClientLogicWorld* w = SGetLogicWorld();
    SLMap* map = w && w->m_pMapSet ? w->m_pMapSet->GetClientMap() : nullptr;
    // Only a reconnect counts. An ordinary entry, or a reconnect without a loaded map, leaves the
    // fight alone.
    if (!login || !login->IsGameReconnecting() || !map)
        return;
    SCombatMgr& combat = map->GetCombatMgr();
    if (combat.IsIdle())
        return;
    SClientLog(kLogClient, "Player: the fight left by the lost link ends (fight %u, state %d)",
               static_cast<unsigned>(combat.GetFightId()), static_cast<int>(combat.GetState()));
    combat.Stop();
}

}  // namespace

// Indexed by category minus FIRST_CATEGORY, so the order is fixed: category 12 takes entry 8,
// OnEnterMap. An entry inserted in the middle would hand every later record to the wrong method.
const SPlayerSet::Handler SPlayerSet::s_Handlers[LAST_CATEGORY - FIRST_CATEGORY + 1] = {
    &SPlayerSet::OnRoleEnter,     &SPlayerSet::OnDataVersions, &SPlayerSet::OnSyncInfo,
    &SPlayerSet::OnExp,           &SPlayerSet::OnFatigue,      &SPlayerSet::OnNothing,
    &SPlayerSet::OnAccountResult, &SPlayerSet::OnExchange,     &SPlayerSet::OnEnterMap,
    &SPlayerSet::OnTimerUpdate,   &SPlayerSet::OnClearWorld,   &SPlayerSet::OnDelayedAction,
    &SPlayerSet::OnScoreRank,     &SPlayerSet::OnScorePercent, &SPlayerSet::OnAttr,
    &SPlayerSet::OnShortcuts,     &SPlayerSet::OnDialogTarget, &SPlayerSet::OnWorldGifts,
    &SPlayerSet::OnStartGame,
};

// The characters' link to the local player; it answers for an absent player itself, since
// characters outlive the module.
INpcPlayerLink* SLogicNpcPlayerLink() { return &g_PlayerNpcLink; }

// The cursor starts at the end, so NextIterator answers -1 when called before BeginInterator.
SPlayerSet::SPlayerSet() : m_Cursor(m_Players.end()) {}

SPlayerSet::~SPlayerSet()
{
    // A player left in the pool would outlive its module.
    while (!m_Players.empty())
        Destroy(m_Players.begin()->second);
}

bool SPlayerSet::Init()
{
    if (IScriptEnv* env = SGetClientScriptEnv()) {
        // The global G_PlayerSet has to exist before the preload script runs, since that script
        // may use it. A failure to publish it fails Init, while the result of the script itself is
        // not checked here; ReloadScripts does report it. Without a script environment the module
        // still starts.
        if (!env->PushObject(SSCRIPTOBJARG{this, "SPlayerSet"}) || !env->SetByPath("G_PlayerSet"))
            return false;
        env->DoFile(kPreloadScript);
    }
    SRegTimeTrigger(STTL_1FPS, OnSecond, this);
    ClearServerState();
    return true;
}

void SPlayerSet::Unit() {}

void SPlayerSet::ClearServerState()
{
    // A server time of 0 marks it as unknown, and GetSvrUnixTimeStamp then falls back to the local
    // clock.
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

void SPlayerSet::SetMe(SPlayer* player)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return;
    // Set past the global guard, as its modification mode would, without touching the mode.
    lua_State* L = env->GetLuaState();
    if (!L)
        return;
    // The height of the Lua stack is remembered and restored at the end. When the push fails, the
    // key "Me" is still lying on the stack and lua_settop removes it.
    const int top = lua_gettop(L);
    lua_pushstring(L, "Me");
    const bool pushed = player ? env->PushObject(SSCRIPTOBJARG{player, "SPlayer"}) : env->PushNil();
    // lua_rawset takes key and value from the stack and sets the global without calling a
    // __newindex metamethod. Pushing nil, as for a null player, removes the global.
    if (pushed)
        lua_rawset(L, LUA_GLOBALSINDEX);
    lua_settop(L, top);
}

void SPlayerSet::OnExit()
{
    // Create admits one player at a time, so the first entry is the only one.
    if (!m_Players.empty())
        Destroy(m_Players.begin()->second);
    SGetClientScene().Camera().ClearFocus();
    // Cleared before the scripts' OnExit, which therefore already gets the local clock from
    // GetSvrUnixTimeStamp.
    ClearServerState();
    CallSelf("OnExit");
    SetMe(nullptr);
}

void SPlayerSet::TimeTrigger1FPSInvoker()
{
    // The players tick before the scripts, so the script trigger sees their state of this second.
    // The map holds pool indexes, and each is checked again through SGetPlayerByIndex.
    for (const auto& e : m_Players) {
        if (SPlayer* p = SGetPlayerByIndex(e.second))
            p->TimeTrigger1FPS();
    }
    CallSelf("TimeTrigger1FPS");
}

// ---- the players ----

bool SPlayerSet::Create(uint32_t id, const char* name, const uint8_t* feel)
{
    // Id 0, an empty name and an id already present are refused before a pool element is taken.
    if (id == 0 || !name || !*name || m_Players.count(id))
        return false;
    SMtFLArray<SPlayer>& pool = SGetPlayerPool();
    // Whole pages hold more elements than the one player the pool is for.
    const int32_t index = pool.GetUsedCount() == 0 ? pool.Require() : -1;
    if (index < 0)
        return false;
    // The player learns its own pool index here; its parts keep that number and find the player
    // through it.
    pool.Get(index)->Init(id, name, feel, index);
    m_Players[id] = index;
    return true;
}

void SPlayerSet::Destroy(int32_t index)
{
    SMtFLArray<SPlayer>& pool = SGetPlayerPool();
    SPlayer* p = SGetPlayerByIndex(index);
    if (!p)
        return;
    // The entry is found by the player's id, so it must be erased before Reset and Release let go
    // of the player.
    const auto it = m_Players.find(p->GetID());
    if (it != m_Players.end()) {
        // Erasing a map entry invalidates iterators to it. Stepping the cursor past it first lets
        // a walk go on after the current player is destroyed.
        if (m_Cursor == it)
            ++m_Cursor;
        m_Players.erase(it);
    }
    p->Reset();
    pool.Release(index);
}

int32_t SPlayerSet::FindPlayerIdx(uint32_t id) const
{
    const auto it = m_Players.find(id);
    return it == m_Players.end() ? -1 : it->second;
}

// An unknown id gives index -1, for which SGetPlayerByIndex answers null.
SPlayer* SPlayerSet::FindPlayer(uint32_t id) const { return SGetPlayerByIndex(FindPlayerIdx(id)); }

SPlayer* SPlayerSet::FindPlayerByName(const char* name) const
{
    if (!name || !*name)
        return nullptr;
    for (const auto& e : m_Players) {
        SPlayer* p = SGetPlayerByIndex(e.second);
        // The names must match exactly, including upper and lower case.
        if (p && std::strcmp(p->GetName(), name) == 0)
            return p;
    }
    return nullptr;
}

// Starts a walk over the players in the order of their ids: call this once, then NextIterator
// until it answers -1. The cursor is a member, so there is one walk at a time, and a second start
// resets the first.
int32_t SPlayerSet::BeginInterator()
{
    m_Cursor = m_Players.begin();
    return m_Cursor == m_Players.end() ? -1 : m_Cursor->second;
}

int32_t SPlayerSet::NextIterator()
{
    // At the end the cursor stays there, and further calls keep answering -1 instead of stepping
    // beyond the map.
    if (m_Cursor == m_Players.end())
        return -1;
    ++m_Cursor;
    return m_Cursor == m_Players.end() ? -1 : m_Cursor->second;
}

uint32_t SPlayerSet::GetSvrUnixTimeStamp() const
{
    if (m_SvrTime == 0)
        return SUnixTimeStamp();
    // The server's time at the role entry plus the whole seconds passed since. With a server time
    // of 1000 taken at 5000 ms and a clock now at 8900 ms, 3900 / 1000 gives 3 and the answer is
    // 1003.
    return m_SvrTime + (SGetMilliSecondes() - m_SvrTimeStamp) / 1000;
}

void SPlayerSet::ApplyPlayerBaseAttr(SNpc* npc)
{
    if (!npc)
        return;
    // The table is always the one of series 0 for the profession, and level 1 is row 0. A level
    // outside the table leaves the character's attributes as they are.
    const SPlayerLvCfg* table = SGetPlayerLvCfg(npc->GetProfession(), 0);
    const int32_t row = npc->GetLevel() - 1;
    if (!table || row < 0 || row >= table->GetRowNum())
        return;
    // Each pair names the character attribute to set and the level table's column it comes from.
    // The begin and end of attack and defense come from two different columns each.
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

const SRecordSchema* SPlayerSet::GetRecordSchema() const { return &kPlayerSchema; }

void SPlayerSet::ProcessRecord(const SRecordValues& v)
{
    const uint8_t category = v.GetCategory();
    // The range test guards the table index; a category outside it is dropped without a trace.
    if (category >= FIRST_CATEGORY && category <= LAST_CATEGORY)
        (this->*s_Handlers[category - FIRST_CATEGORY])(v);
}

// Handles both a first entry and an entry after a lost link. If a local player exists it is kept,
// and only its id may change; otherwise a player is created and published to the scripts as Me.
void SPlayerSet::OnRoleEnter(const SRecordValues& v)
{
    const SRoleEnter r = SRecordAs<SRoleEnter>(v);
    const uint32_t id = r.id;
    const std::string& name = r.name;
    // The server time and the local clock are taken together as a pair, which GetSvrUnixTimeStamp
    // needs to count on from. This is done on both paths, so each entry sets the time anew.
    m_SvrTime = r.time;
    m_SvrTimeStamp = SGetMilliSecondes();
    if (SGetLocalPlayer()) {
        EndFightOfLostLink();
        // The fight's end ran scripts: the player is looked up again.
        SPlayer* p = SGetLocalPlayer();
        if (!p)
            return;
        const uint32_t old = p->GetID();
        // The same id needs no change, and id 0 is not accepted as a new one. In both cases the
        // player goes on under its old id.
        if (old == id || id == 0)
            return;
        // The new id has to reach three places: the key in m_Players, the character set and the
        // player itself. The pool index stays the same, so whatever refers to the player by index
        // remains valid.
        m_Players.erase(old);
        if (SNpcSet* npcs = SNpcSet::Instance())
            npcs->UnregisterPlayerId(old);
        p->SetID(id);
        m_Players[id] = p->GetIndex();
        return;
    }
    // When Create refuses the id or the name, Me is left unset and nothing is logged.
    if (Create(id, name.c_str(), r.feel.data)) {
        SetMe(FindPlayer(id));
        SClientLog(kLogClient, "Player: role %u entered the game", static_cast<unsigned>(id));
    }
}

void SPlayerSet::OnDataVersions(const SRecordValues& v)
{
    // Each entry names one of the eight versions; an index past them is dropped.
    SRecordAs<SDataVersions>(v).versions.Each<SVersion>([this](const SVersion& e) {
        if (e.index < DATA_VERSIONS)
            m_DataVersions[e.index] = static_cast<int32_t>(e.value);
    });
}

void SPlayerSet::OnSyncInfo(const SRecordValues& v)
{
    if (SPlayer* p = SGetLocalPlayer())
        p->OnSyncInfo(v);
}

void SPlayerSet::OnExp(const SRecordValues& v)
{
    if (SPlayer* p = SGetLocalPlayer())
        p->OnExpChged(v);
}

void SPlayerSet::OnFatigue(const SRecordValues& v)
{
    if (SPlayer* p = SGetLocalPlayer())
        p->GetFatigue().OnFatigueSync(v);
}

void SPlayerSet::OnAccountResult(const SRecordValues& v)
{
    // Result 9 is the one value that raises the login event; any other value goes to SExit.
    if (SRecordAs<SAccountResult>(v).result == 9) {
        SExcExit(1);
        SRaiseScriptEvent("OnLoginEvent", "LoginAccountRet", 21);
    } else {
        SExit(2);
    }
}

void SPlayerSet::OnExchange(const SRecordValues& v)
{
    SExchangeOrder order = SExchangeOrderFrom(v);
    if (SClientLoginMgr* login = LoginMgr())
        login->OnExchangeOrder(order);
}

// Places the local player on the map the server names. If that map is already loaded, it only
// confirms; otherwise it reloads the map, puts the character on it, reports the map ready and at
// last tells the login manager. The order matters, since the later steps work with the map and the
// character that the earlier ones set up.
void SPlayerSet::OnEnterMap(const SRecordValues& v)
{
    const SEnterMap r = SRecordAs<SEnterMap>(v);
    const int32_t templateId = static_cast<int32_t>(r.templateId);
    const int32_t instanceId = r.instance;
    const SLogicVectorBase pos{r.x, r.y, r.z};
    SClientLogicWorld* world = SGetLogicWorld();
    SMapSet* maps = world ? world->m_pMapSet : nullptr;
    SClientLoginMgr* login = LoginMgr();
    const SLMap* current = maps ? maps->GetClientMap() : nullptr;
    SClientPlayerCtrMgr* ctr = world ? world->m_pClientPlayerCtrMgr : nullptr;
    // Template and instance must both match: another instance of the same template is loaded anew.
    // The instance id compared here is the one stored with SetInstanceId below.
    if (current && current->GetTemplateID() == templateId && current->GetInstanceId() == instanceId) {
        // The map is loaded already: only the confirmation.
        if (SPlayer* p = SGetLocalPlayer())
            p->MapLoadReady();
        if (ctr)
            ctr->MarkLoadEnd();
        if (login)
            login->SetLoginState(kLoginStateInGame);
        return;
    }
    if (maps) {
        SPlayer* p = SGetLocalPlayer();
        SNpc* npc = p ? p->GetNpc() : nullptr;
        const bool hadPos = npc != nullptr;
        // The position is taken before the reload and AddNpcToMap can change it. The -1 values
        // only fill the variable when there is no character; hadPos keeps them from being used.
        const SLogicVectorBase before = npc ? npc->GetPos() : SLogicVectorBase{-1, -1, -1};
        maps->ReloadCilent(templateId, pos, static_cast<int32_t>(r.reload), 0);
        if (SLMap* map = SGetLMap(maps->GetClientMapIndex())) {
            map->SetOwnerName(r.owner.c_str());
            map->SetInstanceId(instanceId);
        }
        // Without a client map after the reload the entry stops here: the player is not reported
        // ready and the login state does not change.
        if (maps->GetClientMapIndex() == -1)
            return;
        // The map module may have run scripts: look the player up again.
        p = SGetLocalPlayer();
        npc = p ? p->GetNpc() : nullptr;
        SNpcSet* npcs = SNpcSet::Instance();
        // The character joins the map at the server's position before MapLoadReady, so it already
        // stands there when the player is told that the map is ready.
        if (npc && npcs)
            npcs->AddNpcToMap(npc->GetIndex(), maps->GetClientMapIndex(), pos.x, pos.y, pos.z);
        if (p)
            p->MapLoadReady();
        // The character is fetched again and not carried over MapLoadReady, so the steps below
        // work with the one the player has now.
        npc = p ? p->GetNpc() : nullptr;
        if (npc)
            npc->FixInvalidPos();
        if (ctr)
            ctr->OnPlayerPlaced(SGIsTiny() ? 1 : 0, 0);
        if (npc && hadPos)
            npc->GetRepresent().MoveTo(before, 1);
    } else if (SPlayer* p = SGetLocalPlayer()) {
        p->MapLoadReady();
    }
    // OnEnterGame runs for the first map of a login. On later map changes the state is already in
    // game and the call is left out.
    if (login && login->GetLoginState() != kLoginStateInGame)
        login->OnEnterGame();
}

void SPlayerSet::OnTimerUpdate(const SRecordValues& v)
{
    const STimer r = SRecordAs<STimer>(v);
    SRaiseScriptEvent("OnMapEvent", "OnTimerUpdate", r.first, r.second);
}

// Empties the world of what the server put there: the characters go first, except the client's
// own, then the objects on the ground. The player itself stays in its pool.
void SPlayerSet::OnClearWorld(const SRecordValues&)
{
    if (SNpcSet* npcs = SNpcSet::Instance())
        npcs->DestroyAllExceptClient();
    SClientLogicWorld* world = SGetLogicWorld();
    if (world && world->m_pObjSet)
        world->m_pObjSet->RemoveAllObj();
}

void SPlayerSet::OnDelayedAction(const SRecordValues& v)
{
    const SDelayedAction r = SRecordAs<SDelayedAction>(v);
    const uint32_t action = r.action;
    // The kind picks the script function. A cancel passes 0 in place of the action number, and
    // unknown kinds are ignored.
    switch (r.kind) {
    case 0: SRaiseScriptEvent("OnDlyAction", "New", action, 0, 0); break;
    case 1: SRaiseScriptEvent("OnDlyAction", "Dly", action, 0, 0); break;
    case 2: SRaiseScriptEvent("OnDlyAction", "Cancel", 0); break;
    default: break;
    }
}

void SPlayerSet::OnScoreRank(const SRecordValues& v)
{
    const SScoreRank r = SRecordAs<SScoreRank>(v);
    SRaisePlayerEvent("ChgScoreRank", static_cast<int>(r.rank));
    // The percent uses the same event as the record that carries a percent alone, so scripts need
    // one handler for both.
    SRaisePlayerEvent("ChgScorePercent", static_cast<int>(r.percent));
}

void SPlayerSet::OnScorePercent(const SRecordValues& v)
{
    SRaisePlayerEvent("ChgScorePercent", static_cast<int>(SRecordAs<SScorePercent>(v).percent));
}

void SPlayerSet::OnAttr(const SRecordValues& v)
{
    const SAttr r = SRecordAs<SAttr>(v);
    // The value is read as signed and handed on as unsigned with the same bits: -1 arrives in
    // SetAttr as 4294967295.
    if (SPlayer* p = SGetLocalPlayer())
        p->SetAttr(static_cast<int32_t>(r.kind), static_cast<uint32_t>(r.value));
}

void SPlayerSet::OnShortcuts(const SRecordValues& v)
{
    if (SPlayer* p = SGetLocalPlayer())
        p->GetShortCut().OnShortcutSync(v);
}

void SPlayerSet::OnDialogTarget(const SRecordValues& v)
{
    SPlayer* p = SGetLocalPlayer();
    SNpc* self = p ? p->GetNpc() : nullptr;
    SNpcSet* npcs = SNpcSet::Instance();
    // Both the player's own character and the target must exist. If either is missing, the role
    // does not stop and the last dialog partner stays as it was.
    SNpc* npc = self && npcs ? npcs->FindNpcByID(SRecordAs<SDialogTarget>(v).npc) : nullptr;
    if (!npc)
        return;
    // The role stops before it turns to the target. The partner remembered last is the one
    // GetLastDlgerIndex reports to the characters.
    self->StopRun();
    self->TurnToPos(npc->GetPos(), 1, 0);
    p->SetLastDlger(npc);
}

void SPlayerSet::OnWorldGifts(const SRecordValues& v)
{
    if (SPlayer* p = SGetLocalPlayer())
        p->OnWorldGiftLs(v);
}

void SPlayerSet::OnStartGame(const SRecordValues& v)
{
    // The item event and the pick flag need a local player, but the login manager and the
    // StartGame event get their call without one too. The login manager comes before StartGame, so
    // its state is already updated when the scripts react.
    if (SPlayer* p = SGetLocalPlayer()) {
        SRaiseScriptEvent("OnItemEvent", "SyncEnd");
        if (SNpc* npc = p->GetNpc())
            npc->GetRepresent().ResetPickFlag(0);
    }
    if (SClientLoginMgr* login = LoginMgr())
        login->OnStartGame();
    SRaiseScriptEvent("OnCoreEvent", "StartGame");
}
